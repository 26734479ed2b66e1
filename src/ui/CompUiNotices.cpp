// Shared notices, skins, the calculator and the hint line of the operations form.
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>

#include "platform/dialogs/DialogHost.h"
#include "ui/CalculatorDialog.h"
#include "ui/CompSettings.h"
#include "ui/CompUi.h"
#include "ui/CompUiPrivate.h"
#include "ui/OperationGate.h"
#include "ui/Translate.h"

using qv::ui::u8;

// ---- notices ----

void CompUi::MostraAviso(const char* name, const char* caption, const char* text) {
    // Every short notice below passes through here. Caption and text are UTF-8 literals translated
    // through CadastraLang, while the object name is passed as it is.
    MessageDlgArgs a;
    a.msg = CadastraLang(u8(text));
    a.kind = mtInformation;
    a.buttons = mbOKOnly;
    a.caption = CadastraLang(u8(caption));
    a.objectName = u8(name);
    MessageDlgTraduz(a);
}

// Each Msg* notice differs only in its object name, caption and text. All of them are information
// dialogs with a single OK button.
void CompUi::MsgNotRelat() {
    MostraAviso("MsgNotRelat", "Dados não encontrados!", "Dados não encontrados para o relatório.");
}
void CompUi::MsgNotList() {
    MostraAviso("MsgNotList", "Lista Vazia", "A lista esta vazia!");
}
void CompUi::MsgNotOcup() {
    MostraAviso("MsgNotOcup", "Apartamento Vazio",
                "Não é possível realizar esta operação porque o apartamento está vazio.");
}
// ConfigSkin also shows this notice when the BaixarSkins action is not available.
void CompUi::MsgNotItem() {
    MostraAviso("MsgNotItem", "Item inexistente",
                "Este recurso esta em desenvolvimento, estará disponível em atualizações futuras, "
                "verique atualizações no "
                "site oficial do produto.");
}
void CompUi::MsgNotPreench() {
    MostraAviso("MsgNotPreench", "Preenchimento insuficiente",
                "Preenchimento insuficiente dos campos detectado!");
}
void CompUi::MsgConcluido() {
    MostraAviso("MsgConcluido", "Operação Concluída!", "Operação concluída com sucesso!");
}

void CompUi::MSGNotFileExists(const QString& NomeArq) {
    MessageDlgArgs a;
    // Only the fixed parts are translated; the file name is inserted as given. Unlike MostraAviso,
    // no caption is set.
    a.msg = CadastraLang(u8("O arquivo ")) + NomeArq + CadastraLang(u8(" não existe!"));
    a.kind = mtInformation;
    a.buttons = mbOKOnly;
    a.objectName = QStringLiteral("MSGNotFileExists");
    MessageDlgTraduz(a);
}

// ---- skins ----

void CompUi::DesativaSkins() {
    auto& skin = SkinData;
    // Calls nest through d->skinOff. Only the first of several DesativaSkins calls clears the
    // style sheet, and only the matching last AtivaSkins restores it. Example: two disables and
    // one enable leave skinOff at 1 and the skin still off. ResgataCarregaLangListas runs on every
    // call, nested or not.
    if (++d->skinOff == 1 && skin.active && qApp) qApp->setStyleSheet(QString());
    ResgataCarregaLangListas(false);
}

void CompUi::AtivaSkins() {
    auto& skin = SkinData;
    // The skinOff > 0 test keeps an unmatched AtivaSkins from driving the count below zero.
    // skin.active and styleSheet are read at this moment, so a skin unloaded in the meantime is
    // not restored.
    if (d->skinOff > 0 && --d->skinOff == 0 && skin.active && qApp)
        qApp->setStyleSheet(skin.styleSheet);
    ResgataCarregaLangListas(true);
}

void CompUi::DescarregaSkin() {
    auto& skin = SkinData;
    const bool was = skin.active;
    // The record is reset first. The application style sheet is cleared only if a skin was active,
    // so a call with no skin loaded changes nothing visible.
    skin = {};
    if (was && qApp) qApp->setStyleSheet(QString());
}

bool CompUi::CarregaSkin(const QString& path) {
    // Fails with a warning when the application is not a QApplication or the file cannot be
    // opened; SkinData is then left as it was. On success the sheet is applied at once, even while
    // DesativaSkins holds skins off.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    QFile file(path);
    if (!app || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning("CarregaSkin: cannot read %s", qPrintable(path));
        return false;
    }
    SkinData.fileName = path;
    SkinData.styleSheet = QString::fromUtf8(file.readAll());
    SkinData.active = true;
    app->setStyleSheet(SkinData.styleSheet);
    return true;
}

