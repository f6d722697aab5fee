/*
 * Runs the dictation adapters against real services where possible: the system clipboard through
 * QGuiApplication, and a SQLite store in a temporary folder. Keystrokes, text typing, windows and
 * running applications come from fakes that record what they were asked. The adapters tested are
 * DeliveryTextInserter, ClipboardHelperSelectionClipboard, HistoryManagerWriter,
 * RecordingAudioRecorderFactory and WindowSystemFrontmostApplications. Paste, restore and copy
 * finish asynchronously, so those tests poll with QTest::qWaitFor or wait on a QSignalSpy, and
 * they need a running QGuiApplication.
 */
#include "app/dictation/adapters/ClipboardHelperSelectionClipboard.h"
#include "app/dictation/adapters/DeliveryTextInserter.h"
#include "app/dictation/adapters/HistoryManagerWriter.h"
#include "app/dictation/adapters/RecordingAudioRecorderFactory.h"
#include "app/dictation/adapters/WindowSystemFrontmostApplications.h"

#include "doubles/FakeKeyChordPoster.h"
#include "doubles/FakeRunningApplications.h"
#include "doubles/FakeSelectionOwner.h"
#include "doubles/FakeTextTyper.h"
#include "doubles/FakeWindowSystem.h"

#include "audio/RecordingPathHelper.h"
#include "core/UserDefaults.h"
#include "core/store/HistoryManager.h"
#include "core/store/PersistenceController.h"
#include "core/store/Substitution.h"
#include "platform/ClipboardAccess.h"
#include "transcription/delivery/AccesibilityController.h"
#include "transcription/delivery/ClipboardHelper.h"
#include "transcription/delivery/FrontmostAppClassifier.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Members are built in declaration order. The temporary folder therefore exists before the store
// opens a file inside it. The context reference is valid only while the fixture lives.
struct StoreFixture {
    QTemporaryDir dir;
    PersistenceController persistence{dir.filePath(QStringLiteral("Persistence.sqlite"))};
    ManagedObjectContext &context = persistence.viewContext();
};

TEST(DeliveryTextInserter, SubstitutesFromTheStorePastesAndGivesTheClipboardBack)
{
    StoreFixture store;
    auto substitution = store.context.insertNewObject<Substitution>();
    substitution->setInput(QStringLiteral("ordela"));
    substitution->setOutput(QStringLiteral("Ordella"));
    // The insert is only pending until this fetch succeeds without a StoreError. The inserter
    // reads substitutions from the same context below.
    ASSERT_FALSE(std::holds_alternative<StoreError>(store.context.fetch<Substitution>()));

    auto keys = std::make_shared<FakeKeyChordPoster>();
    // A test-only defaults domain, cleared first, so values left by an earlier run cannot change
    // how the controller behaves.
    UserDefaults defaults(QStringLiteral("OrdellaTest"), QStringLiteral("InserterTest"));
    defaults.clear();
    auto helper = std::make_shared<ClipboardHelper>(ClipboardAccess::create(), keys, 30ms);
    // The controller shares the same key poster as the helper. Every chord it sends therefore
    // lands in `keys->posted`, where the paste is checked. The short timings keep the paste and
    // restore well inside the 5000 ms waits below.
    auto controller = std::make_shared<AccesibilityController>(
        helper, keys, std::make_shared<FakeTextTyper>(),
        std::make_shared<FrontmostAppClassifier>(std::make_shared<FakeWindowSystem>(),
                                                 std::make_shared<FakeRunningApplications>()),
        defaults, AccesibilityController::Timing{20ms, 20ms, 1ms});
    // The inserter reads substitution rows through the context pointer. The store fixture must
    // outlive it.
    DeliveryTextInserter inserter(controller, &store.context);
    // The replacement takes the shape of the word it replaces.
    EXPECT_EQ(inserter.applySubstitutions(QStringLiteral("I use Ordela daily, ORDELA")),
              QStringLiteral("I use Ordella daily, ORDELLA"));

    // The system clipboard (every format) is saved and put back.
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The clipboard takes ownership of this object through setMimeData. It is created with four
    // formats so the restore check covers more than plain text.
    auto *original = new QMimeData;
    original->setText(QStringLiteral("user text"));
    original->setHtml(QStringLiteral("<b>user</b>"));
    original->setData(QStringLiteral("image/png"), QByteArray("\x89PNG", 4));
    original->setData(QStringLiteral("application/x-custom"), QByteArray("\x01\x02", 2));
    clipboard->setMimeData(original);

    // The spy is made before injectText so a restoreFinished emitted during the paste is not
    // missed.
    QSignalSpy restored(controller.get(), &AccesibilityController::restoreFinished);
    inserter.injectText(QStringLiteral("dictated"));
    // The dictated text is already on the clipboard when injectText returns. The paste keystroke
    // comes later, hence the wait on the next line.
    EXPECT_EQ(clipboard->text(), QStringLiteral("dictated"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return keys->posted.size() == 1u; }, 5000));
    ASSERT_EQ(keys->posted.size(), 1u);
    // Exactly one chord of two keysyms, compared against the values given here.
    EXPECT_EQ(keys->posted[0], (std::vector<KeyChordPoster::Keysym>{0xffe3, 0x76}));
    // The old clipboard comes back only after the paste, and every format is checked, including
    // the two binary ones.
    ASSERT_TRUE(restored.wait(5000));
    EXPECT_EQ(clipboard->text(), QStringLiteral("user text"));
    EXPECT_EQ(clipboard->mimeData()->html(), QStringLiteral("<b>user</b>"));
    EXPECT_EQ(clipboard->mimeData()->data(QStringLiteral("image/png")), QByteArray("\x89PNG", 4));
    EXPECT_EQ(clipboard->mimeData()->data(QStringLiteral("application/x-custom")), QByteArray("\x01\x02", 2));

    // The application it was meant for is gone: the text stays on the clipboard.
    inserter.putOnClipboard(QStringLiteral("kept"));
    // Unlike injectText, this path posts no chord and restores nothing afterwards.
    EXPECT_EQ(clipboard->text(), QStringLiteral("kept"));
}

