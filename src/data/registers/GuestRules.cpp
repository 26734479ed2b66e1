// Record rules of guests (HOSPEDE) and clients (ACADCLIE): one person under one code, kept in
// step in both tables.
#include <QTextDocumentFragment>

#include "data/Cascade.h"
#include "data/DMData.h"
#include "data/registers/DMRegisters.h"
#include "data/registers/RegisterRules.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/SearchKey.h"
#include "platform/db/SqlDatasets.h"
#include "platform/system/Clock.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"

using qv::db::Dataset;
using qv::db::Field;
using namespace qv::rules;
using qv::ui::lang;
using qv::ui::u8;

namespace {

// The two-way copy: client column, guest column and how the value goes across.
enum class Kind { Text, Sexo, Number, Date, RichText, Logical, FixedN };
// One row of the two-way copy. cli names the ACADCLIE column and hosp the HOSPEDE column, null
// where the guest table has no such column (ICM_IPI). kind picks the conversion writeTwin applies,
// which differs by direction for Sexo, Number and RichText.
struct Pair {
    const char* cli;
    const char* hosp;
    Kind kind;
};
// The order is part of the contract: the first row must be the person's code. writeTwin takes the
// first column it builds as the key, its value as the code, and leaves it out of the SET list of
// the update. The ICM_IPI row is only used when copying from a guest, and then always writes "N".
const Pair kPairs[] = {
    {"CODIGO", "HOS_CODHOSPEDE", Kind::Text},
    {"NOME", "HOS_HOSPEDE", Kind::Text},
    {"ICM_IPI", nullptr, Kind::FixedN},
    {"ENDERECO", "HOS_ENDERECO", Kind::Text},
    {"BAIRRO", "HOS_BAIRRO", Kind::Text},
    {"CIDADE", "HOS_CIDADE", Kind::Text},
    {"UF", "HOS_ESTADO", Kind::Text},
    {"CEP", "HOS_CEP", Kind::Text},
    {"PAIS", "HOS_PAIS", Kind::Text},
    {"FONE", "HOS_TELEFONE", Kind::Text},
    {"CELULAR", "HOS_CELULAR", Kind::Text},
    {"CI", "HOS_IDENTIDADE", Kind::Text},
    {"CPF", "HOS_CPF", Kind::Text},
    {"CGC", "HOS_CGC", Kind::Text},
    {"INSCRICAO", "HOS_INSCRICAO", Kind::Text},
    {"SEXO", "HOS_SEXO", Kind::Sexo},
    {"NATURAL", "HOS_NATURALIDADE", Kind::Text},
    {"RENDA", "HOS_SALARIO", Kind::Number},
    {"EMPRESA", "HOS_EMPRESA", Kind::Text},
    {"END_EMPR", "HOS_ENDERECOEMPR", Kind::Text},
    {"BAIRRO_EMPR", "HOS_BAIRROEMPR", Kind::Text},
    {"CIDA_EMPR", "HOS_CIDADEEMPR", Kind::Text},
    {"UF_EMPR", "HOS_ESTADOEMPR", Kind::Text},
    {"CEP_EMPR", "HOS_CEPEMPR", Kind::Text},
    {"PAIS_EMPR", "HOS_PAISEMPR", Kind::Text},
    {"FONE_EMPR", "HOS_TELEFONEEMPR", Kind::Text},
    {"FAX", "HOS_FAXEMPR", Kind::Text},
    {"DATA_NASC", "HOS_DATANASCIMENTO", Kind::Date},
    {"DATA_FICHA", "HOS_DATACADASTRO", Kind::Date},
    {"OBS_GERAL", "HOS_OUTROS", Kind::RichText},
    {"PESJUR", "HOS_PESJUR", Kind::Logical},
    {"EMAIL", "HOS_INTERNET", Kind::Text},
    {"TIPO_ATIV", "HOS_TIPOATIV", Kind::Text},
};

// Wraps a table or column name in double quotes so it goes into the SQL as a quoted identifier.
// The names come from kPairs and from the key names the rules pass in.
QString ident(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// The plain text of a rich-text value (the other side receives only the text).
QString plainText(const QVariant& stored) {
    // A client's OBS_GERAL reaches this as UTF-8 bytes (the RichText case writes it that way), so
    // a byte array is decoded as UTF-8 and anything else is read as a string.
    QString text = stored.typeId() == QMetaType::QByteArray
                       ? QString::fromUtf8(stored.toByteArray())
                       : stored.toString();
    // mightBeRichText is Qt's heuristic guess at markup. Only text it flags is parsed as HTML, so
    // plain text passes through unchanged.
    if (Qt::mightBeRichText(text)) text = QTextDocumentFragment::fromHtml(text).toPlainText();
    return text;
}

// Empty text becomes a null QVariant, so the other table receives NULL rather than an empty
// string.
QVariant nullIfEmpty(const QString& s) {
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// Writes the twin of the current record of `from` into the other table: an insert when the code
// is not there yet, else an update of the mapped columns.
void writeTwin(Dataset& from, bool fromGuest) {
    // Every write uses the data module's one connection, so it lands in the rule transaction that
    // IniciaRegra opened for the post or delete.
    qv::db::Connection& c = connection();
    const QString target = fromGuest ? QStringLiteral("ACADCLIE") : QStringLiteral("HOSPEDE");
    QHash<QString, int> widths;
    // Widths are keyed in upper case so the later lookup by the mapped column name does not depend
    // on how the table spells it.
    for (const auto& col : c.columns(target)) widths.insert(col.name.toUpper(), col.width);

    QStringList columns;
    QVariantList values;
    QString code;
    for (const Pair& p : kPairs) {
        // A client has no guest column for FixedN, so a copy from a client skips that row
        // entirely.
        if (!fromGuest && p.kind == Kind::FixedN) continue;
        const QString mine = u8(fromGuest ? p.hosp : p.cli);
        const QString other = u8(fromGuest ? p.cli : p.hosp);
        QVariant v;
        switch (p.kind) {
            case Kind::FixedN:
                v = QStringLiteral("N");
                break;
            case Kind::Text:
                v = nullIfEmpty(from.field(mine).asString());
                break;
            case Kind::Date:  // ISO text, as stored
                // The stored ISO text is copied as is, with no date parsing, so both tables keep
                // the same text.
                v = nullIfEmpty(from.field(mine).storageValue().toString());
                break;
            // The guest table keeps one letter and the client table the whole word. "M" becomes
            // "Masculino", and "feminino" in any case becomes "F". Any other value crosses trimmed
            // and unchanged, and an empty one becomes NULL.
            case Kind::Sexo: {
                const QString s = from.field(mine).asString().trimmed();
                if (fromGuest) {
                    if (s == QLatin1String("M"))
                        v = QStringLiteral("Masculino");
                    else if (s == QLatin1String("F"))
                        v = QStringLiteral("Feminino");
                    else
                        v = nullIfEmpty(s);
                } else {
                    if (s.compare(QLatin1String("Masculino"), Qt::CaseInsensitive) == 0)
                        v = QStringLiteral("M");
                    else if (s.compare(QLatin1String("Feminino"), Qt::CaseInsensitive) == 0)
                        v = QStringLiteral("F");
                    else
                        v = nullIfEmpty(s);
                }
                break;
            }
            // A null client income reaches the guest salary as 0.0; a null guest salary reaches
            // the client as NULL. TBHospBeforePost already sets a null salary to 0, so the null
            // case mostly arises for guest rows written by other means.
            case Kind::Number: {
                const Field& f = from.field(mine);
                v = f.isNull() ? QVariant(fromGuest ? QVariant() : QVariant(0.0))
                               : QVariant(f.asFloat());
                break;
            }
            // The other side gets only the plain text: a QString towards the client, UTF-8 bytes
            // towards the guest. Empty text leaves v null.
            case Kind::RichText: {
                const QString text = plainText(from.field(mine).storageValue());
                if (!text.isEmpty()) v = fromGuest ? QVariant(text) : QVariant(text.toUtf8());
                break;
            }
            // Stored as the integer 1 or 0, whatever form the source field keeps it in.
            case Kind::Logical:
                v = from.field(mine).asBoolean() ? 1 : 0;
                break;
        }
        // Text is kept to the width the other table declares for it, and the user is told.
        if (v.typeId() == QMetaType::QString) {
            // A column missing from the width map gives 0, and its text is not cut. Example: with
            // a declared width of 40, a 50-character address is cut by cutText and a notice is
            // shown.
            const int w = widths.value(other.toUpper());
            if (w > 0 && v.toString().size() > w) {
                // The cut text goes through nullIfEmpty again, in case nothing is left of it.
                v = nullIfEmpty(qv::db::cutText(v.toString(), w));
                const QString source =
                    fromGuest ? QStringLiteral("HOSPEDE") : QStringLiteral("ACADCLIE");
                // The label shown is the source field's label, falling back to the target column's
                // label when the source has none. The notice names the register that received the
                // shortened text.
                QString rotulo = qv::part<DMData>().RotuloCampo(source, mine);
                if (rotulo.isEmpty()) rotulo = qv::part<DMData>().RotuloCampo(target, other);
                qv::part<DMData>().AvisaTextoEncurtado(
                    rotulo, w,
                    fromGuest ? QStringLiteral("cadastro de clientes")
                              : QStringLiteral("cadastro de hóspedes"));
            }
        }
        // Only the first row (the code) sets code, and it is used for both the existence test and
        // the WHERE of the update. A null code gives an empty string here.
        if (columns.isEmpty()) code = v.toString();
        columns << other;
        values << v;
    }
    // The key is the other table's code column: CODIGO when the target is ACADCLIE, HOS_CODHOSPEDE
    // when it is HOSPEDE.
    const QString key = columns.first();
    const bool exists =
        !c.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(target, ident(key)), {code})
             .isNull();
    // A new twin is inserted with every mapped column; columns outside kPairs take the table's
    // defaults.
    if (!exists) {
        QStringList names, marks;
        for (const QString& col : columns) {
            names << ident(col);
            marks << QStringLiteral("?");
        }
        c.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                   .arg(target, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
               values);
    } else {
        QStringList sets;
        QVariantList params;
        // Starting at 1 leaves the key out of the SET list. The code is appended last so the
        // parameters line up with the placeholders: the SET values first, then the WHERE key.
        // Columns outside kPairs are left as they are.
        for (int i = 1; i < columns.size(); ++i) {
            sets << ident(columns[i]) + QStringLiteral(" = ?");
            params << values[i];
        }
        params << code;
        c.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                   .arg(target, sets.join(QStringLiteral(", ")), ident(key)),
               params);
    }
}

// Deletes the twin through its own table component, so that its own rules run. The component
// reads the twin's row alone (a locate in the whole table would read every key before it).
void deleteTwin(qv::db::Table& twin, const QString& keyField, const QString& code) {
    // The component's filter, parameters and filtered flag are saved so they can be put back once
    // the twin is gone.
    const QString filter = twin.filter();
    const QVariantMap params = twin.filterParams();
    const bool filtered = twin.filtered();
    struct Restore {
        qv::db::Table& t;
        QString filter;
        QVariantMap params;
        bool filtered;
        // Runs on every exit, including when open or remove throws. It closes the component first
        // so the old filter takes effect when the component is next opened. A failure while
        // restoring is swallowed so it cannot escape during the unwinding of the delete's own
        // error.
        ~Restore() {
            try {
                t.close();
                t.setFilter(filter, params);
                t.setFiltered(filtered);
            } catch (...) {
            }
        }
    } restore{twin, filter, params, filtered};
    // A named parameter carries the code, so the component's filter only ever matches the twin's
    // key.
    twin.setFilter(ident(keyField) + QStringLiteral(" = :qv_gemeo"),
                   {{QStringLiteral("qv_gemeo"), code}});
    twin.setFiltered(true);
    twin.open();
    // No twin row means there is nothing to delete. The removal runs inside the rule transaction
    // already open for the delete.
    if (!twin.isEmpty()) twin.remove();
}

// The open stay of a person: the room's name, empty when none.
QString quartoOcupado(const QString& code) {
    // An open stay is an ENTRAHOSPEDE row with no exit time. A null first value converts to an
    // empty string.
    return firstValue(QStringLiteral(
                          "SELECT APA_APARTAMENTO FROM ENTRAHOSPEDE, APARTAMENTO"
                          " WHERE ENT_CODAPARTAMENTO = APA_CODAPARTAMENTO AND ENT_CODHOSPEDE = ?"
                          " AND ENT_HORASAIDA IS NULL"),
                      {code})
        .toString();
}

// True when the person has an open stay; the caller then aborts the delete.
bool ocupadoRecusa(const QString& code, const QString& nome) {
    const QString quarto = quartoOcupado(code);
    // The room name comes from a join with APARTAMENTO. An open stay whose room row is missing
    // gives an empty name, so the second count, which has no join, still refuses it; the notice
    // then names no room.
    if (quarto.isEmpty() &&
        countRows(
            QStringLiteral(
                "SELECT 1 FROM ENTRAHOSPEDE WHERE ENT_CODHOSPEDE = ? AND ENT_HORASAIDA IS NULL"),
            {code}) == 0)
        return false;
    notify(
        lang(QStringLiteral("Atualmente o hóspede ")) + nome +
        lang(QStringLiteral(" está hospedado no quarto/apartamento ")) + quarto +
        lang(QStringLiteral(", por este motivo, não pode ter seu cadastro excluído no momento!")));
    return true;
}

// Removes the person's stays, collections and payment rows through the data module's
// related-delete routine, in that order, keyed on the person's code in each table.
void cascataPessoa(const QString& code) {
    DMData& dm = qv::part<DMData>();
    dm.ExcluirFechRelacSQL(QStringLiteral("ENTRAHOSPEDE"), QStringLiteral("ENT_CODHOSPEDE"), false,
                           code);
    dm.ExcluirFechRelacSQL(QStringLiteral("COBRANCAS"), QStringLiteral("BOL_CODCLIENTE"), false,
                           code);
    dm.ExcluirFechRelacSQL(QStringLiteral("PAGAMENTOS"), QStringLiteral("CodCli"), false, code);
}

// A person whose stays, reservations or payment rows hold money received is not deleted with
// them: the refusal names the amounts.
bool recebidoRecusa(const QString& code, const QString& nome) {
    // Asks the data module what money was received on the person's stays, reservations and payment
    // rows.
    const qv::data::ReceivedWith r = qv::data::receivedWithGuest(connection(), code);
    // A total of zero or less lets the delete go on.
    if (r.total() <= 0) return false;
    notify(qv::data::receivedRefusal(nome, r));
    return true;
}

// The FROM and WHERE of the person's closed stays (exit time set). Because of the joins, only
// stays whose guest, room and category rows all exist are counted. Callers put their own SELECT
// list in front.
const QString kFechadas = QStringLiteral(
    " FROM ENTRAHOSPEDE, HOSPEDE, APARTAMENTO, CATEGORIA WHERE ENT_CODHOSPEDE = ? AND "
    "ENT_HORASAIDA IS NOT NULL"
    " AND ENT_CODHOSPEDE = HOS_CODHOSPEDE AND ENT_CODAPARTAMENTO = APA_CODAPARTAMENTO"
    " AND APA_CODCATEGORIA = CAT_CODCATEGORIA");

}  // namespace

