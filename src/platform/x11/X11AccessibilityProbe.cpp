#include "platform/x11/X11AccessibilityProbe.h"

#include "platform/x11/XcbReply.h"

#include <xcb/xinput.h>
#include <xcb/xtest.h>

namespace {
struct ConnectionCloser {
    void operator()(xcb_connection_t *c) const { xcb_disconnect(c); }
};
using XcbConnection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

class FalseProbe final : public AccessibilityProbe {
public:
    bool canPostEvents() const override { return false; }
    bool canObserveInput() const override { return false; }
};
} // namespace

X11AccessibilityProbe::X11AccessibilityProbe(const QByteArray &displayName)
{
    XcbConnection connection(xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr));
    if (!connection || xcb_connection_has_error(connection.get()))
        return;
    xcb_connection_t *c = connection.get();

    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(c, &xcb_test_id);
    if (xtest && xtest->present) {
        XcbReply<xcb_test_get_version_reply_t> version(
            xcb_test_get_version_reply(c, xcb_test_get_version(c, 2, 2), nullptr));
        m_xtest = version != nullptr;
    }
    const xcb_query_extension_reply_t *xinput = xcb_get_extension_data(c, &xcb_input_id);
    if (xinput && xinput->present) {
        XcbReply<xcb_input_xi_query_version_reply_t> version(
            xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
        m_xinput22 =
            version && (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 2));
    }
}

std::unique_ptr<AccessibilityProbe> AccessibilityProbe::create()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return std::make_unique<FalseProbe>();
    return std::make_unique<X11AccessibilityProbe>();
}
