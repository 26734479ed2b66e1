/*
 * Implements a modal search window for guests, closings and billing records that either filters
 * the caller's dataset (Tabela) or runs its own read-only query, and lists the result on a grid
 * framed by letter, country and state tabs. The constructor saves Tabela's filter, and the
 * destructor puts it back together with the field labels that arrangeColumns replaced. The tab
 * lists arrive later through applyTabLists, which also enables OK and Cancel. Every control change
 * ends in BuscWinPesquisa. It reads the widgets into a Criteria, picks query or filter, swaps the
 * grid's dataset, moves back to the record it was on, and recounts. The column list m_colunas
 * drives the grid layout, the search-by combo and the incremental text search, and the user
 * buttons run action targets on Tabela's current record.
 */
#include "windows/search/BuscWin.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <cmath>

#include "data/CompErrors.h"
#include "data/DMData.h"
#include "platform/db/SqlDatasets.h"
#include "platform/format/Money.h"
#include "platform/models/DbGrid.h"
#include "platform/system/Clock.h"
#include "platform/widgets/DateTyping.h"
#include "platform/widgets/StandardIcons.h"
#include "ui/CompUi.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "ui/lang/CompWinLang.h"
#include "windows/records/CompRecords.h"
#include "windows/registers/CompRegisters.h"
#include "windows/search/CompSearch.h"

namespace qv::search {

namespace {

using qv::ui::lang;
using qv::ui::u8;

// The hourglass while the search runs.
struct Hourglass {
    // Qt stacks override cursors, so each set needs exactly one restore. The destructor does the
    // restore even when a search throws. Copying is deleted so that a copy cannot restore a second
    // time.
    Hourglass() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QGuiApplication::restoreOverrideCursor(); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

// A column of a set: field, width in characters, title; base: shown only in the base language;
// raw: the title is not translated.
struct ColunaDef {
    const char* field;
    int width;
    const char* title;
    // When base is set, BuscWinColunas skips the column unless CompRecords reports the base
    // language.
    bool base = false;
    // When raw is set, the title is passed through u8 instead of lang, so it shows as written in
    // every language.
    bool raw = false;
};

// This is the guest column set for persons. Its order is the default left-to-right grid order.
// Each width is a character count that arrangeColumns multiplies by the grid font's average
// character width.
const ColunaDef kHospPessoas[] = {{"HOS_HOSPEDE", 40, "Nome do Hóspede"},
                                  {"HOS_CODHOSPEDE", 6, "Código do Hóspede"},
                                  {"HOS_IDENTIDADE", 20, "RG", true},
                                  {"HOS_CPF", 15, "CPF", true, true},
                                  {"HOS_SEXO", 1, "Sexo"},
                                  {"HOS_PROFISSAO", 30, "Profissão"},
                                  {"HOS_TELEFONE", 20, "Telefone"},
                                  {"HOS_ENDERECO", 40, "Endereço"},
                                  {"HOS_BAIRRO", 20, "Bairro"},
                                  {"HOS_CIDADE", 30, "Cidade"},
                                  {"HOS_CEP", 10, "CEP"},
                                  {"HOS_ESTADO", 10, "Estado"},
                                  {"HOS_PAIS", 30, "País"}};
// The guest column set for companies is chosen when the listing radio is on its second button.
const ColunaDef kHospEmpresas[] = {
    {"HOS_HOSPEDE", 40, "Nome do Hóspede"}, {"HOS_CODHOSPEDE", 6, "Código"},
    {"HOS_EMPRESA", 40, "Empresa", true},   {"HOS_CGC", 15, "CNPJ", true, true},
    {"HOS_ENDERECOEMPR", 40, "Endereço"},   {"HOS_CEPEMPR", 10, "CEP"},
    {"HOS_PAISEMPR", 20, "País"},           {"HOS_TELEFONEEMPR", 20, "Telefone"}};
// This is the closings column set. When the companies listing is chosen, BuscWinColunas retitles
// ENT_CODHOSPEDE to a plain "Código".
const ColunaDef kFechamentos[] = {
    {"HOS_HOSPEDE", 40, "Nome do Hóspede"},     {"ENT_CODHOSPEDE", 6, "Código do Hóspede"},
    {"APA_APARTAMENTO", 20, "Apartamento"},     {"CAT_CATEGORIA", 15, "Categoria"},
    {"ENT_CODENTRADA", 6, "Código de Entrada"}, {"ENT_HORAENTRADA", 10, "Hora de Entrada"},
    {"ENT_DATAENTRADA", 10, "Data de Entrada"}, {"ENT_QTDDIARIA", 3, "Qtd. Diárias"},
    {"ENT_DATASAIDA", 10, "Data de Saída"},     {"ENT_HORASAIDA", 10, "Hora da Saída"},
    {"ENT_TOTALGERAL", 13, "Total Geral"},      {"ENT_PENDENCIAS", 13, "Devido"},
    {"ENT_TOTALPAGO", 13, "Total Pago"}};
// The billing column set uses mixed-case field names, and its key is ChaveBoleto (see keyField).
// ValorBoleto and ValorPago also feed the row colours.
const ColunaDef kCobrancas[] = {{"NomeSacado", 40, "Nome do Sacado"},
                                {"ChaveBoleto", 6, "Número do Registro da Cobrança"},
                                {"DataVencimento", 10, "Data do Vencimento"},
                                {"DataPagamento", 10, "Data de Pagamento"},
                                {"ValorBoleto", 13, "Valor Cobrado"},
                                {"ValorPago", 13, "Valor Pago"},
                                {"CNPJCPFSacado", 19, "CNPJ ou CPF", true, true},
                                {"EnderecoSacado", 40, "Endereço"},
                                {"BairroSacado", 20, "Bairro"},
                                {"CidadeSacado", 30, "Cidade"},
                                {"CEPSacado", 10, "CEP"},
                                {"EstadoSacado", 10, "Estado"}};

// Titles the search-by list leaves out, by kind.
QStringList foraDaPesquisa(Kind k) {
    // Titles are compared after lang(), the same way m_colunas titles are built, so the exclusion
    // works in any language that translates both sides alike.
    switch (k) {
        case Kind::Guests:
            return {lang("Selecionar?"), lang("Estado"), lang("País"), lang("Sexo")};
        case Kind::Closings:
            return {lang("Código do Hóspede"), lang("Hora de Entrada"), lang("Data de Entrada"),
                    lang("Qtd. Diárias"),      lang("Data de Saída"),   lang("Hora da Saída"),
                    lang("Total Geral"),       lang("Devido"),          lang("Total Pago")};
        case Kind::Billing:
            // Billing breaks out of the switch to the shared default, which leaves only the
            // "Estado" title out of the search-by list.
            break;
    }
    return {lang("Estado")};
}

// These are the query fields that are switched to currency display after each grid query. Names
// are matched case-insensitively against the fields the query returns.
const QStringList kMoney = {u8("ENT_PENDENCIAS"), u8("ENT_TOTALPAGO"), u8("ENT_TOTALGERAL"),
                            u8("ValorBoleto"), u8("ValorPago")};

QLabel* label(const QString& text, const char* name, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(u8(name));
    return l;
}

QPushButton* button(const QString& text, const char* name, const QString& hint, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(u8(name));
    b->setToolTip(hint);
    b->setCursor(Qt::PointingHandCursor);
    // In a QDialog an auto-default button becomes the default while it has focus. Turning
    // auto-default off keeps Enter tied to ButO, which build marks as the default explicitly.
    b->setAutoDefault(false);
    return b;
}

QTabBar* tabBar(QTabBar::Shape shape, const QString& all, const QString& name, QWidget* parent) {
    auto* bar = new QTabBar(parent);
    bar->setObjectName(name);
    bar->setShape(shape);
    bar->setExpanding(false);
    bar->setUsesScrollButtons(true);
    bar->setDrawBase(false);
    bar->setCursor(Qt::PointingHandCursor);
    bar->setToolTip(lang("Clique nas abas para filtrar os registros"));
    // Tab 0 is the "all" tab and carries no data. Every other tab stores its value as tab data,
    // and tabValue relies on this.
    bar->addTab(all);
    return bar;
}

// The value a tab stands for; empty for the "all" tab.
QString tabValue(const QTabBar* bar) {
    const int i = bar->currentIndex();
    // Index 0 (all) and -1 (no tabs) both yield an empty string, which Criteria reads as "no
    // restriction". For any other tab the value is the tab data set when it was added, not its
    // displayed text.
    return i > 0 ? bar->tabData(i).toString() : QString();
}

void showError(QWidget* w, const std::exception& e) {
    // Every caught exception in the window goes to the application's error handler, with this
    // window passed as its widget.
    qv::part<CompErrors>().ApplicationEventsException(w, e);
}

}  // namespace

TBuscWin::TBuscWin(const BuscWinSetup& setup, QWidget* parent)
    : qv::widgets::TypedDialog(parent), m_setup(setup) {
    setObjectName(u8("TBuscWin"));
    Qt::WindowFlags flags =
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint;
    // With CustomizeWindowHint only the listed hints apply, so there is no close button. The
    // system menu is added only when the setup is not a tab task and the main window is small.
    if (!setup.tabTask && setup.smallMainWindow) flags |= Qt::WindowSystemMenuHint;
    setWindowFlags(flags);

    qv::db::Dataset* t = setup.Tabela;
    // The caller's filter text, parameters and filtered flag are captured before any search
    // changes them, so restoreTabela can put them back. setup.Tabela must not be null here.
    m_savedFilter = t->filter();
    m_savedParams = t->filterParams();
    m_savedFiltered = t->filtered();

    BuscTimer = new QTimer(this);
    BuscTimer->setObjectName(u8("BuscTimer"));
    // This is a one-second delay for the incremental search. BuscWinEditChange starts it only when
    // it is idle, so further typing does not push it back.
    BuscTimer->setInterval(1000);
    connect(BuscTimer, &QTimer::timeout, this, &TBuscWin::BuscWinTimerTimer);

    DMData& dm = qv::part<DMData>();
    // DS starts with no dataset. setDataSet later points it at either QuerySQL or Tabela, and
    // gridShowsQuery tells which one.
    DS = new qv::db::DataSource(nullptr, u8("DS"), this);
    QuerySQL = new qv::db::Query(dm.IBD, u8("QuerySQL"), this);
    // Both queries are read-only. QuerySQL feeds the grid in query mode, and AbasDSQL is used only
    // to read the state tab list.
    QuerySQL->setRequestLive(false);
    AbasDSQL = new qv::db::Query(dm.IBD, u8("AbasDSQL"), this);
    AbasDSQL->setRequestLive(false);

    build();
    // The filter is installed on every child that exists once build has run, so the Alt shortcuts
    // and the F4 block work wherever focus is. Widgets created after this point are not filtered.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    resize(782, 473);
}

TBuscWin::~TBuscWin() {
    // Stopping the timer first prevents a pending text search from running while the window is
    // torn down.
    BuscTimer->stop();
    // The grid is detached before Tabela's filter and labels are restored, so that restore is not
    // fed back into the grid that is being destroyed.
    DS->setDataSet(nullptr);
    restoreTabela();
}

QString TBuscWin::title(const char* text) const {
    return lang(text);
}

void TBuscWin::build() {
    const BuscWinSetup& s = m_setup;
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(4, 2, 2, 2);
    main->setSpacing(3);

    PesqLabel = label(lang("Pes&quisar Caracteres"), "PesqLabel", this);
    Edit = new QLineEdit(this);
    Edit->setObjectName(u8("Edit"));
    Edit->setToolTip(lang("Entre com os caracteres para a pesquisa incremental"));
    PesqLabel->setBuddy(Edit);
    ButP = button(lang("&Procurar"), "ButP", lang("Procura pelo registro na tabela"), this);
    ButP->setIcon(qv::widgets::standardIcon(QStyle::SP_FileDialogContentsView, this));
    auto* linha = new QHBoxLayout;
    linha->addWidget(Edit, 1);
    linha->addWidget(ButP);
    main->addWidget(PesqLabel);
    main->addLayout(linha);

    // The tabs around the grid: letters above, countries below, states at the right.
    PagS = tabBar(QTabBar::RoundedNorth, lang("&Todos"), u8("PagS"), this);
    // The country and state bars get the setup's slot number in their object names; the letter bar
    // does not.
    PagI = tabBar(QTabBar::RoundedSouth, lang("To&dos"), u8("PagI%1").arg(s.slot), this);
    PagD = tabBar(QTabBar::RoundedEast, lang("Todos"), u8("PagD%1").arg(s.slot), this);
    // The countries and states are data.
    qv::ui::markDataValues(PagI);
    qv::ui::markDataValues(PagD);
    // The country tabs are hidden for billing, and criteria also ignores PagI for billing, so a
    // stale country tab cannot filter.
    PagI->setVisible(s.kind != Kind::Billing);

    NJGrid = new qv::models::DbGrid(this);
    NJGrid->setObjectName(u8("NJGrid"));
    NJGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Marked rows are counted in StatusBuscWin and change the billing row colour once more than
    // one row is marked.
    NJGrid->setMultiSelect(true);
    NJGrid->setDataSource(DS);
    NJGrid->setCursor(Qt::PointingHandCursor);
    QPalette pal = NJGrid->palette();
    pal.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xE1));  // the hint colour
    pal.setColor(QPalette::Highlight, QColor(0xA6, 0xCA, 0xF0));
    pal.setColor(QPalette::HighlightedText, Qt::black);
    NJGrid->setPalette(pal);
    NJGrid->setToolTip(lang("Dê Duplo Clique no registro selecionado") + QLatin1Char('\n') +
                       (s.kind == Kind::Billing
                            ? lang("para alterar os valores da cobrança")
                            : lang("para visualizar todos os dados do cadastro")));
    // This button is a child of the grid and is placed over the header's top-left corner by
    // arrangeColumns. Its enabled state is decided once, here.
    IButton = new QToolButton(NJGrid);
    IButton->setObjectName(u8("IButton"));
    IButton->setAutoRaise(true);
    IButton->setFixedWidth(22);
    IButton->setCursor(Qt::PointingHandCursor);
    IButton->setIcon(qv::widgets::standardIcon(QStyle::SP_FileDialogContentsView, this));
    IButton->setToolTip(lang("Para exportar ou filtrar a tabela, Clique aqui!"));
    IButton->setEnabled(qv::part<CompUi>().AcaoDisponivel(u8("BotaoGrid")));
    connect(IButton, &QToolButton::clicked, this,
            [this] { qv::part<CompRecords>().BotaoGridClick(IButton); });