// ------------------------------------------------------------------------------------------

QString DMRegisters::CodigoHospedeCliente() {
    // Each table's next code is asked for, and the larger taken, so a code is new in both tables.
    // Example: a = "120" and b = "125" give "125". The comparison is numeric, so "99" against
    // "100" picks "100"; text that does not convert counts as 0.
    const QString a = nextCode(QStringLiteral("HOS_CODHOSPEDE"), QStringLiteral("HOSPEDE"));
    const QString b = nextCode(QStringLiteral("CODIGO"), QStringLiteral("ACADCLIE"));
    const QString code = a.toLongLong() >= b.toLongLong() ? a : b;
    // The chosen code is recorded as given in both tables, so neither hands it out again, even to
    // the table whose own next code was lower.
    keepCode(QStringLiteral("HOS_CODHOSPEDE"), QStringLiteral("HOSPEDE"), code);
    keepCode(QStringLiteral("CODIGO"), QStringLiteral("ACADCLIE"), code);
    return code;
}

// The name is quoted as a literal inside the question so the clerk sees exactly what was typed.
bool DMRegisters::ConfirmaNomeHospede(const QString& nome) {
    return ask(
        lang(QStringLiteral("Já existe um hóspede cadastrado no sistema com o nome ")) +
            qv::db::quoteLiteral(nome) +
            lang(QStringLiteral(", você deseja criar um novo cadastro com este mesmo nome?")),
        mtConfirmation);
}

