/*
 * Reads an RSS appcast in one pass with QXmlStreamReader, building each release in `current`
 * between its item tags and remembering the channel's link. A finished item is kept only when it
 * has a display version, and items without a link later take the channel's. bestUpdate then picks
 * the highest display version above the running one, with trailing zero segments ignored.
 * isAllowedUrl limits feeds and download pages to https, or to http on the loopback interface.
 */
#include "app/AppcastFeed.h"

#include <QHostAddress>
#include <QVersionNumber>
#include <QXmlStreamReader>

namespace {
// Sparkle elements and attributes match only when their namespace URI is exactly this text.
constexpr auto kSparkleNamespace = "http://www.andymatuschak.org/xml-namespaces/sparkle";

QVersionNumber versionOf(const QString &text)
{
    qsizetype suffix = 0;
    // fromString reads the leading numeric part, so "2.1b" gives 2.1, and text without leading
    // digits gives a null version.
    const QVersionNumber version = QVersionNumber::fromString(text, &suffix);
    return version;
}

// "1.2" and "1.2.0" are the same release.
int compareVersions(const QString &a, const QString &b)
{
    // normalized() drops trailing zeros, so 1.2.0 and 1.2 compare equal, and segments compare as
    // numbers, so 1.10 is newer than 1.9.
    return QVersionNumber::compare(versionOf(a).normalized(), versionOf(b).normalized());
}

bool isSparkle(const QXmlStreamReader &reader, const char *name)
{
    // Unprefixed names in parse also require an empty namespace, so a Sparkle element with the
    // same local name does not match them.
    return reader.namespaceUri() == QLatin1String(kSparkleNamespace) && reader.name() == QLatin1String(name);
}
} // namespace

std::variant<QList<AppcastItem>, QString> AppcastFeed::parse(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    QList<AppcastItem> items;
    QUrl channelLink;
    bool sawChannel = false;
    std::optional<AppcastItem> current;

    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto name = reader.name();
            if (name == QLatin1String("channel") && reader.namespaceUri().isEmpty()) {
                // The channel only has to appear somewhere; its own title is skipped because
                // `current` is unset.
                sawChannel = true;
            } else if (name == QLatin1String("item") && reader.namespaceUri().isEmpty()) {
                current = AppcastItem{};
            } else if (current && name == QLatin1String("title") && reader.namespaceUri().isEmpty()) {
                current->title = reader.readElementText().trimmed();
            } else if (name == QLatin1String("link") && reader.namespaceUri().isEmpty()) {
                const QUrl link(reader.readElementText().trimmed());
                if (current)
                    current->downloadPage = link;
                else
                    channelLink = link;
            } else if (current && isSparkle(reader, "version")) {
                current->version = reader.readElementText().trimmed();
            } else if (current && isSparkle(reader, "shortVersionString")) {
                current->displayVersion = reader.readElementText().trimmed();
            } else if (current && name == QLatin1String("enclosure")) {
                // Older feeds put the versions on the enclosure; elements win when both exist.
                const auto attributes = reader.attributes();
                const QString version =
                    attributes.value(QLatin1String(kSparkleNamespace), QStringLiteral("version")).toString();
                const QString shortVersion =
                    attributes.value(QLatin1String(kSparkleNamespace), QStringLiteral("shortVersionString")).toString();
                // The attributes only fill empty fields, and a later element assigns
                // unconditionally, so the element wins in either order.
                if (current->version.isEmpty())
                    current->version = version.trimmed();
                if (current->displayVersion.isEmpty())
                    current->displayVersion = shortVersion.trimmed();
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("item") && current) {
            // An item with version "120" and no short version gets the display version "120".
            if (current->displayVersion.isEmpty())
                current->displayVersion = current->version;
            // A release without any version cannot be compared and is left out.
            if (!current->displayVersion.isEmpty())
                items.append(*current);
            current.reset();
        }
    }
    // The reader stops at the first error, so a malformed feed yields only the error text and no
    // items.
    if (reader.hasError())
        return QStringLiteral("invalid appcast feed: ") + reader.errorString();
    if (!sawChannel)
        return QStringLiteral("invalid appcast feed: no channel");
    // The fallback runs after the whole document, so a channel link that comes after the items
    // still counts.
    for (AppcastItem &item : items) {
        if (item.downloadPage.isEmpty())
            item.downloadPage = channelLink;
    }
    return items;
}

std::optional<AppcastItem> AppcastFeed::bestUpdate(const QList<AppcastItem> &items, const QString &currentVersion)
{
    std::optional<AppcastItem> best;
    for (const AppcastItem &item : items) {
        // Unparsable or not newer versions are skipped; with current 1.2 and items 1.3, 1.2.0 and
        // 1.4, the result is 1.4.
        if (versionOf(item.displayVersion).isNull() || compareVersions(item.displayVersion, currentVersion) <= 0)
            continue;
        // A strict comparison keeps the first of two equal versions.
        if (!best || compareVersions(item.displayVersion, best->displayVersion) > 0)
            best = item;
    }
    return best;
}

// Accepts https with any host, and http only for localhost in any letter case or an IPv4 or IPv6
// loopback literal; every other scheme is refused.
bool AppcastFeed::isAllowedUrl(const QUrl &url)
{
    if (!url.isValid())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return !url.host().isEmpty();
    if (url.scheme() == QLatin1String("http")) {
        const QString host = url.host();
        if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
            return true;
        const QHostAddress address(host);
        // A host name that is not an address literal gives a null QHostAddress and is refused.
        return !address.isNull() && address.isLoopback();
    }
    return false;
}
