/*
 * Tests the AI settings pane against the persistence store supplied by AIWindowTest. Each fixture
 * builds a model manager that knows two completion models, a settings store and a view model, all
 * on the standard defaults, and then a pane bound to the store's view context. Results are read
 * back through a second controller opened on the store file. Table-driven tests call SetUp and
 * TearDown themselves once per case, so each case starts from a fresh store. The cases cover the
 * trailing blank preset, drag reordering, the shortcut notice, the complete-preset count, the
 * at-cursor setting, pruning of translation languages and the fitted size of the notice text.
 */
#include "ui/ai/IntelligenceView.h"

#include "ai/IntelligenceManager.h"
#include "ui/ai/AIWindowTestSupport.h"
#include "ui/ai/IntelligencePaneUpkeep.h"
#include "ui/ai/IntelligencePresetView.h"

#include "core/AppStorageStore.h"
#include "core/LocalizedLanguage.h"
#include "core/store/ManagedObjectContext.h"
#include "core/store/UserShortcut.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// Seed for one preset row passed to addPreset. An absent title, prompt or model is left unset,
// which is distinct from an empty string: the complete-count cases use an empty prompt QString()
// as a separate case.
struct PresetSeed {
    qint16 order;
    std::optional<QString> title;
    std::optional<QString> prompt;
    std::optional<QString> model;
};

// Builds a model entry that offers only the "completion" feature. The id is optional, so an entry
// can have a name without a model id.
AIModelItem modelItem(const QString &name, const std::optional<QString> &id)
{
    AIModelItem item;
    item.name = name;
    item.model = id;
    item.features = {QStringLiteral("completion")};
    return item;
}

// Raw shortcut action that the notice tests treat as the AI shortcut. Other values such as
// "transcribe", or an absent action, leave the notice showing.
const QString kAIAction = QStringLiteral("recordAndProcessWithAI");

} // namespace

class IntelligenceViewTest : public AIWindowTest {
protected:
    void SetUp() override
    {
        // A table of cases sets up once per case: what hangs on the old store goes first.
        pane.reset();
        catalogue.reset();
        AIWindowTest::SetUp();
        // The manager gets a provider that returns no value and a callback that calls done at
        // once, so none of its work waits. Its list directory is the fixture's temporary
        // directory.
        manager = std::make_unique<IntelligenceManager>(
            [] { return std::optional<QString>(); }, [](const QString &, bool, std::function<void()> done) { done(); },
            IntelligenceManager::Configuration{listDir.path(), std::chrono::seconds(1), QString()});
        // Two models are known by default. The first one's id, "model-first", is the model a newly
        // added blank preset is expected to get.
        manager->setAIModelItems({modelItem(QStringLiteral("First"), QStringLiteral("model-first")),
                                  modelItem(QStringLiteral("Second"), QStringLiteral("model-second"))});
        appStorage = std::make_unique<AppStorageStore>(UserDefaults::standard());
        // The settings store and the view model both read UserDefaults::standard(). Tests that
        // write straight to those defaults therefore reach the pane.
        catalogue = std::make_unique<IntelligenceViewModel>(persistence->viewContext(), UserDefaults::standard());
    }
    // The pane is released before the view model because the pane's context holds a reference to
    // the view model.
    void TearDown() override
    {
        pane.reset();
        catalogue.reset();
    }

    // Replaces any earlier pane, so a returned reference stays valid only until the next makePane
    // or TearDown.
    IntelligenceView &makePane()
    {
        pane = std::make_unique<IntelligenceView>(
            IntelligencePaneContext{persistence->viewContext(), *manager, *appStorage, *catalogue});
        return *pane;
    }

