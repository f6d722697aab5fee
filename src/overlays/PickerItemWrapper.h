#pragma once

#include <QString>

// One entry of the radial menu: an AI item, or the stop or voice-to-text entry.
struct PickerItemWrapper {
    QString id;
    QString title;
    QString emoji;
    bool isCancel = false;

    static inline const QString kStopId = QStringLiteral("__STOP__");
    static inline const QString kRecordAndTranscribeId = QStringLiteral("recordAndTranscribe");

    static PickerItemWrapper stop() { return {kStopId, QStringLiteral("Cancel"), QStringLiteral(u"\u274C"), true}; }
    static PickerItemWrapper recordAndTranscribe()
    {
        return {kRecordAndTranscribeId, QStringLiteral("Voice to Text"), QStringLiteral(u"\U0001F399\uFE0F"), false};
    }

    friend bool operator==(const PickerItemWrapper &, const PickerItemWrapper &) = default;
};
