// The SQL, code and dataset helpers of the data module.
#include <QMutex>
#include <QStringList>

#include "DmFixture.h"
#include "platform/system/Clock.h"
#include "ui/Traduz.h"

using namespace dmtest;
using qv::db::ErrorKind;

namespace {

// Collects the warnings logged while it lives.
class LogCapture {
public:
    // Starts each capture with an empty list, so earlier warnings never leak into this one's
    // checks. It keeps the handler it replaces so the destructor can put it back.
    LogCapture() {
        s_lines.clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& msg) {
                // Only warnings are kept. Debug, info and critical messages are dropped, and no
                // message reaches the previous handler while the capture lives.
                if (type == QtWarningMsg) s_lines << msg;
            });
    }
    // Restoring the saved handler ends the capture; the lines already collected stay readable
    // until the next capture clears them.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    // Joining with newlines lets a test search every warning at once with a single contains().
    QString all() const { return s_lines.join(QLatin1Char('\n')); }

private:
    // Static because the handler is a capture-less lambda turned into a plain function pointer,
    // which cannot reach an instance. So all captures share this one list.
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

}  // namespace

TEST_F(DmTest, MaximoGivesTheNextCodeOfTheColumnsWidth) {
    start();
    struct Case {
        const char* table;
        const char* column;
        QStringList existing;
        const char* expected;
    };
    // Worked cases. An empty table gives 1, padded to the column's six digits, "000001".
    // Non-numeric codes ("ABC123", "00009X") are skipped, so the highest is 41 and the result is
    // "000042". At 999999 the next code, 1000000, is longer than the width and is not cut. The
    // integer column of LIGACAO gets no padding: 7 → 8. Thirteen-digit codes still add one to the
    // highest.
    const Case cases[] = {
        {"HOSPEDE", "HOS_CODHOSPEDE", {}, "000001"},
        {"HOSPEDE", "HOS_CODHOSPEDE", {"000007", "000041", "ABC123", "00009X"}, "000042"},
        {"HOSPEDE", "HOS_CODHOSPEDE", {"999999"}, "1000000"},
        {"LIGACAO", "LIG_CONTROLE", {"7", "3"}, "8"},
        {"ACADPROD", "CODIGO", {"7891234567890", "0000000000012"}, "7891234567891"},
    };
    for (const Case& c : cases) {
        const QString table = QString::fromLatin1(c.table), column = QString::fromLatin1(c.column);
        SCOPED_TRACE(qPrintable(table + QLatin1Char('.') + column + QLatin1Char(' ') +
                                c.existing.join(QLatin1Char(','))));
        // Each case starts from an empty table, so only its own codes count toward the maximum.
        conn().exec(QStringLiteral("DELETE FROM %1").arg(table));
        for (const QString& code : c.existing) {
            QVariant v = code;
            // LIGACAO's column is filled with numbers rather than text, to check the integer path.
            if (table == QLatin1String("LIGACAO")) v = code.toLongLong();
            insertRow(conn(), table, {{column, v}});
        }
        // Maximo runs here inside an open transaction, which ends with each loop pass.
        qv::db::Transaction t(conn());
        EXPECT_EQ(dm.Maximo(column, table), QString::fromLatin1(c.expected));
        // Maximo must leave the shared query Qry0 closed once it has read the maximum.
        EXPECT_FALSE(dm.Qry0.active());
    }
    // Returns the kind of the DbError thrown. Other means nothing was thrown, and it cannot be
    // told apart from a thrown error of kind Other.
    auto kindOf = [&](const char* column, const char* table) {
        try {
            dm.Maximo(QString::fromLatin1(column), QString::fromLatin1(table));
        } catch (const qv::db::DbError& e) {
            return e.kind();
        }
        return ErrorKind::Other;
    };
    EXPECT_EQ(kindOf("NADA", "HOSPEDE"), ErrorKind::FieldNotFound);
    // A column text carrying SQL is reported as an unknown field, the same as a plain unknown
    // name, and not run as a query.
    EXPECT_EQ(kindOf("HOS_CODHOSPEDE) FROM HOSPEDE; --", "HOSPEDE"), ErrorKind::FieldNotFound);
    conn().exec(QStringLiteral("DELETE FROM HOSPEDE"));
    // 9223372036854775807 is the largest signed 64-bit integer, so one more than it cannot be
    // represented. The next code fails as a conversion error rather than wrapping around.
    insertRow(conn(), QStringLiteral("HOSPEDE"),
              {{QStringLiteral("HOS_CODHOSPEDE"), QStringLiteral("9223372036854775807")}});
    EXPECT_EQ(kindOf("HOS_CODHOSPEDE", "HOSPEDE"), ErrorKind::Conversion);
}

