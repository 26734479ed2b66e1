// The record rules of the open stay (TDM.TBEntr): validation, save, abandon and delete, the
// pickers, the room and reservation state, the provisional keys of records not saved yet.
#include <QRandomGenerator>
#include <utility>

#include "data/DMData.h"
#include "data/registers/DMRegisters.h"
#include "data/registers/RegisterRules.h"
#include "frontdesk/CompFrontDesk.h"
#include "frontdesk/DMFrontDesk.h"
#include "frontdesk/DMFrontDeskPrivate.h"
#include "frontdesk/stays/Clash.h"
#include "frontdesk/stays/RoomState.h"
#include "frontdesk/stays/StayLedger.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/OpenScope.h"
#include "platform/db/SqlDatasets.h"
#include "platform/format/Format.h"
#include "ui/CompUi.h"
#include "ui/NamedWindows.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "ui/WindowProbe.h"

using qv::db::Dataset;
using qv::db::Field;
using qv::ui::lang;
using namespace qv::frontdesk;
using qv::frontdesk::internal::dm;
using namespace qv::rules;  // auditLine, byUser, blank, connection, nextCode
using qv::frontdesk::internal::found;
using qv::frontdesk::internal::index;
using qv::frontdesk::internal::Quiet;
using qv::frontdesk::internal::text;
using qv::frontdesk::internal::told;

namespace {

// Column names of the stay dataset, shared by the checks, the save and the pickers below.
const QString kCodEntrada = QStringLiteral("ENT_CODENTRADA");
const QString kCodApart = QStringLiteral("ENT_CODAPARTAMENTO");
const QString kCodHosp = QStringLiteral("ENT_CODHOSPEDE");
const QString kCodPacote = QStringLiteral("ENT_CODPACOTE");
const QString kCodFPagto = QStringLiteral("ENT_CODFPAGTO");
const QString kCodReserva = QStringLiteral("ENT_CODRESERVA");

Dataset& entr() {
    return dm().TBEntr;
}

// Who occupies a room: "O apartamento selecionado está ocupado por ...". The stay named by the
// room, else the room's open stay; with neither, the sentence without names.
QString occupiedMessage(const QString& stay, const QString& room = {}) {
    QString guest, exit;
    // Matches the named stay or any open stay in the room. The ORDER BY on "code = ?" DESC puts
    // the named stay first, and LIMIT 1 keeps just that row.
    qv::db::Statement st(
        connection(),
        QStringLiteral("SELECT H.HOS_HOSPEDE, E.ENT_PREVISAO FROM ENTRAHOSPEDE E"
                       " LEFT JOIN HOSPEDE H ON H.HOS_CODHOSPEDE = E.ENT_CODHOSPEDE"
                       " WHERE E.ENT_CODENTRADA = ? OR (E.ENT_CODAPARTAMENTO = ? AND"
                       " E.ENT_HORASAIDA IS NULL) ORDER BY E.ENT_CODENTRADA = ? DESC LIMIT 1"),
        qv::db::Statement::Reuse::Yes);
    st.bind(1, stay);
    // An empty room is bound as NULL, so the room branch matches no row and only the named stay
    // can be found.
    st.bind(2, room.isEmpty() ? QVariant() : QVariant(room));
    st.bind(3, stay);
    if (st.step()) {
        guest = st.value(0).toString();
        exit = qv::fmt::dateToStr(QDate::fromString(st.value(1).toString(), Qt::ISODate));
    }
    // A missing guest name or a date that does not format gives the shorter message without names.
    if (guest.isEmpty() || exit.isEmpty())
        return lang(
            QStringLiteral("O apartamento selecionado está ocupado. Por favor, selecione "
                           "um apartamento vazio."));
    return lang(QStringLiteral("O apartamento selecionado está ocupado por ")) + guest +
           lang(QStringLiteral(", e sua data de saída está prevista para ")) + exit +
           lang(QStringLiteral(". Por favor, selecione um apartamento vazio."));
}

}  // namespace

