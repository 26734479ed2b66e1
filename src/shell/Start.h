#pragma once

#include <QApplication>
#include <exception>
#include <memory>

class TComponentes;
class TDM;
class TListReport;
class THOTELJanelaMenuPrincipal;

namespace qv::sys {
class SingleInstance;
}

// The program start: the application object, then the operations form, the data module, the
// report form and the main window, in that order, and the message loop.
namespace qv::start {

// No exception leaves an event handler: each one goes to the global error handler.
class TQuarvelApplication : public QApplication {
public:
    TQuarvelApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Hands an exception that escaped to the global error handler (an unknown one as a generic
// error). Never throws.
void HandleException(QObject* receiver, std::exception_ptr error);

// The application's title ("Quarvel"), names and version.
void InitApplication();

// The objects of one run; destroyed in the reverse order of their creation.
struct TStart {
    std::unique_ptr<TComponentes> Componentes;
    std::unique_ptr<TDM> DM;
    std::unique_ptr<TListReport> ListReport;
    std::unique_ptr<THOTELJanelaMenuPrincipal> MenuPrincipal;
    TStart();
    ~TStart();
};

enum class StartResult { MainWindow, AlreadyRunning, NoDatabase };

// The steps of the start, in order.
// The operations form and its creation step; the maintenance start leaves out the normal steps.
void CreateComponentes(TStart& s, bool manutencao = false);
void LoadApplicationIcon();  // the icon of stored item 65
// The single-instance guard of this data folder. Null when another copy runs for it: that copy
// is asked to come to the front, the user is told, and this start is to end.
std::unique_ptr<qv::sys::SingleInstance> AcquireSingleInstance();
// The guard on (AcquireSingleInstance, kept by the operations form). False when another copy runs.
bool TakeSingleInstance(TStart& s);
// The working copies (the file check's, the backup's) and the backups' unfinished archives a
// killed run left in the data folder.
void RemoveStaleCopies();
void CreateDataModule(TStart& s);  // the data module; it opens or creates the database
// Only with the database connected: the hint pauses, the report form and the main window.
bool CreateWindows(TStart& s);
void ApplyHintPauses();  // hints show at once and stay 9000 ms

// All steps up to (not including) showing the main window and the message loop.
StartResult RunStart(TStart& s);

// The maintenance run ("--maintenance"): the operations form, the database named but not
// opened, and the maintenance window.
int RunMaintenance(TStart& s);

// The entry: starts, shows the main window and runs the message loop. With
// "--self-test-start" it ends as soon as the main window is shown: exit code 0 when it was,
// 3 without a database, 4 when another copy is running.
int quarvelMain(int argc, char** argv);

}  // namespace qv::start
