#include "utilities/CompUtilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <memory>
#include <optional>

#include "data/DMData.h"
#include "data/network/FileCheck.h"
#include "platform/db/BackupArchive.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseFiles.h"
#include "platform/db/FileReplace.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/system/Clock.h"
#include "platform/system/Events.h"
#include "platform/system/Paths.h"
#include "platform/system/TestPoints.h"
#include "ui/CompSettings.h"
#include "ui/CompSystem.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"

using qv::ui::lang;

CompUtilities::CompUtilities() : qv::Part<CompUtilities>(this) {
    qv::db::setBackupWaitNotice(&CompUtilities::AvisoEsperaBackup);
}

CompUtilities::~CompUtilities() {
    qv::db::setBackupWaitNotice({});
}

void CompUtilities::AvisoEsperaBackup(const qv::db::BackupWait& espera) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return;
    static std::unique_ptr<qv::dlg::Progress> janela;
    static bool gravando = false;
    if (!espera.waiting) {
        if (janela) janela->close();
        janela.reset();
        return;
    }
    const QString texto =
        espera.writing
            ? lang(QStringLiteral("O banco de dados está sendo copiado (BackUp), a gravação "
                                  "continua quando a cópia terminar..."))
            : lang(QStringLiteral("O banco de dados está sendo copiado (BackUp), a leitura "
                                  "continua quando a cópia terminar..."));
    // The window never turns the event loop (ProgressRequest::turnsEventLoop): it is painted
    // directly at each call, so no queued work, timer or input runs inside the engine's wait.
    if (!janela) {
        qv::dlg::ProgressRequest pr;
        pr.objectName = QStringLiteral("BackUpEspera");
        pr.caption = lang(QStringLiteral("BackUp do Banco de Dados"));
        pr.text = texto;
        pr.minimum = 0;
        pr.maximum = espera.percent >= 0 ? 100 : 0;
        pr.modal = true;
        pr.turnsEventLoop = false;
        janela = qv::dlg::host().progress(pr);
        gravando = espera.writing;
    } else if (gravando != espera.writing) {
        gravando = espera.writing;
        janela->setText(texto);
    }
    if (espera.percent >= 0) {
        janela->setRange(0, 100);
        janela->setValue(espera.percent);
    } else {
        janela->setValue(janela->value());
    }
}

bool CompUtilities::SaveBackUp() {
    SaveBackUpError.clear();
    SaveBackUpFalha = FalhaBackup::Nenhuma;
    auto fail = [this](FalhaBackup falha, const QString& why) {
        SaveBackUpFalha = falha;
        SaveBackUpError = why;
        qWarning("SaveBackUp: %s", qPrintable(why));
        return false;
    };
    const QString folder = qv::part<CompSystem>().AplicationDataPath() + QStringLiteral("Backups/");
    if (!qv::sys::Paths::makePrivateDir(folder))
        return fail(FalhaBackup::Pasta, QStringLiteral("cannot create the folder %1").arg(folder));

    const QString source = ArquivoBancoDados();
    if (!QFileInfo(source).isFile())
        return fail(FalhaBackup::Banco,
                    QStringLiteral("the database file %1 does not exist").arg(source));

    const QString archive = ArquivoBackupDoDia();
    QString error, escrito;
    const FalhaBackup falha = CompactaBanco(source, archive, error, &escrito);
    if (falha != FalhaBackup::Nenhuma) return fail(falha, error);
    qCInfo(qv::sys::events()).noquote() << "backup" << escrito;
    return true;
}

QString CompUtilities::ArquivoAoLado(const QString& archive) {
    QString beside = archive;
    beside.insert(beside.size() - int(qstrlen(".zip")), QLatin1Char('R'));
    return beside;
}

