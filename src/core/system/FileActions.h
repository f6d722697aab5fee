#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace AppHelpers {

// Shows the file selected in the file manager (its folder when no file manager answers).
// The target is `fileURL`, else the path `fileName`. False, with a log line, when neither is given
// or no such file exists. Main thread.
bool openAndSelectFile(const std::optional<QString> &fileName, const std::optional<QUrl> &fileURL);

// Removes the file; a missing file is only logged, a file that cannot be removed stays and is logged.
void removeFile(const QUrl &fileURL);

// False for a path of white space only, without looking; else whether something exists at the
// path exactly as given.
bool fileExists(const QString &path);

} // namespace AppHelpers
