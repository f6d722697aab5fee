#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

class UserDefaults;

// Names recording files: a folder per day under the recordings folder, a file per start time.
class RecordingPathHelper {
public:
    RecordingPathHelper() = delete;

    // The "saveRecordingsFolder" setting as a local path. A missing, relative, root or non-file setting
    // gives the default recordings folder (logged), so nothing is ever written elsewhere.
    static QString recordingsFolderPath();
    static QString recordingsFolderPath(const UserDefaults &defaults);

    // Creates the folder with its parents unless a folder is already there; a failure is only logged
    // (the recording start reports it).
    static void createFolderIfNeeded(const QString &path);

    // (folder, file) for a recording started at `date` (local time):
    // <folder>/yyyy/MM/dd and <folder>/yyyy/MM/dd/rec_yyyyMMdd-HHmmss-SSS.caf, Gregorian calendar and
    // ASCII digits whatever the locale. The folder is created.
    static std::pair<QString, QString> newRecordingPaths(const QDateTime &date);
    static std::pair<QString, QString> newRecordingPaths(const QDateTime &date, const QString &recordingsFolder);

    // Recording files under `recordingsFolder` last written before `before` whose path is not in
    // `named` (a run that ended while recording leaves such files). Only looks; sorted.
    static QStringList unnamedRecordings(const QString &recordingsFolder, const QSet<QString> &named,
                                         const QDateTime &before);
};
