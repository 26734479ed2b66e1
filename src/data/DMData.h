#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/SqlDatasets.h"
#include "platform/system/Part.h"

namespace qv::db {
class KeyPrefetch;
}

// The most people a stay or a reservation names in one count (adults, children, paying).
inline constexpr int kPeopleLimit = 999;

// Members of the data module that belong to the database, the data model and the registers:
// the database file (naming, opening, creation, upgrade and repair), every table, query and
// in-memory table with its data source, and the SQL helpers every subsystem uses. Defined by job:
// DMData.cpp (the datasets), DMDataFile.cpp (the file), DMDataSchema.cpp (creation and upgrade),
// DMDataSql.cpp (the SQL helpers), DMDataRepair.cpp (the repair), CascadeDelete.cpp.
class DMData : public qv::Part<DMData> {
public:
    DMData();
    virtual ~DMData();
    DMData(const DMData&) = delete;
    DMData& operator=(const DMData&) = delete;

    // ---- the connection
    qv::db::Database IBD;

    // ---- tables
    qv::db::Table TBHosp{IBD, QStringLiteral("TBHosp"), QStringLiteral("HOSPEDE")};
    qv::db::Table TBCli{IBD, QStringLiteral("TBCli"), QStringLiteral("ACADCLIE")};
    qv::db::Table TBApart{IBD, QStringLiteral("TBApart"), QStringLiteral("APARTAMENTO")};
    qv::db::Table TBCateg{IBD, QStringLiteral("TBCateg"), QStringLiteral("CATEGORIA")};
    qv::db::Table TBPacotes{IBD, QStringLiteral("TBPacotes"), QStringLiteral("PACOTES")};
    qv::db::Table TBGrpProd{IBD, QStringLiteral("TBGrpProd"), QStringLiteral("ACADGPRD")};
    qv::db::Table TBPraca{IBD, QStringLiteral("TBPraca"), QStringLiteral("ACADPRAC")};
    qv::db::Table TBCFOP{IBD, QStringLiteral("TBCFOP"), QStringLiteral("ACADCFOP")};
    qv::db::Table TBSitTrib{IBD, QStringLiteral("TBSitTrib"), QStringLiteral("ACADSITT")};
    qv::db::Table TBPrazo{IBD, QStringLiteral("TBPrazo"), QStringLiteral("ACADPRZO")};
    qv::db::Table TBHist{IBD, QStringLiteral("TBHist"), QStringLiteral("ACADHIST")};
    qv::db::Table TBObs{IBD, QStringLiteral("TBObs"), QStringLiteral("ACADOBSR")};
    qv::db::Table TBBancos{IBD, QStringLiteral("TBBancos"), QStringLiteral("ACADBANC")};
    qv::db::Table TBOpBanc{IBD, QStringLiteral("TBOpBanc"), QStringLiteral("ACADOPBC")};
    qv::db::Table TBTipMoed{IBD, QStringLiteral("TBTipMoed"), QStringLiteral("TPMOEDAS")};
    qv::db::Table TBPlanCont{IBD, QStringLiteral("TBPlanCont"), QStringLiteral("PLANOCTA")};
    qv::db::Table TBTipAtiv{IBD, QStringLiteral("TBTipAtiv"), QStringLiteral("ACADATIV")};
    qv::db::Table TBCtrCust{IBD, QStringLiteral("TBCtrCust"), QStringLiteral("ACADCUST")};
    qv::db::Table TBVended{IBD, QStringLiteral("TBVended"), QStringLiteral("ACADVEND")};
    qv::db::Table TBFornec{IBD, QStringLiteral("TBFornec"), QStringLiteral("ACADFORN")};
    qv::db::Table TBTransp{IBD, QStringLiteral("TBTransp"), QStringLiteral("ACADTRAN")};
    qv::db::Table TBCtaCorr{IBD, QStringLiteral("TBCtaCorr"), QStringLiteral("ACADCTAC")};
    qv::db::Table TBConv{IBD, QStringLiteral("TBConv"), QStringLiteral("ACADCONV")};
    qv::db::Table TBFPagto{IBD, QStringLiteral("TBFPagto"), QStringLiteral("ACADFPGT")};
    qv::db::Table TBTblPreco{IBD, QStringLiteral("TBTblPreco"), QStringLiteral("TBLPRECO")};
    qv::db::Table CadEmp{IBD, QStringLiteral("CadEmp"), QStringLiteral("EMPRESA")};
    qv::db::Table Config{IBD, QStringLiteral("Config"), QStringLiteral("CONF")};
    qv::db::Table TBEntr{IBD, QStringLiteral("TBEntr"), QStringLiteral("ENTRAHOSPEDE")};
    qv::db::Table TBFechEntr{IBD, QStringLiteral("TBFechEntr"), QStringLiteral("ENTRAHOSPEDE")};
    qv::db::Table TBLig{IBD, QStringLiteral("TBLig"), QStringLiteral("LIGACAO")};
    qv::db::Table TBBar{IBD, QStringLiteral("TBBar"), QStringLiteral("BAR")};
    qv::db::Table TBRes{IBD, QStringLiteral("TBRes"), QStringLiteral("RESERVAS")};
    qv::db::Table TBAcomps{IBD, QStringLiteral("TBAcomps"), QStringLiteral("ACOMPANHANTES")};
    qv::db::Table TBAcreDesc{IBD, QStringLiteral("TBAcreDesc"), QStringLiteral("ACREDESC")};
    qv::db::Table TBPagPend{IBD, QStringLiteral("TBPagPend"), QStringLiteral("PAGPEND")};
    qv::db::Table TBProd{IBD, QStringLiteral("TBProd"), QStringLiteral("PRODUTO")};
    qv::db::Table TBCadProd{IBD, QStringLiteral("TBCadProd"), QStringLiteral("ACADPROD")};
    qv::db::Table TBCadProdSitTrib{IBD, QStringLiteral("TBCadProdSitTrib"),
                                   QStringLiteral("APRDTRIB")};
    qv::db::Table TBCadProdForn{IBD, QStringLiteral("TBCadProdForn"), QStringLiteral("APRDFORN")};
    qv::db::Table TBComposic{IBD, QStringLiteral("TBComposic"), QStringLiteral("APRDCOMP")};
    qv::db::Table TBGrntVend{IBD, QStringLiteral("TBGrntVend"), QStringLiteral("VENDGRNT")};
    qv::db::Table TBGrntCompr{IBD, QStringLiteral("TBGrntCompr"), QStringLiteral("COMPGRNT")};
    qv::db::Table TBStoqProd{IBD, QStringLiteral("TBStoqProd"), QStringLiteral("ESTQPROD")};
    qv::db::Table TBMvToProd{IBD, QStringLiteral("TBMvToProd"), QStringLiteral("MVTOPROD")};
    qv::db::Table TBPrecoTbl{IBD, QStringLiteral("TBPrecoTbl"), QStringLiteral("PRECOTBL")};
    qv::db::Table TBUnidMed{IBD, QStringLiteral("TBUnidMed"), QStringLiteral("UNIDMED")};
    qv::db::Table TBCobr{IBD, QStringLiteral("TBCobr"), QStringLiteral("COBRANCAS")};
    qv::db::Table TBContCobr{IBD, QStringLiteral("TBContCobr"), QStringLiteral("CONTACOBR")};
    qv::db::Table TBPagto{IBD, QStringLiteral("TBPagto"), QStringLiteral("PAGAMENTOS")};
    qv::db::Table TBRBCampos{IBD, QStringLiteral("TBRBCampos"), QStringLiteral("RB_FIELD")};
    qv::db::Table TBRBRelac{IBD, QStringLiteral("TBRBRelac"), QStringLiteral("RB_JOIN")};
    qv::db::Table TBRBTabelas{IBD, QStringLiteral("TBRBTabelas"), QStringLiteral("RB_TABLE")};
    qv::db::Table TBRBPastas{IBD, QStringLiteral("TBRBPastas"), QStringLiteral("RB_FOLDER")};
    qv::db::Table TBRBItens{IBD, QStringLiteral("TBRBItens"), QStringLiteral("RB_ITEM")};
    qv::db::Table CadVers{IBD, QStringLiteral("CadVers"), QStringLiteral("VERSAO")};
    qv::db::Table TBRecep{IBD, QStringLiteral("TBRecep"), QStringLiteral("APARTAMENTO")};
    qv::db::Table TBRBEntr{IBD, QStringLiteral("TBRBEntr"), QStringLiteral("ENTRAHOSPEDE")};
    // ---- queries
    qv::db::Query Qry0{IBD, QStringLiteral("Qry0")};
    qv::db::Query Qry1{IBD, QStringLiteral("Qry1")};
    qv::db::Query Qry2{IBD, QStringLiteral("Qry2")};
    qv::db::Query Qry3{IBD, QStringLiteral("Qry3")};
    qv::db::Query StrucSQL{IBD, QStringLiteral("StrucSQL")};
    qv::db::Query RedeMSG{IBD, QStringLiteral("RedeMSG")};
    qv::db::Query RedeUsers{IBD, QStringLiteral("RedeUsers")};
    qv::db::Query CriaDataBase{IBD, QStringLiteral("CriaDataBase")};
    qv::db::Query CriaTBBoletos{IBD, QStringLiteral("CriaTBBoletos")};
    qv::db::Query CriaTBContasCobr{IBD, QStringLiteral("CriaTBContasCobr")};
    qv::db::Query QryTBRecep{IBD, QStringLiteral("QryTBRecep")};
    qv::db::Query QryApart{IBD, QStringLiteral("QryApart")};
    qv::db::Query QryCateg{IBD, QStringLiteral("QryCateg")};
    qv::db::Query QryProd{IBD, QStringLiteral("QryProd")};
    qv::db::Query QryCadProd{IBD, QStringLiteral("QryCadProd")};
    qv::db::Query Empresa{IBD, QStringLiteral("Empresa")};
    qv::db::Query QryRes{IBD, QStringLiteral("QryRes")};
    qv::db::Query QryEntr{IBD, QStringLiteral("QryEntr")};
    qv::db::Query QryTBFechEntr{IBD, QStringLiteral("QryTBFechEntr")};
    qv::db::Query QryMovDia{IBD, QStringLiteral("QryMovDia")};
    qv::db::Query QryNotCobr{IBD, QStringLiteral("QryNotCobr")};
    qv::db::Query QryHosp{IBD, QStringLiteral("QryHosp")};
    qv::db::Query QryListHosp{IBD, QStringLiteral("QryListHosp")};
    qv::db::Query QryLig{IBD, QStringLiteral("QryLig")};
    qv::db::Query QryBar{IBD, QStringLiteral("QryBar")};
    qv::db::Query QryAcreDesc{IBD, QStringLiteral("QryAcreDesc")};
    qv::db::Query QryPagPend{IBD, QStringLiteral("QryPagPend")};
    qv::db::Query QryPagAdiant{IBD, QStringLiteral("QryPagAdiant")};
    qv::db::Query QryHospMP{IBD, QStringLiteral("QryHospMP")};
    qv::db::Query QryPgm{IBD, QStringLiteral("QryPgm")};
    qv::db::Query ExportHosp{IBD, QStringLiteral("ExportHosp")};
    qv::db::Query ExportCateg{IBD, QStringLiteral("ExportCateg")};
    qv::db::Query ExportApart{IBD, QStringLiteral("ExportApart")};
    qv::db::Query ExportProd{IBD, QStringLiteral("ExportProd")};
    qv::db::Query ExportBar{IBD, QStringLiteral("ExportBar")};
    qv::db::Query ExportLig{IBD, QStringLiteral("ExportLig")};
    qv::db::Query ExportRes{IBD, QStringLiteral("ExportRes")};
    qv::db::Query ExportEntr{IBD, QStringLiteral("ExportEntr")};
    qv::db::Query Categoria{IBD, QStringLiteral("Categoria")};
    qv::db::Query Hospede{IBD, QStringLiteral("Hospede")};
    qv::db::Query EntraHospede{IBD, QStringLiteral("EntraHospede")};
    qv::db::Query Produto{IBD, QStringLiteral("Produto")};
    qv::db::Query QryRelat{IBD, QStringLiteral("QryRelat")};
    // ---- in-memory tables
    qv::db::MemTable MQryTBRecep{QStringLiteral("MQryTBRecep")};
    // (the board's snapshots TBRecepUp2 and TBResUp2 are kept by DMBoard)
    qv::db::MemTable TBApartUp{QStringLiteral("TBApartUp")};
    qv::db::MemTable MDateTime{QStringLiteral("MDateTime")};
    qv::db::MemTable MQryApart{QStringLiteral("MQryApart")};
    qv::db::MemTable Etiq{QStringLiteral("Etiq")};
    qv::db::MemTable RegMap{QStringLiteral("RegMap")};
    qv::db::MemTable MMultEntr{QStringLiteral("MMultEntr")};
    qv::db::MemTable TBExport{QStringLiteral("TBExport")};
    qv::db::MemTable TBMExpFiscSysClientes{QStringLiteral("TBMExpFiscSysClientes")};
    qv::db::MemTable TBMExpFiscSysProdutos{QStringLiteral("TBMExpFiscSysProdutos")};
    qv::db::MemTable TBMExpFiscSysServicos{QStringLiteral("TBMExpFiscSysServicos")};
    qv::db::MemTable TBMExpFiscSysFornecedores{QStringLiteral("TBMExpFiscSysFornecedores")};
    // ---- data sources
    qv::db::DataSource DsTBHosp{&TBHosp, QStringLiteral("DsTBHosp")};
    qv::db::DataSource DsTBCli{&TBCli, QStringLiteral("DsTBCli")};
    qv::db::DataSource DsTBApart{&TBApart, QStringLiteral("DsTBApart")};
    qv::db::DataSource DsTBCateg{&TBCateg, QStringLiteral("DsTBCateg")};
    qv::db::DataSource DsTBPacotes{&TBPacotes, QStringLiteral("DsTBPacotes")};
    qv::db::DataSource DsTBGrpProd{&TBGrpProd, QStringLiteral("DsTBGrpProd")};
    qv::db::DataSource DsTBPraca{&TBPraca, QStringLiteral("DsTBPraca")};
    qv::db::DataSource DsTBCFOP{&TBCFOP, QStringLiteral("DsTBCFOP")};
    qv::db::DataSource DsTBSitTrib{&TBSitTrib, QStringLiteral("DsTBSitTrib")};
    qv::db::DataSource DsTBPrazo{&TBPrazo, QStringLiteral("DsTBPrazo")};
    qv::db::DataSource DsTBHist{&TBHist, QStringLiteral("DsTBHist")};
    qv::db::DataSource DsTBObs{&TBObs, QStringLiteral("DsTBObs")};
    qv::db::DataSource DsTBBancos{&TBBancos, QStringLiteral("DsTBBancos")};
    qv::db::DataSource DsTBOpBanc{&TBOpBanc, QStringLiteral("DsTBOpBanc")};
    qv::db::DataSource DsTBTipMoed{&TBTipMoed, QStringLiteral("DsTBTipMoed")};
    qv::db::DataSource DsTBPlanCont{&TBPlanCont, QStringLiteral("DsTBPlanCont")};
    qv::db::DataSource DsTBTipAtiv{&TBTipAtiv, QStringLiteral("DsTBTipAtiv")};
    qv::db::DataSource DsTBCtrCust{&TBCtrCust, QStringLiteral("DsTBCtrCust")};
    qv::db::DataSource DsTBVended{&TBVended, QStringLiteral("DsTBVended")};
    qv::db::DataSource DsTBFornec{&TBFornec, QStringLiteral("DsTBFornec")};
    qv::db::DataSource DsTBTransp{&TBTransp, QStringLiteral("DsTBTransp")};
    qv::db::DataSource DsTBCtaCorr{&TBCtaCorr, QStringLiteral("DsTBCtaCorr")};
    qv::db::DataSource DsTBConv{&TBConv, QStringLiteral("DsTBConv")};
    qv::db::DataSource DsTBFPagto{&TBFPagto, QStringLiteral("DsTBFPagto")};
    qv::db::DataSource DsDBTblPreco{&TBTblPreco, QStringLiteral("DsDBTblPreco")};
    qv::db::DataSource DsEmpresa{&CadEmp, QStringLiteral("DsEmpresa")};
    qv::db::DataSource DsConf{&Config, QStringLiteral("DsConf")};
    qv::db::DataSource DsTBEntr{&TBEntr, QStringLiteral("DsTBEntr")};
    qv::db::DataSource DsTBFechEntr{&TBFechEntr, QStringLiteral("DsTBFechEntr")};
    qv::db::DataSource DsTBLig{&TBLig, QStringLiteral("DsTBLig")};
    qv::db::DataSource DsTBBar{&TBBar, QStringLiteral("DsTBBar")};
    qv::db::DataSource DsTbRes{&TBRes, QStringLiteral("DsTbRes")};
    qv::db::DataSource DsTBAcomps{&TBAcomps, QStringLiteral("DsTBAcomps")};
    qv::db::DataSource DsTBAcreDesc{&TBAcreDesc, QStringLiteral("DsTBAcreDesc")};
    qv::db::DataSource DsTBPagPend{&TBPagPend, QStringLiteral("DsTBPagPend")};
    qv::db::DataSource DsTBProd{&TBProd, QStringLiteral("DsTBProd")};
    qv::db::DataSource DsTBCadProd{&TBCadProd, QStringLiteral("DsTBCadProd")};
    qv::db::DataSource DsTBCadProdSitTrib{&TBCadProdSitTrib, QStringLiteral("DsTBCadProdSitTrib")};
    qv::db::DataSource DsTBCadProdForn{&TBCadProdForn, QStringLiteral("DsTBCadProdForn")};
    qv::db::DataSource DsTBComposic{&TBComposic, QStringLiteral("DsTBComposic")};
    qv::db::DataSource DsTBGrntVend{&TBGrntVend, QStringLiteral("DsTBGrntVend")};
    qv::db::DataSource DsTBGrntCompr{&TBGrntCompr, QStringLiteral("DsTBGrntCompr")};
    qv::db::DataSource DsTBStoqProd{&TBStoqProd, QStringLiteral("DsTBStoqProd")};
    qv::db::DataSource DsTBMvToProd{&TBMvToProd, QStringLiteral("DsTBMvToProd")};
    qv::db::DataSource DsDBPrecoTbl{&TBPrecoTbl, QStringLiteral("DsDBPrecoTbl")};
    qv::db::DataSource DsTBUnidMed{&TBUnidMed, QStringLiteral("DsTBUnidMed")};
    qv::db::DataSource DsTBCobr{&TBCobr, QStringLiteral("DsTBCobr")};
    qv::db::DataSource DsTBContCobr{&TBContCobr, QStringLiteral("DsTBContCobr")};
    qv::db::DataSource DsPagto{&TBPagto, QStringLiteral("DsPagto")};
    qv::db::DataSource DsRBCampos{&TBRBCampos, QStringLiteral("DsRBCampos")};
    qv::db::DataSource DsRBRelac{&TBRBRelac, QStringLiteral("DsRBRelac")};
    qv::db::DataSource DsRBTabelas{&TBRBTabelas, QStringLiteral("DsRBTabelas")};
    qv::db::DataSource DsRBPastas{&TBRBPastas, QStringLiteral("DsRBPastas")};
    qv::db::DataSource DsRBItens{&TBRBItens, QStringLiteral("DsRBItens")};
    qv::db::DataSource DsQryApart{&QryApart, QStringLiteral("DsQryApart")};
    qv::db::DataSource DsQryCateg{&QryCateg, QStringLiteral("DsQryCateg")};
    qv::db::DataSource DsQryProd{&QryProd, QStringLiteral("DsQryProd")};
    qv::db::DataSource DsQryRes{&QryRes, QStringLiteral("DsQryRes")};
    qv::db::DataSource DsQryEntr{&QryEntr, QStringLiteral("DsQryEntr")};
    qv::db::DataSource DsQryTBFechEntr{&QryTBFechEntr, QStringLiteral("DsQryTBFechEntr")};
    qv::db::DataSource DsQryMovDia{&QryMovDia, QStringLiteral("DsQryMovDia")};
    qv::db::DataSource DsQryNotCobr{&QryNotCobr, QStringLiteral("DsQryNotCobr")};
    qv::db::DataSource DsQryHosp{&QryHosp, QStringLiteral("DsQryHosp")};
    qv::db::DataSource DsQryListHosp{&QryListHosp, QStringLiteral("DsQryListHosp")};
    qv::db::DataSource DsQryLig{&QryLig, QStringLiteral("DsQryLig")};
    qv::db::DataSource DsQryBar{&QryBar, QStringLiteral("DsQryBar")};
    qv::db::DataSource DsQryAcreDesc{&QryAcreDesc, QStringLiteral("DsQryAcreDesc")};
    qv::db::DataSource DsQryPagPend{&QryPagPend, QStringLiteral("DsQryPagPend")};
    qv::db::DataSource DsQryPagAdiant{&QryPagAdiant, QStringLiteral("DsQryPagAdiant")};
    qv::db::DataSource DsQryHospMP{&QryHospMP, QStringLiteral("DsQryHospMP")};
    qv::db::DataSource DsPgm{&QryPgm, QStringLiteral("DsPgm")};
    qv::db::DataSource DsTBRecep{&MQryTBRecep, QStringLiteral("DsTBRecep")};
    qv::db::DataSource DSMDateTime{&MDateTime, QStringLiteral("DSMDateTime")};
    qv::db::DataSource DsMQryApart{&MQryApart, QStringLiteral("DsMQryApart")};
    qv::db::DataSource DsEtiq{&Etiq, QStringLiteral("DsEtiq")};
    qv::db::DataSource DsRegMap{&RegMap, QStringLiteral("DsRegMap")};
    qv::db::DataSource DSMMultEntr{&MMultEntr, QStringLiteral("DSMMultEntr")};

