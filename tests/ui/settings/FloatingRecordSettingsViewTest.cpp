/*
 * Tests the floating record settings panel: where the overlay or button appears on each display,
 * size sliders, the button and AI-tools switches, and the menu item selection. The fixture builds
 * on SettingsFixture, which supplies the defaults, the catalogue and settle(). It gives the view a
 * Hooks struct whose lambdas read the fixture's current status, display and last-shown overlay,
 * and log each side effect as text in m_calls. A test sets those fields and defaults, builds the
 * view with makeView, and acts on a control. It then compares m_calls with the two per-display
 * dictionaries: position names and dragged points, both keyed by display identifier.
 */
#include "ui/settings/FloatingRecordSettingsView.h"
#include "overlays/OverlaySettings.h"

#include "ui/settings/SettingsFixture.h"

#include "core/UserDefaults.h"
#include "overlays/FloatingRecordView.h"
#include "overlays/FloatingRecordViewModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <gtest/gtest.h>

namespace {

// Display identifiers used as keys in both per-display dictionaries.
const QString kScreenA = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000001");
const QString kScreenB = QStringLiteral("BBBBBBBB-0000-0000-0000-000000000002");

class FloatingRecordSettingsViewTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // The menu model is shared with the view, which receives only a raw pointer to it.
        m_menuModel = std::make_unique<FloatingRecordViewModel>(*m_catalogue, *m_defaults);
    }
    void TearDown() override
    {
        // The view goes first because it holds a raw pointer to the menu model.
        m_view.reset();
        m_menuModel.reset();
        SettingsFixture::TearDown();
    }

    FloatingRecordSettingsView &makeView()
    {
        FloatingRecordSettingsView::Hooks hooks;
        // Each hook reads its fixture field when called, not when it is built, so changing
        // m_display after construction takes effect on the next refresh.
        hooks.appStatus = [this] { return m_status; };
        hooks.currentDisplayID = [this] { return m_display; };
        hooks.lastShownOverlayType = [this] { return m_lastShown; };
        // rawValue gives the texts that expectations compare against, such as "recording",
        // "transcribing" and "button".
        hooks.showOverlayForPreview = [this](OverlayType type) { m_calls << QStringLiteral("show ") + rawValue(type); };
        hooks.removeOverlay = [this](bool force, bool preserveFocus) {
            // The expected strings show the two flags written as 0 and 1.
            m_calls << QStringLiteral("remove force=%1 preserve=%2").arg(force).arg(preserveFocus);
        };
        hooks.resetOverlayPlacement = [this] { m_calls << QStringLiteral("reset"); };
        hooks.addCancelButtons = [this] { m_calls << QStringLiteral("add cancel"); };
        hooks.removeCancelButtons = [this] { m_calls << QStringLiteral("remove cancel"); };
        // Each call replaces the previous view, so defaults set before the call are read by a
        // fresh view.
        m_view = std::make_unique<FloatingRecordSettingsView>(*m_defaults, m_menuModel.get(), m_catalogue.get(),
                                                              std::move(hooks));
        return *m_view;
    }

    void storePositions(const QMap<QString, QString> &positions)
    {
        m_defaults->setDictionary(QStringLiteral("overlayPositionPerScreen"), positions);
    }
    void storeDragged(const QMap<QString, QPointF> &points)
    {
        m_defaults->setDictionary(QStringLiteral("draggedOverlayPositionPerScreen"), points);
    }
    QMap<QString, QString> positions() const
    {
        return m_defaults->dictionary<QString>(QStringLiteral("overlayPositionPerScreen"));
    }
    QMap<QString, QPointF> dragged() const
    {
        return m_defaults->dictionary<QPointF>(QStringLiteral("draggedOverlayPositionPerScreen"));
    }
    QStringList pickerEntries() const
    {
        QStringList entries;
        for (int i = 0; i < m_view->positionPicker()->count(); ++i)
            entries << m_view->positionPicker()->itemText(i);
        return entries;
    }

    std::unique_ptr<FloatingRecordViewModel> m_menuModel;
    std::unique_ptr<FloatingRecordSettingsView> m_view;
    // By default the app is idle, the pointer is on display A and no overlay has been shown.
    AppActivity m_status = AppActivity::idle;
    std::optional<QString> m_display = kScreenA;
    std::optional<OverlayType> m_lastShown;
    QStringList m_calls;
};

