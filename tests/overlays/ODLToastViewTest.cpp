/*
 * Tests a single toast card. The background colour depends on warning level and scheme, and
 * optional lines appear only when their request field is set. All text is plain text. The card
 * stays 320x240 and scales its text down no further than kMinimumTextScale so everything fits. A
 * click runs the tap action before closing. The never-show-again box closes the card after a delay
 * and stores a message digest once. The card closes by itself only after it has been shown.
 */
#include "overlays/ODLToastView.h"
#include "core/AppConstants.h"
#include "core/StringUtilities.h"
#include "core/UserDefaults.h"

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

// UserDefaults key for the list of digests of messages never to show again; SetUp empties it so
// each test starts clean.
const QString kNeverShowKey = QStringLiteral("messagesToNeverShowAgain");

ODLToastRequest requestWith(const QString &text)
{
    ODLToastRequest r;
    r.messageText = text;
    return r;
}

QLabel *label(const ODLToastView &card, const char *name)
{
    // Returns null when the card did not create that line.
    return card.findChild<QLabel *>(QString::fromLatin1(name));
}

class ODLToastViewTest : public ::testing::Test {
protected:
    void SetUp() override { UserDefaults::standard().remove(kNeverShowKey); }
};

} // namespace

TEST_F(ODLToastViewTest, BackgroundColourPerLevelAndScheme)
{
    struct Case {
        std::optional<ODLToastViewWarningLevel> level;
        bool adjust;
        bool dark;
        int hue; // -1 for no check
        int alpha;
    };
    // Red, yellow and green hues; none is red; dimmed only when asked for and dark.
    const Case cases[] = {
        {ODLToastViewWarningLevel::error, false, false, 3, 255},
        {ODLToastViewWarningLevel::warning, false, false, 48, 255},
        {ODLToastViewWarningLevel::message, false, false, 135, 255},
        {std::nullopt, false, false, 3, 255},
        {std::nullopt, true, true, 3, 168},
        {ODLToastViewWarningLevel::warning, true, true, 50, 168},
        {ODLToastViewWarningLevel::message, true, true, 135, 168},
        {ODLToastViewWarningLevel::error, true, false, 3, 255},
        {ODLToastViewWarningLevel::error, false, true, 3, 255},
    };
    // Alpha drops to 168 only when adjust and dark are both true; either one alone keeps 255. A
    // missing level takes the error hue of 3.
    for (const Case &c : cases) {
        const QColor color = ODLToastView::backgroundColorFor(c.level, c.adjust, c.dark);
        EXPECT_NEAR(color.hsvHue(), c.hue, 4)
            << int(c.level.value_or(ODLToastViewWarningLevel::error)) << c.adjust << c.dark;
        EXPECT_NEAR(color.alpha(), c.alpha, 1);
    }
}

TEST_F(ODLToastViewTest, TitleDecidesTheNameLine)
{
    ODLToastView plain(requestWith(QStringLiteral("Message")));
    ODLToastRequest titled = requestWith(QStringLiteral("Message"));
    titled.messageTitle = QStringLiteral("Update");
    ODLToastView withTitle(titled);

    QLabel *plainName = label(plain, "appName");
    QLabel *titledName = label(withTitle, "appName");
    ASSERT_TRUE(plainName && titledName);
    // Without a title, the name line is the app name with its version, bold and at a larger pixel
    // size. With a title it is smaller and not bold, and a bold messageTitle label is added.
    EXPECT_EQ(plainName->text(), AppConstants::appNameWithVersion());
    EXPECT_TRUE(plainName->font().bold());
    EXPECT_FALSE(titledName->font().bold());
    EXPECT_GT(plainName->font().pixelSize(), titledName->font().pixelSize());
    EXPECT_EQ(label(plain, "messageTitle"), nullptr);
    ASSERT_NE(label(withTitle, "messageTitle"), nullptr);
    EXPECT_TRUE(label(withTitle, "messageTitle")->font().bold());
}

