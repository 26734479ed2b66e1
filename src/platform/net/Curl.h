#pragma once

#include <QString>
#include <atomic>
#include <functional>

// What the mail and web clients share over libcurl (loaded and started at the first transfer,
// CurlLibrary.h): the TLS rules every transfer keeps, and a transfer run on a worker thread while
// the calling thread's event loop runs, so that the events reach the windows in order.
namespace qv::net {

// TLS and time limits of a transfer. Peer and host verification are always on, TLS 1.2 at least;
// the system's authorities are trusted, and those of caFile besides.
struct TransferLimits {
    QString caFile;                // PEM file of further authorities; empty: the system's only
    int connectTimeoutMs = 15000;  // connection and TLS handshake
    int stallSeconds = 30;         // a server silent (or slower than 1 byte/s) this long fails
    long long maxSeconds = 0;      // the whole transfer; 0: no limit beyond the stall
};

// Runs work on a worker thread and waits for it with an event loop, so that what the worker
// posts through post() runs on the calling thread, in order, before run() returns.
class WorkerRun {
public:
    // Posts a call to the thread that called run(); safe from the worker.
    void post(std::function<void()> call);
    void run(const std::function<void()>& work);

private:
    void* m_context = nullptr;
};

namespace detail {
// Applies the TLS rules and limits to an easy handle (CURL*) of the loaded library.
void applyLimits(void* curl, const TransferLimits& limits, const std::string& caFile);
}  // namespace detail

}  // namespace qv::net
