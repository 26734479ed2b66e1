// Record rules of the registers: transactions, the auxiliary registers and the audit line.
#include "data/registers/DMRegisters.h"

#include <optional>

#include "data/DMData.h"
#include "data/network/DMNetwork.h"
#include "data/registers/RegisterRules.h"
#include "data/registers/Registers.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlDatasets.h"
#include "ui/MainWindowLink.h"
#include "ui/OperationGate.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"

using qv::db::Dataset;
using qv::db::DbError;
using qv::db::ErrorKind;
using qv::ui::lang;
using qv::ui::u8;

const QString DMRegisters::FiltroHospPessoas = QStringLiteral("COALESCE(HOS_PESJUR, 0) = 0");
const QString DMRegisters::FiltroHospEmpresas = QStringLiteral("HOS_PESJUR = 1");
const QString DMRegisters::FiltroCliPessoas = QStringLiteral("COALESCE(PESJUR, 0) = 0");
const QString DMRegisters::FiltroCliEmpresas = QStringLiteral("PESJUR = 1");

namespace {
using Digitado = std::vector<std::pair<QString, QVariant>>;

// What the clerk typed in a record being saved, before its rule changes anything: every value of
// a new record, the values an edit changed.
Digitado digitado(const Dataset& ds) {
    Digitado out;
    if (!ds.active() || !ds.isEditing()) return out;
    const bool novo = ds.state() == qv::db::DataSetState::Insert;
    for (const qv::db::Field* f : ds.fields())
        if (f->fieldKind() == qv::db::FieldKind::Data && !f->readOnly() &&
            (novo || f->value() != f->oldValue()))
            out.emplace_back(f->fieldName(), f->value());
    return out;
}
}  // namespace

struct DMRegisters::RegraAberta {
    Dataset* ds = nullptr;
    std::unique_ptr<qv::db::Transaction> t;
    bool inserting = false;  // the save began on a new record
    Digitado typed;          // what was typed in it as the rule began
};

namespace {
// The rule being committed (ConfirmaRegra): its dataset, whether it inserted and what was typed,
// for a commit that fails after the rule left the list.
struct Confirmando {
    const Dataset* ds = nullptr;
    bool inserting = false;
    Digitado typed;
};
Confirmando g_confirmando;
}  // namespace

