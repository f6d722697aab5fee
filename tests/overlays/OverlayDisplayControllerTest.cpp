/*
 * Drives OverlayDisplayController together with a real OverlayScreenController, a HitTestManager
 * and a fake that records window shapes, on two screens. The fixture routes every action and focus
 * hook into a journal of strings, so tests can assert which callbacks ran and in what order. It
 * also returns a clock member from hooks.now, which tests move forward to simulate elapsed time.
 * build() recreates both controllers but keeps the settings store, which stands for a restart.
 * showOverlay places the overlay on a later turn of the event loop, so geometry is read only after
 * processEvents or settle. Mouse events go through the panel's QWindow.
 */
#include "overlays/OverlayDisplayController.h"

#include "core/UserDefaults.h"
#include "doubles/FakeWindowShapes.h"
#include "overlays/DisplayIdentifier.h"
#include "overlays/DraggablePanel.h"
#include "overlays/HitTestManager.h"
#include "overlays/HoverableButton.h"
#include "overlays/OverlayScreenController.h"
#include "overlays/PlainOverlayView.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace std::chrono_literals;

namespace {

// Two 1920 x 1080 screens side by side (tests/overlays/screens.json); the pointer is on the first.
class OverlayDisplayTest : public ::testing::Test {
protected:
    // Registering the built-in defaults before clearing means every test starts from the built-in
    // values and none inherits another test's writes.
    void SetUp() override
    {
        defaults.registerDefaults(UserDefaults::builtInDefaults());
        defaults.clear();
        build();
    }

    // The display controller is built on *screens, so it is released before the screen controller.
    // Settings, hit regions, shapes and the journal outlive a rebuild.
    void build()
    {
        display.reset();
        screens.reset();
        OverlayActions actions;
        actions.cancel = [this] { journal.append(QStringLiteral("cancel")); };
        actions.endRecording = [this] { journal.append(QStringLiteral("endRecording")); };
        actions.buttonTap = [this] { journal.append(QStringLiteral("tap")); };
        // The lambda reads the display member when it is called, so it reaches whichever
        // controller build() made most recently.
        actions.dragEnded = [this](const QPoint &origin) { display->overlayDropped(origin); };
        screens = std::make_unique<OverlayScreenController>(
            hitTest, shapes, actions, [](OverlayType type, int) { return std::make_unique<PlainOverlayView>(type); });
        OverlayDisplayHooks hooks;
        hooks.appStatus = [this] { return status; };
        hooks.capturePreviouslyActiveApp = [this] { journal.append(QStringLiteral("capture")); };
        hooks.restoreFocusToPreviouslyActiveApp = [this] { journal.append(QStringLiteral("restore")); };
        // There is no active window frame, and the pointer is always on the primary screen, so
        // placement starts from that screen.
        hooks.activeWindowFrame = [] { return std::optional<QRect>(); };
        hooks.screenContainingMouse = [] { return QGuiApplication::primaryScreen(); };
        hooks.now = [this] { return clock; };
        display = std::make_unique<OverlayDisplayController>(*screens, defaults, hooks);
        screens->showAllPanels();
    }

    // The placement runs on the next turn of the event loop.
    void show(OverlayType type, bool preserveAppFocus = false, bool showWhenIdle = true)
    {
        display->showOverlay(type, preserveAppFocus, showWhenIdle);
        QCoreApplication::processEvents();
    }