// Reverses a take-over for this stay and reservation pair. Only rows carrying both codes are
// touched: companions are unlinked and the copies deleted. The reservation's originals, which have
// no stay code, stay.
void qv::frontdesk::giveBackReservation(qv::db::Connection& c, const QString& key,
                                        const QString& reserva) {
    const QVariantList p{key, reserva};
    c.exec(QStringLiteral("UPDATE ACOMPANHANTES SET ACO_CODENTRADA = NULL"
                          " WHERE ACO_CODENTRADA = ? AND ACO_CODRESERVA = ?"),
           p);
    c.exec(QStringLiteral("DELETE FROM ACREDESC WHERE CODENTRADA = ? AND CODRESERVA = ?"), p);
    c.exec(QStringLiteral("DELETE FROM PAGPEND WHERE CODENTRADA = ? AND CODRESERVA = ?"), p);
}

namespace {

// Rows linked to a stay under `from` pass to `to`.
void rekeyStay(qv::db::Connection& c, const QString& from, const QString& to) {
    // Moves companions and lines from a provisional key to the stay's real code; the save calls it
    // once the new code is assigned.
    const QVariantList p{to, from};
    c.exec(QStringLiteral("UPDATE ACOMPANHANTES SET ACO_CODENTRADA = ? WHERE ACO_CODENTRADA = ?"),
           p);
    c.exec(QStringLiteral("UPDATE ACREDESC SET CODENTRADA = ? WHERE CODENTRADA = ?"), p);
    c.exec(QStringLiteral("UPDATE PAGPEND SET CODENTRADA = ? WHERE CODENTRADA = ?"), p);
}

}  // namespace

// ------------------------------------------------------------------------------------------
// validation

void DeskStays::DsTBEntrUpdateData() {
    Dataset& e = entr();
    // Reset on every run; it is set only when a room or guest refusal leaves its field empty.
    d().refused = false;
    // With no edit in progress there is nothing to check.
    if (!e.isEditing()) return;
    const bool novo = e.state() == qv::db::DataSetState::Insert;

    // 1. The room: one of the register, and free or this stay's own.
    const QString room = text(e, kCodApart);
    QString number, situacao, holder;
    bool roomFound = false;
    if (!room.isEmpty()) {
        qv::db::Statement st(connection(),
                             QStringLiteral("SELECT APA_APARTAMENTO, APA_SITUACAO, APA_CODENTRADA"
                                            " FROM APARTAMENTO WHERE APA_CODAPARTAMENTO = ?"),
                             qv::db::Statement::Reuse::Yes);
        st.bind(1, room);
        if ((roomFound = st.step())) {
            number = st.value(0).toString();
            situacao = st.value(1).toString();
            holder = st.value(2).toString();
        }
    }
    if (!roomFound) {
        if (told(lang(QStringLiteral("Por favor, selecione um apartamento.")))) SelApartEntr();
    } else if (situacao == rooms::kOcupado && !holder.isEmpty() &&
               (novo || holder != text(e, kCodEntrada))) {
        if (told(occupiedMessage(holder, room))) quietSet(StayTwin::Entrada, kCodApart, QVariant());
        // Refused only if the room ended up empty, that is, the user did not pick a free one.
        d().refused = text(e, kCodApart).isEmpty();
    }

    // 2. The guest.
    const QString hospede =
        QStringLiteral("SELECT HOS_CODHOSPEDE FROM HOSPEDE WHERE HOS_CODHOSPEDE = ?");
    if (!found(hospede, text(e, kCodHosp)))
        if (told(lang(QStringLiteral("Por favor, selecione um hóspede.")))) SelHospEntr();

    // 3. The package, one of the room's category (while the packages are open; not asked for
    // when the room was just refused).
    if (dm().TBPacotes.active() && !d().refused) {
        // An empty package code fails at once; otherwise the package must belong to the category
        // of the room now in the record.
        const bool inCategory =
            !text(e, kCodPacote).isEmpty() &&
            countRows(QStringLiteral("SELECT 1 FROM PACOTES, APARTAMENTO WHERE PCT_CODPACOTE = ?"
                                     " AND APA_CODAPARTAMENTO = ?"
                                     " AND PCT_CODCATEGORIA = APA_CODCATEGORIA"),
                      {e.field(kCodPacote).asLargeInt(), text(e, kCodApart)}) > 0;
        if (!inCategory && told(lang(QStringLiteral("Por favor, selecione um pacote de preços."))))
            SelPacoteEntr();
    }

    // 4. The payment method (while the methods are open).
    if (dm().TBFPagto.active() &&
        !found(QStringLiteral("SELECT CODIGO FROM ACADFPGT WHERE CODIGO = ?"), text(e, kCodFPagto)))
        if (told(lang(QStringLiteral("Por favor, selecione uma forma de pagamento."))))
            SelFPagtoEntr();

    // 5. A new stay must not meet a reservation of the room for another guest.
    const QString guest = text(e, kCodHosp);
    const QString roomNow = text(e, kCodApart);
    // The reservation check runs only for a new stay whose guest and room both exist.
    if (!novo || !found(hospede, guest) ||
        !found(QStringLiteral(
                   "SELECT APA_CODAPARTAMENTO FROM APARTAMENTO WHERE APA_CODAPARTAMENTO = ?"),
               roomNow))
        return;
    const auto s = instantOf(e.field(QStringLiteral("ENT_DATAENTRADA")).value(),
                             e.field(QStringLiteral("ENT_HORAENTRADA")).value());
    if (!s) return;
    // A missing expected exit makes the period a single instant at the entry.
    const Instant end = instantOf(e.field(QStringLiteral("ENT_PREVISAO")).value(),
                                  e.field(QStringLiteral("ENT_HORAPREVISAO")).value())
                            .value_or(*s);
    for (const QString& msg : reservationClashes(roomNow, guest, *s, end)) {
        // Once the room has been cleared no further clash messages are shown.
        if (text(e, kCodApart).isEmpty()) break;
        if (told(msg)) quietSet(StayTwin::Entrada, kCodHosp, QVariant());
        // Each clash may clear the guest; the save is refused only while the guest stays empty.
        d().refused = text(e, kCodHosp).isEmpty();
    }
}

