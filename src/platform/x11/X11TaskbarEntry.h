#pragma once

#include "platform/TaskbarEntry.h"
#include "platform/x11/LazyEwmhConnection.h"

#include <QByteArray>

// Asks the window manager to add or remove the skip-taskbar and skip-pager states of a window.
class X11TaskbarEntry final : public TaskbarEntry {
public:
    explicit X11TaskbarEntry(const QByteArray &displayName = {});
    ~X11TaskbarEntry() override;

    bool setShownInTaskbar(std::uintptr_t window, bool shown) override;

private:
    LazyEwmhConnection m_x;
};
