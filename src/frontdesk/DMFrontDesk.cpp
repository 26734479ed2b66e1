// The data module's front desk: its binding, the editing context and the board's room.
#include "frontdesk/DMFrontDesk.h"

#include "data/DMData.h"
#include "frontdesk/DMFrontDeskPrivate.h"
#include "platform/db/Dataset.h"

using qv::frontdesk::BoardRoom;
using qv::frontdesk::StayTwin;

DeskContext::DeskContext() : m_d(new Private) {}

DeskContext::~DeskContext() {
    delete m_d;
}

DeskContext::Private& DeskContext::d() const {
    return *m_d;
}

DMFrontDesk::DMFrontDesk() : Part(this) {}

DMFrontDesk::~DMFrontDesk() = default;

void DMFrontDesk::BindFrontDeskRules() {
    bindTotals();
    bindStayRules();
    BindChargeRules();
    bindReservationRules();
    bindClosingRules();
    // The check-out window shows the room's name, from the rooms the check-out locates.
    DMData& data = qv::part<DMData>();
    if (!data.TBFechEntr.findField(QStringLiteral("Apartamento")))
        data.TBFechEntr.addLookupField(
            QStringLiteral("Apartamento"), qv::db::DataType::String, 30,
            {&data.QryApart, QStringLiteral("ENT_CODAPARTAMENTO"),
             QStringLiteral("APA_CODAPARTAMENTO"), QStringLiteral("APA_APARTAMENTO")});
    // What a workstation that stopped while editing left linked to a record never saved.
    qv::part<DMData>().AfterConfigDBHook = [this] { clearStaleKeys(); };
}

QString DeskContext::RetornaTipoCheck() const {
    const DMData& dm = qv::part<DMData>();
    const bool entrada = dm.TBEntr.active(), fechamento = dm.TBFechEntr.active();
    if (fechamento && !entrada) return QStringLiteral("fechamento");
    if (entrada && !fechamento) return QStringLiteral("entrada");
    if (dm.TBRes.active() && !entrada && !fechamento) return QStringLiteral("reserva");
    return {};
}

std::optional<StayTwin> DeskContext::twinOfContext() const {
    const QString ctx = RetornaTipoCheck();
    if (ctx == QLatin1String("entrada")) return StayTwin::Entrada;
    if (ctx == QLatin1String("fechamento")) return StayTwin::Fechamento;
    if (ctx == QLatin1String("reserva")) return StayTwin::Reserva;
    return std::nullopt;
}

qv::db::Dataset& DeskContext::dataset(StayTwin twin) const {
    DMData& dm = qv::part<DMData>();
    switch (twin) {
        case StayTwin::Entrada:
            return dm.TBEntr;
        case StayTwin::Fechamento:
            return dm.TBFechEntr;
        case StayTwin::Reserva:
            break;
    }
    return dm.TBRes;
}

std::optional<BoardRoom> DeskContext::boardRoom() const {
    const qv::db::Dataset& m = qv::part<DMData>().MQryTBRecep;
    if (!m.active() || m.isEmpty()) return std::nullopt;
    const auto text = [&m](const char* name) {
        const qv::db::Field* f = m.findField(QLatin1String(name));
        return f ? f->asString() : QString();
    };
    BoardRoom r;
    r.room = text("APA_CODAPARTAMENTO");
    r.number = text("APA_APARTAMENTO");
    r.situacao = text("APA_SITUACAO");
    r.stay = text("APA_CODENTRADA");
    r.reservation = text("ENT_CODRESERVA");
    r.guestCaption = text("HospedeCaption");
    const qv::db::Field* cleaning = m.findField(QStringLiteral("APA_MANUTENCAO"));
    r.cleaning = cleaning && !cleaning->isNull() ? cleaning->asInteger() : 0;
    return r;
}
