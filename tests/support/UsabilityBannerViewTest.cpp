/*
 * Tests UsabilityBannerView placed over a host widget, fed by a UsabilityManager whose probes read
 * two fixture booleans and whose clock is a FakeClock. grant changes the booleans, moves the fake
 * clock on and asks the manager to check, so each call becomes a change of active warnings for the
 * banner to follow. Card motion runs on real time: follow polls the event loop through
 * QTest::qWaitFor and samples each card's opacity and bottom edge. Pixel grabs of the host check
 * that cards are drawn red. The cases cover cards present from the start, coming in, going out, an
 * exit cut short, and a second change landing mid-animation.
 */
#include "support/UsabilityBannerView.h"
#include "support/UsabilityManager.h"

#include "FakeClock.h"

#include <QAbstractAnimation>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The padding passed to the banner is also used for expected positions: the first card's top is at
// kPadding, and each following card sits kPadding below the one before.
constexpr int kPadding = UsabilityBannerView::defaultPadding;

// How opaque a card is drawn.
double opacityOf(const QWidget &card)
{
    // A card without an opacity effect counts as fully opaque.
    const auto *effect = qobject_cast<QGraphicsOpacityEffect *>(card.graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

struct Sample {
    double opacity;
    int bottom; // the card's bottom edge in the banner
};

// A main window's pane area with the banner over it, and the permissions the banner follows.
class UsabilityBannerViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_host.resize(700, 500);
        m_manager = std::make_unique<UsabilityManager>(
            UsabilityManager::Probes{[this] { return m_microphone; }, [this] { return m_accessibility; }},
            UsabilityManager::Clock{m_clock.nowFunction(), m_clock.callLaterFunction()});
    }

    void makeBanner()
    {
        // The host widget is the Qt parent and owns the banner; m_banner is a QPointer, so it
        // turns null once the banner is deleted.
        m_banner = new UsabilityBannerView(*m_manager, {}, kPadding, &m_host);
        m_banner->placeIn(m_host.rect());
        m_host.show();
        // Waits for the window to really be exposed, so that grabs and animations run on a shown
        // window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_host));
    }

    void grant(bool microphone, bool accessibility)
    {
        m_microphone = microphone;
        m_accessibility = accessibility;
        // Moves the fake clock a second on, past the quiet time the manager keeps after a check
        // (0.33 s in UsabilityManagerTest), so checkUsability probes at once instead of deferring.
        m_clock.advanceTo(m_clock.now + 1000);
        m_manager->checkUsability();
    }

    QList<UsabilityWarning> shownWarnings() const
    {
        QList<UsabilityWarning> warnings;
        // cards() lists only cards of active warnings; a card on its way out is no longer in it,
        // though its widget still exists (see cardWidgets).
        for (const UsabilityWarningView *card : m_banner->cards())
            warnings.append(card->warning());
        return warnings;
    }

    // Every card view still in the banner, also those on their way out.
    int cardWidgets() const { return m_banner->findChildren<UsabilityWarningView *>().size(); }

    // Follows `card` until it stands still at full opacity or is gone; what it looked like on the way.
    std::vector<Sample> follow(const QPointer<UsabilityWarningView> &card, bool untilGone)
    {
        std::vector<Sample> samples;
        const bool settled = QTest::qWaitFor(
            [&] {
                // A null QPointer means the card was deleted, which ends the wait.
                if (!card)
                    return true;
                // QRect::bottom() is the last row inside the rect, so +1 gives y + height, the
                // edge just below the card.
                samples.push_back({opacityOf(*card), card->geometry().bottom() + 1});
                // When not waiting for removal, the card is settled once it is fully opaque and
                // its bottom edge is the same in the last two of at least two samples.
                return !untilGone && samples.back().opacity >= 1.0 && samples.size() > 1 &&
                       samples.back().bottom == samples[samples.size() - 2].bottom;
            },
            10000);
        EXPECT_TRUE(settled);
        return samples;
    }

    // The banner's pixels inside the card's left margin are the card's red.
    bool drawnRed(const QWidget &card)
    {
        const QImage image = m_host.grab().toImage();
        // A point kPadding/2 inside the card's left edge at half its height, mapped from banner to
        // host coordinates because the grab is of the host.
        const QPoint margin(card.x() + kPadding / 2, card.y() + card.height() / 2);
        const QColor c = image.pixelColor(m_banner->mapTo(&m_host, margin));
        // Loose thresholds: a strong red with weak green and blue counts as the card's red.
        return c.red() > 200 && c.green() < 120 && c.blue() < 120;
    }

    bool m_microphone = true;
    bool m_accessibility = true;
    FakeClock m_clock;
    QWidget m_host;
    std::unique_ptr<UsabilityManager> m_manager;
    QPointer<UsabilityBannerView> m_banner;
};

