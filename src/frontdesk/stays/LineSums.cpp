// The sums of a record's lines (consumption, calls, surcharges and discounts, pending items,
// advances), the totals written from them and the amount edits they drive.
#include <QApplication>
#include <QLineEdit>
#include <QPalette>

#include "data/DMData.h"
#include "frontdesk/CompFrontDesk.h"
#include "frontdesk/DMFrontDesk.h"
#include "frontdesk/DMFrontDeskPrivate.h"
#include "frontdesk/stays/StayLedger.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/format/Format.h"

using qv::db::Dataset;
using qv::db::Field;
using namespace qv::frontdesk;

namespace {

// Reduces a ledger sum to its total and its line count.
DeskStays::LineSum asSum(const ledger::LineSum& s) {
    return {s.total(), s.count};
}

// The lines of the record of a twin, through the one reader of a record's lines.
ledger::LineSums sums(StayTwin twin, const QString& code, unsigned kinds) {
    // Each call queries the database again for the requested kinds only. A reservation's lines are
    // owned by the reservation; the lines of both stay twins are owned by the stay.
    return ledger::sumLines(
        qv::part<DMData>().IBD.connection(),
        twin == StayTwin::Reserva ? ledger::LineOwner::Reservation : ledger::LineOwner::Stay, code,
        kinds);
}

// CalcEditMod parses these context words back into a twin, so the two must stay in step.
QString contextOf(StayTwin twin) {
    switch (twin) {
        case StayTwin::Entrada:
            return QStringLiteral("entrada");
        case StayTwin::Fechamento:
            return QStringLiteral("fechamento");
        case StayTwin::Reserva:
            break;
    }
    return QStringLiteral("reserva");
}

}  // namespace

double DeskStays::AcreDescSum::net() const {
    // Surcharges minus discounts, rounded to cents: surcharges of 30.00 and discounts of 12.50
    // give a net of 17.50.
    return qv::fmt::roundCents(acre.total - desc.total);
}

// Picks the ledger sum for a line kind. For surcharges and discounts the total is the net and the
// count adds both kinds, so one surcharge plus one discount counts as two lines.
DeskStays::LineSum DeskStays::lineSum(StayTwin twin, const QString& code, LineKind kind) const {
    switch (kind) {
        case LineKind::Consumo:
            return asSum(sums(twin, code, ledger::kBarLines).bar);
        case LineKind::Ligacoes:
            return asSum(sums(twin, code, ledger::kCallLines).calls);
        case LineKind::DescAcres: {
            const AcreDescSum s = acreDescSum(twin, code);
            return {s.net(), s.acre.count + s.desc.count};
        }
        case LineKind::Pendencias:
            return asSum(sums(twin, code, ledger::kPagPendLines).pending);
        case LineKind::Adiantamento:
            break;
    }
    return asSum(sums(twin, code, ledger::kPagPendLines).advances);
}

DeskStays::AcreDescSum DeskStays::acreDescSum(StayTwin twin, const QString& code) const {
    const ledger::LineSums s = sums(twin, code, ledger::kAcreDescLines);
    return {asSum(s.acre), asSum(s.desc)};
}

std::optional<DeskStays::LineSum> DeskStays::CalcBar() {
    const auto twin = twinOfContext();
    // Bar consumption and calls belong only to stays, so a reservation context yields nothing, as
    // a missing context does.
    if (!twin || *twin == StayTwin::Reserva) return std::nullopt;
    return lineSum(*twin, linkCode(*twin), LineKind::Consumo);
}

std::optional<DeskStays::LineSum> DeskStays::CalcLig() {
    const auto twin = twinOfContext();
    if (!twin || *twin == StayTwin::Reserva) return std::nullopt;
    return lineSum(*twin, linkCode(*twin), LineKind::Ligacoes);
}

std::optional<DeskStays::AcreDescSum> DeskStays::CalcAcreDesc() {
    const auto twin = twinOfContext();
    // Surcharges, discounts, pending items and advances exist for reservations too, so only a
    // missing context yields nothing.
    if (!twin) return std::nullopt;
    return acreDescSum(*twin, linkCode(*twin));
}

