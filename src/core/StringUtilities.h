#pragma once

#include <QList>
#include <QString>

#include <optional>

// Small stateless text operations shared by several views.
namespace StringUtilities {

// True at the first scalar that has the Unicode Emoji property and is at least U+238D (digits, "#",
// "*", ©, ® and the like carry the property too but do not count).
bool containsEmoji(const QString &text);
// The characters (grapheme clusters) that are not emoji / that are emoji, in order. A cluster that
// holds any emoji scalar counts whole, with its joiners, selectors and modifiers.
QString removingEmoji(const QString &text);
QString onlyEmoji(const QString &text);
// Scalars below U+0020 and U+007F, in order, duplicates kept.
QList<char32_t> controlScalars(const QString &text);
// 64 lower-case hex digits of the SHA-256 of the UTF-8 bytes (always present).
std::optional<QString> sha256HexString(const QString &text);

} // namespace StringUtilities