    // Every dataset above, by name (scratch, network and in-memory ones are not refreshed).
    qv::db::DatasetRegistry Datasets;

    // ---- fields
    QString ArqABS;          // full path of the database file named on IBD
    QStringList FieldsList;  // column names of the last ProcessaFieldsList
    QString SQLText;         // SQL text built in steps
    bool WinOpen = false;    // the main window existed when WinDisable last ran
    bool CtrlUserActive = false;
    // A fill of the last opening's upgrade (expected exits, product or guest twins) could not
    // finish (the file held by another program past the wait): the version stays as it was, so
    // that the next start runs the fills again.
    bool PreenchimentosPendentes = false;
    int ValorVariavel = 0;
    QString Codigo;
    QString BOLCODENTRADA, BOLCODRESERVA;
    bool InsereRegPag = false;
    // The menu's import writes or removes rows through the tables' rules: a line goes to the stay
    // its row names, not to the room chosen on the board.
    bool Importando = false;

    // The start-up configuration (TComponentes.InicialConfig), run after a repair.
    std::function<void()> InicialConfigHook;
    // Run at the end of every opening of the database (ConfigDB), once its schema is in place.
    std::function<void()> AfterConfigDBHook;

    // ---- creation and the database file
    void DataModuleCreate();   // DefineNomeBanco, then ConfigDB
    void DataModuleDestroy();  // closes IBD
    void DefineNomeBanco();
    // Locates the file through the station INI and Config/DBPath and opens it. A file is made only
    // where nothing names one (no station INI, no Config/DBPath: the data folder's) or where a
    // person chose to make it (allowNewFile); a named file that cannot be reached is told, with
    // the choice of trying again, choosing another file or naming a new one, and nothing is made
    // or written meanwhile. A new file is made whole under a working name and then takes its
    // name. On return IBD is connected, or it is not and the caller stops; a file another
    // workstation holds in a long write raises the lock error (ConfigDB waits and tries again).
    // The key is the setting Config/DBKey (default: the password kept in CryptMSG); a value
    // of the form x'<64 hex digits>' is used as the raw key.
    void AbreBancoDados();
    // The database key: the setting Config/DBKey, else the password kept in CryptMSG; the form
    // x'<64 hex digits>' is a raw key. Also used by the backup, which opens its own connection.
    // The key is made straight into its secret; the copies made on the way are wiped.
    static void ReadDatabaseKey(qv::db::Secret& key, bool& raw);
    // Derives, meanwhile, the key of the file the station file names, for the opening to come
    // (none when it names none or the key is raw).
    static std::unique_ptr<qv::db::KeyPrefetch> PreparaChave();
    // A person chose to make a new database file at `path` (the choice of a file that does not
    // exist, confirmed): the next opening of that path may make it.
    void allowNewFile(const QString& path);
    // The options that open the database file with that key, without the in-memory schema.
    struct KeyedOptions : qv::db::OpenOptions {
        KeyedOptions();
        KeyedOptions(const KeyedOptions&) = delete;
        KeyedOptions& operator=(const KeyedOptions&) = delete;
    };

