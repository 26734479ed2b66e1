// The reports of one stay: the option lists, the bills (also several in one print job), the
// card, the calls, consumption and charge notes, and their band computations.
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <iterator>
#include <utility>

#include "data/DMData.h"
#include "platform/db/Connection.h"
#include "platform/format/Format.h"
#include "platform/models/DatasetModel.h"
#include "platform/models/DbGrid.h"
#include "platform/report/Computations.h"
#include "platform/report/Output.h"
#include "reports/CompReports.h"
#include "reports/DMReports.h"
#include "reports/Reports.h"
#include "ui/CompUi.h"
#include "ui/OperationGate.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "windows/export/FiscalExport.h"
#include "windows/export/GridExport.h"
#include "windows/registers/CompRegisters.h"

using qv::ui::lang;

namespace {

// The skins are off while a document is printed or designed.
class SemSkins {
public:
    // Skins go off for as long as this object lives. The destructor turns them back on when the
    // scope ends, also when LoadDoc or a batch print throws, so callers declare one just before
    // printing.
    SemSkins() { qv::part<CompUi>().DesativaSkins(); }
    ~SemSkins() { qv::part<CompUi>().AtivaSkins(); }
    // Copies are deleted, so each object switches the skins back on exactly once.
    SemSkins(const SemSkins&) = delete;
    SemSkins& operator=(const SemSkins&) = delete;
};

// The hint of a job is released however the print ends.
class Dica {
public:
    // The destructor passes the widget to LiberaHintWindow. In ImprimeNotasLote the object lives
    // inside the try block, so the hint goes before the catch discards the batch and before
    // FechaLote sends it.
    explicit Dica(QWidget* hint) : m_hint(hint) {}
    ~Dica() { qv::part<CompUi>().LiberaHintWindow(m_hint); }
    Dica(const Dica&) = delete;
    Dica& operator=(const Dica&) = delete;

private:
    QWidget* m_hint;
};

DMData& dm() {
    return qv::part<DMData>();
}

// A closed data set counts as empty, so callers need not open it before testing it; isEmpty is
// asked only of an active set.
bool vazio(const qv::db::Dataset& ds) {
    return !ds.active() || ds.isEmpty();
}

}  // namespace

// ---------------------------------------------------------------- option lists

int CompReports::LinhaEscolhida(const QString& key, int shown) const {
    // Maps the row the user picked among the non-blank lines back to its index in the full list.
    // Example: choices "A", "", "B", with shown 1. i = 0 makes visible 0, i = 1 is skipped, and i
    // = 2 makes visible 1, so 2 is returned.
    const QStringList choices = qv::part<CompUi>().ListGroupBox.choices(key);
    int visible = -1;
    for (int i = 0; i < choices.size(); ++i)
        if (!choices[i].isEmpty() && ++visible == shown) return i;
    // When fewer visible lines exist than shown + 1, including a negative shown, the index comes
    // back unchanged.
    return shown;
}

// Lines of unavailable actions are blanked and restored in place rather than removed. The indexes
// that callers compare against therefore stay the resource's, and LinhaEscolhida maps the user's
// pick back to them.
void CompReports::OcultaOpcoes(const QString& key,
                               const std::vector<std::pair<int, const char*>>& lines) {
    CompUi& ui = qv::part<CompUi>();
    const QStringList original = TListGroupBox::fromResource().choices(key);
    // Read once before the loop, so a line blanked earlier in the same call does not change the
    // restore test.
    const QStringList atual = ui.ListGroupBox.choices(key);
    for (const auto& [index, action] : lines) {
        // setLine counts from 1 while the choice lists count from 0, hence index + 1 in both
        // branches.
        if (!ui.AcaoDisponivel(QLatin1String(action)))
            ui.ListGroupBox.setLine(key, index + 1, QString());
        // An option whose action came meanwhile shows again (the billing line, the last one,
        // takes its wording from the language settings).
        else if (atual.value(index).isEmpty() && index != original.size() - 1)
            ui.ListGroupBox.setLine(key, index + 1, original.value(index));
    }
}

int CompReports::OfereceFiscal(const QString& key) {
    const int index = int(TListGroupBox::fromResource().choices(key).size());
    qv::part<CompUi>().ListGroupBox.setLine(
        key, index + 1, QStringLiteral("Exportar Dados para Emissor de Notas Fiscais"));
    return index;
}

