// A table larger than the first window: rows come on demand, and the dataset behaves as if it
// held them all.
#include <QSignalSpy>

#include "DbFixture.h"
#include "platform/db/Connection.h"
#include "support/TableReads.h"

using namespace qv::db;

namespace {

constexpr int kGuests = 1000;  // ten windows

QString code(int n) {
    return QString::number(n).rightJustified(6, QLatin1Char('0'));
}
// Guest n: "Guest 0001"..., every seventh a VIP.
QString name(int n) {
    return QStringLiteral("Guest %1").arg(n, 4, 10, QLatin1Char('0'));
}

class OnDemandTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        Connection& c = db.connection();
        c.begin();
        Statement st(
            c, QStringLiteral(
                   "INSERT INTO HOSPEDE (HOS_CODHOSPEDE, HOS_HOSPEDE, HOS_VIP) VALUES (?, ?, ?)"));
        for (int n = 1; n <= kGuests; ++n) {
            st.reset();
            st.bindAll({code(n), name(n), n % 7 == 0 ? 1 : 0});
            st.exec();
        }
        c.commit();
        OpenOptions o;
        o.key = kRawKey;
        o.rawKey = true;
        o.attachMemory = false;
        other = Connection::open(path, o);  // another workstation on the same file
    }

    // Every code from the cursor to the end, moving with next().
    static QStringList walk(Dataset& t) {
        QStringList out;
        for (; !t.eof(); t.next()) out << t.field(QStringLiteral("HOS_CODHOSPEDE")).asString();
        return out;
    }

    // Renames the current guest; the kind of the error that refused it (Other: it was written).
    static ErrorKind renameRefused(Dataset& t, const QString& name) {
        ErrorKind kind = ErrorKind::Other;
        t.edit();
        t.field(QStringLiteral("HOS_HOSPEDE")).setAsString(name);
        try {
            t.post();
        } catch (const DbError& e) {
            kind = e.kind();
        }
        t.cancel();
        return kind;
    }

    std::unique_ptr<Connection> other;
};

QStringList codes(int from, int to, int step = 1) {
    QStringList out;
    for (int n = from; n <= to; n += step) out << code(n);
    return out;
}

}  // namespace

TEST_F(OnDemandTest, OpensOnAWindowAndReadsEveryRowOnceAcrossWindows) {
    Table t(db, QStringLiteral("TBHosp"), QStringLiteral("HOSPEDE"));
    t.open();
    EXPECT_LT(t.loadedCount(), kGuests);
    EXPECT_TRUE(t.hasMore());
    EXPECT_EQ(walk(t), codes(1, kGuests));  // no row skipped or repeated at a window's edge
    EXPECT_EQ(t.recordCount(), kGuests);

    t.last();
    EXPECT_EQ(t.recNo(), kGuests);
    EXPECT_EQ(t.field(QStringLiteral("HOS_HOSPEDE")).asString(), name(kGuests));
    t.setRecNo(777);
    EXPECT_EQ(t.field(QStringLiteral("HOS_CODHOSPEDE")).asString(), code(777));
    EXPECT_EQ(t.valueAt(432, t.field(QStringLiteral("HOS_HOSPEDE"))).toString(), name(433));
}

TEST_F(OnDemandTest, FiltersOverRowsNotReadYet) {
    enum How { Text, Code, Bound, BoundReadWhole };
    struct Case {
        const char* what;
        How how;
    };
    for (const Case& c : {Case{"filter text", Text}, Case{"filter in code", Code},
                          Case{"filter with a bound value", Bound},
                          Case{"bound value, rows in an index order", BoundReadWhole}}) {
        SCOPED_TRACE(c.what);
        Table t(db, QStringLiteral("TBHosp"), QStringLiteral("HOSPEDE"));
        if (c.how == Text)
            t.setFilter(QStringLiteral("HOS_VIP = 1"));
        else if (c.how == Code)
            t.onFilterRecord = [](Dataset& d) {
                return d.field(QStringLiteral("HOS_VIP")).asBoolean();
            };
        else
            t.setFilter(QStringLiteral("HOS_VIP = :vip"), {{QStringLiteral("vip"), 1}});
        if (c.how == BoundReadWhole) t.setIndexFieldNames(QStringLiteral("HOS_CODHOSPEDE"));
        t.setFiltered(true);
        t.open();
        if (c.how == Bound || c.how == BoundReadWhole) {
            EXPECT_EQ(t.hasMore(), c.how == Bound);  // more than the first window, or all
        }
        EXPECT_EQ(walk(t), codes(7, kGuests, 7));
        EXPECT_EQ(t.recordCount(), kGuests / 7);
        EXPECT_TRUE(t.locate(QStringLiteral("HOS_CODHOSPEDE"), code(994)));
        EXPECT_FALSE(t.locate(QStringLiteral("HOS_CODHOSPEDE"), code(995)));  // filtered out
        EXPECT_EQ(t.field(QStringLiteral("HOS_CODHOSPEDE")).asString(), code(994));
    }
}

