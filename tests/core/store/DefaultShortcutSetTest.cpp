/*
 * Checks the built-in shortcut rows and the constant tables they are built from. The first test
 * inserts the default rows into an empty store, saves, reopens and reads them back through a fresh
 * context, so it checks what was written to disk rather than objects still in memory. It then
 * compares all thirteen rows field by field against an expected table. The second test touches no
 * store: it reads the AppConstants tables for key codes, modifier flags, the blocked combination
 * and the terminals' paste keys.
 */
#include "StoreTestSupport.h"

#include "core/store/DefaultShortcutSet.h"
#include "core/store/UserShortcut.h"

#include <QCryptographicHash>

TEST(DefaultShortcutSet, AnEmptyStoreGetsTheThirteenRowsInTableOrder)
{
    TemporaryStore store;
    DefaultShortcutSet::insertDefaultRows(store.context());
    // save() returns an error value on failure, so ASSERT_FALSE means the save worked; reopening
    // makes the fetch below read persisted rows.
    ASSERT_FALSE(store.context().save());
    store.reopen();

    FetchRequest byCreation = UserShortcut::fetchRequest();
    // Every row has order 0 (checked below), so the timestamp key is what actually settles the row
    // order.
    byCreation.sortDescriptors = {{QStringLiteral("order"), true}, {QStringLiteral("timestamp"), true}};
    // fetch returns a variant; std::get throws if it holds an error instead of rows, which fails
    // the test.
    auto rows = std::get<std::vector<std::shared_ptr<UserShortcut>>>(store.context().fetch<UserShortcut>(byCreation));
    ASSERT_EQ(rows.size(), 13u);

    // One expected row. A null category or completion, or an empty item, means the matching
    // optional field must be absent.
    struct Expected {
        const char *action;
        QString item;
        const char *category;
        const char *completion;
        QString text;
    };
    // Built-in item ids are derived from the item name; the checks after the loop pin this to the
    // hex MD5 of the name.
    const auto id = [](const char *name) { return DefaultShortcutItems::builtInItemIdentifier(QLatin1String(name)); };
    const Expected expected[] = {
        {"recordAndTranscribe", {}, nullptr, nullptr, QStringLiteral(u"⌥")},
        {"recordAndProcessWithAI", id("addEmoji"), "action", "paste", QStringLiteral(u"⌥S")},
        {"copyTextAndAskAI", id("addEmoji"), "action", "paste", QStringLiteral(u"⌥⇧S")},
        {"recordAndProcessWithAI", id("improveWriting"), "action", "paste", QStringLiteral(u"⌥W")},
        {"copyTextAndAskAI", id("improveWriting"), "action", "paste", QStringLiteral(u"⌥⇧W")},
        {"recordAndProcessWithAI", id("lowercaseFirstChar"), "action", "paste", QStringLiteral(u"⌥L")},
        {"copyTextAndAskAI", id("lowercaseAll"), "action", "paste", QStringLiteral(u"⌥⇧L")},
        {"recordAndProcessWithAI", id("uppercaseAll"), "action", "paste", QStringLiteral(u"⌥U")},
        {"recordAndProcessWithAI", id("uppercaseFirstChar"), "action", "paste", QStringLiteral(u"⌥⇧U")},
        {"copyTextAndAskAI", id("uppercaseAll"), "action", "paste", QStringLiteral(u"⌃⌥U")},
        {"recordAndProcessWithAI", QStringLiteral("es"), "translation", "paste", QStringLiteral(u"⌥T")},
        {"copyTextAndAskAI", QStringLiteral("en"), "translation", "dialog", QStringLiteral(u"⌥⇧T")},
        {"showHistory", {}, nullptr, nullptr, QStringLiteral(u"⌥H")},
    };
    // Only the first row is a single-modifier shortcut: it alone has key code 61 and direction
    // "right", while every other row has -1 and no direction.
    for (size_t i = 0; i < 13; ++i) {
        // Traces are 1-based, so a failure names the row as it is counted in the table.
        SCOPED_TRACE(i + 1);
        const auto &row = *rows[i];
        const auto &want = expected[i];
        EXPECT_TRUE(row.uuid().has_value());
        EXPECT_EQ(row.shortcutActionRawValue(), QLatin1String(want.action));
        EXPECT_EQ(row.intelligenceActionItemIdString(), want.item.isEmpty() ? std::nullopt : std::optional(want.item));
        EXPECT_EQ(row.intelligenceActionCategoryRawValue(),
                  want.category ? std::optional(QString::fromLatin1(want.category)) : std::nullopt);
        EXPECT_EQ(row.intelligenceActionCompletionType(),
                  want.completion ? std::optional(QString::fromLatin1(want.completion)) : std::nullopt);
        EXPECT_EQ(row.shortcutString(), want.text);
        EXPECT_EQ(row.modifierEventKeyCode(), i == 0 ? 61 : -1);
        EXPECT_EQ(row.singleModifierDirection(), i == 0 ? std::optional(QStringLiteral("right")) : std::nullopt);
        EXPECT_EQ(row.mouseEventMouseButton(), -1);
        EXPECT_EQ(row.order(), 0);
        EXPECT_TRUE(row.hold());
        EXPECT_FALSE(row.inputLanguageCode().has_value());
    }
    // For example, id("addEmoji") is the 32-character lowercase hex of MD5("addEmoji"), which
    // QByteArray::toHex produces.
    EXPECT_EQ(id("addEmoji"),
              QString::fromLatin1(QCryptographicHash::hash("addEmoji", QCryptographicHash::Md5).toHex()));
    EXPECT_EQ(id("addEmoji").size(), 32);
}

