// File helpers of the operations form: the database file, copies, station files and folders.
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "data/DMData.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseFiles.h"
#include "platform/system/Paths.h"
#include "ui/CompSettings.h"
#include "ui/CompSystem.h"
#include "ui/CompUi.h"
#include "ui/MainWindowLink.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "utilities/CompUtilities.h"

using qv::ui::lang;

QString CompUtilities::ArquivoBancoDados() const {
    if (qv::hasPart<DMData>() && !qv::part<DMData>().ArqABS.isEmpty())
        return qv::part<DMData>().ArqABS;
    const QString dbPath = qv::part<CompSettings>().ConfigText(QStringLiteral("DBPath"));
    if (!dbPath.isEmpty() && QFileInfo(dbPath).isFile()) return dbPath;
    return qv::part<CompSystem>().AplicationDataPath() + CompSystem::DatabaseName +
           QStringLiteral(".ABS");
}

bool CompUtilities::CopiaArquivo(const QString& origem, const QString& destino) {
    // Nothing is written over a database file.
    if (!QFileInfo(origem).isFile() || qv::db::isDatabaseFile(destino)) return false;
    const QString pasta = QFileInfo(destino).absolutePath();
    if (!qv::sys::Paths::makePrivateDir(pasta)) return false;

    // QSaveFile: a temporary file beside the target, renamed over it on commit.
    QSaveFile out(destino);
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    qv::ui::MainWindowLink* link = qv::ui::mainWindowLink();
    int shown = -1;
    const auto progresso = [&](qint64 copied, qint64 total) {
        const int percent = int(copied * 100 / std::max<qint64>(total, 1));
        if (link && percent != shown) link->showProgress(shown = percent);
        return true;
    };
    bool whole = false;
    if (qv::db::isDatabaseFile(origem)) {
        // A database is copied through the engine under one read lock: one moment's image, and
        // no descriptor of ours on the file.
        try {
            const DMData::KeyedOptions chave;
            whole = qv::db::Connection::open(origem, chave)->copyFileTo(out, progresso);
        } catch (const std::exception& e) {
            qWarning("CopiaArquivo: %s", e.what());
        }
    } else {
        QFile in(origem);
        qint64 copied = 0;
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        for (qint64 n = in.open(QIODevice::ReadOnly) ? 0 : -1; n >= 0;) {
            n = in.read(buffer.data(), buffer.size());
            if (n <= 0 || out.write(buffer.constData(), n) != n) break;
            progresso(copied += n, in.size());
        }
        whole = in.isOpen() && copied == in.size() && out.flush() && ::fsync(out.handle()) == 0;
    }
    const bool ok = whole && out.commit();
    if (!ok) out.cancelWriting();
    if (link) link->showProgress(0);
    return ok;
}

QStringList CompUtilities::PastasInstalacao() const {
    const CompSettings& s = qv::part<CompSettings>();
    const QString dbPath = s.ConfigText(QStringLiteral("DBPath"));
    const QStringList candidatas{dbPath.isEmpty() ? QString() : QFileInfo(dbPath).absolutePath(),
                                 s.ConfigText(QStringLiteral("SoftPath")), qv::sys::Paths::exeDir(),
                                 qv::part<CompSystem>().AplicationDataPath()};
    QStringList pastas;
    for (const QString& c : candidatas) {
        if (c.isEmpty() || !QFileInfo(c).isDir()) continue;
        const QString limpa = QDir::cleanPath(QFileInfo(c).absoluteFilePath());
        if (!pastas.contains(limpa)) pastas << limpa;
    }
    return pastas;
}

void CompUtilities::ExcluiArquivoPastas(const QString& nome) {
    // A bare name only: nothing outside the four folders is ever reached.
    if (nome.isEmpty() || nome.contains(QLatin1Char('/')) || nome.contains(QLatin1Char('\\')) ||
        nome == QLatin1String(".") || nome == QLatin1String(".."))
        return;
    for (const QString& pasta : PastasInstalacao()) {
        const QFileInfo fi(QDir(pasta).filePath(nome));
        if (fi.isFile() || fi.isSymLink()) QFile::remove(fi.absoluteFilePath());
    }
}

bool CompUtilities::ExcluiPasta(QWidget* owner, const QString& pasta, bool pergunta) {
    (void)owner;
    const QFileInfo fi(pasta);
    if (!fi.exists() && !fi.isSymLink()) return true;
    if (fi.isSymLink()) return QFile::remove(fi.absoluteFilePath());
    if (!fi.isDir()) return false;
    const QString alvo = QDir::cleanPath(fi.canonicalFilePath());
    const QString dados =
        QDir::cleanPath(QFileInfo(qv::part<CompSystem>().AplicationDataPath()).canonicalFilePath());
    const bool acimaDosDados =
        alvo == dados || dados.startsWith(alvo + QLatin1Char('/')) || alvo == QLatin1String("/");
    if (alvo.isEmpty() || acimaDosDados || alvo == QDir::cleanPath(QDir::homePath())) return false;
    if (pergunta &&
        MessageDlgTraduz(lang(QStringLiteral("Deseja excluir a pasta ")) + QLatin1Char('\'') +
                             QDir::toNativeSeparators(alvo) + QLatin1Char('\'') +
                             lang(QStringLiteral(" com todo o seu conteúdo?")),
                         mtConfirmation, mbYesNo) != mrYes)
        return false;
    QDir(alvo).removeRecursively();
    return !QFileInfo::exists(alvo);
}

QString CompUtilities::VerificaBancoDados(const QString& caminho) {
    if (!caminho.isEmpty() && QFileInfo(caminho).isFile()) return caminho;
    qv::part<CompUi>().MSGNotFileExists(caminho);
    SelBDOPC(false);
    return qv::part<CompSettings>().ConfigText(QStringLiteral("DBPath"));
}
