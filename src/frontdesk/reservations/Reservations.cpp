// The reservation actions of the operations form: reserve, the reservations list with its
// colours, the companions of the reservation, check-in and check-out windows, the guest pickers
// behind their guest combos.
#include <QDialog>
#include <QFont>
#include <QPainter>
#include <QStyledItemDelegate>

#include "data/DMData.h"
#include "data/board/DMBoard.h"
#include "data/registers/DMRegisters.h"
#include "frontdesk/CompFrontDesk.h"
#include "frontdesk/DMFrontDesk.h"
#include "frontdesk/DeskParts.h"
#include "frontdesk/windows/AmountEdit.h"
#include "platform/db/OpenScope.h"
#include "platform/db/SqlDatasets.h"
#include "platform/models/DbGrid.h"
#include "ui/CompUi.h"
#include "ui/Translate.h"
#include "windows/records/CompRecords.h"
#include "windows/records/LookupDialog.h"
#include "windows/records/RecordSpecs.h"
#include "windows/records/RecordView.h"
#include "windows/search/CompSearch.h"

using qv::db::Dataset;
using qv::ui::lang;
using namespace qv::frontdesk;
using qv::frontdesk::internal::desk;
using qv::frontdesk::internal::dm;
using qv::frontdesk::internal::records;
using qv::frontdesk::internal::text;
using namespace qv::records;

