// Register actions of the operations form and the lookup buttons that open their windows.
#include "windows/registers/CompRegisters.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "data/CompData.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlDatasets.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/models/DbGrid.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/DbImage.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "data/CompErrors.h"
#include "data/DMData.h"
#include "data/registers/DMRegisters.h"
#include "ui/CompUi.h"
#include "ui/OperationGate.h"
#include "utilities/CompUtilities.h"
#include "windows/records/CompRecords.h"

using qv::ui::u8;

namespace {

// Runs a command the way the program's commands run: an error no rule caught reaches the global
// error handler (a message), an abort stays silent.
void comando(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        qv::part<CompErrors>().ApplicationEventsException(nullptr, e);
    }
}

QString acesso(const QString& item, const QString& menu) {
    return QStringLiteral("Acessou o ítem \"") + item + QStringLiteral("\" no menu \"") + menu +
           QStringLiteral("\" o usuário: ");
}

// Opens datasets for the length of a window and closes them afterwards, in reverse order.
class Abertos {
public:
    explicit Abertos(std::initializer_list<qv::db::Dataset*> list) {
        for (qv::db::Dataset* ds : list) {
            ds->open();
            m_list.prepend(ds);
        }
    }
    ~Abertos() {
        for (qv::db::Dataset* ds : m_list) {
            try {
                ds->close();
            } catch (...) {
            }
        }
    }
    Abertos(const Abertos&) = delete;
    Abertos& operator=(const Abertos&) = delete;

private:
    QList<qv::db::Dataset*> m_list;
};

// The register actions of the auxiliary registers.
struct Cadastro {
    const char* action;    // "GrupoProdutos" (handler GrupoProdutosExecute)
    const char* menuItem;  // the main-menu item holding the right
    const char* item;      // item and menu of the access line
    const char* menu;
    QList<const char*> datasets;  // opened in this order, closed in reverse
    const char* window;           // record window, or the lookup of payment methods
    bool lookup;
};

const QList<Cadastro>& cadastros() {
    static const QList<Cadastro> l = {
        {"GrupoProdutos",
         "N1GruposdeProdutos1",
         "Grupo de Produtos",
         "Cadastros/Genéricos",
         {"TBGrpProd"},
         "EditGrpProdReg",
         false},
        {"PracaCliente",
         "N2PraasdeClientes1",
         "Praças de Clientes",
         "Cadastros/Genéricos",
         {"TBPraca"},
         "EditPracaReg",
         false},
        {"CodFisc",
         "N3CdigosFiscais1",
         "Códigos Fiscais",
         "Cadastros/Genéricos",
         {"TBCFOP"},
         "EditCFOPReg",
         false},
        {"SitTrib",
         "N4SituaoTributria1",
         "Situação Tributária",
         "Cadastros/Genéricos",
         {"TBSitTrib"},
         "EditSitTribReg",
         false},
        {"FormaPagto",
         "N5FormadePagamento1",
         "Formas de Pagamento",
         "Cadastros/Genéricos",
         {"TBFPagto", "TBPrazo"},
         "BuscFormPagto",
         true},
        {"CadHist",
         "N6Histricos1",
         "Históricos",
         "Cadastros/Genéricos",
         {"TBHist"},
         "EditHistReg",
         false},
        {"CadObs",
         "N7Observaes1",
         "Observações",
         "Cadastros/Genéricos",
         {"TBObs"},
         "EditObsReg",
         false},
        {"CadBanc",
         "N8Bancos1",
         "Bancos",
         "Cadastros/Genéricos",
         {"TBBancos"},
         "EditBancosReg",
         false},
        {"CadOpBanc",
         "N9OperaesBancos1",
         "Operações/Bancos",
         "Cadastros/Genéricos",
         {"TBOpBanc"},
         "EditOpBancReg",
         false},
        {"CadTipMoed",
         "aTipodeMoedas1",
         "Tipos de Moedas",
         "Cadastros/Genéricos",
         {"TBTipMoed"},
         "EditTipMoedReg",
         false},
        {"CadPlanCont",
         "bPlanodeContas1",
         "Plano de Contas",
         "Cadastros/Genéricos",
         {"TBPlanCont"},
         "EditPlanContReg",
         false},
        {"CadTipAtiv",
         "cTiposdeAtividades1",
         "Tipos de Atividades",
         "Cadastros/Genéricos",
         {"TBTipAtiv"},
         "EditTipAtivReg",
         false},
        {"CadCtrCust",
         "dCentrosdeCusto1",
         "Centros de Custo",
         "Cadastros/Genéricos",
         {"TBCtrCust"},
         "EditCtrCustReg",
         false},
        {"CadVended",
         "N5Vendedores1",
         "Vendedores",
         "Cadastros",
         {"TBVended"},
         "EditRegVended",
         false},
        {"CadFornec",
         "N3Fornecedores1",
         "Fornecedores",
         "Cadastros",
         {"TBFornec"},
         "EditRegFornec",
         false},
        {"CadTransp",
         "N6Transportadores1",
         "Transportadores",
         "Cadastros",
         {"TBTransp"},
         "EditRegTransp",
         false},
        {"CadCtaCorr",
         "N7ContasCorrentes1",
         "Contas Correntes",
         "Cadastros",
         {"TBBancos", "TBCtaCorr"},
         "EditRegCtaCorr",
         false},
        {"CadConv", "N9Convnios1", "Convênios", "Cadastros", {"TBConv"}, "EditConvReg", false},
    };
    return l;
}

