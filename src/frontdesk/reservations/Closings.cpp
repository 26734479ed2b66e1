// The closings lists: all closings, those with an amount due and those without, in the search of
// closings; a closing changed in the check-out window, or the marked closings deleted with
// everything linked to them.
#include "data/Cascade.h"
#include "data/CompErrors.h"
#include "data/DMData.h"
#include "data/network/DMNetwork.h"
#include "data/registers/DMRegisters.h"
#include "frontdesk/CompFrontDesk.h"
#include "frontdesk/DMFrontDesk.h"
#include "frontdesk/DeskParts.h"
#include "platform/db/Connection.h"
#include "platform/db/OpenScope.h"
#include "platform/db/SqlDatasets.h"
#include "platform/models/DbGrid.h"
#include "ui/CompUi.h"
#include "ui/NamedWindows.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "windows/records/CompRecords.h"
#include "windows/search/CompSearch.h"

using qv::db::Dataset;
using qv::ui::lang;
using namespace qv::frontdesk;
using qv::frontdesk::internal::desk;
using qv::frontdesk::internal::dm;

namespace {

QString code(const Dataset& ds) {
    const qv::db::Field* f = ds.findField(QStringLiteral("ENT_CODENTRADA"));
    return f ? f->asString() : QString();
}

// The search of closings (the search window of kind "Fechamento", or its simplified variant:
// the period, then "Listagem de Fechamentos") in the situation asked: 0 all, 1 with an amount
// due, 2 without. True when a closing was chosen.
bool searchClosings(const QString& codigo, int situacao) {
    DMData& data = dm();
    CompSearch& busca = qv::part<CompSearch>();
    qv::db::Query& q = data.QryTBFechEntr;
    q.setFiltered(true);
    struct Closed {
        qv::db::Query& q;
        ~Closed() {
            q.setFiltered(false);
            if (q.active()) q.close();
        }
    } closed{q};
    return busca.NewBuscWin({.Tabela = &q,
                             .Codigo = codigo,
                             .Tipo = QStringLiteral("Fechamento"),
                             .Relatorio = lang(QStringLiteral("&Relatórios")),
                             .DataEnabled = true,
                             .DataChecked = true,
                             .RGroupListEnabled = true,
                             .MultReg = false,
                             .SitIndex = situacao,
                             .WinNum = 1});
}

}  // namespace

void ReservationCommands::HistFechExecute() {
    front().runDeskCommand(
        QStringLiteral("Fechamentos2"),
        QStringLiteral("Acessou o ítem \"Fechamentos\" no menu \"Movimentação\" o usuário: "),
        [this](const BoardRoom&) { AbreBuscaFechamentos(0); });
}

void ReservationCommands::PendentesExecute() {
    front().runDeskCommand(
        QStringLiteral("Pendentes1"),
        QStringLiteral("Acessou o ítem \"Pendentes\" no menu "
                       "\"Movimentação/Pendências\" o usuário: "),
        [this](const BoardRoom&) { AbreBuscaFechamentos(1); }, false);
}

void ReservationCommands::NoPendentesExecute() {
    front().runDeskCommand(
        QStringLiteral("NoPendentes1"),
        QStringLiteral("Acessou o ítem \"Não Pendentes\" no menu "
                       "\"Movimentação/Pendências\" o usuário: "),
        [this](const BoardRoom&) { AbreBuscaFechamentos(2); }, false);
}

void ReservationCommands::AbreBuscaFechamentos(int situacao) {
    DMData& data = dm();
    if (!desk().boardRoom()) {
        front().MsgTBRecepExecute();
        return;
    }
    qv::db::OpenScope open(
        {&data.TBFPagto, &data.QryApart, &data.TBPacotes, &data.TBPrazo, &data.TBHosp, &data.TBLig,
         &data.TBUnidMed, &data.TBAcreDesc, &data.TBPagPend, &data.TBProd, &data.TBBar},
        qv::db::OpenScope::Mode::Restore);
    const QString last = data.TBFechEntr.active() ? code(data.TBFechEntr) : QString();
    searchClosings(last, situacao);
    if (data.TBFechEntr.active()) {
        if (data.TBFechEntr.isEditing()) data.TBFechEntr.cancel();
        data.TBFechEntr.close();
    }
}

