/*
 * Tests how buildBoardRow turns a room record, plus an optional stay, current reservation, next,
 * other and upcoming reservations and a previous row, into a board tile's captions, hints, picture
 * numbers and icon flags at a fixed clock. The helpers build records with fixed column values, so
 * each test varies only the situation, guest and dates it is about. build routes everything
 * through markedTexts, so expected strings are the untranslated phrases with money as "R$"
 * amounts. Later tests check nextChange, the moment a row would first read differently, and how a
 * Record looks up a column named by a char buffer.
 */
#include <gtest/gtest.h>
#include <cstring>

#include <QStringList>

#include "data/board/BoardRow.h"

using qv::board::BoardInput;
using qv::board::BoardRow;
using qv::board::BoardTexts;
using qv::board::buildBoardRow;
using qv::board::Record;

namespace {

// Every test that uses build reads the board at this moment unless it passes another clock. The 20
// seconds past the minute are why remaining times round down: an exit at 18:15:00 is 6:44:40 away,
// shown as 06 hora(s) e 44 minuto(s).
const QDateTime kNow(QDate(2026, 3, 5), QTime(11, 30, 20));

// Texts marked so that a phrase that skipped the translator shows up.
BoardTexts markedTexts() {
    // tr returns each phrase unchanged, so expected strings are the source phrases. dateFormat
    // keeps its default, which the expected texts show as day/month/year.
    BoardTexts t;
    t.tr = [](const QString& s) { return s; };
    // Two fixed decimals after "R$ ", e.g. 120.5 becomes "R$ 120.50" and 241.0 becomes "R$
    // 241.00".
    t.money = [](double v) { return QStringLiteral("R$ ") + QString::number(v, 'f', 2); };
    return t;
}

// The room is always apartment 101 of category Luxo. Only the situation and the maintenance flag
// vary; CleaningTable passes 1 to mark the room as being cleaned.
Record room(const QString& situacao, int manutencao = 0) {
    return {{"APA_CODAPARTAMENTO", "000001"},
            {"APA_APARTAMENTO", "101"},
            {"CAT_CATEGORIA", "Luxo"},
            {"CAT_CODCATEGORIA", "000001"},
            {"APA_SITUACAO", situacao},
            {"APA_MANUTENCAO", manutencao},
            {"APA_SHOWORDER", 3}};
}

// The entry is always 12:00 on 2026-03-01 and the total is 350.0. Payers are set equal to adults,
// so only the exit moment and the person counts change between tests.
Record stay(const QString& guest, const QString& exitDate, const QString& exitTime, int adults = 1,
            int children = 0) {
    return {{"HOS_HOSPEDE", guest},          {"ENT_DATAENTRADA", "2026-03-01"},
            {"ENT_HORAENTRADA", "12:00:00"}, {"ENT_PREVISAO", exitDate},
            {"ENT_HORAPREVISAO", exitTime},  {"ENT_QTDADULTOS", adults},
            {"ENT_QTDCRIANCAS", children},   {"ENT_QTDPAGANTES", adults},
            {"ENT_TOTALGERAL", 350.0}};
}

// Daily rate 120.5 times 2 days gives the 241.0 total that the tooltip shows as "R$ 241.00". All
// reservations built here share code 000009 unless a test overwrites it.
Record reservation(const QString& guest, const QString& inDate, const QString& inTime,
                   const QString& outDate, const QString& outTime) {
    return {
        {"HOS_HOSPEDE", guest},      {"RES_CODRESERVA", "000009"}, {"RES_DATAENTRADA", inDate},
        {"RES_HORAENTRADA", inTime}, {"RES_DATASAIDA", outDate},   {"RES_HORAPREVISAO", outTime},
        {"RES_QTDADULTOS", 2},       {"RES_QTDCRIANCAS", 1},       {"RES_QTDPAGANTES", 2},
        {"RES_VALORDIARIA", 120.5},  {"RES_QTDDIARIA", 2},         {"RES_TOTALGERAL", 241.0}};
}

BoardRow build(const BoardInput& in, const QDateTime& now = kNow) {
    return buildBoardRow(in, now, markedTexts());
}

}  // namespace

