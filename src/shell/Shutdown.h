#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// The end of the program: the watchdogs of the close and the final step.
namespace qv::shell {

// The watchdog intervals of the close (TimerClose, TimerTerminate).
struct TIntervalosEncerramento {
    int closeMs = 35000;
    int terminateMs = 10000;
};
TIntervalosEncerramento IntervalosEncerramento();
void SetIntervalosEncerramento(const TIntervalosEncerramento& intervalos);

// The program is ending whatever is open: every window answers as cancelled from now on (the
// ones open now once their event loop returns) and every event loop, modal ones included,
// returns; later ones return at once.
void TerminaDialogos();

// Syncs the settings and ends the process with `codigo`, without returning and without running
// destructors. Waits while the exit backup is writing its archive.
[[noreturn]] void TerminaProcesso(int codigo = 0);

// Held while the exit backup writes its archive: a watchdog that fires meanwhile waits for it.
class TBackupEmCurso {
public:
    TBackupEmCurso();
    ~TBackupEmCurso();
    TBackupEmCurso(const TBackupEmCurso&) = delete;
    TBackupEmCurso& operator=(const TBackupEmCurso&) = delete;
};

// A one-shot timer on its own thread: it fires even while the main thread is blocked (a modal
// dialog, a hung step). Firing runs `aoDisparar` on the watchdog's thread, after the exit backup
// (if writing) has finished.
class TWatchdog {
public:
    explicit TWatchdog(std::function<void()> aoDisparar);
    ~TWatchdog();  // stops and joins
    TWatchdog(const TWatchdog&) = delete;
    TWatchdog& operator=(const TWatchdog&) = delete;

    void inicia(int ms);  // (re)arms it
    void para();          // disarms it; a firing already under way goes on
    bool ativo() const;
    // It is due and waits for the exit backup to finish.
    bool aguardandoBackup() const;

private:
    void corre();
    std::function<void()> m_aoDisparar;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::chrono::steady_clock::time_point m_prazo;
    bool m_armado = false;
    bool m_fim = false;
    bool m_aguardandoBackup = false;
    std::thread m_thread;
};

// The watchdogs of the close, on their own threads: TimerClose from the start of the winding
// down, TimerTerminate around the final step. Either one firing ends the process with code 0.
TWatchdog& TimerClose();
TWatchdog& TimerTerminate();

}  // namespace qv::shell
