// Check-out of the operations form: the command, the window "Fechamento de Hospedagem" with its
// closing question, the totals of an abandoned closing stored back, and the docking of the
// stay windows' combos and "+" buttons.
#include <QApplication>
#include <QBoxLayout>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollArea>
#include <QToolButton>
#include <functional>

#include "data/DMData.h"
#include "frontdesk/CompFrontDesk.h"
#include "frontdesk/DMFrontDesk.h"
#include "frontdesk/DeskParts.h"
#include "frontdesk/stays/RoomState.h"
#include "frontdesk/stays/StayLedger.h"
#include "frontdesk/windows/StayWindows.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/OpenScope.h"
#include "platform/system/Clock.h"
#include "reports/CompReports.h"
#include "ui/CompUi.h"
#include "ui/MenuImages.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "windows/records/CompRecords.h"
#include "windows/records/RecordEditors.h"
#include "windows/records/RecordSpecs.h"
#include "windows/records/RecordView.h"

using qv::db::Dataset;
using qv::ui::lang;
using namespace qv::frontdesk;
using qv::frontdesk::internal::desk;
using qv::frontdesk::internal::dm;
using qv::frontdesk::internal::records;
using qv::frontdesk::internal::text;
using namespace qv::records;

namespace {

// Builds the spec of the window "EditRegFechEntr" over "DsTBFechEntr". The window's close goes
// through the spec's onClose, set below. Its "Tipo de Cálculo" list pairs each label with the
// stored value at the same position, so choosing "Por Horas" writes "2" into ENT_TIPOCALCULO and a
// stored "0" shows as "Diária Comum".
RecordViewSpec closingWindow() {
    RecordViewSpec s = janela(
        "EditRegFechEntr", "Fechamento de Hospedagem", "DsTBFechEntr",
        {RO(F("Apartamento", "Apartamento")),
         RO(Combo(F("Hospede", "Hóspede"), "LookupComboHosp3")),
         NL(RO(F("ENT_DATAENTRADA", "Data/Entrada"))),
         RO(F("ENT_HORAENTRADA", "Hora/Entrada")),
         NL(RO(F("ENT_CODPACOTE", "Código"))),
         NL(F("ENT_DATASAIDA", "Data/Saída")),
         F("ENT_HORASAIDA", "Hora/Saída"),
         F("ENT_QTDPAGANTES", "Pagantes"),
         RO(F("ENT_QTDNORMAL", "Limite")),
         NL(Lent(F("ENT_TOTALLIGACAO", "Total/Ligações"), "EditValor32")),
         Lent(F("ENT_TOTALBAR", "Total/Consumo"), "EditValor31"),
         NL(RO(Money(F("ENT_VLREXTRA", "Valor Extra")))),
         RO(F("ENT_QTDEXTRA", "Qtd.")),
         RO(Money(F("ENT_TOTALEXTRAS", "Total Extras"))),
         NL(Money(F("ENT_VALORDIARIA", "Valor da Diária"))),
         RO(F("ENT_QTDDIARIA", "Qtd.")),
         RO(Money(F("ENT_TOTALDIARIA", "Total/Diárias"))),
         NL(RO(Money(F("ENT_PORHORA", "Valor/Hora")))),
         RO(F("ENT_QTDHORAS", "Qtd.")),
         RO(Money(F("ENT_TOTALHORAS", "Total/Hotas"))),
         NL(RO(Money(F("ENT_PORMINUTO", "Valor/Minuto")))),
         RO(F("ENT_QTDMINUTOS", "Qtd.")),
         RO(Money(F("ENT_TOTALMINUTOS", "Total/Minutos"))),
         RO(Money(F("ENT_SUBTOTAL", "SubTotal"))),
         NL(Lent(F("ENT_PAGPEND", "Pendências"), "EditValor132")),
         Lent(F("ENT_PAGADIANT", "Adiantamentos"), "EditValor133"),
         NL(Lent(F("ENT_DESCACRESCGERAL", "Desc/Acrésc"), "EditValor34")),
         RO(Money(F("ENT_TOTALGERAL", "Total Geral"))),
         Values(
             F("ENT_TIPOCALCULO", "Tipo de Cálculo"),
             {QStringLiteral("Diária Comum"), QStringLiteral("Dias Exatos (24 Hs)"),
              QStringLiteral("Por Horas"), QStringLiteral("Por Minutos")},
             {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}),
         NL(Money(F("ENT_PENDENCIAS", "Devido"))),
         Money(F("ENT_TOTALPAGO", "Pago"))},
        {});
    // Every close of the window asks CompFrontDesk::EditRegFechEntrCloseDialog. When the closing
    // record is no longer being edited, it returns true without asking. Otherwise its answer comes
    // from the form's run of the cancel or post.
    s.onClose = [](QDialog& window, int result) {
        return qv::part<CompFrontDesk>().EditRegFechEntrCloseDialog(&window, result);
    };
    return s;
}

// The kept totals of the check-out window, as numbers, with their fields.
QVector<QPair<StayField, double>> keptTotals(const CompFrontDesk& c) {
    QVector<QPair<StayField, double>> out;
    const std::pair<const QString*, StayField> kept[] = {
        {&c.BarTotal, StayField::TotalBar},
        {&c.LigTotal, StayField::TotalLigacao},
        {&c.AcreDescTotal, StayField::DescAcrescGeral},
        {&c.PagPendTotal, StayField::PagPend},
        {&c.PagAdiantTotal, StayField::PagAdiant},
    };
    for (const auto& [value, field] : kept) {
        if (value->isEmpty()) continue;
        bool ok = false;
        const double v = value->toDouble(&ok);
        if (ok) out.append({field, v});
    }
    return out;
}

// A "+" button lent by the operations form to the stay windows: the picture of what it opens
// (the image list's `image`); `hint` says it in words (its tooltip and accessible name,
// translated where it is docked).
QToolButton* plusButton(const char* name, int image, const char* hint,
                        const std::function<void()>& click) {
    // The "+" text is set, but only the icon is drawn. The hint is kept untranslated in "plusHint"
    // and is translated by dockBeside each time the button is docked.
    auto* b = new QToolButton;
    b->setObjectName(QLatin1String(name));
    b->setText(QStringLiteral("+"));
    b->setIcon(qv::ui::MenuListaImagens(image));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setProperty("plusHint", QString::fromUtf8(hint));
    b->setProperty("imageIndex", image);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedWidth(21);
    // With the button as the connection's context, the click handler is dropped together with the
    // button.
    QObject::connect(b, &QToolButton::clicked, b, click);
    return b;
}

// Places a control at the end of the row of an editor (its parent's layout, or its own).
void dockBeside(QWidget* editor, QWidget* control) {
    // Without both widgets, or without a QBoxLayout on the editor's parent or on the editor
    // itself, nothing is docked and the control keeps its current parent.
    if (!editor || !control) return;
    QWidget* host = editor->parentWidget();
    auto* box = host ? qobject_cast<QBoxLayout*>(host->layout()) : nullptr;
    if (!box) box = qobject_cast<QBoxLayout*>(editor->layout());
    if (!box) return;
    // Changing the parent hides a Qt widget, which is why show() is called at the end.
    control->setParent(box->parentWidget());
    const QString hint = control->property("plusHint").toString();
    if (!hint.isEmpty()) {
        control->setToolTip(lang(hint));
        control->setAccessibleName(lang(hint));
    }
    // An editor found at index 2 of the box gets the control at index 3. An editor that is not in
    // that box, such as when its own layout was taken, gets the control appended at the end.
    const int at = box->indexOf(editor);
    box->insertWidget(at < 0 ? box->count() : at + 1, control);
    control->show();
}

// After `anchor`: a label, a lookup combo of `field` over `dataset` and the lent "+" button
// `plus`. The label is named only when `labelName` is given.
void dockLookup(TwwRecordViewForm* form, QWidget* anchor, const QString& field, const char* name,
                const char* caption, const char* dataset, const char* key, const char* list,
                std::function<void()> onButton, const char* labelText, const char* labelName,
                const char* boxName, const char* plus) {
    // Each widget is docked after the one before it, so the row reads: anchor, label, combo, "+".
    // The combo edits `field` through the form's data source. If no "+" was lent under the name
    // `plus`, that last dockBeside finds no control and does nothing.
    LookupComboSpec combo;
    combo.name = QString::fromLatin1(name);
    combo.caption = QString::fromUtf8(caption);
    combo.dataset = QString::fromLatin1(dataset);
    combo.keyField = QString::fromLatin1(key);
    combo.listField = QString::fromLatin1(list);
    combo.onButton = std::move(onButton);
    auto* label = new QLabel(lang(QString::fromUtf8(labelText)), form);
    if (labelName) label->setObjectName(QString::fromLatin1(labelName));
    auto* box = new TwwDBLookupCombo(combo, form->dataSource(), field, form);
    box->setObjectName(QString::fromLatin1(boxName));
    dockBeside(anchor, label);
    dockBeside(label, box);
    dockBeside(box, records().LentControl(QString::fromLatin1(plus)));
}

// The payment method's combo and "+" after `anchor`.
void dockPayment(TwwRecordViewForm* form, QWidget* anchor, const QString& field,
                 const char* labelName, CompFrontDesk& front) {
    // Always the same payment-method combo over TBFPagto (CODIGO shown as NOME), whose button
    // calls front.DockFPgtoButtonClick. The pending-payment window passes a null labelName, so its
    // label stays unnamed.
    dockLookup(
        form, anchor, field, "LookupComboFPagto", "Formas de Pagamento", "TBFPagto", "CODIGO",
        "NOME", [&front] { front.DockFPgtoButtonClick(); }, "Forma de Pagamento", labelName,
        "DockFPgto", "DockFPgtoButton");
}

}  // namespace