TEST_F(FloatingRecordSettingsViewTest, PickerShowsThePositionStoredForTheDisplayUnderThePointer)
{
    struct Case {
        const char *name;
        std::optional<QString> display;
        bool buttonOn;
        QMap<QString, QString> stored;
        QMap<QString, QPointF> dragged;
        OverlayPosition expected;
    };
    const QMap<QString, QPointF> draggedHere{{kScreenA, QPointF(10, 20)}};
    // The stored name for the current display wins; a missing or unknown name falls back to
    // appBottomRight. With the button off, a stored customDragged also falls back. With the button
    // on, a dragged point for this display forces customDragged, and without one the stored name
    // (customDragged included) is kept. No display, or one with an empty identifier, always gives
    // the fallback.
    const Case cases[] = {
        {"nothing stored", kScreenA, false, {}, {}, OverlayPosition::appBottomRight},
        {"stored here", kScreenA, false, {{kScreenA, "screenTopLeft"}}, {}, OverlayPosition::screenTopLeft},
        {"stored for the other display only",
         kScreenA,
         false,
         {{kScreenB, "screenCenter"}},
         {},
         OverlayPosition::appBottomRight},
        {"no such position", kScreenA, false, {{kScreenA, "screenMiddle"}}, {}, OverlayPosition::appBottomRight},
        {"dragged with the button off",
         kScreenA,
         false,
         {{kScreenA, "customDragged"}},
         draggedHere,
         OverlayPosition::appBottomRight},
        {"a point is ignored while the button is off",
         kScreenA,
         false,
         {{kScreenA, "screenCenter"}},
         draggedHere,
         OverlayPosition::screenCenter},
        {"button on with a point",
         kScreenA,
         true,
         {{kScreenA, "screenCenter"}},
         draggedHere,
         OverlayPosition::customDragged},
        {"button on without a point",
         kScreenA,
         true,
         {{kScreenA, "screenTopRight"}},
         {},
         OverlayPosition::screenTopRight},
        {"button on keeps a stored dragged",
         kScreenA,
         true,
         {{kScreenA, "customDragged"}},
         {},
         OverlayPosition::customDragged},
        {"no display", std::nullopt, true, {{kScreenA, "screenCenter"}}, draggedHere, OverlayPosition::appBottomRight},
        {"display without identifier",
         QString(),
         false,
         {{QString(), "screenCenter"}},
         {},
         OverlayPosition::appBottomRight},
    };
    for (const Case &c : cases) {
        m_defaults->setValue(QStringLiteral("floatingButtonActivation"), c.buttonOn);
        storePositions(c.stored);
        storeDragged(c.dragged);
        m_display = c.display;
        FloatingRecordSettingsView &view = makeView();
        EXPECT_EQ(view.positionForCurrentScreen(), c.expected) << c.name;
        EXPECT_EQ(view.positionPicker()->currentText(), localizedTitle(c.expected)) << c.name;
        // The picker is only usable while the floating button is off.
        EXPECT_EQ(view.positionPicker()->isEnabled(), !c.buttonOn) << c.name;
        // "Manually Positioned" is offered only while it is the value.
        EXPECT_EQ(pickerEntries().contains(QStringLiteral("Manually Positioned")),
                  c.expected == OverlayPosition::customDragged)
            << c.name;
        // Six fixed positions, plus the manual entry when it is current.
        EXPECT_EQ(pickerEntries().size(), c.expected == OverlayPosition::customDragged ? 7 : 6) << c.name;
    }
}

TEST_F(FloatingRecordSettingsViewTest, PickerFollowsThePointerAcrossDisplays)
{
    m_defaults->setValue(QStringLiteral("floatingButtonActivation"), false);
    storePositions({{kScreenA, "screenTopLeft"}, {kScreenB, "screenBottomLeft"}});
    FloatingRecordSettingsView &view = makeView();
    EXPECT_EQ(view.positionPicker()->currentText(), QStringLiteral("Screen Top-Left"));
    m_display = kScreenB;
    // refreshScreenName asks the display hook again and moves the picker to that display's
    // position.
    view.refreshScreenName();
    EXPECT_EQ(view.positionPicker()->currentText(), QStringLiteral("Screen Bottom-Left"));
}