namespace {

// The reservation window; the navigator only when it is opened from the reservations list.
// Guest, room and package are each chosen in one combo by name, beside their code (the package's
// combo is docked after its code).
RecordViewSpec reservationWindow(bool fromList) {
    // Shown texts of the two yes/no combos; stored, the second list, holds the value written for
    // each at the same index, so "Sim" stores "True" and "Não" stores "False".
    const QStringList simNao = {QStringLiteral("Sim"), QStringLiteral("Não")};
    const QStringList stored = {QStringLiteral("True"), QStringLiteral("False")};
    // Only the code fields are read-only beside each name combo; the window fills each code from
    // the combo's choice. Every money total is read-only except the three Lent amount edits, which
    // depend on the edit's own read-only state.
    return janela("EditResReg", "Cadastro de Reservas", "DsTbRes",
                  {RO(F("RES_CODHOSPEDE", "Código do Hóspede")),
                   Combo(F("Hospede", "Nome do Hóspede"), "LookupComboHosp5"),
                   NL(RO(F("RES_CODAPARTAMENTO", "Código do Apartamento"))),
                   Combo(F("Apartamento", "Quarto/Apartamento"), "LookupComboApart1"),
                   Values(F("Ativa", "Reserva Ativa?"), simNao, stored),
                   Values(F("Usada", "Hospedado?"), simNao, stored),
                   NL(F("RES_DATAENTRADA", "Data/Entrada")),
                   F("RES_HORAENTRADA", "Hora/Entrada"),
                   F("RES_DATASAIDA", "Previsão/Saída"),
                   F("RES_HORAPREVISAO", "Hora/Saída"),
                   NL(RO(F("RES_CODPACOTE", "Código do Pacote"))),
                   NL(RO(Money(F("RES_VALORDIARIA", "Valor da Diária")))),
                   RO(F("RES_QTDDIARIA", "Qtd. Diárias")),
                   RO(Money(F("RES_TOTALDIARIA", "Total de Diárias"))),
                   NL(RO(Money(F("RES_PORHORA", "Valor/Hora")))),
                   RO(F("RES_QTDHORAS", "Qtd. Horas")),
                   RO(Money(F("RES_TOTALHORAS", "Total de Horas"))),
                   NL(RO(Money(F("RES_PORMINUTO", "Valor/Minuto")))),
                   RO(F("RES_QTDMINUTOS", "Qtd. Minutos")),
                   RO(Money(F("RES_TOTALMINUTOS", "Total de Minutos"))),
                   NL(RO(Money(F("RES_SUBTOTAL", "SubTotal")))),
                   F("RES_QTDADULTOS", "Adultos"),
                   F("RES_QTDCRIANCAS", "Crianças"),
                   F("RES_QTDPAGANTES", "Pagantes"),
                   RO(F("RES_QTDNORMAL", "Limite")),
                   NL(RO(Money(F("RES_VLREXTRA", "Valor Extra")))),
                   RO(F("RES_QTDEXTRA", "Qtd. Extras")),
                   RO(Money(F("RES_TOTALEXTRAS", "Total Extras"))),
                   NL(Lent(F("RES_PAGPEND", "Pendências"), "EditValor128")),
                   Lent(F("RES_PAGADIANT", "Adiantamentos"), "EditValor129"),
                   NL(Lent(F("RES_DESCACRESC", "Desc/Acrésc"), "EditValor85")),
                   RO(Money(F("RES_TOTALGERAL", "Total Geral"))),
                   Values(F("RES_TIPOCALCULO", "Tipo de Cálculo"),
                          {QStringLiteral("Diária Comum"), QStringLiteral("Dias Exatos (24 Hs)"),
                           QStringLiteral("Por Horas"), QStringLiteral("Por Minutos")},
                          {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                           QStringLiteral("3")}),
                   NL(Money(F("RES_PENDENCIAS", "Devido"))),
                   Money(F("RES_ADIANTAMENTO", "Pago"))},
                  fromList ? QList<Nav>{Nav::Prior, Nav::Next, Nav::Insert, Nav::Delete, Nav::Post,
                                        Nav::Cancel}
                           : QList<Nav>{});
}

// The list's rows painted by the state of their reservation; the row under the cursor in bold.
class ReservationRows : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base options are filled first, so only the background, text colour and font are
    // overridden.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto* model = qobject_cast<const qv::models::DatasetModel*>(index.model());
        // Grids whose model is not a DatasetModel keep the default painting.
        if (!model) return;
        // The row's own record, read with the rows the grid shows.
        const Dataset* q = model->dataSet();
        const qv::db::Bookmark bm = model->bookmarkAt(index.row());
        // Maps the view row to the dataset row. With no dataset or no bookmark the row is -1 and
        // every flag falls back to its default. If the dataset's bookmark at the same index
        // matches, that index is used directly; otherwise the row is found by bookmark. Example:
        // view row 3 whose bookmark sits at dataset row 5 gives 5.
        const int row = !q || bm == qv::db::kNoBookmark    ? -1
                        : q->bookmarkAt(index.row()) == bm ? index.row()
                                                           : q->rowOf(bm);
        // Reads a boolean column of the row; an unknown column, a missing row or a null value
        // gives the empty default.
        const auto flag = [&](const char* column, bool empty) {
            const qv::db::Field* f = q ? q->findField(QLatin1String(column)) : nullptr;
            const QVariant v = row < 0 || !f ? QVariant() : q->valueAt(row, *f);
            return v.isNull() ? empty : v.toBool();
        };
        // Ativa defaults to true and Usada to false, so a row that cannot be read paints as an
        // active, unused reservation.
        option->backgroundBrush =
            CompFrontDesk::ResDBGridDrawDataCell(flag("Ativa", true), flag("Usada", false));
        // Black text is forced so it stays readable over each state colour, whatever the palette.
        option->palette.setColor(QPalette::Text, Qt::black);
        // Bold goes to the model's current row, not the selection, so it follows the record
        // cursor.
        option->font.setBold(index.row() == model->currentRow());
    }
};

}  // namespace

// Precondition: every ReservationCommands is the ReservationCommands base of a CompFrontDesk,
// since the static_cast is unchecked.
CompFrontDesk& ReservationCommands::front() {
    return static_cast<CompFrontDesk&>(*this);
}

