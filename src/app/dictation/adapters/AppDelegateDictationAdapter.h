#pragma once

#include "app/dictation/ports/MainWindowOpener.h"
#include "app/dictation/ports/OverlayPresenter.h"
#include "app/dictation/ports/StatusImageDisplay.h"

class AppDelegate;

// What the flow shows through the application delegate: the tray image, the overlays and the
// floating button and the main window's tabs.
class AppDelegateDictationAdapter : public StatusImageDisplay, public OverlayPresenter, public MainWindowOpener {
public:
    explicit AppDelegateDictationAdapter(AppDelegate &delegate);

    void setStatusImage(const QString &imageName) override;

    bool panelsReady() const override;
    void showOverlay(DictationOverlay overlay) override;
    void showAirButton() override;
    void removeOverlay(bool force, bool preserveAppFocus) override;

    void showMainWindow(const QString &tabRawValue) override;

private:
    AppDelegate &m_delegate;
};
