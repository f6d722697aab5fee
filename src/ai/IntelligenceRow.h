/*
 * Names the seven groups the catalogue sorts AI items into, maps each to its case-name string
 * through RawValues, and gives each a localized title for display.
 */
#pragma once

#include "core/Localization.h"
#include "core/RawValue.h"

#include <array>
#include <utility>

// The rows in which the catalogue groups the AI items. Raw value = case name.
enum class IntelligenceRow { editor, builtIn, postProcess, tone, translate, custom, other };

template <> struct RawValues<IntelligenceRow> {
    // One entry per enumerator, in declaration order; the array size must match the number of
    // cases.
    static constexpr std::array<std::pair<IntelligenceRow, QStringView>, 7> table{{
        {IntelligenceRow::editor, u"editor"},
        {IntelligenceRow::builtIn, u"builtIn"},
        {IntelligenceRow::postProcess, u"postProcess"},
        {IntelligenceRow::tone, u"tone"},
        {IntelligenceRow::translate, u"translate"},
        {IntelligenceRow::custom, u"custom"},
        {IntelligenceRow::other, u"other"},
    }};
};

inline QString title(IntelligenceRow row)
{
    switch (row) {
    case IntelligenceRow::editor:
        return localized("Editor");
    case IntelligenceRow::builtIn:
        return localized("BuiltIn");
    case IntelligenceRow::postProcess:
        return localized("Process");
    case IntelligenceRow::tone:
        return localized("Tone");
    case IntelligenceRow::translate:
        return localized("Translate");
    case IntelligenceRow::custom:
        return localized("Custom");
    case IntelligenceRow::other:
        return localized("Other");
    }
    // Reached only for a value outside the declared cases, such as an integer cast to the enum,
    // which then gets an empty title.
    return QString();
}
