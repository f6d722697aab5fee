#pragma once

#include "core/ShortcutAction.h"
#include "core/system/ContentViewTab.h"
#include "doubles/FakeInputHook.h"
#include "doubles/FakeKeyboardLayout.h"
#include "input/ShortcutActionHandler.h"
#include "platform/InputEvent.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/UserDefaults.h"
#include "core/store/PersistenceController.h"
#include "core/store/UserShortcut.h"
#include "input/EventTapManager.h"
#include "input/HotKeyRegistry.h"
#include "input/KeyboardShortcutManager.h"
#include "input/MouseShortcutManager.h"

// Records what the shortcut actions were asked to do.
class RecordingActionHandler : public ShortcutActionHandler {
public:
    struct Call {
        QString what; // "handleRecording", "handleRecordingKeyUp", "copyTextAndAskAI", "showMainWindowTab", ...
        std::optional<ShortcutAction> action;
        bool hold = false;
        std::optional<QString> itemId;
        std::shared_ptr<UserShortcut> row;
        std::optional<ContentViewTab> tab;
    };

    void handleRecording(bool hold, ShortcutAction action, const std::optional<QString> &itemId,
                         const std::shared_ptr<UserShortcut> &row) override
    {
        calls.push_back({QStringLiteral("handleRecording"), action, hold, itemId, row, {}});
    }
    void handleRecordingKeyUp(bool hold, ShortcutAction action, const std::optional<QString> &itemId,
                              const std::shared_ptr<UserShortcut> &row) override
    {
        calls.push_back({QStringLiteral("handleRecordingKeyUp"), action, hold, itemId, row, {}});
    }
    void copyTextAndAskAI(const std::optional<QString> &itemId, const std::shared_ptr<UserShortcut> &row) override
    {
        calls.push_back({QStringLiteral("copyTextAndAskAI"), {}, false, itemId, row, {}});
    }
    void showMainWindowTab(ContentViewTab tab) override
    {
        calls.push_back({QStringLiteral("showMainWindowTab"), {}, false, {}, {}, tab});
    }
    void transcribeLast() override { calls.push_back({QStringLiteral("transcribeLast"), {}, false, {}, {}, {}}); }
    void keyDownContinuousVoiceToText() override
    {
        calls.push_back({QStringLiteral("keyDownContinuousVoiceToText"), {}, false, {}, {}, {}});
    }

    std::vector<Call> calls;
};

// Input timers that fire only when the test says so.
class ManualInputTimers {
public:
    class Timer final : public InputTimer {
    public:
        Timer(std::chrono::milliseconds interval, Timeout timeout) : interval(interval), m_timeout(std::move(timeout))
        {
        }
        void start() override { m_active = true; }
        void stop() override { m_active = false; }
        bool isActive() const override { return m_active; }
        // Runs the timeout when armed; false when it was not.
        bool fire()
        {
            if (!m_active)
                return false;
            m_active = false;
            m_timeout();
            return true;
        }
        const std::chrono::milliseconds interval;

    private:
        Timeout m_timeout;
        bool m_active = false;
    };

    InputTimer::Factory factory()
    {
        return [this](std::chrono::milliseconds interval, InputTimer::Timeout timeout) -> std::unique_ptr<InputTimer> {
            auto timer = std::make_unique<Timer>(interval, std::move(timeout));
            timers.push_back(timer.get());
            return timer;
        };
    }
    // The timer made with this interval (the hand-over has 10 ms, the retry 2 s).
    Timer &withInterval(std::chrono::milliseconds interval) const
    {
        for (Timer *timer : timers) {
            if (timer->interval == interval)
                return *timer;
        }
        throw std::logic_error("no such timer");
    }

    std::vector<Timer *> timers;
};

// A real store file, the settings, the hot-key registry and the three managers on a fake input hook
// and keyboard layout, with the application's hooks installed as the shell would.
class InputFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs what the managers queued (the shortcut actions run after the swallow decision).
    static void processEvents();

    std::shared_ptr<UserShortcut> addRow(const QString &action, const std::optional<QString> &text = {},
                                         int keyCode = -1, int mouseButton = -1, int order = 0);
    std::vector<std::shared_ptr<UserShortcut>> rows() const;
    std::shared_ptr<UserShortcut> rowWithText(const QString &text) const;
    void save();

    // Log lines written since the test began.
    QString newLog() const;

    static InputEvent keyEvent(InputEventType type, std::uint16_t keyCode, ModifierFlags::Flags flags = 0,
                               const std::optional<QString> &characters = {},
                               const std::optional<QString> &ignoringModifiers = {});
    static InputEvent flagsEvent(std::uint16_t keyCode, ModifierFlags::Flags flags);
    // A modifier key's own press or release, with the other modifiers still held.
    static InputEvent modifierEvent(std::uint16_t keyCode, bool down, ModifierFlags::Flags otherFlags = 0);
    // The 10 ms modifier hand-over: fires it now; false when none was pending.
    bool fireModifierHandOver() { return m_timers.withInterval(std::chrono::milliseconds(10)).fire(); }
    bool fireRetry() { return m_timers.withInterval(std::chrono::milliseconds(2000)).fire(); }
    static InputEvent mouseEvent(InputEventType type, int button, double timestamp = 1.0);

    QTemporaryDir m_dir;
    std::unique_ptr<PersistenceController> m_persistence;
    ManagedObjectContext *m_context = nullptr;
    std::unique_ptr<UserDefaults> m_defaults;
    ManualInputTimers m_timers;
    FakeInputHook m_hook;
    FakeKeyboardLayout *m_layout = nullptr;
    std::unique_ptr<HotKeyRegistry> m_registry;
    std::unique_ptr<KeyboardShortcutManager> m_keyboard;
    std::unique_ptr<MouseShortcutManager> m_mouse;
    std::unique_ptr<EventTapManager> m_tap;
    std::shared_ptr<RecordingActionHandler> m_actions;
    std::vector<std::shared_ptr<UserShortcut>> m_activeShortcuts; // setCurrentlyActiveUserShortcut calls
    bool m_handleAsGlobal = true;
    bool m_accessibilityWarning = false;
    bool m_noDelegate = false;
    int m_checkUsabilityCalls = 0;
    QStringList m_sounds;
    QStringList m_aiItemIds;
    qint64 m_logStart = 0;
};
