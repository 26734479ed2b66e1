// The data side of check-in and check-out: a reservation taken over by a new stay, the closing's
// save and the totals of an abandoned closing stored into the open stay.
#include "data/DMData.h"
#include "data/StayColumns.h"
#include "data/network/DMNetwork.h"
#include "data/registers/DMRegisters.h"
#include "data/registers/RegisterRules.h"
#include "frontdesk/DMFrontDesk.h"
#include "frontdesk/DMFrontDeskPrivate.h"
#include "frontdesk/stays/RoomState.h"
#include "frontdesk/stays/StayLedger.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/format/Format.h"
#include "platform/system/Clock.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"

using qv::db::Dataset;
using qv::ui::lang;
using namespace qv::frontdesk;
using qv::frontdesk::internal::dm;
using qv::frontdesk::internal::Quiet;
using qv::frontdesk::internal::text;
using qv::frontdesk::internal::told;

DMFrontDesk& DeskCheckInOut::desk() {
    return static_cast<DMFrontDesk&>(*this);
}

const DMFrontDesk& DeskCheckInOut::desk() const {
    return static_cast<const DMFrontDesk&>(*this);
}

void DeskCheckInOut::takeOverReservation(const QString& reserva) {
    Dataset& e = dm().TBEntr;
    if (!e.active() || e.state() != qv::db::DataSetState::Insert || reserva.isEmpty()) return;
    const QString key = desk().linkCode(StayTwin::Entrada);
    if (key.isEmpty()) return;
    qv::db::Connection& c = dm().IBD.connection();

    // The stay's columns marked taken over, from the reservation's of the same figure.
    QList<const qv::stays::StayColumn*> taken;
    QStringList columns;
    for (const qv::stays::StayColumn& c : qv::stays::kStayColumns)
        if (c.takenOver) {
            taken << &c;
            columns << QLatin1String(c.reservation);
        }
    QVariantList values;
    {
        qv::db::Statement st(c,
                             QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                                 QStringLiteral(" FROM RESERVAS WHERE RES_CODRESERVA = ?"),
                             qv::db::Statement::Reuse::Yes);
        st.bind(1, reserva);
        if (!st.step()) return;
        for (int i = 0; i < columns.size(); ++i) values << st.value(i);
    }
    {
        const Quiet quiet(d(), StayTwin::Entrada);
        for (int i = 0; i < taken.size(); ++i)
            desk().quietSet(StayTwin::Entrada, QLatin1String(taken[i]->stay), values[i]);
    }
    desk().recomputeTotals(StayTwin::Entrada);

    // Companions and the reservation's own lines under the stay's provisional key: the save
    // re-keys them, abandoning gives the companions back and deletes the copies.
    qv::db::Transaction t(c);
    // Taken over again in the same window: each line is copied once.
    giveBackReservation(c, key, reserva);
    // Companions another workstation's window already took over stay with it.
    ledger::takeOverReservationLines(c, key, reserva);
    t.commit();
    desk().CalcEdit();  // the totals of the lines now linked to the stay
}

// ------------------------------------------------------------------------------------------
// the closing

void DeskCheckInOut::TBFechEntrBeforePost() {
    Dataset& f = dm().TBFechEntr;
    // An empty exit: the required check stops the save before anything is written.
    if (f.field(QStringLiteral("ENT_DATASAIDA")).isNull() ||
        f.field(QStringLiteral("ENT_HORASAIDA")).isNull())
        return;
    const auto exit = instantOf(f.field(QStringLiteral("ENT_DATASAIDA")).value(),
                                f.field(QStringLiteral("ENT_HORASAIDA")).value());
    const auto entry = instantOf(f.field(QStringLiteral("ENT_DATAENTRADA")).value(),
                                 f.field(QStringLiteral("ENT_HORAENTRADA")).value());
    if (exit && entry && *exit < *entry) {
        told(lang(QStringLiteral("A data e a hora de saída não podem ser anteriores à entrada.")));
        qv::db::abort();
    }
    DMRegisters& regras = qv::part<DMRegisters>();
    regras.IniciaRegra(f);
    qv::db::Connection& c = dm().IBD.connection();
    const QString code = text(f, QStringLiteral("ENT_CODENTRADA"));
    // What the window rests on, read again: a check-out closes a stay still open in its room; a
    // past closing edited later needs its stay still there.
    const bool checkOut = f.field(QStringLiteral("ENT_HORASAIDA")).oldValue().isNull();
    const ledger::StayState now = ledger::stayState(
        c, code,
        checkOut ? f.field(QStringLiteral("ENT_CODAPARTAMENTO")).oldValue().toString() : QString());
    if (now == ledger::StayState::Gone || (checkOut && now != ledger::StayState::Open)) {
        regras.DesfazRegra(f);
        told(DeskCharges::stayChangedMessage(now));
        qv::db::abort();
    }
    // The figures the lines drive are taken from the lines as they are now: a line another
    // workstation added since the window opened is billed, and a grand total that moved stops
    // the save with the new total shown.
    const double shown = f.field(QStringLiteral("ENT_TOTALGERAL")).asFloat();
    desk().syncTypedTotals(StayTwin::Fechamento, code);
    // Consumption and calls whose lines moved since the window read the stay.
    const ledger::LineTotals lines = ledger::lineTotals(c, code);
    for (const auto& [field, sum] : {std::pair{StayField::TotalBar, lines.bar},
                                     std::pair{StayField::TotalLigacao, lines.calls}}) {
        const qv::db::Field& stored = f.field(stayColumn(StayTwin::Fechamento, field));
        if (!qv::fmt::sameCents(stored.oldValue().toDouble(), sum))
            desk().quietSet(StayTwin::Fechamento, stored.fieldName(), sum);
    }
    desk().recomputeTotals(StayTwin::Fechamento);
    const double total = f.field(QStringLiteral("ENT_TOTALGERAL")).asFloat();
    if (checkOut && !qv::fmt::sameCents(total, shown)) {
        regras.DesfazRegra(f);
        adoptStoredRow(StayTwin::Fechamento);
        told(lang(QStringLiteral("Outra estação lançou valores nesta hospedagem; o total geral "
                                 "passou a ser ")) +
             qv::fmt::formatCurrency(total) +
             lang(QStringLiteral(". Confira o fechamento e grave novamente.")));
        qv::db::abort();
    }
    // Only a room that still holds this stay: a past closing edited later frees nothing.
    rooms::freeRoomsOf(c, code);
}

