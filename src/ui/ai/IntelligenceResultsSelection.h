#pragma once

#include <QString>

class IntelligenceViewModel;

// How the selection of the AI results window moves over the catalogue's ordered items: item by item
// (wrapping through the editor) and row by row along the ring of rows.
namespace IntelligenceResultsSelection {

// Index of the first ordered item equal to the id; -1 when none is (also for the empty text).
int position(const IntelligenceViewModel &catalogue, const QString &selectedItemId);
QString nextItem(const IntelligenceViewModel &catalogue, const QString &selectedItemId);
QString previousItem(const IntelligenceViewModel &catalogue, const QString &selectedItemId);
QString nextRow(const IntelligenceViewModel &catalogue, const QString &selectedItemId);
QString previousRow(const IntelligenceViewModel &catalogue, const QString &selectedItemId);

} // namespace IntelligenceResultsSelection
