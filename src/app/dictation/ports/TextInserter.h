#pragma once

#include <QString>

// Delivers finished text into the application in front.
class TextInserter {
public:
    virtual ~TextInserter() = default;

    // The user's substitutions (whole-word, case-insensitive), in record order.
    virtual QString applySubstitutions(const QString &text) = 0;
    // Types or pastes the text into the application in front; the user's clipboard comes back afterwards.
    virtual void injectText(const QString &text) = 0;
    // Leaves the text on the clipboard (the application it was meant for is gone).
    virtual void putOnClipboard(const QString &text) = 0;
};
