/*
 * Tests IntelligenceResultsController, which owns the single results window. It covers the pure
 * frame clamping against a list of screen rectangles, reuse of one window across opens, placement
 * from a stored frame or at the pointer, and whose keys act. The fixture routes the fake actions'
 * close back into the controller, so a close the view requests really closes the window.
 */
#include "ui/ai/IntelligenceResultsController.h"

#include "ai/ToneOfVoice.h"
#include "ui/ai/AIWindowTestSupport.h"
#include "ui/ai/IntelligenceResultsView.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QTest>
#include <QTextEdit>

namespace {

const QString kTitle = QStringLiteral("Ordella v1.0.0 AI Actions Dialog");

class IntelligenceResultsControllerTest : public AIWindowTest {
protected:
    void SetUp() override
    {
        AIWindowTest::SetUp();
        catalogue = std::make_unique<IntelligenceViewModel>(persistence->viewContext(), UserDefaults::standard());
        controller =
            std::make_unique<IntelligenceResultsController>(*catalogue, actions, UserDefaults::standard(), kTitle);
        // The view asks the actions object to close; this forwards the request to the controller.
        // That is why Return in the key test leaves window() null.
        actions.onClose = [this] { controller->closeIntelligenceResultsWindow(); };
    }
    void TearDown() override
    {
        // The controller refers to the catalogue, so it is destroyed first.
        controller.reset();
        catalogue.reset();
    }

    std::unique_ptr<IntelligenceViewModel> catalogue;
    FakeResultsActions actions;
    std::unique_ptr<IntelligenceResultsController> controller;
};

TEST(IntelligenceResultsFrameTest, FramesAreClampedIntoAPresentScreen)
{
    // Two screens side by side: 1920x1080 at the origin, and 1280x1024 starting at x 1920.
    const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    struct Case {
        const char *name;
        QRect frame;
        QRect expected;
    };
    // Worked cases follow. A frame on no screen lands in the first listed screen, so x 5000
    // becomes 1920 - 700 = 1220. At the bottom edge, y becomes 1080 - 500 = 580. A frame
    // overlapping the first screen by 120 pixels and the second by 580 moves wholly onto the
    // second, at x 1920. A frame larger than its screen takes that screen's size.
    const Case cases[] = {
        {"inside stays", QRect(100, 100, 700, 500), QRect(100, 100, 700, 500)},
        {"on a screen gone to the right", QRect(5000, 300, 700, 500), QRect(1220, 300, 700, 500)},
        {"above and left of every screen", QRect(-900, -800, 700, 500), QRect(0, 0, 700, 500)},
        {"pointer at the bottom edge", QRect(300, 900, 700, 500), QRect(300, 580, 700, 500)},
        {"mostly on the second screen", QRect(1800, 100, 700, 500), QRect(1920, 100, 700, 500)},
        {"larger than the screen shrinks", QRect(10, 10, 3000, 2000), QRect(0, 0, 1920, 1080)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IntelligenceResultsController::clampedToScreens(c.frame, screens), c.expected) << c.name;
}

TEST_F(IntelligenceResultsControllerTest, OneWindowWhoseContentIsReplacedOnTheSamePlace)
{
    const QString tone = itemId(ToneOfVoice::formal);
    // The view reads its first selection from this key when it is built.
    UserDefaults::standard().setValue(QString::fromLatin1(IntelligenceResultsView::kSelectedItemIdKey), tone);
    controller->openIntelligenceResultsWindow(QStringLiteral("first"));
    QWidget *window = controller->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->windowTitle(), kTitle);
    EXPECT_GE(window->width(), 640);
    EXPECT_GE(window->height(), 480);
    // Moving the window before the second open lets the test tell a kept position from a
    // recomputed one.
    window->move(window->pos() + QPoint(40, 30));
    const QRect geometry = window->geometry();

    controller->openIntelligenceResultsWindow(QStringLiteral("second"));
    EXPECT_EQ(controller->window(), window);
    EXPECT_EQ(window->geometry(), geometry);
    EXPECT_EQ(controller->view()->editor()->toPlainText(), QStringLiteral("second"));
    EXPECT_EQ(controller->view()->generatedText(), QStringLiteral("second"));
    EXPECT_EQ(controller->view()->selectedItemId(), tone);
    // Counts visible top-level windows with this title, to show the second open made no new
    // window.
    int windows = 0;
    for (const QWidget *w : QApplication::topLevelWidgets())
        windows += w->windowTitle() == kTitle && w->isVisible() ? 1 : 0;
    EXPECT_EQ(windows, 1);

    const int idles = actions.idles;
    window->close();
    EXPECT_EQ(controller->window(), nullptr);
    EXPECT_GT(actions.idles, idles); // closing returns to idle
}

TEST_F(IntelligenceResultsControllerTest, StoredFrameAndPointerPlacementStayOnAScreen)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    UserDefaults &defaults = UserDefaults::standard();
    // A stored frame inside the available area is used exactly as stored.
    defaults.setRect(QString::fromLatin1(IntelligenceResultsController::kFrameKey),
                     QRectF(available.topLeft() + QPoint(20, 30), QSize(700, 520)));
    controller->openIntelligenceResultsWindow(QStringLiteral("text"));
    EXPECT_EQ(controller->window()->geometry(), QRect(available.topLeft() + QPoint(20, 30), QSize(700, 520)));
    controller->window()->close();

