#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "finance/billing/BillingLedger.h"
#include "finance/boleto/Cnab.h"
#include "finance/boleto/SlipPdf.h"

#include "platform/system/Part.h"

class QDialog;
class QWidget;
namespace qv::db {
class Connection;
class Dataset;
class Transaction;
}  // namespace qv::db
namespace qv::billing {
struct RecordTitles;
}

// Members of the operations form that belong to billing and stock: the actions of the products,
// the price lists, the units and the stock, and the buttons of their lookup and record windows.
// Every command passes the operation gate first. The tables a window shows are held open for it
// (shared holds), so that a table another open window still uses is never closed under it.
// Defined by job: ProductActions.cpp (products, price lists, units), StockActions.cpp,
// BillingActions.cpp and BoletoActions.cpp.
class CompFinance : public qv::Part<CompFinance> {
public:
    CompFinance();
    virtual ~CompFinance();
    CompFinance(const CompFinance&) = delete;
    CompFinance& operator=(const CompFinance&) = delete;

    // ---- products
    void CadProdExecute();  // "Cadastro Simples" or "Cadastro Avançado"
    void RegProdExecute();  // the seven detail choices of the product highlighted in BuscMerc
    void EditProdExecute();
    // The unit picker of the "+" beside the unit of a product window: true when a unit was chosen
    // and given to the product being edited.
    bool DockUnidMedidExecute();
    void DockUnidButtonClick();
    void EditValor54ButtonClick();  // the average cost of the product being edited
    void EditValor55ButtonClick();  // the sale-price calculator
    void BuscProdUserButton1Click();
    void LookupComboProd3UserButton1Click();
    void BuscMercUserButton1Click();
    void LookupComboGrpProd1UserButton1Click();
    void LookupComboFornec1UserButton1Click();
    void LookupComboCtrCust1UserButton1Click();
    void BuscSitTribUserButton1Click();
    void BuscMercSitTribUserButton1Click();
    void BuscMercFornUserButton1Click();
    void BuscMercComposicUserButton1Click();
    void BuscMercGrntVendUserButton1Click();
    void BuscGrntComprUserButton1Click();

    // ---- price lists
    void CadListPrecExecute();
    void BuscTblPrecoUserButton1Click();
    void BuscTblPrecoUserButton2Click();  // the products of the highlighted list
    void BuscPrecoTblUserButton1Click();
    // Fills the list from every product, its price raised or lowered by a percentage or kept, in
    // one transaction: a product that cannot be written undoes the whole fill and is named.
    void BuscPrecoTblUserButton2Click();

    // ---- units
    void CadUnidMedExecute();
    void BuscUnidMedUserButton1Click();

    // ---- stock
    void EstoqueExecute();
    void MvToProdExecute();  // the movements of the product highlighted
    void BuscEstoqueUserButton1Click();
    void BuscStoqProdUserButton1Click();

    // ---- billing (BillingActions.cpp)
    // The values of the billing record in focus in the active billing search window, saved
    // through the billing writes; true when saved.
    bool EditaCobrancaBuscWin();
    bool editaValoresCobranca(qint64 key, qv::db::Dataset* shown);
    // "Controle de Cobranças Bancárias": the engine asked (in another language the manual one),
    // then the billing list.
    void EmissCobrExecute();
    // "Emitir Boleto, Carnê ou Recibo": the billing list of the stay the desk works on.
    void EmitCobrExecute();
    // The engine asked, then the billing list of a stay and/or a reservation.
    void AbreCobrancasEntrada(const QString& entrada, const QString& reserva);
    // The billing list of the engine chosen (qv::billing::desk()).
    void AbreControleCobrancas();
    // The condition of the list (CompSearch::CobrFilter) for a stay and/or a reservation.
    void FiltraTBCobr(const QString& entrada, const QString& reserva);
    void BuscCobrUserButton2Click();  // export, filter, or the engine's print and bank files
    // The billing list's popup: "Pago", "Pendente", "Pago parcialmente".
    void PopupMenuCobr();
    enum class MarcaCobr { Pago, Pendente, Parcial };
    void MenuCobrPagoClick(MarcaCobr marca);
    // The record window of a billing record or of an account, by the engine.
    void EditRegEntrCobr(bool manual);
    void BuscContCobrUserButton1Click();
    // The account windows' controls (billing/AccountWindow.cpp): the wallets of the chosen bank,
    // the key filters of the wallet and the CPF/CNPJ, the states, the logo button.
    void ContaCobrInitDialog(QDialog* form);
    // The logo picture of the account being edited, chosen from a file.
    void DBEdit2ButtonClick();
    // The record's payer from the client search; its account from the account picker.
    void SelHospCobrExecute();
    void SelContCobrExecute();

