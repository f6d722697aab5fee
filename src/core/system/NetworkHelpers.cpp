/*
 * Provides two network helpers. testLatency times an asynchronous GET and reports the
 * milliseconds, or -1, through a callback once the reply finishes. appendingQueryItem returns a
 * copy of a URL with one more percent-encoded query item, or the URL unchanged when the result
 * would be invalid.
 */
#include "core/system/NetworkHelpers.h"

#include "core/LogManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

namespace AppHelpers {

void testLatency(const QString &urlString, std::function<void(double)> completion, QNetworkAccessManager *network)
{
    // The clock starts before parsing, so the reported time includes creating the request as well
    // as the round trip.
    QElapsedTimer clock;
    clock.start();
    const QUrl url(urlString, QUrl::StrictMode);
    // Strict parsing with a scheme required: "example.com" has no scheme and yields -1 at once,
    // synchronously.
    if (urlString.isEmpty() || !url.isValid() || url.scheme().isEmpty()) {
        LogManager::shared().log(
            LogLevel::error, QStringLiteral("testLatency() - unable to convert urlString %1 to URL").arg(urlString));
        completion(-1);
        return;
    }
    if (!network) {
        // Made once on first use and parented to the application, so it lives until the
        // application object goes.
        static QNetworkAccessManager *shared = new QNetworkAccessManager(QCoreApplication::instance());
        network = shared;
    }
    QNetworkReply *reply = network->get(QNetworkRequest(url));
    // Using reply as the context ends the connection with the reply; the lambda carries its own
    // copy of the running clock.
    QObject::connect(
        reply, &QNetworkReply::finished, reply, [reply, clock, urlString, completion = std::move(completion)] {
            // deleteLater defers the deletion, so reply stays readable for the rest of this slot.
            reply->deleteLater();
            // An HTTP error status is still an answer; only a failed request is a failure.
            const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
            if (reply->error() != QNetworkReply::NoError && !answered) {
                LogManager::shared().log(LogLevel::error,
                                         QStringLiteral("testLatency() - error: %1").arg(reply->errorString()));
                completion(-1);
                return;
            }
            // Nanoseconds to milliseconds: 12,500,000 ns gives 12.5.
            const double milliseconds = double(clock.nsecsElapsed()) / 1e6;
            LogManager::shared().log(
                LogLevel::info,
                QStringLiteral("testLatency() - latency for urlString %1: %2 ms").arg(urlString).arg(milliseconds));
            completion(milliseconds);
        });
}

} // namespace AppHelpers

QUrl appendingQueryItem(const QUrl &url, const QString &name, const std::optional<QString> &value)
{
    // An invalid URL comes back unchanged, with no item added.
    if (!url.isValid())
        return url;
    QUrlQuery query(url);
    // QUrlQuery leaves "&", "=" and "+" alone in what it is given; encode them so they stay data.
    const auto encode = [](const QString &text) {
        // Characters outside this list are escaped: "a&b=c" becomes "a%26b%3Dc", and a space
        // becomes "%20".
        return QString::fromLatin1(QUrl::toPercentEncoding(text, "!$'()*,/:;?@-._~"));
    };
    if (value)
        query.addQueryItem(encode(name), encode(*value));
    else
        query.addQueryItem(encode(name), QString());
    QUrl result(url);
    result.setQuery(query);
    // When setting the query makes the URL invalid, the input is returned instead.
    return result.isValid() ? result : url;
}