    // Every queued step, also those queued by queued steps.
    static void settle()
    {
        // Four passes run steps that were queued up to three deep from the first one.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }

    // The result is dereferenced without a check, so the primary screen must have a panel.
    // showAllPanels() in build() comes before any use.
    OverlayViewController &panel() const { return *screens->panelFor(QGuiApplication::primaryScreen()); }
    // The native window is the key under which FakeWindowShapes records the input and bounding
    // shapes.
    QWindow &window() const { return *panel().panel().windowHandle(); }

    // Ids come back in the manager's order, which some tests compare, for example cancel before
    // recording.
    QStringList regionIds() const
    {
        QStringList ids;
        for (const auto &region : hitTest.activeRegions())
            ids.append(region.id);
        return ids;
    }

    // The local position is taken relative to the panel's top-left. A move carries no button of
    // its own and a release reports no button held, as Qt mouse events expect, while other events
    // report the left button as held.
    void mouse(QEvent::Type type, const QPoint &global, Qt::MouseButton button = Qt::LeftButton)
    {
        DraggablePanel &target = panel().panel();
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent event(type, QPointF(global - target.pos()), QPointF(global),
                          type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        // Through the window, which hands it to the widget under the pointer, as on the desktop.
        QCoreApplication::sendEvent(target.windowHandle(), &event);
    }

    // The per-screen dictionary of dragged positions and the preferred-screen setting are keyed by
    // this id.
    QString screenKey() const
    {
        return DisplayIdentifier::uniqueID(QGuiApplication::primaryScreen()).value_or(QString());
    }

    UserDefaults defaults{QStringLiteral("OrdellaTests"), QStringLiteral("OverlayDisplay")};
    HitTestManager hitTest;
    FakeWindowShapes shapes;
    QStringList journal;
    // The fixture hooks return this activity and this time, so tests change them before a show to
    // choose what is shown.
    AppActivity status = AppActivity::idle;
    QDateTime clock = QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC);
    std::unique_ptr<OverlayScreenController> screens;
    std::unique_ptr<OverlayDisplayController> display;
};

} // namespace

TEST_F(OverlayDisplayTest, ButtonThenRecordingOnOneCentreWithTheirShapes)
{
    show(OverlayType::button);
    ASSERT_TRUE(panel().isShowing());
    // Both overlays share one centre: the button at 968 + 24 = 992 and 484 + 24 = 508, and the 112
    // canvas at 936 + 56 = 992 and 452 + 56 = 508.
    EXPECT_EQ(panel().panel().geometry(), QRect(968, 484, 48, 48));
    EXPECT_EQ(regionIds(), QStringList{QStringLiteral("button")});
    const auto buttonShapes = shapes.shapes(&window());
    // Input and bounding shapes are both the circle, so a click in a corner of the 48 square
    // passes through the window.
    EXPECT_EQ(buttonShapes.input, QRegion(0, 0, 48, 48, QRegion::Ellipse));
    EXPECT_EQ(buttonShapes.bounding, QRegion(0, 0, 48, 48, QRegion::Ellipse));
    EXPECT_TRUE(buttonShapes.sticky);
    // The button overlay has no "❌" cancel widget.
    EXPECT_EQ(panel().overlayButton(), nullptr);
    // Shown without keeping the focus: the remembered application gets it back, then the one in front is remembered.
    EXPECT_EQ(journal, (QStringList{QStringLiteral("restore"), QStringLiteral("capture")}));

    status = AppActivity::recording;
    // showWhenIdle is false, but the status is recording, so the overlay is shown anyway.
    show(OverlayType::recording, false, false);
    ASSERT_TRUE(panel().isShowing());
    EXPECT_EQ(panel().panel().geometry(), QRect(936, 452, 112, 112));
    EXPECT_EQ(display->lastOverlayCenter(), QPointF(992, 508));
    EXPECT_EQ(regionIds(), (QStringList{QStringLiteral("cancel"), QStringLiteral("recording")}));
    ASSERT_NE(panel().overlayButton(), nullptr);
    // The 20-pixel cancel button sits on the right edge at y 46, which puts its centre at (102,
    // 56), on the canvas midline.
    EXPECT_EQ(panel().overlayButton()->geometry(), QRect(92, 46, 20, 20));
    EXPECT_EQ(panel().overlayButton()->text(), QStringLiteral("❌"));
    const auto recordingShapes = shapes.shapes(&window());
    // The recording overlay takes input over its whole square, cancel button included.
    EXPECT_EQ(recordingShapes.input, QRegion(0, 0, 112, 112));
    // The cancel region lies inside the window.
    const auto &cancel = hitTest.activeRegions().front();
    // The hit region uses global coordinates, so its square of side 2r must fit inside the panel's
    // global geometry.
    EXPECT_TRUE(QRectF(panel().panel().geometry())
                    .contains(QRectF(cancel.center.x() - cancel.radius, cancel.center.y() - cancel.radius,
                                     2 * cancel.radius, 2 * cancel.radius)));
    EXPECT_TRUE(recordingShapes.bounding.contains(QPoint(102, 56)));
}

TEST_F(OverlayDisplayTest, ClicksRunTheActionOfTheRegionPressedAndReleasedIn)
{
    status = AppActivity::recording;
    show(OverlayType::recording, false, false);
    ASSERT_EQ(panel().panel().pos(), QPoint(904, 484)); // the screen's centre canvas, no button before
    journal.clear();
    const QPoint origin = panel().panel().pos();
    // The rightmost bar of the waveform, left of the cancel button.
    mouse(QEvent::MouseButtonPress, origin + QPoint(88, 80));
    mouse(QEvent::MouseButtonRelease, origin + QPoint(88, 80));
    EXPECT_EQ(journal, QStringList{QStringLiteral("endRecording")});
    journal.clear();
    // This is the centre of the cancel button, so the press and the release both land in the
    // "cancel" region.
    mouse(QEvent::MouseButtonPress, origin + QPoint(102, 56));
    mouse(QEvent::MouseButtonRelease, origin + QPoint(102, 56));
    EXPECT_EQ(journal, QStringList{QStringLiteral("cancel")});
    journal.clear();
    // Pressed on the cancel button, released on the waveform: nothing. A right click: nothing.
    mouse(QEvent::MouseButtonPress, origin + QPoint(102, 56));
    // An action runs only when the press and the release fall in the same region with the left
    // button.
    mouse(QEvent::MouseButtonRelease, origin + QPoint(40, 40));
    mouse(QEvent::MouseButtonPress, origin + QPoint(40, 40), Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, origin + QPoint(40, 40), Qt::RightButton);
    EXPECT_TRUE(journal.isEmpty());
}

TEST_F(OverlayDisplayTest, TheButtonTapsOrIsDraggedAndItsDropIsRemembered)
{
    show(OverlayType::button);
    journal.clear();
    const QPoint centre(992, 508);
    // Each move is 3 pixels from the press, inside the 5-pixel limit, so the gesture stays a tap
    // and the window does not move.
    mouse(QEvent::MouseButtonPress, centre);
    mouse(QEvent::MouseMove, centre + QPoint(3, 0));
    mouse(QEvent::MouseMove, centre + QPoint(0, 3));
    mouse(QEvent::MouseButtonRelease, centre + QPoint(0, 3));
    EXPECT_EQ(journal, QStringList{QStringLiteral("tap")});
    EXPECT_EQ(panel().panel().pos(), QPoint(968, 484));

    journal.clear();
    mouse(QEvent::MouseButtonPress, centre);
    mouse(QEvent::MouseMove, centre + QPoint(20, 10));
    mouse(QEvent::MouseMove, centre + QPoint(40, 30));
    // Once dragging, the window follows the pointer one to one: 968 + 40 = 1008 and 484 + 30 =
    // 514.
    EXPECT_EQ(panel().panel().pos(), QPoint(1008, 514));
    mouse(QEvent::MouseButtonRelease, centre + QPoint(40, 30));
    EXPECT_TRUE(journal.isEmpty());
    const auto dragged = defaults.dictionary<QPointF>(QStringLiteral("draggedOverlayPositionPerScreen"));
    // The stored point is the top-left of a 112 canvas around the button's new centre: 1032 - 56 =
    // 976 and 538 - 56 = 482. The recording overlay can then open around that same centre.
    EXPECT_EQ(dragged.value(screenKey()), QPointF(976, 482));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("buttonPrefersDisplayUniqueID")), screenKey());
    EXPECT_EQ(display->lastOverlayCenter(), QPointF(1032, 538));
    // The button's region followed the window.
    ASSERT_EQ(regionIds(), QStringList{QStringLiteral("button")});
    EXPECT_EQ(hitTest.activeRegions().front().center, QPointF(1032, 538));

    // Shown again (a restart reads the same settings): the button where it was dropped, the recording
    // overlay around the same centre.
    build();
    show(OverlayType::button);
    EXPECT_EQ(panel().panel().geometry(), QRect(1008, 514, 48, 48));
    status = AppActivity::recording;
    show(OverlayType::recording, false, false);
    EXPECT_EQ(panel().panel().geometry(), QRect(976, 482, 112, 112));
}