bool CompReports::NotaDaEstadia(int i) {
    // Options 1 to 6 of the stay lists, and 9 to 14 their editable twins.
    void (CompReports::*const notas[])() = {
        &CompReports::NotHospCobrPendExecute, &CompReports::NotBarExecute,
        &CompReports::NotLigExecute,          &CompReports::NotAcreDescExecute,
        &CompReports::NotPagPendExecute,      &CompReports::NotPagAdiantExecute};
    // Example: i = 10 gives k = 2, NotBarExecute. i = 15 gives k = 7 and returns false, so nothing
    // runs; the callers here ignore that result.
    const int k = i >= 9 ? i - 8 : i;
    if (k < 1 || k > 6 || i == 7 || i == 8) return false;
    (this->*notas[k - 1])();
    return true;
}

void CompReports::RunAction(const char* name) {
    CompUi& ui = qv::part<CompUi>();
    // An unavailable action is skipped silently, with no message.
    if (ui.AcaoDisponivel(QLatin1String(name))) ui.ExecutaAcao(QLatin1String(name));
}

void CompReports::MsgTBRecep() {
    if (MessageDlgTraduz(lang("Atenção, antes de ter acesso aos recursos do programa, é necessário "
                              "cadastrar os apartamentos. Deseja cadastrá-los agora?"),
                         mtConfirmation, mbYesNo) == mrYes)
        qv::part<CompRegisters>().ApartamentosExecute();
}

// The gate is checked first, with its log text. An empty room board then leads to the room
// register offer, and a free room ends with the not-occupied message.
void CompReports::MenuRelatGeralRecepOPCExecute() {
    if (!qv::part<qv::ui::OperationGate>().PassaGate(
            QStringLiteral("MRelatHosp"),
            QStringLiteral("Acessou o botão \"Relatórios da Hospedagem\" o usuário: ")))
        return;
    DMData& d = dm();
    if (vazio(d.MQryTBRecep)) {
        MsgTBRecep();
        return;
    }
    if (d.MQryTBRecep.field(QStringLiteral("APA_SITUACAO")).asString() == QLatin1String("LIVRE")) {
        qv::part<CompUi>().MsgNotOcup();
        return;
    }
    RelatGeralRecepOPC();
}

void CompReports::RelatGeralRecepOPC(const QString& entrada) {
    // The named stay stays alive for the whole nested call, which reads DMReports::Nomeada to pick
    // the stay; it ends when this method returns.
    const DMReports::EstadiaNomeada nomeada(entrada);
    RelatGeralRecepOPC();
}

void CompReports::RelatGeralRecepOPC() {
    ++RelatGeralRecepOPCCalls;
    CompUi& ui = qv::part<CompUi>();
    const QString key = QStringLiteral("PrintRecepOPC");
    // Options 16 to 18 are blanked when their actions are unavailable, and shown again once they
    // become available.
    OcultaOpcoes(
        key, {{16, "MenuRelatHistHospOPC"}, {17, "EmailHospedesSelecionados"}, {18, "EmitCobr"}});
    const int fiscal = OfereceFiscal(key);
    // A cancelled dialog ends here, before any query or the guest table is touched.
    if (!ui.GroupBoxDialog({.key = key, .slot = 1, .initialIndex = 0})) return;
    // GBDItem1 is overwritten with the resource index, because the bill and note methods read it
    // again to choose the flag they pass to LoadDoc.
    const int i = ui.GBDItem1 = LinhaEscolhida(key, ui.GBDItem1);
    DMData& d = dm();
    const std::optional<QString> nomeada = qv::part<DMReports>().Nomeada();
    // The stay comes from the named stay if one is set, else from the board's current row, else it
    // is empty.
    const QString entrada = nomeada ? *nomeada
                            : vazio(d.MQryTBRecep)
                                ? QString()
                                : d.MQryTBRecep.field(QStringLiteral("APA_CODENTRADA")).asString();
    if (i == fiscal) {
        qv::gridexport::ExportarFiscSystem(QStringLiteral("Entrada"), {entrada});
        return;
    }
    // Indexes 0 and 8 both print the bill, and NotHospCobrExecute tells them apart by GBDItem1 >
    // 0. Indexes 1 to 6 and 9 to 14 go to the notes; any other index does nothing here.
    if (i <= 0 || i == 8)
        NotHospCobrExecute();
    else
        NotaDaEstadia(i);

    // The guest of the board's stay, for the card and the guest's own reports.
    const bool aberto = d.TBHosp.active();
    // The guest table is opened only when it was closed, and closed again at the end, so a caller
    // that had it open keeps it open.
    if (!aberto) d.TBHosp.open();
    // If the query fails or finds no guest for the stay, the guest table stays on whatever row it
    // had.
    if (d.ProcessaSQL(d.Qry1, QStringLiteral("SELECT * FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = ?"),
                      false, QVariantList{entrada}) &&
        !d.Qry1.isEmpty())
        d.TBHosp.locate(QStringLiteral("HOS_CODHOSPEDE"),
                        d.Qry1.field(QStringLiteral("ENT_CODHOSPEDE")).value());
    // The card and the guest actions run only after the guest row has been located.
    if (i == 7 || i == 15)
        FichHospFechExecute();
    else if (i == 16)
        RunAction("MenuRelatHistHospOPC");
    else if (i == 17)
        RunAction("EmailHospedesSelecionados");
    else if (i == 18)
        RunAction("EmitCobr");
    if (!aberto) d.TBHosp.close();
}

