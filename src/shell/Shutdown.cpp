#include "shell/Shutdown.h"

#include <QCoreApplication>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/dialogs/DialogHost.h"
#include "platform/settings/RegIniCtrl.h"
#include "platform/system/Paths.h"

namespace qv::shell {
namespace {

std::mutex g_intervalosMutex;
TIntervalosEncerramento g_intervalos;

// Held by the exit backup while it writes; taken by a watchdog before it ends the process.
std::mutex& backupMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

TIntervalosEncerramento IntervalosEncerramento() {
    std::lock_guard lock(g_intervalosMutex);
    return g_intervalos;
}

void SetIntervalosEncerramento(const TIntervalosEncerramento& intervalos) {
    std::lock_guard lock(g_intervalosMutex);
    g_intervalos = intervalos;
}

void TerminaDialogos() {
    if (auto* qt = dynamic_cast<qv::dlg::QtDialogHost*>(&qv::dlg::host())) qt->dismissAll();
    QCoreApplication::exit(0);
}

void TerminaProcesso(int codigo) {
    // Never in the middle of the exit backup's archive.
    std::unique_lock backup(backupMutex());
    try {
        qv::settings::RegIniCtrl().sync();
    } catch (...) {
    }
    // No destructor runs after this: the run's temporary folder goes now.
    qv::sys::Paths::removeTempDir();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(codigo);
}

TBackupEmCurso::TBackupEmCurso() {
    backupMutex().lock();
}
TBackupEmCurso::~TBackupEmCurso() {
    backupMutex().unlock();
}

// ---------------------------------------------------------------- watchdog

TWatchdog::TWatchdog(std::function<void()> aoDisparar)
    : m_aoDisparar(std::move(aoDisparar)), m_thread([this] { corre(); }) {}

TWatchdog::~TWatchdog() {
    {
        std::lock_guard lock(m_mutex);
        m_fim = true;
        m_armado = false;
    }
    m_cv.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void TWatchdog::inicia(int ms) {
    {
        std::lock_guard lock(m_mutex);
        m_prazo = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, ms));
        m_armado = true;
    }
    m_cv.notify_all();
}

void TWatchdog::para() {
    {
        std::lock_guard lock(m_mutex);
        m_armado = false;
    }
    m_cv.notify_all();
}

bool TWatchdog::ativo() const {
    std::lock_guard lock(m_mutex);
    return m_armado;
}

bool TWatchdog::aguardandoBackup() const {
    std::lock_guard lock(m_mutex);
    return m_aguardandoBackup;
}

void TWatchdog::corre() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_cv.wait(lock, [this] { return m_fim || m_armado; });
        if (m_fim) return;
        if (m_cv.wait_until(lock, m_prazo, [this] { return m_fim || !m_armado; })) {
            if (m_fim) return;
            continue;  // disarmed (or re-armed: the wait above sees it)
        }
        if (std::chrono::steady_clock::now() < m_prazo) continue;  // re-armed later
        m_armado = false;
        // Due: wait for an exit backup that is writing, then fire. It stays waiting for the
        // backup until the firing returns: an exit backup begun just after this passed the lock
        // (the end then waits for it again) still tells its failure before the end.
        m_aguardandoBackup = true;
        lock.unlock();
        { std::lock_guard backup(backupMutex()); }
        lock.lock();
        if (m_fim) return;
        lock.unlock();
        if (m_aoDisparar) m_aoDisparar();
        lock.lock();
        m_aguardandoBackup = false;
    }
}

TWatchdog& TimerClose() {
    static TWatchdog w([] { TerminaProcesso(0); });
    return w;
}

TWatchdog& TimerTerminate() {
    static TWatchdog w([] { TerminaProcesso(0); });
    return w;
}

}  // namespace qv::shell