    // Row 0 holds the letter tabs, row 1 holds the grid with the state tabs to its right, and row
    // 2 holds the country tabs. The stretch on row 1 and column 0 gives all spare space to the
    // grid.
    auto* area = new QGridLayout;
    area->setSpacing(0);
    area->addWidget(PagS, 0, 0, 1, 2, Qt::AlignLeft);
    area->addWidget(NJGrid, 1, 0);
    area->addWidget(PagD, 1, 1, Qt::AlignTop);
    area->addWidget(PagI, 2, 0, 1, 2, Qt::AlignLeft);
    area->setRowStretch(1, 1);
    area->setColumnStretch(0, 1);
    main->addLayout(area, 1);

    auto* panel = new QWidget(this);
    panel->setObjectName(u8("Panel"));
    panel->setFixedHeight(104);
    buildBottomPanel(panel);
    main->addWidget(panel);

    connect(Edit, &QLineEdit::textChanged, this, &TBuscWin::BuscWinEditChange);
    connect(ButP, &QPushButton::clicked, this, [this] { BuscWinProcurarClick(ButP); });
    for (QTabBar* bar : {PagS, PagI, PagD})
        connect(bar, &QTabBar::currentChanged, this, [this] { BuscWinPesquisa(); });
    qv::models::DatasetModel* model = NJGrid->datasetModel();
    // A model reset can rebuild the columns with default titles, order and visibility, so the
    // column set is laid out again each time.
    connect(model, &QAbstractItemModel::modelReset, this, &TBuscWin::arrangeColumns);
    connect(model, &qv::models::DatasetModel::marksChanged, this, &TBuscWin::StatusBuscWin);
    connect(model, &qv::models::DatasetModel::currentRowChanged, this,
            &TBuscWin::updateUserButtons);
    connect(NJGrid, &QAbstractItemView::doubleClicked, this, [this] {
        // A double click on billing opens the values. Otherwise it acts as UserButton1, and only
        // in single-choice mode, which is the only mode where that button is created.
        if (m_setup.kind == Kind::Billing)
            BuscWinValuesClick();
        else if (m_setup.RGroupListEnabled && !m_setup.multiChoice)
            BuscWinUserButton1Click();
    });
    if (s.kind == Kind::Billing) {
        model->setRowBackground([model](const qv::db::Dataset& ds, int row, bool marked) {
            // A marked row takes the selection colour only when more than one row is marked. A
            // single mark keeps showing the payment colour.
            return QVariant(billingRowColour(ds, row, marked && model->markedCount() > 1));
        });
        NJGrid->setContextMenuPolicy(Qt::CustomContextMenu);
        // The billing context menu is an action target, run only when CompUi reports it as
        // available.
        connect(NJGrid, &QWidget::customContextMenuRequested, this, [] {
            CompUi& ui = qv::part<CompUi>();
            if (ui.AcaoDisponivel(CompSearch::Alvos::PopupMenuCobr))
                ui.ExecutaAcao(CompSearch::Alvos::PopupMenuCobr);
        });
    }
}

