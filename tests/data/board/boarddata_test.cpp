#include "BoardFixture.h"

using boardtest::BoardTest;

namespace {
QString s(const char* text) {
    return QString::fromUtf8(text);
}
}  // namespace

TEST_F(BoardTest, RowsFromTheDatabase) {
    quarto(s("000001"), s("101"), 1);               // reserved until later today
    quarto(s("000002"), s("102"), 2);               // occupied, expected exit passed
    quarto(s("000003"), s("103"), 3);               // free; reserved from tomorrow
    quarto(s("000004"), s("104"), 4, s("000099"));  // no such category: not on the board
    reserva(s("000001"), s("000001"), s("000001"), s("2026-03-04"), s("14:00:00"), s("2026-03-05"),
            s("14:00:00"));
    reserva(s("000002"), s("000003"), s("000003"), s("2026-03-06"), s("15:00:00"), s("2026-03-08"),
            s("12:00:00"));
    estadia(conn(), s("000001"), s("000002"), s("000002"), s("2026-03-05"), s("10:00:00"), 2, 1);
    ocupa(conn(), s("000002"), s("000001"));
    rebuild();

    EXPECT_EQ(boardRooms(), (QStringList{s("000001"), s("000002"), s("000003")}));

    EXPECT_EQ(board(s("000001"), "ImagePicture"), 2);
    EXPECT_EQ(board(s("000001"), "HospedeCaption"), s("RESERVADO"));
    EXPECT_EQ(board(s("000001"), "ImageBlockPicture"), 6);
    EXPECT_EQ(board(s("000001"), "ImageBlockVisible"), true);
    EXPECT_EQ(board(s("000001"), "ImageTimeVisible"), true);
    EXPECT_EQ(board(s("000001"), "ImageTimeHint"),
              s("A finalização do prazo de reserva atual do apartamento 101\npara Maria Souza\n"
                "estará concluída em 02 hora(s) e 30 minuto(s)!"));
    EXPECT_EQ(board(s("000001"), "HospedeHint"),
              s("Hoje, o apartamento 101\nestá reservado para\nMaria Souza!"));
    EXPECT_EQ(board(s("000001"), "DBCategHint"), s("Categoria: Luxo."));
    EXPECT_TRUE(
        board(s("000001"), "ImageHint")
            .toString()
            .startsWith(
                s("Estatus do Quarto: Reservado.\nHóspede: Maria Souza.\nQuarto/Apartamento: "
                  "101.\nCategoria: Luxo.\n"
                  "Entrada: 14:00 de 04/03/2026.\nSaída: 14:00 de 05/03/2026.\nAdultos: 2.")));

    EXPECT_EQ(board(s("000002"), "ImagePicture"), 1);
    EXPECT_EQ(board(s("000002"), "ImageBlockPicture"), 7);
    EXPECT_EQ(board(s("000002"), "ImageDateVisible"), false);
    EXPECT_EQ(board(s("000002"), "HospedeCaption"), s("João"));
    EXPECT_EQ(board(s("000002"), "ENT_CODHOSPEDE"), s("000002"));
    EXPECT_EQ(board(s("000002"), "APA_CODENTRADA"), s("000001"));
    EXPECT_EQ(board(s("000002"), "ImageHospVisible"), true);
    EXPECT_EQ(board(s("000002"), "ImageHospsVisible"), true);
    EXPECT_EQ(board(s("000002"), "ImageHosps.Hint"),
              s("Há 2 adulto(s) e 1 criança(s)\nhospedado(s) no apartamento 102"));
    EXPECT_TRUE(board(s("000002"), "ImageHint")
                    .toString()
                    .contains(s("\nDesc/Acrésc: ") + comp.FormataMoeda(0) + s(". Tot/Geral: ") +
                              comp.FormataMoeda(0) + s(".\n")));

    EXPECT_EQ(board(s("000003"), "ImagePicture"), 0);
    EXPECT_EQ(board(s("000003"), "HospedeCaption"), s("LIVRE"));
    EXPECT_EQ(board(s("000003"), "ImageResVisible"), true);
    EXPECT_EQ(board(s("000003"), "ImageResHint"),
              s("A reserva posterior para o apartamento 103\nestá marcada para Carla "
                "Dias\ncom entrada prevista para 15:00 de 06/03/2026!"));
    EXPECT_TRUE(dm.DsTBRecep.enabled());
}

