/*
 * Tests HotKeyRegistry over a FakeInputHook and a UserDefaults store with a random suite name,
 * which the fixture clears on destruction so runs share no state. The registry stores each named
 * combination as a JSON object under a prefixed defaults key. It grabs the combination on the hook
 * only while that name has handlers. The tests check the stored format, damaged entries, handler
 * lifetime, names that share one combination, and refusal by another client.
 */
#include "input/HotKeyRegistry.h"
#include "core/UserDefaults.h"
#include "doubles/FakeInputHook.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

class HotKeyRegistryTest : public ::testing::Test {
protected:
    // The random suffix gives each test its own defaults domain.
    HotKeyRegistryTest()
        : defaults(QStringLiteral("Ordella"),
                   QStringLiteral("RegistryTest-") + QUuid::createUuid().toString(QUuid::Id128))
    {
    }
    ~HotKeyRegistryTest() override { defaults.clear(); }

    FakeInputHook hook;
    UserDefaults defaults;
    // Declared after hook and defaults because members are initialised in declaration order, and
    // the registry is constructed from both.
    HotKeyRegistry registry{hook, defaults};
    const KeyCombination altS{1, ModifierFlags::option};
    const KeyCombination ctrlAltU{32, ModifierFlags::option | ModifierFlags::control};
};

TEST_F(HotKeyRegistryTest, StoresCombinationsUnderThePrefixInTheLibraryFormat)
{
    registry.setShortcut(ctrlAltU, QStringLiteral("ROW-1"));
    // The key is the name with the KeyboardShortcuts_ prefix.
    const QString stored = defaults.stringValue(QStringLiteral("KeyboardShortcuts_ROW-1"));
    const QJsonObject object = QJsonDocument::fromJson(stored.toUtf8()).object();
    EXPECT_EQ(object.value(QStringLiteral("carbonKeyCode")).toInt(), 32);
    // The stored modifiers are the ORed bits of the two flags, here 0x800 | 0x1000 = 0x1800.
    EXPECT_EQ(object.value(QStringLiteral("carbonModifiers")).toInt(), 0x800 | 0x1000);
    EXPECT_EQ(registry.getShortcut(QStringLiteral("ROW-1")), ctrlAltU);

    // Each flag survives the round trip.
    for (const auto flags : {ModifierFlags::command, ModifierFlags::shift, ModifierFlags::option,
                             ModifierFlags::control, ModifierFlags::function}) {
        EXPECT_EQ(HotKeyRegistry::modifierFlags(HotKeyRegistry::carbonModifiers(flags)), flags);
    }
    // Setting nullopt removes the stored key instead of writing an empty value.
    registry.setShortcut(std::nullopt, QStringLiteral("ROW-1"));
    EXPECT_FALSE(defaults.contains(QStringLiteral("KeyboardShortcuts_ROW-1")));
    EXPECT_FALSE(registry.getShortcut(QStringLiteral("ROW-1")));
}

TEST_F(HotKeyRegistryTest, DamagedEntriesReadAsNone)
{
    // Invalid JSON, a key code given as a string, a negative key code and a top-level array must
    // all read as no shortcut.
    for (const QString &text :
         {QStringLiteral("not json"), QStringLiteral("{\"carbonKeyCode\":\"1\"}"),
          QStringLiteral("{\"carbonKeyCode\":-4,\"carbonModifiers\":0}"), QStringLiteral("[1,2]")}) {
        defaults.setValue(QStringLiteral("KeyboardShortcuts_X"), text);
        EXPECT_FALSE(registry.getShortcut(QStringLiteral("X"))) << text.toStdString();
    }
}

TEST_F(HotKeyRegistryTest, RegisteredWhileTheNameHasHandlersAndFiresThem)
{
    registry.setShortcut(altS, QStringLiteral("A"));
    // Storing alone grabs nothing; the grab comes with the first handler.
    EXPECT_TRUE(hook.hotKeys.empty()); // stored, no handler yet
    int downs = 0, ups = 0;
    registry.onKeyDown(QStringLiteral("A"), [&] { ++downs; });
    registry.onKeyUp(QStringLiteral("A"), [&] { ++ups; });
    EXPECT_TRUE(hook.hotKeys.count(altS));
    EXPECT_TRUE(hook.pressHotKey(altS, true));
    EXPECT_TRUE(hook.pressHotKey(altS, false));
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);

    // Handlers removed and added again at once: the hot key stays without a gap.
    registry.removeAllHandlers();
    registry.onKeyDown(QStringLiteral("A"), [&] { ++downs; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(hook.hotKeys.count(altS));
    // Removed for good: released.
    registry.removeAllHandlers();
    QCoreApplication::processEvents();
    EXPECT_TRUE(hook.hotKeys.empty());
}

TEST_F(HotKeyRegistryTest, DisableResetAndSharedCombinations)
{
    registry.onKeyDown(QStringLiteral("A"), [] {});
    registry.onKeyDown(QStringLiteral("B"), [] {});
    registry.setShortcut(altS, QStringLiteral("A"));
    registry.setShortcut(altS, QStringLiteral("B"));
    // A and B share one combination. Disabling A keeps A's stored value and leaves the grab in
    // place, because B still uses it.
    registry.disable({QStringLiteral("A")});
    EXPECT_TRUE(hook.hotKeys.count(altS)); // still B's
    EXPECT_TRUE(registry.getShortcut(QStringLiteral("A")));
    // reset clears B's stored value, and with A disabled no name is left using the combination, so
    // the grab is released.
    registry.reset({QStringLiteral("B")});
    EXPECT_TRUE(hook.hotKeys.empty());
    EXPECT_FALSE(registry.getShortcut(QStringLiteral("B")));
    // Changing a name's combination moves its hot key.
    registry.setShortcut(ctrlAltU, QStringLiteral("A"));
    EXPECT_EQ(hook.hotKeys, std::set<KeyCombination>{ctrlAltU});
    registry.setShortcut(altS, QStringLiteral("A"));
    EXPECT_EQ(hook.hotKeys, std::set<KeyCombination>{altS});
}

TEST_F(HotKeyRegistryTest, ACombinationAnotherApplicationHoldsIsRefusedAndReported)
{
    hook.heldElsewhere.insert(altS);
    QSignalSpy refused(&registry, &HotKeyRegistry::registrationRefused);
    registry.onKeyDown(QStringLiteral("A"), [] {});
    // setShortcut returns the hook's status. A refusal emits registrationRefused and leaves the
    // name unregistered, and a free combination then registers it.
    EXPECT_EQ(registry.setShortcut(altS, QStringLiteral("A")), InputHook::GrabStatus::heldByAnotherClient);
    EXPECT_EQ(refused.count(), 1);
    EXPECT_FALSE(registry.isRegistered(QStringLiteral("A")));
    EXPECT_EQ(registry.setShortcut(ctrlAltU, QStringLiteral("A")), InputHook::GrabStatus::ok);
    EXPECT_TRUE(registry.isRegistered(QStringLiteral("A")));
}

} // namespace
