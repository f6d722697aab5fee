#pragma once

#include "platform/AccessibilityProbe.h"

#include <QByteArray>

// Asks the X server once, at construction, which input extensions it offers.
class X11AccessibilityProbe final : public AccessibilityProbe {
public:
    explicit X11AccessibilityProbe(const QByteArray &displayName = {});

    bool canPostEvents() const override { return m_xtest; }
    bool canObserveInput() const override { return m_xinput22; }

private:
    bool m_xtest = false;
    bool m_xinput22 = false;
};
