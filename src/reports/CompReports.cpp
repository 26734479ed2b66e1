// The operations form's reports: printing a document or opening its designer, the layout files
// and the Layouts menu, and the print settings.
#include "reports/CompReports.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QPrinter>

#include "data/DMData.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/report/Designer.h"
#include "platform/report/LayoutFile.h"
#include "platform/report/Output.h"
#include "platform/report/PreviewDialog.h"
#include "platform/system/Paths.h"
#include "reports/CompReportsPrivate.h"
#include "reports/DMReports.h"
#include "reports/Reports.h"
#include "ui/CompSettings.h"
#include "ui/CompSystem.h"
#include "ui/CompUi.h"
#include "ui/OperationGate.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "windows/search/CompSearch.h"

using qv::ui::lang;

namespace {

// Compares by absolute path, so a relative name is resolved against the process's current folder
// before the comparison; an empty name on either side never matches, not even another empty name.
bool mesmoArquivo(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// Reads the CFPath key in the document's own section, the one DocClose writes; a document whose
// default was never chosen gets an empty string, which PreparaDoc and DocPersonalClick treat as
// having no personalised layout.
QString cfPath(const QString& doc) {
    return qv::part<CompSettings>().RegIniCtrl.readString(doc, QStringLiteral("CFPath"));
}

}  // namespace

// Each hook is installed only when its part is present, so the reports can be built without the UI
// or the search windows; the lambdas capture this, so they stay valid only while this part lives.
CompReports::CompReports() : Part(this), d(std::make_unique<State>()) {
    // What the windows below the reports run by name: the closings list's "Relatórios".
    if (qv::hasPart<CompUi>())
        qv::part<CompUi>().RegistraAcao(QStringLiteral("BuscFechEntrUserButton2Click"),
                                        [this] { BuscFechEntrUserButton2Click(); });
    // The period asked before the closings' simple lookup.
    if (qv::hasPart<CompSearch>())
        qv::part<CompSearch>().DialogoPeriodo = [this] { return DateTimeDialog(); };
    // The lists the lookups' and search windows' buttons run by name.
    RegistraListas();
}

// The destructor is defaulted here, where State is a complete type, because std::unique_ptr<State>
// needs the complete type at the point it is destroyed.
CompReports::~CompReports() = default;

// The trailing slash lets ArquivoNormal append the document name directly; for example, document
// "Nota" gives Docs/Nota.dft under the application data path.
QString CompReports::DocsFolder() const {
    return qv::part<CompSystem>().AplicationDataPath() + QStringLiteral("Docs/");
}

QString CompReports::ArquivoNormal(const QString& doc) const {
    return DocsFolder() + doc + QStringLiteral(".dft");
}

// One fixed path is shared by every report, so each PDF print goes to the same Report.pdf.
QString CompReports::ArquivoPDF() const {
    return qv::part<CompSystem>().AplicationDataPath() + QStringLiteral("Report.pdf");
}

// Takes only the folder of the settings file and places QuarvelPrt.ini beside it.
QString CompReports::ArquivoConfigDesigner() const {
    return QFileInfo(qv::sys::Paths::settingsFile()).absolutePath() +
           QStringLiteral("/QuarvelPrt.ini");
}

// ---------------------------------------------------------------- LoadDoc

void CompReports::PreparaDoc(const QString& report) {
    // A report name with no document makes the whole preparation a no-op.
    TListReport::Documento* doc = qv::part<TListReport>().Doc(report);
    if (!doc) return;
    const QString folder = DocsFolder();
    const QString file = ArquivoNormal(report);
    // The folder is created when missing, and its existence is checked again below, so a folder
    // that could not be made just skips writing the normal file.
    if (!QDir(folder).exists()) qv::sys::Paths::makePrivateDir(folder);
    // The normal layout is written once, from what the report holds, and never again.
    if (QDir(folder).exists() && !QFileInfo::exists(file)) {
        // The document's file name points at the normal file only in the run that writes it; later
        // runs keep whatever name the document already had.
        doc->fileName = file;
        qv::report::saveLayout(doc->layout, file);
    }
    const QString p = cfPath(report);
    // The personalised path must be set, must differ by string from the normal file and must exist
    // on disk; if it is equal to the normal file, the layout already held is used as is.
    if (!p.isEmpty() && p != file && QFileInfo::exists(p)) {
        DMData& dm = qv::part<DMData>();
        qv::report::LoadOptions options;
        // With no database connection the load options keep their defaults; when connected, the
        // views are checked against the report's view policy.
        if (dm.IBD.connected())
            options = qv::report::checkedViews(
                dm.IBD, qv::part<TListReport>().RenderOptionsOf(report).viewPolicy);
        options.document = report;
        // A file that cannot be read is named in a message; the layout held prints.
        if (qv::report::loadLayoutInto(doc->layout, p, options)) doc->fileName = p;
    }
}

// The flag is cleared on every call, so DocClose asks about a default only for changes made in
// this designer session.
void CompReports::LoadDoc(const QString& designer, bool preview) {
    LayoutAlterado = false;
    TListReport& lr = qv::part<TListReport>();
    TListReport::Documento* doc = lr.DocDoDesigner(designer);
    if (!doc) return;
    DocName = QString::fromLatin1(doc->info->report);
    PreparaDoc(DocName);
    // Printing skips the designer entirely, including the clean-state snapshot below.
    if (!preview) {
        Imprime(DocName);
        return;
    }
    // The pipelines are filled before Hooks receives their address, and they stay alive on this
    // stack frame for the whole modal designer run.
    qv::report::PipelineSet pipes;
    lr.Pipelines(DocName, pipes);
    // The layout and file name as they were on entry become the clean state; Limpo replaces this
    // snapshot each time a file is opened or saved in the designer.
    d->limpa = doc->layout;
    d->arquivoLimpo = doc->fileName;
    qv::report::Designer window(doc->layout, doc->fileName, lr.Hooks(DocName, &pipes));
    qv::dlg::host().exec(window);
    // The report keeps what the designer left: the layout opened or saved last.
    if (window.modified()) {
        doc->layout = d->limpa;
        doc->fileName = d->arquivoLimpo;
    } else {
        doc->layout = window.layout();
        doc->fileName = window.fileName();
    }
}

// Gera may throw ReportError; the error is shown, and Envia is never reached, so nothing is sent
// to any device.
void CompReports::Imprime(const QString& report) {
    qv::report::Document doc;
    try {
        doc = qv::part<TListReport>().Gera(report);
    } catch (const qv::report::ReportError& e) {
        // A query of the layout stopped or refused: nothing printed, nothing written.
        MessageDlgTraduz(e.message(), mtError, mbOKOnly);
        return;
    }
    Envia(doc);
}

void CompReports::Envia(const qv::report::Document& doc) {
    QPrinter* printer = DefaultPrinter;
    // The print setting picks the device: 1 prints through the printer dialog, 2 writes the PDF
    // file, and any other value, including 0 or a missing setting, opens the preview.
    switch (qv::part<CompSettings>().ConfigInt(QStringLiteral("ConfigImp"))) {
        case 1:
            qv::report::printWithDialog(doc, printer);
            break;
        case 2:
            qv::report::writePdf(doc, ArquivoPDF(), true);
            // Where the file is, should no reader open it: a passing notice, nothing to answer.
            qv::dlg::host().notice(qv::ui::lang(QStringLiteral("O relatório foi gravado em:")),
                                   QDir::toNativeSeparators(ArquivoPDF()));
            break;
        default: {
            qv::report::PreviewDialog window(doc);
            // The printer pointer is captured by value, so the preview prints to whatever
            // DefaultPrinter was when the preview opened; a null pointer means the system's
            // default printer.
            window.onPrint = [printer](const qv::report::Document& shown) {
                qv::report::printWithDialog(shown, printer);
            };
            qv::dlg::host().exec(window);
            break;
        }
    }
}

// ---------------------------------------------------------------- the designer's files

void CompReports::MarcaLayout(qv::report::Designer& designer) {
    // The two Layouts menu actions are found by object name; if the designer has no menu bar or
    // either action is missing, nothing is marked.
    QMenuBar* bar = designer.menuBar();
    auto* normal = bar ? bar->findChild<QAction*>(QStringLiteral("DocNormal")) : nullptr;
    auto* personal = bar ? bar->findChild<QAction*>(QStringLiteral("DocPersonal")) : nullptr;
    if (!normal || !personal) return;
    const QString file = designer.fileName();
    // An empty or relative file name counts as the normal layout; for example, an empty name is
    // not absolute, so "DocNormal" gets checked.
    const bool proprio =
        QFileInfo(file).isAbsolute() && !mesmoArquivo(file, ArquivoNormal(DocName));
    (proprio ? personal : normal)->setChecked(true);
}

// Records what the designer holds now as the clean state that LoadDoc falls back to, then updates
// the menu marks to match.
void CompReports::Limpo(qv::report::Designer& designer) {
    d->limpa = designer.layout();
    d->arquivoLimpo = designer.fileName();
    MarcaLayout(designer);
}

// Nothing is asked unless a layout was opened, saved or switched in this session; answering Yes
// stores the designer's current file as CFPath, which PreparaDoc loads the next time this document
// prints.
void CompReports::DocClose(qv::report::Designer& designer) {
    if (!LayoutAlterado) return;
    if (MessageDlgTraduz(lang("Você deseja definir o formato atual deste layout como padrão para "
                              "este documento?"),
                         mtInformation, mbYesNo) != mrYes)
        return;
    qv::part<CompSettings>().WriteSetting(DocName, QStringLiteral("CFPath"), designer.fileName());
}

void CompReports::OpenDoc(qv::report::Designer& designer) {
    qv::dlg::FileRequest req;
    req.mode = qv::dlg::FileRequest::Mode::Open;
    req.objectName = QStringLiteral("DesignerOpenFile");
    req.caption = lang("Abrir layout");
    req.directory = DocsFolder();
    req.filter = lang("Layouts (*.dft)");
    // A cancelled dialog returns an empty list, and a failed open leaves the flag and the clean
    // state unchanged.
    const QStringList files = qv::dlg::host().chooseFiles(req);
    if (!files.isEmpty() && designer.openFile(files.first())) {
        LayoutAlterado = true;
        Limpo(designer);
    }
    // The marks are set again in every case, so after a cancel or a failure the menu still matches
    // the file the designer holds.
    MarcaLayout(designer);
}

void CompReports::SaveDoc(qv::report::Designer& designer, bool saveAs) {
    const QString normal = ArquivoNormal(DocName);
    QString file = designer.fileName();
    // The normal layout is never written over, nor is a file without a folder.
    if (saveAs || file.isEmpty() || !QFileInfo(file).isAbsolute() || mesmoArquivo(file, normal)) {
        qv::dlg::FileRequest req;
        req.mode = qv::dlg::FileRequest::Mode::Save;
        req.objectName = QStringLiteral("DesignerSaveFile");
        req.caption = lang("Salvar layout como");
        req.directory = DocsFolder();
        // The suggested name replaces the normal or relative name with the document name plus
        // "Personalizado.dft"; for example, "Nota" gives "NotaPersonalizado.dft". Otherwise the
        // current base name is kept.
        req.fileName = mesmoArquivo(file, normal) || !QFileInfo(file).isAbsolute()
                           ? DocName + QStringLiteral("Personalizado.dft")
                           : QFileInfo(file).fileName();
        req.filter = lang("Layouts (*.dft)");
        req.defaultSuffix = QStringLiteral("dft");
        const QStringList files = qv::dlg::host().chooseFiles(req);
        if (files.isEmpty()) return;
        file = files.first();
        // A chosen name without a suffix gets ".dft", and a relative name is placed under
        // DocsFolder, before the check against the normal file runs.
        if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".dft");
        if (!QFileInfo(file).isAbsolute()) file = DocsFolder() + file;
        // The check is repeated on the chosen name, so picking the normal file in the dialog is
        // refused and nothing is written.
        if (mesmoArquivo(file, normal)) {
            MessageDlgTraduz(lang("O layout normal deste documento não pode ser substituído. "
                                  "Salve o layout com outro nome."),
                             mtInformation, mbOKOnly);
            return;
        }
    }
    // A failed save leaves the name, the flag and the clean state as they were.
    if (!designer.saveTo(file)) return;
    // Once the file name is set, later plain saves go straight to this file without asking again.
    designer.setFileName(file);
    LayoutAlterado = true;
    Limpo(designer);
}

