#pragma once

#include <QString>

#include <functional>

// The application's own files (the store with the transcripts, recordings, logs and their archives
// and copies) are the user's alone: folders 0700, files 0600.
namespace PrivateFiles {

// From now on, whatever the process creates is private (a file creation mask of 077).
void restrictNewFiles();

// Whether an entry below the root is ours to tighten: its path relative to the root ("2025/01/02",
// "2025/01/02/rec_x.caf") and whether it is a folder.
using Ours = std::function<bool(const QString &relativePath, bool isFolder)>;
// Whether the walk enters a folder below the root (its path relative to the root), whether or not
// the folder itself is ours to tighten.
using Enter = std::function<bool(const QString &relativePath)>;

// Tightens what an earlier version left open under `root`: folders to 0700 and regular files to
// 0600 (the root itself only with `includeRoot`; below it, all, or what `ours` accepts). The walk
// enters the folders `enter` accepts; without it, the folders that are ours. Symbolic links are
// neither changed nor followed. Returns how many entries were changed.
int tighten(const QString &root, bool includeRoot = true, const Ours &ours = {}, const Enter &enter = {});

} // namespace PrivateFiles
