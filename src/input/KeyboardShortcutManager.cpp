/*
 * Loads keyboard bindings from the store and keeps them live. Rows hold one of two kinds of
 * binding: a key combination, kept in the hot key registry under the row's upper-cased UUID, or a
 * single key, kept in the row's modifierEventKeyCode and gathered into m_keysSet for
 * handleGlobalKeyPressed. setup() must run once before use. It migrates, seeds a default set when
 * nothing is configured, reads combinations back from stored texts, installs per-row key-down and
 * key-up handlers, and fills texts that are missing. While m_recordNextModifier is set,
 * handleLocalKeyPressed stores the next key pressed as a row's single key.
 */
#include "input/KeyboardShortcutManager.h"

#include "core/AppConstants.h"
#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "core/store/CdSaveContext.h"
#include "core/store/DefaultShortcutSet.h"
#include "core/store/DefaultUserShortcut.h"
#include "core/store/MigrationHelper.h"
#include "core/store/PersistenceController.h"
#include "core/store/UserShortcut.h"
#include "core/system/TextHelpers.h"
#include "input/CarbonHelpers.h"
#include "input/DatabaseHelpers.h"
#include "input/HotKeyRegistry.h"
#include "input/InputHooks.h"
#include "input/KeyDisplayText.h"
#include "input/UserShortcutQueries.h"

#include <QDateTime>
#include <QMetaObject>
#include <QUuid>

#include <algorithm>
#include <limits>

