/*
 * Tests the history list: the texts it shows for times, counts, levels and long messages, the
 * paging and live updates of its model, the row buttons and their actions, the retention settings
 * and the painting of rows. Each test builds a HistoryFixture, seeds entries with add(), and then
 * creates a HistoryView from the fixture's environment, so the view reads what was saved before it
 * existed. Effects outside the view are checked through the fixture's errors, copied, sounds and
 * revealed lists. Work that finishes later, such as measuring recordings, decoding audio and store
 * change notifications, is awaited with waitUntil.
 */
#include "ui/history/HistoryView.h"

#include "HistoryTestSupport.h"
#include "audio/AudioTestSupport.h"
#include "core/ODLLocalizedError.h"
#include "core/store/CdSaveContext.h"
#include "ui/history/HistoryListModel.h"
#include "ui/history/HistoryPopoverView.h"
#include "ui/history/HistoryRetentionPopoverView.h"
#include "ui/history/HistorySettingsPaneView.h"
#include "ui/history/HistoryTexts.h"
#include "ui/history/LogEntryActions.h"
#include "ui/main/ClipboardPopoverView.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

// Local time hoursAgo hours back: at(25) is more than a day old and at(1) is not, which the
// retention test relies on.
QDateTime at(int hoursAgo)
{
    return QDateTime::currentDateTime().addSecs(-3600LL * hoursAgo);
}

// Reads the time line through the model role, not from painted pixels.
QString timeLineOf(HistoryView &view, int row)
{
    return view.model()->index(row).data(HistoryListModel::TimeLineRole).toString();
}

// A release of the left button on the given part of the row.
void click(HistoryView &view, int row, LogEntryView::Part part)
{
    QListView *list = view.listView();
    const QRect rect = list->visualRect(view.model()->index(row));
    // Uses the delegate's own layout for the row's rect, so the click lands where the part is
    // drawn at the current size.
    const auto l = view.delegate()->layout(rect, view.model()->index(row));
    QPoint point;
    switch (part) {
    case LogEntryView::Part::play:
        point = l.play.center();
        break;
    case LogEntryView::Part::show:
        point = l.show.center();
        break;
    case LogEntryView::Part::retry:
        point = l.retry.center();
        break;
    case LogEntryView::Part::trash:
        point = l.trash.center();
        break;
    // Any other part, row included, is clicked on the message area.
    default:
        point = l.message.center();
        break;
    }
    // Confirms that the point maps back to the intended part before clicking; a failure here
    // returns from click() only, and the calling test goes on.
    ASSERT_EQ(view.delegate()->hitTest(rect, view.model()->index(row), point), part);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, point);
}

} // namespace

TEST(HistoryTexts, TimeLinesCountsAndDays)
{
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
    // Date as dd/MM/yyyy, then the time, then the duration text, joined by ", ".
    EXPECT_EQ(HistoryTexts::timeLine(when, QStringLiteral("1:01")), QStringLiteral("04/03/2026, 05:06:07, 1:01"));
    // A missing or an invalid QDateTime both give "/", and the duration is dropped.
    EXPECT_EQ(HistoryTexts::timeLine(std::nullopt, QStringLiteral("1:01")), QStringLiteral("/"));
    EXPECT_EQ(HistoryTexts::timeLine(QDateTime(), QStringLiteral("1:01")), QStringLiteral("/"));

    const std::pair<qint64, const char *> counts[] = {{0, "0 entries"}, {1, "1 entry"}, {2, "2 entries"}};
    for (const auto &[n, text] : counts)
        EXPECT_EQ(HistoryTexts::entryCount(n), QLatin1String(text)) << n;

    struct Days {
        int days;
        const char *button;
        const char *unit;
    };
    const Days days[] = {
        {365, "365 days", "days"}, {1, "1 day", "day"}, {0, "Forever", "forever"}, {-3, "-3 day", "day"}};
    for (const auto &d : days) {
        EXPECT_EQ(HistoryTexts::retentionDays(d.days), QLatin1String(d.button)) << d.days;
        EXPECT_EQ(HistoryTexts::retentionUnit(d.days), QLatin1String(d.unit)) << d.days;
    }
}

