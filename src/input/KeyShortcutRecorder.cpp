/*
 * A painted field that records a keyboard or mouse binding for one shortcut row. The row that
 * records is chosen by the UUID in the shared ShortcutRecordingState. When that UUID turns to this
 * row, the field takes the event tap (g_tapOwner), turns on mouse recording and installs an
 * application-wide event filter. The tap's text and special-key signals then feed the field's text
 * and its Backspace, Enter, Escape and Tab actions. stopRecording judges the result: it refuses or
 * saves a mouse binding, a single key, or a hot-key combination, then clears the UUID or moves it
 * to the next row.
 */
#include "input/KeyShortcutRecorder.h"

#include "core/AppConstants.h"
#include "core/LogManager.h"
#include "core/SingleModifierDirection.h"
#include "core/StringUtilities.h"
#include "core/alerts/AlertHooks.h"
#include "core/store/CdSaveContext.h"
#include "core/store/ManagedObjectContext.h"
#include "core/store/UserShortcut.h"
#include "input/CarbonHelpers.h"
#include "input/DatabaseHelpers.h"
#include "input/EventTapManager.h"
#include "input/HotKeyRegistry.h"
#include "input/KeyDisplayText.h"
#include "input/KeyboardShortcutManager.h"
#include "input/MouseShortcutManager.h"
#include "input/ShortcutRecordingState.h"
#include "input/UserShortcutQueries.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

void log(LogLevel level, const QString &message)
{
    LogManager::shared().log(level, message);
}

// The field whose recording holds the event tap (and the keyboard) right now.
KeyShortcutRecorder *g_tapOwner = nullptr;

// Plays the refusal sound only when the alert hooks say sound is on and supply a player; with
// either hook missing there is no sound.
void playBasso()
{
    const auto &hooks = AppHelpers::alertHooks();
    if (hooks.soundEnabled && hooks.soundEnabled() && hooks.playSystemSound)
        hooks.playSystemSound(QStringLiteral("Basso"));
}

// Splits the text into user-perceived characters, so a glyph with a combining mark counts as one.
// For example, the Insert glyph, a question mark plus a combining circle, counts as one.
// characterCount relies on this to tell single keys from combinations.
QStringList graphemes(const QString &text)
{
    QStringList parts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        parts.append(text.mid(start, end - start));
        start = end;
    }
    return parts;
}

// Numbers the mouse shortcut manager records: right 1, middle 2, back 3, forward 4. Left and other
// buttons give nothing, because a left click controls the field itself.
std::optional<int> buttonNumber(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton:
        return 1;
    case Qt::MiddleButton:
        return 2;
    case Qt::BackButton:
        return 3;
    case Qt::ForwardButton:
        return 4;
    default:
        return std::nullopt;
    }
}

} // namespace

KeyShortcutRecorder::KeyShortcutRecorder(std::shared_ptr<UserShortcut> row, ManagedObjectContext &context,
                                         EventTapManager &eventTap, KeyboardShortcutManager &keyboardShortcutManager,
                                         MouseShortcutManager &mouseShortcutManager, ShortcutRecordingState &state,
                                         QWidget *parent)
    : QWidget(parent), m_shortcut(std::move(row)), m_viewContext(context), m_eventTapManager(eventTap),
      m_keyboardShortcutManager(keyboardShortcutManager), m_mouseShortcutManager(mouseShortcutManager), m_state(state)
{
    setToolTip(QStringLiteral("Captures keyboard or mouse shortcut"));
    setAttribute(Qt::WA_Hover);
    // Remembered so that a later change of the recording UUID can tell whether this row was the
    // one recording.
    m_previousRecordingShortcutUUID = m_state.recordingShortcutUUID();
    m_lastSeenShortcutString = m_shortcut->shortcutString();
    showStoredText();
    refreshAccessibleName();

    connect(&m_state, &ShortcutRecordingState::recordingShortcutUUIDChanged, this,
            &KeyShortcutRecorder::onRecordingShortcutUUIDChanged);
    connect(&m_eventTapManager, &EventTapManager::currentStringChanged, this,
            &KeyShortcutRecorder::onTapCurrentStringChanged);
    connect(&m_eventTapManager, &EventTapManager::specialKeyCodeChanged, this,
            &KeyShortcutRecorder::onTapSpecialKeyCodeChanged);
    connect(&m_eventTapManager, &EventTapManager::mousePressedWhileRecording, this,
            [this](int, const QPoint &position) {
                // A press outside this field's rectangle in global coordinates ends recording;
                // presses inside are left to mousePressEvent.
                if (isRecordingThisRow() && !QRect(mapToGlobal(QPoint(0, 0)), size()).contains(position))
                    onPressElsewhere();
            });
    connect(&m_viewContext, &ManagedObjectContext::objectsDidChange, this, &KeyShortcutRecorder::onRowsChanged);

    // kBlinkInterval is taken as seconds and turned into milliseconds for QTimer.
    m_blinkTimer.setInterval(int(kBlinkInterval * 1000));
    connect(&m_blinkTimer, &QTimer::timeout, this, [this] {
        // The timer stops itself and hides the cursor once this row no longer records.
        if (!isRecordingThisRow()) {
            m_blinkTimer.stop();
            m_isBlinkingTaskActive = false;
            m_cursorVisible = false;
        } else {
            m_cursorVisible = !m_cursorVisible;
        }
        update();
    });
}

