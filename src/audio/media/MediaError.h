#pragma once

#include <QString>

// Why a media file could not be read or written; the message is meant for logs.
struct MediaError {
    QString message;
};
