#pragma once

#include <QString>
#include <QUuid>

#include <functional>

// One AI run as its caller names it. The id travels with every delivery of the run, so a paste
// reaches the request that asked for it, and cancel ends exactly the runs it names.
struct AIRun {
    QUuid id;
    // Set by a results window that runs an item on its own text: every delivery of the run replaces
    // that window's editor text, and nothing else receives it.
    std::function<void(const QString &text)> intoEditor;
};
