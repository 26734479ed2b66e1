// The payment control window: the payment rows (PAGAMENTOS) by status, month, year, the client's
// state and the client; its twelve commands are one action each, shared by a button and the
// window's popup. Every change goes through the billing writes in one transaction.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

#include "data/CompErrors.h"
#include "data/DMData.h"
#include "data/network/DMNetwork.h"
#include "data/registers/RegisterRules.h"
#include "data/schema/OwedSql.h"
#include "data/schema/Schema.h"
#include "finance/CompFinance.h"
#include "finance/billing/BillingDesk.h"
#include "finance/billing/BillingLedger.h"
#include "finance/billing/Payments.h"
#include "platform/db/Connection.h"
#include "platform/db/OpenScope.h"
#include "platform/db/SqlDatasets.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/format/Money.h"
#include "platform/models/DbGrid.h"
#include "platform/system/Clock.h"
#include "platform/widgets/DateTyping.h"
#include "platform/widgets/MoneySpinBox.h"
#include "reports/CompReports.h"
#include "ui/CompUi.h"
#include "ui/MainWindowLink.h"
#include "ui/OperationGate.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "windows/forms/FormShell.h"
#include "windows/records/CompRecords.h"
#include "windows/registers/CompRegisters.h"
#include "windows/search/BuscWin.h"
#include "windows/search/CompSearch.h"
#include "windows/search/ValuesDialog.h"

using qv::db::OpenScope;
using qv::ui::lang;
using qv::ui::u8;

namespace {

// Return the DMData, CompUi and OperationGate parts from qv::part, used throughout the window's
// handlers.
DMData& dm() {
    return qv::part<DMData>();
}
CompUi& ui() {
    return qv::part<CompUi>();
}
qv::ui::OperationGate& portao() {
    return qv::part<qv::ui::OperationGate>();
}

// The texts of one command. The position of each entry in kComandos must follow ComandoPag,
// because index `i` is cast to ComandoPag when the action fires and acoes is indexed by
// int(ComandoPag).
struct Comando {
    const char* acao;    // the popup item
    const char* botao;   // the button
    const char* item;    // the popup item's caption
    const char* titulo;  // the button's caption
    const char* dica;
};
// Twelve entries, from Novo to Print, each giving one action and one button that share the
// caption, tooltip and object names.
const Comando kComandos[] = {
    {"WinPagtosPMNovo", "WinPagtosBtnNovo", "Criar um &novo registro", "&Novo",
     "Insere um novo registro de cobrança"},
    {"WinPagtosPMGravar", "WinPagtosBtnGravar", "&Gravar o registro", "&Gravar",
     "Grava o registro de cobrança"},
    {"WinPagtosPMCancelar", "WinPagtosBtnCancelar", "&Cancelar edição", "&Cancelar",
     "Cancela a edição do registro"},
    {"WinPagtosPMExcluir", "WinPagtosBtnExcluir", "&Excluir registro", "&Excluir",
     "Exclui a cobrança selecionada"},
    {"WinPagtosPMRecor", "WinPagtosBtnRecor", "Tornar &recorrente", "Tornar\n&Recorrente",
     "Torna recorrente a cobrança selecionada"},
    {"WinPagtosPMCriarRecor", "WinPagtosBtnCriarRecor", "Criar cobrança recorrente",
     "Criar Cobrança\nRecorrente", "Cria uma cobrança recorrente"},
    {"WinPagtosPMPago", "WinPagtosBtnPago", "&Definir como pago", "&Definir como\nPago",
     "Define o registro selecionado como pago"},
    {"WinPagtosPMPend", "WinPagtosBtnPend", "Definir co&mo pendente", "Definir co&mo\nPendente",
     "Define o registro selecionado como pendente de pagamento"},
    {"WinPagtosPMParc", "WinPagtosBtnPagParc", "Pago parcia&lmente", "Pagamento\nParcia&l",
     "Define o registro selecionado como pago parcialmente"},
    {"WinPagtosPMGCobr", "WinPagtosBtnGCobr", "Co&brança bancária", "Co&brança\nBancária",
     "Emite uma cobrança bancária para o registro selecionado"},
    {"WinPagtosPMExp", "WinPagtosBtnExp", "E&xportar", "E&xportar",
     "Exporta os registros exibidos para diversos formatos de arquivos"},
    {"WinPagtosPMPrint", "WinPagtosBtnPrint", "&Imprimir", "&Imprimir",
     "Imprime boleto, recibo ou carnê para a cobrança selecionada"},
};

// Reads the key and the charged and paid amounts in cents from the dataset's current row; callers
// move the cursor to the wanted row first.
qv::billing::RowAsRead rowAsRead(const qv::db::Dataset& q) {
    return {q.field(u8("Chave")).asLargeInt(),
            qv::billing::toCents(q.field(u8("ValorCobr")).value()),
            qv::billing::toCents(q.field(u8("ValorPago")).value())};
}

// A write of the window: one transaction with its notice to the other desks (and its audit line
// when given); a refusal said.
bool grava(const std::function<qv::billing::BillingOutcome(qv::db::Connection&)>& write,
           const QString& auditoria = {}) {
    // Forwards the write to gravaCobranca with false and the audit text; the outcome is not
    // returned to the caller.
    return CompFinance::gravaCobranca(write, false, auditoria);
}

// Payment methods as code–name pairs sorted by name, read fresh for each values dialog.
QList<std::pair<QString, QString>> metodos() {
    QList<std::pair<QString, QString>> m;
    qv::db::Statement st(dm().IBD.connection(),
                         u8("SELECT CODIGO, NOME FROM ACADFPGT ORDER BY NOME"));
    while (st.step()) m.append({st.value(0).toString(), st.value(1).toString()});
    return m;
}

}  // namespace

// The open window's widgets and filter state. m_pag points to it only while WinPagtosForm runs,
// and every handler returns early when m_pag is null.
struct CompFinance::JanelaPagtos {
    qv::windows::TWinPagtos* form = nullptr;
    QString codAgend;    // the stay of the room the window belongs to; empty: every client
    QString codCliente;  // the client the filter is on
    QTabBar* estados = nullptr;
    QTabBar* situacao = nullptr;
    QTabBar* meses = nullptr;
    QCheckBox* filtroCli = nullptr;
    QSpinBox* ano = nullptr;
    QLabel* nomeCli = nullptr;
    qv::models::DbGrid* grade = nullptr;
    QList<QAction*> acoes;  // in the order of kComandos
    // QList::value returns nullptr for an index outside acoes.
    QAction* acao(ComandoPag c) const { return acoes.value(int(c)); }
};

