#pragma once

#include <QStringList>
#include <iterator>
#include <string_view>

// The columns of a stay (ENTRAHOSPEDE) that its windows, its totals, the room board and a
// reservation taken over read, each with the column of a closed stay and of a reservation
// (RESERVAS) that holds the same figure. The one list: the totals engine names its fields'
// columns from it, the board reads these of a stay and of a reservation, a check-in copies the
// reservation's columns marked taken over.
namespace qv::stays {

struct StayColumn {
    const char* stay;         // an open stay's column
    const char* closing;      // a closed stay's (the real exit instead of the expected one)
    const char* reservation;  // the reservation's; empty where a reservation has none
    bool takenOver;           // a check-in copies it from the reservation it takes over
};

inline constexpr StayColumn kStayColumns[] = {
    {"ENT_CODENTRADA", "ENT_CODENTRADA", "", false},
    {"ENT_CODRESERVA", "ENT_CODRESERVA", "RES_CODRESERVA", true},
    {"ENT_CODAPARTAMENTO", "ENT_CODAPARTAMENTO", "RES_CODAPARTAMENTO", false},
    {"ENT_CODHOSPEDE", "ENT_CODHOSPEDE", "RES_CODHOSPEDE", true},
    {"ENT_CODPACOTE", "ENT_CODPACOTE", "RES_CODPACOTE", true},
    {"ENT_CODFPAGTO", "ENT_CODFPAGTO", "RES_CODFPAGTO", true},
    {"ENT_TIPOCALCULO", "ENT_TIPOCALCULO", "RES_TIPOCALCULO", true},
    {"ENT_DATAENTRADA", "ENT_DATAENTRADA", "RES_DATAENTRADA", true},
    {"ENT_HORAENTRADA", "ENT_HORAENTRADA", "RES_HORAENTRADA", true},
    {"ENT_PREVISAO", "ENT_DATASAIDA", "RES_DATASAIDA", true},
    {"ENT_HORAPREVISAO", "ENT_HORASAIDA", "RES_HORAPREVISAO", true},
    {"ENT_QTDADULTOS", "ENT_QTDADULTOS", "RES_QTDADULTOS", true},
    {"ENT_QTDCRIANCAS", "ENT_QTDCRIANCAS", "RES_QTDCRIANCAS", true},
    {"ENT_QTDPAGANTES", "ENT_QTDPAGANTES", "RES_QTDPAGANTES", true},
    {"ENT_FORMAPAGAMENTO", "ENT_FORMAPAGAMENTO", "RES_FORMAPAGAMENTO", true},
    {"ENT_QTDNORMAL", "ENT_QTDNORMAL", "RES_QTDNORMAL", false},
    {"ENT_VLRNORMAL", "ENT_VLRNORMAL", "RES_VLRNORMAL", false},
    {"ENT_QTDEXTRA", "ENT_QTDEXTRA", "RES_QTDEXTRA", false},
    {"ENT_VLREXTRA", "ENT_VLREXTRA", "RES_VLREXTRA", false},
    {"ENT_TOTALEXTRAS", "ENT_TOTALEXTRAS", "RES_TOTALEXTRAS", false},
    {"ENT_VALORDIARIA", "ENT_VALORDIARIA", "RES_VALORDIARIA", true},
    {"ENT_QTDDIARIA", "ENT_QTDDIARIA", "RES_QTDDIARIA", true},
    {"ENT_TOTALDIARIA", "ENT_TOTALDIARIA", "RES_TOTALDIARIA", true},
    {"ENT_PORHORA", "ENT_PORHORA", "RES_PORHORA", false},
    {"ENT_QTDHORAS", "ENT_QTDHORAS", "RES_QTDHORAS", false},
    {"ENT_TOTALHORAS", "ENT_TOTALHORAS", "RES_TOTALHORAS", false},
    {"ENT_PORMINUTO", "ENT_PORMINUTO", "RES_PORMINUTO", false},
    {"ENT_QTDMINUTOS", "ENT_QTDMINUTOS", "RES_QTDMINUTOS", false},
    {"ENT_TOTALMINUTOS", "ENT_TOTALMINUTOS", "RES_TOTALMINUTOS", false},
    {"ENT_SUBTOTAL", "ENT_SUBTOTAL", "RES_SUBTOTAL", true},
    {"ENT_TOTALLIGACAO", "ENT_TOTALLIGACAO", "", false},
    {"ENT_TOTALBAR", "ENT_TOTALBAR", "", false},
    {"ENT_DESCACRESCGERAL", "ENT_DESCACRESCGERAL", "RES_DESCACRESC", true},
    {"ENT_DESCACRESC", "ENT_DESCACRESC", "", false},
    {"ENT_PAGPEND", "ENT_PAGPEND", "RES_PAGPEND", true},
    {"ENT_PAGADIANT", "ENT_PAGADIANT", "RES_PAGADIANT", true},
    {"ENT_TOTALGERAL", "ENT_TOTALGERAL", "RES_TOTALGERAL", true},
    {"ENT_TOTALPAGO", "ENT_TOTALPAGO", "RES_ADIANTAMENTO", true},
    {"ENT_PENDENCIAS", "ENT_PENDENCIAS", "RES_PENDENCIAS", true},
};

// The entry of an open stay's column; the end of the list when it has none.
constexpr const StayColumn* findStayColumn(std::string_view stay) {
    for (const StayColumn& c : kStayColumns)
        if (std::string_view(c.stay) == stay) return &c;
    return std::end(kStayColumns);
}

// The open stay's columns and the reservation's (those it has), in the list's order.
inline const QStringList& stayColumnNames() {
    static const QStringList names = [] {
        QStringList l;
        for (const StayColumn& c : kStayColumns) l << QLatin1String(c.stay);
        return l;
    }();
    return names;
}
inline const QStringList& reservationColumnNames() {
    static const QStringList names = [] {
        QStringList l;
        for (const StayColumn& c : kStayColumns)
            if (*c.reservation) l << QLatin1String(c.reservation);
        return l;
    }();
    return names;
}

}  // namespace qv::stays