// A new guest or client named like an existing one: asks, and on any answer but Yes clears the
// name and stops the post on it, the name required, the record left in the window (the code,
// given later in the post, is never the field named).
static void recusaNomeRepetido(Dataset& d, const QString& campo, const QString& sqlRepetido) {
    // Only a new record with a name is checked; editing an existing person never asks.
    Field& nome = d.field(campo);
    if (d.state() != qv::db::DataSetState::Insert || blank(nome)) return;
    // The search key narrows the rows and the case-folded comparison confirms the match. No match,
    // or Yes to the question, lets the post go on.
    if (countRows(sqlRepetido, {qv::db::searchKey(nome.asString()), nome.asString()}) == 0 ||
        qv::part<DMRegisters>().ConfirmaNomeHospede(nome.asString()))
        return;
    // The name is cleared before the throw so the window shows the field empty, and the
    // required-field error points the clerk at it.
    nome.clear();
    throw qv::db::DbError(qv::db::ErrorKind::RequiredField,
                          QStringLiteral("Field '%1' must have a value").arg(nome.displayLabel()))
        .withTarget(d.objectName(), nome.fieldName())
        .withLabel(nome.displayLabel());
}

void DMRegisters::TBHospNewRecord() {
    // A new guest starts with today's registration date. It is marked as a company when the
    // window's filter is the companies filter, so a record added in the companies view starts as
    // one.
    Dataset& d = qv::part<DMData>().TBHosp;
    d.field(QStringLiteral("HOS_DATACADASTRO")).setAsDate(qv::sys::Clock::today());
    d.field(QStringLiteral("HOS_PESJUR")).setAsBoolean(d.filter() == FiltroHospEmpresas);
}

