/*
 * Tests AppState's starting values, its change signals and the rules that tie its shortcut,
 * completion type and banner fields together. Each test owns a PersistenceController built with
 * true, used to create UserShortcut rows, and a fresh AppState. Signal counts come from QSignalSpy
 * and log lines from ShellTest. The banner test builds its own AppState and StatusBannerView
 * driven by a FakeClock, so time-outs are checked by advancing the clock rather than by waiting.
 */
#include "app/AppState.h"
#include "ShellTestSupport.h"
#include "app/services/StatusBannerBinding.h"
#include "core/store/PersistenceController.h"
#include "core/store/UserShortcut.h"
#include "core/system/AppStateRealtimeMirror.h"
#include "support/FakeClock.h"
#include "support/StatusBannerView.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Creates a row in the store's view context whose completion text may be absent, returned shared
// so AppState can hold it.
std::shared_ptr<UserShortcut> shortcutWithCompletion(PersistenceController &store, std::optional<QString> completion)
{
    auto row = store.viewContext().insertNewObject<UserShortcut>();
    row->setIntelligenceActionCompletionType(completion);
    return row;
}

class AppStateTest : public ::testing::Test {
protected:
    // store is declared before state, so it is built first and destroyed last, outliving any row
    // that state still holds.
    PersistenceController store{true};
    AppState state;
};

TEST_F(AppStateTest, StartsFromTheDocumentedValues)
{
    EXPECT_TRUE(state.internetAvailable());
    EXPECT_EQ(state.selectedContentViewTab(), ContentViewTab::main);
    EXPECT_FALSE(state.userIsHoveringContentView());
    EXPECT_FALSE(state.lastGloballyInitiatedRequestID());
    EXPECT_FALSE(state.currentlyActiveUserShortcut());
    EXPECT_FALSE(state.currentlyActiveIntelligenceActionCompletionType());
}

TEST_F(AppStateTest, MirroredSettersKeepTheRealtimeMirrorInStep)
{
    // Each setter call must show at once in the shared mirror; the tab's raw value labels a
    // failing iteration.
    for (const ContentViewTab tab : kAllContentViewTabs) {
        state.setSelectedContentViewTab(tab);
        EXPECT_EQ(AppStateRealtimeMirror::shared().selectedContentViewTab(), tab) << rawValue(tab).toStdString();
    }
    // The true, false, true sequence checks that the mirror follows changes in both directions,
    // not only the first write.
    for (const bool hovering : {true, false, true}) {
        state.setUserIsHoveringContentView(hovering);
        EXPECT_EQ(AppStateRealtimeMirror::shared().userIsHoveringContentView(), hovering);
    }
}

TEST_F(AppStateTest, SelectingTheShownTabAgainAnnouncesNothing)
{
    // Setting the same tab twice must emit the change signal once, so listeners hear only real
    // changes.
    QSignalSpy spy(&state, &AppState::selectedContentViewTabChanged);
    state.setSelectedContentViewTab(ContentViewTab::history);
    state.setSelectedContentViewTab(ContentViewTab::history);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(AppStateTest, ClearingTheActiveShortcutClearsTheFloatingButtonShortcutAndLogsBoth)
{
    state.setCurrentlyActiveUserShortcut(shortcutWithCompletion(store, QStringLiteral("paste")));
    state.setFloatingButtonMenuShortcut(shortcutWithCompletion(store, QStringLiteral("dialog")));
    const qsizetype before = ShellTest::logMessages().size();

    // Clearing the active shortcut also clears the floating-button shortcut, and each clear logs
    // its own nil line, the active one first.
    state.setCurrentlyActiveUserShortcut(nullptr);

    EXPECT_FALSE(state.floatingButtonMenuShortcut());
    const QStringList lines = ShellTest::logMessagesSince(before);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0), QStringLiteral("AppState.currentlyActiveUserShortcut: nil"));
    EXPECT_EQ(lines.at(1), QStringLiteral("AppState.floatingButtonMenuShortcut: nil"));
}

