#include "data/network/CompNetwork.h"

#include "ui/WindowProbe.h"

#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "data/CompErrors.h"
#include "data/DMData.h"
#include "data/DatabaseBackup.h"
#include "data/network/DMNetwork.h"
#include "data/network/FileCheck.h"
#include "data/network/Notices.h"
#include "data/network/RedeAvisos.h"
#include "data/network/TXThread.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/FileReplace.h"
#include "platform/system/Clock.h"
#include "platform/system/Events.h"
#include "platform/system/Paths.h"
#include "platform/system/ScratchFile.h"
#include "ui/CompUi.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"

namespace {

using qv::db::DbError;
using qv::db::ErrorKind;

qint64 steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// The state the main thread and the poll's worker share; every member under `m`.
struct CompNetwork::Impl {
    explicit Impl(CompNetwork& owner) : avisos(owner) {}

    // What one cycle found, kept for the main thread.
    struct Resultado {
        int contagem = 0;
        bool falhou = false;
        int kind = int(ErrorKind::Other);
        QString erro;
        qv::notices::Taken leitura;
    };

    std::mutex m;
    std::condition_variable cv;
    bool active = false;  // AvisaRedeActive
    bool stop = false;
    qint64 due = -1;  // when the next cycle is due, on the poll's clock
    std::function<qint64()> agoraMs;
    bool manual = false;
    std::unique_ptr<qv::db::Connection> conn;   // the poll's own connection
    qv::db::Connection* verificacao = nullptr;  // the start's file check's, while it runs
    std::function<std::unique_ptr<qv::db::Connection>()> abre;  // opens it, on the poll's thread
    QString station;
    std::deque<Resultado> mailbox;    // results not yet handled by the main thread
    std::optional<bool> danificado;   // the file check's finding, not yet handled
    bool semEspaco = false;           // the file check could not copy the file: not yet told
    bool semEspacoDito = false;       // main thread: told once in this run
    qv::notices::FirstBackup backup;  // the first backup of this data folder, when one is due
    std::optional<qv::db::BackupOutcome> backupFeito;  // its outcome, not yet handled
    bool backupDito = false;  // main thread: its failure told once in this run

    qint64 agora() const { return agoraMs ? agoraMs() : steadyMs(); }

    // Lock-free flags read by the main thread.
    std::atomic<bool> reading{false};
    std::atomic<int> count{0};
    std::atomic<bool> verificou{false};  // the start-up file check of this poll has ended
    // When this workstation's row was last renewed in the connected file (Clock ms since the
    // epoch), by either thread; cleared when the database closes.
    std::atomic<qint64> renovado{kNunca};
    static constexpr qint64 kNunca = std::numeric_limits<qint64>::min();

