#pragma once

#include <QString>

#include <memory>

// Shows a file to the user in the desktop's file manager.
class FileRevealer {
public:
    virtual ~FileRevealer() = default;

    // Asks the file manager to show the file selected; falls back to opening its folder. Returns at once.
    virtual void revealFile(const QString &absolutePath) = 0;

    static std::unique_ptr<FileRevealer> create();
};
