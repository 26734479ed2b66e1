// The database file and the standard command-line tools: with the key, the Debian sqlcipher
// program checks it, exports it to a plain file the sqlite3 program reads, and writes a guest's
// name, which the program then finds by its search key (written again at its next start). An
// older file with the index on the program's own function is converted first.
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include "DmFixture.h"
#include "platform/db/SearchKey.h"
#include "windows/search/SearchSql.h"

using namespace dmtest;

namespace {

struct Saida {
    int code = -1;
    QString out;
};

// Runs a command-line program on a file with statements on its standard input.
Saida tool(const char* program, const QString& file, const QString& sql) {
    Saida r;
    const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(program));
    if (exe.isEmpty()) {
        r.out = QStringLiteral("%1 is not installed (scripts/deps.sh)").arg(program);
        return r;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(exe, {QStringLiteral("-batch"), file});
    p.write(sql.toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAll()).trimmed();
    return r;
}

QString keyPragma() {
    return QStringLiteral("PRAGMA key = \"x'%1'\";\n").arg(QString::fromLatin1(kRawKey));
}

class Ferramentas : public DmTest {
protected:
    static constexpr int kGuests = 1000;

    // 1000 guests written in one transaction, on the program's connection or a bare one.
    static void guests(qv::db::Connection& c) {
        qv::db::Transaction t(c);
        for (int i = 1; i <= kGuests; ++i)
            insertRow(
                c, QStringLiteral("HOSPEDE"),
                {{QStringLiteral("HOS_CODHOSPEDE"),
                  QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'))},
                 {QStringLiteral("HOS_HOSPEDE"),
                  (i % 2 ? QStringLiteral("José da Conceição %1") : QStringLiteral("Ana Lúcia %1"))
                      .arg(i)}});
        t.commit();
    }

    // The checks an administrator runs with the stock tools, and the program finding the renamed
    // guest afterwards.
    void checkWithTheTools() {
        const Saida check =
            tool("sqlcipher", abs(), keyPragma() + QStringLiteral("PRAGMA integrity_check;\n"));
        EXPECT_EQ(check.code, 0) << check.out.toStdString();
        EXPECT_EQ(check.out, QStringLiteral("ok"));

        const QString plain = QDir(qvtest::dataDir()).filePath(QStringLiteral("plain.db"));
        const Saida exported =
            tool("sqlcipher", abs(),
                 keyPragma() + QStringLiteral("ATTACH DATABASE '%1' AS plain KEY '';\n"
                                              "SELECT sqlcipher_export('plain');\n"
                                              "DETACH DATABASE plain;\n")
                                   .arg(plain));
        EXPECT_EQ(exported.code, 0) << exported.out.toStdString();
        const Saida read = tool("sqlite3", plain,
                                QStringLiteral("PRAGMA integrity_check;\n"
                                               "SELECT COUNT(*) FROM HOSPEDE;\n"));
        EXPECT_EQ(read.code, 0) << read.out.toStdString();
        EXPECT_EQ(read.out, QStringLiteral("ok\n%1").arg(kGuests));

        const Saida write =
            tool("sqlcipher", abs(),
                 keyPragma() + QStringLiteral("UPDATE HOSPEDE SET HOS_HOSPEDE = 'Zuleica Ávila'"
                                              " WHERE HOS_CODHOSPEDE = '000500';\n"
                                              "SELECT changes();\n"));
        EXPECT_EQ(write.code, 0) << write.out.toStdString();
        EXPECT_EQ(write.out, QStringLiteral("1"));

        // The next start writes the key again; the prefix search, typed without accents or
        // capitals, and the letter tab find the guest by the new name.
        dm.ConfigDB();
        ASSERT_TRUE(dm.IBD.connected());
        EXPECT_EQ(conn()
                      .scalar(QStringLiteral(
                          "SELECT HOS_BUSCA FROM HOSPEDE WHERE HOS_CODHOSPEDE = '000500'"))
                      .toString(),
                  QStringLiteral("ZULEICA AVILA"));
        qv::db::Dataset& h = dm.TBHosp;
        h.open();
        ASSERT_TRUE(
            h.locate(QStringLiteral("HOS_HOSPEDE"), QStringLiteral("zuleica av"), {true, true}));
        EXPECT_EQ(h.field(QStringLiteral("HOS_CODHOSPEDE")).asString(), QStringLiteral("000500"));
        EXPECT_FALSE(h.field(QStringLiteral("HOS_BUSCA")).visible());
        h.close();
        qv::search::Criteria c;
        c.letter = QStringLiteral("z");
        const qv::search::Sql q = qv::search::gridQuery(c);
        qv::db::Statement st(conn(), q.text);
        for (auto it = q.params.cbegin(); it != q.params.cend(); ++it)
            st.bind(it.key(), it.value());
        QStringList found;
        while (st.step())
            for (int i = 0; i < st.columnCount(); ++i)
                if (st.columnName(i) == QLatin1String("HOS_CODHOSPEDE"))
                    found << st.value(i).toString();
        EXPECT_EQ(found, QStringList{QStringLiteral("000500")});

        // A guest the program writes has its key at once; no index uses a function of its own.
        insertRow(conn(), QStringLiteral("HOSPEDE"),
                  {{QStringLiteral("HOS_CODHOSPEDE"), QStringLiteral("009999")},
                   {QStringLiteral("HOS_HOSPEDE"), QStringLiteral("Élodie")}});
        EXPECT_EQ(conn()
                      .scalar(QStringLiteral(
                          "SELECT HOS_BUSCA FROM HOSPEDE WHERE HOS_CODHOSPEDE = '009999'"))
                      .toString(),
                  QStringLiteral("ELODIE"));
        EXPECT_EQ(conn()
                      .scalar(QStringLiteral(
                          "SELECT COUNT(*) FROM sqlite_master WHERE sql LIKE '%UUPPER%'"))
                      .toLongLong(),
                  0);
    }
};

}  // namespace

TEST_F(Ferramentas, ANewFilePassesTheStandardTools) {
    start();
    guests(conn());
    checkWithTheTools();
}

// An older file: the guests table without the key column and the name index on UUPPER, which the
// tools cannot evaluate; its next start converts it, and then it passes the same checks.
TEST_F(Ferramentas, AnOlderFileIsConvertedAndThenPassesThem) {
    start();
    {
        auto c = qv::db::Connection::open(abs(), keyed());
        qv::db::Transaction t(*c);
        QString create =
            c->scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'HOSPEDE'"))
                .toString();
        const int at = create.lastIndexOf(QStringLiteral("HOS_BUSCA"), -1, Qt::CaseInsensitive);
        ASSERT_GT(at, 0);
        create = create.left(create.lastIndexOf(QLatin1Char(','), at)) + QLatin1Char(')');
        QStringList columns;
        for (const auto& col : c->columns(QStringLiteral("HOSPEDE")))
            if (col.name.compare(QStringLiteral("HOS_BUSCA"), Qt::CaseInsensitive) != 0)
                columns << col.name;
        c->exec(QStringLiteral("DROP TABLE HOSPEDE"));
        c->exec(create);
        ASSERT_EQ(c->columns(QStringLiteral("HOSPEDE")).size(), columns.size());
        c->exec(QStringLiteral("CREATE INDEX QV_HOSPEDE_NOME ON HOSPEDE (UUPPER(HOS_HOSPEDE))"));
        t.commit();
        guests(*c);
    }
    const Saida before =
        tool("sqlcipher", abs(), keyPragma() + QStringLiteral("PRAGMA integrity_check;\n"));
    EXPECT_NE(before.out, QStringLiteral("ok"));  // the index of the older file defeats the tool

    dm.ConfigDB();
    ASSERT_TRUE(dm.IBD.connected());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM HOSPEDE WHERE HOS_BUSCA IS NULL")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name IN "
                                   "('QV_HOSPEDE_NOME', 'QV_HOSPEDE_BUSCA')")),
              1);
    EXPECT_EQ(
        conn()
            .scalar(QStringLiteral("SELECT HOS_BUSCA FROM HOSPEDE WHERE HOS_CODHOSPEDE = '000001'"))
            .toString(),
        QStringLiteral("JOSE DA CONCEICAO 1"));
    checkWithTheTools();
}