TEST_F(OnDemandTest, LocatesPastTheLoadedWindow) {
    struct Case {
        const char* keys;
        QVariantList values;
        LocateOptions options;
        int found;  // guest number, 0: none
    };
    const Case cases[] = {
        {"HOS_CODHOSPEDE", {code(850)}, {}, 850},
        {"HOS_HOSPEDE", {QStringLiteral("guest 09")}, {true, true}, 900},     // prefix, any case
        {"HOS_HOSPEDE", {QStringLiteral("GUEST 0613")}, {true, false}, 613},  // whole, any case
        {"HOS_HOSPEDE", {QStringLiteral("guest 0613")}, {false, false}, 0},   // case counts
        {"HOS_HOSPEDE;HOS_VIP", {QStringLiteral("Guest 07"), true}, {false, true}, 700},
        {"HOS_CODHOSPEDE", {QStringLiteral("999999")}, {}, 0},
    };
    Table t(db, QStringLiteral("TBHosp"), QStringLiteral("HOSPEDE"));
    t.addCalcField(QStringLiteral("Upper"), DataType::String, 20);
    t.onCalcFields = [](Dataset& d) {
        d.field(QStringLiteral("Upper"))
            .setAsString(d.field(QStringLiteral("HOS_HOSPEDE")).asString().toUpper());
    };
    t.open();
    t.setRecNo(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        t.first();
        t.setRecNo(5);
        EXPECT_EQ(t.locate(QString::fromLatin1(c.keys), c.values, c.options), c.found != 0);
        const int at = c.found ? c.found : 5;  // a failed locate leaves the cursor
        EXPECT_EQ(t.field(QStringLiteral("HOS_CODHOSPEDE")).asString(), code(at));
        EXPECT_EQ(t.recNo(), at);
    }
    // A calculated field is judged row by row, past the window too.
    t.close();
    t.open();
    EXPECT_TRUE(t.locate(QStringLiteral("Upper"), QStringLiteral("GUEST 0950")));
    EXPECT_EQ(t.recNo(), 950);
    // Lookup reads through the source without moving the cursor.
    t.first();
    EXPECT_EQ(t.lookup(QStringLiteral("HOS_CODHOSPEDE"), {code(901)}, QStringLiteral("HOS_HOSPEDE"))
                  .toString(),
              name(901));
    EXPECT_EQ(
        t.lookup(QStringLiteral("HOS_CODHOSPEDE"), {code(901)}, QStringLiteral("Upper")).toString(),
        name(901).toUpper());
    EXPECT_TRUE(t.lookup(QStringLiteral("HOS_CODHOSPEDE"), {QStringLiteral("999999")},
                         QStringLiteral("HOS_HOSPEDE"))
                    .isNull());
    EXPECT_EQ(t.recNo(), 1);
}

