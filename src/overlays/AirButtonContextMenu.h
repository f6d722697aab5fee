#pragma once

#include "core/MicDevice.h"
#include "core/system/ContentViewTab.h"

#include <QList>
#include <QMenu>

#include <chrono>
#include <functional>

// What the floating button's context menu does; the application supplies it.
struct AirButtonMenuActions {
    std::function<void()> hideFloatingButton;                // until it is turned on again
    std::function<void(std::chrono::seconds)> hideAirButton; // for an interval
    std::function<void(ContentViewTab)> showMainWindow;
    std::function<QList<MicDevice>()> mics;
    std::function<void(const MicDevice &)> setSystemDefaultInputDevice;
    std::function<void()> quit;
};

// The floating button's context menu: hide (now or for a while), main-window tabs, the microphone
// submenu (rebuilt each time it opens, the chosen device marked) and quit.
class AirButtonContextMenu : public QMenu {
    Q_OBJECT

public:
    explicit AirButtonContextMenu(AirButtonMenuActions actions, QWidget *parent = nullptr);

    QMenu *microphoneMenu() const { return m_microphoneMenu; }
    // One line of the microphone submenu.
    static QString microphoneTitle(const MicDevice &device, const QString &userSelectedMicDeviceName);
    void rebuildMicrophoneMenu();

private:
    AirButtonMenuActions m_actions;
    QMenu *m_microphoneMenu = nullptr; // child
};
