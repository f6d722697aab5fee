#pragma once

#include <QString>

class QWidget;

// What the shell's launch uses of the transcription subsystem. The base class does nothing.
class TranscriptionServices {
public:
    virtual ~TranscriptionServices() = default;

    // The delegate's AudioUploadManager and text-insertion controller.
    virtual void createUploadManager() {}
    virtual void createAccessibilityController() {}
    // BalancingManager.shared, then initializeIfNeeded(caller:force:) without waiting.
    virtual void takeBalancingManager() {}
    virtual void initializeBalancingIfNeeded(const QString &caller, bool force) { (void)caller, (void)force; }
    // The Files tab's pane (owned by the caller), or none.
    virtual QWidget *createFilesMenuView() { return nullptr; }
};