void TBuscWin::buildBottomPanel(QWidget* panel) {
    const BuscWinSetup& s = m_setup;
    const bool cliente = s.kind == Kind::Guests, cobranca = s.kind == Kind::Billing,
               fechamento = s.kind == Kind::Closings;
    auto* g = new QGridLayout(panel);
    g->setContentsMargins(4, 1, 4, 2);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(2);

    SearchByLabel = label(lang("Pesq&uisar Por:"), "SearchByLabel", panel);
    OrderLabel = label(lang("Orde&nar Por:"), "OrderLabel", panel);
    Combo1 = new QComboBox(panel);
    Combo1->setObjectName(u8("Combo1"));
    Combo1->setToolTip(lang("Pesquisa incremental e ordem de classificação"));
    Combo1->setFixedWidth(286);
    SearchByLabel->setBuddy(Combo1);
    Combo2 = new QComboBox(panel);
    Combo2->setObjectName(u8("Combo2"));
    Combo2->setToolTip(lang("Ordem de visualização"));
    Combo2->setFixedWidth(286);
    OrderLabel->setBuddy(Combo2);
    // The index of this combo becomes Criteria::order, and its meaning depends on the kind. Index
    // 2 is "Código" for guests, "Apartamento" for closings and "Código da Cobrança" for billing.
    // Closings also have 3 (Categoria) and 4 (Checkout).
    Combo2->addItems({lang("Aleatório"), lang("Nome")});
    if (cliente) Combo2->addItem(lang("Código"));
    if (fechamento) Combo2->addItems({lang("Apartamento"), lang("Categoria"), lang("Checkout")});
    if (cobranca) Combo2->addItem(lang("Código da Cobrança"));
    g->addWidget(SearchByLabel, 0, 0);
    g->addWidget(OrderLabel, 0, 1);
    g->addWidget(Combo1, 1, 0);
    g->addWidget(Combo2, 1, 1);

    // The situation.
    SitLabel = label(cobranca ? lang("&Filtrar cobranças por:") : lang("&Filtrar hospedagens por:"),
                     "SitLabel", panel);
    Combo3 = new QComboBox(panel);
    Combo3->setObjectName(u8("Combo3"));
    // Index 0 means any record. For closings 1 and 2 are pending and not pending; for billing 1
    // and 2 are unpaid and paid. Guests keep only index 0, and the combo is hidden.
    Combo3->addItem(lang("Qualquer registro"));
    if (fechamento) {
        Combo3->addItems({lang("Pendentes"), lang("Não pendentes")});
        Combo3->setToolTip(lang("Situação da Hospedagem"));
    }
    if (cobranca) {
        Combo3->addItems({lang("Não pagas"), lang("Pagas")});
        Combo3->setToolTip(lang("Situação da Cobrança"));
    }
    SitLabel->setBuddy(Combo3);
    SitLabel->setVisible(!cliente);
    Combo3->setVisible(!cliente);
    // The saved situation is used only when it fits the list. For example, SitIndex 5 on billing,
    // which has three items, falls back to 0. Guests always start at 0.
    Combo3->setCurrentIndex(!cliente && s.SitIndex >= 0 && s.SitIndex < Combo3->count() ? s.SitIndex
                                                                                        : 0);
    auto* sit = new QHBoxLayout;
    sit->addWidget(SitLabel);
    sit->addWidget(Combo3, 1);
    g->addLayout(sit, 2, 0);

    // The period.
    PesqInitialDateLabel = label(cliente    ? lang("Nasci&mento")
                                 : cobranca ? lang("Venci&mento")
                                            : lang("Data Inicial"),
                                 "PesqInitialDateLabel", panel);
    PesqFinalDateLabel = label(cliente    ? lang("Na&scimento")
                               : cobranca ? lang("Vencimento")
                                          : lang("Data Final"),
                               "PesqFinalDateLabel", panel);
    PesqDeDateLabel = label(lang("De"), "PesqDeDateLabel", panel);
    PesqAteDateLabel = label(lang("até"), "PesqAteDateLabel", panel);
    CheckData = new QCheckBox(u8("|"), panel);
    CheckData->setObjectName(u8("CheckData"));
    CheckData->setEnabled(s.DataEnabled);
    // The box's checked state decides whether the two date editors start enabled. CheckDataClick
    // keeps them in step afterwards.
    CheckData->setChecked(s.DataChecked);
    CheckData->setCursor(Qt::PointingHandCursor);
    const QDate today = qv::sys::Clock::today();
    // Guests search birth dates, so the default range starts 1200 months (100 years) back.
    // Closings start on the first of the current month. Billing starts 720 hours (30 days) before
    // now.
    QDate first = today.addMonths(-1200);
    if (fechamento) first = QDate(today.year(), today.month(), 1);
    if (cobranca) first = qv::sys::Clock::now().addSecs(-720 * 3600).date();
    Data1 = new qv::widgets::DateEdit(first, panel);
    Data2 = new qv::widgets::DateEdit(today, panel);
    Data1->setObjectName(u8("Data1"));
    Data2->setObjectName(u8("Data2"));
    for (QDateEdit* d : {Data1, Data2}) {
        d->setCalendarPopup(true);  // in the date format every window reads
        d->setFixedWidth(120);
        d->setEnabled(s.DataChecked);
    }
    PesqInitialDateLabel->setBuddy(Data1);
    PesqFinalDateLabel->setBuddy(Data2);
    // This button only reruns the search, so a date range typed into the editors takes effect on
    // this click.
    ButA = button(u8("<>"), "ButA", lang("Atualiza a tabela"), panel);
    ButA->setFixedWidth(24);
    auto* periodo1 = new QHBoxLayout;
    periodo1->addWidget(PesqInitialDateLabel);
    periodo1->addWidget(CheckData);
    periodo1->addStretch(1);
    periodo1->addWidget(PesqFinalDateLabel);
    periodo1->addStretch(1);
    g->addLayout(periodo1, 2, 1);
    auto* periodo2 = new QHBoxLayout;
    periodo2->addWidget(PesqDeDateLabel);
    periodo2->addWidget(Data1);
    periodo2->addWidget(PesqAteDateLabel);
    periodo2->addWidget(Data2);
    periodo2->addWidget(ButA);
    periodo2->addStretch(1);
    g->addLayout(periodo2, 3, 1);

    // The listing: natural or legal persons; for billing records, the kind of record (hidden).
    RadioGroupList = new QGroupBox(lang("&Listagem"), panel);
    // For billing the box is hidden, yet its checked button still feeds Criteria::listing and
    // listaManual.
    RadioGroupList->setObjectName(u8("RadioGroupList"));
    RadioGroupButtons = new QButtonGroup(RadioGroupList);
    auto* radios = new QVBoxLayout(RadioGroupList);
    radios->setContentsMargins(4, 0, 4, 0);
    radios->setSpacing(0);
    const QStringList itens =
        cobranca ? QStringList{lang("Preenchimento automático"), lang("Preencher manualmente")}
                 : QStringList{lang("Pessoas"), lang("Empresas")};
    for (int i = 0; i < itens.size(); ++i) {
        auto* r = new QRadioButton(itens[i], RadioGroupList);
        r->setObjectName(u8("RadioGroupList%1").arg(i));
        r->setCursor(Qt::PointingHandCursor);
        RadioGroupButtons->addButton(r, i);
        radios->addWidget(r);
    }
    // Only PesJur 1 selects the second button; any other value selects the first.
    if (auto* b = RadioGroupButtons->button(s.PesJur == 1 ? 1 : 0)) b->setChecked(true);
    RadioGroupList->setEnabled(s.RGroupListEnabled);
    RadioGroupList->setVisible(!cobranca);
    g->addWidget(RadioGroupList, 0, 2, 3, 1);
    // A click by the user runs the search; choosing the item in code does not.
    connect(RadioGroupButtons, &QButtonGroup::idClicked, this, [this] { BuscWinPesquisa(); });

    // The buttons.
    auto* botoes = new QHBoxLayout;
    // The user buttons exist only in single-choice mode. Otherwise the pointers stay null, and
    // updateUserButtons and the double-click handler check for that.
    if (!s.multiChoice) {
        UserButton1 = button(
            fechamento ? lang("&Editar") : lang("C&adastro"), "UserButton1",
            fechamento ? lang("Exibe opções de edição") : lang("Exibe opções de cadastro"), panel);
        // The caption of the second button comes from setup.Relatorio.
        UserButton2 = button(s.Relatorio, "UserButton2", lang("Exibe opções de relatórios"), panel);
        UserButton1->setIcon(qv::widgets::standardIcon(QStyle::SP_FileDialogDetailedView, this));
        UserButton2->setIcon(qv::widgets::standardIcon(QStyle::SP_FileIcon, this));
        botoes->addWidget(UserButton1);
        botoes->addWidget(UserButton2);
        connect(UserButton1, &QPushButton::clicked, this, &TBuscWin::BuscWinUserButton1Click);
        connect(UserButton2, &QPushButton::clicked, this, &TBuscWin::BuscWinUserButton2Click);
        if (cobranca) {
            ValuesButton =
                button(QString(), "ValuesButton", lang("Exibe os valores da cobrança"), panel);
            ValuesButton->setIcon(qv::widgets::standardIcon(QStyle::SP_FileDialogInfoView, this));
            botoes->addWidget(ValuesButton);
            connect(ValuesButton, &QPushButton::clicked, this, &TBuscWin::BuscWinValuesClick);
        }
    }
    botoes->addStretch(1);
    g->addLayout(botoes, 3, 0);
    ButO = button(lang("&OK"), "ButO", lang("Conclui o procedimento e fecha a janela"), panel);
    ButX =
        button(lang("&Cancelar"), "ButX", lang("Cancela o procedimento e fecha a janela"), panel);
    ButO->setDefault(true);
    // OK and Cancel stay disabled until applyTabLists has filled the tabs. reject, closeEvent and
    // the F4 check in eventFilter all test ButX for this.
    ButO->setEnabled(false);
    ButX->setEnabled(false);
    auto* fim = new QHBoxLayout;
    fim->addWidget(ButO);
    fim->addWidget(ButX);
    g->addLayout(fim, 3, 2);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 1);

    connect(Combo1, &QComboBox::currentIndexChanged, this, &TBuscWin::BuscWinPesquisarPorChange);
    connect(Combo2, &QComboBox::currentIndexChanged, this, &TBuscWin::BuscWinFiltroChange);
    connect(Combo3, &QComboBox::currentIndexChanged, this, &TBuscWin::BuscWinFiltroChange);
    connect(CheckData, &QCheckBox::clicked, this, &TBuscWin::CheckDataClick);
    connect(ButA, &QPushButton::clicked, this, &TBuscWin::BuscWinPesquisa);
    connect(ButO, &QPushButton::clicked, this, &QDialog::accept);
    // Cancel goes through the override of reject, which does nothing while ButX is disabled.
    connect(ButX, &QPushButton::clicked, this, &TBuscWin::reject);
    updateUserButtons();
}