KeyShortcutRecorder::~KeyShortcutRecorder()
{
    // A field that goes away while recording gives the keyboard back.
    if (g_tapOwner == this)
        endTapRecording();
    // Clears the mouse manager's target if it still points at this row, so the manager is not left
    // aiming at the row of a field that is gone.
    if (m_mouseShortcutManager.recordMouseShortcutEditingUserShortcut() == m_shortcut) {
        m_mouseShortcutManager.setRecordMouseShortcut(false);
        m_mouseShortcutManager.setRecordMouseShortcutEditingUserShortcut(nullptr);
    }
}

// True only when both the recording UUID and the row's UUID exist and are equal, so a row without
// a UUID never records.
bool KeyShortcutRecorder::isRecordingThisRow() const
{
    const auto recording = m_state.recordingShortcutUUID();
    return recording && m_shortcut->uuid() && *recording == *m_shortcut->uuid();
}

bool KeyShortcutRecorder::rowHasUnsavedChanges() const
{
    return m_shortcut->hasChanges();
}

int KeyShortcutRecorder::characterCount(const QString &text)
{
    return int(graphemes(text).size());
}

// A mouse binding is recognised by the localized word for mouse appearing in its text, ignoring
// case; every mouse-versus-keyboard decision here rests on that text.
bool KeyShortcutRecorder::isMouseText(const QString &text) const
{
    return text.toLower().contains(AppConstants::localizedMouse().toLower());
}

std::vector<std::shared_ptr<UserShortcut>> KeyShortcutRecorder::userShortcuts() const
{
    // A failed fetch gives an empty list, so duplicate checks and Tab navigation then see no rows
    // at all.
    auto result = m_viewContext.fetch<UserShortcut>(DatabaseHelpers::userShortcutsFetchRequest());
    if (auto *rows = std::get_if<std::vector<std::shared_ptr<UserShortcut>>>(&result))
        return *rows;
    return {};
}

// Repaints and renames for accessibility only when the text really changes.
void KeyShortcutRecorder::setCurrentString(const QString &text)
{
    if (m_currentString == text)
        return;
    m_currentString = text;
    update();
    refreshAccessibleName();
    // An empty last row gets a new empty row below it as soon as something is typed into it.
    const auto stored = m_shortcut->shortcutString();
    if ((!stored || stored->isEmpty()) && !m_currentString.isEmpty())
        m_keyboardShortcutManager.addNewShortcutIfNeeded(m_shortcut);
}

void KeyShortcutRecorder::showStoredText()
{
    setCurrentString(m_shortcut->shortcutString().value_or(QString()));
}

// Runs on any change in the context but acts only when this row's stored text differs from the
// last one seen, so saves of other rows do not overwrite text being recorded here.
void KeyShortcutRecorder::onRowsChanged()
{
    const auto text = m_shortcut->shortcutString();
    if (text == m_lastSeenShortcutString)
        return;
    m_lastSeenShortcutString = text;
    setCurrentString(text.value_or(QString()));
}