void ReservationCommands::registerReservationWindows() {
    CompRecords& comp = records();
    // The guest combos of the check-out, check-in and reservation windows: their button and any
    // key but Esc run the guest picker.
    for (const char* name : {"LookupComboHosp3", "LookupComboHosp4", "LookupComboHosp5"}) {
        LookupComboSpec combo;
        combo.name = QLatin1String(name);
        combo.caption = QStringLiteral("Selecionar Hóspede");
        combo.dataset = QStringLiteral("TBHosp");
        combo.keyField = QStringLiteral("HOS_CODHOSPEDE");
        combo.listField = QStringLiteral("HOS_HOSPEDE");
        // The name is captured by value so each combo's lambda keeps its own name after the loop's
        // combo goes away.
        combo.onButton = [this, n = combo.name] { LookupComboHosp4ButtonClick(n); };
        combo.onKey = [this, n = combo.name](int key) { return LookupComboHosp4KeyPress(n, key); };
        comp.RegisterLookupCombo(combo);
    }
    // Registered here without a navigator; reservar registers it again on each run with the
    // navigator that fits how it was opened.
    comp.RegisterRecordView(reservationWindow(false));
    comp.SetUserButton(QStringLiteral("BuscRes"), 1, [this] { BuscResUserButton1Click(); });
    // Runs each time the reservations list dialog is built. The delegate is parented to the grid,
    // so the grid owns and deletes it.
    comp.SetLookupInit(QStringLiteral("BuscRes"), [](QDialog* dialog) {
        if (auto* dlg = qobject_cast<TwwLookupDlg*>(dialog))
            dlg->grid()->setItemDelegate(new ReservationRows(dlg->grid()));
    });
    comp.SetUserButton(QStringLiteral("BuscAcomp"), 1, [this] { BuscAcompUserButton1Click(); });
    comp.SetUserButton(QStringLiteral("BuscAcomp"), 2, [this] { BuscAcompUserButton2Click(); });
    // The closings search's first user button, bound by name by the search windows.
    qv::part<CompUi>().RegistraAcao(CompSearch::Alvos::BuscFechEntrUserButton1Click,
                                    [this] { BuscFechEntrUserButton1Click(); });
    // The closings search lets several rows be chosen at once.
    comp.SetLookupInit(QStringLiteral("BuscFech"), [](QDialog* dialog) {
        if (auto* dlg = qobject_cast<TwwLookupDlg*>(dialog)) dlg->grid()->setMultiSelect(true);
    });
}

// ------------------------------------------------------------------------------------------
// reserve

void ReservationCommands::ReservarExecute() {
    // With no period the dates come from CompUi's DataFirst and DataLast, and the hour fields are
    // left untouched.
    reservar(std::nullopt);
}