// ------------------------------------------------------------------------------------------
// check-out

CompFrontDesk& CheckInCommands::front() {
    // Valid only when this CheckInCommands is the base of a CompFrontDesk, which the static_cast
    // takes for granted.
    return static_cast<CompFrontDesk&>(*this);
}

// checkOut runs, through the lambda, with whatever BoardRoom runDeskCommand passes to it.
void CheckInCommands::FechamentoExecute() {
    front().runDeskCommand(
        QStringLiteral("MCheckOut"),
        QStringLiteral("Acessou o botão \"Fechamento\" na \"Recepção\" o usuário: "),
        [this](const BoardRoom& b) { checkOut(b); });
}

// Only an occupied room with a stay code goes on; any other case shows the not-occupied message
// and touches nothing.
void CheckInCommands::checkOut(const BoardRoom& b) {
    if (b.situacao != rooms::kOcupado || b.stay.isEmpty()) {
        qv::part<CompUi>().MsgNotOcup();
        return;
    }
    DMData& data = dm();
    Dataset& f = data.TBFechEntr;
    // Kept totals left from an earlier closing are cleared, so that only what this window sets can
    // be stored back into this stay.
    front().BarTotal.clear();
    front().LigTotal.clear();
    front().AcreDescTotal.clear();
    front().PagPendTotal.clear();
    front().PagAdiantTotal.clear();
    bool saved = false;
    // The closing reads its stay alone (by the code's index), never the history before it; the
    // table's own filter comes back once the window is done.
    const bool ownFilter = !f.active();
    // The table's filter is saved whether or not it is replaced. Only a table that is closed now
    // gets the stay-only filter; an already open table keeps its own rows.
    const QString filterBefore = f.filter();
    const QVariantMap paramsBefore = f.filterParams();
    const bool filteredBefore = f.filtered();
    if (ownFilter) {
        f.setFilter(QStringLiteral("ENT_CODENTRADA = :stay"), {{QStringLiteral("stay"), b.stay}});
        f.setFiltered(true);
    }
    // This guard is declared before the OpenScope, so it runs after the OpenScope has ended, on
    // every exit, early returns included. It puts the old filter back only if the table is closed
    // again by then.
    const auto restoreFilter = qScopeGuard([&] {
        if (!ownFilter || f.active()) return;
        f.setFilter(filterBefore, paramsBefore);
        f.setFiltered(filteredBefore);
    });
    {
        // The scope ends before the reports and storeKeptTotals run, so those work outside it.
        qv::db::OpenScope open(
            {&data.TBFPagto, &data.TBHosp, &data.QryCateg, &data.TBCateg, &data.TBLig,
             &data.TBUnidMed, &data.TBProd, &data.TBBar, &data.TBApart, &data.QryApart,
             &data.TBAcreDesc, &data.TBPagPend, &data.TBPacotes, &data.TBPrazo, &f},
            qv::db::OpenScope::Mode::Restore);
        if (!f.locate(QStringLiteral("ENT_CODENTRADA"), b.stay)) {
            qv::part<CompUi>().MsgNotOcup();
            return;
        }
        // The board may be older than the stay: one closed or moved meanwhile is not closed
        // (again) from it.
        const auto state = ledger::stayState(data.IBD.connection(), b.stay, b.room);
        // A stay the board still shows as open whose loaded row already has an exit hour is
        // reported as Closed. Any other state that is not Open is reported as it is.
        if (state != ledger::StayState::Open ||
            !f.field(QStringLiteral("ENT_HORASAIDA")).oldValue().isNull()) {
            MessageDlgTraduz(DMFrontDesk::stayChangedMessage(state == ledger::StayState::Open
                                                                 ? ledger::StayState::Closed
                                                                 : state),
                             mtInformation, mbOKOnly);
            return;
        }
        // This leaves the record in edit mode, so the exit below is written into a record that is
        // already being edited.
        LocalizaApartPacoteFech();
        // The exit is the moment the window opened.
        const QDateTime now = qv::sys::Clock::now();
        f.field(QStringLiteral("ENT_DATASAIDA")).setAsDate(now.date());
        f.field(QStringLiteral("ENT_HORASAIDA")).setAsTime(now.time());
        // The totals are recomputed with the new exit before the clerk sees the window.
        desk().CalcEdit();
        records().ExecuteRecordView(QStringLiteral("EditRegFechEntr"));
        // Saved here: the window's record posted (a refused save leaves it being edited).
        const bool posted = f.active() && !f.isEditing() && !f.isEmpty() &&
                            f.field(QStringLiteral("ENT_CODENTRADA")).asString() == b.stay &&
                            !f.field(QStringLiteral("ENT_HORASAIDA")).isNull();
        // An edit left open, such as after a refused save, is cancelled so the table is not left
        // mid-edit.
        if (f.isEditing()) f.cancel();
        // Posting counts only if the database row now has its exit hour. A post that the
        // before-post rule aborted leaves the row without one, and that is not a save.
        saved = posted && !data.IBD.connection()
                               .scalar(QStringLiteral("SELECT ENT_HORASAIDA FROM ENTRAHOSPEDE"
                                                      " WHERE ENT_CODENTRADA = ?"),
                                       {b.stay})
                               .isNull();
    }
    if (saved) {
        // The reports of the stay just closed, by its key.
        qv::part<CompReports>().RelatGeralRecepOPC(b.stay);
        return;
    }
    // The lines changed from the window stay reflected in the open stay's totals.
    desk().storeKeptTotals(b.stay, keptTotals(front()));
}

