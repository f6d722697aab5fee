/*
 * Implements the updater's delegate and decides when the user sees an update. Three flags carry
 * the state: the one-time "finished loading" flag; the user-clicked flag, set from outside before
 * a user check and cleared once that check has an answer; and the alert flag, which keeps at most
 * one offer on screen. A found update's updater, item and handler are stored so that
 * `delayUpdateFor` can run `reloadUpdateDialog` later, which replays `willInstallUpdateOnQuit` or
 * starts a fresh check. All user-facing effects go through the `Host` functions.
 */
#include "app/UpdaterDelegate.h"

#include "app/SoftwareUpdater.h"
#include "core/AppConstants.h"
#include "core/LogManager.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {
constexpr auto kLogName = "UpdaterDelegate";
constexpr auto kNoDelegate =
    "unwrappedAppDelegate() - AppDelegate.shared is nil. Make sure it's assigned in applicationDidFinishLaunching.";

// "6.0", "3600.0": at least one fraction digit.
QString secondsText(double seconds)
{
    // Six decimals, then trailing zeros are chopped but ".0" is kept: 6.0 gives "6.000000" then
    // "6.0", 0.25 gives "0.25", 3600.0 gives "3600.0".
    QString text = QString::number(seconds, 'f', 6);
    while (text.endsWith(u'0') && !text.endsWith(QLatin1String(".0")))
        text.chop(1);
    return text;
}

void showDialog(const UpdaterDelegate::Offer &offer)
{
    // Non-modal: the answer arrives through the buttons' signals, never through a nested event loop.
    auto *box = new QMessageBox(QMessageBox::Information, offer.messageText, offer.messageText); // deletes itself
    // The box has no parent; once a click closes it, WA_DeleteOnClose frees it. The connection
    // below uses the box as context, so it ends with the box.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(offer.informativeText);
    QPushButton *accept = box->addButton(offer.acceptButton, QMessageBox::AcceptRole);
    box->addButton(offer.declineButton, QMessageBox::RejectRole);
    // `offer` is captured by value, so its `accept`/`decline` closures outlive the caller's copy.
    QObject::connect(box, &QMessageBox::buttonClicked, box, [accept, offer](QAbstractButton *clicked) {
        if (clicked == accept)
            offer.accept();
        else
            offer.decline();
    });
    box->setWindowModality(Qt::NonModal);
    box->show();
}
} // namespace

UpdaterDelegate::UpdaterDelegate(Host host, QObject *parent) : QObject(parent)
{
    setHost(std::move(host));
    log(LogLevel::info, QStringLiteral("init()"));
}

void UpdaterDelegate::setHost(Host host)
{
    m_host = std::move(host);
    // Only `presentOffer` gets a default; the other Host functions may stay empty and are tested
    // before each use.
    if (!m_host.presentOffer)
        m_host.presentOffer = showDialog;
}

void UpdaterDelegate::log(LogLevel level, const QString &text) const
{
    LogManager::shared().log(level, QLatin1String(kLogName) + u'.' + text);
}

void UpdaterDelegate::updaterDidFinishLoadingAppcast()
{
    // Emits only on the first finished load; later checks do not emit again.
    if (!m_didFinishLoading) {
        m_didFinishLoading = true;
        emit didFinishLoadingChanged(true);
    }
}

QString UpdaterDelegate::noUpdatesMessage()
{
    return AppConstants::localizedNoUpdatesFound() + QStringLiteral("\n\n") +
           AppConstants::localizedRunningLatestVersion();
}

UpdaterDelegate::Offer UpdaterDelegate::makeOffer(const AppcastItem &item)
{
    Offer offer;
    offer.messageText =
        QStringLiteral("A new version of ") + AppConstants::appName() + QStringLiteral(" is available!");
    offer.informativeText = QStringLiteral("Ordella ") + item.displayVersion +
                            QStringLiteral(" is now available, you have ") + AppConstants::appVersion() +
                            QStringLiteral(". Would you like to open its download page now?");
    offer.acceptButton = QStringLiteral("Open Download Page");
    offer.declineButton = QStringLiteral("Not now");
    return offer;
}

