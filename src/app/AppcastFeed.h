#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

// One release of an appcast feed (RSS 2.0 with the Sparkle namespace).
struct AppcastItem {
    QString title;
    QString version;        // sparkle:version (build)
    QString displayVersion; // sparkle:shortVersionString, else the version
    QUrl downloadPage;      // the item's <link>, else the channel's

    bool operator==(const AppcastItem &) const = default;
};

// Reads appcast feeds and picks the release to offer.
class AppcastFeed {
public:
    // The releases of a feed in document order, or an error text for a feed that is not one.
    static std::variant<QList<AppcastItem>, QString> parse(const QByteArray &xml);

    // The newest release whose display version is greater than `currentVersion`; nullopt when none is.
    static std::optional<AppcastItem> bestUpdate(const QList<AppcastItem> &items, const QString &currentVersion);

    // Feeds and download pages are fetched/opened only over https, or http on the loopback interface.
    static bool isAllowedUrl(const QUrl &url);
};
