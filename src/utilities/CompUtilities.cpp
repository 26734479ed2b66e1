#include "utilities/CompUtilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <memory>
#include <thread>

#include "data/DMData.h"
#include "platform/archive/Zip.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseFiles.h"
#include "platform/db/FileReplace.h"
#include "platform/system/Clock.h"
#include "platform/system/Events.h"
#include "platform/system/Paths.h"
#include "platform/system/ScratchFile.h"
#include "platform/system/TestPoints.h"
#include "ui/CompSettings.h"
#include "ui/CompSystem.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"

using qv::ui::lang;

namespace {

// The engine's integrity check of a connection's database, run on a thread of its own while the
// caller does file work; the connection is not used by anyone else until wait() returns.
class CheckInBackground {
public:
    explicit CheckInBackground(qv::db::Connection& conn)
        : m_thread([this, &conn] {
              try {
                  m_result = conn.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
              } catch (const std::exception& e) {
                  m_result = QString::fromUtf8(e.what());
              }
          }) {}
    ~CheckInBackground() { wait(); }
    // "ok" when sound, else what the check found.
    QString wait() {
        if (m_thread.joinable()) m_thread.join();
        return m_result;
    }

private:
    QString m_result;
    std::thread m_thread;
};

}  // namespace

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

    // Qt counts Monday as 1 and Sunday as 7; the archives count Sunday as 1.
    const int weekday = qv::sys::Clock::today().dayOfWeek() % 7 + 1;
    const QString archive = folder + QStringLiteral("QuarvelBackUp") + QString::number(weekday) +
                            QStringLiteral(".zip");
    QString error;
    const FalhaBackup falha = CompactaBanco(source, archive, error);
    if (falha != FalhaBackup::Nenhuma) return fail(falha, error);
    qCInfo(qv::sys::events()).noquote() << "backup" << archive;
    return true;
}

QString CompUtilities::VerificaCopia(const QString& file, const qv::db::OpenOptions& options,
                                     bool versao) {
    return qv::db::checkDatabaseFile(file, options, versao ? QStringLiteral("VERSAO") : QString());
}

CompUtilities::FalhaBackup CompUtilities::CompactaBanco(const QString& source,
                                                        const QString& archive, QString& error) {
    auto full = [](int code) { return code == ENOSPC || code == EFBIG; };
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

    const DMData::KeyedOptions options;

    // The file's image of one moment, taken through the engine under one read lock that lasts
    // only the copy: everything else works on the copy, and no writer waits for it.
    qv::sys::ScratchFile copia(qv::sys::Paths::dataDir(), QStringLiteral("backup-"));
    if (!qv::sys::Paths::makePrivateDir(qv::sys::Paths::dataDir()) || !copia.open())
        return fail(FalhaBackup::Gravacao,
                    QStringLiteral("cannot make a copy in %1").arg(qv::sys::Paths::dataDir()));
    try {
        auto conn = qv::db::Connection::open(source, options);
        conn->copyFileTo(copia.file(), [this](qint64 done, qint64 total) {
            ZipForgeOverallProgress(total > 0 ? 30.0 * double(done) / double(total) : 0,
                                    FaseZip::Processo);
            return true;
        });
    } catch (const qv::db::DbError& e) {
        if (e.kind() == qv::db::ErrorKind::DiskFull)
            return fail(FalhaBackup::Disco,
                        QStringLiteral("no room for the copy of %1: %2").arg(source, e.message()));
        return fail(FalhaBackup::Banco,
                    QStringLiteral("cannot read %1: %2").arg(source, e.message()));
    }
    const QString imagem = copia.fileName();
    qv::sys::testPoint("backup: copied");

    // The copy is zipped stored (the pages are encrypted: deflate gains nothing) while the engine
    // checks it (opened with the key, integrity check; VERSAO is not asked for: a new database is
    // copied before its tables are made). The archive is then read back whole (its CRC checked)
    // and must hold exactly the copy's bytes before it takes the place of an older archive of
    // that name.
    std::unique_ptr<qv::db::Connection> leitura;
    try {
        qv::db::OpenOptions o = options;
        o.readOnly = true;
        leitura = qv::db::Connection::open(imagem, o);
    } catch (const qv::db::DbError& e) {
        return fail(FalhaBackup::Banco,
                    QStringLiteral("the copy of %1 does not open: %2").arg(source, e.message()));
    }
    CheckInBackground check(*leitura);
    ZipForgeOverallProgress(40, FaseZip::Processo);
    const QString entry = QFileInfo(source).fileName();
    bool danificado = false;
    auto verify = [&](const QString& written) -> QString {
        qv::sys::testPoint("backup: archive written");
        ZipForgeOverallProgress(70, FaseZip::Processo);
        qv::archive::ZipReader reader(written);
        if (!reader.matches(entry, imagem))
            return QStringLiteral("the archive does not read back as the file: ") +
                   reader.errorString();
        if (const QString checked = check.wait(); checked != QLatin1String("ok")) {
            danificado = true;
            return QStringLiteral("the database fails its integrity check: ") + checked;
        }
        return {};
    };
    qv::archive::ZipWriter zip(archive);
    zip.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    zip.setCompressionLevel(0);
    const bool written = zip.addFile(entry, imagem) && zip.commit(verify);
    if (!written && !danificado && check.wait() != QLatin1String("ok")) danificado = true;
    if (danificado) return fail(FalhaBackup::Banco, zip.errorString());
    if (!written)
        return fail(full(zip.systemError()) ? FalhaBackup::Disco : FalhaBackup::Gravacao,
                    zip.errorString());
    return FalhaBackup::Nenhuma;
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