void CompReports::BuscFechEntrUserButton2Click() {
    CompUi& ui = qv::part<CompUi>();
    // Without closings listed there is nothing to print or export, so the option dialog is not
    // shown.
    if (vazio(dm().QryTBFechEntr)) {
        ui.MsgNotList();
        return;
    }
    const QString key = QStringLiteral("PrintFechOPC");
    OcultaOpcoes(key, {{16, "ExportTable"},
                       {17, "FiltrarTable"},
                       {18, "MenuRelatEtiqCli"},
                       {19, "MenuRelatHistHospOPC"},
                       {20, "EmailHospedesSelecionados"},
                       {21, "AbreCobrancasEntrada"}});
    const int fiscal = OfereceFiscal(key);
    if (!ui.GroupBoxDialog({.key = key, .slot = 1, .initialIndex = 0})) return;
    const int i = ui.GBDItem1 = LinhaEscolhida(key, ui.GBDItem1);
    if (i == fiscal) {
        // The closings marked in the window's grid (its rows, whichever query shows them), in the
        // order they were marked; else the closing highlighted.
        qv::db::Query& fech = dm().QryTBFechEntr;
        QStringList estadias;
        // Any missing link in the chain from grid to model to data set leaves the list empty, and
        // the fallback below uses the highlighted closing.
        qv::models::DbGrid* grade = qv::gridexport::gradeAtiva();
        qv::models::DatasetModel* modelo = grade ? grade->datasetModel() : nullptr;
        qv::db::Dataset* linhas = modelo ? modelo->dataSet() : nullptr;
        if (linhas && linhas->active())
            if (qv::db::Field* codigo = linhas->findField(QStringLiteral("ENT_CODENTRADA")))
                for (qv::db::Bookmark b : modelo->markedInOrder())
                    if (const int r = linhas->rowOf(b); r >= 0)
                        estadias << linhas->valueAt(r, *codigo).toString();
        if (estadias.isEmpty()) estadias << fech.field(QStringLiteral("ENT_CODENTRADA")).asString();
        qv::gridexport::ExportarFiscSystem(QStringLiteral("Entrada"), estadias);
        return;
    }
    if (i <= 0) {
        // NotHospCobrFechExecute reads its mode from GBDItem1: 0 prints the bill, alone or as a
        // batch, and 5 passes true to LoadDoc for a single stay.
        ui.GBDItem1 = 0;
        NotHospCobrFechExecute();
    } else if (i == 8) {
        ui.GBDItem1 = 5;
        NotHospCobrFechExecute();
    } else if (i == 7 || i == 15) {
        FichHospFechExecute();
    } else if (i >= 16 && i <= 21) {
        const char* acoes[] = {"ExportTable",
                               "FiltrarTable",
                               "MenuRelatEtiqCli",
                               "MenuRelatHistHospOPC",
                               "EmailHospedesSelecionados",
                               "AbreCobrancasEntrada"};
        // Example: i = 18 gives acoes[2], MenuRelatEtiqCli.
        RunAction(acoes[i - 16]);
    } else {
        NotaDaEstadia(i);
    }
}

// ---------------------------------------------------------------- bills

bool CompReports::ProcessaNotSQLExecute() {
    // The callers ignore this result and test QryNotCobr instead.
    return qv::part<DMReports>().ProcessaNotSQL();
}