// The right of a register's main-menu item, for the buttons that open its record window.
bool direito(const char* menuItem) {
    if (qv::part<qv::ui::OperationGate>().MenuItemEnabled(u8(menuItem))) return true;
    qv::part<qv::ui::OperationGate>().UserNotAut();
    return false;
}

void refazPainel() {
    qv::part<DMData>().FechaAbre(qv::part<DMData>().QryTBRecep);
}

// The postal-code edits: the edit's number, its dataset and the fields it fills.
struct PostalEdit {
    int n;
    const char* dataset;
    const char* uf;
    const char* cidade;
    const char* bairro;
    const char* rua;
};
const PostalEdit kPostal[] = {
    {3, "CadEmp", "EMP_ESTADO", "EMP_CIDADE", "EMP_BAIRRO", "EMP_ENDERECO"},
    {4, "TBHosp", "HOS_ESTADO", "HOS_CIDADE", "HOS_BAIRRO", "HOS_ENDERECO"},
    {5, "TBHosp", "HOS_ESTADOEMPR", "HOS_CIDADEEMPR", "HOS_BAIRROEMPR", "HOS_ENDERECOEMPR"},
    {6, "TBCli", "UF", "CIDADE", "BAIRRO", "ENDERECO"},
    {7, "TBCli", "UF_EMPR", "CIDA_EMPR", "BAIRRO_EMPR", "END_EMPR"},
    {8, "TBCli", "COBR_UF", "COBR_CIDAD", "COBR_BAIRR", "COBR_ENDER"},
    {9, "TBFornec", "UF", "CIDADE", "BAIRRO", "ENDERECO"},
    {10, "TBVended", "UF", "CIDADE", "BAIRRO", "ENDERECO"},
    {11, "TBTransp", "UF", "CIDADE", "BAIRRO", "ENDERECO"},
    {12, "TBCobr", "EstadoSacado", "CidadeSacado", "BairroSacado", "EnderecoSacado"},
    {13, "TBContCobr", "UFCedente", "CidadeCedente", "BairroCedente", "EnderecoCedente"},
};

}  // namespace

// ------------------------------------------------------------------------------------------
// auxiliary registers

bool CompRegisters::ExecutaCadastro(const QString& action) {
    const Cadastro* c = nullptr;
    for (const Cadastro& k : cadastros())
        if (u8(k.action) == action) c = &k;
    if (!c) return false;
    comando([c] {
        if (!qv::part<qv::ui::OperationGate>().PassaGate(u8(c->menuItem), acesso(u8(c->item), u8(c->menu)))) return;
        DMData& dm = qv::part<DMData>();
        QList<qv::db::Dataset*> list;
        for (const char* name : c->datasets) list << dm.Datasets.find(u8(name));
        // Opened in order, closed in reverse (the banks of the bank accounts too).
        struct Close {
            QList<qv::db::Dataset*> l;
            ~Close() {
                for (auto it = l.crbegin(); it != l.crend(); ++it) {
                    try {
                        (*it)->close();
                    } catch (...) {
                    }
                }
            }
        } close;
        for (qv::db::Dataset* ds : list) {
            ds->open();
            close.l << ds;
        }
        if (c->lookup)
            qv::part<CompRecords>().ExecuteLookup(u8(c->window));
        else
            qv::part<CompRecords>().ExecuteRecordView(u8(c->window));
    });
    return true;
}