// Three cases: the normal file is missing, the designer holds another file and the normal file is
// opened, or the normal file is already open; the last check compares file-name strings, not
// resolved paths.
void CompReports::DocNormalClick(qv::report::Designer& designer) {
    const QString file = ArquivoNormal(DocName);
    if (!QFileInfo::exists(file)) {
        MessageDlgTraduz(lang("O arquivo ") + QLatin1Char('\'') + file + QLatin1Char('\'') +
                             lang(" não foi encontrado!"),
                         mtInformation, mbOKOnly);
    } else if (designer.fileName() != file) {
        if (designer.openFile(file)) {
            LayoutAlterado = true;
            Limpo(designer);
        }
    } else {
        MessageDlgTraduz(lang("O layout normal já está aberto!"), mtInformation, mbOKOnly);
    }
    MarcaLayout(designer);
}

void CompReports::DocPersonalClick(qv::report::Designer& designer) {
    const QString p = cfPath(DocName);
    // The stored default opens directly only when it exists and is not already open; in any other
    // case the file dialog is shown instead.
    if (!p.isEmpty() && QFileInfo::exists(p) && designer.fileName() != p) {
        // The default personalised layout: already the document's default, nothing to ask.
        if (designer.openFile(p)) Limpo(designer);
        MarcaLayout(designer);
        return;
    }
    OpenDoc(designer);
}