void CompReports::NotHospCobrExecute() {
    CompUi& ui = qv::part<CompUi>();
    ProcessaNotSQLExecute();
    if (vazio(dm().QryNotCobr)) {
        ui.MsgNotRelat();
        return;
    }
    if (!ui.GroupBoxDialog({.key = QStringLiteral("PrintOPCNota"), .slot = 2})) return;
    SemSkins skins;
    // GBDItem2 comes from the slot-2 dialog and picks the coupon layout. GBDItem1 still holds the
    // caller's choice, so option 0 passes false and option 8 passes true.
    LoadDoc(ui.GBDItem2 > 0 ? QStringLiteral("DesigCupom") : QStringLiteral("DesigNotCobr"),
            ui.GBDItem1 > 0);
}

void CompReports::NotHospCobrPendExecute() {
    CompUi& ui = qv::part<CompUi>();
    ProcessaNotSQLExecute();
    if (vazio(dm().QryNotCobr)) {
        ui.MsgNotRelat();
        return;
    }
    SemSkins skins;
    // Reached through NotaDaEstadia: option 1 passes false and its twin 9 passes true.
    LoadDoc(QStringLiteral("DesigNotCobrPend"), ui.GBDItem1 > 1);
}

void CompReports::NotHospCobrFechExecute() {
    CompUi& ui = qv::part<CompUi>();
    const int modo = ui.GBDItem1;
    qv::models::DbGrid* grid = WinMultApartDBGrid;
    // A batch needs more than one marked row. RegSelect is read as the position of the current
    // row, and the last position, selecionados - 1, closes the batch.
    const int selecionados = grid ? grid->datasetModel()->markedCount() : 0;
    const bool multi = selecionados > 1;
    const bool lote = multi && modo <= 1;
    // A batch starts afresh at its first row, whatever an earlier one left.
    if (lote && RegSelect == 0) DescartaLote();
    ProcessaNotSQLExecute();
    // For a single stay an empty result is reported. In a batch the stay is only named and the
    // others still print.
    if (vazio(dm().QryNotCobr)) {
        if (!lote) {
            ui.MsgNotRelat();
            return;
        }
        // Another workstation removed the stay: the batch names it once and prints the others.
        NotasAusentes << EstadiaDoLote();
        // Example: with 3 marked rows, a missing stay at RegSelect 2 still closes the batch, so
        // the bills gathered for rows 0 and 1 are sent.
        if (RegSelect >= selecionados - 1) FechaLote();
        return;
    }
    const bool portugues = ui.LangPadrao == ui.Langpt;
    // The coupon dialog is only asked for a single stay in Portuguese, in mode 0 or 5. Cancelling
    // it re-enables the multi-room window and prints nothing.
    if (portugues && !multi && (modo <= 0 || modo == 5) &&
        !ui.GroupBoxDialog({.key = QStringLiteral("PrintOPCNota"), .slot = 2})) {
        if (WinMultApart) WinMultApart->setEnabled(true);
        return;
    }
    SemSkins skins;
    // In a batch no dialog is shown here, so the coupon choice is whatever GBDItem2 already holds.
    const bool cupom = portugues && ui.GBDItem2 > 0;
    const int ultimo = selecionados - 1;
    // Modes 0 and 1 print the bill or the pending bill, as a batch when several rows are marked.
    // Mode 5 passes true to LoadDoc for the bill and mode 6 or above for the pending bill; modes 2
    // to 4 do nothing.
    if (modo <= 0) {
        if (multi)
            ImprimeNotasLote(cupom ? QStringLiteral("RBCupom") : QStringLiteral("RBNotCobr"), grid,
                             ultimo, RegSelect);
        else
            LoadDoc(cupom ? QStringLiteral("DesigCupom") : QStringLiteral("DesigNotCobr"), false);
    } else if (modo == 1) {
        if (multi)
            ImprimeNotasLote(QStringLiteral("RBNotCobrPend"), grid, ultimo, RegSelect);
        else
            LoadDoc(QStringLiteral("DesigNotCobrPend"), false);
    } else if (modo == 5) {
        LoadDoc(cupom ? QStringLiteral("DesigCupom") : QStringLiteral("DesigNotCobr"), true);
    } else if (modo >= 6) {
        LoadDoc(QStringLiteral("DesigNotCobrPend"), true);
    }
}