// RetZero pads on the left up to the width and returns longer text or width 0 unchanged.
// RetPercentual works as (b − a) / a × 100: (80, 100) gives 25 and (200, 150) gives −25. A zero
// base gives 0 rather than dividing by zero.
TEST(DmStatic, RetZeroAndRetPercentual) {
    EXPECT_EQ(DMData::RetZero(QStringLiteral("123"), 6), QStringLiteral("000123"));
    EXPECT_EQ(DMData::RetZero(QStringLiteral("1234567"), 6), QStringLiteral("1234567"));
    EXPECT_EQ(DMData::RetZero(QStringLiteral("42"), 0), QStringLiteral("42"));
    EXPECT_DOUBLE_EQ(DMData::RetPercentual(80.0, 100.0), 25.0);
    EXPECT_DOUBLE_EQ(DMData::RetPercentual(200.0, 150.0), -25.0);
    EXPECT_DOUBLE_EQ(DMData::RetPercentual(0.0, 150.0), 0.0);
}

TEST_F(DmTest, ProcessaSqlSwallowsAndLogsAFailureAndReportsIt) {
    start();
    {
        // Scoped to the failing calls, so the checks see only the warnings these calls log.
        LogCapture log;
        // Table NADA does not exist. ProcessaSQL returns false instead of throwing, and it logs
        // both the SQLite error code and the statement text.
        EXPECT_FALSE(dm.ProcessaSQL(dm.StrucSQL, QStringLiteral("INSERT INTO NADA (X) VALUES (?)"),
                                    true, {1}));
        EXPECT_TRUE(log.all().contains(QStringLiteral("SQLite error 1"))) << qPrintable(log.all());
        EXPECT_TRUE(log.all().contains(QStringLiteral("INSERT INTO NADA")))
            << qPrintable(log.all());
        // A failed run leaves the query closed, not half open.
        EXPECT_FALSE(dm.StrucSQL.active());
        // A constraint: the code says what failed, nothing is written.
        EXPECT_FALSE(dm.ProcessaSQL(
            dm.StrucSQL, QStringLiteral("INSERT INTO HOSPEDE (HOS_CODHOSPEDE) VALUES (?)"), true,
            {QStringLiteral("000001")}));
        // 19 is SQLite's constraint error. The insert of a bare code breaks a constraint of
        // HOSPEDE, and the count below shows that no row was written.
        EXPECT_TRUE(log.all().contains(QStringLiteral("SQLite error 19"))) << qPrintable(log.all());
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM HOSPEDE")), 0);
        // A failed statement does not queue a database repair.
        EXPECT_FALSE(dm.RepairQueued());
    }
    // Values are bound; with the run flag the query ends closed even when it returned rows.
    EXPECT_TRUE(
        dm.ProcessaSQL(dm.StrucSQL, QStringLiteral("INSERT INTO REDEMSG (Slot, Msg) VALUES (?, ?)"),
                       true, {QStringLiteral("A'; DROP TABLE REDEMSG; --"), QStringLiteral("x")}));
    // The quote-laden text was bound as a value: it is stored once, literally, and REDEMSG still
    // exists to be counted.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM REDEMSG WHERE Slot LIKE 'A''%'")), 1);
    // With the run flag, a SELECT still returns true, and the query is closed afterwards.
    EXPECT_TRUE(dm.ProcessaSQL(dm.Qry1, QStringLiteral("SELECT * FROM REDEMSG"), true));
    EXPECT_FALSE(dm.Qry1.active());
    // Named parameters come as a map keyed without the colon. Without the run flag the query stays
    // open, holding its one matching row.
    QVariantMap named{{QStringLiteral("s"), QStringLiteral("A'; DROP TABLE REDEMSG; --")}};
    ASSERT_TRUE(dm.ProcessaSQL(dm.Qry1, QStringLiteral("SELECT Msg FROM REDEMSG WHERE Slot = :s"),
                               false, named));
    EXPECT_EQ(dm.Qry1.recordCount(), 1);
    // Closed database: nothing runs, false.
    dm.IBD.close();
    // On a closed connection nothing runs, the result is false and the query stays inactive.
    EXPECT_FALSE(dm.ProcessaSQL(dm.Qry1, QStringLiteral("SELECT 1"), false));
    EXPECT_FALSE(dm.Qry1.active());
}