QStringList DeskStays::reservationClashes(const QString& room, const QString& guest,
                                          const Instant& start, const Instant& end) {
    QStringList out;
    // Reservations of the room for other guests, narrowed to those overlapping the period from
    // start to end; each one gives its own message naming the room number, guest and dates.
    const QVector<clash::Booking> found = clash::clashingExact(
        clash::reservationsForStay(connection(), room, guest, end.day), start, end);
    if (found.isEmpty()) return out;
    const QString roomNumber =
        firstValue(
            QStringLiteral("SELECT APA_APARTAMENTO FROM APARTAMENTO WHERE APA_CODAPARTAMENTO = ?"),
            {room})
            .toString();
    for (const clash::Booking& b : found)
        out << lang(QStringLiteral("É impossível realizar esta operação pois o apartamento ")) +
                   roomNumber + lang(QStringLiteral(" está reservado para ")) + b.guestName +
                   lang(QStringLiteral(" no período de ")) + momentText(b.start) +
                   lang(QStringLiteral(" até ")) + momentText(b.end) + QStringLiteral("!");
    return out;
}

// Repeats the validation's period rule under the write lock; only the first clash message is
// returned.
std::optional<QString> DeskStays::clashInsideLock() {
    Dataset& e = entr();
    const auto s = instantOf(e.field(QStringLiteral("ENT_DATAENTRADA")).value(),
                             e.field(QStringLiteral("ENT_HORAENTRADA")).value());
    if (!s) return std::nullopt;
    const Instant end = instantOf(e.field(QStringLiteral("ENT_PREVISAO")).value(),
                                  e.field(QStringLiteral("ENT_HORAPREVISAO")).value())
                            .value_or(*s);
    const QStringList clashes = reservationClashes(text(e, kCodApart), text(e, kCodHosp), *s, end);
    if (clashes.isEmpty()) return std::nullopt;
    return clashes.first();
}

// ------------------------------------------------------------------------------------------
// save

