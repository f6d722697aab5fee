/*
 * Tests the preset editor inside the intelligence pane. It checks which models the editor's menu
 * offers, how typed text and model choices reach the SQLite store, and when removing a preset
 * deletes it or only empties it. The fixture builds an IntelligenceManager with a fixed model
 * list, and makePane assembles the pane over the shared store. storedRows reopens the store file
 * through a separate connection, so each check sees only what was really written. Several tests
 * rely on the pane keeping one blank preset at the end.
 */
#include "ui/ai/IntelligencePresetView.h"

#include "ai/AIItemIds.h"
#include "ai/IntelligenceManager.h"
#include "ui/ai/AIWindowTestSupport.h"
#include "ui/ai/IntelligenceView.h"

#include "core/AppConstants.h"
#include "core/AppStorageStore.h"
#include "core/store/ManagedObjectContext.h"
#include "core/store/UserShortcut.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// languages defaults to nullopt, which the filter test expects to match any user language.
AIModelItem model(const QString &name, const std::optional<QString> &id, const QStringList &features,
                  const std::optional<QStringList> &languages = std::nullopt)
{
    AIModelItem item;
    item.name = name;
    item.model = id;
    item.features = features;
    item.languages = languages;
    return item;
}

const QStringList kCompletion{QStringLiteral("completion")};

// Returns a default-constructed language when the code is not in the app's list.
LocalizedLanguage byCode(const QString &code)
{
    for (const LocalizedLanguage &language : AppConstants::languages()) {
        if (language.code == code)
            return language;
    }
    return {};
}

class IntelligencePresetViewTest : public AIWindowTest {
protected:
    void SetUp() override
    {
        AIWindowTest::SetUp();
        // Both callables answer at once (the second calls done immediately), so nothing here waits
        // on them. The model list lives in a per-fixture temporary directory.
        manager = std::make_unique<IntelligenceManager>(
            [] { return std::optional<QString>(); }, [](const QString &, bool, std::function<void()> done) { done(); },
            IntelligenceManager::Configuration{listDir.path(), std::chrono::seconds(1), QString()});
        // Only the first model has the completion feature. It is therefore the only one offered,
        // and the model a new blank preset receives.
        manager->setAIModelItems(
            {model(QStringLiteral("Emulator Standard"), QStringLiteral("emulator-standard"), kCompletion),
             model(QStringLiteral("Emulator Fast"), QStringLiteral("emulator-fast"), {})});
        store = std::make_unique<AppStorageStore>(UserDefaults::standard());
    }
    void TearDown() override
    {
        // The pane holds references to the catalogue, store and manager, so it is destroyed first,
        // then the catalogue. The rest go with the fixture.
        pane.reset();
        catalogue.reset();
    }

    IntelligenceView &makePane()
    {
        // The pane lets presets be edited only while a shortcut runs voice to text with an AI action.
        auto shortcut = persistence->viewContext().insertNewObject<UserShortcut>();
        shortcut->setShortcutActionRawValue(QStringLiteral("recordAndProcessWithAI"));
        EXPECT_FALSE(persistence->viewContext().save());
        catalogue = std::make_unique<IntelligenceViewModel>(persistence->viewContext(), UserDefaults::standard());
        // The context carries references, so the catalogue, manager and store must outlive the
        // pane.
        pane = std::make_unique<IntelligenceView>(
            IntelligencePaneContext{persistence->viewContext(), *manager, *store, *catalogue});
        return *pane;
    }

    // The rows as a fresh store connection reads them: what really reached Persistence.sqlite.
    std::vector<std::shared_ptr<IntelligencePreset>> storedRows()
    {
        // Each call opens a new connection on the same file and replaces the one from the previous
        // call.
        fresh = std::make_unique<PersistenceController>(storePath);
        FetchRequest request = IntelligencePreset::fetchRequest();
        request.sortDescriptors.push_back(SortDescriptor{QStringLiteral("order"), true});
        auto rows = fresh->viewContext().fetch<IntelligencePreset>(request);
        // std::get throws bad_variant_access if the fetch returned its other alternative, which
        // fails the test.
        return std::get<std::vector<std::shared_ptr<IntelligencePreset>>>(rows);
    }

    QTemporaryDir listDir;
    std::unique_ptr<IntelligenceManager> manager;
    std::unique_ptr<AppStorageStore> store;
    std::unique_ptr<IntelligenceViewModel> catalogue;
    std::unique_ptr<IntelligenceView> pane;
    std::unique_ptr<PersistenceController> fresh;
};