// The reservation ends at 14:00 on the day of kNow, so every warning icon shows. The block picture
// is 6, the value used while the end is still ahead today.
TEST(BoardRowTest, FreeRoomReservedUntilLaterTodayCarriesEveryHint) {
    BoardInput in;
    in.room = room(QStringLiteral("LIVRE"));
    in.reservation = reservation(QStringLiteral("Maria Souza"), QStringLiteral("2026-03-04"),
                                 QStringLiteral("14:00:00"), QStringLiteral("2026-03-05"),
                                 QStringLiteral("14:00:00"));
    const BoardRow r = build(in);
    // Picture numbers seen in these tests: 0 for free, 1 for occupied, 2 for reserved, 4 for a
    // free room being cleaned and 5 for an occupied one.
    EXPECT_EQ(r.ImagePicture, 2);
    EXPECT_EQ(r.HospedeCaption, QStringLiteral("RESERVADO"));
    EXPECT_EQ(r.ImageBlockPicture, 6);
    EXPECT_TRUE(r.ImageDateVisible);
    EXPECT_TRUE(r.ImageTimeVisible);
    EXPECT_TRUE(r.ImageBlockVisible);
    EXPECT_FALSE(r.ImageHospVisible);
    EXPECT_FALSE(r.ImageHospsVisible);
    EXPECT_EQ(
        r.ImageDateHint,
        QStringLiteral("A finalização do prazo de reserva atual do apartamento 101\npara Maria "
                       "Souza\nestá prevista para 14:00 de 05/03/2026!"));
    // 14:00:00 - 11:30:20: two hours and 29 whole minutes.
    EXPECT_EQ(
        r.ImageTimeHint,
        QStringLiteral("A finalização do prazo de reserva atual do apartamento 101\npara Maria "
                       "Souza\nestará concluída em 02 hora(s) e 29 minuto(s)!"));
    // The block hint warns that the reservation is closing while the guest has not checked in yet.
    EXPECT_EQ(
        r.ImageBlockHint,
        QStringLiteral("O prazo de reserva do apartamento 101\npara Maria Souza\nestá se "
                       "encerrando e até o momento o\nprocedimento de entrada não foi efetuado!"));
    EXPECT_EQ(r.HospedeHint,
              QStringLiteral("Hoje, o apartamento 101\nestá reservado para\nMaria Souza!"));
    EXPECT_EQ(r.DBCategHint, QStringLiteral("Categoria: Luxo."));
    const QStringList lines = r.ImageHint.split(QLatin1Char('\n'));
    // The reservation tooltip has 20 lines; the stay tooltip in OccupiedRoomTexts has 21.
    ASSERT_EQ(lines.size(), 20);
    EXPECT_EQ(lines[0], QStringLiteral("Estatus do Quarto: Reservado."));
    EXPECT_EQ(lines[1], QStringLiteral("Hóspede: Maria Souza."));
    EXPECT_EQ(lines[2], QStringLiteral("Quarto/Apartamento: 101."));
    EXPECT_EQ(lines[4], QStringLiteral("Entrada: 14:00 de 04/03/2026."));
    EXPECT_EQ(lines[5], QStringLiteral("Saída: 14:00 de 05/03/2026."));
    EXPECT_EQ(lines[6], QStringLiteral("Adultos: 2. Crianças: 1. Pagantes: 2."));
    EXPECT_EQ(lines[7], QStringLiteral("Valor da Diária: R$ 120.50. Qtd. Diárias: 2."));
    EXPECT_EQ(lines[15], QStringLiteral("Desc/Acrésc: R$ 0.00. Tot/Geral: R$ 241.00."));
    EXPECT_EQ(lines[17], QString());
    EXPECT_EQ(lines[19], QStringLiteral("apartamento para efetuar a entrada!"));
}

