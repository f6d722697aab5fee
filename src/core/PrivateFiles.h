#pragma once

#include <QString>

// The application's own files (the store with the transcripts, recordings, logs and their archives
// and copies) are the user's alone: folders 0700, files 0600.
namespace PrivateFiles {

// From now on, whatever the process creates is private (a file creation mask of 077).
void restrictNewFiles();

// Tightens what an earlier version left open under `root` (itself included): folders to 0700 and
// regular files to 0600. Symbolic links are neither changed nor followed. Returns how many entries
// were changed.
int tighten(const QString &root);

} // namespace PrivateFiles
