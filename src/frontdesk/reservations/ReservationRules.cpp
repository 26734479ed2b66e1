// The record rules of a reservation (TDM.TBRes): validation with the clash tests, the save as one
// transaction that tests again, delete, the pickers; the companions' audit lines; the closings
// list positioned on the closing record.
#include <utility>

#include "data/DMData.h"
#include "data/registers/DMRegisters.h"
#include "data/registers/RegisterRules.h"
#include "frontdesk/CompFrontDesk.h"
#include "frontdesk/DMFrontDesk.h"
#include "frontdesk/DMFrontDeskPrivate.h"
#include "frontdesk/stays/Clash.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"

using qv::db::Dataset;
using qv::db::Field;
using qv::ui::lang;
using namespace qv::frontdesk;
using qv::frontdesk::internal::dm;
using namespace qv::rules;  // auditLine, byUser, auditing, connection, nextCode, countRows
using qv::frontdesk::internal::found;
using qv::frontdesk::internal::index;
using qv::frontdesk::internal::text;
using qv::frontdesk::internal::told;

namespace {

const QString kCodReserva = QStringLiteral("RES_CODRESERVA");
const QString kCodApart = QStringLiteral("RES_CODAPARTAMENTO");
const QString kCodHosp = QStringLiteral("RES_CODHOSPEDE");
const QString kCodPacote = QStringLiteral("RES_CODPACOTE");
const QString kCodFPagto = QStringLiteral("RES_CODFPAGTO");

Dataset& res() {
    return dm().TBRes;
}

void put(Dataset& ds, const QString& column, const QVariant& value) {
    if (!ds.isEditing()) ds.edit();
    Field& f = ds.field(column);
    if (value.isNull() || value.toString().isEmpty())
        f.clear();
    else
        f.setValue(value);
}

bool flag(const Dataset& ds, const char* column, bool empty) {
    const Field& f = ds.field(QLatin1String(column));
    return f.isNull() ? empty : f.asBoolean();
}

// The period of the record, when its dates, room and guest are set and it is active and not used:
// only such a reservation is tested. A start not before the end is a period of no length.
std::optional<std::pair<Instant, Instant>> testedPeriod(const Dataset& r) {
    if (text(r, kCodApart).isEmpty() || text(r, kCodHosp).isEmpty()) return std::nullopt;
    if (!flag(r, "Ativa", true) || flag(r, "Usada", false)) return std::nullopt;
    const auto s = instantOf(r.field(QStringLiteral("RES_DATAENTRADA")).value(),
                             r.field(QStringLiteral("RES_HORAENTRADA")).value());
    const auto e = instantOf(r.field(QStringLiteral("RES_DATASAIDA")).value(),
                             r.field(QStringLiteral("RES_HORAPREVISAO")).value());
    if (!s || !e) return std::nullopt;
    return std::make_pair(*s, std::max(*s, *e));
}

// Rows linked to a reservation under `from` pass to `to`.
void rekeyReservation(qv::db::Connection& c, const QString& from, const QString& to) {
    const QVariantList p{to, from};
    c.exec(QStringLiteral("UPDATE ACOMPANHANTES SET ACO_CODRESERVA = ? WHERE ACO_CODRESERVA = ?"),
           p);
    c.exec(QStringLiteral("UPDATE ACREDESC SET CODRESERVA = ? WHERE CODRESERVA = ?"), p);
    c.exec(QStringLiteral("UPDATE PAGPEND SET CODRESERVA = ? WHERE CODRESERVA = ?"), p);
}

// The companion line of the audit: the three codes between single quotes. A companion of a record
// not saved yet names the code that record will receive, not its provisional key.
QString companionCodes(const Dataset& a) {
    const auto q = [&a](const char* column) {
        QString code = text(a, QLatin1String(column));
        if (code.startsWith(QLatin1Char('~'))) {
            const bool stay = qstrcmp(column, "ACO_CODENTRADA") == 0;
            // Only named here: the record's own save takes the code.
            code =
                DMData::Maximo(connection(), stay ? QStringLiteral("ENT_CODENTRADA") : kCodReserva,
                               stay ? QStringLiteral("ENTRAHOSPEDE") : QStringLiteral("RESERVAS"));
        }
        return QLatin1Char('\'') + code + QLatin1Char('\'');
    };
    return q("ACO_CODENTRADA") + lang(QStringLiteral(", código de registro de reserva: ")) +
           q("ACO_CODRESERVA") + lang(QStringLiteral(" e código de registro de hóspede: ")) +
           q("ACO_CODHOSPEDE") + byUser(true);
}

}  // namespace

