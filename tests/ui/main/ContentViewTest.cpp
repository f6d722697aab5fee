/*
 * Tests the main window's content area: a sidebar of tab titles next to one pane per tab.
 * ContentViewTabTitles supplies the titles, the pane names and the sidebar width, and ContentView
 * keeps its selected tab in step with the sidebar row. Choosing a row emits
 * localSelectedTabChanged, while setSelectedTab, used by the application, changes the view without
 * emitting. A pane is either installed, built by a factory the first time its tab is shown, or,
 * for the report tab, made afresh on every visit. The fixture builds a view that starts on the
 * main tab.
 */
#include "ui/main/ContentView.h"
#include "ui/main/ContentViewTabTitles.h"
#include "ui/main/MainWindow.h"
#include "ui/main/SidebarView.h"

#include <QEnterEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

TEST(ContentViewTabTitlesTest, SidebarListsEightTabsWithTheirTitles)
{
    const QList<ContentViewTab> tabs = ContentViewTabTitles::sidebarTabs();
    // The report tab is reached by its own button, so the list has eight rows without it.
    ASSERT_EQ(tabs.size(), 8);
    EXPECT_FALSE(tabs.contains(ContentViewTab::sendreport));
    EXPECT_EQ(ContentViewTabTitles::title(ContentViewTab::main), QStringLiteral(u"\U0001F3E0 Main"));
    EXPECT_EQ(ContentViewTabTitles::title(ContentViewTab::floatingrecord), QStringLiteral(u"\u23FA\uFE0F Air Button"));
    EXPECT_EQ(ContentViewTabTitles::paneIdentity(ContentViewTab::floatingrecord),
              QStringLiteral("floating-record-settings-tab"));
}

TEST(ContentViewTabTitlesTest, SidebarWidthIsTheWidestTitlePlusPaddingAtMost300)
{
    // A one-letter title gives a width above 48 and below 80, so padding is added; a 400-letter
    // title is capped at 300.
    const int narrow = ContentViewTabTitles::sidebarWidthFor({QStringLiteral("A")});
    EXPECT_GT(narrow, 48);
    EXPECT_LT(narrow, 80);
    EXPECT_EQ(ContentViewTabTitles::sidebarWidthFor({QString(400, u'W')}), 300);
    EXPECT_GE(ContentViewTabTitles::sidebarWidth(), narrow);
    EXPECT_LE(ContentViewTabTitles::sidebarWidth(), 300);
}

class ContentViewTest : public ::testing::Test {
protected:
    ContentView view{ContentViewTab::main};
};

TEST_F(ContentViewTest, OpensOnItsInitialTabWithTheMinimumSize)
{
    EXPECT_EQ(view.localSelectedTab(), ContentViewTab::main);
    EXPECT_EQ(view.visiblePane()->objectName(), QStringLiteral("main-tab"));
    EXPECT_EQ(view.minimumSize(), QSize(864, 558));
    EXPECT_EQ(view.sidebar()->list()->count(), 8);
    EXPECT_EQ(view.sidebar()->width(), ContentViewTabTitles::sidebarWidth());

    // A window opened on the history tab selects sidebar row 6, the same row
    // setSelectedTab(history) selects below.
    MainWindow window(ContentViewTab::history);
    EXPECT_EQ(window.contentView()->localSelectedTab(), ContentViewTab::history);
    EXPECT_EQ(window.contentView()->sidebar()->list()->currentRow(), 6);
}

TEST_F(ContentViewTest, ChoosingARowShowsItsPaneAndReportsIt)
{
    QSignalSpy chosen(&view, &ContentView::localSelectedTabChanged);
    view.sidebar()->list()->setCurrentRow(5); // AI
    EXPECT_EQ(view.localSelectedTab(), ContentViewTab::ai);
    EXPECT_EQ(view.visiblePane()->objectName(), QStringLiteral("ai-tab"));
    // Exactly one signal, carrying the new tab.
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.first().first().value<ContentViewTab>(), ContentViewTab::ai);
}

TEST_F(ContentViewTest, FollowsTheApplicationsSelectionQuietly)
{
    QSignalSpy chosen(&view, &ContentView::localSelectedTabChanged);
    view.setSelectedTab(ContentViewTab::history);
    EXPECT_EQ(view.visiblePane()->objectName(), QStringLiteral("history-tab"));
    EXPECT_EQ(view.sidebar()->list()->currentRow(), 6);
    // No signal when the application makes the selection.
    EXPECT_EQ(chosen.count(), 0);
}

