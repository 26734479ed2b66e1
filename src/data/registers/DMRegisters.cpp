// Record rules of the registers: transactions, the auxiliary registers and the audit line.
#include "data/registers/DMRegisters.h"

#include "data/CompData.h"
#include "data/TDM.h"
#include "data/registers/RegisterRules.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlDatasets.h"
#include "shell/TComponentes.h"
#include "ui/Traduz.h"

using qv::db::Dataset;
using qv::db::DbError;
using qv::db::ErrorKind;

const QString DMRegisters::FiltroHospPessoas = QStringLiteral("COALESCE(HOS_PESJUR, 0) = 0");
const QString DMRegisters::FiltroHospEmpresas = QStringLiteral("HOS_PESJUR = 1");
const QString DMRegisters::FiltroCliPessoas = QStringLiteral("COALESCE(PESJUR, 0) = 0");
const QString DMRegisters::FiltroCliEmpresas = QStringLiteral("PESJUR = 1");

struct DMRegisters::RegraAberta {
    Dataset* ds = nullptr;
    std::unique_ptr<qv::db::Transaction> t;
};

namespace qv::regras {

QString tr(const QString& text) {
    return Componentes().CadastraLang(text);
}

QString usuario(bool translated) {
    TComponentes& c = Componentes();
    const QString by = QStringLiteral(" pelo usuário: "), nome = QStringLiteral(" nome: ");
    return (translated ? tr(by) : by) + c.UserLogin() + (translated ? tr(nome) : nome) +
           c.UserName();
}

bool auditoria(bool mainWindow) {
    return DM().CtrlUserActive && (!mainWindow || CompData::MainWindow() != nullptr);
}

void log1(const QString& text) {
    Componentes().UserLog(text, 1);
}

qv::db::Connection& conn() {
    return DM().IBD.connection();
}

qint64 conta(const QString& select, const QVariantList& params) {
    return conn()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM (") + select + QLatin1Char(')'), params)
        .toLongLong();
}

QVariant primeiro(const QString& select, const QVariantList& params) {
    return conn().scalar(select, params);
}

void aviso(const QString& msg) {
    MessageDlgTraduz(msg, mtInformation, mbOKOnly);
}

bool pergunta(const QString& msg, int kind) {
    return MessageDlgTraduz(msg, kind, mbYesNo) == mrYes;
}

bool vazio(const qv::db::Field& f) {
    return f.isNull() || f.asString().trimmed().isEmpty();
}

QString proximoCodigo(const QString& campo, const QString& tabela) {
    const QString code = DM().Maximo(campo, tabela);
    int width = 0;
    for (const auto& col : conn().columns(tabela))
        if (col.name.compare(campo, Qt::CaseInsensitive) == 0) width = col.width;
    if (width > 0 && code.size() > width) {
        // The next number no longer fits the key column: nothing is written.
        aviso(tr(QStringLiteral(
            "Não há mais códigos livres neste cadastro; o registro não foi gravado.")));
        qv::db::abort();
    }
    return code;
}

}  // namespace qv::regras

using namespace qv::regras;

namespace {

// The auxiliary registers: one row per member of the family. The handler names are those of
// the data module's events (TBBancosBeforePost, TBBancosAfterPost, TBBancosBeforeDelete, ...).
enum AuxFlag {
    NoNumbering = 1,       // the key is typed by the user
    SaveUntranslated = 2,  // the save line is joined from the Portuguese pieces
    IntegerKey = 4,        // the key is a number (Maximo read as an integer)
    NoDelete = 8,          // no delete rule
    NoSaveLine = 16,       // the save only commits
    NoCode = 32,         // the save line names no code (its sentence ends with " pelo usuário: ")
    CtaCorrDelete = 64,  // bank accounts: the bank code stands where the code stands
    CFOPDelete = 128,   // fiscal codes: the sentence is built around "Código de Operação Fiscal"
    FPagtoRules = 256,  // payment methods: update-data rule and the guard of the delete
};

struct Aux {
    const char* dataset;
    const char* table;
    const char* key;
    const char* beforePost;    // name of the before-post rule (numbering), null for none
    const char* afterPost;     // name of the after-post rule
    const char* beforeDelete;  // name of the before-delete rule, null for none
    const char* save;          // first fixed piece of the save line
    const char* del;           // first fixed piece of the delete line
    const char* description;   // column after the delete sentence
    int flags;
};

const Aux kAux[] = {
    {"TBGrpProd", "ACADGPRD", "CODIGO", "TBGrpProdBeforePost", "TBGrpProdAfterPost",
     "TBGrpProdBeforeDelete",
     "Gravações foram efetuadas no cadastro de \"Grupo de Produtos\" no código de registro: ",
     "Foi excluído o cadastro do \"Grupo de Produtos\": ", "DESCRICAO", 0},
    {"TBPraca", "ACADPRAC", "CODIGO", "TBPracaBeforePost", "TBPracaAfterPost",
     "TBPracaBeforeDelete",
     "Gravações foram efetuadas no cadastro de \"Praças de Clientes\" no código de registro: ",
     "Foi excluído o cadastro da \"Praça de Clientes\": ", "NOME", 0},
    {"TBCFOP", "ACADCFOP", "CODIGO", nullptr, "TBCFOPAfterPost", "TBCFOPBeforeDelete",
     "Gravações foram efetuadas no cadastro de \"Códigos Fiscais\" no código de registro: ",
     nullptr, "DESCRICAO", NoNumbering | CFOPDelete},
    {"TBSitTrib", "ACADSITT", "CODIGO", "TBSitTribBeforePost", "TBSitTribAfterPost",
     "TBSitTribBeforeDelete",
     "Gravações foram efetuadas no cadastro de \"Situação Tributária\" no código de registro: ",
     "Foi excluído o cadastro da \"Situação Tributária\": ", "DESCRICAO", 0},
    {"TBFPagto", "ACADFPGT", "CODIGO", "TBFPagtoBeforePost", "TBFPagtoAfterPost",
     "TBFPagtoBeforeDelete",
     "Gravações foram efetuadas no cadastro de \"Formas de Pagamento\" no código de registro: ",
     "Foi excluído o cadastro da \"Forma de Pagamento\": ", "NOME", FPagtoRules},
    {"TBHist", "ACADHIST", "CODIGO", "TBHistBeforePost", "TBHistAfterPost", "TBHistBeforeDelete",
     "Gravações foram efetuadas no cadastro de \"Históricos\" no código de registro: ",
     "Foi excluído o cadastro do \"Histórico\": ", "DESCRICAO", 0},
    {"TBObs", "ACADOBSR", "CODIGO", "TBObsBeforePost", "TBObsAfterPost", "TBObsBeforeDelete",
     "Gravações foram efetuadas no cadastro de \"Observações\" no código de registro: ",
     "Foi excluído o cadastro da \"Observação\": ", "DESCRICAO", 0},
    {"TBBancos", "ACADBANC", "CODIGO", "TBBancosBeforePost", "TBBancosAfterPost",
     "TBBancosBeforeDelete",
     "Gravações foram efetuadas no cadastro de \"Bancos\" no código de registro: ",
     "Foi excluído o cadastro do \"Banco\": ", "NOME", 0},
    {"TBOpBanc", "ACADOPBC", "CODIGO", "TBOpBancBeforePost", "TBOpBancAfterPost",
     "TBOpBancBeforeDelete",
     "Gravações foram efetuadas no cadastro de \"Operações Bancárias\" no código de registro: ",
     "Foi excluído o cadastro da \"Operação Bancária\": ", "DESCRICAO", 0},
    {"TBTipMoed", "TPMOEDAS", "CODIGO", "TBTipMoedBeforePost", "TBTipMoedAfterPost",
     "TBTipMoedBeforeDelete",
     "Gravações foram efetuadas no cadastro de \"Tipos de Moedas\" no código de registro: ",
     "Foi excluído o cadastro do \"Tipo de Moeda\": ", "NOME", 0},
    {"TBPlanCont", "PLANOCTA", "CODIGO", "TBPlanContBeforePost", "TBPlanContAfterPost",
     "TBPlanContBeforeDelete",
     "Gravações foram efetuadas no cadastro de \"Plano de Contas\" no código de registro: ",
     "Foi excluído o cadastro de \"Plano de Contas\": ", "NOME", 0},
    {"TBTipAtiv", "ACADATIV", "CODIGO", "TBTipAtivBeforePost", "TBTipAtivAfterPost",
     "TBTipAtivBeforeDelete",
     "Gravações foram efetuadas no cadastro de \"Tipos de Atividades\" no código de registro: ",
     "Foi excluído o cadastro do \"Tipo de Atividade\": ", "DESCRICAO", 0},
    {"TBCtrCust", "ACADCUST", "CODIGO", "TBCtrCustBeforePost", "TBCtrCustAfterPost",
     "TBCtrCustBeforeDelete",
     "Gravações foram efetuadas no cadastro de \"Centros de Custo\" no código de registro: ",
     "Foi excluído o cadastro do \"Centro de Custo\": ", "NOME", 0},
    {"TBVended", "ACADVEND", "CODIGO", "TBVendedBeforePost", "TBVendedAfterPost",
     "TBVendedBeforeDelete",
     "Gravações foram efetuadas no cadastro de \"Vendedores\" no código de registro: ",
     "Foi excluído o cadastro do(a) \"Vendedor(a)\": ", "NOME", 0},
    {"TBFornec", "ACADFORN", "CODIGO", "TBFornecBeforePost", "TBFornecAfterPost",
     "TBFornecBeforeDelete",
     "Gravações foram efetuadas no cadastro de \"Fornecedores\" no código de registro: ",
     "Foi excluído o cadastro do(a) \"Fornecedor(a)\": ", "NOME", 0},
    {"TBTransp", "ACADTRAN", "CODIGO", "TBTranspBeforePost", "TBTranspAfterPost",
     "TBTranspBeforeDelete",
     "Gravações foram efetuadas no cadastro de \"Transportadores\" no código de registro: ",
     "Foi excluído o cadastro da \"Transportadora\": ", "NOME", 0},
    {"TBCtaCorr", "ACADCTAC", "BANCO", nullptr, "TBCtaCorrAfterPost", "TBCtaCorrBeforeDelete",
     "Gravações foram efetuadas no cadastro de \"Contas Correntes\" no código de Banco: ",
     "Foi excluído o cadastro da \"Conta Corrente\": ", "CTA_CORR",
     NoNumbering | SaveUntranslated | CtaCorrDelete},
    {"TBConv", "ACADCONV", "CODIGO", "TBConvBeforePost", "TBConvAfterPost", "TBConvBeforeDelete",
     "Gravações foram efetuadas no cadastro de \"Convênios\" no código de registro: ",
     "Foi excluído o cadastro do \"Convênio\": ", "DESCRICAO", SaveUntranslated},
    {"TBTblPreco", "TBLPRECO", "CODIGO", "TBTblPrecoBeforePost", "TBTblPrecoAfterPost",
     "TBTblPrecoBeforeDelete",
     "Gravações foram efetuadas no cadastro de \"Listas de Preços\" no código de registro: ",
     "Foi excluído o cadastro da \"Lista de Preços\": ", "NOME", 0},
    {"TBGrntVend", "VENDGRNT", "CONTROLE", "TBGrntVendBeforePost", "TBResAfterDelete", nullptr,
     nullptr, nullptr, nullptr, IntegerKey | NoSaveLine | NoDelete},
    {"Config", "CONF", "CON_CONTROLE", "ConfigBeforePost", "ConfigAfterPost", nullptr,
     "Gravações foram efetuadas na tabela \"Configuração\" pelo usuário: ", nullptr, nullptr,
     IntegerKey | SaveUntranslated | NoCode | NoDelete},
    {"CadEmp", "EMPRESA", nullptr, nullptr, "CadEmpAfterPost", nullptr,
     "Gravações foram efetuadas no ítem \"Empresa\" no menu \"Cadastros\" pelo usuário: ", nullptr,
     nullptr, NoNumbering | NoCode | NoDelete},
};

// Front-desk tables whose save (and delete) line has the same shape; their other rules belong to
// the front desk.
struct FrontLine {
    const char* dataset;
    const char* key;
    const char* afterPost;
    const char* save;
    const char* beforeDelete;  // null: none here
    const char* del;
};

const FrontLine kFront[] = {
    {"TBRes", "RES_CODRESERVA", "TBResAfterPost",
     "Gravações foram efetuadas no ítem \"Reservas\" no menu \"Movimentação\" no código de "
     "registro: ",
     nullptr, nullptr},
    {"TBLig", "LIG_CODENTRADA", "TBLigAfterPost",
     "Gravações foram efetuadas no cadastro de \"Ligações Telefônicas\" no código de entrada: ",
     "TBLigBeforeDelete",
     "Exclusão efetuada no cadastro de \"Ligações Telefônicas\" no código de entrada: "},
    {"TBBar", "BAR_CODENTRADA", "TBBarAfterPost",
     "Gravações foram efetuadas no cadastro de \"Consumo\" no código de entrada: ", nullptr,
     nullptr},
    {"TBFechEntr", "ENT_CODENTRADA", "TBFechEntrAfterPost",
     "Gravações foram efetuadas no \"Fechamento de Hospedagem\" no código de entrada: ",
     "TBFechEntrBeforeDelete",
     "Exclusão efetuada no \"Fechamento de Hospedagem\" no código de entrada: "},
};

// Tables whose save only commits (and notifies), through TBResAfterDelete.
const char* const kCommitOnly[] = {"TBPrazo",     "TBCadProdSitTrib", "TBCadProdForn", "TBComposic",
                                   "TBGrntCompr", "TBPrecoTbl",       "TBRBEntr"};

Dataset& dataset(const char* name) {
    Dataset* ds = DM().Datasets.find(QString::fromLatin1(name));
    if (!ds)
        throw DbError(ErrorKind::Other,
                      QStringLiteral("no dataset %1").arg(QString::fromLatin1(name)));
    return *ds;
}

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

void auxNumbering(const Aux& a, Dataset& ds) {
    if ((a.flags & NoNumbering) || !a.key) return;
    qv::db::Field& k = ds.field(u8(a.key));
    if (!vazio(k)) return;
    const QString code = proximoCodigo(u8(a.key), u8(a.table));
    if (a.flags & IntegerKey)
        k.setAsLargeInt(code.toLongLong());
    else
        k.setAsString(code);
}

void auxSaveLine(const Aux& a, Dataset& ds) {
    if (a.flags & NoSaveLine) return;
    if (!DM().CtrlUserActive) return;
    const bool translated = !(a.flags & SaveUntranslated);
    const QString sentence = translated ? tr(u8(a.save)) : u8(a.save);
    if (a.flags & NoCode) {
        // The sentence already ends with " pelo usuário: ".
        TComponentes& c = Componentes();
        const QString nome = QStringLiteral(" nome: ");
        log1(sentence + c.UserLogin() + (translated ? tr(nome) : nome) + c.UserName());
        return;
    }
    log1(sentence + ds.field(u8(a.key)).asString() + usuario(translated));
}

void auxDeleteLine(const Aux& a, Dataset& ds) {
    if (!DM().CtrlUserActive) return;
    const QString desc = ds.field(u8(a.description)).asString();
    QString sentence;
    if (a.flags & CFOPDelete) {
        const QString word = tr(QStringLiteral("Código de Operação Fiscal"));
        sentence = tr(QStringLiteral("Foi excluído o cadastro do \"")) + word + QStringLiteral("\": ");
    } else {
        sentence = tr(u8(a.del));
    }
    if (a.flags & CtaCorrDelete) {
        log1(sentence + desc + tr(QStringLiteral(", referente ao código de Banco: ")) +
             ds.field(QStringLiteral("BANCO")).asString() + usuario(true));
        return;
    }
    log1(sentence + desc + tr(QStringLiteral(", referente ao código de registro: ")) +
         ds.field(u8(a.key)).asString() + usuario(true));
}

}  // namespace

// ------------------------------------------------------------------------------------------

DMRegisters::DMRegisters() = default;

DMRegisters::~DMRegisters() {
    QObject::disconnect(m_fechamento);
    // Rule transactions still open belong to operations that never finished.
    for (auto it = m_regras.rbegin(); it != m_regras.rend(); ++it) {
        try {
            if ((*it)->t) (*it)->t->rollback();
        } catch (...) {
        }
    }
}

void DMRegisters::IniciaRegra(Dataset& ds) {
    for (std::size_t i = 0; i < m_regras.size(); ++i)
        if (m_regras[i]->ds == &ds) {
            rollbackFrom(i);
            break;
        }
    auto r = std::make_unique<RegraAberta>();
    r->ds = &ds;
    r->t = std::make_unique<qv::db::Transaction>(conn());
    m_regras.push_back(std::move(r));
}

void DMRegisters::rollbackFrom(std::size_t index) {
    while (m_regras.size() > index) {
        std::unique_ptr<RegraAberta> r = std::move(m_regras.back());
        m_regras.pop_back();
        try {
            if (r->t && DM().IBD.connected()) r->t->rollback();
        } catch (const std::exception& e) {
            qWarning("DesfazRegra: %s", e.what());
        }
    }
}

void DMRegisters::DesfazRegra(Dataset& ds) {
    for (std::size_t i = 0; i < m_regras.size(); ++i)
        if (m_regras[i]->ds == &ds) {
            rollbackFrom(i);
            break;
        }
    DM().MostraTextosEncurtados();
}

bool DMRegisters::RegraPendente(const Dataset& ds) const {
    for (const auto& r : m_regras)
        if (r->ds == &ds) return true;
    return false;
}

void DMRegisters::ConfirmaRegra(Dataset& ds) {
    bool own = false, announced = false;
    for (std::size_t i = 0; i < m_regras.size(); ++i) {
        if (m_regras[i]->ds != &ds) continue;
        rollbackFrom(i + 1);  // rules opened inside it that never finished
        std::unique_ptr<RegraAberta> r = std::move(m_regras.back());
        m_regras.pop_back();
        // The outermost rule: the notices to the other workstations go in its own commit.
        announced = m_regras.empty() && !r->t->isNested();
        if (announced) DM().RedeAvisaEstacoes();
        r->t->commit();
        own = true;
        break;
    }
    // Inside another operation (a rule, the upgrade, a cancellation): that one commits. A save
    // without a rule transaction of its own is committed and announced unless a rule runs.
    if (!announced && m_regras.empty() && !(own && DM().IBD.inTransaction())) DM().RedeGravaDados();
    DM().MostraTextosEncurtados();
}

void DMRegisters::TBResAfterDelete(Dataset& ds) {
    ConfirmaRegra(ds);
}

Dataset::Handler DMRegisters::TBResAfterDeleteHandler() {
    return depois(*this, [](Dataset&) {});
}

// ------------------------------------------------------------------------------------------

void DMRegisters::BindRegisterRules() {
    // A connection that closes takes its open transaction with it: the rules still pending are
    // forgotten without touching the connection that is gone.
    m_fechamento = QObject::connect(
        &DM().IBD, &qv::db::Database::connectedChanged, &DM().IBD, [this](bool connected) {
            if (connected) return;
            for (auto& r : m_regras) (void)r->t.release();  // its connection no longer exists
            m_regras.clear();
        });
    bindAuxiliares();
    bindHospedesClientes();
    bindQuartos();
    // A save or delete whose write fails after its rule opened the transaction (a required field,
    // a constraint, a row changed by another workstation) gives the lock back at once, whoever
    // called it.
    for (Dataset* ds : DM().Datasets.all()) {
        ds->onPostError = [this](Dataset& d) { DesfazRegra(d); };
        ds->onDeleteError = [this](Dataset& d) { DesfazRegra(d); };
    }
}

void DMRegisters::bindAuxiliares() {
    for (const Aux& a : kAux) {
        Dataset& ds = dataset(a.dataset);
        const Aux* aux = &a;
        ds.beforePost = antes(*this, [this, aux](Dataset& d) {
            if (aux->flags & FPagtoRules) DsTBFPagtoUpdateData();
            IniciaRegra(d);
            auxNumbering(*aux, d);
        });
        ds.afterPost = depois(*this, [aux](Dataset& d) { auxSaveLine(*aux, d); });
        if (!(a.flags & NoDelete)) {
            ds.beforeDelete = antes(*this, [this, aux](Dataset& d) {
                IniciaRegra(d);
                if (aux->flags & FPagtoRules) GuardaExclusaoFPagto(d);
                auxDeleteLine(*aux, d);
            });
        }
        ds.afterDelete = TBResAfterDeleteHandler();
        ds.beforeCancel = [this](Dataset& d) { DesfazRegra(d); };
    }

    Dataset& prazo = DM().TBPrazo;
    prazo.beforePost = antes(*this, [this](Dataset& d) {
        IniciaRegra(d);
        TBPrazoBeforePost();
    });
    prazo.beforeCancel = [this](Dataset& d) { DesfazRegra(d); };
    for (const char* name : kCommitOnly) {
        Dataset& ds = dataset(name);
        ds.afterPost = TBResAfterDeleteHandler();
        ds.afterDelete = TBResAfterDeleteHandler();
    }

    for (const FrontLine& f : kFront) {
        Dataset& ds = dataset(f.dataset);
        const FrontLine* line = &f;
        ds.afterPost = depois(*this, [line](Dataset& d) {
            if (DM().CtrlUserActive)
                log1(tr(u8(line->save)) + d.field(u8(line->key)).asString() + usuario(true));
        });
        if (f.beforeDelete)
            ds.beforeDelete = antes(*this, [this, line](Dataset& d) {
                IniciaRegra(d);
                if (DM().CtrlUserActive)
                    log1(tr(u8(line->del)) + d.field(u8(line->key)).asString() + usuario(true));
            });
        ds.afterDelete = TBResAfterDeleteHandler();
    }
}

void DMRegisters::GuardaExclusaoFPagto(Dataset& d) {
    const QString codigo = d.field(QStringLiteral("CODIGO")).asString();
    const QString nome = qv::db::quoteLiteral(d.field(QStringLiteral("NOME")).asString());
    const qint64 n =
        conta(QStringLiteral("SELECT ENT_CODENTRADA FROM ENTRAHOSPEDE WHERE ENT_CODFPAGTO = ?"),
              {codigo});
    if (n <= 0) return;
    const QString msg =
        tr(QStringLiteral("Atualmente a forma de pagamento ")) + nome +
        tr(QStringLiteral(" está associada à ")) + QString::number(n) +
        tr(QStringLiteral(
            " registro(s) de entrada(s), se for excluída, este(s) registro(s) ficará(ão) "
            "com sua forma de pagamento indefinida! Tem certeza que deseja excluir a "
            "forma de pagamento ")) +
        nome + QStringLiteral("?");
    if (MessageDlgTraduz(msg, mtInformation, mbYesNo) == mrNo) qv::db::abort();
}

void DMRegisters::DsTBFPagtoUpdateData() {
    Dataset& d = DM().TBFPagto;
    if (!d.isEditing()) return;
    qv::db::Field& r = d.field(QStringLiteral("INDICE_R"));
    // A method carries a surcharge or an adjustment index, not both.
    if (!r.isNull() && r.asFloat() > 0) d.field(QStringLiteral("INDICE_M")).setAsFloat(0);
}

void DMRegisters::TBPrazoBeforePost() {
    Dataset& metodo = DM().TBFPagto;
    if (!metodo.active() || metodo.isEmpty()) return;
    DM().TBPrazo.field(QStringLiteral("FPAGTO"))
        .setAsString(metodo.field(QStringLiteral("CODIGO")).asString());
}
