#include "app/dictation/adapters/ClipboardTextInserter.h"
#include "app/dictation/adapters/HistoryManagerWriter.h"
#include "app/dictation/adapters/QtSelectionClipboard.h"
#include "app/dictation/adapters/RecordingAudioRecorderFactory.h"
#include "app/dictation/adapters/WindowSystemFrontmostApplications.h"

#include "doubles/FakeKeyChordPoster.h"
#include "doubles/FakeWindowSystem.h"

#include "core/UserDefaults.h"
#include "core/store/HistoryManager.h"
#include "core/store/PersistenceController.h"
#include "core/store/Substitution.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

TEST(ClipboardTextInserter, SubstitutionsAreWholeWordCaseInsensitiveAndInOrder)
{
    using Pairs = std::vector<std::pair<QString, QString>>;
    struct Case {
        QString text;
        Pairs pairs;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("hello world"), {}, QStringLiteral("hello world")},
        {QStringLiteral("Hello world, HELLO"),
         {{QStringLiteral("hello"), QStringLiteral("hi")}},
         QStringLiteral("hi world, hi")},
        {QStringLiteral("shell hello"), {{QStringLiteral("hell"), QStringLiteral("X")}}, QStringLiteral("shell hello")},
        // The output is literal text, not a pattern.
        {QStringLiteral("cost"), {{QStringLiteral("cost"), QStringLiteral("$1 \\1")}}, QStringLiteral("$1 \\1")},
        {QStringLiteral("a.b a-b"), {{QStringLiteral("a.b"), QStringLiteral("dot")}}, QStringLiteral("dot a-b")},
        {QStringLiteral("one"),
         {{QStringLiteral("one"), QStringLiteral("two")}, {QStringLiteral("two"), QStringLiteral("three")}},
         QStringLiteral("three")},
        {QStringLiteral("Straße"), {{QStringLiteral("STRASSE"), QStringLiteral("x")}}, QStringLiteral("Straße")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClipboardTextInserter::substitute(c.text, c.pairs), c.expected) << c.text.toStdString();
}

struct StoreFixture {
    QTemporaryDir dir;
    PersistenceController persistence{dir.filePath(QStringLiteral("Persistence.sqlite"))};
    ManagedObjectContext &context = persistence.viewContext();
};

TEST(ClipboardTextInserter, PastesThroughTheClipboardAndGivesItBack)
{
    StoreFixture store;
    auto substitution = store.context.insertNewObject<Substitution>();
    substitution->setInput(QStringLiteral("ordela"));
    substitution->setOutput(QStringLiteral("Ordella"));
    ASSERT_FALSE(std::holds_alternative<StoreError>(store.context.fetch<Substitution>()));

    auto keys = std::make_shared<FakeKeyChordPoster>();
    UserDefaults defaults(QStringLiteral("OrdellaTest"), QStringLiteral("InserterTest"));
    defaults.clear();
    ClipboardTextInserter inserter(keys, store.context, defaults, 20ms);
    EXPECT_EQ(inserter.applySubstitutions(QStringLiteral("I use ordela daily")), QStringLiteral("I use Ordella daily"));

    QClipboard *clipboard = QGuiApplication::clipboard();
    auto *original = new QMimeData;
    original->setText(QStringLiteral("user text"));
    original->setData(QStringLiteral("application/x-custom"), QByteArray("\x01\x02", 2));
    clipboard->setMimeData(original);

    inserter.injectText(QStringLiteral("dictated"));
    ASSERT_EQ(keys->posted.size(), 1u);
    EXPECT_EQ(keys->posted[0], (std::vector<KeyChordPoster::Keysym>{0xffe3, 0x76}));
    EXPECT_EQ(clipboard->text(), QStringLiteral("dictated"));
    QTRY_COMPARE_WITH_TIMEOUT(clipboard->text(), QStringLiteral("user text"), 5000);
    EXPECT_EQ(clipboard->mimeData()->data(QStringLiteral("application/x-custom")), QByteArray("\x01\x02", 2));
}