TEST(HistoryTexts, LongMessagesAreShortenedByCharacter)
{
    const QString exact(4096, u'a');
    EXPECT_EQ(HistoryTexts::shownMessage(exact), exact);
    const QString longer(4097, u'b');
    // 4097 characters become the first 4096 followed by the "(…)" marker, while exactly 4096 stay
    // whole.
    EXPECT_EQ(HistoryTexts::shownMessage(longer), QString(4096, u'b') + QStringLiteral("(…)"));
    // 4096 emoji are 8192 UTF-16 units but 4096 characters: shown whole; one more is cut after a whole emoji.
    QString emoji;
    for (int i = 0; i < 4096; ++i)
        emoji += QStringLiteral("😀");
    EXPECT_EQ(HistoryTexts::shownMessage(emoji), emoji);
    EXPECT_EQ(HistoryTexts::shownMessage(emoji + QStringLiteral("😀")), emoji + QStringLiteral("(…)"));
}

TEST(HistoryTexts, LevelColours)
{
    // A default palette gives the expected theme colours for levels 0, 4 and 7; levels 1 to 3 have
    // fixed colours.
    const QPalette palette;
    const std::pair<int, QColor> cases[] = {
        {0, palette.color(QPalette::WindowText)},
        {1, QColor(255, 204, 0)},
        {2, QColor(255, 59, 48)},
        {3, QColor(0, 122, 255)},
        {4, palette.color(QPalette::WindowText)},
        {7, palette.color(QPalette::PlaceholderText)},
    };
    for (const auto &[level, colour] : cases)
        EXPECT_EQ(HistoryTexts::levelColor(level, palette), colour) << level;
}

TEST(HistoryView, TimeLinesFromTheEntryAndItsRecording)
{
    HistoryFixture f;
    // Measured lengths are cut down to whole seconds: 59.9 s shows as 0:59 and 61 s as 1:01.
    const QString almostMinute = f.recording(QStringLiteral("rec_a.caf"), 59.9);
    const QString overMinute = f.recording(QStringLiteral("rec_b.caf"), 61);
    const QDateTime base = at(1);
    f.add({std::nullopt, QStringLiteral("undated")});
    f.add({base.addSecs(-4), QStringLiteral("no file")});
    // A stored duration text wins over measuring: this entry links the 59.9 s file but shows
    // 1:02:05.
    f.add({base.addSecs(-3), QStringLiteral("stored"), 4, almostMinute, QStringLiteral("1:02:05")});
    f.add({base.addSecs(-2), QStringLiteral("59.9"), 4, almostMinute});
    f.add({base.addSecs(-1), QStringLiteral("61"), 4, overMinute});
    HistoryView view(f.environment());
    const QString date = QLocale().toString(base.addSecs(-1), QStringLiteral("dd/MM/yyyy, HH:mm:ss"));

    // Rows come newest first: "61", "59.9", "stored", "no file", and the undated entry last.
    ASSERT_EQ(view.model()->rowCount(), 5);
    EXPECT_EQ(timeLineOf(view, 0), date + QStringLiteral(", 1:01"));
    EXPECT_TRUE(timeLineOf(view, 1).endsWith(QStringLiteral(", 0:59")));
    EXPECT_TRUE(timeLineOf(view, 2).endsWith(QStringLiteral(", 1:02:05")));
    // An entry with no file shows 0:00.
    EXPECT_TRUE(timeLineOf(view, 3).endsWith(QStringLiteral(", 0:00")));
    EXPECT_EQ(timeLineOf(view, 4), QStringLiteral("/"));

    // Measured once and stored: another reader of the file sees the texts.
    ASSERT_TRUE(waitUntil([&] {
        // A separate controller on the same sqlite file sees only what was saved, not the view's
        // memory.
        PersistenceController other(f.dir.filePath(QStringLiteral("Persistence.sqlite")));
        auto rows = std::get<std::vector<std::shared_ptr<LogEntry>>>(other.viewContext().fetch<LogEntry>());
        return std::count_if(rows.begin(), rows.end(), [](const auto &e) {
                   return e->fileDurationString() == QStringLiteral("0:00") &&
                          e->message() == QStringLiteral("no file");
               }) == 1;
    }));
    // With the file gone the row still shows 1:01, so the time line does not depend on the file
    // being present.
    QFile::remove(overMinute);
    EXPECT_TRUE(timeLineOf(view, 0).endsWith(QStringLiteral(", 1:01")));
}