    // ---- schema
    // The action; runs ConfigDBExecute. When another workstation holds the file in a long write,
    // the user is told the database is busy and the opening is tried again (by itself after a
    // few seconds, or at once), until it goes through or the user gives up (IBD then stays
    // closed).
    void ConfigDB();
    // Opens the file, creates the tables of a new file or upgrades an older one, removes stale
    // workstations and recreates the in-memory tables (also after an error, which is then
    // raised again).
    void ConfigDBExecute();

    // ---- SQL helpers
    // Runs (exec) or opens one SQL text on a query while IBD is connected. Raises nothing:
    // every failure is logged with its SQLite code and false is returned; a damaged file
    // queues the repair. Values go in as bound parameters.
    bool ProcessaSQL(qv::db::Query& query, const QString& sql, bool exec,
                     const QVariantList& params = {});
    bool ProcessaSQL(qv::db::Query& query, const QString& sql, bool exec,
                     const QVariantMap& params);
    // Runs a read of raw statements (read) the way ProcessaSQL runs its statement: a failure
    // is logged with its SQLite code (sql names the statement) and false is returned; a damaged
    // file queues the repair.
    bool ProcessaLeitura(const QString& sql, const std::function<void()>& read);
    // The column names of the result of sql into FieldsList (raises on errors).
    void ProcessaFieldsList(qv::db::Query& query, const QString& sql);
    static QString RetZero(const QString& text, int width);
    // The next code of a register: one above the highest all-digit code of column campo and
    // above every number the column gave out before (its counter, data/Numbering.h), 64-bit,
    // left-padded with "0" to the column's declared width. Nothing is written: a code that is
    // saved is taken with takeCode. Raises when the column is unknown or the code cannot grow.
    QString Maximo(const QString& campo, const QString& tabela);
    // The same on any connection (a worker's own).
    static QString Maximo(qv::db::Connection& c, const QString& campo, const QString& tabela);
    // The code Maximo gives, taken: the column's counter moves to it in the caller's transaction
    // (call it inside the transaction that writes the row), so it is never given again.
    static QString takeCode(qv::db::Connection& c, const QString& campo, const QString& tabela);
    // A code written into the column by other means (the twin of another register's code) is
    // recorded as given, in the caller's transaction; a code not made of digits is ignored.
    static void keepCode(qv::db::Connection& c, const QString& campo, const QString& tabela,
                         const QString& codigo);
    // The one cascade delete (the schema declares no foreign keys). NomeTabela names the kind of
    // deletion, CampoCodigo the column compared with ResultCodigo; ModeCancel takes open stays
    // too (else only closed ones). Runs in one transaction (a savepoint inside an open one);
    // raises qv::db::DbError on a failing statement, and everything it did is undone. A stay's
    // lines that also carry a reservation code are copies of the reservation's and go with it;
    // the guest and room cascades clear what points at each reservation they delete.
    // Accepted pairs: ENTRAHOSPEDE with ENT_CODENTRADA, ENT_CODHOSPEDE or ENT_CODAPARTAMENTO;
    // RESERVAS/RES_CODRESERVA; APARTAMENTO/APA_CODCATEGORIA; COBRANCAS/BOL_CODCLIENTE;
    // PAGAMENTOS/CodCli; BAR/BAR_CODPRODUTO; ESTQPROD/PRODUTO; MVTOPROD/PRODUTO.
    void ExcluirFechRelacSQL(const QString& NomeTabela, const QString& CampoCodigo, bool ModeCancel,
                             const QString& ResultCodigo);
    // The cancel cascade of one stay short of the stay's own row, for a delete of that row through
    // a dataset: consumption, calls and billing records of its own go, its companions and lines
    // lose the link (copies of a reservation's lines go), its reservation is available again, and
    // the orphans go. One transaction (a savepoint inside an open one); raises on a failure.
    void removeStayDependents(const QString& stay);
    // Deletes the companions, surcharge/discount lines and pending/advance lines linked to neither
    // a stay nor a reservation.
    void removeOrphanLinks();
    // (value / base - 1) x 100; 0 for a zero base.
    static double RetPercentual(double base, double value);
    // Closes and reopens a dataset; for QryTBRecep also refills mem.OCUPADO and mem.RESERVADO
    // with the notices off meanwhile, and closes the query again at the end.
    void FechaAbre(qv::db::Dataset& dataset);
    void WinDisable();  // the action; runs WinDisableExecute
    // Records in WinOpen whether the main window exists, disables the board's data source and,
    // with window, the main window, and closes QryTBRecep. The board's rebuild leaves the main
    // window on: it lets through no input (its progress excludes the user's input events), and
    // disabling a window of many tiles, which repaints every one of them, costs more than the
    // whole rebuild.
    void WinDisableExecute(bool window = true);
    // The progress of a loop over records (recNo -1: finished) in the shared progress dialog.
    void ProcessDataSet(qv::db::Dataset* dataset, int recNo, bool defaultText, int count);

