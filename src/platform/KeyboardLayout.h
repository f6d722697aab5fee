#pragma once

#include "platform/InputSource.h"
#include "platform/ModifierFlags.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// The keyboard's current layout: which characters a key types, and the input sources (layouts)
// the user has enabled.
class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;

    virtual bool isAvailable() const = 0;

    // What the key at the virtual key code types in the current input source with `flags` held;
    // nullopt when the key types nothing (modifiers, function keys, unknown codes).
    virtual std::optional<QString> characters(std::uint16_t keyCode, ModifierFlags::Flags flags = 0) const = 0;

    virtual std::optional<InputSource> currentInputSource() const = 0;
    // The enabled sources in their configured order; the first is the primary one.
    virtual QList<InputSource> enabledInputSources() const = 0;
    // Makes the source current. False when it is not (or no longer) enabled.
    virtual bool selectInputSource(const InputSource &source) = 0;

    // The session's own implementation (XKB on X11); one whose isAvailable() is false without a display.
    static std::unique_ptr<KeyboardLayout> create();
};