// With the end two days ahead, only the date icon shows. No block picture is set, so the optional
// stays empty.
TEST(BoardRowTest, ReservationEndingOnALaterDayShowsOnlyTheEndDate) {
    BoardInput in;
    in.room = room(QStringLiteral("LIVRE"));
    in.reservation =
        reservation(QStringLiteral("Ana"), QStringLiteral("2026-03-04"), QStringLiteral("10:00:00"),
                    QStringLiteral("2026-03-07"), QStringLiteral("09:00:00"));
    const BoardRow r = build(in);
    EXPECT_EQ(r.ImagePicture, 2);
    EXPECT_TRUE(r.ImageDateVisible);
    EXPECT_FALSE(r.ImageTimeVisible);
    EXPECT_FALSE(r.ImageBlockVisible);
    EXPECT_FALSE(r.ImageBlockPicture.has_value());
}

// With no stay and no reservation, the tooltip falls back to the double-click instruction, and no
// warning or next-reservation icon shows.
TEST(BoardRowTest, FreeRoomWithoutReservation) {
    BoardInput in;
    in.room = room(QStringLiteral("LIVRE"));
    const BoardRow r = build(in);
    EXPECT_EQ(r.ImagePicture, 0);
    EXPECT_EQ(r.HospedeCaption, QStringLiteral("LIVRE"));
    EXPECT_EQ(r.HospedeHint, QStringLiteral("O apartamento 101 está livre!"));
    EXPECT_EQ(r.ImageHint,
              QStringLiteral(
                  "Dê um duplo clique\nsobre o ícone do\napartamento para\nefetuar a entrada!"));
    EXPECT_FALSE(r.ImageDateVisible || r.ImageTimeVisible || r.ImageResVisible ||
                 r.ImageBlockVisible);
}

// Expected exit passed, later today, on a later day.
TEST(BoardRowTest, OccupiedRoomWarningFollowsTheExpectedExit) {
    // Rows: an exit 20 seconds before kNow and one a day earlier both count as passed (block
    // picture 7). An exit later today shows all three icons with picture 6. An exit tomorrow shows
    // only the date icon.
    struct Case {
        const char* date;
        const char* time;
        bool dateIcon, timeIcon, block;
        std::optional<int> blockPicture;
    } cases[] = {
        {"2026-03-05", "11:30:00", false, false, true, 7},  // a few seconds ago
        {"2026-03-04", "12:00:00", false, false, true, 7},
        {"2026-03-05", "18:15:00", true, true, true, 6},
        {"2026-03-06", "12:00:00", true, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.time);
        BoardInput in;
        in.room = room(QStringLiteral("OCUPADO"));
        in.stay =
            stay(QStringLiteral("João da Silva"), QLatin1String(c.date), QLatin1String(c.time));
        const BoardRow r = build(in);
        EXPECT_EQ(r.ImagePicture, 1);
        // The caption keeps only the guest's first word: "João da Silva" becomes "João".
        EXPECT_EQ(r.HospedeCaption, QStringLiteral("João"));
        EXPECT_EQ(r.ImageDateVisible, c.dateIcon);
        EXPECT_EQ(r.ImageTimeVisible, c.timeIcon);
        EXPECT_EQ(r.ImageBlockVisible, c.block);
        EXPECT_EQ(r.ImageBlockPicture, c.blockPicture);
    }
}