// A file without the index of guests' codes and names (one that could not be made) shows the same
// names on the board.
TEST_F(BoardTest, GuestNamesWithoutTheirIndex) {
    conn().exec(s("DROP INDEX QV_HOSPEDE_CODIGO_NOME"));
    quarto(s("000001"), s("101"), 1);
    quarto(s("000002"), s("102"), 2);
    quarto(s("000003"), s("103"), 3);
    reserva(s("000001"), s("000001"), s("000001"), s("2026-03-04"), s("14:00:00"), s("2026-03-05"),
            s("14:00:00"));
    reserva(s("000002"), s("000003"), s("000003"), s("2026-03-06"), s("15:00:00"), s("2026-03-08"),
            s("12:00:00"));
    estadia(conn(), s("000001"), s("000002"), s("000002"), s("2026-03-05"), s("10:00:00"));
    ocupa(conn(), s("000002"), s("000001"));
    rebuild();
    EXPECT_EQ(board(s("000002"), "HospedeCaption"), s("João"));
    EXPECT_EQ(board(s("000001"), "HospedeHint"),
              s("Hoje, o apartamento 101\nestá reservado para\nMaria Souza!"));
    EXPECT_TRUE(board(s("000003"), "ImageResHint").toString().contains(s("Carla Dias")));
}

TEST_F(BoardTest, CleaningOnTheBoard) {
    quarto(s("000001"), s("101"), 1);
    quarto(s("000002"), s("102"), 2);
    quarto(s("000003"), s("103"), 3);
    reserva(s("000001"), s("000003"), s("000001"), s("2026-03-04"), s("14:00:00"), s("2026-03-07"),
            s("12:00:00"));
    estadia(conn(), s("000001"), s("000002"), s("000002"), s("2026-03-07"), s("12:00:00"));
    ocupa(conn(), s("000002"), s("000001"));
    conn().exec(s("UPDATE APARTAMENTO SET APA_MANUTENCAO = 1"));
    rebuild();
    EXPECT_EQ(board(s("000001"), "ImagePicture"), 4);
    EXPECT_EQ(board(s("000001"), "HospedeCaption"), s("EM MANUTENÇÃO"));
    EXPECT_EQ(board(s("000002"), "ImagePicture"), 5);
    EXPECT_EQ(board(s("000002"), "HospedeCaption"), s("João"));
    EXPECT_EQ(board(s("000003"), "ImagePicture"), 4);
    EXPECT_EQ(board(s("000003"), "HospedeCaption"), s("RESERVADO"));
}

