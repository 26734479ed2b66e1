/*
 * Checks a hotel database file against rules that must hold whatever several desks did to it, and
 * turns each broken rule into one line of text. Consistency records, per product, the balance
 * minus the signed sum of its movements when it is built. faults() runs check() again and compares
 * that figure with the recorded one, so a balance that changed without a matching movement is
 * reported. check() covers the engine's integrity, rooms and open stays, stay totals recomputed by
 * the ledger, stock summaries, rows pointing at missing rows, and keys starting with "~".
 * rowsAsText gives a separate snapshot reader whose outputs compare as plain strings.
 */
#include "support/Consistency.h"

#include <QDateTime>
#include <cmath>

#include "frontdesk/stays/StayLedger.h"
#include "platform/db/Connection.h"

using namespace qv::frontdesk;

namespace qvtest {
namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// The rows of a query, each as its columns joined by "/".
QStringList rowsOf(qv::db::Connection& c, const QString& sql) {
    QStringList out;
    qv::db::Statement st(c, sql);
    while (st.step()) {
        QStringList cols;
        for (int i = 0; i < st.columnCount(); ++i) cols << st.value(i).toString();
        out << cols.join(QLatin1Char('/'));
    }
    return out;
}

// Each row of the query is a fault described by `what`.
void each(qv::db::Connection& c, QStringList& faults, const char* what, const char* sql) {
    for (const QString& row : rowsOf(c, s(sql))) faults << s(what) + QStringLiteral(": ") + row;
}

// Entries count as positive and every other TIPO as negative. COALESCE makes a product with no
// movements sum to 0. The subquery refers to P.CODIGO, so it only works inside a query that names
// ACADPROD as P.
const char* kSignedSum =
    "COALESCE((SELECT SUM(CASE WHEN E.TIPO = 'Entrada' THEN E.QUANTIDADE ELSE -E.QUANTIDADE END)"
    " FROM ESTQPROD E WHERE E.PRODUTO = P.CODIGO), 0)";

// A NULL balance counts as 0. For example, SALDO_ATU 7 with an entry of 10 and an exit of 3 gives
// 7 - (10 - 3) = 0. The figure stays the same as long as the balance and the movements change
// together.
QHash<QString, double> balancesLessMovements(qv::db::Connection& c) {
    QHash<QString, double> out;
    qv::db::Statement st(c, s("SELECT P.CODIGO, COALESCE(P.SALDO_ATU, 0) - ") + s(kSignedSum) +
                                s(" FROM ACADPROD P"));
    while (st.step()) out.insert(st.value(0).toString(), st.value(1).toDouble());
    return out;
}

// Compares the totals stored on each stay with totals rebuilt from its lines, both taken at the
// current clock time. A stay that either read cannot produce is skipped.
void stayTotals(qv::db::Connection& c, QStringList& faults) {
    const QDateTime now = QDateTime::currentDateTime();
    // The instant is the Julian day plus the milliseconds since midnight, the same form the ledger
    // reads take.
    const Instant at{now.date().toJulianDay(), now.time().msecsSinceStartOfDay()};
    for (const QString& stay : rowsOf(c, s("SELECT ENT_CODENTRADA FROM ENTRAHOSPEDE"))) {
        const auto in = ledger::readStay(c, stay, at);
        const auto out = ledger::totalsFromLines(c, stay, at);
        if (!in || !out) continue;
        QStringList wrong;
        for (const StayField f :
             {StayField::TotalBar, StayField::TotalLigacao, StayField::DescAcrescGeral,
              StayField::PagPend, StayField::PagAdiant, StayField::SubTotal, StayField::TotalGeral,
              StayField::Pendencias}) {
            const double stored = in->record.num(f), lines = out->record.num(f);
            if (std::fabs(stored - lines) >= 0.005)
                wrong << stayColumn(in->twin, f) + QStringLiteral(" %1 (lines: %2)")
                                                       .arg(stored, 0, 'f', 2)
                                                       .arg(lines, 0, 'f', 2);
        }
        // Gives one fault per stay listing all its wrong fields. The stay is called open when its
        // record came from the Entrada twin and closed otherwise.
        if (!wrong.isEmpty())
            faults << QStringLiteral("stay %1 (%2): ")
                              .arg(stay, in->twin == StayTwin::Entrada ? s("open") : s("closed")) +
                          wrong.join(QStringLiteral(", "));
    }
}

}  // namespace

