#include "finance/stock/StockLedger.h"

#include <QMap>
#include <QStringList>
#include <cmath>
#include <vector>

#include "data/DMData.h"
#include "finance/products/ProductTwins.h"
#include "finance/stock/ConsumptionDoors.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/system/Clock.h"

namespace qv::stock {

namespace {

// Sums of decimal quantities kept free of binary noise (0.1 + 0.2 is 0.3 here): nine decimals.
double clean(double x) {
    return std::round(x * 1e9) / 1e9;
}

QVariant isoDate(const QDate& d) {
    return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant();
}

// A stored movement with its rowid.
struct Row {
    qint64 rowid = 0;
    Movement m;
};

std::vector<Row> exitsOf(qv::db::Connection& c, qint64 barControle) {
    qv::db::Statement st(c, QStringLiteral("SELECT rowid, PRODUTO, DATA, TIPO, ORIGEM, QUANTIDADE"
                                           " FROM ESTQPROD WHERE BAR_CONTROLE = ? ORDER BY rowid"));
    st.bind(1, barControle);
    std::vector<Row> rows;
    while (st.step()) {
        Row r;
        r.rowid = st.value(0).toLongLong();
        r.m.produto = st.value(1).toString();
        r.m.data = QDate::fromString(st.value(2).toString(), Qt::ISODate);
        r.m.tipo = st.value(3).toString();
        r.m.origem = st.value(4).toString();
        r.m.quantidade = st.value(5).toDouble();
        rows.push_back(r);
    }
    return rows;
}

// The product's summary row moves by the differences; `last`, when given, is the movement just
// saved, whose date, type and origin the row takes (and which makes a missing row).
void adjustSummary(qv::db::Connection& c, const QString& produto, double entrada, double saida,
                   const Movement* last) {
    qv::db::Statement st(c, QStringLiteral("SELECT rowid, COALESCE(ENTRADA, 0), COALESCE(SAIDA, 0)"
                                           " FROM MVTOPROD WHERE PRODUTO = ? ORDER BY rowid"));
    st.bind(1, produto);
    if (st.step()) {
        const qint64 rowid = st.value(0).toLongLong();
        const double e = clean(st.value(1).toDouble() + entrada);
        const double s = clean(st.value(2).toDouble() + saida);
        st.reset();
        if (last)
            c.exec(QStringLiteral("UPDATE MVTOPROD SET ENTRADA = ?, SAIDA = ?, SALDO = ?, DATA = ?,"
                                  " TIPO = ?, ORIGEM = ? WHERE rowid = ?"),
                   {e, s, clean(e - s),
                    isoDate(last->data.isValid() ? last->data : qv::sys::Clock::today()),
                    last->tipo, last->origem, rowid});
        else
            c.exec(QStringLiteral(
                       "UPDATE MVTOPROD SET ENTRADA = ?, SAIDA = ?, SALDO = ? WHERE rowid = ?"),
                   {e, s, clean(e - s), rowid});
        return;
    }
    st.reset();
    if (!last) return;
    const double e = clean(entrada), s = clean(saida);
    c.exec(QStringLiteral("INSERT INTO MVTOPROD (PRODUTO, DATA, TIPO, ORIGEM, ENTRADA, SAIDA,"
                          " SALDO) VALUES (?, ?, ?, ?, ?, ?, ?)"),
           {produto, isoDate(last->data.isValid() ? last->data : qv::sys::Clock::today()),
            last->tipo, last->origem, e, s, clean(e - s)});
}

// An automatic exit is written only with its line: a line gone meanwhile stops the write.
void requireLine(qv::db::Connection& c, qint64 barControle) {
    if (c.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM BAR WHERE BAR_CONTROLE = ?)"),
                 {barControle})
            .toLongLong() == 0)
        throw qv::db::DbError(
            qv::db::ErrorKind::RecordDeleted,
            QStringLiteral("BAR: the consumption line %1 was deleted by another user")
                .arg(barControle));
}

Movement exitMovement(qv::db::Connection& c, const ConsumptionExit& e) {
    Movement m;
    m.produto = qv::products::registerCode(c, e.barProduto);
    m.data = e.data.isValid() ? e.data : qv::sys::Clock::today();
    m.tipo = kSaida;
    m.origem = kAutomatica;
    m.quantidade = e.quantidade > 0 ? e.quantidade : 1.0;
    return m;
}

}  // namespace

