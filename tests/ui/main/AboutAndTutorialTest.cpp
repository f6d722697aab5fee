/*
 * Tests the about page and the permission tutorial window. AboutView gets a callback for opening
 * addresses, so the test records URLs instead of opening them and checks each of the six links'
 * text, address, width, icon, hover scale and click. TutorialView is driven by a UsabilityManager
 * whose probes are lambdas, so the test can flip the accessibility permission and call
 * checkUsability to raise or clear the warning. The static title, texts and picture of each
 * tutorial item are checked without a window.
 */
#include "OrdellaConfig.h"
#include "support/UsabilityManager.h"
#include "ui/main/AboutLink.h"
#include "ui/main/AboutView.h"
#include "ui/main/TutorialView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// The same polling as the history helper, with a fixed limit of 10 seconds.
bool waitUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
} // namespace

TEST(AboutView, SixRowsOpenTheirAddressAndGrowWhileHovered)
{
    QList<QUrl> opened;
    AboutView about([&](const QUrl &url) {
        opened << url;
        // Reports the address as opened; nothing is launched.
        return true;
    });
    about.resize(864, 558);
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));

    const std::pair<const char *, const char *> rows[] = {
        {"Visit our website", ORDELLA_WEBSITE_URL}, {"Instagram", ORDELLA_INSTAGRAM_URL},
        {"YouTube", ORDELLA_YOUTUBE_URL},           {"Twitter", ORDELLA_TWITTER_URL},
        {"Telegram", ORDELLA_TELEGRAM_URL},         {"Telegram Chat", ORDELLA_TELEGRAM_CHAT_URL},
    };
    ASSERT_EQ(about.links().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        AboutLink *link = about.links()[i];
        EXPECT_EQ(link->text(), QLatin1String(rows[i].first));
        EXPECT_EQ(link->url(), QUrl(QLatin1String(rows[i].second)));
        // Each address comes from a build configuration macro and must parse as an absolute URL.
        EXPECT_TRUE(link->url().isValid() && !link->url().isRelative());
        EXPECT_EQ(link->width(), AboutLink::kWidth);
        // The icon is loaded from the :/about resource prefix by iconName and must render at 16 by
        // 16.
        EXPECT_FALSE(QIcon(QStringLiteral(":/about/%1.svg").arg(link->iconName())).pixmap(16, 16).isNull())
            << link->iconName().toStdString();
    }

    AboutLink *youtube = about.links()[2];
    // An enter event sent straight to the third link scales only that link to 1.05, and Leave
    // brings it back to 1.0.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), youtube->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(youtube, &enter);
    EXPECT_DOUBLE_EQ(youtube->scale(), 1.05);
    for (size_t i = 0; i < about.links().size(); ++i) {
        if (i != 2) {
            EXPECT_DOUBLE_EQ(about.links()[i]->scale(), 1.0);
        }
    }
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(youtube, &leave);
    EXPECT_DOUBLE_EQ(youtube->scale(), 1.0);

    // The fifth link hands exactly its own URL to the callback, once.
    QTest::mouseClick(about.links()[4], Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(QLatin1String(ORDELLA_TELEGRAM_URL)));
}

TEST(TutorialView, ClosesOnCancelOnContinueAndWhenThePermissionArrives)
{
    bool accessibility = false;
    // The first probe always answers true and the second reads accessibility, so only the
    // accessibility warning can change.
    UsabilityManager manager(UsabilityManager::Probes{[] { return true; }, [&] { return accessibility; }});
    ASSERT_TRUE(manager.isActive(UsabilityWarning::accessibility));

    struct Case {
        const char *name;
        int how; // 0 Cancel, 1 Continue, 2 the probe turns true
    };
    for (const Case &c : {Case{"cancel", 0}, Case{"continue", 1}, Case{"granted", 2}}) {
        SCOPED_TRACE(c.name);
        // Reset for each case and checked again, waiting until the warning is active before the
        // view is built.
        accessibility = false;
        manager.checkUsability();
        ASSERT_TRUE(waitUntil([&] { return manager.isActive(UsabilityWarning::accessibility); }));
        int closed = 0;
        QList<UserTutorialItem> requested;
        TutorialView view(UserTutorialItem::accessibility, manager,
                          {[&](UserTutorialItem item) { requested << item; }, [&] { ++closed; }});
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        EXPECT_GE(view.width(), TutorialView::kMinimumWidth);
        EXPECT_GE(view.height(), TutorialView::kMinimumHeight);
        EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("Keyboard & Typing (X11)"));
        EXPECT_EQ(view.titleLabel()->textFormat(), Qt::PlainText);

        if (c.how == 0) {
            QTest::mouseClick(view.cancelButton(), Qt::LeftButton);
            EXPECT_TRUE(requested.isEmpty());
        } else if (c.how == 1) {
            QTest::mouseClick(view.continueButton(), Qt::LeftButton);
            // Continue requests the tutorial item once and also closes the view, since every case
            // ends with closed equal to 1.
            EXPECT_EQ(requested, QList<UserTutorialItem>{UserTutorialItem::accessibility});
        } else {
            // Another warning changing leaves it open; this one going closes it.
            manager.checkUsability();
            QCoreApplication::processEvents();
            EXPECT_EQ(closed, 0);
            accessibility = true;
            manager.checkUsability();
            ASSERT_TRUE(waitUntil([&] { return closed > 0; }));
        }
        // Exactly one close per case, whichever way the view closed.
        EXPECT_EQ(closed, 1);
    }
}

// The titles name what this desktop has (an X11 session, the sound server), not another system's
// privacy panes.
TEST(TutorialView, TitlesNameWhatTheDesktopOffers)
{
    const struct {
        UserTutorialItem item;
        const char *title;
    } cases[] = {
        {UserTutorialItem::accessibility, "Keyboard & Typing (X11)"},
        {UserTutorialItem::microphone, "Microphone Access"},
        {UserTutorialItem::screenCapture, "Computer Audio Recording"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TutorialView::title(c.item), QString::fromUtf8(c.title));
}

TEST(TutorialView, EveryItemHasItsTextsAndLightPicture)
{
    for (const auto item :
         {UserTutorialItem::accessibility, UserTutorialItem::microphone, UserTutorialItem::screenCapture}) {
        EXPECT_FALSE(TutorialView::title(item).isEmpty());
        EXPECT_FALSE(TutorialView::explanation(item).isEmpty());
        EXPECT_FALSE(TutorialView::hint(item).isEmpty());
        // Only the light pictures are used, and each must render at 64 by 30.
        EXPECT_TRUE(TutorialView::imageResource(item).endsWith(QStringLiteral("_Light.svg")));
        EXPECT_FALSE(QIcon(TutorialView::imageResource(item)).pixmap(64, 30).isNull());
    }
}
