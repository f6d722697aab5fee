#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace AppHelpers {

// Times one plain GET of the address; `completion` gets the milliseconds, or -1 when the text is
// not an address or the request failed (an error status still counts as an answer). Main thread;
// returns at once.
void testLatency(const QString &urlString, std::function<void(double milliseconds)> completion,
                 QNetworkAccessManager *network = nullptr);

} // namespace AppHelpers

// The URL with one more query item after the existing ones. Names and values are percent-encoded
// where a query needs it ("&", "=", "#", spaces, ...), so a value never adds items of its own.
QUrl appendingQueryItem(const QUrl &url, const QString &name, const std::optional<QString> &value);