TEST_F(UsabilityBannerViewTest, CardsThereFromTheStartAreSimplyThere)
{
    // Granting before the banner exists makes the warning active from the start, so no animation
    // is expected: full opacity at the padding.
    grant(false, true);
    makeBanner();
    ASSERT_EQ(m_banner->cards().size(), 1);
    ASSERT_EQ(m_banner->cards().size(), 1);
    UsabilityWarningView *card = m_banner->cards().first();
    EXPECT_EQ(opacityOf(*card), 1.0);
    EXPECT_EQ(card->y(), kPadding);
    EXPECT_TRUE(drawnRed(*card));
}

TEST_F(UsabilityBannerViewTest, ACardComesInFromTheTopWhileFadingIn)
{
    makeBanner();
    // With no active warning the banner stays hidden.
    EXPECT_FALSE(m_banner->isVisible());
    grant(false, true);
    ASSERT_EQ(m_banner->cards().size(), 1);
    QPointer<UsabilityWarningView> card = m_banner->cards().first();
    EXPECT_TRUE(m_banner->isVisible());

    const std::vector<Sample> samples = follow(card, false);
    ASSERT_GE(samples.size(), 3u);
    // Starts out of sight above the banner's top edge, transparent; ends in place, opaque.
    EXPECT_LE(samples.front().bottom, 0);
    EXPECT_LT(samples.front().opacity, 0.5);
    for (std::size_t i = 1; i < samples.size(); ++i) {
        EXPECT_GE(samples[i].opacity, samples[i - 1].opacity) << i;
        EXPECT_GE(samples[i].bottom, samples[i - 1].bottom) << i;
    }
    const bool partway =
        std::any_of(samples.begin(), samples.end(), [](const Sample &s) { return s.opacity > 0.0 && s.opacity < 1.0; });
    EXPECT_TRUE(partway) << "no frame between out of sight and in place";
    ASSERT_TRUE(card);
    EXPECT_EQ(card->y(), kPadding);
    // One card plus padding above and below makes up the banner's full height.
    EXPECT_EQ(card->geometry().bottom() + 1 + kPadding, m_banner->height());
    EXPECT_TRUE(drawnRed(*card));
}

TEST_F(UsabilityBannerViewTest, ACardGoesOutToTheTopWhileFadingAndIsRemoved)
{
    grant(false, true);
    makeBanner();
    ASSERT_EQ(m_banner->cards().size(), 1);
    QPointer<UsabilityWarningView> card = m_banner->cards().first();
    const int home = card->geometry().bottom() + 1;
    grant(true, true);
    // The card leaves cards() at once, while its widget stays alive to animate out.
    EXPECT_TRUE(m_banner->cards().isEmpty());
    ASSERT_TRUE(card) << "the card vanished without going out";

    const std::vector<Sample> samples = follow(card, true);
    EXPECT_FALSE(card);
    ASSERT_GE(samples.size(), 2u);
    // The exit starts from where the card stood.
    EXPECT_EQ(samples.front().bottom, home);
    for (std::size_t i = 1; i < samples.size(); ++i) {
        EXPECT_LE(samples[i].opacity, samples[i - 1].opacity) << i;
        EXPECT_LE(samples[i].bottom, samples[i - 1].bottom) << i;
    }
    EXPECT_LT(samples.back().opacity, samples.front().opacity);
    EXPECT_LT(samples.back().bottom, home);
    // With no card left, the banner leaves the panes alone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_banner->isVisible(); }, 5000));
    EXPECT_EQ(cardWidgets(), 0);
}

