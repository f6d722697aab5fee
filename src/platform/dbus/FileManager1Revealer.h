#pragma once

#include "platform/FileRevealer.h"

#include <QDBusConnection>

#include <functional>
#include <optional>

// FileRevealer over the freedesktop file-manager interface (org.freedesktop.FileManager1.ShowItems
// on the session bus). When no file manager answers, the file's folder is opened instead.
class FileManager1Revealer final : public FileRevealer {
public:
    using FolderOpener = std::function<void(const QString &folderPath)>;

    // `openFolder` defaults to QDesktopServices::openUrl of the folder; `bus` to the session bus.
    explicit FileManager1Revealer(FolderOpener openFolder = {}, std::optional<QDBusConnection> bus = std::nullopt);

    void revealFile(const QString &absolutePath) override;

private:
    FolderOpener m_openFolder;
    std::optional<QDBusConnection> m_bus;
};
