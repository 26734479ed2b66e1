// Strings are joined in one allocation.
#define QT_USE_QSTRINGBUILDER

#include "data/board/BoardRow.h"

#include <QStringList>

#include "data/StayColumns.h"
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

QString textOf(const Record& r, const char* column) {
    const QVariant v = r.value(column);
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

int intOf(const Record& r, const char* column) {
    return r.value(column).toInt();
}

constexpr qint64 kDayMs = 86400000;

// Lines joined by line breaks, written into one text.
struct Lines {
    QString text;
    int count = 0;
    Lines() { text.reserve(1024); }
    template <typename T>
    Lines& operator<<(const T& line) {
        if (count++ > 0) text += kNl;
        text += line;
        return *this;
    }
};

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

Moment momentOfValues(const QVariant& date, const QVariant& time) {
    Moment m;
    m.date = toDate(date);
    if (!m.date.isValid()) return {};
    m.time = toTime(time);
    if (!m.time.isValid()) m.time = QTime(0, 0);
    m.at = momentAt(m.date, m.time);
    return m;
}

Moment momentIn(const Record& r, const char* dateColumn, const char* timeColumn) {
    const QVariant date = r.value(dateColumn);
    return date.isNull() ? Moment() : momentOfValues(date, r.value(timeColumn));
}

Moment endOf(const Record& r) {
    return momentIn(r, "RES_DATASAIDA", "RES_HORAPREVISAO");
}
Moment entryOf(const Record& r) {
    return momentIn(r, "RES_DATAENTRADA", "RES_HORAENTRADA");
}
Moment exitOf(const Record& stay) {
    return momentIn(stay, "ENT_PREVISAO", "ENT_HORAPREVISAO");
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
    QString money(const Record& r, const char* column) const {
        const double v = r.value(column).toDouble();
        return tx.money ? tx.money(v) : QString::number(v, 'f', 2);
    }
    QString text(const Record& r, const char* column) const { return textOf(r, column); }
    // "hh:mm" + " de " + the date in the configured format.
    QString moment(const Moment& m) const {
        const QChar hhmm[5] = {digit(m.time.hour() / 10), digit(m.time.hour() % 10),
                               QLatin1Char(':'), digit(m.time.minute() / 10),
                               digit(m.time.minute() % 10)};
        return QStringView(hhmm, 5) + phrase(" de ") + date(m.date);
    }
    static QChar digit(int d) { return QLatin1Char(char('0' + d)); }
    QString date(const QDate& d) const {
        if (!tx.dates) return d.toString(tx.dateFormat);
        const qint64 day = d.toJulianDay();
        auto it = tx.dates->constFind(day);
        if (it == tx.dates->constEnd()) it = tx.dates->insert(day, d.toString(tx.dateFormat));
        return it.value();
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
    r.APA_CODENTRADA = text(q, "APA_CODENTRADA");
    r.APA_CODAPARTAMENTO = text(q, "APA_CODAPARTAMENTO");
    r.APA_APARTAMENTO = text(q, "APA_APARTAMENTO");
    r.CAT_CODCATEGORIA = text(q, "CAT_CODCATEGORIA");
    r.CAT_CATEGORIA = text(q, "CAT_CATEGORIA");
    r.APA_SITUACAO = text(q, "APA_SITUACAO");
    r.APA_MANUTENCAO = intOf(q, "APA_MANUTENCAO");
    r.ENT_CODRESERVA = text(q, "ENT_CODRESERVA");
    r.ENT_CODHOSPEDE = text(q, "ENT_CODHOSPEDE");
    r.APA_SHOWORDER = intOf(q, "APA_SHOWORDER");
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
        const QString guest = text(res, "HOS_HOSPEDE");
        const Moment end = endOf(res);
        r.ImageDateHint = phrase("A finalização do prazo de reserva atual do apartamento ") + room +
                          kNl + phrase("para ") + guest + kNl + phrase("está prevista para ") +
                          moment(end) + phrase("!");
        r.ImageDateVisible = true;
        const QTime endTime = toTime(res.value("RES_HORAPREVISAO"));
        if (toDate(res.value("RES_DATASAIDA")) == now.date() && endTime.isValid() &&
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
    occupant = text(st, "HOS_HOSPEDE");
    const Moment exit = exitOf(st);
    if (exit.valid() && nowAt < exit.at) {
        r.ImageDateHint = phrase("A desocupação do apartamento ") + room + kNl + phrase("por ") +
                          occupant + kNl + phrase("está prevista para ") + moment(exit) +
                          phrase("!");
        r.ImageDateVisible = true;
        const QTime exitTime = toTime(st.value("ENT_HORAPREVISAO"));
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
    const int adults = intOf(st, "ENT_QTDADULTOS");
    const int children = intOf(st, "ENT_QTDCRIANCAS");
    const int persons = adults + children;
    r.ImageHospVisible = persons == 1 || persons >= 3;
    r.ImageHospsVisible = persons >= 2;
    r.ImageHospHint = phrase("Há ") + text(st, "ENT_QTDADULTOS") + phrase(" adulto(s) e ") +
                      text(st, "ENT_QTDCRIANCAS") + phrase(" criança(s)") + kNl +
                      phrase("hospedado(s) no apartamento ") + room;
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
    if (r.HospedeCaption == phrase("RESERVADO") || text(first, "HOS_HOSPEDE") == occupant)
        next = &in.otherReservation;
    if (next->isEmpty()) return;
    const Moment end = endOf(*next);
    if (!(end.valid() && nowAt < end.at)) return;
    r.ImageResVisible = true;
    const Moment entry = entryOf(*next);
    r.ImageResHint = phrase("A reserva posterior para o apartamento ") + room + kNl +
                     phrase("está marcada para ") + text(*next, "HOS_HOSPEDE") + kNl +
                     phrase("com entrada prevista para ") + moment(entry) + phrase("!");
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
    Lines lines;
    lines << phrase("Estatus do Quarto: Reservado.");
    lines << phrase("Hóspede: ") + guest + phrase(".");
    lines << phrase("Quarto/Apartamento: ") + room + phrase(".");
    lines << phrase("Categoria: ") + r.CAT_CATEGORIA + phrase(".");
    lines << phrase("Entrada: ") + moment(entry) + phrase(".");
    lines << phrase("Saída: ") + moment(end) + phrase(".");
    lines << phrase("Adultos: ") + text(res, "RES_QTDADULTOS") + phrase(".") +
                 phrase(" Crianças: ") + text(res, "RES_QTDCRIANCAS") + phrase(".") +
                 phrase(" Pagantes: ") + text(res, "RES_QTDPAGANTES") + phrase(".");
    lines << phrase("Valor da Diária: ") + money(res, "RES_VALORDIARIA") + phrase(".") +
                 phrase(" Qtd. Diárias: ") + text(res, "RES_QTDDIARIA") + phrase(".");
    lines << phrase("Total de Diárias: ") + money(res, "RES_TOTALDIARIA") + phrase(".");
    lines << phrase("Valor por Hora: ") + money(res, "RES_PORHORA") + phrase(".") +
                 phrase(" Qtd. Horas: ") + text(res, "RES_QTDHORAS") + phrase(".");
    lines << phrase("Total de Horas: ") + money(res, "RES_TOTALHORAS") + phrase(".");
    lines << phrase("Valor por Min: ") + money(res, "RES_PORMINUTO") + phrase(".") +
                 phrase(" Qtd. Min: ") + text(res, "RES_QTDMINUTOS") + phrase(".");
    lines << phrase("Total de Minutos: ") + money(res, "RES_TOTALMINUTOS") + phrase(".");
    lines << phrase("SubTotal: ") + money(res, "RES_SUBTOTAL") + phrase(".") + phrase(" Extras: ") +
                 money(res, "RES_TOTALEXTRAS") + phrase(".");
    lines << phrase("Pendências: ") + money(res, "RES_PAGPEND") + phrase(".") +
                 phrase(" Adiantamentos: ") + money(res, "RES_PAGADIANT") + phrase(".");
    lines << phrase("Desc/Acrésc: ") + money(res, "RES_DESCACRESC") + phrase(".") +
                 phrase(" Tot/Geral: ") + money(res, "RES_TOTALGERAL") + phrase(".");
    lines << phrase("Devido: ") + money(res, "RES_PENDENCIAS") + phrase(".") + phrase(" Pago: ") +
                 money(res, "RES_ADIANTAMENTO") + phrase(".");
    lines << QString();
    lines << phrase("Dê um duplo clique sobre o ícone do");
    lines << phrase("apartamento para efetuar a entrada!");
    return lines.text;
}

QString Builder::occupiedHint(const Record& st, const QString& guest) const {
    const Moment entry = momentIn(st, "ENT_DATAENTRADA", "ENT_HORAENTRADA");
    const Moment exit = exitOf(st);
    Lines lines;
    lines << phrase("Estatus: Ocupado.");
    lines << phrase("Hóspede: ") + guest + phrase(".");
    lines << phrase("Quarto/Apart: ") + room + phrase(".");
    lines << phrase("Categoria: ") + r.CAT_CATEGORIA + phrase(".");
    lines << phrase("Entrada: ") + moment(entry) + phrase(".");
    lines << phrase("Saída: ") + moment(exit) + phrase(".");
    lines << phrase("Adultos: ") + text(st, "ENT_QTDADULTOS") + phrase(".") +
                 phrase(" Crianças: ") + text(st, "ENT_QTDCRIANCAS") + phrase(".") +
                 phrase(" Pagantes: ") + text(st, "ENT_QTDPAGANTES") + phrase(".");
    lines << phrase("Valor da Diária: ") + money(st, "ENT_VALORDIARIA") + phrase(".") +
                 phrase(" Qtd. Diárias: ") + text(st, "ENT_QTDDIARIA") + phrase(".");
    lines << phrase("Total/Diárias: ") + money(st, "ENT_TOTALDIARIA") + phrase(".");
    lines << phrase("Valor por Hora: ") + money(st, "ENT_PORHORA") + phrase(".") +
                 phrase(" Qtd. Horas: ") + text(st, "ENT_QTDHORAS") + phrase(".");
    lines << phrase("Total/Horas: ") + money(st, "ENT_TOTALHORAS") + phrase(".");
    lines << phrase("Valor por Min: ") + money(st, "ENT_PORMINUTO") + phrase(".") +
                 phrase(" Qtd. Min: ") + text(st, "ENT_QTDMINUTOS") + phrase(".");
    lines << phrase("Total/Min: ") + money(st, "ENT_TOTALMINUTOS") + phrase(".");
    lines << phrase("Ligações: ") + money(st, "ENT_TOTALLIGACAO") + phrase(".") +
                 phrase(" Consumo: ") + money(st, "ENT_TOTALBAR") + phrase(".");
    lines << phrase("SubTotal: ") + money(st, "ENT_SUBTOTAL") + phrase(".") + phrase(" Extras: ") +
                 money(st, "ENT_TOTALEXTRAS") + phrase(".");
    lines << phrase("Pendências: ") + money(st, "ENT_PAGPEND") + phrase(".") +
                 phrase(" Adiantamentos: ") + money(st, "ENT_PAGADIANT") + phrase(".");
    lines << phrase("Desc/Acrésc: ") + money(st, "ENT_DESCACRESCGERAL") + phrase(".") +
                 phrase(" Tot/Geral: ") + money(st, "ENT_TOTALGERAL") + phrase(".");
    lines << phrase("Devido: ") + money(st, "ENT_PENDENCIAS") + phrase(".") + phrase(" Pago: ") +
                 money(st, "ENT_TOTALPAGO") + phrase(".");
    lines << QString();
    lines << phrase("Dê um duplo clique sobre o ícone do");
    lines << phrase("apartamento para acessar a entrada!");
    return lines.text;
}

}  // namespace

RecordColumns::RecordColumns(const QStringList& names) : m_names(names) {
    m_index.reserve(names.size());
    for (int i = 0; i < names.size(); ++i) m_index.insert(names.at(i), i);
}

Record::Record(std::initializer_list<std::pair<QString, QVariant>> values) {
    QStringList names;
    m_values.reserve(qsizetype(values.size()));
    for (const auto& [name, value] : values) {
        names << name;
        m_values << value;
    }
    m_columns = std::make_shared<const RecordColumns>(names);
}

int RecordColumns::indexOf(const char* name) const {
    // The place found before is taken when the name there is still this one (an address may
    // hold another text by now); a column it does not have is looked up each time.
    const auto it = m_literals.constFind(name);
    if (it != m_literals.cend() && m_names.at(it.value()) == QLatin1String(name)) return it.value();
    const int i = indexOf(QString::fromLatin1(name));
    if (i >= 0) m_literals.insert(name, i);
    return i;
}

QVariant& Record::operator[](const QString& column) {
    int i = m_columns ? m_columns->indexOf(column) : -1;
    if (i < 0) {
        QStringList names = m_columns ? m_columns->names() : QStringList();
        names << column;
        m_columns = std::make_shared<const RecordColumns>(names);
        i = int(names.size()) - 1;
    }
    if (m_values.size() <= i) m_values.resize(i + 1);
    return m_values[i];
}

QDateTime momentOf(const Record& r, const QString& dateColumn, const QString& timeColumn) {
    const Moment m = momentOfValues(r.value(dateColumn), r.value(timeColumn));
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
    return qv::stays::stayColumnNames();
}

const QStringList& reservationColumns() {
    return qv::stays::reservationColumnNames();
}

const QStringList& nextReservationColumns() {
    static const QStringList columns = {
        "RES_CODRESERVA",  "RES_CODAPARTAMENTO", "RES_DATAENTRADA",
        "RES_HORAENTRADA", "RES_DATASAIDA",      "RES_HORAPREVISAO",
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