namespace qv::rules {

QString byUser(bool translated) {
    const qv::ui::OperationGate& c = qv::part<qv::ui::OperationGate>();
    const QString by = QStringLiteral(" pelo usuário: "), nome = QStringLiteral(" nome: ");
    return (translated ? lang(by) : by) + c.UserLogin() + (translated ? lang(nome) : nome) +
           c.UserName();
}

bool auditing(bool mainWindow) {
    return qv::part<DMData>().CtrlUserActive && (!mainWindow || qv::ui::mainWindow() != nullptr);
}

void auditLine(const QString& text) {
    qv::part<qv::ui::OperationGate>().UserLog(text, 1);
}

qv::db::Connection& connection() {
    return qv::part<DMData>().IBD.connection();
}

qint64 countRows(const QString& select, const QVariantList& params) {
    return connection()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM (") + select + QLatin1Char(')'), params)
        .toLongLong();
}

QVariant firstValue(const QString& select, const QVariantList& params) {
    return connection().scalar(select, params);
}

void notify(const QString& msg) {
    MessageDlgTraduz(msg, mtInformation, mbOKOnly);
}

bool ask(const QString& msg, int kind) {
    return MessageDlgTraduz(msg, kind, mbYesNo) == mrYes;
}

bool blank(const qv::db::Field& f) {
    return f.isNull() || f.asString().trimmed().isEmpty();
}

QString nextCode(const QString& campo, const QString& tabela) {
    qv::db::Connection& c = connection();
    const QString code = DMData::Maximo(c, campo, tabela);
    int width = 0;
    for (const auto& col : c.columns(tabela))
        if (col.name.compare(campo, Qt::CaseInsensitive) == 0) width = col.width;
    if (width > 0 && code.size() > width) {
        // The next number no longer fits the key column: nothing is written.
        notify(lang(QStringLiteral(
            "Não há mais códigos livres neste cadastro; o registro não foi gravado.")));
        qv::db::abort();
    }
    DMData::keepCode(c, campo, tabela, code);
    return code;
}

void keepCode(const QString& campo, const QString& tabela, const QString& code) {
    DMData::keepCode(connection(), campo, tabela, code);
}

}  // namespace qv::rules

using namespace qv::rules;

namespace {

using qv::registers::Rules;
using namespace qv::registers;  // the rule flags

// Tables whose save only commits (and notifies), through TBResAfterDelete.
const char* const kCommitOnly[] = {"TBPrazo",     "TBCadProdSitTrib", "TBCadProdForn", "TBComposic",
                                   "TBGrntCompr", "TBPrecoTbl",       "TBRBEntr"};

Dataset& dataset(const char* name) {
    Dataset* ds = qv::part<DMData>().Datasets.find(QString::fromLatin1(name));
    if (!ds)
        throw DbError(ErrorKind::Other,
                      QStringLiteral("no dataset %1").arg(QString::fromLatin1(name)));
    return *ds;
}

void auxNumbering(const Rules& a, Dataset& ds) {
    if ((a.flags & NoNumbering) || !a.key) return;
    qv::db::Field& k = ds.field(u8(a.key));
    if (!blank(k)) return;
    const QString code = nextCode(u8(a.key), u8(a.table));
    if (a.flags & IntegerKey)
        k.setAsLargeInt(code.toLongLong());
    else
        k.setAsString(code);
}

void auxSaveLine(const Rules& a, Dataset& ds) {
    if (a.flags & NoSaveLine) return;
    if (!qv::part<DMData>().CtrlUserActive) return;
    const bool translated = !(a.flags & SaveUntranslated);
    const QString sentence = translated ? lang(u8(a.save)) : u8(a.save);
    if (a.flags & NoCode) {
        // The sentence already ends with " pelo usuário: ".
        const qv::ui::OperationGate& c = qv::part<qv::ui::OperationGate>();
        const QString nome = QStringLiteral(" nome: ");
        auditLine(sentence + c.UserLogin() + (translated ? lang(nome) : nome) + c.UserName());
        return;
    }
    auditLine(sentence + ds.field(u8(a.key)).asString() + byUser(translated));
}

void auxDeleteLine(const Rules& a, Dataset& ds) {
    if (!qv::part<DMData>().CtrlUserActive) return;
    const QString desc = ds.field(u8(a.description)).asString();
    QString sentence;
    if (a.flags & CFOPDelete) {
        const QString word = lang(QStringLiteral("Código de Operação Fiscal"));
        sentence =
            lang(QStringLiteral("Foi excluído o cadastro do \"")) + word + QStringLiteral("\": ");
    } else {
        sentence = lang(u8(a.del));
    }
    if (a.flags & CtaCorrDelete) {
        auditLine(sentence + desc + lang(QStringLiteral(", referente ao código de Banco: ")) +
                  ds.field(QStringLiteral("BANCO")).asString() + byUser(true));
        return;
    }
    auditLine(sentence + desc + lang(QStringLiteral(", referente ao código de registro: ")) +
              ds.field(u8(a.key)).asString() + byUser(true));
}

}  // namespace

// ------------------------------------------------------------------------------------------

DMRegisters::DMRegisters() : Part(this) {}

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
    r->t = std::make_unique<qv::db::Transaction>(connection());
    r->inserting = ds.state() == qv::db::DataSetState::Insert;
    r->typed = digitado(ds);
    m_regras.push_back(std::move(r));
}

void DMRegisters::DesfazRegraAposFalha(Dataset& ds) {
    DesfazRegraAposFalha(ds, Retomada{});
}

