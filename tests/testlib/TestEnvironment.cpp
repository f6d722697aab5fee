/*
 * Keeps one process-wide temporary tree, made by isolateHome(), and points HOME and the XDG
 * variables at its subfolders. home() answers that tree's path once the tree exists and the real
 * home before that. sourceDir() and sharedDir() take their folders from environment variables and
 * fall back to the working directory and its sibling "shared" folder.
 */
#include "testlib/TestEnvironment.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstdlib>
#include <memory>

namespace {
std::unique_ptr<QTemporaryDir> &tempHome()
{
    // A function-local static lives until exit; a second isolateHome() call replaces it, which
    // removes the earlier tree.
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
} // namespace

namespace TestEnvironment {

void isolateHome()
{
    auto &dir = tempHome();
    dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/ordella-test-XXXXXX"));
    const QString root = dir->path();
    for (const char *sub : {"/.config", "/.local/share", "/.cache", "/Documents", "/runtime"})
        QDir().mkpath(root + QLatin1String(sub));
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CACHE_HOME", (root + QStringLiteral("/.cache")).toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (root + QStringLiteral("/Documents")).toUtf8());
    // An XDG_RUNTIME_DIR that is already set and non-empty is kept; only a missing or empty one is
    // pointed into the tree.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", (root + QStringLiteral("/runtime")).toUtf8());
}

QString home()
{
    return tempHome() ? tempHome()->path() : QDir::homePath();
}

QString sourceDir()
{
    const QString fromEnv = qEnvironmentVariable("ORDELLA_SOURCE_DIR");
    return fromEnv.isEmpty() ? QDir::currentPath() : fromEnv;
}

QString sharedDir()
{
    const QString fromEnv = qEnvironmentVariable("ORDELLA_SHARED");
    // The fallback is relative to sourceDir(), e.g. a source dir /src/app gives /src/shared.
    return fromEnv.isEmpty() ? QDir(sourceDir() + QStringLiteral("/../shared")).absolutePath() : fromEnv;
}

} // namespace TestEnvironment