void DeskStays::TBEntrBeforePost() {
    Dataset& e = entr();
    DsTBEntrUpdateData();
    // A room refused as occupied or a guest as clashing with a reservation: its message was the
    // answer, nothing more is said.
    if (std::exchange(d().refused, false)) qv::db::abort();
    // A field a check cleared: the required check stops the save, before anything is written.
    for (const QString& required : {kCodApart, kCodHosp, kCodFPagto})
        if (text(e, required).isEmpty()) return;

    // An optional hook run before the write lock is taken.
    if (BeforeStayLock) BeforeStayLock();
    DMRegisters& regras = qv::part<DMRegisters>();
    // The rule is opened here, and each abort below calls DesfazRegra before qv::db::abort.
    regras.IniciaRegra(e);
    qv::db::Connection& c = connection();
    const bool novo = e.state() == qv::db::DataSetState::Insert;

    // Inside the write lock: a reservation another workstation saved since the validation
    // refuses a new stay with the same message.
    if (novo)
        if (const auto clash = clashInsideLock()) {
            regras.DesfazRegra(e);
            if (told(*clash)) quietSet(StayTwin::Entrada, kCodHosp, QVariant());
            qv::db::abort();
        }

    // A null calculation type and null line totals start at zero so the recompute below has values
    // to work from.
    if (e.field(QStringLiteral("ENT_TIPOCALCULO")).isNull())
        quietSet(StayTwin::Entrada, QStringLiteral("ENT_TIPOCALCULO"), 0);
    for (const char* total : {"ENT_TOTALBAR", "ENT_TOTALLIGACAO", "ENT_DESCACRESCGERAL",
                              "ENT_PAGPEND", "ENT_PAGADIANT"})
        if (e.field(QLatin1String(total)).isNull())
            quietSet(StayTwin::Entrada, QLatin1String(total), 0.0);

    // A new stay whose guest or room is no longer the reservation's does not use it.
    const QString reserva = text(e, kCodReserva);
    if (novo && !reserva.isEmpty()) {
        qv::db::Statement st(c,
                             QStringLiteral("SELECT RES_CODHOSPEDE, RES_CODAPARTAMENTO FROM "
                                            "RESERVAS WHERE RES_CODRESERVA = ?"),
                             qv::db::Statement::Reuse::Yes);
        st.bind(1, reserva);
        const bool same = st.step() && st.value(0).toString() == text(e, kCodHosp) &&
                          st.value(1).toString() == text(e, kCodApart);
        // The statement is reset before the next statement runs on the connection.
        st.reset();
        if (!same) {
            // The reservation gets back what its take-over lent the stay: its companions, and
            // the copies of its lines go.
            const QString key = d().key[std::size_t(index(StayTwin::Entrada))];
            if (!key.isEmpty()) giveBackReservation(c, key, reserva);
            quietSet(StayTwin::Entrada, kCodReserva, QVariant());
        }
    }
    if (!novo) {
        // What the window rests on, read again: the stay still there, still open, still in the
        // room it was read in.
        const QString own = e.field(kCodEntrada).oldValue().toString();
        auto now = ledger::stayState(c, own);
        const bool wasOpen = e.field(QStringLiteral("ENT_HORASAIDA")).oldValue().isNull();
        // Called without a room, so Elsewhere here only means no occupied room names the stay. It
        // is treated as Open and checked again against the room the record was read with. A stay
        // moved from room A to B on another workstation ends as Elsewhere and is refused.
        if (now == ledger::StayState::Elsewhere) now = ledger::StayState::Open;
        if (wasOpen && now == ledger::StayState::Open &&
            c.scalar(QStringLiteral(
                         "SELECT ENT_CODAPARTAMENTO FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = ?"),
                     {own})
                    .toString() != e.field(kCodApart).oldValue().toString())
            now = ledger::StayState::Elsewhere;
        // A vanished stay is always refused. A stay that was open must still be open in its room;
        // a closed stay being edited may be Closed or Elsewhere.
        if (now == ledger::StayState::Gone || (wasOpen && now != ledger::StayState::Open)) {
            regras.DesfazRegra(e);
            told(DeskCharges::stayChangedMessage(now));
            qv::db::abort();
        }
    }

    QString code = text(e, kCodEntrada);
    if (novo) {
        // The real code is taken here, and the rows linked under the provisional key follow it
        // before the room is occupied.
        code = nextCode(kCodEntrada, QStringLiteral("ENTRAHOSPEDE"));
        quietSet(StayTwin::Entrada, kCodEntrada, code);
        const QString key = d().key[std::size_t(index(StayTwin::Entrada))];
        if (!key.isEmpty()) rekeyStay(c, key, code);
    }
    // The typed totals are synced with the code before the recompute, so the saved totals follow
    // the values being written.
    syncTypedTotals(StayTwin::Entrada, code);
    recomputeTotals(StayTwin::Entrada);  // the totals of the values being saved

    try {
        // OcupaApartamento reports a taken room or a used reservation by throwing Refusal; its
        // message is shown and the save is aborted.
        OcupaApartamento(text(e, kCodReserva), code, text(e, kCodApart));
    } catch (const Refusal& r) {
        regras.DesfazRegra(e);
        told(r.message());
        qv::db::abort();
    }
}

