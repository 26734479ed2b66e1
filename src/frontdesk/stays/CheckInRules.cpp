// The data side of check-in and check-out: a reservation taken over by a new stay, the closing's
// save and the totals of an abandoned closing stored into the open stay.
#include "data/DMData.h"
#include "data/network/DMNetwork.h"
#include "data/registers/DMRegisters.h"
#include "data/registers/RegisterRules.h"
#include "frontdesk/DMFrontDesk.h"
#include "frontdesk/DMFrontDeskPrivate.h"
#include "frontdesk/stays/RoomState.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/system/Clock.h"
#include "ui/Translate.h"

using qv::db::Dataset;
using qv::ui::lang;
using namespace qv::frontdesk;
using qv::frontdesk::internal::dm;
using qv::frontdesk::internal::Quiet;
using qv::frontdesk::internal::text;
using qv::frontdesk::internal::told;

namespace {

// The stay's fields and the reservation's they take, in this order.
constexpr std::pair<const char*, const char*> kTakeOver[] = {
    {"ENT_TIPOCALCULO", "RES_TIPOCALCULO"},       {"ENT_CODFPAGTO", "RES_CODFPAGTO"},
    {"ENT_CODRESERVA", "RES_CODRESERVA"},         {"ENT_CODPACOTE", "RES_CODPACOTE"},
    {"ENT_CODHOSPEDE", "RES_CODHOSPEDE"},         {"ENT_DATAENTRADA", "RES_DATAENTRADA"},
    {"ENT_HORAENTRADA", "RES_HORAENTRADA"},       {"ENT_PREVISAO", "RES_DATASAIDA"},
    {"ENT_HORAPREVISAO", "RES_HORAPREVISAO"},     {"ENT_QTDADULTOS", "RES_QTDADULTOS"},
    {"ENT_QTDCRIANCAS", "RES_QTDCRIANCAS"},       {"ENT_QTDPAGANTES", "RES_QTDPAGANTES"},
    {"ENT_VALORDIARIA", "RES_VALORDIARIA"},       {"ENT_QTDDIARIA", "RES_QTDDIARIA"},
    {"ENT_TOTALDIARIA", "RES_TOTALDIARIA"},       {"ENT_SUBTOTAL", "RES_SUBTOTAL"},
    {"ENT_DESCACRESCGERAL", "RES_DESCACRESC"},    {"ENT_TOTALGERAL", "RES_TOTALGERAL"},
    {"ENT_PENDENCIAS", "RES_PENDENCIAS"},         {"ENT_TOTALPAGO", "RES_ADIANTAMENTO"},
    {"ENT_FORMAPAGAMENTO", "RES_FORMAPAGAMENTO"}, {"ENT_PAGPEND", "RES_PAGPEND"},
    {"ENT_PAGADIANT", "RES_PAGADIANT"},
};

}  // namespace

void DMFrontDesk::takeOverReservation(const QString& reserva) {
    Dataset& e = dm().TBEntr;
    if (!e.active() || e.state() != qv::db::DataSetState::Insert || reserva.isEmpty()) return;
    const QString key = linkCode(StayTwin::Entrada);
    if (key.isEmpty()) return;
    qv::db::Connection& c = dm().IBD.connection();

    QStringList columns;
    for (const auto& [stay, res] : kTakeOver) columns << QLatin1String(res);
    QVariantList values;
    {
        qv::db::Statement st(c, QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                                    QStringLiteral(" FROM RESERVAS WHERE RES_CODRESERVA = ?"));
        st.bind(1, reserva);
        if (!st.step()) return;
        for (int i = 0; i < columns.size(); ++i) values << st.value(i);
    }
    {
        const Quiet quiet(d(), StayTwin::Entrada);
        int i = 0;
        for (const auto& [stay, res] : kTakeOver)
            quietSet(StayTwin::Entrada, QLatin1String(stay), values[i++]);
    }
    recomputeTotals(StayTwin::Entrada);

    // Companions and the reservation's own lines under the stay's provisional key: the save
    // re-keys them, abandoning gives the companions back and deletes the copies.
    qv::db::Transaction t(c);
    const QVariantList p{key, reserva};
    // Companions another workstation's window already took over stay with it.
    c.exec(QStringLiteral("UPDATE ACOMPANHANTES SET ACO_CODENTRADA = ? WHERE ACO_CODRESERVA = ?"
                          " AND COALESCE(ACO_CODENTRADA, '') = ''"),
           p);
    c.exec(
        QStringLiteral("INSERT INTO ACREDESC (CODENTRADA, CODRESERVA, DESCRICAO, DATAHORA, VALOR,"
                       " TIPO) SELECT ?, CODRESERVA, DESCRICAO, DATAHORA, VALOR, TIPO"
                       " FROM ACREDESC WHERE CODRESERVA = ? AND COALESCE(CODENTRADA, '') = ''"),
        p);
    c.exec(QStringLiteral("INSERT INTO PAGPEND (CODENTRADA, CODRESERVA, CODCOBR, DESCRICAO, PAGO,"
                          " CODFPAGTO, DATAHORA, VALOR) SELECT ?, CODRESERVA, CODCOBR, DESCRICAO,"
                          " PAGO, CODFPAGTO, DATAHORA, VALOR FROM PAGPEND"
                          " WHERE CODRESERVA = ? AND COALESCE(CODENTRADA, '') = ''"),
           p);
    t.commit();
    CalcEdit();  // the totals of the lines now linked to the stay
}