namespace {

void log(LogLevel level, const QString &message)
{
    LogManager::shared().log(level, message);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Formats the set for logging only: {54, 61} becomes "[54, 61]".
QString describeSet(const std::set<std::uint16_t> &set)
{
    QStringList codes;
    for (const auto code : set)
        codes.append(QString::number(code));
    return QLatin1Char('[') + codes.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Keys a combination is never read back to: Space (blocked) and the keys the recorder keeps for
// itself (Return, Tab, Backspace, Escape), besides the modifier keys.
bool neverBound(std::uint16_t keyCode)
{
    return CarbonHelpers::isModifierKeyCode(keyCode) || keyCode == 49 || keyCode == 36 || keyCode == 48 ||
           keyCode == 51 || keyCode == 53;
}

// The highest virtual key code a key has.
constexpr std::uint16_t kLastKeyCode = 127;

// The key whose text (upper-cased, as the rows store it) is `key`: first what the layout's keys type,
// unshifted, then shifted when Shift is held, then the named keys ("F12", "⇞").
std::optional<std::uint16_t> keyCodeForText(const QString &key, ModifierFlags::Flags flags)
{
    // The unshifted level is always searched. The shifted level is searched only when the text's
    // flags include Shift. The typed character is upper-cased before comparing, so a layout typing
    // "a" matches the stored key "A".
    std::vector<ModifierFlags::Flags> levels{0};
    if (flags & ModifierFlags::shift)
        levels.push_back(ModifierFlags::shift);
    for (const auto level : levels) {
        for (std::uint16_t code = 0; code <= kLastKeyCode; ++code) {
            if (neverBound(code))
                continue;
            const auto typed = CarbonHelpers::keyCharacter(code, level);
            if (typed && !typed->isEmpty() && typed->toUpper() == key)
                return code;
        }
    }
    // A second pass runs only when no typed character matched. It compares against each key's
    // display name instead.
    for (std::uint16_t code = 0; code <= kLastKeyCode; ++code) {
        if (neverBound(code))
            continue;
        const QString display = CarbonHelpers::keyCodeDisplayString(code);
        // Keys without a name show their code; their text is the layout's.
        if (!display.contains(QString::number(code)) && display == key)
            return code;
    }
    // No code from 0 to kLastKeyCode matched, so the caller treats the text as naming no
    // combination.
    return std::nullopt;
}

QString directionText(std::uint16_t keyCode)
{
    // Gives an empty string for a key with no side.
    const auto side = CarbonHelpers::modifierSide(keyCode);
    return side ? rawValue(*side) : QString();
}

} // namespace

const std::vector<std::uint16_t> &KeyboardShortcutManager::blockedKeyCodes()
{
    // A single code: 49, which the note above names as Space. handleLocalKeyPressed refuses it and
    // ends recording.
    static const std::vector<std::uint16_t> codes{49};
    return codes;
}

KeyboardShortcutManager &KeyboardShortcutManager::shared()
{
    // Built on the first call from the store's view context, the shared registry and the standard
    // defaults. It then lives until the program exits.
    static KeyboardShortcutManager manager(PersistenceController::shared().viewContext(), HotKeyRegistry::shared(),
                                           UserDefaults::standard());
    return manager;
}

KeyboardShortcutManager::KeyboardShortcutManager(ManagedObjectContext &context, HotKeyRegistry &registry,
                                                 UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_viewContext(context), m_registry(registry), m_defaults(defaults)
{
    // The constructor registers nothing, so no binding works until setup() is called.
    log(LogLevel::info,
        QStringLiteral("KeyboardShortcutManager.init() - initialized, waiting for setup() to be called"));
}

KeyboardShortcutManager::~KeyboardShortcutManager() = default;

int KeyboardShortcutManager::tapAndRecordTimeoutMinutes() const
{
    // Falls back to 10 when the key is absent or its value does not convert to an int. A stored
    // "abc", for example, gives 10.
    const QVariant value = m_defaults.value(QStringLiteral("tapAndRecordTimeoutMinutes"));
    bool ok = false;
    const int minutes = value.toInt(&ok);
    return ok ? minutes : 10;
}

std::vector<std::shared_ptr<UserShortcut>> KeyboardShortcutManager::allRows() const
{
    return DatabaseHelpers::getAllUserShortcuts(m_viewContext);
}

std::optional<QString> KeyboardShortcutManager::registryName(const UserShortcut &row)
{
    // A row without a UUID has no registry name, so no combination or handler is ever registered
    // for it.
    const auto uuid = row.uuid();
    if (!uuid)
        return std::nullopt;
    return uuid->toString(QUuid::WithoutBraces).toUpper();
}

QString KeyboardShortcutManager::combinationText(const KeyCombination &combination)
{
    // An empty result means the layout gives no character for the code. Callers read it as "no
    // usable text". Otherwise the result is the modifier symbols, then the globe sign when the
    // function flag is set, then the upper-cased character.
    const auto character = CarbonHelpers::keyCharacter(combination.keyCode);
    if (!character || character->isEmpty())
        return QString();
    QString text = ModifierFlags::symbols(combination.modifierFlags);
    if (combination.modifierFlags & ModifierFlags::function)
        text += QStringLiteral(u"\U0001F310\uFE0E");
    return text + character->toUpper();
}

std::optional<KeyCombination> KeyboardShortcutManager::combinationFromText(const QString &text)
{
    // Leading modifier symbols are folded into flags. The variation selector that combinationText
    // puts after the globe is passed over, so it does not end the prefix. The first other scalar
    // starts the key text.
    const std::u32string scalars = KeyDisplayText::toStored(text).toStdU32String();
    ModifierFlags::Flags flags = 0;
    std::size_t keyStart = 0;
    for (; keyStart < scalars.size(); ++keyStart) {
        const char32_t c = scalars[keyStart];
        if (const auto flag = ModifierFlags::fromSymbol(c))
            flags |= flag;
        else if (c != U'\uFE0E')
            break;
    }
    const QString key = QString::fromStdU32String(scalars.substr(keyStart));
    // A text made only of modifier symbols leaves no key, so it yields nothing.
    if (key.isEmpty())
        return std::nullopt;
    const auto code = keyCodeForText(key, flags);
    if (!code)
        return std::nullopt;
    return KeyCombination{*code, flags};
}

void KeyboardShortcutManager::setup()
{
    // m_isSetupComplete is set only at the very end, so a call that returned early would run again
    // in full.
    if (m_isSetupComplete) {
        log(LogLevel::warning, QStringLiteral("KeyboardShortcutManager.setup() - already completed, skipping"));
        return;
    }
    log(LogLevel::info, QStringLiteral("KeyboardShortcutManager.setup() - starting setup"));
    // Migration runs first so that the keys set and every later step see the migrated rows.
    if (MigrationHelper::checkAndMigrate(m_viewContext, m_defaults, AppConstants::appBuild()))
        log(LogLevel::info, QStringLiteral("KeyboardShortcutManager.setup() - migrationsOccured: true"));
    updateKeysSetFromUserShortcuts();

    const auto rows = allRows();
    // A single row whose text is present but empty is the blank row that addNewShortcut appends.
    // It counts as "nothing configured". A single row with no text at all does not.
    const bool onlyOneEmpty =
        rows.size() == 1 && rows.front()->shortcutString() && rows.front()->shortcutString()->isEmpty();
    if (rows.empty() || onlyOneEmpty) {
        log(LogLevel::info, QStringLiteral("setup() - no shortcuts configured, creating default set"));
        setupDefaultSet();
    }
    // Combinations are restored before handlers are installed and texts are filled. A text cleared
    // here stays empty afterwards, because the registry holds nothing for it.
    restoreMissingCombinationsFromShortcutStrings();
    configureHotKeyHandlers();
    addMissingShortcutStringsToRegisteredHotKeys();
    m_isSetupComplete = true;
    log(LogLevel::info, QStringLiteral("KeyboardShortcutManager.setup() - setup completed"));
}

void KeyboardShortcutManager::setupDefaultSet()
{
    // Every existing row is deleted first. If the fetch fails, nothing is deleted and the defaults
    // are still inserted next to the old rows.
    auto fetched = m_viewContext.fetch<UserShortcut>();
    if (std::holds_alternative<StoreError>(fetched)) {
        log(LogLevel::warning, QStringLiteral("setupDefaultSet() - error clearing database"));
    } else {
        for (const auto &row : std::get<std::vector<std::shared_ptr<UserShortcut>>>(fetched))
            m_viewContext.deleteObject(*row);
        AppHelpers::cdSaveContext(&m_viewContext, QStringLiteral("setupDefaultSet()"));
    }

    // The store builds the rows; here they get their hot keys and the current layout's key texts.
    for (const auto &[row, entry] : DefaultShortcutSet::insertDefaultRows(m_viewContext)) {
        if (entry.key) {
            // Only the flags inside combinationMask reach the registry and the text.
            const KeyCombination combination{*entry.key, entry.modifierFlags & ModifierFlags::combinationMask};
            m_registry.setShortcut(combination, *registryName(*row));
            const QString text = combinationText(combination);
            if (!text.isEmpty()) // empty without a keyboard layout to ask (no display): keep the table's text
                row->setShortcutString(text);
        } else if (entry.singleModifierKeyCode) {
            // A single-modifier entry gets its side and display name but no registry entry.
            const auto code = *entry.singleModifierKeyCode;
            row->setSingleModifierDirection(directionText(code));
            row->setShortcutString(CarbonHelpers::keyCodeDisplayString(code));
        } else {
            log(LogLevel::error,
                QStringLiteral(
                    "setupDefaultSet() - invalid shortcut definition: missing key or singleModifierKeyCode"));
        }
    }
    // Recomputed after the inserts because default rows can carry single keys. Everything is then
    // saved in one call.
    updateKeysSetFromUserShortcuts();
    AppHelpers::cdSaveContext(&m_viewContext, QStringLiteral("setupDefaultSet()"));
}

void KeyboardShortcutManager::updateKeysSetFromUserShortcuts()
{
    // Rows whose key code is -1, meaning none, are left out. The signal fires only when the
    // contents differ, while the log line is written on every call.
    std::set<std::uint16_t> keys;
    for (const auto &row : allRows()) {
        if (row->modifierEventKeyCode() >= 0)
            keys.insert(static_cast<std::uint16_t>(row->modifierEventKeyCode()));
    }
    const bool changed = m_keysSet != keys;
    m_keysSet = keys;
    log(LogLevel::info, QStringLiteral("updateKeysSetFromUserShortcuts() - keysSet: ") + describeSet(keys));
    if (changed)
        emit keysSetChanged();
}

void KeyboardShortcutManager::configureHotKeyHandlers()
{
    const auto rows = allRows();
    // All handlers are dropped first so that repeated calls never stack two handlers on one name.
    // The action's raw value is resolved only when a key fires, and an unknown value does nothing.
    // The captured row pointer keeps the row alive for as long as its handler exists.
    m_registry.removeAllHandlers();
    for (const auto &row : rows) {
        const auto raw = row->shortcutActionRawValue();
        if (!raw) {
            log(LogLevel::error,
                QStringLiteral("onChange(of: userShortcuts.count) - could not unwrap "
                               "shortcut.shortcutActionRawValue, this will need to be handled in code!!!"));
            continue;
        }
        const auto name = registryName(*row);
        if (!name)
            continue;
        const QString actionName = *raw;
        const auto fire = [actionName, row](bool isKeyDown) {
            if (const auto action = fromRawValue<ShortcutAction>(actionName))
                UserShortcutQueries::runAction(*action, isKeyDown, row);
        };
        m_registry.onKeyDown(*name, [fire] { fire(true); });
        m_registry.onKeyUp(*name, [fire] { fire(false); });
    }
    // After the handlers are installed, a trailing blank row is appended when needed.
    addNewShortcutIfNeeded(nullptr);
}

void KeyboardShortcutManager::addMissingShortcutStringsToRegisteredHotKeys()
{
    for (const auto &row : allRows()) {
        const auto text = row->shortcutString();
        // Only combination rows with a missing or empty text are touched. They get the registry's
        // text, or an empty one when the registry has no combination or the layout gives no
        // character. The context is saved whether or not anything changed.
        if (row->modifierEventKeyCode() != -1 || row->mouseEventMouseButton() != -1 || (text && !text->isEmpty()))
            continue;
        const auto name = registryName(*row);
        if (!name)
            continue;
        const auto combination = m_registry.getShortcut(*name);
        row->setShortcutString(combination ? combinationText(*combination) : QString());
    }
    AppHelpers::cdSaveContext(&m_viewContext, QStringLiteral("addMissingShortcutStringsToRegisteredHotKeys()"));
}

void KeyboardShortcutManager::restoreMissingCombinationsFromShortcutStrings()
{
    // Without a layout no letter can be read back: the rows keep their texts for a launch that can.
    if (!CarbonHelpers::canReadKeyCharacters()) {
        log(LogLevel::warning, QStringLiteral("restoreMissingCombinationsFromShortcutStrings() - no keyboard layout, "
                                              "combinations not checked"));
        return;
    }
    bool textCleared = false;
    for (const auto &row : allRows()) {
        const auto text = row->shortcutString();
        if (row->modifierEventKeyCode() != -1 || row->mouseEventMouseButton() != -1 || !text || text->isEmpty())
            continue;
        const auto name = registryName(*row);
        // Only rows whose text exists but whose name the registry lacks are read back. For a
        // modifier prefix followed by a letter, the letter is searched for among the layout's keys
        // and registered with those flags.
        if (!name || m_registry.getShortcut(*name))
            continue;
        if (const auto combination = combinationFromText(*text)) {
            m_registry.setShortcut(*combination, *name);
            log(LogLevel::info, QStringLiteral("restoreMissingCombinationsFromShortcutStrings() - ") + *name +
                                    QStringLiteral(": combination read back from its text"));
        } else {
            // Shown with no combination, as it has none that works.
            row->setShortcutString(QString());
            textCleared = true;
            log(LogLevel::warning, QStringLiteral("restoreMissingCombinationsFromShortcutStrings() - ") + *name +
                                       QStringLiteral(": its text names no key combination, cleared"));
        }
    }
    // Saving is needed only for cleared texts. Registry entries are not kept in the context.
    if (textCleared)
        AppHelpers::cdSaveContext(&m_viewContext, QStringLiteral("restoreMissingCombinationsFromShortcutStrings()"));
}

bool KeyboardShortcutManager::handleGlobalKeyPressed(const InputEvent &event)
{
    if (!event.isKeyEvent()) {
        log(LogLevel::warning,
            QStringLiteral("handleGlobalKeyPressed() - NSEvent contains no flags or keys, skipping event"));
        return false;
    }
    const std::uint16_t code = event.keyCode;
    // A key-up of the key that began the current action always ends it, even when that key has
    // since left the keys set. Returning true tells the caller the event was handled, and false
    // lets it pass.
    const bool endsCurrentAction = m_currentActionInitiatedWithKeyCode == code && event.type == InputEventType::keyUp;
    // Keys of no shortcut go by untouched and unrecorded.
    if (!endsCurrentAction && (!m_keysSet || !m_keysSet->count(code)))
        return false;

    // If the hook providing cached rows is missing, the event passes untouched and no state
    // changes.
    const auto &cached = InputServices::inputHooks().cachedUserShortcuts;
    if (!cached) {
        log(LogLevel::error,
            QStringLiteral("unwrappedAppDelegate() - AppDelegate.shared is nil. Make sure it's assigned in "
                           "applicationDidFinishLaunching."));
        log(LogLevel::error,
            QStringLiteral("handleGlobalKeyPressed() - failed to retrieve cached user shortcuts from appDelegate"));
        return false;
    }
    const auto rows = cached();

    // Ending clears the initiating key and the pressed flag before the key-up action is queued.
    if (endsCurrentAction) {
        m_currentActionInitiatedWithKeyCode.reset();
        m_isKeyPressed = false;
        executeActionForKeyCode(code, false, rows);
        return true;
    }
    m_lastKeyPressed = code;
    // flagsChanged events come from modifier keys. keyDown presses, and keyUp or any other type
    // releases.
    switch (event.type) {
    case InputEventType::flagsChanged:
        // The key's own direction when the hook knows it: right Alt released while Shift is still
        // held is a release, though flags remain.
        m_isKeyPressed =
            event.modifierKeyDown.value_or(!(event.modifierFlags == 0x100 || event.modifierFlags == 0x10100));
        break;
    case InputEventType::keyDown:
        m_isKeyPressed = true;
        break;
    default:
        m_isKeyPressed = false;
        break;
    }
    executeActionForKeyCode(code, m_isKeyPressed, rows);
    // Remembered after every handled event, so the next key-up of this code takes the ending
    // branch above.
    m_currentActionInitiatedWithKeyCode = code;
    return true;
}

void KeyboardShortcutManager::executeActionForKeyCode(std::uint16_t keyCode, bool isKeyDown,
                                                      const std::vector<std::shared_ptr<UserShortcut>> &rows)
{
    log(LogLevel::info, QStringLiteral("KeyboardShortcutManager.executeActionForKeyCode() - keyCode: ") +
                            QString::number(keyCode) + QStringLiteral(", isKeyDown: ") + boolText(isKeyDown));
    // Only the first matching row acts. When two rows share a code, the earlier one in the cached
    // order wins.
    const auto it = std::find_if(rows.begin(), rows.end(), [keyCode](const auto &row) {
        return row->modifierEventKeyCode() >= 0 && row->modifierEventKeyCode() == keyCode;
    });
    if (it == rows.end())
        return;
    const std::shared_ptr<UserShortcut> row = *it;
    // The swallow decision goes back first; the action runs after it.
    QMetaObject::invokeMethod(
        this,
        [row, isKeyDown] {
            if (const auto &set = InputServices::inputHooks().setCurrentlyActiveUserShortcut)
                set(row);
            (isKeyDown ? UserShortcutQueries::keyDownAction(row) : UserShortcutQueries::keyUpAction(row))();
        },
        Qt::QueuedConnection);
}

InputEvent KeyboardShortcutManager::handleLocalKeyPressed(const InputEvent &event)
{
    if (!event.isKeyEvent()) {
        log(LogLevel::warning,
            QStringLiteral("handleLocalKeyPressed() - NSEvent contains no flags or keys, skipping event"));
        return event;
    }
    // Every path returns the event unchanged. This method only records, it never swallows.
    if (!m_recordNextModifier)
        return event;
    const std::uint16_t code = event.keyCode;
    for (const auto &row : allRows()) {
        // A key already bound to some row is refused, but recording stays armed so the next key
        // can be tried.
        if (row->modifierEventKeyCode() >= 0 && row->modifierEventKeyCode() == code) {
            log(LogLevel::info,
                QStringLiteral("handleLocalKeyPressed() - event.keyCode is already in use, will not be stored!"));
            return event;
        }
    }
    const auto &blocked = blockedKeyCodes();
    if (std::find(blocked.begin(), blocked.end(), code) != blocked.end()) {
        log(LogLevel::info, QStringLiteral("handleLocalKeyPressed() - blocked keyCode: (") + QString::number(code) +
                                QStringLiteral("), SKIPPING"));
        // A blocked key ends recording and stores nothing.
        m_recordNextModifier = false;
        m_recordNextModifierEditingUserShortcut.reset();
        return event;
    }
    if (const auto row = m_recordNextModifierEditingUserShortcut) {
        // The mouse button is cleared so the row holds a single binding kind. The save goes
        // through the row's own context.
        row->setMouseEventMouseButton(-1);
        row->setModifierEventKeyCode(static_cast<qint16>(code));
        AppHelpers::cdSaveContext(row->managedObjectContext(), QStringLiteral("handleLocalKeyPressed(with:)"));
    }
    m_recordNextModifier = false;
    m_recordNextModifierEditingUserShortcut.reset();
    // Recomputing at once makes the new key reach handleGlobalKeyPressed immediately.
    updateKeysSetFromUserShortcuts();
    if (m_keysSet && m_keysSet->count(code))
        log(LogLevel::info, QStringLiteral("handleLocalKeyPressed() - set keyCode ") + QString::number(code) +
                                QStringLiteral(" as recording key!"));
    return event;
}

void KeyboardShortcutManager::unregisterKeysForShortcut(const std::shared_ptr<UserShortcut> &row)
{
    // The single-key binding is cleared and saved first. Then the row's combination name is
    // disabled and reset in the registry, so both kinds of binding go.
    row->setModifierEventKeyCode(-1);
    AppHelpers::cdSaveContext(&m_viewContext, QStringLiteral("unregisterKeysForShortcut(_:)"));
    updateKeysSetFromUserShortcuts();
    if (const auto name = registryName(*row)) {
        m_registry.disable({*name});
        m_registry.reset({*name});
    }
}

void KeyboardShortcutManager::addNewShortcutIfNeeded(const std::shared_ptr<UserShortcut> &forceAfterLast)
{
    log(LogLevel::info, QStringLiteral("addNewShortcutIfNeeded() - forceAfterLast: ") +
                            (forceAfterLast ? forceAfterLast->description() : QStringLiteral("nil")));
    // If the query yields nothing, no row is added.
    const auto rows = DatabaseHelpers::getUserShortcuts(true, true, m_viewContext);
    if (!rows)
        return;
    if (!rows->empty()) {
        const auto text = rows->back()->shortcutString();
        if (text && !text->isEmpty()) {
            // The last row has a text, for example after it was just recorded, so a fresh blank
            // row is appended after it.
            addNewShortcut(*rows);
            return;
        }
    }
    // Otherwise, a row is appended only when the caller forces it for the row that is currently
    // last, even if that row is blank.
    if (forceAfterLast && !rows->empty() && forceAfterLast == rows->back())
        addNewShortcut(*rows);
}

void KeyboardShortcutManager::addNewShortcut(const std::vector<std::shared_ptr<UserShortcut>> &rows)
{
    // Starts at 0, so with orders 1, 2 and 5 the new row gets 6. If 32767 is already taken, it
    // gets 32767 again and sorts after by timestamp. With no rows it gets 1.
    int highest = 0;
    for (const auto &row : rows)
        highest = std::max(highest, static_cast<int>(row->order()));
    // The order cannot go past the largest 16-bit value; the new row then shares it and sorts by time.
    const int order = rows.empty() ? 1 : std::min(highest + 1, int(std::numeric_limits<qint16>::max()));
    auto row = m_viewContext.insertNewObject<UserShortcut>();
    // The new row gets a fresh UUID and the default action, but no shortcut text. That makes it
    // the blank trailing row the checks above look for.
    row->setUuid(QUuid::createUuid());
    row->setShortcutActionRawValue(QStringLiteral("recordAndTranscribe"));
    row->setTimestamp(QDateTime::currentDateTime());
    row->setIntelligenceActionCategoryRawValue(QStringLiteral("action"));
    row->setIntelligenceActionItemIdString(md5Hex(QStringLiteral("showActionsDialog")));
    row->setOrder(static_cast<qint16>(order));
    // If the save fails, this logs and returns. The inserted row stays in the context unsaved.
    if (const auto error = m_viewContext.save()) {
        log(LogLevel::error, QStringLiteral("addNewShortcut() - Failed to save new shortcut: ") + error->message);
        return;
    }
    log(LogLevel::info,
        QStringLiteral("addNewShortcut() - New shortcut successfully added with order: ") + QString::number(order));
}