TEST(BoardRowTest, OccupiedRoomTexts) {
    BoardInput in;
    in.room = room(QStringLiteral("OCUPADO"));
    in.stay = stay(QStringLiteral("João da Silva"), QStringLiteral("2026-03-05"),
                   QStringLiteral("18:15:00"), 2, 1);
    const BoardRow r = build(in);
    EXPECT_EQ(r.HospedeHint, QStringLiteral("O apartamento 101 está ocupado por\nJoão da Silva!"));
    EXPECT_EQ(
        r.ImageTimeHint,
        QStringLiteral("A desocupação do apartamento 101\npor João da Silva\nestará concluída em "
                       "06 hora(s) e 44 minuto(s)!"));
    EXPECT_EQ(r.ImageHospHint,
              QStringLiteral("Há 2 adulto(s) e 1 criança(s)\nhospedado(s) no apartamento 101"));
    // The single-guest and several-guests icons carry the same hint text.
    EXPECT_EQ(r.ImageHospsHint, r.ImageHospHint);
    const QStringList lines = r.ImageHint.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 21);
    EXPECT_EQ(lines[0], QStringLiteral("Estatus: Ocupado."));
    EXPECT_EQ(lines[4], QStringLiteral("Entrada: 12:00 de 01/03/2026."));
    EXPECT_EQ(lines[5], QStringLiteral("Saída: 18:15 de 05/03/2026."));
    EXPECT_EQ(lines[16], QStringLiteral("Desc/Acrésc: R$ 0.00. Tot/Geral: R$ 350.00."));
    EXPECT_EQ(lines[20], QStringLiteral("apartamento para acessar a entrada!"));

    // An exit at 09:00 today is already past at 11:30:20, which switches the block hint to the
    // "ended but not closed" wording.
    in.stay = stay(QStringLiteral("João da Silva"), QStringLiteral("2026-03-05"),
                   QStringLiteral("09:00:00"));
    EXPECT_EQ(build(in).ImageBlockHint,
              QStringLiteral("O prazo de ocupação do apartamento 101\npor João da Silva\nestá "
                             "encerrado, porém, até o "
                             "momento\no fechamento não foi efetuado!"));
}

// Totals 1, 1, 3 and 5 show the single-guest icon while totals 2, 2 and 0 hide it. The
// several-guests icon shows from a total of 2. The exit lies days ahead so no other icon
// interferes.
TEST(BoardRowTest, GuestIconsFollowThePersonsOfTheStay) {
    struct Case {
        int adults, children;
        bool one, several;
    } cases[] = {{1, 0, true, false}, {0, 1, true, false}, {1, 1, false, true}, {2, 0, false, true},
                 {2, 1, true, true},  {3, 2, true, true},  {0, 0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.adults << " adults, " << c.children << " children");
        BoardInput in;
        in.room = room(QStringLiteral("OCUPADO"));
        in.stay = stay(QStringLiteral("Ana"), QStringLiteral("2026-03-08"),
                       QStringLiteral("12:00:00"), c.adults, c.children);
        const BoardRow r = build(in);
        EXPECT_EQ(r.ImageHospVisible, c.one);
        EXPECT_EQ(r.ImageHospsVisible, c.several);
    }
}

// Maintenance is set to 1 in every row. A free room shows picture 4 whether reserved or not, with
// the caption telling maintenance from reserved. An occupied one shows picture 5 with the guest's
// first name.
TEST(BoardRowTest, CleaningTable) {
    struct Case {
        const char* situacao;
        bool reserved;
        int picture;
        const char* caption;
    } cases[] = {
        {"LIVRE", false, 4, "EM MANUTENÇÃO"},
        {"LIVRE", true, 4, "RESERVADO"},
        {"OCUPADO", false, 5, "Pedro"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.situacao) + (c.reserved ? " reserved" : ""));
        BoardInput in;
        in.room = room(QLatin1String(c.situacao), 1);
        if (c.reserved)
            in.reservation = reservation(QStringLiteral("Ana"), QStringLiteral("2026-03-04"),
                                         QStringLiteral("10:00:00"), QStringLiteral("2026-03-07"),
                                         QStringLiteral("09:00:00"));
        if (QLatin1String(c.situacao) == QLatin1String("OCUPADO"))
            in.stay = stay(QStringLiteral("Pedro Alves"), QStringLiteral("2026-03-08"),
                           QStringLiteral("12:00:00"));
        const BoardRow r = build(in);
        EXPECT_EQ(r.ImagePicture, c.picture);
        EXPECT_EQ(r.HospedeCaption, QString::fromUtf8(c.caption));
        // The cleaning sentence is appended after whatever hint the situation produced.
        EXPECT_TRUE(r.HospedeHint.endsWith(QStringLiteral(
            "\nAtualmente, este apartamento está em\nprocesso de limpeza e/ou arrumação.")));
    }
}