std::optional<QDateTime> CompUtilities::BackupMaisRecente() const {
    QDir dir(qv::part<CompSystem>().AplicationDataPath() + QStringLiteral("Backups"));
    dir.setNameFilters({QStringLiteral("QuarvelBackUp*.zip")});
    dir.setFilter(QDir::Files | QDir::NoSymLinks);
    std::optional<QDateTime> newest;
    for (const QFileInfo& fi : dir.entryInfoList())
        if (!newest || fi.lastModified() > *newest) newest = fi.lastModified();
    return newest;
}

bool CompUtilities::BackupAntigo() const {
    const std::optional<QDateTime> newest = BackupMaisRecente();
    return newest && newest->secsTo(qv::sys::Clock::now()) > 24 * 3600;
}

QString CompUtilities::ArquivoBackupDoDia() const {
    // Qt counts Monday as 1 and Sunday as 7; the archives count Sunday as 1.
    const int weekday = qv::sys::Clock::today().dayOfWeek() % 7 + 1;
    return qv::part<CompSystem>().AplicationDataPath() + QStringLiteral("Backups/QuarvelBackUp") +
           QString::number(weekday) + QStringLiteral(".zip");
}

QString CompUtilities::BackupInicialPendente() {
    const QString folder = qv::part<CompSystem>().AplicationDataPath() + QStringLiteral("Backups");
    // A folder without an archive, or whose newest archive is older than a day (a backup put
    // off at the last close): the start writes the day's archive.
    if (!CompSystem::IsFolderEmpty(folder) && !BackupAntigo()) return {};
    // A folder that cannot be made is told when the backup cannot be written into it.
    qv::sys::Paths::makePrivateDir(folder + QLatin1Char('/'));
    return ArquivoBackupDoDia();
}

bool CompUtilities::AvisaBackupInicial(const qv::db::BackupOutcome& outcome) {
    using Failure = qv::db::BackupOutcome::Failure;
    switch (outcome.failure) {
        case Failure::None:
        case Failure::Stopped:
        case Failure::PutOff:  // the next start writes it
        case Failure::Read:
        case Failure::Damaged:
            return false;
        case Failure::DiskFull:
            SaveBackUpFalha = FalhaBackup::Disco;
            break;
        case Failure::Unchecked:
            SaveBackUpFalha = FalhaBackup::Verificacao;
            break;
        default:
            SaveBackUpFalha = FalhaBackup::Gravacao;
            break;
    }
    SaveBackUpError = outcome.error;
    qWarning("The first backup: %s", qPrintable(outcome.error));
    MessageDlgTraduz(SaveBackUpMensagem(), mtInformation, mbOKOnly);
    return true;
}

QString CompUtilities::VerificaCopia(const QString& file, const qv::db::OpenOptions& options,
                                     bool versao) {
    return qv::db::checkDatabaseFile(file, options, versao ? QStringLiteral("VERSAO") : QString());
}