void DMRegisters::DesfazRegraAposFalha(Dataset& ds, const Retomada& como) {
    bool lock = false;
    try {
        throw;
    } catch (const qv::db::DbError& e) {
        lock = e.kind() == qv::db::ErrorKind::Busy;
    } catch (...) {
    }
    // What was typed, as the rule found it: not the record its write left (a number taken, a
    // figure derived, a row the rule wrote itself and put back as read).
    std::optional<bool> inserting;
    Digitado typed;
    for (const auto& r : m_regras)
        if (r->ds == &ds) {
            inserting = r->inserting;
            typed = r->typed;
        }
    if (!inserting && g_confirmando.ds == &ds) {
        inserting = g_confirmando.inserting;
        typed = std::move(g_confirmando.typed);
    }
    g_confirmando = {};
    if (!(lock || como.qualquerFalha) || !inserting) typed.clear();
    const qv::db::Bookmark here = ds.active() ? ds.bookmark() : qv::db::kNoBookmark;
    DesfazRegra(ds);
    try {
        if (ds.active()) ds.refresh();
    } catch (...) {
    }
    if (typed.empty()) return;
    try {
        // The edit goes on over the same row as the file holds it; a row gone meanwhile takes
        // nothing (another row never gets its values).
        if (!*inserting && (ds.isEmpty() || !ds.bookmarkValid(here))) return;
        const auto reabre = [&] {
            if (*inserting) {
                ds.append();
            } else {
                if (ds.bookmark() != here) ds.gotoBookmark(here);
                ds.edit();
            }
        };
        if (como.reabre)
            como.reabre(reabre);
        else
            reabre();
        if (!ds.isEditing()) return;
        for (const auto& [name, value] : typed) {
            if (ds.field(name).value() == value) continue;
            if (como.poe)
                como.poe(name, value);
            else
                ds.field(name).setValue(value);
        }
        if (como.depois) como.depois();
    } catch (const std::exception& e) {
        qWarning("%s: what was typed could not be kept: %s", qPrintable(ds.objectName()), e.what());
        try {
            if (ds.isEditing()) ds.cancel();
        } catch (...) {
        }
    }
}