    // Inserts a shortcut with a fresh UUID and the given raw action, which may be absent, then
    // saves at once so the pane can observe it. The assertion expects save() to return a false
    // value. Because ASSERT_FALSE sits inside a void helper, a failure leaves only this helper,
    // not the calling test.
    void addShortcut(const std::optional<QString> &action)
    {
        auto shortcut = persistence->viewContext().insertNewObject<UserShortcut>();
        shortcut->setUuid(QUuid::createUuid());
        shortcut->setShortcutActionRawValue(action);
        ASSERT_FALSE(persistence->viewContext().save());
    }

    // Title (or "<blank>") and order of every preset as a new connection to the file reads them, by order.
    QStringList storedPresets()
    {
        // A controller of its own on storePath, so the result reflects what that new connection
        // reads from the file rather than the pane's view context.
        PersistenceController reader(storePath);
        FetchRequest request = IntelligencePreset::fetchRequest();
        request.sortDescriptors.push_back(SortDescriptor{QStringLiteral("order"), true});
        // std::get throws if fetch returned its other alternative, and the throw fails the test.
        auto rows = std::get<std::vector<std::shared_ptr<IntelligencePreset>>>(
            reader.viewContext().fetch<IntelligencePreset>(request));
        QStringList result;
        for (const auto &row : rows)
            result.append(row->title().value_or(QStringLiteral("<blank>")) + u'@' + QString::number(row->order()));
        return result;
    }

    QTemporaryDir listDir;
    std::unique_ptr<IntelligenceManager> manager;
    std::unique_ptr<AppStorageStore> appStorage;
    std::unique_ptr<IntelligenceViewModel> catalogue;
    std::unique_ptr<IntelligenceView> pane;
};

