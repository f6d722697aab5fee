#pragma once

#include "platform/KeyboardLayout.h"

#include <memory>

class X11InputConnection;

// Key texts and input sources from the server's XKB keymap: input sources are the XKB groups.
class XkbKeyboardLayout final : public KeyboardLayout {
public:
    explicit XkbKeyboardLayout(std::shared_ptr<X11InputConnection> connection);

    bool isAvailable() const override;
    std::optional<QString> characters(std::uint16_t keyCode, ModifierFlags::Flags flags) const override;
    std::optional<InputSource> currentInputSource() const override;
    QList<InputSource> enabledInputSources() const override;
    bool selectInputSource(const InputSource &source) override;

private:
    std::shared_ptr<X11InputConnection> m_connection;
};
