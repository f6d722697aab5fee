/*
 * Text helpers for transcripts: a first-word lowercasing, full upper-casing and a grapheme count.
 */
#include "app/dictation/TranscriptText.h"

#include <QTextBoundaryFinder>

namespace TranscriptText {

// For example, "  Hello World" gives start 2, end 7, firstWord "Hello" and rest "World", so the
// result is " hello World".
QString lowercaseFirstWord(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == u' ')
        ++start;
    const qsizetype end = text.indexOf(u' ', start);
    const QString firstWord = end < 0 ? text.mid(start) : text.mid(start, end - start);
    // Everything after the space that ends the first word, unchanged (an empty rest is dropped).
    const QString rest = end < 0 ? QString() : text.mid(end + 1);
    QString result = QStringLiteral(" ") + firstWord.toLower();
    if (!rest.isEmpty())
        result += QStringLiteral(" ") + rest;
    return result;
}

QString upperCased(const QString &text)
{
    return text.toUpper();
}

qsizetype characterCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    // Each call to toNextBoundary passes one grapheme, so "ab" counts 2, and e followed by a
    // combining acute counts 1.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

} // namespace TranscriptText
