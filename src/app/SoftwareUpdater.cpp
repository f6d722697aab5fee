/*
 * Checks an appcast feed for a newer release and reports the outcome through the delegate's
 * callbacks. A check runs as one GET request, with a timeout, a size cap and redirects limited to
 * ones that do not lower security. `finishCheck` then parses the body, picks the best newer item
 * and hands the delegate a closure that opens that item's download page through the replaceable
 * opener. Only one check runs at a time: a non-null `m_reply` marks it in progress, and
 * `finishCheck` clears it before any callback runs.
 */
#include "app/SoftwareUpdater.h"

#include "app/SoftwareUpdaterDelegate.h"
#include "core/LogManager.h"

#include "core/AppConstants.h"

#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
constexpr int kTransferTimeoutMs = 30'000;
// 4 * 1024 * 1024 = 4194304 bytes; the failure message shows 4194304 >> 20 = 4 MB.
constexpr qint64 kMaxFeedBytes = 4 * 1024 * 1024;
} // namespace

SoftwareUpdater::SoftwareUpdater(QUrl feedUrl, QString currentVersion, SoftwareUpdaterDelegate &delegate,
                                 QObject *parent)
    : QObject(parent), m_feedUrl(std::move(feedUrl)), m_currentVersion(std::move(currentVersion)), m_delegate(delegate),
      m_network(new QNetworkAccessManager(this)),
      m_openUrl([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
}

SoftwareUpdater::~SoftwareUpdater()
{
    // `m_reply` is a QPointer, so this is null unless a check is still running.
    if (m_reply)
        m_reply->abort();
}

QUrl SoftwareUpdater::defaultFeedUrl()
{
    const QByteArray fromEnvironment = qgetenv("ORDELLA_APPCAST_URL");
    // An unset or empty variable falls back to the build's feed.
    return fromEnvironment.isEmpty() ? AppConstants::appcastURL() : QUrl(QString::fromUtf8(fromEnvironment));
}

void SoftwareUpdater::startUpdater()
{
    m_started = true;
    LogManager::shared().log(LogLevel::info,
                             QStringLiteral("SoftwareUpdater.startUpdater() - feed: ") + m_feedUrl.toString());
}

void SoftwareUpdater::checkForUpdatesInBackground()
{
    check(false);
}

void SoftwareUpdater::checkForUpdates()
{
    check(true);
}

void SoftwareUpdater::check(bool userInitiated)
{
    // A second call while a reply is pending is ignored, so `m_userInitiated` keeps the value of
    // the check already running.
    if (sessionInProgress())
        return;
    m_userInitiated = userInitiated;
    if (!AppcastFeed::isAllowedUrl(m_feedUrl)) {
        // An insecure feed could offer anything; it is refused like a failed check.
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_delegate.updaterCheckDidFail(QStringLiteral("refusing update feed that is not https: ") +
                                               m_feedUrl.toString());
            },
            Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(m_feedUrl);
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = m_network->get(request);
    // A feed is a few kilobytes; anything far larger is not read to the end.
    m_feedTooLarge = false;
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this, reply = m_reply.data()](qint64 received, qint64) {
        if (received > kMaxFeedBytes) {
            m_feedTooLarge = true;
            // Aborting makes the reply finish with an error; `finishCheck` tests `m_feedTooLarge`
            // first, so the size message wins over the cancel error.
            reply->abort();
        }
    });
    connect(m_reply, &QNetworkReply::finished, this, [this, reply = m_reply.data()] { finishCheck(reply); });
}

void SoftwareUpdater::finishCheck(QNetworkReply *reply)
{
    // Deferred deletion keeps `reply` usable below. Clearing `m_reply` first lets a delegate
    // callback start a new check.
    reply->deleteLater();
    m_reply.clear();
    if (m_feedTooLarge) {
        m_delegate.updaterCheckDidFail(QStringLiteral("the update feed is larger than %1 MB").arg(kMaxFeedBytes >> 20));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        m_delegate.updaterCheckDidFail(reply->errorString());
        return;
    }
    // Reads at most the cap, even if more arrived.
    const QByteArray body = reply->read(kMaxFeedBytes);
    const auto parsed = AppcastFeed::parse(body);
    // `parse` yields either an error text or the list of items.
    if (const auto *error = std::get_if<QString>(&parsed)) {
        m_delegate.updaterCheckDidFail(*error);
        return;
    }
    m_delegate.updaterDidFinishLoadingAppcast();
    const auto best = AppcastFeed::bestUpdate(std::get<QList<AppcastItem>>(parsed), m_currentVersion);
    if (!best) {
        m_delegate.updaterDidNotFindUpdate(QStringLiteral("no update newer than ") + m_currentVersion);
        return;
    }
    // Copied by value into the closure so the handler stays valid after this function returns, for
    // example when it is called an hour later.
    const AppcastItem item = *best;
    auto openDownloadPage = [this, item] {
        // The page must pass the same URL rule as the feed; if it fails, nothing opens and the
        // refusal is logged.
        if (!AppcastFeed::isAllowedUrl(item.downloadPage)) {
            LogManager::shared().log(LogLevel::error,
                                     QStringLiteral("SoftwareUpdater - refusing to open download page ") +
                                         item.downloadPage.toString());
            return;
        }
        LogManager::shared().log(LogLevel::info, QStringLiteral("SoftwareUpdater - opening download page ") +
                                                     item.downloadPage.toString());
        m_openUrl(item.downloadPage);
    };
    m_delegate.willInstallUpdateOnQuit(*this, item, openDownloadPage);
}
