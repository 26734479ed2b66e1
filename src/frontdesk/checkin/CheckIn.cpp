// Check-in of the operations form: the command, the offer of the reservation covering now, the
// window "Registro de Entradas", the package and payment pickers' "+" buttons and the occupation
// window with its colours.
#include <QDialog>
#include <QFont>
#include <QMenu>
#include <QStyledItemDelegate>

#include "data/DMData.h"
#include "data/board/DMBoard.h"
#include "frontdesk/CompFrontDesk.h"
#include "frontdesk/DMFrontDesk.h"
#include "frontdesk/DeskParts.h"
#include "frontdesk/stays/RoomState.h"
#include "frontdesk/windows/AmountEdit.h"
#include "platform/db/OpenScope.h"
#include "platform/models/DbGrid.h"
#include "platform/system/Clock.h"
#include "ui/CompUi.h"
#include "ui/MainWindowLink.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "windows/records/CompRecords.h"
#include "windows/records/LookupDialog.h"
#include "windows/records/RecordSpecs.h"

using qv::db::Dataset;
using qv::ui::lang;
using namespace qv::frontdesk;
using qv::frontdesk::internal::desk;
using qv::frontdesk::internal::dm;
using qv::frontdesk::internal::records;
using qv::frontdesk::internal::text;
using namespace qv::records;

namespace {

// The captions of ENT_TIPOCALCULO, paired by position with calcCodes: the caption at index 2 is
// stored as code "2". Both lists are function statics, so the references handed to Values stay
// valid after the call.
const QStringList& calcTypes() {
    static const QStringList l = {QStringLiteral("Diária Comum"),
                                  QStringLiteral("Dias Exatos (24 Hs)"),
                                  QStringLiteral("Por Horas"), QStringLiteral("Por Minutos")};
    return l;
}
// The stored codes, in the same order and count (four) as calcTypes; adding a calculation type
// means adding to both lists at the same index.
const QStringList& calcCodes() {
    static const QStringList l = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                  QStringLiteral("3")};
    return l;
}

// The stay window on DsTBEntr. The three Lent amounts named EditValor130, EditValor131 and
// EditValor73 are the edits that openStayWindow and offerReservation later set read-only by those
// numbers, so renaming them here breaks that link.
RecordViewSpec stayWindow() {
    return janela("EditRegEntr", "Registro de Entradas", "DsTBEntr",
                  {RO(F("ENT_CODHOSPEDE", "Código do Hóspede")),
                   Combo(F("Hospede", "Nome do Hóspede"), "LookupComboHosp4"),
                   NL(RO(F("ENT_CODAPARTAMENTO", "Código do Apartamento"))),
                   Combo(F("Apartamento", "Apartamento"), "LookupComboApart1"),
                   NL(F("ENT_DATAENTRADA", "Data/Entrada")),
                   F("ENT_HORAENTRADA", "Hora"),
                   F("ENT_PREVISAO", "Previsão/Saída"),
                   F("ENT_HORAPREVISAO", "Hora"),
                   NL(RO(F("ENT_CODPACOTE", "Código"))),
                   NL(RO(Money(F("ENT_VALORDIARIA", "Valor da Diária")))),
                   RO(F("ENT_QTDDIARIA", "Qtd.")),
                   RO(Money(F("ENT_TOTALDIARIA", "Total/Diárias"))),
                   NL(RO(Money(F("ENT_PORHORA", "Valor/Hora")))),
                   RO(F("ENT_QTDHORAS", "Qtd.")),
                   RO(Money(F("ENT_TOTALHORAS", "Total de Horas"))),
                   NL(RO(Money(F("ENT_PORMINUTO", "Valor/Minuto")))),
                   RO(F("ENT_QTDMINUTOS", "Qtd.")),
                   RO(Money(F("ENT_TOTALMINUTOS", "Total/Minutos"))),
                   NL(RO(Money(F("ENT_SUBTOTAL", "SubTotal")))),
                   Lent(F("ENT_TOTALLIGACAO", "Total/Ligações"), "EditValor76"),
                   Lent(F("ENT_TOTALBAR", "Total/Consumo"), "EditValor77"),
                   NL(F("ENT_QTDADULTOS", "Adultos")),
                   F("ENT_QTDCRIANCAS", "Crianças"),
                   F("ENT_QTDPAGANTES", "Pagantes"),
                   RO(F("ENT_QTDNORMAL", "Limite")),
                   NL(RO(Money(F("ENT_VLREXTRA", "Valor Extra")))),
                   RO(F("ENT_QTDEXTRA", "Qtd.")),
                   Money(F("ENT_TOTALEXTRAS", "Total de Extras")),
                   NL(Lent(F("ENT_PAGPEND", "Pendências"), "EditValor130")),
                   Lent(F("ENT_PAGADIANT", "Adiantamentos"), "EditValor131"),
                   NL(Lent(F("ENT_DESCACRESCGERAL", "Desc/Acrésc"), "EditValor73")),
                   RO(Money(F("ENT_TOTALGERAL", "Total Geral"))),
                   Values(F("ENT_TIPOCALCULO", "Tipo de Cálculo"), calcTypes(), calcCodes()),
                   NL(Money(F("ENT_PENDENCIAS", "Devido"))),
                   Money(F("ENT_TOTALPAGO", "Pago"))},
                  {});
}