void DeskStays::TBEntrAfterPost() {
    Dataset& e = entr();
    if (auditing(false))
        auditLine(
            lang(QStringLiteral(
                "Gravações foram efetuadas no cadastro de \"Entradas\" no código de registro: ")) +
            text(e, kCodEntrada) + byUser(true));
    // The rule opened in TBEntrBeforePost is confirmed after the audit line, then the key is
    // dropped and the room query reopened.
    qv::part<DMRegisters>().ConfirmaRegra(e);
    recordSaved();
    if (dm().QryApart.active()) dm().FechaAbre(dm().QryApart);
}

void DeskStays::recordSaved() {
    // Dropping the provisional key makes the next new record draw a fresh one.
    d().key[std::size_t(index(StayTwin::Entrada))].clear();
}

DMRegisters::Retomada DeskStays::typedKept(StayTwin twin) {
    DMRegisters::Retomada r;
    // The fields returned here let DMRegisters restore the typed record after a failed after-post.
    r.qualquerFalha = true;
    // restoring stays true only while reopen runs, and is reset even when it throws, so
    // TBResNewRecord keeps the existing key.
    r.reabre = [this](const std::function<void()>& reopen) {
        d().restoring = true;  // a new record keeps its provisional key
        try {
            reopen();
        } catch (...) {
            d().restoring = false;
            throw;
        }
        d().restoring = false;
    };
    r.poe = [this, twin](const QString& name, const QVariant& value) {
        quietSet(twin, name, value);
    };
    r.depois = [this, twin] { recomputeTotals(twin); };  // the packages of the room offered again
    return r;
}

// ------------------------------------------------------------------------------------------
// abandon, delete, scroll, new record

void DeskStays::TBEntrBeforeCancel() {
    Dataset& e = entr();
    qv::part<DMRegisters>().DesfazRegra(e);
    const std::size_t i = std::size_t(index(StayTwin::Entrada));
    // A new stay never saved (a refused save may have left the code it would have taken): the
    // rows under its provisional key go with it.
    if (e.state() == qv::db::DataSetState::Insert) d().abandoned[i] = d().key[i];
    d().key[i].clear();
}

void DeskStays::TBResAfterCancel(Dataset& ds) {
    // The twin is chosen by which dataset cancelled, since both datasets share this handler.
    const StayTwin twin = &ds == &dm().TBRes ? StayTwin::Reserva : StayTwin::Entrada;
    const std::size_t i = std::size_t(index(twin));
    const QString key = d().abandoned[i];
    // Cleared before releasing, so a second cancel finds nothing to release.
    d().abandoned[i].clear();
    qv::db::Connection& c = connection();
    // Releasing the key and removing orphan links commit together or not at all.
    qv::db::Transaction t(c);
    if (!key.isEmpty()) releaseKey(twin, key);
    dm().removeOrphanLinks();
    t.commit();
}

void DeskStays::releaseKey(StayTwin twin, const QString& key) {
    qv::db::Connection& c = connection();
    const QVariantList p{key};
    // A reservation's key only unlinks its rows; its lines are kept and not deleted.
    if (twin == StayTwin::Reserva) {
        c.exec(QStringLiteral(
                   "UPDATE ACOMPANHANTES SET ACO_CODRESERVA = NULL WHERE ACO_CODRESERVA = ?"),
               p);
        c.exec(QStringLiteral("UPDATE ACREDESC SET CODRESERVA = NULL WHERE CODRESERVA = ?"), p);
        c.exec(QStringLiteral("UPDATE PAGPEND SET CODRESERVA = NULL WHERE CODRESERVA = ?"), p);
        return;
    }
    // Companions stay with their reservation; lines linked to the stay only by its key are its
    // own or copies of the reservation's, and go.
    c.exec(
        QStringLiteral("UPDATE ACOMPANHANTES SET ACO_CODENTRADA = NULL WHERE ACO_CODENTRADA = ?"),
        p);
    c.exec(QStringLiteral("DELETE FROM ACREDESC WHERE CODENTRADA = ?"), p);
    c.exec(QStringLiteral("DELETE FROM PAGPEND WHERE CODENTRADA = ?"), p);
}