void CompRegisters::GrupoProdutosExecute() {
    ExecutaCadastro(QStringLiteral("GrupoProdutos"));
}
void CompRegisters::PracaClienteExecute() {
    ExecutaCadastro(QStringLiteral("PracaCliente"));
}
void CompRegisters::CodFiscExecute() {
    ExecutaCadastro(QStringLiteral("CodFisc"));
}
void CompRegisters::SitTribExecute() {
    ExecutaCadastro(QStringLiteral("SitTrib"));
}
void CompRegisters::FormaPagtoExecute() {
    ExecutaCadastro(QStringLiteral("FormaPagto"));
}
void CompRegisters::CadHistExecute() {
    ExecutaCadastro(QStringLiteral("CadHist"));
}
void CompRegisters::CadObsExecute() {
    ExecutaCadastro(QStringLiteral("CadObs"));
}
void CompRegisters::CadBancExecute() {
    ExecutaCadastro(QStringLiteral("CadBanc"));
}
void CompRegisters::CadOpBancExecute() {
    ExecutaCadastro(QStringLiteral("CadOpBanc"));
}
void CompRegisters::CadTipMoedExecute() {
    ExecutaCadastro(QStringLiteral("CadTipMoed"));
}
void CompRegisters::CadPlanContExecute() {
    ExecutaCadastro(QStringLiteral("CadPlanCont"));
}
void CompRegisters::CadTipAtivExecute() {
    ExecutaCadastro(QStringLiteral("CadTipAtiv"));
}
void CompRegisters::CadCtrCustExecute() {
    ExecutaCadastro(QStringLiteral("CadCtrCust"));
}
void CompRegisters::CadVendedExecute() {
    ExecutaCadastro(QStringLiteral("CadVended"));
}
void CompRegisters::CadFornecExecute() {
    ExecutaCadastro(QStringLiteral("CadFornec"));
}
void CompRegisters::CadTranspExecute() {
    ExecutaCadastro(QStringLiteral("CadTransp"));
}
void CompRegisters::CadCtaCorrExecute() {
    ExecutaCadastro(QStringLiteral("CadCtaCorr"));
}
void CompRegisters::CadConvExecute() {
    ExecutaCadastro(QStringLiteral("CadConv"));
}

void CompRegisters::BuscFormPagtoUserButton1Click() {
    comando([this] {
        if (!direito("N5FormadePagamento1")) return;
        if (!qv::part<CompUi>().GroupBoxDialog(
                {.key = QStringLiteral("CadFormPagtoOPC"), .slot = 1, .initialIndex = 0}))
            return;
        DMData& dm = qv::part<DMData>();
        if (qv::part<CompUi>().GBDItem1 == 0) {
            qv::part<CompRecords>().ExecuteRecordView(QStringLiteral("EditFormPagtoReg"));
            return;
        }
        if (!dm.TBFPagto.active() || dm.TBFPagto.isEmpty()) {
            qv::part<CompUi>().MsgNotList();
            return;
        }
        // Only the terms of the highlighted method; the terms table is left open or closed as
        // found.
        const bool wasOpen = dm.TBPrazo.active();
        dm.TBPrazo.setFilter(
            QStringLiteral("FPAGTO = ") +
            qv::db::quoteLiteral(dm.TBFPagto.field(QStringLiteral("CODIGO")).asString()));
        dm.TBPrazo.setFiltered(true);
        if (!wasOpen) dm.TBPrazo.open();
        struct Restore {
            bool wasOpen;
            ~Restore() {
                if (!wasOpen) qv::part<DMData>().TBPrazo.close();
            }
        } restore{wasOpen};
        qv::part<CompRecords>().ExecuteLookup(QStringLiteral("BuscPrazo"));
    });
}

void CompRegisters::BuscPrazoUserButton1Click() {
    if (!direito("N5FormadePagamento1")) return;
    qv::part<CompRecords>().ExecuteRecordView(QStringLiteral("EditPrazoReg"));
}

