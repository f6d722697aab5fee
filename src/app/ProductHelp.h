#pragma once

#include <QUrl>

#include <functional>

// "Ordella Help": opens the product web site in the browser.
namespace ProductHelp {

using UrlOpener = std::function<bool(const QUrl &)>;

// Opens `site` with `opener`; an address that is not a valid http(s) URL (a broken build setting) opens
// nothing. True when the opener was asked and succeeded.
bool openWebsite(const QUrl &site, const UrlOpener &opener);

} // namespace ProductHelp
