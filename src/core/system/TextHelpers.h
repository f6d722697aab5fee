#pragma once

#include <QString>

namespace AppHelpers {

// " " + the first word in lower case + (" " + the rest, unchanged, when there is a rest).
// Words are split at U+0020 only; leading spaces are skipped. Always starts with a space.
QString lowercaseFirstWord(const QString &text);

} // namespace AppHelpers

// The MD5 digest of the text's UTF-8 bytes: 32 lower-case hex digits.
QString md5Hex(const QString &text);
