#pragma once

#include <QObject>

class CompNetwork;

// What the workstation notices tell the rest of the program, always on the main thread. The main
// window connects to it (Componentes().RedeEventos()). The worker thread only wakes it through
// queued calls; what it found waits in the poll's own locked mailbox.
class RedeAvisos : public QObject {
    Q_OBJECT
public:
    explicit RedeAvisos(CompNetwork& owner) : m_owner(owner) {}

Q_SIGNALS:
    // A close order was accepted (no dialog open): set THOTELJanelaMenuPrincipal.FecharAgora;
    // TimerFecharAgora then closes the window.
    void closeNowRequested();
    // Change notices were taken and the room board is out of date: switch TimerInfApart on
    // when it is off (the board is rebuilt when it fires).
    void boardOutdated();
    // The same while a dialog is open over the main window: make the action AtualizaInfApart
    // visible, so that the user refreshes the board when the dialog closes.
    void boardRefreshOffered();
    // A poll cycle's result has been handled: the workstations counted (the last count after a
    // failed cycle) and whether the cycle failed.
    void cycleHandled(int stations, bool failed);
    // The check of the database file that the poll runs on its own connection after it starts
    // has been handled (a damaged file has been reported with the repair options).
    void fileChecked(bool damaged);

private:
    friend class CompNetwork;
    // Queued from the worker thread.
    Q_INVOKABLE void drain();
    Q_INVOKABLE void reap();
    CompNetwork& m_owner;
};