// Opens the window for every client (empty codAgend), after checking that clients exist and
// passing the CtrlPagClientes gate.
void CompFinance::CtrlPagExecute() {
    qv::part<CompErrors>().Comando([this] {
        if (!haClientes(u8("É necessário cadastrar clientes antes de começar a controlar "
                           "pagamentos! Deseja cadastrar clientes agora?")))
            return;
        if (!portao().PassaGate(u8("CtrlPagClientes"),
                                u8("Acessou o ítem \"Controle de Pagamentos\" no menu "
                                   "\"Secretaria/Cobranças\" o usuário: ")))
            return;
        WinPagtosForm({});
    });
}

void CompFinance::EmitPagExecute() {
    qv::part<CompErrors>().Comando([this] {
        if (!haClientes(u8("É necessário cadastrar clientes antes de começar a controlar "
                           "pagamentos! Deseja cadastrar clientes agora?")))
            return;
        DMData& m = dm();
        // `vazio` holds when the reception query is closed or has no row; `livre` holds when the
        // current room's situation is LIVRE.
        const bool vazio = !m.MQryTBRecep.active() || m.MQryTBRecep.isEmpty();
        const bool livre =
            !vazio && m.MQryTBRecep.field(u8("APA_SITUACAO")).asString() == QLatin1String("LIVRE");
        const QString entrada =
            vazio ? QString() : m.MQryTBRecep.field(u8("APA_CODENTRADA")).asString();
        // With no room, the menu text is translated when logged; with a room, the line is already
        // built from translated parts with quoted entry and room.
        const QString linha =
            vazio
                ? u8("Acessou o ítem \"Controle de Pagamentos\" no menu "
                     "\"Movimentação/Cobranças\" o usuário: ")
                : lang(u8("Acessou o botão \"Emitir Boleto, Carnê ou Recibo\" para a entrada ")) +
                      qv::db::quoteLiteral(entrada) + lang(u8(" da unidade habitacional ")) +
                      qv::db::quoteLiteral(m.MQryTBRecep.field(u8("APA_APARTAMENTO")).asString()) +
                      lang(u8(" o usuário: "));
        // The logoff test and the MEmissaoCobr right are checked before the access is logged.
        if (!portao().TestLogoff()) return;
        if (!portao().Direito(u8("MEmissaoCobr"))) return;
        portao().UserLog(
            vazio ? lang(linha) + portao().UserLogin() + lang(u8(" nome: ")) + portao().UserName()
                  : linha + portao().UserLogin() + lang(u8(" nome: ")) + portao().UserName(),
            0);
        const qv::billing::StayDoor& door = qv::billing::stayDoor();
        // With no room selected, stayDoor's message handler runs if one is set, and no window
        // opens.
        if (vazio) {
            if (door.msgTBRecep) door.msgTBRecep();
            return;
        }
        // A free room shows its message instead of the window.
        if (livre) {
            ui().MsgNotOcup();
            return;
        }
        WinPagtosForm(entrada);
    });
}

