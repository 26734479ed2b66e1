#pragma once

#include <QString>
#include <optional>

#include "platform/system/Part.h"

class QWidget;
namespace qv::db {
class Dataset;
}

// Members of the operations form that belong to billing and stock: the actions of the products,
// the price lists, the units and the stock, and the buttons of their lookup and record windows.
// Every command passes the operation gate first. The tables a window shows are held open for it
// (shared holds), so that a table another open window still uses is never closed under it.
// Defined by job: ProductActions.cpp (products, price lists, units), StockActions.cpp and
// BillingActions.cpp.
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

private:
    void registraCobranca();
    void ligaBotoes();
    // The controls of the operations form lent to the product windows (made on first use).
    void emprestaControles();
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