TEST_F(AppStateTest, SettingTheActiveShortcutKeepsTheFloatingButtonShortcut)
{
    auto floating = shortcutWithCompletion(store, QStringLiteral("dialog"));
    state.setFloatingButtonMenuShortcut(floating);
    state.setCurrentlyActiveUserShortcut(shortcutWithCompletion(store, QStringLiteral("paste")));
    // Only clearing cascades; setting a new active shortcut leaves the floating-button pick in
    // place.
    EXPECT_EQ(state.floatingButtonMenuShortcut(), floating);
}

TEST_F(AppStateTest, CompletionTypeComesFromTheFloatingButtonShortcutFirst)
{
    // hasFloating decides whether a floating row is created at all, so a floating row with no
    // completion text differs from having no floating row.
    struct Case {
        std::optional<QString> active;
        std::optional<QString> floating; // nullopt: no floating-button shortcut
        bool hasFloating;
        std::optional<IntelligenceActionCompletionType> expected;
    };
    // Third case: active paste and floating dialog give dialog because the floating row wins.
    // Fourth case: a floating row with no text gives none rather than falling back to the active
    // row's dialog.
    const Case cases[] = {
        {QStringLiteral("paste"), std::nullopt, false, IntelligenceActionCompletionType::paste},
        {QStringLiteral("dialog"), std::nullopt, false, IntelligenceActionCompletionType::dialog},
        {QStringLiteral("paste"), QStringLiteral("dialog"), true, IntelligenceActionCompletionType::dialog},
        {QStringLiteral("dialog"), std::nullopt, true, std::nullopt}, // floating row without a completion text
        {QStringLiteral("Paste"), std::nullopt, false, std::nullopt}, // raw values are exact
        {std::nullopt, std::nullopt, false, std::nullopt},
    };
    for (const Case &c : cases) {
        // Clearing first drops the floating shortcut left by the previous case, so each case
        // starts without one.
        state.setCurrentlyActiveUserShortcut(nullptr);
        state.setCurrentlyActiveUserShortcut(shortcutWithCompletion(store, c.active));
        if (c.hasFloating)
            state.setFloatingButtonMenuShortcut(shortcutWithCompletion(store, c.floating));
        EXPECT_EQ(state.currentlyActiveIntelligenceActionCompletionType(), c.expected)
            << c.active.value_or(QStringLiteral("none")).toStdString();
    }
}

