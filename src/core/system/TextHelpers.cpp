/*
 * Two text helpers: one lower-cases the first space-separated word and puts a space in front of
 * the result, and the other returns the MD5 hex digest of the text's UTF-8 bytes.
 */
#include "core/system/TextHelpers.h"

#include <QCryptographicHash>

namespace AppHelpers {

QString lowercaseFirstWord(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == QLatin1Char(' '))
        ++start;
    // Empty or all-space input gives a lone space.
    if (start == text.size())
        return QStringLiteral(" ");
    const qsizetype end = text.indexOf(QLatin1Char(' '), start);
    const QString word = text.mid(start, end < 0 ? -1 : end - start).toLower();
    const QString rest = end < 0 ? QString() : text.mid(end + 1);
    // Example: "  Foo Bar" gives " foo Bar", and "Foo " gives " foo" because the rest is empty.
    return rest.isEmpty() ? QLatin1Char(' ') + word : QLatin1Char(' ') + word + QLatin1Char(' ') + rest;
}

} // namespace AppHelpers

QString md5Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}