// previous is the UUID from before this change. When it named this row and the new one does not,
// the recording of this row is judged through stopRecording.
void KeyShortcutRecorder::onRecordingShortcutUUIDChanged(const std::optional<QUuid> &uuid)
{
    const auto previous = m_previousRecordingShortcutUUID;
    m_previousRecordingShortcutUUID = uuid;
    const auto mine = m_shortcut->uuid();
    const bool isMine = uuid && mine && *uuid == *mine;
    if (isMine) {
        beginRecording();
        startCursorBlinking();
    }
    if (!isMine && previous && mine && *previous == *mine)
        stopRecording(std::nullopt);
    // However recording of this row ended, the keyboard goes back.
    if (!isMine && g_tapOwner == this)
        endTapRecording();
    update();
    refreshAccessibleName();
}

void KeyShortcutRecorder::onTapCurrentStringChanged(const QString &text)
{
    // Every field receives the tap's signal. The second check drops emissions whose text no longer
    // matches the tap's current text.
    if (!isRecordingThisRow() || m_eventTapManager.currentString() != text)
        return;
    // Releasing keys shortens the text; the field keeps the longest text of a press.
    if (characterCount(text) < characterCount(m_currentString) && !m_state.userDidTapRecorder())
        return;
    // The first text accepted after a click clears the flag, and after that shorter texts from key
    // releases are ignored. Example: Alt+Shift shows "⌥⇧"; releasing Shift gives "⌥", which is one
    // character shorter and is dropped.
    m_state.setUserDidTapRecorder(false);
    m_currentEvent = m_eventTapManager.currentEvent();
    setCurrentString(text);
}

void KeyShortcutRecorder::onTapSpecialKeyCodeChanged(SpecialKeycode code)
{
    // Another field may have handled this key already in the same emission (Tab moves recording on).
    if (!isRecordingThisRow() || code == SpecialKeycode::none || m_eventTapManager.specialKeyCode() != code)
        return;
    switch (code) {
    case SpecialKeycode::backspace:
        actionForBackspaceKey();
        break;
    case SpecialKeycode::enter:
        actionForEnterKey();
        break;
    case SpecialKeycode::escape:
        actionForEscapeKey();
        break;
    case SpecialKeycode::tab:
        actionForTabKey();
        break;
    case SpecialKeycode::none:
        break;
    }
    // Set back to none so that the key is handled only once.
    m_eventTapManager.setSpecialKeyCode(SpecialKeycode::none);
}

void KeyShortcutRecorder::onPressElsewhere()
{
    // As the editor does for a click anywhere: recording of this row ends (and is evaluated).
    m_mouseShortcutManager.setRecordMouseShortcut(false);
    m_mouseShortcutManager.setRecordMouseShortcutEditingUserShortcut(nullptr);
    // The resulting UUID change reaches onRecordingShortcutUUIDChanged, where this row, having
    // been the previous one, runs stopRecording.
    m_state.setRecordingShortcutUUID(std::nullopt);
}

void KeyShortcutRecorder::beginRecording()
{
    // On X11 the tap gets this window's id so the window keeps the focus while the keyboard is
    // taken; other platforms leave the stored window as it was.
    if (QGuiApplication::platformName() == QLatin1String("xcb") && window())
        m_eventTapManager.setRecordingWindow(window()->winId());
    // Only one field owns the tap at a time. endTapRecording checks this owner, so a field that
    // has lost the tap cannot end another field's recording.
    g_tapOwner = this;
    m_eventTapManager.setIsRecording(true);
    m_mouseShortcutManager.setRecordMouseShortcut(true);
    m_mouseShortcutManager.setRecordMouseShortcutEditingUserShortcut(m_shortcut);
    // The application-wide filter sees presses anywhere in the application, so a click on another
    // widget ends recording.
    qApp->installEventFilter(this);
    if (const auto mine = m_shortcut->uuid())
        m_state.setRecordingShortcutUUID(*mine);
}

void KeyShortcutRecorder::endTapRecording()
{
    // The filter is removed even when another field owns the tap, because this field installed its
    // own filter.
    qApp->removeEventFilter(this);
    if (g_tapOwner != this)
        return;
    g_tapOwner = nullptr;
    m_eventTapManager.setIsRecording(false);
    m_eventTapManager.setCurrentString(QString());
}

void KeyShortcutRecorder::startCursorBlinking()
{
    m_isBlinkingTaskActive = true;
    m_cursorVisible = true;
    m_blinkTimer.start();
    update();
}