// The occupation grid's rows painted by their room's state; the row under the cursor in bold.
class RecepRows : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Finds the board row by the room number in the grid's own row and looks up its state in
    // MQryTBRecep. With a model that is not a DatasetModel, or one without APA_APARTAMENTO, the
    // cell keeps the default style.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto* model = qobject_cast<const qv::models::DatasetModel*>(index.model());
        if (!model) return;
        const int numberColumn = model->columnOf(QStringLiteral("APA_APARTAMENTO"));
        if (numberColumn < 0) return;
        const QString number = model->index(index.row(), numberColumn).data().toString();
        Dataset& m = dm().MQryTBRecep;
        const auto value = [&](const char* column) {
            return m.lookup(QStringLiteral("APA_APARTAMENTO"), {number}, QLatin1String(column));
        };
        CompFrontDesk::RecepRow row;
        row.situacao = value("APA_SITUACAO").toString();
        row.imagePicture = value("ImagePicture").toInt();
        row.imageBlockPicture = value("ImageBlockPicture").toInt();
        row.hospedeCaption = value("HospedeCaption").toString();
        // The background comes from RecepDBGridDrawDataCell; the text is forced to black so it
        // reads the same on every colour that function returns.
        option->backgroundBrush = CompFrontDesk::RecepDBGridDrawDataCell(row);
        option->palette.setColor(QPalette::Text, Qt::black);
        option->font.setBold(index.row() == model->currentRow());
    }
};

}  // namespace

// Registers the stay window, the check-out window hook and the occupation lookup's two user
// buttons (1 goes to check-in, 2 to check-out), then the check-out windows.
void CheckInCommands::registerCheckInWindows() {
    CompRecords& comp = records();
    comp.RegisterRecordView(stayWindow());
    comp.EditRegFechEntrInitDialogHook = [this](QDialog* form) { EditRegFechEntrInitDialog(form); };
    comp.SetUserButton(QStringLiteral("BuscRecepEntr"), 1,
                       [this] { BuscRecepEntrUserButton1Click(); });
    comp.SetUserButton(QStringLiteral("BuscRecepEntr"), 2,
                       [this] { BuscRecepEntrUserButton2Click(); });
    comp.SetLookupInit(QStringLiteral("BuscRecepEntr"),
                       [this](QDialog* dialog) { BuscRecepEntrInitDialog(dialog); });
    registerCheckOutWindows(front());
}

// ------------------------------------------------------------------------------------------
// check-in

void CheckInCommands::EntradaExecute() {
    // runDeskCommand gets the command name, the audit text and the action; the action receives the
    // board room the command applies to.
    front().runDeskCommand(
        QStringLiteral("MCheckIn"),
        QStringLiteral("Acessou o botão \"Check In\" na \"Recepção\" o usuário: "),
        [this](const BoardRoom& b) { checkIn(b); });
}