void DeskCheckInOut::storeKeptTotals(const QString& stay,
                                     const QVector<QPair<StayField, double>>& kept) {
    if (stay.isEmpty() || kept.isEmpty()) return;
    // The totals the window recomputed are those of the lines: stored from the lines themselves,
    // never from a window's figures. A closed stay is left alone.
    qv::db::Connection& c = dm().IBD.connection();
    qv::db::Transaction t(c);
    if (ledger::stayState(c, stay) != ledger::StayState::Open) return;
    const QDateTime now = qv::sys::Clock::now();
    const auto out = ledger::storeStayTotals(
        c, stay, {now.date().toJulianDay(), now.time().msecsSinceStartOfDay()});
    if (!out || out->changed.isEmpty()) return;
    qv::notices::commitAction(t);
}

void DeskCheckInOut::adoptStoredRow(StayTwin twin) {
    Dataset& ds = dataset(twin);
    if (!ds.active() || ds.isEmpty() || ds.state() == qv::db::DataSetState::Insert) return;
    qv::db::Statement st(dm().IBD.connection(),
                         QStringLiteral("SELECT * FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = ?"),
                         qv::db::Statement::Reuse::Yes);
    st.bind(1, ds.field(QStringLiteral("ENT_CODENTRADA")).oldValue());
    if (!st.step()) return;
    QVector<QPair<QString, QVariant>> changed;
    for (int i = 0; i < st.columnCount(); ++i) {
        const qv::db::Field* f = ds.findField(st.columnName(i));
        if (!f || f->fieldKind() != qv::db::FieldKind::Data) continue;
        const QVariant now = st.value(i);
        const QVariant read = f->oldValue();
        if (now.isNull() && read.isNull()) continue;
        if (!now.isNull() && !read.isNull() &&
            (now.toString() == read.toString() ||
             (now.typeId() == QMetaType::Double && now.toDouble() == read.toDouble())))
            continue;
        changed.append({f->fieldName(), now});
    }
    st.reset();
    {
        const Quiet quiet(d(), twin);
        for (const auto& [name, value] : changed) ds.adoptStored(name, value);
    }
    desk().recomputeTotals(twin);
}

void DeskCheckInOut::bindClosingRules() {
    DMData& data = dm();
    Dataset& f = data.TBFechEntr;
    f.addLookupField(QStringLiteral("Hospede"), qv::db::DataType::String, 40,
                     {&data.TBHosp, QStringLiteral("ENT_CODHOSPEDE"),
                      QStringLiteral("HOS_CODHOSPEDE"), QStringLiteral("HOS_HOSPEDE")});
    f.addLookupField(QStringLiteral("Pacote"), qv::db::DataType::String, 30,
                     {&data.TBPacotes, QStringLiteral("ENT_CODPACOTE"),
                      QStringLiteral("PCT_CODPACOTE"), QStringLiteral("PCT_NOME")});
    for (const char* exit : {"ENT_DATASAIDA", "ENT_HORASAIDA"})
        f.defineField(QLatin1String(exit)).setRequired(true);
    DMRegisters& regras = qv::part<DMRegisters>();
    f.beforePost = qv::rules::beforeRule(regras, [this](Dataset&) { TBFechEntrBeforePost(); });
    // The check-out's commit: the audit line, the notices and the closing in one commit.
    f.afterPost = qv::rules::afterRule(regras, [](Dataset& ds) {
        if (!dm().CtrlUserActive) return;
        qv::rules::auditLine(lang(QStringLiteral("Gravações foram efetuadas no \"Fechamento de "
                                                 "Hospedagem\" no código de entrada: ")) +
                             text(ds, QStringLiteral("ENT_CODENTRADA")) + qv::rules::byUser(true));
    });
    f.beforeDelete = qv::rules::beforeRule(regras, [&regras](Dataset& ds) {
        regras.IniciaRegra(ds);
        if (!dm().CtrlUserActive) return;
        qv::rules::auditLine(lang(QStringLiteral("Exclusão efetuada no \"Fechamento de "
                                                 "Hospedagem\" no código de entrada: ")) +
                             text(ds, QStringLiteral("ENT_CODENTRADA")) + qv::rules::byUser(true));
    });
    f.afterDelete = regras.TBResAfterDeleteHandler();
}
