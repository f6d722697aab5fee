#include "platform/x11/X11TaskbarEntry.h"

#include "platform/x11/EwmhConnection.h"
#include "platform/x11/XcbReply.h"

namespace {
class NoTaskbarEntry final : public TaskbarEntry {
public:
    bool setShownInTaskbar(std::uintptr_t, bool) override { return false; }
};
} // namespace

X11TaskbarEntry::X11TaskbarEntry(const QByteArray &displayName) : m_x(displayName) {}

X11TaskbarEntry::~X11TaskbarEntry() = default;

bool X11TaskbarEntry::setShownInTaskbar(std::uintptr_t window, bool shown)
{
    if (!m_x->isValid() || window == 0)
        return false;
    xcb_ewmh_connection_t *ewmh = m_x->ewmh();
    // Shown means neither state is set; hidden means both.
    const auto action = shown ? XCB_EWMH_WM_STATE_REMOVE : XCB_EWMH_WM_STATE_ADD;
    const auto cookie = xcb_ewmh_request_change_wm_state(
        ewmh, m_x->screenNumber(), xcb_window_t(window), action, ewmh->_NET_WM_STATE_SKIP_TASKBAR,
        ewmh->_NET_WM_STATE_SKIP_PAGER, XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
    XcbError error(xcb_request_check(m_x->connection(), cookie));
    return !error;
}

std::unique_ptr<TaskbarEntry> TaskbarEntry::create()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return std::make_unique<NoTaskbarEntry>();
    return std::make_unique<X11TaskbarEntry>();
}
