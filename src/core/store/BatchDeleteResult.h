#pragma once

#include <QStringList>

#include <vector>

// What a batch delete removed: the rows' numbers and, when asked for, one attribute's stored values
// of those rows (in the same order).
struct BatchDeleteResult {
    std::vector<qint64> primaryKeys;
    QStringList returnedValues;
};