void CompFinance::WinPagtosForm(const QString& codAgend) {
    DMData& m = dm();
    // The billing records are read when a command needs them, not with the window.
    OpenScope tabelas({&m.TBFPagto}, OpenScope::Mode::Shared);
    OpenScope linhas({&m.QryPgm});
    auto j = std::make_unique<JanelaPagtos>();
    j->codAgend = codAgend;
    // With a room entry, the filter client is the guest read from ENTRAHOSPEDE.
    if (!codAgend.isEmpty())
        j->codCliente = m.IBD.connection()
                            .scalar(u8("SELECT ENT_CODHOSPEDE FROM ENTRAHOSPEDE WHERE"
                                       " ENT_CODENTRADA = ?"),
                                    {codAgend})
                            .toString();
    qv::windows::TWinPagtos form(qv::ui::mainWindow());
    j->form = &form;
    // Closed ("Fechar", its X) with a row edited and not saved: asked whether to save it; the
    // cell being typed in was ended first (TypedDialog).
    form.CloseQuery = [this, &m] {
        qv::db::Query& q = m.QryPgm;
        if (!q.active() || !q.isEditing()) return true;
        bool changed = true;
        // updateRecord pushes the typed cell into the record. If it throws, `changed` stays true,
        // so the question is still asked.
        try {
            q.updateRecord();
            changed = q.modified();
        } catch (const std::exception&) {
        }
        if (changed) {
            const int r =
                MessageDlgTraduz(lang(u8("Deseja gravar as alterações efetuadas no registro?")),
                                 mtConfirmation, msgButtons({mbYes, mbNo, mbCancel}));
            if (r == mrYes) {
                WinPagtosComando(ComandoPag::Gravar);
                // Saving runs the Gravar command; if the post was refused, the query is still
                // editing and the window stays open.
                return !q.isEditing();  // refused: told, the window stays
            }
            // Any answer other than Yes or No keeps the window open; No falls through to cancel
            // the edit.
            if (r != mrNo) return false;
        }
        q.cancel();
        return true;
    };
    form.setWindowTitle(lang(u8("Controle de Pagamentos")));
    auto* raiz = new QVBoxLayout(&form);

    j->situacao = new QTabBar(&form);
    j->situacao->setObjectName(u8("WinPagtoPCPagPend"));
    j->situacao->addTab(lang(u8("&Pendentes")));
    j->situacao->addTab(lang(u8("P&agos")));
    raiz->addWidget(j->situacao);
    j->meses = new QTabBar(&form);
    j->meses->setObjectName(u8("WinPagtoPCMeses"));
    j->meses->addTab(lang(u8("&Todos")));
    // The month names in the program's language, whatever the system's.
    for (const char* mes : {"Janeiro", "Fevereiro", "Março", "Abril", "Maio", "Junho", "Julho",
                            "Agosto", "Setembro", "Outubro", "Novembro", "Dezembro"})
        j->meses->addTab(lang(u8(mes)));
    raiz->addWidget(j->meses);

    auto* topo = new QWidget(&form);
    topo->setObjectName(u8("WinPagtosPanelTop"));
    auto* topoLinha = new QHBoxLayout(topo);
    j->filtroCli = new QCheckBox(lang(u8("Filtrar por cliente:")), topo);
    j->filtroCli->setObjectName(u8("WinPagtosCBFiltrCli"));
    // With a room, the client filter is forced on and cannot be changed.
    j->filtroCli->setEnabled(codAgend.isEmpty());
    j->filtroCli->setChecked(!codAgend.isEmpty());
    j->nomeCli = new QLabel(topo);
    j->nomeCli->setObjectName(u8("WinPagtosNomCli"));
    if (!codAgend.isEmpty())
        j->nomeCli->setText(
            m.IBD.connection()
                .scalar(u8("SELECT HOS_HOSPEDE FROM HOSPEDE WHERE HOS_CODHOSPEDE = ?"),
                        {j->codCliente})
                .toString());
    j->ano = new QSpinBox(topo);
    j->ano->setObjectName(u8("WinPagtosSEAno"));
    // The year range keeps QDate(year, month, 1) valid in paymentsQuery.
    j->ano->setRange(1000, 9999);
    j->ano->setValue(qv::sys::Clock::today().year());
    topoLinha->addWidget(j->filtroCli);
    topoLinha->addWidget(j->nomeCli, 1);
    topoLinha->addWidget(j->ano);
    raiz->addWidget(topo);

    auto* meio = new QHBoxLayout;
    j->grade = new qv::models::DbGrid(&form);
    j->grade->setObjectName(u8("WinPagtosDBGrid"));
    j->grade->setMultiSelect(true);
    j->grade->setDataSource(&m.DsPgm);
    // Colours each row from what it owes (charge plus the bank's figures) against what it
    // received, and from whether it is marked among several.
    j->grade->datasetModel()->setRowBackground(
        [model = j->grade->datasetModel()](const qv::db::Dataset& ds, int row, bool marked) {
            const qv::db::Field* fc = ds.findField(u8("ValorCobr"));
            const qv::db::Field* fp = ds.findField(u8("ValorPago"));
            // A dataset without the charged or paid field keeps the default background.
            if (!fc || !fp) return QVariant();
            // Paid in full: what it owes, its value with the bank's figures, received.
            const auto figura = [&](const char* f) {
                const qv::db::Field* c = ds.findField(u8(f));
                return c ? ds.valueAt(row, *c) : QVariant();
            };
            const qint64 cobr = qv::billing::owedCents(ds.valueAt(row, *fc), figura("ValorMJ"),
                                                       figura("ValorDes"), figura("ValorAbat"));
            const QVariant pago = ds.valueAt(row, *fp);
            return QVariant(
                qv::search::billingColour(cobr, pago, marked && model->markedCount() > 1));
        });
    meio->addWidget(j->grade, 1);
    auto* direita = new QWidget(&form);
    direita->setObjectName(u8("WinPagtosPanelRight"));
    auto* botoes = new QVBoxLayout(direita);
    auto* popup = new QMenu(&form);
    popup->setObjectName(u8("PopupMenuPag"));
    const bool base = ui().LangPadrao == ui().Langpt;
    for (int i = 0; i < int(std::size(kComandos)); ++i) {
        const Comando& c = kComandos[i];
        auto* a = new QAction(lang(u8(c.item)), &form);
        a->setObjectName(u8(c.acao));
        a->setToolTip(lang(u8(c.dica)));
        auto* b = new QPushButton(lang(u8(c.titulo)), direita);
        b->setObjectName(u8(c.botao));
        b->setToolTip(lang(u8(c.dica)));
        // Room for two lines: the captions break in two in most languages.
        b->setMinimumSize(85, std::max(33, 2 * b->fontMetrics().height() + 10));
        // A button fires its action, and the action's enabled state is mirrored onto the button,
        // so WinPagtosEstado only needs to toggle actions.
        QObject::connect(b, &QPushButton::clicked, a, &QAction::trigger);
        QObject::connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
        QObject::connect(a, &QAction::triggered, &form,
                         [this, i] { WinPagtosComando(static_cast<ComandoPag>(i)); });
        botoes->addWidget(b);
        popup->addAction(a);
        // Separators follow Excluir, CriarRecor and PagParc in the popup.
        if (i == int(ComandoPag::Excluir) || i == int(ComandoPag::CriarRecor) ||
            i == int(ComandoPag::PagParc))
            popup->addSeparator();
        // Bank billing is hidden from both the buttons and the popup unless the program runs in
        // its base language.
        if (i == int(ComandoPag::GCobr) && !base) {
            b->hide();
            a->setVisible(false);
        }
        j->acoes << a;
    }
    botoes->addStretch();
    meio->addWidget(direita);
    raiz->addLayout(meio, 1);
    // The same popup opens from the form and from the grid.
    form.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&form, &QWidget::customContextMenuRequested, popup,
                     [popup] { popup->popup(QCursor::pos()); });
    j->grade->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(j->grade, &QWidget::customContextMenuRequested, popup,
                     [popup] { popup->popup(QCursor::pos()); });

    auto* baixo = new QWidget(&form);
    baixo->setObjectName(u8("WinPagtosPanelDown"));
    auto* baixoLinha = new QHBoxLayout(baixo);
    auto* fpagto = new QPushButton(lang(u8("Formas de Pagamento")), baixo);
    fpagto->setObjectName(u8("WinPagtosBtnFPagto"));
    fpagto->setToolTip(lang(u8("Exibe o cadastro das formas de pagamento")));
    auto* fechar = new QPushButton(lang(u8("&Fechar")), baixo);
    fechar->setObjectName(u8("WinPagtosBtnFechar"));
    fechar->setToolTip(lang(u8("Fecha a janela")));
    baixoLinha->addWidget(fpagto);
    baixoLinha->addStretch();
    baixoLinha->addWidget(fechar);
    raiz->addWidget(baixo);
    QObject::connect(fechar, &QPushButton::clicked, &form, &QDialog::accept);
    QObject::connect(fpagto, &QPushButton::clicked, &form, [] {
        // The payment methods list opens only through the N5FormadePagamento1 inner door, and the
        // access is logged.
        const qv::ui::InnerDoor aberta = portao().PortaInterna(u8("N5FormadePagamento1"));
        if (!aberta) return;
        portao().UserLog(lang(u8("Acessou o botão \"Formas de Pagamento\" na tela do \"Controle de "
                                 "Pagamentos\" o usuário: ")) +
                             portao().UserLogin() + lang(u8(" nome: ")) + portao().UserName(),
                         0);
        qv::part<CompRecords>().ExecuteLookup(u8("BuscFormPagto"));
    });

    j->estados = new QTabBar(&form);
    j->estados->setObjectName(u8("WinPagtoPCDown"));
    j->estados->setShape(QTabBar::RoundedSouth);
    j->estados->addTab(lang(u8("T&odos")));
    if (codAgend.isEmpty()) {
        qv::db::Statement st(m.IBD.connection(),
                             u8("SELECT DISTINCT HOS_ESTADO FROM HOSPEDE WHERE HOS_ESTADO <> ''"
                                " ORDER BY HOS_ESTADO"));
        while (st.step()) j->estados->addTab(st.value(0).toString());
    }
    raiz->addWidget(j->estados);

    // m_pag is set before the signals are connected. Fim clears it when this function leaves, by
    // return or by exception, since `j` is destroyed at the same point.
    m_pag = j.get();
    struct Fim {
        CompFinance& c;
        ~Fim() { c.m_pag = nullptr; }
    } fim{*this};
    // Every filter widget refreshes the list; data and mark changes refresh which commands are
    // enabled.
    for (QTabBar* t : {m_pag->estados, m_pag->situacao, m_pag->meses})
        QObject::connect(t, &QTabBar::currentChanged, &form, [this] { WinPagtosFiltra(); });
    QObject::connect(m_pag->ano, &QSpinBox::valueChanged, &form, [this] { WinPagtosFiltra(); });
    QObject::connect(m_pag->filtroCli, &QCheckBox::clicked, &form,
                     [this] { WinPagtosCBFiltrCliClick(); });
    QObject::connect(&m.DsPgm, &qv::db::DataSource::stateChanged, &form,
                     [this] { WinPagtosEstado(); });
    QObject::connect(&m.DsPgm, &qv::db::DataSource::dataChanged, &form,
                     [this] { WinPagtosEstado(); });
    QObject::connect(m_pag->grade->datasetModel(), &qv::models::DatasetModel::marksChanged, &form,
                     [this] { WinPagtosEstado(); });
    // The grid's titles in the language of the window.
    const std::pair<const char*, const char*> titulos[] = {
        {"Selected", "Selecionar?"},
        {"NomeCli", "Nome do Cliente"},
        {"DataCobr", "Registro"},
        {"ValorCobr", "Cobrado"},
        {"DataVenc", "Vencimento"},
        {"ValorPago", "Pago"},
        {"DataPagto", "Pagamento"},
        {"NomeFPagto", "Forma de Pagamento"},
        {qv::billing::kPaymentsRefund, "A devolver"}};
    // The query is closed before its fields are labelled; fields not yet present are defined so
    // that the labels apply once it opens.
    if (m.QryPgm.active()) m.QryPgm.close();
    for (const auto& [campo, titulo] : titulos)
        if (qv::db::Field* f = m.QryPgm.findField(u8(campo)))
            f->setDisplayLabel(lang(u8(titulo)));
        else
            m.QryPgm.defineField(u8(campo)).setDisplayLabel(lang(u8(titulo)));
    if (qv::db::Field* f = m.QryPgm.findField(u8("Selected"))) f->setDisplayWidth(5);
    // The amounts shown and typed as money: currency and two decimals.
    for (const char* campo : {"ValorCobr", "ValorPago"})
        m.QryPgm.defineField(u8(campo)).setCurrency(true);
    // The first read, with the tabs' initial indexes and the current year.
    WinPagtosFiltra();
    // The marks shown as the check boxes of the first column; a click there marks or unmarks.
    qv::models::DbGrid* g = j->grade;
    qv::models::DatasetModel* modelo = g->datasetModel();
    // Only the Selected column is drawn as a check box from the model's marks, with its own text
    // cleared.
    g->cellLook = [modelo](QStyleOptionViewItem& o, const QModelIndex& index) {
        if (modelo->fieldNameAt(index.column()) != QLatin1String("Selected")) return;
        o.features |= QStyleOptionViewItem::HasCheckIndicator;
        o.checkState = modelo->isMarked(index.row()) ? Qt::Checked : Qt::Unchecked;
        o.text.clear();
    };
    // An amount charged or paid is typed as money and is never negative: one pasted is refused,
    // told, the cell as it was.
    g->cellEditor = [modelo](QWidget* parent, const QModelIndex& index) -> QWidget* {
        const QString campo = modelo->fieldNameAt(index.column());
        if (campo != QLatin1String("ValorCobr") && campo != QLatin1String("ValorPago"))
            return nullptr;
        auto* e = new qv::widgets::MoneySpinBox(parent);
        e->setFrame(false);
        // (an older row's negative amount is shown as it is, not moved to 0)
        e->setRange(std::min(0.0, index.data(Qt::EditRole).toDouble()), qv::db::kMoneyLimit);
        return e;
    };
    // A click on the Selected column toggles that row's mark; marksChanged then refreshes the
    // commands.
    QObject::connect(g, &QAbstractItemView::clicked, &form, [modelo](const QModelIndex& index) {
        if (modelo->fieldNameAt(index.column()) == QLatin1String("Selected"))
            modelo->setMarked(index.row(), !modelo->isMarked(index.row()));
    });
    // exec blocks until the window closes; after it returns, Fim clears m_pag.
    qv::dlg::host().exec(form);
}

