/*
 * Tests the toast centre, which shows one card window per screen. Each window is a frameless,
 * always-on-top tool window that never takes focus, centred on its screen. A click on any card
 * closes them all and emits toastsClosed once. A stale close from a replaced card leaves the newer
 * toast in place. The error dialog reaches the centre through the installed alert hooks.
 */
#include "overlays/ODLToastCenter.h"
#include "core/alerts/AlertHooks.h"
#include "core/alerts/ErrorAlerts.h"
#include "overlays/ODLToastView.h"
#include "overlays/ODLToastWindowController.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Only the message text is set; every other request field keeps its default.
ODLToastRequest requestWith(const QString &text)
{
    ODLToastRequest r;
    r.messageText = text;
    return r;
}

} // namespace

TEST(ODLToastWindowControllerTest, FrameIsCentredOnTheWholeScreen)
{
    struct Case {
        QRect screen;
        QPoint topLeft;
    };
    // frameFor centres a 320x240 frame. For example, (1920 − 320)/2 = 800 and (1080 − 240)/2 =
    // 420. On the third screen x is −1280 + 480 = −800 and y is −200 + 392 = 192.
    const Case cases[] = {
        {QRect(0, 0, 1920, 1080), QPoint(800, 420)},
        {QRect(1920, 0, 1920, 1080), QPoint(2720, 420)},
        {QRect(-1280, -200, 1280, 1024), QPoint(-800, 192)},
        {QRect(0, 0, 1366, 768), QPoint(523, 264)},
    };
    for (const Case &c : cases) {
        const QRect frame = ODLToastWindowController::frameFor(c.screen);
        EXPECT_EQ(frame.topLeft(), c.topLeft);
        EXPECT_EQ(frame.size(), QSize(320, 240));
        // The frame and the screen have the same QRect::center: for 0..1919 and 800..1119 both
        // give 959.
        EXPECT_EQ(frame.center(), c.screen.center()) << "centred within rounding";
    }
}

TEST(ODLToastCenterTest, OneWindowPerScreenThatNeverTakesFocus)
{
    ODLToastCenter center;
    center.showOnEveryScreen(requestWith(QStringLiteral("hello")));
    const auto screens = QGuiApplication::screens();
    ASSERT_EQ(center.odlToastViewControllers().size(), size_t(screens.size()));
    for (size_t i = 0; i < center.odlToastViewControllers().size(); ++i) {
        QWidget *window = center.odlToastViewControllers()[i]->window();
        const Qt::WindowFlags flags = window->windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
        EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
        // Masking with WindowType_Mask isolates the window type, because Tool shares bits with
        // other types.
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
        EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_TRUE(window->isVisible());
        // Each window is shown without being activated, so none of them becomes the active window.
        EXPECT_FALSE(window->isActiveWindow());
        EXPECT_EQ(window->geometry(), ODLToastWindowController::frameFor(screens[int(i)]->geometry()));
        EXPECT_NEAR(window->windowOpacity(), ODLToastWindowController::kWindowOpacity, 0.01);
    }
}

TEST(ODLToastCenterTest, ClickOnAnyCardClosesEveryWindow)
{
    ODLToastCenter center;
    QSignalSpy closed(&center, &ODLToastCenter::toastsClosed);
    center.showOnEveryScreen(requestWith(QStringLiteral("click")));
    QPointer<QWidget> window = center.odlToastViewControllers().front()->window();
    ODLToastView *card = center.odlToastViewControllers().front()->card();
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(10, 10));
    // The controller list is empty as soon as the click returns, and the signal has fired exactly
    // once.
    EXPECT_TRUE(center.odlToastViewControllers().empty());
    EXPECT_EQ(closed.count(), 1);
    // Deleted once the click's handler has returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 2000));
}

TEST(ODLToastCenterTest, ATimerClosesOnlyItsOwnToast)
{
    ODLToastCenter center;
    // The first toast gets a 100 ms interval, so its own timer would fire within the 250 ms wait
    // below.
    center.setAutoCloseInterval(std::chrono::milliseconds(100));
    center.showOnEveryScreen(requestWith(QStringLiteral("first")));
    ODLToastView *firstCard = center.odlToastViewControllers().front()->card();
    // A later toast replaces the first before the first one's minute is over.
    center.removeODLToast();
    center.setAutoCloseInterval(std::chrono::seconds(30));
    center.showOnEveryScreen(requestWith(QStringLiteral("second")));
    // Closing the first card directly stands for its timer firing after it has been replaced.
    firstCard->closeCard(); // what the first card's timer does if it still fires
    QTest::qWait(250);
    ASSERT_FALSE(center.odlToastViewControllers().empty()) << "the first toast's timer closed the second toast";
    EXPECT_EQ(center.odlToastViewControllers().front()->card()->request().messageText, QStringLiteral("second"));
}

TEST(ODLToastCenterTest, ErrorDialogEndToEndThroughTheCenter)
{
    ODLToastCenter center;
    AlertHooks hooks;
    // The hooks send every toast to this local centre.
    hooks.toastPresenter = [&center]() -> ToastPresenter * { return &center; };
    AppHelpers::installAlertHooks(std::move(hooks));
    // The status 429 should appear on the card as "Error: 429".
    AppHelpers::showErrorDialog(AlertError::from(ODLStringError{QStringLiteral("Quota exceeded"), std::nullopt}), 429);
    // Waits because the dialog may reach the centre later than this call returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !center.odlToastViewControllers().empty(); }, 2000));
    ODLToastView *card = center.odlToastViewControllers().front()->card();
    EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("messageText"))->text(), QStringLiteral("Quota exceeded"));
    EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("statusCode"))->text(), QStringLiteral("Error: 429"));
    EXPECT_NEAR(card->backgroundColor().hsvHue(), 3, 4) << "red";
    // Empty hooks are installed again so later tests do not reach this centre after it is
    // destroyed.
    AppHelpers::installAlertHooks({});
}
