/*
 * Test doubles for the six service interfaces that AppServices holds, plus a reader for the
 * application log. Every double appends a short entry such as "hotKeys.setup" or
 * "microphone.refresh(x, force)" to one shared Journal, so a test can compare the order of calls
 * across different services in a single list. makeServices builds all six on one journal, moves
 * them into an AppServices and hands back raw pointers through Doubles, so the test can still set
 * the doubles' public fields and read their state. logMessages flushes the log and strips each
 * line's prefix up to the first "]: ".
 */
#pragma once

#include <QWidget>

#include "app/AppPermissionHelper.h"
#include "app/services/AppServices.h"
#include "core/AppConstants.h"
#include "core/LogManager.h"
#include "core/store/UserShortcut.h"

#include <QFile>
#include <QStringList>

#include <memory>
#include <vector>

// Everything the shell's tests share: the log read back, and service doubles that write what was
// called into one journal so that orders can be compared.
namespace ShellTest {

using Journal = std::shared_ptr<QStringList>;

// The messages (without time stamp and level) written to the application log so far.
inline QStringList logMessages()
{
    // Flushing first makes buffered messages reach the file; without it the most recent lines
    // would be missing from the result.
    LogManager::shared().flush();
    QFile file(LogManager::shared().logFilePath());
    QStringList messages;
    // A log file that can't be opened gives an empty list, so logMessagesSince then gives an empty
    // list too.
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The prefix ends at the first "]: ", so "[t] [info]: ready" gives "ready"; a line without
        // it, such as the empty piece after the final newline, is skipped.
        const qsizetype at = line.indexOf("]: ");
        if (at >= 0)
            messages.append(QString::fromUtf8(line.mid(at + 3)));
    }
    return messages;
}

// Messages logged after `before` lines (logMessages().size() taken earlier).
inline QStringList logMessagesSince(qsizetype before)
{
    // QList::mid returns an empty list when before is at or past the end, so no new message gives
    // an empty result.
    return logMessages().mid(before);
}

class FakeHotKeys : public HotKeyServices {
public:
    explicit FakeHotKeys(Journal journal) : m_journal(std::move(journal)) {}
    void takeEventTap() override { m_journal->append(QStringLiteral("hotKeys.takeEventTap")); }
    void setupKeyboardShortcutManager() override { m_journal->append(QStringLiteral("hotKeys.setup")); }
    void takeMouseShortcutManager() override { m_journal->append(QStringLiteral("hotKeys.takeMouseShortcutManager")); }
    void cleanupShortcutsByUserDefaults() override { m_journal->append(QStringLiteral("hotKeys.cleanup")); }
    void updateKeysSetFromUserShortcuts() override
    {
        m_journal->append(QStringLiteral("hotKeys.updateKeysSet"));
        // From here on keysSet answers with boundKeys instead of an empty optional.
        m_keysFilled = true;
    }
    // Absent until the key set was filled, as the keyboard shortcut manager's is.
    std::optional<std::set<quint16>> keysSet() const override
    {
        // boundKeys is copied at each call, so a test may change it before or after updateKeysSet.
        return m_keysFilled ? std::optional<std::set<quint16>>(boundKeys) : std::nullopt;
    }
    std::set<quint16> boundKeys;
    void setRecordingCallback(RecordingCallback callback) override
    {
        m_journal->append(QStringLiteral("hotKeys.setRecordingCallback"));
        // The base class keeps the callback, which recordingCallback() below returns for a test to
        // invoke.
        HotKeyServices::setRecordingCallback(std::move(callback));
    }
    void registerEventTap(bool userTriggered) override
    {
        // The flag becomes part of the entry, as in "hotKeys.registerEventTap(true)", so tests can
        // tell user-triggered registration apart.
        m_journal->append(QStringLiteral("hotKeys.registerEventTap(") +
                          (userTriggered ? QStringLiteral("true") : QStringLiteral("false")) + u')');
    }
    void deregisterEventTap() override { m_journal->append(QStringLiteral("hotKeys.deregisterEventTap")); }
    std::optional<QString> titleForAIItem(const std::shared_ptr<UserShortcut> &shortcut) const override
    {
        // Answers from the shortcut itself and writes no entry; the shortcut must not be null.
        return shortcut->intelligenceActionItemIdString();
    }
    void runKeyDownAction(const std::shared_ptr<UserShortcut> &shortcut) override
    {
        // A shortcut without a shortcut string gives the entry "hotKeys.runKeyDownAction()".
        m_journal->append(QStringLiteral("hotKeys.runKeyDownAction(") + shortcut->shortcutString().value_or(QString()) +
                          u')');
    }
    const RecordingCallback &recordingCallback() const { return m_recordingCallback; }

private:
    Journal m_journal;
    bool m_keysFilled = false;
};

class FakeMicrophone : public MicrophoneServices {
public:
    explicit FakeMicrophone(Journal journal) : m_journal(std::move(journal)) {}
    // Public fields a test sets to choose what the microphone queries answer; the defaults report
    // permission granted and a monitor source present.
    QList<MicDevice> devices;
    std::optional<std::uint32_t> bestId;
    MicrophoneAuthorization authorization = MicrophoneAuthorization::authorized;
    bool monitorSource = true;

