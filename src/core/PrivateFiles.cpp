#include "core/PrivateFiles.h"

#include <QFile>

#include <filesystem>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Folders at most 0700, regular files at most 0600; anything else (links, sockets) stays as it is. Bits
// are only taken away: a folder the user made read-only stays read-only.
bool tightenOne(const fs::path &path, const fs::file_status &status)
{
    fs::perms allowed;
    if (status.type() == fs::file_type::directory)
        allowed = fs::perms::owner_all;
    else if (status.type() == fs::file_type::regular)
        allowed = fs::perms::owner_read | fs::perms::owner_write;
    else
        return false;
    const fs::perms current = status.permissions() & fs::perms::mask;
    const fs::perms wanted = current & allowed;
    if (current == wanted)
        return false;
    std::error_code error;
    fs::permissions(path, wanted, fs::perm_options::replace, error);
    return !error;
}

} // namespace

namespace PrivateFiles {

void restrictNewFiles()
{
    ::umask(077);
}

int tighten(const QString &root, bool includeRoot, const Ours &ours, const Enter &enter)
{
    const fs::path top(QFile::encodeName(root).toStdString());
    std::error_code error;
    const auto status = fs::symlink_status(top, error);
    if (error)
        return 0;
    int changed = includeRoot && tightenOne(top, status) ? 1 : 0;
    if (status.type() != fs::file_type::directory)
        return changed;
    // Links are not followed; an entry that cannot be read is skipped.
    for (auto it = fs::recursive_directory_iterator(top, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code statusError;
        const auto entryStatus = it->symlink_status(statusError);
        if (statusError)
            continue;
        const bool isFolder = entryStatus.type() == fs::file_type::directory;
        const QString relative = QFile::decodeName(it->path().lexically_relative(top).string().c_str());
        const bool isOurs = !ours || ours(relative, isFolder);
        if (isFolder && !(enter ? enter(relative) : isOurs))
            it.disable_recursion_pending();
        if (isOurs && tightenOne(it->path(), entryStatus))
            ++changed;
    }
    return changed;
}

} // namespace PrivateFiles
