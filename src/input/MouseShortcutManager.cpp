/*
 * Turns mouse buttons into shortcut actions. The global down and up handlers read the rows from
 * the input hooks' cache. Under one mutex they record the press and release times and which
 * buttons were swallowed. They then queue the matching row's key-down or key-up action onto the
 * application's event loop. While recording, the local down handler writes the pressed button into
 * the edited row instead of running anything.
 */
#include "input/MouseShortcutManager.h"

#include "core/AppConstants.h"
#include "core/LogManager.h"
#include "core/store/UserShortcut.h"
#include "input/InputHooks.h"
#include "input/UserShortcutQueries.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>

namespace {

// Returns nullopt after logging two errors when no cachedUserShortcuts hook is installed, so both
// global handlers then run nothing and swallow nothing; otherwise returns the hook's current list.
std::optional<std::vector<std::shared_ptr<UserShortcut>>> cachedRows(const char *caller)
{
    const auto &cached = InputServices::inputHooks().cachedUserShortcuts;
    if (!cached) {
        LogManager::shared().log(LogLevel::error,
                                 QStringLiteral("unwrappedAppDelegate() - AppDelegate.shared is nil. Make sure it's "
                                                "assigned in applicationDidFinishLaunching."));
        LogManager::shared().log(LogLevel::error,
                                 QLatin1String(caller) + QStringLiteral(" - cachedUserShortcuts is nil"));
        return std::nullopt;
    }
    return cached();
}

// This alone decides whether a global press is swallowed: a press of button 3 is kept from other
// applications only when some row is bound to button 3.
bool anyRowHasButton(const std::vector<std::shared_ptr<UserShortcut>> &rows, int button)
{
    return std::any_of(rows.begin(), rows.end(),
                       [button](const auto &row) { return row->mouseEventMouseButton() == button; });
}

} // namespace

MouseShortcutManager &MouseShortcutManager::shared()
{
    // A function-local static: created on first use, and its initialisation is thread-safe under
    // C++11.
    static MouseShortcutManager manager;
    return manager;
}

MouseShortcutManager::MouseShortcutManager()
{
    LogManager::shared().log(LogLevel::info, QStringLiteral("MouseShortcutManager.init()"));
}

MouseShortcutManager::~MouseShortcutManager()
{
    LogManager::shared().log(LogLevel::info, QStringLiteral("MouseShortcutManager.deinit()"));
}

QString MouseShortcutManager::mouseShortcutText(int buttonNumber)
{
    return UserShortcutQueries::capitalized(AppConstants::localizedMouse()) + QLatin1Char(' ') +
           QString::number(buttonNumber);
}

std::optional<double> MouseShortcutManager::tsDown() const
{
    std::lock_guard lock(m_sync);
    return m_tsDown;
}

std::optional<double> MouseShortcutManager::tsUp() const
{
    std::lock_guard lock(m_sync);
    return m_tsUp;
}

bool MouseShortcutManager::handleLocalMouseDownEvent(const InputEvent &event)
{
    // When not recording, the answer comes from InputServices::shouldHandleAsGlobal(); when
    // recording but no row is being edited, the press passes through.
    if (!m_recordMouseShortcut) {
        return InputServices::shouldHandleAsGlobal();
    }
    const auto row = m_recordMouseShortcutEditingUserShortcut;
    if (!row)
        return false;
    // Saved or rolled back by the recorder when recording ends.
    row->setMouseEventMouseButton(static_cast<qint16>(event.buttonNumber));
    // The modifier key code becomes -1 and the text follows the button, e.g. "Mouse 3" for button
    // 3.
    row->setModifierEventKeyCode(-1);
    row->setShortcutString(mouseShortcutText(row->mouseEventMouseButton()));
    return false;
}

bool MouseShortcutManager::handleGlobalMouseDownEvent(const InputEvent &event)
{
    const auto rows = cachedRows("handleGlobalMouseDownEvent()");
    if (!rows)
        return false;
    const bool swallow = anyRowHasButton(*rows, event.buttonNumber);
    {
        std::lock_guard lock(m_sync);
        // A new press clears the release time. It also adds or removes its button, so a stale
        // entry from an earlier press of that button cannot make this release swallowed.
        m_tsDown = event.timestamp;
        m_tsUp.reset();
        if (swallow)
            m_swallowedPresses.insert(event.buttonNumber);
        else
            m_swallowedPresses.erase(event.buttonNumber);
    }
    // Called whether swallowed or not; when no row has this button it finds nothing and returns.
    executeActionForMouseButton(event.buttonNumber, true, *rows);
    return swallow;
}

bool MouseShortcutManager::handleGlobalMouseUpEvent(const InputEvent &event)
{
    const auto rows = cachedRows("handleGlobalMouseUpEvent()");
    if (!rows)
        return false;
    bool pressWasSwallowed = false;
    bool runKeyUp = false;
    {
        std::lock_guard lock(m_sync);
        m_tsUp = event.timestamp;
        // Key-up runs only while a press time is pending, and m_tsDown is one value for all
        // buttons: down 3, down 4, up 3, up 4 runs key-up for 3 only.
        if (m_tsDown) {
            runKeyUp = true;
            m_tsDown.reset();
        }
        // erase returns the number removed, so this is true only when this button's last press was
        // swallowed.
        pressWasSwallowed = m_swallowedPresses.erase(event.buttonNumber) > 0;
    }
    if (runKeyUp)
        executeActionForMouseButton(event.buttonNumber, false, *rows);
    // A release goes where its press went.
    return pressWasSwallowed;
}

void MouseShortcutManager::executeActionForMouseButton(int buttonNumber, bool isKeyDown,
                                                       const std::vector<std::shared_ptr<UserShortcut>> &rows)
{
    // The first row bound to the button wins; later rows with the same button are ignored.
    const auto it = std::find_if(rows.begin(), rows.end(), [buttonNumber](const auto &row) {
        return row->mouseEventMouseButton() == buttonNumber;
    });
    if (it == rows.end())
        return;
    const std::shared_ptr<UserShortcut> row = *it;
    // Queued, so the handler returns its answer before the action runs; capturing the shared_ptr
    // keeps the row alive until then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [row, isKeyDown] {
            // The hook, when installed, marks the row as the active one before its action runs.
            if (const auto &set = InputServices::inputHooks().setCurrentlyActiveUserShortcut)
                set(row);
            (isKeyDown ? UserShortcutQueries::keyDownAction(row) : UserShortcutQueries::keyUpAction(row))();
        },
        Qt::QueuedConnection);
}