// Clears the client first. Checking the box opens the client search, preset to the current row's
// client; cancelling it unchecks the box again.
void CompFinance::WinPagtosCBFiltrCliClick() {
    JanelaPagtos& j = *m_pag;
    j.nomeCli->clear();
    j.codCliente.clear();
    if (j.filtroCli->isChecked()) {
        DMData& m = dm();
        OpenScope hospedes({&m.TBHosp}, OpenScope::Mode::Shared);
        NewBuscWinArgs a;
        a.Tabela = &m.TBHosp;
        a.Tipo = u8("Cliente");
        a.Relatorio = lang(u8("&Relatórios"));
        if (m.QryPgm.active() && !m.QryPgm.isEmpty()) {
            a.Codigo = m.QryPgm.field(u8("CodCli")).asString();
            a.Nome = m.QryPgm.field(u8("NomeCli")).asString();
        }
        // The chosen client is the current TBHosp row after a successful search.
        if (qv::part<CompSearch>().NewBuscWin(a) && !m.TBHosp.isEmpty()) {
            j.codCliente = m.TBHosp.field(u8("HOS_CODHOSPEDE")).asString();
            j.nomeCli->setText(m.TBHosp.field(u8("HOS_HOSPEDE")).asString());
        } else {
            j.filtroCli->setChecked(false);
        }
    }
    WinPagtosFiltra();
}

qv::search::Sql qv::billing::paymentsQuery(const PaymentsFilter& f) {
    qv::search::Sql s;
    QStringList w;  // what both reads ask of a row
    // Paid in full: it received what it owes, its value with the bank's figures, in cents.
    const QString deve = quarvel::schema::paymentOwedCentsSql();
    const QString pago = qv::money::centsSql(u8("ValorPago"));
    // Paid compares cents: owed ≤ paid. Pending is owed > paid or ValorPago null. Owed 10000 with
    // paid 4000 is pending; owed 10000 with paid 10000 is paid.
    w << (f.pagos ? deve + u8(" <= ") + pago
                  : u8("(") + deve + u8(" > ") + pago + u8(" OR ValorPago IS NULL)"));
    if (!f.estado.isEmpty()) {
        w << u8("CodCli IN (SELECT HOS_CODHOSPEDE FROM HOSPEDE WHERE HOS_ESTADO = :uf)");
        s.params.insert(u8("uf"), f.estado);
    }
    if (f.cliente) {
        w << u8("CodCli = :cli");
        s.params.insert(u8("cli"), f.codCliente);
    }
    // A month and a year match on one and the same date: registered or due then.
    const QDate ini = f.mes > 0 ? QDate(f.ano, f.mes, 1) : QDate(f.ano, 1, 1);
    const QDate fim = f.mes > 0 ? ini.addMonths(1) : ini.addYears(1);
    s.params.insert(u8("ini"), ini.toString(Qt::ISODate));
    s.params.insert(u8("fim"), fim.toString(Qt::ISODate));
    // The period's rows by their date in it, whatever their keys: those registered in it by
    // the registration date's index; the others due in it by the index of the rows due in
    // another month (or year) than registered, named by its condition; the two reads merged in
    // that order, the key breaking ties. The status, the client and the state are judged on the
    // index entries; no row outside the period is visited and nothing is sorted.
    const QString resto = w.join(u8(" AND "));
    // The condition for rows due in another period than registered matches the period's size,
    // month or year.
    const char* alhures = f.mes > 0 ? quarvel::schema::kPaymentsDueOtherMonth
                                    : quarvel::schema::kPaymentsDueOtherYear;
    // The second branch drops rows whose registration date lies in the period, so a row registered
    // and due in the same period appears once, through the first branch.
    s.text = u8("SELECT DataCobr AS ") + QLatin1String(kPaymentsOrder) +
             u8(", * FROM PAGAMENTOS WHERE DataCobr >= :ini AND DataCobr < :fim AND ") + resto +
             u8(" UNION ALL SELECT DataVenc, * FROM PAGAMENTOS WHERE DataVenc >= :ini AND"
                " DataVenc < :fim AND ") +
             QLatin1String(alhures) +
             u8(" AND (+DataCobr IS NULL OR +DataCobr < :ini OR +DataCobr >= :fim) AND ") + resto +
             u8(" ORDER BY ") + QLatin1String(kPaymentsOrder) + u8(", Chave");
    return s;
}

