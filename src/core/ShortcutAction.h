/*
 * Defines the actions a shortcut can run, together with their stored text names, translated
 * titles, emoji labels and whether they record. RawValues<ShortcutAction> pairs each case with a
 * text equal to its case name, and that text is what a saved shortcut holds. title() and emoji()
 * give the display forms through switches that cover every case, and isRecordingAction() picks out
 * the subset that records.
 */
#pragma once

#include "core/Localization.h"
#include "core/RawValue.h"

#include <array>
#include <utility>

// The twelve actions a user shortcut can run; stored on the shortcut by the case name.
enum class ShortcutAction {
    recordAndTranscribe,
    voiceToDialog,
    recordAndProcessWithAI,
    copyTextAndAskAI,
    showIntelligence,
    recordAndTranscribeToFlat,
    recordAndTranscribeToCaps,
    transcribeLast,
    showHistory,
    showSubstitutions,
    showFileToText,
    continuousVoiceToText
};

// These texts are the stored form, so each must keep matching what saved shortcuts hold. The
// declared size 12 must equal the number of pairs. Adding a case means adding a pair here, a
// title, an emoji and a decision in isRecordingAction().
template <> struct RawValues<ShortcutAction> {
    static constexpr std::array<std::pair<ShortcutAction, QStringView>, 12> table{{
        {ShortcutAction::recordAndTranscribe, u"recordAndTranscribe"},
        {ShortcutAction::voiceToDialog, u"voiceToDialog"},
        {ShortcutAction::recordAndProcessWithAI, u"recordAndProcessWithAI"},
        {ShortcutAction::copyTextAndAskAI, u"copyTextAndAskAI"},
        {ShortcutAction::showIntelligence, u"showIntelligence"},
        {ShortcutAction::recordAndTranscribeToFlat, u"recordAndTranscribeToFlat"},
        {ShortcutAction::recordAndTranscribeToCaps, u"recordAndTranscribeToCaps"},
        {ShortcutAction::transcribeLast, u"transcribeLast"},
        {ShortcutAction::showHistory, u"showHistory"},
        {ShortcutAction::showSubstitutions, u"showSubstitutions"},
        {ShortcutAction::showFileToText, u"showFileToText"},
        {ShortcutAction::continuousVoiceToText, u"continuousVoiceToText"},
    }};
};

inline QString title(ShortcutAction action)
{
    // One translator note is passed with every title as its comment.
    constexpr const char *kComment = "Description of shortcut function.";
    switch (action) {
    case ShortcutAction::recordAndTranscribe:
        return localized("Voice to text", kComment);
    case ShortcutAction::voiceToDialog:
        return localized("Voice to Dialog", kComment);
    case ShortcutAction::recordAndProcessWithAI:
        return localized("Voice to text and use AI", kComment);
    case ShortcutAction::copyTextAndAskAI:
        return localized("Copy text and use AI", kComment);
    case ShortcutAction::showIntelligence:
        return localized("Show AI Presets", kComment);
    case ShortcutAction::recordAndTranscribeToFlat:
        return localized("voice to text (start with lowercase)", kComment);
    case ShortcutAction::recordAndTranscribeToCaps:
        return localized("VOICE TO TEXT (ALL CAPS)", kComment);
    case ShortcutAction::transcribeLast:
        return localized("Convert last recording to text", kComment);
    case ShortcutAction::showHistory:
        return localized("Show History", kComment);
    case ShortcutAction::showSubstitutions:
        return localized("Show Substitution Editor", kComment);
    case ShortcutAction::showFileToText:
        return localized("Convert a File to Text", kComment);
    case ShortcutAction::continuousVoiceToText:
        return localized("Continuous Voice to Text", kComment);
    }
    // Reached only for a value outside the listed cases, such as one cast from an unchecked
    // integer; the switch itself covers all twelve.
    return QString();
}

inline QString emoji(ShortcutAction action)
{
    // Labels are UTF-16 literals, and some are two scalars long, so callers should treat them as
    // text rather than as single characters.
    switch (action) {
    case ShortcutAction::recordAndTranscribe:
        return QStringLiteral(u"\U0001F399\uFE0F");
    case ShortcutAction::voiceToDialog:
        return QStringLiteral(u"\U0001F5E3\uFE0F");
    case ShortcutAction::recordAndProcessWithAI:
        return QStringLiteral(u"\U0001F916");
    case ShortcutAction::copyTextAndAskAI:
        return QStringLiteral(u"\U0001F4CB");
    case ShortcutAction::showIntelligence:
        return QStringLiteral(u"\U0001F9E0");
    case ShortcutAction::recordAndTranscribeToFlat:
        return QStringLiteral(u"\U0001F521");
    case ShortcutAction::recordAndTranscribeToCaps:
        return QStringLiteral(u"\U0001F520");
    case ShortcutAction::transcribeLast:
        return QStringLiteral(u"\U0001F504");
    case ShortcutAction::showHistory:
        return QStringLiteral(u"\U0001F4DC");
    case ShortcutAction::showSubstitutions:
        return QStringLiteral(u"\U0001F501");
    case ShortcutAction::showFileToText:
        return QStringLiteral(u"\U0001F4C4");
    case ShortcutAction::continuousVoiceToText:
        return QStringLiteral(u"\u267E\uFE0F");
    }
    // Empty for an out-of-range value, as in title().
    return QString();
}

// The five actions that record the voice.
constexpr bool isRecordingAction(ShortcutAction action)
{
    // Returns false for the other seven cases, continuousVoiceToText among them, and for any
    // out-of-range value through default.
    switch (action) {
    case ShortcutAction::recordAndTranscribe:
    case ShortcutAction::voiceToDialog:
    case ShortcutAction::recordAndProcessWithAI:
    case ShortcutAction::recordAndTranscribeToFlat:
    case ShortcutAction::recordAndTranscribeToCaps:
        return true;
    default:
        return false;
    }
}
