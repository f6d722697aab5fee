/*
 * Computes the next selected item id for the results window from the view model's ordered items.
 * Item steps locate the selection with position and wrap through the editor item at the ends. Row
 * steps walk the ring of kRowCount rows and take the first item of the first row that has one.
 */
#include "ui/ai/IntelligenceResultsSelection.h"

#include "ai/HardCodedItem.h"
#include "ai/IntelligenceViewModel.h"

namespace IntelligenceResultsSelection {

namespace {

constexpr int kRowCount = 7; // editor … other

QString itemAt(const IntelligenceViewModel &catalogue, int index)
{
    // An item without an id yields the empty string.
    return catalogue.orderedItems().at(index).item.value_or(QString());
}

QString stepRow(const IntelligenceViewModel &catalogue, const QString &selectedItemId, int direction)
{
    const int index = position(catalogue, selectedItemId);
    // An unknown selection starts on the other row.
    if (index < 0)
        return catalogue.firstItemIdForRow(IntelligenceRow::other);
    int row = int(catalogue.orderedItems().at(index).row);
    // Rows without a first item are passed over; editor and other always have one.
    for (int step = 0; step < kRowCount; ++step) {
        // Adding kRowCount keeps the result non-negative: going back from row 0 gives (0 - 1 + 7)
        // % 7 = 6.
        row = (row + direction + kRowCount) % kRowCount;
        const QString first = catalogue.firstItemIdForRow(IntelligenceRow(row));
        if (!first.isEmpty())
            return first;
    }
    // Reached only when no row has a first item, the starting row included, since the seventh step
    // lands back on it.
    return itemId(HardCodedItem::editor);
}

} // namespace

int position(const IntelligenceViewModel &catalogue, const QString &selectedItemId)
{
    const auto &items = catalogue.orderedItems();
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).item && *items.at(i).item == selectedItemId)
            return i;
    }
    return -1;
}

QString nextItem(const IntelligenceViewModel &catalogue, const QString &selectedItemId)
{
    const int index = position(catalogue, selectedItemId);
    // The last item and an unknown selection both lead to the editor.
    if (index >= 0 && index + 1 < catalogue.orderedItems().size())
        return itemAt(catalogue, index + 1);
    return itemId(HardCodedItem::editor);
}

QString previousItem(const IntelligenceViewModel &catalogue, const QString &selectedItemId)
{
    const int index = position(catalogue, selectedItemId);
    if (index < 0)
        return itemId(HardCodedItem::editor);
    if (index > 0)
        return itemAt(catalogue, index - 1);
    // The first item wraps round to the last.
    return catalogue.orderedItems().isEmpty() ? QString() : itemAt(catalogue, int(catalogue.orderedItems().size()) - 1);
}

QString nextRow(const IntelligenceViewModel &catalogue, const QString &selectedItemId)
{
    return stepRow(catalogue, selectedItemId, 1);
}

QString previousRow(const IntelligenceViewModel &catalogue, const QString &selectedItemId)
{
    return stepRow(catalogue, selectedItemId, -1);
}

} // namespace IntelligenceResultsSelection