    // ---- texts longer than their columns
    // The label of a column for messages: one set on a field of the data module over that table,
    // else the one a record window shows (untranslated); empty when there is none, and a message
    // then names no field (never the column itself).
    QString RotuloCampo(const QString& tabela, const QString& campo);
    // Tells the user that a text was shortened: "rotulo" is the field's label (may be empty),
    // "largura" the characters kept, "destino" the register it went into when it is not the
    // record being edited (the twin copy). While a transaction is open the notice waits for its
    // end (MostraTextosEncurtados), so that no lock is held over a dialog.
    void AvisaTextoEncurtado(const QString& rotulo, int largura, const QString& destino = {});
    // Control characters were taken out of a text typed or copied into the field.
    void AvisaControlesRemovidos(const QString& rotulo);
    void MostraTextosEncurtados();

    // ---- repair
    // Repair events of IBD, forwarded to the operations form.
    void IBDBeforeRepair();
    void IBDRepairProgress(int percent, bool& continueRepair);
    void IBDAfterRepair();
    // Queues the repair to run from the event loop (never inside the SQL call that met the
    // damage). Only a damaged file (ErrorKind::Corrupt) leads here.
    void QueueRepair();
    bool RepairQueued() const { return m_repairQueued; }
    // Rebuilds the file into a new keyed file (whole, or table by table when that fails), keeps
    // the damaged file as ".bak", swaps them and runs ConfigDB and the start-up configuration.
    // A file that cannot be read with the key is left untouched. Refused, with a message and the
    // file untouched, while another workstation is counted in REDEUSERS: it would go on working
    // in the file put aside. True on success.
    bool RepairDatabase();
    // The other workstations counted in REDEUSERS of the file (0 when it cannot be read).
    int OutrasEstacoes(const QString& path);
    // No other program holds the open file's lock (taken exclusively for a moment, then shared
    // again). True also when no file is open.
    bool SozinhoNoArquivo();

private:
    void ProvaGravacao();  // after the open: a file or folder that cannot be written is told
    // The workstations' lock of the file, taken before the file is opened or made; without it
    // the file is not opened and the user is told why (another program holds it alone while it
    // restores, repairs or moves it, or no lock file can be made beside it).
    bool TomaTravaBanco(const QString& path);
    QString avisoPastaSemGravacao() const;
    // The working files a killed restore, repair, move or creation left beside the file.
    void RemoveSobras(const QString& path);
    // Makes a new database file at `path` (its tables in place): false, with the user told why,
    // when it cannot be made.
    bool CriaArquivoNovo(const QString& path);
    // The database is busy with another workstation's write: told, with a countdown that tries
    // again. True: try again.
    bool EsperaBancoOcupado();
    void configureKey();
    void runCreationAndUpgrade(const QStringList& snapshot, bool newFile);
    // Adds the indexes of quarvel::schema::indexDefs() and of the registers' numbered keys the
    // file lacks.
    void CriaIndices();
    // Adds the counters of the numbered columns to a file without them (empty: a file without
    // counters numbers on from its highest codes).
    void CriaNumeracao();
    void CriaMudancas();
    void CriaVerificacao();
    // Tables and columns of older shapes brought to today's, with their data.
    void MoveOlderSchemaShapes();
    // Before an older file is upgraded: this workstation alone on it, a backup taken. Otherwise
    // the user is told and the database closed.
    bool PreparaAtualizacao();
    void CriaUnidMed();
    void CriaUCTabUsersLogged();
    void AdicionaBCIndex();
    // PAGAMENTOS.NossoNumero: each instalment's own number; a record's first row takes the
    // record's.
    void AdicionaNossoNumeroPagamentos();
    // PAGAMENTOS.ValorMJ, ValorDes, ValorAbat: what the bank's return reported for the instalment
    // (interest, discount, abatimento); its record's are their sums.
    void AdicionaValoresRetornoPagamentos();
    // False when a twin could not be written now (the file busy): the next start writes it.
    bool ReconciliaHospedesClientes();
    void LimpaRedeUsers();
    void CriaTabelasMemoria();
    void RefillMemoria();
    // What the in-memory copies rest on, as the last refill found it: the connection, the change
    // counts of their tables (when the file keeps them), the rows the copies held, the file's
    // version and this connection's writes after the copy, and the minute reservations were kept
    // for.
    struct CopiaMemoria {
        const void* conexao = nullptr;
        bool contados = false;
        qint64 estadias = -1, reservas = -1;
        qint64 linhasEstadias = -1, linhasReservas = -1;
        QVariant versao;
        qint64 mudancas = -1;
        QString minuto;
    } m_copiaMemoria;
    void runQueuedRepair();
    // The damaged file rebuilt into `target`; true when its schema holds the table VERSAO.
    bool rebuildInto(const QString& source, const QString& target);
    void declareMemFields();
    void setDesignSql();
    void registerDatasets();
    QObject* asQObject();

    QStringList m_encurtados;  // notices of shortened texts waiting for the transaction's end
    qv::db::Secret m_key;      // shared with IBD's
    bool m_rawKey = false;
    bool m_repairQueued = false;
    bool m_repairing = false;
    QString m_novoPermitido;       // a new file a person chose to make (allowNewFile)
    bool m_arquivoCriado = false;  // the opening made the file, its tables in place
    int m_busy = 0;                // inside ConfigDB or a progress step: a queued repair waits
};