// ---------------------------------------------------------------------------------- state

qv::db::Dataset* TBuscWin::gridDataSet() const {
    // This is whichever dataset the grid currently shows: QuerySQL, Tabela, or null before the
    // first search.
    return DS->dataSet();
}

bool TBuscWin::gridShowsQuery() const {
    return DS->dataSet() == QuerySQL;
}

// The key field identifies a record across searches. currentKey and locateKey use it to bring the
// grid and Tabela back to the same row after the listing changes.
QString TBuscWin::keyField() const {
    switch (m_setup.kind) {
        case Kind::Guests:
            return u8("HOS_CODHOSPEDE");
        case Kind::Closings:
            return u8("ENT_CODENTRADA");
        case Kind::Billing:
            break;
    }
    return u8("ChaveBoleto");
}

int TBuscWin::recordCount() const {
    // This value is cached and is only refreshed by countRows, which captionSelect calls.
    // StatusBuscWin reads the cached value without recounting.
    return m_count;
}

void TBuscWin::countRows() {
    // The count is reset first, so an inactive dataset, a count query that returns no row, or any
    // exception leaves it at 0.
    m_count = 0;
    qv::db::Dataset* ds = gridDataSet();
    if (!ds || !ds->active()) return;
    try {
        // A table read on demand is counted by the engine, so that its keys stay unread.
        auto* table = qobject_cast<qv::db::Table*>(ds);
        // The engine count is used only for a Table that still has unread rows. Any other dataset,
        // and a fully read table, is counted by recordCount.
        if (table && ds->hasMore()) {
            QString sql = u8("SELECT count(*) FROM ") + table->tableName();
            // A blank filter counts the whole table even while the filtered flag is on. For
            // example, a filter of spaces gives a plain SELECT count(*) with no WHERE.
            const bool filtered = ds->filtered() && !ds->filter().trimmed().isEmpty();
            if (filtered) sql += u8(" WHERE ") + ds->filter();
            qv::db::Statement st(table->database().connection(), sql);
            if (filtered)
                for (auto it = ds->filterParams().cbegin(); it != ds->filterParams().cend(); ++it)
                    st.bind(it.key(), it.value());
            if (st.step()) m_count = int(st.value(0).toLongLong());
            return;
        }
        m_count = ds->recordCount();
    } catch (const std::exception& e) {
        qWarning("Search window: counting the rows: %s", e.what());
    }
}

QStringList TBuscWin::columnFields() const {
    QStringList out;
    // Fields follow m_colunas order. After BuscWinPesquisarPorChange the first entry is the
    // search-by column, which BuscWinProcurarClick locates on.
    for (const Coluna& c : shownColumns()) out << c.field;
    return out;
}

QStringList TBuscWin::columnTitles() const {
    QStringList out;
    for (const Coluna& c : shownColumns()) out << c.title;
    return out;
}

QList<TBuscWin::Coluna> TBuscWin::shownColumns() const {
    // This lists only the columns the current grid dataset actually has. With no dataset it is
    // empty.
    QList<Coluna> out;
    qv::db::Dataset* ds = gridDataSet();
    for (const Coluna& c : m_colunas)
        if (ds && ds->findField(c.field)) out << c;
    return out;
}

void TBuscWin::captionSelect() {
    // Recounting before building the title keeps the count in step with the listing just loaded.
    // The buttons follow because the current row may have changed.
    countRows();
    setWindowTitle(lang("Registros na listagem: ") + QString::number(recordCount()) +
                   lang(". Selecione o registro desejado."));
    updateUserButtons();
}