TEST_F(ODLToastViewTest, OptionalLines)
{
    ODLToastRequest full = requestWith(QStringLiteral("Server said no"));
    full.statusCode = 401;
    full.tapActionText = QStringLiteral("Log Out");
    full.showNeverShowAgain = true;
    ODLToastView card(full);
    ASSERT_NE(label(card, "statusCode"), nullptr);
    // A status code of 401 is shown as "Error: 401".
    EXPECT_EQ(label(card, "statusCode")->text(), QStringLiteral("Error: 401"));
    EXPECT_TRUE(label(card, "statusCode")->font().bold());
    ASSERT_NE(label(card, "tapActionText"), nullptr);
    EXPECT_EQ(label(card, "tapActionText")->text(), QStringLiteral("Log Out"));
    auto *box = card.findChild<QCheckBox *>(QStringLiteral("neverShowAgain"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Never show this again."));
    EXPECT_FALSE(box->isChecked());
    // NoFocus keeps the box from taking keyboard focus.
    EXPECT_EQ(box->focusPolicy(), Qt::NoFocus);

    ODLToastView bare(requestWith(QStringLiteral("Just this")));
    EXPECT_EQ(label(bare, "statusCode"), nullptr);
    EXPECT_EQ(label(bare, "tapActionText"), nullptr);
    // Fields left unset create no widget at all, so the lookups return null.
    EXPECT_EQ(bare.findChild<QCheckBox *>(), nullptr);
}

TEST_F(ODLToastViewTest, ServerTextIsPlainTextNeverMarkup)
{
    const QString hostile =
        QStringLiteral("<b>bold</b> <a href=\"http://x\">link</a> <img src=\"file:///etc/passwd\">");
    ODLToastRequest r = requestWith(hostile);
    r.messageTitle = QStringLiteral("<i>title</i>");
    r.tapActionText = QStringLiteral("<u>act</u>");
    ODLToastView card(r);
    // Every label shows plain text and opens no links, so the markup in all three fields appears
    // as written.
    for (QLabel *text : card.findChildren<QLabel *>()) {
        EXPECT_EQ(text->textFormat(), Qt::PlainText) << text->objectName().toStdString();
        EXPECT_FALSE(text->openExternalLinks());
    }
    EXPECT_EQ(label(card, "messageText")->text(), hostile);
}

TEST_F(ODLToastViewTest, FixedSizeAndLongTextShrinksToAtMostHalf)
{
    ODLToastView shortCard(requestWith(QStringLiteral("Short.")));
    // A short message keeps full-size text.
    EXPECT_EQ(shortCard.size(), QSize(320, 240));
    EXPECT_DOUBLE_EQ(shortCard.textScale(), 1.0);

    // Twelve copies of a 30-character sentence, 360 characters with a status line and a button,
    // make the text shrink.
    ODLToastRequest longRequest = requestWith(QString(QStringLiteral("A rather long server message. ")).repeated(12));
    longRequest.statusCode = 500;
    longRequest.tapActionText = QStringLiteral("Click here to dismiss");
    ODLToastView longCard(longRequest);
    EXPECT_LT(longCard.textScale(), 1.0);
    // The 1e-9 tolerance lets a scale that sits exactly at the floor pass despite floating-point
    // error.
    EXPECT_GE(longCard.textScale(), ODLToastView::kMinimumTextScale - 1e-9);
    EXPECT_EQ(longCard.size(), QSize(320, 240));
}

// A long path has no place to break at a word: it breaks anywhere, so the whole message fits the
// card at half size or more, and the text itself stays as it was.
TEST_F(ODLToastViewTest, ALongPathBreaksAnywhereAndTheWholeMessageFits)
{
    const QString path = QStringLiteral("/home/someone-with-a-long-name/.local/share/Ordella/"
                                        "Persistence.sqlite.corrupt-20260315-101112-123-4");
    const QString messages[] = {
        QStringLiteral("Ordella could not read its database and started a new one. The old file was kept as \"") +
            path + QStringLiteral("\"."),
        QStringLiteral("/a-single-very-long-word-").repeated(6),
    };
    for (const QString &message : messages) {
        SCOPED_TRACE(message.toStdString());
        ODLToastRequest request = requestWith(message);
        request.warningLevel = ODLToastViewWarningLevel::warning;
        ODLToastView card(request);
        // grab() paints the card, which also lays it out as it would be shown.
        const QPixmap rendered = card.grab(); // lays the card out as shown
        // The pixmap is in device pixels, so the expected size is multiplied by devicePixelRatio.
        EXPECT_EQ(rendered.size(), QSize(320, 240) * rendered.devicePixelRatio());
        QLabel *text = label(card, "messageText");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), message);
        EXPECT_GE(card.textScale(), ODLToastView::kMinimumTextScale - 1e-9);
        // The layout's minimum width stays within kWidth, so no unbroken run of characters forces
        // the card wider.
        EXPECT_LE(card.layout()->totalMinimumSize().width(), ODLToastView::kWidth);
        EXPECT_LE(text->minimumSizeHint().width(), text->width());
        // The label is as tall as its wrapped lines need at the width it was given.
        EXPECT_LE(text->heightForWidth(text->width()), text->height());
        EXPECT_GE(text->geometry().top(), 0);
        EXPECT_LE(text->geometry().bottom(), ODLToastView::kHeight);
    }
}