// Every overlay follows the pointer once it has moved more than 5 pixels from the press, wherever the
// press was; a shorter move is a click on what was pressed. A drag that starts on the "❌" cancels
// nothing.
TEST_F(OverlayDisplayTest, EveryOverlayIsDraggedOrClickedByTheFivePixelRule)
{
    const QPoint body(40, 40);
    const QPoint cancel(102, 56);
    const QPoint button(24, 24);
    // A move of (3, 4) is exactly 5 pixels, and the rule needs more than 5, so it still counts as
    // a click.
    const QPoint click(3, 4); // exactly 5 pixels
    const QPoint drag(6, 0);
    const QPoint far(-300, 120);
    struct Case {
        const char *what;
        OverlayType type;
        AppActivity status;
        QPoint at;
        QPoint move;
        QStringList journal;
    };
    const QStringList none;
    const QStringList ends{QStringLiteral("endRecording")};
    const QStringList cancels{QStringLiteral("cancel")};
    const QStringList taps{QStringLiteral("tap")};
    // Only a click on the recording body ends the recording. The body of the transcribing and AI
    // overlays does nothing, while their "❌" cancels. Every drag runs no action, even one from the
    // "❌".
    const Case cases[] = {
        {"recording, click", OverlayType::recording, AppActivity::recording, body, click, ends},
        {"recording, drag", OverlayType::recording, AppActivity::recording, body, drag, none},
        {"recording, click on the cancel button", OverlayType::recording, AppActivity::recording, cancel, click,
         cancels},
        {"recording, drag from the cancel button", OverlayType::recording, AppActivity::recording, cancel, far, none},
        {"transcribing, click", OverlayType::transcribing, AppActivity::processing, body, click, none},
        {"transcribing, drag", OverlayType::transcribing, AppActivity::processing, body, drag, none},
        {"transcribing, click on the cancel button", OverlayType::transcribing, AppActivity::processing, cancel, click,
         cancels},
        {"transcribing, drag from the cancel button", OverlayType::transcribing, AppActivity::processing, cancel, far,
         none},
        {"AI processing, click", OverlayType::intelligizing, AppActivity::processing, body, click, none},
        {"AI processing, drag", OverlayType::intelligizing, AppActivity::processing, body, far, none},
        {"AI processing, click on the cancel button", OverlayType::intelligizing, AppActivity::processing, cancel,
         click, cancels},
        {"AI processing, drag from the cancel button", OverlayType::intelligizing, AppActivity::processing, cancel,
         drag, none},
        {"button, click", OverlayType::button, AppActivity::idle, button, click, taps},
        {"button, drag", OverlayType::button, AppActivity::idle, button, far, none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from cleared settings and new controllers, so an earlier drag does not
        // move this overlay.
        defaults.clear();
        build();
        status = c.status;
        show(c.type);
        journal.clear();
        const QPoint origin = panel().panel().pos();
        // The window takes the pointer where the press is.
        EXPECT_TRUE(shapes.shapes(&window()).input.contains(c.at));
        const bool dragged = std::hypot(c.move.x(), c.move.y()) > 5;
        mouse(QEvent::MouseButtonPress, origin + c.at);
        // The pointer moves half way and then the rest, so a drag sees at least one move past the
        // limit before the release.
        mouse(QEvent::MouseMove, origin + c.at + c.move / 2);
        mouse(QEvent::MouseMove, origin + c.at + c.move);
        mouse(QEvent::MouseButtonRelease, origin + c.at + c.move);
        // Dropping can queue work, which must run before the position and the settings are read.
        settle();
        EXPECT_EQ(journal, c.journal);
        EXPECT_EQ(panel().panel().pos(), dragged ? origin + c.move : origin);
        EXPECT_EQ(defaults.dictionary<QPointF>(QStringLiteral("draggedOverlayPositionPerScreen")).contains(screenKey()),
                  dragged);
        // The click regions follow the window.
        const bool isButton = c.type == OverlayType::button;
        // The hit region is looked up at its offset from the panel's current top-left, so after a
        // drag it must have moved along with the window.
        const OverlayHitRegion *region =
            hitTest.regionAt(QPointF(panel().panel().pos() + (isButton ? button : cancel)));
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(region->id, isButton ? QStringLiteral("button") : QStringLiteral("cancel"));
    }
}

// The recording overlay dropped elsewhere: the overlays after it open there, also after a restart.
TEST_F(OverlayDisplayTest, TheOverlaysAfterADroppedRecordingOverlayOpenWhereItWasDropped)
{
    status = AppActivity::recording;
    show(OverlayType::recording, false, false);
    const QPoint origin = panel().panel().pos();
    mouse(QEvent::MouseButtonPress, origin + QPoint(56, 56));
    // A move of (100, -50) from the press is far past 5 pixels, so it is a drag that shifts the
    // canvas by the same amount.
    mouse(QEvent::MouseMove, origin + QPoint(156, 6));
    mouse(QEvent::MouseButtonRelease, origin + QPoint(156, 6));
    settle();
    const QRect dropped(origin + QPoint(100, -50), QSize(112, 112));
    ASSERT_EQ(panel().panel().geometry(), dropped);
    EXPECT_EQ(panel().currentOverlayType(), OverlayType::recording);

    status = AppActivity::processing;
    show(OverlayType::transcribing, false, false);
    EXPECT_EQ(panel().panel().geometry(), dropped);
    status = AppActivity::idle;
    show(OverlayType::button);
    // QRect::center() of a 112 rect rounds down to left + 55. Subtracting 23 puts the 48 button at
    // left + 32, and its centre at left + 56, the canvas centre.
    EXPECT_EQ(panel().panel().geometry(), QRect(dropped.center() - QPoint(23, 23), QSize(48, 48)));

    build();
    show(OverlayType::button);
    EXPECT_EQ(panel().panel().geometry(), QRect(dropped.center() - QPoint(23, 23), QSize(48, 48)));
    status = AppActivity::recording;
    show(OverlayType::recording, false, false);
    EXPECT_EQ(panel().panel().geometry(), dropped);
}

TEST_F(OverlayDisplayTest, DropOfTheButtonAndOfTheRecordingOverlay)
{
    show(OverlayType::button);
    // For the button the dropped point is its own top-left. The stored canvas top-left is its
    // centre, 500 + 24 = 524, minus 56, which gives 468. For the recording overlay the point is
    // stored as it is, with centre 500 + 56 = 556.
    display->overlayDropped(QPoint(500, 300));
    EXPECT_EQ(defaults.dictionary<QPointF>(QStringLiteral("draggedOverlayPositionPerScreen")).value(screenKey()),
              QPointF(468, 268));
    EXPECT_EQ(display->lastOverlayCenter(), QPointF(524, 324));
    EXPECT_EQ(display->currentOverlayPosition(), QPointF(468, 268));

    status = AppActivity::recording;
    show(OverlayType::recording, false, false);
    display->overlayDropped(QPoint(500, 300));
    EXPECT_EQ(defaults.dictionary<QPointF>(QStringLiteral("draggedOverlayPositionPerScreen")).value(screenKey()),
              QPointF(500, 300));
    EXPECT_EQ(display->lastOverlayCenter(), QPointF(556, 356));
}

TEST_F(OverlayDisplayTest, IdleSkipsOverlaysThatAskToBeSkipped)
{
    // The status is idle and showWhenIdle is false, so nothing is shown. A position is still
    // worked out, and no hit region is added.
    show(OverlayType::recording, false, false);
    EXPECT_FALSE(panel().isShowing());
    EXPECT_TRUE(display->currentOverlayPosition());
    EXPECT_TRUE(hitTest.activeRegions().empty());
}

TEST_F(OverlayDisplayTest, RemovalShowsTheButtonUnlessForced)
{
    status = AppActivity::processing;
    show(OverlayType::transcribing, false, false);
    ASSERT_TRUE(panel().isShowing());
    status = AppActivity::idle;
    // While the button's setting is on, removal with these arguments leaves the button in place of
    // the transcribing overlay.
    display->removeOverlay(false, false);
    settle();
    ASSERT_TRUE(panel().isShowing());
    EXPECT_EQ(panel().currentOverlayType(), OverlayType::button);

    display->removeOverlay(true, true);
    EXPECT_FALSE(panel().isShowing());
    EXPECT_TRUE(hitTest.activeRegions().empty());
    // The forced removal hides everything and clears the position, but the last shown type stays
    // the button.
    EXPECT_EQ(display->lastShownOverlayType(), OverlayType::button);
    EXPECT_FALSE(display->currentOverlayPosition());

    // With the button's setting off, removal shows nothing, and no last shown type is kept.
    defaults.setValue(QStringLiteral("floatingButtonActivation"), false);
    status = AppActivity::processing;
    show(OverlayType::transcribing, false, false);
    display->removeOverlay(false, false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel().isShowing());
    EXPECT_FALSE(display->lastShownOverlayType());
}

TEST_F(OverlayDisplayTest, ContinuousSpeechAtTheBottomRight)
{
    status = AppActivity::continuousSpeechActive;
    show(OverlayType::recording, false, false);
    ASSERT_TRUE(panel().isShowing());
    // The overlay sits 20 pixels in from the bottom-right corner: 1920 - 112 - 20 = 1788 and 1080
    // - 112 - 20 = 948.
    EXPECT_EQ(panel().panel().geometry(), QRect(1788, 948, 112, 112));
}

TEST_F(OverlayDisplayTest, ScreenChangeRebuildsThePanelsAndShowsTheLastTypeAgain)
{
    status = AppActivity::processing;
    show(OverlayType::transcribing, false, false);
    const QPointer<DraggablePanel> before = &panel().panel();
    // A screen change destroys the old panel, so the QPointer becomes null. The last type then
    // shows again on a new panel, with only its cancel region.
    display->screenChanged();
    QCoreApplication::processEvents();
    EXPECT_TRUE(before.isNull());
    ASSERT_TRUE(panel().isShowing());
    EXPECT_EQ(panel().currentOverlayType(), OverlayType::transcribing);
    EXPECT_EQ(regionIds(), QStringList{QStringLiteral("cancel")});
}

TEST_F(OverlayDisplayTest, HiddenButtonComesBackWhenDueAlsoAfterARestart)
{
    show(OverlayType::button);
    // A timed hide turns the button's setting off, hides the panel and starts the re-show timer.
    display->hideAirButton(120s);
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("floatingButtonActivation")));
    EXPECT_FALSE(panel().isShowing());
    EXPECT_TRUE(display->isHideTimerPending());
    // Hiding again restarts the interval.
    clock = clock.addSecs(30);
    display->hideAirButton(120s);
    // The second hide counts its 120 s from that moment, so more than 119 s are left and not 90.
    EXPECT_GT(display->hideTimerRemaining(), 119s);

    // A restart 60 s later: the rest of the interval.
    clock = clock.addSecs(60);
    // 60 s after the second hide, a restart reads the stored re-show time and waits only the 120 -
    // 60 = 60 s that are left.
    build();
    display->restoreHiddenAirButton();
    EXPECT_TRUE(display->isHideTimerPending());
    EXPECT_LE(display->hideTimerRemaining(), 60s);
    EXPECT_GT(display->hideTimerRemaining(), 55s);
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("floatingButtonActivation")));

    // A restart after the re-show time: the button at once.
    clock = clock.addSecs(61);
    build();
    display->restoreHiddenAirButton();
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("floatingButtonActivation")));
    // Once the re-show time has passed, the setting is turned back on and the stored time is
    // removed, so a later restart does not start the timer again.
    EXPECT_FALSE(defaults.contains(OverlayDisplayController::kReshowTimeKey));
    settle();
    EXPECT_TRUE(panel().isShowing());
    EXPECT_EQ(panel().currentOverlayType(), OverlayType::button);
}

