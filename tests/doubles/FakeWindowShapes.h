/*
 * Keeps one Shapes record per window pointer, created on first use by operator[], so each setter
 * overwrites its region and bumps its counter. shapes() returns a default record, with empty
 * regions and zero counts, for a window never touched.
 */
#pragma once

#include "platform/WindowShapes.h"

#include <QHash>

// Remembers the last shapes set on each window.
class FakeWindowShapes : public WindowShapes {
public:
    struct Shapes {
        QRegion input;
        QRegion bounding;
        bool sticky = false;
        int inputSets = 0;
        int boundingSets = 0;
    };

    void setInputRegion(QWindow &window, const QRegion &region) override
    {
        auto &shapes = m_shapes[&window];
        shapes.input = region;
        ++shapes.inputSets;
    }
    void setBoundingRegion(QWindow &window, const QRegion &region) override
    {
        auto &shapes = m_shapes[&window];
        shapes.bounding = region;
        ++shapes.boundingSets;
    }
    void makeSticky(QWindow &window) override { m_shapes[&window].sticky = true; }
    bool hasCompositingManager() const override { return compositing; }

    // Reported by hasCompositingManager(); false unless the test sets it.
    bool compositing = false;

    Shapes shapes(const QWindow *window) const { return m_shapes.value(window); }

private:
    QHash<const QWindow *, Shapes> m_shapes;
};