// Adds the bank figures of every payment row of the record to ValorBoleto in cents. A null key
// adds nothing: a total of 150.00 with figures of 250 cents gives 15250.
qint64 qv::billing::recordOwedCents(const QVariant& chaveBoleto, const QVariant& valorBoleto) {
    qint64 figuras = 0;
    if (!chaveBoleto.isNull())
        figuras = qv::rules::firstValue(u8("SELECT COALESCE(SUM(") +
                                            quarvel::schema::paymentFiguresCentsSql() +
                                            u8("), 0) FROM PAGAMENTOS WHERE ChaveCobr = ?"),
                                        {chaveBoleto})
                      .toLongLong();
    return qv::money::cents(valorBoleto) + figuras;
}

void CompFinance::WinPagtosFiltra() {
    if (!m_pag) return;
    JanelaPagtos& j = *m_pag;
    DMData& m = dm();
    qv::billing::PaymentsFilter f;
    f.pagos = j.situacao->currentIndex() == 1;
    f.mes = j.meses->currentIndex();
    f.ano = j.ano->value();
    if (j.estados->currentIndex() > 0) f.estado = j.estados->tabText(j.estados->currentIndex());
    f.cliente = j.filtroCli->isChecked();
    f.codCliente = j.codCliente;
    const qv::search::Sql s = qv::billing::paymentsQuery(f);
    qv::db::Query& q = m.QryPgm;
    try {
        // The current key is kept across the reopen; 0 (no row) skips the locate.
        const qint64 chave = q.active() && !q.isEmpty() ? q.field(u8("Chave")).asLargeInt() : 0;
        if (q.active()) q.close();
        q.setSql(s.text);
        for (auto it = s.params.begin(); it != s.params.end(); ++it)
            q.setParam(it.key(), it.value());
        q.setPageOrder(u8("PAGAMENTOS"), QLatin1String(qv::billing::kPaymentsOrder), false,
                       qv::db::Query::PageKey::Hidden);
        q.open();
        if (chave > 0) q.locate(u8("Chave"), chave);
        // The check boxes first, whatever the columns read.
        QHeaderView* h = j.grade->horizontalHeader();
        // The Selected column is moved back to the first visual position after each reopen.
        if (const int marca = j.grade->datasetModel()->columnOf(u8("Selected"));
            marca >= 0 && h->visualIndex(marca) != 0)
            h->moveSection(h->visualIndex(marca), 0);
    } catch (const std::exception& e) {
        qv::part<CompErrors>().ApplicationEventsException(j.form, e);
    }
    WinPagtosEstado();
}

void CompFinance::WinPagtosEstado() {
    if (!m_pag) return;
    JanelaPagtos& j = *m_pag;
    qv::db::Query& q = dm().QryPgm;
    const bool ativo = q.active();
    const bool linhas = ativo && !q.isEmpty();
    const bool browse = ativo && !q.isEditing();
    const bool editando = ativo && q.isEditing();
    // What the row owes: its value with the bank's figures.
    const auto campo = [&q](const char* f) {
        const qv::db::Field* c = q.findField(u8(f));
        return c ? c->value() : QVariant();
    };
    // Owed uses the bank's figures; with no rows, owed and paid are both 0.
    const qint64 cobr = linhas ? qv::billing::owedCents(campo("ValorCobr"), campo("ValorMJ"),
                                                        campo("ValorDes"), campo("ValorAbat"))
                               : 0;
    const qint64 pago = linhas ? qv::billing::toCents(q.field(u8("ValorPago")).value()) : 0;
    const bool pagoNulo = linhas && q.field(u8("ValorPago")).isNull();
    const auto liga = [&j](ComandoPag c, bool on) { j.acao(c)->setEnabled(on); };
    liga(ComandoPag::Novo, browse);
    // "Paid" is offered only while the row owes more than it received: owed 10000 with paid 10000
    // disables it.
    liga(ComandoPag::Pago, browse && linhas && cobr > pago);
    // Partial payment is disabled only for a row paid in full with something paid; owed 0 with
    // paid 0 keeps it enabled.
    liga(ComandoPag::PagParc, browse && linhas && !(cobr <= pago && pago > 0));
    liga(ComandoPag::Gravar, editando);
    liga(ComandoPag::Cancelar, editando);
    liga(ComandoPag::Excluir, linhas && browse);
    liga(ComandoPag::Exp, linhas && browse);
    liga(ComandoPag::CriarRecor, browse && portao().MenuItemEnabled(u8("CtrlPagClientes")));
    liga(ComandoPag::GCobr, browse && portao().MenuItemEnabled(u8("EmissaoCobrancas")));
    liga(ComandoPag::Recor, linhas && browse);
    liga(ComandoPag::Print, linhas);
    // "Pending" needs a non-null, positive amount received.
    liga(ComandoPag::Pend, browse && linhas && !pagoNulo && pago > 0);
    // The client label follows the current row while the client filter is on.
    if (linhas && !q.field(u8("NomeCli")).asString().isEmpty() && j.filtroCli->isChecked())
        j.nomeCli->setText(q.field(u8("NomeCli")).asString());
}

