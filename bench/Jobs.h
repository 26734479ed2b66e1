#pragma once

#include <QList>
#include <QSize>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

#include "Bench.h"
#include "DataFiles.h"
#include "RawFloor.h"

class QAbstractItemModel;
class QProcess;
class QWidget;
class TComponentes;
class TDM;
namespace qv::db {
class Connection;
class Statement;
}  // namespace qv::db
namespace qv::start {
struct TStart;
}

// The jobs, one function per family, each on data files it makes itself.
namespace bench {

struct Context {
    Runner& runner;
    TDM& dm;
    DataShape shape;
    QString file;  // the database file, for the floor's own connection
};

// Guest save through the register rule, guest register and lookup first paint, incremental search.
void guestJobs(Context& ctx);
// A check-in's save that takes over a reservation with two companions and two lines.
void checkInJobs(Context& ctx);
// "Validar Todos" of the multi-room window on 20 check-in rows against 20 bare check-ins.
void multiRoomJobs(Context& ctx);
// The desk's windows from the command until painted (check-in, check-out, consumption lines, the
// reservations list) against their widget floors, and another desk's commit during a start.
void deskJobs(Context& ctx);
// The program's heap at rest after start on a file of this shape against an empty file's.
void idleJobs(Runner& run, const DataShape& shape);
// The room board on the running program: rebuilds with nothing and one room changed, the full
// recompute, a tick of the board's clock.
void boardJobs(Runner& run, const DataShape& shape);
// The number of a new consumption line with its insert and commit, at each count of past lines,
// against a bare one-row insert and commit; then the growth from the first count to the last.
void numberingJobs(Runner& run, const QList<int>& sizes);
// The backup of the file grown to `megabytes` (written, opened again and checked) against copying
// and deflating it, and its restore against inflating it.
void backupJobs(Context& ctx, int megabytes);
// The exit backup of the context's file against the bare engine's checked backup of it.
void exitBackupJobs(Context& ctx);
// The start's file check of the context's file, at the first desk's start of a day and at the
// next desks' starts that day: time and bytes written, against a bare quick_check in place.
void fileCheckJobs(Context& ctx);
// A hotel's file of `rows` guests and closed stays made at `path` unless it is there already.
void useHotelFile(const QString& path, int rows);
// The data module opened on that file from a new data folder while `jobs` run.
void onHotelFile(Runner& runner, const QString& path, int rows,
                 const std::function<void(Context&)>& jobs);
// 60,000 guests to .xls and 100,000 to CSV against writing the same cells through the same writer.
void exportJobs(Context& ctx);
// Billing on 100,000 records with 300,000 payment rows: recurring charges for 1,000 monthly
// clients and a record of three instalments, each against the same rows inserted bare.
void billingJobs(Runner& run);
// The mail actions: 1,000 marked guests' addresses, the performance test's table lines and one
// mail through the progress dialog's queue to a loopback server.
void mailJobs(Context& ctx);
// Start-up to the main window on a hotel's file against an empty database's.
void startJobs(Runner& run, const DataShape& shape);
// The program itself started as a process on a hotel's file, from its launch to its main window
// painted, against a bare Qt window and the keyed open of the same file; and another desk's
// slowest commit across those starts, the file's opening included.
void programStartJobs(Runner& run, const DataShape& shape);
// The start that converts an older file's guests to search key columns, against the start of
// the same file once converted.
void keyConversionJobs(Runner& run, const DataShape& shape);

// Workstations, each a process of this program, saving guests and rooms through the register
// rules on one file with their notice poll on, for `seconds`; what failed, was told or was lost.
void stationJobs(const DataShape& shape, int stations, int seconds);
// One such workstation (the process the job starts); prints its line and returns its exit code.
// The program's logged-in user for a job, writing the log the gate writes (table UCTabLog).
void asBenchUser(TDM& dm, TComponentes& comp, qv::db::Connection& c);
// The time the user's access log (its own commit, as the program writes it) took since the last
// call, in ms.
double takeAccessLogMs();
// A worker process's data module created on its folder's file: 0 once connected, else the exit
// code the worker returns (the reason printed).
int startWorker(TDM& dm, const char* who, int n);
int stationWorker(int station, const QString& folder, int seconds, int rooms, int stations);

// Front desks, each a process of this program, doing mixed desk work on a few shared rooms for
// `seconds`: operations, refusals, raw lock errors, lost lines and the file's consistency faults.
void raceJobs(int desks, int seconds);
// One such desk (the process the job starts); prints its line and returns its exit code.
int raceWorker(int desk, const QString& folder, int seconds, int rooms);
// The rooms ("D00001"...) of one category with a package, a payment method and a product for
// each desk, as the race desks use them.
void deskHotel(qv::db::Connection& c, int rooms, int desks);
// A race desk started as a process of this program on the data folder made at `root`.
std::unique_ptr<QProcess> startRaceWorker(int desk, const QString& root, int seconds, int rooms);
// What the race desks did, read from their lines once they ended, and the lines they saw saved
// that the file lacks.
struct RaceOutcome {
    int ops = 0, refusals = 0, locks = 0, errors = 0, lines = 0, lost = 0, failed = 0;
    qint64 commits = 0;  // transactions the desks committed
    QStringList said;    // their standard error
};
RaceOutcome finishRaceWorkers(std::vector<std::unique_ptr<QProcess>>& procs, const QString& file);
// Copies of the program itself (its binary, beside this one) started and told to end (SIGTERM)
// over and over on a file grown to `megabytes`, `desks` at a time, while `writers` race desks
// write, for `seconds`: restarts, the start-up checks' findings, what the copies showed, how they
// ended, the working copies left, the writers' tally, the stock tool's check and the file's
// consistency.
void restartJobs(int megabytes, int seconds, int desks, int writers);
// A consumption line saved with its stay's totals at 100 and 5,000 lines on the stay, on a file
// with a past line per closed stay, against one bare row inserted and committed.
void lineCostJobs(Context& ctx);

// The boleto engine: slips and remittances of `titles` titles against writing the same bytes.
void boletoJobs(Runner& run, int titles);

// The availability report's busy-room step against one bare SELECT of every booking's room, start
// and end; the guest card with an unbroken 4,000-character remark against one of words.
void reportJobs(Context& ctx);

// The occupancy map of 200 rooms over 31 days (open stays, three reservations and two closings a
// room) on a file with `history` closed stays and reservations of the years before, built until
// painted, against its overlapping rows read bare into the same view.
void mapJobs(Runner& run, int history);

// A data file of this shape in the folder, made by the program's data module.
void makeDataFile(const DataFolder& folder, const DataShape& shape);
// The program started on the folder's file up to its main window shown.
std::unique_ptr<qv::start::TStart> startProgram(const DataFolder& folder);
// The search window over the guests: opening it until its tabs are there, a letter tab, the
// "all" tab and a search of the text box.
void searchJobs(Context& ctx);

// Shared by the jobs.
constexpr int kVisibleRows = 40;  // rows a grid shows at once
// What a grid asks for its first paint: the titles and the cells of the rows it shows.
int paint(QAbstractItemModel& model);
// What a window is made of, counted on the program's window; its floor builds as many.
struct Shape {
    int labels = 0, edits = 0, combos = 0, dates = 0, buttons = 0, checks = 0;
    int gridColumns = 0;  // 0: no grid
    QSize size;
};
Shape shapeOf(QWidget& window);
// The floor of a window: the widgets of its shape filled with the texts of the rows read (the
// first row fills the editors, every row a line of the grid), shown and painted.
void paintFloor(const Shape& s, const std::vector<QStringList>& rows, const QStringList& heads);
// The rows of a raw read as texts, with the names of the columns (the engine's C API).
std::vector<QStringList> rawRows(RawDb& c, const QString& sql, const QVariantList& params,
                                 QStringList* heads);

// The first 100 rows of the guests, every column read.
int bareFirstRows(RawDb& c);
// The floor of a text search: the first guest whose name starts with a text, by the name index.
class PrefixFloor {
public:
    explicit PrefixFloor(RawDb& c);
    ~PrefixFloor();
    void find(const QString& prefix);

private:
    RawDb& m_db;
};

}  // namespace bench