TEST_F(OverlayDisplayTest, ALaterChoiceCancelsATimedHide)
{
    struct Case {
        const char *name;
        QList<bool> choices; // writes of the button's setting after the timed hide
    };
    const std::vector<Case> cases{
        // The pane's switch on and off, or on and then "Hide Air Button".
        {"turned on and off again", {true, false}},
        {"hidden for good while hidden for a while", {false}},
        {"turned on again", {true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        build();
        show(OverlayType::button);
        display->hideAirButton(900s);
        ASSERT_TRUE(display->isHideTimerPending());
        for (const bool on : c.choices)
            defaults.setValue(QStringLiteral("floatingButtonActivation"), on);
        EXPECT_FALSE(display->isHideTimerPending());
        EXPECT_FALSE(defaults.contains(OverlayDisplayController::kReshowTimeKey));

        // A restart after the re-show time keeps the choice.
        clock = clock.addSecs(901);
        build();
        display->restoreHiddenAirButton();
        // After the re-show time has passed, the setting keeps the last value the user wrote, and
        // the timed hide does not turn it back on.
        EXPECT_EQ(defaults.boolValue(QStringLiteral("floatingButtonActivation")), c.choices.last());
        EXPECT_FALSE(display->isHideTimerPending());
    }
}

TEST_F(OverlayDisplayTest, NoReshowTimeOrAnUnreadableOneChangesNothing)
{
    // With no stored re-show time, no timer starts.
    display->restoreHiddenAirButton();
    EXPECT_FALSE(display->isHideTimerPending());
    defaults.setValue(QStringLiteral("floatingButtonActivation"), false);
    // A value that cannot be read as a time is removed, and the button's setting is left off.
    defaults.setValue(OverlayDisplayController::kReshowTimeKey, QStringLiteral("soon"));
    display->restoreHiddenAirButton();
    EXPECT_FALSE(display->isHideTimerPending());
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("floatingButtonActivation")));
    EXPECT_FALSE(defaults.contains(OverlayDisplayController::kReshowTimeKey));
}