// The same defaults for a client, on DATA_FICHA and PESJUR.
void DMRegisters::TBCliNewRecord() {
    Dataset& d = qv::part<DMData>().TBCli;
    d.field(QStringLiteral("DATA_FICHA")).setAsDate(qv::sys::Clock::today());
    d.field(QStringLiteral("PESJUR")).setAsBoolean(d.filter() == FiltroCliEmpresas);
}

// The duplicate-name check runs before IniciaRegra, so a refusal there leaves no rule transaction
// open; the DesfazRegra that beforeRule then calls has nothing to roll back.
void DMRegisters::TBHospBeforePost() {
    Dataset& d = qv::part<DMData>().TBHosp;
    recusaNomeRepetido(
        d, QStringLiteral("HOS_HOSPEDE"),
        QStringLiteral(
            "SELECT 1 FROM HOSPEDE WHERE HOS_BUSCA = ? AND UUPPER(HOS_HOSPEDE) = UUPPER(?)"));
    Field& cadastro = d.field(QStringLiteral("HOS_DATACADASTRO"));
    // A null or invalid registration date is replaced with today.
    if (cadastro.isNull() || !cadastro.asDate().isValid())
        cadastro.setAsDate(qv::sys::Clock::today());
    Field& salario = d.field(QStringLiteral("HOS_SALARIO"));
    if (salario.isNull()) salario.setAsFloat(0);
    // The transaction is opened before the code is drawn, so the code is taken inside it and
    // committed or rolled back together with the post.
    IniciaRegra(d);
    Field& codigo = d.field(QStringLiteral("HOS_CODHOSPEDE"));
    // Only a blank code gets a new one; a code already on the record is kept.
    if (blank(codigo)) codigo.setAsString(CodigoHospedeCliente());
}

