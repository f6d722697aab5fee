#include "core/system/LanguageHelpers.h"

#include "core/AppConstants.h"

namespace AppHelpers {

QString systemPreferredLanguageCodeFor(const QStringList &preferredLanguages)
{
    // Linux lists regional and plain variants of one language side by side ("en_US:en"); those
    // are one preference, not two.
    QStringList distinct;
    QStringList seenCodes;
    for (const QString &tag : preferredLanguages) {
        const QString code = AppConstants::languageCodeOf(tag);
        if (seenCodes.contains(code))
            continue;
        seenCodes.append(code);
        distinct.append(tag);
    }
    return AppConstants::systemPreferredLanguageCodeFor(distinct);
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