TEST_F(OnDemandTest, RefreshKeepsACurrentRecordBeyondTheFirstWindow) {
    Table t(db, QStringLiteral("TBHosp"), QStringLiteral("HOSPEDE"));
    t.open();
    ASSERT_TRUE(t.locate(QStringLiteral("HOS_CODHOSPEDE"), code(700)));
    const Bookmark b = t.bookmark();
    other->exec(QStringLiteral("DELETE FROM HOSPEDE WHERE HOS_CODHOSPEDE = ?"), {code(3)});
    t.refresh();
    EXPECT_EQ(t.field(QStringLiteral("HOS_CODHOSPEDE")).asString(), code(700));
    EXPECT_EQ(t.recNo(), 699);
    EXPECT_EQ(t.bookmark(), b);
    EXPECT_EQ(t.recordCount(), kGuests - 1);

    // The current record deleted elsewhere: the refresh stays at its place.
    other->exec(QStringLiteral("DELETE FROM HOSPEDE WHERE HOS_CODHOSPEDE = ?"), {code(700)});
    t.refresh();
    EXPECT_EQ(t.recNo(), 699);
    EXPECT_EQ(t.field(QStringLiteral("HOS_CODHOSPEDE")).asString(), code(701));
}

TEST_F(OnDemandTest, RowsChangedElsewhereWhileNotLoadedAreReadAsTheyAreAndNeverOverwritten) {
    Table t(db, QStringLiteral("TBHosp"), QStringLiteral("HOSPEDE"));
    t.open();
    ASSERT_LT(t.loadedCount(), 600);
    ASSERT_NE(t.bookmarkAt(899),
              kNoBookmark);  // the places of the rows are known, not their values
    other->exec(
        QStringLiteral("UPDATE HOSPEDE SET HOS_HOSPEDE = 'Renamed' WHERE HOS_CODHOSPEDE = ?"),
        {code(600)});
    other->exec(QStringLiteral("DELETE FROM HOSPEDE WHERE HOS_CODHOSPEDE = ?"), {code(880)});

    // Not read before the change: the new values, and a save over them is no conflict.
    t.setRecNo(600);
    EXPECT_EQ(t.field(QStringLiteral("HOS_HOSPEDE")).asString(), QStringLiteral("Renamed"));
    t.edit();
    t.field(QStringLiteral("HOS_DIARIA")).setAsFloat(80);
    t.post();
    EXPECT_EQ(other
                  ->scalar(QStringLiteral("SELECT HOS_HOSPEDE || '/' || HOS_DIARIA FROM HOSPEDE "
                                          "WHERE HOS_CODHOSPEDE = ?"),
                           {code(600)})
                  .toString(),
              QStringLiteral("Renamed/80.0"));

    // Read, then changed elsewhere: the save is refused.
    other->exec(QStringLiteral("UPDATE HOSPEDE SET HOS_DIARIA = 90 WHERE HOS_CODHOSPEDE = ?"),
                {code(600)});
    EXPECT_EQ(renameRefused(t, QStringLiteral("Mine")), ErrorKind::RecordChanged);

    // Deleted before it was read: its place stays until a refresh, and writing it is refused.
    t.setRecNo(879);
    EXPECT_EQ(t.field(QStringLiteral("HOS_CODHOSPEDE")).asString(), code(879));
    t.next();
    EXPECT_EQ(t.recNo(), 880);
    EXPECT_TRUE(t.field(QStringLiteral("HOS_CODHOSPEDE")).isNull());
    EXPECT_EQ(renameRefused(t, QStringLiteral("Back")), ErrorKind::RecordDeleted);
    EXPECT_EQ(
        other->scalar(QStringLiteral("SELECT COUNT(*) FROM HOSPEDE WHERE HOS_HOSPEDE = 'Back'"))
            .toInt(),
        0);
}

TEST_F(OnDemandTest, BookmarksReachRowsNeverLoadedAndRowsDroppedByARefresh) {
    Table t(db, QStringLiteral("TBHosp"), QStringLiteral("HOSPEDE"));
    t.open();
    const Bookmark far = t.bookmarkAt(899);  // its values were never read
    ASSERT_NE(far, kNoBookmark);
    t.gotoBookmark(far);
    EXPECT_EQ(t.field(QStringLiteral("HOS_CODHOSPEDE")).asString(), code(900));

    t.first();
    t.refresh();  // the rows past the first window are read again on demand
    EXPECT_TRUE(t.bookmarkValid(far));
    t.gotoBookmark(far);
    EXPECT_EQ(t.recNo(), 900);

    other->exec(QStringLiteral("DELETE FROM HOSPEDE WHERE HOS_CODHOSPEDE = ?"), {code(900)});
    t.first();
    t.refresh();
    EXPECT_FALSE(t.bookmarkValid(far));
    EXPECT_THROW(t.gotoBookmark(far), DbError);
}

