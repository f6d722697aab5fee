/*
 * Orders substitution rows for display and steps the sort state. Stored sort text is parsed with
 * ascending as the fallback, and header taps cycle through none, ascend and descend. keyLess and
 * sorted both compare texts as code point sequences of their NFC form, so they agree on order.
 * sorted then moves blank new rows behind all others, keeping the relative order within each
 * group.
 */
#include "ui/main/SubstitutionsSort.h"

#include "core/store/Substitution.h"

#include <algorithm>

namespace SubstitutionsSort {

SortOrder sortOrderFromStored(const QString &stored)
{
    return fromRawValue<SortOrder>(stored).value_or(SortOrder::ascend);
}

SortOrder nextSortOrder(SortOrder order)
{
    switch (order) {
    case SortOrder::none:
        return SortOrder::ascend;
    case SortOrder::ascend:
        return SortOrder::descend;
    case SortOrder::descend:
        return SortOrder::none;
    }
    // Reached only for a value outside the three enumerators, such as one cast from an integer.
    return SortOrder::ascend;
}

namespace {

// Composing first makes "e" followed by a combining acute and the precomposed "é" produce the same
// single code point, so the two compare equal.
QList<uint> scalarKey(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C).toUcs4();
}

} // namespace

bool keyLess(const QString &a, const QString &b)
{
    const QList<uint> left = scalarKey(a);
    const QList<uint> right = scalarKey(b);
    return std::lexicographical_compare(left.cbegin(), left.cend(), right.cbegin(), right.cend());
}

std::vector<std::shared_ptr<Substitution>> sorted(std::vector<std::shared_ptr<Substitution>> rows, bool byInput,
                                                  SortOrder order)
{
    if (order != SortOrder::none) {
        // Each key is normalised once, not at every comparison.
        struct Keyed {
            QList<uint> key;
            std::shared_ptr<Substitution> row;
        };
        std::vector<Keyed> keyed;
        keyed.reserve(rows.size());
        for (auto &row : rows) {
            // A row with no input or output sorts as the empty text. The empty sequence is less
            // than any non-empty key, so such rows come first when ascending.
            const QString text = (byInput ? row->input() : row->output()).value_or(QString());
            keyed.push_back({scalarKey(text), std::move(row)});
        }
        const bool ascending = order == SortOrder::ascend;
        // Descending swaps the arguments instead of negating the result. This keeps a strict weak
        // ordering, so rows with equal keys stay in store order.
        std::stable_sort(keyed.begin(), keyed.end(), [ascending](const Keyed &a, const Keyed &b) {
            const QList<uint> &first = ascending ? a.key : b.key;
            const QList<uint> &second = ascending ? b.key : a.key;
            return std::lexicographical_compare(first.cbegin(), first.cend(), second.cbegin(), second.cend());
        });
        rows.clear();
        for (auto &entry : keyed)
            rows.push_back(std::move(entry.row));
    }
    // This runs for "none" too, so blank new rows go last even unsorted. stable_partition keeps
    // the order inside each group.
    std::stable_partition(rows.begin(), rows.end(), [](const auto &row) { return !row->isBlankNew(); });
    return rows;
}

} // namespace SubstitutionsSort