    // A frame on no present screen opens fully visible, with its size.
    defaults.setRect(QString::fromLatin1(IntelligenceResultsController::kFrameKey),
                     QRectF(available.right() + 4000, available.bottom() + 3000, 700, 520));
    controller->openIntelligenceResultsWindow(QStringLiteral("text"));
    EXPECT_TRUE(available.contains(controller->window()->geometry()));
    EXPECT_EQ(controller->window()->size(), QSize(700, 520));
    controller->window()->close();

    // At the pointer: the lower-left corner there, the stored size, clamped.
    defaults.setValue(QString::fromLatin1(IntelligenceResultsController::kAtCursorKey), true);
    const QPoint pointer = available.center();
    QCursor::setPos(pointer);
    controller->openIntelligenceResultsWindow(QStringLiteral("text"));
    // The platform may refuse to move the pointer, so the exact placement is checked only when it
    // really moved. The on-screen check below runs either way.
    if (QCursor::pos() == pointer) {
        QRect expected(QPoint(), QSize(700, 520));
        expected.moveBottomLeft(pointer);
        EXPECT_EQ(controller->window()->geometry(),
                  IntelligenceResultsController::clampedToScreens(expected, {available}));
    }
    EXPECT_TRUE(available.contains(controller->window()->geometry()));
}

TEST_F(IntelligenceResultsControllerTest, KeysActOnlyWhileTheResultsWindowIsActive)
{
    const QString tone = itemId(ToneOfVoice::formal);
    UserDefaults::standard().setValue(QString::fromLatin1(IntelligenceResultsView::kSelectedItemIdKey), tone);
    controller->openIntelligenceResultsWindow(QStringLiteral("text"));
    QWidget *window = controller->window();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    // Another window of the application (the main window) is active: its keys stay its own.
    QWidget other;
    other.setWindowTitle(QStringLiteral("main window"));
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // Keys sent to the other window must not change the selection, run anything or close the
    // results window.
    QTest::keyClick(&other, Qt::Key_Right);
    QTest::keyClick(&other, Qt::Key_Escape);
    QTest::keyClick(&other, Qt::Key_Return);
    EXPECT_EQ(controller->view()->selectedItemId(), tone);
    EXPECT_TRUE(actions.runs.isEmpty());
    EXPECT_EQ(controller->window(), window);

    // Its own keys, whichever control has the focus.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The key goes to whichever widget has focus, falling back to the window. Right moves from
    // formal to fun.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Right);
    EXPECT_EQ(controller->view()->selectedItemId(), itemId(ToneOfVoice::fun));
    // Return sent to the read-only editor still runs the selection. The forwarded close then
    // clears window().
    QTest::keyClick(controller->view()->editor(), Qt::Key_Return);
    EXPECT_EQ(actions.runs.size(), 1);
    EXPECT_EQ(controller->window(), nullptr);
}

} // namespace
