#include "finance/billing/BillingLedger.h"

#include <QSet>
#include <algorithm>
#include <cmath>

#include "data/Banks.h"
#include "data/CompErrors.h"
#include "data/Numbering.h"
#include "finance/billing/StayAdvances.h"
#include "finance/boleto/Settlement.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Field.h"
#include "platform/db/RowMerge.h"
#include "platform/format/Format.h"
#include "platform/format/Money.h"
#include "ui/CompUi.h"
#include "ui/Translate.h"

using qv::db::Connection;
using qv::db::Statement;
using qv::ui::lang;

namespace qv::billing {

namespace {

// The code of a new group of payment rows: the key of its first row when the numbering never
// gave that code (so no row holds it), else the numbering's next. The numbering keeps the code
// either way, so that no later group takes it again.
qint64 newGroupCode(Connection& c, qint64 firstKey) {
    const QString table = QStringLiteral("PAGAMENTOS"), column = QStringLiteral("CodRecor");
    const qint64 next = qv::numbering::next(c, table, column);
    const qint64 code = firstKey >= next ? firstKey : next;
    qv::numbering::keep(c, table, column, code);
    return code;
}

QString u(const char* s) {
    return QString::fromUtf8(s);
}

bool blank(const QVariant& v) {
    return v.isNull() || v.toString().trimmed().isEmpty();
}

QString padded(const QVariant& v, int width) {
    const QString s = v.toString().trimmed();
    return s.isEmpty() ? s : s.rightJustified(width, u'0');
}

BillingOutcome refused(const QString& message, const QString& field = {}) {
    BillingOutcome o;
    o.refusal = {message, field};
    return o;
}

// INSERT or UPDATE of the given columns of a table, values bound.
qint64 insertRow(Connection& c, const QString& table, const QVariantMap& values) {
    QStringList cols, marks;
    QVariantList params;
    for (auto it = values.begin(); it != values.end(); ++it) {
        cols << it.key();
        marks << u("?");
        params << it.value();
    }
    c.exec(u("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(u(", ")), marks.join(u(", "))),
           params);
    return c.lastInsertRowId();
}

void updateRow(Connection& c, const QString& table, const QString& keyCol, qint64 key,
               const QVariantMap& values) {
    QStringList sets;
    QVariantList params;
    for (auto it = values.begin(); it != values.end(); ++it) {
        sets << it.key() + u(" = ?");
        params << it.value();
    }
    params << key;
    c.exec(u("UPDATE %1 SET %2 WHERE %3 = ?").arg(table, sets.join(u(", ")), keyCol), params);
}

QStringList columnsOf(Connection& c, const QString& table) {
    QStringList out;
    for (const auto& col : c.columns(table)) out << col.name;
    return out;
}

// The known columns present, in the order of `known` (the first a refusal names when several
// changed), then the other columns present, compared as stored and unlabelled.
QList<qv::db::MergeColumn> columnsPresent(const QList<qv::db::MergeColumn>& known,
                                          const QStringList& present, const QString& key) {
    QList<qv::db::MergeColumn> out;
    for (const qv::db::MergeColumn& k : known)
        if (present.contains(k.name)) out.append(k);
    for (const QString& col : present)
        if (col != key && std::none_of(known.begin(), known.end(),
                                       [&col](const auto& k) { return k.name == col; }))
            out.append({col, QString(), qv::db::Compare::Stored});
    return out;
}

// The columns of a billing record as its window labels them, and how their values compare.
QList<qv::db::MergeColumn> recordColumns(const QStringList& present) {
    using qv::db::Compare;
    static const QList<qv::db::MergeColumn> known = {
        {u("ValorBoleto"), u("Valor Total"), Compare::Money},
        {u("ValorPago"), u("Valor Pago"), Compare::Money},
        {u("DataPagamento"), u("Pagamento"), Compare::Day},
        {u("DataVencimento"), u("Vencimento"), Compare::Day},
        {u("NumRegCobr"), u("Parcelas"), Compare::Integer},
        {u("Periodo"), u("Período"), Compare::Text},
        {u("ChaveContaCorrente"), u("Conta Emissora"), Compare::Integer},
        {u("NossoNumero"), u("Nosso Número"), Compare::Text},
        {u("NomeSacado"), u("Nome do Sacado"), Compare::Text},
        {u("BOL_CODCLIENTE"), u("Nome do Sacado"), Compare::Text},
        {u("EnderecoSacado"), u("Endereço"), Compare::Text},
        {u("EndNum"), u("Número"), Compare::Text},
        {u("BairroSacado"), u("Bairro"), Compare::Text},
        {u("CidadeSacado"), u("Cidade"), Compare::Text},
        {u("EstadoSacado"), u("Estado"), Compare::Text},
        {u("CEPSacado"), u("CEP"), Compare::Text},
        {u("CNPJCPFSacado"), u("CNPJ ou CPF"), Compare::Text},
        {u("EnderecoEmailSacado"), u("E-Mail"), Compare::Text},
        {u("Banco"), u("Banco para Débito Automático"), Compare::Text},
        {u("AgenciaSacado"), u("Agência"), Compare::Text},
        {u("ContaCorrenteSacado"), u("Conta Corrente"), Compare::Text},
        {u("Observacoes"), u("Observações"), Compare::Text},
        {u("Instrucao1"), u("Instrução Linha 1"), Compare::Text},
        {u("Instrucao2"), u("Instrução Linha 2"), Compare::Text},
        {u("Demonstrativo"), u("Demonstrativo"), Compare::Text},
        {u("InstrucoesCaixa"), u("Instruções para o Caixa"), Compare::Text},
        {u("MargemSuperior"), u("Marg. Sup."), Compare::Integer},
        {u("MargemEsquerda"), u("Marg. Esq."), Compare::Integer},
        {u("PercentualJuros"), u("Juros %"), Compare::Stored},
        {u("PercentualMulta"), u("Multa %"), Compare::Stored},
        {u("PercentualDesconto"), u("Desconto %"), Compare::Stored},
        {u("ValorOutrosAcrescimos"), u("Acréscimos"), Compare::Money},
        {u("DataDoc"), u("Data do Documento"), Compare::Day},
        {u("EspecieDoc"), u("Espécie do Documento"), Compare::Text},
        {u("DataProc"), u("Data do Processamento"), Compare::Day},
        {u("DataProt"), u("Data de Protesto"), Compare::Day},
        {u("DataAbat"), u("Data da Abatimento"), Compare::Day},
        {u("ValorAbat"), u("Valor do Abatimento"), Compare::Money},
        {u("DataDesc"), u("Data de Desconto"), Compare::Day},
        {u("ValorDes"), u("Valor de Desconto"), Compare::Money},
        {u("DataMJ"), u("Data de Juros de Mora"), Compare::Day},
        {u("ValorMJ"), u("Valor dos Juros de Mora"), Compare::Money},
    };
    return columnsPresent(known, present, u("ChaveBoleto"));
}

// The columns of a payment row as the payment window labels them; those it does not show (its
// group, its record, its stay) compare as stored, unlabelled.
QList<qv::db::MergeColumn> paymentColumns(const QStringList& present) {
    using qv::db::Compare;
    static const QList<qv::db::MergeColumn> known = {
        {u("ValorCobr"), u("Cobrado"), Compare::Money},
        {u("ValorPago"), u("Pago"), Compare::Money},
        {u("DataPagto"), u("Pagamento"), Compare::Day},
        {u("DataVenc"), u("Vencimento"), Compare::Day},
        {u("DataCobr"), u("Registro"), Compare::Day},
        {u("CodFPagto"), u("Forma de Pagamento"), Compare::Text},
        {u("NomeCli"), u("Nome do Cliente"), Compare::Text},
        {u("CodCli"), u("Nome do Cliente"), Compare::Text},
    };
    return columnsPresent(known, present, u("Chave"));
}

QString quotedName(const QString& s) {
    return u("'") + s.trimmed() + u("'");
}

// A billing record as its windows name it in a message: its payer and its number.
QString recordName(const QVariantMap& record) {
    return quotedName(record.value(u("NomeSacado")).toString()) + u(" / ") +
           quotedName(record.value(u("NossoNumero")).toString());
}

// A payment row as the payment window shows it: its client and its due date.
QString paymentName(const QVariantMap& row) {
    const QString format = qv::hasPart<CompUi>() ? qv::part<CompUi>().DataFormato : u("dd/MM/yyyy");
    return quotedName(row.value(u("NomeCli")).toString()) + u(" / ") +
           quotedName(dateOf(row.value(u("DataVenc"))).toString(format));
}

// The refusal of a row another workstation changed, naming the row and the field.
QString changedField(const QString& table, const QString& row, const qv::db::MergeColumn& col) {
    return errorMessageFor(qv::db::rowChanged(table, row, col));
}

QString changedElsewhere() {
    return lang(
        u("Esta cobrança foi alterada em outra estação de trabalho. Feche a janela e "
          "abra-a novamente para ver os valores atuais."));
}
QString deletedElsewhere() {
    return lang(u("Esta cobrança foi excluída em outra estação de trabalho!"));
}
QString rowChangedElsewhere() {
    return lang(
        u("Um registro de pagamento foi alterado ou excluído em outra estação de "
          "trabalho. Confira a lista e repita a operação."));
}

QString rangeMessage(const QString& inicio, const QString& fim) {
    return lang(u("O número inserido no campo \"Nosso Número\" não pode ser menor que ")) +
           u("\"") + inicio + u("\"") + lang(u(", nem maior que ")) + u("\"") + fim + u("\"!");
}

// A record's paid cents spread over its rows in due-date order.
QList<qint64> spreadPaid(qint64 paid, const QList<qint64>& values) {
    QList<qint64> out;
    for (qint64 v : values) {
        const qint64 p = std::min(paid, v);
        out << std::max<qint64>(p, 0);
        paid -= out.last();
    }
    if (paid > 0 && !out.isEmpty()) out.last() += paid;  // overpaid: on the last row
    return out;
}

// The largest typed amount, in cents.
qint64 highestCents() {
    return qint64(std::llround(qv::db::kMoneyLimit * 100.0));
}

// A typed amount beyond the limits of a typed amount (or no finite number at all).
bool outsideTypedRange(const QVariant& v) {
    if (blank(v)) return false;
    bool ok = false;
    double d = v.toDouble(&ok);
    if (!ok) d = v.toString().replace(u',', u'.').toDouble(&ok);
    if (!ok || !std::isfinite(d) || std::abs(d) >= 1e13) return true;
    return std::llabs(qv::money::cents(d)) > highestCents();
}

// The refusal of a record's amount outside the limits, naming its field as the window does.
QString typedRangeMessage(const QString& column, const char* label) {
    const QString format = u("#,##0.00");
    qv::db::DbError e(qv::db::ErrorKind::OutOfRange, u("'%1' is outside its range").arg(column));
    e.withTarget(u("COBRANCAS"), column)
        .withLabel(u(label))
        .withLimits(qv::fmt::formatFloat(format, -qv::db::kMoneyLimit),
                    qv::fmt::formatFloat(format, qv::db::kMoneyLimit));
    return errorMessageFor(e);
}

// Whether a row holds any of the bank's figures.
bool hadFigures(Connection& c, qint64 rowKey) {
    return c
        .scalar(u("SELECT COALESCE(ValorMJ, ValorDes, ValorAbat) IS NOT NULL FROM PAGAMENTOS"
                  " WHERE Chave = ?"),
                {rowKey})
        .toBool();
}

// The bank's figures taken from a row that holds nothing paid; whether it held any.
bool dropUnpaidFigures(Connection& c, qint64 rowKey) {
    return c.exec(u("UPDATE PAGAMENTOS SET ValorMJ = NULL, ValorDes = NULL, ValorAbat = NULL"
                    " WHERE Chave = ? AND COALESCE(QV_CENTS(ValorPago), 0) <= 0"
                    " AND (ValorMJ IS NOT NULL OR ValorDes IS NOT NULL OR ValorAbat IS NOT NULL)"),
                  {rowKey}) > 0;
}

}  // namespace

bool numberTaken(Connection& c, qint64 account, const QString& number, qint64 self) {
    return c
        .scalar(u("SELECT EXISTS (SELECT 1 FROM COBRANCAS WHERE ChaveContaCorrente = ?"
                  " AND NossoNumero = ? AND ChaveBoleto <> ?)"
                  " OR EXISTS (SELECT 1 FROM PAGAMENTOS P JOIN COBRANCAS B"
                  " ON B.ChaveBoleto = P.ChaveCobr WHERE P.NossoNumero = ?"
                  " AND B.ChaveContaCorrente = ? AND P.ChaveCobr <> ?)"),
                {account, number, self, number, account, self})
        .toBool();
}

QVariantMap readRow(Connection& c, const QString& sql, const QVariantList& params) {
    Statement st(c, sql);
    st.bindAll(params);
    QVariantMap row;
    if (!st.step()) return row;
    for (int i = 0; i < st.columnCount(); ++i) row.insert(st.columnName(i), st.value(i));
    return row;
}

QList<QVariantMap> readRows(Connection& c, const QString& sql, const QVariantList& params) {
    Statement st(c, sql);
    st.bindAll(params);
    QList<QVariantMap> rows;
    while (st.step()) {
        QVariantMap row;
        for (int i = 0; i < st.columnCount(); ++i) row.insert(st.columnName(i), st.value(i));
        rows.append(row);
    }
    return rows;
}

QVariant dateValue(const QDate& d) {
    return d.isValid() ? QVariant(d) : QVariant();
}

// ---- pure helpers ----

qint64 toCents(const QVariant& amount) {
    return qv::money::cents(amount);
}

double fromCents(qint64 cents) {
    return double(cents) / 100.0;
}

QList<qint64> splitCents(qint64 total, int n) {
    QList<qint64> out;
    if (n <= 0) return out;
    const qint64 each = total / n;
    for (int i = 0; i < n; ++i) out << each;
    out.last() += total - each * n;
    return out;
}

QDate dueDate(const QDate& first, int periodo, int i) {
    const int n = i - 1;
    switch (periodo) {
        case 1:
            return first.addDays(7LL * n);
        case 2:
            return first.addDays(15LL * n);
        case 3:
            return first.addMonths(n);
        case 4:
            return first.addMonths(2 * n);
        case 5:
            return first.addMonths(3 * n);
        case 6:
            return first.addMonths(6 * n);
        case 7:
            return first.addMonths(12 * n);
        default:
            return first;
    }
}

QDate dateOf(const QVariant& v) {
    if (blank(v)) return {};
    QDate d;
    if (v.typeId() == QMetaType::QDate)
        d = v.toDate();
    else if (v.typeId() == QMetaType::QDateTime)
        d = v.toDateTime().date();
    else
        d = QDate::fromString(v.toString().left(10), Qt::ISODate);
    if (d == QDate(1899, 12, 30)) return {};
    return d;
}

QString padNumber(qint64 n) {
    return QString::number(n).rightJustified(5, u'0');
}

PayState payState(const QVariant& valor, const QVariant& pago) {
    const qint64 p = toCents(pago);
    if (!pago.isNull() && toCents(valor) <= p) return PayState::Paid;
    return p > 0 ? PayState::Partial : PayState::Unpaid;
}

qint64 refundDue(const QVariant& valor, const QVariant& pago, const QVariant& juros,
                 const QVariant& desconto, const QVariant& abatimento) {
    const qint64 owed = toCents(valor) + toCents(juros) - toCents(desconto) - toCents(abatimento);
    return std::max<qint64>(0, toCents(pago) - owed);
}

qint64 owedCents(const QVariant& valor, const QVariant& juros, const QVariant& desconto,
                 const QVariant& abatimento) {
    return toCents(valor) + toCents(juros) - toCents(desconto) - toCents(abatimento);
}

qint64 openCents(const QVariant& valor, const QVariant& pago, const QVariant& juros,
                 const QVariant& desconto, const QVariant& abatimento) {
    return std::max<qint64>(0, owedCents(valor, juros, desconto, abatimento) - toCents(pago));
}

namespace {

// A "Valor Pago" typed below what the record's rows received.
QString paidBelowReceived(qint64 paidBefore) {
    return lang(u("O campo \"Valor Pago\" não pode ser menor que o já recebido nesta cobrança, "
                  "%1. Para desfazer um pagamento use \"Pendente\"."))
        .arg(qv::fmt::formatFloat(u("#,##0.00"), fromCents(paidBefore)));
}

// A raise of "Valor Pago" by `left` cents laid over the rows in due order, each taking what it
// still owes (`owes(k)`, nothing below zero) into raise[k]; the refusal of what no open row
// takes, empty when all of it was laid.
QString layRaise(QList<qint64>& raise, qint64 left, const std::function<qint64(int)>& owes) {
    for (int k = 0; k < raise.size() && left > 0; ++k) {
        raise[k] = std::min(left, std::max<qint64>(0, owes(k)));
        left -= raise[k];
    }
    if (left <= 0) return {};
    return lang(u("O campo \"Valor Pago\" passa do saldo das parcelas em aberto em %1. Nada foi "
                  "gravado."))
        .arg(qv::fmt::formatFloat(u("#,##0.00"), fromCents(left)));
}

}  // namespace

// ---- accounts ----

void normaliseAccount(QVariantMap& a) {
    const bool manual = !a.value(u("Emissor")).isNull();
    if (manual && !a.value(u("BCIndex")).isNull())
        a[u("Banco")] = QString::number(qv::banks::GetNumBanco(a.value(u("BCIndex")).toInt()));
    const struct {
        const char* col;
        int width;
    } pads[] = {{"ContaCorrenteCedente", 9}, {"AgenciaCedente", 5}, {"CodigoCedente", 6},
                {"InicioNossoNumero", 5},    {"FimNossoNumero", 5}, {"ProximoNossoNumero", 5}};
    for (const auto& p : pads) {
        const QString col = u(p.col);
        if (!blank(a.value(col))) a[col] = padded(a.value(col), p.width);
    }
    if (manual && !blank(a.value(u("Banco"))))
        a[u("TipoCobranca")] = qv::banks::GetTipoCobranca(a.value(u("BCIndex"), -1).toInt(),
                                                          a.value(u("Banco")).toString().toInt());
}

QString cnpjCpfMessage(bool pessoaFisica, const QString& number) {
    if (pessoaFisica)
        return qv::banks::validCpf(number) ? QString() : lang(u("O CPF digitado é inválido!"));
    return qv::banks::validCnpj(number) ? QString() : lang(u("O CNPJ digitado é inválido!"));
}

// ---- billing records ----

namespace {

// Writes a billing record's own columns (its number as given) and the offer its titles make: as
// typed while no row holds the bank's figures (the record's columns are then the typed ones);
// once they do, only a figure the clerk changed. The record's key.
qint64 writeBillingRecordRow(Connection& c, const QVariantMap& rec, const BillingContext& ctx,
                             const QList<QVariantMap>& rows, const QString& number, qint64 self) {
    const QStringList cols = columnsOf(c, u("COBRANCAS"));
    QVariantMap values;
    for (auto it = rec.begin(); it != rec.end(); ++it)
        if (it.key() != u("ChaveBoleto") && cols.contains(it.key(), Qt::CaseInsensitive))
            values.insert(it.key(), it.value());
    values[u("NossoNumero")] = number;
    qint64 key = self;
    if (self <= 0)
        key = insertRow(c, u("COBRANCAS"), values);
    else
        updateRow(c, u("COBRANCAS"), u("ChaveBoleto"), key, values);
    const bool bankFigures = std::any_of(rows.begin(), rows.end(), [](const QVariantMap& r) {
        return !r.value(u("ValorMJ")).isNull() || !r.value(u("ValorDes")).isNull() ||
               !r.value(u("ValorAbat")).isNull();
    });
    const QString offers = QString::fromLatin1(kOffers);
    if (!bankFigures) {
        c.exec(u("INSERT OR REPLACE INTO %1 (ChaveBoleto, ValorMJ, ValorDes, ValorAbat) SELECT"
                 " ChaveBoleto, ValorMJ, ValorDes, ValorAbat FROM COBRANCAS WHERE"
                 " ChaveBoleto = ?")
                   .arg(offers),
               {key});
    } else {
        c.exec(u("INSERT OR IGNORE INTO %1 (ChaveBoleto) VALUES (?)").arg(offers), {key});
        for (const char* col : {"ValorMJ", "ValorDes", "ValorAbat"}) {
            const QString column = u(col);
            if (!rec.contains(column) ||
                toCents(rec.value(column)) == toCents(ctx.asRead.value(column, rec.value(column))))
                continue;
            c.exec(u("UPDATE %1 SET %2 = ? WHERE ChaveBoleto = ?").arg(offers, column),
                   {rec.value(column), key});
        }
    }
    return key;
}

// One instalment of an edited record: a stored row or one to be made.
struct EditedInstalment {
    QVariantMap row;  // the stored row (empty: a new one)
    qint64 value = 0;
    qint64 received = 0;
    qint64 figures = 0;  // the bank's interest less its discount and abatimento
    QDate due;
    QString number;
    bool settled = false;  // received what it owes: kept as it is
    qint64 key() const { return row.value(u("Chave")).toLongLong(); }
};

QString shareRefusal(int instalment, qint64 cents) {
    return lang(u("O novo valor total deixaria a parcela %1 com %2, abaixo do que ela já recebeu "
                  "ou de um centavo. Nada foi gravado."))
        .arg(instalment)
        .arg(qv::fmt::formatFloat(u("#,##0.00"), fromCents(cents)));
}

// The fields of a record that reach its rows, as a window typed or read them, with the defaults
// a save gives.
struct RecordRowFields {
    qint64 total = 0;
    int count = 1;
    QDate first;
    QString periodo;
    QString number;
};
RecordRowFields recordRowFields(const QVariantMap& r, const QDate& today) {
    RecordRowFields f;
    f.total = toCents(r.value(u("ValorBoleto")));
    f.count = r.value(u("NumRegCobr")).isNull() ? 1 : r.value(u("NumRegCobr")).toInt();
    f.first = dateOf(r.value(u("DataVencimento")));
    if (!f.first.isValid()) f.first = today;
    f.periodo = blank(r.value(u("Periodo"))) ? u("0") : r.value(u("Periodo")).toString().trimmed();
    f.number = padded(r.value(u("NossoNumero")), 5);
    return f;
}

}  // namespace

// An edited record that has rows. Its rows change only as far as the fields typed on the record
// ask (against the record as the window read it): a changed total or count spreads the open
// amount (the total less what the settled rows hold) over the open instalments, equal with the
// remainder on the last; a settled row keeps its value, due date and number; a count below the
// rows that received money is refused. A changed first due date or period re-dates the open rows;
// a changed number goes to the first row when it is open. Anything else typed on the record
// (a remark, an address) leaves the rows as they are, with what was done to them at the payment
// control. The record's total, count and paid are then its rows' sums.
static BillingOutcome saveEditedInstalments(Connection& c, QVariantMap& rec,
                                            const QVariantMap& typed, const BillingContext& ctx,
                                            const QVariantMap& stored, const QVariantMap& acc,
                                            const QList<QVariantMap>& rows) {
    const qint64 self = rec.value(u("ChaveBoleto")).toLongLong();
    const qint64 account = rec.value(u("ChaveContaCorrente")).toLongLong();
    const qint64 inicio = acc.value(u("InicioNossoNumero")).toString().toLongLong();
    const qint64 fim = acc.value(u("FimNossoNumero")).toString().toLongLong();
    const qint64 proximo = acc.value(u("ProximoNossoNumero")).toString().toLongLong();
    const QVariantMap& base = ctx.asRead.isEmpty() ? stored : ctx.asRead;
    const RecordRowFields was = recordRowFields(base, ctx.today);
    const RecordRowFields now = recordRowFields(typed, ctx.today);
    const bool totalTyped = typed.contains(u("ValorBoleto")) && now.total != was.total;
    const bool countTyped = typed.contains(u("NumRegCobr")) && now.count != was.count;
    const bool datesTyped = (typed.contains(u("DataVencimento")) && now.first != was.first) ||
                            (typed.contains(u("Periodo")) && now.periodo != was.periodo);
    const bool numberTyped = typed.contains(u("NossoNumero")) && now.number != was.number;

    // The record's number, in the account's range and its own.
    const QString number = padded(rec.value(u("NossoNumero")), 5);
    {
        bool ok = false;
        const qint64 n = number.toLongLong(&ok);
        if (number.isEmpty() || !ok || n < inicio || n > fim) {
            rec[u("NossoNumero")] = QVariant();
            return refused(rangeMessage(padded(acc.value(u("InicioNossoNumero")), 5),
                                        padded(acc.value(u("FimNossoNumero")), 5)),
                           u("NossoNumero"));
        }
    }
    const QString taken =
        lang(u("O número inserido no campo \"Nosso Número\" está registrado em outra cobrança!"));
    if (numberTaken(c, account, number, self)) {
        rec[u("NossoNumero")] = QVariant();
        return refused(taken, u("NossoNumero"));
    }

    QList<EditedInstalment> list;
    for (const QVariantMap& r : rows) {
        EditedInstalment i;
        i.row = r;
        i.value = toCents(r.value(u("ValorCobr")));
        i.received = toCents(r.value(u("ValorPago")));
        i.figures =
            owedCents(0, r.value(u("ValorMJ")), r.value(u("ValorDes")), r.value(u("ValorAbat")));
        i.due = dateOf(r.value(u("DataVenc")));
        i.number = padded(r.value(u("NossoNumero")), 5);
        i.settled = i.received > 0 && i.received >= i.value + i.figures;
        list << i;
    }
    const int holding = int(std::count_if(
        list.begin(), list.end(), [](const EditedInstalment& i) { return i.received > 0; }));
    const int count = countTyped ? rec.value(u("NumRegCobr")).toInt() : int(list.size());
    if (countTyped && count < holding)
        return refused(lang(u("O campo \"Parcelas\" não pode ser menor que o número de parcelas "
                              "que já receberam pagamento, %1. Nada foi gravado."))
                           .arg(holding));
    const int periodo = now.periodo.toInt();
    const QDate first = dateOf(rec.value(u("DataVencimento")));

    QList<qint64> dropped;  // rows with nothing received that the count leaves out
    if (totalTyped || countTyped) {
        const qint64 total = toCents(rec.value(u("ValorBoleto")));
        qint64 fixed = 0;
        int settled = 0;
        for (const EditedInstalment& i : list)
            if (i.settled) {
                fixed += i.value;
                ++settled;
            }
        const int open = count - settled;
        // The open rows kept: those that received money, then the earliest others.
        int keep =
            open - int(std::count_if(list.begin(), list.end(), [](const EditedInstalment& i) {
                return !i.settled && i.received > 0;
            }));
        QList<EditedInstalment> kept;
        for (const EditedInstalment& i : list) {
            if (i.settled || i.received > 0) {
                kept << i;
            } else if (keep > 0) {
                kept << i;
                --keep;
            } else {
                dropped << i.key();
            }
        }
        list = kept;
        if (open <= 0) {
            // Every instalment settled: the last takes the difference.
            EditedInstalment& last = list.last();
            last.value += total - fixed;
            if (last.value < std::max<qint64>(1, last.received))
                return refused(shareRefusal(int(list.size()), last.value));
        } else {
            // New instalments after the last, a period apart.
            while (int(list.size()) < count) {
                EditedInstalment i;
                const int position = int(list.size()) + 1;
                i.due = dueDate(first, periodo, position);
                const QDate previous = list.isEmpty() ? QDate() : list.last().due;
                if (previous.isValid() && i.due < previous)
                    i.due = periodo > 0 ? dueDate(previous, periodo, 2) : previous;
                list << i;
            }
            const QList<qint64> parts = splitCents(total - fixed, open);
            int j = 0;
            for (int k = 0; k < list.size(); ++k) {
                EditedInstalment& i = list[k];
                if (i.settled) continue;
                i.value = parts[j++];
                if (i.value < std::max<qint64>(1, i.received))
                    return refused(shareRefusal(k + 1, i.value));
            }
        }
    }
    if (datesTyped)
        for (int k = 0; k < list.size(); ++k)
            if (!list[k].settled) list[k].due = dueDate(first, periodo, k + 1);

    // Numbers: a changed one to the first row when it is open, the next free ones to new rows.
    QSet<QString> used;
    for (const EditedInstalment& i : list)
        if (!i.number.isEmpty()) used.insert(i.number);
    if (numberTyped && !list.first().settled && list.first().number != number) {
        if (used.contains(number)) {
            rec[u("NossoNumero")] = QVariant();
            return refused(taken, u("NossoNumero"));
        }
        used.remove(list.first().number);
        list.first().number = number;
        used.insert(number);
    }
    qint64 next = std::max(proximo, number.toLongLong());
    qint64 highest = proximo;
    for (EditedInstalment& i : list) {
        if (i.key() > 0) continue;
        do {
            if (++next > fim)
                return refused(
                    lang(u("O limite de emissão de boletos definido no campo \"Final da "
                           "Numeração\" dessa conta foi alcançado!")));
            i.number = padNumber(next);
        } while (used.contains(i.number) || numberTaken(c, account, i.number, self));
        used.insert(i.number);
    }
    for (const EditedInstalment& i : list) highest = std::max(highest, i.number.toLongLong());
    highest = std::max(highest, number.toLongLong());

    // The payment: a raised "Valor Pago" pays the rows in due order what each still owes, on the
    // date typed on the record when it was changed (else today); never less than received.
    qint64 paidBefore = 0;
    for (const QVariantMap& r : rows) paidBefore += toCents(r.value(u("ValorPago")));
    const bool paymentTyped =
        typed.contains(u("ValorPago")) &&
        toCents(typed.value(u("ValorPago"))) != toCents(base.value(u("ValorPago")));
    const qint64 paidNow = paymentTyped ? toCents(rec.value(u("ValorPago"))) : paidBefore;
    if (paidNow < paidBefore) return refused(paidBelowReceived(paidBefore));
    QList<qint64> raise(list.size(), 0);
    if (paidNow > paidBefore) {
        const QString past = layRaise(raise, paidNow - paidBefore, [&](int k) {
            return list[k].value + list[k].figures - list[k].received;
        });
        if (!past.isEmpty()) return refused(past);
    }
    const QDate typedOn = dateOf(rec.value(u("DataPagamento")));
    const QDate raisedOn = typedOn.isValid() && typedOn != dateOf(stored.value(u("DataPagamento")))
                               ? typedOn
                               : ctx.today;

    writeBillingRecordRow(c, rec, ctx, rows, number, self);

    // The rows: only what changed is written.
    for (qint64 k : dropped) c.exec(u("DELETE FROM PAGAMENTOS WHERE Chave = ?"), {k});
    QVariant group;
    for (const QVariantMap& r : rows)
        if (!r.value(u("CodRecor")).isNull() && !dropped.contains(r.value(u("Chave")).toLongLong()))
            group = r.value(u("CodRecor"));
    const QDate dataCobr =
        dateOf(rec.value(u("DataDoc"))).isValid() ? dateOf(rec.value(u("DataDoc"))) : ctx.today;
    for (int k = 0; k < list.size(); ++k) {
        EditedInstalment& i = list[k];
        QVariantMap v;
        const bool made = i.key() <= 0;
        if (!made) {
            if (i.value != toCents(i.row.value(u("ValorCobr"))))
                v[u("ValorCobr")] = fromCents(i.value);
            if (i.due != dateOf(i.row.value(u("DataVenc")))) v[u("DataVenc")] = i.due;
            if (i.number != padded(i.row.value(u("NossoNumero")), 5))
                v[u("NossoNumero")] = i.number;
        } else {
            v[u("ValorCobr")] = fromCents(i.value);
            v[u("DataVenc")] = i.due;
            v[u("NossoNumero")] = i.number;
            v[u("ChaveCobr")] = self;
            v[u("CodCli")] = rec.value(u("BOL_CODCLIENTE")).toString();
            v[u("NomeCli")] = rec.value(u("NomeSacado"));
            v[u("DataCobr")] = dataCobr;
            v[u("CodEntrada")] = rec.value(u("BOL_CODENTRADA"));
            v[u("CodReserva")] = rec.value(u("BOL_CODRESERVA"));
            v[u("ValorPago")] = 0.0;
            v[u("DataPagto")] = QVariant();
            if (!group.isNull()) v[u("CodRecor")] = group;
        }
        if (raise[k] > 0) {
            v[u("ValorPago")] = fromCents(i.received + raise[k]);
            v[u("DataPagto")] = dateValue(raisedOn);
        }
        if (!made) {
            if (v.isEmpty()) continue;
            updateRow(c, u("PAGAMENTOS"), u("Chave"), i.key(), v);
        } else {
            i.row.insert(u("Chave"), insertRow(c, u("PAGAMENTOS"), v));
        }
        if (raise[k] > 0 || made)
            if (const QString why = followDeskPayment(c, i.key(), ctx.today); !why.isEmpty())
                return refused(why);
    }
    if (group.isNull() && list.size() > 1) {
        group = newGroupCode(c, list.first().key());
        c.exec(u("UPDATE PAGAMENTOS SET CodRecor = ? WHERE ChaveCobr = ?"), {group, self});
    } else if (!group.isNull()) {
        // A group left with one row is a group no more.
        c.exec(u("UPDATE PAGAMENTOS SET CodRecor = NULL WHERE CodRecor = ? AND"
                 " (SELECT COUNT(*) FROM PAGAMENTOS WHERE CodRecor = ?) = 1"),
               {group, group});
    }
    if (!syncRecordFromRows(c, self)) return refused(recordSumRefusal(u("Valor Pago"), self));
    if (highest != proximo)
        c.exec(u("UPDATE CONTACOBR SET ProximoNossoNumero = ? WHERE ChaveContaCorrente = ?"),
               {padNumber(highest), account});
    BillingOutcome out;
    out.saved = true;
    out.key = self;
    return out;
}

BillingOutcome saveBillingRecord(Connection& c, QVariantMap& rec, const BillingContext& ctx) {
    const QString kNum = u("NossoNumero");
    const qint64 self = rec.value(u("ChaveBoleto")).toLongLong();
    const bool isNew = self <= 0;

    // Defaults, outside the transaction: they rest on nothing stored.
    if (blank(rec.value(u("Periodo")))) rec[u("Periodo")] = u("0");
    if (rec.value(u("NumRegCobr")).isNull()) rec[u("NumRegCobr")] = 1;
    const int n = rec.value(u("NumRegCobr")).toInt();
    if (n <= 0) {
        rec[u("NumRegCobr")] = QVariant();
        return refused(lang(u("O campo \"Parcelas\" deve ser maior que zero!")), u("NumRegCobr"));
    }
    if (!dateOf(rec.value(u("DataVencimento"))).isValid()) rec[u("DataVencimento")] = ctx.today;
    if (rec.value(u("ValorPago")).isNull()) rec[u("ValorPago")] = 0.0;
    // Every amount as typed within the limits of a typed amount: the sums kept from them too.
    static const std::pair<const char*, const char*> amounts[] = {
        {"ValorBoleto", "Valor Total"},          {"ValorPago", "Valor Pago"},
        {"ValorOutrosAcrescimos", "Acréscimos"}, {"ValorAbat", "Valor do Abatimento"},
        {"ValorDes", "Valor de Desconto"},       {"ValorMJ", "Valor dos Juros de Mora"}};
    for (const auto& [column, label] : amounts)
        if (outsideTypedRange(rec.value(u(column))))
            return refused(typedRangeMessage(u(column), label));
    if (toCents(rec.value(u("ValorBoleto"))) <= 0) {
        rec[u("ValorBoleto")] = QVariant();
        return refused(lang(u("O campo \"Valor Total\" deve ser maior que zero!")),
                       u("ValorBoleto"));
    }
    // No instalment of nothing: a total of fewer cents than instalments is refused as typed.
    if (toCents(rec.value(u("ValorBoleto"))) < n)
        return refused(
            lang(u("O campo \"Valor Total\" deve ter ao menos um centavo para cada parcela!")));

    const QVariantMap typed = rec;
    qv::db::Transaction t(c);
    ensureReceipts(c);  // before any write: the rows as they stand give the first receipts
    QVariantMap stored;
    if (!isNew) {
        stored = readRow(c, u("SELECT * FROM COBRANCAS WHERE ChaveBoleto = ?"), {self});
        if (stored.isEmpty()) return refused(deletedElsewhere());
        // The window's record over the stored one: what the user did not change keeps the file's
        // value; a field both changed refuses.
        const QList<qv::db::MergeColumn> cols = recordColumns(rec.keys());
        const qv::db::RowMerge m = qv::db::mergeRow(cols, ctx.asRead, rec, stored);
        if (!m.ok())
            return refused(changedField(u("COBRANCAS"), recordName(stored), cols[m.clash]));
        for (auto it = rec.begin(); it != rec.end(); ++it)
            if (it.key() != u("ChaveBoleto")) it.value() = m.row.value(it.key());
    }
    // The kind of a record is set at its creation and never changes.
    if (isNew) {
        if (ctx.manual) {
            if (!dateOf(rec.value(u("DataDoc"))).isValid()) rec[u("DataDoc")] = ctx.today;
        } else {
            rec[u("DataDoc")] = QVariant();
        }
    } else if (stored.value(u("DataDoc")).isNull()) {
        rec[u("DataDoc")] = QVariant();
    } else if (!dateOf(rec.value(u("DataDoc"))).isValid()) {
        rec[u("DataDoc")] = stored.value(u("DataDoc"));
    }

    const qint64 account = rec.value(u("ChaveContaCorrente")).toLongLong();
    const QVariantMap acc =
        readRow(c, u("SELECT * FROM CONTACOBR WHERE ChaveContaCorrente = ?"), {account});
    if (acc.isEmpty()) return refused(lang(u("Por favor, selecione uma conta corrente.")));
    const qint64 inicio = acc.value(u("InicioNossoNumero")).toString().toLongLong();
    const qint64 fim = acc.value(u("FimNossoNumero")).toString().toLongLong();
    const qint64 proximo = acc.value(u("ProximoNossoNumero")).toString().toLongLong();
    const QString inicioTxt = padded(acc.value(u("InicioNossoNumero")), 5);
    const QString fimTxt = padded(acc.value(u("FimNossoNumero")), 5);

    // The rows as stored, in due-date order.
    QList<QVariantMap> rows;
    if (!isNew)
        rows = readRows(c,
                        u("SELECT Chave, ValorCobr, ValorPago, DataPagto, DataVenc, NossoNumero,"
                          " CodRecor, ValorMJ, ValorDes, ValorAbat FROM PAGAMENTOS WHERE"
                          " ChaveCobr = ? ORDER BY DataVenc, Chave"),
                        {self});
    if (!isNew && !rows.isEmpty()) {
        BillingOutcome o = saveEditedInstalments(c, rec, typed, ctx, stored, acc, rows);
        if (!o.saved) return o;
        const QVariantMap now =
            readRow(c, u("SELECT * FROM COBRANCAS WHERE ChaveBoleto = ?"), {self});
        t.commit();
        for (const char* col :
             {"NossoNumero", "ValorBoleto", "NumRegCobr", "ValorPago", "DataPagamento"})
            rec[u(col)] = now.value(u(col));
        return o;
    }

    // The numbers of the instalments: the record's own for the first, then the next free ones.
    QStringList numbers;
    qint64 highest = proximo;
    if (blank(rec.value(kNum))) {
        if (!isNew) {
            rec[kNum] = QVariant();
            return refused(rangeMessage(inicioTxt, fimTxt), kNum);
        }
        const qint64 first = proximo + 1;
        if (first + n - 1 > fim) {
            return refused(
                lang(u("O limite de emissão de boletos definido no campo \"Final da "
                       "Numeração\" dessa conta foi alcançado!")));
        }
        for (int i = 0; i < n; ++i) numbers << padNumber(first + i);
    } else {
        bool ok = false;
        const qint64 first = rec.value(kNum).toString().trimmed().toLongLong(&ok);
        if (!ok || first < inicio || first > fim || (isNew && first + n - 1 > fim)) {
            rec[kNum] = QVariant();
            return refused(rangeMessage(inicioTxt, fimTxt), kNum);
        }
        numbers << padNumber(first);
        for (int i = 1; i < n; ++i) {
            if (isNew) {
                numbers << padNumber(first + i);
            } else if (i < rows.size() && !blank(rows[i].value(kNum))) {
                numbers << padded(rows[i].value(kNum), 5);
            } else {
                numbers << QString();  // taken below, after the account's last
            }
        }
    }
    qint64 next = std::max(proximo, numbers.isEmpty() ? 0 : numbers.first().toLongLong());
    for (QString& num : numbers) {
        if (num.isEmpty()) {
            num = padNumber(++next);
            if (num.toLongLong() > fim)
                return refused(
                    lang(u("O limite de emissão de boletos definido no campo \"Final "
                           "da Numeração\" dessa conta foi alcançado!")));
        }
        highest = std::max(highest, num.toLongLong());
    }
    QSet<QString> seen;
    for (const QString& num : numbers) {
        if (seen.contains(num) || numberTaken(c, account, num, self)) {
            rec[kNum] = QVariant();
            return refused(lang(u("O número inserido no campo \"Nosso Número\" está registrado em "
                                  "outra cobrança!")),
                           kNum);
        }
        seen.insert(num);
    }

    // The instalments' values: equal cents, the remainder on the last (an edit of a record with
    // rows is saveEditedInstalments').
    const qint64 total = toCents(rec.value(u("ValorBoleto")));
    const QList<qint64> parts = splitCents(total, n);

    // The payment. An edit adds the raise of "Valor Pago" to the open rows in due order, dated
    // as typed on the record when the date was changed (else today); money received is never
    // taken away here, and a payment beyond the open balance is refused.
    const qint64 paidBefore = [&] {
        qint64 sum = 0;
        for (const QVariantMap& r : rows) sum += toCents(r.value(u("ValorPago")));
        return rows.isEmpty() ? toCents(stored.value(u("ValorPago"))) : sum;
    }();
    const qint64 paidNow = toCents(rec.value(u("ValorPago")));
    const bool paymentEdited = isNew;
    if (!isNew && paidNow < paidBefore) return refused(paidBelowReceived(paidBefore));
    QList<qint64> raise(n, 0);
    if (!isNew && paidNow > paidBefore) {
        const QString past = layRaise(raise, paidNow - paidBefore, [&](int i) {
            // What the row still owes: its value with the bank's figures, less what it holds.
            if (i >= rows.size()) return parts[i];
            return parts[i] +
                   owedCents(0, rows[i].value(u("ValorMJ")), rows[i].value(u("ValorDes")),
                             rows[i].value(u("ValorAbat"))) -
                   toCents(rows[i].value(u("ValorPago")));
        });
        if (!past.isEmpty()) return refused(past);
    }
    const QDate typedOn = dateOf(rec.value(u("DataPagamento")));
    const QDate raisedOn =
        typedOn.isValid() && (isNew || typedOn != dateOf(stored.value(u("DataPagamento"))))
            ? typedOn
            : ctx.today;

    // The record.
    const qint64 key = writeBillingRecordRow(c, rec, ctx, rows, numbers.first(), self);

    // The rows.
    const QDate first = dateOf(rec.value(u("DataVencimento")));
    const int periodo = rec.value(u("Periodo")).toString().toInt();
    QList<qint64> paid = spreadPaid(toCents(rec.value(u("ValorPago"))), parts);
    const QDate paidOn = dateOf(rec.value(u("DataPagamento")));
    const QDate dataCobr =
        dateOf(rec.value(u("DataDoc"))).isValid() ? dateOf(rec.value(u("DataDoc"))) : ctx.today;

    auto payment = [&](int i, QVariantMap& v) {
        v[u("ValorPago")] = fromCents(paid[i]);
        v[u("DataPagto")] =
            paid[i] > 0 ? dateValue(paidOn.isValid() ? paidOn : ctx.today) : QVariant();
    };

    QVariant group;  // CodRecor of the record's rows
    int existing = 0;
    bool sourceKept = false;  // the row issued from keeps its payment as received
    if (isNew && ctx.paymentRow > 0) {
        const QVariantMap source = readRow(
            c, u("SELECT Chave, CodRecor, ChaveCobr, ValorPago FROM PAGAMENTOS WHERE Chave = ?"),
            {ctx.paymentRow});
        if (source.isEmpty() || !source.value(u("ChaveCobr")).isNull())
            return refused(rowChangedElsewhere());
        // What the row received stays with it (the bank's receipts too): the record's "Valor
        // Pago" only adds to it, and its instalment is never set below it.
        if (const qint64 held = toCents(source.value(u("ValorPago"))); held > 0) {
            if (parts[0] < held)
                return refused(
                    lang(u("O novo valor total deixaria a parcela %1 com %2, abaixo do que "
                           "ela já recebeu ou de um centavo. Nada foi gravado."))
                        .arg(1)
                        .arg(qv::fmt::formatFloat(u("#,##0.00"), fromCents(parts[0]))));
            sourceKept = paid[0] <= held;
            if (sourceKept) paid[0] = held;
        }
        rows = {source};
        if (n > 1 && source.value(u("CodRecor")).isNull()) group = newGroupCode(c, ctx.paymentRow);
    } else if (!isNew) {
        for (const QVariantMap& r : rows)
            if (!r.value(u("CodRecor")).isNull()) group = r.value(u("CodRecor"));
    }
    existing = int(rows.size());

    for (int i = 0; i < n; ++i) {
        QVariantMap v;
        v[u("ValorCobr")] = fromCents(parts[i]);
        v[u("DataVenc")] = dueDate(first, periodo, i + 1);
        v[u("NossoNumero")] = numbers[i];
        v[u("ChaveCobr")] = key;
        if (paymentEdited && !(i == 0 && sourceKept)) payment(i, v);
        if (raise[i] > 0) {
            const qint64 had = i < existing ? toCents(rows[i].value(u("ValorPago"))) : 0;
            v[u("ValorPago")] = fromCents(had + raise[i]);
            v[u("DataPagto")] = dateValue(raisedOn);
        }
        if (i < existing) {
            if (isNew) {  // the payment row the record is issued from
                if (!group.isNull()) v[u("CodRecor")] = group;
            }
            updateRow(c, u("PAGAMENTOS"), u("Chave"), rows[i].value(u("Chave")).toLongLong(), v);
            if (const QString why =
                    followDeskPayment(c, rows[i].value(u("Chave")).toLongLong(), ctx.today);
                !why.isEmpty())
                return refused(why);
            continue;
        }
        v[u("CodCli")] = rec.value(u("BOL_CODCLIENTE")).toString();
        v[u("NomeCli")] = rec.value(u("NomeSacado"));
        v[u("DataCobr")] = dataCobr;
        v[u("CodEntrada")] = rec.value(u("BOL_CODENTRADA"));
        v[u("CodReserva")] = rec.value(u("BOL_CODRESERVA"));
        if (!paymentEdited && raise[i] <= 0) {
            v[u("ValorPago")] = 0.0;
            v[u("DataPagto")] = QVariant();
        }
        if (!group.isNull()) v[u("CodRecor")] = group;
        const qint64 chave = insertRow(c, u("PAGAMENTOS"), v);
        if (const QString why = followDeskPayment(c, chave, ctx.today); !why.isEmpty())
            return refused(why);
        if (group.isNull() && n > 1) {
            // A new group: the key of its first row, unless that code was ever given.
            const qint64 firstKey = existing > 0 ? rows[0].value(u("Chave")).toLongLong() : chave;
            group = newGroupCode(c, firstKey);
            c.exec(u("UPDATE PAGAMENTOS SET CodRecor = ? WHERE ChaveCobr = ?"), {group, key});
            if (existing > 0 && isNew)
                c.exec(u("UPDATE PAGAMENTOS SET CodRecor = ? WHERE Chave = ?"),
                       {group, rows[0].value(u("Chave"))});
        }
    }
    BillingOutcome out;
    // The record's sums are its rows'.
    if (!syncRecordFromRows(c, key)) return refused(recordSumRefusal(u("Valor Pago"), key));

    // The account's last number: the highest ever issued.
    if (highest != proximo)
        c.exec(u("UPDATE CONTACOBR SET ProximoNossoNumero = ? WHERE ChaveContaCorrente = ?"),
               {padNumber(highest), account});
    t.commit();
    rec[kNum] = numbers.first();
    rec[u("ChaveBoleto")] = key;
    out.saved = true;
    out.key = key;
    return out;
}

QStringList DeletePlan::questions() const {
    QStringList q;
    if (advanceCents > 0)
        q << lang(u("Esta cobrança está associada à um registro de hospedagem e lançou nele um "
                    "adiantamento de %1, que será excluído! Tem certeza que deseja excluí-la?"))
                 .arg(qv::fmt::formatFloat(u("#,##0.00"), double(advanceCents) / 100));
    else if (linkedStay)
        q << lang(
            u("Esta cobrança está associada à um registro de hospedagem! Tem certeza que "
              "deseja excluí-la?"));
    if (reservationAdvanceCents > 0)
        q << lang(u("Esta cobrança está associada à um registro de reserva de hospedagem e lançou"
                    " nele um adiantamento de %1, que será excluído! Tem certeza que deseja"
                    " excluí-la?"))
                 .arg(qv::fmt::formatFloat(u("#,##0.00"), double(reservationAdvanceCents) / 100));
    else if (linkedReservation)
        q << lang(
            u("Esta cobrança está associada à um registro de reserva de hospedagem! Tem "
              "certeza que deseja excluí-la?"));
    if (paymentRows > 0)
        q << lang(u("Esta cobrança bancária está associada à ")) + QString::number(paymentRows) +
                 lang(u(" registro(s) do controle de pagamentos, deseja excluí-lo(s) também?"));
    return q;
}

DeletePlan planDelete(Connection& c, qint64 key) {
    DeletePlan p;
    const QVariantMap r = readRow(c, u("SELECT * FROM COBRANCAS WHERE ChaveBoleto = ?"), {key});
    if (r.isEmpty()) return p;
    p.exists = true;
    p.linkedStay = !blank(r.value(u("BOL_CODENTRADA")));
    p.linkedReservation = !blank(r.value(u("BOL_CODRESERVA")));
    p.record = r;
    p.rows = readRows(c, u("SELECT * FROM PAGAMENTOS WHERE ChaveCobr = ? ORDER BY Chave"), {key});
    p.paymentRows = int(p.rows.size());
    p.advanceCents = c.scalar(u("SELECT COALESCE(SUM(QV_CENTS(p.VALOR)), 0)"
                                " FROM PAGPEND p JOIN ENTRAHOSPEDE e ON e.ENT_CODENTRADA ="
                                " p.CODENTRADA WHERE p.CODCOBR = ? AND p.PAGO = 1"
                                " AND e.ENT_HORASAIDA IS NULL"),
                              {key})
                         .toLongLong();
    p.reservationAdvanceCents =
        c.scalar(u("SELECT COALESCE(SUM(QV_CENTS(VALOR)), 0) FROM PAGPEND"
                   " WHERE CODCOBR = ? AND PAGO = 1 AND COALESCE(CODENTRADA, '') = ''"
                   " AND COALESCE(CODRESERVA, '') <> ''"),
                 {key})
            .toLongLong();
    return p;
}

namespace {

// The record, its PAGPEND lines, and its rows deleted or detached; inside the caller's
// transaction. A closed stay keeps its billed lines (they lose the link); an open stay's lines go
// and its totals are stored again from its lines.
void removeRecord(Connection& c, qint64 key, bool deleteRows) {
    QStringList open, reservations;
    {
        Statement st(c, u("SELECT DISTINCT CODRESERVA FROM PAGPEND WHERE CODCOBR = ?"
                          " AND COALESCE(CODENTRADA, '') = '' AND COALESCE(CODRESERVA, '') <> ''"));
        st.bind(1, key);
        while (st.step()) reservations << st.value(0).toString();
    }
    {
        Statement st(c, u("SELECT DISTINCT p.CODENTRADA FROM PAGPEND p JOIN ENTRAHOSPEDE e"
                          " ON e.ENT_CODENTRADA = p.CODENTRADA WHERE p.CODCOBR = ?"
                          " AND e.ENT_HORASAIDA IS NULL"));
        st.bind(1, key);
        while (st.step()) open << st.value(0).toString();
    }
    c.exec(u("UPDATE PAGPEND SET CODCOBR = NULL WHERE CODCOBR = ? AND CODENTRADA IN"
             " (SELECT ENT_CODENTRADA FROM ENTRAHOSPEDE WHERE ENT_HORASAIDA IS NOT NULL)"),
           {key});
    c.exec(u("DELETE FROM PAGPEND WHERE CODCOBR = ?"), {key});
    if ((!open.isEmpty() || !reservations.isEmpty()) && !qv::hasPart<StayAdvances>())
        throw qv::db::DbError(qv::db::ErrorKind::Other,
                              u("removeRecord: no front desk stores the stays' totals"));
    for (const QString& stay : open) qv::part<StayAdvances>().StoreAdvanceTotals(stay);
    for (const QString& r : reservations) qv::part<StayAdvances>().StoreReservationTotals(r);
    // Rows that received money stay in the payments control, detached from the record.
    if (deleteRows)
        c.exec(u("DELETE FROM PAGAMENTOS WHERE ChaveCobr = ?"
                 " AND COALESCE(QV_CENTS(ValorPago), 0) <= 0"),
               {key});
    c.exec(u("UPDATE PAGAMENTOS SET ChaveCobr = NULL WHERE ChaveCobr = ?"), {key});
    c.exec(u("DELETE FROM COBRANCAS WHERE ChaveBoleto = ?"), {key});
}

// A group left with one row is a group no more.
void dissolveSingleGroups(Connection& c, const QSet<qint64>& groups) {
    for (qint64 g : groups)
        c.exec(u("UPDATE PAGAMENTOS SET CodRecor = NULL WHERE CodRecor = ?"
                 " AND (SELECT COUNT(*) FROM PAGAMENTOS WHERE CodRecor = ?) = 1"),
               {g, g});
}

}  // namespace

BillingOutcome deleteBillingRecord(Connection& c, qint64 key, const DeletePlan& plan,
                                   const DeleteAnswers& answers) {
    if (!answers.confirmed) return {};
    qv::db::Transaction t(c);
    const DeletePlan now = planDelete(c, key);
    if (!now.exists) return refused(deletedElsewhere());
    if (now.linkedStay != plan.linkedStay || now.linkedReservation != plan.linkedReservation ||
        now.paymentRows != plan.paymentRows || now.advanceCents != plan.advanceCents ||
        now.reservationAdvanceCents != plan.reservationAdvanceCents)
        return refused(changedElsewhere());
    // The rows and the record as they were when the questions were asked: a row changed since
    // (another desk's payment) refuses, naming it; a row added or taken refuses as well.
    if (plan.rows.size() == now.rows.size()) {
        for (int r = 0; r < now.rows.size(); ++r) {
            const QVariantMap& was = plan.rows[r];
            const QVariantMap& is = now.rows[r];
            if (was.value(u("Chave")).toLongLong() != is.value(u("Chave")).toLongLong())
                return refused(changedElsewhere());
            const QList<qv::db::MergeColumn> cols = paymentColumns(is.keys());
            if (const int i = qv::db::changedColumn(cols, was, is); i >= 0)
                return refused(changedField(u("PAGAMENTOS"), paymentName(is), cols[i]));
        }
    } else if (!plan.rows.isEmpty()) {
        return refused(changedElsewhere());
    }
    if (!plan.record.isEmpty()) {
        const QList<qv::db::MergeColumn> cols = recordColumns(now.record.keys());
        if (const int i = qv::db::changedColumn(cols, plan.record, now.record); i >= 0)
            return refused(changedField(u("COBRANCAS"), recordName(now.record), cols[i]));
    }
    QSet<qint64> groups;
    for (const QVariantMap& r :
         readRows(c,
                  u("SELECT DISTINCT CodRecor FROM PAGAMENTOS WHERE ChaveCobr = ?"
                    " AND CodRecor IS NOT NULL"),
                  {key}))
        groups.insert(r.value(u("CodRecor")).toLongLong());
    const qint64 keptPaid = answers.deleteRows
                                ? c.scalar(u("SELECT COUNT(*) FROM PAGAMENTOS WHERE ChaveCobr = ?"
                                             " AND COALESCE(QV_CENTS(ValorPago), 0) > 0"),
                                           {key})
                                      .toLongLong()
                                : 0;
    removeRecord(c, key, answers.deleteRows);
    dissolveSingleGroups(c, groups);
    t.commit();
    BillingOutcome o;
    o.saved = true;
    o.key = key;
    if (keptPaid > 0)
        o.notices << lang(u("Parcelas já pagas foram mantidas no controle de pagamentos: ")) +
                         QString::number(keptPaid);
    return o;
}

bool syncRecordFromRows(Connection& c, qint64 chaveCobr, RowsChanged changed) {
    if (chaveCobr <= 0) return true;
    // A row with nothing paid holds none of the bank's figures.
    changed.figures =
        c.exec(u("UPDATE PAGAMENTOS SET ValorMJ = NULL, ValorDes = NULL, ValorAbat = NULL"
                 " WHERE ChaveCobr = ? AND COALESCE(QV_CENTS(ValorPago), 0) <= 0"
                 " AND (ValorMJ IS NOT NULL OR ValorDes IS NOT NULL OR ValorAbat IS NOT NULL)"),
               {chaveCobr}) > 0 ||
        changed.figures;
    const QString cents = u("SUM(QV_CENTS(COALESCE(%1, 0))) AS %1");
    const QVariantMap sums = readRow(
        c,
        u("SELECT COUNT(*) AS n, %1, %2, %3, %4, %5,"
          " MAX(CASE WHEN COALESCE(QV_CENTS(ValorPago), 0) > 0 THEN DataPagto END) AS data,"
          " COUNT(ValorMJ) + COUNT(ValorDes) + COUNT(ValorAbat) AS figuras"
          " FROM PAGAMENTOS WHERE ChaveCobr = ?")
            .arg(cents.arg(u("ValorPago")), cents.arg(u("ValorMJ")), cents.arg(u("ValorDes")),
                 cents.arg(u("ValorAbat")), cents.arg(u("ValorCobr"))),
        {chaveCobr});
    if (sums.value(u("n")).toInt() == 0 && !changed.deleted) return true;
    // The record's figures: the bank's sums while a row holds them; once its rows lost them, its
    // offer (the typed ones); else the record's own columns are the typed ones, kept as its offer.
    const bool bankFigures = sums.value(u("figuras")).toInt() > 0;
    const QString offers = QString::fromLatin1(kOffers);
    ensureReceipts(c);
    QVariantMap values{{u("ValorPago"), sums.value(u("ValorPago")).toLongLong()}};
    // Its total and instalments are its rows' too, while it has any.
    const int rowCount = sums.value(u("n")).toInt();
    if (rowCount > 0) values.insert(u("ValorBoleto"), sums.value(u("ValorCobr")).toLongLong());
    if (bankFigures) {
        for (const char* col : {"ValorMJ", "ValorDes", "ValorAbat"})
            values.insert(u(col), sums.value(u(col)).toLongLong());
    } else if (changed.figures) {
        const QVariantMap offer =
            readRow(c, u("SELECT * FROM %1 WHERE ChaveBoleto = ?").arg(offers), {chaveCobr});
        for (const char* col : {"ValorMJ", "ValorDes", "ValorAbat"})
            values.insert(u(col), toCents(offer.value(u(col))));
    } else {
        c.exec(u("INSERT OR REPLACE INTO %1 (ChaveBoleto, ValorMJ, ValorDes, ValorAbat) SELECT"
                 " ChaveBoleto, ValorMJ, ValorDes, ValorAbat FROM COBRANCAS WHERE ChaveBoleto = ?")
                   .arg(offers),
               {chaveCobr});
    }
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (std::llabs(it.value().toLongLong()) > highestCents()) return false;
        it.value() = fromCents(it.value().toLongLong());
    }
    values.insert(u("DataPagamento"), dateValue(dateOf(sums.value(u("data")))));
    if (rowCount > 0) values.insert(u("NumRegCobr"), rowCount);
    updateRow(c, u("COBRANCAS"), u("ChaveBoleto"), chaveCobr, values);
    return true;
}

QString recordSumRefusal(const QString& label, qint64 record) {
    return lang(u("O valor do campo \"%1\" levaria o total da cobrança %2 além do limite de %3."))
        .arg(lang(label))
        .arg(record)
        .arg(qv::fmt::formatFloat(u("#,##0.00"), qv::db::kMoneyLimit));
}

QString bankClearQuestion(qint64 bank) {
    return lang(u("O banco já pagou %1 desta(s) parcela(s). Deseja mesmo marcá-la(s) como "
                  "pendente(s), apagando esse recebimento?"))
        .arg(qv::fmt::formatFloat(u("#,##0.00"), fromCents(bank)));
}

QString refundQuestion(qint64 refund, const QString& row) {
    return lang(u("Deseja registrar a devolução de %1 da parcela %2? Os recebimentos do banco "
                  "continuam registrados."))
        .arg(qv::fmt::formatFloat(u("#,##0.00"), fromCents(refund)), row);
}

namespace {

// Asks first, naming `bank`, unless the clerk confirmed that very amount (`named`; -1: any).
bool askBank(qint64 bank, bool confirmed, qint64 named, BillingOutcome* o) {
    if (bank <= 0 || (confirmed && (named < 0 || named == bank))) return false;
    o->question = bankClearQuestion(bank);
    o->named = bank;
    return true;
}

}  // namespace

BelowBank belowBank(Connection& c, qint64 rowKey, const QVariant& valor, const QVariant& pago) {
    BelowBank out;
    const qint64 bank = bankReceived(c, rowKey);
    const qint64 typed = toCents(pago);
    if (bank <= 0 || typed >= bank) return out;
    const QVariantMap row = readRow(c, u("SELECT * FROM PAGAMENTOS WHERE Chave = ?"), {rowKey});
    const qint64 owes = owedCents(valor, row.value(u("ValorMJ")), row.value(u("ValorDes")),
                                  row.value(u("ValorAbat")));
    out.refund = typed > 0 && typed >= owes;
    if (out.refund) {
        out.named = toCents(row.value(u("ValorPago"))) - typed;
        out.question = refundQuestion(out.named, paymentName(row));
    } else {
        out.named = bank;
        out.question = bankClearQuestion(bank);
    }
    return out;
}

BillingOutcome markRecord(Connection& c, qint64 key, PaidState state,
                          const QVariant& valorPagoAsRead, const QDate& today, bool bankConfirmed,
                          qint64 named) {
    qv::db::Transaction t(c);
    ensureReceipts(c);  // before any write: the rows as they stand give the first receipts
    const QVariantMap r =
        readRow(c,
                u("SELECT ValorBoleto, ValorPago, DataPagamento, NumRegCobr FROM COBRANCAS"
                  " WHERE ChaveBoleto = ?"),
                {key});
    if (r.isEmpty()) return refused(deletedElsewhere());
    if (toCents(r.value(u("ValorPago"))) != toCents(valorPagoAsRead))
        return refused(changedElsewhere());
    const QList<QVariantMap> rows = readRows(
        c,
        u("SELECT Chave, ValorCobr, ValorPago, ValorMJ, ValorDes, ValorAbat FROM PAGAMENTOS"
          " WHERE ChaveCobr = ? ORDER BY DataVenc, Chave"),
        {key});
    if (rows.isEmpty()) {
        // A record without rows holds its payment itself.
        const qint64 pago = state == PaidState::Paid ? toCents(r.value(u("ValorBoleto"))) : 0;
        QDate data = dateOf(r.value(u("DataPagamento")));
        if (pago <= 0)
            data = {};
        else if (!data.isValid())
            data = today;
        c.exec(u("UPDATE COBRANCAS SET ValorPago = ?, DataPagamento = ? WHERE ChaveBoleto = ?"),
               {fromCents(pago), dateValue(data), key});
    } else if (state == PaidState::Pending) {
        // Every row set back to nothing paid; money the bank paid only once the clerk confirmed
        // the amount it is now.
        qint64 bank = 0;
        for (const QVariantMap& row : rows)
            bank += bankReceived(c, row.value(u("Chave")).toLongLong());
        if (BillingOutcome o; askBank(bank, bankConfirmed, named, &o)) return o;
        for (const QVariantMap& row : rows) {
            c.exec(u("UPDATE PAGAMENTOS SET ValorPago = 0, DataPagto = NULL WHERE Chave = ?"),
                   {row.value(u("Chave"))});
            followDeskPayment(c, row.value(u("Chave")).toLongLong(), today);
        }
    } else {
        // Rows paid keep what they received, its amount, figures and date; each open row is paid
        // what it lacks, on the date typed on the record (one that is not its rows' latest
        // payment date), else today.
        const QDate typed = dateOf(r.value(u("DataPagamento")));
        const QDate latest =
            dateOf(c.scalar(u("SELECT MAX(DataPagto) FROM PAGAMENTOS WHERE ChaveCobr = ? AND"
                              " COALESCE(QV_CENTS(ValorPago), 0) > 0"),
                            {key}));
        const QDate paidOn = typed.isValid() && typed != latest ? typed : today;
        for (const QVariantMap& row : rows) {
            // What it owes by the bank's figures, never more.
            const qint64 owed = owedCents(row.value(u("ValorCobr")), row.value(u("ValorMJ")),
                                          row.value(u("ValorDes")), row.value(u("ValorAbat")));
            if (toCents(row.value(u("ValorPago"))) >= owed) continue;
            c.exec(u("UPDATE PAGAMENTOS SET ValorPago = ?, DataPagto = ? WHERE Chave = ?"),
                   {fromCents(owed), dateValue(paidOn), row.value(u("Chave"))});
            if (const QString why = followDeskPayment(c, row.value(u("Chave")).toLongLong(), today);
                !why.isEmpty())
                return refused(why);
        }
    }
    if (!syncRecordFromRows(c, key, {state == PaidState::Pending}))
        return refused(recordSumRefusal(u("Valor Pago"), key));
    t.commit();
    BillingOutcome o;
    o.saved = true;
    o.key = key;
    return o;
}

// ---- payment rows ----

namespace {

// The rows as they are now, checked against what the window read; empty when one changed.
bool rowsAsRead(Connection& c, const QList<RowAsRead>& rows, QSet<qint64>* records) {
    for (const RowAsRead& r : rows) {
        const QVariantMap now =
            readRow(c, u("SELECT ValorCobr, ValorPago, ChaveCobr FROM PAGAMENTOS WHERE Chave = ?"),
                    {r.key});
        if (now.isEmpty() || toCents(now.value(u("ValorCobr"))) != r.valorCobr ||
            toCents(now.value(u("ValorPago"))) != r.valorPago)
            return false;
        if (records && !now.value(u("ChaveCobr")).isNull())
            records->insert(now.value(u("ChaveCobr")).toLongLong());
    }
    return true;
}

// The refusal of a delete that would take a row's money received with it (empty: none).
QString receivedRowRefusal(Connection& c, qint64 key) {
    const QVariantMap row =
        readRow(c, u("SELECT NomeCli, DataVenc, ValorPago FROM PAGAMENTOS WHERE Chave = ?"), {key});
    const qint64 cents = toCents(row.value(u("ValorPago")));
    if (cents <= 0) return {};
    return lang(u("O registro de pagamento %1 já recebeu %2 e não pode ser excluído. Nada foi "
                  "excluído."))
        .arg(paymentName(row), qv::fmt::formatFloat(u("#,##0.00"), double(cents) / 100));
}

}  // namespace

BillingOutcome setRowsPaid(Connection& c, const QList<RowAsRead>& rows, const QString& codFPagto,
                           const QDate& today) {
    if (codFPagto.trimmed().isEmpty())
        return refused(lang(u("É necessário selecionar a forma de pagamento!")));
    qv::db::Transaction t(c);
    ensureReceipts(c);  // before any write: the rows as they stand give the first receipts
    QSet<qint64> records;
    if (!rowsAsRead(c, rows, &records)) return refused(rowChangedElsewhere());
    // What the row received stays; the desk pays what it still owes (its value with the bank's
    // figures), today.
    for (const RowAsRead& r : rows) {
        const QVariantMap now =
            readRow(c,
                    u("SELECT ValorCobr, ValorPago, ValorMJ, ValorDes, ValorAbat"
                      " FROM PAGAMENTOS WHERE Chave = ?"),
                    {r.key});
        const qint64 owed = owedCents(now.value(u("ValorCobr")), now.value(u("ValorMJ")),
                                      now.value(u("ValorDes")), now.value(u("ValorAbat")));
        if (toCents(now.value(u("ValorPago"))) < owed)
            c.exec(u("UPDATE PAGAMENTOS SET CodFPagto = ?, DataPagto = ?, ValorPago = ?"
                     " WHERE Chave = ?"),
                   {codFPagto, today, fromCents(owed), r.key});
        else
            c.exec(u("UPDATE PAGAMENTOS SET CodFPagto = ? WHERE Chave = ?"), {codFPagto, r.key});
        if (const QString why = followDeskPayment(c, r.key, today); !why.isEmpty())
            return refused(why);
    }
    for (qint64 k : records)
        if (!syncRecordFromRows(c, k)) return refused(recordSumRefusal(u("Pago"), k));
    t.commit();
    BillingOutcome o;
    o.saved = true;
    return o;
}

BillingOutcome setRowsPending(Connection& c, const QList<RowAsRead>& rows, bool bankConfirmed,
                              qint64 named) {
    qv::db::Transaction t(c);
    ensureReceipts(c);  // before any write: the rows as they stand give the first receipts
    QSet<qint64> records;
    if (!rowsAsRead(c, rows, &records)) return refused(rowChangedElsewhere());
    qint64 bank = 0;
    for (const RowAsRead& r : rows) bank += bankReceived(c, r.key);
    if (BillingOutcome o; askBank(bank, bankConfirmed, named, &o)) return o;
    QSet<qint64> dropped;  // records a row of which lost the bank's figures
    for (const RowAsRead& r : rows) {
        // The bank's figures go with its receipts: its record's too.
        if (hadFigures(c, r.key))
            dropped.insert(c.scalar(u("SELECT ChaveCobr FROM PAGAMENTOS WHERE Chave = ?"), {r.key})
                               .toLongLong());
        c.exec(u("UPDATE PAGAMENTOS SET ValorPago = 0, DataPagto = NULL, CodFPagto = NULL"
                 " WHERE Chave = ?"),
               {r.key});
        followDeskPayment(c, r.key, {});
        dropUnpaidFigures(c, r.key);
    }
    for (qint64 k : records)
        if (!syncRecordFromRows(c, k, {dropped.contains(k)}))
            return refused(recordSumRefusal(u("Pago"), k));
    t.commit();
    BillingOutcome o;
    o.saved = true;
    return o;
}

BillingOutcome savePaymentRow(Connection& c, QVariantMap& row, const QVariantMap& asRead,
                              const QDate& today, bool bankConfirmed, qint64 named) {
    if (toCents(row.value(u("ValorPago"))) <= 0)
        row[u("DataPagto")] = QVariant();
    else if (!dateOf(row.value(u("DataPagto"))).isValid())
        row[u("DataPagto")] = today;
    if (blank(row.value(u("CodCli")))) return {};
    if (toCents(row.value(u("ValorCobr"))) <= 0)
        return refused(lang(u("É necessário inserir um valor maior que zero!")), u("ValorCobr"));
    const qint64 key = row.value(u("Chave")).toLongLong();
    qv::db::Transaction t(c);
    ensureReceipts(c);  // before any write: the rows as they stand give the first receipts
    QVariantMap values;
    const QStringList cols = columnsOf(c, u("PAGAMENTOS"));
    // The bank's figures are the return file's alone, never a window's.
    static const QStringList bankFigures = {u("ValorMJ"), u("ValorDes"), u("ValorAbat")};
    for (auto it = row.begin(); it != row.end(); ++it)
        if (it.key() != u("Chave") && cols.contains(it.key(), Qt::CaseInsensitive) &&
            !bankFigures.contains(it.key(), Qt::CaseInsensitive))
            values.insert(it.key(), it.value());
    qint64 chaveCobr = row.value(u("ChaveCobr")).toLongLong();
    qint64 saved = key;
    bool figuresBefore = false;
    if (key > 0) {
        const QVariantMap now = readRow(c, u("SELECT * FROM PAGAMENTOS WHERE Chave = ?"), {key});
        if (now.isEmpty()) return refused(rowChangedElsewhere());
        // Money the bank paid meanwhile (a return file) stays: a payment the window raised adds
        // its own difference to what the row holds now, on the date it typed. A desk's change
        // meanwhile is a clash (below).
        QVariantMap base = asRead;
        const qint64 readPaid = toCents(asRead.value(u("ValorPago")));
        const qint64 typedPaid = toCents(values.value(u("ValorPago")));
        const qint64 nowPaid = toCents(now.value(u("ValorPago")));
        const qint64 bankNow = bankReceived(c, key);
        const bool bankAlone = nowPaid - bankNow == readPaid - std::min(readPaid, bankNow);
        if (values.contains(u("ValorPago")) && typedPaid > readPaid && nowPaid > readPaid &&
            bankAlone) {
            values[u("ValorPago")] = fromCents(nowPaid + typedPaid - readPaid);
            base[u("ValorPago")] = now.value(u("ValorPago"));
            base[u("DataPagto")] = now.value(u("DataPagto"));
            if (!values.contains(u("DataPagto"))) values[u("DataPagto")] = today;
        }
        // The window's row over the stored one: what the user did not change keeps the file's
        // value; a field both changed refuses. The payment date follows the merged payment.
        const QList<qv::db::MergeColumn> merged = paymentColumns(values.keys());
        const qv::db::RowMerge m = qv::db::mergeRow(merged, base, values, now);
        if (!m.ok())
            return refused(changedField(u("PAGAMENTOS"), paymentName(now), merged[m.clash]));
        for (auto it = values.begin(); it != values.end(); ++it) it.value() = m.row.value(it.key());
        if (toCents(values.value(u("ValorPago"))) <= 0)
            values[u("DataPagto")] = QVariant();
        else if (!dateOf(values.value(u("DataPagto"))).isValid())
            values[u("DataPagto")] = today;
        if (toCents(values.value(u("ValorCobr"))) <= 0)
            return refused(lang(u("É necessário inserir um valor maior que zero!")),
                           u("ValorCobr"));
        chaveCobr = now.value(u("ChaveCobr")).toLongLong();
        // Less paid than the bank's receipts (nothing included): the refund of the rest when
        // what is kept still pays what the row owes, else clearing them. Asked first, and done
        // only for the amount the confirmed question named.
        BelowBank below;
        if (values.contains(u("ValorPago")))
            below = belowBank(c, key, values.value(u("ValorCobr"), now.value(u("ValorCobr"))),
                              values.value(u("ValorPago")));
        if (!below.question.isEmpty() && (!bankConfirmed || (named >= 0 && named != below.named))) {
            BillingOutcome o;
            o.question = below.question;
            o.named = below.named;
            o.refusal.message =
                lang(u("O valor pago da parcela '%1' não pode ser menor que o recebido do banco, "
                       "%2. Nada foi gravado."))
                    .arg(paymentName(now), qv::fmt::formatFloat(u("#,##0.00"), fromCents(bankNow)));
            return o;
        }
        figuresBefore = hadFigures(c, key);
        values.remove(u("ChaveCobr"));  // a row's record is not changed here
        updateRow(c, u("PAGAMENTOS"), u("Chave"), key, values);
        if (below.refund) {
            // The refund: every receipt stays, the money going back one of its own.
            c.exec(u("INSERT INTO %1 (ChavePagto, Origem, Valor, Data) VALUES (?, 'R', ?, ?)")
                       .arg(QString::fromLatin1(kReceipts)),
                   {key, fromCents(-below.named), dateValue(today)});
            rowFromReceipts(c, key);
            if (!syncRecordFromRows(c, chaveCobr))
                return refused(recordSumRefusal(u("Pago"), chaveCobr));
            t.commit();
            row[u("Chave")] = saved;
            BillingOutcome o;
            o.saved = true;
            o.key = saved;
            return o;
        }
    } else {
        saved = insertRow(c, u("PAGAMENTOS"), values);
    }
    if (const QString why = followDeskPayment(c, saved, today, bankConfirmed); !why.isEmpty())
        return refused(why);
    const bool dropped = dropUnpaidFigures(c, saved) || (figuresBefore && !hadFigures(c, saved));
    if (!syncRecordFromRows(c, chaveCobr, {dropped}))
        return refused(recordSumRefusal(u("Pago"), chaveCobr));
    t.commit();
    row[u("Chave")] = saved;
    BillingOutcome o;
    o.saved = true;
    o.key = saved;
    return o;
}

BillingOutcome deletePaymentRow(Connection& c, const RowAsRead& row, bool withRecord) {
    qv::db::Transaction t(c);
    const QVariantMap now =
        readRow(c,
                u("SELECT ValorCobr, ValorPago, ChaveCobr, CodRecor, COALESCE(ValorMJ, ValorDes,"
                  " ValorAbat) IS NOT NULL AS figuras FROM PAGAMENTOS WHERE Chave = ?"),
                {row.key});
    if (now.isEmpty() || toCents(now.value(u("ValorCobr"))) != row.valorCobr ||
        toCents(now.value(u("ValorPago"))) != row.valorPago)
        return refused(rowChangedElsewhere());
    if (const QString why = receivedRowRefusal(c, row.key); !why.isEmpty()) return refused(why);
    const qint64 chaveCobr = now.value(u("ChaveCobr")).toLongLong();
    QSet<qint64> groups;
    if (!now.value(u("CodRecor")).isNull()) groups.insert(now.value(u("CodRecor")).toLongLong());
    c.exec(u("DELETE FROM PAGAMENTOS WHERE Chave = ?"), {row.key});
    if (chaveCobr > 0) {
        if (withRecord)
            removeRecord(c, chaveCobr, false);
        else if (!syncRecordFromRows(c, chaveCobr, {now.value(u("figuras")).toBool(), true}))
            return refused(recordSumRefusal(u("Pago"), chaveCobr));
    }
    dissolveSingleGroups(c, groups);
    t.commit();
    BillingOutcome o;
    o.saved = true;
    return o;
}

BillingOutcome deletePaymentRows(Connection& c, const QList<RowAsRead>& rows) {
    qv::db::Transaction t(c);
    QSet<qint64> records;
    if (!rowsAsRead(c, rows, &records)) return refused(rowChangedElsewhere());
    for (const RowAsRead& r : rows)
        if (const QString why = receivedRowRefusal(c, r.key); !why.isEmpty()) return refused(why);
    for (const RowAsRead& r : rows) c.exec(u("DELETE FROM PAGAMENTOS WHERE Chave = ?"), {r.key});
    for (qint64 k : records) removeRecord(c, k, false);
    t.commit();
    BillingOutcome o;
    o.saved = true;
    return o;
}

// ---- receipts ----

namespace {

// Carnês the older program left: its rules wrote the record's whole paid on every instalment
// row, and its upgrade gave every row the record's whole total and paid. Such a record (two rows
// or more, its rows not summing to it) is known by every row holding the record's paid (above
// nothing), or every row holding its total, or every row holding its total divided by its
// instalments (to the cent). Its total is split over its rows again (the remainder on the last)
// when their values are of that shape, and its paid laid over them in due order when every row
// holds it; a row left with nothing paid loses its payment date, a paid one without a date takes
// the record's. Run before the first receipts are made, so each row's receipt is its own share;
// a record of rows that sum to it is left alone, so a second run changes nothing.
void spreadOlderCarnets(Connection& c) {
    const QList<QVariantMap> records =
        readRows(c,
                 u("SELECT ChaveBoleto, ValorBoleto, ValorPago, NumRegCobr, DataPagamento"
                   " FROM COBRANCAS B WHERE (SELECT COUNT(*) FROM PAGAMENTOS P"
                   " WHERE P.ChaveCobr = B.ChaveBoleto) >= 2 ORDER BY ChaveBoleto"),
                 {});
    for (const QVariantMap& rec : records) {
        const qint64 key = rec.value(u("ChaveBoleto")).toLongLong();
        const qint64 total = toCents(rec.value(u("ValorBoleto")));
        const qint64 paid = toCents(rec.value(u("ValorPago")));
        const int count = rec.value(u("NumRegCobr")).toInt();
        const QList<QVariantMap> rows = readRows(
            c,
            u("SELECT Chave, ValorCobr, ValorPago, DataPagto FROM PAGAMENTOS WHERE ChaveCobr = ?"
              " ORDER BY DataVenc, Chave"),
            {key});
        qint64 sumValues = 0, sumPaid = 0;
        bool everyPaid = true, everyTotal = true, everyShare = count > 0;
        for (const QVariantMap& r : rows) {
            const qint64 v = toCents(r.value(u("ValorCobr")));
            const qint64 p = toCents(r.value(u("ValorPago")));
            sumValues += v;
            sumPaid += p;
            everyPaid = everyPaid && p == paid;
            everyTotal = everyTotal && v == total;
            everyShare = everyShare && std::llabs(v - total / std::max(count, 1)) <= 1;
        }
        const bool olderValues = sumValues != total && (everyTotal || everyShare);
        const bool olderPaid = everyPaid && paid > 0 && sumPaid != paid;
        if (!olderValues && !olderPaid) continue;
        QList<qint64> values;
        if (olderValues) {
            values = splitCents(total, int(rows.size()));
        } else {
            for (const QVariantMap& r : rows) values << toCents(r.value(u("ValorCobr")));
        }
        QList<qint64> paidRows;
        if (everyPaid) {
            paidRows = spreadPaid(paid, values);
        } else {
            for (const QVariantMap& r : rows) paidRows << toCents(r.value(u("ValorPago")));
        }
        for (int i = 0; i < rows.size(); ++i) {
            QVariant on;
            if (paidRows[i] > 0)
                on = blank(rows[i].value(u("DataPagto"))) ? rec.value(u("DataPagamento"))
                                                          : rows[i].value(u("DataPagto"));
            c.exec(u("UPDATE PAGAMENTOS SET ValorCobr = ?, ValorPago = ?, DataPagto = ?"
                     " WHERE Chave = ?"),
                   {fromCents(values[i]), fromCents(paidRows[i]), on, rows[i].value(u("Chave"))});
        }
    }
}

void ensureOffers(Connection& c) {
    const QString table = QString::fromLatin1(kOffers);
    if (c.tableExists(table)) return;
    qv::db::Transaction t(c);  // whole or not at all, whoever calls
    c.exec(u("CREATE TABLE %1 (ChaveBoleto INTEGER PRIMARY KEY, ValorMJ FLOAT, ValorDes FLOAT,"
             " ValorAbat FLOAT)")
               .arg(table));
    c.exec(u("CREATE TRIGGER IF NOT EXISTS QV_COBRANCAS_OFERTA_EXCLUI AFTER DELETE ON COBRANCAS"
             " BEGIN DELETE FROM %1 WHERE ChaveBoleto = OLD.ChaveBoleto; END")
               .arg(table));
    keepOffers(c);
    t.commit();
}

}  // namespace

void keepOffers(Connection& c) {
    c.exec(u("INSERT OR REPLACE INTO %1 (ChaveBoleto, ValorMJ, ValorDes, ValorAbat) SELECT"
             " ChaveBoleto, ValorMJ, ValorDes, ValorAbat FROM COBRANCAS B WHERE NOT EXISTS"
             " (SELECT 1 FROM PAGAMENTOS P WHERE P.ChaveCobr = B.ChaveBoleto AND"
             " COALESCE(P.ValorMJ, P.ValorDes, P.ValorAbat) IS NOT NULL)")
               .arg(QString::fromLatin1(kOffers)));
}

Offer recordOffer(Connection& c, qint64 record) {
    ensureReceipts(c);
    // While no row holds the bank's figures the record's own columns are the typed ones: every
    // write here keeps the offer equal to them, and a desk of an earlier build types them there
    // alone. Else the offer kept (none kept: unknown).
    const bool bank = c.scalar(u("SELECT EXISTS (SELECT 1 FROM PAGAMENTOS WHERE ChaveCobr = ?"
                                 " AND COALESCE(ValorMJ, ValorDes, ValorAbat) IS NOT NULL)"),
                               {record})
                          .toBool();
    const QVariantMap r =
        bank
            ? readRow(c,
                      u("SELECT * FROM %1 WHERE ChaveBoleto = ?").arg(QString::fromLatin1(kOffers)),
                      {record})
            : readRow(c,
                      u("SELECT ValorMJ, ValorDes, ValorAbat FROM COBRANCAS WHERE ChaveBoleto = ?"),
                      {record});
    return {toCents(r.value(u("ValorMJ"))), toCents(r.value(u("ValorDes"))),
            toCents(r.value(u("ValorAbat")))};
}

void ensureReceipts(Connection& c) {
    ensureOffers(c);
    const QString table = QString::fromLatin1(kReceipts);
    if (c.tableExists(table)) return;
    qv::db::Transaction t(c);  // whole or not at all, whoever calls
    c.exec(u("CREATE TABLE %1 (Chave INTEGER PRIMARY KEY AUTOINCREMENT,"
             " ChavePagto INTEGER NOT NULL, Origem CHAR(1) NOT NULL, Valor FLOAT NOT NULL,"
             " ValorMJ FLOAT, ValorDes FLOAT, ValorAbat FLOAT, Data DATE, DataOcorrencia DATE)")
               .arg(table));
    c.exec(u("CREATE INDEX QV_RECEBIMENTOS_PAGTO ON %1 (ChavePagto)").arg(table));
    // A payment row deleted takes its receipts along: none is left pointing at nothing.
    c.exec(u("CREATE TRIGGER IF NOT EXISTS QV_RECEBIMENTOS_EXCLUI AFTER DELETE ON PAGAMENTOS"
             " BEGIN DELETE FROM %1 WHERE ChavePagto = OLD.Chave; END")
               .arg(table));
    spreadOlderCarnets(c);
    // What each row holds now is its first receipt: a return file's when it wrote the figures.
    c.exec(u("INSERT INTO %1 (ChavePagto, Origem, Valor, ValorMJ, ValorDes, ValorAbat, Data)"
             " SELECT Chave, CASE WHEN COALESCE(ValorMJ, ValorDes, ValorAbat) IS NULL THEN 'A'"
             " ELSE 'B' END, ValorPago, ValorMJ, ValorDes, ValorAbat, DataPagto FROM PAGAMENTOS"
             " WHERE QV_CENTS(ValorPago) > 0 ORDER BY Chave")
               .arg(table));
    t.commit();
}

void ensureOccurrenceDates(Connection& c) {
    ensureReceipts(c);
    const QString table = QString::fromLatin1(kReceipts);
    if (!columnsOf(c, table).contains(u("DataOcorrencia"), Qt::CaseInsensitive))
        c.exec(u("ALTER TABLE %1 ADD COLUMN DataOcorrencia DATE").arg(table));
}

ReceivedFigures receivedFigures(Connection& c, qint64 rowKey) {
    ReceivedFigures out;
    const QVariant value =
        c.scalar(u("SELECT ValorCobr FROM PAGAMENTOS WHERE Chave = ?"), {rowKey});
    std::vector<qv::boleto::ReceiptAmounts> receipts;
    qv::db::Statement st(c, u("SELECT Valor, ValorMJ, ValorDes, ValorAbat, Data FROM %1"
                              " WHERE ChavePagto = ? ORDER BY Chave")
                                .arg(QString::fromLatin1(kReceipts)));
    st.bind(1, rowKey);
    while (st.step()) {
        const qint64 paid = toCents(st.value(0));
        receipts.push_back(
            {paid, toCents(st.value(1)), toCents(st.value(2)), toCents(st.value(3)),
             !st.value(1).isNull() || !st.value(2).isNull() || !st.value(3).isNull()});
        out.paid += paid;
        // The payment date: the latest money received (a refund is none).
        const QDate on = dateOf(st.value(4));
        if (paid > 0 && on.isValid() && (!out.on.isValid() || on > out.on)) out.on = on;
    }
    const qv::boleto::OwedFigures f = qv::boleto::owedFigures(toCents(value), receipts);
    out.interest = f.interest;
    out.discount = f.discount;
    out.abatimento = f.abatimento;
    out.figures = f.held;
    return out;
}

void rowFromReceipts(Connection& c, qint64 rowKey) {
    const ReceivedFigures r = receivedFigures(c, rowKey);
    const bool figures = r.paid > 0 && r.figures;
    const auto figure = [&](qint64 v) { return figures ? QVariant(fromCents(v)) : QVariant(); };
    c.exec(u("UPDATE PAGAMENTOS SET ValorPago = ?, DataPagto = ?, ValorMJ = ?, ValorDes = ?,"
             " ValorAbat = ? WHERE Chave = ?"),
           {fromCents(r.paid), r.paid > 0 ? dateValue(r.on) : QVariant(), figure(r.interest),
            figure(r.discount), figure(r.abatimento), rowKey});
}

qint64 bankReceived(Connection& c, qint64 rowKey) {
    ensureReceipts(c);
    return c
        .scalar(u("SELECT COALESCE(SUM(QV_CENTS(Valor)), 0) FROM %1"
                  " WHERE ChavePagto = ? AND Origem IN ('B', 'R')")
                    .arg(QString::fromLatin1(kReceipts)),
                {rowKey})
        .toLongLong();
}

void receiptsFollowRow(Connection& c, qint64 rowKey, const QDate& today) {
    ensureReceipts(c);
    const QVariantMap row = readRow(c, u("SELECT * FROM PAGAMENTOS WHERE Chave = ?"), {rowKey});
    const ReceivedFigures held = receivedFigures(c, rowKey);
    const qint64 more = toCents(row.value(u("ValorPago"))) - held.paid;
    if (row.isEmpty() || more <= 0) {
        followDeskPayment(c, rowKey, today);
        return;
    }
    // The row's own figures beyond those of its receipts came with this payment: the bank's.
    const qint64 mj = std::max<qint64>(0, toCents(row.value(u("ValorMJ"))) - held.interest);
    const qint64 des = std::max<qint64>(0, toCents(row.value(u("ValorDes"))) - held.discount);
    const qint64 abat = std::max<qint64>(0, toCents(row.value(u("ValorAbat"))) - held.abatimento);
    const bool bank = mj != 0 || des != 0 || abat != 0;
    const auto figure = [bank](qint64 v) { return bank ? QVariant(fromCents(v)) : QVariant(); };
    const QDate on = dateOf(row.value(u("DataPagto")));
    c.exec(u("INSERT INTO %1 (ChavePagto, Origem, Valor, ValorMJ, ValorDes, ValorAbat, Data)"
             " VALUES (?, ?, ?, ?, ?, ?, ?)")
               .arg(QString::fromLatin1(kReceipts)),
           {rowKey, bank ? u("B") : u("A"), fromCents(more), figure(mj), figure(des), figure(abat),
            dateValue(on.isValid() ? on : today)});
}

QString followDeskPayment(Connection& c, qint64 rowKey, const QDate& today, bool bankCleared) {
    ensureReceipts(c);
    const QString table = QString::fromLatin1(kReceipts);
    const QVariantMap row = readRow(c, u("SELECT * FROM PAGAMENTOS WHERE Chave = ?"), {rowKey});
    if (row.isEmpty()) return {};
    const qint64 paid = toCents(row.value(u("ValorPago")));
    if (paid <= 0) {
        // Set back to nothing paid: the clerk's decision, asked before when the bank paid it.
        c.exec(u("DELETE FROM %1 WHERE ChavePagto = ?").arg(table), {rowKey});
        rowFromReceipts(c, rowKey);
        return {};
    }
    const qint64 bank = bankReceived(c, rowKey);
    if (paid < bank && bankCleared) {
        // The clerk cleared the bank's payment: what is typed is the desk's, alone.
        const QDate typed = dateOf(row.value(u("DataPagto")));
        c.exec(u("DELETE FROM %1 WHERE ChavePagto = ?").arg(table), {rowKey});
        c.exec(
            u("INSERT INTO %1 (ChavePagto, Origem, Valor, Data) VALUES (?, 'D', ?, ?)").arg(table),
            {rowKey, fromCents(paid), dateValue(typed.isValid() ? typed : today)});
        rowFromReceipts(c, rowKey);
        return {};
    }
    if (paid < bank)
        return lang(u("O valor pago da parcela '%1' não pode ser menor que o recebido do banco, "
                      "%2. Nada foi gravado."))
            .arg(paymentName(row), qv::fmt::formatFloat(u("#,##0.00"), fromCents(bank)));
    const QList<QVariantMap> desk =
        readRows(c,
                 u("SELECT Chave, Valor, Data FROM %1 WHERE ChavePagto = ? AND Origem NOT IN"
                   " ('B', 'R') ORDER BY Chave DESC")
                     .arg(table),
                 {rowKey});
    qint64 held = 0;
    for (const QVariantMap& r : desk) held += toCents(r.value(u("Valor")));
    const QDate typed = dateOf(row.value(u("DataPagto")));
    qint64 want = paid - bank;
    if (want > held) {
        c.exec(
            u("INSERT INTO %1 (ChavePagto, Origem, Valor, Data) VALUES (?, 'D', ?, ?)").arg(table),
            {rowKey, fromCents(want - held), dateValue(typed.isValid() ? typed : today)});
    } else if (want < held) {
        // The desk's own amount typed lower: taken back from its latest receipts.
        qint64 surplus = held - want;
        for (const QVariantMap& r : desk) {
            if (surplus <= 0) break;
            const qint64 v = toCents(r.value(u("Valor")));
            if (v <= surplus)
                c.exec(u("DELETE FROM %1 WHERE Chave = ?").arg(table), {r.value(u("Chave"))});
            else
                c.exec(u("UPDATE %1 SET Valor = ? WHERE Chave = ?").arg(table),
                       {fromCents(v - surplus), r.value(u("Chave"))});
            surplus -= std::min(v, surplus);
        }
    } else if (!desk.isEmpty() && typed.isValid() && bank == 0) {
        // The same amount on another date typed (a row of the desk's receipts alone shows their
        // latest date): the desk's latest receipt takes it.
        c.exec(u("UPDATE %1 SET Data = ? WHERE Chave = ? AND Data IS NOT ?").arg(table),
               {dateValue(typed), desk.first().value(u("Chave")), dateValue(typed)});
    }
    rowFromReceipts(c, rowKey);
    return {};
}

// ---- recurring charges ----

RecurringCharge proposeRecurring(const QVariantMap& row, const QDate& today) {
    RecurringCharge s;
    if (row.isEmpty()) {
        s.registro = today;
        s.vencimento = today.addDays(2);
        return s;
    }
    s.registro = dateOf(row.value(u("DataCobr"))).addMonths(1);
    s.valor = toCents(row.value(u("ValorCobr")));
    const QDate venc = dateOf(row.value(u("DataVenc")));
    s.vencimento = venc.isValid() && !(s.registro > venc) ? venc : s.registro.addDays(2);
    return s;
}

QDate registroForPeriod(const QDate& dataCobr, int periodo) {
    return periodo == 0 ? dataCobr : dueDate(dataCobr, periodo, 2);
}

BillingOutcome runRecurring(Connection& c, const RecurringCharge& recurring,
                            const QList<RecurringTarget>& targets) {
    if (recurring.valor <= 0)
        return refused(lang(u("É necessário inserir um valor maior que zero!")), u("ValorCobr"));
    const int n = std::max(1, recurring.emissoes);
    qv::db::Transaction t(c);
    Statement ins(c, u("INSERT INTO PAGAMENTOS (CodCli, NomeCli, DataCobr, ValorCobr, DataVenc,"
                       " ValorPago, CodRecor) VALUES (?, ?, ?, ?, ?, 0, ?)"));
    for (const RecurringTarget& target : targets) {
        QVariant code;
        if (target.sourceRow > 0) {
            const QVariantMap src = readRow(
                c, u("SELECT Chave, CodRecor FROM PAGAMENTOS WHERE Chave = ?"), {target.sourceRow});
            if (src.isEmpty()) return refused(rowChangedElsewhere());
            if (src.value(u("CodRecor")).isNull()) {
                code = newGroupCode(c, target.sourceRow);
                c.exec(u("UPDATE PAGAMENTOS SET CodRecor = ? WHERE Chave = ?"),
                       {code, target.sourceRow});
            }
        }
        qint64 firstKey = 0;
        for (int i = 1; i <= n; ++i) {
            ins.reset();
            ins.bindAll({target.codCli, target.nomeCli, recurring.registro,
                         fromCents(recurring.valor),
                         dueDate(recurring.vencimento, recurring.periodo, i), code});
            while (ins.step()) {
            }
            if (i == 1) firstKey = c.lastInsertRowId();
            if (i == 1 && code.isNull()) {
                // A new group: the key of its first row, unless that code was ever given.
                code = newGroupCode(c, firstKey);
                c.exec(u("UPDATE PAGAMENTOS SET CodRecor = ? WHERE Chave = ?"), {code, firstKey});
            }
        }
    }
    t.commit();
    BillingOutcome o;
    o.saved = true;
    return o;
}

}  // namespace qv::billing
