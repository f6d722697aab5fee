#pragma once

#include "platform/TextTyper.h"

#include <QObject>
#include <QThread>

#include <functional>
#include <memory>

// Runs a TextTyper on a thread of its own, one text after the other, so the GUI thread never
// waits for typing. Results come back on the thread that owns the queue.
class TypingQueue : public QObject {
    Q_OBJECT
public:
    explicit TypingQueue(std::shared_ptr<TextTyper> typer, QObject *parent = nullptr);
    // Waits for the text being typed, drops the rest.
    ~TypingQueue() override;

    void type(const QString &text, std::function<void(TextTyper::Result)> done = {});

private:
    std::shared_ptr<TextTyper> m_typer;
    QThread m_thread;
    std::unique_ptr<QObject> m_worker; // lives on m_thread
};