void DMRegisters::rollbackFrom(std::size_t index) {
    while (m_regras.size() > index) {
        std::unique_ptr<RegraAberta> r = std::move(m_regras.back());
        m_regras.pop_back();
        try {
            if (r->t && qv::part<DMData>().IBD.connected()) r->t->rollback();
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
    qv::part<DMData>().MostraTextosEncurtados();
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
        g_confirmando = {r->ds, r->inserting, std::move(r->typed)};
        if (announced)
            qv::notices::commitAction(*r->t);
        else
            r->t->commit();
        g_confirmando = {};
        own = true;
        break;
    }
    // Inside another operation (a rule, the upgrade, a cancellation): that one commits. A save
    // without a rule transaction of its own is committed and announced unless a rule runs.
    if (!announced && m_regras.empty() && !(own && qv::part<DMData>().IBD.inTransaction()))
        qv::part<DMNetwork>().RedeGravaDados();
    qv::part<DMData>().MostraTextosEncurtados();
}

void DMRegisters::TBResAfterDelete(Dataset& ds) {
    ConfirmaRegra(ds);
}

Dataset::Handler DMRegisters::TBResAfterDeleteHandler() {
    return afterRule(*this, [](Dataset&) {});
}

// ------------------------------------------------------------------------------------------

void DMRegisters::BindRegisterRules() {
    // A connection that closes takes its open transaction with it: the rules still pending are
    // forgotten without touching the connection that is gone.
    m_fechamento =
        QObject::connect(&qv::part<DMData>().IBD, &qv::db::Database::connectedChanged,
                         &qv::part<DMData>().IBD, [this](bool connected) {
                             if (connected) return;
                             for (auto& r : m_regras)
                                 (void)r->t.release();  // its connection no longer exists
                             m_regras.clear();
                         });
    bindAuxiliares();
    bindHospedesClientes();
    bindQuartos();
    // A save or delete whose write fails after its rule opened the transaction (a required field,
    // a constraint, a row changed by another workstation) gives the lock back at once, whoever
    // called it.
    for (Dataset* ds : qv::part<DMData>().Datasets.all()) {
        ds->onPostError = [this](Dataset& d) { DesfazRegra(d); };
        ds->onDeleteError = [this](Dataset& d) { DesfazRegra(d); };
    }
}

void DMRegisters::bindAuxiliares() {
    // The tables of the register rows that carry their rules.
    for (const qv::registers::Register& r : qv::registers::Registers()) {
        if (!r.rules.dataset) continue;
        Dataset& ds = dataset(r.rules.dataset);
        const Rules* aux = &r.rules;
        ds.beforePost = beforeRule(*this, [this, aux](Dataset& d) {
            if (aux->flags & FPagtoRules) DsTBFPagtoUpdateData();
            IniciaRegra(d);
            auxNumbering(*aux, d);
        });
        ds.afterPost = afterRule(*this, [aux](Dataset& d) { auxSaveLine(*aux, d); });
        if (!(aux->flags & NoDelete)) {
            ds.beforeDelete = beforeRule(*this, [this, aux](Dataset& d) {
                IniciaRegra(d);
                if (aux->flags & FPagtoRules) GuardaExclusaoFPagto(d);
                auxDeleteLine(*aux, d);
            });
        }
        ds.afterDelete = TBResAfterDeleteHandler();
        ds.beforeCancel = [this](Dataset& d) { DesfazRegra(d); };
    }

    Dataset& prazo = qv::part<DMData>().TBPrazo;
    prazo.beforePost = beforeRule(*this, [this](Dataset& d) {
        IniciaRegra(d);
        TBPrazoBeforePost();
    });
    prazo.beforeCancel = [this](Dataset& d) { DesfazRegra(d); };
    for (const char* name : kCommitOnly) {
        Dataset& ds = dataset(name);
        ds.afterPost = TBResAfterDeleteHandler();
        ds.afterDelete = TBResAfterDeleteHandler();
    }
}

void DMRegisters::GuardaExclusaoFPagto(Dataset& d) {
    const QString codigo = d.field(QStringLiteral("CODIGO")).asString();
    const QString nome = qv::db::quoteLiteral(d.field(QStringLiteral("NOME")).asString());
    const qint64 n =
        countRows(QStringLiteral("SELECT ENT_CODENTRADA FROM ENTRAHOSPEDE WHERE ENT_CODFPAGTO = ?"),
                  {codigo});
    if (n <= 0) return;
    const QString msg =
        lang(QStringLiteral("Atualmente a forma de pagamento ")) + nome +
        lang(QStringLiteral(" está associada à ")) + QString::number(n) +
        lang(QStringLiteral(
            " registro(s) de entrada(s), se for excluída, este(s) registro(s) ficará(ão) "
            "com sua forma de pagamento indefinida! Tem certeza que deseja excluir a "
            "forma de pagamento ")) +
        nome + QStringLiteral("?");
    if (MessageDlgTraduz(msg, mtInformation, mbYesNo) == mrNo) qv::db::abort();
}

void DMRegisters::DsTBFPagtoUpdateData() {
    Dataset& d = qv::part<DMData>().TBFPagto;
    if (!d.isEditing()) return;
    qv::db::Field& r = d.field(QStringLiteral("INDICE_R"));
    // A method carries a surcharge or an adjustment index, not both.
    if (!r.isNull() && r.asFloat() > 0) d.field(QStringLiteral("INDICE_M")).setAsFloat(0);
}

void DMRegisters::TBPrazoBeforePost() {
    Dataset& metodo = qv::part<DMData>().TBFPagto;
    if (!metodo.active() || metodo.isEmpty()) return;
    qv::part<DMData>()
        .TBPrazo.field(QStringLiteral("FPAGTO"))
        .setAsString(metodo.field(QStringLiteral("CODIGO")).asString());
}