CompUtilities::FalhaBackup CompUtilities::CompactaBanco(const QString& source,
                                                        const QString& archive, QString& error,
                                                        QString* escrito) {
    auto fail = [&error](FalhaBackup falha, const QString& why) {
        error = why;
        return falha;
    };
    ZipForgeOverallProgress(0, FaseZip::Inicio);
    struct Fim {
        CompUtilities* c;
        ~Fim() { c->ZipForgeOverallProgress(100, FaseZip::Fim); }
    } fim{this};
    if (qv::db::isDatabaseFile(archive, {source}))
        return fail(FalhaBackup::Gravacao,
                    QStringLiteral("%1 is the database or one of its files").arg(archive));
    if (!qv::sys::Paths::makePrivateDir(qv::sys::Paths::dataDir()))
        return fail(FalhaBackup::Gravacao,
                    QStringLiteral("cannot make a copy in %1").arg(qv::sys::Paths::dataDir()));

    const DMData::KeyedOptions options;
    std::unique_ptr<qv::db::Connection> conn;
    try {
        conn = qv::db::Connection::open(source, options);
    } catch (const qv::db::DbError& e) {
        return fail(FalhaBackup::Banco,
                    QStringLiteral("cannot read %1: %2").arg(source, e.message()));
    }

    // The clerk sees the work go on (at the exit, in the menu, before an upgrade).
    qv::dlg::ProgressRequest pr;
    pr.objectName = QStringLiteral("BackUpProgress");
    pr.caption = lang(QStringLiteral("BackUp do Banco de Dados"));
    pr.text = lang(QStringLiteral("Por favor, aguarde."));
    pr.modal = true;
    std::unique_ptr<qv::dlg::Progress> barra = qv::dlg::host().progress(pr);

    // The same judge as the restore's, the integrity check (the indexes compared with their
    // tables too), unless the file passed that check today (the day's check, off every clerk's
    // path): then the quick check (every page read, its b-trees, records and constraints) of
    // about a read of the copy. VERSAO is not asked for: a new database is copied before its
    // tables are made.
    const QDateTime inicio = qv::sys::Clock::now();
    const qv::notices::DayCheckMark marca = qv::notices::dayCheckMark(*conn);
    const qv::notices::DayCheckState dia = qv::notices::readDayCheck(*conn, inicio);
    const bool inteira = dia.state != qv::notices::DayCheck::Passed;
    // The ring's archive of the weekday is replaced by a copy that passed the full check, or by
    // one judged by the quick check on a day whose full check of the file passed when that
    // archive was written on an earlier day (a week old): the ring is refreshed every week. A
    // quick-checked copy never replaces the archive written today: it is kept beside it
    // (ArquivoAoLado).
    const QFileInfo anel(archive);
    const bool deHoje = anel.exists() && anel.lastModified().date() == qv::sys::Clock::today();
    const QString destino = escrito && !inteira && deHoje ? ArquivoAoLado(archive) : archive;
    if (escrito) *escrito = destino;
    if (destino != archive && qv::db::isDatabaseFile(destino, {source}))
        return fail(FalhaBackup::Gravacao,
                    QStringLiteral("%1 is the database or one of its files").arg(destino));
    qv::db::BackupRequest r;
    r.archive = destino;
    r.entry = QFileInfo(source).fileName();
    r.workDir = qv::sys::Paths::dataDir();
    r.check = [&options, inteira](const QString& copy) -> QString {
        qv::db::OpenOptions o = options;
        o.readOnly = true;
        try {
            auto leitura = qv::db::Connection::open(copy, o);
            if (inteira) return qv::db::integrityCheck(*leitura).mid(0, 10).join(QLatin1Char('\n'));
            return leitura->scalar(QStringLiteral("PRAGMA quick_check")).toString();
        } catch (const qv::db::DbError& e) {
            // A copy the key does not read as a database is damaged; any other failure (no
            // memory, no room, the file system) leaves the copy unjudged.
            if (e.kind() == qv::db::ErrorKind::Corrupt || e.kind() == qv::db::ErrorKind::WrongKey ||
                e.kind() == qv::db::ErrorKind::EmptyFile)
                return QStringLiteral("the copy does not open: ") + e.message();
            qWarning("The backup's check: %s", qPrintable(e.message()));
            return QString();
        }
    };
    r.progress = [&barra](int percent) {
        if (barra) barra->setValue(percent);
        return true;
    };
    const qv::db::BackupOutcome feito = qv::db::backupArchive(*conn, r);
    // A damaged file is checked again by the next start, which offers the repair.
    if (feito.failure == qv::db::BackupOutcome::Failure::Damaged)
        qv::notices::dayCheckWithdrawn(*conn);
    // A full check passed by the copy is the day's, on a day whose check has not passed.
    if (feito.ok() && inteira)
        qv::notices::dayCheckPassed(*conn, qv::sys::stationId(), inicio, qv::sys::Clock::now(),
                                    &marca);
    conn.reset();
    if (barra) barra->close();
    using Failure = qv::db::BackupOutcome::Failure;
    switch (feito.failure) {
        case Failure::None:
            return FalhaBackup::Nenhuma;
        case Failure::DiskFull:
            return fail(
                FalhaBackup::Disco,
                QStringLiteral("no room for the backup of %1: %2").arg(source, feito.error));
        case Failure::Read:
            return fail(FalhaBackup::Banco,
                        QStringLiteral("cannot read %1: %2").arg(source, feito.error));
        case Failure::Damaged:
            return fail(FalhaBackup::Danificado, feito.error);
        case Failure::Unchecked:
            return fail(FalhaBackup::Verificacao, feito.error);
        case Failure::PutOff:
            return fail(FalhaBackup::Adiada, feito.error);
        default:
            return fail(FalhaBackup::Gravacao, feito.error);
    }
}

