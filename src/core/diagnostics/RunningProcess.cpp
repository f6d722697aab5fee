/*
 * Lists running programs in two ways. ofCurrentUser scans the numeric /proc entries owned by the
 * real user id. ofWindowOwners walks the window system's top-level windows and turns each distinct
 * owning process into one entry. Both sort by pid before returning, withWindows feeds the
 * desktop's window system to the second, and detailsText renders either list as report text.
 */
#include "core/diagnostics/RunningProcess.h"

#include "core/system/SystemServices.h"
#include "platform/WindowSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

QList<RunningProcess> RunningProcess::ofCurrentUser()
{
    QList<RunningProcess> processes;
    const uid_t me = getuid();
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QString base = proc.filePath(entry);
        struct stat info {};
        // A process that exits between the listing and this stat fails here and is skipped; the
        // owner of /proc/<pid> is compared with getuid().
        if (::stat(QFile::encodeName(base).constData(), &info) != 0 || info.st_uid != me)
            continue;
        QFile comm(base + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        RunningProcess process;
        process.name = QString::fromUtf8(comm.readAll()).trimmed();
        // An unreadable exe link leaves the identifier empty, and detailsText later drops such
        // entries.
        process.identifier = QFileInfo(base + QStringLiteral("/exe")).symLinkTarget();
        process.pid = pid;
        processes << process;
    }
    // QDir lists entries by name, so "10" comes before "9"; this sort restores numeric pid order.
    std::sort(processes.begin(), processes.end(), [](const auto &a, const auto &b) { return a.pid < b.pid; });
    return processes;
}

QList<RunningProcess> RunningProcess::ofWindowOwners(const WindowSystem &windowSystem)
{
    QList<RunningProcess> processes;
    if (!windowSystem.isAvailable())
        return processes;
    for (const auto window : windowSystem.windowsFrontToBack()) {
        const auto info = windowSystem.windowInfo(window);
        if (!info || !info->pid || *info->pid <= 0)
            continue;
        const qint64 pid = *info->pid;
        // The frontmost window of a process decides its entry, and later windows with the same pid
        // are skipped.
        if (std::any_of(processes.cbegin(), processes.cend(), [pid](const auto &p) { return p.pid == pid; }))
            continue;
        RunningProcess process;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (comm.open(QIODevice::ReadOnly))
            process.name = QString::fromUtf8(comm.readAll()).trimmed();
        if (process.name.isEmpty())
            process.name = info->wmClassInstance;
        process.identifier = info->wmClassName;
        process.pid = pid;
        processes << process;
    }
    // Sorting by pid discards the front-to-back order of the windows.
    std::sort(processes.begin(), processes.end(), [](const auto &a, const auto &b) { return a.pid < b.pid; });
    return processes;
}

QList<RunningProcess> RunningProcess::withWindows()
{
    const auto windowSystem = AppHelpers::windowSystem();
    return windowSystem ? ofWindowOwners(*windowSystem) : QList<RunningProcess>{};
}

QString RunningProcess::detailsText(const QList<RunningProcess> &processes)
{
    QString text = QStringLiteral("Running Applications:\n\n");
    for (const auto &process : processes) {
        if (process.name.isEmpty() || process.identifier.isEmpty())
            continue;
        text += QStringLiteral("Name: ") + process.name + QStringLiteral("\nBundle ID: ") + process.identifier +
                QStringLiteral("\nPID: ") + QString::number(process.pid) + QStringLiteral("\n\n");
    }
    return text;
}