// The connection is held by reference, so it must outlive this object. The baseline is fixed here,
// so changes made before construction are never reported.
Consistency::Consistency(qv::db::Connection& c) : m_c(c), m_start(balancesLessMovements(c)) {}

QStringList Consistency::faults() const {
    QStringList out = check(m_c);
    const QHash<QString, double> now = balancesLessMovements(m_c);
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        // A product that was missing from the baseline, such as one created later, is compared
        // against 0.
        const double start = m_start.value(it.key(), 0.0);
        // The 1e-6 margin absorbs floating-point noise in the sums.
        if (std::fabs(it.value() - start) > 1e-6)
            out << QStringLiteral("product %1: balance moved %2 beyond its movements")
                       .arg(it.key())
                       .arg(it.value() - start);
    }
    return out;
}

QStringList Consistency::check(qv::db::Connection& c) {
    QStringList f;
    // Any integrity result other than "ok" is reported with the text it returned.
    const QString integrity = c.scalar(s("PRAGMA integrity_check")).toString();
    if (integrity != QLatin1String("ok")) f << QStringLiteral("integrity: ") + integrity;

    // Rooms and their open stays.
    each(c, f, "room occupied without its open stay in it",
         "SELECT A.APA_CODAPARTAMENTO, COALESCE(A.APA_CODENTRADA, '-') FROM APARTAMENTO A"
         " WHERE A.APA_SITUACAO = 'OCUPADO' AND NOT EXISTS (SELECT 1 FROM ENTRAHOSPEDE E"
         " WHERE E.ENT_CODENTRADA = A.APA_CODENTRADA AND E.ENT_HORASAIDA IS NULL"
         " AND E.ENT_CODAPARTAMENTO = A.APA_CODAPARTAMENTO)");
    // COALESCE treats a NULL situation or NULL stay code the same as an empty one. A room in any
    // situation other than OCUPADO must hold no stay code.
    each(c, f, "room not occupied but pointing at a stay",
         "SELECT APA_CODAPARTAMENTO, APA_CODENTRADA FROM APARTAMENTO"
         " WHERE COALESCE(APA_SITUACAO, '') <> 'OCUPADO' AND COALESCE(APA_CODENTRADA, '') <> ''");
    // This is the reverse of the first room check: an open stay, one with no exit time, that no
    // occupied room points at.
    each(c, f, "open stay no room holds",
         "SELECT E.ENT_CODENTRADA, E.ENT_CODAPARTAMENTO FROM ENTRAHOSPEDE E"
         " WHERE E.ENT_HORASAIDA IS NULL AND NOT EXISTS (SELECT 1 FROM APARTAMENTO A"
         " WHERE A.APA_CODENTRADA = E.ENT_CODENTRADA AND A.APA_SITUACAO = 'OCUPADO')");

    // Stay totals are checked between the room rules and the stock rules, so faults come out in
    // that order.
    stayTotals(c, f);

    // Stock: the twins and the summaries.
    each(c, f, "product whose short-list stock differs from its balance",
         "SELECT P.CODIGO, P.SALDO_ATU, R.PRO_ESTOQATUAL FROM ACADPROD P JOIN PRODUTO R"
         " ON R.PRO_CODPRODUTO = P.CODPRODUTO"
         " WHERE ABS(COALESCE(P.SALDO_ATU, 0) - COALESCE(R.PRO_ESTOQATUAL, 0)) > 1e-6");
    // ENTRADA must equal the sum of 'Entrada' quantities, and SAIDA must equal the sum of every
    // other type. NULLs count as 0 on both sides.
    each(c, f, "product summary that is not the sum of its movements",
         "SELECT M.PRODUTO, M.ENTRADA, M.SAIDA FROM MVTOPROD M WHERE"
         " ABS(COALESCE(M.ENTRADA, 0) - COALESCE((SELECT SUM(QUANTIDADE) FROM ESTQPROD E"
         " WHERE E.PRODUTO = M.PRODUTO AND E.TIPO = 'Entrada'), 0)) > 1e-6 OR"
         " ABS(COALESCE(M.SAIDA, 0) - COALESCE((SELECT SUM(QUANTIDADE) FROM ESTQPROD E"
         " WHERE E.PRODUTO = M.PRODUTO AND E.TIPO <> 'Entrada'), 0)) > 1e-6");
    // Each consumption line must have exactly one stock row pointing back at it. A line with no
    // exit shows "/0" and one with two exits shows "/2".
    each(c, f, "consumption line without exactly one exit",
         "SELECT B.BAR_CONTROLE, (SELECT COUNT(*) FROM ESTQPROD E"
         " WHERE E.BAR_CONTROLE = B.BAR_CONTROLE) AS N FROM BAR B WHERE N <> 1");

    // Rows pointing at missing rows.
    each(c, f, "consumption line of a missing stay",
         "SELECT BAR_CONTROLE, BAR_CODENTRADA FROM BAR WHERE BAR_CODENTRADA NOT IN"
         " (SELECT ENT_CODENTRADA FROM ENTRAHOSPEDE)");
    each(c, f, "call of a missing stay",
         "SELECT LIG_CONTROLE, LIG_CODENTRADA FROM LIGACAO WHERE LIG_CODENTRADA NOT IN"
         " (SELECT ENT_CODENTRADA FROM ENTRAHOSPEDE)");
    // ACREDESC and PAGPEND share the column names CODENTRADA and CODRESERVA, so one loop checks
    // both with the table name formatted in. Empty strings and NULLs are treated alike.
    for (const char* table : {"ACREDESC", "PAGPEND"}) {
        const QString t = s(table);
        for (const QString& row :
             rowsOf(c, QStringLiteral("SELECT rowid, CODENTRADA FROM %1 WHERE COALESCE(CODENTRADA,"
                                      " '') <> '' AND CODENTRADA NOT IN (SELECT ENT_CODENTRADA"
                                      " FROM ENTRAHOSPEDE)")
                           .arg(t)))
            f << t + QStringLiteral(" line of a missing stay: ") + row;
        for (const QString& row :
             rowsOf(c, QStringLiteral("SELECT rowid, CODRESERVA FROM %1 WHERE COALESCE(CODRESERVA,"
                                      " '') <> '' AND CODRESERVA NOT IN (SELECT RES_CODRESERVA"
                                      " FROM RESERVAS)")
                           .arg(t)))
            f << t + QStringLiteral(" line of a missing reservation: ") + row;
        // A row with neither a stay nor a reservation belongs to nothing and is reported by its
        // rowid.
        for (const QString& row :
             rowsOf(c, QStringLiteral("SELECT rowid FROM %1 WHERE COALESCE(CODENTRADA, '') = ''"
                                      " AND COALESCE(CODRESERVA, '') = ''")
                           .arg(t)))
            f << t + QStringLiteral(" line of nothing: ") + row;
    }
    each(c, f, "companion of a missing stay",
         "SELECT ACO_CODHOSPEDE, ACO_CODENTRADA FROM ACOMPANHANTES"
         " WHERE COALESCE(ACO_CODENTRADA, '') <> '' AND ACO_CODENTRADA NOT IN"
         " (SELECT ENT_CODENTRADA FROM ENTRAHOSPEDE)");
    each(c, f, "companion of a missing reservation",
         "SELECT ACO_CODHOSPEDE, ACO_CODRESERVA FROM ACOMPANHANTES"
         " WHERE COALESCE(ACO_CODRESERVA, '') <> '' AND ACO_CODRESERVA NOT IN"
         " (SELECT RES_CODRESERVA FROM RESERVAS)");
    // Only stock rows with a BAR_CONTROLE are checked; rows whose BAR_CONTROLE is NULL are left
    // out.
    each(c, f, "stock exit of a missing consumption line",
         "SELECT CONTROLE, BAR_CONTROLE FROM ESTQPROD WHERE BAR_CONTROLE IS NOT NULL"
         " AND BAR_CONTROLE NOT IN (SELECT BAR_CONTROLE FROM BAR)");
    each(c, f, "billing row of a missing stay",
         "SELECT ChaveBoleto, BOL_CODENTRADA FROM COBRANCAS WHERE COALESCE(BOL_CODENTRADA, '')"
         " <> '' AND BOL_CODENTRADA NOT IN (SELECT ENT_CODENTRADA FROM ENTRAHOSPEDE)");
    // Here PAGPEND rows are tied to COBRANCAS through CODCOBR, and a NULL CODCOBR is allowed.
    each(c, f, "line of a missing billing row",
         "SELECT CODPAGPEND, CODCOBR FROM PAGPEND WHERE CODCOBR IS NOT NULL"
         " AND CODCOBR NOT IN (SELECT ChaveBoleto FROM COBRANCAS)");
    each(c, f, "instalment of a missing billing record",
         "SELECT Chave, ChaveCobr FROM PAGAMENTOS WHERE ChaveCobr IS NOT NULL"
         " AND ChaveCobr NOT IN (SELECT ChaveBoleto FROM COBRANCAS)");
    each(c, f, "billing row of a missing reservation",
         "SELECT ChaveBoleto, BOL_CODRESERVA FROM COBRANCAS WHERE COALESCE(BOL_CODRESERVA, '')"
         " <> '' AND BOL_CODRESERVA NOT IN (SELECT RES_CODRESERVA FROM RESERVAS)");
    each(c, f, "stay of a missing room",
         "SELECT ENT_CODENTRADA, ENT_CODAPARTAMENTO FROM ENTRAHOSPEDE WHERE ENT_CODAPARTAMENTO"
         " NOT IN (SELECT APA_CODAPARTAMENTO FROM APARTAMENTO)");

    // Provisional keys.
    each(c, f, "provisional key left",
         "SELECT 'ACOMPANHANTES', ACO_CODENTRADA, ACO_CODRESERVA FROM ACOMPANHANTES"
         " WHERE ACO_CODENTRADA LIKE '~%' OR ACO_CODRESERVA LIKE '~%'"
         " UNION ALL SELECT 'ACREDESC', CODENTRADA, CODRESERVA FROM ACREDESC"
         " WHERE CODENTRADA LIKE '~%' OR CODRESERVA LIKE '~%'"
         " UNION ALL SELECT 'PAGPEND', CODENTRADA, CODRESERVA FROM PAGPEND"
         " WHERE CODENTRADA LIKE '~%' OR CODRESERVA LIKE '~%'"
         " UNION ALL SELECT 'BAR', BAR_CODENTRADA, '' FROM BAR WHERE BAR_CODENTRADA LIKE '~%'"
         " UNION ALL SELECT 'LIGACAO', LIG_CODENTRADA, '' FROM LIGACAO"
         " WHERE LIG_CODENTRADA LIKE '~%'");
    // An empty list means every rule held.
    return f;
}

// Unlike rowsOf, this joins columns with "|" and all rows of all queries with newlines into one
// string, running the queries in the order given. Two calls can therefore be compared with ==.
QString rowsAsText(qv::db::Connection& c, std::initializer_list<const char*> queries) {
    QStringList out;
    for (const char* sql : queries) {
        qv::db::Statement st(c, QString::fromUtf8(sql));
        while (st.step()) {
            QStringList row;
            for (int i = 0; i < st.columnCount(); ++i) row << st.value(i).toString();
            out << row.join(QLatin1Char('|'));
        }
    }
    return out.join(QLatin1Char('\n'));
}

}  // namespace qvtest
