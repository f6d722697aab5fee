#include "core/system/LanguageHelpers.h"

#include "core/AppConstants.h"

namespace AppHelpers {

QString systemPreferredLanguageCodeFor(const QStringList &preferredLanguages)
{
    return AppConstants::systemPreferredLanguageCodeFor(preferredLanguages);
}

QString systemPreferredLanguageCode()
{
    // No per-application language override exists here ("AppleLanguages"): the user's
    // preferences are read as they are.
    return systemPreferredLanguageCodeFor(AppConstants::preferredLanguages());
}

QString getAcceptLanguageHeaderVal()
{
    return AppConstants::acceptLanguage();
}

} // namespace AppHelpers
