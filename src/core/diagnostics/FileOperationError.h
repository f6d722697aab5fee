#pragma once

#include <QString>

// A failed file operation: its domain (e.g. "ZipError"), code and the text for logs and users.
struct FileOperationError {
    QString domain;
    int code = 0;
    QString localizedDescription;
};