TEST(DefaultShortcutSet, TableCarriesTheStoredKeyCodesAndFlags)
{
    const auto &table = AppConstants::defaultUserShortcuts();
    ASSERT_EQ(table.size(), 13);
    // Key and flag pairs for rows 2 to 13, read with index i - 1 below; the flag values are
    // compared as stored.
    const std::pair<int, unsigned> bindings[] = {{1, 0x80000},  {1, 0xa0000},  {13, 0x80000}, {13, 0xa0000},
                                                 {37, 0x80000}, {37, 0xa0000}, {32, 0x80000}, {32, 0xa0000},
                                                 {32, 0xc0000}, {17, 0x80000}, {17, 0xa0000}, {4, 0x80000}};
    // Row 1 binds a lone modifier: a single-modifier key code, no key and zero flags, the reverse
    // of every later row.
    EXPECT_EQ(table[0].singleModifierKeyCode, 61);
    EXPECT_FALSE(table[0].key.has_value());
    EXPECT_EQ(table[0].modifierFlags, 0u);
    for (int i = 1; i < 13; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(table[i].key, bindings[i - 1].first);
        EXPECT_EQ(table[i].modifierFlags, bindings[i - 1].second);
        EXPECT_FALSE(table[i].singleModifierKeyCode.has_value());
    }
    // Exactly one blocked combination exists: key 48 under the command modifier.
    EXPECT_EQ(AppConstants::blockedKeyCombinations().value(ModifierFlags::command), QSet<std::uint16_t>{48});
    EXPECT_EQ(AppConstants::blockedKeyCombinations().size(), 1);
    // The terminals, with the key each pastes with.
    const auto &terminals = AppConstants::appsThatPreferPasteAndMatchStyle();
    // Passing shiftInsert as the default shows that stterm's controlShiftV comes from the table
    // and not from the fallback.
    EXPECT_EQ(terminals.value(QStringLiteral("stterm"), AppConstants::TerminalPasteKey::shiftInsert),
              AppConstants::TerminalPasteKey::controlShiftV);
    EXPECT_EQ(terminals.value(QStringLiteral("xterm")), AppConstants::TerminalPasteKey::shiftInsert);
    EXPECT_EQ(terminals.value(QStringLiteral("urxvt")), AppConstants::TerminalPasteKey::shiftInsert);
    // Apps outside the table have no entry, so value() would return its default.
    EXPECT_FALSE(terminals.contains(QStringLiteral("gedit")));
}
