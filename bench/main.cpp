// quarvel_bench: the program's data layer against the bare engine on the same encrypted files.
// Usage: quarvel_bench [--runs N]
//                      [--jobs guests,desk,board,start,keys,checkin,multiroom,numbering,linecost,
//                             reports,desks,stations,boleto,backup,export,billing,map]
//                      [--titles 10000] [--multiroom-stays 1000,100000]
//                      [--guests 1000,10000,100000] [--desk 1000,10000,100000] [--rooms 200]
//                      [--stays 50000] [--lines 1000,10000,100000] [--desks 6,10]
//                      [--board-rooms 200,1000] [--stations 6] [--seconds 90] [--backup-mb 200]
//                      [--file-check settled|running|off]
//                      [--jobs exitbackup,filecheck] [--check-rows 1000,100000]
//                      [--hotel-file /work/bench-data/hotel.ABS] [--hotel-rows 1400000]
//                      [--jobs restarts] [--restart-mb 300] [--restart-seconds 180]
//                      [--restart-desks 4] [--restart-writers 2]
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <functional>

#include <QElapsedTimer>
#include <QThread>

#include "Jobs.h"
#include "data/network/CompNetwork.h"
#include "data/network/FileCheck.h"
#include "platform/dialogs/DialogHost.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"

namespace {

// Splits on commas, skipping empty items. `toInt` turns a non-number into 0, so "1000,,10000"
// gives [1000, 10000] and "x" gives [0].
QList<int> numbers(const QString& list) {
    QList<int> out;
    for (const QString& n : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) out << n.toInt();
    return out;
}

// The notice poll's start-up file check while the jobs on a data file run: settled (the poll
// started and its check ended before the first job, a desk's steady state), running (the poll
// starts when the program starts it, its check beside the jobs), off (the poll runs unchecked).
enum class FileCheck { Settled, Running, Off };
// Set once in `main` from `--file-check`, before any job reads it.
FileCheck fileCheck = FileCheck::Settled;

// Does nothing unless the mode is Settled. Otherwise it turns the poll on and pumps events in 5 ms
// steps until the check reports it has run. It throws if the check has not ended after 600 s.
void settleFileCheck() {
    if (fileCheck != FileCheck::Settled) return;
    CompNetwork& net = qv::part<CompNetwork>();
    net.SetAvisaRede(true);
    QElapsedTimer waited;
    waited.start();
    while (!net.RedeVerificou() && waited.elapsed() < 600000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    if (!net.RedeVerificou()) throw std::runtime_error("the start-up file check did not end");
    // One more event pass, so the check's finding is handed over before the first job runs.
    QCoreApplication::processEvents();  // its finding handed over
}

// The data module opened on a new data file of this shape while `jobs` run.
void onDataFile(bench::Runner& runner, const bench::DataShape& shape,
                const std::function<void(bench::Context&)>& jobs) {
    // Each call gets a new folder and data file, so no job family sees another's writes.
    bench::DataFolder folder;
    bench::makeDataFile(folder, shape);
    folder.activate();
    // `comp` is declared before `dm`, so it outlives the data module.
    TComponentes comp;
    TDM dm;
    dm.DataModuleCreate();
    if (!dm.IBD.connected()) throw std::runtime_error("the data module did not open its file");
    // Runs after the data module is connected, because the check is part of its notice poll.
    settleFileCheck();
    bench::Context ctx{runner, dm, shape, folder.file()};
    jobs(ctx);
    // Reached only when `jobs` returns. If `jobs` throws, this call is skipped and the error goes
    // up to `main`'s catch.
    dm.DataModuleDestroy();
}

}  // namespace

int main(int argc, char** argv) {
    // Defaults to the offscreen platform unless the environment already chooses one, so the runs
    // need no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser args;
    args.addHelpOption();
    args.addOption({QStringLiteral("runs"), QStringLiteral("Timed runs per job."),
                    QStringLiteral("n"), QStringLiteral("21")});
    args.addOption({QStringLiteral("backup-mb"),
                    QStringLiteral("Size the file is grown to for the backup job (MB)."),
                    QStringLiteral("n"), QStringLiteral("200")});
    // The default list runs guests, board, start, checkin and stations. Any family must be named
    // explicitly, as a comma-separated list.
    args.addOption(
        {QStringLiteral("jobs"),
         QStringLiteral(
             "Job families, comma-separated: guests, desk, idle, board, "
             "start, checkin, multiroom, reports, stations, backup, export, boleto, map, "
             "billing, mail, restarts, exitbackup, filecheck."),
         QStringLiteral("list"), QStringLiteral("guests,board,start,checkin,stations")});
    args.addOption({QStringLiteral("titles"), QStringLiteral("Titles of the boleto jobs."),
                    QStringLiteral("n"), QStringLiteral("10000")});
    args.addOption({QStringLiteral("guests"),
                    QStringLiteral("Guest counts of the guest jobs, comma-separated."),
                    QStringLiteral("list"), QStringLiteral("1000,10000,100000")});
    args.addOption({QStringLiteral("desk"),
                    QStringLiteral("Rows of history (guests, stays, reservations, lines) of the"
                                   " desk jobs, comma-separated."),
                    QStringLiteral("list"), QStringLiteral("1000,10000,100000")});
    args.addOption({QStringLiteral("multiroom-stays"),
                    QStringLiteral("Past stays of the multi-room job's files, comma-separated."),
                    QStringLiteral("list"), QStringLiteral("1000,100000")});
    args.addOption({QStringLiteral("rooms"),
                    QStringLiteral("Rooms of the guest jobs' and the start-up file."),
                    QStringLiteral("n"), QStringLiteral("200")});
    args.addOption({QStringLiteral("stays"), QStringLiteral("Closed stays of each file."),
                    QStringLiteral("n"), QStringLiteral("50000")});
    args.addOption({QStringLiteral("board-rooms"),
                    QStringLiteral("Room counts of the board jobs, comma-separated."),
                    QStringLiteral("list"), QStringLiteral("200,1000")});
    args.addOption({QStringLiteral("board-guests"),
                    QStringLiteral("Guests of the board and start-up files."), QStringLiteral("n"),
                    QStringLiteral("10000")});
    // Handed to the runner, which filters jobs by name.
    args.addOption({QStringLiteral("only"),
                    QStringLiteral("Runs only the jobs whose name holds this text."),
                    QStringLiteral("text")});
    args.addOption({QStringLiteral("lines"),
                    QStringLiteral("Past consumption lines of the numbering job, comma-separated."),
                    QStringLiteral("list"), QStringLiteral("1000,10000,100000")});
    args.addOption({QStringLiteral("stations"),
                    QStringLiteral("Workstations (processes) of the stations job."),
                    QStringLiteral("n"), QStringLiteral("6")});
    args.addOption({QStringLiteral("seconds"),
                    QStringLiteral("How long the workstations of the stations job save."),
                    QStringLiteral("n"), QStringLiteral("90")});
    // The stations job starts this program once per workstation with these.
    args.addOption({QStringLiteral("station-worker"), QStringLiteral("Runs one workstation."),
                    QStringLiteral("n")});
    // Shared by both worker modes, together with `--seconds` and `--rooms`.
    args.addOption({QStringLiteral("folder"), QStringLiteral("The workstation's data folder."),
                    QStringLiteral("path")});
    args.addOption({QStringLiteral("desks"),
                    QStringLiteral("Desks (processes) of the desks job, comma-separated."),
                    QStringLiteral("list"), QStringLiteral("6,10")});
    // The desks job starts this program once per desk with these.
    args.addOption(
        {QStringLiteral("desk-worker"), QStringLiteral("Runs one desk."), QStringLiteral("n")});
    args.addOption({QStringLiteral("restart-mb"),
                    QStringLiteral("Size the file is grown to for the restarts job (MB)."),
                    QStringLiteral("n"), QStringLiteral("300")});
    args.addOption({QStringLiteral("restart-seconds"),
                    QStringLiteral("How long the restarts job restarts the program."),
                    QStringLiteral("n"), QStringLiteral("180")});
    args.addOption({QStringLiteral("restart-desks"),
                    QStringLiteral("Copies of the program the restarts job runs at a time."),
                    QStringLiteral("n"), QStringLiteral("4")});
    args.addOption({QStringLiteral("restart-writers"),
                    QStringLiteral("Race desks writing during the restarts job."),
                    QStringLiteral("n"), QStringLiteral("2")});
    args.addOption({QStringLiteral("check-rows"),
                    QStringLiteral("Rows of history (guests, stays) of the files of the exit "
                                   "backup and file check jobs, comma-separated."),
                    QStringLiteral("list"), QStringLiteral("1000,100000")});
    args.addOption({QStringLiteral("hotel-file"),
                    QStringLiteral("A large hotel's file the exit backup and file check jobs also "
                                   "run on (made there once when missing, then used as it is)."),
                    QStringLiteral("path")});
    args.addOption({QStringLiteral("hotel-rows"),
                    QStringLiteral("Guests and closed stays of the hotel file when it is made."),
                    QStringLiteral("n"), QStringLiteral("1400000")});
    args.addOption(
        {QStringLiteral("file-check"),
         QStringLiteral("The notice poll's start-up file check during the jobs on a data "
                        "file: settled (ended before them), running, off."),
         QStringLiteral("mode"), QStringLiteral("settled")});
    // `process` handles `--help` and rejects unknown options before anything else runs.
    args.process(app);
    {
        // Any value other than "running" or "off" selects Settled; for example, a misspelled mode
        // counts as Settled.
        const QString mode = args.value(QStringLiteral("file-check"));
        fileCheck = mode == QLatin1String("running") ? FileCheck::Running
                    : mode == QLatin1String("off")   ? FileCheck::Off
                                                     : FileCheck::Settled;
        // Only "off" disables the notice poll's start-up check. "running" keeps it but does not
        // wait for it.
        qv::notices::setStartCheck(fileCheck != FileCheck::Off);
    }

    // Installed before the worker modes and the jobs, because `searchJobs` and `stationWorker`
    // cast the host to `ScriptedDialogHost`.
    qv::dlg::setHost(std::make_unique<qv::dlg::ScriptedDialogHost>());
    // In worker mode the process runs one workstation and returns its exit code. No runner, header
    // or summary is produced.
    if (args.isSet(QStringLiteral("station-worker")))
        return bench::stationWorker(args.value(QStringLiteral("station-worker")).toInt(),
                                    args.value(QStringLiteral("folder")),
                                    args.value(QStringLiteral("seconds")).toInt(),
                                    args.value(QStringLiteral("rooms")).toInt(),
                                    args.value(QStringLiteral("stations")).toInt());
    if (args.isSet(QStringLiteral("desk-worker")))
        return bench::raceWorker(args.value(QStringLiteral("desk-worker")).toInt(),
                                 args.value(QStringLiteral("folder")),
                                 args.value(QStringLiteral("seconds")).toInt(),
                                 args.value(QStringLiteral("rooms")).toInt());
    // At least 3 timed runs; for example, `--runs 1` gives 3.
    bench::Runner runner(std::max(3, args.value(QStringLiteral("runs")).toInt()),
                         args.value(QStringLiteral("only")));
    const QStringList jobs =
        args.value(QStringLiteral("jobs")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const int stays = args.value(QStringLiteral("stays")).toInt();
    const int boardGuests = args.value(QStringLiteral("board-guests")).toInt();
    runner.printHeader();
    try {
        // For each guest count, the guest and search jobs share one opened data file with that
        // many guests.
        if (jobs.contains(QStringLiteral("guests"))) {
            for (int guests : numbers(args.value(QStringLiteral("guests"))))
                onDataFile(runner, {guests, args.value(QStringLiteral("rooms")).toInt(), stays},
                           [](bench::Context& ctx) {
                               bench::guestJobs(ctx);
                               bench::searchJobs(ctx);
                           });
        }
        // Here one count serves as both guests and closed stays; for example, 10000 gives {10000,
        // rooms, 10000}.
        if (jobs.contains(QStringLiteral("checkin")))
            for (int rows : numbers(args.value(QStringLiteral("desk"))))
                onDataFile(runner, {rows, args.value(QStringLiteral("rooms")).toInt(), rows},
                           bench::checkInJobs);
        if (jobs.contains(QStringLiteral("multiroom")))
            for (int past : numbers(args.value(QStringLiteral("multiroom-stays"))))
                onDataFile(runner, {1000, 200, past}, bench::multiRoomJobs);
        if (jobs.contains(QStringLiteral("desk")))
            for (int rows : numbers(args.value(QStringLiteral("desk"))))
                onDataFile(runner, {rows, args.value(QStringLiteral("rooms")).toInt(), rows},
                           bench::deskJobs);
        if (jobs.contains(QStringLiteral("idle")))
            for (int rows : numbers(args.value(QStringLiteral("desk"))))
                bench::idleJobs(runner, {rows, args.value(QStringLiteral("rooms")).toInt(), rows});
        if (jobs.contains(QStringLiteral("board")))
            for (int rooms : numbers(args.value(QStringLiteral("board-rooms"))))
                bench::boardJobs(runner, bench::DataShape{boardGuests, rooms, stays});
        // Both start families use one shape, so the in-process start and the separate-process
        // start can be compared.
        if (jobs.contains(QStringLiteral("start"))) {
            const bench::DataShape shape{boardGuests, args.value(QStringLiteral("rooms")).toInt(),
                                         stays};
            bench::startJobs(runner, shape);
            bench::programStartJobs(runner, shape);
        }
        if (jobs.contains(QStringLiteral("keys")))
            bench::keyConversionJobs(
                runner,
                bench::DataShape{boardGuests, args.value(QStringLiteral("rooms")).toInt(), stays});
        if (jobs.contains(QStringLiteral("reports")))
            onDataFile(runner, {1000, 300, 50000}, bench::reportJobs);
        if (jobs.contains(QStringLiteral("backup")))
            onDataFile(runner, {1000, 20, 0}, [&](bench::Context& ctx) {
                bench::backupJobs(ctx, args.value(QStringLiteral("backup-mb")).toInt());
            });
        // Both families share one loop. The job is chosen by the family's name and runs on each
        // `--check-rows` size, then on the hotel file when one is given.
        for (const char* family : {"exitbackup", "filecheck"}) {
            if (!jobs.contains(QLatin1String(family))) continue;
            const auto job =
                qstrcmp(family, "exitbackup") == 0 ? bench::exitBackupJobs : bench::fileCheckJobs;
            for (int rows : numbers(args.value(QStringLiteral("check-rows"))))
                onDataFile(runner, {rows, args.value(QStringLiteral("rooms")).toInt(), rows}, job);
            if (args.isSet(QStringLiteral("hotel-file"))) {
                const QString hotel = args.value(QStringLiteral("hotel-file"));
                const int hotelRows = args.value(QStringLiteral("hotel-rows")).toInt();
                bench::useHotelFile(hotel, hotelRows);
                bench::onHotelFile(runner, hotel, hotelRows, job);
            }
        }
        if (jobs.contains(QStringLiteral("export")))
            onDataFile(runner, {100000, 20, 0}, bench::exportJobs);
        if (jobs.contains(QStringLiteral("mail")))
            onDataFile(runner, {5000, 20, 1000}, bench::mailJobs);
        if (jobs.contains(QStringLiteral("linecost")))
            for (int rows : numbers(args.value(QStringLiteral("desk"))))
                onDataFile(runner, {rows, 20, rows}, bench::lineCostJobs);
        // Each desk count starts a new set of desk processes.
        if (jobs.contains(QStringLiteral("desks")))
            for (int desks : numbers(args.value(QStringLiteral("desks"))))
                bench::raceJobs(desks, args.value(QStringLiteral("seconds")).toInt());
        if (jobs.contains(QStringLiteral("restarts")))
            bench::restartJobs(args.value(QStringLiteral("restart-mb")).toInt(),
                               args.value(QStringLiteral("restart-seconds")).toInt(),
                               std::max(1, args.value(QStringLiteral("restart-desks")).toInt()),
                               std::max(1, args.value(QStringLiteral("restart-writers")).toInt()));
        if (jobs.contains(QStringLiteral("billing"))) bench::billingJobs(runner);
        if (jobs.contains(QStringLiteral("map")))
            for (int rows : numbers(args.value(QStringLiteral("desk"))))
                bench::mapJobs(runner, rows);
        if (jobs.contains(QStringLiteral("numbering")))
            bench::numberingJobs(runner, numbers(args.value(QStringLiteral("lines"))));
        if (jobs.contains(QStringLiteral("boleto")))
            bench::boletoJobs(runner, args.value(QStringLiteral("titles")).toInt());
        // Runs last, on a file with no closed stays, in separate worker processes instead of
        // through the runner.
        if (jobs.contains(QStringLiteral("stations")))
            bench::stationJobs(
                bench::DataShape{boardGuests, args.value(QStringLiteral("rooms")).toInt(), 0},
                args.value(QStringLiteral("stations")).toInt(),
                args.value(QStringLiteral("seconds")).toInt());
    } catch (const std::exception& e) {
        // Any exception from a job ends the bench with exit code 1, and no summary is printed.
        std::fprintf(stderr, "quarvel_bench: %s\n", e.what());
        return 1;
    }
    // The summary is printed only when every selected job finished.
    runner.printSummary();
    return 0;
}
