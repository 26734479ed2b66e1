#pragma once

#include <atomic>
#include <functional>
#include <thread>

// The worker thread of the operations form: runs one numbered task (TComponentes.ThreadXExecute)
// and ends with it. The task number is its own, given when the thread is made. It stops
// cooperatively: the body polls stopRequested(); whoever owns the thread joins it.
class TXThread {
public:
    using Body = std::function<void(TXThread&)>;
    // Starts the thread at once. onEnd runs on the worker when the body has returned.
    TXThread(int task, Body body, std::function<void()> onEnd = {});
    ~TXThread();  // requests the stop and joins
    TXThread(const TXThread&) = delete;
    TXThread& operator=(const TXThread&) = delete;

    int task() const { return m_task; }
    void requestStop() { m_stop.store(true); }
    bool stopRequested() const { return m_stop.load(); }
    bool finished() const { return m_finished.load(); }
    void join();

private:
    const int m_task;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};