// Every text of a card laid out as shown is whole inside its own place: none overlapping another,
// nothing past an edge, each tall enough for all its lines at the width it was given.
static void expectEveryTextWhole(ODLToastView &card)
{
    card.grab(); // polishes (style sheets included) and lays the card out as shown
    EXPECT_GE(card.textScale(), ODLToastView::kMinimumTextScale - 1e-9);
    QList<QWidget *> texts;
    // Lines are checked in top-to-bottom order, with the checkbox last; lines the card did not
    // create are skipped.
    for (const char *name : {"messageTitle", "appName", "statusCode", "messageText", "tapActionText"})
        if (QLabel *text = label(card, name))
            texts.append(text);
    if (auto *box = card.findChild<QCheckBox *>())
        texts.append(box);
    int below = 0;
    for (QWidget *text : std::as_const(texts)) {
        SCOPED_TRACE(text->objectName().toStdString());
        const QRect place = text->geometry();
        // below is the row after the previous widget's bottom, so a widget starting above it would
        // overlap.
        EXPECT_GE(place.top(), below); // under the text before it
        below = place.bottom() + 1;
        EXPECT_GE(place.left(), 0);
        // QRect::right is left + width − 1, so kWidth − 1 is the last column inside the card.
        EXPECT_LE(place.right(), ODLToastView::kWidth - 1);
        EXPECT_LE(place.bottom(), ODLToastView::kHeight - 1);
        // Wrapping labels report the height they need for a given width; the others, such as the
        // checkbox, use sizeHint.
        const int needed = text->hasHeightForWidth() ? text->heightForWidth(place.width()) : text->sizeHint().height();
        EXPECT_LE(needed, place.height());
        EXPECT_LE(text->minimumSizeHint().width(), place.width());
    }
}