std::optional<DeskStays::LineSum> DeskStays::CalcPagPend() {
    const auto twin = twinOfContext();
    if (!twin) return std::nullopt;
    return lineSum(*twin, linkCode(*twin), LineKind::Pendencias);
}

std::optional<DeskStays::LineSum> DeskStays::CalcPagAdiant() {
    const auto twin = twinOfContext();
    if (!twin) return std::nullopt;
    return lineSum(*twin, linkCode(*twin), LineKind::Adiantamento);
}

// ------------------------------------------------------------------------------------------
// the totals written from the lines

void DeskStays::writeTotal(StayTwin twin, StayField field, double value, bool evenWhenEqual) {
    Dataset& ds = dataset(twin);
    // Nothing is written to a closed dataset, or to an empty one that is not being edited.
    if (!ds.active() || (ds.isEmpty() && !ds.isEditing())) return;
    Field& f = ds.field(stayColumn(twin, field));
    // Unless forced, a non-null field that already matches to four decimals is left alone, so the
    // record is not put into edit. A null field is always written.
    if (!evenWhenEqual && !f.isNull() && qv::fmt::roundTo(f.asFloat(), 4) == value) return;
    if (!ds.isEditing()) ds.edit();
    f.setAsFloat(value);  // the totals follow
}

void DeskStays::CalcBarProcess() {
    // Runs only when the check context is the open stay; in any other context the bar total is
    // left as it is.
    if (RetornaTipoCheck() != QLatin1String("entrada")) return;
    writeTotal(StayTwin::Entrada, StayField::TotalBar,
               lineSum(StayTwin::Entrada, linkCode(StayTwin::Entrada), LineKind::Consumo).total);
}

void DeskStays::CalcLigProcess() {
    if (RetornaTipoCheck() != QLatin1String("entrada")) return;
    writeTotal(StayTwin::Entrada, StayField::TotalLigacao,
               lineSum(StayTwin::Entrada, linkCode(StayTwin::Entrada), LineKind::Ligacoes).total);
}

// Recounts one kind of line for the current twin and sets the read-only state of the matching
// amount edit from the line count. It then writes the total into the field that edit shows.
void DeskStays::totalFromLines(LineKind kind) {
    const auto twin = twinOfContext();
    if (!twin) return;
    const QString code = linkCode(*twin);
    const AmountEditDef* edit = amountEdit(*twin, kind);
    // A twin with no amount edit for this kind has no field to write, so nothing happens.
    if (!edit) return;
    double total = 0;
    if (kind == LineKind::DescAcres) {
        const AcreDescSum s = acreDescSum(*twin, code);
        CalcEditMod(QStringLiteral("CalcAcreDesc"), contextOf(*twin), s.acre.count, s.desc.count);
        total = s.net();
    } else {
        const LineSum s = lineSum(*twin, code, kind);
        // The Process methods route only the three edit kinds through here; every kind other than
        // Pendencias is reported as CalcPagAdiant.
        CalcEditMod(kind == LineKind::Pendencias ? QStringLiteral("CalcPagPend")
                                                 : QStringLiteral("CalcPagAdiant"),
                    contextOf(*twin), s.count);
        total = s.total;
    }
    writeTotal(*twin, edit->field, total);
}

void DeskStays::CalcAcreDescProcess() {
    totalFromLines(LineKind::DescAcres);
}

void DeskStays::CalcPagPendProcess() {
    totalFromLines(LineKind::Pendencias);
}

void DeskStays::CalcPagAdiantProcess() {
    totalFromLines(LineKind::Adiantamento);
}

// ------------------------------------------------------------------------------------------
// the amount edits

