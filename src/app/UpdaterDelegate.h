#pragma once

#include "app/AppcastFeed.h"
#include "app/SoftwareUpdaterDelegate.h"
#include "core/AppActivity.h"
#include "core/LogLevel.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class SoftwareUpdater;

// Decides how an available update meets the user. An update the user asked for is offered at once in
// a dialog; one found by a background check is offered at the first moment the application is idle
// and the tutorial is not in use (retried every 6 s). "Not now" offers it again an hour later.
class UpdaterDelegate : public QObject, public SoftwareUpdaterDelegate {
    Q_OBJECT

public:
    // The offer as shown to the user; `accept` opens the download page, `decline` postpones.
    struct Offer {
        QString messageText;
        QString informativeText;
        QString acceptButton;
        QString declineButton;
        std::function<void()> accept;
        std::function<void()> decline;
    };

    // What the delegate needs of the application, installed by AppDelegate (tests install doubles).
    struct Host {
        std::function<std::optional<AppActivity>()> appStatus; // nullopt: no application delegate
        std::function<bool()> tutorialWindowIsKey;
        std::function<void()> checkForUpdatesInBackground;     // AppDelegate::checkForUpdatesInBackground()
        std::function<void(const QString &message)> showToast; // green card with "Click here to dismiss"
        std::function<void(const Offer &offer)> presentOffer;  // the default shows a non-modal dialog
    };

    static constexpr double kBusyRetrySeconds = 6.0;
    static constexpr double kNotNowSeconds = 3600.0;

    explicit UpdaterDelegate(Host host = {}, QObject *parent = nullptr);

    void setHost(Host host);
    void setUpdater(SoftwareUpdater *updater) { m_controllerUpdater = updater; }

    // SoftwareUpdaterDelegate
    void updaterDidFinishLoadingAppcast() override;
    void updaterDidNotFindUpdate(const QString &error) override;
    void updaterCheckDidFail(const QString &reason) override;
    bool willInstallUpdateOnQuit(SoftwareUpdater &updater, const AppcastItem &item,
                                 std::function<void()> immediateInstallHandler) override;

    void reloadUpdateDialog();
    void delayUpdateFor(double seconds);

    bool didFinishLoading() const { return m_didFinishLoading; }
    bool userDidClickCheckForUpdateButton() const { return m_userDidClickCheckForUpdateButton; }
    void setUserDidClickCheckForUpdateButton(bool clicked) { m_userDidClickCheckForUpdateButton = clicked; }
    bool showingUpdateAlert() const { return m_showingUpdateAlert; }

    // "No updates found!\n\nYou are currently running the latest version of Ordella!"
    static QString noUpdatesMessage();
    // "The check for updates failed: " and the reason.
    static QString checkFailedMessage(const QString &reason);
    static Offer makeOffer(const AppcastItem &item);

signals:
    void didFinishLoadingChanged(bool loaded);

private:
    void log(LogLevel level, const QString &text) const;
    void presentOffer(const Offer &offer);
    void offerSilently();

    Host m_host;
    bool m_didFinishLoading = false;
    bool m_userDidClickCheckForUpdateButton = false;
    bool m_showingUpdateAlert = false;
    QPointer<SoftwareUpdater> m_updater;           // the updater of the last offer
    QPointer<SoftwareUpdater> m_controllerUpdater; // the application's updater, for fresh checks
    std::optional<AppcastItem> m_item;
    std::function<void()> m_immediateInstallHandler = [] {};
};