// A mouse text is a duplicate only when this row is among two or more rows with that text and has
// unsaved changes. A key text is a duplicate when other rows with the same text exist and this row
// is not one of them.
bool KeyShortcutRecorder::currentStringIsDuplicateShortcutString() const
{
    const auto rows = userShortcuts();
    const auto isThisRow = [this](const std::shared_ptr<UserShortcut> &row) { return row == m_shortcut; };
    std::vector<std::shared_ptr<UserShortcut>> same;
    if (isMouseText(m_currentString)) {
        for (const auto &row : rows) {
            if (row->shortcutString() == m_currentString)
                same.push_back(row);
        }
        return same.size() >= 2 && std::any_of(same.begin(), same.end(), isThisRow) && rowHasUnsavedChanges();
    }
    // For a modifier event, only rows on the same side count. Example: left Shift alone, while
    // another row holds right Shift, is no duplicate.
    std::optional<SingleModifierDirection> side;
    if (m_currentEvent.type == InputEventType::flagsChanged)
        side = CarbonHelpers::modifierSide(m_currentEvent.keyCode);
    for (const auto &row : rows) {
        if (row->shortcutString() != m_currentString)
            continue;
        if (side && row->singleModifierDirection() != rawValue(*side))
            continue;
        same.push_back(row);
    }
    return !same.empty() && std::none_of(same.begin(), same.end(), isThisRow);
}

// Two or more characters from a modifier-change event of a modifier key without Fn, such as
// Ctrl+Alt pressed alone, cannot be bound. With Fn held, stopRecording passes them to the keyboard
// shortcut manager instead.
bool KeyShortcutRecorder::currentStringOnlyHasMultipleModifiers() const
{
    return characterCount(m_currentString) >= 2 && m_currentEvent.type == InputEventType::flagsChanged &&
           !(m_currentEvent.modifierFlags & ModifierFlags::function) && !isMouseText(m_currentString) &&
           CarbonHelpers::isModifierKeyCode(m_currentEvent.keyCode);
}

// Rollback drops the unsaved edits of the row. The field then forgets the event and shows the
// stored text again, so the next judgement starts clean.
void KeyShortcutRecorder::refuse()
{
    m_viewContext.rollback();
    playBasso();
    m_currentEvent = InputEvent();
    m_lastSeenShortcutString = m_shortcut->shortcutString();
    showStoredText();
}

void KeyShortcutRecorder::stopRecording(const std::optional<QUuid> &nextShortcutUUID)
{
    // Finished here; a change of the recorded row must not finish it again.
    m_previousRecordingShortcutUUID.reset();
    m_mouseShortcutManager.setRecordMouseShortcut(false);
    m_mouseShortcutManager.setRecordMouseShortcutEditingUserShortcut(nullptr);
    log(LogLevel::info, QStringLiteral("stopRecording()"));
    endTapRecording();

    // Clears the UUID only while it still names this row, so it never cancels a recording another
    // row has started in the meantime.
    const auto endRecordingOfThisRow = [this] {
        if (isRecordingThisRow())
            m_state.setRecordingShortcutUUID(std::nullopt);
    };

    if (currentStringIsDuplicateShortcutString()) {
        log(LogLevel::info, QStringLiteral("stopRecording() - currentStringIsDuplicateShortcutString() == true"));
        refuse();
        endRecordingOfThisRow();
        return;
    }
    if (currentStringOnlyHasMultipleModifiers()) {
        log(LogLevel::info, QStringLiteral("stopRecording() - currentStringOnlyHasMultipleModifiers()"));
        refuse();
        endRecordingOfThisRow();
        return;
    }

    // Nothing was pressed and nothing changed: the binding stays as it is (evaluating the empty
    // event would drop a key combination while its text stays on screen).
    const bool unchanged = m_currentEvent.isEmpty() && !rowHasUnsavedChanges() &&
                           m_currentString == m_shortcut->shortcutString().value_or(QString());
    if (unchanged) {
        log(LogLevel::info, QStringLiteral("stopRecording() - unchanged"));
    } else if (isMouseText(m_currentString)) {
        // The row already carries the button the mouse manager recorded. It is checked for
        // availability before anything is saved.
        if (!m_eventTapManager.canRouteMouseButton(m_shortcut->mouseEventMouseButton())) {
            log(LogLevel::warning, QStringLiteral("stopRecording() - the mouse button is taken by another application, "
                                                  "binding refused"));
            refuse();
            endRecordingOfThisRow();
            return;
        }
        m_shortcut->setSingleModifierDirection(std::nullopt);
        log(LogLevel::info, QStringLiteral("stopRecording() - mouse shortcut"));
        AppHelpers::cdSaveContext(&m_viewContext, QStringLiteral("stopRecording(nextShortcutUUID:)"));
        // A mouse binding replaces any single-key routing of the row.
        m_keyboardShortcutManager.unregisterKeysForShortcut(m_shortcut);
    } else {
        log(LogLevel::info, QStringLiteral("stopRecording() - keyboard shortcut"));
        // A keyboard binding drops any mouse button of the row.
        m_shortcut->setMouseEventMouseButton(-1);
        const int count = characterCount(m_currentString);
        // One character is a single key or modifier that the keyboard manager routes. Zero clears
        // the binding and saves. More than one is a combination for the hot-key registry.
        if (count == 1) {
            registerWithKeyboardShortcutManager();
        } else if (count == 0) {
            m_shortcut->setSingleModifierDirection(std::nullopt);
            m_shortcut->setShortcutString(QString());
            AppHelpers::cdSaveContext(&m_viewContext, QStringLiteral("stopRecording(nextShortcutUUID:)"));
        } else {
            m_shortcut->setSingleModifierDirection(std::nullopt);
            // A modifier event with Fn held goes through the keyboard manager, not the registry,
            // and returns before the next-row step below.
            if (m_currentEvent.type == InputEventType::flagsChanged &&
                (m_currentEvent.modifierFlags & ModifierFlags::function)) {
                registerWithKeyboardShortcutManager();
                endRecordingOfThisRow();
                return;
            }
            registerWithHotKeyRegistry();
        }
    }
    // Recorded after the save, so onRowsChanged does not feed this row's own save back into the
    // field.
    m_lastSeenShortcutString = m_shortcut->shortcutString();

    // Tab passes recording on. userDidTapRecorder lets that row's first text through, and the
    // previous UUID is cleared first so this UUID change does not run stopRecording here again.
    if (nextShortcutUUID) {
        m_previousRecordingShortcutUUID.reset();
        m_state.setUserDidTapRecorder(true);
        m_state.setRecordingShortcutUUID(nextShortcutUUID);
    } else {
        endRecordingOfThisRow();
    }
}