TEST_F(FloatingRecordSettingsViewTest, ChoosingAPositionStoresItForThatDisplayAndPreviews)
{
    struct Case {
        const char *name;
        bool buttonOn;
        OverlayPosition chosen;
        QStringList calls;
        bool pointKept;
        QString preferred;
    };
    // Choosing always writes the position under display A and leaves display B's name and point
    // alone. With the button off, A's point is cleared, placement is reset and the recording
    // overlay is previewed. With the button on, the button is previewed and A becomes the
    // preferred display. A's point is then kept only when the choice is customDragged.
    const Case cases[] = {
        {"button off", false, OverlayPosition::screenTopLeft, {"reset", "show recording"}, false, QString()},
        {"button on", true, OverlayPosition::screenCenter, {"show button"}, false, kScreenA},
        {"button on, manual", true, OverlayPosition::customDragged, {"show button"}, true, kScreenA},
    };
    for (const Case &c : cases) {
        m_defaults->setValue(QStringLiteral("floatingButtonActivation"), c.buttonOn);
        // Removed on every pass so the empty preference expected with the button off comes from
        // this pass alone.
        m_defaults->remove(QStringLiteral("buttonPrefersDisplayUniqueID"));
        storePositions({{kScreenB, "screenCenter"}});
        storeDragged({{kScreenA, QPointF(1, 2)}, {kScreenB, QPointF(3, 4)}});
        FloatingRecordSettingsView &view = makeView();
        m_calls.clear();
        view.setPositionForCurrentScreen(c.chosen);
        const QMap<QString, QString> expected{{kScreenA, rawValue(c.chosen)}, {kScreenB, "screenCenter"}};
        EXPECT_EQ(positions(), expected) << c.name;
        EXPECT_EQ(dragged().contains(kScreenA), c.pointKept) << c.name;
        EXPECT_TRUE(dragged().contains(kScreenB)) << c.name << ": the other display's point stays";
        EXPECT_EQ(m_calls, c.calls) << c.name;
        EXPECT_EQ(m_defaults->stringValue(QStringLiteral("buttonPrefersDisplayUniqueID")), c.preferred) << c.name;
    }
}

TEST_F(FloatingRecordSettingsViewTest, WithoutADisplayChoosingChangesNothing)
{
    m_defaults->setValue(QStringLiteral("floatingButtonActivation"), false);
    // With no display under the pointer there is no key to store under, so neither the defaults
    // nor the hooks are touched.
    m_display.reset();
    FloatingRecordSettingsView &view = makeView();
    view.setPositionForCurrentScreen(OverlayPosition::screenTopLeft);
    EXPECT_TRUE(positions().isEmpty());
    EXPECT_TRUE(m_calls.isEmpty());
}

TEST_F(FloatingRecordSettingsViewTest, ThePreviewGoesAwayOnlyWhileIdle)
{
    const std::pair<AppActivity, QStringList> cases[] = {
        {AppActivity::idle, {"remove force=0 preserve=1"}},
        {AppActivity::recording, {}},
        {AppActivity::processing, {}},
        {AppActivity::filesMenuViewRecording, {}},
        {AppActivity::continuousSpeechActive, {}},
    };
    FloatingRecordSettingsView &view = makeView();
    for (const auto &[status, calls] : cases) {
        m_status = status;
        m_calls.clear();
        view.removePreviewOverlayIfIdle();
        EXPECT_EQ(m_calls, calls) << rawValue(status).toStdString();
    }
}

TEST_F(FloatingRecordSettingsViewTest, SlidersStoreWholeStepsAndPreviewTheRightOverlay)
{
    struct Case {
        const char *name;
        bool overlaySlider;
        std::optional<OverlayType> lastShown;
        QStringList calls;
    };
    const Case cases[] = {
        {"size, nothing shown yet", true, std::nullopt, {"show recording"}},
        {"size after the recording overlay", true, OverlayType::recording, {"show recording"}},
        {"size after the transcribing overlay", true, OverlayType::transcribing, {"show transcribing"}},
        {"size after the button", true, OverlayType::button, {}},
        {"button size after the button", false, OverlayType::button, {"show button"}},
        {"button size after the recording overlay", false, OverlayType::recording, {}},
        {"button size, nothing shown", false, std::nullopt, {}},
    };
    for (const Case &c : cases) {
        m_lastShown = c.lastShown;
        FloatingRecordSettingsView &view = makeView();
        m_calls.clear();
        QSlider *slider = c.overlaySlider ? view.overlaySizeSlider() : view.buttonSizeSlider();
        slider->setValue(slider->value() + 1);
        EXPECT_EQ(m_calls, c.calls) << c.name;
    }
    // Removing the keys lets the view start from its default sizes.
    m_defaults->remove(QStringLiteral("overlaySize"));
    m_defaults->remove(QStringLiteral("floatingRecordButtonSize"));
    FloatingRecordSettingsView &view = makeView();
    // Ends of each range, and every value a multiple of the step.
    const struct {
        QSlider *slider;
        QString key;
        int minimum, maximum, step, initial;
    } sliders[] = {
        {view.overlaySizeSlider(), "overlaySize", 40, 440, 8, 112},
        {view.buttonSizeSlider(), "floatingRecordButtonSize", 16, 256, 8, 48},
        {view.buttonTransparencySlider(), "floatingRecordButtonTransparency", 0, 100, 1, 0},
    };
    for (const auto &s : sliders) {
        // Sliders hold the stored value divided by the step. Overlay size 112 / 8 is position 14,
        // and its range 40 to 440 becomes positions 5 to 55.
        EXPECT_EQ(s.slider->value() * s.step, s.initial) << s.key.toStdString();
        s.slider->setValue(s.slider->minimum());
        EXPECT_EQ(m_defaults->intValue(s.key), s.minimum) << s.key.toStdString();
        s.slider->setValue(s.slider->maximum());
        EXPECT_EQ(m_defaults->intValue(s.key), s.maximum) << s.key.toStdString();
        s.slider->setValue(s.slider->minimum() + 3);
        // Three steps above the minimum is 40 + 3 × 8 = 64 for the overlay, which is why its label
        // and the radial preview read 64 after the loop.
        EXPECT_EQ(m_defaults->intValue(s.key), s.minimum + 3 * s.step) << s.key.toStdString();
    }
    EXPECT_EQ(view.overlaySizeLabel()->text(), QStringLiteral("64px"));
    EXPECT_EQ(view.radialPreview()->width(), 64) << "the radial preview follows the overlay size";
}