TEST_F(DmTest, ProcessaFieldsListReadsTheColumnsWithoutRows) {
    start();
    // The WHERE clause matches no row, yet FieldsList is still filled from the statement's
    // columns, in table order.
    dm.ProcessaFieldsList(dm.Qry0, QStringLiteral("SELECT * FROM VERSAO WHERE NumVers IS NULL"));
    EXPECT_EQ(dm.FieldsList, (QStringList{QStringLiteral("NumVers"), QStringLiteral("Programa")}));
    // Unlike ProcessaSQL, a failure here is thrown as DbError rather than reported by a return
    // value.
    EXPECT_THROW(dm.ProcessaFieldsList(dm.Qry0, QStringLiteral("SELECT * FROM NADA")),
                 qv::db::DbError);
}

TEST_F(DmTest, FechaAbreRefillsTheInMemoryTablesForTheBoard) {
    start();
    qv::sys::Clock::setFixed(QDateTime(QDate(2024, 5, 10), QTime(10, 15, 30)));
    auto stay = [&](const char* code, const QVariant& exitTime) {
        insertRow(conn(), QStringLiteral("ENTRAHOSPEDE"),
                  {{QStringLiteral("ENT_CODENTRADA"), QString::fromLatin1(code)},
                   {QStringLiteral("ENT_HORASAIDA"), exitTime}});
    };
    // A stay with no exit time is open and goes to OCUPADO. Stay 000002 has an exit time and is
    // left out.
    stay("000001", QVariant());
    stay("000002", QStringLiteral("09:00:00"));
    stay("000003", QVariant());
    auto reservation = [&](const char* code, const char* exitDate, const char* exitTime, int ativa,
                           int usada) {
        insertRow(conn(), QStringLiteral("RESERVAS"),
                  {{QStringLiteral("RES_CODRESERVA"), QString::fromLatin1(code)},
                   {QStringLiteral("RES_DATASAIDA"), QString::fromLatin1(exitDate)},
                   {QStringLiteral("RES_HORAPREVISAO"), QString::fromLatin1(exitTime)},
                   {QStringLiteral("Ativa"), ativa},
                   {QStringLiteral("Usada"), usada}});
    };
    // Reservations are compared by minute. With the clock at 10:15:30, an end at 10:15:00 is kept
    // and one at 10:14:59 is not.
    reservation("R00001", "2024-05-10", "10:15:00", 1, 0);  // ends this very minute: counts
    reservation("R00002", "2024-05-10", "10:14:59", 1, 0);  // ended a minute ago
    reservation("R00003", "2024-05-11", "12:00:00", 1, 0);  // still to come
    reservation("R00004", "2024-05-11", "12:00:00", 0, 0);  // inactive
    reservation("R00005", "2024-05-11", "12:00:00", 1, 1);  // used
    reservation("R00006", "2024-05-09", "23:59:00", 1, 0);  // ended yesterday
    // Leftovers of a former rebuild go.
    insertRow(conn(), QStringLiteral("OCUPADO"),
              {{QStringLiteral("ENT_CODENTRADA"), QStringLiteral("000099")}},
              QStringLiteral("mem"));

    bool openedWithNoticesOff = false;
    dm.QryTBRecep.afterOpen = [&](qv::db::Dataset&) { openedWithNoticesOff = !comp.AvisaRede(); };
    comp.SetAvisaRede(true);
    dm.FechaAbre(dm.QryTBRecep);

    auto codes = [&](const QString& sql) {
        QStringList out;
        qv::db::Statement st(conn(), sql);
        while (st.step()) out << st.value(0).toString();
        return out;
    };
    EXPECT_EQ(codes(QStringLiteral("SELECT ENT_CODENTRADA FROM mem.OCUPADO ORDER BY 1")),
              (QStringList{QStringLiteral("000001"), QStringLiteral("000003")}));
    EXPECT_EQ(codes(QStringLiteral("SELECT RES_CODRESERVA FROM mem.RESERVADO ORDER BY 1")),
              (QStringList{QStringLiteral("R00001"), QStringLiteral("R00003")}));
    EXPECT_TRUE(openedWithNoticesOff);
    // After rebuilding the in-memory tables, FechaAbre leaves QryTBRecep closed, its data source
    // disabled and WinOpen false.
    EXPECT_FALSE(dm.QryTBRecep.active());
    EXPECT_TRUE(comp.AvisaRede());
    EXPECT_FALSE(dm.DsTBRecep.enabled());
    EXPECT_FALSE(dm.WinOpen);

    // Any other dataset: a plain close and open, the notices as they were.
    comp.SetAvisaRede(false);
    // Any other dataset is simply reopened, and the notice flag is left as it was.
    dm.FechaAbre(dm.QryCateg);
    EXPECT_TRUE(dm.QryCateg.active());
    EXPECT_FALSE(comp.AvisaRede());
}