TEST_F(OverlayDisplayTest, CancelButtonsFollowTheAIToolsSwitchOnTheRecordingOverlayOnly)
{
    // With the AI tools on and the button turned off, the recording overlay starts without its
    // "❌".
    defaults.setValue(QStringLiteral("floatingRecordShowAITools"), true);
    defaults.setValue(QStringLiteral("floatingButtonActivation"), false);
    status = AppActivity::recording;
    struct Case {
        OverlayType type;
        bool cancelAtFirst;
        bool cancelAfterAdd;
        bool cancelAfterRemove;
    };
    const Case cases[] = {
        {OverlayType::recording, false, true, false},
        {OverlayType::transcribing, true, true, true},
        {OverlayType::intelligizing, true, true, true},
        {OverlayType::button, false, false, false},
    };
    const auto cancelShown = [this] {
        // Counts as shown only when both the widget and its "cancel" hit region are there.
        return panel().overlayButton() != nullptr && regionIds().contains(QStringLiteral("cancel"));
    };
    for (const Case &c : cases) {
        const std::string name = rawValue(c.type).toStdString();
        show(c.type);
        ASSERT_EQ(panel().currentOverlayType(), c.type) << name;
        EXPECT_EQ(cancelShown(), c.cancelAtFirst) << name;
        // Adding affects only the recording overlay. Transcribing and AI overlays always keep
        // their cancel, and the button never has one.
        screens->addCancelButtons();
        EXPECT_EQ(cancelShown(), c.cancelAfterAdd) << name;
        screens->addCancelButtons();
        EXPECT_EQ(cancelShown(), c.cancelAfterAdd) << name << ": a second add changes nothing";
        screens->removeCancelButtons();
        EXPECT_EQ(cancelShown(), c.cancelAfterRemove) << name;
    }
}

