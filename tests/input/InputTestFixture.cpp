/*
 * For each input test, this builds a fresh store file in a temporary directory, a uniquely named
 * settings domain, a fake keyboard layout and recording hooks. It then wires the hot-key registry,
 * the keyboard and mouse managers and the event tap onto the fake input hook, with timers that
 * fire only when the test asks. The hooks capture the fixture, so they read its flags when called
 * and append to its recorded activations and sounds. TearDown drains queued events, destroys the
 * managers in reverse order of creation and uninstalls the hooks before closing the store and
 * clearing the settings.
 */
#include "input/InputTestFixture.h"

#include "core/AppConstants.h"
#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "core/alerts/AlertHooks.h"
#include "core/store/PersistenceController.h"
#include "core/store/UserShortcut.h"
#include "input/DatabaseHelpers.h"
#include "input/EventTapManager.h"
#include "input/HotKeyRegistry.h"
#include "input/InputHooks.h"
#include "input/InputPlatform.h"
#include "input/KeyboardShortcutManager.h"
#include "input/MouseShortcutManager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QUuid>

namespace {
QString logFile()
{
    return LogManager::shared().logFilePath();
}

// Flushes first, so the size includes every line already logged; newLog later reads from this
// offset.
qint64 logSize()
{
    LogManager::shared().flush();
    return QFileInfo(logFile()).size();
}
} // namespace

void InputFixture::SetUp()
{
    // Taken before anything else in SetUp, so log lines written during setup count as new for the
    // test.
    m_logStart = logSize();
    ASSERT_TRUE(m_dir.isValid());
    // The static counter keeps numbering across tests in the process, e.g. Persistence-1.sqlite
    // and then Persistence-2.sqlite.
    static int storeNumber = 0;
    m_persistence = std::make_unique<PersistenceController>(
        m_dir.filePath(QStringLiteral("Persistence-%1.sqlite").arg(++storeNumber)));
    m_context = &m_persistence->viewContext();
    // A random suffix gives each test its own settings domain, so values written by one test are
    // not read by the next; TearDown clears it as well.
    m_defaults = std::make_unique<UserDefaults>(
        QStringLiteral("Ordella"), QStringLiteral("InputTest-") + QUuid::createUuid().toString(QUuid::Id128));
    // A raw pointer is kept before ownership moves into the platform, so tests can still reach the
    // layout.
    auto layout = std::make_unique<FakeKeyboardLayout>();
    m_layout = layout.get();
    InputPlatform::install(nullptr, std::move(layout));

    m_actions = std::make_shared<RecordingActionHandler>();
    InputHooks hooks;
    // With m_noDelegate set, the managers see an empty list; otherwise the rows are fetched from
    // the store again on every call.
    hooks.cachedUserShortcuts = [this] {
        return m_noDelegate ? std::vector<std::shared_ptr<UserShortcut>>{}
                            : DatabaseHelpers::getAllUserShortcuts(*m_context);
    };
    // Every activation is appended, so tests can check which rows were activated, in what order
    // and how often.
    hooks.setCurrentlyActiveUserShortcut = [this](const std::shared_ptr<UserShortcut> &row) {
        m_activeShortcuts.push_back(row);
    };
    hooks.actionHandler = m_actions;
    hooks.shouldHandleAsGlobal = [this] { return m_handleAsGlobal; };
    hooks.accessibilityWarningActive = [this] { return m_accessibilityWarning; };
    hooks.checkUsability = [this] { ++m_checkUsabilityCalls; };
    hooks.isAccessibilityEnabled = [] { return true; };
    hooks.titleForAIItem = [](const QString &id) { return std::optional<QString>(QStringLiteral("Title of ") + id); };
    hooks.aiItemIds = [this] { return m_aiItemIds; };
    InputServices::installInputHooks(std::move(hooks));

    AlertHooks alerts;
    alerts.soundEnabled = [] { return true; };
    alerts.playSystemSound = [this](const QString &name) { m_sounds.append(name); };
    AppHelpers::installAlertHooks(std::move(alerts));

    // Order matters: the keyboard manager takes the registry, and the tap takes both managers and
    // the timer factory, so every timer the tap creates lands in m_timers for fireModifierHandOver
    // and fireRetry.
    m_registry = std::make_unique<HotKeyRegistry>(m_hook, *m_defaults);
    m_keyboard = std::make_unique<KeyboardShortcutManager>(*m_context, *m_registry, *m_defaults);
    m_mouse = std::make_unique<MouseShortcutManager>();
    m_tap = std::make_unique<EventTapManager>(m_hook, *m_keyboard, *m_mouse, m_timers.factory());
}

void InputFixture::TearDown()
{
    // Runs queued actions first, so none of them runs after the objects below are gone.
    processEvents();
    // Reverse order of creation: the tap goes before the managers it refers to, and the managers
    // go before the registry and the store.
    m_tap.reset();
    m_mouse.reset();
    m_keyboard.reset();
    m_registry.reset();
    // Empty hooks replace the lambdas that capture this fixture, so nothing calls into it after
    // the test ends.
    InputServices::installInputHooks({});
    AppHelpers::installAlertHooks({});
    m_persistence.reset();
    if (m_defaults)
        m_defaults->clear();
}

