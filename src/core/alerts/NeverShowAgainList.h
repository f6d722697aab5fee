#pragma once

#include <QString>

class UserDefaults;

// The messages the user asked never to see again: the setting "messagesToNeverShowAgain", a list
// of SHA-256 digests (64 lower-case hex digits) of the message texts. The texts are never stored.
class NeverShowAgainList {
public:
    static constexpr const char *kSettingKey = "messagesToNeverShowAgain";

    explicit NeverShowAgainList(UserDefaults &defaults);

    bool contains(const QString &messageText) const;

    // Adds the text's digest unless it is already listed. The list only grows.
    void add(const QString &messageText);

    static QString digestOf(const QString &messageText);

private:
    UserDefaults &m_defaults;
};