// ------------------------------------------------------------------------------------------
// clash tests

DMFrontDesk& DeskReservations::desk() {
    return static_cast<DMFrontDesk&>(*this);
}

const DMFrontDesk& DeskReservations::desk() const {
    return static_cast<const DMFrontDesk&>(*this);
}

QStringList DeskReservations::reservationClashes(const QString& room, const QString& own,
                                                 const Instant& s, const Instant& e) const {
    QStringList out;
    qv::db::Connection& c = connection();
    for (const clash::Booking& b :
         clash::clashingExact(clash::reservationsForReservation(c, room, own, s.day, e.day), s, e))
        out << lang(QStringLiteral("Impossível realizar esta operação pois existe um registro de "
                                   "reserva deste apartamento programado para o período de ")) +
                   momentText(b.start) + lang(QStringLiteral(" até ")) + momentText(b.end) +
                   QStringLiteral("!");
    // An open stay is met when the reservation begins by its expected exit and ends at or after
    // its start.
    for (const clash::Booking& b :
         clash::clashingOpenStays(clash::openStaysForReservation(c, room, e.day), s))
        if (e >= b.start)
            out << lang(QStringLiteral("Impossível realizar esta operação pois este apartamento "
                                       "esta ocupado no período de ")) +
                       momentText(b.start) + lang(QStringLiteral(" até ")) + momentText(b.end) +
                       QStringLiteral("!");
    return out;
}

// ------------------------------------------------------------------------------------------
// validation

void DeskReservations::DsTbResUpdateData() {
    Dataset& r = res();
    m_clashTold = false;
    if (!r.isEditing()) return;

    // 1. The room.
    if (!found(QStringLiteral(
                   "SELECT APA_CODAPARTAMENTO FROM APARTAMENTO WHERE APA_CODAPARTAMENTO = ?"),
               text(r, kCodApart)) &&
        told(lang(QStringLiteral("Por favor, selecione um apartamento."))))
        desk().SelApartRes();

    // 2. The guest.
    if (!found(QStringLiteral("SELECT HOS_CODHOSPEDE FROM HOSPEDE WHERE HOS_CODHOSPEDE = ?"),
               text(r, kCodHosp)) &&
        told(lang(QStringLiteral("Por favor, selecione um hóspede."))))
        SelHospRes();

    // 3. The package, one of the room's category (while the packages are open).
    if (dm().TBPacotes.active()) {
        const bool inCategory =
            !text(r, kCodPacote).isEmpty() &&
            countRows(QStringLiteral("SELECT 1 FROM PACOTES, APARTAMENTO WHERE PCT_CODPACOTE = ?"
                                     " AND APA_CODAPARTAMENTO = ?"
                                     " AND PCT_CODCATEGORIA = APA_CODCATEGORIA"),
                      {r.field(kCodPacote).asLargeInt(), text(r, kCodApart)}) > 0;
        if (!inCategory && told(lang(QStringLiteral("Por favor, selecione um pacote de preços."))))
            SelPacoteRes();
    }

    // 4. The payment method (while the methods are open).
    if (dm().TBFPagto.active() &&
        !found(QStringLiteral("SELECT CODIGO FROM ACADFPGT WHERE CODIGO = ?"),
               text(r, kCodFPagto)) &&
        told(lang(QStringLiteral("Por favor, selecione uma forma de pagamento."))))
        SelFPagtoRes();

    // 5. The room's other reservations and its open stays: the first clash is told, the room
    // cleared, and that message is the whole answer to the save.
    const auto period = testedPeriod(r);
    if (!period) return;
    const QStringList clashes =
        reservationClashes(text(r, kCodApart), text(r, kCodReserva), period->first, period->second);
    if (clashes.isEmpty()) return;
    if (told(clashes.first())) put(r, kCodApart, QVariant());
    m_clashTold = true;
}

// ------------------------------------------------------------------------------------------
// save