bool TBuscWin::periodOn() const {
    // A hidden box, as in the companies listing, turns the period off even when it is left
    // checked.
    return CheckData->isChecked() && !CheckData->isHidden();
}

Criteria TBuscWin::criteria() const {
    Criteria c;
    c.kind = m_setup.kind;
    c.letter = tabValue(PagS);
    c.country = m_setup.kind == Kind::Billing ? QString() : tabValue(PagI);
    c.state = tabValue(PagD);
    // The max(0, ...) turns "no selection" (-1) into the first entry. A hidden Combo3 (guests)
    // always gives situation 0.
    c.order = std::max(0, Combo2->currentIndex());
    c.situation = Combo3->isHidden() ? 0 : std::max(0, Combo3->currentIndex());
    // checkedId is -1 when no button is checked, which is read as listing 0.
    c.listing = std::max(0, RadioGroupButtons->checkedId());
    c.period = periodOn();
    c.from = Data1->date();
    c.to = Data2->date();
    c.billing = m_setup.billing;
    return c;
}

QVariant TBuscWin::currentKey(qv::db::Dataset* ds) const {
    // An invalid QVariant means "no record to return to". Every caller checks isValid before
    // locating.
    if (!ds || !ds->active() || ds->isEmpty()) return {};
    qv::db::Field* f = ds->findField(keyField());
    return f ? f->value() : QVariant();
}

bool TBuscWin::locateKey(qv::db::Dataset* ds, const QVariant& key, bool prefix) {
    // A missing, invalid or null key returns false without touching the dataset's position.
    if (!ds || !ds->active() || !key.isValid() || key.isNull()) return false;
    return ds->locate(keyField(), key, {true, prefix});
}

void TBuscWin::setTabelaFilter(const Sql& filter) {
    qv::db::Dataset* t = Tabela();
    t->setFilter(filter.text, filter.params);
    t->setFiltered(true);
    // The dataset is opened only if it is closed. An open dataset applies the new filter in place.
    if (!t->active()) t->open();
}

void TBuscWin::restoreTabela() {
    qv::db::Dataset* t = Tabela();
    if (!t) return;
    // The labels are restored before the filter, and only for fields still found. The saved map is
    // cleared so a second call cannot apply stale labels.
    for (auto it = m_savedLabels.cbegin(); it != m_savedLabels.cend(); ++it)
        if (qv::db::Field* f = t->findField(it.key())) f->setDisplayLabel(it.value());
    m_savedLabels.clear();
    // restoreTabela runs from the destructor, where an escaping exception would call
    // std::terminate, so a failure is only logged.
    try {
        t->setFilter(m_savedFilter, m_savedParams);
        t->setFiltered(m_savedFiltered);
    } catch (const std::exception& e) {
        qWarning("Search window: the filter of %s: %s", qPrintable(t->name()), e.what());
    }
}

void TBuscWin::setDataSet(qv::db::Dataset* ds) {
    if (DS->dataSet() != ds) DS->setDataSet(ds);
    // The columns are laid out again even when the dataset is unchanged, because a re-run query
    // can bring back fields with default titles.
    arrangeColumns();
}

// The column set on the grid: titles, order and widths; the other fields hidden.
void TBuscWin::arrangeColumns() {
    qv::db::Dataset* ds = gridDataSet();
    qv::models::DatasetModel* m = NJGrid->datasetModel();
    // A closed dataset has no model columns, and there is nothing to lay out until it opens.
    if (!ds || m->columnCount() == 0) return;
    QSet<QString> listed;
    for (const Coluna& c : m_colunas) {
        qv::db::Field* f = ds->findField(c.field);
        if (!f) continue;
        listed.insert(f->fieldName().toUpper());
        // Only Tabela's labels are saved, and only the first time each field is seen. Later passes
        // would otherwise save this window's own title as the original.
        if (ds == Tabela() && !m_savedLabels.contains(f->fieldName()))
            m_savedLabels.insert(f->fieldName(), f->displayLabel());
        f->setDisplayLabel(c.title);
    }
    QHeaderView* header = NJGrid->horizontalHeader();
    for (int col = 0; col < m->columnCount(); ++col)
        NJGrid->setColumnHidden(col, !listed.contains(m->fieldNameAt(col).toUpper()));
    const int charWidth = NJGrid->fontMetrics().averageCharWidth();
    int visual = 0;
    for (const Coluna& c : m_colunas) {
        const int col = m->columnOf(c.field);
        if (col < 0) continue;
        // The visual position grows only for columns the model has, so the present columns are
        // packed from the left in m_colunas order.
        header->moveSection(header->visualIndex(col), visual++);
        // The width is characters times the average character width plus 10, kept within 40 to 420
        // pixels. With a 7-pixel average, a width of 40 gives 290, a width of 1 gives 17 and
        // becomes 40, and a width of 60 gives 430 and becomes 420.
        NJGrid->setColumnWidth(col, std::clamp(c.width * charWidth + 10, 40, 420));
    }
    // The header caches its titles, so it is told that every section changed and rereads the new
    // display labels.
    Q_EMIT m->headerDataChanged(Qt::Horizontal, 0, m->columnCount() - 1);
    // The info button covers the header's top-left corner, at least 20 pixels tall. It is raised
    // so the header, which is laid out after it, does not draw over it.
    IButton->setGeometry(0, 0, 22, std::max(header->height(), 20));
    IButton->raise();
}

void TBuscWin::markCurrentRow() {
    qv::models::DatasetModel* m = NJGrid->datasetModel();
    const int row = m->currentRow();
    // With no current row (-1) nothing is marked.
    if (row >= 0) m->setMarked(row, true);
}

// ---------------------------------------------------------------------------------- columns

void TBuscWin::BuscWinColunas(bool empresas, bool reset) {
    // A reset empties the column list and the search-by combo. The combo's signals are blocked so
    // that clearing it does not run BuscWinPesquisarPorChange on a half-built list. Without a
    // reset the chosen set is appended to the current list.
    if (reset) {
        m_colunas.clear();
        const QSignalBlocker quiet(Combo1);
        Combo1->clear();
    }
    // Persons is the starting choice, and it is kept for guests unless empresas is set.
    const ColunaDef* begin = kHospPessoas;
    const ColunaDef* end = std::end(kHospPessoas);
    switch (m_setup.kind) {
        case Kind::Guests:
            if (empresas) {
                begin = kHospEmpresas;
                end = std::end(kHospEmpresas);
            }
            break;
        case Kind::Closings:
            begin = kFechamentos;
            end = std::end(kFechamentos);
            break;
        case Kind::Billing:
            begin = kCobrancas;
            end = std::end(kCobrancas);
            break;
    }
    const bool base = qv::part<CompRecords>().IdiomaBase();
    for (const ColunaDef* c = begin; c != end; ++c) {
        if (c->base && !base) continue;
        QString t = c->raw ? u8(c->title) : lang(c->title);
        // The closings of companies call their guest's code plainly.
        if (m_setup.kind == Kind::Closings && empresas &&
            u8(c->field) == QLatin1String("ENT_CODHOSPEDE"))
            t = lang("Código");
        m_colunas.append({u8(c->field), c->width, t});
    }
    // This flag tells BuscWinAplicaListagem that the guest persons set is already loaded, so a
    // search in that listing does not rebuild it.
    m_pessoasSet = m_setup.kind == Kind::Guests && !empresas;
    if (reset) {
        arrangeColumns();
        BuscWinCamposPesquisa();
        const QSignalBlocker quiet(Combo1);
        // The first search-by entry is selected silently and then applied by one explicit call.
        // This keeps a signal from applying it a second time.
        Combo1->setCurrentIndex(Combo1->count() > 0 ? 0 : -1);
        BuscWinPesquisarPorChange();
    }
}