TEST(QtSelectionClipboard, RestoresEveryFormat)
{
    QtSelectionClipboard selection(std::make_shared<FakeKeyChordPoster>());
    QClipboard *clipboard = QGuiApplication::clipboard();
    auto *data = new QMimeData;
    data->setHtml(QStringLiteral("<b>bold</b>"));
    data->setText(QStringLiteral("bold"));
    data->setData(QStringLiteral("image/png"), QByteArray("\x89PNG", 4));
    clipboard->setMimeData(data);

    const auto saved = selection.saveClipboard();
    clipboard->setText(QStringLiteral("copied selection"));
    selection.restoreClipboard(saved);
    EXPECT_EQ(clipboard->text(), QStringLiteral("bold"));
    EXPECT_EQ(clipboard->mimeData()->html(), QStringLiteral("<b>bold</b>"));
    EXPECT_EQ(clipboard->mimeData()->data(QStringLiteral("image/png")), QByteArray("\x89PNG", 4));

    clipboard->clear();
    const auto empty = selection.saveClipboard();
    EXPECT_FALSE(empty);
    clipboard->setText(QStringLiteral("x"));
    selection.restoreClipboard(empty);
    EXPECT_TRUE(clipboard->text().isEmpty());
}

TEST(QtSelectionClipboard, CopyKeystrokeReportsWhetherTheClipboardChanged)
{
    auto keys = std::make_shared<FakeKeyChordPoster>();
    QtSelectionClipboard selection(keys, 30ms);
    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    std::optional<SelectionClipboard::CopyResult> result;
    selection.copyWithKeystroke([&](SelectionClipboard::CopyResult r) { result = r; });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 5000);
    EXPECT_FALSE(result->clipboardChanged);
    ASSERT_EQ(keys->posted.size(), 1u);

    result.reset();
    selection.copyWithKeystroke([&](SelectionClipboard::CopyResult r) { result = r; });
    QGuiApplication::clipboard()->setText(QStringLiteral("the selection")); // what the application copied
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 5000);
    EXPECT_TRUE(result->clipboardChanged);
    EXPECT_EQ(result->text, std::optional<QString>(QStringLiteral("the selection")));
}

TEST(HistoryManagerWriter, WritesRowsAndFindsTheNewest)
{
    StoreFixture store;
    HistoryManager history(store.context);
    HistoryManagerWriter writer(history, store.context);

    const auto none = writer.newestEntry();
    ASSERT_TRUE(std::holds_alternative<std::optional<HistoryWriter::Entry>>(none));
    EXPECT_FALSE(std::get<std::optional<HistoryWriter::Entry>>(none));

    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    writer.log(HistoryManagerLogLevel::success, QStringLiteral("first"), QStringLiteral("/tmp/a.caf"), first);
    QTest::qWait(5); // distinct timestamps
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
    const auto touch = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    };
    const QString inside = recordings + QStringLiteral("/2026/01/02/rec.caf");
    const QString inOlder = older + QStringLiteral("/rec.caf");
    const QString outside = dir.filePath(QStringLiteral("secret.txt"));
    const QString link = recordings + QStringLiteral("/link.caf");
    ASSERT_TRUE(touch(inside) && touch(inOlder) && touch(outside));
    ASSERT_TRUE(QFile::link(outside, link));
    // A folder whose name only starts like the recordings folder's.
    ASSERT_TRUE(QDir().mkpath(recordings + QStringLiteral("-evil")));
    const QString lookalike = recordings + QStringLiteral("-evil/rec.caf");
    ASSERT_TRUE(touch(lookalike));

    const QStringList folders{recordings, older};
    struct Case {
        QString path;
        bool sent;
    };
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

TEST(WindowSystemFrontmostApplications, ActivatesTheTargetsWindow)
{
    auto windows = std::make_shared<FakeWindowSystem>();
    windows->addWindow({1, 100, QStringLiteral("editor"), QStringLiteral("Editor"), QStringLiteral("notes.txt"), true,
                        false, QRect(0, 0, 400, 300)});
    windows->addWindow({2, 200, QStringLiteral("term"), QStringLiteral("Term"), QStringLiteral("shell"), true, false,
                        QRect(0, 0, 400, 300)});
    windows->setActive(2);
    WindowSystemFrontmostApplications frontmost(windows, 30ms);
    EXPECT_EQ(frontmost.frontmostProcessId(), std::optional<qint64>(200));
    EXPECT_TRUE(frontmost.isRunning(QCoreApplication::applicationPid()));
    EXPECT_FALSE(frontmost.isRunning(0));

    std::optional<bool> activated;
    frontmost.activate(100, [&](bool ok) { activated = ok; });
    EXPECT_EQ(activated, std::optional<bool>(true));
    EXPECT_EQ(windows->activated, std::vector<WindowSystem::WindowId>{1});

    activated.reset();
    frontmost.activate(300, [&](bool ok) { activated = ok; }); // no window of that process
    EXPECT_EQ(activated, std::optional<bool>(false));
}

} // namespace