// Only three phrases are replaced, so each replaced word in the output proves that piece went
// through tr. The ISO date format checks that dates follow dateFormat as well.
TEST(BoardRowTest, EveryPhraseGoesThroughTheTranslator) {
    BoardTexts t = markedTexts();
    t.tr = [](const QString& s) {
        if (s == QLatin1String("RESERVADO")) return QStringLiteral("BOOKED");
        if (s == QLatin1String("Categoria: ")) return QStringLiteral("Category: ");
        if (s == QLatin1String(" de ")) return QStringLiteral(" on ");
        return s;
    };
    t.dateFormat = QStringLiteral("yyyy-MM-dd");
    BoardInput in;
    in.room = room(QStringLiteral("LIVRE"), 1);
    in.reservation =
        reservation(QStringLiteral("Ana"), QStringLiteral("2026-03-04"), QStringLiteral("10:00:00"),
                    QStringLiteral("2026-03-07"), QStringLiteral("09:00:00"));
    const BoardRow r = buildBoardRow(in, kNow, t);
    EXPECT_EQ(r.HospedeCaption,
              QStringLiteral("BOOKED"));  // the translated caption is kept while cleaning
    // Maintenance wins the picture (4), yet the caption is still the reserved one, here
    // translated.
    EXPECT_EQ(r.ImagePicture, 4);
    EXPECT_EQ(r.DBCategHint, QStringLiteral("Category: Luxo."));
    // The reservation ends 2026-03-07 09:00, so the translated " on " and the ISO date appear
    // together at the end of the date hint.
    EXPECT_TRUE(r.ImageDateHint.endsWith(QStringLiteral("09:00 on 2026-03-07!")))
        << qPrintable(r.ImageDateHint);
}

// The next-reservation icon: the first reservation still to end, unless it is the one shown as
// reserved now or the occupant's own; then the next other one.
TEST(BoardRowTest, NextReservationIcon) {
    // tomorrow starts the day after kNow; later starts and ends days after tomorrow.
    const Record tomorrow = reservation(QStringLiteral("Carla Dias"), QStringLiteral("2026-03-06"),
                                        QStringLiteral("15:00:00"), QStringLiteral("2026-03-08"),
                                        QStringLiteral("12:00:00"));
    Record later = reservation(QStringLiteral("Bruno"), QStringLiteral("2026-03-10"),
                               QStringLiteral("13:00:00"), QStringLiteral("2026-03-12"),
                               QStringLiteral("12:00:00"));

    // A free room with only a next reservation keeps its free picture and caption; the next
    // reservation shows through the extra icon alone.
    BoardInput free;
    free.room = room(QStringLiteral("LIVRE"));
    free.nextReservation = tomorrow;
    BoardRow r = build(free);
    EXPECT_EQ(r.ImagePicture, 0);
    EXPECT_EQ(r.HospedeCaption, QStringLiteral("LIVRE"));
    EXPECT_TRUE(r.ImageResVisible);
    EXPECT_EQ(
        r.ImageResHint,
        QStringLiteral("A reserva posterior para o apartamento 101\nestá marcada para Carla Dias\n"
                       "com entrada prevista para 15:00 de 06/03/2026!"));

    // The stay's guest is the next reservation's guest, so that reservation is not announced; only
    // a different other reservation turns the icon on.
    BoardInput own;
    own.room = room(QStringLiteral("OCUPADO"));
    own.stay = stay(QStringLiteral("Carla Dias"), QStringLiteral("2026-03-06"),
                    QStringLiteral("12:00:00"));
    own.nextReservation = tomorrow;
    EXPECT_FALSE(build(own).ImageResVisible);  // no other reservation
    own.otherReservation = later;
    r = build(own);
    EXPECT_TRUE(r.ImageResVisible);
    EXPECT_TRUE(r.ImageResHint.contains(QStringLiteral("está marcada para Bruno\n")));

    // At 2026-03-07 08:00 tomorrow's reservation is in progress and shown as reserved, so the icon
    // skips it and names Bruno.
    BoardInput reserved;
    reserved.room = room(QStringLiteral("LIVRE"));
    reserved.reservation = tomorrow;
    reserved.nextReservation = tomorrow;
    reserved.otherReservation = later;
    r = buildBoardRow(reserved, QDateTime(QDate(2026, 3, 7), QTime(8, 0)), markedTexts());
    EXPECT_EQ(r.HospedeCaption, QStringLiteral("RESERVADO"));
    EXPECT_TRUE(r.ImageResHint.contains(QStringLiteral("Bruno")));

    // An other reservation that has already ended shows nothing.
    later[QStringLiteral("RES_DATASAIDA")] = QStringLiteral("2026-03-05");
    later[QStringLiteral("RES_HORAPREVISAO")] = QStringLiteral("08:00:00");
    own.otherReservation = later;
    EXPECT_FALSE(build(own).ImageResVisible);
}

