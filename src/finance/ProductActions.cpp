// The actions of the products, the price lists and the units, with the buttons of their windows.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QStyle>
#include <QToolButton>
#include <vector>

#include "data/CompErrors.h"
#include "data/DMData.h"
#include "data/network/DMNetwork.h"
#include "data/registers/Registers.h"
#include "finance/CompFinance.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/OpenScope.h"
#include "platform/db/SqlDatasets.h"
#include "platform/format/Money.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/StandardIcons.h"
#include "ui/CompUi.h"
#include "ui/OperationGate.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "windows/records/CompRecords.h"

using qv::db::Dataset;
using qv::db::OpenScope;
using qv::ui::lang;
using qv::ui::u8;

namespace {

// Every helper below gets its part from qv::part, so each call reaches the one shared instance of
// that part rather than holding a copy of it.
DMData& dm() {
    return qv::part<DMData>();
}
CompUi& ui() {
    return qv::part<CompUi>();
}
CompRecords& janelas() {
    return qv::part<CompRecords>();
}
qv::ui::OperationGate& portao() {
    return qv::part<qv::ui::OperationGate>();
}
// Each action body is handed to the Comando wrapper of CompErrors instead of being run directly,
// so every command in this file goes through that one entry point.
void comando(const std::function<void()>& body) {
    qv::part<CompErrors>().Comando(body);
}
// A null field reads as 0.0, so an empty cost counts as 0 in custoMedio and an empty percentage
// gives no raise or cut.
double valor(const qv::db::Field& f) {
    return f.isNull() ? 0.0 : f.asFloat();
}

// A detail table narrowed to one product's rows (the filter goes with the last hold).
void filtra(OpenScope& scope, Dataset& ds, const char* coluna, const QString& codigo) {
    // The filter text is "COLUMN = 'code'", with the code quoted by quoteLiteral, so a code
    // holding quotes cannot end the literal early.
    ds.setFilter(u8(coluna) + QStringLiteral(" = ") + qv::db::quoteLiteral(codigo));
    ds.setFiltered(true);
    scope.open(&ds, true);
}

// A record window opened from inside another window, behind the door of the register it
// belongs to.
void janelaDoCadastro(const char* item, const char* janela) {
    // The door returned by PortaInterna stays alive for the whole if statement, so the record
    // window runs while it is held. When the door converts to false, nothing opens.
    if (const qv::ui::InnerDoor aberta = portao().PortaInterna(u8(item)))
        janelas().ExecuteRecordView(u8(janela));
}

}  // namespace

// The zero and above-zero tests use the costs turned into cents, but the average is taken from the
// original doubles. Example: 10, 20, 0 gives c3 == 0, so the result is (10 + 20) / 2 = 15. The
// costs 10, 0, 30 match no branch and give nullopt.
std::optional<double> qv::products::custoMedio(double custo1, double custo2, double custo3) {
    const qint64 c1 = qv::money::cents(custo1), c2 = qv::money::cents(custo2),
                 c3 = qv::money::cents(custo3);
    if (c1 > 0 && c2 > 0 && c3 > 0) return (custo1 + custo2 + custo3) / 3.0;
    if (c1 > 0 && c2 > 0 && c3 == 0) return (custo1 + custo2) / 2.0;
    if (c1 > 0 && c2 == 0 && c3 == 0) return custo1;
    return std::nullopt;
}

// The user buttons are bound first, then the billing and slip actions are registered, and finally
// "RegProd" is registered, so each of them can be run by name once the part exists.
CompFinance::CompFinance() : Part(this) {
    ligaBotoes();
    registraCobranca();
    registraBoletos();
    // "Registrar Produto": the product register's choices, also run by name.
    qv::part<CompUi>().RegistraAcao(u8("RegProd"), [this] { RegProdExecute(); });
}

CompFinance::~CompFinance() = default;

