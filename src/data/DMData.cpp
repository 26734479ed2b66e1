#include "data/DMData.h"

#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>

#include "data/CompData.h"
#include "data/CompErrors.h"
#include "data/DatabaseBackup.h"
#include "data/network/Notices.h"
#include "data/schema/Schema.h"
#include "platform/db/DbError.h"
#include "platform/settings/RegIniCtrl.h"
#include "platform/system/Clock.h"
#include "platform/system/Paths.h"
#include "data/network/CompNetwork.h"
#include "ui/CompSettings.h"
#include "ui/CompSystem.h"
#include "ui/CompUi.h"
#include "ui/NamedWindows.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "ui/MainWindowLink.h"

using qv::db::DataType;
using qv::db::DbError;
using qv::db::ErrorKind;
using qv::db::FieldDef;
using qv::ui::lang;

namespace {

const QString kTitulo = QStringLiteral("Quarvel");  // the application title kept in VERSAO.Programa

// The hourglass while a statement runs (GUI thread only).
class WaitCursor {
public:
    WaitCursor() {
        m_on = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
               QThread::currentThread() == QCoreApplication::instance()->thread();
        if (m_on) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor() {
        if (m_on) QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_on = false;
};

struct Busy {
    explicit Busy(int& n) : m_n(n) { ++m_n; }
    ~Busy() { --m_n; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    int& m_n;
};

bool samePath(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

bool isIdentifier(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    return re.match(name).hasMatch();
}

QString quoteIdent(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

bool hasColumn(qv::db::Connection& c, const QString& table, const QString& column) {
    for (const auto& col : c.columns(table))
        if (col.name.compare(column, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The index text CONTACOBR.BCIndex keeps for a bank number (the table of TDM.IndiceBanco).
int indiceBanco(int banco) {
    switch (banco) {
        case 1: return 1;
        case 4: return 13;
        case 21: return 11;
        case 33: return 2;
        case 41: return 10;
        case 70: return 14;
        case 85: return 19;
        case 104: return 3;
        case 237: return 5;
        case 341: return 6;
        case 389: return 7;
        case 399: return 12;
        case 422: return 17;
        case 748: return 8;
        case 756: return 9;
        default: return 0;
    }
}

void logFailure(const QString& where, const std::exception& e, const QString& sql) {
    if (const auto* db = dynamic_cast<const DbError*>(&e))
        qWarning("%s: SQLite error %d (extended %d, %s): %s; statement: %s", qPrintable(where), db->code(),
                 db->extendedCode(), qPrintable(DbError::kindName(db->kind())), qPrintable(db->message()),
                 qPrintable(sql.left(500)));
    else
        qWarning("%s: %s; statement: %s", qPrintable(where), e.what(), qPrintable(sql.left(500)));
}

}  // namespace

// ------------------------------------------------------------------------------------------

DMData::DMData() : Part(this) {
    IBD.setObjectName(CompSystem::DatabaseName);
    DsTBRecep.setEnabled(false);
    DsTBRecep.setAutoEdit(false);
    QryTBRecep.setRequestLive(false);
    setDesignSql();
    declareMemFields();
    registerDatasets();
    // A text that reaches a column longer than it fits is cut and the user is told which field;
    // the in-memory tables cut their display texts on purpose and say nothing.
    for (qv::db::Dataset* ds : Datasets.all()) {
        if (qobject_cast<qv::db::MemTable*>(ds)) continue;
        ds->onTextCut = [this](qv::db::Field& f, const QString&) {
            AvisaTextoEncurtado(RotuloCampo(f.originTable(), f.originColumn()), f.size());
        };
    }
}

// The members close themselves: the datasets go first (without events), then the connection.
DMData::~DMData() { m_key.fill('\0'); }

QObject* DMData::asQObject() { return dynamic_cast<QObject*>(this); }

void DMData::setDesignSql() {
    QryTBRecep.setSql(QStringLiteral(
        "SELECT * FROM APARTAMENTO LEFT OUTER JOIN mem.OCUPADO ON (ENT_CODENTRADA = APA_CODENTRADA), CATEGORIA"
        " WHERE APA_CODCATEGORIA = CAT_CODCATEGORIA ORDER BY APA_SHOWORDER, APA_APARTAMENTO"));
    QryApart.setSql(QStringLiteral(
        "SELECT * FROM APARTAMENTO, CATEGORIA WHERE APA_CODCATEGORIA = CAT_CODCATEGORIA ORDER BY APA_SHOWORDER"));
    QryCateg.setSql(QStringLiteral("SELECT * FROM CATEGORIA"));
    QryProd.setSql(QStringLiteral("SELECT * FROM PRODUTO"));
    QryCadProd.setSql(QStringLiteral("SELECT * FROM ACADPROD"));
    Empresa.setSql(QStringLiteral("SELECT * FROM EMPRESA"));
    QryRes.setSql(QStringLiteral(
        "SELECT * FROM RESERVAS, APARTAMENTO, CATEGORIA, PACOTES, HOSPEDE WHERE PCT_CODPACOTE = RES_CODPACOTE"
        " AND RES_CODHOSPEDE = HOS_CODHOSPEDE AND RES_CODAPARTAMENTO = APA_CODAPARTAMENTO"
        " AND APA_CODCATEGORIA = CAT_CODCATEGORIA ORDER BY RES_CODRESERVA DESC"));
    QryEntr.setSql(QStringLiteral("SELECT (ENT_PAGADIANT * -1) AS PAGADIANT, * FROM ENTRAHOSPEDE, HOSPEDE, APARTAMENTO"));
    QryTBFechEntr.setSql(QStringLiteral(
        "SELECT * FROM ENTRAHOSPEDE, HOSPEDE, APARTAMENTO, CATEGORIA WHERE ENT_CODENTRADA IN"
        " (SELECT ENT_CODENTRADA FROM ENTRAHOSPEDE WHERE ENT_HORASAIDA IS NOT NULL)"
        " AND APA_CODAPARTAMENTO = ENT_CODAPARTAMENTO AND HOS_CODHOSPEDE = ENT_CODHOSPEDE"
        " AND CAT_CODCATEGORIA = APA_CODCATEGORIA ORDER BY ENT_DATASAIDA DESC"));
    QryMovDia.setSql(QStringLiteral("SELECT * FROM ENTRAHOSPEDE, APARTAMENTO, HOSPEDE"));
    QryNotCobr.setSql(QStringLiteral("SELECT * FROM ENTRAHOSPEDE, HOSPEDE, APARTAMENTO"));
    QryHosp.setSql(QStringLiteral("SELECT * FROM HOSPEDE, ENTRAHOSPEDE"));
    QryListHosp.setSql(QStringLiteral("SELECT * FROM HOSPEDE, ENTRAHOSPEDE"));
    QryLig.setSql(QStringLiteral("SELECT * FROM LIGACAO"));
    QryBar.setSql(QStringLiteral("SELECT * FROM BAR, PRODUTO"));
    QryHospMP.setSql(QStringLiteral("SELECT * FROM HOSPEDE ORDER BY HOS_HOSPEDE"));
    QryPgm.setSql(QStringLiteral("SELECT * FROM PAGAMENTOS WHERE Chave IS NULL"));
    ExportHosp.setSql(QStringLiteral("SELECT * FROM HOSPEDE"));
    ExportCateg.setSql(QStringLiteral("SELECT * FROM CATEGORIA"));
    ExportApart.setSql(QStringLiteral("SELECT * FROM APARTAMENTO, CATEGORIA WHERE APA_CODCATEGORIA = CAT_CODCATEGORIA"));
    ExportProd.setSql(QStringLiteral("SELECT * FROM PRODUTO"));
    ExportBar.setSql(QStringLiteral("SELECT * FROM BAR, PRODUTO WHERE BAR_CODPRODUTO = PRO_CODPRODUTO"));
    ExportLig.setSql(QStringLiteral("SELECT * FROM LIGACAO"));
    ExportRes.setSql(QStringLiteral(
        "SELECT * FROM RESERVAS, APARTAMENTO, CATEGORIA, HOSPEDE WHERE RES_CODHOSPEDE = HOS_CODHOSPEDE"
        " AND RES_CODAPARTAMENTO = APA_CODAPARTAMENTO AND APA_CODCATEGORIA = CAT_CODCATEGORIA"
        " ORDER BY RES_DATAENTRADA"));
    ExportEntr.setSql(QStringLiteral(
        "SELECT * FROM ENTRAHOSPEDE, APARTAMENTO, HOSPEDE WHERE ENT_CODAPARTAMENTO = APA_CODAPARTAMENTO"
        " AND ENT_CODHOSPEDE = HOS_CODHOSPEDE"));
    for (qv::db::Query* q : {&ExportHosp, &ExportCateg, &ExportApart, &ExportProd, &ExportBar, &ExportLig, &ExportRes,
                             &ExportEntr})
        q->setRequestLive(false);
    Categoria.setSql(QStringLiteral("SELECT * FROM CATEGORIA WHERE CAT_CODCATEGORIA = '00'"));
    Hospede.setSql(QStringLiteral("SELECT * FROM HOSPEDE WHERE HOS_CODHOSPEDE = '0'"));
    EntraHospede.setSql(QStringLiteral("SELECT * FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = '0'"));
    Produto.setSql(QStringLiteral("SELECT * FROM PRODUTO"));
    CriaDataBase.setSql(quarvel::schema::criaDataBaseSql());
    CriaTBBoletos.setSql(quarvel::schema::criaTBBoletosSql());
    CriaTBContasCobr.setSql(quarvel::schema::criaTBContasCobrSql());
}

void DMData::declareMemFields() {
    auto s = [](const char* n, int size, bool req = false) {
        return FieldDef{QString::fromUtf8(n), DataType::String, size, req};
    };
    auto t = [](const char* n, DataType type, bool req = false) { return FieldDef{QString::fromUtf8(n), type, 0, req}; };

    MQryTBRecep.setFieldDefs({
        s("APA_APARTAMENTO", 30), s("CAT_CATEGORIA", 30), s("APA_SITUACAO", 10), s("HospedeCaption", 30),
        s("CAT_CODCATEGORIA", 6), s("APA_CODAPARTAMENTO", 6), t("APA_MANUTENCAO", DataType::Integer),
        s("APA_CODENTRADA", 6), t("APA_SHOWORDER", DataType::Integer), s("ENT_CODHOSPEDE", 6), s("ENT_CODRESERVA", 6),
        t("ImageDateVisible", DataType::Boolean), t("ImageTimeVisible", DataType::Boolean),
        t("ImageResVisible", DataType::Boolean), t("ImageBlockVisible", DataType::Boolean),
        t("ImageHospVisible", DataType::Boolean), t("ImageHospsVisible", DataType::Boolean), s("ImageHint", 650),
        s("DBCategHint", 650), s("HospedeHint", 650), s("ImageDateHint", 650), s("ImageTimeHint", 650),
        s("ImageBlockHint", 650), s("ImageHospHint", 650), s("ImageHosps.Hint", 650), s("ImageResHint", 650),
        t("ImagePicture", DataType::Integer), t("ImageBlockPicture", DataType::Integer),
    });
    MQryTBRecep.addIndex(QStringLiteral("Ordem"), QStringLiteral("APA_SHOWORDER"));
    MQryTBRecep.setIndexName(QStringLiteral("Ordem"));

    MDateTime.setFieldDefs({t("DataInicial", DataType::Date), t("HoraInicial", DataType::Time),
                            t("DataFinal", DataType::Date), t("HoraFinal", DataType::Time)});

    MQryApart.setFieldDefs({s("APA_CODAPARTAMENTO", 6), s("APA_APARTAMENTO", 30), s("CAT_CATEGORIA", 30),
                            s("CAT_CODCATEGORIA", 6), s("APA_SITUACAO", 10), s("APA_CODCATEGORIA", 6),
                            s("APA_CODENTRADA", 6), t("APA_MANUTENCAO", DataType::Integer)});
    MQryApart.addIndex(QStringLiteral("Nome"), QStringLiteral("APA_APARTAMENTO"));
    MQryApart.addIndex(QStringLiteral("Codigo"), QStringLiteral("APA_CODAPARTAMENTO"));

    Etiq.setFieldDefs({s("Nome", 0), s("Endereco", 0), s("Bairro", 0), s("Cidade", 0), s("Estado", 0), s("CEP", 0)});

    RegMap.setFieldDefs({s("Codigo", 6), t("Coluna", DataType::Integer), t("Tipo", DataType::Integer), s("LNome", 15),
                         t("LEntrada", DataType::DateTime), t("LSaida", DataType::DateTime), s("RNome", 15),
                         t("REntrada", DataType::DateTime), t("RSaida", DataType::DateTime), s("UH", 30)});
    RegMap.defineField(QStringLiteral("Codigo")).setDisplayLabel(QStringLiteral("Código"));
    RegMap.defineField(QStringLiteral("LNome")).setDisplayLabel(QStringLiteral("Nome"));
    RegMap.defineField(QStringLiteral("LEntrada")).setDisplayLabel(QStringLiteral("Entrada"));
    RegMap.defineField(QStringLiteral("LSaida")).setDisplayLabel(QStringLiteral("Saída"));
    RegMap.defineField(QStringLiteral("UH")).setDisplayLabel(QStringLiteral("Unidade Habitacional"));

    MMultEntr.setFieldDefs({
        s("Situacao", 30), t("ENT_DATAENTRADA", DataType::Date, true), t("ENT_HORAENTRADA", DataType::Time, true),
        t("ENT_PREVISAO", DataType::Date, true), t("ENT_HORAPREVISAO", DataType::Time, true), s("TipoDeCalculo", 30),
        t("ENT_TOTALGERAL", DataType::Float, true), t("ENT_TOTALPAGO", DataType::Float, true), s("ENT_CODRESERVA", 6),
        t("ENT_TIPOCALCULO", DataType::Integer), s("ENT_CODFPAGTO", 6, true), s("ENT_CODENTRADA", 6),
        s("ENT_CODAPARTAMENTO", 6, true), s("ENT_CODHOSPEDE", 6, true), t("ENT_CODPACOTE", DataType::Integer, true),
    });
    MMultEntr.addCalcField(QStringLiteral("Selected"), DataType::Boolean);
    MMultEntr.addLookupField(QStringLiteral("Hospede"), DataType::String, 40,
                             {&TBHosp, QStringLiteral("ENT_CODHOSPEDE"), QStringLiteral("HOS_CODHOSPEDE"),
                              QStringLiteral("HOS_HOSPEDE")});
    MMultEntr.addLookupField(QStringLiteral("Apartamento"), DataType::String, 15,
                             {&QryApart, QStringLiteral("ENT_CODAPARTAMENTO"), QStringLiteral("APA_CODAPARTAMENTO"),
                              QStringLiteral("APA_APARTAMENTO")});
    MMultEntr.addLookupField(QStringLiteral("Pacote"), DataType::String, 30,
                             {&TBPacotes, QStringLiteral("ENT_CODPACOTE"), QStringLiteral("PCT_CODPACOTE"),
                              QStringLiteral("PCT_NOME")});
    MMultEntr.addLookupField(QStringLiteral("FormaPagamento"), DataType::String, 30,
                             {&TBFPagto, QStringLiteral("ENT_CODFPAGTO"), QStringLiteral("CODIGO"),
                              QStringLiteral("NOME")});

    TBMExpFiscSysClientes.setFieldDefs({
        s("Nome", 60, true), s("Fantasia", 60), s("Sexo", 1), s("CPF", 14), s("RG", 16), s("ERG", 3), s("UFRG", 2),
        s("CNPJ", 18), s("IE", 15), s("Telefone", 13), s("Celular", 14), s("FAX", 13), s("Email", 60), s("Site", 60),
        s("Endereco", 40), s("Numero", 5), s("Complemento", 30), s("Bairro", 40), s("Cidade", 40), s("Estado", 2),
        s("CEP", 9), s("DataNascimento", 10),
    });
    TBMExpFiscSysProdutos.setFieldDefs({
        s("CodBarras", 13, true), s("TipoProduto", 7, true), s("Nome", 60, true), t("PrecoCusto", DataType::Float, true),
        t("PrecoVenda", DataType::Float, true), s("Unidade", 16, true), s("Ativo", 3, true), s("MovEstoque", 3),
        t("EstoqMin", DataType::Integer), t("QtdEstoq", DataType::Integer), s("Marca", 4), s("Modelo", 3),
        s("CodBalanca", 5), s("Tipo", 25, true), s("NCM", 8, true), s("Origem", 42, true), s("CEST", 7), s("PDV", 3),
        s("CategLojaV", 3, true), s("SubCategLojaV", 3, true), s("NomeLojaV", 60, true),
        t("PrecoDe", DataType::Float, true), t("PrecoPor", DataType::Float, true), t("Altura", DataType::Float, true),
        t("Largura", DataType::Float, true), t("Profundidade", DataType::Float, true), t("Peso", DataType::Float, true),
        s("Descricao", 200), s("Garantia", 8), s("ItensInclusos", 200), s("Especificacoes", 200),
    });
    TBMExpFiscSysServicos.setFieldDefs({s("Codigo", 13, true), s("Nome", 60, true), s("Unidade", 16, true),
                                        t("Valor", DataType::Float, true), s("Ativo", 3, true)});
    TBMExpFiscSysFornecedores.setFieldDefs({
        s("Nome", 60, true), s("Fantasia", 60), s("Sexo", 1), s("CPF", 14), s("RG", 16), s("ERG", 3), s("UFRG", 2),
        s("CNPJ", 18), s("IE", 15), s("Telefone", 13), s("Celular", 14), s("FAX", 13), s("Email", 60), s("Site", 60),
        s("Endereco", 40), s("Numero", 5), s("Complemento", 30), s("Bairro", 40), s("Cidade", 40), s("Estado", 2),
        s("CEP", 9),
    });
}

void DMData::registerDatasets() {
    for (qv::db::Table* t :
         {&TBHosp, &TBCli, &TBApart, &TBCateg, &TBPacotes, &TBGrpProd, &TBPraca, &TBCFOP, &TBSitTrib, &TBPrazo, &TBHist,
          &TBObs, &TBBancos, &TBOpBanc, &TBTipMoed, &TBPlanCont, &TBTipAtiv, &TBCtrCust, &TBVended, &TBFornec,
          &TBTransp, &TBCtaCorr, &TBConv, &TBFPagto, &TBTblPreco, &CadEmp, &Config, &TBEntr, &TBFechEntr, &TBLig,
          &TBBar, &TBRes, &TBAcomps, &TBAcreDesc, &TBPagPend, &TBProd, &TBCadProd, &TBCadProdSitTrib,
          &TBCadProdForn, &TBComposic, &TBGrntVend, &TBGrntCompr, &TBStoqProd, &TBMvToProd, &TBPrecoTbl,
          &TBUnidMed, &TBCobr, &TBContCobr, &TBPagto, &TBRBCampos, &TBRBRelac, &TBRBTabelas, &TBRBPastas,
          &TBRBItens, &CadVers, &TBRecep, &TBRBEntr})
        Datasets.add(t);
    for (qv::db::Query* q : {&QryApart, &QryCateg, &QryProd, &QryCadProd, &Empresa, &QryRes, &QryEntr,
                             &QryTBFechEntr, &QryMovDia, &QryNotCobr, &QryHosp, &QryListHosp, &QryLig, &QryBar,
                             &QryAcreDesc, &QryPagPend, &QryPagAdiant, &QryHospMP, &QryPgm})
        Datasets.add(q);
    // Scratch, network, creation, board and export queries are reopened by their users only.
    for (qv::db::Query* q : {&Qry0, &Qry1, &Qry2, &Qry3, &StrucSQL, &RedeMSG, &RedeUsers, &CriaDataBase,
                             &CriaTBBoletos, &CriaTBContasCobr, &QryTBRecep, &ExportHosp, &ExportCateg, &ExportApart,
                             &ExportProd, &ExportBar, &ExportLig, &ExportRes, &ExportEntr, &Categoria, &Hospede,
                             &EntraHospede, &Produto, &QryRelat})
        Datasets.add(q, false);
    for (qv::db::MemTable* m : {&MQryTBRecep, &TBRecepUp1, &TBRecepUp2, &TBResUp1, &TBResUp2, &TBApartUp, &MDateTime,
                                &MQryApart, &Etiq, &RegMap, &MMultEntr, &TBExport, &TBMExpFiscSysClientes,
                                &TBMExpFiscSysProdutos, &TBMExpFiscSysServicos, &TBMExpFiscSysFornecedores})
        Datasets.add(m, false);
}

// ------------------------------------------------------------------------------------------
// Creation and the database file

void DMData::DataModuleCreate() {
    DefineNomeBanco();
    ConfigDB();
}

void DMData::DataModuleDestroy() { IBD.close(); }

void DMData::DefineNomeBanco() {
    // Every table and query is bound to IBD when it is built; only the name is set here.
    IBD.setObjectName(CompSystem::DatabaseName);
}

void DMData::ReadDatabaseKey(QByteArray& key, bool& raw) {
    QString text = qv::part<CompSettings>().RegIniCtrl.readString(QStringLiteral("Config"), QStringLiteral("DBKey"));
    if (text.isEmpty()) text = qv::part<CompData>().CryptText(CompData::kCryptDBPassword);
    static const QRegularExpression rawForm(QStringLiteral("^x'([0-9A-Fa-f]{64})'$"));
    const auto m = rawForm.match(text);
    raw = m.hasMatch();
    key.fill('\0');
    key = raw ? m.captured(1).toLatin1() : text.toUtf8();
    text.fill(QLatin1Char(' '));
}

void DMData::configureKey() {
    ReadDatabaseKey(m_key, m_rawKey);
    IBD.setKey(m_key, m_rawKey);
}

void DMData::AbreBancoDados() {
    configureKey();
    CompData& comp = qv::part<CompData>();
    CompErrors& errors = qv::part<CompErrors>();
    const QString dataDir = qv::part<CompSystem>().AplicationDataPath();
    const QString iniPath = qv::part<CompSystem>().IniFileBase();

    // An old station INI beside the executable is dropped unless it is the station INI itself.
    const QString oldIni = QDir(qv::sys::Paths::exeDir()).filePath(CompSystem::DatabaseName + QStringLiteral(".Ini"));
    if (QFileInfo(oldIni).isFile() && !samePath(oldIni, iniPath) && !QFile::remove(oldIni))
        qWarning("AbreBancoDados: cannot delete the old station file %s", qPrintable(oldIni));

    qv::settings::RegIniCtrl& reg = qv::part<CompSettings>().RegIniCtrl;
    qv::settings::IniFile ini(iniPath);
    const QString section = QStringLiteral("SERVIDOR");
    if (ini.exists()) {
        ArqABS = ini.readString(section, QStringLiteral("Servidor"));
        if (ini.readString(section, QStringLiteral("ID")).trimmed().isEmpty()) {
            ini.writeString(section, QStringLiteral("ID"), qv::sys::stationId());
            if (!ini.save()) qWarning("AbreBancoDados: %s", qPrintable(ini.errorString()));
        }
    } else {
        if (ArqABS.isEmpty()) {
            const QString dbPath = reg.readString(QStringLiteral("Config"), QStringLiteral("DBPath"));
            if (!dbPath.isEmpty() && QFileInfo(dbPath).isFile()) ArqABS = dbPath;
        }
        if (ArqABS.isEmpty()) ArqABS = dataDir + CompSystem::DatabaseName + QStringLiteral(".ABS");
        ini.writeString(section, QStringLiteral("Servidor"), ArqABS);
        ini.writeString(section, QStringLiteral("ID"), qv::sys::stationId());
        if (!ini.save()) qWarning("AbreBancoDados: %s", qPrintable(ini.errorString()));
        if (!QFileInfo::exists(ArqABS)) {
            // The only place a new database file is made: no station INI yet.
            try {
                IBD.setFileName(ArqABS);
                IBD.open(true);
                IBD.close();
            } catch (const std::exception& e) {
                IBD.close();
                errors.ApplicationEventsException(asQObject(), e);
                return;
            }
        }
    }
    IBD.setFileName(ArqABS);

    if (!QFileInfo(ArqABS).isFile()) {
        const QString msg = lang(QStringLiteral("Atenção, o banco de dados ")) + QLatin1Char('\'') + ArqABS +
                            QLatin1Char('\'') +
                            lang(QStringLiteral(" não esta acessível, por favor, habilite o acesso a este arquivo! "
                                              "Deseja configurar o acesso?"));
        if (MessageDlgTraduz(msg, mtInformation, mbYesNo) == mrYes && comp.SelBDOPCHook) {
            comp.SelBDOPCHook(true);
            IBD.setFileName(ArqABS);
        }
    }
    if (!QFileInfo(ArqABS).isFile()) return;
    // An empty file is a damaged one, never a new hotel: nothing is created or copied over it.
    if (QFileInfo(ArqABS).size() == 0) {
        errors.BancoDanificado(ArqABS, false);
        return;
    }

    if (CompSystem::IsFolderEmpty(dataDir + QStringLiteral("Backups")) &&
        qv::hasPart<qv::data::DatabaseBackup>()) {
        try {
            qv::part<qv::data::DatabaseBackup>().SaveBackUpComAviso(false);
        } catch (const std::exception& e) {
            qWarning("AbreBancoDados: the backup failed: %s", e.what());
        }
    }
    if (reg.readString(QStringLiteral("Config"), QStringLiteral("DBPath")) != ArqABS)
        reg.writeString(QStringLiteral("Config"), QStringLiteral("DBPath"), ArqABS);

    try {
        IBD.open(false);
    } catch (const DbError& e) {
        if (e.kind() == ErrorKind::WrongKey)
            errors.DecryptError();
        else if (e.kind() == ErrorKind::Corrupt || e.kind() == ErrorKind::EmptyFile)
            errors.BancoDanificado(ArqABS, e.kind() == ErrorKind::Corrupt);  // the user decides on the repair
        else
            errors.ApplicationEventsException(asQObject(), e);
        return;
    } catch (const std::exception& e) {
        errors.ApplicationEventsException(asQObject(), e);
        return;
    }
    ProvaGravacao();
}

void DMData::ProvaGravacao() {
    // A write that changes nothing, rolled back: it needs the journal beside the file, so a
    // folder or a file that cannot be written is found now rather than at the first save. (A
    // pragma takes no bound value; the number written is the file's own.)
    QString aviso;
    try {
        qv::db::Connection& c = IBD.connection();
        qv::db::Transaction t(c);
        c.exec(QStringLiteral("PRAGMA user_version = %1").arg(c.scalar(QStringLiteral("PRAGMA user_version")).toLongLong()));
        t.rollback();
        return;
    } catch (const DbError& e) {
        logFailure(QStringLiteral("AbreBancoDados"), e, QStringLiteral("write probe"));
        const QString pasta = QLatin1Char('\'') + QDir::toNativeSeparators(QFileInfo(ArqABS).absolutePath()) + QLatin1Char('\'');
        switch (e.kind()) {
            case ErrorKind::Busy: return;  // another workstation is writing: it can be written
            case ErrorKind::ReadOnly:
            case ErrorKind::DiskFull: aviso = errorMessageFor(e); break;
            default:
                aviso = lang(QStringLiteral("Não é possível gravar na pasta do banco de dados ")) + pasta +
                        lang(QStringLiteral(", o programa precisa criar nela o arquivo de controle das gravações; "
                                          "verifique a permissão de gravação da pasta!"));
                break;
        }
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("AbreBancoDados"), e, QStringLiteral("write probe"));
        return;
    }
    // Nothing can be saved: the database is not used.
    IBD.close();
    MessageDlgTraduz(aviso, mtInformation, mbOKOnly);
}

// ------------------------------------------------------------------------------------------
// Schema

void DMData::ConfigDB() { ConfigDBExecute(); }

void DMData::ConfigDBExecute() {
    Busy busy(m_busy);
    AbreBancoDados();
    if (!IBD.connected()) return;

    std::exception_ptr failure;
    try {
        qv::db::Connection& c = IBD.connection();
        const QStringList snapshot = c.tables();
        if (snapshot.isEmpty()) {
            runCreationAndUpgrade(snapshot, true);
        } else {
            bool upgrade = true;
            if (snapshot.contains(QStringLiteral("VERSAO"), Qt::CaseInsensitive)) {
                ProcessaSQL(Qry0, QStringLiteral("UPDATE VERSAO SET Programa = ? WHERE COALESCE(Programa, '') = ''"),
                            true, {kTitulo});
                ProcessaSQL(Qry0, QStringLiteral("SELECT NumVers FROM VERSAO WHERE COALESCE(NumVers, '') <> ?"), false,
                            {qv::part<CompSystem>().GetVersion()});
                upgrade = Qry0.active() && !Qry0.isEmpty();
                Qry0.close();
            }
            if (upgrade)
                runCreationAndUpgrade(snapshot, false);
            else
                CriaIndices();  // a file of this version made before an index was added
        }
    } catch (...) {
        failure = std::current_exception();
    }
    StrucSQL.close();
    Qry0.close();
    Qry1.close();
    if (IBD.connected()) {
        LimpaRedeUsers();
        CriaTabelasMemoria();
    }
    StrucSQL.close();
    MostraTextosEncurtados();  // what the upgrade's copies had to shorten
    if (failure) std::rethrow_exception(failure);
}

void DMData::runCreationAndUpgrade(const QStringList& snapshot, bool newFile) {
    // One transaction (a savepoint inside an open one): a step that fails raises, and every step
    // before it is taken back with it.
    qv::db::Transaction passos(IBD.connection());
    if (newFile)
        CriaDataBase.execSql();
    else
        MoveOlderSchemaShapes();
    auto missing = [&](const char* table) {
        return !snapshot.contains(QString::fromLatin1(table), Qt::CaseInsensitive);
    };
    if (missing("UCTabUsersLogged")) CriaUCTabUsersLogged();
    if (missing("UNIDMED")) CriaUnidMed();
    AdicionaBCIndex();
    CriaIndices();
    ReconciliaHospedesClientes();
    passos.commit();
}

void DMData::MoveOlderSchemaShapes() {
    // Older schema shapes are moved by a later step.
}

void DMData::CriaUCTabUsersLogged() { IBD.connection().exec(quarvel::schema::ucTabUsersLoggedSql()); }

void DMData::CriaUnidMed() {
    qv::db::Connection& c = IBD.connection();
    c.exec(quarvel::schema::unidMedSql());
    const CompUi& ui = qv::part<CompUi>();
    const QList<QStringList> rows = quarvel::schema::unidMedDefaultRows(ui.LangPadrao == ui.Langpt);
    for (int i = 0; i < rows.size(); ++i) {
        // Only the first unit is translated; the others are Portuguese names.
        const QString descricao = i == 0 ? lang(rows[i].value(0)) : rows[i].value(0);
        c.exec(QStringLiteral("INSERT INTO UNIDMED (DESCRICAO, SIGLA) VALUES (?, ?)"), {descricao, rows[i].value(1)});
    }
}

void DMData::CriaIndices() {
    qv::db::Connection& c = IBD.connection();
    QStringList present;
    {
        qv::db::Statement st(c, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
        while (st.step()) present << st.value(0).toString().toUpper();
    }
    QStringList wanted;
    for (const quarvel::schema::IndexDef& d : quarvel::schema::indexDefs()) {
        if (present.contains(d.name.toUpper())) continue;
        bool complete = true;
        for (const QString& col : d.columns) complete = complete && hasColumn(c, d.table, col);
        if (complete) wanted << d.sql;
    }
    if (wanted.isEmpty()) return;
    // Missing indexes slow the program down but lose nothing: a file that cannot take them now
    // (read-only, busy) opens all the same and gets them at a later start.
    try {
        qv::db::Transaction indices(c);
        for (const QString& sql : wanted) c.exec(sql);
        indices.commit();
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("CriaIndices"), e, QString());
    }
}

void DMData::AdicionaBCIndex() {
    qv::db::Connection& c = IBD.connection();
    if (!c.tableExists(QStringLiteral("CONTACOBR")) || hasColumn(c, QStringLiteral("CONTACOBR"), QStringLiteral("BCIndex")))
        return;
    c.exec(quarvel::schema::bcIndexColumnSql());
    QList<std::pair<QVariant, int>> rows;
    {
        qv::db::Statement st(c, QStringLiteral("SELECT ChaveContaCorrente, Banco FROM CONTACOBR"));
        while (st.step()) rows.append({st.value(0), indiceBanco(st.value(1).toString().trimmed().toInt())});
    }
    for (const auto& [chave, indice] : rows)
        c.exec(QStringLiteral("UPDATE CONTACOBR SET BCIndex = ? WHERE ChaveContaCorrente = ?"), {indice, chave});
}

void DMData::ReconciliaHospedesClientes() {
    qv::db::Connection& c = IBD.connection();
    if (!c.tableExists(QStringLiteral("HOSPEDE")) || !c.tableExists(QStringLiteral("ACADCLIE"))) return;

    // Each missing twin is written by the register's own rules: the row is posted unchanged.
    auto touch = [this](qv::db::Table& table, const QString& keyField, const QString& select) {
        QStringList codes;
        if (ProcessaSQL(Qry0, select, false))
            for (Qry0.first(); !Qry0.eof(); Qry0.next()) codes << Qry0.fields().front()->asString();
        Qry0.close();
        for (int i = 0; i < codes.size(); ++i) {
            try {
                table.close();
                table.setFilter(keyField + QStringLiteral(" = ") + qv::db::quoteLiteral(codes[i]));
                table.setFiltered(true);
                table.open();
                if (!table.isEmpty()) {
                    table.edit();
                    table.post();
                }
            } catch (const qv::db::Abort&) {
                table.cancel();
            } catch (const std::exception& e) {
                logFailure(QStringLiteral("ReconciliaHospedesClientes"), e, codes[i]);
                if (const auto* db = dynamic_cast<const DbError*>(&e); db && db->kind() == ErrorKind::Corrupt)
                    QueueRepair();
                if (table.active()) table.cancel();
            }
            table.close();
            table.setFiltered(false);
            table.setFilter(QString());
            ProcessDataSet(&table, i + 1, true, int(codes.size()));
        }
    };
    touch(TBHosp, QStringLiteral("HOS_CODHOSPEDE"),
          QStringLiteral("SELECT HOS_CODHOSPEDE FROM HOSPEDE WHERE HOS_CODHOSPEDE NOT IN"
                         " (SELECT CODIGO FROM ACADCLIE WHERE CODIGO IS NOT NULL)"));
    touch(TBCli, QStringLiteral("CODIGO"),
          QStringLiteral("SELECT CODIGO FROM ACADCLIE WHERE CODIGO NOT IN"
                         " (SELECT HOS_CODHOSPEDE FROM HOSPEDE WHERE HOS_CODHOSPEDE IS NOT NULL)"));
}

void DMData::LimpaRedeUsers() {
    // Every workstation row not renewed today goes.
    ProcessaSQL(StrucSQL,
                QStringLiteral("DELETE FROM REDEUSERS WHERE ComputerID IS NULL OR LastUpdate IS NULL"
                               " OR substr(LastUpdate, 1, 10) <> ?"),
                true, {qv::sys::Clock::today().toString(Qt::ISODate)});
}

void DMData::CriaTabelasMemoria() {
    try {
        for (const QString& sql : quarvel::schema::memoryTablesSql(IBD.connection())) ProcessaSQL(StrucSQL, sql, true);
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("CriaTabelasMemoria"), e, QString());
    }
    StrucSQL.close();
}

// ------------------------------------------------------------------------------------------
// SQL helpers

bool DMData::ProcessaSQL(qv::db::Query& query, const QString& sql, bool exec, const QVariantList& params) {
    QVariantMap named;
    for (int i = 0; i < params.size(); ++i) named.insert(QString::number(i + 1), params[i]);
    return ProcessaSQL(query, sql, exec, named);
}

bool DMData::ProcessaSQL(qv::db::Query& query, const QString& sql, bool exec, const QVariantMap& params) {
    query.close();
    query.setSql(sql);
    query.clearParams();
    for (auto it = params.cbegin(); it != params.cend(); ++it) query.setParam(it.key(), it.value());
    if (!IBD.connected()) return false;

    WaitCursor cursor;
    bool ok = false;
    try {
        if (exec)
            query.execSql();
        else
            query.open();
        ok = true;
    } catch (const DbError& e) {
        logFailure(QStringLiteral("ProcessaSQL"), e, sql);
        if (e.kind() == ErrorKind::Corrupt) {
            qv::part<CompNetwork>().SetAvisaRede(false);
            QueueRepair();
        }
        static const QRegularExpression redeUsers(QStringLiteral("no such table: (\\w+\\.)?REDEUSERS\\b"),
                                                  QRegularExpression::CaseInsensitiveOption);
        if (redeUsers.match(e.message()).hasMatch()) qv::part<CompNetwork>().SetAvisaRede(false);
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("ProcessaSQL"), e, sql);
    }
    if (exec || !ok) query.close();
    return ok;
}

void DMData::ProcessaFieldsList(qv::db::Query& query, const QString& sql) {
    query.close();
    query.setSql(sql);
    query.clearParams();
    FieldsList = query.columnNames();
}

QString DMData::RetZero(const QString& text, int width) {
    if (text.size() >= width) return text;
    return QString(width - text.size(), QLatin1Char('0')) + text;
}

QString DMData::Maximo(const QString& campo, const QString& tabela) {
    if (!isIdentifier(campo) || !isIdentifier(tabela))
        throw DbError(ErrorKind::FieldNotFound, QStringLiteral("Maximo: invalid name %1.%2").arg(tabela, campo));
    qv::db::Connection& c = IBD.connection();
    int width = -1;
    for (const auto& col : c.columns(tabela))
        if (col.name.compare(campo, Qt::CaseInsensitive) == 0) width = col.width;
    if (width < 0) throw DbError(ErrorKind::FieldNotFound, QStringLiteral("Maximo: no column %1.%2").arg(tabela, campo));

    // Only codes made of digits count; their order is numeric, whatever their width. The first
    // row in that order comes from the partial index on the codes' numeric value where the
    // table has one (the condition is the index's own), without a scan.
    const QString sql = QStringLiteral(
                            "SELECT CAST(%1 AS INTEGER) FROM %2 WHERE %1 IS NOT NULL AND CAST(%1 AS TEXT) <> ''"
                            " AND CAST(%1 AS TEXT) NOT GLOB '*[^0-9]*' ORDER BY CAST(%1 AS INTEGER) DESC LIMIT 1")
                            .arg(quoteIdent(campo), quoteIdent(tabela));
    if (!ProcessaSQL(Qry0, sql, false))
        throw DbError(ErrorKind::Sql, QStringLiteral("Maximo: cannot read the highest code of %1.%2").arg(tabela, campo));
    qint64 next = 1;
    const qv::db::Field* f = Qry0.fields().empty() ? nullptr : Qry0.fields().front();
    if (f && !Qry0.isEmpty() && !f->isNull()) {
        bool ok = false;
        const qint64 highest = f->storageValue().toLongLong(&ok);
        Qry0.close();
        if (!ok || highest == LLONG_MAX)
            throw DbError(ErrorKind::Conversion, QStringLiteral("Maximo: the code of %1.%2 cannot grow").arg(tabela, campo));
        next = highest + 1;
    }
    Qry0.close();
    return RetZero(QString::number(next), width);
}

double DMData::RetPercentual(double base, double value) {
    if (base == 0.0) return 0.0;
    const double r = (value / base - 1.0) * 100.0;
    return std::isfinite(r) ? r : 0.0;
}

void DMData::WinDisable() { WinDisableExecute(); }

void DMData::WinDisableExecute() {
    QWidget* main = qv::ui::mainWindow();
    WinOpen = main != nullptr;
    DsTBRecep.setEnabled(false);
    if (main) main->setEnabled(false);
    QryTBRecep.close();
}

void DMData::RefillMemoria() {
    if (!IBD.connected()) return;
    qv::db::Connection& c = IBD.connection();
    // The columns both sides have, so that a file table with extra columns still copies.
    auto common = [&](const QString& memTable, const QString& fileTable) {
        QStringList fileCols;
        for (const auto& col : c.columns(fileTable)) fileCols << col.name.toUpper();
        QStringList out;
        for (const auto& col : c.columns(memTable, QStringLiteral("mem")))
            if (fileCols.contains(col.name.toUpper())) out << quoteIdent(col.name);
        return out.join(QStringLiteral(", "));
    };
    Qry3.close();
    const QString ocupado = common(QStringLiteral("OCUPADO"), QStringLiteral("ENTRAHOSPEDE"));
    ProcessaSQL(Qry3, QStringLiteral("DELETE FROM mem.OCUPADO"), true);
    if (!ocupado.isEmpty())
        ProcessaSQL(Qry3,
                    QStringLiteral("INSERT INTO mem.OCUPADO (%1) SELECT %1 FROM ENTRAHOSPEDE WHERE ENT_HORASAIDA IS NULL")
                        .arg(ocupado),
                    true);
    Qry3.close();
    // A reservation counts while its end (exit date and expected time, to the minute) is not
    // before now.
    const QString reservado = common(QStringLiteral("RESERVADO"), QStringLiteral("RESERVAS"));
    ProcessaSQL(Qry3, QStringLiteral("DELETE FROM mem.RESERVADO"), true);
    if (!reservado.isEmpty())
        ProcessaSQL(Qry3,
                    QStringLiteral("INSERT INTO mem.RESERVADO (%1) SELECT %1 FROM RESERVAS"
                                   " WHERE substr(RES_DATASAIDA || ' ' || RES_HORAPREVISAO, 1, 16) >= ?"
                                   " AND Ativa = 1 AND Usada = 0")
                        .arg(reservado),
                    true, {qv::sys::Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm"))});
    Qry3.close();
}

void DMData::FechaAbre(qv::db::Dataset& dataset) {
    const bool board = &dataset == &QryTBRecep;
    if (!board) {
        dataset.close();
        dataset.open();
        return;
    }
    CompNetwork& comp = qv::part<CompNetwork>();
    comp.SetAvisaRede(false);
    WinDisableExecute();
    RefillMemoria();
    try {
        QryTBRecep.open();  // its after-open handler copies the rows into MQryTBRecep
    } catch (...) {
        QryTBRecep.close();
        comp.SetAvisaRede(true);
        throw;
    }
    QryTBRecep.close();
    comp.SetAvisaRede(true);
}

void DMData::ProcessDataSet(qv::db::Dataset* dataset, int recNo, bool defaultText, int count) {
    Busy busy(m_busy);
    const bool regLang = dataset && dataset->name() == QLatin1String("RegLang");
    const int percent = count != 0 ? int(std::trunc(double(recNo) / double(count) * 100.0)) : 100;

    if (percent < 100 && recNo >= 0 && !regLang && !DialogProgress::isOpen())
        ShowDialogProgress(false, false, false, false);
    if (!DialogProgress::isOpen()) return;

    DialogProgress::setMax(100);
    DialogProgress::setPosition(std::clamp(percent, 0, 100));
    if (defaultText || dataset == &TBApartUp) DialogProgress::setCaption(lang(QStringLiteral("Carregando Informações...")));
    if (recNo >= 0) {
        const QString line = lang(QStringLiteral("Processando registro Nº: ")) + QString::number(recNo) +
                             lang(QStringLiteral(" de ")) + QString::number(count);
        DialogProgress::setText(line);
        if (regLang && RegLangCaptionHook) RegLangCaptionHook(lang(QStringLiteral("Tradução")) + QStringLiteral(" - ") + line);
    }
    if (dataset == &QryTBFechEntr && !defaultText) {
        DialogProgress::setCaption(lang(QStringLiteral("Excluindo registro Nº: ")) + QString::number(count - recNo) +
                                   lang(QStringLiteral(" de ")) + QString::number(count));
        if (recNo >= 0) DialogProgress::setText(lang(QStringLiteral("Registros restantes: ")) + QString::number(recNo));
    }
    if (regLang && !defaultText && RegLangCaptionHook)
        RegLangCaptionHook(lang(QStringLiteral("Tradução")) + QStringLiteral(" - ") + lang(QStringLiteral("Linha Nº: ")) +
                           QString::number(dataset->recNo()) + lang(QStringLiteral(" de ")) +
                           QString::number(dataset->recordCount()));
    if (qv::ui::MainWindowLink* main = qv::ui::mainWindowLink())
        main->showProgress(std::clamp(percent, 0, 100));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (percent >= 100 || recNo == -1) {
        if (!regLang) EventHandlers::CloseDialogProgress();
        if (qv::ui::MainWindowLink* main = qv::ui::mainWindowLink()) main->showProgress(0);
    }
}

// ------------------------------------------------------------------------------------------
// Texts longer than their columns

QString DMData::RotuloCampo(const QString& tabela, const QString& campo) {
    if (tabela.isEmpty() || campo.isEmpty()) return {};
    for (qv::db::Dataset* ds : Datasets.all()) {
        const auto* t = qobject_cast<const qv::db::Table*>(ds);
        if (!t || t->tableName().compare(tabela, Qt::CaseInsensitive) != 0) continue;
        const qv::db::Field* f = t->findField(campo);
        if (f && f->displayLabel() != f->fieldName()) return f->displayLabel();
    }
    return qv::hasPart<qv::ui::NamedWindows>() ? qv::part<qv::ui::NamedWindows>().RotuloJanela(tabela, campo) : QString();
}

void DMData::AvisaTextoEncurtado(const QString& rotulo, int largura, const QString& destino) {
    const QString n = QString::number(largura);
    QString aviso;
    if (!destino.isEmpty())
        aviso = (rotulo.isEmpty() ? lang(QStringLiteral("Um texto"))
                                  : lang(QStringLiteral("O texto do campo ")) + QLatin1Char('"') + lang(rotulo) + QLatin1Char('"')) +
                lang(QStringLiteral(" foi encurtado para ")) + n + lang(QStringLiteral(" caracteres ao ser copiado para o ")) +
                lang(destino) + QLatin1Char('.');
    else if (rotulo.isEmpty())
        aviso = lang(QStringLiteral("Um texto ultrapassava o tamanho do seu campo e foi encurtado para ")) + n +
                lang(QStringLiteral(" caracteres."));
    else
        aviso = lang(QStringLiteral("O texto do campo ")) + QLatin1Char('"') + lang(rotulo) + QLatin1Char('"') +
                lang(QStringLiteral(" ultrapassava o tamanho do campo e foi encurtado para ")) + n +
                lang(QStringLiteral(" caracteres."));
    if (!m_encurtados.contains(aviso)) m_encurtados << aviso;
    MostraTextosEncurtados();
}

void DMData::MostraTextosEncurtados() {
    if (IBD.inTransaction()) return;  // after the commit or the rollback
    while (!m_encurtados.isEmpty()) MessageDlgTraduz(m_encurtados.takeFirst(), mtInformation, mbOKOnly);
}

// ------------------------------------------------------------------------------------------
// Repair

void DMData::IBDBeforeRepair() { qv::part<CompData>().IBDxBeforeRepair(); }

void DMData::IBDRepairProgress(int percent, bool& continueRepair) {
    Busy busy(m_busy);
    qv::part<CompData>().IBDxRepairProgress(percent, continueRepair);
}

void DMData::IBDAfterRepair() { qv::part<CompData>().IBDxAfterRepair(); }

void DMData::QueueRepair() {
    if (m_repairQueued || m_repairing) return;
    m_repairQueued = true;
    QTimer::singleShot(0, &IBD, [this] { runQueuedRepair(); });
}

void DMData::runQueuedRepair() {
    if (m_busy > 0) {
        // Reached from an event pump inside a database step: wait for the top level.
        QTimer::singleShot(50, &IBD, [this] { runQueuedRepair(); });
        return;
    }
    m_repairQueued = false;
    RepairDatabase();
}

bool DMData::RepairDatabase() {
    if (m_repairing) return false;
    m_repairing = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_repairing};

    const QString path = IBD.fileName().isEmpty() ? ArqABS : IBD.fileName();
    configureKey();
    if (const int outras = OutrasEstacoes(path); outras > 0) {
        MessageDlgTraduz(lang(QStringLiteral("Existe(m) ")) + QString::number(outras) +
                             lang(QStringLiteral(" usuário(s) na rede usando este banco de dados no momento, feche o "
                                               "programa ")) +
                             QLatin1Char('\'') + lang(QStringLiteral("Quarvel")) + QLatin1Char('\'') +
                             lang(QStringLiteral(" em todos os outros computadores da rede para poder reparar o banco "
                                               "de dados!")),
                         mtInformation, mbOKOnly);
        return false;
    }
    qv::part<CompNetwork>().SetAvisaRede(false);
    WinDisableExecute();
    IBD.close();

    IBDBeforeRepair();
    QString error;
    try {
        rebuildInto(path, path + QStringLiteral(".repair"));
        // The original is kept beside the new file.
        QString bak = path + QStringLiteral(".bak");
        if (QFileInfo::exists(bak))
            bak = path + QLatin1Char('.') + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) +
                  QStringLiteral(".bak");
        // The repaired file is read and written by whoever could use the original.
        QFile::setPermissions(path + QStringLiteral(".repair"), QFileInfo(path).permissions());
        if (!QFile::rename(path, bak)) {
            QFile::remove(path + QStringLiteral(".repair"));
            throw DbError(ErrorKind::IO, QStringLiteral("cannot rename %1 to %2").arg(path, bak));
        }
        if (!QFile::rename(path + QStringLiteral(".repair"), path)) {
            QFile::rename(bak, path);
            throw DbError(ErrorKind::IO, QStringLiteral("cannot put the repaired file in place of %1").arg(path));
        }
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    IBDAfterRepair();
    if (!error.isEmpty()) {
        qWarning("RepairDatabase: %s", qPrintable(error));
        MessageDlgTraduz(lang(QStringLiteral("Não foi possível reparar o banco de dados ")) + QLatin1Char('\'') + path +
                             QLatin1Char('\'') + lang(QStringLiteral(", o arquivo foi mantido como estava.")),
                         mtError, mbOKOnly);
        return false;
    }
    ConfigDB();
    if (InicialConfigHook) InicialConfigHook();
    return IBD.connected();
}

int DMData::OutrasEstacoes(const QString& path) {
    const QString station =
        qv::hasPart<CompNetwork>() && !qv::part<CompNetwork>().MaquinaID.isEmpty() ? qv::part<CompNetwork>().MaquinaID : qv::sys::stationId();
    try {
        if (IBD.connected()) return rede::OutrasEstacoes(IBD.connection(), station, qv::sys::Clock::now());
        qv::db::OpenOptions o;
        o.key = m_key;
        o.rawKey = m_rawKey;
        o.attachMemory = false;
        o.readOnly = true;
        auto c = qv::db::Connection::open(path, o);
        return rede::OutrasEstacoes(*c, station, qv::sys::Clock::now());
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("OutrasEstacoes"), e, QStringLiteral("REDEUSERS"));
        return 0;
    }
}

void DMData::rebuildInto(const QString& source, const QString& target) {
    qv::db::OpenOptions o;
    o.key = m_key;
    o.rawKey = m_rawKey;
    o.attachMemory = false;
    // A file the key cannot read (wrong key, not a database) raises here and stays untouched.
    auto src = qv::db::Connection::open(source, o);
    if (QFileInfo::exists(target) && !QFile::remove(target))
        throw DbError(ErrorKind::IO, QStringLiteral("cannot remove %1").arg(target));

    bool continueRepair = true;
    IBDRepairProgress(0, continueRepair);
    auto verified = [&] {
        auto check = qv::db::Connection::open(target, o);
        return check->scalar(QStringLiteral("PRAGMA integrity_check")).toString() == QLatin1String("ok");
    };
    try {
        src->exportTo(target, m_key, m_rawKey);
        if (verified()) {
            IBDRepairProgress(100, continueRepair);
            return;
        }
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("RepairDatabase"), e, QStringLiteral("sqlcipher_export"));
    }
    QFile::remove(target);

    // Table by table: every row that can still be read is copied.
    qv::db::OpenOptions create = o;
    create.create = true;
    auto dst = qv::db::Connection::open(target, create);
    struct Obj {
        QString type, name, sql;
    };
    QList<Obj> objects;
    {
        qv::db::Statement st(*src, QStringLiteral(
                                       "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL"
                                       " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"
                                       " ORDER BY CASE type WHEN 'table' THEN 0 WHEN 'index' THEN 1 ELSE 2 END"));
        while (st.step()) objects.append({st.value(0).toString(), st.value(1).toString(), st.value(2).toString()});
    }
    int tables = 0;
    for (const Obj& ob : objects)
        if (ob.type == QLatin1String("table")) ++tables;
    int done = 0;
    qv::db::Transaction copia(*dst);
    for (const Obj& ob : objects) {
        if (ob.type != QLatin1String("table")) {
            try {
                dst->exec(ob.sql);
            } catch (const std::exception& e) {
                logFailure(QStringLiteral("RepairDatabase"), e, ob.sql);
            }
            continue;
        }
        dst->exec(ob.sql);
        QStringList cols, marks;
        for (const auto& col : src->columns(ob.name)) {
            cols << quoteIdent(col.name);
            marks << QStringLiteral("?");
        }
        const QString select = QStringLiteral("SELECT rowid, %1 FROM %2").arg(cols.join(QLatin1Char(',')), quoteIdent(ob.name));
        qv::db::Statement ins(*dst, QStringLiteral("INSERT OR IGNORE INTO %1 (rowid, %2) VALUES (?, %3)")
                                        .arg(quoteIdent(ob.name), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        auto copyRow = [&](const qv::db::Statement& row) {
            ins.reset();
            for (int k = 0; k <= cols.size(); ++k) ins.bind(k + 1, row.value(k));
            ins.exec();
        };
        qint64 lastRowid = 0;
        bool whole = true;
        try {
            qv::db::Statement rd(*src, select);
            while (rd.step()) {
                lastRowid = rd.value(0).toLongLong();
                copyRow(rd);
            }
        } catch (const std::exception& e) {
            whole = false;
            logFailure(QStringLiteral("RepairDatabase"), e, select);
        }
        if (!whole) {
            // Past the damage: look every later row up by its rowid.
            qint64 maxRowid = lastRowid;
            try {
                maxRowid = src->scalar(QStringLiteral("SELECT max(rowid) FROM %1").arg(quoteIdent(ob.name))).toLongLong();
            } catch (const std::exception&) {
            }
            qv::db::Statement one(*src, select + QStringLiteral(" WHERE rowid = ?"));
            for (qint64 id = lastRowid + 1; id <= maxRowid; ++id) {
                try {
                    one.reset();
                    one.bind(1, id);
                    if (one.step()) copyRow(one);
                } catch (const std::exception&) {
                }
            }
        }
        IBDRepairProgress(int(qint64(++done) * 100 / std::max(tables, 1)), continueRepair);
    }
    try {
        qv::db::Statement seq(*src, QStringLiteral("SELECT name, seq FROM sqlite_sequence"));
        while (seq.step()) {
            dst->exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), {seq.value(0)});
            dst->exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {seq.value(0), seq.value(1)});
        }
    } catch (const std::exception&) {
        // no AUTOINCREMENT table, or its counters are lost: the keys go on from the rows kept
    }
    copia.commit();
    dst.reset();
    src.reset();
    if (!verified()) throw DbError(ErrorKind::Corrupt, QStringLiteral("the rebuilt file does not pass its check"));
}
