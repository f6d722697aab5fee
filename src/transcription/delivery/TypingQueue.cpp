#include "transcription/delivery/TypingQueue.h"

TypingQueue::TypingQueue(std::shared_ptr<TextTyper> typer, QObject *parent)
    : QObject(parent), m_typer(std::move(typer)), m_worker(std::make_unique<QObject>())
{
    m_thread.setObjectName(QStringLiteral("TypingQueue"));
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

TypingQueue::~TypingQueue()
{
    m_thread.quit();
    m_thread.wait();
}

void TypingQueue::type(const QString &text, std::function<void(TextTyper::Result)> done)
{
    // The destructor waits for the worker, so `this` outlives every typing; a result posted while
    // the queue goes away is dropped with the queue's pending events.
    QMetaObject::invokeMethod(m_worker.get(), [this, typer = m_typer, text, done = std::move(done)] {
        const TextTyper::Result result = typer->typeText(text);
        if (done)
            QMetaObject::invokeMethod(
                this, [done, result] { done(result); }, Qt::QueuedConnection);
    });
}
