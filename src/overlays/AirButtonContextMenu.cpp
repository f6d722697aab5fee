/*
 * Builds the floating button's context menu from the AirButtonMenuActions the caller supplies.
 * Every entry checks its callback when chosen and does nothing if that callback is unset. Hide
 * entries and tab entries come from small factories that capture one interval or one tab each. The
 * microphone submenu is filled once here and refilled from the mics callback each time it is about
 * to open, so its device list and check mark reflect the moment of opening.
 */
#include "overlays/AirButtonContextMenu.h"

#include "core/AppConstants.h"
#include "core/Localization.h"
#include "core/UserDefaults.h"

AirButtonContextMenu::AirButtonContextMenu(AirButtonMenuActions actions, QWidget *parent)
    : QMenu(parent), m_actions(std::move(actions))
{
    const QString name = AppConstants::localizedAirButton();
    // The hide submenu is owned by this menu, so it goes when the menu goes.
    QMenu *hide = addMenu(QStringLiteral(u"\U0001F648 Hide ") + name);
    hide->addAction(QStringLiteral("Hide ") + name, this, [this] {
        if (m_actions.hideFloatingButton)
            m_actions.hideFloatingButton();
    });
    // Each returned lambda captures its own interval: 120 s is 2 minutes, 900 s is 15 minutes,
    // 7200 s is 2 hours.
    const auto hideFor = [this](std::chrono::seconds interval) {
        return [this, interval] {
            if (m_actions.hideAirButton)
                m_actions.hideAirButton(interval);
        };
    };
    hide->addAction(QStringLiteral("Hide ") + name + QStringLiteral(" for 2 min"), this,
                    hideFor(std::chrono::seconds(120)));
    hide->addAction(QStringLiteral("Hide ") + name + QStringLiteral(" for 15 min"), this,
                    hideFor(std::chrono::seconds(900)));
    hide->addAction(QStringLiteral("Hide ") + name + QStringLiteral(" for 2 hours"), this,
                    hideFor(std::chrono::seconds(7200)));
    addSeparator();
    // Each returned lambda opens the main window on the tab it captured.
    const auto tab = [this](ContentViewTab tab) {
        return [this, tab] {
            if (m_actions.showMainWindow)
                m_actions.showMainWindow(tab);
        };
    };
    // The settings entry opens the main tab.
    addAction(QStringLiteral(u"\u2699\uFE0F ") + AppConstants::localizedSettings(), this, tab(ContentViewTab::main));
    addSeparator();
    addAction(QStringLiteral(u"\U0001F916 ") + AppConstants::localizedAIPresets(), this, tab(ContentViewTab::ai));
    addAction(QStringLiteral(u"\U0001F552 ") + AppConstants::localizedHistory(), this, tab(ContentViewTab::history));
    addAction(QStringLiteral(u"\U0001F501 ") + AppConstants::localizedSubstitutions(), this,
              tab(ContentViewTab::substitutions));
    addAction(QStringLiteral(u"\U0001F4C1 ") + AppConstants::localizedFiles(), this, tab(ContentViewTab::files));
    addSeparator();
    m_microphoneMenu = addMenu(QStringLiteral(u"\U0001F3A4 ") + AppConstants::localizedMicrophone());
    // The connection refreshes the submenu on every opening, and the call below fills it before
    // the first one.
    connect(m_microphoneMenu, &QMenu::aboutToShow, this, &AirButtonContextMenu::rebuildMicrophoneMenu);
    rebuildMicrophoneMenu();
    addSeparator();
    addAction(QStringLiteral(u"\U0001F6AA ") + localized("Quit", "Quit application."), this, [this] {
        if (m_actions.quit)
            m_actions.quit();
    });
}

QString AirButtonContextMenu::microphoneTitle(const MicDevice &device, const QString &userSelectedMicDeviceName)
{
    // A device is marked when its name equals the stored selected name; unmarked lines get four
    // spaces in place of the mark. Devices that share a name are all marked.
    const QString mark = device.name == userSelectedMicDeviceName ? QStringLiteral(u"\u2713 ") : QStringLiteral("    ");
    return mark + device.name + QStringLiteral(" (") + rawValue(device.transportType) + u')';
}

void AirButtonContextMenu::rebuildMicrophoneMenu()
{
    // Clearing drops the previous entries before the current list is added, so devices are never
    // listed twice.
    m_microphoneMenu->clear();
    // With no mics callback the submenu is left empty.
    const QList<MicDevice> devices = m_actions.mics ? m_actions.mics() : QList<MicDevice>();
    const QString selected = UserDefaults::standard().stringValue(QStringLiteral("userSelectedMicDeviceName"));
    for (const MicDevice &device : devices) {
        // The device is captured by value, so the entry still names it after the list it came from
        // is gone.
        m_microphoneMenu->addAction(microphoneTitle(device, selected), this, [this, device] {
            if (m_actions.setSystemDefaultInputDevice)
                m_actions.setSystemDefaultInputDevice(device);
        });
    }
}
