/*
 * Starts a private Xvfb server for the test process and points DISPLAY at it, or leaves DISPLAY
 * alone when no Xvfb executable is found. use() decides once, through a static initializer that
 * calls startServer. startServer spawns Xvfb on the first free display number it can claim and
 * waits for its socket to appear. On success it records the child's pid in g_server and registers
 * stopServer with atexit, so the server is terminated and reaped when the process exits.
 */
#include "input/PrivateXServer.h"

#include <QByteArray>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QtGlobal>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Pid of the private server once it is ready, 0 while there is none.
pid_t g_server = 0;

void stopServer()
{
    // Makes a repeated call harmless, because the pid is reset to 0 after the server is reaped.
    if (g_server <= 0)
        return;
    ::kill(g_server, SIGTERM);
    ::waitpid(g_server, nullptr, 0);
    g_server = 0;
}

bool startServer(const QString &xvfb)
{
    // Display numbers 170 through 229 are tried in order. A number is skipped when either its lock
    // file or its socket already exists.
    for (int display = 170; display < 230; ++display) {
        if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)) ||
            QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)))
            continue;
        const QByteArray name = ":" + QByteArray::number(display);
        const QByteArray program = xvfb.toLocal8Bit();
        char *argv[] = {const_cast<char *>(program.constData()),
                        const_cast<char *>(name.constData()),
                        const_cast<char *>("-screen"),
                        const_cast<char *>("0"),
                        const_cast<char *>("1280x800x24"),
                        const_cast<char *>("-nolisten"),
                        const_cast<char *>("tcp"),
                        const_cast<char *>("-noreset"),
                        nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The server's stdout and stderr go to /dev/null.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // A failed spawn ends the whole search instead of trying the next number.
        if (rc != 0)
            return false;
        // Ready when its socket exists; gone when another server took the number meanwhile.
        for (int i = 0; i < 100; ++i) {
            // Polls up to 100 times with 20 ms pauses, so each display number waits about two
            // seconds before being abandoned.
            if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display))) {
                g_server = pid;
                // Registered only on success, and startServer returns right after, so each
                // successful call adds one atexit handler.
                std::atexit(stopServer);
                qputenv("DISPLAY", name);
                QThread::msleep(100);
                return true;
            }
            // The child has already exited, for example because another server won the number. It
            // is still killed and reaped below before the next number is tried.
            if (::waitpid(pid, nullptr, WNOHANG) == pid)
                break;
            QThread::msleep(20);
        }
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    // All 60 numbers have been tried without a server coming up.
    return false;
}

} // namespace

namespace PrivateXServer {

bool use()
{
    // The lambda runs once per process and its result is cached. With DISPLAY unset the test is
    // skipped. If Xvfb is missing or startServer fails, DISPLAY is unchanged and the tests run on
    // the existing display.
    static const bool usable = [] {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return false;
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (!xvfb.isEmpty())
            startServer(xvfb); // else the shared display
        return true;
    }();
    return usable;
}

} // namespace PrivateXServer
