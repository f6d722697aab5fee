/*
 * Checks OverlayPlacement::place, which turns an Input into a window frame, and the helpers that
 * derive a drop's canvas origin and pick the target screen. The Input holds the overlay type and
 * size, the screen, the button setting, the stored position name, the dragged point, the active
 * window, the app activity and the last overlay shown. The helpers below build the three starting
 * inputs: the button, the recording overlay after it, and an overlay with the button off. Expected
 * frames follow from 112-px overlays, a 48-px button and a 20-px screen margin.
 */
#include "overlays/OverlayPlacement.h"

#include <gtest/gtest.h>

using OverlayPlacement::Input;

namespace {

const QRect kFullHd(0, 0, 1920, 1080);

// Input for the 48-px button, which is already the last overlay shown; the button setting keeps
// its default.
Input buttonOn(const QRect &screen = kFullHd)
{
    Input input;
    input.type = OverlayType::button;
    input.size = 48;
    input.screen = screen;
    input.lastShownOverlayType = OverlayType::button;
    return input;
}

// Recording input that follows a shown button. Its last centre is the button window's centre and
// its last size is the button's 48 px, while the screen and dragged point are copied from the
// button input.
Input recordingAfterButton(const Input &button, const QRect &buttonWindow)
{
    Input input = button;
    input.type = OverlayType::recording;
    input.size = 112;
    input.appStatus = AppActivity::recording;
    input.lastShownOverlayType = OverlayType::recording;
    input.lastOverlayCenter = QRectF(buttonWindow).center();
    input.lastOverlaySize = 48;
    return input;
}

// Input with the floating button off while recording: 48 px for the button type and 112 px
// otherwise, an optional stored position name, and no previous overlay.
Input buttonOff(OverlayType type, const QRect &screen, std::optional<QString> position)
{
    Input input;
    input.type = type;
    input.size = type == OverlayType::button ? 48 : 112;
    input.floatingButtonActivation = false;
    input.appStatus = AppActivity::recording;
    input.screen = screen;
    input.storedPositionName = std::move(position);
    return input;
}

} // namespace

