// A query typed by a user runs only when it is one SELECT that reads allowed tables through
// allowed functions; anything else is refused and the file is left as it was.
#include <QCryptographicHash>
#include <cstdio>

#include "DbFixture.h"
#include "platform/db/SafeSelect.h"
#include "support/ResidentMemory.h"

using namespace qv::db;

namespace {

// Two guests give the counts of 2 checked after each run; UCTabUsers exists so the queries naming
// it refer to a real table, and the policy forbids every table matching "UCTab*".
class SafeSelectTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        addGuests({{"000001", "Ana"}, {"000002", "Bia"}});
        db.connection().execScript(
            QStringLiteral("CREATE TABLE UCTabUsers (UCLogin VARCHAR(20), UCPassword VARCHAR(64));"
                           "INSERT INTO UCTabUsers VALUES ('admin', 'hash');"));
        policy.forbiddenTables = {QStringLiteral("UCTab*")};
    }
    // SHA-256 of the whole database file, compared before and after the refused queries to show
    // that no byte of it changed.
    QByteArray fileHash() {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    // Each test adjusts this policy, such as maxBytes in the memory test, before building queries
    // with it.
    SelectPolicy policy;
};

}  // namespace

TEST_F(SafeSelectTest, AnythingButOneReadingSelectIsRefusedAndNothingChanges) {
    // The ATTACH case names this path; checking afterwards that no file exists there proves the
    // statement never ran.
    const QString other = qvtest::tempPath(QStringLiteral("other.db"));
    const char* refused[] = {
        "DELETE FROM HOSPEDE",
        "SELECT 1; DELETE FROM HOSPEDE",
        "SELECT * FROM HOSPEDE; SELECT 2",
        "INSERT INTO HOSPEDE (HOS_CODHOSPEDE, HOS_HOSPEDE) VALUES ('9', 'X')",
        "UPDATE HOSPEDE SET HOS_HOSPEDE = 'X'",
        "WITH t AS (SELECT 1) DELETE FROM HOSPEDE",
        "ATTACH DATABASE 'OTHER' AS x KEY ''",
        "PRAGMA table_info(HOSPEDE)",
        "PRAGMA key = 'x'",
        "SELECT load_extension('libx')",
        "SELECT sqlcipher_export('x')",
        "SELECT randomblob(4)",
        "SELECT * FROM UCTabUsers",
        "SELECT HOS_HOSPEDE FROM HOSPEDE WHERE HOS_HOSPEDE IN (SELECT UCPassword FROM uctabusers)",
        "SELECT * FROM HOSPEDE, UCTABUSERS",
        "CREATE VIEW V AS SELECT * FROM HOSPEDE",
        "DROP TABLE HOSPEDE",
        "BEGIN",
        "",
        "-- only a comment",
    };
    const QByteArray before = fileHash();
    // Each text goes through both checkSelect and SafeQuery::open; both must throw DbError and
    // leave the query closed. The lower-case and upper-case spellings of the forbidden table must
    // be refused as well.
    for (const char* sql : refused) {
        QString text = QString::fromUtf8(sql);
        text.replace(QStringLiteral("OTHER"), other);
        EXPECT_THROW(checkSelect(db.connection(), text, policy), DbError) << sql;
        SafeQuery q(db, QStringLiteral("DV"), policy);
        q.setSql(text);
        EXPECT_THROW(q.open(), DbError) << sql;
        EXPECT_FALSE(q.active());
    }
    // Same bytes, no attached file and still two guests: nothing any refused text did reached the
    // file.
    EXPECT_EQ(fileHash(), before);
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_EQ(db.connection().scalar(QStringLiteral("SELECT count(*) FROM HOSPEDE")).toInt(), 2);
    // The connection is itself again: it writes, and PRAGMA runs for the program.
    EXPECT_EQ(db.connection().exec(QStringLiteral("UPDATE HOSPEDE SET HOS_VIP = 1")), 2);
    // query_only at 0 means the refusals did not leave the connection in read-only mode.
    EXPECT_EQ(db.connection().scalar(QStringLiteral("PRAGMA query_only")).toInt(), 0);
    // The key was never touched: the file opens again with it after that write.
    db.close();
    // Reopening proves the file still opens and that the write made just before the close is kept.
    db.open();
    EXPECT_EQ(db.connection()
                  .scalar(QStringLiteral("SELECT count(*) FROM HOSPEDE WHERE HOS_VIP = 1"))
                  .toInt(),
              2);
}