const QStringList& storedTypes() {
    static const QStringList l = {kEntrada, kSaida, kEstorno, kTransferencia};
    return l;
}

const QStringList& shownTypes() {
    // A stock entry and exit, not a guest's arrival and departure (the words' stock sense).
    static const QStringList l = {QStringLiteral("Entrada|estoque"),
                                  QStringLiteral("Saída|estoque"), QStringLiteral("Estorno"),
                                  QStringLiteral("Transferência")};
    return l;
}

bool addsToStock(const QString& tipo) {
    return tipo == kEntrada;
}

double signedQuantity(const Movement& m) {
    return addsToStock(m.tipo) ? m.quantidade : -m.quantidade;
}

void applyMovement(qv::db::Connection& c, const std::optional<Movement>& before,
                   const std::optional<Movement>& after) {
    struct Totals {
        double entrada = 0, saida = 0;
    };
    QMap<QString, Totals> delta;
    auto add = [&](const Movement& m, double sign) {
        Totals& t = delta[m.produto];
        (addsToStock(m.tipo) ? t.entrada : t.saida) += sign * m.quantidade;
    };
    if (before) add(*before, -1.0);
    if (after) add(*after, 1.0);
    for (auto it = delta.cbegin(); it != delta.cend(); ++it) {
        const double change = it->entrada - it->saida;
        if (change != 0.0)
            qv::products::writeBalance(c, it.key(),
                                       clean(qv::products::balanceOf(c, it.key()) + change));
        const bool saved = after && after->produto == it.key();
        adjustSummary(c, it.key(), it->entrada, it->saida, saved ? &*after : nullptr);
    }
    c.exec(
        QStringLiteral("DELETE FROM MVTOPROD WHERE ABS(COALESCE(ENTRADA, 0)) < 1e-9"
                       " AND ABS(COALESCE(SAIDA, 0)) < 1e-9"));
}

void writeExit(qv::db::Connection& c, const ConsumptionExit& e) {
    requireLine(c, e.barControle);
    const Movement m = exitMovement(c, e);
    const qint64 controle =
        DMData::takeCode(c, QStringLiteral("CONTROLE"), QStringLiteral("ESTQPROD")).toLongLong();
    c.exec(QStringLiteral("INSERT INTO ESTQPROD (PRODUTO, CONTROLE, DATA, TIPO, ORIGEM, QUANTIDADE,"
                          " BAR_CONTROLE) VALUES (?, ?, ?, ?, ?, ?, ?)"),
           {m.produto, controle, isoDate(m.data), m.tipo, m.origem, m.quantidade, e.barControle});
    applyMovement(c, std::nullopt, m);
}

void updateExit(qv::db::Connection& c, const ConsumptionExit& e) {
    requireLine(c, e.barControle);
    const std::vector<Row> rows = exitsOf(c, e.barControle);
    if (rows.empty()) {
        writeExit(c, e);
        return;
    }
    for (std::size_t i = 1; i < rows.size(); ++i) {
        c.exec(QStringLiteral("DELETE FROM ESTQPROD WHERE rowid = ?"), {rows[i].rowid});
        applyMovement(c, rows[i].m, std::nullopt);
    }
    const Row& first = rows.front();
    Movement m = exitMovement(c, e);
    m.tipo = first.m.tipo;
    m.origem = first.m.origem;
    c.exec(
        QStringLiteral("UPDATE ESTQPROD SET PRODUTO = ?, DATA = ?, QUANTIDADE = ? WHERE rowid = ?"),
        {m.produto, isoDate(m.data), m.quantidade, first.rowid});
    applyMovement(c, first.m, m);
}

void deleteExit(qv::db::Connection& c, qint64 barControle) {
    for (const Row& r : exitsOf(c, barControle)) {
        c.exec(QStringLiteral("DELETE FROM ESTQPROD WHERE rowid = ?"), {r.rowid});
        applyMovement(c, r.m, std::nullopt);
    }
}

void lineFollowsExit(qint64 barControle, double quantidade, bool excluir) {
    qv::part<qv::finance::ConsumptionLink>().OperBar(barControle, quantidade, excluir);
}

}  // namespace qv::stock
