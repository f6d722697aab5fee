#pragma once

#include "platform/KeyboardLayout.h"

#include <QMap>

// A keyboard layout with a US letter row by default and two input sources, "English (US)" (the
// primary) and "German"; the current one can be switched.
class FakeKeyboardLayout final : public KeyboardLayout {
public:
    FakeKeyboardLayout();

    bool isAvailable() const override { return available; }
    std::optional<QString> characters(std::uint16_t keyCode, ModifierFlags::Flags flags) const override;
    std::optional<InputSource> currentInputSource() const override;
    QList<InputSource> enabledInputSources() const override { return sources; }
    bool selectInputSource(const InputSource &source) override;

    QMap<std::uint16_t, QString> keyTexts;     // unshifted text per key code
    QMap<std::uint16_t, QString> shiftedTexts; // shifted text where it is not the unshifted one upper-cased
    bool available = true;
    QList<InputSource> sources;
    int current = 0;
    int selectCalls = 0;
};