TEST_F(IntelligenceViewTest, ShowingThePaneKeepsExactlyOneBlankPresetLast)
{
    const qint16 max = std::numeric_limits<qint16>::max();
    const QString t = QStringLiteral("T");
    const QString p = QStringLiteral("P");
    const QString m = QStringLiteral("M");
    struct Case {
        const char *name;
        std::vector<PresetSeed> seeds;
        bool modelsKnown;
        QStringList expected;
        QString lastModel; // of the last preset
    };
    const std::vector<Case> cases{
        {"an empty store gets a blank preset at 0 with the first model",
         {},
         true,
         {QStringLiteral("<blank>@0")},
         QStringLiteral("model-first")},
        {"orders 0, 1, 5 give the blank preset 6",
         {{0, QStringLiteral("A"), p, m}, {1, QStringLiteral("B"), p, m}, {5, QStringLiteral("C"), p, m}},
         true,
         {QStringLiteral("A@0"), QStringLiteral("B@1"), QStringLiteral("C@5"), QStringLiteral("<blank>@6")},
         QStringLiteral("model-first")},
        {"a blank preset with a model is kept and none added",
         {{0, QStringLiteral("A"), p, m}, {3, std::nullopt, std::nullopt, QStringLiteral("any")}},
         true,
         {QStringLiteral("A@0"), QStringLiteral("<blank>@3")},
         QStringLiteral("any")},
        {"a preset with only a prompt is not blank",
         {{2, std::nullopt, p, std::nullopt}},
         true,
         {QStringLiteral("<blank>@2"), QStringLiteral("<blank>@3")},
         QStringLiteral("model-first")},
        {"with no model known the blank preset has an empty model",
         {{0, t, p, m}},
         false,
         {QStringLiteral("T@0"), QStringLiteral("<blank>@1")},
         QString()},
        {"at the last order the presets are numbered from 0 first",
         {{4, QStringLiteral("A"), p, m}, {max, QStringLiteral("B"), p, m}},
         true,
         {QStringLiteral("A@0"), QStringLiteral("B@1"), QStringLiteral("<blank>@2")},
         QStringLiteral("model-first")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs in a fresh store and has its own TearDown at the end of the loop body.
        SetUp();
        if (!c.modelsKnown)
            manager->setAIModelItems({});
        for (const PresetSeed &seed : c.seeds)
            addPreset(seed.order, seed.title, seed.prompt, seed.model);
        // The launch keeps the same blank preset without building the pane, and the pane then adds none.
        IntelligencePaneUpkeep::addNewPresetIfNeeded(persistence->viewContext(), manager->aiModelItems());
        EXPECT_EQ(storedPresets(), c.expected);
        IntelligenceView &view = makePane();
        view.show();
        // Showing the pane after upkeep must leave the stored list unchanged.
        EXPECT_EQ(storedPresets(), c.expected);
        const auto presets = view.intelligencePresets();
        ASSERT_EQ(int(presets.size()), c.expected.size());
        // The last preset in the pane's list is the blank one, with its model and a UUID set.
        EXPECT_EQ(presets.back()->model().value_or(QString()), c.lastModel);
        EXPECT_TRUE(presets.back()->uuid().has_value());
        // A second showing adds nothing.
        view.hide();
        view.show();
        EXPECT_EQ(storedPresets(), c.expected);
        // One editor per stored preset, with no duplicate after the second showing.
        EXPECT_EQ(view.presetViews().size(), c.expected.size());
        TearDown();
    }
}

TEST_F(IntelligenceViewTest, DraggingRenumbersThePresetsAndSavesThem)
{
    struct Case {
        const char *name;
        std::vector<qint16> orders;
        QList<int> source;
        int destination;
        QStringList expected;
    };
    // Destinations are insertion indexes counted before the moved rows are removed. In the second
    // case, moving index 0 to 4 puts A after D. In the third case, B and D go to the top and keep
    // their relative order.
    const std::vector<Case> cases{
        {"the third of four to the top",
         {0, 1, 2, 3},
         {2},
         0,
         {QStringLiteral("C@0"), QStringLiteral("A@1"), QStringLiteral("B@2"), QStringLiteral("D@3")}},
        {"the first to the end",
         {0, 1, 2, 3},
         {0},
         4,
         {QStringLiteral("B@0"), QStringLiteral("C@1"), QStringLiteral("D@2"), QStringLiteral("A@3")}},
        {"two apart to the top keep their sequence",
         {0, 1, 2, 3},
         {1, 3},
         0,
         {QStringLiteral("B@0"), QStringLiteral("D@1"), QStringLiteral("A@2"), QStringLiteral("C@3")}},
        {"orders with gaps are closed up",
         {2, 7, 7, 40},
         {3},
         1,
         {QStringLiteral("A@0"), QStringLiteral("D@1"), QStringLiteral("B@2"), QStringLiteral("C@3")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // An AI shortcut is present, which keeps the preset list enabled as in the notice test.
        addShortcut(kAIAction);
        char title = 'A';
        for (const qint16 order : c.orders)
            addPreset(order, QString(QChar(title++)), QStringLiteral("P"), QStringLiteral("M"));
        // The blank preset is added on showing; the moves here leave it out by not showing the pane.
        IntelligenceView &view = makePane();
        // The stored rows are compared right after the move, with no wait, so this test expects
        // the renumbered orders to be saved synchronously.
        view.mover(c.source, c.destination);
        EXPECT_EQ(storedPresets(), c.expected);
        QStringList shown;
        for (IntelligencePresetView *editor : view.presetViews())
            shown.append(editor->titleEditor()->toPlainText());
        QStringList expectedTitles;
        // Strips "@order" from each expected entry so the titles shown in the editors can be
        // compared in the same sequence.
        for (const QString &entry : c.expected)
            expectedTitles.append(entry.section(u'@', 0, 0));
        EXPECT_EQ(shown, expectedTitles);
        TearDown();
    }
}

TEST_F(IntelligenceViewTest, AHandleDraggedAboveTheFirstRowMovesItsPresetToTheTop)
{
    addShortcut(kAIAction);
    for (const char *title : {"A", "B", "C"})
        addPreset(qint16(title[0] - 'A'), QString::fromLatin1(title), QStringLiteral("P"), QStringLiteral("M"));
    IntelligenceView &view = makePane();
    view.resize(700, 1400);
    view.show();
    // Waits until the window is exposed so the handles have laid-out geometry to map mouse points
    // against.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QList<QLabel *> handles = view.dragHandles();
    // Four handles: the three seeded presets plus the blank one added when the pane is shown.
    ASSERT_EQ(handles.size(), 4); // with the blank preset last
    QLabel *third = handles.at(2);
    QTest::mousePress(third, Qt::LeftButton, {}, QPoint(2, 2));
    // Maps the first handle's top-left into the third handle's coordinates and moves 4 pixels
    // higher, which gives a release point just above the first row.
    const QPoint aboveFirst = third->mapFrom(&view, handles.at(0)->mapTo(&view, QPoint(2, 0))) - QPoint(0, 4);
    QTest::mouseRelease(third, Qt::LeftButton, {}, aboveFirst);
    // Waits up to 5 seconds for the dropped row to be saved. The blank preset stays last,
    // renumbered to 3.
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedPresets().first() == QStringLiteral("C@0"); }, 5000));
    EXPECT_EQ(storedPresets(), (QStringList{QStringLiteral("C@0"), QStringLiteral("A@1"), QStringLiteral("B@2"),
                                            QStringLiteral("<blank>@3")}));
}

