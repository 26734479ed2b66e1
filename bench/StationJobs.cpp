// Several workstations on one file: each a process of its own with the program's data module and
// its notice poll on, saving guests and rooms through the register rules for a while. Reports
// what reached a user, what was lost, the file's integrity and the slowest save.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "Jobs.h"
#include "data/network/CompNetwork.h"
#include "data/registers/DMRegisters.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlDatasets.h"
#include "platform/dialogs/DialogHost.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"

namespace bench {

namespace {

// Formats 0x100 plus the station number as four uppercase hex digits; for example, station 1 gives
// "BE0C0101" and station 16 gives "BE0C0110".
QString stationId(int station) {
    return QStringLiteral("BE0C%1").arg(0x100 + station, 4, 16, QLatin1Char('0')).toUpper();
}

// The results query matches "Station N Guest %". Station 1's pattern needs a space after "1", so
// it does not match station 10's names.
QString guestOf(int station, int n) {
    return QStringLiteral("Station %1 Guest %2").arg(station).arg(n);
}

// One station's counts and timings in milliseconds. The worker prints them as one line and
// `stationJobs` parses that line back.
struct Outcome {
    int station = 0;
    int guests = 0;  // guest saves that returned
    int rooms = 0;   // room saves that returned
    int errors = 0;  // saves that failed
    int messages = 0;
    double slowest = 0;
    double p50 = 0;
    double p99 = 0;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

}  // namespace

// Exit codes: 3 when creating the data module throws, 2 when it returns without a connection, 0
// when it is connected.
int startWorker(TDM& dm, const char* who, int n) {
    try {
        dm.DataModuleCreate();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s %d did not start: %s\n", who, n, e.what());
        return 3;
    }
    return dm.IBD.connected() ? 0 : 2;
}

int stationWorker(int station, const QString& folder, int seconds, int rooms, int stations) {
    // Each station activates the shared folder under its own station id.
    activateFolder(folder, stationId(station));
    auto& host = static_cast<qv::dlg::ScriptedDialogHost&>(qv::dlg::host());
    host.allowUnanswered(true);

    TComponentes comp;
    TDM dm;
    if (const int failed = startWorker(dm, "station", station)) return failed;
    qv::part<CompNetwork>().SetAvisaRede(true);

    // The filter is set while the table is closed, then the table is reopened, so the guest table
    // opens already filtered.
    dm.TBHosp.close();
    dm.TBHosp.setFilter(DMRegisters::FiltroHospPessoas);
    dm.TBHosp.setFiltered(true);
    dm.TBHosp.open();
    dm.TBApart.open();

    Outcome out;
    out.station = station;
    std::vector<double> times;
    QElapsedTimer clock, save;
    clock.start();
    // Alternates saves until `seconds` have passed: even n saves a guest, odd n saves a room.
    for (int n = 0; clock.elapsed() < qint64(seconds) * 1000; ++n) {
        const bool guest = n % 2 == 0;
        save.start();
        try {
            if (guest) {
                dm.TBHosp.append();
                dm.TBHosp.field(QStringLiteral("HOS_HOSPEDE"))
                    .setAsString(guestOf(station, out.guests + out.errors));
                dm.TBHosp.field(QStringLiteral("HOS_SEXO")).setAsString(QStringLiteral("M"));
                dm.TBHosp.post();
                ++out.guests;
            } else {
                // Each station edits rooms of its own, so no save meets another's change.
                const int own = std::max(1, rooms / stations);
                // Gives each station `own` rooms, spaced `stations` apart. With 200 rooms and 6
                // stations, own is 33, and station 2 cycles through 2, 8, …, 194. Rooms of
                // different stations differ modulo `stations`.
                const int room = station + stations * ((n / 2) % own);
                if (!dm.TBApart.locate(QStringLiteral("APA_CODAPARTAMENTO"), code6(room)))
                    throw std::runtime_error("room not found");
                dm.TBApart.edit();
                dm.TBApart.field(QStringLiteral("APA_SHOWORDER")).setAsInteger(n);
                dm.TBApart.post();
                ++out.rooms;
            }
        } catch (const std::exception& e) {
            ++out.errors;
            std::fprintf(stderr, "station %d: %s\n", station, e.what());
            // Cancels any pending edit or append, so the next save starts in browse state.
            if (dm.TBHosp.state() != qv::db::DataSetState::Browse) dm.TBHosp.cancel();
            if (dm.TBApart.state() != qv::db::DataSetState::Browse) dm.TBApart.cancel();
        }
        // Failed saves are timed too, so the slowest time and the percentiles include them.
        times.push_back(double(save.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents();  // the notices of the other stations
    }
    out.messages = int(host.messagesShown().size());
    for (const QString& m : host.messagesShown())
        std::fprintf(stderr, "station %d told: %s\n", station, qPrintable(m));
    // Stops the notice poll before the data module is destroyed.
    qv::part<CompNetwork>().ParaRede();
    dm.DataModuleDestroy();
    // This line must keep the format that `stationJobs`' regular expression expects, or that
    // station is counted as failed.
    std::printf(
        "station=%d guests=%d rooms=%d errors=%d messages=%d slowest=%.1f p50=%.2f "
        "p99=%.1f\n",
        station, out.guests, out.rooms, out.errors, out.messages,
        times.empty() ? 0 : *std::max_element(times.begin(), times.end()), percentile(times, 0.5),
        percentile(times, 0.99));
    return 0;
}

void stationJobs(const DataShape& shape, int stations, int seconds) {
    DataFolder folder;
    makeDataFile(folder, shape);
    std::printf("# %d workstations saving guests and rooms for %d s on %s\n", stations, seconds,
                qPrintable(shape.label()));
    std::fflush(stdout);
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int s = 1; s <= stations; ++s) {
        auto p = std::make_unique<QProcess>();
        // Separate channels keep stdout to the single result line, while diagnostics stay on
        // stderr.
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--station-worker"), QString::number(s),
                  QStringLiteral("--folder"), folder.root(), QStringLiteral("--seconds"),
                  QString::number(seconds), QStringLiteral("--rooms"), QString::number(shape.rooms),
                  QStringLiteral("--stations"), QString::number(stations)});
        procs.push_back(std::move(p));
    }
    std::vector<Outcome> outs;
    int failed = 0;
    for (auto& p : procs) {
        // Waits with no timeout. Each worker ends on its own after `seconds`.
        p->waitForFinished(-1);
        const QString err = QString::fromLocal8Bit(p->readAllStandardError()).trimmed();
        if (!err.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(err));
        const QString line = QString::fromLocal8Bit(p->readAllStandardOutput()).trimmed();
        static const QRegularExpression re(QStringLiteral(
            "station=(\\d+) guests=(\\d+) rooms=(\\d+) errors=(\\d+) messages=(\\d+) "
            "slowest=([\\d.]+) p50=([\\d.]+) p99=([\\d.]+)"));
        const auto m = re.match(line);
        // A non-zero exit or an unmatched result line counts the station as failed and leaves it
        // out of the totals.
        if (p->exitCode() != 0 || !m.hasMatch()) {
            ++failed;
            std::printf("station process failed (exit %d): %s\n", p->exitCode(), qPrintable(line));
            continue;
        }
        Outcome o;
        o.station = m.captured(1).toInt();
        o.guests = m.captured(2).toInt();
        o.rooms = m.captured(3).toInt();
        o.errors = m.captured(4).toInt();
        o.messages = m.captured(5).toInt();
        o.slowest = m.captured(6).toDouble();
        o.p50 = m.captured(7).toDouble();
        o.p99 = m.captured(8).toDouble();
        outs.push_back(o);
    }