void DeskReservations::TBResBeforePost() {
    Dataset& r = res();
    DsTbResUpdateData();
    // A clash was told: nothing more is said, nothing is written.
    if (std::exchange(m_clashTold, false)) qv::db::abort();
    // A field a check cleared: the required check stops the save, before anything is written.
    for (const QString& required : {kCodApart, kCodHosp, kCodFPagto})
        if (text(r, required).isEmpty()) return;

    if (BeforeReservationLock) BeforeReservationLock();
    DMRegisters& regras = qv::part<DMRegisters>();
    regras.IniciaRegra(r);
    qv::db::Connection& c = connection();

    // Inside the write lock: what another workstation booked since the validation counts.
    if (const auto period = testedPeriod(r)) {
        const QStringList clashes = reservationClashes(text(r, kCodApart), text(r, kCodReserva),
                                                       period->first, period->second);
        if (!clashes.isEmpty()) {
            regras.DesfazRegra(r);
            if (told(clashes.first())) put(r, kCodApart, QVariant());
            qv::db::abort();
        }
    }

    if (r.field(QStringLiteral("RES_TIPOCALCULO")).isNull())
        desk().quietSet(StayTwin::Reserva, QStringLiteral("RES_TIPOCALCULO"), 0);
    // Active and not used unless said otherwise.
    if (r.field(QStringLiteral("Ativa")).isNull())
        desk().quietSet(StayTwin::Reserva, QStringLiteral("Ativa"), true);
    if (r.field(QStringLiteral("Usada")).isNull())
        desk().quietSet(StayTwin::Reserva, QStringLiteral("Usada"), false);
    QString code = text(r, kCodReserva);
    if (code.isEmpty()) {
        code = nextCode(kCodReserva, QStringLiteral("RESERVAS"));
        desk().quietSet(StayTwin::Reserva, kCodReserva, code);
        const QString key = d().key[std::size_t(index(StayTwin::Reserva))];
        if (!key.isEmpty()) rekeyReservation(c, key, code);
    }
    desk().syncTypedTotals(StayTwin::Reserva, code);
    desk().recomputeTotals(StayTwin::Reserva);
}

void DeskReservations::TBResAfterPost() {
    if (auditing(false))
        auditLine(lang(QStringLiteral("Gravações foram efetuadas no ítem \"Reservas\" no menu "
                                      "\"Movimentação\" no código de registro: ")) +
                  text(res(), kCodReserva) + byUser(true));
    qv::part<DMRegisters>().ConfirmaRegra(res());
    d().key[std::size_t(index(StayTwin::Reserva))].clear();
}

// ------------------------------------------------------------------------------------------
// delete, scroll

void DeskReservations::TBResBeforeDelete() {
    Dataset& r = res();
    qv::part<DMRegisters>().IniciaRegra(r);
    const QString code = text(r, kCodReserva);
    if (code.isEmpty()) return;
    // Billing records, companions and lines lose the link (and go when nothing else holds them);
    // stays taken over from it forget it.
    dm().ExcluirFechRelacSQL(QStringLiteral("RESERVAS"), kCodReserva, false, code);
    if (auditing(false))
        auditLine(lang(QStringLiteral("Exclusão efetuada no ítem \"Reservas\" no menu "
                                      "\"Movimentação\" no código de registro: ")) +
                  code + byUser(true));
}

void DeskReservations::TBResAfterScroll() {
    Dataset& r = res();
    if (!r.active() || r.isEmpty() || r.isEditing()) return;
    qv::part<DMRegisters>().FiltrarPacote(text(r, kCodApart));
}

// ------------------------------------------------------------------------------------------
// pickers

void DeskReservations::SelHospRes() {
    const bool chosen = qv::part<CompFrontDesk>().BuscaCliente(text(res(), kCodHosp));
    put(res(), kCodHosp,
        chosen ? dm().TBHosp.field(QStringLiteral("HOS_CODHOSPEDE")).asString() : QString());
}

void DeskReservations::SelPacoteRes() {
    if (!qv::part<CompFrontDesk>().DockPacoteExecute()) put(res(), kCodPacote, QVariant());
}

void DeskReservations::SelFPagtoRes() {
    if (!qv::part<CompFrontDesk>().DockFPgtoExecute()) put(res(), kCodFPagto, QVariant());
}

// ------------------------------------------------------------------------------------------
// companions

void DeskReservations::TBAcompsAfterPost() {
    if (auditing(false))
        auditLine(lang(QStringLiteral("Gravações foram efetuadas no cadastro de \"Acompanhantes\" "
                                      "com código de registro de entrada: ")) +
                  companionCodes(dm().TBAcomps));
}

