#pragma once

#include "core/Localization.h"
#include "core/RawValue.h"
#include "core/system/TextHelpers.h"

#include <array>
#include <utility>

// Transforms applied locally, never sent to a server. Raw value = case name.
enum class PostProcess { uppercaseAll, lowercaseAll, lowercaseFirstChar, uppercaseFirstChar, trimEndingPunctuation };

template <> struct RawValues<PostProcess> {
    static constexpr std::array<std::pair<PostProcess, QStringView>, 5> table{{
        {PostProcess::uppercaseAll, u"uppercaseAll"},
        {PostProcess::lowercaseAll, u"lowercaseAll"},
        {PostProcess::lowercaseFirstChar, u"lowercaseFirstChar"},
        {PostProcess::uppercaseFirstChar, u"uppercaseFirstChar"},
        {PostProcess::trimEndingPunctuation, u"trimEndingPunctuation"},
    }};
};

inline QString caseName(PostProcess process)
{
    return rawValue(process);
}

inline QString itemId(PostProcess process)
{
    return md5Hex(caseName(process));
}

QString emoji(PostProcess process);
QString title(PostProcess process);

// The transformed text. Case mapping is Unicode's full default mapping (ß upper-cases to SS),
// whatever the user's locale; a character is a grapheme cluster.
QString apply(PostProcess process, const QString &text);
