#pragma once

#include <QList>
#include <QString>

class WindowSystem;

// One running program of the user, as the problem report lists it: its name, the identifier that
// stands for a bundle identifier on Linux and its process id.
struct RunningProcess {
    QString name;
    QString identifier;
    qint64 pid = 0;

    // The user's processes from /proc, by process id; kernel threads and processes whose name or
    // executable cannot be read are left out.
    static QList<RunningProcess> ofCurrentUser();
    // The applications that own a top-level window, one per process id (ascending): the process
    // name (WM_CLASS instance when /proc does not tell) and the WM_CLASS class as identifier.
    // Windows whose owner gives no process id are left out. Window titles are never read.
    static QList<RunningProcess> ofWindowOwners(const WindowSystem &windowSystem);
    // ofWindowOwners() on the desktop's window system; empty without one.
    static QList<RunningProcess> withWindows();
    // "Running Applications:\n\n" then "Name: …\nBundle ID: …\nPID: …\n\n" per process that has
    // both a name and an identifier.
    static QString detailsText(const QList<RunningProcess> &processes);
};