void DeskReservations::TBAcompsBeforeDelete() {
    qv::part<DMRegisters>().IniciaRegra(dm().TBAcomps);
    if (auditing(false))
        auditLine(lang(QStringLiteral("Foi excluído o cadastro de \"Acompanhantes\" com código de "
                                      "registro de entrada: ")) +
                  companionCodes(dm().TBAcomps));
}

// ------------------------------------------------------------------------------------------
// closings

void DeskReservations::SelEntrFech() {
    DMData& data = dm();
    if (!data.TBFechEntr.active()) data.TBFechEntr.open();
    const QString code = data.TBFechEntr.isEmpty()
                             ? QString()
                             : text(data.TBFechEntr, QStringLiteral("ENT_CODENTRADA"));
    data.FechaAbre(data.QryTBFechEntr);
    if (!code.isEmpty()) data.QryTBFechEntr.locate(QStringLiteral("ENT_CODENTRADA"), code);
}

// ------------------------------------------------------------------------------------------
// binding

void DeskReservations::bindReservationRules() {
    DMData& data = dm();
    DMRegisters& regras = qv::part<DMRegisters>();
    // The list shows whether a reservation is active as "Sim" or "Não".
    data.QryRes.defineField(QStringLiteral("Ativa"))
        .setDisplayLabel(QStringLiteral("Reserva Ativa?"))
        .onGetText = [](const qv::db::Field& f, bool) {
        if (f.isNull()) return QString();
        return lang(f.asBoolean() ? QStringLiteral("Sim") : QStringLiteral("Não"));
    };
    Dataset& r = data.TBRes;
    r.addLookupField(QStringLiteral("Apartamento"), qv::db::DataType::String, 30,
                     {&data.TBApart, kCodApart, QStringLiteral("APA_CODAPARTAMENTO"),
                      QStringLiteral("APA_APARTAMENTO")});
    r.addLookupField(
        QStringLiteral("Hospede"), qv::db::DataType::String, 40,
        {&data.TBHosp, kCodHosp, QStringLiteral("HOS_CODHOSPEDE"), QStringLiteral("HOS_HOSPEDE")});
    r.addLookupField(
        QStringLiteral("Pacote"), qv::db::DataType::String, 30,
        {&data.TBPacotes, kCodPacote, QStringLiteral("PCT_CODPACOTE"), QStringLiteral("PCT_NOME")});

    // A failed save leaves the record as the user typed it: a new reservation has no code yet,
    // so its linked rows keep the provisional key and an abandon unlinks them.
    const auto failed = [&regras](Dataset& ds) {
        regras.DesfazRegra(ds);
        if (ds.state() == qv::db::DataSetState::Insert && !ds.field(kCodReserva).isNull())
            ds.field(kCodReserva).clear();
    };
    r.beforePost = [this, failed](Dataset& ds) {
        try {
            TBResBeforePost();
        } catch (...) {
            failed(ds);
            throw;
        }
    };
    r.onPostError = failed;
    r.afterPost = [this, &regras](Dataset& ds) {
        try {
            TBResAfterPost();
        } catch (...) {
            regras.DesfazRegraAposFalha(ds, desk().typedKept(StayTwin::Reserva));
            throw;
        }
    };
    r.beforeDelete = beforeRule(regras, [this](Dataset&) { TBResBeforeDelete(); });
    r.afterDelete = regras.TBResAfterDeleteHandler();
    r.afterScroll = [this](Dataset&) { TBResAfterScroll(); };

    Dataset& a = data.TBAcomps;
    a.addLookupField(QStringLiteral("Acomp"), qv::db::DataType::String, 40,
                     {&data.TBHosp, QStringLiteral("ACO_CODHOSPEDE"),
                      QStringLiteral("HOS_CODHOSPEDE"), QStringLiteral("HOS_HOSPEDE")});
    a.beforePost = beforeRule(regras, [&regras](Dataset& ds) { regras.IniciaRegra(ds); });
    a.afterPost = afterRule(regras, [this](Dataset&) { TBAcompsAfterPost(); });
    a.beforeDelete = beforeRule(regras, [this](Dataset&) { TBAcompsBeforeDelete(); });
    a.afterDelete = regras.TBResAfterDeleteHandler();
    a.beforeCancel = [&regras](Dataset& ds) { regras.DesfazRegra(ds); };
}
