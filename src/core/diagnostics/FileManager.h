#pragma once

#include "core/diagnostics/FileOperationError.h"

#include <QString>

#include <functional>
#include <optional>

// Small file routines of the diagnostics and the Files window.
class FileManager {
public:
    // 64 lower-case hex digits of the file's SHA-256, or none (missing file silently, a read
    // failure logged). `cancelled` is asked between chunks; once it answers true, reading stops and
    // the answer is none.
    static std::optional<QString> sha256Hash(const QString &path, const std::function<bool()> &cancelled = {});
    // Zips every file directly in `folder` into `zipPath` under its plain name (no folders), in the
    // folder's listing order, hidden files included. Built in-process. Errors: the listing's own,
    // or domain "ZipError", code 1, "Zipping failed.".
    static std::optional<FileOperationError> zipFolder(const QString &folder, const QString &zipPath);

private:
    FileManager() = delete;
};