    // Opened only after every worker has ended, so the counts see every committed save.
    auto bare = bareConnection(folder.file());
    int lost = 0, saves = 0, errors = 0, messages = 0;
    double slowest = 0;
    for (const Outcome& o : outs) {
        qv::db::Statement st(
            *bare, QStringLiteral("SELECT COUNT(*) FROM HOSPEDE WHERE HOS_HOSPEDE LIKE ?"));
        st.bindAll({QStringLiteral("Station %1 Guest %").arg(o.station)});
        st.step();
        const int stored = st.value(0).toInt();
        // A guest is lost when a save returned but its row is not stored; the count never goes
        // below 0 per station.
        lost += std::max(0, o.guests - stored);
        saves += o.guests + o.rooms;
        errors += o.errors;
        messages += o.messages;
        slowest = std::max(slowest, o.slowest);
        std::printf(
            "  station %d: %d guests (%d stored), %d rooms, %d failed, %d told; save "
            "p50 %.2f ms, p99 %.1f ms, slowest %.1f ms\n",
            o.station, o.guests, stored, o.rooms, o.errors, o.messages, o.p50, o.p99, o.slowest);
    }
    // The first row of `integrity_check` reads "ok" when the file is sound.
    qv::db::Statement check(*bare, QStringLiteral("PRAGMA integrity_check"));
    check.step();
    const QString integrity = check.value(0).toString();
    std::printf(
        "%-34s %-24s saves %d, failed %d, told a user %d, lost %d, stations failed %d, "
        "integrity %s, slowest save %.1f ms (busy timeout 5000 ms)\n",
        "six workstations (processes)", qPrintable(shape.label()), saves, errors, messages, lost,
        failed, qPrintable(integrity), slowest);
    std::fflush(stdout);
}

}  // namespace bench