TEST_F(FloatingRecordSettingsViewTest, TurningTheButtonOffWhileIdleClearsThisDisplaysPoint)
{
    struct Case {
        const char *name;
        AppActivity status;
        QMap<QString, QString> stored;
        QMap<QString, QString> expected;
        QStringList calls;
    };
    const QStringList offCalls{"reset", "remove force=0 preserve=1"};
    // While idle, turning the button off gives display A the fallback position only if it had
    // none. It then clears A's point, resets placement and removes the preview. During a recording
    // none of this happens, and only the setting itself changes.
    const Case cases[] = {
        {"nothing stored", AppActivity::idle, {}, {{kScreenA, "appBottomRight"}}, offCalls},
        {"a stored position stays",
         AppActivity::idle,
         {{kScreenA, "screenTopRight"}},
         {{kScreenA, "screenTopRight"}},
         offCalls},
        {"during a recording", AppActivity::recording, {}, {}, {}},
    };
    for (const Case &c : cases) {
        m_status = c.status;
        m_defaults->setValue(QStringLiteral("floatingButtonActivation"), true);
        storePositions(c.stored);
        storeDragged({{kScreenA, QPointF(5, 6)}, {kScreenB, QPointF(7, 8)}});
        FloatingRecordSettingsView &view = makeView();
        m_calls.clear();
        view.floatingButtonToggle()->click();
        EXPECT_FALSE(m_defaults->boolValue(QStringLiteral("floatingButtonActivation"))) << c.name;
        EXPECT_EQ(positions(), c.expected) << c.name;
        EXPECT_EQ(dragged().contains(kScreenA), c.status != AppActivity::idle) << c.name;
        EXPECT_TRUE(dragged().contains(kScreenB)) << c.name;
        EXPECT_EQ(m_calls, c.calls) << c.name;
        // With the button off the picker is enabled and the button size slider disabled, busy or
        // not.
        EXPECT_TRUE(view.positionPicker()->isEnabled()) << c.name;
        EXPECT_FALSE(view.buttonSizeSlider()->isEnabled()) << c.name;

        m_calls.clear();
        view.floatingButtonToggle()->click();
        // Turning the button back on previews it only while idle, and the picker is disabled
        // again.
        EXPECT_EQ(m_calls, c.status == AppActivity::idle ? QStringList{"show button"} : QStringList{}) << c.name;
        EXPECT_FALSE(view.positionPicker()->isEnabled()) << c.name;
    }
}

