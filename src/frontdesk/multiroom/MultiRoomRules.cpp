#include "frontdesk/multiroom/MultiRoomRules.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "data/CompErrors.h"
#include "data/DMData.h"
#include "data/StayColumns.h"
#include "frontdesk/DMFrontDesk.h"
#include "frontdesk/stays/Clash.h"
#include "frontdesk/stays/RoomState.h"
#include "frontdesk/stays/StayLedger.h"
#include "frontdesk/stays/StayTotals.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Field.h"
#include "platform/db/RowMerge.h"
#include "platform/format/Format.h"
#include "platform/format/Money.h"
#include "ui/Translate.h"

using qv::ui::lang;

namespace qv::frontdesk::multiroom {
namespace {

const char* const kSituationTexts[kSituations] = {
    "Ocupado",  "Reservado",          "Disponível",        "Disponível em Manutenção",
    "Validado", "Checkout Concluído", "Reserva Cancelada",
};

const char* const kCalcTypes[] = {"Diária Comum", "Dias Exatos (24 Hs)", "Por Horas",
                                  "Por Minutos"};

// The record the engine prices for a new check-in or reservation: one paying adult at the
// package's first daily rate, no extras or charges.
StayRecord newRecord(const Row& row) {
    using enum StayField;
    StayRecord r;
    r.set(CodPacote,
          row.package.isNull() ? std::nullopt : std::optional<double>(row.package.toDouble()));
    r.set(TipoCalculo, row.type);
    r.set(DataEntrada, double(row.entry.day));
    r.set(HoraEntrada, double(row.entry.ms));
    r.set(DataFim, double(row.exit.day));
    r.set(HoraFim, double(row.exit.ms));
    r.set(QtdAdultos, 1);
    r.set(QtdCriancas, 0);
    r.set(QtdPagantes, 1);
    r.set(FormaPagamento, 3);
    for (StayField f :
         {TotalLigacao, TotalBar, DescAcrescGeral, DescAcresc, PagPend, PagAdiant, VlrExtra})
        r.set(f, 0);
    r.set(TotalPago, row.advance);
    return r;
}

// The totals of a new check-in or reservation of the row under its package.
StayTotals newTotals(const Row& row, const std::optional<StayPackage>& pkg, StayTwin twin,
                     Instant now) {
    StayTotalsInput in;
    in.twin = twin;
    in.record = newRecord(row);
    in.package = pkg;
    in.now = now;
    in.changed = StayField::CodPacote;
    return computeStayTotals(in);
}

// The record's columns of the twin with their values, for an INSERT or an UPDATE.
void columnsOf(StayTwin twin, const StayRecord& r, QStringList& cols, QVariantList& values) {
    for (int i = 0; i < kStayFieldCount; ++i) {
        const auto f = StayField(i);
        const QString col = stayColumn(twin, f);
        if (col.isEmpty()) continue;
        QVariant v = r.variant(f);
        // Dates and times as the files keep them: ISO text.
        if (v.typeId() == QMetaType::QDate)
            v = v.toDate().toString(Qt::ISODate);
        else if (v.typeId() == QMetaType::QTime)
            v = v.toTime().toString(QStringLiteral("HH:mm:ss"));
        else if (v.isNull() && f != StayField::CodPacote)
            v = 0;  // every figure filled: the NOT NULL columns among them
        cols << col;
        values << v;
    }
}

void insertRow(db::Connection& c, const QString& table, const QStringList& cols,
               const QVariantList& values) {
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
    c.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
               .arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
           values);
}

void updateRow(db::Connection& c, const QString& table, const QString& key, const QString& code,
               const QStringList& cols, QVariantList values) {
    QStringList sets;
    for (const QString& col : cols) sets << col + QStringLiteral(" = ?");
    values << code;
    c.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
               .arg(table, sets.join(QStringLiteral(", ")), key),
           values);
}

QString situationMessage(Situation s) {
    return lang(QStringLiteral("Este registro não pode ser gravado, pois a situação do quarto no "
                               "período selecionado é: ")) +
           QLatin1Char('\'') + lang(situationText(s)) + QLatin1Char('\'');
}

QString noPackage() {
    return lang(
        QStringLiteral("O registro não tem um pacote de preços da categoria do apartamento."));
}

QString closingChanged() {
    return lang(QStringLiteral("O fechamento desta hospedagem foi alterado em outra estação."));
}

bool isFree(Situation s) {
    return s == Situation::Disponivel || s == Situation::DisponivelManutencao;
}

std::optional<StayPackage> packageFor(db::Connection& c, const Row& row) {
    return ledger::packageOf(c, row.room, row.package).second;
}

// ---- the row against the file

