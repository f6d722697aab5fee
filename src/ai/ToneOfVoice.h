/*
 * Defines the tone enum with emoji raw values, and maps each tone to a case name, an id, an emoji
 * and a localized title.
 */
#pragma once

#include "core/Localization.h"
#include "core/RawValue.h"
#include "core/system/TextHelpers.h"

#include <array>
#include <utility>

// Tones the AI server applies through its "tone" prompt. Raw value = the emoji; the localized
// title is the prompt's parameter.
enum class ToneOfVoice { professional, formal, fun, flirt, positive, negative, neutral };

// The raw value is the emoji, so rawValue gives the emoji and not the case name, unlike
// PostProcess.
template <> struct RawValues<ToneOfVoice> {
    static constexpr std::array<std::pair<ToneOfVoice, QStringView>, 7> table{{
        {ToneOfVoice::professional, u"\U0001F9F3"},
        {ToneOfVoice::formal, u"\U0001F454"},
        {ToneOfVoice::fun, u"\U0001F389"},
        {ToneOfVoice::flirt, u"\U0001F618"},
        {ToneOfVoice::positive, u"\U0001F603"},
        {ToneOfVoice::negative, u"\U0001F61E"},
        {ToneOfVoice::neutral, u"\U0001F610"},
    }};
};

// Case names are written out because the raw values are emoji. Any case without a name would get
// an empty name and so share one id.
inline QString caseName(ToneOfVoice tone)
{
    switch (tone) {
    case ToneOfVoice::professional:
        return QStringLiteral("professional");
    case ToneOfVoice::formal:
        return QStringLiteral("formal");
    case ToneOfVoice::fun:
        return QStringLiteral("fun");
    case ToneOfVoice::flirt:
        return QStringLiteral("flirt");
    case ToneOfVoice::positive:
        return QStringLiteral("positive");
    case ToneOfVoice::negative:
        return QStringLiteral("negative");
    case ToneOfVoice::neutral:
        return QStringLiteral("neutral");
    }
    return QString();
}

inline QString itemId(ToneOfVoice tone)
{
    // The id is a hex MD5 of the case name, so changing a tone's emoji keeps its id, while
    // renaming a case changes it.
    return md5Hex(caseName(tone));
}

inline QString emoji(ToneOfVoice tone)
{
    // Read from the RawValues table above, so the table and this function cannot disagree.
    return rawValue(tone);
}

inline QString title(ToneOfVoice tone)
{
    switch (tone) {
    case ToneOfVoice::professional:
        return localized("Professional");
    case ToneOfVoice::formal:
        return localized("Formal");
    case ToneOfVoice::fun:
        return localized("Fun");
    case ToneOfVoice::flirt:
        return localized("Flirt");
    case ToneOfVoice::positive:
        return localized("Positive");
    case ToneOfVoice::negative:
        return localized("Negative");
    case ToneOfVoice::neutral:
        return localized("Neutral");
    }
    // Reached only for a value outside the enum's cases.
    return QString();
}