// The board reads only the listed columns of the next and the other reservations and of those
// still to end: records cut to them give the row and the next change whole records give.
TEST(BoardRowTest, NextReservationsCutToTheirColumnsGiveTheSameRow) {
    // Keeps only the next-reservation columns plus the guest name; every other column is dropped
    // from the copy.
    auto cut = [](const Record& r) {
        Record out;
        for (const QString& c : qv::board::nextReservationColumns() + QStringList{"HOS_HOSPEDE"})
            out[c] = r.value(c);
        return out;
    };
    const Record tomorrow = reservation(QStringLiteral("Carla Dias"), QStringLiteral("2026-03-06"),
                                        QStringLiteral("15:00:00"), QStringLiteral("2026-03-08"),
                                        QStringLiteral("12:00:00"));
    Record later = reservation(QStringLiteral("Bruno"), QStringLiteral("2026-03-05"),
                               QStringLiteral("13:00:00"), QStringLiteral("2026-03-12"),
                               QStringLiteral("12:00:00"));
    // Both records come from the same helper, so later gets its own code to differ from tomorrow
    // in that column too. It starts at 13:00 on kNow's day.
    later[QStringLiteral("RES_CODRESERVA")] = QStringLiteral("000010");
    // Free room, room occupied by the next reservation's guest, and room occupied by someone else:
    // the three branches of the icon rule.
    const QList<std::pair<QString, QString>> situations = {
        {QStringLiteral("LIVRE"), QString()},
        {QStringLiteral("OCUPADO"), QStringLiteral("Carla Dias")},  // the occupant's own is next
        {QStringLiteral("OCUPADO"), QStringLiteral("Ana")},
    };
    for (const auto& [situacao, occupant] : situations) {
        SCOPED_TRACE(qPrintable(situacao + QLatin1Char(' ') + occupant));
        BoardInput whole;
        whole.room = room(situacao);
        if (!occupant.isEmpty())
            whole.stay = stay(occupant, QStringLiteral("2026-03-06"), QStringLiteral("12:00:00"));
        whole.nextReservation = tomorrow;
        whole.otherReservation = later;
        whole.upcoming = {tomorrow, later};
        BoardInput cutIn = whole;
        cutIn.nextReservation = cut(tomorrow);
        cutIn.otherReservation = cut(later);
        cutIn.upcoming = {cut(tomorrow), cut(later)};
        // Comparing whole rows needs BoardRow equality, so any field read from a dropped column
        // would make the two rows differ.
        EXPECT_EQ(build(cutIn), build(whole));
        EXPECT_TRUE(build(whole).ImageResVisible);
        // nextChange must also read only those columns, and in every situation here it finds some
        // moment ahead.
        EXPECT_EQ(qv::board::nextChange(cutIn, kNow), qv::board::nextChange(whole, kNow));
        EXPECT_TRUE(qv::board::nextChange(whole, kNow).isValid());
    }
}

