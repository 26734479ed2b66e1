// Strings are joined in one allocation.
#define QT_USE_QSTRINGBUILDER

#include "data/board/BoardRow.h"

#include <QStringList>

#include "ui/CompSystem.h"

namespace qv::board {

namespace {

const QString kNl = QStringLiteral("\n");

QDate toDate(const QVariant& v) {
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

// The two digits at i, or -1.
int twoDigits(const QString& s, int i) {
    const QChar a = s.at(i), b = s.at(i + 1);
    if (a < QLatin1Char('0') || a > QLatin1Char('9') || b < QLatin1Char('0') ||
        b > QLatin1Char('9'))
        return -1;
    return (a.unicode() - '0') * 10 + (b.unicode() - '0');
}

QTime toTime(const QVariant& v) {
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QTime) return v.toTime();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().time();
    QString s = v.toString();
    if (s.size() > 10 && (s.at(10) == QLatin1Char(' ') || s.at(10) == QLatin1Char('T')))
        s = s.mid(11);
    // The stored forms "HH:mm:ss" and "HH:mm" read directly; anything else through the patterns.
    if ((s.size() == 8 || s.size() == 5) && s.at(2) == QLatin1Char(':') &&
        (s.size() == 5 || s.at(5) == QLatin1Char(':'))) {
        const int h = twoDigits(s, 0), m = twoDigits(s, 3),
                  sec = s.size() == 8 ? twoDigits(s, 6) : 0;
        if (h >= 0 && m >= 0 && sec >= 0) return QTime(h, m, sec);
    }
    QTime t = QTime::fromString(s, QStringLiteral("HH:mm:ss"));
    if (!t.isValid()) t = QTime::fromString(s, QStringLiteral("HH:mm"));
    return t;
}

QString textOf(const Record& r, const QString& column) {
    const QVariant v = r.value(column);
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

int intOf(const Record& r, const QString& column) {
    return r.value(column).toInt();
}

constexpr qint64 kDayMs = 86400000;

qint64 momentAt(const QDate& d, const QTime& t) {
    return d.toJulianDay() * kDayMs + t.msecsSinceStartOfDay();
}

// A date and a time of a record, with the moment they stand for (kNoMoment without a date; a
// missing time is midnight).
struct Moment {
    QDate date;
    QTime time;
    qint64 at = kNoMoment;
    bool valid() const { return at != kNoMoment; }
};

Moment momentIn(const Record& r, const QString& dateColumn, const QString& timeColumn) {
    Moment m;
    m.date = toDate(r.value(dateColumn));
    if (!m.date.isValid()) return {};
    m.time = toTime(r.value(timeColumn));
    if (!m.time.isValid()) m.time = QTime(0, 0);
    m.at = momentAt(m.date, m.time);
    return m;
}

Moment endOf(const Record& r) {
    return momentIn(r, QStringLiteral("RES_DATASAIDA"), QStringLiteral("RES_HORAPREVISAO"));
}
Moment entryOf(const Record& r) {
    return momentIn(r, QStringLiteral("RES_DATAENTRADA"), QStringLiteral("RES_HORAENTRADA"));
}
Moment exitOf(const Record& stay) {
    return momentIn(stay, QStringLiteral("ENT_PREVISAO"), QStringLiteral("ENT_HORAPREVISAO"));
}

class Builder {
public:
    Builder(const BoardInput& in, const QDateTime& now, const BoardTexts& tx)
        : in(in), now(now), nowAt(boardMoment(now)), tx(tx) {}

    BoardRow build();

private:
    QString phrase(const char* utf8) const {
        if (tx.phrases)
            if (const auto it = tx.phrases->constFind(utf8); it != tx.phrases->constEnd())
                return it.value();
        const QString s = QString::fromUtf8(utf8);
        const QString t = tx.tr ? tx.tr(s) : s;
        if (tx.phrases) tx.phrases->insert(utf8, t);
        return t;
    }
    QString money(const Record& r, const QString& column) const {
        const double v = r.value(column).toDouble();
        return tx.money ? tx.money(v) : QString::number(v, 'f', 2);
    }
    QString text(const Record& r, const QString& column) const { return textOf(r, column); }
    // "hh:mm" + " de " + the date in the configured format.
    QString moment(const Moment& m) const {
        return m.time.toString(QStringLiteral("HH:mm")) + phrase(" de ") +
               m.date.toString(tx.dateFormat);
    }
    // The end time of day minus the current time of day, as two-digit hours and minutes.
    void remaining(const QTime& end, QString& hh, QString& mm) const {
        const int secs = qMax(0, now.time().secsTo(end));
        hh = QStringLiteral("%1").arg(secs / 3600, 2, 10, QLatin1Char('0'));
        mm = QStringLiteral("%1").arg((secs % 3600) / 60, 2, 10, QLatin1Char('0'));
    }

    void freeRoom();
    void occupiedRoom();
    void nextReservation();
    void cleaning();
    QString reservedHint(const Record& res, const QString& guest) const;
    QString occupiedHint(const Record& stay, const QString& guest) const;

    const BoardInput& in;
    const QDateTime now;
    const qint64 nowAt;
    const BoardTexts& tx;
    BoardRow r;
    QString room;
    QString occupant;  // the occupant's name; empty for a room that is not occupied
};

BoardRow Builder::build() {
    r = in.previous.value_or(BoardRow{});
    const Record& q = in.room;
    r.APA_CODENTRADA = text(q, QStringLiteral("APA_CODENTRADA"));
    r.APA_CODAPARTAMENTO = text(q, QStringLiteral("APA_CODAPARTAMENTO"));
    r.APA_APARTAMENTO = text(q, QStringLiteral("APA_APARTAMENTO"));
    r.CAT_CODCATEGORIA = text(q, QStringLiteral("CAT_CODCATEGORIA"));
    r.CAT_CATEGORIA = text(q, QStringLiteral("CAT_CATEGORIA"));
    r.APA_SITUACAO = text(q, QStringLiteral("APA_SITUACAO"));
    r.APA_MANUTENCAO = intOf(q, QStringLiteral("APA_MANUTENCAO"));
    r.ENT_CODRESERVA = text(q, QStringLiteral("ENT_CODRESERVA"));
    r.ENT_CODHOSPEDE = text(q, QStringLiteral("ENT_CODHOSPEDE"));
    r.APA_SHOWORDER = intOf(q, QStringLiteral("APA_SHOWORDER"));
    r.ImageDateVisible = r.ImageTimeVisible = r.ImageResVisible = r.ImageBlockVisible = false;
    r.ImageHospVisible = r.ImageHospsVisible = false;
    r.ImageHint.clear();
    r.DBCategHint.clear();
    r.HospedeCaption.clear();
    r.HospedeHint.clear();
    room = r.APA_APARTAMENTO;

    if (r.APA_SITUACAO == QLatin1String("LIVRE"))
        freeRoom();
    else if (r.APA_SITUACAO == QLatin1String("OCUPADO"))
        occupiedRoom();
    nextReservation();
    cleaning();
    r.DBCategHint = phrase("Categoria: ") + r.CAT_CATEGORIA + phrase(".");
    return r;
}

void Builder::freeRoom() {
    r.ImagePicture = 0;
    const Record& res = in.reservation;
    if (!res.isEmpty()) {
        r.ImagePicture = 2;
        const QString guest = text(res, QStringLiteral("HOS_HOSPEDE"));
        const Moment end = endOf(res);
        r.ImageDateHint = phrase("A finalização do prazo de reserva atual do apartamento ") + room +
                          kNl + phrase("para ") + guest + kNl + phrase("está prevista para ") +
                          moment(end) + phrase("!");
        r.ImageDateVisible = true;
        const QTime endTime = toTime(res.value(QStringLiteral("RES_HORAPREVISAO")));
        if (toDate(res.value(QStringLiteral("RES_DATASAIDA"))) == now.date() && endTime.isValid() &&
            now.time() < endTime) {
            QString hh, mm;
            remaining(endTime, hh, mm);
            r.ImageTimeHint = phrase("A finalização do prazo de reserva atual do apartamento ") +
                              room + kNl + phrase("para ") + guest + kNl +
                              phrase("estará concluída em ") + hh + phrase(" hora(s)") +
                              phrase(" e ") + mm + phrase(" minuto(s)!");
            r.ImageTimeVisible = true;
            // Every same-day remaining time is below six days.
            r.ImageBlockPicture = 6;
            r.ImageBlockHint = phrase("O prazo de reserva do apartamento ") + room + kNl +
                               phrase("para ") + guest + kNl +
                               phrase("está se encerrando e até o momento o") + kNl +
                               phrase("procedimento de entrada não foi efetuado!");
            r.ImageBlockVisible = true;
        }
        r.ImageHint = reservedHint(res, guest);
        r.HospedeCaption = phrase("RESERVADO");
        r.HospedeHint = phrase("Hoje, o apartamento ") + room + kNl +
                        phrase("está reservado para") + kNl + guest + phrase("!");
    } else {
        r.ImageHint = phrase("Dê um duplo clique") + kNl + phrase("sobre o ícone do") + kNl +
                      phrase("apartamento para") + kNl + phrase("efetuar a entrada!");
        r.HospedeCaption = phrase("LIVRE");
        r.HospedeHint = phrase("O apartamento ") + room + phrase(" está livre!");
    }
}

void Builder::occupiedRoom() {
    r.ImagePicture = 1;
    const Record& st = in.stay;
    occupant = text(st, QStringLiteral("HOS_HOSPEDE"));
    const Moment exit = exitOf(st);
    if (exit.valid() && nowAt < exit.at) {
        r.ImageDateHint = phrase("A desocupação do apartamento ") + room + kNl + phrase("por ") +
                          occupant + kNl + phrase("está prevista para ") + moment(exit) +
                          phrase("!");
        r.ImageDateVisible = true;
        const QTime exitTime = toTime(st.value(QStringLiteral("ENT_HORAPREVISAO")));
        if (exit.date == now.date() && exitTime.isValid() && now.time() < exitTime) {
            QString hh, mm;
            remaining(exitTime, hh, mm);
            r.ImageTimeHint = phrase("A desocupação do apartamento ") + room + kNl +
                              phrase("por ") + occupant + kNl + phrase("estará concluída em ") +
                              hh + phrase(" hora(s) e ") + mm + phrase(" minuto(s)!");
            r.ImageTimeVisible = true;
            // Every same-day remaining time is below one day.
            r.ImageBlockPicture = 6;
            r.ImageBlockHint = phrase("O prazo de ocupação do apartamento ") + room + kNl +
                               phrase("por ") + occupant + kNl +
                               phrase("está se encerrando e até o momento") + kNl +
                               phrase("o fechamento não foi efetuado!");
            r.ImageBlockVisible = true;
        }
    } else {
        r.ImageBlockPicture = 7;
        r.ImageBlockHint = phrase("O prazo de ocupação do apartamento ") + room + kNl +
                           phrase("por ") + occupant + kNl +
                           phrase("está encerrado, porém, até o momento") + kNl +
                           phrase("o fechamento não foi efetuado!");
        r.ImageBlockVisible = true;
    }
    const int adults = intOf(st, QStringLiteral("ENT_QTDADULTOS"));
    const int children = intOf(st, QStringLiteral("ENT_QTDCRIANCAS"));
    const int persons = adults + children;
    r.ImageHospVisible = persons == 1 || persons >= 3;
    r.ImageHospsVisible = persons >= 2;
    r.ImageHospHint = phrase("Há ") + text(st, QStringLiteral("ENT_QTDADULTOS")) +
                      phrase(" adulto(s) e ") + text(st, QStringLiteral("ENT_QTDCRIANCAS")) +
                      phrase(" criança(s)") + kNl + phrase("hospedado(s) no apartamento ") + room;
    r.ImageHospsHint = r.ImageHospHint;
    r.ImageHint = occupiedHint(st, occupant);
    r.HospedeCaption = CompSystem::Palavra(occupant, 1);
    r.HospedeHint = phrase("O apartamento ") + room + phrase(" está ocupado por") + kNl + occupant +
                    phrase("!");
}

void Builder::nextReservation() {
    const Record& first = in.nextReservation;
    if (first.isEmpty()) return;
    const Record* next = &first;
    // The reservation shown as "RESERVADO" now, or the occupant's own: the next other one.
    if (r.HospedeCaption == phrase("RESERVADO") ||
        text(first, QStringLiteral("HOS_HOSPEDE")) == occupant)
        next = &in.otherReservation;
    if (next->isEmpty()) return;
    const Moment end = endOf(*next);
    if (!(end.valid() && nowAt < end.at)) return;
    r.ImageResVisible = true;
    const Moment entry = entryOf(*next);
    r.ImageResHint = phrase("A reserva posterior para o apartamento ") + room + kNl +
                     phrase("está marcada para ") + text(*next, QStringLiteral("HOS_HOSPEDE")) +
                     kNl + phrase("com entrada prevista para ") + moment(entry) + phrase("!");
}

void Builder::cleaning() {
    if (r.APA_MANUTENCAO != 1) return;
    r.ImagePicture = r.APA_SITUACAO == QLatin1String("LIVRE") ? 4 : 5;
    if (r.HospedeCaption == phrase("LIVRE")) r.HospedeCaption = phrase("EM MANUTENÇÃO");
    r.HospedeHint += kNl + phrase("Atualmente, este apartamento está em") + kNl +
                     phrase("processo de limpeza e/ou arrumação.");
}

QString Builder::reservedHint(const Record& res, const QString& guest) const {
    const Moment entry = entryOf(res);
    const Moment end = endOf(res);
    const QStringList lines = {
        phrase("Estatus do Quarto: Reservado."),
        phrase("Hóspede: ") + guest + phrase("."),
        phrase("Quarto/Apartamento: ") + room + phrase("."),
        phrase("Categoria: ") + r.CAT_CATEGORIA + phrase("."),
        phrase("Entrada: ") + moment(entry) + phrase("."),
        phrase("Saída: ") + moment(end) + phrase("."),
        phrase("Adultos: ") + text(res, QStringLiteral("RES_QTDADULTOS")) + phrase(".") +
            phrase(" Crianças: ") + text(res, QStringLiteral("RES_QTDCRIANCAS")) + phrase(".") +
            phrase(" Pagantes: ") + text(res, QStringLiteral("RES_QTDPAGANTES")) + phrase("."),
        phrase("Valor da Diária: ") + money(res, QStringLiteral("RES_VALORDIARIA")) + phrase(".") +
            phrase(" Qtd. Diárias: ") + text(res, QStringLiteral("RES_QTDDIARIA")) + phrase("."),
        phrase("Total de Diárias: ") + money(res, QStringLiteral("RES_TOTALDIARIA")) + phrase("."),
        phrase("Valor por Hora: ") + money(res, QStringLiteral("RES_PORHORA")) + phrase(".") +
            phrase(" Qtd. Horas: ") + text(res, QStringLiteral("RES_QTDHORAS")) + phrase("."),
        phrase("Total de Horas: ") + money(res, QStringLiteral("RES_TOTALHORAS")) + phrase("."),
        phrase("Valor por Min: ") + money(res, QStringLiteral("RES_PORMINUTO")) + phrase(".") +
            phrase(" Qtd. Min: ") + text(res, QStringLiteral("RES_QTDMINUTOS")) + phrase("."),
        phrase("Total de Minutos: ") + money(res, QStringLiteral("RES_TOTALMINUTOS")) + phrase("."),
        phrase("SubTotal: ") + money(res, QStringLiteral("RES_SUBTOTAL")) + phrase(".") +
            phrase(" Extras: ") + money(res, QStringLiteral("RES_TOTALEXTRAS")) + phrase("."),
        phrase("Pendências: ") + money(res, QStringLiteral("RES_PAGPEND")) + phrase(".") +
            phrase(" Adiantamentos: ") + money(res, QStringLiteral("RES_PAGADIANT")) + phrase("."),
        phrase("Desc/Acrésc: ") + money(res, QStringLiteral("RES_DESCACRESC")) + phrase(".") +
            phrase(" Tot/Geral: ") + money(res, QStringLiteral("RES_TOTALGERAL")) + phrase("."),
        phrase("Devido: ") + money(res, QStringLiteral("RES_PENDENCIAS")) + phrase(".") +
            phrase(" Pago: ") + money(res, QStringLiteral("RES_ADIANTAMENTO")) + phrase("."),
        QString(),
        phrase("Dê um duplo clique sobre o ícone do"),
        phrase("apartamento para efetuar a entrada!"),
    };
    return lines.join(kNl);
}

QString Builder::occupiedHint(const Record& st, const QString& guest) const {
    const Moment entry =
        momentIn(st, QStringLiteral("ENT_DATAENTRADA"), QStringLiteral("ENT_HORAENTRADA"));
    const Moment exit = exitOf(st);
    const QStringList lines = {
        phrase("Estatus: Ocupado."),
        phrase("Hóspede: ") + guest + phrase("."),
        phrase("Quarto/Apart: ") + room + phrase("."),
        phrase("Categoria: ") + r.CAT_CATEGORIA + phrase("."),
        phrase("Entrada: ") + moment(entry) + phrase("."),
        phrase("Saída: ") + moment(exit) + phrase("."),
        phrase("Adultos: ") + text(st, QStringLiteral("ENT_QTDADULTOS")) + phrase(".") +
            phrase(" Crianças: ") + text(st, QStringLiteral("ENT_QTDCRIANCAS")) + phrase(".") +
            phrase(" Pagantes: ") + text(st, QStringLiteral("ENT_QTDPAGANTES")) + phrase("."),
        phrase("Valor da Diária: ") + money(st, QStringLiteral("ENT_VALORDIARIA")) + phrase(".") +
            phrase(" Qtd. Diárias: ") + text(st, QStringLiteral("ENT_QTDDIARIA")) + phrase("."),
        phrase("Total/Diárias: ") + money(st, QStringLiteral("ENT_TOTALDIARIA")) + phrase("."),
        phrase("Valor por Hora: ") + money(st, QStringLiteral("ENT_PORHORA")) + phrase(".") +
            phrase(" Qtd. Horas: ") + text(st, QStringLiteral("ENT_QTDHORAS")) + phrase("."),
        phrase("Total/Horas: ") + money(st, QStringLiteral("ENT_TOTALHORAS")) + phrase("."),
        phrase("Valor por Min: ") + money(st, QStringLiteral("ENT_PORMINUTO")) + phrase(".") +
            phrase(" Qtd. Min: ") + text(st, QStringLiteral("ENT_QTDMINUTOS")) + phrase("."),
        phrase("Total/Min: ") + money(st, QStringLiteral("ENT_TOTALMINUTOS")) + phrase("."),
        phrase("Ligações: ") + money(st, QStringLiteral("ENT_TOTALLIGACAO")) + phrase(".") +
            phrase(" Consumo: ") + money(st, QStringLiteral("ENT_TOTALBAR")) + phrase("."),
        phrase("SubTotal: ") + money(st, QStringLiteral("ENT_SUBTOTAL")) + phrase(".") +
            phrase(" Extras: ") + money(st, QStringLiteral("ENT_TOTALEXTRAS")) + phrase("."),
        phrase("Pendências: ") + money(st, QStringLiteral("ENT_PAGPEND")) + phrase(".") +
            phrase(" Adiantamentos: ") + money(st, QStringLiteral("ENT_PAGADIANT")) + phrase("."),
        phrase("Desc/Acrésc: ") + money(st, QStringLiteral("ENT_DESCACRESCGERAL")) + phrase(".") +
            phrase(" Tot/Geral: ") + money(st, QStringLiteral("ENT_TOTALGERAL")) + phrase("."),
        phrase("Devido: ") + money(st, QStringLiteral("ENT_PENDENCIAS")) + phrase(".") +
            phrase(" Pago: ") + money(st, QStringLiteral("ENT_TOTALPAGO")) + phrase("."),
        QString(),
        phrase("Dê um duplo clique sobre o ícone do"),
        phrase("apartamento para acessar a entrada!"),
    };
    return lines.join(kNl);
}

}  // namespace

Record upperKeys(const QVariantMap& values) {
    Record out;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        out.insert(it.key().toUpper(), it.value());
    return out;
}

QDateTime momentOf(const Record& r, const QString& dateColumn, const QString& timeColumn) {
    const Moment m = momentIn(r, dateColumn, timeColumn);
    return m.valid() ? QDateTime(m.date, m.time) : QDateTime();
}

qint64 boardMoment(const QDateTime& t) {
    return t.isValid() ? momentAt(t.date(), t.time()) : kNoMoment;
}

QDateTime fromBoardMoment(qint64 at) {
    if (at == kNoMoment) return {};
    return QDateTime(QDate::fromJulianDay(at / kDayMs),
                     QTime::fromMSecsSinceStartOfDay(int(at % kDayMs)));
}

const QStringList& roomColumns() {
    static const QStringList columns = {
        "APA_CODENTRADA", "APA_CODAPARTAMENTO", "APA_APARTAMENTO", "CAT_CODCATEGORIA",
        "CAT_CATEGORIA",  "APA_SITUACAO",       "APA_MANUTENCAO",  "APA_SHOWORDER",
        "ENT_CODRESERVA", "ENT_CODHOSPEDE",
    };
    return columns;
}

const QStringList& stayColumns() {
    static const QStringList columns = {
        "ENT_CODENTRADA",   "ENT_PREVISAO",     "ENT_HORAPREVISAO", "ENT_DATAENTRADA",
        "ENT_HORAENTRADA",  "ENT_QTDADULTOS",   "ENT_QTDCRIANCAS",  "ENT_QTDPAGANTES",
        "ENT_VALORDIARIA",  "ENT_QTDDIARIA",    "ENT_TOTALDIARIA",  "ENT_PORHORA",
        "ENT_QTDHORAS",     "ENT_TOTALHORAS",   "ENT_PORMINUTO",    "ENT_QTDMINUTOS",
        "ENT_TOTALMINUTOS", "ENT_TOTALLIGACAO", "ENT_TOTALBAR",     "ENT_SUBTOTAL",
        "ENT_TOTALEXTRAS",  "ENT_PAGPEND",      "ENT_PAGADIANT",    "ENT_DESCACRESCGERAL",
        "ENT_TOTALGERAL",   "ENT_PENDENCIAS",   "ENT_TOTALPAGO",
    };
    return columns;
}

const QStringList& reservationColumns() {
    static const QStringList columns = {
        "RES_CODRESERVA",  "RES_CODAPARTAMENTO", "RES_CODHOSPEDE",   "RES_DATAENTRADA",
        "RES_HORAENTRADA", "RES_DATASAIDA",      "RES_HORAPREVISAO", "RES_QTDADULTOS",
        "RES_QTDCRIANCAS", "RES_QTDPAGANTES",    "RES_VALORDIARIA",  "RES_QTDDIARIA",
        "RES_TOTALDIARIA", "RES_PORHORA",        "RES_QTDHORAS",     "RES_TOTALHORAS",
        "RES_PORMINUTO",   "RES_QTDMINUTOS",     "RES_TOTALMINUTOS", "RES_SUBTOTAL",
        "RES_TOTALEXTRAS", "RES_PAGPEND",        "RES_PAGADIANT",    "RES_DESCACRESC",
        "RES_TOTALGERAL",  "RES_PENDENCIAS",     "RES_ADIANTAMENTO",
    };
    return columns;
}

BoardRow buildBoardRow(const BoardInput& in, const QDateTime& now, const BoardTexts& texts) {
    return Builder(in, now, texts).build();
}

qint64 nextChangeAt(const BoardInput& in, qint64 now) {
    qint64 next = kNoMoment;
    auto consider = [&](qint64 m) {
        if (m != kNoMoment && m > now && (next == kNoMoment || m < next)) next = m;
    };
    auto dayStart = [](const QDate& d) {
        return d.isValid() ? momentAt(d, QTime(0, 0)) : kNoMoment;
    };
    const QDate today = QDate::fromJulianDay(now / kDayMs);
    // A remaining time shows whole minutes: it changes a second after each whole minute is left.
    auto countdown = [&](const Moment& end) {
        if (!end.valid() || end.date != today || now >= end.at) return;
        consider(now + ((end.at - now) / 1000 % 60 + 1) * 1000);
    };
    auto reservation = [&](const Record& r) {
        if (r.isEmpty()) return;
        const Moment entry = entryOf(r);
        const Moment end = endOf(r);
        consider(entry.at);
        consider(end.at);
        // A reservation covers its end's own second too.
        if (end.valid()) consider(end.at + 1000);
        consider(dayStart(end.date));
        // From the day after its entry it no longer counts as entering from today.
        if (entry.valid()) consider(dayStart(entry.date.addDays(1)));
    };
    reservation(in.reservation);
    reservation(in.nextReservation);
    reservation(in.otherReservation);
    for (const Record& r : in.upcoming) reservation(r);
    if (!in.reservation.isEmpty()) countdown(endOf(in.reservation));
    if (!in.stay.isEmpty()) {
        const Moment exit = exitOf(in.stay);
        consider(exit.at);
        consider(dayStart(exit.date));
        countdown(exit);
    }
    return next;
}

QDateTime nextChange(const BoardInput& in, const QDateTime& now) {
    return fromBoardMoment(nextChangeAt(in, boardMoment(now)));
}

}  // namespace qv::board
