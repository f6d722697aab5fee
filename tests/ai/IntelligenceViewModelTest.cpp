/*
 * Checks IntelligenceViewModel over a fresh store file and the shared UserDefaults: its ordered
 * item lists, its per-row lists, and the title, emoji and row lookups by item id. Item counts are
 * written in terms of n, the number of default translation languages. With no presets,
 * orderedItems holds 19 + n entries and the picker list 17 + n. Changes to presets or languages
 * reach the lists only when updateRows runs.
 */
#include "ai/IntelligenceViewModel.h"
#include "ai/AIItemIds.h"

#include "ai/AITestSupport.h"

#include "core/AppConstants.h"
#include "core/UserDefaults.h"
#include "core/store/IntelligencePreset.h"
#include "core/store/PersistenceController.h"

#include <gtest/gtest.h>

namespace {

class IntelligenceViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears the stored translation languages so each catalogue starts from the defaults, and
        // opens a new store file in this test's temporary folder.
        UserDefaults::standard().remove(QString::fromLatin1(IntelligenceViewModel::kAiLocalizedTranslationLanguages));
        persistence = std::make_unique<PersistenceController>(dir.filePath(QStringLiteral("Persistence.sqlite")));
    }

    // Inserts a preset with a fixed prompt and saves it at once. Passing std::nullopt for uuid
    // makes a preset without an id, and an empty model makes an incomplete one.
    std::shared_ptr<IntelligencePreset> addPreset(qint16 order, const QString &title, const QString &model,
                                                  std::optional<QUuid> uuid = QUuid::createUuid())
    {
        auto preset = persistence->viewContext().insertNewObject<IntelligencePreset>();
        preset->setOrder(order);
        preset->setTitle(title);
        preset->setPrompt(QStringLiteral("Say it shorter."));
        preset->setModel(model);
        preset->setUuid(uuid);
        EXPECT_FALSE(persistence->viewContext().save());
        return preset;
    }

    // This is n in the tests: the number of default translation languages, each of which is one
    // item in the translate row.
    int languageCount() const { return int(defaultTranslationLanguages().size()); }

    // Declared before persistence, so it is destroyed after it and the store's folder outlives the
    // controller.
    QTemporaryDir dir;
    std::unique_ptr<PersistenceController> persistence;
};

TEST_F(IntelligenceViewModelTest, WithoutPresetsTheListsHoldTheBuiltInItemsAndLanguages)
{
    IntelligenceViewModel catalogue(persistence->viewContext(), UserDefaults::standard());
    const int n = languageCount();
    ASSERT_GT(n, 0);
    // Layout behind 19 + n: indexes 0 to 17 hold built-in items, 18 to 17 + n the languages, and
    // 18 + n is useAsIs, the last entry.
    ASSERT_EQ(catalogue.orderedItems().size(), 19 + n);
    // The picker list has two fewer entries but still begins with showActionsDialog.
    EXPECT_EQ(catalogue.orderedActionsTranslationsPickerItems().size(), 17 + n);
    const auto &items = catalogue.orderedItems();
    // The first entry pairs showActionsDialog with the other row; useAsIs, which closes the list,
    // belongs to that row too.
    EXPECT_EQ(items.first(),
              (IntelligenceViewModel::OrderedItem{IntelligenceRow::other, itemId(HardCodedItem::showActionsDialog)}));
    EXPECT_EQ(items.at(1).item, itemId(HardCodedItem::editor));
    EXPECT_EQ(items.at(2).item, itemId(BuiltInPrompt::askAI));
    EXPECT_EQ(items.at(6).item, itemId(PostProcess::uppercaseAll));
    EXPECT_EQ(items.at(11).item, itemId(ToneOfVoice::professional));
    EXPECT_EQ(items.at(18).item, defaultTranslationLanguages().first().code);
    EXPECT_EQ(items.last().item, itemId(HardCodedItem::useAsIs));
    EXPECT_EQ(catalogue.orderedActionsTranslationsPickerItems().first().item, itemId(HardCodedItem::showActionsDialog));
}

