// Against the real X server and window manager of the desktop session; skipped without one.
#include "X11WindowsGone.h"
#include "testlib/SessionRequirement.h"

#include "platform/x11/X11SelectionOwner.h"
#include "platform/x11/X11WindowSystem.h"

#include <xcb/xcb.h>

#include <QTest>

#include <memory>
#include <vector>

namespace {

using Holder = SelectionOwner::Holder;

// A client of its own: a top-level window, and a hidden window that holds PRIMARY for it, as the
// toolkits do (no _NET_WM_PID, never mapped).
class Client {
public:
    Client() : m_c(xcb_connect(nullptr, nullptr))
    {
        if (!xcb_connection_has_error(m_c))
            m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    }
    ~Client()
    {
        if (m_screen)
            destroyAndWaitUntilUnmanaged(m_c, m_screen->root, m_windows);
        xcb_disconnect(m_c);
    }

    bool ok() const { return m_screen != nullptr; }

    xcb_window_t window(bool mapped)
    {
        const xcb_window_t w = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, m_screen->root, 100, 100, 300, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, 0, nullptr);
        m_windows.push_back(w);
        if (mapped)
            xcb_map_window(m_c, w);
        xcb_flush(m_c);
        return w;
    }

    void ownPrimary(xcb_window_t holder)
    {
        xcb_set_selection_owner(m_c, holder, XCB_ATOM_PRIMARY, XCB_CURRENT_TIME);
        xcb_flush(m_c);
    }

private:
    xcb_connection_t *m_c;
    xcb_screen_t *m_screen = nullptr;
    std::vector<xcb_window_t> m_windows;
};

} // namespace

TEST(X11SelectionOwner, TellsTheApplicationInFrontFromTheOthers)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        ORDELLA_SKIP_WITHOUT_SESSION("no X display");
    X11WindowSystem windows;
    auto front = std::make_unique<Client>();
    auto background = std::make_unique<Client>();
    if (!windows.isAvailable() || !front->ok() || !background->ok())
        ORDELLA_SKIP_WITHOUT_SESSION("the X display does not answer");

    const xcb_window_t shown = front->window(true);
    if (!QTest::qWaitFor([&] { return windows.activeWindow() == std::optional<WindowSystem::WindowId>(shown); }, 5000))
        ORDELLA_SKIP_WITHOUT_SESSION("no window manager activates new windows here");

    X11SelectionOwner owner;
    // Held through the front application's hidden window: still the front application's.
    front->ownPrimary(front->window(false));
    EXPECT_TRUE(QTest::qWaitFor([&] { return owner.primaryHolder() == Holder::activeApplication; }, 3000));

    // Selected in a window of another application, which is not in front.
    background->ownPrimary(background->window(false));
    EXPECT_TRUE(QTest::qWaitFor([&] { return owner.primaryHolder() == Holder::otherApplication; }, 3000));

    // Its owner gone, nobody holds the selection.
    background.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return owner.primaryHolder() == Holder::nobody; }, 3000));
}

TEST(X11SelectionOwner, ComparesTheClientPartOfResourceIds)
{
    const uint32_t mask = 0x001fffff;
    EXPECT_TRUE(X11SelectionOwner::sameClient(0x04200001, 0x0420abcd, mask));
    EXPECT_FALSE(X11SelectionOwner::sameClient(0x04200001, 0x04400001, mask));
}