TEST(HistoryView, CountsEmptyTextAndLiveUpdatesFromEveryWriter)
{
    HistoryFixture f;
    HistoryView view(f.environment());
    // With an empty store the count and the empty text show before any entry exists.
    EXPECT_EQ(view.countLabel()->text(), QStringLiteral("0 entries"));
    EXPECT_FALSE(view.emptyLabel()->isHidden());
    EXPECT_EQ(view.emptyLabel()->text(), QStringLiteral("No history data available."));

    // Logged on the view context; the list picks it up without being rebuilt.
    f.history.log(HistoryManagerLogLevel::error, QStringLiteral("first"), std::nullopt, QUuid::createUuid());
    ASSERT_TRUE(waitUntil([&] { return view.model()->rowCount() == 1; }));
    EXPECT_EQ(view.countLabel()->text(), QStringLiteral("1 entry"));
    EXPECT_TRUE(view.emptyLabel()->isHidden());

    // Another context on the same store (as the clean-up uses) writes: the list follows.
    auto other = f.persistence.newBackgroundContext();
    HistoryManager otherWriter(*other);
    otherWriter.log(HistoryManagerLogLevel::info, QStringLiteral("second"), std::nullopt, QUuid::createUuid());
    ASSERT_TRUE(waitUntil([&] { return view.model()->rowCount() == 2; }));
    EXPECT_EQ(view.countLabel()->text(), QStringLiteral("2 entries"));
    // The newer entry from the background context is row 0.
    EXPECT_EQ(view.model()->index(0).data(HistoryListModel::MessageRole).toString(), QStringLiteral("second"));
}

TEST(HistoryView, PagesFollowTheStoreOrderWithEqualAndMissingTimestamps)
{
    HistoryFixture f;
    const QDateTime same = at(2);
    for (int i = 0; i < 260; ++i) {
        // Timestamps fall one second every seven entries: i from 0 to 6 share one, i from 7 to 13
        // are a second older, and so on.
        std::optional<QDateTime> when = same.addSecs(-(i / 7)); // runs of seven equal timestamps
        // Entries 0, 50, 100, 150, 200 and 250 have no timestamp at all.
        if (i % 50 == 0)
            when = std::nullopt;
        f.add({when, QStringLiteral("m%1").arg(i)}, false);
    }
    ASSERT_FALSE(f.context().save().has_value());
    HistoryView view(f.environment());
    HistoryListModel &model = *view.model();
    // Only one page is loaded at first, while totalCount already reports all 260.
    EXPECT_EQ(model.rowCount(), HistoryListModel::kPageSize);
    EXPECT_EQ(model.totalCount(), 260);
    // Loads the remaining pages, as scrolling would.
    while (model.canFetchMore({}))
        model.fetchMore({});
    const auto expected = f.stored();
    ASSERT_EQ(model.rowCount(), int(expected.size()));
    // Row by row against the store's own order, so ties among equal or missing timestamps must
    // fall the same way across page boundaries.
    for (int row = 0; row < model.rowCount(); ++row)
        EXPECT_EQ(model.entry(row), expected[size_t(row)]) << row;

    // A new entry comes on top without losing the loaded rows.
    f.add({QDateTime::currentDateTime(), QStringLiteral("newest")});
    // 261 rows: the new entry is put on top of everything loaded, not on a reloaded first page.
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 261; }));
    EXPECT_EQ(model.index(0).data(HistoryListModel::MessageRole).toString(), QStringLiteral("newest"));
}