TEST_F(IntelligenceViewModelTest, OnlyCompletePresetsAreItemsAndMissingIdsAreRepaired)
{
    // Three presets: order 2 with an id, order 1 without one, and order 3 with an empty model.
    const auto withId = addPreset(2, QStringLiteral("Shorter"), QStringLiteral("emulator-fast"));
    const auto withoutId = addPreset(1, QStringLiteral("No id"), QStringLiteral("emulator-fast"), std::nullopt);
    const auto incomplete = addPreset(3, QStringLiteral("No model"), QString());
    IntelligenceViewModel catalogue(persistence->viewContext(), UserDefaults::standard());
    const int n = languageCount();

    // All three are presets, but only the two with a model pass the filter.
    EXPECT_EQ(catalogue.intelligencePresets().size(), 3u);
    ASSERT_EQ(catalogue.filteredIntelligencePresets().size(), 2u);
    // The custom row follows the order field, so the id-less preset (order 1) shows as nullopt
    // before the preset with an id.
    EXPECT_EQ(catalogue.rows().at(IntelligenceRow::custom),
              (QList<std::optional<QString>>{std::nullopt, AIItemIds::presetId(*withId->uuid())}));
    // Both complete presets enter orderedItems, but only the one with an id enters the picker
    // list.
    EXPECT_EQ(catalogue.orderedItems().size(), 19 + n + 2);
    EXPECT_EQ(catalogue.orderedActionsTranslationsPickerItems().size(), 17 + n + 1);
    // The first custom entry has no id, so the row's first item id is empty.
    EXPECT_EQ(catalogue.firstItemIdForRow(IntelligenceRow::custom), QString());

    const QString incompleteId = AIItemIds::presetId(*incomplete->uuid());
    LogTail log;
    // The catalogue does not know the incomplete preset's id. The three lookups give no row, an
    // empty title and an empty emoji, and log two "unable to retrieve" warnings between them.
    EXPECT_EQ(catalogue.rowForItemId(incompleteId), std::nullopt);
    EXPECT_EQ(catalogue.getTitleForItem(incompleteId), QString());
    EXPECT_EQ(catalogue.getEmojiForItem(incompleteId), QString());
    EXPECT_EQ(log.text().count(QStringLiteral("unable to retrieve")), 2);

    const QString id = AIItemIds::presetId(*withId->uuid());
    EXPECT_EQ(catalogue.rowForItemId(id), IntelligenceRow::custom);
    EXPECT_EQ(catalogue.getTitleForItem(id), QStringLiteral("Shorter"));
    // For a preset, the emoji lookup returns the title itself.
    EXPECT_EQ(catalogue.getEmojiForItem(id), QStringLiteral("Shorter"));

    // Gives the id-less preset a uuid without touching the lists.
    catalogue.checkAndFixMissingIntelligencePresetUUID(QStringLiteral("test"));
    ASSERT_TRUE(withoutId->uuid());
    EXPECT_EQ(catalogue.orderedActionsTranslationsPickerItems().size(), 17 + n + 1); // rows not rebuilt yet
    catalogue.updateRows(QStringLiteral("test"));
    EXPECT_EQ(catalogue.orderedActionsTranslationsPickerItems().size(), 17 + n + 2);
    // Once the lists are rebuilt, the repaired order-1 preset comes first in the custom row, and
    // the picker list counts both presets.
    EXPECT_EQ(catalogue.firstItemIdForRow(IntelligenceRow::custom), AIItemIds::presetId(*withoutId->uuid()));
}