// The same order as for guests: name check, date default, transaction, then the code.
void DMRegisters::TBCliBeforePost() {
    Dataset& d = qv::part<DMData>().TBCli;
    recusaNomeRepetido(
        d, QStringLiteral("NOME"),
        QStringLiteral("SELECT 1 FROM ACADCLIE WHERE NOME_BUSCA = ? AND UUPPER(NOME) = UUPPER(?)"));
    Field& ficha = d.field(QStringLiteral("DATA_FICHA"));
    if (ficha.isNull() || !ficha.asDate().isValid()) ficha.setAsDate(qv::sys::Clock::today());
    IniciaRegra(d);
    Field& codigo = d.field(QStringLiteral("CODIGO"));
    if (blank(codigo)) codigo.setAsString(CodigoHospedeCliente());
    Field& icm = d.field(QStringLiteral("ICM_IPI"));
    // A blank ICM_IPI is set to "N", the same value a twin written from a guest receives.
    if (blank(icm)) icm.setAsString(QStringLiteral("N"));
}

// Runs inside afterRule, before ConfirmaRegra, so the audit line and the twin are committed with
// the post, and a failure in either rolls the post back too.
void DMRegisters::TBHospAfterPost() {
    DMData& dm = qv::part<DMData>();
    Dataset& d = dm.TBHosp;
    if (auditing(true))
        auditLine(
            lang(QStringLiteral(
                "Gravações foram efetuadas no cadastro de \"Hóspedes\" no código de registro: ")) +
            d.field(QStringLiteral("HOS_CODHOSPEDE")).asString() + byUser(true));
    // The twin is written only while the client dataset is closed; when it is open, this rule
    // leaves the client row untouched.
    if (!dm.TBCli.active()) writeTwin(d, true);
}