void CompRegisters::BuscPrazoUserButton2Click() {
    qv::part<CompUi>().ExecutaAcao(QStringLiteral("BotaoGrid"));
}

void CompRegisters::LookupComboTipAtiv1UserButton1Click() {
    if (direito("cTiposdeAtividades1"))
        qv::part<CompRecords>().ExecuteRecordView(QStringLiteral("EditTipAtivReg"));
}

void CompRegisters::LookupComboVendedPref1UserButton1Click() {
    if (direito("N5Vendedores1")) qv::part<CompRecords>().ExecuteRecordView(QStringLiteral("EditRegVended"));
}

void CompRegisters::LookupComboPraca1UserButton1Click() {
    if (direito("N2PraasdeClientes1"))
        qv::part<CompRecords>().ExecuteRecordView(QStringLiteral("EditPracaReg"));
}

void CompRegisters::LookupComboBanco1UserButton1Click() {
    if (direito("N8Bancos1")) qv::part<CompRecords>().ExecuteRecordView(QStringLiteral("EditBancosReg"));
}

// ------------------------------------------------------------------------------------------ guests
// and clients

void CompRegisters::HospedesExecute() {
    comando([this] {
        if (!qv::part<qv::ui::OperationGate>().PassaGate(QStringLiteral("Hospede1"),
                            acesso(QStringLiteral("Hóspedes"), QStringLiteral("Cadastros"))))
            return;
        if (!qv::part<CompUi>().GroupBoxDialog(
                {.key = QStringLiteral("CadHospCliOPC"), .slot = 1, .initialIndex = 0}))
            return;
        DMData& dm = qv::part<DMData>();
        qv::db::Table& table = qv::part<CompUi>().GBDItem1 == 0 ? dm.TBHosp : dm.TBCli;
        {
            struct Close {
                qv::db::Table& t;
                ~Close() {
                    try {
                        t.close();
                        t.setFiltered(false);
                        t.setFilter(QString());
                    } catch (...) {
                    }
                }
            } close{table};
            table.open();
            if (qv::part<CompUi>().GBDItem1 == 0)
                RegHospExecute();
            else
                RegHospADVExecute();
        }
        refazPainel();
    });
}

namespace {

// The guest or client window for persons or companies (choice of "TypeCadPeople").
void janelaPessoa(qv::db::Table& table, const QString& keyField, const QString& pessoas,
                  const QString& empresas, const QString& winPessoas, const QString& winEmpresas,
                  std::initializer_list<qv::db::Dataset*> lookups) {
    if (!qv::part<CompUi>().GroupBoxDialog(
            {.key = QStringLiteral("TypeCadPeople"), .slot = 2, .initialIndex = 0}))
        return;
    const bool empresa = qv::part<CompUi>().GBDItem2 != 0;
    const QString current =
        table.active() && !table.isEmpty() ? table.field(keyField).asString() : QString();
    const bool wasOpen = table.active();
    table.setFilter(empresa ? empresas : pessoas);
    table.setFiltered(true);
    if (!wasOpen) table.open();
    if (!current.isEmpty()) table.locate(keyField, current);
    Abertos abertos(lookups);
    qv::part<CompRecords>().ExecuteRecordView(empresa ? winEmpresas : winPessoas);
    if (!wasOpen) table.close();
}

}  // namespace

void CompRegisters::RegHospExecute() {
    comando([] {
        DMData& dm = qv::part<DMData>();
        janelaPessoa(dm.TBHosp, QStringLiteral("HOS_CODHOSPEDE"), DMRegisters::FiltroHospPessoas,
                     DMRegisters::FiltroHospEmpresas, QStringLiteral("EditRegHosp"),
                     QStringLiteral("EditRegHospEmp"), {&dm.TBTipAtiv});
    });
}

void CompRegisters::RegHospADVExecute() {
    comando([] {
        DMData& dm = qv::part<DMData>();
        janelaPessoa(dm.TBCli, QStringLiteral("CODIGO"), DMRegisters::FiltroCliPessoas,
                     DMRegisters::FiltroCliEmpresas, QStringLiteral("EditRegCli"),
                     QStringLiteral("EditRegCliEmp"), {&dm.TBTipAtiv, &dm.TBVended, &dm.TBPraca});
    });
}

