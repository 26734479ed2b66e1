#include "utilities/Help.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/system/Launcher.h"
#include "platform/system/Part.h"
#include "platform/system/Paths.h"
#include "ui/CompSettings.h"
#include "ui/CompUi.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "utilities/HelpResources.h"
#include "utilities/WebServices.h"

namespace qv::utilities {
namespace {

// The owner, group and other bits (the "user" bits repeat the owner's for this process).
constexpr QFileDevice::Permissions kModeBits = QFileDevice::Permissions::fromInt(0x7077);

// A file that already holds these bytes with this mode is left as it is: no write, no sync.
bool alreadyWritten(const QString& path, const QByteArray& bytes, QFileDevice::Permissions mode) {
    QFile f(path);
    if (f.size() != bytes.size() || (f.permissions() & kModeBits) != mode) return false;
    return f.open(QIODevice::ReadOnly) && f.readAll() == bytes;
}

bool writePrivate(const QString& path, const QByteArray& bytes, QFileDevice::Permissions mode) {
    if (!qv::sys::Paths::makePrivateDir(QFileInfo(path).absolutePath())) return false;
    if (alreadyWritten(path, bytes, mode)) return true;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(bytes);
    if (!f.commit()) return false;
    return QFile::setPermissions(path, mode);
}

constexpr auto kOwnerRw = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

}  // namespace

QString pastaAjuda() {
    return qv::sys::Paths::dataDir() + QStringLiteral("/help");
}

bool CriarAjuda() {
    const bool pt = writePrivate(pastaAjuda() + QStringLiteral("/pt/index.html"),
                                 resources::helpPortuguese(), kOwnerRw);
    const bool en = writePrivate(pastaAjuda() + QStringLiteral("/en/index.html"),
                                 resources::helpEnglish(), kOwnerRw);
    return pt && en;
}

void ConteudoAjudaExecute() {
    const bool base =
        qv::hasPart<CompUi>() && qv::part<CompUi>().LangPadrao == qv::part<CompUi>().Langpt;
    const QString web = PaginaAjuda();
    if (!base && !web.isEmpty()) {
        AbreLink(web + QStringLiteral("/Langs/Quarvel/"), true);
        return;
    }
    const QString index =
        pastaAjuda() + (base ? QStringLiteral("/pt/index.html") : QStringLiteral("/en/index.html"));
    const QString shown = QDir::toNativeSeparators(index);
    if (!QFileInfo::exists(index)) CriarAjuda();
    if (!QFileInfo::exists(index)) {
        MessageDlgTraduz(
            qv::ui::lang("A ajuda \"%1\" não pôde ser aberta: o arquivo não pôde ser gravado.")
                .arg(shown),
            mtWarning, mbOKOnly);
        return;
    }
    // No program for it is told also when the desktop's opener finds that out after the hand-over.
    const auto noProgram = [shown] {
        MessageDlgTraduz(qv::ui::lang("A ajuda \"%1\" não pôde ser aberta: nenhum navegador deste "
                                      "computador abriu o arquivo.")
                             .arg(shown),
                         mtWarning, mbOKOnly);
    };
    if (!qv::sys::launcher().openFileWatched(index, noProgram)) noProgram();
}

bool CriarAtalhoDeskTop(const QString& desktopFolder) {
    QString folder = desktopFolder;
    if (folder.isEmpty()) folder = qv::sys::Paths::desktopDir();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        qWarning("No desktop folder for the shortcut: \"%s\"", qPrintable(folder));
        return false;
    }
    const QString exe = qv::sys::Paths::exeDir() + QLatin1Char('/') + qv::sys::Paths::exeName();
    QString quoted = exe;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""));
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Quarvel\nExec=\"" +
                             quoted.toUtf8() + "\"\nPath=" + qv::sys::Paths::exeDir().toUtf8() +
                             "\nIcon=quarvel\nTerminal=false\nCategories=Office;Finance;\n";
    const bool ok =
        writePrivate(folder + QStringLiteral("/quarvel.desktop"), entry,
                     kOwnerRw | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                         QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    if (!ok) qWarning("The desktop shortcut could not be made in %s", qPrintable(folder));
    if (ok && qv::hasPart<CompSettings>())
        qv::part<CompSettings>().WriteSetting(QStringLiteral("Config"), QStringLiteral("CriaIcon"),
                                              qv::ui::u8("Não"));
    return ok;
}

}  // namespace qv::utilities