TEST_F(IntelligenceViewTest, TheNoticeAndTheDisabledListFollowTheShortcutsLive)
{
    struct Case {
        const char *name;
        std::vector<std::optional<QString>> actions;
        bool hasAIShortcut;
    };
    const std::vector<Case> cases{
        {"no shortcut", {}, false},
        {"only other actions and an absent one", {QStringLiteral("transcribe"), std::nullopt}, false},
        {"one AI shortcut among others", {QStringLiteral("transcribe"), kAIAction}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (const auto &action : c.actions)
            addShortcut(action);
        IntelligenceView &view = makePane();
        view.show();
        // The notice is shown and the list and its editors are disabled exactly when no AI
        // shortcut exists.
        EXPECT_EQ(view.hasAIShortcut(), c.hasAIShortcut);
        EXPECT_EQ(view.hotkeyNotice()->isVisible(), !c.hasAIShortcut);
        EXPECT_EQ(view.presetList()->isEnabled(), c.hasAIShortcut);
        EXPECT_EQ(view.presetViews().first()->titleEditor()->isEnabled(), c.hasAIShortcut);
        // Adding an AI shortcut elsewhere lifts the notice without a new pane.
        addShortcut(kAIAction);
        // Polls because the pane learns of the saved shortcut through the store rather than
        // through a direct call.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view.hotkeyNotice()->isVisible(); }, 5000));
        EXPECT_TRUE(view.presetList()->isEnabled());
        TearDown();
    }
}

TEST_F(IntelligenceViewTest, ChangingTheLastAIShortcutToAnotherActionBringsTheNoticeBack)
{
    addShortcut(kAIAction);
    IntelligenceView &view = makePane();
    view.show();
    ASSERT_FALSE(view.hotkeyNotice()->isVisible());
    // The fetch returns the single shortcut added above.
    auto rows = std::get<std::vector<std::shared_ptr<UserShortcut>>>(persistence->viewContext().fetch<UserShortcut>());
    // The object is changed in the view context without saving, and the notice is still expected
    // to come back within the wait.
    rows.front()->setShortcutActionRawValue(QStringLiteral("transcribe"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.hotkeyNotice()->isVisible(); }, 5000));
    EXPECT_FALSE(view.presetList()->isEnabled());
}

TEST_F(IntelligenceViewTest, TextsArePlainAndSpellAI)
{
    IntelligenceView &view = makePane();
    for (const QString &text : {view.hotkeyNotice()->text(), view.atCursorToggle()->text()}) {
        SCOPED_TRACE(text.toStdString());
        // Checks for the capital letters "AI" and rejects "Al " spelled with a lowercase l.
        EXPECT_TRUE(text.contains(QStringLiteral("AI")));
        EXPECT_FALSE(text.contains(QStringLiteral("Al ")));
    }
    // Plain text format keeps these labels from interpreting any markup in their strings.
    EXPECT_EQ(view.hotkeyNotice()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view.customTitleLabel()->textFormat(), Qt::PlainText);
}

