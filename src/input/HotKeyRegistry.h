#pragma once

#include "platform/InputHook.h"
#include "platform/KeyCombination.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

class UserDefaults;

// The global hot-key registry: key combinations stored per name in the user defaults (under
// "KeyboardShortcuts_" + the name, as {"carbonKeyCode", "carbonModifiers"}) and registered as
// session-wide hot keys while the name has handlers. GUI thread only.
class HotKeyRegistry : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    static constexpr const char *kSettingsPrefix = "KeyboardShortcuts_";

    // On the session's input hook and the application's settings; lives for the process.
    static HotKeyRegistry &shared();

    HotKeyRegistry(InputHook &hook, UserDefaults &defaults, QObject *parent = nullptr);
    ~HotKeyRegistry() override;

    static QString settingsKey(const QString &name);

    // Stores the combination for the name (none removes it) and, when the name has handlers,
    // registers it. Answers whether the registration took (ok also when there was nothing to register).
    InputHook::GrabStatus setShortcut(const std::optional<KeyCombination> &combination, const QString &name);
    std::optional<KeyCombination> getShortcut(const QString &name) const;

    void onKeyDown(const QString &name, Handler handler);
    void onKeyUp(const QString &name, Handler handler);
    void removeAllHandlers();

    // Unregisters the names' hot keys; their stored combinations stay (registered again by the next
    // handler or setShortcut).
    void disable(const QStringList &names);
    // Removes the names' stored combinations (and so their hot keys).
    void reset(const QStringList &names);

    bool isRegistered(const QString &name) const { return m_registered.count(name) > 0; }

    // Conversion of the stored modifier values (Carbon's) to and from modifier flags.
    static std::uint32_t carbonModifiers(ModifierFlags::Flags flags);
    static ModifierFlags::Flags modifierFlags(std::uint32_t carbonModifiers);

signals:
    // A combination could not become a hot key (another application holds it, or no such key).
    void registrationRefused(const QString &name, const KeyCombination &combination, InputHook::GrabStatus status);

private:
    InputHook::GrabStatus updateRegistration(const QString &name);
    void unregister(const QString &name);
    void releaseUnusedRegistrations();
    void handleHotKey(const KeyCombination &combination, bool isKeyDown);

    InputHook &m_hook;
    UserDefaults &m_defaults;
    std::map<QString, std::vector<Handler>> m_keyDownHandlers;
    std::map<QString, std::vector<Handler>> m_keyUpHandlers;
    std::map<QString, KeyCombination> m_registered; // name -> combination grabbed for it
    bool m_releaseScheduled = false;
};
