#pragma once

#include "core/RawValue.h"

#include <array>
#include <utility>

// What the Files window records: nothing, the microphone, the computer's audio, or both (stored by
// case name).
enum class FilesMenuRecordingMode { none, microphoneOnly, systemOnly, both };

template <> struct RawValues<FilesMenuRecordingMode> {
    static constexpr std::array<std::pair<FilesMenuRecordingMode, QStringView>, 4> table{{
        {FilesMenuRecordingMode::none, u"none"},
        {FilesMenuRecordingMode::microphoneOnly, u"microphoneOnly"},
        {FilesMenuRecordingMode::systemOnly, u"systemOnly"},
        {FilesMenuRecordingMode::both, u"both"},
    }};
};