TEST_F(IntelligenceViewTest, CustomCountsOnlyCompletePresets)
{
    struct Case {
        const char *name;
        std::vector<PresetSeed> seeds;
        int complete;
    };
    const QString t = QStringLiteral("T");
    const QString p = QStringLiteral("P");
    const QString m = QStringLiteral("M");
    const std::vector<Case> cases{
        {"none", {}, 0},
        {"complete ones", {{0, t, p, m}, {1, t, p, m}}, 2},
        {"missing a model, a prompt or a title",
         {{0, t, p, std::nullopt}, {1, t, QString(), m}, {2, std::nullopt, p, m}, {3, t, p, m}},
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (const PresetSeed &seed : c.seeds)
            addPreset(seed.order, seed.title, seed.prompt, seed.model);
        IntelligenceView &view = makePane();
        view.show();
        EXPECT_EQ(view.customTitleLabel()->text(), QStringLiteral("Custom (%1)").arg(c.complete));
        TearDown();
    }
}

TEST_F(IntelligenceViewTest, FillingTheBlankPresetCountsItAndAddsAnotherBlank)
{
    IntelligenceView &view = makePane();
    view.show();
    ASSERT_EQ(view.customTitleLabel()->text(), QStringLiteral("Custom (0)"));
    // In an empty store the only editor is the blank preset that showing added at order 0, with
    // the first model.
    IntelligencePresetView *editor = view.presetViews().first();
    editor->titleEditor()->setPlainText(QStringLiteral("Pirate"));
    editor->promptEditor()->setPlainText(QStringLiteral("Talk like a pirate."));
    QEvent leave(QEvent::Leave);
    // A Leave event on the pane is what raises the save trigger, as the next test shows; the save
    // and the new blank row follow from it.
    QCoreApplication::sendEvent(&view, &leave);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.customTitleLabel()->text() == QStringLiteral("Custom (1)"); }, 5000));
    // The filled preset keeps order 0, and a fresh blank preset is added after it at 1.
    EXPECT_EQ(storedPresets(), (QStringList{QStringLiteral("Pirate@0"), QStringLiteral("<blank>@1")}));
}

TEST_F(IntelligenceViewTest, EachPointerExitRaisesTheSaveTriggerOnce)
{
    IntelligenceView &view = makePane();
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    // Enter never changes the counter. Each Leave adds one, including two Leave events in a row (2
    // then 3).
    const std::vector<std::pair<QEvent *, int>> steps{{&enter, 0}, {&leave, 1}, {&enter, 1}, {&leave, 2}, {&leave, 3}};
    for (const auto &[event, expected] : steps) {
        QCoreApplication::sendEvent(&view, event);
        EXPECT_EQ(view.saveTrigger(), expected);
    }
}

TEST_F(IntelligenceViewTest, TheToggleAndItsSettingFollowEachOther)
{
    const QString key = QStringLiteral("showAIResultsViewAtCursorPosition");
    IntelligenceView &view = makePane();
    // The toggle starts unchecked while the key is unset in a fresh fixture.
    EXPECT_FALSE(view.atCursorToggle()->isChecked());
    view.atCursorToggle()->click();
    EXPECT_TRUE(UserDefaults::standard().boolValue(key));
    UserDefaults::standard().setValue(key, false);
    // The defaults are written directly, not through the toggle, and the toggle is polled until it
    // follows them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.atCursorToggle()->isChecked(); }, 5000));
    EXPECT_FALSE(UserDefaults::standard().boolValue(key));
}