void TBuscWin::BuscWinListagemPessoas() {
    // This loads the persons set for guests, and the kind's own set for closings and billing,
    // because empresas is false. The period widgets that the companies listing hid are shown
    // again.
    BuscWinColunas(false, true);
    for (QWidget* w :
         std::initializer_list<QWidget*>{CheckData, PesqInitialDateLabel, PesqDeDateLabel, Data1,
                                         PesqFinalDateLabel, PesqAteDateLabel, Data2, ButA})
        w->setVisible(true);
}

void TBuscWin::BuscWinAplicaListagem() {
    const int k = std::max(0, RadioGroupButtons->checkedId());
    // The second radio button means companies for guests and closings. Billing uses the same radio
    // for a different choice, so it never gets the companies set.
    if (k != 0 && m_setup.kind != Kind::Billing) {
        BuscWinColunas(true, true);
        // A listing of companies has no period.
        for (QWidget* w : std::initializer_list<QWidget*>{
                 CheckData, PesqInitialDateLabel, PesqDeDateLabel, Data1, PesqFinalDateLabel,
                 PesqAteDateLabel, Data2, ButA})
            w->setVisible(false);
        return;
    }
    // Guests rebuild only when leaving the companies set. Closings and billing rebuild their set
    // on every call, since m_pessoasSet is set only for guests.
    if (m_setup.kind != Kind::Guests || !m_pessoasSet) BuscWinListagemPessoas();
}

void TBuscWin::BuscWinCamposPesquisa() {
    // This fills the combo without clearing it. Titles already present are skipped, so a repeated
    // call, as in BuscWinShow, adds only what is missing.
    const QSignalBlocker quiet(Combo1);
    const QStringList fora = foraDaPesquisa(m_setup.kind);
    qv::db::Dataset* ds = gridDataSet();
    for (const Coluna& c : m_colunas) {
        if (c.title.isEmpty() || fora.contains(c.title) || Combo1->findText(c.title) >= 0) continue;
        // With a dataset on the grid, titles of fields it lacks are left out. With no dataset,
        // every title that is not excluded is offered.
        if (ds && !ds->findField(c.field)) continue;
        Combo1->addItem(c.title);
    }
}

int TBuscWin::BuscWinColunaPesquisa() const {
    const QString t = Combo1->currentText();
    qv::db::Dataset* ds = gridDataSet();
    for (int i = 0; i < m_colunas.size(); ++i)
        if (m_colunas[i].title == t && (!ds || ds->findField(m_colunas[i].field))) return i;
    return -1;
}

void TBuscWin::BuscWinPesquisarPorChange() {
    const int i = BuscWinColunaPesquisa();
    if (i < 0) return;
    const Coluna c = m_colunas[i];
    qv::db::Dataset* ds = gridDataSet();
    qv::db::Field* f = ds ? ds->findField(c.field) : nullptr;
    // The field's size limits the typed text. When the size is unknown, 32767, QLineEdit's default
    // limit, is kept.
    Edit->setMaxLength(f && f->size() > 0 ? f->size() : 32767);
    PesqLabel->setText(lang("Pes&quisar caracteres por: ") + c.title);
    // The chosen column moves to the front, so it shows first and becomes the field the text
    // search uses. Choosing Cidade and then CEP leaves the order CEP, Cidade, and then the rest in
    // their previous order.
    m_colunas.move(i, 0);
    arrangeColumns();
}

// ---------------------------------------------------------------------------------- search

void TBuscWin::runStateList(const Sql& sql) {
    // The statement is recorded before it runs, so the same criteria are not queried again even
    // when ProcessaSQL fails. In that case the tabs stay as they were.
    m_stateList = sql;
    if (!qv::part<DMData>().ProcessaSQL(*AbasDSQL, sql.text, false, sql.params)) return;
    QStringList values;
    if (!AbasDSQL->fields().empty()) {
        const qv::db::Field& f = *AbasDSQL->fields().front();
        // Only the first column of each row is read, as the state value for one tab.
        for (int r = 0; r < AbasDSQL->recordCount(); ++r)
            values << AbasDSQL->valueAt(r, f).toString();
    }
    AbasDSQL->close();
    BuscWinAbasAfterRefresh(PagD, values);
}

void TBuscWin::BuscWinPesquisa() {
    // Setting widgets during a search can emit signals that lead back here. Those nested calls are
    // dropped until this run resets the flag.
    if (m_searching) return;
    m_searching = true;
    Hourglass hourglass;
    try {
        // The key is read from Tabela before the filter changes, so the new listing can return to
        // the same record.
        const QVariant key = currentKey(Tabela());
        if (Data1->date() > Data2->date()) {
            const QSignalBlocker quiet(Data2);
            // A reversed range is corrected silently. For example, a range from the 10th to the
            // 5th becomes the 10th to the 11th.
            Data2->setDate(Data1->date().addDays(1));
        }
        // The listing is applied before the criteria are read, because the companies listing hides
        // the period widgets and so turns periodOn off.
        BuscWinAplicaListagem();
        // The state tabs follow the letter and the country chosen.
        if (m_tabsLoaded) {
            const Sql states = stateList(criteria());
            if (!(states == m_stateList)) {
                Criteria all;
                all.kind = m_setup.kind;
                // When the criteria restrict nothing, the state list is the full list cached by
                // applyTabLists, which avoids a scan of every row.
                if (states == stateList(all)) {
                    // Every state: the list the tab task read, not a scan of every row again.
                    m_stateList = states;
                    BuscWinAbasAfterRefresh(PagD, m_allStates);
                } else {
                    runStateList(states);
                }
            }
        }
        // The criteria are read again because the state refresh may have silently reset PagD to
        // "all" when the chosen state is no longer offered.
        const Criteria c = criteria();
        if (queryMode(c)) {
            const Sql q = gridQuery(c);
            QuerySQL->setSql(q.text);  // the same text: ProcessaSQL keeps the page order
            if (!q.pageColumn.isEmpty())
                QuerySQL->setPageOrder(q.pageTable, q.pageColumn, q.pageDescending);
            if (qv::part<DMData>().ProcessaSQL(*QuerySQL, q.text, false, q.params))
                for (qv::db::Field* f : QuerySQL->fields())
                    if (kMoney.contains(f->fieldName(), Qt::CaseInsensitive)) f->setCurrency(true);
            setDataSet(QuerySQL);
        } else {
            setTabelaFilter(tableFilter(c));
            setDataSet(Tabela());
        }
        // The previous record is sought in whichever dataset now feeds the grid. If it is not
        // there, the dataset keeps the position it opened with.
        if (key.isValid() && !key.isNull()) locateKey(gridDataSet(), key);
        // Billing cancels any edit left pending on Tabela, so a search never leaves a billing
        // record half-edited.
        if (m_setup.kind == Kind::Billing && Tabela()->isEditing()) Tabela()->cancel();
    } catch (const std::exception& e) {
        showError(this, e);
    }
    // The caption and buttons are refreshed even after an error, and the guard is cleared last
    // because the catch above lets control reach it.
    captionSelect();
    m_searching = false;
}

void TBuscWin::BuscWinFiltroChange() {
    // Focus moves to the grid first, so a combo change leaves the keyboard on the results.
    NJGrid->setFocus();
    BuscWinPesquisa();
}

void TBuscWin::BuscWinLimpaFiltros() {
    NJGrid->datasetModel()->clearMarks();
    for (QTabBar* bar : {PagS, PagI, PagD}) {
        // The tabs are reset with signals blocked, since each change would otherwise run a search.
        // One search follows once all filters are cleared. Combo3, the dates and the listing are
        // kept.
        const QSignalBlocker quiet(bar);
        bar->setCurrentIndex(0);
    }
    {
        const QSignalBlocker quiet(Combo2);
        Combo2->setCurrentIndex(0);
    }
    BuscWinPesquisa();
    // Marking comes after the search, which has already moved back to the previous record, so that
    // record is the one marked.
    markCurrentRow();
}