    void refreshMicDevices(const QString &caller, bool force) override
    {
        // With caller "start" this writes "microphone.refresh(start, force)" or
        // "microphone.refresh(start)".
        m_journal->append(QStringLiteral("microphone.refresh(") + caller +
                          (force ? QStringLiteral(", force)") : QStringLiteral(")")));
    }
    QList<MicDevice> mics() const override { return devices; }
    std::optional<MicDevice> bestMicrophone() override
    {
        // Returns the first device in devices whose id equals bestId; no bestId or no matching
        // device gives nullopt.
        for (const MicDevice &device : devices) {
            if (bestId && device.id == *bestId)
                return device;
        }
        return std::nullopt;
    }
    void setSystemDefaultInputDevice(const MicDevice &device) override
    {
        m_journal->append(QStringLiteral("microphone.setDefault(") + device.name + u')');
        // Storing the id makes a later bestMicrophone return this device, provided it is also in
        // devices.
        bestId = device.id;
    }
    MicrophoneAuthorization microphoneAuthorization() const override { return authorization; }
    bool hasMonitorSource() const override { return monitorSource; }

private:
    Journal m_journal;
};

class FakeAccount : public AccountServices {
public:
    explicit FakeAccount(Journal journal) : m_journal(std::move(journal)) {}
    void takeLoginPresenter() override { m_journal->append(QStringLiteral("account.takeLoginPresenter")); }
    // The bool argument is not recorded, so two calls differing only in it give equal entries.
    void refreshUserInfo(const QString &caller, bool) override
    {
        m_journal->append(QStringLiteral("account.refreshUserInfo(") + caller + u')');
    }
    void logOut() override { m_journal->append(QStringLiteral("account.logOut")); }
    QWidget *createLoginView() override
    {
        // The view has no parent, so its receiver owns it; the object name lets a test find it in
        // a widget tree.
        auto *view = new QWidget;
        view->setObjectName(QStringLiteral("fakeLoginView"));
        return view;
    }

private:
    Journal m_journal;
};

class FakeTranscription : public TranscriptionServices {
public:
    explicit FakeTranscription(Journal journal) : m_journal(std::move(journal)) {}
    void createUploadManager() override { m_journal->append(QStringLiteral("transcription.createUploadManager")); }
    void createAccessibilityController() override
    {
        m_journal->append(QStringLiteral("transcription.createAccessibilityController"));
    }
    void takeBalancingManager() override { m_journal->append(QStringLiteral("transcription.takeBalancingManager")); }
    void initializeBalancingIfNeeded(const QString &caller, bool) override
    {
        m_journal->append(QStringLiteral("transcription.initializeIfNeeded(") + caller + u')');
    }

private:
    Journal m_journal;
};

class FakeOverlays : public OverlayServices {
public:
    explicit FakeOverlays(Journal journal) : m_journal(std::move(journal)) {}
    void buildOverlayPanels() override
    {
        m_journal->append(QStringLiteral("overlays.build"));
        built = true;
    }
    bool hasOverlayPanels() const override { return built; }
    void showAirButton() override { m_journal->append(QStringLiteral("overlays.showAirButton")); }
    void removeOverlay(bool force, bool preserveAppFocus) override
    {
        // Both flags appear in order, so removeOverlay(true, false) writes
        // "overlays.removeOverlay(true, false)".
        m_journal->append(QStringLiteral("overlays.removeOverlay(") +
                          (force ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(", ") +
                          (preserveAppFocus ? QStringLiteral("true") : QStringLiteral("false")) + u')');
    }
    // Public, so a test can also set it to make hasOverlayPanels answer true without a build call.
    bool built = false;

private:
    Journal m_journal;
};

class FakeUsability : public UsabilityServices {
public:
    explicit FakeUsability(Journal journal) : m_journal(std::move(journal)) {}
    QList<Warning> activeWarnings;
    // Only journals; isWarningActive answers from activeWarnings, which a test fills.
    void checkUsability() override { m_journal->append(QStringLiteral("usability.check")); }
    bool isWarningActive(Warning warning) const override { return activeWarnings.contains(warning); }
    void ensurePreferencesBridge() override { m_journal->append(QStringLiteral("usability.bridge")); }
    void requestMicrophoneAccess() override { m_journal->append(QStringLiteral("usability.requestMicrophoneAccess")); }

private:
    Journal m_journal;
};

// A full set of doubles writing into `journal`; the raw pointers stay valid while the services live.
struct Doubles {
    FakeHotKeys *hotKeys = nullptr;
    FakeMicrophone *microphone = nullptr;
    FakeAccount *account = nullptr;
    FakeTranscription *transcription = nullptr;
    FakeOverlays *overlays = nullptr;
    FakeUsability *usability = nullptr;
};

inline AppServices makeServices(const Journal &journal, Doubles &doubles)
{
    AppServices services;
    auto hotKeys = std::make_unique<FakeHotKeys>(journal);
    auto microphone = std::make_unique<FakeMicrophone>(journal);
    auto account = std::make_unique<FakeAccount>(journal);
    auto transcription = std::make_unique<FakeTranscription>(journal);
    auto overlays = std::make_unique<FakeOverlays>(journal);
    auto usability = std::make_unique<FakeUsability>(journal);
    // The raw pointers are taken before the unique_ptrs are moved into services, since after the
    // move the local pointers are empty.
    doubles =
        Doubles{hotKeys.get(), microphone.get(), account.get(), transcription.get(), overlays.get(), usability.get()};
    services.hotKeys = std::move(hotKeys);
    services.microphone = std::move(microphone);
    services.account = std::move(account);
    services.transcription = std::move(transcription);
    services.overlays = std::move(overlays);
    services.usability = std::move(usability);
    return services;
}

} // namespace ShellTest