TEST_F(IntelligenceViewTest, TranslationLanguagesWithAnEmptyCodeArePruned)
{
    const QString key = QString::fromLatin1(IntelligenceViewModel::kAiLocalizedTranslationLanguages);
    const auto language = [](const QString &code, const QString &name) {
        return LocalizedLanguage{code, name, name, name};
    };
    const LocalizedLanguage german = language(QStringLiteral("de"), QStringLiteral("German"));
    const LocalizedLanguage french = language(QStringLiteral("fr"), QStringLiteral("French"));
    const LocalizedLanguage empty = language(QString(), QStringLiteral("Nothing"));
    struct Case {
        const char *name;
        QList<LocalizedLanguage> written;
        QList<LocalizedLanguage> expected;
    };
    const std::vector<Case> cases{
        {"an empty code among others", {german, empty, french}, {german, french}},
        {"only empty codes", {empty, empty}, {}},
        {"nothing to remove", {french, german}, {french, german}},
    };
    // One pane serves all three cases, so it must prune every later write, not only the list
    // present when it was built.
    IntelligenceView &view = makePane();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults::standard().setList(key, c.written);
        // Lets the pane handle the change to the defaults before the stored list is read back.
        QCoreApplication::processEvents();
        const auto stored = UserDefaults::standard().list<LocalizedLanguage>(key);
        QStringList codes;
        for (const LocalizedLanguage &entry : stored)
            codes.append(entry.code);
        QStringList expectedCodes;
        for (const LocalizedLanguage &entry : c.expected)
            expectedCodes.append(entry.code);
        // Only codes are compared; the order of the entries that remain is kept, as "nothing to
        // remove" keeps French before German.
        EXPECT_EQ(codes, expectedCodes);
    }
    (void)view;
}

TEST_F(IntelligenceViewTest, TheLaunchPrunesTranslationLanguagesStoredBeforeAnyPane)
{
    const QString key = QString::fromLatin1(IntelligenceViewModel::kAiLocalizedTranslationLanguages);
    const LocalizedLanguage german{QStringLiteral("de"), QStringLiteral("German"), QStringLiteral("German"),
                                   QStringLiteral("German")};
    const LocalizedLanguage empty{QString(), QStringLiteral("Nothing"), QStringLiteral("Nothing"),
                                  QStringLiteral("Nothing")};
    UserDefaults::standard().setList(key, QList<LocalizedLanguage>{empty, german});
    // Launch upkeep prunes without any pane, so a stale entry is removed even if the settings pane
    // is never opened.
    IntelligencePaneUpkeep::pruneTranslationLanguages(UserDefaults::standard());
    const auto stored = UserDefaults::standard().list<LocalizedLanguage>(key);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().code, german.code);
}

TEST(IntelligenceNoticeFitTest, TheNoticeShrinksToFitDownToHalfItsSize)
{
    QFont font;
    font.setPointSizeF(12);
    font.setBold(true);
    const QString text =
        QStringLiteral("The AI hotkey is not set. Assign a hotkey for the AI action to use this feature.");
    // Rounded up so that fullWidth + 10 surely holds the text at 12 points.
    const int fullWidth = int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
    struct Case {
        const char *name;
        int width;
        qreal atLeast;
        qreal atMost;
    };
    // Sizes are expected in points. At 90% of the full width the result lies below 12 but not
    // under 9. At 10 pixels it stops at 6, half of the 12-point font.
    const std::vector<Case> cases{
        {"room enough keeps the size", fullWidth + 10, 12, 12},
        {"a little short shrinks a little", fullWidth * 9 / 10, 9, 11.5},
        {"far too short stops at half", 10, 6, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qreal size = IntelligenceView::fittedPointSize(font, text, c.width);
        EXPECT_GE(size, c.atLeast);
        EXPECT_LE(size, c.atMost);
        QFont sized = font;
        sized.setPointSizeF(size);
        // At the 6-point floor the text need not fit the width (10 pixels cannot hold it), so the
        // fit is checked only above it.
        if (size > 6) {
            EXPECT_LE(QFontMetricsF(sized).horizontalAdvance(text), c.width);
        }
    }
}
