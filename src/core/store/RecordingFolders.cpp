/*
 * Works out which folders hold recordings from two settings and the default folder, and recognises
 * recording file names. Every candidate passes through usable(), which keeps only absolute,
 * cleaned, non-root paths. This lets all() compare folders in one form and drop duplicates.
 * remember() adds a folder to the stored list only when it is new and is not the default.
 */
#include "core/store/RecordingFolders.h"

#include "core/AppConstants.h"
#include "core/RecordingFormat.h"
#include "core/UserDefaults.h"

#include <QDir>
#include <QUrl>

namespace {
const QString kSettingKey = QStringLiteral("saveRecordingsFolder");
const QString kUsedKey = QStringLiteral("usedRecordingsFolders");

// Empty for an empty or relative path and for the root; for example "/a/b/../c/" becomes "/a/c".
QString usable(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return QString();
    const QString clean = QDir::cleanPath(path);
    return QDir(clean).isRoot() ? QString() : clean;
}
} // namespace

QString RecordingFolders::folderFromSetting(const QString &stored)
{
    // A file URL yields its local path; any other text is treated as a path.
    const QUrl url(stored);
    if (url.isLocalFile())
        return usable(url.toLocalFile());
    return usable(stored); // a plain path written by hand
}

QStringList RecordingFolders::all(const UserDefaults &defaults)
{
    QStringList folders;
    const auto add = [&folders](const QString &folder) {
        const QString path = usable(folder);
        if (!path.isEmpty() && !folders.contains(path))
            folders << path;
    };
    add(folderFromSetting(defaults.stringValue(kSettingKey)));
    add(AppConstants::defaultRecordingsPath());
    for (const QString &folder : defaults.list<QString>(kUsedKey, {}))
        add(folder);
    return folders;
}

void RecordingFolders::remember(UserDefaults &defaults, const QString &folder)
{
    const QString path = usable(folder);
    // Comparing against the cleaned default keeps the default out of the stored list whichever way
    // it is spelled.
    if (path.isEmpty() || path == QDir::cleanPath(AppConstants::defaultRecordingsPath()))
        return; // the default folder always counts
    QList<QString> used = defaults.list<QString>(kUsedKey, {});
    if (used.contains(path))
        return;
    used << path;
    defaults.setList(kUsedKey, used);
}

bool RecordingFolders::isRecordingFileName(const QString &fileName)
{
    const QLatin1String extension(RecordingFormat::kFileExtension);
    // The length check needs at least one character between "rec_" and the extension, so a name
    // that is only "rec_" plus the extension is refused.
    return fileName.startsWith(QLatin1String("rec_")) && fileName.endsWith(extension) &&
           fileName.size() > 4 + extension.size();
}
