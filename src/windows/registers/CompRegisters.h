#pragma once

#include <QPointer>
#include <QString>
#include <functional>

#include "platform/system/Part.h"

class QLabel;
class QPushButton;
class QWidget;

namespace qv::db {
class DataSource;
class Field;
}  // namespace qv::db
namespace qv::models {
class DbGrid;
}

// Members of the operations form: the register actions, their record windows and the lookup
// buttons that open them. Every action passes the operation gate (logoff test, the right on its
// main-menu item, the access line) before it opens anything.
class CompRegisters : public qv::Part<CompRegisters> {
public:
    CompRegisters() : Part(this) {}
    virtual ~CompRegisters() = default;

    // ---- registers
    // The action of a register row of the standard kind (qv::registers::Registers(): the gate,
    // its datasets, its window) by the row's action name ("GrupoProdutos", "CadBanc", "Empresa",
    // ...); false, and nothing run, for any other name.
    bool ExecutaCadastro(const QString& action);

    // ---- guests and clients
    void HospedesExecute();
    void RegHospExecute();
    void RegHospADVExecute();
    void BuscHospUserButton1Click();
    void BuscCliUserButton1Click();

    // ---- rooms, categories and packages
    void CategoriasExecute();
    void ApartamentosExecute();
    void PacotesExecute();
    void BuscCategUserButton1Click();
    void BuscCategUserButton2Click();
    void LookupComboCateg1UserButton2Click();
    void BuscApartUserButton1Click();
    void BuscApartUserButton2Click();
    void BuscPacoteUserButton1Click();
    // The window with the categories above and the packages of the highlighted one below.
    void CriaJanelaDoubleTable(qv::db::DataSource* source);
    void DoubleTableCadBtnClick(QPushButton* sender);
    void DoubleTableExpBtnClick(QPushButton* sender);
    void DoubleTableFilBtnClick(QPushButton* sender);
    void DoubleTableTB1GridRowChanged();
    // Valid only while the window is shown.
    QPointer<qv::models::DbGrid> DoubleTableTB1Grid, DoubleTableTB2Grid;
    QPointer<QLabel> DoubleTableLB;
    QPointer<QPushButton> DoubleTableTB2CadBtn, DoubleTableTB2ExpBtn, DoubleTableTB2FilBtn;

    // ---- lookup buttons of the auxiliary registers
    void BuscFormPagtoUserButton1Click();
    void BuscPrazoUserButton1Click();
    void BuscPrazoUserButton2Click();  // the shared export-or-filter button (action BotaoGrid)
    void LookupComboTipAtiv1UserButton1Click();
    void LookupComboVendedPref1UserButton1Click();
    void LookupComboPraca1UserButton1Click();
    void LookupComboBanco1UserButton1Click();

    // ---- pictures
    void DBImageLogoClick();
    void DBImageFotoClick();

    // The record windows of the registers (layouts), given to the lookup and record windows.
    void RegistraJanelasCadastro();
    // Those of the products, their details, the stock movements, the price lists and the units.
    void RegistraJanelasProdutos();
    // The record windows of a stay's charges: calls, consumption, surcharges and discounts,
    // pending items and advances (ChargeWindows.cpp).
    void RegistraJanelasLancamentos();
    // The accounts that issue charges and the billing records (BillingWindows.cpp).
    void RegistraJanelasCobranca();
};
