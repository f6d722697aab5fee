/*
 * Lists and looks up process names by reading the comm file in each numeric folder under a proc
 * root, skipping any process whose file cannot be opened or is empty.
 */
#include "platform/linux/ProcRunningApplications.h"

#include <QDir>
#include <QFile>

ProcRunningApplications::ProcRunningApplications(QString procRoot) : m_procRoot(std::move(procRoot)) {}

QStringList ProcRunningApplications::processNames() const
{
    QStringList names;
    const QDir proc(m_procRoot);
    const auto entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        // Only all-digit folder names are processes; entries such as self or sys fail the
        // conversion and are skipped.
        entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        // A process may end while we look; its folder then reads as nothing.
        QFile comm(proc.filePath(entry + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        // comm ends in a newline, which trimmed() removes.
        const QString name = QString::fromLocal8Bit(comm.readAll()).trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

std::optional<QString> ProcRunningApplications::processName(qint64 pid) const
{
    // Zero and negative ids are refused before any file is opened.
    if (pid <= 0)
        return std::nullopt;
    QFile comm(QDir(m_procRoot).filePath(QString::number(pid) + QStringLiteral("/comm")));
    if (!comm.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString name = QString::fromLocal8Bit(comm.readAll()).trimmed();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}
