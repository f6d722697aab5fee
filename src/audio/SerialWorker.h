#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// One thread that runs jobs one after another in the order they were posted. Recorder starts and
// stops go through one such worker so a stop always follows the start it belongs to.
class SerialWorker {
public:
    explicit SerialWorker(std::string name);
    // Runs what is queued, then ends the thread.
    ~SerialWorker();
    SerialWorker(const SerialWorker &) = delete;
    SerialWorker &operator=(const SerialWorker &) = delete;

    void post(std::function<void()> job);
    // Waits until everything posted before the call has run (tests, shutdown); false on time-out.
    bool waitUntilIdle(std::chrono::milliseconds timeout);
    bool isCurrentThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

    // The audio subsystem's worker (recorder and capture streams), made on first use.
    static std::shared_ptr<SerialWorker> audio();

private:
    void run();

    std::string m_name;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};
