#include "support/SendReportView.h"
#include "core/UserDefaults.h"

#include "testlib/BackendEmulator.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// The pane in a window beside a list standing in for the sidebar: like the sidebar, the list has no
// current row while the report pane shows, and choosing a row (which a list does on getting the
// keyboard focus) replaces the pane.
class SendReportViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(emulator.start()) << emulator.failure().toStdString();
        token = emulator.info().value(QStringLiteral("token")).toString();
        logsZip = dir.filePath(QStringLiteral("ODL_logs.zip"));
        QFile zip(logsZip);
        ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
        zip.write(QByteArray("PK\x03\x04logs", 8));
        zip.close();
        UserDefaults::standard().setValue(QString::fromLatin1(SendReportView::kMessageKey), QString());

        auto *row = new QHBoxLayout(&window);
        sidebar = new QListWidget(&window);
        new QListWidgetItem(QStringLiteral("Main"), sidebar);
        sidebar->setCurrentItem(nullptr);
        row->addWidget(sidebar);
        SendReportView::Environment environment;
        environment.token = [this] { return std::optional<QString>(token); };
        environment.userEmail = [] { return std::optional<QString>(QStringLiteral("ann@example.com")); };
        environment.backendBaseURL = emulator.backendUrl();
        environment.getLogZip = [this] { return std::optional<QString>(logsZip); };
        environment.logsFolder = dir.path();
        environment.selectMainTab = [] {};
        pane = new SendReportView(environment, &window);
        row->addWidget(pane);
        QObject::connect(sidebar, &QListWidget::currentItemChanged, pane.data(), [this] {
            leftForMain = true;
            pane->deleteLater();
        });
        pane->messageEditor()->setFocus();
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !pane || !pane->isProcessing(); }, 20000));
        ASSERT_TRUE(pane);
    }

    QString storedMessage() const
    {
        return UserDefaults::standard().stringValue(QString::fromLatin1(SendReportView::kMessageKey));
    }

    BackendEmulator emulator;
    QTemporaryDir dir;
    QString token;
    QString logsZip;
    QWidget window;
    QListWidget *sidebar = nullptr;
    QPointer<SendReportView> pane;
    bool leftForMain = false;
};

// Send pressed from the keyboard (a click gives the button the focus the same way): the disabled
// button must not pass its focus on to the sidebar, which would close the pane in mid-send.
TEST_F(SendReportViewTest, sendKeepsThePaneAndReportsTheResult)
{
    pane->messageEditor()->setPlainText(QStringLiteral("The microphone stops"));
    pane->sendButton()->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(pane->sendButton()->hasFocus());
    QTest::keyClick(pane->sendButton(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !pane || pane->sheet(); }, 30000));
    EXPECT_FALSE(leftForMain);
    ASSERT_TRUE(pane);
    EXPECT_FALSE(sidebar->hasFocus());
    EXPECT_TRUE(emulator.waitForJournal(QStringLiteral("report"), 1));
    EXPECT_EQ(emulator.journal(QStringLiteral("report")).last().value(QStringLiteral("verdict")).toString(),
              QStringLiteral("ok"));
    EXPECT_TRUE(pane->messageEditor()->toPlainText().isEmpty());
    EXPECT_TRUE(storedMessage().isEmpty());
}

// Leaving the pane while it sends cancels nothing: the report still arrives and the sent message is
// emptied from the settings.
TEST_F(SendReportViewTest, leavingThePaneWhileSendingStillSends)
{
    pane->messageEditor()->setPlainText(QStringLiteral("Sent after the pane is gone"));
    QTest::mouseClick(pane->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(pane->isProcessing());
    pane->deleteLater();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !pane; }, 5000));
    ASSERT_TRUE(emulator.waitForJournal(QStringLiteral("report"), 1));
    EXPECT_EQ(emulator.journal(QStringLiteral("report")).last().value(QStringLiteral("verdict")).toString(),
              QStringLiteral("ok"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return storedMessage().isEmpty(); }, 10000));
}

} // namespace

namespace {

// Panes on one gathering pool, whose log archive waits at a gate the test opens.
struct GatheringRig {
    QTemporaryDir dir;
    QThreadPool pool;
    QSemaphore gate;
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    std::atomic<int> started{0};

    GatheringRig() { pool.setMaxThreadCount(1); }
    ~GatheringRig() { pool.waitForDone(); }

    SendReportView *makePane()
    {
        SendReportView::Environment environment;
        environment.token = [] { return std::optional<QString>(); };
        environment.userEmail = [] { return std::optional<QString>(); };
        environment.logsFolder = dir.path();
        environment.gatherPool = &pool;
        environment.getLogZip = [this]() -> std::optional<QString> {
            ++started;
            const int now = ++running;
            int most = mostAtOnce;
            while (now > most && !mostAtOnce.compare_exchange_weak(most, now)) {
            }
            gate.acquire();
            const QString zip = dir.filePath(QStringLiteral("ODL_logs.zip"));
            QFile file(zip);
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray("PK\x03\x04logs", 8));
            --running;
            return zip;
        };
        return new SendReportView(environment);
    }
};

} // namespace

TEST(SendReportGatheringTest, aPaneOpenedAgainWaitsForTheGatheringStillRunning)
{
    GatheringRig rig;
    std::unique_ptr<SendReportView> first(rig.makePane());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.started == 1; }, 10000));
    first.reset(); // the tab is left while its archives are gathered
    std::unique_ptr<SendReportView> second(rig.makePane());
    // The second gathering is held back until the first is done, so the first cannot take its files.
    QTest::qWait(200);
    EXPECT_EQ(rig.started, 1);
    rig.gate.release(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second->isProcessing(); }, 20000));
    EXPECT_EQ(rig.started, 2);
    EXPECT_EQ(rig.mostAtOnce, 1);
    EXPECT_TRUE(second->sendButton()->isEnabled());
    EXPECT_TRUE(QFileInfo::exists(rig.dir.filePath(QStringLiteral("UserDefaultsBackup.zip"))));
}

TEST(SendReportGatheringTest, aPaneLeftBeforeItsGatheringStartedGathersNothing)
{
    GatheringRig rig;
    std::unique_ptr<SendReportView> first(rig.makePane());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.started == 1; }, 10000));
    std::unique_ptr<SendReportView> second(rig.makePane()); // queued behind the first
    second.reset();                                         // and left before it could start
    std::unique_ptr<SendReportView> third(rig.makePane());
    rig.gate.release(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !third->isProcessing(); }, 20000));
    EXPECT_EQ(rig.started, 2); // the first and the third
    EXPECT_TRUE(third->sendButton()->isEnabled());
}