// ------------------------------------------------------------------------------------------
// the closing

void DMFrontDesk::TBFechEntrBeforePost() {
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
    qv::part<DMRegisters>().IniciaRegra(f);
    const QString code = text(f, QStringLiteral("ENT_CODENTRADA"));
    syncTypedTotals(StayTwin::Fechamento, code);
    recomputeTotals(StayTwin::Fechamento);
    // Only a room that still holds this stay: a past closing edited later frees nothing.
    rooms::freeRoomsOf(dm().IBD.connection(), code);
}

void DMFrontDesk::storeKeptTotals(const QString& stay,
                                  const QVector<QPair<StayField, double>>& kept) {
    if (stay.isEmpty() || kept.isEmpty()) return;
    qv::db::Connection& c = dm().IBD.connection();
    qv::db::Transaction t(c);
    StayTotalsInput in;
    {
        qv::db::Statement st(c, QStringLiteral("SELECT * FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = ?"
                                               " AND ENT_HORASAIDA IS NULL"));
        st.bind(1, stay);
        if (!st.step()) return;  // closed meanwhile: its billed totals stay
        const auto column = [&st](const QString& name) {
            for (int i = 0; i < st.columnCount(); ++i)
                if (st.columnName(i).compare(name, Qt::CaseInsensitive) == 0) return st.value(i);
            return QVariant();
        };
        in.twin = StayTwin::Entrada;
        in.record = StayRecord::read(StayTwin::Entrada, column);
        in.package = internal::packageOf(column(QStringLiteral("ENT_CODAPARTAMENTO")).toString(),
                                         column(QStringLiteral("ENT_CODPACOTE")))
                         .second;
    }
    const QDateTime now = qv::sys::Clock::now();
    in.now = {now.date().toJulianDay(), now.time().msecsSinceStartOfDay()};
    for (const auto& [field, value] : kept) in.record.set(field, value);
    in.changed = kept.last().first;
    const double paid = in.record.num(StayField::TotalPago);
    const StayTotals pass = computeStayTotals(in);
    StayRecord out = pass.record;
    // The kept totals, what the engine changed with them, the grand total and the amount due;
    // never the amount paid.
    QVector<StayField> fields;
    for (const auto& [field, value] : kept) {
        fields << field;
        out.set(field, value);
    }
    for (const StayField f : pass.changed)
        if (!fields.contains(f) && f != StayField::TotalPago &&
            !stayColumn(StayTwin::Entrada, f).isEmpty())
            fields << f;
    for (const StayField f : {StayField::TotalGeral, StayField::Pendencias})
        if (!fields.contains(f)) fields << f;
    out.set(StayField::TotalPago, paid);
    out.set(StayField::Pendencias, out.num(StayField::TotalGeral) - paid);
    QStringList sets;
    QVariantList values;
    for (const StayField f : fields) {
        sets << stayColumn(StayTwin::Entrada, f) + QStringLiteral(" = ?");
        values << out.variant(f);
    }
    values << stay;
    c.exec(QStringLiteral("UPDATE ENTRAHOSPEDE SET ") + sets.join(QStringLiteral(", ")) +
               QStringLiteral(" WHERE ENT_CODENTRADA = ?"),
           values);
    qv::part<DMNetwork>().RedeAvisaEstacoes();
    t.commit();
}

void DMFrontDesk::bindClosingRules() {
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
    f.beforePost = qv::rules::beforeRule(qv::part<DMRegisters>(),
                                         [this](Dataset&) { TBFechEntrBeforePost(); });
}