TEST_F(ContentViewTest, PanesAreKeptButTheReportIsMadeAfresh)
{
    auto *history = new QLabel(QStringLiteral("history pane")); // owned by the view
    view.setPane(ContentViewTab::history, history);
    int reports = 0;
    view.setSendReportFactory([&reports] {
        ++reports;
        return new QLabel(QStringLiteral("report")); // owned by the view
    });

    // The button, not a sidebar row, opens the report tab and calls the factory.
    view.sidebar()->reportProblemButton()->click();
    EXPECT_EQ(view.localSelectedTab(), ContentViewTab::sendreport);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(view.visiblePane()->objectName(), QStringLiteral("sendreport-tab"));

    view.setSelectedTab(ContentViewTab::history);
    EXPECT_EQ(view.visiblePane(), history);
    // Leaving the report tab drops its pane, so returning calls the factory again.
    EXPECT_EQ(view.pane(ContentViewTab::sendreport), nullptr);
    view.setSelectedTab(ContentViewTab::sendreport);
    EXPECT_EQ(reports, 2);
    view.setSelectedTab(ContentViewTab::history);
    // The installed history pane stays the same object throughout.
    EXPECT_EQ(view.pane(ContentViewTab::history), history); // the same pane, state kept
}

TEST_F(ContentViewTest, DeferredPanesAreBuiltOnceWhenTheirTabIsFirstShown)
{
    QMap<ContentViewTab, int> built;
    // Makes a factory that counts its calls and returns either a label or nullptr.
    const auto factory = [&built](ContentViewTab tab, bool empty) {
        return [&built, tab, empty]() -> QWidget * {
            ++built[tab];
            return empty ? nullptr : new QLabel(QStringLiteral("built")); // owned by the view
        };
    };
    // The main tab is visible now, so its factory runs at once.
    view.setPaneFactory(ContentViewTab::main, factory(ContentViewTab::main, false)); // shown now: built now
    view.setPaneFactory(ContentViewTab::history, factory(ContentViewTab::history, false));
    view.setPaneFactory(ContentViewTab::ai, factory(ContentViewTab::ai, true));
    view.setPaneFactory(ContentViewTab::about, factory(ContentViewTab::about, false));
    auto *files = new QLabel(QStringLiteral("installed")); // owned by the view
    view.setPaneFactory(ContentViewTab::files, factory(ContentViewTab::files, false));
    // After setPane the files factory is never called.
    view.setPane(ContentViewTab::files, files); // an installed pane wins over a pending one
    EXPECT_EQ(built, (QMap<ContentViewTab, int>{{ContentViewTab::main, 1}}));
    const auto *mainPane = qobject_cast<QLabel *>(view.visiblePane());
    ASSERT_NE(mainPane, nullptr);
    EXPECT_EQ(mainPane->text(), QStringLiteral("built"));

    struct Step {
        ContentViewTab tab;
        QString shown;
    };
    const Step steps[] = {
        {ContentViewTab::history, QStringLiteral("built")},
        {ContentViewTab::ai, QStringLiteral("AI")}, // nothing built: the placeholder stays
        {ContentViewTab::files, QStringLiteral("installed")},
        {ContentViewTab::history, QStringLiteral("built")},
        {ContentViewTab::ai, QStringLiteral("AI")},
    };
    QWidget *firstHistory = nullptr;
    for (const Step &step : steps) {
        view.setSelectedTab(step.tab);
        const auto *label = qobject_cast<QLabel *>(view.visiblePane());
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->text().contains(step.shown)) << label->text().toStdString();
        if (step.tab == ContentViewTab::history) {
            if (!firstHistory)
                firstHistory = view.visiblePane();
            // The history pane is built once and reused on every visit.
            EXPECT_EQ(view.visiblePane(), firstHistory);
        }
    }
    // Each factory that ran did so once; the files and about factories never ran.
    EXPECT_EQ(built, (QMap<ContentViewTab, int>{
                         {ContentViewTab::main, 1}, {ContentViewTab::history, 1}, {ContentViewTab::ai, 1}}));
}

TEST_F(ContentViewTest, CheckForUpdateIsOnlyOnTheAboutTab)
{
    // Shown, so isVisible reflects the button on each tab; it is visible only on about.
    view.show();
    for (const ContentViewTab tab : kAllContentViewTabs) {
        view.setSelectedTab(tab);
        EXPECT_EQ(view.checkForUpdateButton()->isVisible(), tab == ContentViewTab::about)
            << rawValue(tab).toStdString();
    }
    QSignalSpy requested(&view, &ContentView::checkForUpdateRequested);
    view.setSelectedTab(ContentViewTab::about);
    view.checkForUpdateButton()->click();
    EXPECT_EQ(requested.count(), 1);
}

TEST_F(ContentViewTest, ReportsThePointerEnteringAndLeaving)
{
    QSignalSpy hovering(&view, &ContentView::hoveringChanged);
    // Enter followed by leave gives two signals, true and then false.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&view, &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&view, &leave);
    ASSERT_EQ(hovering.count(), 2);
    EXPECT_TRUE(hovering.at(0).first().toBool());
    EXPECT_FALSE(hovering.at(1).first().toBool());
}

} // namespace