void DMRegisters::TBCliAfterPost() {
    DMData& dm = qv::part<DMData>();
    // Writes the guest twin only while the guest dataset is closed; unlike the guest rule, no
    // audit line is written.
    if (!dm.TBHosp.active()) writeTwin(dm.TBCli, false);
}

void DMRegisters::TBHospBeforeDelete() {
    DMData& dm = qv::part<DMData>();
    Dataset& d = dm.TBHosp;
    // Opened first, so the refusal reads, the counts and the cascade all run in the one
    // transaction that the after-delete commits or a refusal rolls back.
    IniciaRegra(d);
    const QString code = d.field(QStringLiteral("HOS_CODHOSPEDE")).asString();
    const QString nome = d.field(QStringLiteral("HOS_HOSPEDE")).asString();
    // A person with an open stay or with money received is not deleted; the abort passes through
    // beforeRule, which rolls the transaction back.
    if (ocupadoRecusa(code, nome) || recebidoRecusa(code, nome)) qv::db::abort();

    // Each row the cascade takes counts once.
    const QVariantList p{code};
    // The six counts feed both the decision to ask and the numbers in the question.
    const qint64 reservas = countRows(
        QStringLiteral("SELECT RES_CODRESERVA FROM RESERVAS WHERE RES_CODHOSPEDE = ?"), p);
    const qint64 fechamentos = countRows(QStringLiteral("SELECT ENT_CODENTRADA") + kFechadas, p);
    const qint64 acompEntr =
        countRows(QStringLiteral("SELECT 1 FROM ACOMPANHANTES"
                                 " WHERE ACO_CODHOSPEDE = ? AND ACO_CODENTRADA IS NOT NULL"),
                  p);
    const qint64 acompRes =
        countRows(QStringLiteral("SELECT 1 FROM ACOMPANHANTES"
                                 " WHERE ACO_CODHOSPEDE = ? AND ACO_CODRESERVA IS NOT NULL"),
                  p);
    const qint64 cobrancas =
        countRows(QStringLiteral("SELECT ChaveBoleto FROM COBRANCAS WHERE BOL_CODCLIENTE = ?"), p);
    const qint64 pagamentos =
        countRows(QStringLiteral("SELECT Chave FROM PAGAMENTOS WHERE CodCli = ?"), p);

    // With every count at zero, the delete goes on without a question.
    if (reservas + fechamentos + acompEntr + acompRes + cobrancas + pagamentos > 0) {
        const QString msg =
            lang(QStringLiteral("Atualmente existe(m) ")) + QString::number(acompEntr) +
            lang(QStringLiteral(" registro(s) como acompanhante em hospedagem(ns), ")) +
            QString::number(acompRes) +
            lang(QStringLiteral(" registro(s) como acompanhante em reserva(s), ")) +
            QString::number(cobrancas) + lang(QStringLiteral(" registro(s) de cobrança(s), ")) +
            QString::number(pagamentos) +
            lang(QStringLiteral(" registro(s) do controle de pagamentos, ")) +
            QString::number(fechamentos) +
            lang(QStringLiteral(" registro(s) de fechamento(s) de hospedagem(ns) e ")) +
            QString::number(reservas) +
            lang(QStringLiteral(" registro(s) de reserva(s) relacionado(s) ao hóspede ")) + nome +
            lang(QStringLiteral(". Não é possível excluir o cadastro deste hóspede sem também "
                                "excluir os regitros de "
                                "fechamentos, hospedagens, cobranças, pagamentos e reservas "
                                "relacionados a ele! Você "
                                "deseja excluir todos os registros relacionados?"));
        // No aborts before anything has been deleted, and the rule transaction is rolled back.
        if (!ask(msg, mtConfirmation)) qv::db::abort();
        cascataPessoa(code);
        // The companion rows the question counted, in other guests' stays and reservations too.
        connection().exec(QStringLiteral("DELETE FROM ACOMPANHANTES WHERE ACO_CODHOSPEDE = ?"), p);
    }
    // The twin is deleted only while the client dataset is closed. The client's own delete rule
    // then sees the guest dataset open, so it does not delete back.
    if (!dm.TBCli.active()) deleteTwin(dm.TBCli, QStringLiteral("CODIGO"), code);
    // Written before the guest row itself is removed, inside the same transaction, so a
    // rolled-back delete rolls its audit line back as well.
    if (auditing(true))
        auditLine(lang(QStringLiteral("Foi excluído o cadastro do(a) hóspede: ")) + nome +
                  lang(QStringLiteral(", referente ao código de registro: ")) + code +
                  byUser(true));
}