void InputFixture::processEvents()
{
    // Several passes, so events posted while earlier ones were handled also run; work queued
    // deeper than three rounds stays pending.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

std::shared_ptr<UserShortcut> InputFixture::addRow(const QString &action, const std::optional<QString> &text,
                                                   int keyCode, int mouseButton, int order)
{
    auto row = m_context->insertNewObject<UserShortcut>();
    row->setUuid(QUuid::createUuid());
    // Offsetting by the current row count keeps timestamps distinct for rows added in the same
    // millisecond, e.g. two existing rows give +2 ms.
    row->setTimestamp(QDateTime::currentDateTime().addMSecs(qint64(rows().size())));
    row->setShortcutActionRawValue(action);
    row->setShortcutString(text);
    row->setModifierEventKeyCode(qint16(keyCode));
    row->setMouseEventMouseButton(qint16(mouseButton));
    row->setOrder(qint16(order));
    row->setIntelligenceActionCategoryRawValue(QStringLiteral("action"));
    // Saved at once, so the row is visible to rows() and to the managers' store queries.
    save();
    return row;
}

void InputFixture::save()
{
    const auto error = m_context->save();
    // The error text is built only when the assertion fails; ASSERT here returns from save only,
    // not from the calling test.
    ASSERT_FALSE(error.has_value()) << error->description().toStdString();
}

std::vector<std::shared_ptr<UserShortcut>> InputFixture::rows() const
{
    // A missing result becomes an empty list, so callers can iterate without checking.
    return DatabaseHelpers::getUserShortcuts(true, true, *m_context)
        .value_or(std::vector<std::shared_ptr<UserShortcut>>{});
}

std::shared_ptr<UserShortcut> InputFixture::rowWithText(const QString &text) const
{
    // Returns the first row in rows() order whose text matches, or null when none does.
    for (const auto &row : rows()) {
        if (row->shortcutString() == text)
            return row;
    }
    return nullptr;
}

QString InputFixture::newLog() const
{
    LogManager::shared().flush();
    QFile file(logFile());
    // An unreadable log yields an empty string instead of failing the test.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Skips everything logged before SetUp began.
    file.seek(m_logStart);
    return QString::fromUtf8(file.readAll());
}

InputEvent InputFixture::keyEvent(InputEventType type, std::uint16_t keyCode, ModifierFlags::Flags flags,
                                  const std::optional<QString> &characters,
                                  const std::optional<QString> &ignoringModifiers)
{
    InputEvent event;
    event.type = type;
    event.keyCode = keyCode;
    // nonCoalesced is ORed into every synthetic event, whatever flags the caller passes.
    event.modifierFlags = ModifierFlags::nonCoalesced | flags;
    event.characters = characters;
    // Without separate unmodified characters, the typed characters fill both fields, e.g.
    // keyEvent(keyDown, 0, 0, "a") sets both to "a".
    event.charactersIgnoringModifiers = ignoringModifiers ? ignoringModifiers : characters;
    return event;
}

InputEvent InputFixture::flagsEvent(std::uint16_t keyCode, ModifierFlags::Flags flags)
{
    InputEvent event;
    event.type = InputEventType::flagsChanged;
    event.keyCode = keyCode;
    event.modifierFlags = ModifierFlags::nonCoalesced | flags;
    return event;
}

InputEvent InputFixture::modifierEvent(std::uint16_t keyCode, bool down, ModifierFlags::Flags otherFlags)
{
    // Maps the key to its own modifier: 58 and 61 give option, 56 and 60 shift, 59 and 62 control,
    // 54 and 55 command, and any other code none.
    const ModifierFlags::Flags own = keyCode == 61 || keyCode == 58   ? ModifierFlags::option
                                     : keyCode == 56 || keyCode == 60 ? ModifierFlags::shift
                                     : keyCode == 59 || keyCode == 62 ? ModifierFlags::control
                                     : keyCode == 54 || keyCode == 55 ? ModifierFlags::command
                                                                      : ModifierFlags::Flags(0);
    // The key's own flag is added only on press, so a release carries just the modifiers still
    // held; e.g. modifierEvent(61, false, control) carries control alone.
    InputEvent event = flagsEvent(keyCode, otherFlags | (down ? own : 0));
    event.modifierKeyDown = down;
    return event;
}

InputEvent InputFixture::mouseEvent(InputEventType type, int button, double timestamp)
{
    InputEvent event;
    event.type = type;
    event.buttonNumber = button;
    event.timestamp = timestamp;
    // Mouse events carry no modifier besides nonCoalesced.
    event.modifierFlags = ModifierFlags::nonCoalesced;
    return event;
}