QWidget* CompReports::MostraHintWindow(QWidget* window, const QString& text) {
    // The label has no parent, so it outlives this call; the caller releases it, as Dica does.
    auto* hint = new QLabel(text, nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    hint->setObjectName(QStringLiteral("HintWindow"));
    QFont font = window ? window->font() : QApplication::font();
    font.setPointSizeF(font.pointSizeF() * 2);
    hint->setFont(font);
    hint->setWordWrap(true);
    hint->setMargin(6);
    QPalette palette = hint->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::ToolTipBase, Qt::white);
    hint->setPalette(palette);
    hint->setAutoFillBackground(true);
    const QRect area =
        window ? QRect(window->mapToGlobal(QPoint(0, 0)), window->size()) : QRect(0, 0, 800, 600);
    const QRect text_ =
        QFontMetrics(font).boundingRect(QRect(0, 0, area.width(), 10000), Qt::TextWordWrap, text);
    const QSize size(text_.width() + 12, text_.height() + 12);
    hint->resize(size);
    // Centred horizontally and a third of the way down. Example: an 800 by 600 area and a 412 by
    // 112 hint give x = 194, y = 162.
    hint->move(area.left() + (area.width() - size.width()) / 2,
               area.top() + (area.height() - size.height()) / 3);
    hint->show();
    // repaint paints at once instead of waiting for the event loop, so the hint is visible while
    // the print that follows runs.
    hint->repaint();
    return hint;
}

void CompReports::ImprimeNotasLote(const QString& report, qv::models::DbGrid* grid, int last,
                                   int current) {
    Q_UNUSED(grid);
    TListReport& lr = qv::part<TListReport>();
    // The first bill starts the batch (what an earlier one left unfinished goes), the last one
    // sends the bills as one document where the print settings say, once the hint is gone.
    if (current == 0) DescartaLote();
    // Example: last = 2 and current = 1 shows "2 de 3", and the call with current = 2 sends the
    // three bills.
    try {
        Dica dica(MostraHintWindow(WinMultApart, lang("Imprimindo documento ") +
                                                     QString::number(current + 1) + lang(" de ") +
                                                     QString::number(last + 1) +
                                                     lang(", por favor, aguarde...")));
        DocName = report;
        PreparaDoc(report);
        qv::report::Document doc = lr.Gera(report);
        // The first bill's document is kept whole; later ones only add their pages to it.
        if (!NotasLote)
            NotasLote = std::make_unique<qv::report::Document>(std::move(doc));
        else
            NotasLote->pages.insert(NotasLote->pages.end(),
                                    std::make_move_iterator(doc.pages.begin()),
                                    std::make_move_iterator(doc.pages.end()));
    } catch (...) {
        // A failed bill drops the whole batch before the exception goes on, so a later batch
        // cannot append to partial pages.
        DescartaLote();
        throw;
    }
    if (current >= last) FechaLote();
}

void CompReports::FechaLote() {
    // Both members are taken and cleared before the message and Envia run, so nothing they trigger
    // sees the old batch.
    const std::unique_ptr<qv::report::Document> lote = std::move(NotasLote);
    const QStringList ausentes = std::exchange(NotasAusentes, {});
    if (!ausentes.isEmpty())
        MessageDlgTraduz(lang("As notas de cobrança a seguir não foram encontradas e não serão "
                              "impressas:") +
                             QLatin1Char('\n') + ausentes.join(QLatin1Char('\n')),
                         mtInformation, mbOKOnly);
    // When every stay of a batch was missing, no document is sent, and the message is all the user
    // gets.
    if (lote && !lote->pages.empty()) Envia(*lote);
}

void CompReports::DescartaLote() {
    NotasLote.reset();
    NotasAusentes.clear();
}

QString CompReports::EstadiaDoLote() const {
    // The row of the multi-room window being printed, as its messages name a row.
    const qv::db::Dataset& m = dm().MMultEntr;
    // Without a current row every lookup is skipped, and both parts come out as ''.
    const bool linha = m.active() && !m.isEmpty();
    // The name a lookup shows, else the name the file gives the code (a room's number, not its
    // internal code), else the code.
    const auto texto = [&](const char* nome, const char* codigo, const char* sql) {
        const auto valor = [&](const char* campo) {
            const qv::db::Field* f = linha ? m.findField(QLatin1String(campo)) : nullptr;
            return f ? f->asString().trimmed() : QString();
        };
        QString t = valor(nome);
        const QString cod = valor(codigo);
        if (t.isEmpty() && !cod.isEmpty())
            t = dm().IBD.connection().scalar(QLatin1String(sql), {cod}).toString().trimmed();
        if (t.isEmpty()) t = cod;
        return QStringLiteral("'%1'").arg(t);
    };
    return texto("Hospede", "ENT_CODHOSPEDE",
                 "SELECT HOS_HOSPEDE FROM HOSPEDE WHERE HOS_CODHOSPEDE = ?") +
           QStringLiteral(" / ") +
           texto("Apartamento", "ENT_CODAPARTAMENTO",
                 "SELECT APA_APARTAMENTO FROM APARTAMENTO WHERE APA_CODAPARTAMENTO = ?");
}

