#include "core/diagnostics/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace JsonText {

// Wraps the value in a one-element array and strips the brackets. For example, a"b becomes
// ["a\"b"], and the result is "a\"b" with its quotes.
QByteArray string(const QString &text)
{
    // Let Qt escape it: "[\"…\"]" without the brackets.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray number(double value)
{
    // The same trick: 1.5 is written as [1.5], giving 1.5.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray boolean(bool value)
{
    return value ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
}

} // namespace JsonText