void UpdaterDelegate::updaterDidNotFindUpdate(const QString &error)
{
    log(LogLevel::info, QStringLiteral("updater() - (updaterDidNotFindUpdate) - error: ") + error);
    // A background check that finds nothing stays silent and leaves the flag false.
    if (!m_userDidClickCheckForUpdateButton) {
        log(LogLevel::warning, QStringLiteral("updater() - (updaterDidNotFindUpdate) - "
                                              "userDidClickCheckForUpdateButton == false, handling silently"));
        return;
    }
    // The zero-delay timer shows the toast after the updater's `finishCheck` has returned.
    QTimer::singleShot(0, this, [this] {
        if (m_host.showToast)
            m_host.showToast(noUpdatesMessage());
    });
    // Cleared so the next background result is not treated as an answer to this click.
    m_userDidClickCheckForUpdateButton = false;
}

QString UpdaterDelegate::checkFailedMessage(const QString &reason)
{
    return QStringLiteral("The check for updates failed: ") + reason;
}

// A failed check says nothing about updates, so it is never reported as "No updates found!".
void UpdaterDelegate::updaterCheckDidFail(const QString &reason)
{
    log(LogLevel::warning, QStringLiteral("updater() - (updaterCheckDidFail) - error: ") + reason);
    if (!m_userDidClickCheckForUpdateButton)
        return;
    m_userDidClickCheckForUpdateButton = false;
    QTimer::singleShot(0, this, [this, reason] {
        if (m_host.showToast)
            m_host.showToast(checkFailedMessage(reason));
    });
}

bool UpdaterDelegate::willInstallUpdateOnQuit(SoftwareUpdater &updater, const AppcastItem &item,
                                              std::function<void()> immediateInstallHandler)
{
    log(LogLevel::info, QStringLiteral("updater() - (willInstallUpdateOnQuit)"));
    // Stored so a delayed reload can replay this call. `m_updater` is a QPointer, so a destroyed
    // updater reads as null there.
    m_updater = &updater;
    m_item = item;
    m_immediateInstallHandler = std::move(immediateInstallHandler);

    // Background path, checked in order: no status, then not idle, then the tutorial window being
    // key. Each one retries after 6 s through `reloadUpdateDialog`, which calls back here with the
    // stored item. For example, an app busy for 15 s is tried at 0, 6, 12 and 18 s, and the offer
    // appears at 18 s.
    if (!m_userDidClickCheckForUpdateButton) {
        // An empty `appStatus` is treated like a missing application delegate.
        const std::optional<AppActivity> status = m_host.appStatus ? m_host.appStatus() : std::nullopt;
        const QString delay = secondsText(kBusyRetrySeconds) + u's';
        if (!status) {
            LogManager::shared().log(LogLevel::error, QLatin1String(kNoDelegate));
            log(LogLevel::info, QStringLiteral("updater() - appDelegate not available, delaying update for ") + delay);
            delayUpdateFor(kBusyRetrySeconds);
        } else if (*status != AppActivity::idle) {
            log(LogLevel::info, QStringLiteral("updater() - app not idle, delaying update for ") + delay);
            delayUpdateFor(kBusyRetrySeconds);
        } else if (m_host.tutorialWindowIsKey && m_host.tutorialWindowIsKey()) {
            log(LogLevel::info,
                QStringLiteral(
                    "updater() - app has a keyWindow (ie user is interacting with UI), delaying update for ") +
                    delay);
            delayUpdateFor(kBusyRetrySeconds);
        } else {
            log(LogLevel::info, QStringLiteral("updater() - all checks passed, proceeding with update!"));
            offerSilently();
        }
        // Every path returns true.
        return true;
    }

    if (m_showingUpdateAlert) {
        // The dialog already open answers the user's click; left set, the flag would make a later
        // background reload skip the wait for an idle moment.
        m_userDidClickCheckForUpdateButton = false;
        return true;
    }
    // Set before presenting so that replays while the dialog is open do not stack a second one.
    m_showingUpdateAlert = true;
    Offer offer = makeOffer(item);
    // Both answers clear both flags. Accept runs the stored handler; decline schedules a replay in
    // 3600 s.
    offer.accept = [this] {
        m_showingUpdateAlert = false;
        m_userDidClickCheckForUpdateButton = false;
        log(LogLevel::info,
            QStringLiteral("updater() - (willInstallUpdateOnQuit) - user clicked 'Open Download Page'"));
        m_immediateInstallHandler();
    };
    offer.decline = [this] {
        m_showingUpdateAlert = false;
        m_userDidClickCheckForUpdateButton = false;
        log(LogLevel::info, QStringLiteral("updater() - (willInstallUpdateOnQuit) - user clicked 'Not now'"));
        delayUpdateFor(kNotNowSeconds);
    };
    // The default presenter is non-modal, so this returns before the user answers.
    m_host.presentOffer(offer);
    return true;
}

