/*
 * Exercises the encrypted database connection end to end. Keyed opens create files or refuse wrong
 * and empty keys. Passphrase derivation is counted through internal::derivations and shared with
 * KeyPrefetch. Pages must be readable both ways by the external sqlcipher tool. Also covered:
 * typed DbError kinds, busy timeouts, transaction and read guards, the registered SQL functions
 * and collation, schema introspection, export and statement reuse. Standalone tests make their own
 * files under qvtest::tempPath, while DbTest tests use the fixture's open database, its path and
 * raw key. kindOf turns a throwing call into its ErrorKind and a call that returns normally into
 * ErrorKind::Other.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "DbFixture.h"
#include "platform/db/CipherKey.h"
#include "platform/db/Connection.h"
#include "platform/format/Money.h"
#include "support/SqlcipherTool.h"

using namespace qv::db;

namespace {

// Hashes the whole file with SHA-256 so a test can tell whether an open wrote to it; a file that
// cannot be opened yields an empty array, so two unreadable paths would compare equal.
QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Options for a passphrase open: the key goes through derivation (counted by
// internal::derivations), create lets the open make a missing file, and busyTimeoutMs bounds a
// wait on a locked file to 100 ms.
OpenOptions keyed(const QByteArray& key, bool create = false) {
    OpenOptions o;
    o.key = key;
    o.create = create;
    o.busyTimeoutMs = 100;
    return o;
}

// The fixtures' raw key: no derivation.
OpenOptions rawKeyed(bool create = false) {
    // rawKey marks kRawKey as the key itself, so opens with these options never add to
    // internal::derivations; the busy wait is left at the OpenOptions default.
    OpenOptions o;
    o.key = kRawKey;
    o.rawKey = true;
    o.create = create;
    return o;
}

// Only a DbError is caught; any other exception passes through to the test. Other doubles as
// "nothing was thrown", so a call that throws a DbError of kind Other cannot be told from one that
// succeeded.
ErrorKind kindOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const DbError& e) {
        return e.kind();
    }
    return ErrorKind::Other;
}

}  // namespace

// A fresh file must carry neither the plain SQLite header nor the inserted text, reject another
// passphrase without a byte of it changing, and read back under its own passphrase.
TEST(Connection, CreatesEncryptedFileThatOpensOnlyWithItsKey) {
    const QString path = qvtest::tempPath(QStringLiteral("enc.db"));
    {
        // The inner scope ends the connection before the raw bytes are read.
        auto c = Connection::open(path, keyed("segredo", true));
        c->exec(QStringLiteral("CREATE TABLE T (A VARCHAR(10))"));
        c->exec(QStringLiteral("INSERT INTO T VALUES (?)"), {QStringLiteral("legível")});
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    // A plaintext SQLite file begins with this header, so its absence shows the first page is
    // encrypted.
    EXPECT_FALSE(bytes.startsWith("SQLite format 3"));
    EXPECT_FALSE(bytes.contains("legível"));

    // The hash taken before the failed open is what proves the wrong key wrote nothing.
    const QByteArray before = fileHash(path);
    EXPECT_EQ(kindOf([&] { Connection::open(path, keyed("errado")); }), ErrorKind::WrongKey);
    EXPECT_EQ(fileHash(path), before) << "a wrong key must leave the file untouched";

    auto ok = Connection::open(path, keyed("segredo"));
    EXPECT_EQ(ok->scalar(QStringLiteral("SELECT A FROM T")).toString(), QStringLiteral("legível"));
}

// Derivation is counted per passphrase and salt. The first read of a derives once, and the
// repeated reads reuse that key. The wrong passphrase costs one more derivation, giving before +
// 2.
TEST(Connection, APassphraseIsDerivedOncePerSaltAndItsKeyOpensOnlyItsFile) {
    const QString a = qvtest::tempPath(QStringLiteral("a.db"));
    const QString b = qvtest::tempPath(QStringLiteral("b.db"));
    for (const QString& path : {a, b}) {
        auto c = Connection::open(path, keyed("segredo", true));
        c->exec(QStringLiteral("CREATE TABLE T (A VARCHAR(10))"));
        c->exec(QStringLiteral("INSERT INTO T VALUES (?)"), {QFileInfo(path).fileName()});
    }
    const auto read = [](const QString& path) {
        return Connection::open(path, keyed("segredo"))
            ->scalar(QStringLiteral("SELECT A FROM T"))
            .toString();
    };
    // Read after the files were made, so only the opens below are counted.
    const int before = internal::derivations();
    EXPECT_EQ(read(a), QStringLiteral("a.db"));
    EXPECT_EQ(internal::derivations(), before + 1);
    EXPECT_EQ(read(a), QStringLiteral("a.db"));
    EXPECT_EQ(kindOf([&] { Connection::open(a, keyed("errado")); }), ErrorKind::WrongKey);
    EXPECT_EQ(read(a), QStringLiteral("a.db"));
    EXPECT_EQ(internal::derivations(), before + 2) << "one for the file, one for the wrong key";

    // Another file under the same passphrase has a salt of its own, even at a's path.
    EXPECT_EQ(read(b), QStringLiteral("b.db"));
    // b's bytes copied over a carry b's salt. The next read of a therefore returns b.db and reuses
    // the key already derived for b, so the count ends at before + 3, not before + 4.
    ASSERT_TRUE(QFile::remove(a));
    ASSERT_TRUE(QFile::copy(b, a));
    EXPECT_EQ(read(a), QStringLiteral("b.db"));
    EXPECT_EQ(internal::derivations(), before + 3);
}

// Writes every kind of page through Connection with the raw key, then has the external sqlcipher
// tool check, read and extend the file, and reopens it to read the tool's rows: each side must
// read the other's pages.
TEST(Connection, ItsPagesAreTheStockToolsPagesBothWays) {
    const QString path = qvtest::tempPath(QStringLiteral("pages.db"));
    OpenOptions o = rawKeyed(true);
    {
        // Pages of every kind: the first, table and index pages, overflow pages, a journal.
        auto c = Connection::open(path, o);
        c->exec(QStringLiteral("CREATE TABLE T (A INTEGER, B TEXT)"));
        c->begin();
        // 2000 rows: every 50th one (40 rows) carries 3000 characters of B and gives the overflow
        // pages, while the other 1960 carry 40.
        for (int i = 0; i < 2000; ++i)
            c->exec(QStringLiteral("INSERT INTO T VALUES (?, ?)"),
                    {i, QString(i % 50 == 0 ? 3000 : 40, QChar(u'a' + i % 26))});
        c->commit();
        c->exec(QStringLiteral("CREATE INDEX TB ON T (B)"));
        // A becomes i + 1 for the 667 multiples of 3 in 0..1999.
        c->exec(QStringLiteral("UPDATE T SET A = A + 1 WHERE A % 3 = 0"));
    }
    EXPECT_EQ(qvtest::integrityCheck(path, kRawKey), QStringLiteral("ok"));
    const qvtest::ToolRun tool = qvtest::sqlcipher(
        path, kRawKey,
        QStringLiteral("SELECT count(*), sum(A), sum(length(B)) FROM T;\n"
                       "INSERT INTO T SELECT A + 5000, B || '#' FROM T WHERE A < 700;\n"));
    ASSERT_EQ(tool.code, 0) << qPrintable(tool.out);
    // Only the SELECT prints. sum(A) is 1999000 for 0..1999 plus 667 from the update.
    // sum(length(B)) is 40 × 3000 + 1960 × 40 = 198400.
    EXPECT_EQ(tool.out, QStringLiteral("2000|1999667|198400"));

    o.create = false;
    // Reopened without create, after the tool has written to the file.
    auto c = Connection::open(path, o);
    EXPECT_EQ(c->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // The tool copied the rows with A < 700 and appended '#': i from 0 to 698 qualify, while 699,
    // a multiple of 3, became 700, so 699 rows.
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT count(*) FROM T WHERE B LIKE '%#'")).toInt(), 699);
}

// KeyPrefetch derives for a path and passphrase ahead of an open. Later opens must use those
// results and not trust a prefetched key that fails to open the file. A prefetch for a missing
// file costs no derivation.
TEST(Connection, APrefetchedKeyServesTheNextOpenAndAWrongOneIsNotTrusted) {
    const QString path = qvtest::tempPath(QStringLiteral("pre.db"));
    Connection::open(path, keyed("chave", true))->exec(QStringLiteral("CREATE TABLE T (A)"));
    const QString missing = qvtest::tempPath(QStringLiteral("nenhum.db"));
    const int before = internal::derivations();
    {
        // The path does not exist, so this prefetch must derive nothing.
        KeyPrefetch nothing(missing, "chave");
        KeyPrefetch wrong(path, "errada");
        KeyPrefetch right(path, "chave");
        // Opened while the derivations may still run: the open waits for its own.
        EXPECT_EQ(Connection::open(path, keyed("chave"))->tables(), QStringList{"T"});
        EXPECT_EQ(kindOf([&] { Connection::open(path, keyed("errada")); }), ErrorKind::WrongKey);
    }
    EXPECT_EQ(internal::derivations(), before + 2) << "one per passphrase, none for a missing file";
    EXPECT_EQ(Connection::open(path, keyed("chave"))->tables(), QStringList{"T"});
    // The opens after the KeyPrefetch objects are gone still derive nothing new: the prefetched
    // key for "chave" stays in use.
    EXPECT_EQ(internal::derivations(), before + 2);
}

// The empty key is refused before the path is looked at: the first call names a missing file yet
// reports EmptyKey. No failing open may leave a file behind, even with create set.
TEST(Connection, RefusesEmptyKeyAndNeverCreatesUnasked) {
    const QString path = qvtest::tempPath(QStringLiteral("missing/none.db"));
    EXPECT_EQ(kindOf([&] { Connection::open(path, keyed("")); }), ErrorKind::EmptyKey);
    EXPECT_EQ(kindOf([&] { Connection::open(path, keyed("k")); }), ErrorKind::NotFound);
    EXPECT_FALSE(QFile::exists(path));
    const QString p2 = qvtest::tempPath(QStringLiteral("plain.db"));
    EXPECT_EQ(kindOf([&] { Connection::open(p2, keyed("", true)); }), ErrorKind::EmptyKey);
    EXPECT_FALSE(QFile::exists(p2)) << "an empty key must not leave a plaintext file behind";
}

// Bytes that decode to no database under the key are reported as WrongKey, since they cannot be
// told apart from a wrong key. Damage past an intact first page lets the open succeed and surfaces
// as Corrupt on the read that reaches it.
TEST(Connection, NotADatabaseIsWrongKeyAndDamageIsCorrupt) {
    const QString junk = qvtest::tempPath(QStringLiteral("junk.db"));
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));
    }
    EXPECT_EQ(kindOf([&] { Connection::open(junk, keyed("k")); }), ErrorKind::WrongKey);

    const QString path = qvtest::tempPath(QStringLiteral("damaged.db"));
    {
        auto c = Connection::open(path, keyed("k", true));
        // 2000 rows of 200 hex characters span many pages, so the block overwritten below holds
        // table data.
        c->execScript(QStringLiteral(
            "CREATE TABLE T (A TEXT);"
            "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM r WHERE i<2000)"
            " INSERT INTO T SELECT hex(randomblob(100)) FROM r;"));
    }
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // 64 zero bytes, 100 bytes into the sixth 4096-byte block of the file.
        f.seek(4096 * 5 + 100);
        f.write(QByteArray(64, '\0'));
    }
    auto c = Connection::open(path, keyed("k"));  // the first page is intact
    EXPECT_EQ(kindOf([&] { c->scalar(QStringLiteral("SELECT count(*) FROM T")); }),
              ErrorKind::Corrupt);
}

// A constraint failure names its table and column: a duplicate primary key and a missing NOT NULL
// name both report Constraint, and an unknown table is plain Sql.
TEST_F(DbTest, TypedErrorsCarryTheirTarget) {
    Connection& c = db.connection();
    c.exec(QStringLiteral(
        "INSERT INTO HOSPEDE (HOS_CODHOSPEDE, HOS_HOSPEDE) VALUES ('000001', 'Ana')"));
    try {
        c.exec(QStringLiteral(
            "INSERT INTO HOSPEDE (HOS_CODHOSPEDE, HOS_HOSPEDE) VALUES ('000001', 'Bia')"));
        FAIL() << "duplicate key accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Constraint);
        EXPECT_EQ(e.table(), QStringLiteral("HOSPEDE"));
        EXPECT_EQ(e.column(), QStringLiteral("HOS_CODHOSPEDE"));
    }
    try {
        c.exec(QStringLiteral("INSERT INTO HOSPEDE (HOS_CODHOSPEDE) VALUES ('000002')"));
        FAIL() << "null name accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Constraint);
        EXPECT_EQ(e.column(), QStringLiteral("HOS_HOSPEDE"));
    }
    EXPECT_EQ(kindOf([&] { c.exec(QStringLiteral("SELECT * FROM NADA")); }), ErrorKind::Sql);
}

// While this connection's open transaction holds the write, the sibling's insert waits out its
// busy timeout and fails as Busy; after the commit the same insert goes through and the count is
// 2.
TEST_F(DbTest, BlockedWriterGetsBusyAfterTimeout) {
    auto other = db.openSibling();
    db.connection().begin();
    db.connection().exec(QStringLiteral(
        "INSERT INTO HOSPEDE (HOS_CODHOSPEDE, HOS_HOSPEDE) VALUES ('000001', 'Ana')"));
    EXPECT_EQ(
        kindOf([&] {
            other->exec(QStringLiteral(
                "INSERT INTO HOSPEDE (HOS_CODHOSPEDE, HOS_HOSPEDE) VALUES ('000002', 'Bia')"));
        }),
        ErrorKind::Busy);
    db.connection().commit();
    other->exec(QStringLiteral(
        "INSERT INTO HOSPEDE (HOS_CODHOSPEDE, HOS_HOSPEDE) VALUES ('000002', 'Bia')"));
    EXPECT_EQ(db.connection().scalar(QStringLiteral("SELECT count(*) FROM HOSPEDE")).toInt(), 2);
}

// A guard left without commit rolls back and also ends the transaction. A guard opened inside
// another reports isNested, and its rollback undoes only its own insert, so after the outer commit
// only Ana remains.
TEST_F(DbTest, TransactionGuardRollsBackUnlessCommittedAndNests) {
    Connection& c = db.connection();
    {
        Transaction t(c);
        c.exec(QStringLiteral(
            "INSERT INTO HOSPEDE (HOS_CODHOSPEDE, HOS_HOSPEDE) VALUES ('000001', 'Ana')"));
    }
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM HOSPEDE")).toInt(), 0);
    EXPECT_FALSE(c.inTransaction());
    {
        Transaction outer(c);
        c.exec(QStringLiteral(
            "INSERT INTO HOSPEDE (HOS_CODHOSPEDE, HOS_HOSPEDE) VALUES ('000001', 'Ana')"));
        {
            Transaction inner(c);
            EXPECT_TRUE(inner.isNested());
            c.exec(QStringLiteral(
                "INSERT INTO HOSPEDE (HOS_CODHOSPEDE, HOS_HOSPEDE) VALUES ('000002', 'Bia')"));
        }  // inner rolled back only
        outer.commit();
    }
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT group_concat(HOS_HOSPEDE) FROM HOSPEDE")).toString(),
              QStringLiteral("Ana"));
}

// A read guard holds one moment until it ends: another connection's commit waits for it (busy)
// and is seen afterwards. A throw inside ends it; inside an open transaction it is that one's,
// and ending it early ends nothing of the outer one.
TEST_F(DbTest, ReadGuardHoldsOneMomentEndsOnAThrowAndLeavesAnOuterOneOpen) {
    Connection& c = db.connection();
    auto other = db.openSibling();
    const QString count = QStringLiteral("SELECT count(*) FROM HOSPEDE");
    const QString insert =
        QStringLiteral("INSERT INTO HOSPEDE (HOS_CODHOSPEDE, HOS_HOSPEDE) VALUES (?, 'Ana')");
    // Writes through the sibling connection and reports how it went.
    auto otherWrites = [&](const char* code) {
        return kindOf([&] { other->exec(insert, {QString::fromLatin1(code)}); });
    };
    constexpr ErrorKind kWritten = ErrorKind::Other;  // kindOf when nothing was thrown
    {
        // Lock::Now takes the read at once, and the guard owns it because no transaction was open
        // on c.
        ReadTransaction read(c, ReadTransaction::Lock::Now);
        EXPECT_TRUE(read.owns());
        EXPECT_TRUE(c.inTransaction());
        EXPECT_EQ(otherWrites("000001"), ErrorKind::Busy);  // its commit waits for the read
        EXPECT_EQ(c.scalar(count).toInt(), 0);
    }
    EXPECT_FALSE(c.inTransaction());
    // With the read ended, the sibling's write goes through and c now sees it.
    EXPECT_EQ(otherWrites("000001"), kWritten);
    EXPECT_EQ(c.scalar(count).toInt(), 1);

    // The failing SELECT throws out of the guard's scope, and the guard's end must close the read:
    // the sibling's next write then goes through.
    EXPECT_THROW(
        {
            ReadTransaction read(c);
            (void)c.scalar(count);
            c.exec(QStringLiteral("SELECT * FROM NADA"));
        },
        DbError);
    EXPECT_FALSE(c.inTransaction());
    EXPECT_EQ(otherWrites("000002"), kWritten);

    {
        Transaction outer(c);
        c.exec(insert, {QStringLiteral("000003")});
        {
            // Inside the outer Transaction the read guard owns nothing. end() and a guard unwound
            // by a foreign exception leave the outer transaction open, and its commit keeps
            // 000003.
            ReadTransaction inner(c, ReadTransaction::Lock::Now);
            EXPECT_FALSE(inner.owns());
            inner.end();
            EXPECT_TRUE(c.inTransaction());
            EXPECT_THROW(
                {
                    ReadTransaction thrown(c);
                    throw std::runtime_error("inside");
                },
                std::runtime_error);
            EXPECT_TRUE(c.inTransaction());
        }
        outer.commit();
    }
    // 000001 and 000002 from the sibling, 000003 from the outer transaction.
    EXPECT_EQ(c.scalar(count).toInt(), 3);
}

// Checks what the connection registers: UPPER and UUPPER upper-case accented letters, UNOCASE
// compares without case, and the attached mem schema holds tables the one-argument tableExists
// does not find.
TEST_F(DbTest, UnicodeUpperCollationAndMemorySchema) {
    Connection& c = db.connection();
    EXPECT_EQ(
        c.scalar(QStringLiteral("SELECT UPPER(?)"), {QStringLiteral("joão d'ávila")}).toString(),
        QStringLiteral("JOÃO D'ÁVILA"));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT UUPPER('ção')")).toString(), QStringLiteral("ÇÃO"));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT 'José' = 'JOSÉ' COLLATE UNOCASE")).toInt(), 1);
    c.exec(QStringLiteral("CREATE TABLE mem.OCUPADO AS SELECT * FROM HOSPEDE WHERE 0"));
    EXPECT_TRUE(c.tableExists(QStringLiteral("OCUPADO"), QStringLiteral("mem")));
    EXPECT_FALSE(c.tableExists(QStringLiteral("OCUPADO")));
}

// QV_CENTS is qv::money::cents in SQL: a stored float, an integer, a text or a sum of columns
// comes to the same cents as in C++, and NULL stays NULL.
TEST_F(DbTest, TheCentsFunctionIsTheProgramsCents) {
    Connection& c = db.connection();
    // Float sums and differences that should land on whole cents, half-cent and sub-cent values,
    // an integer, texts with a comma, with a dot and with no number, and a large value with cents.
    const QVariant values[] = {191.94,
                               186.11 + 5.83,
                               10.53,
                               14.15 - 3.62,
                               1.005,
                               -2.675,
                               0.004,
                               qint64(12),
                               QStringLiteral("10,53"),
                               QStringLiteral("7.5"),
                               QStringLiteral("x"),
                               1e12 + 0.01};
    // Each value must come out of QV_CENTS exactly as qv::money::cents gives it in C++, however
    // that rounds or parses.
    for (const QVariant& v : values)
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT QV_CENTS(?)"), {v}).toLongLong(),
                  qv::money::cents(v))
            << v.toString().toStdString();
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT QV_CENTS(?)"), {191.94}).toLongLong(), 19194);
    // A sum the engine makes in binary: its cents, not its float.
    EXPECT_EQ(
        c.scalar(QStringLiteral("SELECT QV_CENTS(? + ?) = QV_CENTS(?)"), {186.11, 5.83, 191.94})
            .toInt(),
        1);
    // The plain binary sum of 186.11 and 5.83 compares greater than 191.94, so comparing the
    // floats fails where comparing their QV_CENTS succeeds.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT ? + ? <= ?"), {186.11, 5.83, 191.94}).toInt(), 0);
    EXPECT_TRUE(c.scalar(QStringLiteral("SELECT QV_CENTS(NULL)")).isNull());
}

// Column metadata: the width comes from the declared size (6, 20), primaryKey is nonzero for the
// key, declaredType keeps the schema's own name LOGICAL, and the default reads as 0.
TEST_F(DbTest, IntrospectionGivesTypesWidthsKeysAndDefaults) {
    const auto cols = db.connection().columns(QStringLiteral("HOSPEDE"));
    ASSERT_EQ(cols.size(), 6);
    EXPECT_EQ(cols[0].name, QStringLiteral("HOS_CODHOSPEDE"));
    EXPECT_EQ(cols[0].width, 6);
    EXPECT_EQ(cols[0].primaryKey, 1);
    EXPECT_TRUE(cols[1].notNull);
    EXPECT_EQ(cols[1].width, 20);
    EXPECT_EQ(cols[3].declaredType, QStringLiteral("LOGICAL"));
    EXPECT_EQ(cols[3].defaultValue.toString(), QStringLiteral("0"));
    EXPECT_TRUE(db.connection().tables().contains(QStringLiteral("PACOTES")));
}

// exportTo writes a copy that opens with the fixture's raw key and refuses a path that already
// exists. It also works on a connection reopened with open(false).
TEST_F(DbTest, ExportMakesAKeyedCopy) {
    addGuests({{"000001", "Ana"}, {"000002", "Bia"}});
    const QString copy = qvtest::tempPath(QStringLiteral("copy.db"));
    db.exportTo(copy);
    auto c = Connection::open(copy, rawKeyed());
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT count(*) FROM HOSPEDE")).toInt(), 2);
    EXPECT_THROW(db.exportTo(copy), DbError) << "an existing file is never overwritten";

    // A connection opened on an existing file (no create flag) can export too.
    db.close();
    db.open(false);
    const QString copy2 = qvtest::tempPath(QStringLiteral("copy2.db"));
    db.exportTo(copy2);
    auto c2 = Connection::open(copy2, rawKeyed());
    EXPECT_EQ(c2->scalar(QStringLiteral("SELECT count(*) FROM HOSPEDE")).toInt(), 2);
}

// :n appears in both statements and each is bound from the one map by name. The apostrophe in
// O'Neil goes in as a value, not as SQL text. n is 2 for two single-row inserts.
TEST_F(DbTest, BatchBindsEachStatementByName) {
    const int n = db.connection().execBatch(
        QStringLiteral("INSERT INTO HOSPEDE (HOS_CODHOSPEDE, HOS_HOSPEDE) VALUES (:c1, :n);"
                       "INSERT INTO HOSPEDE (HOS_CODHOSPEDE, HOS_HOSPEDE) VALUES (:c2, :n)"),
        {{QStringLiteral("c1"), QStringLiteral("000001")},
         {QStringLiteral("c2"), QStringLiteral("000002")},
         {QStringLiteral("n"), QStringLiteral("O'Neil")}});
    EXPECT_EQ(n, 2);
    EXPECT_EQ(
        db.connection()
            .scalar(QStringLiteral("SELECT count(*) FROM HOSPEDE WHERE HOS_HOSPEDE = 'O''Neil'"))
            .toInt(),
        2);
}

// A Table keeps the columns it described at open. After another connection adds a column,
// columns() must return it with its VARCHAR width, and reopening the table must expose it as a
// field of that size.
TEST_F(DbTest, ColumnsAndDatasetsFollowASchemaChangedByAnotherConnection) {
    Connection& c = db.connection();
    Table t(db, QStringLiteral("TBHosp"), QStringLiteral("HOSPEDE"));
    t.open();  // columns described and kept
    t.close();
    const int before = c.columns(QStringLiteral("HOSPEDE")).size();

    OpenOptions o = rawKeyed();
    o.attachMemory = false;
    // A second connection on the fixture's file, without the in-memory schema, makes a change this
    // connection's cached description did not see.
    auto other = Connection::open(path, o);
    other->exec(QStringLiteral("ALTER TABLE HOSPEDE ADD COLUMN HOS_APELIDO VARCHAR(12)"));

    const auto cols = c.columns(QStringLiteral("HOSPEDE"));
    ASSERT_EQ(cols.size(), before + 1);
    EXPECT_EQ(cols.last().name, QStringLiteral("HOS_APELIDO"));
    EXPECT_EQ(cols.last().width, 12);
    t.open();
    ASSERT_NE(t.findField(QStringLiteral("HOS_APELIDO")), nullptr);
    EXPECT_EQ(t.field(QStringLiteral("HOS_APELIDO")).size(), 12);
}

// Statements kept for reuse hold no lock between uses: a read left unfinished (one value of many
// rows) does not keep another connection from writing.
TEST_F(DbTest, AReusedStatementLeftUnfinishedLetsOthersWrite) {
    addGuests({{"000001", "Ana"}, {"000002", "Bia"}, {"000003", "Caio"}});
    Connection& c = db.connection();
    const QString first = QStringLiteral("SELECT HOS_HOSPEDE FROM HOSPEDE ORDER BY HOS_CODHOSPEDE");
    // scalar takes one value from a three-row result, leaving that statement unfinished while it
    // is kept for reuse.
    EXPECT_EQ(c.scalar(first).toString(), QStringLiteral("Ana"));

    OpenOptions o = rawKeyed();
    o.attachMemory = false;
    // A 50 ms busy wait: a lock still held by the unfinished read would turn the update into Busy.
    o.busyTimeoutMs = 50;
    auto other = Connection::open(path, o);
    EXPECT_NO_THROW(other->exec(QStringLiteral("UPDATE HOSPEDE SET HOS_HOSPEDE = ? WHERE "
                                               "HOS_CODHOSPEDE = '000001'"),
                                {QStringLiteral("Alice")}));
    // The statement is taken again, bound afresh, and sees the other connection's write.
    EXPECT_EQ(c.scalar(first).toString(), QStringLiteral("Alice"));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT HOS_HOSPEDE FROM HOSPEDE WHERE HOS_CODHOSPEDE = ?"),
                       {QStringLiteral("000003")})
                  .toString(),
              QStringLiteral("Caio"));
    // The same statement rebound with a code that matches no row yields null rather than the
    // previous use's Caio.
    EXPECT_TRUE(c.scalar(QStringLiteral("SELECT HOS_HOSPEDE FROM HOSPEDE WHERE HOS_CODHOSPEDE = ?"),
                         {QStringLiteral("000009")})
                    .isNull());
}
