// The database file of the data module: its name, its key, finding, creating and opening it.
#include "data/DMData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>

#include "data/CompData.h"
#include "data/CompErrors.h"
#include "data/DMDataPrivate.h"
#include "data/DatabaseChoice.h"
#include "data/network/CompNetwork.h"
#include "platform/db/CipherKey.h"
#include "platform/db/DatabaseFiles.h"
#include "platform/db/DbError.h"
#include "platform/db/FileReplace.h"
#include "platform/settings/RegIniCtrl.h"
#include "platform/system/DeskLock.h"
#include "platform/system/Paths.h"
#include "platform/system/TestPoints.h"
#include "ui/CompSettings.h"
#include "ui/CompSystem.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"

using qv::db::DbError;
using qv::db::ErrorKind;
using qv::ui::lang;
using namespace qv::data::internal;  // Busy, logFailure, quoteIdent

namespace {

bool samePath(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

}  // namespace

void DMData::DataModuleCreate() {
    DefineNomeBanco();
    ConfigDB();
}

void DMData::DataModuleDestroy() {
    IBD.close();
}

void DMData::DefineNomeBanco() {
    // Every table and query is bound to IBD when it is built; only the name is set here.
    IBD.setObjectName(CompSystem::DatabaseName);
}

qv::sys::DeskLock& qv::data::internal::deskLock() {
    static qv::sys::DeskLock lock;
    return lock;
}

void DMData::ReadDatabaseKey(qv::db::Secret& key, bool& raw) {
    // The setting's text is held by the settings store as well, as the settings file holds it;
    // the password kept scrambled is made here, ours alone, and wiped.
    QString text = qv::part<CompSettings>().RegIniCtrl.readString(QStringLiteral("Config"),
                                                                  QStringLiteral("DBKey"));
    const bool kept = text.isEmpty();
    if (kept) text = qv::part<CompData>().CryptText(CompData::kCryptDBPassword);
    // x'<64 hex digits>': a raw key, its digits taken one by one into the secret.
    constexpr int kDigits = 64;
    raw =
        text.size() == kDigits + 3 && text.startsWith(QLatin1String("x'")) &&
        text.endsWith(QLatin1Char('\'')) &&
        std::all_of(text.cbegin() + 2, text.cend() - 1, [](QChar c) {
            const char16_t u = c.unicode();
            return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        });
    if (raw) {
        key = qv::db::Secret::make(kDigits, [&text](unsigned char* out) {
            for (int i = 0; i < kDigits; ++i)
                out[i] = static_cast<unsigned char>(text[2 + i].unicode());
            return true;
        });
    } else {
        QByteArray utf8 = text.toUtf8();
        key = qv::db::Secret(utf8);
        qv::db::wipeOwn(utf8);
    }
    if (kept) qv::db::wipeOwn(text);
}

std::unique_ptr<qv::db::KeyPrefetch> DMData::PreparaChave() {
    const qv::settings::IniFile ini(qv::part<CompSystem>().IniFileBase());
    if (!ini.exists()) return nullptr;
    const QString arquivo = ini.readString(QStringLiteral("SERVIDOR"), QStringLiteral("Servidor"));
    if (arquivo.isEmpty()) return nullptr;
    qv::db::Secret key;
    bool raw = false;
    ReadDatabaseKey(key, raw);
    if (raw) return nullptr;
    return std::make_unique<qv::db::KeyPrefetch>(arquivo, key);
}

DMData::KeyedOptions::KeyedOptions() {
    ReadDatabaseKey(key, rawKey);
    attachMemory = false;
}

void DMData::configureKey() {
    ReadDatabaseKey(m_key, m_rawKey);
    IBD.setKey(m_key, m_rawKey);
}

void DMData::allowNewFile(const QString& path) {
    m_novoPermitido =
        path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

namespace {

// How long a working file beside the database stays untouched before a start that shares the
// file with other workstations takes it for one a killed run left (its maker holds the file alone
// while it writes it, so this is only a second guard).
constexpr qint64 kIdadeSobra = 3600;

}  // namespace

void DMData::AbreBancoDados() {
    configureKey();
    CompErrors& errors = qv::part<CompErrors>();
    const QString dataDir = qv::part<CompSystem>().AplicationDataPath();
    const QString iniPath = qv::part<CompSystem>().IniFileBase();
    const QString padrao = dataDir + CompSystem::DatabaseName + QStringLiteral(".ABS");

    // An old station INI beside the executable is dropped unless it is the station INI itself.
    const QString oldIni =
        QDir(qv::sys::Paths::exeDir()).filePath(CompSystem::DatabaseName + QStringLiteral(".Ini"));
    if (QFileInfo(oldIni).isFile() && !samePath(oldIni, iniPath) && !QFile::remove(oldIni))
        qWarning("AbreBancoDados: cannot delete the old station file %s", qPrintable(oldIni));

    qv::settings::RegIniCtrl& reg = qv::part<CompSettings>().RegIniCtrl;
    qv::settings::IniFile ini(iniPath);
    const QString section = QStringLiteral("SERVIDOR");
    const QString dbPath = reg.readString(QStringLiteral("Config"), QStringLiteral("DBPath"));
    // A file is made only where nothing names one (the first start of a workstation) or where a
    // person chose to make one; a file the station file or the settings name is never made anew.
    bool novoPermitido = false;
    const bool temIni = ini.exists();
    if (temIni) {
        ArqABS = ini.readString(section, QStringLiteral("Servidor"));
        if (ini.readString(section, QStringLiteral("ID")).trimmed().isEmpty()) {
            ini.writeString(section, QStringLiteral("ID"), qv::sys::stationId());
            if (!ini.save()) qWarning("AbreBancoDados: %s", qPrintable(ini.errorString()));
        }
    } else if (ArqABS.isEmpty()) {
        ArqABS = dbPath;
        if (ArqABS.isEmpty()) {
            ArqABS = padrao;
            novoPermitido = true;
        }
    }
    if (!ArqABS.isEmpty() && !m_novoPermitido.isEmpty() &&
        QDir::cleanPath(QFileInfo(ArqABS).absoluteFilePath()) == m_novoPermitido)
        novoPermitido = true;
    IBD.setFileName(ArqABS);
    qv::db::nameDatabaseFile(ArqABS);

    // A file of zero bytes at this workstation's own place that it never opened (the settings
    // never named it) is what a first start killed before its first page left, in the versions
    // that made the file in place: made again. Anywhere else it is a damaged file.
    const QFileInfo arquivo(ArqABS);
    const bool inacabado = arquivo.isFile() && arquivo.size() == 0 && samePath(ArqABS, padrao) &&
                           (dbPath.isEmpty() || !samePath(dbPath, ArqABS));

    while (!QFileInfo(ArqABS).isFile() && !novoPermitido) {
        // Named, and not there: the share is not mounted, the folder is gone or cannot be read.
        // Nothing is made in its place; the station file and the settings stay as they are.
        const QString msg =
            lang(QStringLiteral("Atenção, o banco de dados ")) + QLatin1Char('\'') + ArqABS +
            QLatin1Char('\'') +
            lang(QStringLiteral(" não esta acessível, por favor, habilite o acesso a este arquivo! "
                                "Deseja configurar o acesso?"));
        const int resposta = MessageDlgTraduz({.msg = msg,
                                               .kind = mtInformation,
                                               .buttons = msgButtons({mbYes, mbNo, mbRetry}),
                                               .objectName = QStringLiteral("BancoInacessivel")});
        if (resposta == mrRetry) continue;  // reached again, once its folder is back
        // Yes: another file is chosen (or a new one named and confirmed) for this opening (kept
        // in Config/DBPath, no station file), and the opening starts again with it.
        if (resposta == mrYes && qv::hasPart<qv::data::DatabaseChoice>() &&
            qv::part<qv::data::DatabaseChoice>().SelBDOPC(false)) {
            ArqABS.clear();
            AbreBancoDados();
        }
        return;
    }
    if (ArqABS.isEmpty()) return;
    if (!QFileInfo(ArqABS).isFile() || inacabado) {
        if (!CriaArquivoNovo(ArqABS)) return;
    }
    // The station file names the file once it is there.
    if (!temIni) {
        ini.writeString(section, QStringLiteral("Servidor"), ArqABS);
        ini.writeString(section, QStringLiteral("ID"), qv::sys::stationId());
        if (!ini.save()) qWarning("AbreBancoDados: %s", qPrintable(ini.errorString()));
    }
    // An empty file is a damaged one, never a new hotel: nothing is created or copied over it.
    if (QFileInfo(ArqABS).size() == 0) {
        errors.BancoDanificado(ArqABS, false);
        return;
    }

    // Held while the program runs: a repair on any workstation finds this one by it.
    if (!TomaTravaBanco(ArqABS)) return;
    const auto solta = [] { deskLock().release(); };
    RemoveSobras(ArqABS);

    // A data folder without a backup gets its first one once the desk is up, off the main thread
    // (the start's check, CompNetwork): no start waits for it.
    if (dbPath != ArqABS)
        reg.writeString(QStringLiteral("Config"), QStringLiteral("DBPath"), ArqABS);

    try {
        IBD.open(false);
    } catch (const DbError& e) {
        solta();
        // Another workstation in the middle of a long write: the opening is tried again.
        if (e.kind() == ErrorKind::Busy) throw;
        if (e.kind() == ErrorKind::WrongKey)
            errors.DecryptError();
        else if (e.kind() == ErrorKind::Corrupt || e.kind() == ErrorKind::EmptyFile)
            errors.BancoDanificado(
                ArqABS, e.kind() == ErrorKind::Corrupt);  // the user decides on the repair
        else
            errors.ApplicationEventsException(asQObject(), e);
        return;
    } catch (const std::exception& e) {
        solta();
        errors.ApplicationEventsException(asQObject(), e);
        return;
    }
    ProvaGravacao();
    if (!IBD.connected()) solta();
}

void DMData::RemoveSobras(const QString& path) {
    if (qv::db::leftoverWorkingFiles(path).isEmpty()) return;
    // Alone on the file, whatever is there is left over; with others on it, what has not changed
    // for a while.
    qv::sys::DeskLock& lock = deskLock();
    const bool sozinho = lock.tryExclusive(path);
    const QStringList removidas =
        qv::db::removeLeftoverWorkingFiles(path, lock, sozinho ? 0 : kIdadeSobra);
    if (sozinho) lock.backToShared();
    for (const QString& f : removidas)
        qWarning("AbreBancoDados: removed %s, left by a run that ended before its work did",
                 qPrintable(f));
}

bool DMData::CriaArquivoNovo(const QString& path) {
    // Made alone (whoever would open it waits), under a working name, its tables created in one
    // transaction and checked, then given its name while no file has it: the path never holds a
    // file less than whole.
    qv::sys::DeskLock& lock = deskLock();
    if (!TomaTravaBanco(path)) return false;
    bool sozinho = false;
    for (int tentativa = 0; !(sozinho = lock.tryExclusive(path)) && tentativa < 60; ++tentativa)
        QThread::msleep(50);
    struct Compartilhada {
        qv::sys::DeskLock& lock;
        ~Compartilhada() { lock.backToShared(); }
    } compartilhada{lock};
    if (!sozinho) {
        MessageDlgTraduz(lang(QStringLiteral("O banco de dados ")) + QLatin1Char('\'') + path +
                             QLatin1Char('\'') +
                             lang(QStringLiteral(" está sendo restaurado, reparado ou movido por "
                                                 "outro programa neste momento, tente novamente "
                                                 "em alguns instantes.")),
                         mtInformation, mbOKOnly);
        lock.release();
        return false;
    }
    const QFileInfo existente(path);
    if (existente.isFile() && existente.size() > 0) return true;  // made meanwhile elsewhere
    qv::db::removeLeftoverWorkingFiles(path, lock, 0);
    if (existente.isFile() && !QFile::remove(path)) {  // the unfinished one of an earlier version
        MessageDlgTraduz(avisoPastaSemGravacao(), mtInformation, mbOKOnly);
        lock.release();
        return false;
    }
    const QString novo = qv::db::workingFile(path, qv::db::WorkingFile::New);
    auto descarta = [&] {
        IBD.close();
        IBD.setFileName(path);
        QFile::remove(novo + QStringLiteral("-journal"));
        QFile::remove(novo);
    };
    try {
        IBD.setFileName(novo);
        IBD.open(true);
        qv::sys::testPoint("create: file made");
        runCreationAndUpgrade({}, true);
        qv::sys::testPoint("create: tables made");
        IBD.close();
    } catch (...) {
        descarta();
        lock.release();
        throw;  // an error of the creation script reaches the caller
    }
    IBD.setFileName(path);
    qv::db::Replacement how;
    how.open.key = m_key;
    how.open.rawKey = m_rawKey;
    how.requiredTable = QStringLiteral("VERSAO");
    // The path taken only if still free at that instant: a file put there meanwhile (moved in,
    // made by another program) is kept, and opened.
    how.onlyIfFree = true;
    const qv::db::Replaced feito = qv::db::replaceDatabaseFile(path, novo, how, lock);
    if (!feito.done) {
        qWarning("AbreBancoDados: the new file %s was not put in place: %s", qPrintable(path),
                 qPrintable(feito.error));
        descarta();
        if (!QFileInfo(path).isFile()) {
            MessageDlgTraduz(avisoPastaSemGravacao(), mtInformation, mbOKOnly);
            lock.release();
            return false;
        }
        return true;  // a file came meanwhile: that one is opened
    }
    m_arquivoCriado = true;
    m_novoPermitido.clear();
    return true;
}

bool DMData::TomaTravaBanco(const QString& path) {
    qv::sys::DeskLock& lock = deskLock();
    // A restore, a repair or a move elsewhere holds the file alone for moments: a start waits
    // for it a little.
    for (int tentativa = 0;; ++tentativa) {
        if (lock.holdShared(path)) return true;
        if (!lock.busy() || tentativa >= 60) break;
        QThread::msleep(50);
    }
    qWarning("AbreBancoDados: cannot hold the lock %s",
             qPrintable(qv::sys::DeskLock::lockPath(path)));
    MessageDlgTraduz(lock.busy() ? lang(QStringLiteral("O banco de dados ")) + QLatin1Char('\'') +
                                       path + QLatin1Char('\'') +
                                       lang(QStringLiteral(
                                           " está sendo restaurado, reparado ou movido por outro "
                                           "programa neste momento, tente novamente em alguns "
                                           "instantes."))
                                 : avisoPastaSemGravacao(),
                     mtInformation, mbOKOnly);
    return false;
}

QString DMData::avisoPastaSemGravacao() const {
    return lang(QStringLiteral("Não é possível gravar na pasta do banco de dados ")) +
           QLatin1Char('\'') + QDir::toNativeSeparators(QFileInfo(ArqABS).absolutePath()) +
           QLatin1Char('\'') +
           lang(QStringLiteral(", o programa precisa criar nela o arquivo de controle das "
                               "gravações; verifique a permissão de gravação da pasta!"));
}

void DMData::ProvaGravacao() {
    // A write that changes nothing, rolled back: it needs the journal beside the file, so a
    // folder or a file that cannot be written is found now rather than at the first save. (A
    // pragma takes no bound value; the number written is the file's own.)
    QString aviso;
    try {
        qv::db::Connection& c = IBD.connection();
        qv::db::Transaction t(c);
        c.exec(QStringLiteral("PRAGMA user_version = %1")
                   .arg(c.scalar(QStringLiteral("PRAGMA user_version")).toLongLong()));
        t.rollback();
        return;
    } catch (const DbError& e) {
        logFailure(QStringLiteral("AbreBancoDados"), e, QStringLiteral("write probe"));
        switch (e.kind()) {
            case ErrorKind::Busy:
                // Another workstation holds the file in a long write: the opening waits for it
                // (ConfigDB), so that the start does not go on into writes that would fail.
                throw;
            case ErrorKind::ReadOnly:
            case ErrorKind::DiskFull:
                aviso = errorMessageFor(e);
                break;
            default:
                aviso = avisoPastaSemGravacao();
                break;
        }
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("AbreBancoDados"), e, QStringLiteral("write probe"));
        return;
    }
    // Nothing can be saved: the database is not used.
    IBD.close();
    MessageDlgTraduz(aviso, mtInformation, mbOKOnly);
}