// QryApart is positioned on the stay's room before FiltraPacotesCategoria runs.
void CheckInCommands::LocalizaApartPacoteFech() {
    DMData& data = dm();
    Dataset& f = data.TBFechEntr;
    data.QryApart.locate(QStringLiteral("APA_CODAPARTAMENTO"), text(f, "ENT_CODAPARTAMENTO"));
    FiltraPacotesCategoria();
    // The package is located only when the packages table is open and the stay has a package code.
    if (data.TBPacotes.active() && !f.field(QStringLiteral("ENT_CODPACOTE")).isNull())
        data.TBPacotes.locate(QStringLiteral("PCT_CODPACOTE"),
                              f.field(QStringLiteral("ENT_CODPACOTE")).value());
    // The guard keeps a record that is already being edited from being put into edit again.
    if (!f.isEditing()) f.edit();
}

// The question is asked only while the closing is being edited. After a post, or a cancel, the
// window closes with true.
bool CheckInCommands::EditRegFechEntrCloseDialog(QDialog* Form, int result) {
    auto* form = qobject_cast<TwwRecordViewForm*>(Form);
    Dataset& f = dm().TBFechEntr;
    if (!f.active() || !f.isEditing()) return true;
    MessageDlgArgs pergunta;
    pergunta.msg = lang(QStringLiteral("Deseja gravar o fechamento desta hospedagem?"));
    pergunta.kind = mtConfirmation;
    pergunta.buttons = mbYesNo;
    // A window the clerk cancelled stays as it was unless Yes is chosen.
    pergunta.defaultResult = result == QDialog::Accepted ? mrYes : mrNo;
    pergunta.objectName = QStringLiteral("GravarFechamento");
    // Any answer other than No posts, and the post runs the closing's before-post rule, which can
    // abort the save.
    const bool no = MessageDlgTraduz(pergunta) == mrNo;
    const auto operation = [&] {
        if (no)
            f.cancel();
        else
            f.post();
    };
    // Inside a TwwRecordViewForm, the cancel or post runs through form->run, and its result
    // decides whether the window closes.
    if (form) return form->run(operation);
    operation();
    return true;
}