// With two or more marks and `perguntar`, the user chooses between the marked rows, in marking
// order, and the current row. A single mark first moves the cursor onto the marked row. Cancelling
// sets `cancelado` and returns nothing.
QList<qv::billing::RowAsRead> CompFinance::WinPagtosLinhas(bool perguntar, bool* cancelado) {
    *cancelado = false;
    JanelaPagtos& j = *m_pag;
    qv::db::Query& q = dm().QryPgm;
    qv::models::DatasetModel* model = j.grade->datasetModel();
    QList<qv::billing::RowAsRead> out;
    if (model->markedCount() >= 2 && perguntar) {
        GroupBoxArgs a;
        a.key = u8("SelRegCli");
        if (!ui().GroupBoxDialog(a)) {
            *cancelado = true;
            return {};
        }
        if (ui().GBDItem1 == 1) {
            // The cursor is restored after visiting the marks, so the grid stays on the row it was
            // on.
            const qv::db::Bookmark atual = q.bookmark();
            for (qv::db::Bookmark b : model->markedInOrder()) {
                // Marks whose rows are no longer in the read are skipped.
                if (!q.bookmarkValid(b)) continue;
                q.gotoBookmark(b);
                out << rowAsRead(q);
            }
            if (q.bookmarkValid(atual)) q.gotoBookmark(atual);
            return out;
        }
    } else if (model->markedCount() == 1) {
        const qv::db::Bookmark b = model->markedInOrder().first();
        if (q.bookmarkValid(b)) q.gotoBookmark(b);
    }
    if (q.active() && !q.isEmpty()) out << rowAsRead(q);
    return out;
}

void CompFinance::WinPagtosComando(ComandoPag c) {
    if (!m_pag) return;
    JanelaPagtos& j = *m_pag;
    DMData& m = dm();
    qv::db::Query& q = m.QryPgm;
    // Today's date is read once, so every write in this command uses the same date.
    const QDate hoje = qv::sys::Clock::today();
    // The cell being typed in ends first (its checks and messages), as by OK; what that told
    // stops the command.
    if (c != ComandoPag::Cancelar && j.form && !qv::widgets::finishTyping(j.form)) return;
    try {
        switch (c) {
            case ComandoPag::Novo:
                WinPagtosNovo();
                break;
            case ComandoPag::Gravar:
                if (q.isEditing()) q.post();
                break;
            case ComandoPag::Cancelar:
                if (q.isEditing()) q.cancel();
                break;
            case ComandoPag::Excluir: {
                qv::models::DatasetModel* model = j.grade->datasetModel();
                bool cancelado = false;
                const QList<qv::billing::RowAsRead> linhas = WinPagtosLinhas(true, &cancelado);
                // A cancelled choice or an empty list does nothing and skips the refresh.
                if (cancelado || linhas.isEmpty()) return;
                if (linhas.size() > 1) {
                    if (MessageDlgTraduz(lang(u8("Deseja excluir estes registros de pagamento e "
                                                 "todas as cobranças bancárias associadas?")),
                                         mtConfirmation, mbYesNo) != mrYes)
                        return;
                    // Several rows are deleted in one write, together with their bank billings,
                    // once confirmed.
                    grava([&](qv::db::Connection& cn) {
                        return qv::billing::deletePaymentRows(cn, linhas);
                    });
                } else {
                    bool comCobranca = false;
                    const QVariant chaveCobr = q.field(u8("ChaveCobr")).value();
                    // The question about the bank billing is asked only when the row's COBRANCAS
                    // record still exists.
                    if (!chaveCobr.isNull() &&
                        m.IBD.connection()
                            .scalar(
                                u8("SELECT EXISTS (SELECT 1 FROM COBRANCAS WHERE ChaveBoleto = ?)"),
                                {chaveCobr})
                            .toBool())
                        comCobranca =
                            MessageDlgTraduz(lang(u8("Este registro de pagamento está associado à "
                                                     "uma cobrança bancária deseja excluí-la "
                                                     "também?")),
                                             mtConfirmation, mbYesNo) == mrYes;
                    const qv::billing::RowAsRead linha = linhas.first();
                    const QString nome = q.field(u8("NomeCli")).asString();
                    // The audit line is built only when auditing is on; otherwise an empty text is
                    // passed.
                    const QString auditoria =
                        qv::rules::auditing(true)
                            ? lang(u8("Foi excluído o registro ")) +
                                  qv::db::quoteLiteral(QString::number(linha.key)) +
                                  lang(u8(" de pagamento do(a) cliente ")) +
                                  qv::db::quoteLiteral(nome) + qv::rules::byUser(true)
                            : QString();
                    grava(
                        [&](qv::db::Connection& cn) {
                            return qv::billing::deletePaymentRow(cn, linha, comCobranca);
                        },
                        auditoria);
                }
                // Marks are cleared after the delete, whatever its outcome.
                model->clearMarks();
                break;
            }
            case ComandoPag::Recor:
            case ComandoPag::CriarRecor:
                WinPagtosBtnRecorClick(c == ComandoPag::CriarRecor);
                break;
            case ComandoPag::Pago:
            case ComandoPag::Pend: {
                bool cancelado = false;
                const QList<qv::billing::RowAsRead> linhas = WinPagtosLinhas(true, &cancelado);
                if (cancelado || linhas.isEmpty()) return;
                if (c == ComandoPag::Pago) {
                    // "Paid" needs a payment method picked from the lookup; cancelling ends the
                    // command.
                    OpenScope formas({&m.TBFPagto}, OpenScope::Mode::Shared);
                    if (!qv::part<CompRecords>().ExecuteLookup(u8("BuscFormPagto")) ||
                        m.TBFPagto.isEmpty())
                        return;
                    const QString metodo = m.TBFPagto.field(u8("CODIGO")).asString();
                    grava([&](qv::db::Connection& cn) {
                        return qv::billing::setRowsPaid(cn, linhas, metodo, hoje);
                    });
                } else {
                    // Rows the bank paid are cleared only once the clerk confirmed the amount.
                    bool confirmado = false;
                    qint64 nomeado = -1;
                    // confirmado and nomeado are read by the closure by reference, and
                    // gravaCobranca receives their addresses.
                    CompFinance::gravaCobranca(
                        [&](qv::db::Connection& cn) {
                            return qv::billing::setRowsPending(cn, linhas, confirmado, nomeado);
                        },
                        false, {}, &confirmado, &nomeado);
                }
                j.grade->datasetModel()->clearMarks();
                break;
            }
            case ComandoPag::PagParc: {
                if (!q.active() || q.isEmpty()) return;
                QVariantMap lido;
                // `lido` holds the row's stored fields only, without calculated or lookup ones, as
                // it stood before the dialog; savePaymentRow receives both it and the edited row.
                for (const qv::db::Field* f : q.fields())
                    if (!f->isCalculated() && !f->isLookup())
                        lido.insert(f->fieldName(), f->value());
                using qv::billing::dateOf;
                using qv::billing::toCents;
                const qv::search::CobrancaValores v0{
                    dateOf(lido.value(u8("DataCobr"))),  toCents(lido.value(u8("ValorCobr"))),
                    dateOf(lido.value(u8("DataVenc"))),  toCents(lido.value(u8("ValorPago"))),
                    dateOf(lido.value(u8("DataPagto"))), lido.value(u8("CodFPagto")).toString()};
                std::optional<qv::search::CobrancaValores> v =
                    qv::search::ValuesDialog::edit(v0, metodos());
                if (!v) return;
                // The payment date rule is applied with today's date before the values are
                // written.
                qv::search::applyPaymentDateRule(*v, hoje, true);
                QVariantMap row = lido;
                // Invalid dates are written as null.
                const auto data = [](const QDate& d) {
                    return d.isValid() ? QVariant(d) : QVariant();
                };
                row[u8("DataCobr")] = data(v->registro);
                row[u8("ValorCobr")] = qv::billing::fromCents(v->cobrado);
                row[u8("DataVenc")] = data(v->vencimento);
                row[u8("ValorPago")] = qv::billing::fromCents(v->pago);
                row[u8("DataPagto")] = data(v->pagamento);
                row[u8("CodFPagto")] = v->metodo.isEmpty() ? QVariant() : QVariant(v->metodo);
                // Less than the bank's receipts (nothing included): the refund, or clearing them,
                // asked first naming the amount.
                bool confirmado = false;
                qint64 nomeado = -1;
                CompFinance::gravaCobranca(
                    [&](qv::db::Connection& cn) {
                        // Each run of the closure starts from a fresh copy of `row`.
                        QVariantMap linha = row;
                        return qv::billing::savePaymentRow(cn, linha, lido, hoje, confirmado,
                                                           nomeado);
                    },
                    false, {}, &confirmado, &nomeado);
                break;
            }
            case ComandoPag::GCobr:
                WinPagtosBtnGCobrClick();
                break;
            case ComandoPag::Exp:
                ui().ExecutaAcao(u8("ExportTable"));
                // Export and print return directly, without the list being read again.
                return;
            case ComandoPag::Print:
                WinPagtosBtnPrintClick();
                return;
        }
    } catch (const std::exception& e) {
        qv::part<CompErrors>().ApplicationEventsException(j.form, e);
    }
    // The list is read again after each command unless a row is still being edited. m_pag is
    // checked again because it is null when the window has closed.
    if (m_pag && !q.isEditing()) WinPagtosFiltra();
}

