/*
 * Runs posted jobs one at a time, in posting order, on a single named thread. post appends under
 * the mutex and wakes the thread; run takes the front job and executes it with the lock released.
 * waitUntilIdle blocks until the queue is empty and no job is running. The destructor lets every
 * queued job run before the thread is joined.
 */
#include "audio/SerialWorker.h"

#include <pthread.h>

SerialWorker::SerialWorker(std::string name) : m_name(std::move(name))
{
    m_thread = std::thread([this] { run(); });
}

SerialWorker::~SerialWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void SerialWorker::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

bool SerialWorker::waitUntilIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, timeout, [this] { return m_jobs.empty() && !m_busy; });
}

void SerialWorker::run()
{
    // Linux limits thread names to 16 bytes including the terminator, hence the cut to 15
    // characters.
    pthread_setname_np(pthread_self(), m_name.substr(0, 15).c_str());
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        // When stopping, the thread still runs each queued job and returns only once the queue is
        // empty.
        if (m_jobs.empty())
            return; // stopping and nothing left
        auto job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_busy = true;
        // The lock is released while the job runs, so a job, or any other thread, can post without
        // deadlocking.
        lock.unlock();
        job();
        lock.lock();
        m_busy = false;
        if (m_jobs.empty())
            m_idle.notify_all();
    }
}

std::shared_ptr<SerialWorker> SerialWorker::audio()
{
    // A function-local static, so the worker is created exactly once even if several threads call
    // this first.
    static const auto worker = std::make_shared<SerialWorker>("ordella-audio");
    return worker;
}