// The longest messages, as error cards show them: the status line above, the button below.
TEST_F(ODLToastViewTest, TheLongestMessagesAreShownWholeUnderTheStatusLine)
{
    // A missing statusCode creates no status line, as in the third case.
    const struct {
        const char *message;
        std::optional<qint64> statusCode;
        const char *tapActionText;
        bool neverShowAgain;
    } cases[] = {
        {"Invalid response from the AI processing server.", 503, "Click here to dismiss", false},
        {"The transcription server's reply is not valid JSON (unterminated string at offset 1048576).", 200,
         "Click here to dismiss", false},
        {"The recording could not be started: the folder \"/home/someone-with-a-long-name/Documents/Ordella/"
         "recordings/2026/12/16\" is not writable. Please choose another recordings folder in Settings.",
         std::nullopt, "Click here to dismiss", false},
        {"The access token is not valid any more (Unauthorized). Please log in again.", 401, "Log Out", false},
        {"We are unable to hear you!\n\nWe will now relaunch Ordella in order to restore microphone access. If "
         "the problem persists, check your microphone settings or choose another microphone.",
         500, "Click here to dismiss", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        ODLToastRequest request = requestWith(QString::fromUtf8(c.message));
        request.statusCode = c.statusCode;
        request.tapActionText = QString::fromUtf8(c.tapActionText);
        request.showNeverShowAgain = c.neverShowAgain;
        ODLToastView card(request);
        EXPECT_EQ(label(card, "messageText")->text(), QString::fromUtf8(c.message));
        expectEveryTextWhole(card);
    }
}

// Messages of every length up to what half-size text can hold, each with the status line and the
// button: wherever the shrinking stops, the button's outline and padding are counted in.
TEST_F(ODLToastViewTest, EveryLengthIsShownWholeWithTheStatusLineAndTheButton)
{
    const QStringList words = QStringLiteral("The server answered with something that could not be read and the "
                                             "request was not completed so nothing was inserted this time")
                                  .split(u' ');
    // The 22 words are repeated in a cycle through i % 22, giving messages from 1 to 88 words.
    for (qsizetype n = 1; n <= 4 * words.size(); ++n) {
        QStringList message;
        for (qsizetype i = 0; i < n; ++i)
            message.append(words.at(i % words.size()));
        SCOPED_TRACE(n);
        ODLToastRequest request = requestWith(message.join(u' ') + u'.');
        request.statusCode = 503;
        request.tapActionText = QStringLiteral("Click here to dismiss");
        ODLToastView card(request);
        expectEveryTextWhole(card);
        // Stops at the first length that fails, so the output shows one set of failures instead of
        // one for every longer length.
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST_F(ODLToastViewTest, ClickRunsTheActionOnceThenCloses)
{
    int taps = 0;
    int closes = 0;
    ODLToastRequest r = requestWith(QStringLiteral("tap me"));
    r.tapAction = [&] {
        // Checking closes against taps at the moment the action runs shows that the action comes
        // before the close handler.
        EXPECT_EQ(closes, taps) << "the action runs before the toasts close";
        ++taps;
    };
    r.tapActionText = QStringLiteral("Log Out");
    ODLToastView card(r);
    card.setCloseHandler([&] { ++closes; });
    // On the call-to-action label: it is part of the card, not a button of its own.
    QTest::mouseClick(label(card, "tapActionText"), Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(closes, 1);
    // A click elsewhere on the card runs the action again.
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(taps, 2);
    EXPECT_TRUE(UserDefaults::standard().list<QString>(kNeverShowKey).isEmpty()) << "a click stores nothing";
}

TEST_F(ODLToastViewTest, SwitchOnClosesSoonAndStoresTheDigestOnce)
{
    int closes = 0;
    int taps = 0;
    ODLToastRequest r = requestWith(QStringLiteral("collision warning"));
    r.showNeverShowAgain = true;
    r.tapAction = [&] { ++taps; };
    ODLToastView card(r);
    card.setCloseHandler([&] { ++closes; });
    auto *box = card.findChild<QCheckBox *>();
    // A click on the box only toggles it: there is no tap, and the close follows later, within 2
    // s.
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(taps, 0) << "the switch is not a tap on the card";
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closes == 1; }, 2000));
    EXPECT_EQ(closes, 1);
    // A second close after the delayed one still leaves exactly one stored digest.
    card.closeCard(); // a second card's close, or the minute passing
    const QList<QString> stored = UserDefaults::standard().list<QString>(kNeverShowKey);
    ASSERT_EQ(stored.size(), 1);
    // The stored entry is the SHA-256 hex digest of the message text.
    EXPECT_EQ(stored[0], *StringUtilities::sha256HexString(QStringLiteral("collision warning")));
}

TEST_F(ODLToastViewTest, SwitchOnAndOffStillClosesButStoresNothing)
{
    int closes = 0;
    ODLToastRequest r = requestWith(QStringLiteral("changed my mind"));
    r.showNeverShowAgain = true;
    ODLToastView card(r);
    card.setCloseHandler([&] { ++closes; });
    auto *box = card.findChild<QCheckBox *>();
    // Checking and then unchecking still schedules the close, but because the box ends up
    // unchecked nothing is stored.
    box->setChecked(true);
    box->setChecked(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closes == 1; }, 2000));
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(UserDefaults::standard().list<QString>(kNeverShowKey).isEmpty());
}

TEST_F(ODLToastViewTest, ClosesByItselfAfterItsInterval)
{
    int closes = 0;
    ODLToastView card(requestWith(QStringLiteral("left alone")));
    card.setCloseHandler([&] { ++closes; });
    // With a 50 ms interval set while the card is hidden, the 100 ms wait shows the timer has not
    // started before show().
    card.setAutoCloseInterval(std::chrono::milliseconds(50));
    // The default interval is one minute.
    EXPECT_EQ(ODLToastView::kAutoCloseInterval, std::chrono::milliseconds(60'000));
    QTest::qWait(100);
    EXPECT_EQ(closes, 0) << "the minute starts when the card appears";
    card.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return closes == 1; }, 2000));
    EXPECT_EQ(closes, 1);
}
