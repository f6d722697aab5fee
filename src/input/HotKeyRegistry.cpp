/*
 * Keeps named global hot keys. Each name's key combination lives in the user defaults as a compact
 * JSON object, and it is grabbed on the input hook only while the name has at least one key-down
 * or key-up handler. setShortcut, onKeyDown and onKeyUp all lead into updateRegistration, which
 * compares the stored combination with m_registered and then grabs, or releases through
 * unregister. The hook calls handleHotKey, which runs the handlers of every registered name bound
 * to the pressed combination. removeAllHandlers leaves the release of grabs to the event loop, so
 * handlers that are added again right away keep their grabs.
 */
#include "input/HotKeyRegistry.h"

#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "input/InputPlatform.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>

namespace {
// Bits of the stored modifier value. carbonModifiers and modifierFlags map each flag to and from
// exactly one of these, so stored entries only read back correctly while these bits stay the same.
constexpr std::uint32_t kCmdKey = 0x100;
constexpr std::uint32_t kShiftKey = 0x200;
constexpr std::uint32_t kOptionKey = 0x800;
constexpr std::uint32_t kControlKey = 0x1000;
constexpr std::uint32_t kFnKey = 0x20000;

// Text for the warning log only: the key code in decimal and the modifier flags in hex.
QString describe(const KeyCombination &combination)
{
    return QStringLiteral("keyCode %1, modifiers 0x%2")
        .arg(combination.keyCode)
        .arg(QString::number(combination.modifierFlags, 16));
}

// Log wording for each grab status. The empty string after the switch only serves values outside
// the enumerators.
QString statusText(InputHook::GrabStatus status)
{
    switch (status) {
    case InputHook::GrabStatus::ok:
        return QStringLiteral("ok");
    case InputHook::GrabStatus::heldByAnotherClient:
        return QStringLiteral("held by another application");
    case InputHook::GrabStatus::notOnKeyboard:
        return QStringLiteral("no such key on this keyboard");
    case InputHook::GrabStatus::unavailable:
        return QStringLiteral("no window system");
    }
    return QString();
}
} // namespace

// Created on the first call and bound to the process-wide hook and defaults. Its constructor
// installs the hot-key handler on that hook.
HotKeyRegistry &HotKeyRegistry::shared()
{
    static HotKeyRegistry registry(InputPlatform::hook(), UserDefaults::standard());
    return registry;
}

