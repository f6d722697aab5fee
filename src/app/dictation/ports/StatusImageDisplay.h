#pragma once

#include <QString>

// The tray icon's image: "micro_status", "rec_status" or "raspozn_status".
class StatusImageDisplay {
public:
    virtual ~StatusImageDisplay() = default;
    virtual void setStatusImage(const QString &imageName) = 0;
};
