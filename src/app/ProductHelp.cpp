/*
 * Checks that a help address is an absolute http or https URL with a host before handing it to the
 * given opener, and logs and refuses anything else.
 */
#include "app/ProductHelp.h"

#include "core/LogManager.h"

namespace ProductHelp {

bool openWebsite(const QUrl &site, const UrlOpener &opener)
{
    const QString scheme = site.scheme();
    if (!site.isValid() || site.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        LogManager::shared().log(LogLevel::error,
                                 QStringLiteral("ProductHelp.openWebsite() - not a web address: ") + site.toString());
        return false;
    }
    return opener && opener(site);
}

} // namespace ProductHelp