void CompUi::ConfigSkin() {
    // Access is first decided by PassaGate, given the item name and a message. The user must then
    // confirm, and pick a SkinsOPC option, whose index is read from GBDItem1.
    if (!qv::part<qv::ui::OperationGate>().PassaGate(
            QStringLiteral("ConfiguracaoSkins"),
            u8("Acessou o ítem \"Skins\" no menu \"Configurações\" o usuário: ")))
        return;
    const QString title = CadastraLang(QCoreApplication::applicationName());
    if (MessageDlgTraduz(
            CadastraLang(
                u8("Atenção, este recurso permite mudar a aparência visual do programa ")) +
                QLatin1Char('\'') + title + QLatin1Char('\'') +
                CadastraLang(u8(" usando arquivos externos chamados Skins. Deseja continuar?")),
            mtConfirmation, mbYesNo) != mrYes)
        return;
    if (!GroupBoxDialog({.key = QStringLiteral("SkinsOPC"), .slot = 1, .initialIndex = 0})) return;
    auto& settings = qv::part<CompSettings>().RegIniCtrl;
    const QString config = QStringLiteral("Config");
    // Index 0 loads a chosen skin, 1 turns skins off, and 2 runs the download action. Any other
    // index does nothing.
    switch (GBDItem1) {
        case 0: {
            qv::dlg::FileRequest r;
            r.mode = qv::dlg::FileRequest::Mode::Open;
            r.objectName = QStringLiteral("AbrirSkinDialog");
            r.caption = CadastraLang(u8("Selecione o Skin"));
            r.filter = QStringLiteral("Skins (*.qss)");
            r.defaultSuffix = QStringLiteral("qss");
            r.directory = AbrirSkinDialogDir;
            const QStringList files = qv::dlg::host().chooseFiles(r);
            // Cancelling the file dialog returns with nothing changed. When several files come
            // back, only the first is used.
            if (files.isEmpty()) return;
            const QString file = files.first();
            if (!QFileInfo(file).isFile()) {
                MSGNotFileExists(file);
                return;
            }
            if (!CarregaSkin(file)) {
                MessageDlgTraduz(CadastraLang(u8("Não foi possível ler o arquivo ")) + file,
                                 mtError, mbOKOnly);
                return;
            }
            // The new skin is already applied while the user decides, with No as the default
            // button. Any result other than mrYes falls through to the deactivation case, which
            // unloads the skin and clears its settings.
            const int keep = MessageBoxTimer(
                {.message = CadastraLang(u8("Deseja manter as configurações de layout atuais?")),
                 .title = CadastraLang(u8("Confirme:")),
                 .kind = mtConfirmation,
                 .buttons = mbYesNo,
                 .seconds = 10,
                 .showProgressBar = true,
                 .defaultButton = mrNo});
            // The folder is remembered whether or not the skin is kept, so the next file dialog
            // opens there.
            AbrirSkinDialogDir = QFileInfo(file).absolutePath();
            if (keep == mrYes) {
                // Only a kept skin is written to the settings, as the Skin flag and the file's
                // path.
                settings.writeString(config, QStringLiteral("Skin"), QStringLiteral("Ativo"));
                settings.writeString(config, QStringLiteral("SkinPath"), file);
                return;
            }
            [[fallthrough]];  // not kept: as "Desativar Skin"
        }
        case 1:
            // Clears both settings, unloads whatever skin is loaded and confirms. This runs when
            // chosen directly and also after a new skin is not kept, so that path shows the
            // success message too.
            settings.writeString(config, QStringLiteral("Skin"), QString());
            settings.writeString(config, QStringLiteral("SkinPath"), QString());
            DescarregaSkin();
            MessageDlgTraduz(CadastraLang(u8("Desativação concluída com sucesso!")), mtInformation,
                             mbOKOnly);
            return;
        case 2:
            if (AcaoDisponivel(QStringLiteral("BaixarSkins")))
                ExecutaAcao(QStringLiteral("BaixarSkins"));
            else
                MsgNotItem();
            return;
        default:
            return;
    }
}

// ---- calculator ----

void CompUi::MenuUtilCalc() {
    Calculadora(0);
}

// Returns the edited value only when the dialog is accepted; any other result gives nullopt.
// MenuUtilCalc opens it at 0 and ignores the result.
std::optional<double> CompUi::Calculadora(double value, QWidget* parent) {
    qv::ui::CalculatorDialog dialog(value, parent);
    if (qv::dlg::host().exec(dialog) != QDialog::Accepted) return std::nullopt;
    return dialog.value();
}

// ---- hint line ----

void CompUi::SetBarraDicas(QStatusBar* bar, QLabel* panel) {
    // Both are held as QPointer, so a destroyed bar or panel reads as null.
    // ApplicationEventsShowHint then stops, or falls back to the bar.
    d->hintBar = bar;
    d->hintPanel = panel;
}

void CompUi::ApplicationEventsShowHint(const QString& hint) {
    if (!d->hintBar) return;  // no main window yet
    QString text = hint;
    // An empty hint shows the connected user's name instead, so moving onto a widget with no
    // tooltip brings that line back.
    if (text.isEmpty())
        text =
            CadastraLang(u8("Usuário conectado: ")) + qv::part<qv::ui::OperationGate>().UserName();
    // When a panel is set it takes the text; otherwise the status bar's temporary message is used.
    if (d->hintPanel)
        d->hintPanel->setText(text);
    else
        d->hintBar->showMessage(text);
}

namespace qv::ui {

bool HintFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    // Only enter and leave events of widgets are acted on. The filter never consumes an event, so
    // the widget still receives it.
    if ((t == QEvent::Enter || t == QEvent::Leave) && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // Entering shows the widget's hint; leaving shows the hint of the widget around it.
        QWidget* under = t == QEvent::Enter ? w : w->parentWidget();
        // Leaving a top-level widget, which has no parent, shows the user line.
        m_ui.ApplicationEventsShowHint(under ? under->toolTip() : QString());
    }
    return false;
}

}  // namespace qv::ui