void CompFinance::WinPagtosNovo() {
    JanelaPagtos& j = *m_pag;
    DMData& m = dm();
    // The clients: the room's guest, else those chosen in the client search.
    QList<std::pair<QString, QString>> clientes;
    QString entrada, reserva;
    if (!j.codAgend.isEmpty()) {
        clientes.append({j.codCliente, j.nomeCli->text()});
        entrada = j.codAgend;
        reserva =
            m.IBD.connection()
                .scalar(u8("SELECT ENT_CODRESERVA FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = ?"),
                        {entrada})
                .toString();
    } else {
        clientes = WinPagtosSelCli();
    }
    // Nothing is created when no client was chosen or the first one has no name.
    if (clientes.isEmpty() || clientes.first().second.isEmpty()) return;
    QDate registro = qv::sys::Clock::today();
    // The registration date keeps today's month and day in the window's year, with the day
    // clamped: the 31st in a 30-day month becomes the 30th, and 29 February in a non-leap year
    // becomes the 28th.
    registro =
        QDate(j.ano->value(), registro.month(),
              std::min(registro.day(), QDate(j.ano->value(), registro.month(), 1).daysInMonth()));
    const qv::search::CobrancaValores v0{registro, 0, registro, 0, {}, {}};
    std::optional<qv::search::CobrancaValores> v = qv::search::ValuesDialog::edit(v0, metodos());
    if (!v) return;
    qv::search::applyPaymentDateRule(*v, qv::sys::Clock::today(), true);
    // A charged amount of zero or less saves nothing.
    if (v->cobrado <= 0) return;
    const auto data = [](const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); };
    // One row per client, all in one write; the first refused row stops the loop, and its outcome
    // is returned.
    grava([&](qv::db::Connection& cn) {
        qv::billing::BillingOutcome o;
        for (const auto& [codigo, nome] : clientes) {
            QVariantMap row{
                {u8("CodCli"), codigo},
                {u8("NomeCli"), nome},
                {u8("DataCobr"), data(v->registro)},
                {u8("ValorCobr"), qv::billing::fromCents(v->cobrado)},
                {u8("DataVenc"), data(v->vencimento)},
                {u8("ValorPago"), qv::billing::fromCents(v->pago)},
                {u8("DataPagto"), data(v->pagamento)},
                {u8("CodFPagto"), v->metodo.isEmpty() ? QVariant() : QVariant(v->metodo)},
                {u8("CodEntrada"), entrada.isEmpty() ? QVariant() : QVariant(entrada)},
                {u8("CodReserva"), reserva.isEmpty() ? QVariant() : QVariant(reserva)}};
            o = qv::billing::savePaymentRow(cn, row, {}, qv::sys::Clock::today());
            if (!o.saved) return o;
        }
        return o;
    });
}

// Asks whether one client or several are wanted. MultiChoice is reset and CodList cleared around
// the search, so the next search starts clean.
QList<std::pair<QString, QString>> CompFinance::WinPagtosSelCli() {
    DMData& m = dm();
    GroupBoxArgs a;
    a.key = u8("SelMCli");
    if (!ui().GroupBoxDialog(a)) return {};
    const bool varios = ui().GBDItem1 == 1;
    OpenScope hospedes({&m.TBHosp}, OpenScope::Mode::Shared);
    CompSearch& busca = qv::part<CompSearch>();
    NewBuscWinArgs b;
    b.Tabela = &m.TBHosp;
    b.Tipo = u8("Cliente");
    b.Relatorio = lang(u8("&Relatórios"));
    b.MultReg = varios;
    busca.MultiChoice = varios;
    busca.CodList.clear();
    const bool ok = busca.NewBuscWin(b);
    busca.MultiChoice = false;
    if (!ok || m.TBHosp.isEmpty()) return {};
    QList<std::pair<QString, QString>> out;
    QStringList codigos = varios ? busca.CodList : QStringList{};
    busca.CodList.clear();
    // A single choice, or an empty list, uses the current TBHosp row.
    if (codigos.isEmpty()) codigos << m.TBHosp.field(u8("HOS_CODHOSPEDE")).asString();
    for (const QString& cod : codigos)
        out.append(
            {cod, m.IBD.connection()
                      .scalar(u8("SELECT HOS_HOSPEDE FROM HOSPEDE WHERE HOS_CODHOSPEDE = ?"), {cod})
                      .toString()});
    return out;
}