TEST_F(AppStateTest, FloatingButtonMenuPicksNeedAnActiveShortcutAndLeaveItUnchanged)
{
    // Without an active shortcut nothing is set.
    QSignalSpy spy(&state, &AppState::floatingButtonMenuShortcutChanged);
    // Neither pick does anything without an active shortcut, not even emitting the change signal.
    state.activateRecordAndTranscribeShortcut();
    state.activateSessionShortcut(QStringLiteral("de"));
    EXPECT_FALSE(state.floatingButtonMenuShortcut());
    EXPECT_EQ(spy.count(), 0);

    auto active = shortcutWithCompletion(store, QStringLiteral("dialog"));
    active->setShortcutActionRawValue(QStringLiteral("recordAndTranscribe"));
    state.setCurrentlyActiveUserShortcut(active);

    // The record pick builds a new shortcut outside any context, distinct from the active row,
    // with the recordAndTranscribe action.
    state.activateRecordAndTranscribeShortcut();
    auto voice = state.floatingButtonMenuShortcut();
    ASSERT_TRUE(voice);
    EXPECT_NE(voice, active);
    EXPECT_EQ(voice->shortcutActionRawValue(), QStringLiteral("recordAndTranscribe"));
    EXPECT_EQ(voice->managedObjectContext(), nullptr);

    // A language code: an AI translation of the active shortcut, its completion kept.
    state.activateSessionShortcut(QStringLiteral("de"));
    auto session = state.floatingButtonMenuShortcut();
    ASSERT_TRUE(session);
    EXPECT_NE(session, voice);
    EXPECT_EQ(session->shortcutActionRawValue(), QStringLiteral("recordAndProcessWithAI"));
    EXPECT_EQ(session->intelligenceActionCategoryRawValue(), QStringLiteral("translation"));
    EXPECT_EQ(session->intelligenceActionCompletionType(), QStringLiteral("dialog"));
    EXPECT_EQ(session->managedObjectContext(), nullptr);
    // The picks never modify the active row itself; the spy counts one change for each of the two
    // picks.
    EXPECT_EQ(active->shortcutActionRawValue(), QStringLiteral("recordAndTranscribe"));
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(AppStateTest, ClearStatusBannerHidesTheBanner)
{
    state.setStatusBannerViewMessage(QStringLiteral("Saved"));
    state.setStatusBannerViewTimeoutSeconds(3.0);
    QSignalSpy spy(&state, &AppState::statusBannerChanged);
    // Clearing drops both message and time-out but emits statusBannerChanged only once.
    state.clearStatusBanner();
    EXPECT_FALSE(state.statusBannerViewMessage());
    EXPECT_FALSE(state.statusBannerViewTimeoutSeconds());
    EXPECT_EQ(spy.count(), 1);
}

// The message and its time-out are written one after the other: the banner times out in either order.
TEST_F(AppStateTest, ABannerTakesItsTimeOutWhateverOrderTheTwoAreWrittenIn)
{
    // clearedAtMs is the fake-clock time at which the message disappears; -1 means it is still
    // shown at 60000 ms.
    struct Case {
        const char *name;
        bool messageFirst;
        std::optional<double> timeout;
        qint64 clearedAtMs; // -1: still shown
    };
    const Case cases[] = {
        {"message, then time-out", true, 5.0, 5000},
        {"time-out, then message", false, 5.0, 5000},
        {"message, then no time-out", true, std::nullopt, -1},
    };
    for (const Case &c : cases) {
        AppState banners;
        FakeClock clock;
        std::unique_ptr<StatusBannerView> banner(
            StatusBannerBinding::makeBanner(banners, nullptr, clock.callLaterFunction()));
        if (c.messageFirst) {
            banners.setStatusBannerViewMessage(QStringLiteral("Too many logins"));
            banners.setStatusBannerViewTimeoutSeconds(c.timeout);
        } else {
            banners.setStatusBannerViewTimeoutSeconds(c.timeout);
            banners.setStatusBannerViewMessage(QStringLiteral("Too many logins"));
        }
        qint64 clearedAt = -1;
        // The listener is connected after both writes, so it records only the first later change
        // that leaves no message.
        QObject::connect(&banners, &AppState::statusBannerChanged, [&] {
            if (!banners.statusBannerViewMessage() && clearedAt < 0)
                clearedAt = clock.now;
        });
        EXPECT_TRUE(banners.isShowingBanner()) << c.name;
        // Advancing to 60000 ms passes the 5000 ms time-out; with no time-out the message must
        // last the whole minute.
        clock.advanceTo(60000);
        EXPECT_EQ(clearedAt, c.clearedAtMs) << c.name;
        EXPECT_EQ(banners.statusBannerViewMessage().has_value(), c.clearedAtMs < 0) << c.name;
    }
}

TEST_F(AppStateTest, EveryNetworkUpdateIsPublished)
{
    QSignalSpy spy(&state, &AppState::internetAvailableChanged);
    // Unlike the tab setter, an equal value still emits: three writes give three signals.
    state.setInternetAvailable(false);
    state.setInternetAvailable(false);
    state.setInternetAvailable(true);
    ASSERT_EQ(spy.count(), 3);
    EXPECT_TRUE(state.internetAvailable());
}

} // namespace