// The lookup and line tables the stay window and its pickers read are opened through an OpenScope
// in Restore mode for the length of this call.
void CheckInCommands::checkIn(const BoardRoom& b) {
    DMData& data = dm();
    Dataset& e = data.TBEntr;
    qv::db::OpenScope open(
        {&data.TBFPagto, &data.TBHosp, &data.QryCateg, &data.TBCateg, &data.QryApart, &data.TBApart,
         &data.TBAcreDesc, &data.TBPagPend, &data.TBPacotes, &data.TBUnidMed, &data.TBProd,
         &data.TBBar, &data.TBLig, &data.TBPrazo, &data.TBRes},
        qv::db::OpenScope::Mode::Restore);
    // Only stays without an exit hour are visible, so the locate in openStayWindow can only land
    // on an open stay. The filter is reassigned only when it differs from the current one.
    const QString openOnly = QStringLiteral("ENT_HORASAIDA is NULL");
    if (e.filter() != openOnly) e.setFilter(openOnly);
    e.setFiltered(true);
    open.open(&e, true);

    // On an exception a pending new stay is cancelled before the exception propagates, so rows
    // copied under its provisional key do not survive.
    try {
        openStayWindow(b);
    } catch (...) {
        // A new stay given up on an error (a reservation whose lines pass the limits): the rows
        // copied under its provisional key go with it.
        if (e.isEditing()) e.cancel();
        throw;
    }
    // Closing the window counts as cancel.
    if (e.isEditing()) e.cancel();
}

// A room that is not occupied gets a new stay: it is appended unless TBEntr is already editing.
// The room is located in QryApart before FiltraPacotesCategoria, because the filter takes its
// category from there.
void CheckInCommands::openStayWindow(const BoardRoom& b) {
    DMData& data = dm();
    Dataset& e = data.TBEntr;
    if (b.situacao != rooms::kOcupado) {
        if (!e.isEditing()) e.append();
        e.field(QStringLiteral("ENT_CODAPARTAMENTO")).setAsString(b.room);
        // These totals come from their lines.
        for (const int n : {130, 131, 73}) {
            front().SetEditValorReadOnly(n, true);
            if (AmountEdit* edit = front().EditValor(n)) desk().EditValorFontColor(edit);
        }
        data.QryApart.locate(QStringLiteral("APA_CODAPARTAMENTO"), b.room);
        FiltraPacotesCategoria();
        Dataset& pacotes = data.TBPacotes;
        // The default package is the first one in name order (the filter sorts by PCT_NOME); with
        // no package for the category, ENT_CODPACOTE stays as it was.
        if (!pacotes.isEmpty()) {
            pacotes.first();
            e.field(QStringLiteral("ENT_CODPACOTE"))
                .setValue(pacotes.field(QStringLiteral("PCT_CODPACOTE")).value());
        }
        offerReservation(b);
    } else {
        // An occupied room whose stay is not among the open stays gets MsgNotOcup, and no window
        // opens.
        if (!e.locate(QStringLiteral("ENT_CODENTRADA"), b.stay)) {
            qv::part<CompUi>().MsgNotOcup();
            return;
        }
        data.QryApart.locate(QStringLiteral("APA_CODAPARTAMENTO"), text(e, "ENT_CODAPARTAMENTO"));
        FiltraPacotesCategoria();
        if (!e.field(QStringLiteral("ENT_CODPACOTE")).isNull())
            data.TBPacotes.locate(QStringLiteral("PCT_CODPACOTE"),
                                  e.field(QStringLiteral("ENT_CODPACOTE")).value());
        // CalcEdit runs only for an existing stay, after its package is located.
        desk().CalcEdit();
    }
    records().ExecuteRecordView(QStringLiteral("EditRegEntr"));
}

