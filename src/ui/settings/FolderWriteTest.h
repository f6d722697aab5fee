#pragma once

#include <QString>

#include <optional>

// Whether a folder takes new files: ".odl_write_test" is created there (never following or
// truncating anything already there), written and removed. None on success, else what failed.
namespace FolderWriteTest {

inline constexpr const char *kFileName = ".odl_write_test";

std::optional<QString> run(const QString &folder);

} // namespace FolderWriteTest
