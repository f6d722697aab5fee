#pragma once

#include <QList>

#include <algorithm>
#include <vector>

// Moves the elements at the `source` offsets to `destination` (an offset counted before the move), keeping
// their relative order, as a list's drag-and-drop move of several rows does. Offsets out of range are
// ignored; the destination is clamped to the list.
template <typename T>
std::vector<T> movedElements(const std::vector<T> &elements, const QList<int> &source, int destination)
{
    const int count = int(elements.size());
    destination = std::clamp(destination, 0, count);
    std::vector<T> moved;
    std::vector<T> rest;
    int before = 0;
    for (int i = 0; i < count; ++i) {
        if (source.contains(i)) {
            moved.push_back(elements[size_t(i)]);
            if (i < destination)
                ++before;
        } else {
            rest.push_back(elements[size_t(i)]);
        }
    }
    rest.insert(rest.begin() + (destination - before), moved.begin(), moved.end());
    return rest;
}
