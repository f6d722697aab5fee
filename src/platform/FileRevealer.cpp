/*
 * FileRevealer::create() always returns the FileManager1 revealer.
 */
#include "platform/FileRevealer.h"

#include "platform/dbus/FileManager1Revealer.h"

std::unique_ptr<FileRevealer> FileRevealer::create()
{
    return std::make_unique<FileManager1Revealer>();
}