TEST_F(OnDemandTest, ARecordAddedHereIsListedOnceWhenTheRestIsRead) {
    Table t(db, QStringLiteral("TBHosp"), QStringLiteral("HOSPEDE"));
    t.open();
    t.append();
    t.field(QStringLiteral("HOS_CODHOSPEDE")).setAsString(code(kGuests + 1));
    t.field(QStringLiteral("HOS_HOSPEDE")).setAsString(QStringLiteral("Newcomer"));
    t.post();
    EXPECT_EQ(t.field(QStringLiteral("HOS_HOSPEDE")).asString(), QStringLiteral("Newcomer"));
    t.first();
    QStringList all = walk(t);
    EXPECT_EQ(all.size(), kGuests + 1);
    EXPECT_EQ(all.count(code(kGuests + 1)), 1);
    all.sort();
    EXPECT_EQ(all, codes(1, kGuests + 1));
    EXPECT_EQ(t.recordCount(), kGuests + 1);
}

TEST_F(OnDemandTest, ATableSortedInMemoryOrByItsFilterIsReadWhole) {
    Table t(db, QStringLiteral("TBHosp"), QStringLiteral("HOSPEDE"));
    t.setFilter(QStringLiteral("HOS_VIP = 0 ORDER BY HOS_CODHOSPEDE DESC"));
    t.setFiltered(true);
    t.open();
    EXPECT_FALSE(t.hasMore());
    EXPECT_EQ(t.loadedCount(), kGuests - kGuests / 7);
    EXPECT_EQ(t.field(QStringLiteral("HOS_CODHOSPEDE")).asString(), code(kGuests));
}

TEST_F(OnDemandTest, ValuesLeftBehindAreReadAgainWhenTheCursorComesBack) {
    constexpr int kMany = 5000;  // more rows than a dataset keeps values for
    Connection& c = db.connection();
    c.begin();
    for (int n = kGuests + 1; n <= kMany; ++n)
        c.exec(QStringLiteral("INSERT INTO HOSPEDE (HOS_CODHOSPEDE, HOS_HOSPEDE) VALUES (?, ?)"),
               {code(n), name(n)});
    c.commit();
    Table t(db, QStringLiteral("TBHosp"), QStringLiteral("HOSPEDE"));
    t.open();
    QStringList names;
    for (; !t.eof(); t.next()) names << t.field(QStringLiteral("HOS_HOSPEDE")).asString();
    ASSERT_EQ(names.size(), kMany);
    EXPECT_EQ(names.last(), name(kMany));
    const Field& f = t.field(QStringLiteral("HOS_HOSPEDE"));
    for (const int row : {0, 1, 2500, kMany - 1}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(t.valueAt(row, f).toString(), name(row + 1));
    }
    t.first();
    EXPECT_EQ(t.field(QStringLiteral("HOS_CODHOSPEDE")).asString(), code(1));
}

