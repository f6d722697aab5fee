#pragma once

#include <QString>
#include <QStringList>

// What the Files window accepts: audio and video files by their file name extension.
namespace FileValidation {

enum class Verdict { valid, missing, unsupported };

struct Result {
    Verdict verdict = Verdict::missing;
    QString extension; // lower case; empty for a missing file
};

const QStringList &audioExtensions();
const QStringList &videoExtensions();
// The same extensions as "*.ext" name filters for a file dialog, audio first, without duplicates.
QStringList nameFilters();

// The path's extension: the last non-empty piece after cutting the whole path at every ".",
// lower-cased (the whole path when it holds no ".").
QString extensionOf(const QString &path);

// Missing when nothing exists at the path; unsupported when the extension is in neither list.
Result check(const QString &path);

} // namespace FileValidation
