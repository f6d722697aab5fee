#pragma once

#include "app/AppcastFeed.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class SoftwareUpdaterDelegate;

// Checks the appcast feed for a newer release and hands what it finds to its delegate. The safe form
// of a self-updating framework: it never downloads or runs anything; "installing" opens the release's
// download page in the browser so the user installs it through their own package tools.
class SoftwareUpdater : public QObject {
    Q_OBJECT

public:
    using UrlOpener = std::function<bool(const QUrl &)>;

    SoftwareUpdater(QUrl feedUrl, QString currentVersion, SoftwareUpdaterDelegate &delegate, QObject *parent = nullptr);
    ~SoftwareUpdater() override;

    // The feed of this build: ORDELLA_APPCAST_URL from the environment, else the build setting.
    static QUrl defaultFeedUrl();

    void startUpdater();
    bool isStarted() const { return m_started; }

    // True while a check is running.
    bool sessionInProgress() const { return !m_reply.isNull(); }

    // A check that shows nothing unless the delegate decides to (both end in the delegate's callbacks).
    void checkForUpdatesInBackground();
    void checkForUpdates();
    bool lastCheckWasUserInitiated() const { return m_userInitiated; }

    QUrl feedUrl() const { return m_feedUrl; }
    void setUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }

private:
    void check(bool userInitiated);
    void finishCheck(QNetworkReply *reply);

    QUrl m_feedUrl;
    QString m_currentVersion;
    SoftwareUpdaterDelegate &m_delegate;
    QNetworkAccessManager *m_network; // child of this
    QPointer<QNetworkReply> m_reply;
    bool m_started = false;
    bool m_userInitiated = false;
    bool m_feedTooLarge = false;
    UrlOpener m_openUrl;
};