void ReservationCommands::reservar(const std::optional<std::pair<QDateTime, QDateTime>>& period) {
    front().runDeskCommand(
        QStringLiteral("MReservar"), QStringLiteral("Acessou o botão \"Reservar\" o usuário: "),
        [this, &period](const BoardRoom& b) {
            DMData& data = dm();
            Dataset& r = data.TBRes;
            // True when QryRes is open, as while the reservations list runs; then the window edits
            // the list's current reservation instead of inserting one.
            const bool fromList = data.QryRes.active();
            // Opens every dataset the window's combos and totals read, for the lifetime of the
            // lambda.
            qv::db::OpenScope open({&data.TBFPagto, &data.TBHosp, &data.QryCateg, &data.TBCateg,
                                    &data.TBPacotes, &data.TBAcreDesc, &data.TBPagPend,
                                    &data.QryApart, &data.TBApart, &data.TBPrazo, &r},
                                   qv::db::OpenScope::Mode::Restore);
            DMRegisters& regras = qv::part<DMRegisters>();
            if (fromList) {
                const QString code = text(data.QryRes, "RES_CODRESERVA");
                // An empty code or a reservation not found in TBRes leaves no room to filter by.
                // The package filter is then set so that no category matches it.
                if (!code.isEmpty() && r.locate(QStringLiteral("RES_CODRESERVA"), code)) {
                    const QString room = text(r, "RES_CODAPARTAMENTO");
                    // The room and its package filter are set before the package is located, so
                    // the located package is one the room's category offers.
                    data.QryApart.locate(QStringLiteral("APA_CODAPARTAMENTO"), room);
                    regras.FiltrarPacote(room);
                    if (!r.field(QStringLiteral("RES_CODPACOTE")).isNull())
                        data.TBPacotes.locate(QStringLiteral("PCT_CODPACOTE"),
                                              r.field(QStringLiteral("RES_CODPACOTE")).value());
                    // Recomputes the totals for the located reservation and package before the
                    // window shows them.
                    desk().CalcEdit();
                } else {
                    data.TBPacotes.setFilter(QStringLiteral("PCT_CODCATEGORIA = ''"));
                }
            } else {
                // A record already being edited is kept rather than replaced by a new one.
                if (!r.isEditing()) r.append();
                r.field(QStringLiteral("RES_CODAPARTAMENTO")).setAsString(b.room);
                // Example: a board selection from 14:00 on one day to 12:00 two days later sets
                // both dates and both hours. Called from ReservarExecute, only the dates are set.
                const QDateTime first = period ? period->first : qv::part<CompUi>().DataFirst;
                const QDateTime last = period ? period->second : qv::part<CompUi>().DataLast;
                if (first.isValid()) {
                    r.field(QStringLiteral("RES_DATAENTRADA")).setAsDate(first.date());
                    if (period) r.field(QStringLiteral("RES_HORAENTRADA")).setAsTime(first.time());
                }
                if (last.isValid()) {
                    r.field(QStringLiteral("RES_DATASAIDA")).setAsDate(last.date());
                    if (period) r.field(QStringLiteral("RES_HORAPREVISAO")).setAsTime(last.time());
                }
                data.QryApart.locate(QStringLiteral("APA_CODAPARTAMENTO"), b.room);
                regras.FiltrarPacote(b.room);
                // The first package of the room's category, as at check-in: the totals show
                // from the start and follow each change.
                Dataset& pacotes = data.TBPacotes;
                // A package already on the record is kept; an empty package list leaves the field
                // null.
                if (r.field(QStringLiteral("RES_CODPACOTE")).isNull() && !pacotes.isEmpty()) {
                    pacotes.first();
                    r.field(QStringLiteral("RES_CODPACOTE"))
                        .setValue(pacotes.field(QStringLiteral("PCT_CODPACOTE")).value());
                }
                // These totals come from their lines.
                for (const int n : {128, 129, 85}) {
                    front().SetEditValorReadOnly(n, true);
                    if (AmountEdit* edit = front().EditValor(n)) desk().EditValorFontColor(edit);
                }
            }
            // The navigator only appears when the window was reached from the list, where moving
            // between reservations makes sense.
            records().RegisterRecordView(reservationWindow(fromList));
            records().ExecuteRecordView(QStringLiteral("EditResReg"));
            // Closing the window counts as cancel.
            if (r.isEditing()) r.cancel();
            // The list query is passed to FechaAbre after the window, so the list can follow what
            // the window saved.
            if (fromList) data.FechaAbre(data.QryRes);
        });
}

// ------------------------------------------------------------------------------------------
// the reservations list

void ReservationCommands::ReservasExecute() {
    front().runDeskCommand(
        QStringLiteral("Reservas1"),
        QStringLiteral("Acessou o ítem \"Reservas\" no menu \"Movimentação\" o usuário: "),
        [](const BoardRoom&) {
            {
                // QryRes lives only while the list dialog runs; reservar tests exactly this to
                // know it was called from the list.
                qv::db::OpenScope open({&dm().QryRes}, qv::db::OpenScope::Mode::Close);
                records().ExecuteLookup(QStringLiteral("BuscRes"));
            }
            // Every room recomputed: the reservations may have changed.
            qv::part<DMBoard>().LimpaInfoQuartos();
        });
}

void ReservationCommands::BuscResUserButton1Click() {
    ReservarExecute();
}

// Inactive is tested first, so an inactive reservation takes the first colour even when it was
// used. Example: ativa=false, usada=true gives the first colour; ativa=true, usada=false the
// second; both true the third.
QColor ReservationCommands::ResDBGridDrawDataCell(bool ativa, bool usada) {
    if (!ativa) return QColor(0xFF, 0x9B, 0x9B);
    if (!usada) return QColor(0x00, 0xEC, 0x00);
    return QColor(0xD5, 0xFF, 0xFF);
}

// ------------------------------------------------------------------------------------------
// companions