// Offers a reservation only when ApartReservSQL leaves exactly one row in Qry1; Qry1 is closed in
// every case before anything else happens.
void CheckInCommands::offerReservation(const BoardRoom& b) {
    DMData& data = dm();
    Dataset& q = data.Qry1;
    qv::part<DMBoard>().ApartReservSQL();
    QString reserva, guest;
    std::optional<Instant> start, end;
    if (q.active() && q.recordCount() == 1) {
        q.first();
        reserva = text(q, "RES_CODRESERVA");
        guest = text(q, "RES_CODHOSPEDE");
        start = instantOf(q.field(QStringLiteral("RES_DATAENTRADA")).value(),
                          q.field(QStringLiteral("RES_HORAENTRADA")).value());
        end = instantOf(q.field(QStringLiteral("RES_DATASAIDA")).value(),
                        q.field(QStringLiteral("RES_HORAPREVISAO")).value());
    }
    if (q.active()) q.close();
    // No offer is made without a reservation code or without both moments.
    if (reserva.isEmpty() || !start || !end) return;
    const QDateTime now = qv::sys::Clock::now();
    const Instant at{now.date().toJulianDay(), now.time().msecsSinceStartOfDay()};
    // Only the end of the reservation is compared with now; a future reservation is still offered.
    // For example, a reservation ending today at 12:00, checked at 14:00, has an end earlier than
    // now and is skipped.
    if (at > *end) return;
    // The guest's name by its code alone: neither table is read up to the record.
    const QVariantList found = data.TBHosp
                                   .lookup(QStringLiteral("HOS_CODHOSPEDE"), {guest},
                                           QStringLiteral("HOS_CODHOSPEDE;HOS_HOSPEDE"))
                                   .toList();
    // Two fields were asked for, so anything other than a two-item list means the guest code was
    // not found, and nothing is offered.
    if (found.size() != 2) return;
    const QString question = lang(QStringLiteral("Este apartamento esta reservado para ")) +
                             found[1].toString() + lang(QStringLiteral(" entre o período de ")) +
                             momentText(*start) + lang(QStringLiteral(" até ")) + momentText(*end) +
                             lang(QStringLiteral(". Deseja selecionar este(a) hóspede?"));
    if (MessageDlgTraduz(question, mtConfirmation, mbYesNo) != mrYes) return;
    // After Yes, the reservation is taken over by the stay, and its copied amount edits are set
    // read-only again.
    desk().takeOverReservation(reserva);
    // The copied totals stay those of their lines.
    for (const int n : {130, 131, 73}) {
        front().SetEditValorReadOnly(n, true);
        if (AmountEdit* edit = front().EditValor(n)) desk().EditValorFontColor(edit);
    }
    (void)b;
}

// The category of the room QryApart stands on. With QryApart closed or empty, the category is
// empty, and the filter is built from that empty value.
void CheckInCommands::FiltraPacotesCategoria() {
    DMData& data = dm();
    const QString category = data.QryApart.active() && !data.QryApart.isEmpty()
                                 ? text(data.QryApart, "APA_CODCATEGORIA")
                                 : QString();
    // The ORDER BY is part of the filter text, which is what puts the packages in name order for
    // openStayWindow's first().
    const QString filter = QStringLiteral("PCT_CODCATEGORIA = ") + qv::db::quoteLiteral(category) +
                           QStringLiteral(" ORDER BY PCT_NOME");
    // The filter is reassigned only when it changes.
    if (data.TBPacotes.filter() != filter) data.TBPacotes.setFilter(filter);
}

// The result of DockPacoteExecute is discarded.
void CheckInCommands::DockPacoteButtonClick() {
    (void)front().DockPacoteExecute();
}

// The result of DockFPgtoExecute is discarded.
void CheckInCommands::DockFPgtoButtonClick() {
    (void)front().DockFPgtoExecute();
}

// ------------------------------------------------------------------------------------------
// occupation

