// The totals of the open stay, the stay being closed and the reservation: the field handlers that
// run the engine and write back what it changed, and the typed totals kept as lines at the save.
#include <QDateTime>

#include "data/DMData.h"
#include "data/registers/DMRegisters.h"
#include "frontdesk/CompFrontDesk.h"
#include "frontdesk/DMFrontDesk.h"
#include "frontdesk/DMFrontDeskPrivate.h"
#include "frontdesk/stays/StayLedger.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/format/Format.h"
#include "platform/system/Clock.h"
#include "ui/CompUi.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"

using qv::db::Dataset;
using qv::db::Field;
using qv::ui::lang;
using namespace qv::frontdesk;
using qv::frontdesk::internal::index;
using qv::frontdesk::internal::Quiet;

namespace {

// The fields whose change runs the pass of each twin. The open stay's expected exit time is one
// of them, so that the totals follow it as it is typed.
const QStringList& triggers(StayTwin twin) {
    // bindTotals hooks the total handler to every column in a twin's list, so a change to any
    // listed column reruns that twin's pass.
    static const QStringList entrada = {
        "ENT_CODAPARTAMENTO", "ENT_CODPACOTE",    "ENT_DATAENTRADA",  "ENT_HORAENTRADA",
        "ENT_PREVISAO",       "ENT_HORAPREVISAO", "ENT_QTDPAGANTES",  "ENT_TIPOCALCULO",
        "ENT_VLREXTRA",       "ENT_TOTALBAR",     "ENT_TOTALLIGACAO", "ENT_DESCACRESCGERAL",
        "ENT_PAGPEND",        "ENT_PAGADIANT",    "ENT_TOTALPAGO"};
    // The daily rate may be typed in the closing window only.
    static const QStringList fechamento = {
        "ENT_CODPACOTE",       "ENT_DATASAIDA", "ENT_HORASAIDA", "ENT_QTDPAGANTES",
        "ENT_TIPOCALCULO",     "ENT_VLREXTRA",  "ENT_TOTALBAR",  "ENT_TOTALLIGACAO",
        "ENT_DESCACRESCGERAL", "ENT_PAGPEND",   "ENT_PAGADIANT", "ENT_TOTALPAGO",
        "ENT_VALORDIARIA"};
    static const QStringList reserva = {"RES_CODAPARTAMENTO", "RES_CODPACOTE",   "RES_DATAENTRADA",
                                        "RES_HORAENTRADA",    "RES_DATASAIDA",   "RES_HORAPREVISAO",
                                        "RES_QTDPAGANTES",    "RES_TIPOCALCULO", "RES_VLREXTRA",
                                        "RES_DESCACRESC",     "RES_PAGPEND",     "RES_PAGADIANT",
                                        "RES_ADIANTAMENTO"};
    switch (twin) {
        case StayTwin::Entrada:
            return entrada;
        case StayTwin::Fechamento:
            return fechamento;
        case StayTwin::Reserva:
            break;
    }
    return reserva;
}

// Reservation columns start with RES_, and the columns of both stay twins with ENT_: "CODPACOTE"
// becomes RES_CODPACOTE for a reservation.
QString prefixed(StayTwin twin, const char* column) {
    return (twin == StayTwin::Reserva ? QStringLiteral("RES_") : QStringLiteral("ENT_")) +
           QLatin1String(column);
}

// A linear search over every StayField, ignoring case. A column that no StayField maps to gives
// none.
std::optional<StayField> fieldOf(StayTwin twin, const QString& column) {
    for (int i = 0; i < kStayFieldCount; ++i)
        if (stayColumn(twin, StayField(i)).compare(column, Qt::CaseInsensitive) == 0)
            return StayField(i);
    return std::nullopt;
}

Instant nowInstant() {
    const QDateTime now = qv::sys::Clock::now();
    return {now.date().toJulianDay(), now.time().msecsSinceStartOfDay()};
}

// A stamp to the second, stored as DATAHORA on the lines written for typed totals.
QString nowText() {
    return qv::sys::Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A null amount counts as zero, so an empty field compares and sums as 0.00.
double amount(const QVariant& v) {
    return v.isNull() ? 0.0 : v.toDouble();
}

// The record's room category and its package: the package with its code in that category.
struct PackageRow {
    QString category;
    std::optional<StayPackage> package;
};

// A record with no room yields an empty row, with no category and no package, so recomputeTotals
// leaves the package filter as it is.
PackageRow packageRow(const Dataset& ds, StayTwin twin) {
    const Field* room = ds.findField(prefixed(twin, "CODAPARTAMENTO"));
    const Field* code = ds.findField(prefixed(twin, "CODPACOTE"));
    if (!room || room->isNull()) return {};
    // A null package code is passed on as a null variant rather than as a number.
    const auto [category, package] = qv::frontdesk::ledger::packageOf(
        qv::part<DMData>().IBD.connection(), room->asString(),
        code && !code->isNull() ? QVariant(code->asLargeInt()) : QVariant());
    return {category, package};
}

// Assigns a field the engine or a rule computed, even while a window shows it read-only.
void assign(Field& f, const QVariant& value) {
    // The read-only flag is restored on both paths. The catch puts it back before rethrowing, so a
    // rejected value does not leave the field writable.
    const bool readOnly = f.readOnly();
    f.setReadOnly(false);
    try {
        f.setValue(value);
    } catch (...) {
        f.setReadOnly(readOnly);
        throw;
    }
    f.setReadOnly(readOnly);
}

}  // namespace

// ------------------------------------------------------------------------------------------
// the passes

StayTotalsInput DeskStays::totalsInput(StayTwin twin) const {
    // Gathers what the engine needs: the twin's current field values, the room's package and the
    // clock time.
    const Dataset& ds = dataset(twin);
    StayTotalsInput in;
    in.twin = twin;
    in.record = StayRecord::read(twin, [&ds](const QString& name) {
        const Field* f = ds.findField(name);
        return f ? f->value() : QVariant();
    });
    in.package = packageRow(ds, twin).package;
    in.now = nowInstant();
    // The closing window flags the daily rate as typed only when the code saved by totalsChanged
    // matches the stay being closed, so a rate typed for another stay is not carried over.
    if (twin == StayTwin::Fechamento) {
        const Field* code = ds.findField(QStringLiteral("ENT_CODENTRADA"));
        in.dailyRateTyped = code && !code->isNull() && !d().typedRateFor.isEmpty() &&
                            code->asString() == d().typedRateFor;
    }
    return in;
}

void DeskStays::recomputeTotals(StayTwin twin, std::optional<StayField> changed) {
    Dataset& ds = dataset(twin);
    // No pass runs on a closed or non-editing dataset, or while this twin's writing count is above
    // zero.
    if (!ds.active() || !ds.isEditing() || d().writing[std::size_t(index(twin))] > 0) return;
    // The packages offered are those of the room's category.
    const PackageRow row = packageRow(ds, twin);
    // The package table is refiltered only when the category's filter differs from the current
    // one.
    if (!row.category.isEmpty()) {
        Dataset& pacotes = qv::part<DMData>().TBPacotes;
        const QString filter = DMRegisters::FiltroPacotes(row.category);
        if (filter != pacotes.filter()) pacotes.setFilter(filter);
    }
    StayTotalsInput in = totalsInput(twin);
    // The package just read is reused. changed names the field the user edited, or none for a full
    // pass.
    in.package = row.package;
    in.changed = changed;
    const StayTotals out = computeStayTotals(in);
    writeBack(twin, out);
    // Once the engine no longer treats the closing rate as typed, the remembered stay code is
    // cleared, so a later pass does not flag it as typed again.
    if (twin == StayTwin::Fechamento && !out.dailyRateTyped) d().typedRateFor.clear();
}

void DeskStays::writeBack(StayTwin twin, const StayTotals& out) {
    Dataset& ds = dataset(twin);
    const Quiet quiet(d(), twin);
    for (StayField f : out.changed) {
        const QString column = stayColumn(twin, f);
        // A field with no column in this twin has an empty name and is skipped.
        if (column.isEmpty()) continue;
        if (Field* field = ds.findField(column)) assign(*field, out.record.variant(f));
    }
}

void DeskStays::quietSet(StayTwin twin, const QString& column, const QVariant& value) {
    const Quiet quiet(d(), twin);
    assign(dataset(twin).field(column), value);
}

void DeskStays::totalsChanged(StayTwin twin, Field& sender) {
    if (d().writing[std::size_t(index(twin))] > 0) return;
    Dataset& ds = dataset(twin);
    if (!ds.isEditing()) return;
    // Typing the daily rate in the closing window records the stay it was typed for, which
    // totalsInput then compares against.
    if (twin == StayTwin::Fechamento &&
        sender.fieldName().compare(QLatin1String("ENT_VALORDIARIA"), Qt::CaseInsensitive) == 0) {
        const QString code = ds.field(QStringLiteral("ENT_CODENTRADA")).asString();
        d().typedRateFor = code;
    }
    // changed is none when the sender's column is not a StayField.
    recomputeTotals(twin, fieldOf(twin, sender.fieldName()));
}

void DeskStays::TBEntrENT_TOTALGERALChange(Field& Sender) {
    totalsChanged(StayTwin::Entrada, Sender);
}

void DeskStays::TBFechEntrENT_TOTALGERALChange(Field& Sender) {
    totalsChanged(StayTwin::Fechamento, Sender);
}

void DeskStays::TBResRES_TOTALGERALChange(Field& Sender) {
    totalsChanged(StayTwin::Reserva, Sender);
}

void DeskStays::EntrProcessaDados() {
    recomputeTotals(StayTwin::Entrada);
}

void DeskStays::ResProcessaDados() {
    recomputeTotals(StayTwin::Reserva);
}

// ------------------------------------------------------------------------------------------
// the amount due

void DeskStays::dueValidate(StayTwin twin, const QVariant& value) {
    // Only edits the user makes are checked. Values set while this twin is being written, or
    // outside an edit, pass through.
    if (d().writing[std::size_t(index(twin))] > 0 || !dataset(twin).isEditing()) return;
    // Runs a full pass on the current values only to learn the accepted range; nothing is written
    // back.
    const DueRange range = computeStayTotals(totalsInput(twin)).due;
    if (range.accepts(amount(value))) return;
    const CompUi& ui = qv::part<CompUi>();
    // Named as the record windows label the field.
    const auto* table = qobject_cast<const qv::db::Table*>(&dataset(twin));
    const QString label = table ? qv::part<DMData>().RotuloCampo(
                                      table->tableName(), stayColumn(twin, StayField::Pendencias))
                                : QString();
    const QString limits = ui.FormataMoeda(range.min) + lang(QStringLiteral(" e ")) +
                           ui.FormataMoeda(range.max) + QStringLiteral(".");
    MessageDlgTraduz(label.isEmpty()
                         ? lang(QStringLiteral("O valor devido deve estar entre ")) + limits
                         : lang(QStringLiteral("O valor do campo ")) + QLatin1Char('"') +
                               lang(label) + QLatin1Char('"') +
                               lang(QStringLiteral(" deve estar entre ")) + limits,
                     mtInformation, mbOKOnly);
    qv::db::abort();  // the field keeps its value
}

void DeskStays::dueChanged(StayTwin twin, Field& sender) {
    if (d().writing[std::size_t(index(twin))] > 0 || !dataset(twin).isEditing()) return;
    // The amount the user typed is applied to a fresh input, and the totals are written back only
    // when applyDue returns a result.
    const std::optional<StayTotals> out = applyDue(totalsInput(twin), amount(sender.value()));
    if (out) writeBack(twin, *out);
}

void DeskStays::TBEntrENT_PENDENCIASChange(Field& Sender) {
    dueChanged(StayTwin::Entrada, Sender);
}

void DeskStays::TBFechEntrENT_PENDENCIASChange(Field& Sender) {
    dueChanged(StayTwin::Fechamento, Sender);
}

void DeskStays::TBResRES_PENDENCIASChange(Field& Sender) {
    dueChanged(StayTwin::Reserva, Sender);
}

// ------------------------------------------------------------------------------------------
// typed totals

void DeskStays::syncTypedTotals(StayTwin twin, const QString& code) {
    // At a save, reconciles the surcharge-and-discount, pending and advance fields with their
    // lines. A typed total becomes a single line; otherwise the lines overwrite the field.
    Dataset& ds = dataset(twin);
    qv::db::Connection& c = qv::part<DMData>().IBD.connection();
    const bool reserva = twin == StayTwin::Reserva;
    const QString link = reserva ? QStringLiteral("CODRESERVA") : QStringLiteral("CODENTRADA");
    // A reservation's own lines: the copies a stay took over carry a stay code too.
    const QString own = reserva ? QStringLiteral(" AND COALESCE(CODENTRADA, '') = ''") : QString();
    for (const LineKind kind :
         {LineKind::DescAcres, LineKind::Pendencias, LineKind::Adiantamento}) {
        const AmountEditDef* edit = amountEdit(twin, kind);
        // edit is used without a null check, so each twin needs an amount edit for all three
        // kinds.
        Field& f = ds.field(stayColumn(twin, edit->field));
        const double v = amount(f.value());
        // A total counts as typed only when its edit is open and the value differs at the cent
        // from the value it was loaded with.
        const bool typed = !qv::part<CompFrontDesk>().EditValorReadOnly(edit->number) &&
                           !qv::fmt::sameCents(v, amount(f.oldValue()));
        QString table, key, only;
        if (kind == LineKind::DescAcres) {
            table = QStringLiteral("ACREDESC");
            key = QStringLiteral("CODACREDESC");
        } else {
            table = QStringLiteral("PAGPEND");
            key = QStringLiteral("CODPAGPEND");
            only = QStringLiteral(" AND ") +
                   (kind == LineKind::Adiantamento ? kAdvanceFilter : kPendingFilter);
        }
        // For a stay's advances this gives " WHERE CODENTRADA = ? AND " followed by the advance
        // filter.
        const QString where = QStringLiteral(" WHERE %1 = ?").arg(link) + own + only;
        QVariantList ids;
        {
            qv::db::Statement st(c, QStringLiteral("SELECT %1 FROM %2").arg(key, table) + where,
                                 qv::db::Statement::Reuse::Yes);
            st.bind(1, code);
            while (st.step()) ids << st.value(0);
        }
        // A total that was not typed, or one backed by several lines, is rebuilt from the lines,
        // because a typed value is written to one line only.
        if (!typed || ids.size() > 1) {
            // The lines decide.
            const LineSum sum = lineSum(twin, code, kind);
            const double lines =
                kind == LineKind::DescAcres ? acreDescSum(twin, code).net() : sum.total;
            // Writes only when the values differ at the cent or the field is null, and does so
            // through quietSet.
            if (!qv::fmt::sameCents(lines, v) || f.isNull()) quietSet(twin, f.fieldName(), lines);
            continue;
        }
        // A typed zero deletes the existing line instead of storing a line of zero.
        if (qv::fmt::sameCents(v, 0)) {
            if (!ids.isEmpty())
                c.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, key),
                       {ids.first()});
            continue;
        }
        // The line holds the typed total at the cent, as every line is stored.
        const double line = qv::fmt::roundCents(v);
        if (kind == LineKind::DescAcres) {
            // A surcharge is a positive total, a discount a negative one; the line keeps the size.
            const QVariantList values{std::abs(line), v >= 0 ? 1 : 0, nowText()};
            if (ids.isEmpty())
                c.exec(QStringLiteral("INSERT INTO ACREDESC (VALOR, TIPO, DATAHORA, %1)"
                                      " VALUES (?, ?, ?, ?)")
                           .arg(link),
                       values + QVariantList{code});
            else
                c.exec(QStringLiteral("UPDATE ACREDESC SET VALOR = ?, TIPO = ?, DATAHORA = ?"
                                      " WHERE CODACREDESC = ?"),
                       values + QVariantList{ids.first()});
        } else {
            // PAGO marks an advance (1) or a pending item (0). An update rewrites only VALOR and
            // DATAHORA, so the line keeps its PAGO and its link.
            const int pago = kind == LineKind::Adiantamento ? 1 : 0;
            if (ids.isEmpty())
                c.exec(QStringLiteral("INSERT INTO PAGPEND (VALOR, PAGO, DATAHORA, %1)"
                                      " VALUES (?, ?, ?, ?)")
                           .arg(link),
                       {line, pago, nowText(), code});
            else
                c.exec(QStringLiteral(
                           "UPDATE PAGPEND SET VALOR = ?, DATAHORA = ? WHERE CODPAGPEND = ?"),
                       {line, nowText(), ids.first()});
        }
    }
}