    // ---- bank slips and bank files (BoletoActions.cpp)
    enum class OperacaoCB { Imprimir, Remessa, Retorno, Email };
    // The boleto engine over the billing records `registros` (keys), every title with its
    // record's own account; several records go out under one account, asked for. Print in the
    // layout of "EmitCobrOPC" (0 "Boleto", 1 "Carnê", 2 "Fatura", 3 "Entrega"); e-mail: each
    // record's slips as a PDF to its payer through the program's mailer; remittance with
    // "EmitArqRemessaOPC", written with the account's next file number; return: the account
    // asked, then the file, settled in one transaction (records not needed). Rows of older
    // carnês without a number take the next ones of the account's range as they are issued.
    void ExecutaCB(OperacaoCB op, const QList<qint64>& registros, int layout = 0);
    // The same for the records of the older kind: print layouts by name ("Padrao" ...
    // "CarnetReciboTopo"), the remittance's and the return's layouts in "ArqRemessaLayout" and
    // "ArqRetornoLayout".
    void ExecutaCBXDLL(OperacaoCB op, const QList<qint64>& registros, const QString& layout = {});
    // The print menus of the two kinds over the records chosen in the billing list.
    void MenuCobrOPCExecute();
    void MenuCobrCBXDLLOPCExecute();
    // The keys of the billing list's marked records in the order marked, else its current one.
    QList<qint64> registrosSelecionados();
    // ---- payment control (billing/PaymentsWindow.cpp, billing/RecurringDialog.cpp)
    void CtrlPagExecute();  // every client
    void EmitPagExecute();  // the client of the room selected on the board
    // Builds and shows the window; codAgend: the stay of the room it belongs to (empty: all).
    void WinPagtosForm(const QString& codAgend);
    void WinPagtosFiltra();
    // The method of the payment row being edited, from the methods' lookup; none chosen clears
    // it.
    void SelFPagtoPagtosExecute();
    // The engine operation of an account's records, by its engine: item 2 the print menu, 3 the
    // remittance, 4 and above the return (0 and 1 nothing). False when the account is unknown.
    bool ExecutaCobrBancaria(int item, qint64 conta);
    // The twelve commands, in the order of the window's buttons.
    enum class ComandoPag {
        Novo,
        Gravar,
        Cancelar,
        Excluir,
        Recor,
        CriarRecor,
        Pago,
        Pend,
        PagParc,
        GCobr,
        Exp,
        Print
    };
    void WinPagtosComando(ComandoPag c);
    // "Cobrança Recorrente": the rows marked made recurring, or a new charge for clients.
    void WinPagtosBtnRecorClick(bool criar);

    // A billing write in one transaction, committed when it saved: with the audit line when
    // auditada (or the given one), the other desks told either way. A refusal and the notices are
    // said, an error goes to the error handler. True when it saved. A write that asks first (its
    // outcome's question) is asked; answered Yes, `confirmed` is set, `named` takes the amount the
    // question named, and the write runs again (asking again when that amount changed meanwhile).
    static bool gravaCobranca(
        const std::function<qv::billing::BillingOutcome(qv::db::Connection&)>& write, bool auditada,
        const QString& auditoria = {}, bool* confirmed = nullptr, qint64* named = nullptr);

private:
    struct JanelaPagtos;
    JanelaPagtos* m_pag = nullptr;  // while the payment window is open
    void WinPagtosEstado();
    void WinPagtosCBFiltrCliClick();
    void WinPagtosNovo();
    void WinPagtosBtnPrintClick();
    void WinPagtosBtnGCobrClick();
    // The rows a command works on: the marked (asked when several) or the current one.
    QList<qv::billing::RowAsRead> WinPagtosLinhas(bool perguntar, bool* cancelado);
    // Clients chosen in the client search, one or several: code and name.
    QList<std::pair<QString, QString>> WinPagtosSelCli();
    void registraCobranca();
    void registraBoletos();
    void executaBoletos(bool manual, OperacaoCB op, const QList<qint64>& registros,
                        qv::boleto::SlipKind kind);
    void remessaBoletos(bool manual, const qv::billing::RecordTitles& primeiro,
                        const QList<qint64>& registros);
    void retornoBoletos(bool manual);
    // A billing write that saved: its audit line, the other desks told, then the commit.
    // The billing write's audit line (with `more` after it) and the notices, then the commit.
    static void commitBillingWrite(qv::db::Transaction& t, const QString& more = {});
    // The engine's layout for the account's bank offered in the option list `chave` (emptied
    // again afterwards); false when cancelled.
    static bool escolheLayoutDoBanco(const QString& chave, qv::boleto::Layout layout);
    // Step one of the billing commands: true when clients exist, else the offer to register
    // them (or the notice) and false.
    bool haClientes(const QString& pergunta);
    void ligaBotoes();
    // The controls of the operations form lent to the product windows (made on first use).
    void emprestaControles();
    // The products' register past its gate (the menu's, or a door inside another window).
    void cadProd();
    // The fill of the list with code `tabela`: percentual empty keeps the sale prices.
    void preencheTabela(const QString& tabela, const QString& nome, int escolha,
                        std::optional<double> percentual);
    bool m_emprestados = false;
};

namespace qv::products {
// The average cost of the three last costs (an empty cost reads as 0): of the three when all are
// above 0, of the first two when the third is 0, the first alone when the others are 0; nothing
// (the average stays as it is) for any other combination.
std::optional<double> custoMedio(double custo1, double custo2, double custo3);
}  // namespace qv::products