// Fields the new state does not set keep what the row had; the flags are reset every time.
TEST(BoardRowTest, PreviousRowKeepsUnsetHintsButNotTheirFlags) {
    BoardInput in;
    in.room = room(QStringLiteral("OCUPADO"));
    in.stay = stay(QStringLiteral("Ana"), QStringLiteral("2026-03-05"), QStringLiteral("09:00:00"));
    // The exit at 09:00 today has passed, so the occupied row has block picture 7 and a block hint
    // to carry over.
    const BoardRow occupied = build(in);
    ASSERT_EQ(occupied.ImageBlockPicture, 7);

    BoardInput after;
    after.room = room(QStringLiteral("LIVRE"));
    after.previous = occupied;
    // The free room sets its picture to 0 but writes no block fields, so picture 7 and the hint
    // come from previous while every visibility flag is false.
    const BoardRow r = build(after);
    EXPECT_EQ(r.ImagePicture, 0);
    EXPECT_EQ(r.ImageBlockPicture, 7);
    EXPECT_EQ(r.ImageBlockHint, occupied.ImageBlockHint);
    EXPECT_FALSE(r.ImageBlockVisible);
    EXPECT_FALSE(r.ImageHospVisible);

    BoardInput odd;  // a situation that is neither: the picture number stays
    odd.room = room(QStringLiteral("BLOQUEADO"));
    odd.previous = occupied;
    // The unknown situation leaves the picture as previous had it (1); with no previous row there
    // is no picture at all.
    EXPECT_EQ(build(odd).ImagePicture, 1);
    odd.previous.reset();
    EXPECT_FALSE(build(odd).ImagePicture.has_value());
}

namespace {

// Everything a tile shows of a row.
QStringList shown(const BoardRow& r) {
    const auto b = [](bool v) { return QString::number(v); };
    const auto n = [](const std::optional<int>& v) {
        return v ? QString::number(*v) : QStringLiteral("-");
    };
    return {r.HospedeCaption,      r.HospedeHint,         r.ImageHint,
            r.ImageDateHint,       r.ImageTimeHint,       r.ImageBlockHint,
            r.ImageResHint,        n(r.ImagePicture),     n(r.ImageBlockPicture),
            b(r.ImageDateVisible), b(r.ImageTimeVisible), b(r.ImageBlockVisible),
            b(r.ImageResVisible)};
}

}  // namespace