void ReservationCommands::BuscFechEntrUserButton1Click() {
    DMData& data = dm();
    // The closing highlighted: the search window has put the closings query on it; the rows and
    // their marks are those of the window's grid.
    Dataset& lista = data.QryTBFechEntr;
    qv::models::DbGrid* grid = qv::part<CompRecords>().GetActiveGrid();
    qv::models::DatasetModel* model = grid ? grid->datasetModel() : nullptr;
    Dataset* linhas = model && model->dataSet() ? model->dataSet() : &lista;
    CompUi& ui = qv::part<CompUi>();
    if (!lista.active() || lista.isEmpty() || !linhas->active() || linhas->isEmpty()) {
        ui.MsgNotList();
        return;
    }
    GroupBoxArgs args;
    args.key = QStringLiteral("FechEntrEditOPC");
    args.slot = 1;
    args.initialIndex = 0;
    if (!ui.GroupBoxDialog(args)) return;
    Dataset& f = data.TBFechEntr;
    if (!f.active()) f.open();

    if (ui.GBDItem1 == 0) {
        // The closing in the check-out window; the list being open, its save leaves the room
        // alone.
        if (f.locate(QStringLiteral("ENT_CODENTRADA"), code(lista))) {
            const QString room = f.field(QStringLiteral("ENT_CODAPARTAMENTO")).asString();
            data.QryApart.locate(QStringLiteral("APA_CODAPARTAMENTO"), room);
            qv::part<DMRegisters>().FiltrarPacote(room);
            if (!f.field(QStringLiteral("ENT_CODPACOTE")).isNull())
                data.TBPacotes.locate(QStringLiteral("PCT_CODPACOTE"),
                                      f.field(QStringLiteral("ENT_CODPACOTE")).value());
            if (!f.isEditing()) f.edit();
            desk().CalcEdit();
            qv::part<qv::ui::NamedWindows>().ExecuteRecordView(QStringLiteral("EditRegFechEntr"));
            if (f.isEditing()) f.cancel();
        }
        desk().SelEntrFech();
        return;
    }

    if (model && model->markedCount() == 0 && model->currentRow() >= 0)
        model->setMarked(model->currentRow(), true);
    QStringList codes;
    if (model) {
        for (const int row : model->markedRows()) {
            linhas->gotoBookmark(model->bookmarkAt(row));
            codes << code(*linhas);
        }
    } else {
        codes << code(lista);
    }
    const int n = int(codes.size());
    const QString question =
        n == 1 ? lang(QStringLiteral("Atenção, se o registro selecionado for excluído, não "
                                     "poderá ser recuperado posteriormente! Tem certeza que "
                                     "deseja excluí-lo?"))
               : lang(QStringLiteral("Atenção, se os ")) + QString::number(n) +
                     lang(QStringLiteral(" registros selecionados forem excluídos, não poderão "
                                         "ser recuperados posteriormente! Tem certeza que deseja "
                                         "excluí-los?"));
    if (MessageDlgTraduz(question, mtConfirmation, mbYesNo) != mrYes) return;
    // Money received goes with them only once its amount was asked.
    qv::db::Connection& c = data.IBD.connection();
    qint64 received = 0;
    if (!qv::data::confirmReceivedOnStays(c, codes, received)) return;

    // All of them or none.
    try {
        qv::db::Transaction t(c);
        if (qv::data::receivedOnStays(c, codes) != received) {
            t.rollback();
            MessageDlgTraduz(qv::data::receivedOnStaysChanged(), mtInformation, mbOKOnly);
            return;  // nothing changed: the list and its marks stay
        }
        for (int i = 0; i < n; ++i) {
            if (n > 1) data.ProcessDataSet(&lista, i + 1, false, n);
            data.ExcluirFechRelacSQL(QStringLiteral("ENTRAHOSPEDE"),
                                     QStringLiteral("ENT_CODENTRADA"), false, codes[i]);
        }
        qv::notices::commitAction(t);
    } catch (const std::exception& e) {
        if (n > 1) data.ProcessDataSet(&lista, -1, false, n);
        // Another workstation's lock: the one busy message, never the engine's words.
        if (isLockError(e))
            MessageDlgTraduz(busyMessage(e), mtInformation, mbOKOnly);
        else
            MessageDlgTraduz(
                lang(QStringLiteral("Os registros selecionados não foram excluídos: ")) +
                    QString::fromUtf8(e.what()),
                mtError, mbOKOnly);
        return;  // nothing changed: the list and its marks stay
    }
    if (n > 1) data.ProcessDataSet(&lista, -1, false, n);
    ui.MsgConcluido();
    if (model) model->clearMarks();
    desk().SelEntrFech();
    // A window listing its own query lists what is left.
    if (linhas != &lista && linhas->active()) linhas->refresh();
}