void CheckInCommands::OcupacaoExecute() {
    // The occupation list is a lookup on MQryTBRecep with three columns. Its two user buttons go
    // through CompFrontDesk to EntradaExecute and FechamentoExecute.
    front().runDeskCommand(
        QStringLiteral("Ocupacao"),
        QStringLiteral("Acessou o ítem \"Recepção/Ocupação\" no menu "
                       "\"Movimentação\" o usuário: "),
        [](const BoardRoom&) {
            LookupSpec def;
            def.name = QStringLiteral("BuscRecepEntr");
            def.caption = QStringLiteral("Ocupação dos Quartos/Apartamentos");
            def.dataset = QStringLiteral("MQryTBRecep");
            def.columns = {{QStringLiteral("APA_APARTAMENTO"), lang("Apartamento")},
                           {QStringLiteral("CAT_CATEGORIA"), lang("Categoria")},
                           {QStringLiteral("APA_SITUACAO"), lang("Situação")}};
            def.user1.caption = QStringLiteral("Ch&eck In");
            def.user1.onClick = [] { qv::part<CompFrontDesk>().BuscRecepEntrUserButton1Click(); };
            def.user2.caption = QStringLiteral("Check O&ut");
            def.user2.onClick = [] { qv::part<CompFrontDesk>().BuscRecepEntrUserButton2Click(); };
            // BuscRecepEntrInitDialog runs on the created dialog, installing the row colours and
            // the popup menu.
            records().ExecuteLookup(def, [](TwwLookupDlg& dlg) {
                qv::part<CompFrontDesk>().BuscRecepEntrInitDialog(&dlg);
            });
        });
}

// Any dialog that is not a TwwLookupDlg is left untouched.
void CheckInCommands::BuscRecepEntrInitDialog(QDialog* Dialog) {
    auto* dlg = qobject_cast<TwwLookupDlg*>(Dialog);
    if (!dlg) return;
    qv::models::DbGrid* grid = dlg->grid();
    // The delegate is parented to the grid, so it goes with the dialog.
    grid->setItemDelegate(new RecepRows(grid));
    // The room's state is stored in Portuguese; it shows in the language in use.
    if (qv::db::Field* state = dm().MQryTBRecep.findField(QStringLiteral("APA_SITUACAO")))
        state->onGetText = [](const qv::db::Field& f, bool display) {
            // Only display text is translated; editing gets the stored value, which the
            // comparisons with rooms::kOcupado rely on.
            return display ? lang(f.asString()) : f.asString();
        };
    // The context menu is attached only when the main window provides a room popup menu.
    if (qv::ui::MainWindowLink* main = qv::ui::mainWindowLink())
        if (QMenu* popup = main->roomPopupMenu()) {
            grid->setContextMenuPolicy(Qt::CustomContextMenu);
            QObject::connect(grid, &QWidget::customContextMenuRequested, popup,
                             [grid, popup](const QPoint& at) {
                                 // The click position is mapped from viewport coordinates to
                                 // screen coordinates, so the popup opens at the cursor.
                                 popup->popup(grid->viewport()->mapToGlobal(at));
                             });
        }
}

void CheckInCommands::BuscRecepEntrUserButton1Click() {
    EntradaExecute();
}

void CheckInCommands::BuscRecepEntrUserButton2Click() {
    FechamentoExecute();
}

// An occupied room returns at once: pink when imageBlockPicture is 7, tan otherwise. Other rooms
// start white, and each later match overrides the earlier ones. For example, imagePicture 0 with
// the caption RESERVADO ends cyan, because that line runs last.
QColor CheckInCommands::RecepDBGridDrawDataCell(const RecepRow& row) {
    if (row.situacao == rooms::kOcupado)
        return row.imageBlockPicture == 7 ? QColor(0xFF, 0x9B, 0x9B) : QColor(0xE3, 0xC9, 0xB9);
    QColor c = Qt::white;
    if (row.imagePicture == 4) c = QColor(0xFF, 0xFF, 0xB3);
    // The caption is matched both as stored and in its translated form.
    if (row.hospedeCaption == QLatin1String("RESERVADO") ||
        row.hospedeCaption == lang(QStringLiteral("RESERVADO")))
        c = QColor(0xFF, 0xDD, 0xBB);
    if (row.imagePicture == 0 || row.imagePicture == 5) c = QColor(0xD5, 0xFF, 0xFF);
    return c;
}
