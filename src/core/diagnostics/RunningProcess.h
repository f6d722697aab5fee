#pragma once

#include <QList>
#include <QString>

// One running program of the user, as the problem report lists it: its name, the identifier that
// stands for a bundle identifier on Linux (the executable's path) and its process id.
struct RunningProcess {
    QString name;
    QString identifier;
    qint64 pid = 0;

    // The user's processes from /proc, by process id; kernel threads and processes whose name or
    // executable cannot be read are left out.
    static QList<RunningProcess> ofCurrentUser();
    // "Running Applications:\n\n" then "Name: …\nBundle ID: …\nPID: …\n\n" per process that has
    // both a name and an identifier.
    static QString detailsText(const QList<RunningProcess> &processes);
};