// Where the original installs without asking, the update is only offered: nothing is installed
// behind the user's back.
void UpdaterDelegate::offerSilently()
{
    // Without a stored item there is nothing to offer.
    if (m_showingUpdateAlert || !m_item)
        return;
    m_showingUpdateAlert = true;
    Offer offer = makeOffer(*m_item);
    offer.accept = [this] {
        m_showingUpdateAlert = false;
        m_userDidClickCheckForUpdateButton = false;
        log(LogLevel::info,
            QStringLiteral("updater() - (willInstallUpdateOnQuit) - user clicked 'Open Download Page'"));
        m_immediateInstallHandler();
    };
    offer.decline = [this] {
        m_showingUpdateAlert = false;
        m_userDidClickCheckForUpdateButton = false;
        log(LogLevel::info, QStringLiteral("updater() - (willInstallUpdateOnQuit) - user clicked 'Not now'"));
        delayUpdateFor(kNotNowSeconds);
    };
    m_host.presentOffer(offer);
}

void UpdaterDelegate::reloadUpdateDialog()
{
    log(LogLevel::info, QStringLiteral("reloadUpdateDialog()"));
    if (m_updater && m_item) {
        willInstallUpdateOnQuit(*m_updater, *m_item, m_immediateInstallHandler);
        return;
    }
    log(LogLevel::info, QStringLiteral("reloadUpdateDialog() - updater: ") +
                            (m_updater ? QStringLiteral("SoftwareUpdater") : QStringLiteral("nil")) +
                            QStringLiteral(" - item: ") + (m_item ? m_item->displayVersion : QStringLiteral("nil")) +
                            QStringLiteral(" - running checkForUpdatesInBackground() instead"));
    // The user asked, but nothing is stored, so a user-initiated check runs through the
    // application's updater. Without that updater the flag is cleared so that later background
    // results stay silent.
    if (m_userDidClickCheckForUpdateButton) {
        if (m_controllerUpdater)
            m_controllerUpdater->checkForUpdates();
        else
            m_userDidClickCheckForUpdateButton = false;
        return;
    }
    // With no host check, this logs and stops; no further retry is scheduled.
    if (!m_host.checkForUpdatesInBackground) {
        LogManager::shared().log(LogLevel::error, QLatin1String(kNoDelegate));
        return;
    }
    m_host.checkForUpdatesInBackground();
}

void UpdaterDelegate::delayUpdateFor(double seconds)
{
    log(LogLevel::info, QStringLiteral("delayUpdateFor(") + secondsText(seconds) + u')');
    // 6.0 s becomes 6000 ms and 3600.0 s becomes 3600000 ms. Each call starts its own timer, and
    // earlier ones are not cancelled. The timer is tied to `this`, so it never fires after the
    // delegate is destroyed.
    QTimer::singleShot(int(seconds * 1000.0), this, [this] { reloadUpdateDialog(); });
}
