/*
 * Gives each built-in AI prompt four string forms: the emoji held in the RawValues table, the case
 * name, the localized title and the prompt id the server expects. The item id is derived from the
 * case name rather than the emoji or the title. Each switch names every case, and its trailing
 * empty string only answers a value outside the enum.
 */
#pragma once

#include "core/Localization.h"
#include "core/RawValue.h"
#include "core/system/TextHelpers.h"

#include <array>
#include <utility>

// Prompts the AI server runs by prompt id. Raw value = the emoji.
enum class BuiltInPrompt { askAI, addEmoji, improveWriting, fixGrammar };

// rawValue looks the emoji up in this table, which must keep one entry per case; the array size 4
// matches the four enum members.
template <> struct RawValues<BuiltInPrompt> {
    static constexpr std::array<std::pair<BuiltInPrompt, QStringView>, 4> table{{
        {BuiltInPrompt::askAI, u"\U0001F916"},
        {BuiltInPrompt::addEmoji, u"\u2728"},
        {BuiltInPrompt::improveWriting, u"\u270D\uFE0F"},
        {BuiltInPrompt::fixGrammar, u"\U0001F4DD"},
    }};
};

inline QString caseName(BuiltInPrompt prompt)
{
    switch (prompt) {
    case BuiltInPrompt::askAI:
        return QStringLiteral("askAI");
    case BuiltInPrompt::addEmoji:
        return QStringLiteral("addEmoji");
    case BuiltInPrompt::improveWriting:
        return QStringLiteral("improveWriting");
    case BuiltInPrompt::fixGrammar:
        return QStringLiteral("fixGrammar");
    }
    return QString();
}

// The case name is hashed, never the emoji.
inline QString itemId(BuiltInPrompt prompt)
{
    // For example askAI passes the text askAI to md5Hex, so the id does not depend on the language
    // the way the localized title does.
    return md5Hex(caseName(prompt));
}

inline QString emoji(BuiltInPrompt prompt)
{
    return rawValue(prompt);
}

inline QString title(BuiltInPrompt prompt)
{
    switch (prompt) {
    case BuiltInPrompt::askAI:
        return localized("Ask AI");
    case BuiltInPrompt::addEmoji:
        return localized("Add Emoji");
    case BuiltInPrompt::improveWriting:
        return localized("Improve Writing");
    case BuiltInPrompt::fixGrammar:
        return localized("Fix Grammar");
    }
    return QString();
}

// The server prompt id sent for it.
inline QString promptId(BuiltInPrompt prompt)
{
    // These ids go into AICompletionPromptId requests; tone and translation items send their own
    // ids, which are not in this enum.
    switch (prompt) {
    case BuiltInPrompt::askAI:
        return QStringLiteral("ask_ai");
    case BuiltInPrompt::addEmoji:
        return QStringLiteral("add_emoji");
    case BuiltInPrompt::improveWriting:
        return QStringLiteral("improve_writing");
    case BuiltInPrompt::fixGrammar:
        return QStringLiteral("fix_grammar");
    }
    return QString();
}
