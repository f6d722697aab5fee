/*
 * Tests for AppHelpers::showODLToast and NeverShowAgainList using the same alert fixture.
 * showODLToast acts at once, with no queued step: it asks the presenter to remove open toasts,
 * shows the new one and plays Basso. It shows nothing when the app delegate is absent or when the
 * message's SHA-256 digest is in the "messagesToNeverShowAgain" setting. The list tests write that
 * setting through UserDefaults::standard() directly, and clear it around their work because the
 * setting is shared by every test in the process.
 */
#include "AlertTestSupport.h"

#include "core/StringUtilities.h"
#include "core/alerts/NeverShowAgainList.h"
#include "core/alerts/Toasts.h"

class ToastsTest : public AlertFixture {
protected:
    // Only messageText is set; every other field keeps the request's defaults.
    static ODLToastRequest request(const QString &text)
    {
        ODLToastRequest r;
        r.messageText = text;
        return r;
    }
};

TEST_F(ToastsTest, ReplacesOpenToastsThenShowsAndPlaysBasso)
{
    soundEnabled = false;
    AppHelpers::showODLToast(request(QStringLiteral("one")));
    AppHelpers::showODLToast(request(QStringLiteral("two")));
    // Each call removes before showing, so a second toast replaces the first rather than stacking.
    // Basso plays for both even though the sound setting is off.
    EXPECT_EQ(presenter.calls, QStringList({QStringLiteral("remove"), QStringLiteral("show"), QStringLiteral("remove"),
                                            QStringLiteral("show")}));
    EXPECT_EQ(sounds, QStringList({QStringLiteral("Basso"), QStringLiteral("Basso")}));
}

TEST_F(ToastsTest, WithoutDelegateNothingIsShownOrPlayed)
{
    // With no delegate the call stops before touching the presenter or the sounds and only logs.
    delegatePresent = false;
    AppHelpers::showODLToast(request(QStringLiteral("nobody home")));
    EXPECT_TRUE(presenter.calls.isEmpty());
    EXPECT_TRUE(sounds.isEmpty());
    EXPECT_TRUE(logText().contains(QStringLiteral("unwrappedAppDelegate() - AppDelegate.shared is nil. Make sure it's "
                                                  "assigned in applicationDidFinishLaunching.")));
}

TEST_F(ToastsTest, SilencedMessageIsMatchedByItsTextOnly)
{
    NeverShowAgainList(UserDefaults::standard()).add(QStringLiteral("Warning: hot key collision"));
    struct Case {
        QString text;
        std::optional<qint64> statusCode;
        bool shown;
    };
    // The match is on the exact text. A status code does not stop the silencing, while a changed
    // letter case or a trailing space makes a different digest, so the toast is shown.
    const Case cases[] = {
        {QStringLiteral("Warning: hot key collision"), std::nullopt, false},
        {QStringLiteral("Warning: hot key collision"), 500, false},
        {QStringLiteral("Warning: hot key collisioN"), std::nullopt, true},
        {QStringLiteral("Warning: hot key collision "), std::nullopt, true},
    };
    for (const Case &c : cases) {
        presenter.shown.clear();
        ODLToastRequest r = request(c.text);
        r.statusCode = c.statusCode;
        AppHelpers::showODLToast(r);
        EXPECT_EQ(!presenter.shown.empty(), c.shown) << c.text.toStdString();
    }
    EXPECT_TRUE(logText().contains(QStringLiteral("showODLToast() - messageText is in messagesToNeverShowAgain - "
                                                  "aborting showODLToast. (message: Warning: hot key collision)")));
}

TEST(NeverShowAgainListTest, StoresDigestsOnceAndNeverTheText)
{
    UserDefaults &defaults = UserDefaults::standard();
    // Starts from an empty setting, because the shared defaults may hold what an earlier test
    // stored.
    defaults.remove(QStringLiteral("messagesToNeverShowAgain"));
    NeverShowAgainList list(defaults);
    EXPECT_FALSE(list.contains(QStringLiteral("secret-ish message")));
    list.add(QStringLiteral("secret-ish message"));
    // Adding the same text twice keeps one entry: the stored list must hold a single digest.
    list.add(QStringLiteral("secret-ish message"));
    const QList<QString> stored = defaults.list<QString>(QStringLiteral("messagesToNeverShowAgain"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0], *StringUtilities::sha256HexString(QStringLiteral("secret-ish message")));
    // A SHA-256 digest is 32 bytes, written as 64 hex characters.
    EXPECT_EQ(stored[0].size(), 64);
    // The raw stored value is checked as well, so no plain text of the message is written anywhere
    // in the setting.
    EXPECT_FALSE(defaults.stringValue(QStringLiteral("messagesToNeverShowAgain")).contains(QStringLiteral("secret")));
    EXPECT_TRUE(list.contains(QStringLiteral("secret-ish message")));
}

TEST(NeverShowAgainListTest, UndecodableSettingSilencesNothing)
{
    UserDefaults &defaults = UserDefaults::standard();
    // A value that does not parse as JSON reads as an empty list, so nothing is silenced. A later
    // add still works, and the contains check afterwards proves it.
    defaults.setValue(QStringLiteral("messagesToNeverShowAgain"), QStringLiteral("{not json"));
    NeverShowAgainList list(defaults);
    EXPECT_FALSE(list.contains(QStringLiteral("anything")));
    list.add(QStringLiteral("anything"));
    EXPECT_TRUE(list.contains(QStringLiteral("anything")));
    // Removes the broken value so later tests read a clean setting.
    defaults.remove(QStringLiteral("messagesToNeverShowAgain"));
}
