#include "frontdesk/stays/StayLedger.h"

#include <cmath>

#include "platform/db/Connection.h"

namespace qv::frontdesk::ledger {
namespace {

double money(const QVariant& v) {
    return v.isNull() ? 0.0 : std::round(v.toDouble() * 10000.0) / 10000.0;
}

double sum(db::Connection& c, const QString& sql, const QString& stay) {
    return money(c.scalar(sql, {stay}));
}

// The sums of the lines of `kinds`; the others are left at zero.
LineTotals sumsOf(db::Connection& c, const QString& stay, unsigned kinds) {
    LineTotals t;
    if (kinds & kBarLines)
        t.bar =
            sum(c, QStringLiteral("SELECT SUM(BAR_VALORTOTAL) FROM BAR WHERE BAR_CODENTRADA = ?"),
                stay);
    if (kinds & kCallLines)
        t.calls = sum(
            c, QStringLiteral("SELECT SUM(LIG_TOTAL) FROM LIGACAO WHERE LIG_CODENTRADA = ?"), stay);
    if (kinds & kAcreDescLines) {
        const double acre = sum(
            c, QStringLiteral("SELECT SUM(VALOR) FROM ACREDESC WHERE CODENTRADA = ? AND TIPO = 1"),
            stay);
        const double desc = sum(
            c, QStringLiteral("SELECT SUM(VALOR) FROM ACREDESC WHERE CODENTRADA = ? AND TIPO = 0"),
            stay);
        t.acreDesc = money(acre - desc);
    }
    if (kinds & kPagPendLines) {
        t.pending = sum(c,
                        QStringLiteral("SELECT SUM(VALOR) FROM PAGPEND WHERE CODENTRADA = ?"
                                       " AND COALESCE(PAGO, 0) <> 1"),
                        stay);
        t.advances = sum(
            c, QStringLiteral("SELECT SUM(VALOR) FROM PAGPEND WHERE CODENTRADA = ? AND PAGO = 1"),
            stay);
    }
    return t;
}

void setSums(StayRecord& r, const LineTotals& lines, unsigned kinds) {
    if (kinds & kBarLines) r.set(StayField::TotalBar, lines.bar);
    if (kinds & kCallLines) r.set(StayField::TotalLigacao, lines.calls);
    if (kinds & kAcreDescLines) r.set(StayField::DescAcrescGeral, lines.acreDesc);
    if (kinds & kPagPendLines) {
        r.set(StayField::PagPend, lines.pending);
        r.set(StayField::PagAdiant, lines.advances);
    }
}

}  // namespace

LineTotals lineTotals(db::Connection& c, const QString& stay) {
    return sumsOf(c, stay, kAllLines);
}

std::pair<QString, std::optional<StayPackage>> packageOf(db::Connection& c, const QString& room,
                                                         const QVariant& code) {
    db::Statement st(c,
                     QStringLiteral("SELECT A.APA_CODCATEGORIA, P.PCT_CODPACOTE,"
                                    " P.PCT_VALORDIARIA1, P.PCT_ATEPESSOAS, P.PCT_VALORDIARIA2,"
                                    " P.PCT_HORADIARIA, P.PCT_VALOREXTRA, P.PCT_COBRVLREXTRA"
                                    " FROM APARTAMENTO A LEFT JOIN PACOTES P"
                                    " ON P.PCT_CODCATEGORIA = A.APA_CODCATEGORIA"
                                    " AND P.PCT_CODPACOTE = ? WHERE A.APA_CODAPARTAMENTO = ?"),
                     db::Statement::Reuse::Yes);
    st.bind(1, code);
    st.bind(2, room);
    if (!st.step()) return {};
    std::pair<QString, std::optional<StayPackage>> out;
    out.first = st.value(0).toString();
    if (!st.isNull(1))
        out.second = StayPackage::read([&st](const QString& name) {
            static const QStringList names = {
                "APA_CODCATEGORIA", "PCT_CODPACOTE",  "PCT_VALORDIARIA1", "PCT_ATEPESSOAS",
                "PCT_VALORDIARIA2", "PCT_HORADIARIA", "PCT_VALOREXTRA",   "PCT_COBRVLREXTRA"};
            const int i = int(names.indexOf(name));
            return i < 0 ? QVariant() : st.value(i);
        });
    return out;
}

std::optional<StayTotalsInput> readStay(db::Connection& c, const QString& stay, Instant now) {
    db::Statement st(c, QStringLiteral("SELECT * FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = ?"),
                     db::Statement::Reuse::Yes);
    st.bind(1, stay);
    if (!st.step()) return std::nullopt;
    const auto column = [&st](const QString& name) {
        for (int i = 0; i < st.columnCount(); ++i)
            if (st.columnName(i).compare(name, Qt::CaseInsensitive) == 0) return st.value(i);
        return QVariant();
    };
    StayTotalsInput in;
    const bool closed = !column(QStringLiteral("ENT_HORASAIDA")).isNull();
    in.twin = closed ? StayTwin::Fechamento : StayTwin::Entrada;
    in.record = StayRecord::read(in.twin, column);
    in.dailyRateTyped = closed;
    in.now = now;
    const QString room = column(QStringLiteral("ENT_CODAPARTAMENTO")).toString();
    const QVariant code = column(QStringLiteral("ENT_CODPACOTE"));
    st.reset();
    in.package = packageOf(c, room, code).second;
    return in;
}

void setLineTotals(StayRecord& r, const LineTotals& lines) {
    setSums(r, lines, kAllLines);
}

std::optional<StayTotals> totalsFromLines(db::Connection& c, const QString& stay, Instant now) {
    auto in = readStay(c, stay, now);
    if (!in) return std::nullopt;
    setLineTotals(in->record, lineTotals(c, stay));
    in->changed = StayField::TotalBar;
    return computeStayTotals(*in);
}

std::optional<StayTotals> storeStayTotals(db::Connection& c, const QString& stay, Instant now,
                                          unsigned kinds) {
    auto in = readStay(c, stay, now);
    if (!in) return std::nullopt;
    const StayRecord stored = in->record;
    setSums(in->record, sumsOf(c, stay, kinds), kinds);
    in->changed = StayField::TotalBar;
    StayTotals out = computeStayTotals(*in);
    out.changed = {};
    QStringList sets;
    QVariantList values;
    for (int i = 0; i < kStayFieldCount; ++i) {
        const auto f = StayField(i);
        if (out.record.value(f) == stored.value(f)) continue;
        const QString col = stayColumn(in->twin, f);
        if (col.isEmpty()) continue;
        out.changed << f;
        sets << col + QStringLiteral(" = ?");
        values << out.record.variant(f);
    }
    if (sets.isEmpty()) return out;
    values << stay;
    c.exec(QStringLiteral("UPDATE ENTRAHOSPEDE SET ") + sets.join(QStringLiteral(", ")) +
               QStringLiteral(" WHERE ENT_CODENTRADA = ?"),
           values);
    return out;
}

StayState stayState(db::Connection& c, const QString& stay, const QString& room) {
    db::Statement st(c,
                     QStringLiteral("SELECT ENT_HORASAIDA IS NULL, ENT_CODAPARTAMENTO,"
                                    " (SELECT COUNT(*) FROM APARTAMENTO"
                                    " WHERE APA_CODENTRADA = ENT_CODENTRADA"
                                    " AND APA_SITUACAO = 'OCUPADO')"
                                    " FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = ?"),
                     db::Statement::Reuse::Yes);
    st.bind(1, stay);
    if (!st.step()) return StayState::Gone;
    if (!st.value(0).toBool()) return StayState::Closed;
    if (st.value(2).toLongLong() == 0) return StayState::Elsewhere;
    if (!room.isEmpty() && st.value(1).toString() != room) return StayState::Elsewhere;
    return StayState::Open;
}

void takeOverReservationLines(db::Connection& c, const QString& stay, const QString& reservation) {
    const QVariantList p{stay, reservation};
    c.exec(QStringLiteral("UPDATE ACOMPANHANTES SET ACO_CODENTRADA = ? WHERE ACO_CODRESERVA = ?"
                          " AND COALESCE(ACO_CODENTRADA, '') = ''"),
           p);
    c.exec(QStringLiteral("INSERT INTO ACREDESC (CODENTRADA, CODRESERVA, DESCRICAO, DATAHORA,"
                          " VALOR, TIPO) SELECT ?, CODRESERVA, DESCRICAO, DATAHORA, VALOR, TIPO"
                          " FROM ACREDESC WHERE CODRESERVA = ? AND COALESCE(CODENTRADA, '') = ''"),
           p);
    c.exec(QStringLiteral("INSERT INTO PAGPEND (CODENTRADA, CODRESERVA, CODCOBR, DESCRICAO, PAGO,"
                          " CODFPAGTO, DATAHORA, VALOR) SELECT ?, CODRESERVA, CODCOBR, DESCRICAO,"
                          " PAGO, CODFPAGTO, DATAHORA, VALOR FROM PAGPEND"
                          " WHERE CODRESERVA = ? AND COALESCE(CODENTRADA, '') = ''"),
           p);
}

}  // namespace qv::frontdesk::ledger