// The AI tools switched on while a plain recording overlay is up: its "❌" goes, and with it the
// "cancel" region, so no invisible cancel target is left; the rest of the overlay still ends the
// recording on a click.
TEST_F(OverlayDisplayTest, AIToolsTurnedOnDuringARecordingTakeOnlyTheCancelButtonAway)
{
    status = AppActivity::recording;
    show(OverlayType::recording, false, false);
    ASSERT_EQ(regionIds(), (QStringList{QStringLiteral("cancel"), QStringLiteral("recording")}));
    defaults.setValue(QStringLiteral("floatingRecordShowAITools"), true);
    // The "❌" and its region go, but the input shape stays the full square, so the whole overlay
    // still takes clicks.
    screens->removeCancelButtons();
    EXPECT_EQ(panel().overlayButton(), nullptr);
    EXPECT_EQ(regionIds(), QStringList{QStringLiteral("recording")});
    EXPECT_EQ(shapes.shapes(&window()).input, QRegion(0, 0, 112, 112));

    const QPoint origin = panel().panel().pos();
    journal.clear();
    // Where the cancel button was, then the middle of the waveform.
    for (const QPoint &at : {QPoint(102, 56), QPoint(56, 56)}) {
        mouse(QEvent::MouseButtonPress, origin + at);
        mouse(QEvent::MouseButtonRelease, origin + at);
    }
    EXPECT_EQ(journal, (QStringList{QStringLiteral("endRecording"), QStringLiteral("endRecording")}));

    // Switched off again: the button and its region are back, the region first.
    screens->addCancelButtons();
    EXPECT_NE(panel().overlayButton(), nullptr);
    EXPECT_EQ(regionIds(), (QStringList{QStringLiteral("cancel"), QStringLiteral("recording")}));
}