// ---------------------------------------------------------------- print settings

void CompReports::PrintConfigExecute() {
    // The checks run in order: the logoff test, then the user's right to the ConfigImp item
    // (refused users are notified), then the access log line, then the dialog.
    auto& gate = qv::part<qv::ui::OperationGate>();
    if (!gate.TestLogoff()) return;
    if (!gate.MenuItemEnabled(QStringLiteral("ConfigImp"))) {
        gate.UserNotAut(QStringLiteral("ConfigImp"));
        return;
    }
    gate.UserLog(QStringLiteral("Acessou o ítem \"Configuração de Impressão\" no menu "
                                "\"Configuração\" o usuário: ") +
                     gate.UserLogin() + QStringLiteral(" nome: ") + gate.UserName(),
                 0);
    CompUi& ui = qv::part<CompUi>();
    // A stored value outside 0..2 starts the dialog on its first line.
    const int atual = qv::part<CompSettings>().ConfigInt(QStringLiteral("ConfigImp"));
    if (!ui.GroupBoxDialog({.key = QStringLiteral("ConfigImpOPC"),
                            .slot = 1,
                            .initialIndex = atual >= 0 && atual <= 2 ? atual : 0}))
        return;
    // The chosen line is stored as "1" or "2", and anything else as "0", in the Config section;
    // Envia treats 0 as preview.
    const int i = ui.GBDItem1;
    qv::part<CompSettings>().WriteSetting(QStringLiteral("Config"), QStringLiteral("ConfigImp"),
                                          i == 1   ? QStringLiteral("1")
                                          : i == 2 ? QStringLiteral("2")
                                                   : QStringLiteral("0"));
}
