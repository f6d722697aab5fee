/*
 * Checks that a folder can take a new file by creating the test file exclusively, writing four
 * bytes, closing and unlinking it, and returns the first failure as a message ending in the
 * system's error text.
 */
#include "ui/settings/FolderWriteTest.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace FolderWriteTest {
namespace {

QString systemError(const char *what, int error)
{
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

std::optional<QString> run(const QString &folder)
{
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(QString::fromLatin1(kFileName)));
    // O_EXCL with O_CREAT fails on any existing entry and O_NOFOLLOW refuses a symbolic link, so
    // nothing already there is opened or truncated.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return systemError("cannot create the test file", errno);
    static const char kText[] = "test";
    const ssize_t written = ::write(fd, kText, sizeof kText - 1);
    // Each errno is saved right after its call, because the later calls may overwrite it.
    const int writeError = errno;
    const int closed = ::close(fd);
    const int closeError = errno;
    // The file is ours: it goes whatever happened above.
    const int removed = ::unlink(path.constData());
    const int removeError = errno;
    if (written != ssize_t(sizeof kText - 1))
        return systemError("cannot write the test file", written < 0 ? writeError : ENOSPC);
    if (closed != 0)
        return systemError("cannot write the test file", closeError);
    if (removed != 0)
        return systemError("cannot remove the test file", removeError);
    return std::nullopt;
}

} // namespace FolderWriteTest