void DMRegisters::TBCliBeforeDelete() {
    DMData& dm = qv::part<DMData>();
    Dataset& d = dm.TBCli;
    // The client version of the guest delete: it counts no companion rows, deletes none, and
    // writes no audit line.
    IniciaRegra(d);
    const QString code = d.field(QStringLiteral("CODIGO")).asString();
    const QString nome = d.field(QStringLiteral("NOME")).asString();
    if (ocupadoRecusa(code, nome) || recebidoRecusa(code, nome)) qv::db::abort();

    const QVariantList p{code};
    const qint64 reservas = countRows(
        QStringLiteral("SELECT RES_CODRESERVA FROM RESERVAS WHERE RES_CODHOSPEDE = ?"), p);
    const qint64 fechamentos = countRows(QStringLiteral("SELECT ENT_CODENTRADA") + kFechadas, p);
    const qint64 cobrancas =
        countRows(QStringLiteral("SELECT ChaveBoleto FROM COBRANCAS WHERE BOL_CODCLIENTE = ?"), p);
    const qint64 pagamentos =
        countRows(QStringLiteral("SELECT Chave FROM PAGAMENTOS WHERE CodCli = ?"), p);

    // Any closed stay, reservation, collection or payment row of the person leads to the question.
    if (reservas + fechamentos + cobrancas + pagamentos > 0) {
        const QString msg =
            lang(QStringLiteral("Atualmente existe(m) ")) + QString::number(cobrancas) +
            lang(QStringLiteral(" registro(s) de cobranca(s), ")) + QString::number(pagamentos) +
            lang(QStringLiteral(" registro(s) do controle de pagamentos, ")) +
            QString::number(fechamentos) +
            lang(QStringLiteral(" registro(s) de fechamento(s) de hospedagem(ns) e ")) +
            QString::number(reservas) +
            lang(QStringLiteral(" registro(s) de reserva(s) relacionado(s) ao hóspede ")) + nome +
            lang(QStringLiteral(". Não é possível excluir o cadastro deste hóspede sem também "
                                "excluir os registros de "
                                "fechamentos, hospedagens, cobranças, pagamentos e reservas "
                                "relacionados a ele! Você "
                                "deseja excluir todos os registros relacionados?"));
        if (!ask(msg, mtConfirmation)) qv::db::abort();
        cascataPessoa(code);
    }
    // Mirrors the guest side: the guest twin is deleted only while the guest dataset is closed.
    if (!dm.TBHosp.active()) deleteTwin(dm.TBHosp, QStringLiteral("HOS_CODHOSPEDE"), code);
}