// ------------------------------------------------------------------------------------------
// docking

void CheckInCommands::EditRegFechEntrInitDialog(QDialog* Form) {
    // One initialisation serves several windows, told apart by the form's data source: stay,
    // closing, reservation and pending payment.
    auto* form = qobject_cast<TwwRecordViewForm*>(Form);
    if (!form || !form->dataSource()) return;
    DMData& data = dm();
    CompRecords& comp = records();
    const qv::db::DataSource* source = form->dataSource();
    const bool entrada = source == &data.DsTBEntr, fechamento = source == &data.DsTBFechEntr,
               reserva = source == &data.DsTbRes;
    if (entrada || fechamento || reserva) {
        // The navigator is hidden on the stay and closing windows only; the reservation window
        // keeps it.
        if (form->navigator() && (entrada || fechamento)) form->navigator()->hide();
        // The companions' "+" goes beside the Hospede editor. dockBeside ignores a window that has
        // no such editor.
        dockBeside(form->editorFor(QStringLiteral("Hospede")),
                   comp.LentControl(QStringLiteral("DockHospButton")));
        // The package combo, labelled, with its "+".
        const char* pacote = reserva ? "RES_CODPACOTE" : "ENT_CODPACOTE";
        QWidget* code = form->editorFor(QLatin1String(pacote));
        if (code)
            dockLookup(
                form, code, QLatin1String(pacote), "LookupComboPacote",
                "Selecione o Pacote de Preços", "TBPacotes", "PCT_CODPACOTE", "PCT_NOME",
                [this] { DockPacoteButtonClick(); }, "Pacote de Preços", "LabelPacote",
                "DockPacote", "DockPacoteButton");
        // The payment method beside the amount paid.
        QWidget* pago = form->editorFor(reserva ? QStringLiteral("RES_ADIANTAMENTO")
                                                : QStringLiteral("ENT_TOTALPAGO"));
        // The payment combo goes beside the amount paid: RES_ADIANTAMENTO on a reservation,
        // ENT_TOTALPAGO on the other two.
        if (pago)
            dockPayment(form, pago,
                        reserva ? QStringLiteral("RES_CODFPAGTO") : QStringLiteral("ENT_CODFPAGTO"),
                        "LabelFPagto", front());
        // Times typed as "!90:00:00>;1; ".
        for (const char* time : {"ENT_HORAENTRADA", "ENT_HORAPREVISAO", "ENT_HORASAIDA"})
            if (auto* edit = qobject_cast<QDateTimeEdit*>(form->editorFor(QLatin1String(time))))
                edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        // What the clerk changes is in the record at once: the totals shown are those OK stores.
        commitEditsAtOnce(*form, entrada      ? StayTwin::Entrada
                                 : fechamento ? StayTwin::Fechamento
                                              : StayTwin::Reserva);
        // Only the stay window gets 20 extra pixels of minimum scroll height.
        if (entrada && form->scrollBox())
            form->scrollBox()->setMinimumHeight(form->scrollBox()->minimumHeight() + 20);
        return;
    }
    // The pending-payment window gets only the payment combo, beside VALOR, with an unnamed label.
    if (source == &data.DsTBPagPend) {
        if (QWidget* valor = form->editorFor(QStringLiteral("VALOR")))
            dockPayment(form, valor, QStringLiteral("CODFPAGTO"), nullptr, front());
    }
    // The product windows get their unit's "+" from the shared initialisation; the
    // payment-method register gets nothing.
}