bool TBuscWin::BuscWinAbasAfterRefresh(QTabBar* bar, const QStringList& values) {
    QSet<QString> wanted, have;
    // Values are compared in upper case, so "sp" and "SP" are one tab.
    for (const QString& v : values) wanted.insert(v.toUpper());
    for (int i = 1; i < bar->count(); ++i) have.insert(bar->tabData(i).toString().toUpper());
    const QSignalBlocker quiet(bar);
    // Tabs are only ever added, never removed. A value that is not wanted now is hidden instead,
    // so its tab can show again later.
    for (const QString& v : values)
        if (!have.contains(v.toUpper())) {
            const int i = bar->addTab(v);
            bar->setTabData(i, v);
            have.insert(v.toUpper());
        }
    const int current = bar->currentIndex();
    // If the chosen tab is about to be hidden, the bar goes back to "all" and true is returned.
    // For example, with tabs SP and MG, MG current and values {SP, RJ}: RJ is added, MG is hidden,
    // and the bar moves to index 0.
    const bool hidden = current > 0 && !wanted.contains(bar->tabData(current).toString().toUpper());
    if (hidden) bar->setCurrentIndex(0);
    for (int i = 1; i < bar->count(); ++i)
        bar->setTabVisible(i, wanted.contains(bar->tabData(i).toString().toUpper()));
    return hidden;
}

void TBuscWin::applyTabLists(const TabLists& lists) {
    auto add = [](QTabBar* bar, const QStringList& values) {
        // Signals are blocked so that filling the bars does not start a search for each tab.
        const QSignalBlocker quiet(bar);
        for (const QString& v : values) {
            const int i = bar->addTab(v);
            bar->setTabData(i, v);
        }
    };
    QStringList letras;
    // The letter tabs are always A to Z, whatever the data holds.
    for (char c = 'A'; c <= 'Z'; ++c) letras << QString(QLatin1Char(c));
    add(PagS, letras);
    if (m_setup.kind != Kind::Billing) add(PagI, lists.countries);
    add(PagD, lists.states);
    Criteria all;
    all.kind = m_setup.kind;
    // This records the statement for "every state", so the first search with no tab chosen matches
    // it and uses the cached list instead of querying.
    m_stateList = stateList(all);
    m_allStates = lists.states;
    m_tabsLoaded = true;
    // From here on the window can be accepted or cancelled, and F4, Esc and the close event are no
    // longer blocked.
    ButO->setEnabled(true);
    ButX->setEnabled(true);
    Q_EMIT tabsReady();
}

// ---------------------------------------------------------------------------------- text search

void TBuscWin::BuscWinEditChange() {
    const QString t = Edit->text();
    // The search waits for more than two characters and ignores blank text. "ab" stops the timer;
    // "abc" and "  a" start it.
    if (!t.trimmed().isEmpty() && t.size() > 2) {
        if (!BuscTimer->isActive()) BuscTimer->start();
    } else {
        BuscTimer->stop();
    }
}

void TBuscWin::BuscWinTimerTimer() {
    // Stopping the timer makes it fire once. Passing Edit as the sender keeps a failed search
    // silent.
    BuscTimer->stop();
    BuscWinProcurarClick(Edit);
}

bool TBuscWin::BuscWinProcurarClick(QObject* sender) {
    if (Edit->text().isEmpty()) {
        // The focus returns to the text only when the message was closed with OK.
        if (MessageDlgTraduz(lang("Digite o texto que deseja procurar na tabela!"), mtInformation,
                             mbOKOnly) == mrOk)
            Edit->setFocus();
        return false;
    }
    qv::db::Dataset* grid = gridDataSet();
    const QStringList fields = columnFields();
    // Without an open, non-empty grid or a shown column there is nothing to search, and the
    // message appears whatever the sender.
    if (!grid || !grid->active() || grid->isEmpty() || fields.isEmpty()) {
        MessageDlgTraduz(lang("Nenhum registro foi encontrado!"), mtInformation, mbOKOnly);
        return false;
    }
    const QString text = Edit->text();
    bool found = false;
    try {
        // The search runs in Tabela, on the first shown column (the search-by column), using the
        // options the key locate also uses.
        found = Tabela()->locate(fields.first(), text, {true, true});
        if (found) {
            // In query mode the same text must also be in the current listing. If it is not, the
            // filters are cleared. The next search then reads its key from Tabela, which locate
            // just moved to the match, so the full listing lands on that record and marks it.
            if (gridShowsQuery() && !QuerySQL->locate(fields.first(), text, {true, true}))
                BuscWinLimpaFiltros();  // outside the tabs and filters chosen: the whole listing
            else
                markCurrentRow();
        }
    } catch (const std::exception& e) {
        showError(this, e);
        return false;
    }
    // The last text found is kept, so acceptTyped does not search again for the same text.
    if (found) m_found = text;
    // Only an explicit search by the button reports a miss. The timer's searches stay silent.
    if (!found && sender == ButP)
        MessageDlgTraduz(lang("Nenhum registro foi encontrado!"), mtInformation, mbOKOnly);
    return found;
}

// ---------------------------------------------------------------------------------- buttons

bool TBuscWin::listaManual() const {
    // This applies only to billing, through its hidden listing radio: the second button means a
    // manually filled list.
    return m_setup.kind == Kind::Billing && RadioGroupButtons &&
           RadioGroupButtons->checkedId() == 1;
}

void TBuscWin::updateUserButtons() {
    CompUi& ui = qv::part<CompUi>();
    if (UserButton1) {
        bool on = false;
        switch (m_setup.kind) {
            case Kind::Guests:
                on = m_setup.RGroupListEnabled;
                break;
            case Kind::Closings:
                on = ui.AcaoDisponivel(CompSearch::Alvos::BuscFechEntrUserButton1Click);
                break;
            case Kind::Billing: {
                // The record decides which billing window edits it.
                qv::db::Dataset* g = gridDataSet();
                // For billing, a DataDoc value on the current row picks EditRegEntrCobr, and a
                // null value picks EditRegEntrCobrCBXDLL. Without that field or without rows, the
                // list's own kind decides.
                qv::db::Field* dataDoc = g ? g->findField(u8("DataDoc")) : nullptr;
                bool comDataDoc = listaManual();
                try {
                    if (dataDoc && g->active() && !g->isEmpty()) comDataDoc = !dataDoc->isNull();
                } catch (const std::exception&) {
                }
                on = ui.AcaoDisponivel(comDataDoc ? CompSearch::Alvos::EditRegEntrCobr
                                                  : CompSearch::Alvos::EditRegEntrCobrCBXDLL);
                break;
            }
        }
        UserButton1->setEnabled(on);
    }
    if (UserButton2) {
        const QString& target =
            m_setup.kind == Kind::Guests     ? CompSearch::Alvos::BuscHospUserButton2Click
            : m_setup.kind == Kind::Closings ? CompSearch::Alvos::BuscFechEntrUserButton2Click
                                             : CompSearch::Alvos::BuscCobrUserButton2Click;
        UserButton2->setEnabled(ui.AcaoDisponivel(target));
    }
    if (ValuesButton)
        ValuesButton->setEnabled(ui.AcaoDisponivel(CompSearch::Alvos::EditaCobrancaBuscWin));
}

