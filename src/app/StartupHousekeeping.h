#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

// Once per start, off the GUI thread: makes files that an earlier version left readable to others
// private again (the application's data folder and the recordings folders), and logs the recordings
// that no history row names (left by a run that ended while recording). Those are only counted and
// logged, never deleted or uploaded.
namespace StartupHousekeeping {

struct Folders {
    QString appData;
    QStringList recordings; // every recordings folder the application has used
};

// Reads the history's file names now (GUI thread, the store's view context) and does the rest on the
// global thread pool. `sessionStart`: files written since belong to this run.
void start(const Folders &folders, const QDateTime &sessionStart);

// The work itself, on any thread (tests).
void run(const Folders &folders, const QSet<QString> &namedInHistory, const QDateTime &sessionStart);

} // namespace StartupHousekeeping
