#pragma once

#include "core/diagnostics/FileOperationError.h"

#include <QString>

#include <optional>

// Small file routines of the diagnostics and the Files window.
class FileManager {
public:
    // 64 lower-case hex digits of the file's SHA-256, or none (missing file silently, a read
    // failure logged).
    static std::optional<QString> sha256Hash(const QString &path);
    // The item's size in bytes, or none when it cannot be read.
    static std::optional<qint64> fileSize(const QString &path);
    // Zips every file directly in `folder` into `zipPath` under its plain name (no folders), in the
    // folder's listing order, hidden files included. Built in-process. Errors: the listing's own,
    // or domain "ZipError", code 1, "Zipping failed.".
    static std::optional<FileOperationError> zipFolder(const QString &folder, const QString &zipPath);

private:
    FileManager() = delete;
};
