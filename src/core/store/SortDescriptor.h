#pragma once

#include <QString>

// Sorts fetched objects by one attribute; absent values sort before present ones.
struct SortDescriptor {
    QString key;
    bool ascending = true;
};