// The check-out window, and the "+" buttons lent to the stay windows and handed back when they go.
void qv::frontdesk::registerCheckOutWindows(CompFrontDesk& front) {
    // The closing window's spec is registered in every case.
    CompRecords& comp = qv::part<CompRecords>();
    comp.RegisterRecordView(closingWindow());
    // The "+" buttons are widgets and need a QApplication. Under a plain QCoreApplication, only
    // the spec is registered.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    // These four windows are the ones each lent button is offered to.
    const QStringList windows = {QStringLiteral("EditRegEntr"), QStringLiteral("EditRegFechEntr"),
                                 QStringLiteral("EditResReg"), QStringLiteral("EditPagPendReg")};
    CompFrontDesk* f = &front;
    // The companions' click goes to the window that is modal at that moment. With no modal widget,
    // or one without a name, it falls back to "EditRegEntr".
    auto* hosp = plusButton("DockHospButton", 5, "Acompanhantes", [f] {
        QWidget* w = QApplication::activeModalWidget();
        const QString name = w ? w->objectName() : QString();
        f->DockHospButtonClick(name.isEmpty() ? QStringLiteral("EditRegEntr") : name);
    });
    comp.AddLentControl(hosp->objectName(), hosp, windows);
    auto* pacote = plusButton("DockPacoteButton", 42, "Pacotes de Preços",
                              [f] { f->DockPacoteButtonClick(); });
    comp.AddLentControl(pacote->objectName(), pacote, windows);
    auto* fpgto =
        plusButton("DockFPgtoButton", 2, "Formas de Pagamento", [f] { f->DockFPgtoButtonClick(); });
    comp.AddLentControl(fpgto->objectName(), fpgto, windows);
}