QString CompUtilities::SaveBackUpMensagem() const {
    const QString folder = QLatin1Char('\'') +
                           QDir::toNativeSeparators(qv::part<CompSystem>().AplicationDataPath() +
                                                    QStringLiteral("Backups")) +
                           QLatin1Char('\'');
    switch (SaveBackUpFalha) {
        case FalhaBackup::Nenhuma:
            return {};
        case FalhaBackup::Banco:
            return lang(QStringLiteral(
                       "A cópia de segurança automática não foi feita, o banco de dados ")) +
                   QLatin1Char('\'') + ArquivoBancoDados() + QLatin1Char('\'') +
                   lang(QStringLiteral(" não pôde ser lido."));
        case FalhaBackup::Danificado:
            return lang(QStringLiteral("O banco de dados ")) + QLatin1Char('\'') +
                   ArquivoBancoDados() + QLatin1Char('\'') +
                   lang(QStringLiteral(" está danificado: a cópia de segurança automática não foi "
                                       "feita e as cópias anteriores foram mantidas. O reparo é "
                                       "oferecido ao iniciar o programa."));
        case FalhaBackup::Adiada:
            // Put off once: the next close, or the next start when the newest archive is older
            // than a day, writes it.
            return lang(QStringLiteral(
                       "A cópia de segurança automática foi adiada: outra estação ocupou o banco "
                       "de dados durante toda a espera. A próxima estação a fechar fará a "
                       "cópia.")) +
                   AvisoBackupAntigo();
        case FalhaBackup::Disco:
            return lang(QStringLiteral(
                       "A cópia de segurança automática do banco de dados não foi gravada em ")) +
                   folder + lang(QStringLiteral(", o disco está cheio.")) + AvisoBackupAntigo();
        case FalhaBackup::Verificacao:
            return lang(QStringLiteral(
                       "A cópia de segurança automática do banco de dados não foi gravada em ")) +
                   folder +
                   lang(QStringLiteral(", a cópia feita não pôde ser conferida (abertura com a "
                                       "chave do banco de dados e verificação de integridade).")) +
                   AvisoBackupAntigo();
        default:
            return lang(QStringLiteral(
                       "A cópia de segurança automática do banco de dados não foi gravada em ")) +
                   folder +
                   lang(QStringLiteral(
                       ", verifique o espaço livre no disco e a permissão de gravação da pasta.")) +
                   AvisoBackupAntigo();
    }
}

QString CompUtilities::AvisoBackupAntigo() const {
    const std::optional<QDateTime> newest = BackupMaisRecente();
    if (!newest)
        return QLatin1Char(' ') +
               lang(QStringLiteral("A pasta de cópias de segurança não contém nenhuma cópia."));
    if (newest->secsTo(qv::sys::Clock::now()) <= 24 * 3600) return {};
    return QLatin1Char(' ') +
           lang(QStringLiteral("A cópia de segurança mais recente tem mais de um dia."));
}

bool CompUtilities::SaveBackUpComAviso(bool avisaBancoIlegivel) {
    if (SaveBackUp()) return true;
    if (SaveBackUpFalha != FalhaBackup::Banco || avisaBancoIlegivel)
        MessageDlgTraduz(SaveBackUpMensagem(), mtInformation, mbOKOnly);
    return false;
}