void DeskStays::TBEntrBeforeDelete() {
    Dataset& e = entr();
    qv::part<DMRegisters>().IniciaRegra(e);
    const QString code = text(e, kCodEntrada);
    // The cancel cascade: nothing the stay leaves behind passes to the next stay of its code.
    dm().removeStayDependents(code);
    rooms::freeRoomsOf(connection(), code);
    if (auditing(false))
        auditLine(lang(QStringLiteral(
                      "Exclusão efetuada no cadastro de \"Entradas\" no código de registro: ")) +
                  code + byUser(true));
}

void DeskStays::TBEntrAfterScroll() {
    Dataset& e = entr();
    // Only while browsing a stored record: during an edit, or on an empty or closed dataset, the
    // package filter is left alone.
    if (!e.active() || e.isEmpty() || e.isEditing()) return;
    qv::part<DMRegisters>().FiltrarPacote(text(e, kCodApart));
}

void DeskStays::TBResNewRecord(Dataset& ds) {
    Dataset& pacotes = dm().TBPacotes;
    const QString none = QStringLiteral("PCT_CODCATEGORIA = ''");
    // Set only when different, so a repeated new record does not filter again.
    if (pacotes.filter() != none) pacotes.setFilter(none);
    const StayTwin twin = &ds == &dm().TBRes ? StayTwin::Reserva : StayTwin::Entrada;
    // While a record is being restored it keeps its key; otherwise each new record draws one.
    if (!d().restoring) d().key[std::size_t(index(twin))] = newKey();
    if (twin == StayTwin::Entrada)
        for (const char* total : {"ENT_TOTALBAR", "ENT_TOTALLIGACAO", "ENT_DESCACRESCGERAL",
                                  "ENT_PAGPEND", "ENT_PAGADIANT", "ENT_TOTALPAGO"})
            quietSet(twin, QLatin1String(total), 0.0);
}

// ------------------------------------------------------------------------------------------
// provisional keys

QString DeskStays::newKey() const {
    // A key is "~" followed by five base-36 characters, 36^5 = 60,466,176 possibilities; the
    // leading "~" is what clearStaleKeys matches.
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (;;) {
        QString key = QStringLiteral("~");
        for (int i = 0; i < 5; ++i)
            key += QLatin1Char(digits[QRandomGenerator::global()->bounded(36)]);
        // Unique among the keys in use, on every workstation.
        const qint64 used = countRows(
            QStringLiteral("SELECT 1 FROM ACOMPANHANTES WHERE ACO_CODENTRADA = ?1 OR "
                           "ACO_CODRESERVA = ?1 UNION ALL SELECT 1 FROM ACREDESC WHERE CODENTRADA "
                           "= ?1 OR CODRESERVA = ?1 UNION ALL SELECT 1 FROM PAGPEND WHERE "
                           "CODENTRADA = ?1 OR CODRESERVA = ?1"),
            {key});
        // The loop only ends on a key that no row in the three tables uses, in either code column.
        if (used == 0) return key;
    }
}

QString DeskStays::linkCode(StayTwin twin) const {
    const Dataset& ds = dataset(twin);
    if (!ds.active()) return {};
    const QString code =
        text(ds, twin == StayTwin::Reserva ? QStringLiteral("RES_CODRESERVA") : kCodEntrada);
    if (!code.isEmpty()) return code;
    // Without a stored code, a record being inserted links by its provisional key; in any other
    // state there is no link code.
    return ds.state() == qv::db::DataSetState::Insert ? d().key[std::size_t(index(twin))]
                                                      : QString();
}

void DeskStays::clearStaleKeys() {
    DMData& data = dm();
    // Runs only when connected and no other workstation uses the file, since another workstation's
    // unsaved keys would be cleared too.
    if (!data.IBD.connected() || data.OutrasEstacoes(data.IBD.fileName()) > 0) return;
    try {
        qv::db::Connection& c = data.IBD.connection();
        qv::db::Transaction t(c);
        const QString key = QStringLiteral("substr(%1, 1, 1) = '~'");
        c.exec(QStringLiteral("UPDATE ACOMPANHANTES SET ACO_CODENTRADA = NULL WHERE ") +
               key.arg(QStringLiteral("ACO_CODENTRADA")));
        c.exec(QStringLiteral("UPDATE ACOMPANHANTES SET ACO_CODRESERVA = NULL WHERE ") +
               key.arg(QStringLiteral("ACO_CODRESERVA")));
        // Mirrors releaseKey: lines under a provisional stay key are deleted, while provisional
        // reservation links are only nulled.
        for (const char* table : {"ACREDESC", "PAGPEND"}) {
            const QString t2 = QLatin1String(table);
            c.exec(QStringLiteral("DELETE FROM %1 WHERE ").arg(t2) +
                   key.arg(QStringLiteral("CODENTRADA")));
            c.exec(QStringLiteral("UPDATE %1 SET CODRESERVA = NULL WHERE ").arg(t2) +
                   key.arg(QStringLiteral("CODRESERVA")));
        }
        dm().removeOrphanLinks();
        t.commit();
    } catch (const qv::db::DbError& e) {
        qWarning("Provisional keys not cleared: %s", qPrintable(e.message()));
    }
}

