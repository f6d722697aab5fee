/*
 * Builds, for the history UI tests, a full set of services over a store file in a temporary
 * folder, and records the effects the view would have outside itself. HistoryFixture's members
 * depend on one another in declaration order: the directory comes first, then the store file in
 * it, then the managers made over the store's view context. environment() hands the view pointers
 * to those members and lambdas that append to errors, copied, revealed and sounds, reading
 * revealSucceeds and online each time they are called. recording() and add() seed silent
 * recordings and log entries, and stored() reads back what was committed. waitUntil pumps the Qt
 * event loop so that background work and change notifications arrive before a test asserts.
 */
#pragma once

#include "audio/AudioPlaybackManager.h"
#include "audio/media/MediaFile.h"
#include "core/UserDefaults.h"
#include "core/store/HistoryManager.h"
#include "core/store/LogEntry.h"
#include "core/store/MaintenanceManager.h"
#include "core/store/PersistenceController.h"
#include "core/store/RecordingDuration.h"
#include "doubles/FakeAudioOutput.h"
#include "ui/history/HistoryEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// A history on a store file of its own, with the application's services made over it and the
// outside effects (error cards, clipboard, file manager) recorded.
struct HistoryFixture {
    // Declared first so it exists before the store file is opened in it, and destroyed last, after
    // every member that uses it.
    QTemporaryDir dir;
    UserDefaults defaults;
    // Each fixture has its own store file, so tests never see each other's entries.
    PersistenceController persistence{dir.filePath(QStringLiteral("Persistence.sqlite"))};
    HistoryManager history{persistence.viewContext()};
    MaintenanceManager maintenance{persistence, defaults};
    // Kept by the fixture as well as given to playback, so tests can read output->played.
    std::shared_ptr<FakeAudioOutput> output = std::make_shared<FakeAudioOutput>();
    AudioPlaybackManager playback{output};

    // One record per showError call; forced is the flag the view passed.
    struct ShownError {
        qint64 code;
        QString message;
        bool forced;
    };
    std::vector<ShownError> errors;
    QStringList copied;
    QStringList revealed;
    QStringList sounds;
    // Read when revealFile runs, so a test may set it after calling environment().
    bool revealSucceeds = true;
    bool online = true;

    HistoryFixture()
    {
        // Registers the duration reader for recordings; the destructor installs an empty one so it
        // does not outlive the fixture.
        installRecordingDurationReader(&MediaFile::duration);
        // Starts from empty settings, then sets only the recordings folder.
        defaults.clear();
        QDir().mkpath(recordings());
        defaults.setValue(QStringLiteral("saveRecordingsFolder"), QUrl::fromLocalFile(recordings()).toString());
    }

    ~HistoryFixture() { installRecordingDurationReader({}); }

    QString recordings() const { return dir.filePath(QStringLiteral("recordings")); }
    ManagedObjectContext &context() { return persistence.viewContext(); }

    HistoryEnvironment environment()
    {
        HistoryEnvironment env;
        env.context = &context();
        env.playback = &playback;
        env.maintenance = &maintenance;
        env.history = &history;
        env.defaults = &defaults;
        // Each lambda captures this, so the environment must not outlive the fixture.
        env.internetAvailable = [this] { return online; };
        env.showError = [this](const AlertError &error, std::optional<qint64>, bool forced) {
            errors.push_back({error.code, error.localizedDescription, forced});
        };
        env.revealFile = [this](const QUrl &url) {
            revealed << url.toLocalFile();
            // Records every attempt, and counts it as a success only if revealSucceeds is set and
            // the file exists.
            return revealSucceeds && QFileInfo::exists(url.toLocalFile());
        };
        env.copyText = [this](const QString &text, const QString &) { copied << text; };
        env.playEventSound = [this](const QString &name) { sounds << name; };
        return env;
    }

    // A recording of silence in the recordings folder.
    QString recording(const QString &name, double seconds)
    {
        const QString path = QDir(recordings()).filePath(name);
        // One silent sample per 1/16000 s: 1 s gives 16000 samples and 59.9 s gives 958400, with
        // size_t cutting off any fraction.
        std::vector<float> samples(size_t(seconds * 16000), 0.0f);
        EXPECT_FALSE(MediaFile::encodeOpusCaf(path, std::span<const float>(samples), 16000).has_value());
        return path;
    }

    struct Seed {
        std::optional<QDateTime> timestamp;
        QString message;
        int level = 4;
        std::optional<QString> file;
        std::optional<QString> duration;
        bool requestID = true;
    };
    // Passing save=false lets a test insert many entries and commit them in one save.
    std::shared_ptr<LogEntry> add(const Seed &seed, bool save = true)
    {
        auto entry = context().insertNewObject<LogEntry>();
        entry->setTimestamp(seed.timestamp);
        entry->setMessage(seed.message);
        entry->setLevel(qint16(seed.level));
        if (seed.file)
            entry->setFileURL(QUrl::fromLocalFile(*seed.file));
        entry->setFileDurationString(seed.duration);
        // With requestID false the entry has no request id, which the row error test uses for
        // retrying.
        if (seed.requestID)
            entry->setRequestID(QUuid::createUuid());
        if (save) {
            EXPECT_FALSE(context().save().has_value());
        }
        return entry;
    }

    std::vector<std::shared_ptr<LogEntry>> stored()
    {
        FetchRequest request = LogEntry::fetchRequest();
        // Leaves unsaved changes out, so only what reached the store is returned, newest first.
        request.includesPendingChanges = false;
        request.sortDescriptors = {SortDescriptor{QStringLiteral("timestamp"), false}};
        return std::get<std::vector<std::shared_ptr<LogEntry>>>(context().fetch<LogEntry>(request));
    }
};

// Runs the event loop until `done` holds (at most a generous while).
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // Handles events for at most 20 ms per pass, then checks done again; it returns false once
        // timeoutMs has passed.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
