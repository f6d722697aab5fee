#include "support/SendReportView.h"
#include "core/UserDefaults.h"

#include "testlib/BackendEmulator.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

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
