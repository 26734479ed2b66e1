#include "utilities/CompUtilities.h"

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <memory>

#include "data/DMData.h"
#include "platform/archive/Zip.h"
#include "platform/db/Connection.h"
#include "platform/system/Clock.h"
#include "platform/system/Paths.h"
#include "ui/CompSettings.h"
#include "ui/CompSystem.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"

using qv::ui::lang;

namespace {

// Removes a file when the scope ends, whatever happened.
struct RemoveOnExit {
    QString path;
    ~RemoveOnExit() {
        if (!path.isEmpty() && QFileInfo::exists(path)) QFile::remove(path);
    }
};

// The database file copied byte for byte under a read transaction: in rollback-journal mode
// no writer can change the file while it is held, so the copy is a consistent snapshot (the
// pages stay encrypted with the file's own key). Throws DbError (DiskFull on ENOSPC or EFBIG).
void copiaConsistente(qv::db::Connection& conn, const QString& source, const QString& target) {
    if (conn.scalar(QStringLiteral("PRAGMA journal_mode"))
            .toString()
            .compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
        throw qv::db::DbError(qv::db::ErrorKind::IO,
                              QStringLiteral("a database in WAL mode is not copied as a file"));
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        throw qv::db::DbError(
            qv::db::ErrorKind::CantOpen,
            QStringLiteral("cannot create %1: %2").arg(target, out.errorString()));
    conn.exec(QStringLiteral("BEGIN"));
    try {
        conn.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));  // the read lock
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            throw qv::db::DbError(qv::db::ErrorKind::IO, in.errorString());
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        for (;;) {
            const qint64 n = in.read(buffer.data(), buffer.size());
            if (n < 0) throw qv::db::DbError(qv::db::ErrorKind::IO, in.errorString());
            if (n == 0) break;
            for (qint64 done = 0; done < n;) {
                const ssize_t w =
                    ::write(out.handle(), buffer.constData() + done, size_t(n - done));
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) {
                    const int code = w < 0 ? errno : ENOSPC;
                    throw qv::db::DbError(code == ENOSPC || code == EFBIG
                                              ? qv::db::ErrorKind::DiskFull
                                              : qv::db::ErrorKind::IO,
                                          QString::fromLocal8Bit(std::strerror(code)));
                }
                done += w;
            }
        }
        if (::fsync(out.handle()) != 0)
            throw qv::db::DbError(errno == ENOSPC || errno == EFBIG ? qv::db::ErrorKind::DiskFull
                                                                    : qv::db::ErrorKind::IO,
                                  QString::fromLocal8Bit(std::strerror(errno)));
        conn.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            conn.exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
        out.close();
        QFile::remove(target);
        throw;
    }
}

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
    return true;
}

QString CompUtilities::VerificaCopia(const QString& file, const qv::db::OpenOptions& options,
                                     bool versao) {
    try {
        auto c = qv::db::Connection::open(file, options);
        const QString check = c->scalar(QStringLiteral("PRAGMA integrity_check")).toString();
        if (check != QLatin1String("ok"))
            return QStringLiteral("the copy fails its integrity check: ") + check;
        if (versao &&
            c->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                                     "AND upper(name) = 'VERSAO'"))
                    .toInt() != 1)
            return QStringLiteral("the copy holds no VERSAO table");
        return {};
    } catch (const std::exception& e) {
        return QStringLiteral("the copy cannot be opened: ") + QString::fromUtf8(e.what());
    }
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

    auto tempFile = [](const char* what) {
        return QDir(qv::sys::Paths::tempDir())
            .filePath(QStringLiteral("QuarvelBackUp-%1.%2")
                          .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))
                          .arg(QLatin1String(what)));
    };
    RemoveOnExit snapshot{tempFile("snapshot")};
    QByteArray key;
    bool raw = false;
    DMData::ReadDatabaseKey(key, raw);
    qv::db::OpenOptions options;
    options.key = key;
    options.rawKey = raw;
    options.attachMemory = false;
    std::unique_ptr<qv::db::Connection> conn;
    try {
        conn = qv::db::Connection::open(source, options);
    } catch (const qv::db::DbError& e) {
        key.fill('\0');
        return fail(FalhaBackup::Banco,
                    QStringLiteral("cannot read %1: %2").arg(source, e.message()));
    }
    try {
        copiaConsistente(*conn, source, snapshot.path);
    } catch (const std::exception& e) {
        key.fill('\0');
        const auto* db = dynamic_cast<const qv::db::DbError*>(&e);
        FalhaBackup falha = db && db->kind() == qv::db::ErrorKind::DiskFull ? FalhaBackup::Disco
                                                                            : FalhaBackup::Gravacao;
        if (falha == FalhaBackup::Gravacao) {
            // The copy reports damage it met in the source as a plain error: the source is checked.
            try {
                if (conn->scalar(QStringLiteral("PRAGMA quick_check")).toString() !=
                    QLatin1String("ok"))
                    falha = FalhaBackup::Banco;
            } catch (const std::exception&) {
                falha = FalhaBackup::Banco;
            }
        }
        return fail(falha,
                    QStringLiteral("cannot copy %1: %2").arg(source, QString::fromUtf8(e.what())));
    }
    ZipForgeOverallProgress(50, FaseZip::Processo);

    // The copy must open with the key and pass the integrity check (a new database is copied
    // before its tables are made, so VERSAO is not asked for here); the archive written from it is
    // then read back whole (its CRC checked) and must hold exactly the copy's bytes before it takes
    // the place of an older archive of that name.
    const QString entry = QFileInfo(source).fileName();
    if (const QString why = VerificaCopia(snapshot.path, options, false); !why.isEmpty()) {
        key.fill('\0');
        options.key.fill('\0');
        // The copy holds the file's own bytes: damage it shows is the source's.
        FalhaBackup falha = FalhaBackup::Verificacao;
        try {
            if (conn->scalar(QStringLiteral("PRAGMA quick_check")).toString() !=
                QLatin1String("ok"))
                falha = FalhaBackup::Banco;
        } catch (const std::exception&) {
            falha = FalhaBackup::Banco;
        }
        return fail(falha, why);
    }
    conn->close();
    ZipForgeOverallProgress(70, FaseZip::Processo);
    auto verify = [&](const QString& written) -> QString {
        qv::archive::ZipReader reader(written);
        if (!reader.matches(entry, snapshot.path))
            return QStringLiteral("the archive does not read back as the checked copy: ") +
                   reader.errorString();
        return {};
    };
    qv::archive::ZipWriter zip(archive);
    zip.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // The pages are encrypted, so deflate only slows the copy down (and grows it): stored.
    zip.setCompressionLevel(0);
    const bool written = zip.addFile(entry, snapshot.path) && zip.commit(verify);
    key.fill('\0');
    options.key.fill('\0');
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