// A join read a page at a time in the order of a key of its own (with ties and empty keys), as a
// list that opens on its first page: scrolled, walked or searched, it holds the rows the whole
// query holds, in the same order.
TEST_F(OnDemandTest, AQueryInItsOwnOrderReadsEveryRowOncePageByPage) {
    Connection& c = db.connection();
    c.execScript(QStringLiteral(
        "INSERT INTO PACOTES (PCT_NOME, PCT_CODCATEGORIA) VALUES ('P1', '1'), ('P2', '2'),"
        " ('P3', '3');"
        "UPDATE HOSPEDE SET HOS_OBS = CASE WHEN rowid % 11 = 0 THEN '9'"
        " ELSE CAST(1 + rowid % 3 AS TEXT) END,"
        " HOS_DATANASCIMENTO = CASE WHEN rowid % 5 = 0 THEN NULL"
        " ELSE date('2000-01-01', '+' || (rowid % 17) || ' days') END;"));
    const QString join =
        QStringLiteral("SELECT * FROM HOSPEDE, PACOTES WHERE PCT_CODCATEGORIA = HOS_OBS ORDER BY ");
    struct Case {
        const char* key;
        bool descending;
        bool vipOnly;
    };
    for (const Case& k :
         {Case{"HOS_DATANASCIMENTO", true, false}, Case{"HOS_DATANASCIMENTO", false, false},
          Case{"HOS_CODHOSPEDE", true, false}, Case{"HOS_DATANASCIMENTO", true, true}}) {
        const QString key = QLatin1String(k.key);
        const QString dir = k.descending ? QStringLiteral(" DESC") : QString();
        SCOPED_TRACE(qPrintable(key + dir + (k.vipOnly ? " VIP" : "")));
        const auto prepare = [&](Query& q, const QString& sql) {
            q.setSql(sql);
            if (k.vipOnly) {
                q.setFilter(QStringLiteral("HOS_VIP = :vip"), {{QStringLiteral("vip"), 1}});
                q.setFiltered(true);
            }
        };
        // The whole query in the same order, the rowid breaking ties.
        Query whole(db, QStringLiteral("Whole"));
        prepare(whole, join + key + dir + QStringLiteral(", HOSPEDE.rowid") + dir);
        whole.open();
        const QStringList expected = walk(whole);
        ASSERT_GT(expected.size(), 100);

        Query paged(db, QStringLiteral("Paged"));
        prepare(paged, join + key + dir);
        paged.setPageOrder(QStringLiteral("HOSPEDE"), key, k.descending);
        paged.open();
        EXPECT_TRUE(paged.hasMore());
        EXPECT_LT(paged.loadedCount(), expected.size());
        // Scrolled as a grid scrolls, to the end.
        while (paged.hasMore()) ASSERT_GT(paged.fetchMore(40), 0);
        const Field& codeField = paged.field(QStringLiteral("HOS_CODHOSPEDE"));
        QStringList scrolled;
        for (int r = 0; r < paged.loadedCount(); ++r)
            scrolled << paged.valueAt(r, codeField).toString();
        EXPECT_EQ(scrolled, expected);
        EXPECT_EQ(paged.field(QStringLiteral("PCT_NOME")).asString(),
                  whole
                      .lookup(QStringLiteral("HOS_CODHOSPEDE"), {expected.front()},
                              QStringLiteral("PCT_NOME"))
                      .toString());

        // Opened again: walked with next(), and found past the first page.
        paged.close();
        paged.open();
        EXPECT_EQ(walk(paged), expected);
        paged.close();
        paged.open();
        const int at = int(expected.size()) - 7;
        EXPECT_EQ(paged
                      .lookup(QStringLiteral("HOS_CODHOSPEDE"), {expected[at]},
                              QStringLiteral("HOS_CODHOSPEDE"))
                      .toString(),
                  expected[at]);
        EXPECT_TRUE(paged.locate(QStringLiteral("HOS_CODHOSPEDE"), expected[at]));
        EXPECT_EQ(paged.recNo(), at + 1);
        EXPECT_FALSE(paged.locate(QStringLiteral("HOS_CODHOSPEDE"), code(11)));  // no package
        EXPECT_EQ(paged.recordCount(), expected.size());
        paged.first();
        EXPECT_EQ(walk(paged), expected);
    }
}