TEST(HistoryView, LongMessageIsShortenedAndARowClickCopiesItWhole)
{
    HistoryFixture f;
    const QString message(4097, u'x');
    f.add({at(1), message, 2});
    HistoryView view(f.environment());
    // A shown, exposed window gives the list real geometry for click().
    view.resize(864, 558);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(view.model()->index(0).data(HistoryListModel::ShownMessageRole).toString(),
              QString(4096, u'x') + QStringLiteral("(…)"));
    // The click copies the full 4097 characters, not the shortened text, plays the Purr sound and
    // opens a popover with the whole message.
    click(view, 0, LogEntryView::Part::row);
    ASSERT_EQ(f.copied.size(), 1);
    EXPECT_EQ(f.copied[0], message);
    EXPECT_EQ(f.sounds, QStringList{QStringLiteral("Purr")});
    ASSERT_NE(view.popover(), nullptr);
    EXPECT_EQ(view.popover()->text(), message);
}

TEST(HistoryView, RowErrorsAndTheClearedLink)
{
    struct Case {
        const char *name;
        LogEntryView::Part part;
        bool withFile;       // an entry with a file link
        bool fileIsAudio;    // the link names a real recording
        bool revealSucceeds; // the file manager answers
        bool requestID;
        qint64 code;
        bool damaged = false; // a recording that opens but does not decode
    };
    // Each row names the situation and the error code it must raise.
    const Case cases[] = {
        {"play, no link", LogEntryView::Part::play, false, false, true, true, 1002},
        {"play, not audio", LogEntryView::Part::play, true, false, true, true, 1001},
        {"play, damaged recording", LogEntryView::Part::play, true, true, true, true, 1001, true},
        {"show, reveal fails", LogEntryView::Part::show, true, true, false, true, 1003},
        {"show, no link", LogEntryView::Part::show, false, false, true, true, 1004},
        {"again, no request", LogEntryView::Part::retry, true, true, true, false, 1005},
        {"again, no link", LogEntryView::Part::retry, false, false, true, true, 1005},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture per case, so errors and files do not carry over.
        HistoryFixture f;
        f.revealSucceeds = c.revealSucceeds;
        std::optional<QString> file;
        if (c.withFile) {
            if (c.fileIsAudio) {
                file = f.recording(QStringLiteral("rec_r.caf"), 1);
                if (c.damaged) {
                    ASSERT_TRUE(AudioTestSupport::damageAudioPackets(*file));
                }
            } else {
                // A file with a recording's name that holds plain text: the link exists, but it is
                // not audio.
                file = QDir(f.recordings()).filePath(QStringLiteral("rec_r.caf"));
                QFile text(*file);
                ASSERT_TRUE(text.open(QIODevice::WriteOnly));
                text.write("not audio");
            }
        }
        auto entry = f.add({at(1), QStringLiteral("m"), 4, file, QStringLiteral("0:01"), c.requestID});
        HistoryView view(f.environment());
        // Buttons of an entry without a file do nothing; the actions themselves raise the errors.
        switch (c.part) {
        case LogEntryView::Part::play:
            view.actions()->togglePlayback(*entry);
            break;
        case LogEntryView::Part::show:
            view.actions()->showInFinder(*entry);
            break;
        default:
            view.actions()->retryTranscription(*entry);
            break;
        }
        // A damaged recording is found out once it is decoded, in the background.
        waitUntil([&] { return !f.errors.empty(); });
        ASSERT_EQ(f.errors.size(), 1u);
        EXPECT_EQ(f.errors[0].code, c.code);
        EXPECT_EQ(f.errors[0].message,
                  LogEntryActions::rowError(LogEntryActions::ErrorCode(c.code)).localizedDescription);
        EXPECT_TRUE(f.errors[0].forced);
        // Every row error also clears the entry's file link in memory, and the model's HasFile
        // role follows.
        EXPECT_FALSE(entry->fileURL().has_value());
        ASSERT_TRUE(waitUntil([&] { return !view.model()->index(0).data(HistoryListModel::HasFileRole).toBool(); }));
        // Without a file every part has the same help text.
        EXPECT_EQ(LogEntryView::helpText(c.part, false), QStringLiteral("File not available"));
        // The link is gone from the store, the recording itself stays.
        EXPECT_FALSE(f.stored()[0]->fileURL().has_value());
        if (file) {
            EXPECT_TRUE(QFile::exists(*file));
        }
    }
}