TEST(ClipboardHelperSelectionClipboard, RestoresEveryFormatAndReportsTheCopy)
{
    auto keys = std::make_shared<FakeKeyChordPoster>();
    // This helper gets the front-application pair (selection owner and classifier) instead of the
    // inserter test's plain duration form.
    ClipboardHelperSelectionClipboard selection(std::make_shared<ClipboardHelper>(
        ClipboardAccess::create(), keys,
        ClipboardHelper::FrontApplication{
            std::make_shared<FakeSelectionOwner>(),
            std::make_shared<FrontmostAppClassifier>(std::make_shared<FakeWindowSystem>(),
                                                     std::make_shared<FakeRunningApplications>())},
        30ms));
    QClipboard *clipboard = QGuiApplication::clipboard();
    auto *data = new QMimeData;
    data->setHtml(QStringLiteral("<b>bold</b>"));
    data->setText(QStringLiteral("bold"));
    data->setData(QStringLiteral("image/png"), QByteArray("\x89PNG", 4));
    clipboard->setMimeData(data);

    // Save, then overwrite as a copy from another application would, then restore. All three
    // formats must return.
    const auto saved = selection.saveClipboard();
    clipboard->setText(QStringLiteral("copied selection"));
    selection.restoreClipboard(saved);
    EXPECT_EQ(clipboard->text(), QStringLiteral("bold"));
    EXPECT_EQ(clipboard->mimeData()->html(), QStringLiteral("<b>bold</b>"));
    EXPECT_EQ(clipboard->mimeData()->data(QStringLiteral("image/png")), QByteArray("\x89PNG", 4));

    clipboard->clear();
    // An empty clipboard gives an empty snapshot. Restoring it clears whatever was put there
    // since, so "x" disappears.
    const auto empty = selection.saveClipboard();
    EXPECT_FALSE(empty);
    clipboard->setText(QStringLiteral("x"));
    selection.restoreClipboard(empty);
    EXPECT_TRUE(clipboard->text().isEmpty());

    // The copy keystroke: whether the clipboard changed within the wait, and its text.
    clipboard->setText(QStringLiteral("old"));
    std::optional<SelectionClipboard::CopyResult> result;
    // Nothing touches the clipboard after the keystroke, so once the wait runs out the result
    // reports no change. One chord is posted per copy.
    selection.copyWithKeystroke([&](SelectionClipboard::CopyResult r) { result = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
    EXPECT_FALSE(result->clipboardChanged);
    ASSERT_EQ(keys->posted.size(), 1u);

    result.reset();
    selection.copyWithKeystroke([&](SelectionClipboard::CopyResult r) { result = r; });
    // Set right after the call and before its wait ends, so the helper sees a change and reports
    // this text.
    clipboard->setText(QStringLiteral("the selection")); // what the application copied
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
    EXPECT_TRUE(result->clipboardChanged);
    EXPECT_EQ(result->text, std::optional<QString>(QStringLiteral("the selection")));
}

TEST(HistoryManagerWriter, WritesRowsAndFindsTheNewest)
{
    StoreFixture store;
    HistoryManager history(store.context);
    HistoryManagerWriter writer(history, store.context);

    // With no rows, the result holds the optional alternative, not a fetch error, and that
    // optional is empty.
    const auto none = writer.newestEntry();
    ASSERT_TRUE(std::holds_alternative<std::optional<HistoryWriter::Entry>>(none));
    EXPECT_FALSE(std::get<std::optional<HistoryWriter::Entry>>(none));

    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    writer.log(HistoryManagerLogLevel::success, QStringLiteral("first"), QStringLiteral("/tmp/a.caf"), first);
    QTest::qWait(5); // distinct timestamps
    // The second row has no file path. An empty filePath on the newest entry therefore confirms it
    // is this row, not the first row with /tmp/a.caf.
    writer.log(HistoryManagerLogLevel::error, QStringLiteral("second"), std::nullopt, second);

    const auto newest = writer.newestEntry();
    ASSERT_TRUE(std::holds_alternative<std::optional<HistoryWriter::Entry>>(newest));
    const auto &entry = std::get<std::optional<HistoryWriter::Entry>>(newest);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->requestId, std::optional<QUuid>(second));
    EXPECT_FALSE(entry->filePath);
}

TEST(RecordingAudioRecorderFactory, OnlyFilesInsideTheRecordingsFoldersCount)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString recordings = dir.filePath(QStringLiteral("recordings"));
    const QString older = dir.filePath(QStringLiteral("older"));
    ASSERT_TRUE(QDir().mkpath(recordings + QStringLiteral("/2026/01/02")));
    ASSERT_TRUE(QDir().mkpath(older));
    // Creates a one-byte file. Returns false if opening or writing fails, so each ASSERT catches a
    // setup failure.
    const auto touch = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    };
    const QString inside = recordings + QStringLiteral("/2026/01/02/rec.caf");
    const QString inOlder = older + QStringLiteral("/rec.caf");
    const QString outside = dir.filePath(QStringLiteral("secret.txt"));
    const QString link = recordings + QStringLiteral("/link.caf");
    ASSERT_TRUE(touch(inside) && touch(inOlder) && touch(outside));
    // A link placed inside the recordings folder that points at the file outside it.
    ASSERT_TRUE(QFile::link(outside, link));
    // A folder whose name only starts like the recordings folder's.
    ASSERT_TRUE(QDir().mkpath(recordings + QStringLiteral("-evil")));
    const QString lookalike = recordings + QStringLiteral("-evil/rec.caf");
    ASSERT_TRUE(touch(lookalike));

    // Both folders count. A file inside either folder, at any depth, is accepted.
    const QStringList folders{recordings, older};
    struct Case {
        QString path;
        bool sent;
    };
    // Rejected here: a file outside both folders, a `..` path that leaves the folder, the link to
    // an outside file, a folder whose name merely starts with "recordings", a file that does not
    // exist, a folder, and a relative path.
    const Case cases[] = {
        {inside, true},
        {inOlder, true},
        {outside, false},
        {recordings + QStringLiteral("/2026/../../secret.txt"), false},
        {link, false},
        {lookalike, false},
        {recordings + QStringLiteral("/2026/01/02/missing.caf"), false},
        {recordings + QStringLiteral("/2026"), false}, // a folder, not a file
        {QStringLiteral("rec.caf"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RecordingAudioRecorderFactory::isFileInFolders(c.path, folders), c.sent) << c.path.toStdString();
}

// A recording made before the user picked another folder can still be sent again; a file that is gone
// or lies outside every folder the application has used cannot.
TEST(RecordingAudioRecorderFactory, RecordingsOfEveryUsedFolderCount)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString earlier = dir.filePath(QStringLiteral("earlier"));
    const QString later = dir.filePath(QStringLiteral("later"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    for (const QString &folder : {earlier, later, elsewhere})
        ASSERT_TRUE(QDir().mkpath(folder));
    const auto touch = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    };
    // The shared standard defaults are changed here, so the keys are removed at the end.
    UserDefaults &defaults = UserDefaults::standard();
    // The first folder is given as a plain path and the second as a file URL. Both forms must be
    // read as folders.
    defaults.setValue(QStringLiteral("saveRecordingsFolder"), earlier); // a plain path
    // The second element of the pair is the new file's path inside the current recordings folder.
    const QString first = RecordingPathHelper::newRecordingPaths(QDateTime::currentDateTime()).second;
    ASSERT_TRUE(first.startsWith(earlier + QLatin1Char('/')));
    ASSERT_TRUE(touch(first));
    // Changing the folder leaves `first` in a folder that is no longer current.
    defaults.setValue(QStringLiteral("saveRecordingsFolder"), QUrl::fromLocalFile(later).toString());
    const QString outside = elsewhere + QStringLiteral("/rec_1.caf");
    ASSERT_TRUE(touch(outside));

    using Check = DictationRecorderFactory::FileCheck;
    // `first` still counts as a recording after the change. `outside` lies in a folder never set
    // as the recordings folder. The gone file lies in a used folder but does not exist.
    const std::pair<QString, Check> cases[] = {
        {first, Check::recording},
        {outside, Check::outside},
        {earlier + QStringLiteral("/rec_gone.caf"), Check::missing},
    };
    RecordingAudioRecorderFactory factory;
    for (const auto &[path, expected] : cases)
        EXPECT_EQ(factory.checkRecordingFile(path), expected) << path.toStdString();
    // Both keys are removed, including one this test never sets directly, so later tests start
    // from the same defaults.
    defaults.remove(QStringLiteral("saveRecordingsFolder"));
    defaults.remove(QStringLiteral("usedRecordingsFolders"));
}

TEST(WindowSystemFrontmostApplications, ActivatesTheTargetsWindow)
{
    auto windows = std::make_shared<FakeWindowSystem>();
    // Window 1 belongs to process 100 and window 2 to process 200, as the answers below show.
    windows->addWindow(
        {1, 100, QStringLiteral("editor"), QStringLiteral("Editor"), true, false, QRect(0, 0, 400, 300)});
    windows->addWindow({2, 200, QStringLiteral("term"), QStringLiteral("Term"), true, false, QRect(0, 0, 400, 300)});
    windows->setActive(2);
    WindowSystemFrontmostApplications frontmost(windows, 30ms);
    // With no focus set, the answer comes from the active window, window 2.
    EXPECT_EQ(frontmost.frontmostProcessId(), std::optional<qint64>(200));
    // The keyboard went to the editor before the window manager said so: the editor is in front.
    windows->focus = 1;
    EXPECT_EQ(frontmost.frontmostProcessId(), std::optional<qint64>(100));
    windows->focus = 3; // a window of no known owner leaves the active window's answer
    EXPECT_EQ(frontmost.frontmostProcessId(), std::optional<qint64>(200));
    windows->focus.reset();
    // The test's own process counts as running. Process id 0 does not.
    EXPECT_TRUE(frontmost.isRunning(QCoreApplication::applicationPid()));
    EXPECT_FALSE(frontmost.isRunning(0));

    std::optional<bool> activated;
    // The fake window system answers at once, so the callback has already run when checked. Window
    // 1 is the one activated because it is process 100's.
    frontmost.activate(100, [&](bool ok) { activated = ok; });
    EXPECT_EQ(activated, std::optional<bool>(true));
    EXPECT_EQ(windows->activated, std::vector<WindowSystem::WindowId>{1});

    activated.reset();
    frontmost.activate(300, [&](bool ok) { activated = ok; }); // no window of that process
    EXPECT_EQ(activated, std::optional<bool>(false));
}

} // namespace