// Two reads of one table merged by a key of their own (a different date in each, the rowid
// breaking ties, keys running against the dates), the key hidden: paged, walked and searched, it
// holds the rows the whole query holds in the same order, never sorting them or visiting a row
// outside the period; the key is no field and the rows are written through the table.
TEST_F(OnDemandTest, AUnionOfReadsInAHiddenKeyOfItsOwnReadsEveryRowOncePageByPage) {
    Connection& c = db.connection();
    // Title n: due on day 7n % 301 from the new year, registered 40 days before (a quarter
    // without a registration date): the period holds a few hundred of them.
    c.execScript(QStringLiteral(
        "CREATE TABLE TITULOS (Chave INTEGER PRIMARY KEY, Nome VARCHAR(20), DataA DATE,"
        " DataB DATE);"
        "CREATE INDEX TITULOS_A ON TITULOS (DataA, Chave);"
        "CREATE INDEX TITULOS_B ON TITULOS (DataB, Chave, DataA);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500)"
        " INSERT INTO TITULOS SELECT i, 'T' || i, CASE WHEN i % 4 = 0 THEN NULL"
        " ELSE date('2024-01-01', '+' || ((i * 7) % 301 - 40) || ' days') END,"
        " date('2024-01-01', '+' || ((i * 7) % 301) || ' days') FROM n;"));
    const QString body = QStringLiteral(
        "SELECT DataA AS Ordem, * FROM TITULOS WHERE DataA >= :ini AND DataA < :fim"
        " UNION ALL SELECT DataB, * FROM TITULOS WHERE DataB >= :ini AND DataB < :fim"
        " AND (+DataA IS NULL OR +DataA < :ini OR +DataA >= :fim)");
    const QVariantMap period{{QStringLiteral("ini"), QStringLiteral("2024-01-10")},
                             {QStringLiteral("fim"), QStringLiteral("2024-02-20")}};
    const auto keys = [](Dataset& q) {
        QStringList out;
        for (; !q.eof(); q.next()) out << q.field(QStringLiteral("Chave")).asString();
        return out;
    };
    for (const bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        const QString dir = descending ? QStringLiteral(" DESC") : QString();
        const auto prepare = [&](Query& q, const QString& order) {
            q.setSql(body + QStringLiteral(" ORDER BY ") + order);
            for (auto it = period.cbegin(); it != period.cend(); ++it)
                q.setParam(it.key(), it.value());
        };
        Query whole(db, QStringLiteral("Whole"));
        prepare(whole, QStringLiteral("Ordem%1, Chave%1").arg(dir));
        whole.open();
        const QStringList expected = keys(whole);
        ASSERT_GT(expected.size(), 250);
        ASSERT_LT(expected.size(), 500);
        whole.close();

        Query paged(db, QStringLiteral("Paged"));
        prepare(paged, QStringLiteral("Ordem") + dir);
        paged.setPageOrder(QStringLiteral("TITULOS"), QStringLiteral("Ordem"), descending,
                           Query::PageKey::Hidden);
        const qvtest::TableReads reads(c.handle(), {QStringLiteral("TITULOS")});
        paged.open();
        EXPECT_EQ(paged.findField(QStringLiteral("Ordem")), nullptr);
        EXPECT_NE(paged.findField(QStringLiteral("DataB")), nullptr);
        EXPECT_TRUE(paged.hasMore());
        EXPECT_LT(paged.loadedCount(), expected.size());
        while (paged.hasMore()) ASSERT_GT(paged.fetchMore(40), 0);
        const Field& chave = paged.field(QStringLiteral("Chave"));
        QStringList scrolled;
        for (int r = 0; r < paged.loadedCount(); ++r)
            scrolled << paged.valueAt(r, chave).toString();
        EXPECT_EQ(scrolled, expected);

        paged.close();
        paged.open();
        EXPECT_EQ(keys(paged), expected);
        paged.close();
        paged.open();
        const int at = int(expected.size()) - 5;
        EXPECT_EQ(paged
                      .lookup(QStringLiteral("Chave"), {expected[at].toLongLong()},
                              QStringLiteral("Nome"))
                      .toString(),
                  QStringLiteral("T") + expected[at]);
        EXPECT_TRUE(paged.locate(QStringLiteral("Nome"), QStringLiteral("T") + expected[at]));
        EXPECT_EQ(paged.recNo(), at + 1);
        EXPECT_FALSE(paged.locate(QStringLiteral("Chave"), 1501));
        EXPECT_EQ(paged.recordCount(), expected.size());
        EXPECT_EQ(reads.sorts, 0) << reads.statements.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(reads.scanSteps, 0) << reads.statements.join(QLatin1Char('\n')).toStdString();

        // Written through the table, whichever read brought the row.
        ASSERT_TRUE(paged.locate(QStringLiteral("Chave"), expected[at].toLongLong()));
        paged.edit();
        paged.field(QStringLiteral("Nome")).setAsString(QStringLiteral("Pago"));
        paged.post();
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT Nome FROM TITULOS WHERE Chave = ?"),
                           {expected[at].toLongLong()})
                      .toString(),
                  QStringLiteral("Pago"));
        c.exec(QStringLiteral("UPDATE TITULOS SET Nome = 'T' || Chave"));
    }
}