TEST(HistoryView, PlayStopAndRemoveThroughTheRowButtons)
{
    HistoryFixture f;
    // Two entries link the same file, as after transcribing it again.
    const QString shared = f.recording(QStringLiteral("rec_shared.caf"), 1);
    auto original = f.add({at(2), QStringLiteral("original"), 4, shared, QStringLiteral("0:01")});
    auto again = f.add({at(1), QStringLiteral("again"), 4, shared, QStringLiteral("0:01")});
    HistoryView view(f.environment());
    view.resize(864, 558);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    // Row 1 is the older "original", because rows come newest first.
    click(view, 1, LogEntryView::Part::play);
    // Decoded, then handed to the sound server: the row shows "stop" from then on.
    EXPECT_TRUE(waitUntil([&] { return view.actions()->isPlaying(*original); }));
    EXPECT_EQ(f.output->played.size(), 1u);
    // isPlaying is tracked per entry, not per file.
    EXPECT_FALSE(view.actions()->isPlaying(*again)); // same file, but another row started it
    click(view, 0, LogEntryView::Part::play);        // another row: the first shows "play" again
    EXPECT_TRUE(waitUntil([&] { return view.actions()->isPlaying(*again); }));
    EXPECT_FALSE(view.actions()->isPlaying(*original));
    // A second click on the playing row stops it and clears the playback manager's current URL.
    click(view, 0, LogEntryView::Part::play); // stop
    EXPECT_FALSE(view.actions()->isPlaying(*again));
    EXPECT_EQ(f.playback.currentURL(), std::nullopt);

    // Removing the original keeps the recording the re-transcribed entry still plays.
    click(view, 1, LogEntryView::Part::trash);
    ASSERT_TRUE(waitUntil([&] { return view.model()->rowCount() == 1; }));
    EXPECT_TRUE(QFile::exists(shared));
    click(view, 0, LogEntryView::Part::play);
    // Playing the remaining row raises no error, so both its link and its file are intact.
    EXPECT_TRUE(f.errors.empty());
    click(view, 0, LogEntryView::Part::trash);
    ASSERT_TRUE(waitUntil([&] { return view.model()->rowCount() == 0; }));
    // Deleting the last entry that links the file deletes the file as well.
    EXPECT_FALSE(QFile::exists(shared));
    EXPECT_EQ(view.countLabel()->text(), QStringLiteral("0 entries"));
}

TEST(HistoryView, TranscribeAgainOfflineWritesNothing)
{
    HistoryFixture f;
    f.online = false;
    auto entry =
        f.add({at(1), QStringLiteral("m"), 4, f.recording(QStringLiteral("rec_r.caf"), 1), QStringLiteral("0:01")});
    HistoryView view(f.environment());
    view.actions()->retryTranscription(*entry);
    // Offline, the error is raised at once, with no waiting.
    ASSERT_EQ(f.errors.size(), 1u);
    EXPECT_EQ(f.errors[0].code, AlertError::from(ODLLocalizedError::networkError).code);
    EXPECT_FALSE(view.actions()->isRetrying());
    // Unlike the row errors, the network error keeps the file link and adds no entry.
    EXPECT_TRUE(entry->fileURL().has_value());
    EXPECT_EQ(f.stored().size(), 1u);
}

