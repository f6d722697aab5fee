#include "app/dictation/adapters/AppDelegateDictationAdapter.h"

#include "app/AppDelegate.h"
#include "core/LogManager.h"
#include "core/OverlayType.h"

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
    OverlayType type = OverlayType::recording;
    switch (overlay) {
    case DictationOverlay::recording:
        break;
    case DictationOverlay::transcribing:
        type = OverlayType::transcribing;
        break;
    case DictationOverlay::intelligizing:
        type = OverlayType::intelligizing;
        break;
    }
    m_delegate.services().overlays->showOverlay(type, false, false);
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
    if (const auto tab = contentViewTabFromRawValue(tabRawValue))
        m_delegate.showMainWindow(*tab);
}