// ------------------------------------------------------------------------------------------
// pickers

namespace {

// Runs a lookup over a dataset opened for it (and closed again when it was closed); the value of
// a column of the row chosen, empty on Cancel.
QString pick(const QString& lookup, Dataset& ds, const QString& column) {
    qv::db::OpenScope open({&ds}, qv::db::OpenScope::Mode::Restore);
    // Cancel or an empty result gives an empty string, which put turns into a cleared field.
    if (!qv::part<qv::ui::NamedWindows>().ExecuteLookup(lookup) || ds.isEmpty()) return {};
    return ds.field(column).asString();
}

void put(Dataset& ds, const QString& column, const QString& value) {
    if (!ds.isEditing()) ds.edit();
    Field& f = ds.field(column);
    // An empty value clears the field instead of storing an empty string.
    if (value.isEmpty())
        f.clear();
    else
        f.setAsString(value);
}

}  // namespace

void DeskStays::SelApartEntr() {
    put(entr(), kCodApart,
        pick(QStringLiteral("BuscApart"), dm().QryApart, QStringLiteral("APA_CODAPARTAMENTO")));
}

void DeskStays::SelApartRes() {
    put(dm().TBRes, QStringLiteral("RES_CODAPARTAMENTO"),
        pick(QStringLiteral("BuscApart"), dm().QryApart, QStringLiteral("APA_CODAPARTAMENTO")));
}

void DeskStays::SelHospEntr() {
    CompFrontDesk& comp = qv::part<CompFrontDesk>();
    // On a chosen customer the guest code is read from TBHosp's current row; otherwise the field
    // is cleared.
    const bool chosen = comp.BuscaCliente(text(entr(), kCodHosp));
    put(entr(), kCodHosp,
        chosen ? dm().TBHosp.field(QStringLiteral("HOS_CODHOSPEDE")).asString() : QString());
}

void DeskStays::SelPacoteEntr() {
    // A cancelled dock clears the package field.
    if (!qv::part<CompFrontDesk>().DockPacoteExecute()) put(entr(), kCodPacote, QString());
}

void DeskStays::SelFPagtoEntr() {
    if (!qv::part<CompFrontDesk>().DockFPgtoExecute()) put(entr(), kCodFPagto, QString());
}

// ------------------------------------------------------------------------------------------
// room and reservation

void DeskStays::OcupaApartamento(const QString& reserva, const QString& entrada,
                                 const QString& apartamento) {
    qv::db::Connection& c = connection();
    // The room is taken first. A failure names its holder, or asks for a room when the room has no
    // stay in it.
    if (!rooms::occupy(c, apartamento, entrada)) {
        const QString holder = rooms::stayIn(c, apartamento);
        throw Refusal(holder.isEmpty()
                          ? lang(QStringLiteral("Por favor, selecione um apartamento."))
                          : occupiedMessage(holder, apartamento));
    }
    // Checked after the room, so a reservation used or cancelled on another workstation refuses
    // the save too.
    if (!reserva.isEmpty() && !rooms::useReservation(c, reserva, entrada))
        throw Refusal(lang(QStringLiteral(
            "Esta reserva foi utilizada ou cancelada em outra estação de trabalho.")));
    // Runs only after the room and the reservation are both secured.
    rooms::freeRoomsOf(c, entrada, apartamento);
}

void DeskStays::LibApart() {
    QString room, stay;
    // The board's room and stay are used while the main window is active; otherwise the stay
    // dataset's.
    if (const auto b = boardRoom(); b && qv::ui::mainWindowActive()) {
        room = b->room;
        stay = b->stay;
    } else {
        room = text(entr(), kCodApart);
        stay = text(entr(), kCodEntrada);
    }
    rooms::freeRoom(connection(), room, stay);
}