TEST(IntelligencePresetModelFilterTest, OnlyCompletionModelsForTheUsersLanguagesAreOffered)
{
    const QList<AIModelItem> models{
        model(QStringLiteral("Standard"), QStringLiteral("s"), kCompletion),
        model(QStringLiteral("Fast"), QStringLiteral("f"), {QStringLiteral("transcription")}),
        model(QStringLiteral("German"), QStringLiteral("g"), kCompletion, QStringList{QStringLiteral("de")}),
        model(QStringLiteral("Any"), QStringLiteral("a"), kCompletion, QStringList{}),
        model(QStringLiteral("No features"), QStringLiteral("n"), {}),
    };
    const auto names = [](const QList<AIModelItem> &items) {
        QStringList result;
        for (const AIModelItem &item : items)
            result.append(item.name);
        return result;
    };
    // With English only, Standard and Any are offered: both have completion and no language limit,
    // whether nullopt or an empty list. German is limited to de, Fast has only transcription, and
    // No features has none. Adding German to the user's languages adds that model in its list
    // position.
    EXPECT_EQ(names(IntelligencePresetView::offeredModels(models, {byCode(QStringLiteral("en"))})),
              (QStringList{QStringLiteral("Standard"), QStringLiteral("Any")}));
    EXPECT_EQ(names(IntelligencePresetView::offeredModels(
                  models, {byCode(QStringLiteral("en")), byCode(QStringLiteral("de"))})),
              (QStringList{QStringLiteral("Standard"), QStringLiteral("German"), QStringLiteral("Any")}));
    // No models and no languages give an empty list.
    EXPECT_TRUE(IntelligencePresetView::offeredModels({}, {}).isEmpty());
}

TEST_F(IntelligencePresetViewTest, ThePaneKeepsOneBlankPresetWithTheFirstModel)
{
    IntelligenceView &view = makePane();
    view.show();
    // Showing the pane over an empty store creates the blank preset, with order 0, a uuid and the
    // first offered model's id.
    auto rows = storedRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front()->order(), 0);
    EXPECT_TRUE(rows.front()->uuid().has_value());
    EXPECT_EQ(rows.front()->model(), QStringLiteral("emulator-standard"));
    ASSERT_EQ(view.presetViews().size(), 1);
    EXPECT_EQ(view.presetViews().first()->modelMenuButton()->text(), QStringLiteral("Emulator Standard"));
    // The last (blank) preset cannot be removed.
    EXPECT_FALSE(view.presetViews().first()->removeButton()->isEnabled());
    // A blank preset already exists, so asking again adds no row.
    view.addNewPresetIfNeeded();
    EXPECT_EQ(storedRows().size(), 1u);
}

TEST_F(IntelligencePresetViewTest, TypedTitleAndPromptReachTheStoreWhenThePointerLeavesAndTheModelAtOnce)
{
    IntelligenceView &view = makePane();
    view.show();
    ASSERT_EQ(view.presetViews().size(), 1);
    IntelligencePresetView *editor = view.presetViews().first();
    editor->titleEditor()->setPlainText(QStringLiteral("Pirate"));
    editor->promptEditor()->setPlainText(QStringLiteral("Talk like a pirate."));
    EXPECT_FALSE(storedRows().front()->title().has_value()); // typing writes nothing by itself

    // Choosing a model writes it at once; "Emulator Fast" lacks completion and is not offered.
    ASSERT_EQ(editor->offeredModels().size(), 1);
    // The model list is replaced after the editor was built. offeredModels() is read again at the
    // call, so last() is Emulator Other.
    manager->setAIModelItems(
        {model(QStringLiteral("Emulator Standard"), QStringLiteral("emulator-standard"), kCompletion),
         model(QStringLiteral("Emulator Other"), QStringLiteral("emulator-other"), kCompletion)});
    editor->chooseModel(editor->offeredModels().last());
    EXPECT_EQ(storedRows().front()->model(), QStringLiteral("emulator-other"));
    EXPECT_EQ(editor->modelMenuButton()->text(), QStringLiteral("Emulator Other"));

    // A Leave event on the pane writes the typed fields. processEvents lets the queued follow-up
    // add the next blank preset.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&view, &leave);
    QCoreApplication::processEvents();
    auto rows = storedRows();
    ASSERT_EQ(rows.size(), 2u); // a new blank preset follows the filled one
    EXPECT_EQ(rows.front()->title(), QStringLiteral("Pirate"));
    EXPECT_EQ(rows.front()->prompt(), QStringLiteral("Talk like a pirate."));
    EXPECT_EQ(rows.back()->order(), 1);
    EXPECT_FALSE(rows.back()->title().has_value());
    // The catalogue has it as an item.
    ASSERT_EQ(catalogue->filteredIntelligencePresets().size(), 1u);
    EXPECT_EQ(catalogue->filteredIntelligencePresets().front()->title(), QStringLiteral("Pirate"));
    // The editor list is rebuilt on a later event turn, hence another processEvents before
    // counting two editors.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.presetViews().size(), 2);
    // The filled preset can now be removed; the trailing blank cannot.
    EXPECT_TRUE(view.presetViews().first()->removeButton()->isEnabled());
    EXPECT_FALSE(view.presetViews().last()->removeButton()->isEnabled());
}

