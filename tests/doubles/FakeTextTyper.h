#pragma once

#include "platform/TextTyper.h"

#include <QStringList>

#include <mutex>

// Records the texts instead of typing them; called from the typing thread.
class FakeTextTyper final : public TextTyper {
public:
    bool isAvailable() const override { return true; }
    Result typeText(const QString &text) override
    {
        const std::lock_guard lock(m_mutex);
        m_typed << text;
        return Result{int(text.toUcs4().size()), 0};
    }
    QStringList typed() const
    {
        const std::lock_guard lock(m_mutex);
        return m_typed;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_typed;
};