void DeskStays::LibRes() {
    const auto b = boardRoom();
    const QString reserva =
        b && qv::ui::mainWindowActive() ? b->reservation : text(entr(), kCodReserva);
    // With no reservation code nothing is released.
    if (!reserva.isEmpty()) rooms::releaseReservation(connection(), reserva);
}

void DeskStays::CancelEntr() {
    const auto b = boardRoom();
    dm().Codigo = b && qv::ui::mainWindowActive() ? b->stay : text(entr(), kCodEntrada);
    // With no code there is nothing to cancel.
    if (dm().Codigo.isEmpty()) return;
    dm().ExcluirFechRelacSQL(QStringLiteral("ENTRAHOSPEDE"), kCodEntrada, true, dm().Codigo);
}

void DeskStays::cancelStay(const QString& stay) {
    if (stay.isEmpty()) return;
    dm().ExcluirFechRelacSQL(QStringLiteral("ENTRAHOSPEDE"), kCodEntrada, true, stay);
    // Unlike CancelEntr, this also frees the stay's rooms.
    rooms::freeRoomsOf(connection(), stay);
}

// ------------------------------------------------------------------------------------------
// binding

void DeskStays::bindStayRules() {
    DMData& data = dm();
    DMRegisters& regras = qv::part<DMRegisters>();
    Dataset& e = data.TBEntr;
    e.addLookupField(QStringLiteral("Apartamento"), qv::db::DataType::String, 30,
                     {&data.TBApart, kCodApart, QStringLiteral("APA_CODAPARTAMENTO"),
                      QStringLiteral("APA_APARTAMENTO")});
    e.addLookupField(
        QStringLiteral("Hospede"), qv::db::DataType::String, 40,
        {&data.TBHosp, kCodHosp, QStringLiteral("HOS_CODHOSPEDE"), QStringLiteral("HOS_HOSPEDE")});
    e.addLookupField(
        QStringLiteral("Pacote"), qv::db::DataType::String, 30,
        {&data.TBPacotes, kCodPacote, QStringLiteral("PCT_CODPACOTE"), QStringLiteral("PCT_NOME")});

    // A failed save leaves the record as the user typed it: a new stay has no code yet.
    const auto failed = [this, &regras](Dataset& ds) {
        regras.DesfazRegra(ds);
        if (ds.state() == qv::db::DataSetState::Insert && !ds.field(kCodEntrada).isNull())
            quietSet(StayTwin::Entrada, kCodEntrada, QVariant());
    };
    // The rule is undone and the code cleared on any exception, and the exception is rethrown so
    // the post still fails.
    e.beforePost = [this, failed](Dataset& ds) {
        try {
            TBEntrBeforePost();
        } catch (...) {
            failed(ds);
            throw;
        }
    };
    e.onPostError = failed;
    e.afterPost = [this, &regras](Dataset& ds) {
        try {
            TBEntrAfterPost();
        } catch (...) {
            // A failure after the write undoes the rule with the typed values kept, through
            // typedKept.
            regras.DesfazRegraAposFalha(ds, typedKept(StayTwin::Entrada));
            throw;
        }
    };
    e.beforeCancel = [this](Dataset&) { TBEntrBeforeCancel(); };
    e.afterCancel = [this](Dataset& ds) { TBResAfterCancel(ds); };
    e.beforeDelete = beforeRule(regras, [this](Dataset&) { TBEntrBeforeDelete(); });
    e.afterDelete = regras.TBResAfterDeleteHandler();
    e.afterScroll = [this](Dataset&) { TBEntrAfterScroll(); };
    e.onNewRecord = [this](Dataset& ds) { TBResNewRecord(ds); };

    // The reservation shares the new-record and after-cancel rules and its provisional key.
    Dataset& r = data.TBRes;
    r.onNewRecord = [this](Dataset& ds) { TBResNewRecord(ds); };
    // Same as TBEntrBeforeCancel for the reservation twin: a new record's key is parked in
    // abandoned for TBResAfterCancel.
    r.beforeCancel = [this, &regras](Dataset& ds) {
        regras.DesfazRegra(ds);
        const std::size_t i = std::size_t(index(StayTwin::Reserva));
        if (ds.state() == qv::db::DataSetState::Insert) d().abandoned[i] = d().key[i];
        d().key[i].clear();
    };
    r.afterCancel = [this](Dataset& ds) { TBResAfterCancel(ds); };
}