TEST_F(IntelligencePresetViewTest, FocusLossWritesTheField)
{
    IntelligenceView &view = makePane();
    view.show();
    // Focus changes deliver focus-out events only to an active window, so the test waits for
    // activation first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    IntelligencePresetView *editor = view.presetViews().first();
    editor->titleEditor()->setFocus();
    QTest::keyClicks(editor->titleEditor(), QStringLiteral("Shorter"));
    editor->promptEditor()->setFocus();
    // Moving focus to the prompt writes the title. The prompt stays unset until focus leaves it as
    // well.
    EXPECT_EQ(storedRows().front()->title(), QStringLiteral("Shorter"));
    EXPECT_EQ(storedRows().front()->prompt(), std::nullopt);
    QTest::keyClicks(editor->promptEditor(), QStringLiteral("Say it shorter."));
    editor->titleEditor()->setFocus();
    EXPECT_EQ(storedRows().front()->prompt(), QStringLiteral("Say it shorter."));
}

TEST_F(IntelligencePresetViewTest, InitialModelSelectionAndAnUnknownModelStaysStored)
{
    // "No id" has neither an id nor the completion feature, so the menu never offers it. It is
    // listed to check how an unset model is matched.
    manager->setAIModelItems(
        {model(QStringLiteral("No id"), std::nullopt, {}),
         model(QStringLiteral("Emulator Standard"), QStringLiteral("emulator-standard"), kCompletion)});
    addPreset(0, QStringLiteral("No model"), QStringLiteral("p"), std::nullopt);
    addPreset(1, QStringLiteral("Unknown"), QStringLiteral("p"), QStringLiteral("retired-model"));
    addPreset(2, std::nullopt, std::nullopt, QStringLiteral("emulator-standard"));
    IntelligenceView &view = makePane();
    const auto editors = view.presetViews();
    ASSERT_EQ(editors.size(), 3);
    // Preselected although the menu does not offer it.
    EXPECT_EQ(editors.at(0)->modelMenuButton()->text(), QStringLiteral("No id"));
    // An id with no matching entry shows the placeholder text. Showing the pane does not overwrite
    // the stored id.
    EXPECT_EQ(editors.at(1)->modelMenuButton()->text(), QStringLiteral("Select Model"));
    EXPECT_EQ(storedRows().at(1)->model(), QStringLiteral("retired-model"));
}

TEST_F(IntelligencePresetViewTest, RemoveDeletesWhileAnotherBlankExistsElseEmptiesPresetAndEditor)
{
    addPreset(0, QStringLiteral("One"), QStringLiteral("p1"), QStringLiteral("emulator-standard"));
    addPreset(1, QStringLiteral("Two"), QStringLiteral("p2"), QStringLiteral("emulator-standard"));
    // The empty QString title and prompt make this preset count as the blank one.
    addPreset(2, QString(), QString(), QStringLiteral("emulator-standard"));
    IntelligenceView &view = makePane();
    auto editors = view.presetViews();
    ASSERT_EQ(editors.size(), 3);
    EXPECT_TRUE(editors.at(0)->canRemove());
    EXPECT_FALSE(editors.at(2)->removeButton()->isEnabled());

    // A blank preset exists: the first one is deleted.
    editors.at(0)->removeButton()->click();
    // The removal reaches the editor list on a later event turn.
    QCoreApplication::processEvents();
    auto rows = storedRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.front()->title(), QStringLiteral("Two"));
    EXPECT_EQ(view.presetViews().size(), 2);

    // Fill the blank one, so none is blank: removing empties instead of deleting.
    editors = view.presetViews();
    // After the deletion, index 1 is the former blank preset.
    editors.at(1)->titleEditor()->setPlainText(QStringLiteral("Three"));
    // Persisting a filled last preset adds a new blank one behind it.
    editors.at(1)->persist();
    QCoreApplication::processEvents();
    editors = view.presetViews();
    ASSERT_EQ(editors.size(), 3); // persist added a new blank preset
    // Make the last blank a filled one too, so no blank is left.
    storedRows();
    editors.at(2)->titleEditor()->setPlainText(QStringLiteral("Four"));
    editors.at(2)->promptEditor()->setPlainText(QStringLiteral("p4"));
    editors.at(2)->persist(); // adds another blank: delete it by hand to reach the no-blank state
    QCoreApplication::processEvents();
    auto all = view.intelligencePresets();
    ASSERT_EQ(all.size(), 4u);
    // Deleting the newest blank through the shared context and saving leaves three filled presets
    // and no blank. The pane picks this up on the next event turn.
    persistence->viewContext().deleteObject(*all.back());
    ASSERT_FALSE(persistence->viewContext().save());
    QCoreApplication::processEvents();
    editors = view.presetViews();
    ASSERT_EQ(editors.size(), 3);

    IntelligencePresetView *two = editors.at(0);
    ASSERT_EQ(two->preset()->title(), QStringLiteral("Two"));
    // With no blank preset left, removing clears Two's title and prompt but keeps its row, so
    // three rows remain.
    two->removeButton()->click();
    QCoreApplication::processEvents();
    rows = storedRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(rows.front()->title().has_value());
    EXPECT_FALSE(rows.front()->prompt().has_value());
    // The editor is emptied too: the next write does not bring the text back.
    EXPECT_TRUE(two->titleEditor()->toPlainText().isEmpty());
    // Persisting now stores an empty string rather than the old title, which shows the editor
    // itself was emptied.
    two->persist();
    EXPECT_EQ(storedRows().front()->title(), QString());
}

} // namespace