HotKeyRegistry::HotKeyRegistry(InputHook &hook, UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_hook(hook), m_defaults(defaults)
{
    // Every hot key the hook reports comes back through handleHotKey. The lambda captures this, so
    // the destructor must clear the handler before the registry goes away.
    m_hook.setHotKeyHandler(
        [this](const KeyCombination &combination, bool isKeyDown) { handleHotKey(combination, isKeyDown); });
}

HotKeyRegistry::~HotKeyRegistry()
{
    // The handler is cleared first, so no callback reaches an object that is being destroyed; then
    // the grab of each remaining registered name is released.
    m_hook.setHotKeyHandler({});
    for (const auto &[name, combination] : m_registered)
        m_hook.ungrabHotKey(combination);
}

// For example, the name "toggle" gives "KeyboardShortcuts_toggle".
QString HotKeyRegistry::settingsKey(const QString &name)
{
    return QLatin1String(kSettingsPrefix) + name;
}

// Each flag sets one bit, and flags outside these five are dropped. Example: command and shift
// give 0x100 | 0x200 = 0x300.
std::uint32_t HotKeyRegistry::carbonModifiers(ModifierFlags::Flags flags)
{
    std::uint32_t carbon = 0;
    if (flags & ModifierFlags::command)
        carbon |= kCmdKey;
    if (flags & ModifierFlags::shift)
        carbon |= kShiftKey;
    if (flags & ModifierFlags::option)
        carbon |= kOptionKey;
    if (flags & ModifierFlags::control)
        carbon |= kControlKey;
    if (flags & ModifierFlags::function)
        carbon |= kFnKey;
    return carbon;
}

// Inverse of carbonModifiers. Other bits are ignored, so a round trip keeps only these five flags.
ModifierFlags::Flags HotKeyRegistry::modifierFlags(std::uint32_t carbon)
{
    ModifierFlags::Flags flags = 0;
    if (carbon & kCmdKey)
        flags |= ModifierFlags::command;
    if (carbon & kShiftKey)
        flags |= ModifierFlags::shift;
    if (carbon & kOptionKey)
        flags |= ModifierFlags::option;
    if (carbon & kControlKey)
        flags |= ModifierFlags::control;
    if (carbon & kFnKey)
        flags |= ModifierFlags::function;
    return flags;
}

// Text that does not parse gives an empty object whose values are not numbers, so it also ends in
// nullopt through the check below.
std::optional<KeyCombination> HotKeyRegistry::getShortcut(const QString &name) const
{
    if (!m_defaults.contains(settingsKey(name)))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(m_defaults.stringValue(settingsKey(name)).toUtf8());
    const QJsonObject object = document.object();
    const QJsonValue keyCode = object.value(QLatin1String("carbonKeyCode"));
    const QJsonValue modifiers = object.value(QLatin1String("carbonModifiers"));
    // A damaged entry counts as no combination.
    if (!keyCode.isDouble() || !modifiers.isDouble() || keyCode.toInt(-1) < 0 || keyCode.toInt() > 0xFFFF)
        return std::nullopt;
    // The check above accepts only integral codes from 0 to 0xFFFF, so the 16-bit cast loses
    // nothing; the modifier bits go through modifierFlags.
    return KeyCombination{static_cast<std::uint16_t>(keyCode.toInt()),
                          modifierFlags(static_cast<std::uint32_t>(modifiers.toInteger()))};
}

// Clearing removes the stored entry and any grab, and always answers ok. Storing overwrites the
// JSON before updateRegistration tries the grab, so the new entry stays stored even when the grab
// is refused.
InputHook::GrabStatus HotKeyRegistry::setShortcut(const std::optional<KeyCombination> &combination, const QString &name)
{
    if (!combination) {
        m_defaults.remove(settingsKey(name));
        unregister(name);
        return InputHook::GrabStatus::ok;
    }
    QJsonObject object;
    object.insert(QLatin1String("carbonKeyCode"), combination->keyCode);
    object.insert(QLatin1String("carbonModifiers"), static_cast<qint64>(carbonModifiers(combination->modifierFlags)));
    m_defaults.setValue(settingsKey(name), QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    return updateRegistration(name);
}

// A grab needs two things: handlers for the name and a valid stored combination. Without both, any
// grab is released and ok is returned. A grab of the same combination is kept, and a different one
// is released before the new grab.
InputHook::GrabStatus HotKeyRegistry::updateRegistration(const QString &name)
{
    const bool hasHandlers = m_keyDownHandlers.count(name) || m_keyUpHandlers.count(name);
    const auto combination = getShortcut(name);
    if (!hasHandlers || !combination) {
        unregister(name);
        return InputHook::GrabStatus::ok;
    }
    if (const auto it = m_registered.find(name); it != m_registered.end()) {
        if (it->second == *combination)
            return InputHook::GrabStatus::ok;
        unregister(name);
    }
    // On refusal the name stays out of m_registered, so a later updateRegistration for it tries
    // the grab again.
    const auto status = m_hook.grabHotKey(*combination);
    if (status != InputHook::GrabStatus::ok) {
        LogManager::shared().log(LogLevel::warning, QStringLiteral("HotKeyRegistry.register() - ") + name +
                                                        QStringLiteral(" (") + describe(*combination) +
                                                        QStringLiteral(") not registered: ") + statusText(status));
        emit registrationRefused(name, *combination, status);
        return status;
    }
    m_registered[name] = *combination;
    return status;
}

// Forgets the name's grab. The hook is asked to ungrab only when no other name still holds the
// same combination, so a combination that two names share stays grabbed for the other name.
void HotKeyRegistry::unregister(const QString &name)
{
    const auto it = m_registered.find(name);
    if (it == m_registered.end())
        return;
    const KeyCombination combination = it->second;
    m_registered.erase(it);
    for (const auto &[other, otherCombination] : m_registered) {
        if (otherCombination == combination)
            return; // still another name's hot key
    }
    m_hook.ungrabHotKey(combination);
}

// Handlers add up per name, and adding one may grab the stored combination at once.
void HotKeyRegistry::onKeyDown(const QString &name, Handler handler)
{
    m_keyDownHandlers[name].push_back(std::move(handler));
    updateRegistration(name);
}

void HotKeyRegistry::onKeyUp(const QString &name, Handler handler)
{
    m_keyUpHandlers[name].push_back(std::move(handler));
    updateRegistration(name);
}

// The flag turns repeated calls before the queued release runs into a single release.
void HotKeyRegistry::removeAllHandlers()
{
    m_keyDownHandlers.clear();
    m_keyUpHandlers.clear();
    // Handlers are usually registered again at once; the hot keys go only if they are not.
    if (m_releaseScheduled)
        return;
    m_releaseScheduled = true;
    // Queued, so it runs after the current work. Names that got handlers again by then keep their
    // grab, with no ungrab and regrab.
    QMetaObject::invokeMethod(this, &HotKeyRegistry::releaseUnusedRegistrations, Qt::QueuedConnection);
}

// Names are collected first and unregistered afterwards, because unregister erases entries from
// m_registered, which the first loop walks.
void HotKeyRegistry::releaseUnusedRegistrations()
{
    m_releaseScheduled = false;
    QStringList unused;
    for (const auto &[name, combination] : m_registered) {
        if (!m_keyDownHandlers.count(name) && !m_keyUpHandlers.count(name))
            unused.append(name);
    }
    for (const auto &name : unused)
        unregister(name);
}

void HotKeyRegistry::disable(const QStringList &names)
{
    for (const auto &name : names)
        unregister(name);
}

// Unlike disable, this also deletes the stored entry, so updateRegistration finds no combination
// until setShortcut stores one again.
void HotKeyRegistry::reset(const QStringList &names)
{
    for (const auto &name : names) {
        m_defaults.remove(settingsKey(name));
        unregister(name);
    }
}

// Several names can share one combination, and the handlers of all of them run, key-down or key-up
// as the flag says, in the map's name order.
void HotKeyRegistry::handleHotKey(const KeyCombination &combination, bool isKeyDown)
{
    // Copies: a handler may change the registry.
    std::vector<Handler> toRun;
    for (const auto &[name, registered] : m_registered) {
        if (registered != combination)
            continue;
        const auto &handlers = isKeyDown ? m_keyDownHandlers : m_keyUpHandlers;
        if (const auto it = handlers.find(name); it != handlers.end())
            toRun.insert(toRun.end(), it->second.begin(), it->second.end());
    }
    // Handlers run only after the scan, so one that changes m_registered or the handler maps
    // cannot disturb the loop above.
    for (const auto &handler : toRun)
        handler();
}