// Binds a single key through the keyboard manager's record-next-modifier path: the current event
// is handled as a local press, and success is read back from the row, whose modifierEventKeyCode
// must then equal the pressed code.
bool KeyShortcutRecorder::registerWithKeyboardShortcutManager()
{
    if (!m_currentEvent.isKeyEvent()) {
        log(LogLevel::error,
            QStringLiteral("registerWithKeyboardShortcutManager() - currentEvent is not .flagsChanged or "
                           ".keysChanged, prevented assertion failure, check callers of "
                           "registerWithKeyboardShortcutManager in order to prevent this in the future"));
        refuse();
        return false;
    }
    const std::uint16_t code = m_currentEvent.keyCode;
    const auto side = CarbonHelpers::modifierSide(code);
    if (!m_eventTapManager.canRouteKey(code)) {
        log(LogLevel::warning, QStringLiteral("registerWithKeyboardShortcutManager() - the key is taken by another "
                                              "application, binding refused"));
        refuse();
        return false;
    }
    m_keyboardShortcutManager.setRecordNextModifierEditingUserShortcut(m_shortcut);
    m_keyboardShortcutManager.setRecordNextModifier(true);
    m_keyboardShortcutManager.handleLocalKeyPressed(m_currentEvent);
    if (m_shortcut->modifierEventKeyCode() != code) {
        // Blocked, or another row's key: nothing of the row changes.
        m_keyboardShortcutManager.setRecordNextModifier(false);
        m_keyboardShortcutManager.setRecordNextModifierEditingUserShortcut(nullptr);
        refuse();
        return false;
    }
    // Stores the side for a modifier key and an empty string for any other key.
    m_shortcut->setSingleModifierDirection(side ? rawValue(*side) : QString());
    m_shortcut->setShortcutString(m_currentString);
    m_shortcut->setMouseEventMouseButton(-1);
    // Bound by its key now: a combination stored for the row would fire it too.
    if (const auto name = KeyboardShortcutManager::registryName(*m_shortcut))
        m_keyboardShortcutManager.registry().reset({*name});
    AppHelpers::cdSaveContext(&m_viewContext, QStringLiteral("registerWithKeyboardShortcutManager()"));
    return true;
}