void ReservationCommands::DockHospButtonClick(const QString& window) {
    DMData& data = dm();
    const auto guestName = [&data](const QString& code) {
        return data.IBD.connection()
            .scalar(QStringLiteral("SELECT HOS_HOSPEDE FROM HOSPEDE WHERE HOS_CODHOSPEDE = ?"),
                    {code})
            .toString();
    };
    const QString caption = lang(QStringLiteral("Acompanhante(s) de "));
    // The window name decides which record owns the companions. For the reservation and check-in
    // windows, having no guest yet opens that window's guest picker instead of the companion list.
    if (window == QLatin1String("EditResReg")) {
        const QString guest = text(data.TBRes, "RES_CODHOSPEDE");
        if (guest.isEmpty()) {
            LookupComboHosp4ButtonClick(QStringLiteral("LookupComboHosp5"));
            return;
        }
        // Companions of a reservation are keyed by the reservation's link code, those of a stay by
        // its stay code; the value is quoted as a literal before being joined into the filter.
        AbreBuscAcomp(QStringLiteral("ACO_CODRESERVA = ") +
                          qv::db::quoteLiteral(desk().linkCode(StayTwin::Reserva)),
                      caption + guestName(guest));
    } else if (window == QLatin1String("EditRegEntr")) {
        const QString guest = text(data.TBEntr, "ENT_CODHOSPEDE");
        if (guest.isEmpty()) {
            LookupComboHosp4ButtonClick(QStringLiteral("LookupComboHosp4"));
            return;
        }
        AbreBuscAcomp(QStringLiteral("ACO_CODENTRADA = ") +
                          qv::db::quoteLiteral(desk().linkCode(StayTwin::Entrada)),
                      caption + guestName(guest));
    } else if (window == QLatin1String("EditRegFechEntr")) {
        // The closing window has no empty-guest check; it filters by the closing's stay code as it
        // stands.
        AbreBuscAcomp(QStringLiteral("ACO_CODENTRADA = ") +
                          qv::db::quoteLiteral(text(data.TBFechEntr, "ENT_CODENTRADA")),
                      caption + guestName(text(data.TBFechEntr, "ENT_CODHOSPEDE")));
    }
}

void ReservationCommands::AbreBuscAcomp(const QString& filter, const QString& caption) {
    Dataset& a = dm().TBAcomps;
    const bool wasOpen = a.active();
    // The filter is set before opening, so a dataset opened here starts out already filtered.
    a.setFilter(filter);
    a.setFiltered(true);
    if (!wasOpen) a.open();
    // The destructor runs when the lookup returns or throws. It only closes the dataset if this
    // call opened it. Exceptions are caught inside because a destructor that throws while another
    // exception unwinds ends the program.
    struct Restore {
        Dataset& a;
        bool wasOpen;
        ~Restore() {
            try {
                if (!wasOpen) a.close();
                a.setFiltered(false);
                a.setFilter(QString());
            } catch (const std::exception& e) {
                qWarning("TBAcomps: filter not cleared: %s", e.what());
            }
        }
    } restore{a, wasOpen};
    records().ExecuteLookup(QStringLiteral("BuscAcomp"), caption);
}

void ReservationCommands::BuscAcompUserButton1Click() {
    DMData& data = dm();
    Dataset& a = data.TBAcomps;
    // The picker starts with no guest; a cancelled pick adds nothing.
    if (!front().BuscaCliente(QString())) return;
    const QString guest = text(data.TBHosp, "HOS_CODHOSPEDE");
    // TBAcomps is still filtered to the open record here, so a guest already listed among its
    // companions is not added twice.
    if (guest.isEmpty() || a.locate(QStringLiteral("ACO_CODHOSPEDE"), guest)) return;
    // The record's own main guest is no companion.
    QString entrada, reserva, main;
    // Later checks override earlier ones. An open check-in wins over an open closing for the stay
    // code. The reservation code and its main guest are used only when no check-in is open.
    // Example: closing and reservation open, check-in closed: both codes are set and the main
    // guest comes from the reservation.
    if (data.TBFechEntr.active()) {
        entrada = text(data.TBFechEntr, "ENT_CODENTRADA");
        main = text(data.TBFechEntr, "ENT_CODHOSPEDE");
    }
    if (data.TBEntr.active()) {
        entrada = desk().linkCode(StayTwin::Entrada);
        main = text(data.TBEntr, "ENT_CODHOSPEDE");
    }
    if (data.TBRes.active() && !data.TBEntr.active()) {
        reserva = desk().linkCode(StayTwin::Reserva);
        main = text(data.TBRes, "RES_CODHOSPEDE");
    }
    if (guest == main) return;
    a.append();
    a.field(QStringLiteral("ACO_CODHOSPEDE")).setAsString(guest);
    if (!entrada.isEmpty()) a.field(QStringLiteral("ACO_CODENTRADA")).setAsString(entrada);
    if (!reserva.isEmpty()) a.field(QStringLiteral("ACO_CODRESERVA")).setAsString(reserva);
    // A failed post drops the new row before rethrowing, so TBAcomps is not left in insert mode.
    try {
        a.post();
    } catch (...) {
        if (a.isEditing()) a.cancel();
        throw;
    }
}