// A rebuild with nothing changed keeps the copies it made; whatever could change them is copied
// again: another connection's insert or update, a write of this connection, the copies' own rows
// touched and the minute the reservations are kept for. With the file's change counts of the two
// tables and without them (their triggers gone: the file's version and this connection's writes).
class CopiasDoQuadro : public DmTest {
protected:
    // With counted false, all six change-count triggers (insert, update and delete on both tables)
    // are dropped. The same expectations must then hold without QV_MUDANCAS.
    void followTheirTables(bool counted) {
        start();
        if (!counted)
            for (const char* t : {"ENTRAHOSPEDE", "RESERVAS"})
                for (const char* w : {"INSERT", "UPDATE", "DELETE"})
                    conn().exec(QStringLiteral("DROP TRIGGER QV_MUDA_%1_%2")
                                    .arg(QLatin1String(t), QLatin1String(w)));
        qv::sys::Clock::setFixed(QDateTime(QDate(2024, 5, 10), QTime(10, 15, 30)));
        // The stay is open in both directions: the room points to the entry and the entry to the
        // room.
        auto stay = [this](const char* room, const char* code) {  // open, its room holding it
            insertRow(conn(), QStringLiteral("APARTAMENTO"),
                      {{QStringLiteral("APA_CODAPARTAMENTO"), QString::fromLatin1(room)},
                       {QStringLiteral("APA_CODENTRADA"), QString::fromLatin1(code)}});
            insertRow(conn(), QStringLiteral("ENTRAHOSPEDE"),
                      {{QStringLiteral("ENT_CODENTRADA"), QString::fromLatin1(code)},
                       {QStringLiteral("ENT_CODAPARTAMENTO"), QString::fromLatin1(room)}});
        };
        stay("000001", "000001");
        // Takes a connection so that the other workstation's connection can write reservations
        // too.
        auto reservation = [](qv::db::Connection& c, const char* code, const char* exitTime) {
            insertRow(c, QStringLiteral("RESERVAS"),
                      {{QStringLiteral("RES_CODRESERVA"), QString::fromLatin1(code)},
                       {QStringLiteral("RES_DATASAIDA"), QStringLiteral("2024-05-10")},
                       {QStringLiteral("RES_HORAPREVISAO"), QString::fromLatin1(exitTime)},
                       {QStringLiteral("Ativa"), 1},
                       {QStringLiteral("Usada"), 0}});
        };
        reservation(conn(), "R00001", "10:16:00");
        // Rebuilds the copies, then lists the open entries and each reservation as code-time, in
        // sorted order.
        auto copies = [&] {
            dm.FechaAbre(dm.QryTBRecep);
            QStringList out;
            qv::db::Statement st(conn(),
                                 QStringLiteral("SELECT ENT_CODENTRADA FROM mem.OCUPADO UNION ALL"
                                                " SELECT RES_CODRESERVA || '-' || RES_HORAPREVISAO"
                                                " FROM mem.RESERVADO ORDER BY 1"));
            while (st.step()) out << st.value(0).toString();
            return out.join(QLatin1Char(' '));
        };
        EXPECT_EQ(copies(), QStringLiteral("000001 R00001-10:16:00"));
        EXPECT_EQ(copies(), QStringLiteral("000001 R00001-10:16:00"));  // nothing changed

        // A second connection to the same file stands in for another workstation's commits.
        auto outra = dm.IBD.openSibling();  // another workstation's commits
        reservation(*outra, "R00002", "11:00:00");
        EXPECT_EQ(copies(), QStringLiteral("000001 R00001-10:16:00 R00002-11:00:00"));
        outra->exec(
            QStringLiteral("UPDATE RESERVAS SET RES_HORAPREVISAO = '12:00:00'"
                           " WHERE RES_CODRESERVA = 'R00002'"));
        EXPECT_EQ(copies(), QStringLiteral("000001 R00001-10:16:00 R00002-12:00:00"));
        // APARTAMENTO is not copied, so a change to it alone leaves the copies as they were.
        outra->exec(QStringLiteral("UPDATE APARTAMENTO SET APA_MANUTENCAO = 1"));  // another table
        EXPECT_EQ(copies(), QStringLiteral("000001 R00001-10:16:00 R00002-12:00:00"));

        stay("000002", "000002");  // this workstation's own write
        EXPECT_EQ(copies(), QStringLiteral("000001 000002 R00001-10:16:00 R00002-12:00:00"));

        // Emptying the copy directly must be noticed: the next rebuild refills it.
        conn().exec(QStringLiteral("DELETE FROM mem.OCUPADO"));  // the copy itself touched
        EXPECT_EQ(copies(), QStringLiteral("000001 000002 R00001-10:16:00 R00002-12:00:00"));

        // At 10:17 the reservation ending at 10:16 has passed and is dropped. R00002, ending at
        // 12:00, stays.
        qv::sys::Clock::setFixed(QDateTime(QDate(2024, 5, 10), QTime(10, 17, 5)));  // one ended
        EXPECT_EQ(copies(), QStringLiteral("000001 000002 R00002-12:00:00"));
    }
};