// ------------------------------------------------------------------------------------------
// binding

void DeskStays::bindTotals() {
    using Handler = void (DeskStays::*)(Field&);
    // By twin, in the order of StayTwin.
    const Handler totals[] = {&DeskStays::TBEntrENT_TOTALGERALChange,
                              &DeskStays::TBFechEntrENT_TOTALGERALChange,
                              &DeskStays::TBResRES_TOTALGERALChange};
    const Handler dues[] = {&DeskStays::TBEntrENT_PENDENCIASChange,
                            &DeskStays::TBFechEntrENT_PENDENCIASChange,
                            &DeskStays::TBResRES_PENDENCIASChange};
    for (const StayTwin twin : {StayTwin::Entrada, StayTwin::Fechamento, StayTwin::Reserva}) {
        Dataset& ds = dataset(twin);
        const Handler total = totals[index(twin)], due = dues[index(twin)];
        for (const QString& column : triggers(twin))
            ds.defineField(column).onChange = [this, total](Field& f) { (this->*total)(f); };
        // The due column gets two hooks: a validate hook that can reject an amount outside the
        // range, and a change hook that applies the amount through dueChanged.
        Field& pendencias = ds.defineField(stayColumn(twin, StayField::Pendencias));
        pendencias.onValidate = [this, twin](Field&, const QVariant& v) { dueValidate(twin, v); };
        pendencias.onChange = [this, due](Field& f) { (this->*due)(f); };
    }
}