TEST_F(SafeSelectTest, AReadingSelectRunsAndLeavesTheConnectionWritable) {
    // Accepted forms include a trailing semicolon, a trailing comment, lower-case keywords and a
    // WITH before the SELECT.
    const char* allowed[] = {
        "SELECT HOS_HOSPEDE FROM HOSPEDE ORDER BY HOS_HOSPEDE",
        "SELECT count(*) AS N, max(HOS_CODHOSPEDE) FROM HOSPEDE;",
        "select * from HOSPEDE where UPPER(HOS_HOSPEDE) like 'A%' -- the guests called A",
        "WITH t AS (SELECT HOS_HOSPEDE FROM HOSPEDE) SELECT * FROM t",
    };
    for (const char* sql : allowed) {
        EXPECT_NO_THROW(checkSelect(db.connection(), QString::fromUtf8(sql), policy)) << sql;
        SafeQuery q(db, QStringLiteral("DV"), policy);
        q.setSql(QString::fromUtf8(sql));
        q.open();
        EXPECT_GE(q.recordCount(), 1) << sql;
        // Rows read through SafeQuery cannot be edited back.
        EXPECT_FALSE(q.canModify());
    }
    SafeQuery q(db, QStringLiteral("DV"), policy);
    q.setSql(QStringLiteral("SELECT HOS_HOSPEDE FROM HOSPEDE ORDER BY HOS_HOSPEDE"));
    q.open();
    // Ordered by name, the first row is Ana.
    EXPECT_EQ(q.field(QStringLiteral("HOS_HOSPEDE")).asString(), QStringLiteral("Ana"));
    // A filter is checked with the query it joins.
    q.setFilter(QStringLiteral("HOS_HOSPEDE IN (SELECT UCLogin FROM UCTabUsers)"));
    // The filter's subquery reads the forbidden table, so turning the filter on throws; the UPDATE
    // after it shows the connection still writes.
    EXPECT_THROW(q.setFiltered(true), DbError);
    EXPECT_EQ(db.connection().exec(QStringLiteral("UPDATE HOSPEDE SET HOS_VIP = 1")), 2);
}

TEST_F(SafeSelectTest, TheRefusalSaysWhy) {
    struct Case {
        const char* sql;
        const char* reason;
    };
    const Case cases[] = {
        {"SELECT * FROM UCTabUsers", "UCTabUsers"},
        {"SELECT load_extension('x')", "load_extension"},
        {"SELECT 1; DELETE FROM HOSPEDE", "more than one statement"},
        {"PRAGMA table_info(HOSPEDE)", "PRAGMA"},
    };
    // Only SelectRefused is caught here, so another exception type fails the test; the message
    // must name the cause and sql() must return the text exactly as given.
    for (const Case& c : cases) {
        try {
            checkSelect(db.connection(), QString::fromUtf8(c.sql), policy);
            // Reached only when checkSelect accepted the query.
            ADD_FAILURE() << c.sql;
        } catch (const SelectRefused& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason)))
                << e.message().toStdString();
            EXPECT_EQ(e.sql(), QString::fromUtf8(c.sql));
        }
    }
}

// The memory limit bounds what the rows read hold as the program keeps them, whatever their
// values: an empty text, a number or a NULL costs its QVariant, a text its heap block too. Past
// the limit the query stops with the memory reached near the limit, and what the rows held goes
// back to the system; within it the rows are all there.
TEST_F(SafeSelectTest, TheMemoryLimitCountsWhatTheRowsHoldAndGivesItBack) {
    constexpr qint64 kMiB = 1024 * 1024;
    struct Case {
        const char* name;
        int rows, columns;
        const char* value;
        bool stopped;
    } cases[] = {
        {"empty texts", 99000, 200, "''", true},
        {"numbers", 99000, 60, "i", true},
        {"nulls", 99000, 200, "NULL", true},
        {"short texts", 99000, 20, "'quarto ' || i", true},
        {"many columns", 20000, 600, "''", true},
        {"within the limit", 2000, 200, "''", false},
    };
    // A 64 MiB limit; for example, the first case asks for 99000 × 200 = 19.8 million empty texts,
    // and within the limit asks for 2000 × 200 = 400000.
    policy.maxBytes = 64 * kMiB;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList columns;
        for (int k = 0; k < c.columns; ++k)
            columns << QString::fromUtf8(c.value) + QStringLiteral(" AS c%1").arg(k);
        // The recursive CTE yields rows 1 through c.rows, and each column repeats the case's value
        // expression under the alias c0, c1 and so on.
        const QString sql =
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "SELECT %2 FROM n")
                .arg(c.rows)
                .arg(columns.join(QStringLiteral(", ")));
        // Without a resettable peak, the peak measured would include earlier cases and this
        // process's past.
        if (!qvtest::ResidentMemory::resetPeak())
            GTEST_SKIP() << "the kernel does not let the peak of memory be reset";
        const qint64 before = qvtest::ResidentMemory::now();
        qint64 held = 0;
        {
            SafeQuery q(db, QStringLiteral("DV"), policy);
            q.setSql(sql);
            try {
                q.open();
                EXPECT_FALSE(c.stopped) << "read whole";
                EXPECT_EQ(q.recordCount(), c.rows);
                EXPECT_EQ(q.fields().size(), size_t(c.columns));
            } catch (const SelectStopped& e) {
                EXPECT_TRUE(c.stopped) << e.message().toStdString();
                EXPECT_EQ(e.why(), SelectStopped::Why::Memory);
                EXPECT_FALSE(q.active());
            }
            // Taken while the query still exists, so it shows what the rows held at their height.
            held = qvtest::ResidentMemory::now() - before;
        }
        // The peak covers the whole read; the current figure is taken once the query is destroyed.
        const qint64 peak = qvtest::ResidentMemory::peak() - before;
        const qint64 after = qvtest::ResidentMemory::now() - before;
        std::printf("%s: peak +%.1f MiB, held +%.1f MiB, after +%.1f MiB\n", c.name,
                    double(peak) / kMiB, double(held) / kMiB, double(after) / kMiB);
        // 16 MiB of slack above the limit, 80 MiB in all, for what the count does not see.
        EXPECT_LT(peak, policy.maxBytes + 16 * kMiB);
        // Under 8 MiB left over means what the rows held went back to the system.
        EXPECT_LT(after, 8 * kMiB);
    }
}