// For each case the test checks nextChange, that the row one second before it equals the row now,
// and whether the row itself changes at that moment.
TEST(BoardRowTest, NextChangeIsTheFirstMomentTheRowReadsDifferently) {
    const QDateTime now(QDate(2026, 3, 5), QTime(11, 30, 20));
    const auto at = [](int day, int h, int m, int sec = 0) {
        return QDateTime(QDate(2026, 3, day), QTime(h, m, sec));
    };
    // Starts at 15:00 on now's day; used only as an upcoming reservation, not as the current one.
    const Record laterToday = reservation(QStringLiteral("Carla Dias"),
                                          QStringLiteral("2026-03-05"), QStringLiteral("15:00:00"),
                                          QStringLiteral("2026-03-07"), QStringLiteral("12:00:00"));
    struct Case {
        const char* what;
        const char* situacao;
        Record stay, reservation;
        QList<Record> upcoming;
        QDateTime next;
        // False where the change comes from a reservation the row does not show yet, or where
        // nothing is ahead.
        bool rowChangesByItself;  // the same input read at next shows something else
    } cases[] = {
        {"stay due out later today: the next minute of its remaining time",
         "OCUPADO",
         stay(QStringLiteral("Ana"), QStringLiteral("2026-03-05"), QStringLiteral("14:00:00")),
         {},
         {},
         at(5, 11, 31, 1),
         true},
        {"stay due out within the minute: the exit",
         "OCUPADO",
         stay(QStringLiteral("Ana"), QStringLiteral("2026-03-05"), QStringLiteral("11:31:00")),
         {},
         {},
         at(5, 11, 31),
         true},
        {"stay due out tomorrow: the start of that day",
         "OCUPADO",
         stay(QStringLiteral("Ana"), QStringLiteral("2026-03-06"), QStringLiteral("12:00:00")),
         {},
         {},
         at(6, 0, 0),
         true},
        {"stay past its exit: nothing ahead",
         "OCUPADO",
         stay(QStringLiteral("Ana"), QStringLiteral("2026-03-04"), QStringLiteral("12:00:00")),
         {},
         {},
         {},
         false},
        {"reserved until later today: the next minute of its remaining time",
         "LIVRE",
         {},
         reservation(QStringLiteral("Bruno"), QStringLiteral("2026-03-04"),
                     QStringLiteral("14:00:00"), QStringLiteral("2026-03-05"),
                     QStringLiteral("14:00:00")),
         {},
         at(5, 11, 31, 1),
         true},
        {"reserved until a later day: the start of its last day",
         "LIVRE",
         {},
         reservation(QStringLiteral("Bruno"), QStringLiteral("2026-03-04"),
                     QStringLiteral("14:00:00"), QStringLiteral("2026-03-06"),
                     QStringLiteral("12:00:00")),
         {},
         at(6, 0, 0),
         true},
        {"free until a reservation starts later today: its entry",
         "LIVRE",
         {},
         {},
         {laterToday},
         at(5, 15, 0),
         false},
        {"free with nothing booked: nothing ahead", "LIVRE", {}, {}, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoardInput in;
        in.room = room(QLatin1String(c.situacao));
        in.stay = c.stay;
        in.reservation = c.reservation;
        in.upcoming = c.upcoming;
        // Keeps the input consistent: the first upcoming reservation is also the next one.
        if (!c.upcoming.isEmpty()) in.nextReservation = c.upcoming.front();
        // First case traced: the exit is 2:29:40 away and still reads 29 minutes at 11:31:00
        // (2:29:00 left). It drops to 28 at 11:31:01, which is therefore the next change.
        const QDateTime next = qv::board::nextChange(in, now);
        EXPECT_EQ(next, c.next);
        // An invalid moment means nothing is ahead, so there is no instant to probe.
        if (!c.next.isValid()) continue;
        const QStringList before = shown(build(in, now));
        // Proves the returned moment is the first change to the second, not just any later one.
        EXPECT_EQ(shown(build(in, c.next.addSecs(-1))), before) << "nothing changes earlier";
        EXPECT_EQ(shown(build(in, c.next)) != before, c.rowChangesByItself);
    }
}

// A column name read from a buffer that later holds another name reads that other column.
TEST(BoardRowTest, ARecordReadsTheColumnABufferNamesNow) {
    // Two columns only, so a third name must miss.
    const Record r{{QStringLiteral("RES_DATASAIDA"), 1}, {QStringLiteral("RES_HORAPREVISAO"), 2}};
    char name[32] = "RES_DATASAIDA";
    // The cast makes the lookup take a char pointer, so the key is read from the buffer's contents
    // at each call.
    EXPECT_EQ(r.value(static_cast<const char*>(name)), 1);
    // Overwriting the buffer in place must redirect the next lookup to the column it now names.
    std::strcpy(name, "RES_HORAPREVISAO");
    EXPECT_EQ(r.value(static_cast<const char*>(name)), 2);
    std::strcpy(name, "RES_CODRESERVA");
    // A name the record lacks gives an invalid value rather than one of the stored columns.
    EXPECT_FALSE(r.value(static_cast<const char*>(name)).isValid());
    std::strcpy(name, "RES_DATASAIDA");
    // Writing the first name back finds the first column again, so no earlier lookup stays
    // attached to the buffer.
    EXPECT_EQ(r.value(static_cast<const char*>(name)), 1);
}
