#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "platform/system/Part.h"

class RedeAvisos;
class TXThread;

// Members of the operations form: the workstation notices and the worker thread.
//
// The poll (task 1) runs on one worker thread with its own connection to the database file and
// touches only REDEUSERS and REDEMSG. What it finds reaches the main thread through a queued
// call; datasets and windows are touched on the main thread only. Everything here except
// RecebeRedeMSG runs on the main thread.
class CompNetwork : public qv::Part<CompNetwork> {
public:
    CompNetwork();
    virtual ~CompNetwork();  // stops and joins every worker thread
    CompNetwork(const CompNetwork&) = delete;
    CompNetwork& operator=(const CompNetwork&) = delete;

    // ---- workstations
    QString MaquinaID;  // this workstation's station ID; filled on first use when empty
    // Registers or renews this workstation in REDEUSERS, removes rows without ID or date and
    // rows not renewed for 5 minutes, and returns the number of workstations (at least 1 while
    // the database is connected). With the database closed, or on a failure: the last count.
    int GetDBConnectionsCount();
    int DBConnectionsCount() const;  // the last count, by this thread or the poll
    // Counts, and when another workstation is counted writes the notice msg for addressee (empty:
    // every other workstation), in one transaction. Nothing while the program is closing now.
    void EnviaRedeMSG(const QString& addressee, const QString& msg);

    // ---- the poll
    // Switches the poll on or off. There is one poll: switching it on resumes it with its
    // cadence (it starts, with its first wait, only when none is running); switching it off
    // pauses it: no new cycle begins until it is on again. Stays off while closing now.
    void SetAvisaRede(bool on);
    bool AvisaRede() const;  // the poll is switched on (TComponentes.AvisaRedeActive)
    // The start's deferral: from AdiaRede() until LiberaRede() the poll may be switched on and off
    // as ever, but its worker (its connection's opening and its file check) does not start; the
    // start releases it once the main window's first paint has run, and the poll then starts
    // when it is switched on.
    void AdiaRede();
    void LiberaRede();
    bool RedeAdiada() const;
    bool ThreadRecebe() const;  // the poll is reading its notices right now
    // A notice taken by the poll: "FecharAgora" switches the poll off and, when no dialog is
    // open, asks the main window to close now; anything else runs TDM.RedeAtualizaDados.
    void ProcessaRedeMSG(const QString& msg);
    // Task 1, on the worker: the poll loop, until the poll is stopped; beside it, on a thread and
    // a connection of its own that the worker joins before it ends, the start's work on the file
    // (the first backup when due, the day's integrity check on a copy, qv::notices::startChecks;
    // a damaged file is reported on the main thread, with the repair options).
    void RecebeRedeMSG(TXThread& self);
    // Stops the poll and every other worker (a flag, and an interrupt of the poll's statement)
    // and joins them. Runs before the database closes; a later SetAvisaRede(true) starts afresh.
    void ParaRede();
    // The signals the main window connects to.
    RedeAvisos& RedeEventos();
    // A window other than the main window is open.
    static bool OutraJanelaAberta();

    // ---- worker threads
    // Starts task `task` on a worker thread: 1 is the poll (never a second one); other numbers
    // run the work registered in ThreadXTarefas.
    void ThreadXSelect(int task);
    // Starts task `task` (not 1) with the work given, for a task that carries its own inputs
    // (the tab lists of one search window). The same rules as ThreadXTarefas hold for it.
    void ThreadXSelect(int task, std::function<void(TXThread&)> work);
    void ThreadXExecute(TXThread& thread, const std::function<void(TXThread&)>& tarefa);
    // Joins the workers that have ended; clears XThread when it was one of them.
    void ThreadXTerminate();
    TXThread* XThread() const;  // the worker started last, while it runs
    // The work of tasks other than 1. It runs on the worker: it must use its own connection,
    // touch no dataset or window, and return soon once its thread's stopRequested() is set.
    std::map<int, std::function<void(TXThread&)>> ThreadXTarefas;

    // ---- timing of the poll (for tests and diagnostics)
    // The poll's steady clock in milliseconds (unset: the system's steady clock). With manual,
    // the poll waits until AcordaRede() instead of for real time. Set it before the poll starts.
    void SetRedeTempo(std::function<qint64()> agoraMs, bool manual);
    void AcordaRede();                // the poll looks at its clock again
    qint64 RedeProximoCiclo() const;  // when the next cycle is due; -1 while no poll runs
    int RedePollsIniciados() const;   // poll threads started so far
    bool RedeVerificou() const;       // the running poll's start-up file check has ended

private:
    friend class RedeAvisos;
    struct Impl;
    const QString& estacao();
    void iniciaPoll();
    void watchDatabase();
    void drainRede();
    void falhaRede(int kind, const QString& message, const char* where);
    std::unique_ptr<Impl> m_net;
};