void DMRegisters::bindHospedesClientes() {
    DMData& dm = qv::part<DMData>();
    // Both name fields are required, which lets the required-field error from recusaNomeRepetido
    // name the field with this label.
    dm.TBHosp.defineField(QStringLiteral("HOS_HOSPEDE"))
        .setRequired(true)
        .setDisplayLabel(QStringLiteral("Nome do Hóspede"));
    dm.TBCli.defineField(QStringLiteral("NOME"))
        .setRequired(true)
        .setDisplayLabel(QStringLiteral("Nome"));
    dm.TBHosp.defineField(QStringLiteral("HOS_SALARIO")).setCurrency(true);
    // Birth dates: a year typed short is of the past.
    dm.TBHosp.defineField(QStringLiteral("HOS_DATANASCIMENTO")).setPastDates(true);
    // Short years in both client birth dates are read as past years, as for the guest.
    for (const char* birth : {"DATA_NASC", "NASC_CONJ"})
        dm.TBCli.defineField(QString::fromLatin1(birth)).setPastDates(true);
    for (const char* money : {"RENDA", "LIMITE_CRED", "VAL_ALUGUEL"})
        dm.TBCli.defineField(QString::fromLatin1(money)).setCurrency(true);

    // Before-post and before-delete handlers are wrapped by beforeRule, which rolls back on
    // failure. After-post handlers are wrapped by afterRule, which commits.
    dm.TBHosp.onNewRecord = [this](Dataset&) { TBHospNewRecord(); };
    dm.TBHosp.beforePost = beforeRule(*this, [this](Dataset&) { TBHospBeforePost(); });
    dm.TBHosp.afterPost = afterRule(*this, [this](Dataset&) { TBHospAfterPost(); });
    dm.TBHosp.beforeDelete = beforeRule(*this, [this](Dataset&) { TBHospBeforeDelete(); });
    // The after-delete handler is only the commit, with a failing commit rolling the delete back.
    dm.TBHosp.afterDelete = TBResAfterDeleteHandler();
    // Cancelling the edit rolls back any rule transaction still open on the dataset; with none
    // open it does nothing.
    dm.TBHosp.beforeCancel = [this](Dataset& d) { DesfazRegra(d); };

    dm.TBCli.onNewRecord = [this](Dataset&) { TBCliNewRecord(); };
    dm.TBCli.beforePost = beforeRule(*this, [this](Dataset&) { TBCliBeforePost(); });
    dm.TBCli.afterPost = afterRule(*this, [this](Dataset&) { TBCliAfterPost(); });
    dm.TBCli.beforeDelete = beforeRule(*this, [this](Dataset&) { TBCliBeforeDelete(); });
    dm.TBCli.afterDelete = TBResAfterDeleteHandler();
    dm.TBCli.beforeCancel = [this](Dataset& d) { DesfazRegra(d); };
}