void CompRegisters::BuscHospUserButton1Click() {
    if (!direito("Hospede1")) return;
    RegHospExecute();
    qv::part<DMData>().TBHosp.setFiltered(false);
    qv::part<DMData>().TBHosp.setFilter(QString());
}

void CompRegisters::BuscCliUserButton1Click() {
    if (direito("Hospede1")) RegHospADVExecute();
}

// ------------------------------------------------------------------------------------------ rooms,
// categories, packages

void CompRegisters::CategoriasExecute() {
    comando([] {
        if (!qv::part<qv::ui::OperationGate>().PassaGate(
                QStringLiteral("Categoria1"),
                acesso(QStringLiteral("Categorias"), QStringLiteral("Cadastros/Apartamentos"))))
            return;
        {
            Abertos abertos{&qv::part<DMData>().TBCateg};
            qv::part<CompRecords>().ExecuteRecordView(QStringLiteral("EditCategReg"));
        }
        refazPainel();
    });
}

void CompRegisters::ApartamentosExecute() {
    comando([] {
        if (!qv::part<qv::ui::OperationGate>().PassaGate(
                QStringLiteral("Apartamento1"),
                acesso(QStringLiteral("Quartos"), QStringLiteral("Cadastros/Apartamentos"))))
            return;
        DMData& dm = qv::part<DMData>();
        {
            Abertos abertos{&dm.TBCateg, &dm.QryCateg, &dm.TBApart};
            // On the room that is current on the room board.
            if (dm.MQryTBRecep.active() && !dm.MQryTBRecep.isEmpty())
                dm.TBApart.locate(
                    QStringLiteral("APA_CODAPARTAMENTO"),
                    dm.MQryTBRecep.field(QStringLiteral("APA_CODAPARTAMENTO")).asString());
            qv::part<CompRecords>().ExecuteRecordView(QStringLiteral("EditApartReg"));
        }
        refazPainel();
    });
}

void CompRegisters::PacotesExecute() {
    comando([this] {
        qv::ui::OperationGate& comp = qv::part<qv::ui::OperationGate>();
        if (!comp.PassaGate(QStringLiteral("PacotesPrecos"),
                            acesso(QStringLiteral("Pacotes de Preços"),
                                   QStringLiteral("Cadastros/Apartamentos"))))
            return;
        DMData& dm = qv::part<DMData>();
        {
            Abertos abertos{&dm.QryCateg, &dm.TBPacotes};
            CriaJanelaDoubleTable(&dm.DsQryCateg);
        }
        refazPainel();
    });
}

void CompRegisters::BuscCategUserButton1Click() {
    comando([] {
        DMData& dm = qv::part<DMData>();
        if (dm.TBApart.active()) {
            if (!direito("Categoria1")) return;
            const bool categOpen = dm.TBCateg.active();
            if (!categOpen) dm.TBCateg.open();
            if (!dm.QryCateg.isEmpty())
                dm.TBCateg.locate(QStringLiteral("CAT_CODCATEGORIA"),
                                  dm.QryCateg.field(QStringLiteral("CAT_CODCATEGORIA")).asString());
            qv::part<CompRecords>().ExecuteRecordView(QStringLiteral("EditCategReg"));
            dm.FechaAbre(dm.QryCateg);
            if (!dm.TBCateg.isEmpty())
                dm.QryCateg.locate(QStringLiteral("CAT_CODCATEGORIA"),
                                   dm.TBCateg.field(QStringLiteral("CAT_CODCATEGORIA")).asString());
            if (!categOpen) dm.TBCateg.close();
            return;
        }
        // A report's category picker: the packages of the highlighted category.
        if (!dm.QryCateg.active() || dm.QryCateg.isEmpty()) {
            qv::part<CompUi>().MsgNotList();
            return;
        }
        dm.Codigo = dm.QryCateg.field(QStringLiteral("CAT_CODCATEGORIA")).asString();
        dm.TBPacotes.setFilter(DMRegisters::FiltroPacotes(dm.Codigo));
        const bool open = dm.TBPacotes.active();
        if (!open) dm.TBPacotes.open();
        qv::part<CompRecords>().ExecuteLookup(QStringLiteral("BuscPacote"));
        if (!open) dm.TBPacotes.close();
    });
}

