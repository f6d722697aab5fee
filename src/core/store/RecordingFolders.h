#pragma once

#include <QString>
#include <QStringList>

class UserDefaults;

// The folders that hold the application's recordings: the one "saveRecordingsFolder" names now, the
// default one, and every one a recording was written to before (kept in "usedRecordingsFolders"), so
// a recording stays ours after the user picks another folder.
class RecordingFolders {
public:
    RecordingFolders() = delete;

    // The folder a "saveRecordingsFolder" value names: a file URL or a plain absolute path, cleaned;
    // empty for anything else and for the root.
    static QString folderFromSetting(const QString &stored);

    // The current, the default and the remembered folders, cleaned, each once, in that order.
    static QStringList all(const UserDefaults &defaults);

    // Adds a folder to the remembered ones; the settings are written only when it is new.
    static void remember(UserDefaults &defaults, const QString &folder);

    // Whether a file name is one the recorders give: "rec_….caf" (dictations, and the Files window's
    // "rec_…_mic.caf" and "rec_…_sys.caf"). Other files in these folders are never ours.
    static bool isRecordingFileName(const QString &fileName);
};
