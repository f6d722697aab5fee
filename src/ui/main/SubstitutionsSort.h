#pragma once

#include "core/SortOrder.h"

#include <QString>

#include <memory>
#include <vector>

class Substitution;

namespace SubstitutionsSort {

// The stored "subSortOrder" text as an order; anything unknown reads as ascending.
SortOrder sortOrderFromStored(const QString &stored);
// none → ascend → descend → none.
SortOrder nextSortOrder(SortOrder order);

// Orders two keys by the Unicode scalar values of their composed forms: case-sensitive,
// locale-free, canonically equivalent texts equal. (UTF-16 order would put characters beyond the
// BMP before U+E000…U+FFFF.)
bool keyLess(const QString &a, const QString &b);

// The display order: a stable sort by input (or output) in the given order, the store's order
// for "none", and the blank new rows always last.
std::vector<std::shared_ptr<Substitution>> sorted(std::vector<std::shared_ptr<Substitution>> rows, bool byInput,
                                                  SortOrder order);

} // namespace SubstitutionsSort