// ---------------------------------------------------------------- card and notes

void CompReports::FichHospExecute() {
    CompUi& ui = qv::part<CompUi>();
    qv::part<DMReports>().FichHospSQL();
    if (vazio(dm().QryHosp)) {
        MessageDlgTraduz(lang("A ficha do hóspede preenchida pode ser exibida somente após o "
                              "hóspede cadastrado ter se hospedado no hotel alguma vez!"),
                         mtInformation, mbOKOnly);
        return;
    }
    SemSkins skins;
    // Only mode 5 passes false to LoadDoc.
    LoadDoc(QStringLiteral("DesigFichHosp"), ui.GBDItem1 != 5);
}

void CompReports::FichHospFechExecute() {
    // The card passes false to LoadDoc when GBDItem1 is 7 and true when it is 15, the two choices
    // that lead here.
    Notas([] { return qv::part<DMReports>().FichHospSQL(); }, dm().QryHosp,
          QStringLiteral("DesigFichHosp"), 7);
}

void CompReports::Notas(const std::function<bool()>& sql, qv::db::Dataset& data,
                        const QString& designer, int printIndex) {
    CompUi& ui = qv::part<CompUi>();
    // The query's result is ignored; only the data set decides whether there is something to
    // print.
    sql();
    if (vazio(data)) {
        ui.MsgNotRelat();
        return;
    }
    // Read back by ppHeaderBand10BeforePrint as the room text of each note's header.
    qv::part<TListReport>().Parametros.insert(QStringLiteral("ApartamentoContexto"),
                                              qv::part<DMReports>().ApartamentoContexto());
    SemSkins skins;
    // False only when GBDItem1 equals the note's own option number. Options 1 to 6 therefore pass
    // false, and their twins 9 to 14 pass true.
    LoadDoc(designer, ui.GBDItem1 != printIndex);
}

void CompReports::NotLigExecute() {
    Notas([] { return qv::part<DMReports>().NotLigSQL(); }, dm().QryLig, QStringLiteral("DesigLig"),
          3);
}

void CompReports::NotBarExecute() {
    Notas([] { return qv::part<DMReports>().NotBarSQL(); }, dm().QryBar, QStringLiteral("DesigBar"),
          2);
}

void CompReports::NotAcreDescExecute() {
    // The total of the note is the stay's: the bill's query follows the same stay.
    Notas(
        [] {
            DMReports& r = qv::part<DMReports>();
            // If the bill's query fails, the note's query is not run, and the note prints only if
            // QryAcreDesc still holds rows.
            return r.NotCobrSQL() && r.NotAcreDescSQL();
        },
        dm().QryAcreDesc, QStringLiteral("DesigAcreDesc"), 4);
}

void CompReports::NotPagPendExecute() {
    Notas([] { return qv::part<DMReports>().NotPagPendSQL(); }, dm().QryPagPend,
          QStringLiteral("DesigPagPend"), 5);
}

void CompReports::NotPagAdiantExecute() {
    Notas([] { return qv::part<DMReports>().NotPagAdiantSQL(); }, dm().QryPagAdiant,
          QStringLiteral("DesigPagAdiant"), 6);
}

// ---------------------------------------------------------------- band computations