TEST_F(FloatingRecordSettingsViewTest, AIToolsSwitchMovesTheCancelButtonOnlyDuringActivity)
{
    struct Case {
        bool from;
        AppActivity status;
        QStringList calls;
    };
    const Case cases[] = {
        {false, AppActivity::idle, {"remove cancel"}},
        {false, AppActivity::recording, {"remove cancel"}},
        {true, AppActivity::idle, {}},
        {true, AppActivity::recording, {"add cancel"}},
        {true, AppActivity::processing, {"add cancel"}},
    };
    for (const Case &c : cases) {
        m_status = c.status;
        m_defaults->setValue(QStringLiteral("floatingRecordShowAITools"), c.from);
        FloatingRecordSettingsView &view = makeView();
        EXPECT_EQ(view.buttonPreviewSection()->isEnabled(), c.from);
        m_calls.clear();
        view.showAIToolsToggle()->click();
        EXPECT_EQ(m_defaults->boolValue(QStringLiteral("floatingRecordShowAITools")), !c.from);
        EXPECT_EQ(view.buttonPreviewSection()->isEnabled(), !c.from);
        EXPECT_EQ(m_calls, c.calls) << c.from << " " << rawValue(c.status).toStdString();
    }
}

TEST_F(FloatingRecordSettingsViewTest, ControlsFollowTheirSettingsChangedElsewhere)
{
    FloatingRecordSettingsView &view = makeView();
    const bool timer = view.recordingTimerToggle()->isChecked();
    const bool aiTools = view.showAIToolsToggle()->isChecked();
    m_calls.clear();
    // These changes come from outside the panel; the controls pick them up after the event loop
    // runs, and no hook is called.
    m_defaults->setValue(OverlaySettings::showRecordingTimer, !timer);
    m_defaults->setValue(OverlaySettings::showAITools, !aiTools);
    m_defaults->setValue(OverlaySettings::buttonSize, 96);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.recordingTimerToggle()->isChecked(), !timer);
    EXPECT_EQ(view.showAIToolsToggle()->isChecked(), !aiTools);
    EXPECT_EQ(view.buttonPreviewSection()->isEnabled(), !aiTools);
    // A stored button size of 96 moves the slider to 96 / 8 = 12.
    EXPECT_EQ(view.buttonSizeSlider()->value() * 8, 96);
    EXPECT_TRUE(m_calls.isEmpty()); // following a setting previews nothing and moves no cancel button

    // The next click is the user's own.
    view.recordingTimerToggle()->click();
    // Clicking after the outside change flips the toggle back to the original value, so the
    // control had taken the new state.
    EXPECT_EQ(m_defaults->boolValue(OverlaySettings::showRecordingTimer), timer);
}

TEST_F(FloatingRecordSettingsViewTest, OnlyAnArrayOfTextsSelectsItems)
{
    const QString id = QStringLiteral("item-1");
    const std::pair<const char *, bool> cases[] = {
        {R"(["item-1"])", true},    {R"(["x","item-1"])", true}, {R"([])", false},           {R"(["item-10"])", false},
        {R"({"item-1":1})", false}, {"item-1", false},           {R"([1,"item-1"])", false}, {"", false},
    };
    FloatingRecordSettingsView &view = makeView();
    for (const auto &[stored, selected] : cases) {
        m_defaults->setValue(FloatingRecordViewModel::kSelectedItemIDsKey, QString::fromUtf8(stored));
        EXPECT_EQ(view.isItemSelected(id), selected) << stored;
    }
}

TEST_F(FloatingRecordSettingsViewTest, TickingAnItemTogglesItInTheStoredSelection)
{
    FloatingRecordSettingsView &view = makeView();
    const std::vector<PickerItemWrapper> items = view.selectableMenuItems();
    ASSERT_GE(items.size(), 2u);
    ASSERT_EQ(view.itemList()->count(), int(items.size()));
    const QString first = items[0].id;
    const QString second = items[1].id;
    // Stored twice: one untick takes both away.
    m_defaults->setValue(FloatingRecordViewModel::kSelectedItemIDsKey,
                         QStringLiteral(R"(["%1","%2","%1"])").arg(first, second));
    // settle() lets the list catch up with the changed default before its check states are read.
    settle();
    ASSERT_EQ(view.itemList()->item(0)->checkState(), Qt::Checked);
    // The id was stored twice, and one untick removes every copy, leaving only the second item.
    view.itemList()->item(0)->setCheckState(Qt::Unchecked);
    settle();
    EXPECT_EQ(m_menuModel->persistedIDs(), QStringList{second});
    EXPECT_EQ(view.itemList()->item(0)->checkState(), Qt::Unchecked);
    // Ticking again appends the id at the end of the stored list, while the list widget keeps the
    // item in its own row.
    view.itemList()->item(0)->setCheckState(Qt::Checked);
    settle();
    EXPECT_EQ(m_menuModel->persistedIDs(), (QStringList{second, first}));
    EXPECT_EQ(view.itemList()->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(view.itemList()->item(1)->checkState(), Qt::Checked);
}

} // namespace
