#pragma once

#include "app/dictation/ports/ContinuousSpeech.h"
#include "app/dictation/ports/MainWindowOpener.h"
#include "app/dictation/ports/OverlayPresenter.h"
#include "app/dictation/ports/StatusImageDisplay.h"

class AppDelegate;

// What the flow shows through the application delegate: the tray image, the overlays and the
// floating button, the main window's tabs, and continuous speech as far as the delegate knows it.
class AppDelegateDictationAdapter : public StatusImageDisplay,
                                    public OverlayPresenter,
                                    public MainWindowOpener,
                                    public ContinuousSpeech {
public:
    explicit AppDelegateDictationAdapter(AppDelegate &delegate);

    void setStatusImage(const QString &imageName) override;

    bool panelsReady() const override;
    void showOverlay(DictationOverlay overlay) override;
    void showAirButton() override;
    void removeOverlay(bool force, bool preserveAppFocus) override;

    void showMainWindow(const QString &tabRawValue) override;

    bool isActive() const override;
    void startMonitoring() override;
    void stopMonitoring() override;

private:
    AppDelegate &m_delegate;
};
