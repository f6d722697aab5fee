/*
 * Lists the dictation flow's states, maps each to its stored raw string through the RawValues
 * specialisation, and gives each a localized status text.
 */
#pragma once

#include "core/Localization.h"
#include "core/RawValue.h"

#include <array>
#include <utility>

// The state of the dictation flow. Raw values are stored: keep them exactly.
enum class AppActivity { idle, recording, processing, filesMenuViewRecording, continuousSpeechActive };

// One row per enumerator, with strings equal to the enumerator names; the array size must grow
// with the enum.
template <> struct RawValues<AppActivity> {
    static constexpr std::array<std::pair<AppActivity, QStringView>, 5> table{{
        {AppActivity::idle, u"idle"},
        {AppActivity::recording, u"recording"},
        {AppActivity::processing, u"processing"},
        {AppActivity::filesMenuViewRecording, u"filesMenuViewRecording"},
        {AppActivity::continuousSpeechActive, u"continuousSpeechActive"},
    }};
};

// The status text shown by the status and dock menus.
inline QString localizedDescription(AppActivity activity)
{
    switch (activity) {
    case AppActivity::idle:
        return localized("idle", "App is idle");
    case AppActivity::recording:
        return localized("recording", "App is recording audio");
    case AppActivity::processing:
        return localized("processing", "App is processing data");
    case AppActivity::filesMenuViewRecording:
        return localized("filesMenuViewRecording", "FilesMenuView is recording");
    case AppActivity::continuousSpeechActive:
        return localized("continuousSpeechActive", "Continuous speech is active");
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer, and it
    // yields an empty string.
    return QString();
}
