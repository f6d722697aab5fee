/*
 * Gives each PostProcess case its emoji, localized title and text transform. The first-character
 * and punctuation transforms work on grapheme clusters, found with QTextBoundaryFinder.
 */
#include "ai/PostProcess.h"

#include <QTextBoundaryFinder>

namespace {

// Length of the first grapheme cluster (0 for the empty text).
qsizetype firstClusterLength(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype next = finder.toNextBoundary();
    // When there is no next boundary, the whole text counts as the first cluster.
    return next < 0 ? text.size() : next;
}

// Start of the last grapheme cluster.
qsizetype lastClusterStart(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    // Stepping back from the end lands on the start of the last cluster. A negative answer gives
    // 0.
    const qsizetype previous = finder.toPreviousBoundary();
    return previous < 0 ? 0 : previous;
}

bool isEndingPunctuation(char32_t scalar)
{
    // Covers ASCII sentence and clause marks plus their full-width and ideographic counterparts.
    switch (scalar) {
    case U'.':
    case U'!':
    case U'?':
    case U',':
    case U';':
    case U':':
    case U'\u3002':
    case U'\uFF01':
    case U'\uFF1F':
    case U'\uFF0C':
    case U'\uFF1B':
    case U'\uFF1A':
        return true;
    default:
        return false;
    }
}

QString uppercaseFirstCharacter(const QString &text)
{
    if (text.isEmpty())
        return text;
    const qsizetype length = firstClusterLength(text);
    // Upper-cases the whole first cluster, so a letter with combining marks stays together; the
    // rest is untouched.
    return text.left(length).toUpper() + text.mid(length);
}

QString trimEndingPunctuation(const QString &text)
{
    if (text.isEmpty())
        return text;
    // Whitespace is trimmed only to find the last visible cluster. Whitespace-only text comes back
    // unchanged.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return text;
    const qsizetype start = lastClusterStart(trimmed);
    // Takes the first code point of the last cluster, so a mark followed by combining characters
    // still counts.
    const char32_t first = QStringView(trimmed).mid(start).toUcs4().value(0);
    if (isEndingPunctuation(first))
        return trimmed.left(start);
    return text;
}

} // namespace

QString emoji(PostProcess process)
{
    switch (process) {
    case PostProcess::uppercaseAll:
        return QStringLiteral(u"\U0001F520");
    case PostProcess::lowercaseAll:
        return QStringLiteral(u"\U0001F521");
    case PostProcess::lowercaseFirstChar:
        return QStringLiteral(u"\U0001F524");
    case PostProcess::uppercaseFirstChar:
        return QStringLiteral(u"\U0001F170\uFE0F");
    case PostProcess::trimEndingPunctuation:
        return QStringLiteral(u"\u2702\uFE0F");
    }
    // Reached only for a value outside the enum's cases.
    return QString();
}

QString title(PostProcess process)
{
    switch (process) {
    case PostProcess::uppercaseAll:
        return localized("UPPERCASE ALL");
    case PostProcess::lowercaseAll:
        return localized("lowercase all");
    case PostProcess::lowercaseFirstChar:
        return localized("start with a lowercase letter");
    case PostProcess::uppercaseFirstChar:
        return localized("Start with an Uppercase letter");
    case PostProcess::trimEndingPunctuation:
        return localized("Trim Ending Punctuation");
    }
    return QString();
}

QString apply(PostProcess process, const QString &text)
{
    switch (process) {
    case PostProcess::uppercaseAll:
        return text.toUpper();
    case PostProcess::lowercaseAll:
        return text.toLower();
    case PostProcess::lowercaseFirstChar:
        return AppHelpers::lowercaseFirstWord(text);
    case PostProcess::uppercaseFirstChar:
        return uppercaseFirstCharacter(text);
    case PostProcess::trimEndingPunctuation:
        return trimEndingPunctuation(text);
    }
    // Values outside the enum leave the text unchanged.
    return text;
}