TEST_F(CopiasDoQuadro, FollowTheirTablesByTheFilesChangeCounts) {
    followTheirTables(true);
    // Every writer moves the counts in its own transaction: a change taken back moves nothing.
    qv::db::Transaction t(conn());
    // The update touches both RESERVAS rows, even with no value changed, so the count rises by 2
    // inside the transaction.
    conn().exec(QStringLiteral("UPDATE RESERVAS SET Ativa = Ativa"));
    const QString sql = QStringLiteral("SELECT N FROM QV_MUDANCAS WHERE TABELA = 'RESERVAS'");
    const qint64 during = conn().scalar(sql).toLongLong();
    // The rollback takes back the count along with the rows, because the count is written in the
    // same transaction.
    t.rollback();
    EXPECT_EQ(conn().scalar(sql).toLongLong(), during - 2);  // two rows updated, then taken back
}

TEST_F(CopiasDoQuadro, FollowTheirTablesWithoutTheCounts) {
    // Without the triggers, the rebuild must still see every change listed in the fixture.
    followTheirTables(false);
}

TEST_F(DmTest, ProcessDataSetShowsTheLoopAndClosesAtTheEnd) {
    start();
    dialogs().clearShown();
    dm.ProcessDataSet(&dm.TBHosp, 1, false, 4);
    ASSERT_TRUE(DialogProgress::isOpen());
    EXPECT_EQ(DialogProgress::text(), QStringLiteral("Processando registro Nº: 1 de 4"));
    // Step 1 of 4 puts the bar at 1 × 100 / 4 = 25.
    EXPECT_EQ(DialogProgress::position(), 25);
    // Reaching the last step, 4 of 4, closes the dialog.
    dm.ProcessDataSet(&dm.TBHosp, 4, false, 4);
    EXPECT_FALSE(DialogProgress::isOpen());

    // For QryTBFechEntr the dialog reports deletions and how many rows remain.
    dm.ProcessDataSet(&dm.QryTBFechEntr, 1, false, 4);
    EXPECT_EQ(DialogProgress::caption(), QStringLiteral("Excluindo registro Nº: 3 de 4"));
    EXPECT_EQ(DialogProgress::text(), QStringLiteral("Registros restantes: 1"));
    // A step of −1 closes the dialog.
    dm.ProcessDataSet(&dm.QryTBFechEntr, -1, false, 4);
    EXPECT_FALSE(DialogProgress::isOpen());

    // Step 0 shows the loading caption instead of a record count.
    dm.ProcessDataSet(&dm.TBApartUp, 0, false, 10);
    EXPECT_EQ(DialogProgress::caption(), QStringLiteral("Carregando Informações..."));
    dm.ProcessDataSet(&dm.TBApartUp, -1, false, 10);
    // Three progress dialogs were shown, one for each dataset run above.
    EXPECT_EQ(dialogs().shownOfKind(QStringLiteral("progress")).size(), 3u);

    // The translation table never opens nor closes the dialog.
    qv::db::MemTable regLang(QStringLiteral("RegLang"));
    // The translation table, found by its RegLang name, neither shows the dialog nor adds to the
    // shown count.
    dm.ProcessDataSet(&regLang, 2, true, 10);
    EXPECT_FALSE(DialogProgress::isOpen());
    EXPECT_EQ(dialogs().shownOfKind(QStringLiteral("progress")).size(), 3u);
}
