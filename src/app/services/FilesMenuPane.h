#pragma once

#include "transcription/UploadEnvironment.h"

class QWidget;

// The Files tab's pane with its own upload manager, tied to the application's state: its request
// ids, the global cancel, the processing flag and the tab selection.
QWidget *makeFilesMenuPane(const UploadEnvironment &uploadEnvironment);