bool KeyShortcutRecorder::registerWithHotKeyRegistry()
{
    const auto name = KeyboardShortcutManager::registryName(*m_shortcut);
    if (!name) {
        refuse();
        return false;
    }
    // Only key-down and key-up events give a combination. Any other event passes nullopt, which
    // clears the stored combination.
    std::optional<KeyCombination> combination;
    // The modifier flags are masked with combinationMask, so only bits inside it become part of
    // the hot key.
    if (m_currentEvent.type == InputEventType::keyDown || m_currentEvent.type == InputEventType::keyUp)
        combination =
            KeyCombination{m_currentEvent.keyCode, m_currentEvent.modifierFlags & ModifierFlags::combinationMask};

    // The row's handlers exist before the combination is stored, so that it is registered (or
    // refused) right now, before anything of the row changes.
    m_keyboardShortcutManager.configureHotKeyHandlers();
    HotKeyRegistry &registry = m_keyboardShortcutManager.registry();
    // Kept so that a refused grab can put back the earlier combination, because setShortcut stores
    // the new one before it tries the grab.
    const auto previous = registry.getShortcut(*name);
    const auto status = registry.setShortcut(combination, *name);
    if (status != InputHook::GrabStatus::ok) {
        log(LogLevel::warning, QStringLiteral("registerWithHotKeyRegistry() - the combination is taken by another "
                                              "application, binding refused"));
        // Putting back the previous combination also grabs it again, since the name has handlers.
        registry.setShortcut(previous, *name);
        refuse();
        return false;
    }
    m_shortcut->setShortcutString(m_currentString);
    // A hot-key binding clears the row's single-key code and its mouse button.
    m_shortcut->setModifierEventKeyCode(-1);
    m_shortcut->setMouseEventMouseButton(-1);
    AppHelpers::cdSaveContext(&m_viewContext, QStringLiteral("registerWithHotKeyRegistry()"));
    // Run again after the save, so the handlers follow the saved rows.
    m_keyboardShortcutManager.configureHotKeyHandlers();
    // A single key the row had before is no longer its binding.
    m_keyboardShortcutManager.updateKeysSetFromUserShortcuts();
    return true;
}

// Clears the text and the row's binding without saving, then begins recording again so the tap is
// taken again. The cleared row is judged on stop, or rolled back by Escape.
void KeyShortcutRecorder::actionForBackspaceKey()
{
    m_state.setUserDidTapRecorder(false);
    setCurrentString(QString());
    m_shortcut->setShortcutString(QString());
    m_shortcut->setMouseEventMouseButton(-1);
    m_lastSeenShortcutString = m_shortcut->shortcutString();
    m_keyboardShortcutManager.unregisterKeysForShortcut(m_shortcut);
    beginRecording();
}

void KeyShortcutRecorder::actionForEnterKey()
{
    m_mouseShortcutManager.setRecordMouseShortcut(false);
    m_mouseShortcutManager.setRecordMouseShortcutEditingUserShortcut(nullptr);
    // For a duplicate, clearing the remembered UUID keeps the UUID change below from running
    // stopRecording for this row.
    if (currentStringIsDuplicateShortcutString())
        m_previousRecordingShortcutUUID.reset();
    m_state.setUserDidTapRecorder(false);
    // If nothing changed, recording just ends; otherwise stopRecording judges the text.
    if (m_currentString == m_shortcut->shortcutString().value_or(QString()) && !rowHasUnsavedChanges()) {
        m_state.setRecordingShortcutUUID(std::nullopt);
        endTapRecording();
        return;
    }
    stopRecording(std::nullopt);
}

void KeyShortcutRecorder::actionForTabKey()
{
    log(LogLevel::info, QStringLiteral("actionForTabKey"));
    // As with Enter, clearing the remembered UUID for a duplicate keeps a UUID change from running
    // stopRecording again for this row.
    if (currentStringIsDuplicateShortcutString())
        m_previousRecordingShortcutUUID.reset();
    std::optional<QUuid> next;
    const auto rows = userShortcuts();
    const auto it = std::find(rows.begin(), rows.end(), m_shortcut);
    // The next row is the one after this one in store order, and only when it has an action.
    if (it != rows.end() && std::next(it) != rows.end() && (*std::next(it))->shortcutActionRawValue())
        next = (*std::next(it))->uuid();
    if (m_currentString == m_shortcut->shortcutString().value_or(QString()) && !rowHasUnsavedChanges()) {
        m_previousRecordingShortcutUUID.reset();
        m_mouseShortcutManager.setRecordMouseShortcut(false);
        m_mouseShortcutManager.setRecordMouseShortcutEditingUserShortcut(nullptr);
        endTapRecording();
        // Lets the next row accept its first recorded text even when that text is shorter.
        if (next)
            m_state.setUserDidTapRecorder(true);
        m_state.setRecordingShortcutUUID(next);
        return;
    }
    m_state.setUserDidTapRecorder(false);
    stopRecording(next);
}