TEST(OverlayPlacementTest, ButtonThenRecordingShareOneCentre)
{
    struct Case {
        const char *what;
        QRect screen;
        std::optional<QPointF> dragged;
        QRect button;
        QRect recording;
    };
    // The button sits (112 - 48) / 2 = 32 px inside the recording's frame, so the two share one
    // centre, (936 + 56, 452 + 56) = (992, 508). A dragged point is the recording's top-left, and
    // the button lands at P + 32.
    const Case cases[] = {
        {"no dragged point: screen centre", kFullHd, std::nullopt, QRect(968, 484, 48, 48), QRect(936, 452, 112, 112)},
        {"dragged point P", kFullHd, QPointF(300, 200), QRect(332, 232, 48, 48), QRect(300, 200, 112, 112)},
        {"second monitor", QRect(1920, 0, 1920, 1080), std::nullopt, QRect(2888, 484, 48, 48),
         QRect(2856, 452, 112, 112)},
        {"dragged point past the right edge: the window stays on the screen", kFullHd, QPointF(1900, 1000),
         QRect(1872, 1032, 48, 48), QRect(1808, 968, 112, 112)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Input input = buttonOn(c.screen);
        input.draggedPoint = c.dragged;
        const auto button = OverlayPlacement::place(input);
        EXPECT_EQ(button.windowFrame, c.button);
        const auto recording = OverlayPlacement::place(recordingAfterButton(input, button.windowFrame));
        EXPECT_EQ(recording.windowFrame, c.recording);
        // Centres are compared only without a dragged point. At the right edge each frame is
        // clamped to the screen on its own, (1872, 1032) for the button against (1808, 968) for
        // the recording, so their centres differ.
        if (!c.dragged) {
            EXPECT_EQ(recording.center(), button.center());
        }
    }
}

TEST(OverlayPlacementTest, PositionTableWithTheButtonOff)
{
    const QRect wide(0, 0, 1440, 900);
    struct Case {
        const char *what;
        std::optional<QString> stored;
        std::optional<QRect> activeWindow;
        QRect window;
        std::optional<OverlayPosition> position;
    };
    // On 1440 x 900 the screen corners keep a 20-px margin: 1440 - 112 - 20 = 1308 and 900 - 112 -
    // 20 = 768. The centre is (664, 394). The app corner sits flush at 900 - 112 = 788 and 650 -
    // 112 = 538, and a window past the screen is clamped to (1328, 788) with no margin.
    const Case cases[] = {
        {"screenBottomRight", QStringLiteral("screenBottomRight"), std::nullopt, QRect(1308, 768, 112, 112),
         OverlayPosition::screenBottomRight},
        {"screenBottomLeft", QStringLiteral("screenBottomLeft"), std::nullopt, QRect(20, 768, 112, 112),
         OverlayPosition::screenBottomLeft},
        {"screenTopRight", QStringLiteral("screenTopRight"), std::nullopt, QRect(1308, 20, 112, 112),
         OverlayPosition::screenTopRight},
        {"screenTopLeft", QStringLiteral("screenTopLeft"), std::nullopt, QRect(20, 20, 112, 112),
         OverlayPosition::screenTopLeft},
        {"screenCenter", QStringLiteral("screenCenter"), std::nullopt, QRect(664, 394, 112, 112),
         OverlayPosition::screenCenter},
        {"customDragged", QStringLiteral("customDragged"), std::nullopt, QRect(1308, 768, 112, 112),
         OverlayPosition::customDragged},
        {"appBottomRight: flush into the active window's corner", QStringLiteral("appBottomRight"),
         QRect(100, 50, 800, 600), QRect(788, 538, 112, 112), OverlayPosition::appBottomRight},
        {"no stored name: appBottomRight", std::nullopt, QRect(100, 50, 800, 600), QRect(788, 538, 112, 112),
         OverlayPosition::appBottomRight},
        {"a name that is no position: appBottomRight", QStringLiteral("middle"), QRect(100, 50, 800, 600),
         QRect(788, 538, 112, 112), OverlayPosition::appBottomRight},
        {"no active window: the screen's bottom-right", QStringLiteral("appBottomRight"), std::nullopt,
         QRect(1308, 768, 112, 112), OverlayPosition::appBottomRight},
        {"active window hanging off the screen: clamped", QStringLiteral("appBottomRight"), QRect(1000, 700, 800, 600),
         QRect(1328, 788, 112, 112), OverlayPosition::appBottomRight},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Input input = buttonOff(OverlayType::recording, wide, c.stored);
        input.activeWindowFrame = c.activeWindow;
        const auto placed = OverlayPlacement::place(input);
        EXPECT_EQ(placed.windowFrame, c.window);
        EXPECT_EQ(placed.position, c.position);
        // Under AppActivity::recording none of these placements is flagged as continuous speech.
        EXPECT_FALSE(placed.continuousSpeech);
    }
}

TEST(OverlayPlacementTest, ContinuousSpeechGoesBottomRightWhateverTheSettings)
{
    // Continuous speech overrides the button setting, the dragged point and the stored
    // screenTopLeft alike, giving the bottom-right with margin: 1920 - 112 - 20 = 1788, 1080 - 112
    // - 20 = 948.
    for (const bool button : {true, false}) {
        Input input = buttonOn();
        input.type = OverlayType::recording;
        input.size = 112;
        input.floatingButtonActivation = button;
        input.draggedPoint = QPointF(300, 200);
        input.storedPositionName = QStringLiteral("screenTopLeft");
        input.appStatus = AppActivity::continuousSpeechActive;
        const auto placed = OverlayPlacement::place(input);
        EXPECT_TRUE(placed.continuousSpeech);
        EXPECT_EQ(placed.windowFrame, QRect(1788, 948, 112, 112));
    }
}

TEST(OverlayPlacementTest, ScreensSmallerThanTheOverlayKeepItsTopLeftCorner)
{
    // On the 100-px-wide screen x keeps the left edge, 500, while y still follows the table, 948.
    // On the 90-px-high screen the top edge 0 wins over the margin, while x keeps it.
    const QRect narrow(500, 0, 100, 1080);
    Input input = buttonOff(OverlayType::recording, narrow, QStringLiteral("screenBottomRight"));
    EXPECT_EQ(OverlayPlacement::place(input).windowFrame, QRect(500, 948, 112, 112));
    const QRect low(0, 0, 1920, 90);
    input = buttonOff(OverlayType::recording, low, QStringLiteral("screenTopLeft"));
    EXPECT_EQ(OverlayPlacement::place(input).windowFrame, QRect(20, 0, 112, 112));
}

TEST(OverlayPlacementTest, CentreKeptOnlyForANewSizeOfTheSameType)
{
    // The old centre is reused only when the same type comes back at another size: 80 then 112
    // centres on (700, 500) as (644, 444). The same size, or a centre at (0, 0), falls back to the
    // stored bottom-left.
    Input input = buttonOff(OverlayType::recording, kFullHd, QStringLiteral("screenBottomLeft"));
    input.lastShownOverlayType = OverlayType::recording;
    input.lastOverlayCenter = QPointF(700, 500);
    input.lastOverlaySize = 112; // same size: the table applies
    EXPECT_EQ(OverlayPlacement::place(input).windowFrame, QRect(20, 948, 112, 112));
    input.lastOverlaySize = 80; // resized: centred on the old centre
    EXPECT_EQ(OverlayPlacement::place(input).windowFrame, QRect(644, 444, 112, 112));
    input.lastOverlayCenter = QPointF(0, 0); // no centre yet
    EXPECT_EQ(OverlayPlacement::place(input).windowFrame, QRect(20, 948, 112, 112));
}

TEST(OverlayPlacementTest, ProcessingReusesTheCurrentPositionWithTheButtonOff)
{
    // With the button off, the transcribing overlay keeps currentPosition as its top-left, while
    // the recording overlay ignores it and takes screenTopLeft, (20, 20).
    Input input = buttonOff(OverlayType::transcribing, kFullHd, QStringLiteral("screenTopLeft"));
    input.currentPosition = QPointF(400, 300);
    EXPECT_EQ(OverlayPlacement::place(input).windowFrame, QRect(400, 300, 112, 112));
    input.type = OverlayType::recording;
    EXPECT_EQ(OverlayPlacement::place(input).windowFrame, QRect(20, 20, 112, 112));
}

TEST(OverlayPlacementTest, DropStoresTheCanvasOrigin)
{
    // The drop point moves up-left by half a size gap: 500 - (112 - 48) / 2 = 468, nothing when
    // the sizes match, and (160 - 112) / 2 = 24 when the fourth argument exceeds 112.
    EXPECT_EQ(OverlayPlacement::canvasOriginForDrop(QPointF(500, 300), 48, 112, 48), QPointF(468, 268));
    EXPECT_EQ(OverlayPlacement::canvasOriginForDrop(QPointF(500, 300), 112, 112, 48), QPointF(500, 300));
    // A button larger than the overlays: the overlays move inside the button's canvas.
    EXPECT_EQ(OverlayPlacement::canvasOriginForDrop(QPointF(500, 300), 112, 112, 160), QPointF(476, 276));
}

TEST(OverlayPlacementTest, TargetScreen)
{
    const std::vector<std::optional<QString>> ids{QStringLiteral("A"), std::nullopt, QStringLiteral("C")};
    EXPECT_EQ(OverlayPlacement::targetScreenIndex(ids, QStringLiteral("C"), 0, 0), 2);
    // The preferred display is not connected: the screen under the pointer, else the primary one.
    EXPECT_EQ(OverlayPlacement::targetScreenIndex(ids, QStringLiteral("B"), 1, 0), 1);
    EXPECT_EQ(OverlayPlacement::targetScreenIndex(ids, QStringLiteral("B"), std::nullopt, 0), 0);
    // A screen without an identifier never matches, not even the empty preference.
    EXPECT_EQ(OverlayPlacement::targetScreenIndex(ids, QString(), std::nullopt, 2), 2);
}
