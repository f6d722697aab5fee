#pragma once

#include <QIcon>
#include <QString>

// The tray icon's state images, drawn by our own code: "micro_status" (idle), "rec_status"
// (recording, continuous speech) and "raspozn_status" (processing).
class StatusImages {
public:
    static constexpr auto kIdle = "micro_status";
    static constexpr auto kRecording = "rec_status";
    static constexpr auto kProcessing = "raspozn_status";

    // The image of that name; an unknown name gives the idle image.
    static QIcon image(const QString &name);
};
