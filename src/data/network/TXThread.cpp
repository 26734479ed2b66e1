/*
 * Runs a body on its own std::thread; the stop flag is cooperative, and joining happens on
 * destruction.
 */
#include "data/network/TXThread.h"

#include <QtGlobal>
#include <exception>

TXThread::TXThread(int task, Body body, std::function<void()> onEnd) : m_task(task) {
    m_thread = std::thread([this, body = std::move(body), onEnd = std::move(onEnd)] {
        // Exceptions are caught so that a failing body still sets m_finished and runs onEnd.
        try {
            body(*this);
        } catch (const std::exception& e) {
            qWarning("TXThread: task %d ended with: %s", m_task, e.what());
        } catch (...) {
            qWarning("TXThread: task %d ended with an unknown exception", m_task);
        }
        m_finished.store(true);
        if (onEnd) onEnd();
    });
}

TXThread::~TXThread() {
    requestStop();
    join();
}

void TXThread::join() {
    // Joining is skipped on the worker itself (for example when the destructor runs from onEnd),
    // because a thread cannot join itself.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}