TEST(HistoryView, ConfigureDaysWipeAllAndCleanupOnClose)
{
    HistoryFixture f;
    HistoryView view(f.environment());
    view.resize(864, 558);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    HistorySettingsPaneView *pane = view.settingsPane();
    HistoryPopoverView *popover = pane->popover();
    // The retention starts at 365 days, and wipe all is off while the store is empty.
    EXPECT_EQ(popover->daysButton()->text(), QStringLiteral("365 days"));
    EXPECT_FALSE(popover->wipeAllButton()->isEnabled());

    const QString old = f.recording(QStringLiteral("rec_old.caf"), 1);
    const QString fresh = f.recording(QStringLiteral("rec_fresh.caf"), 1);
    // at(25) is older than one day and at(1) is not, so a one-day retention removes only "old".
    f.add({at(25), QStringLiteral("old"), 4, old, QStringLiteral("0:01")});
    f.add({at(1), QStringLiteral("fresh"), 4, fresh, QStringLiteral("0:01")});
    ASSERT_TRUE(waitUntil([&] { return view.model()->rowCount() == 2; }));
    EXPECT_TRUE(popover->wipeAllButton()->isEnabled());

    QTest::mouseClick(pane->configureButton(), Qt::LeftButton);
    ASSERT_TRUE(pane->presentHistoryPopover());
    popover->openRetentionPopover();
    HistoryRetentionPopoverView *days = popover->retentionPopover();
    ASSERT_NE(days, nullptr);
    // Letters leave the setting as it was; a number is stored when committed.
    days->field()->setText(QStringLiteral("abc"));
    // editingFinished is emitted by hand to commit the field as leaving it would.
    emit days->field()->editingFinished();
    EXPECT_EQ(f.maintenance.historyRetentionDays(), 365);
    days->field()->setText(QStringLiteral("1"));
    emit days->field()->editingFinished();
    EXPECT_EQ(f.maintenance.historyRetentionDays(), 1);
    EXPECT_EQ(days->unitLabel()->text(), QStringLiteral("day"));
    EXPECT_EQ(popover->daysButton()->text(), QStringLiteral("1 day"));
    EXPECT_EQ(view.model()->rowCount(), 2); // nothing happens before the popup closes

    // Closing the popover runs the clean-up with the new setting.
    pane->setPresentHistoryPopover(false);
    ASSERT_TRUE(waitUntil([&] { return view.model()->rowCount() == 1; }));
    // The clean-up deletes the old entry's recording and keeps the fresh one.
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_TRUE(QFile::exists(fresh));

    // Wipe all: every entry and its recording in one go, without asking.
    popover->wipeAll();
    EXPECT_TRUE(f.stored().empty());
    EXPECT_FALSE(QFile::exists(fresh));
    ASSERT_TRUE(waitUntil([&] { return view.model()->rowCount() == 0; }));
    EXPECT_FALSE(popover->wipeAllButton()->isEnabled());
    EXPECT_FALSE(view.emptyLabel()->isHidden());
}

// Painted rows keep their laid-out messages and time lines between paints: a change to the entry
// must still show, exactly as a list made afresh over the same store paints it.
TEST(HistoryView, RepaintedRowsShowTheirEntriesChanges)
{
    struct Case {
        const char *what;
        std::function<void(LogEntry &)> change;
        // The model role whose value must differ after the change is saved.
        int changedRole;
    };
    const Case cases[] = {
        {"message", [](LogEntry &e) { e.setMessage(QStringLiteral("A different message, longer than the first one")); },
         HistoryListModel::ShownMessageRole},
        {"message on more lines",
         [](LogEntry &e) { e.setMessage(QStringLiteral("Many words that wrap. ").repeated(30)); },
         HistoryListModel::ShownMessageRole},
        {"duration", [](LogEntry &e) { e.setFileDurationString(QStringLiteral("7:07")); },
         HistoryListModel::TimeLineRole},
        {"timestamp", [](LogEntry &e) { e.setTimestamp(at(2).addSecs(-1)); }, HistoryListModel::TimeLineRole},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HistoryFixture f;
        // An older second row, so the changed row is not alone in the list.
        f.add({at(3), QStringLiteral("older")});
        auto entry = f.add({at(1), QStringLiteral("The first message"), 2, std::nullopt, QStringLiteral("0:05")});
        HistoryView view(f.environment());
        view.resize(640, 400);
        view.show();
        // grab paints the viewport now, giving the picture from before the change.
        const QImage before = view.listView()->viewport()->grab().toImage();
        const QVariant shownBefore = view.model()->index(0).data(c.changedRole);

        c.change(*entry);
        ASSERT_FALSE(f.context().save().has_value());
        // Waits for the model to report the change, then processes events so the repaint is done
        // before the grab.
        ASSERT_TRUE(waitUntil([&] { return view.model()->index(0).data(c.changedRole) != shownBefore; }));
        QCoreApplication::processEvents();
        const QImage after = view.listView()->viewport()->grab().toImage();

        // A new view over the same store has no kept layout, so it serves as the reference
        // picture.
        HistoryView fresh(f.environment());
        fresh.resize(640, 400);
        fresh.show();
        QCoreApplication::processEvents();
        EXPECT_NE(after, before);
        EXPECT_EQ(after, fresh.listView()->viewport()->grab().toImage());
    }
}