TEST_F(OverlayDisplayTest, ResetPlacementForgetsWhereTheOverlaySits)
{
    show(OverlayType::recording);
    ASSERT_TRUE(display->currentOverlayPosition());
    ASSERT_NE(display->lastOverlayCenter(), QPointF());
    // Only the placement is cleared; the last shown type stays, so it can be shown again.
    display->resetOverlayPlacement();
    EXPECT_FALSE(display->currentOverlayPosition());
    EXPECT_EQ(display->lastOverlayCenter(), QPointF());
    EXPECT_EQ(display->lastShownOverlayType(), OverlayType::recording);
}

// Showing an overlay in place of another on the same window keeps that window mapped: mapping it
// again has the window manager take it in anew, and a click on the button in that time was lost.
// A window that the new overlay does not fill is still unmapped.
TEST_F(OverlayDisplayTest, ReplacingAnOverlayKeepsItsWindowMapped)
{
    show(OverlayType::button);
    ASSERT_TRUE(panel().isShowing());
    int unmapped = 0;
    // Counts the times the window becomes invisible. The count is not reset between cases, so
    // their order matters: only the last case may add to it.
    QObject::connect(&window(), &QWindow::visibleChanged, [&](bool visible) { unmapped += visible ? 0 : 1; });

    struct Case {
        OverlayType type;
        AppActivity status;
        bool showWhenIdle;
        bool shown;
        bool keptMeanwhile; // the same type again: the old one works on until the placement
    };
    const Case cases[] = {
        {OverlayType::button, AppActivity::idle, true, true, true},
        {OverlayType::recording, AppActivity::recording, false, true, false},
        {OverlayType::transcribing, AppActivity::processing, false, true, false},
        // Skipped while idle: nothing fills the window, so it goes.
        {OverlayType::recording, AppActivity::idle, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(rawValue(c.type).toStdString());
        status = c.status;
        // preserveAppFocus is true here, so no focus hooks run, and the check comes before any
        // events are processed.
        display->showOverlay(c.type, true, c.showWhenIdle);
        // Between the removal and the placement the window is mapped; another type shows and takes
        // nothing meanwhile.
        EXPECT_TRUE(panel().isShowing());
        // While a new type waits for its placement, its shapes are empty, so the window stays
        // mapped but lets clicks through. The same type again keeps its shapes and its clicks.
        EXPECT_EQ(shapes.shapes(&window()).bounding.isEmpty(), !c.keptMeanwhile);
        EXPECT_EQ(shapes.shapes(&window()).input.isEmpty(), !c.keptMeanwhile);
        settle();
        EXPECT_EQ(panel().isShowing(), c.shown);
        // Only the skipped case unmaps the window, once, after the queued placement has run.
        EXPECT_EQ(unmapped, c.shown ? 0 : 1);
        if (c.shown) {
            EXPECT_FALSE(shapes.shapes(&window()).input.isEmpty());
        }
    }
}

// At start the button is shown twice (launch, then the application's activation). A click on it
// between the second request and its placement is still a tap; while another type takes its place
// the button takes no click.
TEST_F(OverlayDisplayTest, TheButtonShownAgainTakesClicksUntilItIsReplaced)
{
    struct Case {
        OverlayType next;
        AppActivity status;
        QStringList journal;
    };
    const Case cases[] = {
        {OverlayType::button, AppActivity::idle, {QStringLiteral("tap")}},
        {OverlayType::recording, AppActivity::recording, {}},
    };
    const QPoint centre(992, 508);
    // The loop does not rebuild, so each case starts from the button shown at idle after whatever
    // the previous case left on screen.
    for (const Case &c : cases) {
        SCOPED_TRACE(rawValue(c.next).toStdString());
        status = AppActivity::idle;
        show(OverlayType::button);
        journal.clear();
        status = c.status;
        // The mouse events come before any processEvents, so they land between the request and the
        // placement.
        display->showOverlay(c.next, true, true);
        mouse(QEvent::MouseButtonPress, centre);
        // Moves of 3 pixels stay under the limit, so for the button the gesture counts as a tap.
        mouse(QEvent::MouseMove, centre + QPoint(3, 0));
        mouse(QEvent::MouseButtonRelease, centre + QPoint(0, 3));
        settle();
        EXPECT_EQ(journal, c.journal);
        EXPECT_EQ(panel().currentOverlayType(), c.next);
        EXPECT_TRUE(panel().isShowing());
    }
}

// Shown again on another screen: the old button works on until the new one is placed, and then it
// is the only one.
TEST_F(OverlayDisplayTest, TheButtonShownAgainOnAnotherScreenLeavesTheFirstEmpty)
{
    show(OverlayType::button);
    const QList<QScreen *> all = QGuiApplication::screens();
    ASSERT_EQ(all.size(), 2);
    // Picks the screen that is not primary, whichever position it has in the list.
    QScreen *second = all.at(0) == QGuiApplication::primaryScreen() ? all.at(1) : all.at(0);
    const QString secondKey = DisplayIdentifier::uniqueID(second).value_or(QString());
    defaults.setValue(QStringLiteral("buttonPrefersDisplayUniqueID"), secondKey);
    defaults.setDictionary<QPointF>(QStringLiteral("draggedOverlayPositionPerScreen"),
                                    {{secondKey, QPointF(second->geometry().topLeft() + QPoint(100, 100))}});

    display->showOverlay(OverlayType::button, true, true);
    EXPECT_TRUE(panel().isShowing());
    // Before the placement runs, the old button is still showing and still owns the only "button"
    // region.
    EXPECT_EQ(regionIds(), QStringList{QStringLiteral("button")});
    settle();
    EXPECT_FALSE(panel().isShowing());
    OverlayViewController &other = *screens->panelFor(second);
    EXPECT_TRUE(other.isShowing());
    EXPECT_EQ(other.panel().geometry().topLeft(), second->geometry().topLeft() + QPoint(132, 132));
    ASSERT_EQ(regionIds(), QStringList{QStringLiteral("button")});
    EXPECT_EQ(hitTest.activeRegions().front().center, QPointF(second->geometry().topLeft() + QPoint(156, 156)));
}

// At launch the button is shown twice. Where nothing changed, the second request keeps the button
// that is there, and with it a menu the user opened from it; any change builds it anew.
TEST_F(OverlayDisplayTest, TheButtonShownAgainUnchangedIsKeptAndAChangedOneBuiltAnew)
{
    struct Case {
        const char *name;
        std::function<void()> change;
        bool kept;
    };
    const Case cases[] = {
        {"unchanged", [] {}, true},
        {"bigger", [this] { defaults.setValue(QStringLiteral("floatingRecordButtonSize"), 80); }, false},
        {"dragged elsewhere",
         [this] {
             defaults.setDictionary<QPointF>(QStringLiteral("draggedOverlayPositionPerScreen"),
                                             {{screenKey(), QPointF(300, 300)}});
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are cleared but the controllers are not rebuilt, so each case starts from the
        // panel the previous case left.
        defaults.clear();
        show(OverlayType::button);
        settle();
        // A QPointer to the content shows both whether the same object is reused and whether a
        // replaced one was deleted.
        const QPointer<OverlayContentView> before = panel().content();
        ASSERT_TRUE(before);
        c.change();
        display->showOverlay(OverlayType::button, false, true);
        settle();
        // Unchanged settings keep the same content object. A new size or a new dragged position
        // builds a new one and deletes the old.
        EXPECT_EQ(panel().content() == before.data(), c.kept);
        EXPECT_EQ(bool(before), c.kept);
        EXPECT_EQ(panel().shownOverlayType(), OverlayType::button);
        EXPECT_TRUE(panel().isShowing());
        EXPECT_EQ(regionIds(), QStringList{QStringLiteral("button")});
        EXPECT_FALSE(shapes.shapes(&window()).input.isEmpty());
    }
}