// A column the window edits, by its stay column, with the title the grid gives it.
struct OwnColumn {
    const char* stay;
    const char* label;
    db::Compare how;
};
constexpr OwnColumn kOwnColumns[] = {
    {"ENT_CODAPARTAMENTO", "Unidade Habitacional", db::Compare::Text},
    {"ENT_CODHOSPEDE", "Nome do Hóspede", db::Compare::Text},
    {"ENT_CODFPAGTO", "Forma de Pagamento", db::Compare::Text},
    {"ENT_CODPACOTE", "Pacote de Preços", db::Compare::Integer},
    {"ENT_TIPOCALCULO", "Tipo de Cálculo", db::Compare::Integer},
    {"ENT_DATAENTRADA", "Entrada", db::Compare::Day},
    {"ENT_HORAENTRADA", "Hora", db::Compare::Minute},
    {"ENT_PREVISAO", "Saída", db::Compare::Day},
    {"ENT_HORAPREVISAO", "Hora", db::Compare::Minute},
    {"ENT_TOTALPAGO", "Adiantamento", db::Compare::Money},
};
// The figure an undo also rests on: the lines another desk posts move it.
constexpr OwnColumn kTotalColumn = {"ENT_TOTALGERAL", "Total Geral", db::Compare::Money};

bool oneOf(const char* column, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (QLatin1String(column) == QLatin1String(n)) return true;
    return false;
}

// The column of the mode's table.
QString columnOf(Mode mode, const char* stay) {
    const stays::StayColumn& c = *stays::findStayColumn(stay);
    return QLatin1String(mode == Mode::Reservation ? c.reservation : c.stay);
}

// The columns a save merges (and, `withTotal`, an undo compares). A check-out row's exit is the
// one being recorded, not the stay's expected exit, and its room is the stay's own, moved only
// elsewhere (which refuses the closing): neither is merged.
QList<db::MergeColumn> ownColumns(Mode mode, bool withTotal) {
    QList<db::MergeColumn> out;
    for (const OwnColumn& col : kOwnColumns) {
        if (mode == Mode::CheckOut &&
            oneOf(col.stay, {"ENT_CODAPARTAMENTO", "ENT_PREVISAO", "ENT_HORAPREVISAO"}))
            continue;
        out.append({columnOf(mode, col.stay), QString::fromUtf8(col.label), col.how});
    }
    if (withTotal)
        out.append({columnOf(mode, kTotalColumn.stay), QString::fromUtf8(kTotalColumn.label),
                    kTotalColumn.how});
    return out;
}

QString tableOf(Mode mode) {
    return mode == Mode::Reservation ? QStringLiteral("RESERVAS") : QStringLiteral("ENTRAHOSPEDE");
}
QString codeOf(Mode mode, const Row& row) {
    return mode == Mode::Reservation ? row.reservation : row.stay;
}

// The row's own values as its table stores them.
QVariantMap ownValues(Mode mode, const Row& row) {
    const auto text = [](const QString& v) { return v.isEmpty() ? QVariant() : QVariant(v); };
    const auto time = [](qint64 ms) {
        return QTime::fromMSecsSinceStartOfDay(int(ms)).toString(QStringLiteral("HH:mm:ss"));
    };
    const QVariant values[] = {text(row.room),
                               text(row.guest),
                               text(row.payMethod),
                               row.package,
                               row.type,
                               isoDate(row.entry.day),
                               time(row.entry.ms),
                               isoDate(row.exit.day),
                               time(row.exit.ms),
                               row.advance};
    QVariantMap out;
    for (std::size_t i = 0; i < std::size(kOwnColumns); ++i)
        out.insert(columnOf(mode, kOwnColumns[i].stay), values[i]);
    return out;
}

// The row takes the values `stored` holds (a merged or a stored row) of the columns its mode
// merges.
void takeOwn(Mode mode, Row& row, const QVariantMap& stored) {
    const auto has = [&](const char* stay) { return stored.contains(columnOf(mode, stay)); };
    const auto at = [&](const char* stay) { return stored.value(columnOf(mode, stay)); };
    if (mode != Mode::CheckOut && has("ENT_CODAPARTAMENTO"))
        row.room = at("ENT_CODAPARTAMENTO").toString().trimmed();
    if (has("ENT_CODHOSPEDE")) row.guest = at("ENT_CODHOSPEDE").toString().trimmed();
    if (has("ENT_CODFPAGTO")) row.payMethod = at("ENT_CODFPAGTO").toString().trimmed();
    if (has("ENT_CODPACOTE")) row.package = at("ENT_CODPACOTE");
    if (has("ENT_TIPOCALCULO")) row.type = at("ENT_TIPOCALCULO").toInt();
    if (const auto entry = instantOf(at("ENT_DATAENTRADA"), at("ENT_HORAENTRADA")))
        row.entry = entry->toMinute();
    if (mode != Mode::CheckOut)
        if (const auto exit = instantOf(at("ENT_PREVISAO"), at("ENT_HORAPREVISAO")))
            row.exit = exit->toMinute();
    if (has("ENT_TOTALPAGO")) row.advance = std::max(0.0, at("ENT_TOTALPAGO").toDouble());
}

// The row's own columns and its total as its stay or reservation stores them now.
std::optional<QVariantMap> readOwn(db::Connection& c, Mode mode, const QString& code) {
    const QList<db::MergeColumn> cols = ownColumns(mode, true);
    QStringList names;
    for (const db::MergeColumn& col : cols) names << col.name;
    const QString key = mode == Mode::Reservation ? QStringLiteral("RES_CODRESERVA")
                                                  : QStringLiteral("ENT_CODENTRADA");
    db::Statement st(c, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                            .arg(names.join(QStringLiteral(", ")), tableOf(mode), key));
    st.bind(1, code);
    if (!st.step()) return std::nullopt;
    QVariantMap out;
    for (int i = 0; i < names.size(); ++i) out.insert(names[i], st.value(i));
    return out;
}

