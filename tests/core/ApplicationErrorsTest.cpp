/*
 * Checks the English texts of the two error types. Each ODLLocalizedError case maps through
 * errorDescription to a fixed message. ODLStringError takes its description from its optional
 * message, then its optional error text, then a generic fallback.
 */
#include "core/ODLLocalizedError.h"
#include "core/ODLStringError.h"

#include <gtest/gtest.h>

TEST(ODLLocalizedError, EveryCaseHasItsEnglishMessage)
{
    struct Case {
        ODLLocalizedError error;
        const char *message;
    };
    const Case cases[] = {
        {ODLLocalizedError::unknownError, "Unknown Error"},
        {ODLLocalizedError::networkError, "The Internet connection appears to be offline."},
        {ODLLocalizedError::balancerError, "No balancers available. Try again later."},
        {ODLLocalizedError::tokenUnavailableError, "No JWT token available for current user, probably not logged in."},
        {ODLLocalizedError::nothingToTranscribeError, "We are unable to hear you, so nothing was transcribed. Please "
                                                      "check your microphone settings or select another one."},
        {ODLLocalizedError::noVoiceDetectedWillRelaunchError,
         "We are unable to hear you!\n\nWe will now relaunch Ordella in order to restore microphone access. Please "
         "allow "
         "microphone access when asked.\n\nIf the problem persists, check your microphone settings or select another "
         "one."},
        {ODLLocalizedError::noMicrophonesFoundError, "Your computer has no microphones that are accessible by Ordella. "
                                                     "Please connect a microphone to your computer "
                                                     "first, then press the button below to relaunch the application."},
        {ODLLocalizedError::invalidUrlError, "The URL provided is invalid."},
        {ODLLocalizedError::uploadFailedError, "Upload failed."},
        {ODLLocalizedError::transcriptionFailedError, "Transcription failed."},
        {ODLLocalizedError::userCancelledRecordingError, "Cancelled recording."},
        {ODLLocalizedError::microphoneMutedError,
         "Your microphone is muted. Please unmute your microphone and try again."},
        {ODLLocalizedError::microphoneLowVolumeError, "Your microphone input volume is very low. Please increase your "
                                                      "microphone volume or check your microphone settings."},
    };
    // Keeps the table at 13 rows, so a dropped row fails here instead of passing silently.
    ASSERT_EQ(std::size(cases), 13u);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Rows must follow declaration order, so reordering the enum or inserting a case without
        // updating this table breaks the test.
        EXPECT_EQ(int(cases[i].error), int(i)); // declaration order is the case index
        // Messages are compared exactly, including line breaks and the typographic layout of the
        // longer texts.
        EXPECT_EQ(errorDescription(cases[i].error), QString::fromUtf8(cases[i].message));
    }
}

// The message, when present even if empty, takes precedence over the error text. With neither
// present, the result is the same "Unknown Error" that ODLLocalizedError uses.
TEST(ODLStringError, DescriptionPrefersMessageThenErrorThenUnknown)
{
    struct Case {
        std::optional<QString> error;
        std::optional<QString> message;
        QString expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, QStringLiteral("Unknown Error")},
        {QStringLiteral("bad_token"), QStringLiteral("Please log in again."), QStringLiteral("Please log in again.")},
        {QStringLiteral("bad_token"), std::nullopt, QStringLiteral("bad_token")},
        {std::nullopt, QStringLiteral("only message"), QStringLiteral("only message")},
        {QStringLiteral("bad_token"), QString(), QString()}, // present but empty message still wins
    };
    for (const Case &c : cases)
        EXPECT_EQ((ODLStringError{c.error, c.message}.errorDescription()), c.expected);
    // The free errorDescription overload must give the same text as the member for an
    // ODLStringError.
    EXPECT_EQ(errorDescription(ODLStringError{QStringLiteral("e"), std::nullopt}), QStringLiteral("e"));
}
