/*
 * Hashes a file with SHA-256 in 1 MiB chunks that a caller can cancel, and zips the plain files of
 * one folder with libzip. The archive and each file source are held by unique_ptrs with libzip
 * deleters, so every early return frees them. Ownership moves out of those pointers only when
 * libzip takes it over.
 */
#include "core/diagnostics/FileManager.h"

#include "core/LogManager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <memory>

namespace {
struct ZipDiscard {
    // zip_discard closes the archive without writing its changes, so an early return leaves no new
    // archive.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipDiscard>;

struct ZipSourceFree {
    // Frees a source only while the archive has not taken it; a failed zip_file_add leaves it with
    // the caller.
    void operator()(zip_source_t *source) const { zip_source_free(source); }
};
using ZipSource = std::unique_ptr<zip_source_t, ZipSourceFree>;

// The detailed reason goes to the system log; callers get only the generic error, domain
// "ZipError", code 1.
FileOperationError zipFailed(const QString &why)
{
    LogManager::sendToSyslog(LogLevel::error, QStringLiteral("FileManager.zipFolder() - %1").arg(why).toUtf8());
    return FileOperationError{QStringLiteral("ZipError"), 1, QStringLiteral("Zipping failed.")};
}
} // namespace

std::optional<QString> FileManager::sha256Hash(const QString &path, const std::function<bool()> &cancelled)
{
    // A missing file gives none without a log line; a file that exists but cannot be opened is
    // logged.
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto failed = [&file] {
        LogManager::shared().log(LogLevel::error,
                                 QStringLiteral("FileManager.sha256Hash() - Failed to compute SHA-256 hash: ") +
                                     file.errorString());
        return std::nullopt;
    };
    if (!file.open(QIODevice::ReadOnly))
        return failed();
    // Chunks, so a large file can be given up part-way.
    constexpr qint64 kChunkBytes = 1 << 20;
    QByteArray chunk(kChunkBytes, Qt::Uninitialized);
    for (;;) {
        // Asked before each chunk, including the first, so a cancelled call may read nothing at
        // all.
        if (cancelled && cancelled())
            return std::nullopt;
        const qint64 read = file.read(chunk.data(), kChunkBytes);
        if (read < 0)
            return failed();
        // End of file. An empty file ends here at once and yields the digest of no bytes.
        if (read == 0)
            break;
        hash.addData(QByteArrayView(chunk.constData(), read));
    }
    if (file.error() != QFile::NoError)
        return failed();
    // toHex gives lower-case digits, two per byte: 64 for SHA-256.
    return QString::fromLatin1(hash.result().toHex());
}

std::optional<FileOperationError> FileManager::zipFolder(const QString &folder, const QString &zipPath)
{
    const QDir dir(folder);
    // A missing folder gives a not-found error that names only its last component; the archive is
    // not created.
    if (!dir.exists())
        return FileOperationError{QStringLiteral("NSCocoaErrorDomain"), 260,
                                  QStringLiteral("The folder “%1” doesn’t exist.").arg(dir.dirName())};
    const auto entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);

    int error = 0;
    // ZIP_CREATE | ZIP_TRUNCATE starts from an empty archive even when zipPath already holds one.
    ZipArchive archive(zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive) {
        zip_error_t details;
        // zip_open reports only a numeric code; it is turned into text through a zip_error_t that
        // must be finalised afterwards.
        zip_error_init_with_code(&details, error);
        const QString why = QString::fromUtf8(zip_error_strerror(&details));
        zip_error_fini(&details);
        return zipFailed(QStringLiteral("cannot create %1: %2").arg(zipPath, why));
    }
    for (const QFileInfo &entry : entries) {
        if (!entry.isFile())
            continue; // names only, no folders
        // Start 0 and length -1 take the whole file; libzip reads it only when the archive is
        // closed.
        ZipSource source(zip_source_file(archive.get(), QFile::encodeName(entry.filePath()).constData(), 0, -1));
        if (!source)
            return zipFailed(QStringLiteral("cannot read %1: %2")
                                 .arg(entry.fileName(), QString::fromUtf8(zip_strerror(archive.get()))));
        // Entries use the plain file name, encoded as UTF-8; ZIP_FL_OVERWRITE replaces an entry of
        // the same name.
        if (zip_file_add(archive.get(), entry.fileName().toUtf8().constData(), source.get(),
                         ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0)
            return zipFailed(QStringLiteral("cannot add %1: %2")
                                 .arg(entry.fileName(), QString::fromUtf8(zip_strerror(archive.get()))));
        source.release(); // the archive owns it now
    }
    // On failure the archive stays open, and the unique_ptr discards it.
    if (zip_close(archive.get()) < 0)
        return zipFailed(
            QStringLiteral("cannot write %1: %2").arg(zipPath, QString::fromUtf8(zip_strerror(archive.get()))));
    archive.release(); // closed and freed by zip_close
    return std::nullopt;
}
