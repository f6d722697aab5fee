#pragma once

#include <QString>

// Small text helpers of the result handling and the insertion.
namespace TranscriptText {

// " " + the first word in lower case, then " " + the rest unchanged when there is a rest. Only
// U+0020 separates words; leading spaces are skipped. An empty text gives " ".
QString lowercaseFirstWord(const QString &text);

// Upper case in full, independent of the user's locale.
QString upperCased(const QString &text);

// User-perceived characters (grapheme clusters), as the insertion's log counts them.
qsizetype characterCount(const QString &text);

} // namespace TranscriptText