void TBuscWin::BuscWinUserButton1Click() {
    qv::db::Dataset* t = Tabela();
    CompUi& ui = qv::part<CompUi>();
    try {
        // In query mode Tabela is first moved to the query's current record, so the action works
        // on the row the user sees.
        if (gridShowsQuery()) locateKey(t, currentKey(QuerySQL));
        // The caller's current filter is kept, because the action may change it and this window's
        // listing depends on it.
        const QString filter = t->filter();
        const QVariantMap params = t->filterParams();
        const bool filtered = t->filtered();
        switch (m_setup.kind) {
            case Kind::Billing: {
                // The record's own kind; on an empty list, the list's engine.
                const bool comDataDoc = t->active() && !t->isEmpty()
                                            ? !t->field(u8("DataDoc")).isNull()
                                            : listaManual();
                const QString& w = comDataDoc ? CompSearch::Alvos::EditRegEntrCobr
                                              : CompSearch::Alvos::EditRegEntrCobrCBXDLL;
                if (ui.AcaoDisponivel(w)) ui.ExecutaAcao(w);
                if (t->isEditing()) t->cancel();
                break;
            }
            case Kind::Guests:
                qv::part<CompRegisters>().BuscHospUserButton1Click();
                break;
            case Kind::Closings:
                if (ui.AcaoDisponivel(CompSearch::Alvos::BuscFechEntrUserButton1Click))
                    ui.ExecutaAcao(CompSearch::Alvos::BuscFechEntrUserButton1Click);
                break;
        }
        // The wait cursor starts only after the action, so it covers the restore and refresh but
        // not any window the action opens.
        Hourglass hourglass;
        // The window's own filter back on the caller's dataset, on the record edited.
        const QVariant key = currentKey(t);
        if (t->filter() != filter || t->filterParams() != params || t->filtered() != filtered) {
            t->setFilter(filter, params);
            t->setFiltered(filtered);
        }
        if (key.isValid() && currentKey(t) != key) locateKey(t, key);
        // The query is refreshed to show the edit, except for closings. The record is then sought
        // in it, and if it has left the listing, the filters are cleared.
        if (gridShowsQuery() && m_setup.kind != Kind::Closings) QuerySQL->refresh();
        if (gridShowsQuery() && key.isValid() && !locateKey(QuerySQL, key)) BuscWinLimpaFiltros();
    } catch (const std::exception& e) {
        showError(this, e);
    }
    captionSelect();
}

void TBuscWin::BuscWinUserButton2Click() {
    qv::db::Dataset* grid = gridDataSet();
    // With an empty or closed grid there is no record to report on, and CompUi shows its message.
    if (!grid || !grid->active() || grid->isEmpty()) {
        qv::part<CompUi>().MsgNotList();
        return;
    }
    try {
        // Tabela is moved to the query's current record before the report target runs. If that
        // step fails, the report does not run.
        if (gridShowsQuery()) locateKey(Tabela(), currentKey(QuerySQL));
    } catch (const std::exception& e) {
        showError(this, e);
        return;
    }
    const QString& target =
        m_setup.kind == Kind::Guests     ? CompSearch::Alvos::BuscHospUserButton2Click
        : m_setup.kind == Kind::Closings ? CompSearch::Alvos::BuscFechEntrUserButton2Click
                                         : CompSearch::Alvos::BuscCobrUserButton2Click;
    CompUi& ui = qv::part<CompUi>();
    if (ui.AcaoDisponivel(target)) ui.ExecutaAcao(target);
}

void TBuscWin::BuscWinValuesClick() {
    CompUi& ui = qv::part<CompUi>();
    if (ui.AcaoDisponivel(CompSearch::Alvos::EditaCobrancaBuscWin))
        ui.ExecutaAcao(CompSearch::Alvos::EditaCobrancaBuscWin);
}

void TBuscWin::StatusBuscWin() {
    const int n = recordCount();
    // The cached count is used here, and an empty listing shows 0 marked even if marks remain in
    // the model.
    const int marked = n == 0 ? 0 : NJGrid->datasetModel()->markedCount();
    setWindowTitle(lang("Registros na listagem: ") + QString::number(n) +
                   lang(". Registros selecionados: ") + QString::number(marked));
}

void TBuscWin::CheckDataClick() {
    const bool on = CheckData->isChecked() && !CheckData->isHidden();
    Data1->setEnabled(on);
    Data2->setEnabled(on);
    // A hidden box means the companies listing, where the period does not apply, so no search is
    // run.
    if (!CheckData->isHidden()) BuscWinPesquisa();
}

void TBuscWin::BuscWinShow(int coluna) {
    // The search comes first so the grid has a dataset. The search-by list can then drop titles
    // whose fields the dataset lacks.
    BuscWinPesquisa();
    BuscWinCamposPesquisa();
    {
        const QSignalBlocker quiet(Combo1);
        if (coluna >= 0 && coluna < Combo1->count()) Combo1->setCurrentIndex(coluna);
    }
    // The index was set with signals blocked, so the column is applied by this call. Indexes 0 and
    // below get no extra call.
    if (coluna > 0) BuscWinPesquisarPorChange();
}

// ---------------------------------------------------------------------------------- keys

bool TBuscWin::altKey(int key) {
    // The date shortcuts work only while the period box is visible and enabled, and each editor
    // must be enabled too.
    const bool datas = CheckData->isEnabled() && !CheckData->isHidden();
    QWidget* target = nullptr;
    switch (key) {
        case Qt::Key_Q:
            target = Edit;
            break;
        case Qt::Key_E:
            target = Combo1;
            break;
        case Qt::Key_N:
            target = Combo2;
            break;
        case Qt::Key_F:
            if (!Combo3->isHidden()) target = Combo3;
            break;
        case Qt::Key_M:
            if (datas && Data1->isEnabled()) target = Data1;
            break;
        case Qt::Key_S:
            if (datas && Data2->isEnabled()) target = Data2;
            break;
        default:
            break;
    }
    // Unknown keys, and targets that are hidden or disabled, return false so the event goes on to
    // normal processing.
    if (!target) return false;
    target->setFocus(Qt::ShortcutFocusReason);
    return true;
}

bool TBuscWin::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Until the tabs are there, the window cannot be closed by Alt+F4.
        if (k->key() == Qt::Key_F4 && !ButX->isEnabled()) {
            event->accept();
            return event->type() == QEvent::KeyPress;
        }
        // Alt shortcuts act only on the key press, not the override, so each one moves focus once.
        if ((k->modifiers() & Qt::AltModifier) && event->type() == QEvent::KeyPress &&
            altKey(k->key()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TBuscWin::acceptTyped() {
    const QString typed = Edit->text();
    // A blank text, or the text already found, accepts at once without searching again.
    if (typed.trimmed().isEmpty() || typed == m_found) return true;
    BuscTimer->stop();
    // ButP is passed as the sender, so a miss shows the message and the window stays open with
    // focus on the text.
    if (BuscWinProcurarClick(ButP)) return true;
    Edit->setFocus();
    return false;
}

void TBuscWin::reject() {
    if (!ButX->isEnabled()) return;  // Esc waits for the tabs like Cancel
    QDialog::reject();
}

void TBuscWin::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open until the tabs are loaded, as Cancel and Esc do.
    if (!ButX->isEnabled()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

QColor billingColour(qint64 owedCents, const QVariant& valorPago, bool markedAmongMany) {
    // The selection colour applies only among several marked rows. Otherwise the paid colour
    // applies when ValorPago is present and covers what is owed, the partial colour when something
    // was paid, and the last colour otherwise. For example, owing 15000 cents and paying 15000 is
    // green, paying 4000 is yellow, and paying 0 is the last colour.
    if (markedAmongMany) return QColor(0xA6, 0xCA, 0xF0);
    const qint64 pago = qv::money::cents(valorPago);
    if (!valorPago.isNull() && owedCents <= pago) return QColor(0xC0, 0xDC, 0xC0);
    if (pago > 0) return QColor(0xFF, 0xFF, 0xB3);
    return QColor(0xE3, 0xC9, 0xB9);
}

QColor billingColour(const QVariant& valorBoleto, const QVariant& valorPago, bool markedAmongMany) {
    // This converts the billed value to cents, then applies the same rules as the cents overload.
    return billingColour(qv::money::cents(valorBoleto), valorPago, markedAmongMany);
}

QColor billingRowColour(const qv::db::Dataset& ds, int row, bool markedAmongMany) {
    const qv::db::Field* valor = ds.findField(QStringLiteral("ValorBoleto"));
    const qv::db::Field* pago = ds.findField(QStringLiteral("ValorPago"));
    // A dataset without both value fields gets an invalid QColor, so the model's default
    // background is kept.
    if (!valor || !pago) return {};
    // What the record owes with its rows' bank figures, when the list reads it.
    const qv::db::Field* devido = ds.findField(QLatin1String(kBillingOwedCents));
    const QVariant owed = devido ? ds.valueAt(row, *devido) : QVariant();
    return billingColour(
        owed.isNull() ? qv::money::cents(ds.valueAt(row, *valor)) : owed.toLongLong(),
        ds.valueAt(row, *pago), markedAmongMany);
}

}  // namespace qv::search