    // Main thread only.
    RedeAvisos avisos;
    std::unique_ptr<TXThread> pollThread;
    std::vector<std::unique_ptr<TXThread>> tarefas;
    TXThread* ultima = nullptr;
    QPointer<qv::db::Database> watched;
    int pollsIniciados = 0;
    bool adiada = false;  // the poll's worker waits for LiberaRede()
};

void RedeAvisos::drain() {
    m_owner.drainRede();
}
void RedeAvisos::reap() {
    m_owner.ThreadXTerminate();
}

CompNetwork::CompNetwork() : Part(this), m_net(std::make_unique<Impl>(*this)) {}

CompNetwork::~CompNetwork() {
    ParaRede();
}

const QString& CompNetwork::estacao() {
    if (MaquinaID.isEmpty()) MaquinaID = qv::sys::stationId();
    return MaquinaID;
}

// ------------------------------------------------------------------------------------------
// Workstations

int CompNetwork::DBConnectionsCount() const {
    return m_net->count.load();
}

void CompNetwork::falhaRede(int kind, const QString& message, const char* where) {
    qWarning("%s: %s", where, qPrintable(message));
    static const QRegularExpression redeUsers(
        QStringLiteral("no such table: (\\w+\\.)?REDEUSERS\\b"),
        QRegularExpression::CaseInsensitiveOption);
    if (kind == int(ErrorKind::Corrupt) || redeUsers.match(message).hasMatch()) SetAvisaRede(false);
    if (kind == int(ErrorKind::Corrupt) && qv::hasPart<DMData>()) qv::part<DMData>().QueueRepair();
}

int CompNetwork::GetDBConnectionsCount() {
    if (!qv::hasPart<DMData>() || !qv::part<DMData>().IBD.connected()) return m_net->count.load();
    int n = m_net->count.load();
    try {
        watchDatabase();
        const QDateTime now = qv::sys::Clock::now();
        n = qv::notices::countStations(qv::part<DMData>().IBD.connection(), estacao(), now);
        m_net->renovado = now.toMSecsSinceEpoch();
    } catch (const DbError& e) {
        falhaRede(int(e.kind()), e.message(), "GetDBConnectionsCount");
    } catch (const std::exception& e) {
        falhaRede(int(ErrorKind::Other), QString::fromLocal8Bit(e.what()), "GetDBConnectionsCount");
    }
    if (n < 1) n = 1;
    m_net->count.store(n);
    return n;
}

void CompNetwork::EnviaRedeMSG(const QString& addressee, const QString& msg) {
    if (!qv::hasPart<DMData>() || !qv::part<DMData>().IBD.connected() ||
        qv::part<CompUi>().GetFecharAgora())
        return;
    try {
        qv::db::Connection& c = qv::part<DMData>().IBD.connection();
        watchDatabase();
        const QDateTime now = qv::sys::Clock::now();
        const qint64 renovado = m_net->renovado.load();
        const qint64 desde = renovado == Impl::kNunca ? -1 : now.toMSecsSinceEpoch() - renovado;
        const bool renovar = desde < 0 || desde >= qint64(qv::notices::kRenewSeconds) * 1000;
        qv::db::Transaction t(c);
        // Renewed a moment ago (the poll renews every cycle): the save only reads who is here.
        const int n = renovar ? qv::notices::countStations(c, estacao(), now)
                              : 1 + qv::notices::otherStations(c, estacao(), now);
        if (n > 1) qv::notices::writeNotices(c, estacao(), addressee, msg, now);
        t.commit();
        m_net->count.store(n);
        if (renovar) m_net->renovado = now.toMSecsSinceEpoch();
    } catch (const DbError& e) {
        falhaRede(int(e.kind()), e.message(), "EnviaRedeMSG");
    } catch (const std::exception& e) {
        falhaRede(int(ErrorKind::Other), QString::fromLocal8Bit(e.what()), "EnviaRedeMSG");
    }
}

// ------------------------------------------------------------------------------------------
// The poll

RedeAvisos& CompNetwork::RedeEventos() {
    return m_net->avisos;
}

bool CompNetwork::AvisaRede() const {
    std::lock_guard lock(m_net->m);
    return m_net->active;
}

bool CompNetwork::ThreadRecebe() const {
    return m_net->reading.load();
}

void CompNetwork::SetAvisaRede(bool on) {
    if (on && qv::hasPart<CompUi>() && qv::part<CompUi>().GetFecharAgora()) on = false;
    {
        std::lock_guard lock(m_net->m);
        m_net->active = on;
    }
    m_net->cv.notify_all();
    if (on) ThreadXSelect(1);
}

void CompNetwork::watchDatabase() {
    if (!qv::hasPart<DMData>()) return;
    qv::db::Database* db = &qv::part<DMData>().IBD;
    if (m_net->watched == db) return;
    m_net->watched = db;
    // Whoever closes the database (shutdown, repair, a switch of file): the worker is joined
    // while the close runs, before anything happens to the file.
    QObject::connect(db, &qv::db::Database::connectedChanged, &m_net->avisos,
                     [this](bool connected) {
                         if (!connected) ParaRede();
                         // Another file, or this one after others may have dropped the row.
                         m_net->renovado = Impl::kNunca;
                         if (connected && AvisaRede()) ThreadXSelect(1);
                     });
}

void CompNetwork::AdiaRede() {
    m_net->adiada = true;
}

void CompNetwork::LiberaRede() {
    if (!m_net->adiada) return;
    m_net->adiada = false;
    if (AvisaRede()) ThreadXSelect(1);
}

bool CompNetwork::RedeAdiada() const {
    return m_net->adiada;
}

void CompNetwork::iniciaPoll() {
    Impl& n = *m_net;
    if (n.adiada) return;  // LiberaRede() starts it, switched on or not by then
    if (n.pollThread) {
        if (!n.pollThread->finished()) return;  // one poll: switching it on again only resumes it
        n.pollThread->join();                   // its connection could not be opened: tried again
        if (n.ultima == n.pollThread.get()) n.ultima = nullptr;
        n.pollThread.reset();
    }
    if (!qv::hasPart<DMData>()) return;
    watchDatabase();
    DMData& dm = qv::part<DMData>();
    if (!dm.IBD.connected()) return;  // it starts when the database connects
    {
        std::lock_guard lock(n.m);
        // Opened by the poll's worker, the thread that uses it.
        n.abre = dm.IBD.siblingOpener();
        n.conn.reset();
        n.stop = false;
        n.station = estacao();
        n.due = n.agora() + qv::notices::kFirstWaitMs;
        n.mailbox.clear();
        n.reading = false;
        // A data folder without a backup gets its first one here, off the main thread, once the
        // desk is up; no start waits for it.
        n.backup = {};
        if (qv::hasPart<qv::data::DatabaseBackup>())
            n.backup.archive = qv::part<qv::data::DatabaseBackup>().BackupInicialPendente();
        n.backup.workDir = qv::sys::Paths::dataDir();
    }
    ++n.pollsIniciados;
    n.verificou = false;
    n.pollThread = std::make_unique<TXThread>(1, [this](TXThread& t) { ThreadXExecute(t, {}); });
    n.ultima = n.pollThread.get();
}

namespace {

// The engine's integrity check of a schema of the connection (every page, record and constraint,
// and every index compared with its table): true when damaged, false when it passed, nothing when
// the check could not finish (stopped, locked). With `copy` the schema is the copy of the file (a
// copy the key does not read counts as damaged), and a finding there is not yet the file's: the
// file itself is checked before anything is said.
std::optional<bool> fullCheck(qv::db::Connection& c, const QString& schema, bool copy = false) {
    try {
        const QStringList r = qv::db::integrityCheck(c, schema);
        const bool ok = r == QStringList{QStringLiteral("ok")};
        if (!ok && !copy)
            qWarning("The database file failed its check: %s",
                     qPrintable(r.mid(0, 10).join(QStringLiteral("; "))));
        return !ok;
    } catch (const DbError& e) {
        if (!copy) qWarning("The check of the database file: %s", qPrintable(e.message()));
        if (e.kind() == ErrorKind::Corrupt || (copy && e.kind() == ErrorKind::WrongKey))
            return true;
    } catch (const std::exception& e) {
        qWarning("The check of the database file: %s", e.what());
    }
    return std::nullopt;
}

qint64 pieceBytes = 4 << 20;              // bytes copied at a time
std::function<void()> afterPiece;         // tests: runs after each piece is written
std::atomic<bool> checagemInicial{true};  // the bench may leave the start-up check out

// The file's bytes are read through the connection's own file handle, never through a descriptor
// of our own: closing one would drop every lock this program holds on the file.

// Copies the file's bytes in pieces, taking no lock. False when stopped or when it cannot;
// `semEspaco` then tells a copy its disk had no room for.
bool copiaBytes(qv::db::Connection& c, QFile& to, const std::function<bool()>& parar,
                bool& semEspaco) {
    auto falta = [&](bool escrita) {
        semEspaco = escrita &&
                    (to.error() == QFileDevice::ResourceError || errno == ENOSPC || errno == EFBIG);
        return false;
    };
    if (!to.resize(0) || !to.seek(0)) return false;
    const qint64 size = c.fileSize();
    for (qint64 at = 0; at < size; at += pieceBytes) {
        if (parar()) return false;
        const QByteArray slice = c.readFile(at, pieceBytes);
        errno = 0;
        if (to.write(slice) != slice.size()) return falta(true);
        // Written out piece by piece: a commit's sync elsewhere never waits for the whole copy.
        if (!to.flush()) return falta(true);
        if (::fdatasync(to.handle()) != 0) return falta(true);
        if (afterPiece) afterPiece();
    }
    return true;
}

// Reads the file again and writes over every piece of the copy that differs from it (`hook`:
// the tests' commits may run between pieces, never while the file is held).
bool refazPecas(qv::db::Connection& c, QFile& copia, const std::function<bool()>& parar,
                bool hook = true) {
    const qint64 size = c.fileSize();
    bool ok = copia.resize(size);
    for (qint64 at = 0; ok && at < size; at += pieceBytes) {
        if (parar() || !copia.seek(at)) return false;
        const QByteArray file = c.readFile(at, pieceBytes);
        const QByteArray mine = copia.read(file.size());
        if (file != mine) ok = copia.seek(at) && copia.write(file) == file.size();
        if (hook && afterPiece) afterPiece();
    }
    return ok && copia.flush() && ::fdatasync(copia.handle()) == 0;
}

// Makes a torn copy the file's exact image without a lock, in at most `passes` reads of the
// file: a pass is exact when data_version did not move across it (reading the version waits out
// a commit being written, so none overlapped the pass). False when commits kept tearing it.
std::optional<bool> assentaSemTrava(qv::db::Connection& c, QFile& copia,
                                    const std::function<bool()>& parar, int passes) {
    const QString versao = QStringLiteral("PRAGMA data_version");
    for (int i = 0; i < passes; ++i) {
        const QVariant antes = c.scalar(versao);
        if (!refazPecas(c, copia, parar)) return std::nullopt;
        if (c.scalar(versao) == antes) return true;
    }
    return false;
}

// The same under one read transaction (no workstation writes the file meanwhile): only bytes
// are compared, so the lock lasts one read of the file, not a check.
bool assentaCopia(qv::db::Connection& c, QFile& copia, const std::function<bool()>& parar) {
    qv::db::ReadTransaction leitura(c, qv::db::ReadTransaction::Lock::Now);
    const bool ok = refazPecas(c, copia, parar, false);
    leitura.end();
    return ok;
}

}  // namespace

void qv::notices::setStartCheck(bool on) {
    checagemInicial = on;
}

void qv::notices::setCopyPieces(qint64 bytes, std::function<void()> hook) {
    pieceBytes = bytes > 0 ? bytes : qint64(4 << 20);
    afterPiece = std::move(hook);
}

// The file's bytes are copied with no lock taken and the copy, attached to the poll's connection
// (same key), is checked, so another workstation's commit never waits for a check. A copy that
// commits tore (the file's data_version moved while it was copied) is read again against the
// file, still without a lock, until a pass no commit crossed makes it the file's exact image.
// When commits keep coming, the torn copy is judged as it is: each of its pages is the file's at
// some moment of the copy, so damage that lasted through the copy is in it. Only a torn copy found
// damaged is made the exact image under one brief read transaction (a byte compare, no check) and
// judged again. A copy found damaged is confirmed on the file itself (the only check that holds
// the file, and only then).
std::optional<bool> qv::notices::checkFileByCopy(qv::db::Connection& c,
                                                 const std::function<bool()>& parar,
                                                 FileCheckTrace* trace) {
    FileCheckTrace ignored;
    FileCheckTrace& t = trace ? *trace : ignored;
    t = {};
    qv::sys::ScratchFile rascunho(qv::sys::Paths::dataDir(), QStringLiteral("filecheck-"));
    rascunho.setPieceBytes(pieceBytes);
    if (!rascunho.open()) {
        t.fileChecked = true;
        return fullCheck(c, QStringLiteral("main"));
    }
    QFile& copia = rascunho.file();
    const QString versao = QStringLiteral("PRAGMA data_version");
    const auto julgaCopia = [&]() -> std::optional<bool> {
        const QString schema = QStringLiteral("qv_copia");
        try {
            qv::notices::attachCopy(c, copia.fileName());
            const std::optional<bool> r = fullCheck(c, schema, true);
            c.exec(QStringLiteral("DETACH DATABASE qv_copia"));
            return r;
        } catch (const DbError& e) {
            try {
                c.exec(QStringLiteral("DETACH DATABASE qv_copia"));
            } catch (const DbError&) {
                // it was never attached
            }
            if (e.kind() != ErrorKind::Corrupt && e.kind() != ErrorKind::WrongKey) throw;
            return true;  // a copy the key does not read
        }
    };
    try {
        const QVariant versaoAntes = c.scalar(versao);
        if (!copiaBytes(c, copia, parar, t.noRoom)) return std::nullopt;
        t.torn = c.scalar(versao) != versaoAntes;
        bool exata = !t.torn;
        if (t.torn) {
            const std::optional<bool> assentou = assentaSemTrava(c, copia, parar, 2);
            if (!assentou) return std::nullopt;
            exata = *assentou;
        }
        // The engine's check cannot be interrupted: a stop asked for by now is heeded first.
        if (parar()) return std::nullopt;
        std::optional<bool> achado = julgaCopia();
        if (achado && *achado && !exata && !parar()) {
            t.settledHolding = true;
            if (!assentaCopia(c, copia, parar)) return std::nullopt;
            achado = julgaCopia();
        }
        if (!achado || !*achado || parar()) return achado && !*achado ? achado : std::nullopt;
        t.fileChecked = true;
        return fullCheck(c, QStringLiteral("main"));  // confirmed on the file itself
    } catch (const std::exception& e) {
        qWarning("The check of the database file: %s", e.what());
    }
    return std::nullopt;
}

void CompNetwork::RecebeRedeMSG(TXThread& self) {
    Impl& n = *m_net;
    std::unique_lock lock(n.m);
    if (!n.conn && n.abre && !n.stop) {
        const auto abre = n.abre;
        lock.unlock();
        std::unique_ptr<qv::db::Connection> aberta;
        try {
            aberta = abre();
        } catch (const std::exception& e) {
            qWarning("SetAvisaRede: the poll cannot open its connection: %s", e.what());
        }
        lock.lock();
        if (!aberta) {
            n.due = -1;  // no cycle: the next switching on tries again
            return;
        }
        n.conn = std::move(aberta);
    }
    const QString station = n.station;
    qv::db::Connection* const conn = n.conn.get();
    // The start's work on the file runs beside the poll, on a thread and a connection of its own:
    // however long it waits for the day's claim or checks, the poll reads the notices meanwhile.
    std::thread verificacao;
    auto verificaInicio = [&n, &self, abre = n.abre, station, backup = n.backup] {
        auto parar = [&n, &self] {
            std::lock_guard guard(n.m);
            return n.stop || self.stopRequested();
        };
        std::unique_ptr<qv::db::Connection> conn;
        try {
            if (!parar()) conn = abre();
        } catch (const std::exception& e) {
            qWarning("The start's file check cannot open its connection: %s", e.what());
        }
        {
            std::lock_guard guard(n.m);
            if (conn && n.stop) conn.reset();
            n.verificacao = conn.get();  // interrupted by ParaRede
        }
        if (!conn) {
            qCInfo(qv::sys::events()) << "file check"
                                      << "unfinished";
            n.verificou = true;
            return;
        }
        const qv::notices::StartFindings f =
            qv::notices::startChecks(*conn, station, qv::sys::Clock::now(), backup, parar);
        {
            std::lock_guard guard(n.m);
            n.verificacao = nullptr;
        }
        conn.reset();
        const std::optional<bool>& danificado = f.damaged;
        if (f.backup && f.backup->ok())
            qCInfo(qv::sys::events()).noquote() << "backup" << backup.archive;
        using qv::notices::DayCheck;
        qCInfo(qv::sys::events()) << "file check"
                                  << (f.day.state == DayCheck::Passed ? "passed today"
                                      : !danificado
                                          ? (f.trace.noRoom ? "unfinished, no room" : "unfinished")
                                      : *danificado ? "damaged"
                                                    : "passed");
        bool avisa = false;
        {
            std::lock_guard guard(n.m);
            if (!danificado && f.trace.noRoom && !n.stop) {
                n.semEspaco = true;
                avisa = true;
            }
            if (f.backup && !n.stop) n.backupFeito = f.backup;
            if ((danificado || f.backup) && !n.stop) {
                n.danificado = danificado;
                avisa = true;
            }
        }
        if (avisa) QMetaObject::invokeMethod(&n.avisos, "drain", Qt::QueuedConnection);
        n.verificou = true;
    };
    if (conn && !n.stop && !self.stopRequested() && checagemInicial.load())
        verificacao = std::thread(verificaInicio);
    else
        n.verificou = true;
    while (!n.stop && !self.stopRequested() && conn) {
        if (!n.active) {
            n.cv.wait(lock);
            continue;
        }
        const qint64 now = n.agora();
        if (now < n.due) {
            if (n.manual)
                n.cv.wait(lock);
            else
                n.cv.wait_for(lock, std::chrono::milliseconds(n.due - now));
            continue;
        }

        n.reading = true;
        lock.unlock();
        Impl::Resultado r;
        try {
            const QDateTime agora = qv::sys::Clock::now();
            const qv::notices::Cycle ciclo = qv::notices::pollCycle(*conn, station, agora);
            n.renovado = agora.toMSecsSinceEpoch();
            r.contagem = ciclo.stations;
            r.leitura = ciclo.taken;
        } catch (const DbError& e) {
            r.falhou = true;
            r.kind = int(e.kind());
            r.erro = e.message();
        } catch (const std::exception& e) {
            r.falhou = true;
            r.erro = QString::fromLocal8Bit(e.what());
        }
        lock.lock();
        n.reading = false;
        if (n.stop) break;  // stopped meanwhile: nothing more is handed over

        if (r.falhou)
            r.contagem = n.count.load();
        else
            n.count.store(r.contagem);
        n.due = n.agora() + qv::notices::waitMs(r.contagem);
        // A failed cycle and a close order switch the poll off.
        if (r.falhou || r.leitura.closeNow) n.active = false;
        n.mailbox.push_back(std::move(r));
        lock.unlock();
        QMetaObject::invokeMethod(&n.avisos, "drain", Qt::QueuedConnection);
        lock.lock();
    }
    if (verificacao.joinable()) {
        lock.unlock();
        verificacao.join();
        lock.lock();
    }
    n.conn.reset();
}

void CompNetwork::drainRede() {
    std::deque<Impl::Resultado> rs;
    std::optional<bool> danificado;
    std::optional<qv::db::BackupOutcome> backup;
    bool semEspaco = false;
    {
        std::lock_guard lock(m_net->m);
        rs.swap(m_net->mailbox);
        danificado.swap(m_net->danificado);
        backup.swap(m_net->backupFeito);
        std::swap(semEspaco, m_net->semEspaco);
    }
    // Told once in a run: the clerk knows the file goes unchecked until room is made.
    if (semEspaco && !m_net->semEspacoDito) {
        m_net->semEspacoDito = true;
        MessageDlgTraduz(
            qv::ui::lang(QStringLiteral("Não há espaço em disco para a cópia com que o banco de "
                                        "dados é verificado ao iniciar, a verificação não foi "
                                        "feita; libere espaço na pasta ")) +
                QLatin1Char('\'') + QDir::toNativeSeparators(qv::sys::Paths::dataDir()) +
                QStringLiteral("'."),
            mtInformation, mbOKOnly);
    }
    // The first backup that could not be written, told once in a run (a damaged file is told by
    // the check).
    if (backup && !backup->ok() && !m_net->backupDito && qv::hasPart<qv::data::DatabaseBackup>())
        m_net->backupDito = qv::part<qv::data::DatabaseBackup>().AvisaBackupInicial(*backup);
    if (danificado) {
        if (*danificado && qv::hasPart<DMData>())
            qv::part<CompErrors>().BancoDanificado(qv::part<DMData>().ArqABS, true);
        Q_EMIT m_net->avisos.fileChecked(*danificado);
    }
    if (rs.empty()) return;
    bool fechar = false;
    bool mudanca = false;
    QString tomada;
    for (const Impl::Resultado& r : rs) {
        if (r.falhou) {
            falhaRede(r.kind, r.erro, "RecebeRedeMSG");
            SetAvisaRede(false);
        }
        if (r.leitura.closeNow) fechar = true;
        if (r.leitura.change && !mudanca) {
            mudanca = true;
            tomada = r.leitura.text;
        }
    }
    // One refresh serves every change taken since the last one; a close order leaves none.
    if (fechar)
        ProcessaRedeMSG(qv::notices::kCloseNow);
    else if (mudanca)
        ProcessaRedeMSG(tomada);
    for (const Impl::Resultado& r : rs) Q_EMIT m_net->avisos.cycleHandled(r.contagem, r.falhou);
}

void CompNetwork::ProcessaRedeMSG(const QString& msg) {
    if (msg == qv::notices::kCloseNow) {
        SetAvisaRede(false);
        // With a dialog open the order is dropped (the poll has stopped all the same).
        if (!OutraJanelaAberta()) Q_EMIT m_net->avisos.closeNowRequested();
        return;
    }
    if (qv::hasPart<DMNetwork>()) qv::part<DMNetwork>().RedeAtualizaDados();
}

void CompNetwork::ParaRede() {
    Impl& n = *m_net;
    {
        std::lock_guard lock(n.m);
        n.stop = true;
        if (n.conn) n.conn->interrupt();
        if (n.verificacao) n.verificacao->interrupt();
    }
    n.cv.notify_all();
    for (auto& t : n.tarefas) t->requestStop();
    if (n.pollThread) {
        n.pollThread->requestStop();
        n.pollThread->join();
        n.pollThread.reset();
    }
    for (auto& t : n.tarefas) t->join();
    n.tarefas.clear();
    n.ultima = nullptr;
    std::lock_guard lock(n.m);
    n.conn.reset();
    n.abre = {};
    n.mailbox.clear();
    n.danificado.reset();
    n.backupFeito.reset();
    n.due = -1;
}

bool CompNetwork::OutraJanelaAberta() {
    return qv::ui::otherWindowsOpen() > 0;
}

// ------------------------------------------------------------------------------------------
// Worker threads

void CompNetwork::ThreadXSelect(int task) {
    ThreadXTerminate();
    if (task == 1) {
        iniciaPoll();
        return;
    }
    const auto it = ThreadXTarefas.find(task);
    ThreadXSelect(task, it == ThreadXTarefas.end() ? nullptr : it->second);
}

void CompNetwork::ThreadXSelect(int task, std::function<void(TXThread&)> work) {
    if (task == 1 || !work) {
        qWarning("ThreadXSelect: no work for task %d", task);
        return;
    }
    ThreadXTerminate();
    RedeAvisos* avisos = &m_net->avisos;
    auto t = std::make_unique<TXThread>(
        task, [this, tarefa = std::move(work)](TXThread& self) { ThreadXExecute(self, tarefa); },
        [avisos] { QMetaObject::invokeMethod(avisos, "reap", Qt::QueuedConnection); });
    m_net->ultima = t.get();
    m_net->tarefas.push_back(std::move(t));
}

void CompNetwork::ThreadXExecute(TXThread& thread, const std::function<void(TXThread&)>& tarefa) {
    switch (thread.task()) {
        case 1:
            RecebeRedeMSG(thread);
            break;
        default:
            if (tarefa) tarefa(thread);
            break;
    }
}

void CompNetwork::ThreadXTerminate() {
    auto& ts = m_net->tarefas;
    for (auto it = ts.begin(); it != ts.end();) {
        if ((*it)->finished()) {
            (*it)->join();
            if (m_net->ultima == it->get()) m_net->ultima = nullptr;
            it = ts.erase(it);
        } else {
            ++it;
        }
    }
}

TXThread* CompNetwork::XThread() const {
    return m_net->ultima;
}

// ------------------------------------------------------------------------------------------
// Timing

void CompNetwork::SetRedeTempo(std::function<qint64()> agoraMs, bool manual) {
    {
        std::lock_guard lock(m_net->m);
        m_net->manual = manual && agoraMs;
        m_net->agoraMs = std::move(agoraMs);
    }
    m_net->cv.notify_all();
}

void CompNetwork::AcordaRede() {
    { std::lock_guard lock(m_net->m); }
    m_net->cv.notify_all();
}

qint64 CompNetwork::RedeProximoCiclo() const {
    std::lock_guard lock(m_net->m);
    return m_net->pollThread ? m_net->due : -1;
}

bool CompNetwork::RedeVerificou() const {
    return m_net->verificou.load();
}

int CompNetwork::RedePollsIniciados() const {
    return m_net->pollsIniciados;
}