TEST_F(UsabilityBannerViewTest, ACardWhoseWayOutIsCutShortIsStillRemoved)
{
    grant(false, true);
    makeBanner();
    ASSERT_EQ(m_banner->cards().size(), 1);
    QPointer<UsabilityWarningView> card = m_banner->cards().first();
    grant(true, true);
    ASSERT_TRUE(card);
    // The exit animations are found as running QAbstractAnimation children of the card.
    QList<QAbstractAnimation *> running;
    for (QAbstractAnimation *animation : card->findChildren<QAbstractAnimation *>())
        if (animation->state() == QAbstractAnimation::Running)
            running.append(animation);
    ASSERT_FALSE(running.isEmpty()) << "the card is not on its way out";
    // Stopping them before they finish must still end in the card's deletion.
    for (QAbstractAnimation *animation : running)
        animation->stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !card; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_banner->isVisible(); }, 5000));
}

// A second change while cards are still moving: in the end the cards are exactly the active warnings,
// in order, in place and opaque, and every card that went is gone.
TEST_F(UsabilityBannerViewTest, ASecondChangeDuringAnAnimation)
{
    struct Grants {
        bool microphone;
        bool accessibility;
    };
    struct Case {
        const char *name;
        Grants start, first, second;
        QList<UsabilityWarning> expected;
    };
    using W = UsabilityWarning;
    // Each case sets start grants before the banner exists, makes a first change to start an
    // animation, then a second change during it; expected lists the cards in order, microphone
    // above accessibility.
    const Case cases[] = {
        {"a second card while the first comes in",
         {true, true},
         {false, true},
         {false, false},
         {W::microphone, W::accessibility}},
        {"a card goes while it comes in", {true, true}, {false, true}, {true, true}, {}},
        {"a card comes back while it goes", {false, true}, {true, true}, {false, true}, {W::microphone}},
        {"one goes while the other comes",
         {false, true},
         {true, false},
         {false, false},
         {W::microphone, W::accessibility}},
        {"the one above goes, then the one below", {false, false}, {true, false}, {true, true}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh banner; on the first pass m_banner is still null, and deleting
        // null does nothing.
        delete m_banner;
        grant(c.start.microphone, c.start.accessibility);
        makeBanner();

        grant(c.first.microphone, c.first.accessibility);
        // Some way into the animation.
        const QList<UsabilityWarningView *> moving = m_banner->findChildren<UsabilityWarningView *>();
        ASSERT_FALSE(moving.isEmpty());
        // Waits until some card is partway through its fade (opacity between 0.05 and 0.95), so
        // the second grant lands mid-animation.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return std::any_of(moving.begin(), moving.end(), [](UsabilityWarningView *card) {
                    const double opacity = opacityOf(*card);
                    return opacity > 0.05 && opacity < 0.95;
                });
            },
            5000));
        grant(c.second.microphone, c.second.accessibility);

        const bool settled = QTest::qWaitFor(
            [&] {
                // Not settled while deleted cards are still counted or the banner's visibility
                // does not yet match whether any card is expected.
                if (cardWidgets() != c.expected.size() || m_banner->isVisible() == c.expected.isEmpty())
                    return false;
                // Walks the cards in order, expecting each at full opacity, stacked with kPadding
                // between them.
                int y = kPadding;
                for (UsabilityWarningView *card : m_banner->cards()) {
                    if (opacityOf(*card) < 1.0 || card->y() != y)
                        return false;
                    y += card->height() + kPadding;
                }
                return true;
            },
            10000);
        EXPECT_TRUE(settled);
        EXPECT_EQ(shownWarnings(), c.expected);
        EXPECT_EQ(m_banner->isVisible(), !c.expected.isEmpty());
        for (UsabilityWarningView *card : m_banner->cards())
            EXPECT_TRUE(drawnRed(*card));
    }
}

} // namespace