// The refusal naming the row and the field another desk changed. The row reads the file's row
// as its base from then on (`reread`): told once, the clerk saves or undoes again from there.
Outcome clashRefusal(Mode mode, const Row& row, const db::MergeColumn& col) {
    const QString name =
        row.label.isEmpty() ? QLatin1Char('\'') + codeOf(mode, row) + QLatin1Char('\'') : row.label;
    Outcome o = Outcome::refused(errorMessageFor(db::rowChanged(tableOf(mode), name, col)));
    o.namesRow = true;
    o.reread = true;
    return o;
}

// A saved row's own values merged over its stay's or reservation's as stored now. A clash
// refuses; the row then shows the file's value of that field, keeping the clerk's other changes.
// A row without what it read, or whose record is gone, stands as it is (the callers' own checks
// refuse a record gone).
Outcome mergeOwn(db::Connection& c, Mode mode, Row& row) {
    if (!row.asRead) return Outcome::done();
    const auto now = readOwn(c, mode, codeOf(mode, row));
    if (!now) return Outcome::done();
    const QList<db::MergeColumn> cols = ownColumns(mode, false);
    QVariantMap mine = ownValues(mode, row);
    const db::RowMerge m = db::mergeRow(cols, *row.asRead, mine, *now);
    if (!m.ok()) {
        const db::MergeColumn& col = cols[m.clash];
        mine.insert(col.name, now->value(col.name));
        takeOwn(mode, row, mine);
        row.asRead = now;
        return clashRefusal(mode, row, col);
    }
    takeOwn(mode, row, m.row);
    return Outcome::done();
}

// An undo rests on the record as the row read it: refused when another desk changed it since,
// the row then holding the record as it is.
Outcome unchangedSinceRead(db::Connection& c, Mode mode, Row& row) {
    if (!row.asRead) return Outcome::done();
    const auto now = readOwn(c, mode, codeOf(mode, row));
    if (!now) return Outcome::done();
    const QList<db::MergeColumn> cols = ownColumns(mode, true);
    const int changed = db::changedColumn(cols, *row.asRead, *now);
    if (changed < 0) return Outcome::done();
    row.asRead = now;
    takeOwn(mode, row, *now);
    return clashRefusal(mode, row, cols[changed]);
}

// After a save: the row holds its record's own values as stored, and reads them as its base.
void settle(db::Connection& c, Mode mode, Row& row) {
    row.asRead = readOwn(c, mode, codeOf(mode, row));
    if (row.asRead) takeOwn(mode, row, *row.asRead);
}

// The reservation's guest while it is active and not used; empty otherwise.
QString usableReservationGuest(db::Connection& c, const QString& reservation) {
    return c
        .scalar(QStringLiteral("SELECT RES_CODHOSPEDE FROM RESERVAS WHERE RES_CODRESERVA = ?"
                               " AND COALESCE(Ativa, 1) = 1 AND COALESCE(Usada, 0) = 0"),
                {reservation})
        .toString()
        .trimmed();
}

// ---- check-in

