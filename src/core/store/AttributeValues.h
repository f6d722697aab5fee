#pragma once

#include "core/store/AttributeDescription.h"
#include "core/store/FetchPredicate.h"

#include <QVariant>

// Values in their stored form (see AttributeType) and the in-memory counterparts of the store's
// SQL comparisons, for fetches that include unsaved changes.
namespace AttributeValues {
// The stored form of a value given in a natural type (QUuid, QDateTime, QUrl …) or already stored.
QVariant stored(AttributeType type, const QVariant &value);
// <0, 0, >0 as the store orders stored values; absent values come first.
int compare(AttributeType type, const QVariant &a, const QVariant &b);
// Whether the stored `value` meets the predicate; comparisons with an absent value are false.
bool matches(AttributeType type, const QVariant &value, const FetchPredicate &predicate);
} // namespace AttributeValues
