/*
 * Forwards the dictation flow's display requests to the AppDelegate it holds by reference. The
 * tray image and the main window go to the delegate itself, while overlay panel checks and
 * removals go to the delegate's overlays service. The delegate must outlive the adapter.
 */
#include "app/dictation/adapters/AppDelegateDictationAdapter.h"

#include "app/AppDelegate.h"
#include "core/LogManager.h"

AppDelegateDictationAdapter::AppDelegateDictationAdapter(AppDelegate &delegate) : m_delegate(delegate) {}

void AppDelegateDictationAdapter::setStatusImage(const QString &imageName)
{
    m_delegate.setStatusImage(imageName);
}

bool AppDelegateDictationAdapter::panelsReady() const
{
    return m_delegate.services().overlays->hasOverlayPanels();
}

void AppDelegateDictationAdapter::showOverlay(DictationOverlay overlay)
{
    // The overlay controller does not show the recording and transcribing overlays yet; the tray
    // image still follows the state.
    LogManager::shared().log(
        LogLevel::info,
        QStringLiteral("showOverlay() - Called with overlayType: ") +
            (overlay == DictationOverlay::recording ? QStringLiteral("recording") : QStringLiteral("transcribing")) +
            QStringLiteral(", on thread: main"));
    // Either kind of overlay request ends by force-removing whatever overlay is up, without
    // keeping the other app's focus. Any value other than recording is logged as transcribing.
    m_delegate.services().overlays->removeOverlay(true, false);
}

void AppDelegateDictationAdapter::showAirButton()
{
    m_delegate.showAirButton();
}

void AppDelegateDictationAdapter::removeOverlay(bool force, bool preserveAppFocus)
{
    m_delegate.services().overlays->removeOverlay(force, preserveAppFocus);
}

void AppDelegateDictationAdapter::showMainWindow(const QString &tabRawValue)
{
    // An unknown raw tab value is ignored, and no window opens.
    if (const auto tab = contentViewTabFromRawValue(tabRawValue))
        m_delegate.showMainWindow(*tab);
}