// Escape discards the unsaved edits by rollback and shows the stored text. The remembered UUID is
// cleared before the UUID itself, so that change does not judge the abandoned text.
void KeyShortcutRecorder::actionForEscapeKey()
{
    m_mouseShortcutManager.setRecordMouseShortcut(false);
    m_mouseShortcutManager.setRecordMouseShortcutEditingUserShortcut(nullptr);
    log(LogLevel::info, QStringLiteral("actionForEscapeKey()"));
    m_viewContext.rollback();
    m_currentEvent = InputEvent();
    m_lastSeenShortcutString = m_shortcut->shortcutString();
    showStoredText();
    m_previousRecordingShortcutUUID.reset();
    endTapRecording();
    m_state.setRecordingShortcutUUID(std::nullopt);
}

QString KeyShortcutRecorder::controlCharacterText() const
{
    const QList<char32_t> controls = StringUtilities::controlScalars(m_currentString);
    if (controls.isEmpty())
        return QString();
    if (controls.first() == 0x10)
        return QStringLiteral(u"\u2261");
    if (controls.first() == 0x11)
        return QString::fromUcs4(std::u32string(1, char32_t(0x1003A0)).data(), 1);
    // The text's debug form: quoted, with escapes.
    QString escaped;
    for (const char32_t c : m_currentString.toUcs4()) {
        if (controls.contains(c))
            escaped += QStringLiteral("\\u{%1}").arg(QString::number(uint(c), 16));
        else if (c == '"' || c == '\\')
            escaped += QLatin1Char('\\') + QChar(char16_t(c));
        else
            escaped += QString::fromUcs4(&c, 1);
    }
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// A single character from a modifier event gets the side's title and a space in front, for example
// the left side's title before "Shift". With no key event, the row's stored side is used; plain
// key events get no side.
QString KeyShortcutRecorder::recordingDisplayText() const
{
    // The live text stays in its stored form; only what the field shows is in this desktop's words.
    if (isMouseText(m_currentString))
        return m_currentString;
    const QString words = KeyDisplayText::fromStored(m_currentString);
    if (characterCount(m_currentString) != 1)
        return words;
    std::optional<SingleModifierDirection> side;
    if (m_currentEvent.type == InputEventType::flagsChanged) {
        side = CarbonHelpers::modifierSide(m_currentEvent.keyCode);
    } else if (m_currentEvent.type != InputEventType::keyDown && m_currentEvent.type != InputEventType::keyUp) {
        const auto stored = m_shortcut->singleModifierDirection();
        side = stored ? fromRawValue<SingleModifierDirection>(*stored) : std::nullopt;
    }
    return side ? localizedTitle(*side) + QLatin1Char(' ') + words : words;
}

// A row that is not recording shows the title the queries give it. A recording row shows its
// control-character form when there is one, and otherwise the live text in this desktop's words.
QString KeyShortcutRecorder::displayText() const
{
    if (!isRecordingThisRow())
        return UserShortcutQueries::displayTitle(*m_shortcut);
    if (!m_currentString.isEmpty() && !controlCharacterText().isEmpty())
        return controlCharacterText();
    return recordingDisplayText();
}

void KeyShortcutRecorder::refreshAccessibleName()
{
    // Screen readers (and the desktop tests) read the text the field draws.
    const QString text = displayText();
    if (accessibleName() != text)
        setAccessibleName(text);
}

QSize KeyShortcutRecorder::sizeHint() const
{
    return QSize(120, std::max(20, fontMetrics().height() + 4));
}

QSize KeyShortcutRecorder::minimumSizeHint() const
{
    return QSize(120, 20);
}

// A square of at most 14 pixels at the right edge with a 5-pixel margin. Example: height 20 gives
// side 14 at x = width − 19, y = 3.
QRect KeyShortcutRecorder::clearButtonRect() const
{
    const int side = std::min(14, height() - 4);
    return QRect(width() - 5 - side, (height() - side) / 2, side, side);
}

void KeyShortcutRecorder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool recording = isRecordingThisRow();
    const QPalette &pal = palette();
    // A dark palette is detected by a window colour with lightness under 128, and the field is
    // then filled with AlternateBase instead of Base.
    const bool dark = pal.color(QPalette::Window).lightness() < 128;

    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
    painter.fillPath(frame, dark ? pal.color(QPalette::AlternateBase) : pal.color(QPalette::Base));
    painter.setPen(QPen(recording ? pal.color(QPalette::Highlight) : pal.color(QPalette::Mid), 2));
    painter.drawPath(frame);

    // While recording, red text warns that stopRecording would refuse the current text.
    const bool invalid =
        recording && (currentStringIsDuplicateShortcutString() || currentStringOnlyHasMultipleModifiers());
    painter.setPen(invalid ? QColor(Qt::red) : pal.color(QPalette::Text));
    // Leaves room on the right for the clear button and its margin.
    const QRect textRect = rect().adjusted(4, 0, -4 - clearButtonRect().width() - 5, -2);
    const QString text = displayText();
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);

    if (recording && m_cursorVisible) {
        // The cursor is drawn right after the text, measured with horizontalAdvance from the same
        // 4-pixel inset as the text.
        const int x = 4 + fontMetrics().horizontalAdvance(text);
        painter.fillRect(QRect(x, (height() - 16) / 2 + 1, 2, 16), m_cursorColor);
    }

    // The clear button: nearly invisible while there is nothing to clear.
    painter.setOpacity(m_currentString.isEmpty() ? 0.01 : 1.0);
    const QRect clear = clearButtonRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark ? QColor(Qt::white) : QColor(Qt::black));
    painter.drawEllipse(clear);
    painter.setPen(QPen(dark ? QColor(Qt::black) : QColor(Qt::white), 1.5));
    const QRect cross = clear.adjusted(4, 4, -4, -4);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
}

