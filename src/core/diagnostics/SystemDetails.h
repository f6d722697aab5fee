#pragma once

#include <QString>

// The machine description of the problem report ("os_details.txt").
struct SystemDetails {
    QString osVersion; // distribution and kernel, e.g. "Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64"
    QString hostName;
    quint64 physicalMemoryBytes = 0;
    int processorCount = 0;
    int activeProcessorCount = 0;
    QString architecture; // uname's machine, e.g. "x86_64"; empty when unknown

    // Read from uname(2), sysconf(3) and /etc/os-release.
    static SystemDetails current();
    // "---- Linux System Details ----\n", then one "Key: value\n" line each; memory in whole MB.
    QString text() const;
};
