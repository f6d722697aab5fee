/*
 * Names the three fixed entries of the AI results window. The table gives each entry its case
 * name, caseName reads that name back, itemId passes it to md5Hex, and title gives the localized
 * label.
 */
#pragma once

#include "core/Localization.h"
#include "core/RawValue.h"
#include "core/system/TextHelpers.h"

#include <array>
#include <utility>

// The fixed items of the AI results window. Raw value = case name.
enum class HardCodedItem { editor, useAsIs, showActionsDialog };

template <> struct RawValues<HardCodedItem> {
    static constexpr std::array<std::pair<HardCodedItem, QStringView>, 3> table{{
        {HardCodedItem::editor, u"editor"},
        {HardCodedItem::useAsIs, u"useAsIs"},
        {HardCodedItem::showActionsDialog, u"showActionsDialog"},
    }};
};

inline QString caseName(HardCodedItem item)
{
    return rawValue(item);
}

inline QString itemId(HardCodedItem item)
{
    return md5Hex(caseName(item));
}

inline QString title(HardCodedItem item)
{
    switch (item) {
    case HardCodedItem::editor:
        return localized("Editor");
    case HardCodedItem::useAsIs:
        return localized("Use as is");
    case HardCodedItem::showActionsDialog:
        // Only this title carries an emoji, and it is put in front of the localized words rather
        // than inside the translated text.
        return QStringLiteral(u"\U0001F4AC") + localized("Show actions dialog");
    }
    return QString();
}