// A left click on the clear button acts as Backspace. A left click elsewhere restores the stored
// text and starts recording this row. Other buttons, while this row records with mouse recording
// on, go to the mouse manager as a press, and onRowsChanged then pulls the row's new text into the
// field.
void KeyShortcutRecorder::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && clearButtonRect().contains(event->position().toPoint())) {
        actionForBackspaceKey();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        showStoredText();
        m_state.setUserDidTapRecorder(true);
        if (!isRecordingThisRow() && m_shortcut->uuid())
            m_state.setRecordingShortcutUUID(*m_shortcut->uuid());
        return;
    }
    // Right and other buttons over the field are what the field records.
    const auto button = buttonNumber(event->button());
    if (button && isRecordingThisRow() && m_mouseShortcutManager.recordMouseShortcut()) {
        InputEvent press;
        // Button 1 is the right button, and the other numbers become other-button presses.
        press.type = *button == 1 ? InputEventType::rightMouseDown : InputEventType::otherMouseDown;
        press.buttonNumber = *button;
        m_mouseShortcutManager.handleLocalMouseDownEvent(press);
        onRowsChanged();
    }
}

// Mouse recording targets this row only while the pointer is over the field.
void KeyShortcutRecorder::enterEvent(QEnterEvent *)
{
    if (!isRecordingThisRow())
        return;
    m_mouseShortcutManager.setRecordMouseShortcut(true);
    m_mouseShortcutManager.setRecordMouseShortcutEditingUserShortcut(m_shortcut);
}

void KeyShortcutRecorder::leaveEvent(QEvent *)
{
    if (!isRecordingThisRow())
        return;
    m_mouseShortcutManager.setRecordMouseShortcut(false);
    m_mouseShortcutManager.setRecordMouseShortcutEditingUserShortcut(nullptr);
}

void KeyShortcutRecorder::hideEvent(QHideEvent *)
{
    // Closing the window ends recording as a click elsewhere would.
    if (isRecordingThisRow())
        onPressElsewhere();
}

// Only presses on widgets count, and one outside this field's global rectangle ends recording. The
// event is always passed on.
bool KeyShortcutRecorder::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && isRecordingThisRow()) {
        const auto *press = static_cast<QMouseEvent *>(event);
        const QRect field(mapToGlobal(QPoint(0, 0)), size());
        if (!field.contains(press->globalPosition().toPoint()))
            onPressElsewhere();
    }
    return QWidget::eventFilter(watched, event);
}
