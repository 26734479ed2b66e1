#include "shell/CompStart.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/DMData.h"
#include "platform/db/CipherKey.h"
#include "platform/system/Paths.h"
#include "platform/system/SingleInstance.h"
#include "shell/TComponentes.h"
#include "utilities/Help.h"
#include "utilities/Updates.h"

namespace {
const QString kConfig = QStringLiteral("Config");
}

CompStart::CompStart() = default;
CompStart::~CompStart() = default;

void CompStart::FormCreate() {
    TComponentes& c = Componentes();
    c.SuperOS = c.IsSuperOS();

    if (!ModoManutencao) ChavePreparada = DMData::PreparaChave();
    if (InicializaLangHook) InicializaLangHook();

    if (!ModoManutencao && c.ConfigText(QStringLiteral("CriaIcon")).isEmpty())
        qv::utilities::CriarAtalhoDeskTop();

    // One-time step counters of the settings: no step has anything to install or clean up here,
    // so each counter only moves past its threshold.
    if (c.ConfigInt(QStringLiteral("NewCBXDLL")) <= 3)
        c.WriteSetting(kConfig, QStringLiteral("NewCBXDLL"), QStringLiteral("4"));
    if (c.ConfigInt(QStringLiteral("NewLIBMail")) <= 2)
        c.WriteSetting(kConfig, QStringLiteral("NewLIBMail"), QStringLiteral("3"));
    // The certificate offer has nothing to offer: it counts as made.
    if (c.SuperOS && c.ConfigInt(QStringLiteral("NewCAPICOM")) <= 1)
        c.WriteSetting(kConfig, QStringLiteral("NewCAPICOM"), QStringLiteral("2"));

    if (!ModoManutencao) qv::utilities::ExcluirDownloadsExecute();

    if (c.ConfigText(QStringLiteral("SoftPath")).isEmpty())
        c.WriteSetting(kConfig, QStringLiteral("SoftPath"),
                       qv::sys::Paths::exeDir() + QLatin1Char('/'));

    c.SkinData.active = false;
    if (c.ConfigText(QStringLiteral("Skin")) == QLatin1String("Ativo")) {
        const QString path = c.ConfigText(QStringLiteral("SkinPath"));
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            c.AbrirSkinDialogDir = QFileInfo(path).absolutePath();
            c.CarregaSkin(path);
        } else {
            c.AbrirSkinDialogDir = qv::sys::Paths::exeDir();
        }
    }
}

bool CompStart::ExcluirArquivo(const QString& FileName, bool Sistema) {
    TComponentes& c = Componentes();
    const QString path = (Sistema ? c.GetSystemDir() : c.AplicationDataPath()) + FileName;
    if (!QFileInfo::exists(path)) return true;
    return QFile::remove(path);
}
