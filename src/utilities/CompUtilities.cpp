#include "utilities/CompUtilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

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
#include "ui/CompSettings.h"
#include "ui/CompSystem.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"

using qv::ui::lang;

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
    QString error;
    const FalhaBackup falha = CompactaBanco(source, archive, error);
    if (falha != FalhaBackup::Nenhuma) return fail(falha, error);
    qCInfo(qv::sys::events()).noquote() << "backup" << archive;
    return true;
}

QString CompUtilities::ArquivoBackupDoDia() const {
    // Qt counts Monday as 1 and Sunday as 7; the archives count Sunday as 1.
    const int weekday = qv::sys::Clock::today().dayOfWeek() % 7 + 1;
    return qv::part<CompSystem>().AplicationDataPath() + QStringLiteral("Backups/QuarvelBackUp") +
           QString::number(weekday) + QStringLiteral(".zip");
}

QString CompUtilities::BackupInicialPendente() {
    const QString folder = qv::part<CompSystem>().AplicationDataPath() + QStringLiteral("Backups");
    if (!CompSystem::IsFolderEmpty(folder)) return {};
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
                                                        const QString& archive, QString& error) {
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
    const qv::notices::DayCheckState dia = qv::notices::readDayCheck(*conn, qv::sys::Clock::now());
    const bool inteira = dia.state != qv::notices::DayCheck::Passed;
    qv::db::BackupRequest r;
    r.archive = archive;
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
            return QStringLiteral("the copy does not open: ") + e.message();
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
            return lang(QStringLiteral(
                "A cópia de segurança automática foi adiada: o banco de dados foi alterado por "
                "outras estações durante toda a cópia. A cópia anterior foi mantida."));
        case FalhaBackup::Disco:
            return lang(QStringLiteral(
                       "A cópia de segurança automática do banco de dados não foi gravada em ")) +
                   folder + lang(QStringLiteral(", o disco está cheio."));
        case FalhaBackup::Verificacao:
            return lang(QStringLiteral(
                       "A cópia de segurança automática do banco de dados não foi gravada em ")) +
                   folder +
                   lang(QStringLiteral(", a cópia feita não pôde ser conferida (abertura com a "
                                       "chave do banco de dados e verificação de integridade)."));
        default:
            return lang(QStringLiteral(
                       "A cópia de segurança automática do banco de dados não foi gravada em ")) +
                   folder +
                   lang(QStringLiteral(
                       ", verifique o espaço livre no disco e a permissão de gravação da pasta."));
    }
}

bool CompUtilities::SaveBackUpComAviso(bool avisaBancoIlegivel) {
    if (SaveBackUp()) return true;
    if (SaveBackUpFalha != FalhaBackup::Banco || avisaBancoIlegivel)
        MessageDlgTraduz(SaveBackUpMensagem(), mtInformation, mbOKOnly);
    return false;
}
