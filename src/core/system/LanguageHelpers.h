#pragma once

#include <QString>
#include <QStringList>

namespace AppHelpers {

// The language to offer besides English: with one preferred language that one; with several,
// the second when English comes first, else English; "en" when there is none.
QString systemPreferredLanguageCode();

// The same rule over a given list of language tags ("en-US", "de", ...). Tags of a language
// already listed are skipped, so "en-US, en, de" counts as English then German.
QString systemPreferredLanguageCodeFor(const QStringList &preferredLanguages);

// The language code sent as Accept-Language: the first preferred language, "en" when none.
QString getAcceptLanguageHeaderVal();

} // namespace AppHelpers
