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

QTime toTime(const QVariant& v) {
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QTime) return v.toTime();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().time();
    QString s = v.toString();
    if (s.size() > 10 && (s.at(10) == QLatin1Char(' ') || s.at(10) == QLatin1Char('T')))
        s = s.mid(11);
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

class Builder {
public:
    Builder(const BoardInput& in, const QDateTime& now, const BoardTexts& tx)
        : in(in), now(now), tx(tx) {}

    BoardRow build();

private:
    QString phrase(const char* utf8) const {
        const QString s = QString::fromUtf8(utf8);
        return tx.tr ? tx.tr(s) : s;
    }
    QString money(const Record& r, const char* column) const {
        const double v = r.value(QLatin1String(column)).toDouble();
        return tx.money ? tx.money(v) : QString::number(v, 'f', 2);
    }
    QString text(const Record& r, const char* column) const {
        return textOf(r, QLatin1String(column));
    }
    // "hh:mm" + " de " + the date in the configured format.
    QString moment(const QDateTime& m) const {
        return m.time().toString(QStringLiteral("HH:mm")) + phrase(" de ") +
               m.date().toString(tx.dateFormat);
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
    r.APA_MANUTENCAO = intOf(q, QStringLiteral("APA_MANUTENCAO"));
    r.ENT_CODRESERVA = text(q, "ENT_CODRESERVA");
    r.ENT_CODHOSPEDE = text(q, "ENT_CODHOSPEDE");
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
        const QString guest = text(res, "HOS_HOSPEDE");
        const QDateTime end =
            momentOf(res, QStringLiteral("RES_DATASAIDA"), QStringLiteral("RES_HORAPREVISAO"));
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
    occupant = text(st, "HOS_HOSPEDE");
    const QDateTime exit =
        momentOf(st, QStringLiteral("ENT_PREVISAO"), QStringLiteral("ENT_HORAPREVISAO"));
    if (exit.isValid() && now < exit) {
        r.ImageDateHint = phrase("A desocupação do apartamento ") + room + kNl + phrase("por ") +
                          occupant + kNl + phrase("está prevista para ") + moment(exit) +
                          phrase("!");
        r.ImageDateVisible = true;
        const QTime exitTime = toTime(st.value(QStringLiteral("ENT_HORAPREVISAO")));
        if (exit.date() == now.date() && exitTime.isValid() && now.time() < exitTime) {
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
    const QDateTime end =
        momentOf(*next, QStringLiteral("RES_DATASAIDA"), QStringLiteral("RES_HORAPREVISAO"));
    if (!(end.isValid() && now < end)) return;
    r.ImageResVisible = true;
    const QDateTime entry =
        momentOf(*next, QStringLiteral("RES_DATAENTRADA"), QStringLiteral("RES_HORAENTRADA"));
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
    const QDateTime entry =
        momentOf(res, QStringLiteral("RES_DATAENTRADA"), QStringLiteral("RES_HORAENTRADA"));
    const QDateTime end =
        momentOf(res, QStringLiteral("RES_DATASAIDA"), QStringLiteral("RES_HORAPREVISAO"));
    const QStringList lines = {
        phrase("Estatus do Quarto: Reservado."),
        phrase("Hóspede: ") + guest + phrase("."),
        phrase("Quarto/Apartamento: ") + room + phrase("."),
        phrase("Categoria: ") + r.CAT_CATEGORIA + phrase("."),
        phrase("Entrada: ") + moment(entry) + phrase("."),
        phrase("Saída: ") + moment(end) + phrase("."),
        phrase("Adultos: ") + text(res, "RES_QTDADULTOS") + phrase(".") + phrase(" Crianças: ") +
            text(res, "RES_QTDCRIANCAS") + phrase(".") + phrase(" Pagantes: ") +
            text(res, "RES_QTDPAGANTES") + phrase("."),
        phrase("Valor da Diária: ") + money(res, "RES_VALORDIARIA") + phrase(".") +
            phrase(" Qtd. Diárias: ") + text(res, "RES_QTDDIARIA") + phrase("."),
        phrase("Total de Diárias: ") + money(res, "RES_TOTALDIARIA") + phrase("."),
        phrase("Valor por Hora: ") + money(res, "RES_PORHORA") + phrase(".") +
            phrase(" Qtd. Horas: ") + text(res, "RES_QTDHORAS") + phrase("."),
        phrase("Total de Horas: ") + money(res, "RES_TOTALHORAS") + phrase("."),
        phrase("Valor por Min: ") + money(res, "RES_PORMINUTO") + phrase(".") +
            phrase(" Qtd. Min: ") + text(res, "RES_QTDMINUTOS") + phrase("."),
        phrase("Total de Minutos: ") + money(res, "RES_TOTALMINUTOS") + phrase("."),
        phrase("SubTotal: ") + money(res, "RES_SUBTOTAL") + phrase(".") + phrase(" Extras: ") +
            money(res, "RES_TOTALEXTRAS") + phrase("."),
        phrase("Pendências: ") + money(res, "RES_PAGPEND") + phrase(".") +
            phrase(" Adiantamentos: ") + money(res, "RES_PAGADIANT") + phrase("."),
        phrase("Desc/Acrésc: ") + money(res, "RES_DESCACRESC") + phrase(".") +
            phrase(" Tot/Geral: ") + money(res, "RES_TOTALGERAL") + phrase("."),
        phrase("Devido: ") + money(res, "RES_PENDENCIAS") + phrase(".") + phrase(" Pago: ") +
            money(res, "RES_ADIANTAMENTO") + phrase("."),
        QString(),
        phrase("Dê um duplo clique sobre o ícone do"),
        phrase("apartamento para efetuar a entrada!"),
    };
    return lines.join(kNl);
}

QString Builder::occupiedHint(const Record& st, const QString& guest) const {
    const QDateTime entry =
        momentOf(st, QStringLiteral("ENT_DATAENTRADA"), QStringLiteral("ENT_HORAENTRADA"));
    const QDateTime exit =
        momentOf(st, QStringLiteral("ENT_PREVISAO"), QStringLiteral("ENT_HORAPREVISAO"));
    const QStringList lines = {
        phrase("Estatus: Ocupado."),
        phrase("Hóspede: ") + guest + phrase("."),
        phrase("Quarto/Apart: ") + room + phrase("."),
        phrase("Categoria: ") + r.CAT_CATEGORIA + phrase("."),
        phrase("Entrada: ") + moment(entry) + phrase("."),
        phrase("Saída: ") + moment(exit) + phrase("."),
        phrase("Adultos: ") + text(st, "ENT_QTDADULTOS") + phrase(".") + phrase(" Crianças: ") +
            text(st, "ENT_QTDCRIANCAS") + phrase(".") + phrase(" Pagantes: ") +
            text(st, "ENT_QTDPAGANTES") + phrase("."),
        phrase("Valor da Diária: ") + money(st, "ENT_VALORDIARIA") + phrase(".") +
            phrase(" Qtd. Diárias: ") + text(st, "ENT_QTDDIARIA") + phrase("."),
        phrase("Total/Diárias: ") + money(st, "ENT_TOTALDIARIA") + phrase("."),
        phrase("Valor por Hora: ") + money(st, "ENT_PORHORA") + phrase(".") +
            phrase(" Qtd. Horas: ") + text(st, "ENT_QTDHORAS") + phrase("."),
        phrase("Total/Horas: ") + money(st, "ENT_TOTALHORAS") + phrase("."),
        phrase("Valor por Min: ") + money(st, "ENT_PORMINUTO") + phrase(".") +
            phrase(" Qtd. Min: ") + text(st, "ENT_QTDMINUTOS") + phrase("."),
        phrase("Total/Min: ") + money(st, "ENT_TOTALMINUTOS") + phrase("."),
        phrase("Ligações: ") + money(st, "ENT_TOTALLIGACAO") + phrase(".") + phrase(" Consumo: ") +
            money(st, "ENT_TOTALBAR") + phrase("."),
        phrase("SubTotal: ") + money(st, "ENT_SUBTOTAL") + phrase(".") + phrase(" Extras: ") +
            money(st, "ENT_TOTALEXTRAS") + phrase("."),
        phrase("Pendências: ") + money(st, "ENT_PAGPEND") + phrase(".") +
            phrase(" Adiantamentos: ") + money(st, "ENT_PAGADIANT") + phrase("."),
        phrase("Desc/Acrésc: ") + money(st, "ENT_DESCACRESCGERAL") + phrase(".") +
            phrase(" Tot/Geral: ") + money(st, "ENT_TOTALGERAL") + phrase("."),
        phrase("Devido: ") + money(st, "ENT_PENDENCIAS") + phrase(".") + phrase(" Pago: ") +
            money(st, "ENT_TOTALPAGO") + phrase("."),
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
    const QDate d = toDate(r.value(dateColumn));
    if (!d.isValid()) return {};
    QTime t = toTime(r.value(timeColumn));
    if (!t.isValid()) t = QTime(0, 0);
    return QDateTime(d, t);
}

BoardRow buildBoardRow(const BoardInput& in, const QDateTime& now, const BoardTexts& texts) {
    return Builder(in, now, texts).build();
}

QDateTime nextChange(const BoardInput& in, const QDateTime& now) {
    QDateTime next;
    auto consider = [&](const QDateTime& m) {
        if (m.isValid() && m > now && (!next.isValid() || m < next)) next = m;
    };
    auto dayStart = [](const QDate& d) {
        return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
    };
    // A remaining time shows whole minutes: it changes a second after each whole minute is left.
    auto countdown = [&](const QDateTime& end) {
        if (!end.isValid() || end.date() != now.date() || now >= end) return;
        consider(now.addSecs(now.secsTo(end) % 60 + 1));
    };
    auto reservation = [&](const Record& r) {
        if (r.isEmpty()) return;
        const QDateTime entry =
            momentOf(r, QStringLiteral("RES_DATAENTRADA"), QStringLiteral("RES_HORAENTRADA"));
        const QDateTime end =
            momentOf(r, QStringLiteral("RES_DATASAIDA"), QStringLiteral("RES_HORAPREVISAO"));
        consider(entry);
        consider(end);
        // A reservation covers its end's own second too.
        if (end.isValid()) consider(end.addSecs(1));
        consider(dayStart(end.date()));
        // From the day after its entry it no longer counts as entering from today.
        if (entry.isValid()) consider(dayStart(entry.date().addDays(1)));
    };
    reservation(in.reservation);
    reservation(in.nextReservation);
    reservation(in.otherReservation);
    for (const Record& r : in.upcoming) reservation(r);
    if (!in.reservation.isEmpty())
        countdown(momentOf(in.reservation, QStringLiteral("RES_DATASAIDA"),
                           QStringLiteral("RES_HORAPREVISAO")));
    if (!in.stay.isEmpty()) {
        const QDateTime exit =
            momentOf(in.stay, QStringLiteral("ENT_PREVISAO"), QStringLiteral("ENT_HORAPREVISAO"));
        consider(exit);
        consider(dayStart(exit.date()));
        countdown(exit);
    }
    return next;
}

}  // namespace qv::board
