/*
 * Sums the line tables of a stay or a reservation (BAR, LIGACAO, ACREDESC, PAGPEND) in whole cents
 * and feeds the sums into the totals engine. readStay loads the ENTRAHOSPEDE row and its package
 * into a StayTotalsInput. sumLines, totalsOf and setSums then overwrite only the line-total fields
 * of the kinds asked for. computeStayTotals derives the remaining figures, and writeChanged
 * updates only the columns that now differ from the row as read. figureBeyondLimit runs the same
 * path with a drafted line swapped in and writes nothing.
 */
#include "frontdesk/stays/StayLedger.h"

#include <cstdlib>

#include "platform/db/Connection.h"
#include "platform/db/Field.h"

namespace qv::frontdesk::ledger {
namespace {

// The amount of a line at its cent (an empty amount counts as nothing).
qint64 centsOf(const QVariant& v) {
    // A null amount counts as 0 cents; any other amount goes through moneyCents before it is
    // added, so every sum is built from whole cents.
    return v.isNull() ? 0 : moneyCents(v.toDouble());
}

// Cents and count move together, so count is the number of lines that contributed to the sum.
void add(LineSum& s, qint64 cents) {
    s.cents += cents;
    ++s.count;
}

// The lines of one kind: the amount first, then for surcharges and payments which of the two
// sums it goes to (1: the first, 0: the second, null: neither).
struct KindSql {
    // A single LineKinds bit; sumLines tests it against the caller's mask.
    unsigned kind;
    const char* stay;         // the statement for a stay's lines
    // Null for BAR and LIGACAO, so sumLines skips those kinds for LineOwner::Reservation. These
    // statements leave out rows that also carry a stay code.
    const char* reservation;  // for a reservation's own lines; none: a reservation has none
};
// In the two-column statements a TIPO other than 0 or 1 yields NULL and the line is skipped. For
// PAGPEND a PAGO of 1 gives 0 (advance), and any other PAGO, NULL included, gives 1 (pending).
constexpr KindSql kKindSql[] = {
    {kBarLines, "SELECT BAR_VALORTOTAL FROM BAR WHERE BAR_CODENTRADA = ?", nullptr},
    {kCallLines, "SELECT LIG_TOTAL FROM LIGACAO WHERE LIG_CODENTRADA = ?", nullptr},
    {kAcreDescLines,
     "SELECT VALOR, CASE TIPO WHEN 1 THEN 1 WHEN 0 THEN 0 END FROM ACREDESC WHERE CODENTRADA = ?",
     "SELECT VALOR, CASE TIPO WHEN 1 THEN 1 WHEN 0 THEN 0 END FROM ACREDESC"
     " WHERE CODRESERVA = ? AND COALESCE(CODENTRADA, '') = ''"},
    {kPagPendLines,
     "SELECT VALOR, CASE WHEN PAGO = 1 THEN 0 ELSE 1 END FROM PAGPEND WHERE CODENTRADA = ?",
     "SELECT VALOR, CASE WHEN PAGO = 1 THEN 0 ELSE 1 END FROM PAGPEND"
     " WHERE CODRESERVA = ? AND COALESCE(CODENTRADA, '') = ''"},
};

// The sum a line of `kind` goes to: `first` a surcharge or a pending item, else a discount or an
// advance.
LineSum* sumOf(LineSums& s, unsigned kind, bool first) {
    // Only kinds from kKindSql reach this through sumLines, so its dereference at the add call
    // always gets one of the sums below.
    switch (kind) {
        case kBarLines:
            return &s.bar;
        case kCallLines:
            return &s.calls;
        case kAcreDescLines:
            return first ? &s.acre : &s.desc;
        case kPagPendLines:
            return first ? &s.pending : &s.advances;
        default:
            return nullptr;
    }
}

// One stored line by its key: its stay, its amount and the sum it goes to (none: no such line,
// or a surcharge/discount line of neither type).
struct StoredLine {
    // The stay code of the line, which withLine compares with the stay being checked.
    QString stay;
    qint64 cents = 0;
    // Always true for bar and call lines, whose statements select a constant 1.
    bool first = true;
};
// Reads one line by its own key column, giving the same side value that sumLines uses to place
// that line.
std::optional<StoredLine> storedLine(db::Connection& c, unsigned kind, const QVariant& key) {
    const char* sql = nullptr;
    switch (kind) {
        case kBarLines:
            sql = "SELECT BAR_CODENTRADA, BAR_VALORTOTAL, 1 FROM BAR WHERE BAR_CONTROLE = ?";
            break;
        case kCallLines:
            sql = "SELECT LIG_CODENTRADA, LIG_TOTAL, 1 FROM LIGACAO WHERE LIG_CONTROLE = ?";
            break;
        case kAcreDescLines:
            sql =
                "SELECT CODENTRADA, VALOR, CASE TIPO WHEN 1 THEN 1 WHEN 0 THEN 0 END"
                " FROM ACREDESC WHERE CODACREDESC = ?";
            break;
        case kPagPendLines:
            sql =
                "SELECT CODENTRADA, VALOR, CASE WHEN PAGO = 1 THEN 0 ELSE 1 END"
                " FROM PAGPEND WHERE CODPAGPEND = ?";
            break;
        default:
            return std::nullopt;
    }
    db::Statement st(c, QString::fromLatin1(sql), db::Statement::Reuse::Yes);
    st.bind(1, key);
    // No row, or a NULL side (a surcharge/discount TIPO of neither 0 nor 1): such a line was never
    // summed, so there is nothing for withLine to subtract.
    if (!st.step() || st.isNull(2)) return std::nullopt;
    return StoredLine{st.value(0).toString(), centsOf(st.value(1)), st.value(2).toInt() == 1};
}

LineTotals totalsOf(const LineSums& s) {
    // Surcharges minus discounts become one figure, and the line counts are dropped.
    return {s.bar.total(), s.calls.total(), s.acreDesc(), s.pending.total(), s.advances.total()};
}

// Only the fields of the kinds in the mask are written; the others keep their stored values. For
// example, kinds = kCallLines touches only TotalLigacao.
void setSums(StayRecord& r, const LineTotals& lines, unsigned kinds) {
    if (kinds & kBarLines) r.set(StayField::TotalBar, lines.bar);
    if (kinds & kCallLines) r.set(StayField::TotalLigacao, lines.calls);
    if (kinds & kAcreDescLines) r.set(StayField::DescAcrescGeral, lines.acreDesc);
    // PAGPEND lines drive two fields: pending items and advances.
    if (kinds & kPagPendLines) {
        r.set(StayField::PagPend, lines.pending);
        r.set(StayField::PagAdiant, lines.advances);
    }
}

// The figures of `out` that differ from the record as stored, written into its row by `update`
// (its SET list as %1, the row's key bound last); `out.changed` names them.
StayTotals writeChanged(db::Connection& c, const QString& update, const QString& key, StayTwin twin,
                        const StayRecord& stored, StayTotals out) {
    // Cleared so that changed names only the columns written here.
    out.changed = {};
    QStringList sets;
    QVariantList values;
    for (int i = 0; i < kStayFieldCount; ++i) {
        const auto f = StayField(i);
        if (out.record.value(f) == stored.value(f)) continue;
        const QString col = stayColumn(twin, f);
        // A field with no column in this twin is neither written nor reported as changed.
        if (col.isEmpty()) continue;
        out.changed << f;
        sets << col + QStringLiteral(" = ?");
        values << out.record.variant(f);
    }
    // Nothing differs, so no UPDATE is issued.
    if (sets.isEmpty()) return out;
    // The key goes after the SET values, matching the placeholder order. With two changed fields
    // the statement reads "A = ?, B = ?" and binds [a, b, key].
    values << key;
    c.exec(update.arg(sets.join(QStringLiteral(", "))), values);
    return out;
}

}  // namespace

LineSums sumLines(db::Connection& c, LineOwner owner, const QString& code, unsigned kinds) {
    LineSums out;
    for (const KindSql& k : kKindSql) {
        if (!(kinds & k.kind)) continue;
        const char* sql = owner == LineOwner::Stay ? k.stay : k.reservation;
        if (!sql) continue;
        db::Statement st(c, QString::fromLatin1(sql), db::Statement::Reuse::Yes);
        st.bind(1, code);
        // Only the ACREDESC and PAGPEND statements have a side column; bar and call lines always
        // go to the first sum.
        const bool sided = st.columnCount() > 1;
        while (st.step()) {
            // A row with a NULL side adds neither cents nor count.
            if (sided && st.isNull(1)) continue;
            // ACREDESC rows (10.00, 1) and (3.50, 0) give acre = 1000 cents with count 1 and desc
            // = 350 cents with count 1, so acreDesc is 6.50.
            add(*sumOf(out, k.kind, !sided || st.value(1).toInt() == 1), centsOf(st.value(0)));
        }
    }
    return out;
}

LineTotals lineTotals(db::Connection& c, const QString& stay) {
    return totalsOf(sumLines(c, LineOwner::Stay, stay));
}

std::pair<QString, std::optional<StayPackage>> packageOf(db::Connection& c, const QString& room,
                                                         const QVariant& code) {
    // The LEFT JOIN keeps the room row when the code names no package of that category, so the
    // category is still returned.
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
    // No such room gives an empty category and no package.
    if (!st.step()) return {};
    std::pair<QString, std::optional<StayPackage>> out;
    out.first = st.value(0).toString();
    // A NULL package code means no package of the room's category matched the code.
    if (!st.isNull(1))
        out.second = StayPackage::read([&st](const QString& name) {
            // The names follow the SELECT column order, so indexOf gives the column index; a name
            // that is not listed reads as a null QVariant.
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
    // Looks a name up case-insensitively among the columns of SELECT *; a missing column reads as
    // null.
    const auto column = [&st](const QString& name) {
        for (int i = 0; i < st.columnCount(); ++i)
            if (st.columnName(i).compare(name, Qt::CaseInsensitive) == 0) return st.value(i);
        return QVariant();
    };
    StayTotalsInput in;
    // A stored exit time marks the stay as closed. That picks the Fechamento twin and keeps the
    // daily rate as typed.
    const bool closed = !column(QStringLiteral("ENT_HORASAIDA")).isNull();
    in.twin = closed ? StayTwin::Fechamento : StayTwin::Entrada;
    in.record = StayRecord::read(in.twin, column);
    in.dailyRateTyped = closed;
    in.now = now;
    const QString room = column(QStringLiteral("ENT_CODAPARTAMENTO")).toString();
    const QVariant code = column(QStringLiteral("ENT_CODPACOTE"));
    // Everything needed from the row has already been read into in.record, room and code before
    // the statement is reset and packageOf runs its own query.
    st.reset();
    in.package = packageOf(c, room, code).second;
    return in;
}

void setLineTotals(StayRecord& r, const LineTotals& lines) {
    setSums(r, lines, kAllLines);
}

// Computes the totals without writing them.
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
    // Snapshot taken before the sums are replaced, so writeChanged compares against the row as
    // stored.
    const StayRecord stored = in->record;
    // Only the kinds in the mask are summed again; the other line totals stay as read.
    setSums(in->record, totalsOf(sumLines(c, LineOwner::Stay, stay, kinds)), kinds);
    in->changed = StayField::TotalBar;
    return writeChanged(c, QStringLiteral("UPDATE ENTRAHOSPEDE SET %1 WHERE ENT_CODENTRADA = ?"),
                        stay, in->twin, stored, computeStayTotals(*in));
}

std::optional<StayTotals> storeReservationTotals(db::Connection& c, const QString& reservation,
                                                 Instant now) {
    // Built by hand, because readStay reads only ENTRAHOSPEDE.
    StayTotalsInput in;
    in.twin = StayTwin::Reserva;
    in.now = now;
    QString room;
    QVariant package;
    {
        // The statement lives only in this block, so it is gone before packageOf and sumLines run
        // theirs.
        db::Statement st(c, QStringLiteral("SELECT * FROM RESERVAS WHERE RES_CODRESERVA = ?"),
                         db::Statement::Reuse::Yes);
        st.bind(1, reservation);
        if (!st.step()) return std::nullopt;
        const auto column = [&st](const QString& name) {
            for (int i = 0; i < st.columnCount(); ++i)
                if (st.columnName(i).compare(name, Qt::CaseInsensitive) == 0) return st.value(i);
            return QVariant();
        };
        in.record = StayRecord::read(in.twin, column);
        room = column(QStringLiteral("RES_CODAPARTAMENTO")).toString();
        package = column(QStringLiteral("RES_CODPACOTE"));
    }
    in.package = packageOf(c, room, package).second;
    const StayRecord stored = in.record;
    // A reservation has only surcharge/discount and payment lines.
    const unsigned kinds = kAcreDescLines | kPagPendLines;
    setSums(in.record, totalsOf(sumLines(c, LineOwner::Reservation, reservation, kinds)), kinds);
    in.changed = StayField::PagAdiant;
    return writeChanged(c, QStringLiteral("UPDATE RESERVAS SET %1 WHERE RES_CODRESERVA = ?"),
                        reservation, in.twin, stored, computeStayTotals(in));
}

namespace {

// The stay's row as stored, and its figures were the line stored as drafted (in place of the
// line as stored, when the key names one of this stay's lines). None for a stay that does not
// exist.
std::optional<std::pair<StayRecord, StayTotals>> withLine(db::Connection& c, const QString& stay,
                                                          Instant now, const LineDraft& line) {
    auto in = readStay(c, stay, now);
    if (!in) return std::nullopt;
    const StayRecord stored = in->record;
    // Only the draft's kind is summed. The zero sums of the other kinds are never written, because
    // setSums below uses the same kind as its mask.
    LineSums sums = sumLines(c, LineOwner::Stay, stay, line.kind);
    // A null key means a new line, so there is no stored amount to take out.
    if (!line.key.isNull())
        if (const auto old = storedLine(c, line.kind, line.key); old && old->stay == stay)
            if (LineSum* s = sumOf(sums, line.kind, old->first)) {
                s->cents -= old->cents;
                --s->count;
            }
    if (!line.removed)
        if (LineSum* s = sumOf(sums, line.kind, !line.other)) add(*s, moneyCents(line.amount));
    setSums(in->record, totalsOf(sums), line.kind);
    in->changed = StayField::TotalBar;
    // Nothing is written; the pair lets the caller compare each figure before and after.
    return std::pair{stored, computeStayTotals(*in)};
}

}  // namespace

std::optional<StayField> figureBeyondLimit(db::Connection& c, const QString& stay, Instant now,
                                           const LineDraft& line) {
    const auto out = withLine(c, stay, now, line);
    if (!out) return std::nullopt;
    const qint64 limit = moneyCents(db::kMoneyLimit);
    for (int i = 0; i < kStayFieldCount; ++i) {
        const auto f = StayField(i);
        if (!isMoneyField(f)) continue;
        // Absolute values are compared, so negative figures are checked too. A figure at 0 that
        // would rise past the limit is reported; one already past the limit that falls or stays
        // the same is not.
        const qint64 was = std::llabs(moneyCents(out->first.num(f)));
        const qint64 is = std::llabs(moneyCents(out->second.record.num(f)));
        // A figure already past the limit (written before the limit was kept) may come back.
        if (is > limit && is > was) return f;
    }
    return std::nullopt;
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
    // No row for the code gives Gone.
    if (!st.step()) return StayState::Gone;
    // The first column is false when an exit time is stored, which gives Closed.
    if (!st.value(0).toBool()) return StayState::Closed;
    // No room with situation OCUPADO names this stay.
    if (st.value(2).toLongLong() == 0) return StayState::Elsewhere;
    // A given room that differs from the stored room also gives Elsewhere; an empty room skips
    // this test.
    if (!room.isEmpty() && st.value(1).toString() != room) return StayState::Elsewhere;
    return StayState::Open;
}

void takeOverReservationLines(db::Connection& c, const QString& stay, const QString& reservation) {
    const QVariantList p{stay, reservation};
    // Only companions not yet linked to any stay move to this one.
    c.exec(QStringLiteral("UPDATE ACOMPANHANTES SET ACO_CODENTRADA = ? WHERE ACO_CODRESERVA = ?"
                          " AND COALESCE(ACO_CODENTRADA, '') = ''"),
           p);
    // The reservation's own rows stay as they are (no stay code) and each gets a copy carrying
    // both codes, so the reservation's own sums still see its originals.
    c.exec(QStringLiteral("INSERT INTO ACREDESC (CODENTRADA, CODRESERVA, DESCRICAO, DATAHORA,"
                          " VALOR, TIPO) SELECT ?, CODRESERVA, DESCRICAO, DATAHORA, VALOR, TIPO"
                          " FROM ACREDESC WHERE CODRESERVA = ? AND COALESCE(CODENTRADA, '') = ''"),
           p);
    // PAGO is copied as well, so each copy lands on the same pending or advance side as its
    // original.
    c.exec(QStringLiteral("INSERT INTO PAGPEND (CODENTRADA, CODRESERVA, CODCOBR, DESCRICAO, PAGO,"
                          " CODFPAGTO, DATAHORA, VALOR) SELECT ?, CODRESERVA, CODCOBR, DESCRICAO,"
                          " PAGO, CODFPAGTO, DATAHORA, VALOR FROM PAGPEND"
                          " WHERE CODRESERVA = ? AND COALESCE(CODENTRADA, '') = ''"),
           p);
}

}  // namespace qv::frontdesk::ledger