TEST_F(BoardTest, OnlyChangedRoomsAreRecomputed) {
    for (int i = 1; i <= 4; ++i)
        quarto(QStringLiteral("00000%1").arg(i), QStringLiteral("10%1").arg(i), i);
    reserva(s("000001"), s("000001"), s("000001"), s("2026-03-10"), s("14:00:00"), s("2026-03-12"),
            s("12:00:00"));
    reserva(s("000002"), s("000002"), s("000001"), s("2026-03-10"), s("14:00:00"), s("2026-03-12"),
            s("12:00:00"));
    reserva(s("000003"), s("000002"), s("000003"), s("2026-03-15"), s("14:00:00"), s("2026-03-16"),
            s("12:00:00"));
    watchBoard();
    rebuild();
    // The first rebuild computes every room and loads their rows in one go.
    EXPECT_EQ(computed.size(), 4);
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_EQ(boardRooms().size(), 4);

    struct Step {
        const char* what;
        std::function<void()> change;
        QStringList recomputed;
    } steps[] = {
        {"nothing changed", [] {}, {}},
        {"a column of a reservation",
         [&] {
             conn().exec(
                 s("UPDATE RESERVAS SET RES_QTDADULTOS = 3 WHERE RES_CODRESERVA = '000001'"));
         },
         {s("000001")}},
        {"a new reservation",
         [&] {
             reserva(s("000009"), s("000004"), s("000002"), s("2026-03-20"), s("10:00:00"),
                     s("2026-03-21"), s("10:00:00"));
         },
         {s("000004")}},
        {"one of two reservations removed",
         [&] { conn().exec(s("DELETE FROM RESERVAS WHERE RES_CODRESERVA = '000003'")); },
         {s("000002")}},
        {"the last reservation removed",
         [&] { conn().exec(s("DELETE FROM RESERVAS WHERE RES_CODRESERVA = '000001'")); },
         {s("000001")}},
        {"a room's own column",
         [&] {
             conn().exec(s(
                 "UPDATE APARTAMENTO SET APA_MANUTENCAO = 1 WHERE APA_CODAPARTAMENTO = '000003'"));
         },
         {s("000003")}},
        {"a reservation used for a check-in",
         [&] { conn().exec(s("UPDATE RESERVAS SET Usada = 1 WHERE RES_CODRESERVA = '000009'")); },
         {s("000004")}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        clearWatch();
        rebuild();
        EXPECT_EQ(posted, step.recomputed);
        EXPECT_TRUE(removed.isEmpty());
    }
    EXPECT_EQ(board(s("000003"), "ImagePicture"), 4);
    EXPECT_EQ(board(s("000004"), "ImageResVisible"), false);
}

TEST_F(BoardTest, RoomsThatLeaveOrJoinTheBoard) {
    quarto(s("000001"), s("101"), 1);
    quarto(s("000002"), s("102"), 2);
    quarto(s("000003"), s("103"), 3);
    rebuild();
    watchBoard();

    conn().exec(s("DELETE FROM APARTAMENTO WHERE APA_CODAPARTAMENTO = '000002'"));
    rebuild();
    EXPECT_EQ(removed, QStringList{s("000002")});
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_EQ(boardRooms(), (QStringList{s("000001"), s("000003")}));

    clearWatch();
    conn().exec(s(
        "UPDATE APARTAMENTO SET APA_CODCATEGORIA = '000077' WHERE APA_CODAPARTAMENTO = '000001'"));
    quarto(s("000005"), s("100"), 0);
    rebuild();
    EXPECT_EQ(removed, QStringList{s("000001")});
    EXPECT_EQ(posted, QStringList{s("000005")});
    EXPECT_EQ(boardRooms(), (QStringList{s("000005"), s("000003")}));  // in display order
}

TEST_F(BoardTest, LimpaInfoQuartosRecomputesEveryRow) {
    quarto(s("000001"), s("101"), 1);
    quarto(s("000002"), s("102"), 2);
    rebuild();
    watchBoard();
    // A new currency symbol changes no data: only the forced refresh shows it.
    Q_EMIT comp.uiEvents().formatsChosen();
    EXPECT_EQ(posted, (QStringList{s("000001"), s("000002")}));
    clearWatch();
    rebuild();
    EXPECT_TRUE(posted.isEmpty());
}

TEST_F(BoardTest, TheSelectedRoomStaysSelected) {
    quarto(s("000001"), s("101"), 1);
    quarto(s("000002"), s("102"), 2);
    quarto(s("000003"), s("103"), 3);
    rebuild();
    ASSERT_TRUE(dm.MQryTBRecep.locate(s("APA_CODAPARTAMENTO"), s("000002")));
    conn().exec(s("UPDATE APARTAMENTO SET APA_SHOWORDER = 9 WHERE APA_CODAPARTAMENTO = '000001'"));
    rebuild();
    EXPECT_EQ(dm.MQryTBRecep.field(s("APA_CODAPARTAMENTO")).asString(), s("000002"));
    EXPECT_EQ(boardRooms(), (QStringList{s("000002"), s("000003"), s("000001")}));

    conn().exec(s("DELETE FROM APARTAMENTO WHERE APA_CODAPARTAMENTO = '000002'"));
    rebuild();
    EXPECT_EQ(dm.MQryTBRecep.field(s("APA_CODAPARTAMENTO")).asString(),
              s("000003"));  // gone: the first room
}

TEST_F(BoardTest, ApartReservSQLLeavesAtMostOneReservation) {
    quarto(s("000001"), s("101"), 1);
    quarto(s("000002"), s("102"), 2);
    // Two reservations of room 101 cover now; one of 102 starts tomorrow.
    reserva(s("000007"), s("000001"), s("000003"), s("2026-03-05"), s("08:00:00"), s("2026-03-06"),
            s("12:00:00"));
    reserva(s("000004"), s("000001"), s("000001"), s("2026-03-04"), s("14:00:00"), s("2026-03-05"),
            s("18:00:00"));
    reserva(s("000005"), s("000002"), s("000002"), s("2026-03-06"), s("14:00:00"), s("2026-03-07"),
            s("12:00:00"));
    rebuild();

    ASSERT_TRUE(dm.MQryTBRecep.locate(s("APA_CODAPARTAMENTO"), s("000001")));
    dm.ApartReservSQL();
    ASSERT_TRUE(dm.Qry1.active());
    EXPECT_EQ(dm.Qry1.recordCount(), 1);
    EXPECT_EQ(dm.Qry1.field(s("RES_CODRESERVA")).asString(), s("000004"));  // the first to start

    ASSERT_TRUE(dm.MQryTBRecep.locate(s("APA_CODAPARTAMENTO"), s("000002")));
    dm.ApartReservSQL();
    EXPECT_TRUE(!dm.Qry1.active() || dm.Qry1.recordCount() == 0);

    // The entry moment itself counts, to the second.
    qv::sys::Clock::setFixed(QDateTime(QDate(2026, 3, 6), QTime(14, 0, 0)));
    dm.ApartReservSQL();
    ASSERT_TRUE(dm.Qry1.active());
    EXPECT_EQ(dm.Qry1.recordCount(), 1);
    qv::sys::Clock::setFixed(QDateTime(QDate(2026, 3, 6), QTime(13, 59, 59)));
    dm.ApartReservSQL();
    EXPECT_EQ(dm.Qry1.recordCount(), 0);
}

// Open stays no room points to are removed with what hangs on them; a stay a room points to, or
// one another connection is still saving, is never touched.
TEST_F(BoardTest, OrphanStaySweep) {
    quarto(s("000001"), s("101"), 1);
    quarto(s("000002"), s("102"), 2);
    estadia(conn(), s("000001"), s("000001"), s("000001"), s("2026-03-07"), s("12:00:00"));
    ocupa(conn(), s("000001"), s("000001"));
    estadia(conn(), s("000002"), s("000002"), s("000002"), s("2026-03-07"),
            s("12:00:00"));  // orphan
    dmtest::insertRow(conn(), s("BAR"),
                      {{s("BAR_CONTROLE"), 1},
                       {s("BAR_CODENTRADA"), s("000002")},
                       {s("BAR_CODPRODUTO"), s("000001")}});
    const qint64 staysAt = [&] { return count(s("SELECT count(*) FROM ENTRAHOSPEDE")); }();
    ASSERT_EQ(staysAt, 2);

    // Another workstation is in the middle of a check-in: its stay is inserted, its room not yet
    // updated, nothing committed. The sweep cannot take its write lock and leaves everything for
    // the next rebuild.
    std::unique_ptr<qv::db::Connection> other = dm.IBD.openSibling();
    other->begin();
    estadia(*other, s("000003"), s("000002"), s("000003"), s("2026-03-08"), s("12:00:00"));
    rebuild();
    EXPECT_EQ(count(s("SELECT count(*) FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = '000002'")), 1);
    EXPECT_EQ(boardRooms(),
              (QStringList{s("000001"), s("000002")}));  // the board is built all the same
    ocupa(*other, s("000002"), s("000003"));
    other->commit();

    rebuild();
    EXPECT_EQ(count(s("SELECT count(*) FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = '000002'")), 0);
    EXPECT_EQ(count(s("SELECT count(*) FROM BAR WHERE BAR_CODENTRADA = '000002'")), 0);
    EXPECT_EQ(
        count(s("SELECT count(*) FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA IN ('000001', '000003')")),
        2);
    EXPECT_EQ(board(s("000002"), "HospedeCaption"), s("Carla"));

    // A stay committed without its room after the snapshot was taken (a save in two steps that
    // is under way) is newer than the sweep's snapshot: it stays.
    estadia(*other, s("000004"), s("000002"), s("000003"), s("2026-03-08"), s("12:00:00"));
    dm.QryTBRecepBeforeOpen();
    EXPECT_EQ(count(s("SELECT count(*) FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = '000004'")), 1);

    // Inside an open transaction of this workstation the sweep does nothing: that transaction
    // may be saving the stay itself.
    {
        qv::db::Transaction tx(conn());
        rebuild();
        ASSERT_EQ(count(s("SELECT count(*) FROM mem.OCUPADO WHERE ENT_CODENTRADA = '000004'")), 1);
        EXPECT_EQ(count(s("SELECT count(*) FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = '000004'")), 1);
        tx.commit();
    }
    rebuild();
    EXPECT_EQ(count(s("SELECT count(*) FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = '000004'")), 0);
}

// The board keeps time: when the clock passes a row's moment, that row alone is recomputed, and
// reads as a full recompute at that moment would.
TEST_F(BoardTest, RowsWhoseMomentPassedAreRecomputedAndNoOther) {
    for (int i = 1; i <= 5; ++i)
        quarto(QStringLiteral("00000%1").arg(i), QStringLiteral("10%1").arg(i), i);
    estadia(conn(), s("000001"), s("000001"), s("000001"), s("2026-03-05"),
            s("14:00:00"));  // due out today
    ocupa(conn(), s("000001"), s("000001"));
    reserva(s("000001"), s("000002"), s("000002"), s("2026-03-05"), s("13:00:00"), s("2026-03-07"),
            s("12:00:00"));  // starts later today
    reserva(s("000002"), s("000003"), s("000003"), s("2026-03-04"), s("14:00:00"), s("2026-03-05"),
            s("14:30:00"));  // ends later today
    estadia(conn(), s("000002"), s("000004"), s("000002"), s("2026-03-08"),
            s("12:00:00"));  // leaves in days
    ocupa(conn(), s("000004"), s("000002"));
    rebuild();
    ASSERT_EQ(board(s("000001"), "ImageTimeHint"),
              s("A desocupação do apartamento 101\npor Maria Souza\nestará concluída em 02 hora(s) "
                "e 30 minuto(s)!"));
    ASSERT_EQ(board(s("000002"), "HospedeCaption"), s("LIVRE"));
    ASSERT_EQ(board(s("000003"), "HospedeCaption"), s("RESERVADO"));
    ASSERT_TRUE(dm.MQryTBRecep.locate(s("APA_CODAPARTAMENTO"), s("000005")));  // the selected room
    watchBoard();

    struct Step {
        QTime clock;
        QStringList recomputed;
    } steps[] = {
        {QTime(11, 30, 0), {}},                          // nothing has passed
        {QTime(11, 31, 0), {s("000001"), s("000003")}},  // a minute of two remaining times
        {QTime(15, 0, 0), {s("000001"), s("000002"), s("000003")}},  // an exit, a start, an end
        {QTime(15, 0, 30), {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.clock.toString().toStdString());
        qv::sys::Clock::setFixed(QDateTime(QDate(2026, 3, 5), step.clock));
        clearWatch();
        EXPECT_EQ(dm.RecalculaVencidos(), step.recomputed.size());
        EXPECT_EQ(posted, step.recomputed);
        EXPECT_EQ(dm.MQryTBRecep.field(s("APA_CODAPARTAMENTO")).asString(), s("000005"));
        if (step.clock == QTime(11, 31, 0)) {
            EXPECT_EQ(board(s("000001"), "ImageTimeHint"),
                      s("A desocupação do apartamento 101\npor Maria Souza\nestará concluída em 02 "
                        "hora(s) e 29 "
                        "minuto(s)!"));
            dm.MQryTBRecep.locate(s("APA_CODAPARTAMENTO"), s("000005"));
        }
    }
    EXPECT_EQ(board(s("000001"), "ImageBlockPicture"), 7);
    EXPECT_EQ(board(s("000001"), "ImageTimeVisible"), false);
    EXPECT_EQ(board(s("000002"), "HospedeCaption"), s("RESERVADO"));
    EXPECT_EQ(board(s("000002"), "ImagePicture"), 2);
    EXPECT_EQ(board(s("000003"), "HospedeCaption"), s("LIVRE"));
    EXPECT_EQ(board(s("000003"), "ImagePicture"), 0);

    // Each row reads as a full recompute at this moment makes it.
    QList<QVariantList> timed;
    const char* const fields[] = {"HospedeCaption",    "ImagePicture",     "ImageBlockPicture",
                                  "ImageBlockVisible", "ImageTimeVisible", "ImageDateVisible",
                                  "ImageResVisible",   "ImageHint"};
    const auto rows = [&] {
        QList<QVariantList> out;
        for (int row = 0; row < dm.MQryTBRecep.recordCount(); ++row) {
            QVariantList values;
            for (const char* f : fields)
                values << dm.MQryTBRecep.valueAt(row, dm.MQryTBRecep.field(QLatin1String(f)));
            out << values;
        }
        return out;
    };
    timed = rows();
    Q_EMIT comp.uiEvents().formatsChosen();
    EXPECT_EQ(rows(), timed);
}

TEST_F(BoardTest, NoRowIsRecomputedByTheClockWhileARebuildRuns) {
    quarto(s("000001"), s("101"), 1);
    estadia(conn(), s("000001"), s("000001"), s("000001"), s("2026-03-05"), s("14:00:00"));
    ocupa(conn(), s("000001"), s("000001"));
    rebuild();
    qv::sys::Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(15, 0)));
    dm.DsTBRecep.setEnabled(false);  // as from the start of a rebuild to its end
    EXPECT_EQ(dm.RecalculaVencidos(), 0);
    EXPECT_EQ(board(s("000001"), "ImageBlockPicture"), 6);
    dm.DsTBRecep.setEnabled(true);
    EXPECT_EQ(dm.RecalculaVencidos(), 1);
    EXPECT_EQ(board(s("000001"), "ImageBlockPicture"), 7);
}

