/*
 * Fills a SystemDetails from uname, sysconf and the os-release file, and formats it as the
 * report's text block.
 */
#include "core/diagnostics/SystemDetails.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

#include <sys/utsname.h>
#include <unistd.h>

namespace {
QString prettyName()
{
    // The first file that opens and holds a PRETTY_NAME line wins. A file that opens without one
    // falls through to the next, and with neither the result is "Linux".
    for (const char *path : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // MultilineOption anchors ^ and $ at each line, and the optional quotes stay outside the
        // capture, so PRETTY_NAME="Example OS 1" gives Example OS 1.
        static const QRegularExpression line(QStringLiteral("^PRETTY_NAME=\"?([^\"\\n]*)\"?$"),
                                             QRegularExpression::MultilineOption);
        const auto match = line.match(QString::fromUtf8(file.readAll()));
        if (match.hasMatch())
            return match.captured(1);
    }
    return QStringLiteral("Linux");
}
} // namespace

SystemDetails SystemDetails::current()
{
    SystemDetails details;
    struct utsname names {};
    // When uname fails, the version has no kernel part, and the host name and architecture stay
    // empty.
    const bool haveNames = ::uname(&names) == 0;
    details.osVersion = prettyName();
    if (haveNames)
        details.osVersion += QStringLiteral(", kernel ") + QString::fromUtf8(names.release);
    details.hostName = haveNames ? QString::fromUtf8(names.nodename) : QString();
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // The product is formed in quint64 rather than long, which may be 32-bit, and a failed sysconf
    // (-1) gives 0; the processor counts below clamp -1 to 0 in the same way.
    details.physicalMemoryBytes = pages > 0 && pageSize > 0 ? quint64(pages) * quint64(pageSize) : 0;
    details.processorCount = int(std::max(0L, ::sysconf(_SC_NPROCESSORS_CONF)));
    details.activeProcessorCount = int(std::max(0L, ::sysconf(_SC_NPROCESSORS_ONLN)));
    details.architecture = haveNames ? QString::fromUtf8(names.machine) : QString();
    return details;
}

// Shifting right by 20 rounds down to whole MB: 8589934592 bytes gives 8192.
QString SystemDetails::text() const
{
    // Plain concatenation: a host name may contain anything, "%1" included.
    return QStringLiteral("---- Linux System Details ----\n") + QStringLiteral("OS Name: Linux\n") +
           QStringLiteral("OS Version: ") + osVersion + QLatin1Char('\n') + QStringLiteral("Host Name: ") + hostName +
           QLatin1Char('\n') + QStringLiteral("Physical Memory: ") + QString::number(physicalMemoryBytes >> 20) +
           QStringLiteral(" MB\n") + QStringLiteral("Processor Count: ") + QString::number(processorCount) +
           QLatin1Char('\n') + QStringLiteral("Active Process Count: ") + QString::number(activeProcessorCount) +
           QLatin1Char('\n') + QStringLiteral("Architecture: ") + architecture + QLatin1Char('\n');
}