// Buttons are bound by window name and slot number, and several lookups share one handler. The "+"
// buttons of the four product combos all open the product register's choice, and the five supplier
// combos and BuscForn all open the supplier window.
void CompFinance::ligaBotoes() {
    CompRecords& r = janelas();
    const auto liga = [&r](const char* janela, int botao, std::function<void()> fn) {
        r.SetUserButton(u8(janela), botao, std::move(fn));
    };
    liga("BuscProd", 1, [this] { BuscProdUserButton1Click(); });
    for (const char* c : {"LookupComboProd1", "LookupComboProd2", "LookupComboProd4"})
        liga(c, 1, [this] { BuscProdUserButton1Click(); });
    liga("LookupComboProd3", 1, [this] { LookupComboProd3UserButton1Click(); });
    liga("BuscMerc", 1, [this] { BuscMercUserButton1Click(); });
    for (const char* c : {"LookupComboGrpProd1", "LookupComboGrpProd2"})
        liga(c, 1, [this] { LookupComboGrpProd1UserButton1Click(); });
    for (const char* c : {"LookupComboFornec1", "LookupComboFornec2", "LookupComboFornec3",
                          "LookupComboFornec4", "LookupComboFornec5", "BuscForn"})
        liga(c, 1, [this] { LookupComboFornec1UserButton1Click(); });
    liga("LookupComboCtrCust1", 1, [this] { LookupComboCtrCust1UserButton1Click(); });
    for (const char* c : {"BuscSitTrib", "LookupComboSitTrib1", "LookupComboSitTrib2"})
        liga(c, 1, [this] { BuscSitTribUserButton1Click(); });
    liga("BuscMercSitTrib", 1, [this] { BuscMercSitTribUserButton1Click(); });
    liga("BuscMercForn", 1, [this] { BuscMercFornUserButton1Click(); });
    liga("BuscMercComposic", 1, [this] { BuscMercComposicUserButton1Click(); });
    liga("BuscMercGrntVend", 1, [this] { BuscMercGrntVendUserButton1Click(); });
    liga("BuscGrntCompr", 1, [this] { BuscGrntComprUserButton1Click(); });
    liga("BuscTblPreco", 1, [this] { BuscTblPrecoUserButton1Click(); });
    liga("BuscTblPreco", 2, [this] { BuscTblPrecoUserButton2Click(); });
    liga("BuscPrecoTbl", 1, [this] { BuscPrecoTblUserButton1Click(); });
    liga("BuscPrecoTbl", 2, [this] { BuscPrecoTblUserButton2Click(); });
    for (const char* c : {"BuscUnidMed", "LookupComboUnid1"})
        liga(c, 1, [this] { BuscUnidMedUserButton1Click(); });
    liga("BuscEstoque", 1, [this] { BuscEstoqueUserButton1Click(); });
    liga("BuscStoqProd", 1, [this] { BuscStoqProdUserButton1Click(); });
}

