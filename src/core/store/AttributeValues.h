#pragma once

#include "core/store/AttributeDescription.h"
#include "core/store/FetchPredicate.h"

#include <QVariant>

// In-memory counterparts of the store's SQL comparisons, for fetches that include unsaved changes.
namespace AttributeValues {
// The value in the attribute's in-memory type (e.g. a uuid given as text becomes a QUuid).
QVariant normalized(AttributeType type, const QVariant &value);
// <0, 0, >0 as SQLite orders the stored form; absent values come first.
int compare(AttributeType type, const QVariant &a, const QVariant &b);
// Whether `value` meets the predicate; comparisons with an absent value are false.
bool matches(AttributeType type, const QVariant &value, const FetchPredicate &predicate);
} // namespace AttributeValues