void CompFinance::WinPagtosBtnPrintClick() {
    DMData& m = dm();
    qv::db::Query& q = m.QryPgm;
    if (!q.active() || q.isEmpty()) return;
    const qint64 chave = q.field(u8("Chave")).asLargeInt();
    const qint64 grupo = q.field(u8("CodRecor")).asLargeInt();
    // A row of a billing record also offers the record's slip, in the base language only.
    const QVariant chaveCobr = q.field(u8("ChaveCobr")).value();
    QVariant conta;
    // The record's account is looked up only in the base language; without it the slip option is
    // not offered.
    if (!chaveCobr.isNull() && ui().LangPadrao == ui().Langpt)
        conta = m.IBD.connection().scalar(
            u8("SELECT ChaveContaCorrente FROM COBRANCAS WHERE ChaveBoleto = ?"), {chaveCobr});
    const bool comCobranca = !conta.isNull();
    GroupBoxArgs a;
    a.key = comCobranca ? u8("PrintOPCPagtoCobr") : u8("PrintOPCPagto");
    a.slot = 2;
    if (!ui().GroupBoxDialog(a)) return;
    int i = ui().GBDItem2;
    // With a bank record, option 0 is the slip and the remaining options are shifted down by one
    // to line up with the plain list.
    if (comCobranca) {
        if (i == 0) {
            const qv::ui::InnerDoor aberta = portao().PortaInterna(u8("MEmissaoCobr"));
            if (!aberta) return;
            OpenScope cobrancas({&m.TBCobr}, OpenScope::Mode::Shared);
            if (!m.TBCobr.locate(u8("ChaveBoleto"), chaveCobr)) return;
            // GBDItem2 is set to 2 before ExecutaCobrBancaria runs with item 2.
            ui().GBDItem2 = 2;
            ExecutaCobrBancaria(2, conta.toLongLong());
            return;
        }
        --i;
    }
    // The receipt of the row (one that received nothing has none); the booklet of its group.
    if (i == 0 && qv::billing::toCents(q.field(u8("ValorPago")).value()) <= 0) {
        MessageDlgTraduz(lang(u8("Este registro de pagamento não recebeu nenhum valor: não há "
                                 "recibo a imprimir.")),
                         mtInformation, mbOKOnly);
        return;
    }
    qv::db::Table& t = m.TBPagto;
    // Choices from 2 up print the booklet, including the row's CodRecor group when it is positive;
    // an odd choice passes true to LoadDoc.
    const QString filtro = i >= 2 && grupo > 0
                               ? u8("Chave = %1 OR CodRecor = %2").arg(chave).arg(grupo)
                               : u8("Chave = %1").arg(chave);
    OpenScope pagto(OpenScope::Mode::Close);
    t.setFilter(filtro);
    t.setFiltered(true);
    pagto.open(&t, true);
    qv::part<CompReports>().LoadDoc(i >= 2 ? u8("DesigPagtoCarne") : u8("DesigPagtoRecibo"),
                                    i % 2 == 1);
}

// Puts the row into edit mode; a chosen method sets CodFPagto, and a cancelled lookup clears it.
void CompFinance::SelFPagtoPagtosExecute() {
    DMData& m = dm();
    qv::db::Query& q = m.QryPgm;
    if (!q.active() || q.isEmpty()) return;
    OpenScope formas({&m.TBFPagto}, OpenScope::Mode::Shared);
    const bool escolheu =
        qv::part<CompRecords>().ExecuteLookup(u8("BuscFormPagto")) && !m.TBFPagto.isEmpty();
    if (!q.isEditing()) q.edit();
    qv::db::Field& f = q.field(u8("CodFPagto"));
    if (escolheu)
        f.setAsString(m.TBFPagto.field(u8("CODIGO")).asString());
    else
        f.clear();
}

// COALESCE turns a null Emissor into -1, so a null result means no account row at all. Items below
// 2 only check that the account exists.
bool CompFinance::ExecutaCobrBancaria(int item, qint64 conta) {
    const QVariant emissor = dm().IBD.connection().scalar(
        u8("SELECT COALESCE(Emissor, -1) FROM CONTACOBR WHERE ChaveContaCorrente = ?"), {conta});
    if (emissor.isNull()) return false;
    if (item < 2) return true;
    // The account's engine: Emissor set for the manual one.
    const bool manual = emissor.toInt() >= 0;
    ui().ExecutaAcao(u8(qv::billing::slipAction(manual, item)));
    return true;
}

void CompFinance::WinPagtosBtnGCobrClick() {
    DMData& m = dm();
    qv::db::Query& q = m.QryPgm;
    const qv::ui::InnerDoor aberta =
        portao().PortaInterna(u8("MEmissaoCobr"), u8("Acessou o botão \"Co&brança Bancária\" no "
                                                     "controle de pagamentos o usuário: "));
    if (!aberta) return;
    if (!q.active() || q.isEmpty()) return;
    const QVariant chaveCobr = q.field(u8("ChaveCobr")).value();
    OpenScope cobrancas({&m.TBCobr}, OpenScope::Mode::Shared);
    // A row that already has a billing record opens that record for editing.
    if (!chaveCobr.isNull() && m.TBCobr.locate(u8("ChaveBoleto"), chaveCobr)) {
        EditRegEntrCobr(!m.TBCobr.field(u8("DataDoc")).isNull());
        return;
    }
    GroupBoxArgs a;
    a.key = u8("UseCBXDLLOPC");
    // The dialog starts on the desk's current engine choice.
    a.initialIndex = qv::billing::desk().engine;
    if (!ui().GroupBoxDialog(a)) return;
    // A new record issued from this row: the row is its first instalment.
    qv::billing::Desk& d = qv::billing::desk();
    // The desk carries the row key while the record is edited; Limpa resets it to 0 on every exit.
    d.paymentRow = q.field(u8("Chave")).asLargeInt();
    struct Limpa {
        qv::billing::Desk& d;
        ~Limpa() { d.paymentRow = 0; }
    } limpa{d};
    d.engine = ui().GBDItem1;
    OpenScope contas({&m.TBContCobr}, OpenScope::Mode::Shared);
    // A new COBRANCAS record is appended and prefilled from the row: client, name, value, payment
    // and due date.
    m.TBCobr.append();
    m.TBCobr.field(u8("BOL_CODCLIENTE")).setValue(q.field(u8("CodCli")).value());
    m.TBCobr.field(u8("NomeSacado")).setValue(q.field(u8("NomeCli")).value());
    m.TBCobr.field(u8("ValorBoleto")).setValue(q.field(u8("ValorCobr")).value());
    // What the row received shows on the record, which keeps it.
    if (qv::billing::toCents(q.field(u8("ValorPago")).value()) > 0) {
        m.TBCobr.field(u8("ValorPago")).setValue(q.field(u8("ValorPago")).value());
        if (!q.field(u8("DataPagto")).isNull())
            m.TBCobr.field(u8("DataPagamento")).setValue(q.field(u8("DataPagto")).value());
    }
    if (!q.field(u8("DataVenc")).isNull())
        m.TBCobr.field(u8("DataVencimento")).setValue(q.field(u8("DataVenc")).value());
    // The record editor runs with the chosen engine.
    EditRegEntrCobr(d.engine == 1);
    // An insert the editor left open is cancelled.
    if (m.TBCobr.isEditing()) m.TBCobr.cancel();
}