void DeskStays::CalcEdit() {
    // Refreshes every line-derived total of the current twin and each amount edit's read-only
    // state. Then, for a stay only, it recomputes the totals when the stored amount due no longer
    // matches.
    const auto twin = twinOfContext();
    if (!twin) return;
    const QString ctx = contextOf(*twin);
    const QString code = linkCode(*twin);
    if (*twin != StayTwin::Reserva) {
        writeTotal(*twin, StayField::TotalBar, lineSum(*twin, code, LineKind::Consumo).total);
        writeTotal(*twin, StayField::TotalLigacao, lineSum(*twin, code, LineKind::Ligacoes).total);
    }
    const AcreDescSum ad = acreDescSum(*twin, code);
    writeTotal(*twin, StayField::DescAcrescGeral, ad.net());
    CalcEditMod(QStringLiteral("CalcAcreDesc"), ctx, ad.acre.count, ad.desc.count);
    const LineSum pend = lineSum(*twin, code, LineKind::Pendencias);
    writeTotal(*twin, StayField::PagPend, pend.total);
    CalcEditMod(QStringLiteral("CalcPagPend"), ctx, pend.count);
    const LineSum adiant = lineSum(*twin, code, LineKind::Adiantamento);
    writeTotal(*twin, StayField::PagAdiant, adiant.total);
    CalcEditMod(QStringLiteral("CalcPagAdiant"), ctx, adiant.count);

    // The balance of a stay: the amount due is the total less what was paid.
    if (*twin == StayTwin::Reserva) return;
    Dataset& ds = dataset(*twin);
    if (!ds.active() || (ds.isEmpty() && !ds.isEditing())) return;
    const StayRecord now = StayRecord::read(*twin, [&ds](const QString& name) {
        const Field* f = ds.findField(name);
        return f ? f->value() : QVariant();
    });
    // The amount due is the grand total less what was paid: a total of 500.00 with 200.00 paid
    // gives 300.00.
    const double due = now.num(StayField::TotalGeral) - now.num(StayField::TotalPago);
    // When the stored due is set and already equals that difference to the cent, the record is
    // left untouched. A null due always leads to the recompute.
    if (now.value(StayField::Pendencias) && qv::fmt::sameCents(now.num(StayField::Pendencias), due))
        return;
    if (!ds.isEditing()) ds.edit();
    // recomputeTotals returns at once unless the dataset is editing, so the edit has to be started
    // first.
    recomputeTotals(*twin);
}

// Maps a context word and a module name to an amount edit, and locks that edit when more than one
// line stands behind its total. syncTypedTotals keeps a typed total only when at most one line
// backs it.
void DeskStays::CalcEditMod(const QString& module, const QString& ctx, qint64 a, qint64 c) {
    StayTwin twin = StayTwin::Reserva;
    // An unknown context word, like an unknown module name below, changes nothing.
    if (ctx == QLatin1String("entrada"))
        twin = StayTwin::Entrada;
    else if (ctx == QLatin1String("fechamento"))
        twin = StayTwin::Fechamento;
    else if (ctx != QLatin1String("reserva"))
        return;
    LineKind kind = LineKind::DescAcres;
    // For surcharges and discounts both counts add up: one surcharge and one discount give 1 + 1 =
    // 2, which locks the edit.
    bool readOnly = a + c > 1;
    if (module == QLatin1String("CalcPagPend")) {
        kind = LineKind::Pendencias;
        // Only a counts here: two pending lines lock the edit, one leaves it open.
        readOnly = a > 1;
    } else if (module == QLatin1String("CalcPagAdiant")) {
        kind = LineKind::Adiantamento;
        readOnly = a > 1;
    } else if (module != QLatin1String("CalcAcreDesc")) {
        return;
    }
    if (const AmountEditDef* edit = amountEdit(twin, kind))
        qv::part<CompFrontDesk>().SetEditValorReadOnly(edit->number, readOnly);
}

void DeskStays::EditValorFontColor(QWidget* edit) {
    auto* line = qobject_cast<QLineEdit*>(edit);
    if (!line) return;
    QPalette p = line->palette();
    // A read-only edit shows fixed grey text; an editable one takes the application's normal
    // window text colour.
    const QColor colour = line->isReadOnly() ? QColor(83, 83, 83)
                                             : QApplication::palette().color(QPalette::WindowText);
    p.setColor(QPalette::Text, colour);
    p.setColor(QPalette::WindowText, colour);
    line->setPalette(p);
}

QString qv::frontdesk::kindText(LineKind kind) {
    switch (kind) {
        case LineKind::Consumo:
            return QStringLiteral("Consumo");
        case LineKind::Ligacoes:
            return QStringLiteral("Ligações");
        case LineKind::DescAcres:
            return QStringLiteral("DescAcres");
        case LineKind::Pendencias:
            return QStringLiteral("Pendencias");
        case LineKind::Adiantamento:
            break;
    }
    return QStringLiteral("Adiantamento");
}