// The stay a check-in makes of a reservation, as INSERT ... SELECT with the stay's code and the
// reservation's bound: every column of the stay's list (data/StayColumns.h), the reservation's
// where it has one, 0 where it has none. A figure the table requires that the reservation
// leaves empty takes what a new stay holds: 1 payer, payment form 3, else 0.
QString stayFromReservation(db::Connection& c) {
    QStringList required;
    {
        db::Statement st(c, QStringLiteral("PRAGMA table_info(ENTRAHOSPEDE)"));
        while (st.step()) {
            const QString type = st.value(2).toString().toUpper();
            if (st.value(3).toInt() == 1 &&
                (type == QLatin1String("FLOAT") || type == QLatin1String("INTEGER")))
                required << st.value(1).toString().toUpper();
        }
    }
    QStringList columns, values;
    for (const stays::StayColumn& col : stays::kStayColumns) {
        const QString stay = QLatin1String(col.stay);
        const QString from = QLatin1String(col.reservation);
        columns << stay;
        if (stay == QLatin1String("ENT_CODENTRADA"))
            values << QStringLiteral("?");
        else if (from.isEmpty())
            values << QStringLiteral("0");
        else if (required.contains(stay))
            values << QStringLiteral("COALESCE(%1, %2)")
                          .arg(from, stay == QLatin1String("ENT_QTDPAGANTES")      ? u"1"
                                     : stay == QLatin1String("ENT_FORMAPAGAMENTO") ? u"3"
                                                                                   : u"0");
        else
            values << from;
    }
    return QStringLiteral(
               "INSERT INTO ENTRAHOSPEDE (%1) SELECT %2 FROM RESERVAS"
               " WHERE RES_CODRESERVA = ?")
        .arg(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

Outcome checkInFromReservation(db::Connection& c, Row& row, Instant now) {
    const QString res = row.reservation;
    const QString code =
        DMData::takeCode(c, QStringLiteral("ENT_CODENTRADA"), QStringLiteral("ENTRAHOSPEDE"));
    if (!rooms::occupy(c, row.room, code))
        return Outcome::refused(situationMessage(Situation::Ocupado));
    if (!rooms::useReservation(c, res, code))
        return Outcome::refused(situationMessage(Situation::Reservado));
    // The reservation's own figures, as the single check-in takes them over.
    c.exec(stayFromReservation(c), {code, res});
    // Companions and the reservation's own lines, once: the single check-in's copy rule.
    ledger::takeOverReservationLines(c, code, res);
    // The stay's totals follow its lines.
    ledger::storeStayTotals(c, code, now);
    row.stay = code;
    row.total = 0;
    row.situation = Situation::Validado;
    // The row shows the stay as the reservation made it.
    settle(c, Mode::CheckIn, row);
    return Outcome::done();
}

Outcome checkIn(db::Connection& c, Row& row, Instant now) {
    const bool update = !row.stay.isEmpty();
    if (update)
        if (const Outcome o = mergeOwn(c, Mode::CheckIn, row); !o.ok) return o;
    QString found;
    const Situation s = checkSituation(c, Mode::CheckIn, row, &found);
    if (!update && s == Situation::Reservado && !row.reservation.isEmpty() &&
        usableReservationGuest(c, row.reservation) == row.guest)
        return checkInFromReservation(c, row, now);
    if (!isFree(s)) return Outcome::refused(situationMessage(s));
    const auto pkg = packageFor(c, row);
    if (!pkg) return Outcome::refused(noPackage());
    if (!update) {
        // A reservation the row once found and no longer stands in the way is not the row's.
        row.reservation.clear();
        const QString code =
            DMData::takeCode(c, QStringLiteral("ENT_CODENTRADA"), QStringLiteral("ENTRAHOSPEDE"));
        if (!rooms::occupy(c, row.room, code))
            return Outcome::refused(situationMessage(Situation::Ocupado));
        const StayTotals t = newTotals(row, pkg, StayTwin::Entrada, now);
        QStringList cols{QStringLiteral("ENT_CODENTRADA"), QStringLiteral("ENT_CODAPARTAMENTO"),
                         QStringLiteral("ENT_CODHOSPEDE"), QStringLiteral("ENT_CODFPAGTO")};
        QVariantList values{code, row.room, row.guest, row.payMethod};
        columnsOf(StayTwin::Entrada, t.record, cols, values);
        insertRow(c, QStringLiteral("ENTRAHOSPEDE"), cols, values);
        row.stay = code;
        row.total = t.record.num(StayField::TotalGeral);
        row.situation = Situation::Validado;
        settle(c, Mode::CheckIn, row);
        return Outcome::done();
    }
    // Saved again: only what the row holds, priced with the stay's own persons and charges.
    const ledger::StayState state = ledger::stayState(c, row.stay);
    if (state != ledger::StayState::Open)
        return Outcome::refused(DMFrontDesk::stayChangedMessage(state));
    auto in = ledger::readStay(c, row.stay, now);
    if (!in) return Outcome::refused(DMFrontDesk::stayChangedMessage(ledger::StayState::Gone));
    const QString oldRoom = c.scalar(QStringLiteral("SELECT ENT_CODAPARTAMENTO FROM ENTRAHOSPEDE"
                                                    " WHERE ENT_CODENTRADA = ?"),
                                     {row.stay})
                                .toString()
                                .trimmed();
    if (oldRoom != row.room) {
        if (!rooms::occupy(c, row.room, row.stay))
            return Outcome::refused(situationMessage(Situation::Ocupado));
        rooms::freeRoom(c, oldRoom, row.stay);
    }
    using enum StayField;
    StayRecord& r = in->record;
    r.set(CodPacote,
          row.package.isNull() ? std::nullopt : std::optional<double>(row.package.toDouble()));
    r.set(TipoCalculo, row.type);
    r.set(DataEntrada, double(row.entry.day));
    r.set(HoraEntrada, double(row.entry.ms));
    r.set(DataFim, double(row.exit.day));
    r.set(HoraFim, double(row.exit.ms));
    r.set(TotalPago, row.advance);
    ledger::setLineTotals(r, ledger::lineTotals(c, row.stay));
    in->package = pkg;
    in->changed = CodPacote;
    const StayTotals t = computeStayTotals(*in);
    QStringList cols{QStringLiteral("ENT_CODAPARTAMENTO"), QStringLiteral("ENT_CODHOSPEDE"),
                     QStringLiteral("ENT_CODFPAGTO")};
    QVariantList values{row.room, row.guest, row.payMethod};
    columnsOf(StayTwin::Entrada, t.record, cols, values);
    updateRow(c, QStringLiteral("ENTRAHOSPEDE"), QStringLiteral("ENT_CODENTRADA"), row.stay, cols,
              values);
    row.total = t.record.num(TotalGeral);
    settle(c, Mode::CheckIn, row);
    return Outcome::done();
}

// ---- reservation

// A saved reservation priced again: its record as stored (persons and extras as another desk may
// have set them) with the row's own values, and its own lines' totals as they are now.
std::optional<StayTotals> reservationTotals(db::Connection& c, const Row& row,
                                            const std::optional<StayPackage>& pkg, Instant now) {
    db::Statement st(c, QStringLiteral("SELECT * FROM RESERVAS WHERE RES_CODRESERVA = ?"));
    st.bind(1, row.reservation);
    if (!st.step()) return std::nullopt;
    StayTotalsInput in;
    in.twin = StayTwin::Reserva;
    in.record = StayRecord::read(StayTwin::Reserva, [&st](const QString& name) {
        for (int i = 0; i < st.columnCount(); ++i)
            if (st.columnName(i).compare(name, Qt::CaseInsensitive) == 0) return st.value(i);
        return QVariant();
    });
    st.reset();
    using enum StayField;
    StayRecord& r = in.record;
    const StayRecord mine = newRecord(row);
    for (StayField f :
         {CodPacote, TipoCalculo, DataEntrada, HoraEntrada, DataFim, HoraFim, TotalPago})
        r.set(f, mine.value(f));
    // The reservation's own lines (not the copies a stay took over).
    const auto sum = [&c, &row](const QString& table, const QString& kind) {
        return fmt::roundTo(c.scalar(QStringLiteral("SELECT TOTAL(VALOR) FROM %1 WHERE"
                                                    " CODRESERVA = ? AND COALESCE(CODENTRADA, '')"
                                                    " = '' AND %2")
                                         .arg(table, kind),
                                     {row.reservation})
                                .toDouble(),
                            4);
    };
    const QString acreDesc = QStringLiteral("ACREDESC"), pagPend = QStringLiteral("PAGPEND");
    r.set(DescAcrescGeral, fmt::roundTo(sum(acreDesc, QStringLiteral("TIPO = 1")) -
                                            sum(acreDesc, QStringLiteral("TIPO = 0")),
                                        4));
    r.set(PagPend, sum(pagPend, QStringLiteral("COALESCE(PAGO, 0) <> 1")));
    r.set(PagAdiant, sum(pagPend, QStringLiteral("PAGO = 1")));
    in.package = pkg;
    in.now = now;
    in.changed = CodPacote;
    return computeStayTotals(in);
}

Outcome reserve(db::Connection& c, Row& row, Instant now) {
    const bool update = !row.reservation.isEmpty();
    if (update)
        if (const Outcome o = mergeOwn(c, Mode::Reservation, row); !o.ok) return o;
    const Situation s = checkSituation(c, Mode::Reservation, row);
    if (!isFree(s)) return Outcome::refused(situationMessage(s));
    const auto pkg = packageFor(c, row);
    if (!pkg) return Outcome::refused(noPackage());
    const std::optional<StayTotals> t =
        update ? reservationTotals(c, row, pkg, now) : newTotals(row, pkg, StayTwin::Reserva, now);
    if (!t)
        return Outcome::refused(lang(QStringLiteral(
            "Esta reserva foi utilizada ou cancelada em outra estação de trabalho.")));
    QStringList cols{QStringLiteral("RES_CODAPARTAMENTO"), QStringLiteral("RES_CODHOSPEDE"),
                     QStringLiteral("RES_CODFPAGTO")};
    QVariantList values{row.room, row.guest, row.payMethod};
    columnsOf(StayTwin::Reserva, t->record, cols, values);
    if (update) {
        updateRow(c, QStringLiteral("RESERVAS"), QStringLiteral("RES_CODRESERVA"), row.reservation,
                  cols, values);
    } else {
        const QString code =
            DMData::takeCode(c, QStringLiteral("RES_CODRESERVA"), QStringLiteral("RESERVAS"));
        cols.prepend(QStringLiteral("RES_CODRESERVA"));
        values.prepend(code);
        insertRow(c, QStringLiteral("RESERVAS"), cols, values);
        row.reservation = code;
    }
    row.total = t->record.num(StayField::TotalGeral);
    if (row.situation != Situation::ReservaCancelada) row.situation = Situation::Validado;
    settle(c, Mode::Reservation, row);
    return Outcome::done();
}

// ---- check-out

// The stay's record priced for the row, with its line totals as the record holds them: a closing
// (the end is the exit being recorded; paid is the grand total, a credit below 0 kept as the
// amount due) or, for a stay left open, its expected exit.
StayTotals priceRow(db::Connection& c, const Row& row, StayTotalsInput in, bool closing) {
    using enum StayField;
    in.twin = closing ? StayTwin::Fechamento : StayTwin::Entrada;
    StayRecord& r = in.record;
    r.set(CodPacote, row.package.isNull() ? r.value(CodPacote)
                                          : std::optional<double>(row.package.toDouble()));
    r.set(TipoCalculo, row.type);
    r.set(DataEntrada, double(row.entry.day));
    r.set(HoraEntrada, double(row.entry.ms));
    r.set(DataFim, double(row.exit.day));
    r.set(HoraFim, double(row.exit.ms));
    if (!closing) r.set(TotalPago, row.advance);
    in.package = ledger::packageOf(c, row.room, r.variant(CodPacote)).second;
    in.dailyRateTyped = false;
    in.changed = CodPacote;
    StayTotals t = computeStayTotals(in);
    if (closing) {
        const double grand = t.record.num(TotalGeral);
        const double paid = std::max(0.0, grand);
        t.record.set(TotalPago, paid);
        t.record.set(Pendencias, grand - paid);
    }
    return t;
}

// The stay as stored now with its lines summed now; none for a stay that does not exist.
std::optional<StayTotalsInput> stayNow(db::Connection& c, const QString& stay, Instant now) {
    auto in = ledger::readStay(c, stay, now);
    if (in) ledger::setLineTotals(in->record, ledger::lineTotals(c, stay));
    return in;
}

std::optional<StayTotals> priced(db::Connection& c, const Row& row, bool closing, Instant now) {
    const auto in = stayNow(c, row.stay, now);
    if (!in) return std::nullopt;
    return priceRow(c, row, *in, closing);
}

// The columns a closing writes, and their values as the stay holds them now (none when gone).
QStringList closingColumns() {
    QStringList cols;
    QVariantList values;
    columnsOf(StayTwin::Fechamento, StayRecord{}, cols, values);
    return cols;
}

QVariantList storedValues(db::Connection& c, const QString& stay, const QStringList& columns) {
    db::Statement st(c, QStringLiteral("SELECT %1 FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = ?")
                            .arg(columns.join(QStringLiteral(", "))));
    st.bind(1, stay);
    QVariantList out;
    if (st.step())
        for (int i = 0; i < columns.size(); ++i) out << st.value(i);
    return out;
}

Outcome checkOut(db::Connection& c, Row& row, Instant now) {
    const ledger::StayState state = ledger::stayState(c, row.stay);
    const bool wasClosed = row.situation == Situation::CheckoutConcluido;
    // A closing closes a stay still open in its room; a closed row is closed again only while
    // its stay stays closed.
    if (wasClosed ? state != ledger::StayState::Closed
                  : state != ledger::StayState::Open ||
                        ledger::stayState(c, row.stay, row.room) != ledger::StayState::Open)
        return Outcome::refused(DMFrontDesk::stayChangedMessage(
            state == ledger::StayState::Open ? ledger::StayState::Elsewhere : state));
    // A closing made elsewhere is not this row's to close again.
    if (wasClosed && !row.closed)
        return Outcome::refused(DMFrontDesk::stayChangedMessage(ledger::StayState::Closed));
    if (const Outcome o = mergeOwn(c, Mode::CheckOut, row); !o.ok) return o;
    const auto in = stayNow(c, row.stay, now);
    if (!in) return Outcome::refused(DMFrontDesk::stayChangedMessage(ledger::StayState::Gone));
    const StayTotals t = priceRow(c, row, *in, true);
    // The same closing over the stay as the row read it: a grand total that moved since (a line
    // another desk added, the persons changed) stops the closing with the new total.
    if (row.stayRead) {
        StayTotalsInput read = *in;
        read.record = *row.stayRead;
        const double was = priceRow(c, row, read, true).record.num(StayField::TotalGeral);
        const double total = t.record.num(StayField::TotalGeral);
        if (!fmt::sameCents(was, total)) {
            row.stayRead = in->record;
            row.total = total;
            Outcome o = Outcome::refused(
                lang(QStringLiteral("Outra estação lançou valores nesta hospedagem; o total geral "
                                    "passou a ser ")) +
                fmt::formatCurrency(total) +
                lang(QStringLiteral(". Confira o fechamento e grave novamente.")));
            o.reread = true;
            return o;
        }
    }
    // Closed again: only while the stay holds what this row's closing left.
    const QStringList columns = closingColumns();
    const QVariantList before = storedValues(c, row.stay, columns);
    if (wasClosed && (row.closed->columns != columns || row.closed->after != before))
        return Outcome::refused(closingChanged());
    QStringList cols;
    QVariantList values;
    columnsOf(StayTwin::Fechamento, t.record, cols, values);
    updateRow(c, QStringLiteral("ENTRAHOSPEDE"), QStringLiteral("ENT_CODENTRADA"), row.stay, cols,
              values);
    if (!wasClosed && !rooms::freeRoom(c, row.room, row.stay))
        return Outcome::refused(DMFrontDesk::stayChangedMessage(ledger::StayState::Elsewhere));
    if (!wasClosed) row.closed = Row::Closed{columns, before, {}};
    row.closed->after = storedValues(c, row.stay, columns);
    row.stayRead = in->record;
    row.total = t.record.num(StayField::SubTotal);
    row.situation = Situation::CheckoutConcluido;
    settle(c, Mode::CheckOut, row);
    return Outcome::done();
}

// "&Gravar" on a check-out row whose stay is still open: its expected exit and figures.
Outcome editOpenStay(db::Connection& c, Row& row, Instant now) {
    const ledger::StayState state = ledger::stayState(c, row.stay);
    if (state != ledger::StayState::Open)
        return Outcome::refused(DMFrontDesk::stayChangedMessage(state));
    if (const Outcome o = mergeOwn(c, Mode::CheckOut, row); !o.ok) return o;
    auto t = priced(c, row, false, now);
    if (!t) return Outcome::refused(DMFrontDesk::stayChangedMessage(ledger::StayState::Gone));
    QStringList cols{QStringLiteral("ENT_CODHOSPEDE"), QStringLiteral("ENT_CODFPAGTO")};
    QVariantList values{row.guest, row.payMethod};
    columnsOf(StayTwin::Entrada, t->record, cols, values);
    updateRow(c, QStringLiteral("ENTRAHOSPEDE"), QStringLiteral("ENT_CODENTRADA"), row.stay, cols,
              values);
    row.total = t->record.num(StayField::SubTotal);
    settle(c, Mode::CheckOut, row);
    return Outcome::done();
}

// The row's stay reopened: put back as it was before the row's closing, or, for a closing made
// elsewhere, its exit as its expected exit and its figures from its lines, the amount paid kept.
Outcome reopen(db::Connection& c, Row& row, Instant now) {
    if (row.closed) {
        if (storedValues(c, row.stay, row.closed->columns) != row.closed->after)
            return Outcome::refused(closingChanged());
        updateRow(c, QStringLiteral("ENTRAHOSPEDE"), QStringLiteral("ENT_CODENTRADA"), row.stay,
                  row.closed->columns, row.closed->before);
    } else {
        c.exec(QStringLiteral("UPDATE ENTRAHOSPEDE SET ENT_PREVISAO = ENT_DATASAIDA,"
                              " ENT_HORAPREVISAO = ENT_HORASAIDA, ENT_DATASAIDA = NULL,"
                              " ENT_HORASAIDA = NULL WHERE ENT_CODENTRADA = ?"),
               {row.stay});
        ledger::storeStayTotals(c, row.stay, now);
    }
    return Outcome::done();
}

}  // namespace

QString advanceRefusal(double advance) {
    if (std::isfinite(advance) && qv::money::cents(advance) >= 0 &&
        qv::money::cents(advance) <= qv::money::cents(db::kMoneyLimit))
        return {};
    const QString format = QStringLiteral("#,##0.00");
    db::DbError e(db::ErrorKind::OutOfRange,
                  QStringLiteral("'Adiantamento': %1 is outside its range").arg(advance));
    e.withLabel(QStringLiteral("Adiantamento"))
        .withLimits(fmt::formatFloat(format, 0), fmt::formatFloat(format, db::kMoneyLimit));
    return errorMessageFor(e);
}

QString situationText(Situation s) {
    const int i = int(s);
    return i >= 0 && i < kSituations ? QString::fromUtf8(kSituationTexts[i]) : QString();
}

Situation situationOf(const QString& untranslated) {
    for (int i = 0; i < kSituations; ++i)
        if (untranslated == QString::fromUtf8(kSituationTexts[i])) return Situation(i);
    return Situation::None;
}

QString calcTypeName(int type) {
    return type >= 0 && type < 4 ? QString::fromUtf8(kCalcTypes[type]) : QString();
}

bool isSaved(Mode mode, const Row& row) {
    return mode == Mode::Reservation ? !row.reservation.isEmpty() : !row.stay.isEmpty();
}

Situation checkSituation(db::Connection& c, Mode mode, const Row& row, QString* reservationFound) {
    switch (mode) {
        case Mode::CheckIn: {
            // A saved row's own stay and reservation never count against it.
            const QString ownStay = row.stay;
            const QString ownRes = row.stay.isEmpty() ? QString() : row.reservation;
            const auto res =
                clash::overlappingReservations(c, row.room, row.entry, row.exit, ownRes);
            const auto stays = clash::overlappingStays(c, row.room, row.entry, row.exit,
                                                       clash::StayScope::Open, ownStay);
            if (!res.isEmpty() && stays.isEmpty()) {
                if (reservationFound) *reservationFound = res.first().code;
                return Situation::Reservado;
            }
            if (!stays.isEmpty()) return Situation::Ocupado;
            db::Statement st(c, QStringLiteral("SELECT APA_MANUTENCAO, APA_SITUACAO,"
                                               " APA_CODENTRADA FROM APARTAMENTO"
                                               " WHERE APA_CODAPARTAMENTO = ?"));
            st.bind(1, row.room);
            if (!st.step()) return Situation::Ocupado;  // no such room
            const QString holder = st.value(2).toString().trimmed();
            const bool occupied = st.value(1).toString().trimmed() == rooms::kOcupado;
            if ((occupied || !holder.isEmpty()) && holder != ownStay) return Situation::Ocupado;
            return st.value(0).toInt() == 1 ? Situation::DisponivelManutencao
                                            : Situation::Disponivel;
        }
        case Mode::Reservation: {
            const QString ownRes = row.reservation;
            const auto stays = clash::clashingOpenStays(
                clash::openStaysForReservation(c, row.room, row.exit.day, row.stay), row.entry);
            if (!stays.isEmpty()) return Situation::Ocupado;
            const auto res = clash::clashingExact(
                clash::reservationsForReservation(c, row.room, ownRes, row.entry.day, row.exit.day),
                row.entry, row.exit);
            return res.isEmpty() ? Situation::Disponivel : Situation::Reservado;
        }
        case Mode::CheckOut: {
            const ledger::StayState s = ledger::stayState(c, row.stay);
            return s == ledger::StayState::Closed ? Situation::CheckoutConcluido
                                                  : Situation::Ocupado;
        }
    }
    return Situation::None;
}

Outcome saveRow(db::Connection& c, Mode mode, Row& row, Instant now, bool update) {
    if (const QString refusal = advanceRefusal(row.advance); !refusal.isEmpty())
        return Outcome::refused(refusal);
    switch (mode) {
        case Mode::CheckIn:
            return checkIn(c, row, now);
        case Mode::Reservation:
            return reserve(c, row, now);
        case Mode::CheckOut:
            if (update && row.situation != Situation::CheckoutConcluido)
                return editOpenStay(c, row, now);
            return checkOut(c, row, now);
    }
    return Outcome::refused({});
}

Outcome validateRow(db::Connection& c, Mode mode, Row& row, Instant now, bool& saved) {
    saved = false;
    QString found;
    const Situation s = checkSituation(c, mode, row, &found);
    bool save = false;
    if (mode == Mode::CheckOut) {
        save = s == Situation::Ocupado;
    } else if (s == Situation::Reservado && mode == Mode::CheckIn) {
        if (row.reservation.isEmpty()) row.reservation = found;
        save = c.scalar(QStringLiteral("SELECT RES_CODHOSPEDE FROM RESERVAS"
                                       " WHERE RES_CODRESERVA = ?"),
                        {row.reservation})
                   .toString()
                   .trimmed() == row.guest;
    } else {
        save = s != Situation::Ocupado && s != Situation::Reservado;
    }
    if (!save) {
        row.situation = s;
        return Outcome::done();
    }
    const Outcome o = saveRow(c, mode, row, now);
    saved = o.ok;
    return o;
}

Outcome undoRow(db::Connection& c, Mode mode, Row& row, const QString& guestName,
                const QString& roomName, Instant now) {
    switch (mode) {
        case Mode::CheckIn: {
            const ledger::StayState state = ledger::stayState(c, row.stay);
            if (state == ledger::StayState::Gone) {
                row.stay.clear();
                return Outcome::done();
            }
            if (state != ledger::StayState::Open)
                return Outcome::refused(DMFrontDesk::stayChangedMessage(state));
            if (const Outcome o = unchangedSinceRead(c, mode, row); !o.ok) return o;
            qv::part<DMFrontDesk>().cancelStay(row.stay);
            if (!row.reservation.isEmpty()) rooms::releaseReservation(c, row.reservation);
            row.stay.clear();
            return Outcome::done();
        }
        case Mode::Reservation: {
            if (row.reservation.isEmpty()) return Outcome::done();
            if (const Outcome o = unchangedSinceRead(c, mode, row); !o.ok) return o;
            qv::part<DMData>().ExcluirFechRelacSQL(QStringLiteral("RESERVAS"),
                                                   QStringLiteral("RES_CODRESERVA"), false,
                                                   row.reservation);
            c.exec(QStringLiteral("DELETE FROM RESERVAS WHERE RES_CODRESERVA = ?"),
                   {row.reservation});
            row.reservation.clear();
            return Outcome::done();
        }
        case Mode::CheckOut: {
            const ledger::StayState state = ledger::stayState(c, row.stay);
            if (state == ledger::StayState::Gone)
                return Outcome::refused(DMFrontDesk::stayChangedMessage(state));
            if (state != ledger::StayState::Closed) return Outcome::done();  // open already
            const QString occupied =
                lang(QStringLiteral("Não é possível desfazer o checkout de ")) + QLatin1Char('\'') +
                guestName + QLatin1Char('\'') + lang(QStringLiteral(", pois o apartamento ")) +
                QLatin1Char('\'') + roomName + QLatin1Char('\'') +
                lang(QStringLiteral(" está ocupado por outra hospedagem!"));
            const QString holder = rooms::stayIn(c, row.room);
            if (!holder.isEmpty() && holder != row.stay) return Outcome::refused(occupied);
            if (const Outcome o = reopen(c, row, now); !o.ok) return o;
            if (!rooms::occupy(c, row.room, row.stay)) return Outcome::refused(occupied);
            // The row shows the stay as it is again, and closes it from there.
            if (const auto in = stayNow(c, row.stay, now)) row.stayRead = in->record;
            settle(c, mode, row);
            row.closed.reset();
            row.situation = Situation::Ocupado;
            return Outcome::done();
        }
    }
    return Outcome::refused({});
}

std::optional<QVariantMap> ownAsStored(db::Connection& c, Mode mode, const Row& row) {
    return readOwn(c, mode, codeOf(mode, row));
}

std::optional<StayRecord> stayAsRead(db::Connection& c, const QString& stay, Instant now) {
    const auto in = stayNow(c, stay, now);
    if (!in) return std::nullopt;
    return in->record;
}

Outcome cancelReservation(db::Connection& c, Row& row) {
    if (row.reservation.isEmpty()) return Outcome::refused({});
    if (const Outcome o = unchangedSinceRead(c, Mode::Reservation, row); !o.ok) return o;
    c.exec(QStringLiteral("UPDATE RESERVAS SET Ativa = 0 WHERE RES_CODRESERVA = ?"),
           {row.reservation});
    row.situation = Situation::ReservaCancelada;
    settle(c, Mode::Reservation, row);
    return Outcome::done();
}

std::optional<Closing> closingOf(db::Connection& c, const Row& row, Instant now) {
    const auto t = priced(c, row, true, now);
    if (!t) return std::nullopt;
    return Closing{t->record.num(StayField::SubTotal), t->record.num(StayField::TotalGeral),
                   t->record.num(StayField::TotalPago), t->record.num(StayField::Pendencias)};
}

}  // namespace qv::frontdesk::multiroom