// A room's reservations compared as one run even when another room's codes fall between them.
TEST_F(BoardTest, ReservationsOfRoomsWhoseCodesInterleaveAreComparedPerRoom) {
    quarto(s("000001"), s("101"), 1);
    quarto(s("000002"), s("102"), 2);
    reserva(s("000001"), s("000001"), s("000001"), s("2026-03-10"), s("14:00:00"), s("2026-03-12"),
            s("12:00:00"));
    reserva(s("000002"), s("000002"), s("000002"), s("2026-03-10"), s("14:00:00"), s("2026-03-12"),
            s("12:00:00"));
    reserva(s("000003"), s("000001"), s("000003"), s("2026-03-15"), s("14:00:00"), s("2026-03-16"),
            s("12:00:00"));
    watchBoard();
    rebuild();

    const struct {
        const char* what;
        const char* sql;
        QStringList recomputed;
    } steps[] = {
        {"nothing changed", "SELECT 1", {}},
        {"the first of a room's reservations",
         "UPDATE RESERVAS SET RES_QTDADULTOS = 4 WHERE RES_CODRESERVA = '000001'",
         {s("000001")}},
        {"the reservation between them",
         "UPDATE RESERVAS SET RES_QTDADULTOS = 5 WHERE RES_CODRESERVA = '000002'",
         {s("000002")}},
        {"the last of a room's reservations",
         "UPDATE RESERVAS SET RES_QTDCRIANCAS = 1 WHERE RES_CODRESERVA = '000003'",
         {s("000001")}},
        {"nothing changed again", "SELECT 1", {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        conn().exec(QString::fromUtf8(step.sql));
        clearWatch();
        rebuild();
        EXPECT_EQ(posted, step.recomputed);
    }
}