TEST_F(IntelligenceViewModelTest, Lookups)
{
    IntelligenceViewModel catalogue(persistence->viewContext(), UserDefaults::standard());
    // showActionsDialog heads orderedItems but belongs to no row, so the other row's first item is
    // useAsIs.
    EXPECT_EQ(catalogue.firstItemIdForRow(IntelligenceRow::other), itemId(HardCodedItem::useAsIs));
    EXPECT_EQ(catalogue.firstItemIdForRow(IntelligenceRow::translate), defaultTranslationLanguages().first().code);
    EXPECT_EQ(catalogue.firstItemIdForRow(IntelligenceRow::custom), QString());
    EXPECT_EQ(catalogue.rowForItemId(itemId(HardCodedItem::showActionsDialog)), std::nullopt);
    EXPECT_EQ(catalogue.rowForItemId(itemId(HardCodedItem::useAsIs)), IntelligenceRow::other);
    EXPECT_EQ(catalogue.rowForItemId(itemId(HardCodedItem::editor)), IntelligenceRow::editor);
    // A bare language code such as "de" is its own item id, in the translate row.
    EXPECT_EQ(catalogue.rowForItemId(QStringLiteral("de")), IntelligenceRow::translate);
    EXPECT_EQ(catalogue.rowForItemId(itemId(ToneOfVoice::fun)), IntelligenceRow::tone);

    const auto german = AIItemIds::language(QStringLiteral("de"));
    ASSERT_TRUE(german);
    EXPECT_FALSE(german->localized.isEmpty());
    // A language's title starts with the first letter of its localized name, uppercased.
    EXPECT_EQ(catalogue.getTitleForItem(QStringLiteral("de")).at(0), german->localized.at(0).toUpper());
    EXPECT_EQ(catalogue.getTitleForItem(itemId(BuiltInPrompt::askAI)), QStringLiteral(u"\U0001F916Ask AI"));
    EXPECT_EQ(catalogue.getTitleForItem(itemId(PostProcess::uppercaseAll)), QStringLiteral(u"\U0001F520UPPERCASE ALL"));
    EXPECT_EQ(catalogue.getEmojiForItem(itemId(HardCodedItem::showActionsDialog)), QStringLiteral(u"\U0001F4AC"));
    EXPECT_EQ(catalogue.getEmojiForItem(itemId(HardCodedItem::editor)), QString());
    EXPECT_EQ(catalogue.getEmojiForItem(itemId(ToneOfVoice::professional)), QStringLiteral(u"\U0001F9F3"));
    // Ids with no item, the empty string included, give an empty title and emoji and log the title
    // warning.
    for (const QString &literal : {QStringLiteral("__STOP__"), QStringLiteral("recordAndTranscribe"), QString()}) {
        LogTail log;
        EXPECT_EQ(catalogue.getTitleForItem(literal), QString());
        EXPECT_EQ(catalogue.getEmojiForItem(literal), QString());
        EXPECT_TRUE(log.text().contains(QStringLiteral("[WARNING]: getTitleForItem: unable to retrieve title")));
    }
}

TEST_F(IntelligenceViewModelTest, ChangingTheTranslationLanguagesReachesTheListsAtTheNextUpdate)
{
    IntelligenceViewModel catalogue(persistence->viewContext(), UserDefaults::standard());
    // New languages take effect only at updateRows: with fr and ja the list holds 19 + 2, and with
    // ja alone the picker list holds 17 + 1.
    catalogue.setAiLocalizedTranslationLanguages(
        {*AIItemIds::language(QStringLiteral("fr")), *AIItemIds::language(QStringLiteral("ja"))});
    catalogue.updateRows(QStringLiteral("test"));
    EXPECT_EQ(catalogue.orderedItems().size(), 19 + 2);
    EXPECT_EQ(catalogue.rows().at(IntelligenceRow::translate),
              (QList<std::optional<QString>>{QStringLiteral("fr"), QStringLiteral("ja")}));
    catalogue.setAiLocalizedTranslationLanguages({*AIItemIds::language(QStringLiteral("ja"))});
    catalogue.updateRows(QStringLiteral("test"));
    EXPECT_EQ(catalogue.orderedActionsTranslationsPickerItems().size(), 17 + 1);
    EXPECT_EQ(catalogue.firstItemIdForRow(IntelligenceRow::translate), QStringLiteral("ja"));
}

} // namespace