void CompReports::ppSummaryBand7BeforePrint(qv::report::BandContext& ctx) {
    const CompUi& ui = qv::part<CompUi>();
    const auto v = [&](const char* field) {
        return ctx.value(QStringLiteral("DBNotCobr"), QLatin1String(field));
    };
    // Quantities go through toLongLong, so 5.0 hours prints as 5.
    const auto n = [&](const char* field) { return QString::number(v(field).toLongLong()); };
    const auto money = [&](const char* field) { return ui.FormataMoeda(v(field).toDouble()); };
    // Types 0 and 1 charge by day, 2 by hour and 3 by minute. Any other type leaves the labels as
    // designed.
    const int tipo = v("ENT_TIPOCALCULO").toInt();
    QString total, qtd, taxa;
    if (tipo <= 1) {
        total = money("ENT_TOTALDIARIA");
        if (tipo == 1) {
            qtd = n("ENT_QTDDIARIA") + lang(" Dia(s) Exato(s) (24 Hs) Hospedado(s).");
            taxa =
                money("ENT_VALORDIARIA") + lang(" cobrado por cada dia exato (24 Hs) hospedado.");
        } else {
            qtd = n("ENT_QTDDIARIA") + lang(" Diária(s) Comum(ns) Hospedada(s).");
            taxa = money("ENT_VALORDIARIA") + lang(" cobrado por cada diária comum hospedada.");
        }
    } else if (tipo == 2) {
        total = money("ENT_TOTALHORAS");
        qtd = n("ENT_QTDHORAS") + lang(" Hora(s) Hospedada(s).");
        taxa = money("ENT_PORHORA") + lang(" cobrado por cada hora hospedada.");
    } else if (tipo == 3) {
        total = money("ENT_TOTALMINUTOS");
        qtd = n("ENT_QTDMINUTOS") + lang(" Minuto(s) Hospedado(s).");
        taxa = money("ENT_PORMINUTO") + lang(" cobrado por cada minuto hospedado.");
    } else {
        return;
    }
    // The same total goes to the bill, coupon and pending labels, whichever of them the current
    // layout has.
    for (const char* name : {"LBNotCobr", "LBNotCupom", "LBNotCobrPend"})
        ctx.setText(QLatin1String(name), total);
    ctx.setText(QStringLiteral("QtdHospedCobr"), qtd);
    // Example: type 2 with 5 hours gives "5 Hora(s) Hospedada(s).", shown in upper case on the
    // coupon.
    ctx.setText(QStringLiteral("QtdHospedCupom"), qtd.toUpper());
    ctx.setText(QStringLiteral("QtdHospedCobrPend"), qtd);
    ctx.setText(QStringLiteral("PorQtdCobr"), taxa);
    ctx.setText(QStringLiteral("PorQtdCobrPend"), taxa);
}

void CompReports::ppHeaderBand10BeforePrint(qv::report::BandContext& ctx) {
    // The room text comes from the parameter that Notas sets before loading the note.
    const QString quarto = ctx.param(QStringLiteral("ApartamentoContexto")).toString();
    for (const char* name :
         {"RBLabelListLigApart", "RBLabelListBarApart", "RBLabelListAcreDescApart",
          "RBLabelListPagPendApart", "RBLabelListPagAdiantApart"})
        ctx.setText(QLatin1String(name), quarto);
}

void CompReports::ppDetailBand43BeforePrint(qv::report::BandContext& ctx) {
    const QVariant unidade = ctx.value(QStringLiteral("DBBar"), QStringLiteral("PRO_CODUNIDMED"));
    QString sigla;
    DMData& d = dm();
    // A null unit or no connection leaves the text empty. The label is still set, so a previous
    // row's abbreviation does not carry over.
    if (!unidade.isNull() && d.IBD.connected())
        sigla = d.IBD.connection()
                    .scalar(QStringLiteral("SELECT SIGLA FROM UNIDMED WHERE CODIGO = ?"), {unidade})
                    .toString();
    ctx.setText(QStringLiteral("LBRBCupUN"), sigla);
}

void CompReports::RegraCGCIE(qv::report::BandContext& ctx) {
    const CompUi& ui = qv::part<CompUi>();
    // Label names are the document's name plus a suffix, so the same rule works for every document
    // that calls it.
    const QString doc = ctx.document();
    if (ui.LangPadrao != ui.Langpt)
        for (const QString& name : {doc + QStringLiteral("LBCGC"), doc + QStringLiteral("LBIE"),
                                    doc + QStringLiteral("CGC"), doc + QStringLiteral("IE")})
            ctx.setText(name, QString());
    const QString simbolo =
        (ui.CurrencySimbol.isEmpty() ? qv::fmt::current().currencyString : ui.CurrencySimbol)
            .trimmed();
    if (simbolo != QLatin1String("R$"))
        for (const QString& name : TaxItems(doc)) ctx.setVisible(name, false);
}