// The controls are made at most once. When no QApplication is running, the function returns before
// setting m_emprestados, so a later call in a widget application can still make them.
void CompFinance::emprestaControles() {
    if (m_emprestados || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    m_emprestados = true;
    const QStringList produtos = {QStringLiteral("EditRegProd"), QStringLiteral("EditMercReg")};
    // The average cost and the sale price: calculator edits with a button.
    const std::pair<const char*, void (CompFinance::*)()> edits[] = {
        {"EditValor54", &CompFinance::EditValor54ButtonClick},
        {"EditValor55", &CompFinance::EditValor55ButtonClick}};
    // Each calculator edit gets a trailing arrow action whose name is the edit's name plus
    // "Button". These two edits are lent only to EditMercReg, while the "+" button below is lent
    // to both product windows.
    for (const auto& [nome, clique] : edits) {
        auto* edit = new qv::widgets::DbMoneyEdit;
        QAction* botao = edit->addAction(qv::widgets::standardIcon(QStyle::SP_ArrowRight, edit),
                                         QLineEdit::TrailingPosition);
        botao->setObjectName(u8(nome) + QStringLiteral("Button"));
        // The edit is the connection's context, so the connection ends when the edit is destroyed.
        // The member pointer is captured by value because the loop variable does not outlive the
        // loop.
        QObject::connect(botao, &QAction::triggered, edit, [this, fn = clique] { (this->*fn)(); });
        janelas().AddLentControl(u8(nome), edit, {QStringLiteral("EditMercReg")});
    }
    auto* mais = new QToolButton;
    mais->setText(QStringLiteral("+"));
    mais->setCursor(Qt::PointingHandCursor);
    mais->setToolTip(lang(QStringLiteral("Adicionar unidades de medida")));
    QObject::connect(mais, &QToolButton::clicked, mais, [this] { DockUnidButtonClick(); });
    janelas().AddLentControl(QStringLiteral("DockUnidButton"), mais, produtos);
}

// ------------------------------------------------------------------------------------------
// products

void CompFinance::CadProdExecute() {
    // The menu command checks the register's gate here. The door inside other windows
    // (BuscProdUserButton1Click) reaches cadProd without this gate.
    comando([this] {
        if (!qv::registers::PassaGateDe(QStringLiteral("CadProd"))) return;
        cadProd();
    });
}

void CompFinance::cadProd() {
    comando([this] {
        // Item 0 opens the record window of the short list TBProd, with the units held open for
        // it. Any other item opens the BuscMerc lookup over QryCadProd.
        if (!ui().GroupBoxDialog({.key = QStringLiteral("CadProdOPC"), .slot = 1})) return;
        DMData& m = dm();
        if (ui().GBDItem1 == 0) {
            // These holds are released when this branch returns, after the record window call has
            // come back.
            OpenScope abertos({&m.TBUnidMed, &m.TBProd}, OpenScope::Mode::Shared);
            emprestaControles();
            janelas().ExecuteRecordView(QStringLiteral("EditRegProd"));
            return;
        }
        OpenScope aberta({&m.QryCadProd}, OpenScope::Mode::Shared);
        // On the product the short list stands on, when it is open.
        if (m.TBProd.active() && !m.TBProd.isEmpty())
            m.QryCadProd.locate(QStringLiteral("CODPRODUTO"),
                                m.TBProd.field(QStringLiteral("PRO_CODPRODUTO")).asString());
        janelas().ExecuteLookup(QStringLiteral("BuscMerc"));
    });
}

void CompFinance::RegProdExecute() {
    comando([this] {
        // The register TBCadProd is placed on the code highlighted in QryCadProd, so the choices
        // below work on that product and not on whatever row TBCadProd stood on before.
        if (!ui().GroupBoxDialog({.key = QStringLiteral("CadProdWinOPC"), .slot = 1})) return;
        const int escolha = ui().GBDItem1;
        DMData& m = dm();
        OpenScope abertos({&m.TBUnidMed, &m.TBCadProd}, OpenScope::Mode::Shared);
        if (m.QryCadProd.active() && !m.QryCadProd.isEmpty())
            m.TBCadProd.locate(QStringLiteral("CODIGO"),
                               m.QryCadProd.field(QStringLiteral("CODIGO")).asString());
        // Choice 0 edits the product and then refreshes the list. Re-locating afterwards keeps the
        // list on the product that was edited even when a refresh moves it.
        if (escolha == 0) {
            EditProdExecute();
            // The list shows what was saved, on the product the register stands on.
            if (m.QryCadProd.active()) {
                m.QryCadProd.refresh();
                if (!m.TBCadProd.isEmpty())
                    m.QryCadProd.locate(QStringLiteral("CODIGO"),
                                        m.TBCadProd.field(QStringLiteral("CODIGO")).asString());
            }
            return;
        }
        // Choices 1 to 6 all need a product, so an empty register stops here with the "not in
        // list" notice.
        if (m.TBCadProd.isEmpty()) {
            ui().MsgNotList();
            return;
        }
        const QString c = m.TBCadProd.field(QStringLiteral("CODIGO")).asString();
        // The scope starts empty. Each case adds the lookup tables its window needs and narrows
        // one detail table to product c. The key column differs by table: COD_PROD, CODIGO,
        // COD_PRODUTO or PRODUTO.
        OpenScope detalhe(OpenScope::Mode::Shared);
        switch (escolha) {
            case 1:
                detalhe.open(&m.TBSitTrib);
                filtra(detalhe, m.TBCadProdSitTrib, "COD_PROD", c);
                janelas().ExecuteLookup(QStringLiteral("BuscMercSitTrib"));
                break;
            case 2:
                detalhe.open(&m.TBFornec);  // the suppliers' names
                filtra(detalhe, m.TBCadProdForn, "COD_PROD", c);
                janelas().ExecuteLookup(QStringLiteral("BuscMercForn"));
                break;
            case 3:
                filtra(detalhe, m.TBComposic, "CODIGO", c);
                janelas().ExecuteLookup(QStringLiteral("BuscMercComposic"));
                break;
            case 4:
                detalhe.open(&m.TBCli);
                filtra(detalhe, m.TBGrntVend, "COD_PRODUTO", c);
                janelas().ExecuteLookup(QStringLiteral("BuscMercGrntVend"));
                break;
            case 5:
                detalhe.open(&m.TBFornec);
                filtra(detalhe, m.TBGrntCompr, "PRODUTO", c);
                janelas().ExecuteLookup(QStringLiteral("BuscGrntCompr"));
                break;
            case 6:
                // The movements are the stock's: its right is asked here too.
                if (const qv::ui::InnerDoor aberta = portao().PortaInterna(
                        QStringLiteral("Estoque"),
                        qv::registers::AccessSentence("Estoque", "Movimentação")))
                    MvToProdExecute();
                break;
            // Any other item opens nothing.
            default:
                break;
        }
    });
}

void CompFinance::EditProdExecute() {
    comando([this] {
        DMData& m = dm();
        OpenScope abertos({&m.TBCadProd, &m.TBUnidMed, &m.TBFornec, &m.TBGrpProd, &m.TBCtrCust},
                          OpenScope::Mode::Shared);
        emprestaControles();
        janelas().ExecuteRecordView(QStringLiteral("EditMercReg"));
    });
}

// This returns true only when the lookup was accepted, the unit table is not empty, and its
// current CODIGO is not null. The flag is captured by reference because comando takes a body with
// no result.
bool CompFinance::DockUnidMedidExecute() {
    bool dada = false;
    comando([&dada] {
        DMData& m = dm();
        OpenScope unidades({&m.TBUnidMed}, OpenScope::Mode::Shared);
        if (!janelas().ExecuteLookup(QStringLiteral("BuscUnidMed")) || m.TBUnidMed.isEmpty())
            return;
        if (m.TBUnidMed.field(QStringLiteral("CODIGO")).isNull()) return;
        janelas().AssignLookUpCombo(QStringLiteral("TBUnidMed"));
        dada = true;
    });
    return dada;
}

void CompFinance::DockUnidButtonClick() {
    DockUnidMedidExecute();
}

void CompFinance::EditValor54ButtonClick() {
    comando([] {
        Dataset& d = dm().TBCadProd;
        // Nothing happens when the register is closed, or when it is empty and no row is being
        // inserted or edited.
        if (!d.active() || (d.isEmpty() && !d.isEditing())) return;
        const std::optional<double> media = qv::products::custoMedio(
            valor(d.field(QStringLiteral("CUSTO1"))), valor(d.field(QStringLiteral("CUSTO2"))),
            valor(d.field(QStringLiteral("CUSTO3"))));
        // With no average (for example costs 0, 5, 7), CUSTO_MINI keeps its value and the row is
        // not put into edit.
        if (!media) return;
        if (!d.isEditing()) d.edit();
        // The average is only written into the row, not posted; saving it is left to the window
        // being edited.
        d.field(QStringLiteral("CUSTO_MINI")).setAsFloat(*media);
    });
}

void CompFinance::EditValor55ButtonClick() {
    janelas().ExecuteRecordView(QStringLiteral("EditPrecVendReg"));
}

// This opens the same register choice as the menu, but behind the inner door "Manuteno1" instead
// of the register's gate.
void CompFinance::BuscProdUserButton1Click() {
    if (const qv::ui::InnerDoor aberta = portao().PortaInterna(QStringLiteral("Manuteno1")))
        cadProd();
}

void CompFinance::LookupComboProd3UserButton1Click() {
    if (const qv::ui::InnerDoor aberta = portao().PortaInterna(QStringLiteral("Manuteno1")))
        EditProdExecute();
}

void CompFinance::BuscMercUserButton1Click() {
    RegProdExecute();
}

void CompFinance::LookupComboGrpProd1UserButton1Click() {
    janelaDoCadastro("N1GruposdeProdutos1", "EditGrpProdReg");
}

void CompFinance::LookupComboFornec1UserButton1Click() {
    janelaDoCadastro("N3Fornecedores1", "EditRegFornec");
}

void CompFinance::LookupComboCtrCust1UserButton1Click() {
    janelaDoCadastro("dCentrosdeCusto1", "EditCtrCustReg");
}

void CompFinance::BuscSitTribUserButton1Click() {
    janelaDoCadastro("N4SituaoTributria1", "EditSitTribReg");
}

void CompFinance::BuscMercSitTribUserButton1Click() {
    janelas().ExecuteRecordView(QStringLiteral("EditMercSitTribReg"));
}

void CompFinance::BuscMercFornUserButton1Click() {
    comando([] {
        OpenScope fornecedores({&dm().TBFornec}, OpenScope::Mode::Shared);
        janelas().ExecuteRecordView(QStringLiteral("EditMercFornReg"));
    });
}

void CompFinance::BuscMercComposicUserButton1Click() {
    janelas().ExecuteRecordView(QStringLiteral("EditMercComposic"));
}

void CompFinance::BuscMercGrntVendUserButton1Click() {
    janelas().ExecuteRecordView(QStringLiteral("EditMercGrntVend"));
}

void CompFinance::BuscGrntComprUserButton1Click() {
    janelas().ExecuteRecordView(QStringLiteral("EditMercGrntCompr"));
}

// ------------------------------------------------------------------------------------------ price
// lists

void CompFinance::CadListPrecExecute() {
    comando([] {
        if (!qv::registers::PassaGateDe(QStringLiteral("CadListPrec"))) return;
        OpenScope listas({&dm().TBTblPreco}, OpenScope::Mode::Shared);
        janelas().ExecuteLookup(QStringLiteral("BuscTblPreco"));
    });
}

void CompFinance::BuscTblPrecoUserButton1Click() {
    janelas().ExecuteRecordView(QStringLiteral("EditTblPreco"));
}

void CompFinance::BuscTblPrecoUserButton2Click() {
    comando([] {
        DMData& m = dm();
        // The products window needs a current price list whose code is used as the filter.
        if (!m.TBTblPreco.active() || m.TBTblPreco.isEmpty()) {
            ui().MsgNotList();
            return;
        }
        OpenScope abertos(OpenScope::Mode::Shared);
        // TBPrecoTbl is narrowed to the highlighted list's CODIGO. The product, unit, supplier and
        // group tables are held open beside it while the lookup runs.
        filtra(abertos, m.TBPrecoTbl, "CODIGO",
               m.TBTblPreco.field(QStringLiteral("CODIGO")).asString());
        for (Dataset* ds :
             {static_cast<Dataset*>(&m.TBUnidMed), static_cast<Dataset*>(&m.TBCadProd),
              static_cast<Dataset*>(&m.TBFornec), static_cast<Dataset*>(&m.TBGrpProd)})
            abertos.open(ds);
        janelas().ExecuteLookup(QStringLiteral("BuscPrecoTbl"));
    });
}

void CompFinance::BuscPrecoTblUserButton1Click() {
    janelas().ExecuteRecordView(QStringLiteral("EditPrecoTbl"));
}

void CompFinance::BuscPrecoTblUserButton2Click() {
    comando([this] {
        DMData& m = dm();
        if (!m.TBTblPreco.active() || m.TBTblPreco.isEmpty() || !m.TBPrecoTbl.active()) {
            ui().MsgNotList();
            return;
        }
        const QString tabela = m.TBTblPreco.field(QStringLiteral("CODIGO")).asString();
        const QString nome = m.TBTblPreco.field(QStringLiteral("NOME")).asString();
        // Anything but Yes returns before a percentage is asked or a row is written.
        if (MessageDlgTraduz(
                lang(QStringLiteral("Este procedimento preencherá a tabela ")) + nome +
                    lang(QStringLiteral(" com todos os produtos cadastrados no programa ")) +
                    QLatin1Char('\'') + lang(QStringLiteral("Quarvel")) + QLatin1Char('\'') +
                    lang(QStringLiteral(". Deseja continuar?")),
                mtConfirmation, mbYesNo) != mrYes)
            return;
        if (!ui().GroupBoxDialog({.key = QStringLiteral("ReajusteOPC"), .slot = 1})) return;
        const int escolha = ui().GBDItem1;
        std::optional<double> percentual;
        // Choice 2 asks no percentage, so percentual stays empty and the fill keeps the sale
        // prices. For choices 0 and 1, a percentage window that is not accepted also leaves
        // percentual empty, and the prices are likewise kept.
        if (escolha != 2) {
            // The percentage is typed into the configuration row; it applies only when confirmed.
            OpenScope config({&m.Config}, OpenScope::Mode::Shared);
            // A configuration row is appended when none exists, or the existing one is put into
            // edit, so the window has a row to type into.
            if (m.Config.isEmpty())
                m.Config.append();
            else
                m.Config.edit();
            if (janelas().ExecuteRecordView(QStringLiteral("EditTblPrecoPercReaj")) ==
                QDialog::Accepted)
                percentual = valor(m.Config.field(QStringLiteral("CON_VALORINICIAL")));
            // The edit is cancelled either way, so the typed percentage is used for this fill but
            // not stored in Config.
            if (m.Config.isEditing()) m.Config.cancel();
        }
        preencheTabela(tabela, nome, escolha, percentual);
    });
}

void CompFinance::preencheTabela(const QString& tabela, const QString& nome, int escolha,
                                 std::optional<double> percentual) {
    DMData& m = dm();
    Dataset& itens = m.TBPrecoTbl;
    qv::db::Connection& c = m.IBD.connection();
    struct Produto {
        QString codigo, nome;
        double venda = 0;
        QVariant comissao;
    };
    std::vector<Produto> produtos;
    {
        // All products are read into memory, in rowid order, and the statement is closed before
        // the transaction opens and the first row is written.
        qv::db::Statement st(c, QStringLiteral("SELECT CODIGO, NOME, PRECO_VEND, PERC_COMIS FROM"
                                               " ACADPROD ORDER BY rowid"));
        while (st.step())
            produtos.push_back({st.value(0).toString(), st.value(1).toString(),
                                st.value(2).toDouble(), st.value(3)});
    }
    // atual names the product being written when an error interrupts the fill. It stays null when
    // the failure comes before the first product.
    const Produto* atual = nullptr;
    // The display of the items is paused during the loop. Reativa turns it back on when the
    // function leaves, whether it returns normally or through an exception.
    itens.disableControls();
    struct Reativa {
        Dataset& d;
        ~Reativa() { d.enableControls(); }
    } reativa{itens};
    try {
        qv::db::Transaction t(c);
        for (const Produto& p : produtos) {
            atual = &p;
            // A product that already has a row in TBPrecoTbl, as currently open, gets that row
            // updated; otherwise a new row is appended.
            if (itens.locate(QStringLiteral("COD_PRODUTO"), p.codigo))
                itens.edit();
            else
                itens.append();
            // Only a row without a list code takes the code of this list; an existing row keeps
            // its own.
            if (itens.field(QStringLiteral("CODIGO")).isNull())
                itens.field(QStringLiteral("CODIGO")).setAsString(tabela);
            itens.field(QStringLiteral("COD_PRODUTO")).setAsString(p.codigo);
            double preco = p.venda;
            // Example: with a sale price of 50 and 10 percent, choice 0 gives 55 and choice 1
            // gives 45. With no percentage, or with choice 2, the price stays 50.
            if (percentual && escolha == 0) preco += p.venda * *percentual / 100.0;
            if (percentual && escolha == 1) preco -= p.venda * *percentual / 100.0;
            itens.field(QStringLiteral("VALOR_UNI")).setAsFloat(preco);
            // The commission is copied as a QVariant, so a null commission stays null in the list.
            itens.field(QStringLiteral("PERC_COMIS")).setValue(p.comissao);
            itens.post();
        }
        // The commit is reached only after every product has posted; an exception anywhere in the
        // loop skips it.
        qv::notices::commitAction(t);
    } catch (const qv::db::Abort&) {
        if (itens.isEditing()) itens.cancel();
        itens.refresh();
    } catch (const std::exception& e) {
        if (itens.isEditing()) itens.cancel();
        itens.refresh();
        QString msg = lang(QStringLiteral("O preenchimento da tabela ")) + nome +
                      lang(QStringLiteral(" foi desfeito, nenhum produto foi gravado nela."));
        if (atual)
            msg += QLatin1Char(' ') + lang(QStringLiteral("O produto ")) + QLatin1Char('\'') +
                   atual->nome + QLatin1Char('\'') + lang(QStringLiteral(" com o código ")) +
                   QLatin1Char('\'') + atual->codigo + QLatin1Char('\'') +
                   lang(QStringLiteral(" não pôde ser gravado: ")) + errorMessageFor(e);
        MessageDlgTraduz(msg, mtInformation, mbOKOnly);
    }
}

// ------------------------------------------------------------------------------------------ units

void CompFinance::CadUnidMedExecute() {
    comando([] {
        // The units register checks its gate first, then shows the units lookup while the unit
        // table is held open.
        if (!qv::registers::PassaGateDe(QStringLiteral("CadUnidMed"))) return;
        OpenScope unidades({&dm().TBUnidMed}, OpenScope::Mode::Shared);
        janelas().ExecuteLookup(QStringLiteral("BuscUnidMed"));
    });
}

// The "+" of the units lookup and of LookupComboUnid1 opens the unit record window behind the door
// "UnidadesMedida".
void CompFinance::BuscUnidMedUserButton1Click() {
    janelaDoCadastro("UnidadesMedida", "EditRegUnidMed");
}