void CompRegisters::BuscCategUserButton2Click() {
    qv::part<CompUi>().ExecutaAcao(QStringLiteral("MenuRelatCategOPC"));
}
void CompRegisters::LookupComboCateg1UserButton2Click() {
    qv::part<CompUi>().ExecutaAcao(QStringLiteral("MenuRelatCategOPC"));
}
void CompRegisters::BuscApartUserButton2Click() {
    qv::part<CompUi>().ExecutaAcao(QStringLiteral("MenuRelatApartOPC"));
}

void CompRegisters::BuscApartUserButton1Click() {
    comando([] {
        if (!direito("Apartamento1")) return;
        CompRecords& comp = qv::part<CompRecords>();
        DMData& dm = qv::part<DMData>();
        const bool apartOpen = dm.TBApart.active();
        // The room record's category combos need the categories.
        const bool categOpen = dm.TBCateg.active(), qryCategOpen = dm.QryCateg.active();
        if (!categOpen) dm.TBCateg.open();
        if (!qryCategOpen) dm.QryCateg.open();
        if (!apartOpen) dm.TBApart.open();
        if (dm.QryApart.active() && !dm.QryApart.isEmpty())
            dm.TBApart.locate(QStringLiteral("APA_CODAPARTAMENTO"),
                              dm.QryApart.field(QStringLiteral("APA_CODAPARTAMENTO")).asString());
        comp.ExecuteRecordView(QStringLiteral("EditApartReg"));
        const QString code =
            dm.TBApart.isEmpty()
                ? QString()
                : dm.TBApart.field(QStringLiteral("APA_CODAPARTAMENTO")).asString();
        if (dm.QryApart.active()) {
            dm.FechaAbre(dm.QryApart);
            if (!code.isEmpty()) dm.QryApart.locate(QStringLiteral("APA_CODAPARTAMENTO"), code);
        }
        if (!apartOpen) dm.TBApart.close();
        if (!qryCategOpen) dm.QryCateg.close();
        if (!categOpen) dm.TBCateg.close();
    });
}

void CompRegisters::BuscPacoteUserButton1Click() {
    if (qv::part<qv::ui::OperationGate>().MenuItemEnabled(QStringLiteral("PacotesPrecos")))
        qv::part<CompRecords>().ExecuteRecordView(QStringLiteral("EditRegPacote"));
    else
        qv::part<qv::ui::OperationGate>().UserNotAut();
}

// ------------------------------------------------------------------------------------------
// company record

void CompRegisters::EmpresaExecute() {
    comando([] {
        if (!qv::part<qv::ui::OperationGate>().PassaGate(QStringLiteral("Empresa1"),
                            acesso(QStringLiteral("Empresa"), QStringLiteral("Cadastros"))))
            return;
        Abertos abertos{&qv::part<DMData>().CadEmp};
        qv::part<CompRecords>().ExecuteRecordView(QStringLiteral("EditRegEmp"));
    });
}

void CompRegisters::DBEdit3ButtonClick(QWidget* Sender) {
    if (!Sender || !PegaCEPHook) return;
    for (const PostalEdit& p : kPostal) {
        if (Sender->objectName() != QStringLiteral("DBEdit%1").arg(p.n)) continue;
        qv::db::Dataset* ds = qv::part<DMData>().Datasets.find(u8(p.dataset));
        if (!ds || !ds->active()) return;
        auto* edit = qobject_cast<qv::widgets::DbEdit*>(Sender);
        const QString cep = edit ? edit->text() : QString();
        comando([&] {
            PegaCEPHook(Sender, cep, true, &ds->field(u8(p.uf)), &ds->field(u8(p.cidade)),
                        &ds->field(u8(p.bairro)), &ds->field(u8(p.rua)));
        });
        return;
    }
}

void CompRegisters::DBImageLogoClick() {
    comando([] {
        qv::part<CompUtilities>().FotoClick(&qv::part<DMData>().CadEmp, qv::part<CompRecords>().DBImageLogo(), qv::part<CompUtilities>().AbrirFotoDialog, true);
    });
}

void CompRegisters::DBImageFotoClick() {
    comando([] {
        qv::part<CompUtilities>().FotoClick(&qv::part<DMData>().TBCli, qv::part<CompRecords>().DBImageFoto(), qv::part<CompUtilities>().AbrirFotoDialog, true);
    });
}
