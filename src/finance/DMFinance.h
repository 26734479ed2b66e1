#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "finance/products/PriceCalculator.h"
#include "finance/stock/BarEdit.h"
#include "finance/stock/StockLedger.h"
#include "platform/system/Part.h"

namespace qv::db {
class Dataset;
}

// Members of the data module that belong to billing and stock: the record rules of the products
// (the short list PRODUTO and the register ACADPROD kept as twins, the price calculator, the
// delete with its cascade), of the tables hanging off a product, of the units, and of the stock
// movements. Bound to the datasets of the data module by BindFinanceRules(). Defined by job:
// ProductRules.cpp (products, their details and units) and StockRules.cpp (movements).
//
// Each save or delete is one transaction, opened by its before-rule and committed by its
// after-rule (DMRegisters::IniciaRegra, ConfirmaRegra), codes numbered inside it; whatever a rule
// writes to the twin, the balance, the summary or a consumption line goes in the same commit.
class DMFinance : public qv::Part<DMFinance> {
public:
    DMFinance();
    virtual ~DMFinance();
    DMFinance(const DMFinance&) = delete;
    DMFinance& operator=(const DMFinance&) = delete;

    void BindFinanceRules();

    // ---- products
    void TBProdBeforePost();
    void TBProdAfterPost();
    void TBCadProdBeforePost();
    void TBCadProdAfterPost();
    void TBProdBeforeDelete();
    void TBCadProdBeforeDelete();
    // The delete check and cascade of a product (its short-list code, and the bar code of the
    // register row being deleted when it has none): with consumption lines or
    // stock movements, the question naming both counts; anything but Yes aborts silently; Yes
    // deletes the lines (open stays get their consumption total stored again), the movements and
    // the summary. Runs inside the delete's transaction.
    void SelProdDel(const QString& codProduto, const QString& codigo = {});

    // ---- the sale-price calculator, on the row being edited of TBCadProd
    void CalcCustAquis();
    void CalcCustVend();
    void CalcPrecVend();
    // A field change rule of the calculator on a register dataset (TBCadProd or QryCadProd).
    void PriceChange(qv::db::Dataset& ds, qv::products::PriceInput changed);

    // ---- tables hanging off the product being registered
    // The bar code of that product: the current row of QryCadProd, else of TBCadProd.
    QString ProdutoAtual() const;
    void TBCadProdSitTribNewRecord();
    void DsTBCadProdSitTribUpdateData();
    void TBCadProdFornBeforePost();
    void TBComposicBeforePost();
    void TBGrntVendNewRecord();
    void DsTBGrntVendUpdateData();
    void TBGrntComprNewRecord();
    void DsTBGrntComprUpdateData();
    void TBPrecoTblNewRecord();
    void TBPrecoTblCOD_PRODUTOValidate();
    void DsDBPrecoTblUpdateData();
    // Pickers of the code checks: the lookup chosen writes its code into the row; cancelled, the
    // row's changes are given up (and the save stops).
    void SelSitTrib();
    void SelCliGrntVend();
    void SelFornGrntCompr();

    // ---- units of measure
    void TBUnidMedAfterPost();
    void TBUnidMedBeforeDelete();

    // ---- stock movements
    void TBStoqProdNewRecord();
    void TBStoqProdBeforeInsert();
    void TBStoqProdBeforeEdit();
    void TBStoqProdAfterEdit();
    void TBStoqProdAfterCancel();
    void TBStoqProdBeforePost();
    void TBStoqProdAfterPost();
    void TBStoqProdBeforeDelete();
    void TBMvToProdAfterPost();
    // TipoMov: the movement's type as shown, translated.
    void TBStoqProdCalcFields(qv::db::Dataset& ds);
    // Reopens QryCadProd and goes back to the same product.
    void SelProdEstoq();
    // TDM.Codigo/TDM.ValorVariavel: the one edit context of a consumption line or a movement,
    // shared with the consumption rules.
    qv::stock::BarEdit& barEdit() { return m_barEdit; }

    // ---- billing (BillingRules.cpp): the accounts and the billing records, written through
    // the billing writes in the rule's transaction
    void TBContCobrNewRecord();
    void TBContCobrBeforePost();
    void TBContCobrAfterPost();
    void TBCobrNewRecord();
    // The payer's address, CPF and e-mail from the guest of that name, where still empty.
    void TBCobrNomeSacadoChange();
    // The payer and the account of the record being saved, the pickers offered when unknown;
    // false: the save stops.
    bool ConfereCobranca();
    void TBCobrBeforePost();
    void TBCobrAfterPost();
    void TBCobrBeforeDelete();
    // A payment row saved from the payment window's grid, through the billing writes.
    void QryPgmBeforePost();
    void QryPgmAfterPost();

private:
    void bindBilling();
    // After a billing record's commit: the tables read again, the record current, the notices.
    void TBCobrAfterCommit();
    bool m_gravandoCobr = false;
    qint64 m_chaveCobr = 0;
    QStringList m_avisosCobr;
    qint64 m_chavePgm = 0;
    void bindProducts();
    void bindDetails();
    void bindStock();
    // The movement of the current row of TBStoqProd.
    qv::stock::Movement movimentoAtual() const;
    // The product datasets read again after a commit that wrote them by SQL (not one being
    // edited).
    void releProdutos();

    struct NoticePause;
    std::unique_ptr<NoticePause> m_pausa;  // notices off while a movement is deleted
    qv::stock::BarEdit m_barEdit;
};
