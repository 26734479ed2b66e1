#include "platform/dialogs/DialogHost.h"

#include <QDir>

#include "platform/db/DatabaseFiles.h"
#include "platform/widgets/WidgetTexts.h"

namespace qv::dlg {
namespace {
std::unique_ptr<DialogHost>& current() {
    static std::unique_ptr<DialogHost> h;
    return h;
}
}  // namespace

DialogHost& host() {
    auto& h = current();
    if (!h) h = std::make_unique<QtDialogHost>();
    return *h;
}

std::unique_ptr<DialogHost> setHost(std::unique_ptr<DialogHost> host) {
    std::swap(current(), host);
    return host;
}

QStringList DialogHost::chooseFiles(const FileRequest& request) {
    const QStringList files = pickFiles(request);
    if (request.databaseFile || request.mode == FileRequest::Mode::Folder) return files;
    for (const QString& file : files) {
        if (!qv::db::isDatabaseFile(file)) continue;
        using qv::widgets::translated;
        MessageRequest m;
        m.objectName = QStringLiteral("ArquivoDoBancoDeDados");
        m.caption = translated(QStringLiteral("Atenção"));
        m.text = translated(QStringLiteral("O arquivo ")) + QLatin1Char('\'') +
                 QDir::toNativeSeparators(file) + QLatin1Char('\'') +
                 translated(QStringLiteral(" é o banco de dados do programa ou um dos seus "
                                           "arquivos de controle e não pode ser usado aqui, "
                                           "escolha outro arquivo."));
        m.icon = Icon::Warning;
        m.buttons = {{Ok, translated(QStringLiteral("&OK"))}};
        m.defaultResult = Ok;
        m.escapeResult = Ok;
        message(m);
        return {};
    }
    return files;
}

UnexpectedDialog::UnexpectedDialog(const QString& what) : std::runtime_error(what.toStdString()) {}

}  // namespace qv::dlg