void ReservationCommands::BuscAcompUserButton2Click() {
    Dataset& a = dm().TBAcomps;
    // With no list open or no companion in it, nothing is removed and a message is shown.
    if (!a.active() || a.isEmpty()) {
        qv::part<CompUi>().MsgNotList();
        return;
    }
    // Removes the companion under the list's cursor.
    a.remove();
}

// ------------------------------------------------------------------------------------------
// guest pickers

void ReservationCommands::LookupComboHosp4ButtonClick(const QString& combo, const QString& typed) {
    DMData& data = dm();
    Dataset* record = nullptr;
    const char* column = "ENT_CODHOSPEDE";
    // LookupComboHosp6 maps to no record and takes the payer path below; any other unknown name
    // does nothing.
    if (combo == QLatin1String("LookupComboHosp4")) {
        record = &data.TBEntr;
    } else if (combo == QLatin1String("LookupComboHosp5")) {
        record = &data.TBRes;
        column = "RES_CODHOSPEDE";
    } else if (combo == QLatin1String("LookupComboHosp3")) {
        record = &data.TBFechEntr;
    } else if (combo != QLatin1String("LookupComboHosp6")) {
        return;
    }
    if (record) {
        // A record that is not open is left alone. The picker starts at the record's current
        // guest, and the chosen code is written only if the pick is accepted.
        if (!record->active()) return;
        if (!front().BuscaCliente(text(*record, column))) return;
        if (!record->isEditing()) record->edit();
        record->field(QLatin1String(column)).setAsString(text(data.TBHosp, "HOS_CODHOSPEDE"));
        return;
    }
    // The billing record's payer: the guest of the open closing, stay or reservation, else of
    // the stay of the selected room.
    QString start;
    // The first open record, in the order closing, check-in, reservation, gives the starting
    // guest. Otherwise, if the selected board room is not LIVRE, its stay's guest is read from the
    // database. When nothing applies, the picker starts empty.
    if (data.TBFechEntr.active())
        start = text(data.TBFechEntr, "ENT_CODHOSPEDE");
    else if (data.TBEntr.active())
        start = text(data.TBEntr, "ENT_CODHOSPEDE");
    else if (data.TBRes.active())
        start = text(data.TBRes, "RES_CODHOSPEDE");
    else if (const auto b = desk().boardRoom(); b && b->situacao != QLatin1String("LIVRE"))
        start = data.IBD.connection()
                    .scalar(QStringLiteral("SELECT ENT_CODHOSPEDE FROM ENTRAHOSPEDE"
                                           " WHERE ENT_CODENTRADA = ?"),
                            {b->stay})
                    .toString();
    // NomeSacado changes only when a guest is accepted; the typed text is handed to the picker
    // with the starting guest.
    if (front().BuscaCliente(start, typed)) NomeSacado = text(data.TBHosp, "HOS_HOSPEDE");
}

bool ReservationCommands::LookupComboHosp4KeyPress(const QString& combo, int key) {
    // Esc returns false without opening the picker; every other key opens it and returns true.
    if (key == 27) return false;
    LookupComboHosp4ButtonClick(combo);
    return true;
}
