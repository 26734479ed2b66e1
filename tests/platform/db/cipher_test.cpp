#include <gtest/gtest.h>

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <sqlite3.h>

#include "platform/db/CipherKey.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/Engine.h"
#include "platform/db/Secret.h"
#include "support/SqlcipherTool.h"
#include "support/TestEnv.h"

using namespace qv::db;

namespace {

// Copies the named fixture into the test's own folder: the test opens and may write the copy,
// never the fixture.
QString copyOf(const QString& name) {
    const QString to = qvtest::tempPath(name);
    QFile::remove(to);
    EXPECT_TRUE(QFile::copy(QStringLiteral(QUARVEL_TEST_FIXTURES "/cipher/") + name, to))
        << qPrintable(name);
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    return to;
}

OpenOptions keyed(const Secret& key) {
    OpenOptions o;
    o.key = key;
    o.busyTimeoutMs = 100;
    return o;
}

QByteArray saltOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(internal::kSaltBytes) : QByteArray();
}

// The 64 hex digits of a raw-key text x'...'.
Secret digitsOf(const Secret& rawText) {
    return Secret(rawText.constData() + 2, rawText.size() - 3);
}

QString text(Connection& c, const char* sql) {
    return c.scalar(QString::fromLatin1(sql)).toString();
}

// How many times the bytes of `needle` lie in this process's writable memory outside the
// Secrets' own buffers: every writable mapping read through /proc/self/mem.
int copiesOutsideSecrets(const Secret& needle) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> lines = maps.readAll().split('\n');
    const int fd = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    constexpr std::size_t kChunk = std::size_t(1) << 20;
    const std::size_t span = kChunk + needle.size();
    void* mapped =
        ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        ::close(fd);
        return -1;
    }
    auto* buf = static_cast<unsigned char*>(mapped);
    int found = 0;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() < 2 || f[1].size() < 2 || f[1][0] != 'r' || f[1][1] != 'w') continue;
        const QList<QByteArray> range = f[0].split('-');
        bool ok1 = false, ok2 = false;
        const quint64 begin = range.value(0).toULongLong(&ok1, 16);
        const quint64 end = range.value(1).toULongLong(&ok2, 16);
        const auto own = reinterpret_cast<quintptr>(buf);
        if (!ok1 || !ok2 || (own >= begin && own < end)) continue;
        for (quint64 at = begin; at < end; at += kChunk) {
            const std::size_t want = std::size_t(std::min<quint64>(span - 1, end - at));
            const ssize_t got = ::pread(fd, buf, want, off_t(at));
            if (got <= 0) break;
            for (std::size_t from = 0; from + needle.size() <= std::size_t(got);) {
                const void* hit = ::memmem(buf + from, std::size_t(got) - from, needle.constData(),
                                           needle.size());
                if (!hit) break;
                const std::size_t offset =
                    std::size_t(static_cast<const unsigned char*>(hit) - buf);
                // A hit in the overlap is counted with the next piece.
                if (offset >= kChunk) break;
                if (!internal::inSecretMemory(reinterpret_cast<const void*>(at + offset))) ++found;
                from = offset + 1;
            }
        }
    }
    ::munmap(mapped, span);
    ::close(fd);
    return found;
}

}  // namespace

// Files made before: by the stock tool with the program's settings, and by the program's own
// connection as it keyed files before it went through the engine's public doors alone.
TEST(CipherFiles, OlderFilesOpenWithTheStatedSettingsAndStayTheStockToolsFiles) {
    struct Case {
        const char* file;
        const char* passphrase;
    };
    for (const Case& c :
         {Case{"stock-3x.db", "quarvel-stock-3x"}, Case{"old-path.db", "quarvel-old-path"}}) {
        SCOPED_TRACE(c.file);
        const QString path = copyOf(QString::fromLatin1(c.file));
        const QString exported =
            qvtest::tempPath(QStringLiteral("export-") + QString::fromLatin1(c.file));
        QFile::remove(exported);
        const int derived = internal::derivations();
        {
            auto conn = Connection::open(path, keyed(Secret(c.passphrase)));
            EXPECT_EQ(text(*conn, "SELECT count(*) || '|' || sum(length(HOS_OBS)) FROM HOSPEDE"),
                      QStringLiteral("40|6720"));
            EXPECT_EQ(text(*conn, "PRAGMA integrity_check"), QStringLiteral("ok"));
            // The settings as the engine holds them once stated.
            EXPECT_EQ(text(*conn, "PRAGMA cipher_page_size"), QStringLiteral("1024"));
            EXPECT_EQ(text(*conn, "PRAGMA kdf_iter"), QStringLiteral("64000"));
            conn->exec(QStringLiteral("INSERT INTO HOSPEDE VALUES ('000041', 'Novo', 'x')"));
            conn->exportTo(exported, Secret(c.passphrase));
        }
        EXPECT_EQ(Connection::open(path, keyed(Secret(c.passphrase)))
                      ->scalar(QStringLiteral("SELECT count(*) FROM HOSPEDE"))
                      .toInt(),
                  41);
        EXPECT_EQ(internal::derivations(), derived + 1) << "one derivation for the file's salt";
        // The stock tool reads what this process wrote, keyed with the key derived here: the
        // derivation is the engine's, the pages are its own.
        for (const QString& file : {path, exported}) {
            const Secret raw = internal::rawKeyText(Secret(c.passphrase), saltOf(file));
            ASSERT_FALSE(raw.isEmpty());
            const Secret digits = digitsOf(raw);
            const QByteArray hex(digits.constData(), int(digits.size()));
            const qvtest::ToolRun tool = qvtest::sqlcipher(
                file, hex,
                QStringLiteral("SELECT count(*) FROM HOSPEDE WHERE HOS_HOSPEDE = 'Novo';\n"
                               "PRAGMA integrity_check;\n"));
            EXPECT_EQ(tool.code, 0) << qPrintable(tool.out);
            EXPECT_EQ(tool.out, QStringLiteral("1\nok")) << qPrintable(file);
        }
        EXPECT_EQ(Connection::open(exported, keyed(Secret(c.passphrase)))
                      ->scalar(QStringLiteral("SELECT count(*) FROM HOSPEDE"))
                      .toInt(),
                  41);
    }
}

// An engine whose defaults are not the files' settings (as a later release's are) still opens
// them, keyed with the passphrase or with its derived key, since each connection states them.
// The defaults are the process's: set here on a connection of the engine's own, put back after.
TEST(CipherFiles, TheyOpenWhateverTheEnginesDefaults) {
    if (internal::cipherMajorVersion() >= 4) GTEST_SKIP() << "the 3.x defaults are set here";
    const auto defaults = [](const char* sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close_v2(db);
    };
    defaults(
        "PRAGMA cipher_default_page_size = 4096; PRAGMA cipher_default_kdf_iter = 256000;"
        " PRAGMA cipher_default_use_hmac = OFF;");
    struct Put {
        std::function<void(const char*)> back;
        ~Put() {
            back(
                "PRAGMA cipher_default_page_size = 1024; PRAGMA cipher_default_kdf_iter = 64000;"
                " PRAGMA cipher_default_use_hmac = ON;");
        }
    } putBack{defaults};
    for (const char* file : {"stock-3x.db", "old-path.db"}) {
        SCOPED_TRACE(file);
        const QString path = copyOf(QString::fromLatin1(file));
        const Secret passphrase(std::strcmp(file, "stock-3x.db") == 0 ? "quarvel-stock-3x"
                                                                      : "quarvel-old-path");
        // The first open of this copy's salt derives here; a raw key skips the derivation.
        for (int round = 0; round < 2; ++round) {
            auto c = Connection::open(path, keyed(passphrase));
            EXPECT_EQ(text(*c, "SELECT count(*) FROM HOSPEDE"), QStringLiteral("40"));
            EXPECT_EQ(text(*c, "PRAGMA cipher_page_size"), QStringLiteral("1024"));
        }
        OpenOptions raw;
        raw.key = digitsOf(internal::rawKeyText(passphrase, saltOf(path)));
        raw.rawKey = true;
        EXPECT_EQ(text(*Connection::open(path, raw), "PRAGMA integrity_check"),
                  QStringLiteral("ok"));
    }
    // A new file is made with the files' settings too: the stock tool, with its 3.x defaults,
    // reads it keyed with the key derived here at 64,000 rounds.
    const QString fresh = qvtest::tempPath(QStringLiteral("fresh-under-other-defaults.db"));
    QFile::remove(fresh);
    OpenOptions create = keyed(Secret("quarvel-fresh"));
    create.create = true;
    Connection::open(fresh, create)
        ->execScript(QStringLiteral("CREATE TABLE T (A); INSERT INTO T VALUES (7)"));
    const Secret digits = digitsOf(internal::rawKeyText(Secret("quarvel-fresh"), saltOf(fresh)));
    const qvtest::ToolRun tool =
        qvtest::sqlcipher(fresh, QByteArray(digits.constData(), int(digits.size())),
                          QStringLiteral("SELECT A FROM T;\nPRAGMA integrity_check;\n"));
    EXPECT_EQ(tool.out, QStringLiteral("7\nok"));
    EXPECT_EQ(QFileInfo(fresh).size() % internal::kPageBytes, 0);
}

TEST(Secrets, CopiesShareOneBufferWipedWithTheLastHolder) {
    Secret a("segredo");
    Secret b = a;
    ASSERT_EQ(a.size(), 7u);
    EXPECT_EQ(a.constData(), b.constData()) << "a copy shares the bytes, it does not copy them";
    EXPECT_TRUE(internal::inSecretMemory(a.constData()));
    EXPECT_TRUE(b.sameAs(Secret(QByteArray("segredo"))));
    EXPECT_FALSE(b.sameAs(Secret("segredO")));
    EXPECT_FALSE(b.sameAs(Secret("segred")));
    const char* bytes = a.constData();
    a.clear();
    EXPECT_TRUE(internal::inSecretMemory(bytes)) << "b still holds them";
    b.clear();
    EXPECT_FALSE(internal::inSecretMemory(bytes));
    EXPECT_TRUE(Secret::make(8, [](unsigned char* out) {
                    std::memset(out, 'k', 8);
                    return false;
                }).isEmpty());
    EXPECT_TRUE(Secret("").isEmpty());
}

// After a file is created, opened with its derived key, exported and opened by a sibling, no
// copy of the passphrase, of the key's text or of its bytes is held in the process's writable
// memory outside the Secrets that hold them (the key store keeps them for the next connection):
// no cache, statement or container keeps one. (A copy freed unwiped is found only until the
// allocator hands its memory out again.)
TEST(Secrets, NoCopyOfAKeyIsHeldOutsideItsSecrets) {
    const Secret passphrase = Secret::make(24, [](unsigned char* out) {
        static const char kLetters[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
        if (RAND_bytes(out, 24) != 1) return false;
        for (int i = 0; i < 24; ++i) out[i] = static_cast<unsigned char>(kLetters[out[i] % 57]);
        return true;
    });
    ASSERT_EQ(passphrase.size(), 24u);
    const QString path = qvtest::tempPath(QStringLiteral("secret.db"));
    const QString exported = qvtest::tempPath(QStringLiteral("secret-export.db"));
    QFile::remove(path);
    QFile::remove(exported);
    OpenOptions o = keyed(passphrase);
    o.create = true;
    Connection::open(path, o)->exec(QStringLiteral("CREATE TABLE T (A)"));
    o.create = false;
    {
        auto first = Connection::open(path, o);
        auto second = Connection::open(path, o);
        first->exec(QStringLiteral("INSERT INTO T VALUES (1)"));
        first->exportTo(exported, passphrase);
        EXPECT_EQ(second->scalar(QStringLiteral("SELECT A FROM T")).toInt(), 1);
    }
    {
        Database db;
        db.setFileName(path);
        db.setKey(passphrase);
        db.open();
        EXPECT_EQ(db.openSibling()->scalar(QStringLiteral("SELECT A FROM T")).toInt(), 1);
        db.close();
    }
    const Secret raw = internal::rawKeyText(passphrase, saltOf(path));
    ASSERT_FALSE(raw.isEmpty());
    const Secret digits = digitsOf(raw);
    const Secret key = Secret::make(internal::kKeyBytes, [&](unsigned char* out) {
        const auto nibble = [](char d) { return d <= '9' ? d - '0' : d - 'a' + 10; };
        for (int i = 0; i < internal::kKeyBytes; ++i)
            out[i] = static_cast<unsigned char>(nibble(digits.constData()[2 * i]) << 4 |
                                                nibble(digits.constData()[2 * i + 1]));
        return true;
    });
    EXPECT_EQ(copiesOutsideSecrets(passphrase), 0) << "the passphrase";
    EXPECT_EQ(copiesOutsideSecrets(digits), 0) << "the key's text";
    EXPECT_EQ(copiesOutsideSecrets(key), 0) << "the key's bytes";
    // The search finds a copy where there is one.
    QByteArray leaked(passphrase.constData(), int(passphrase.size()));
    EXPECT_GE(copiesOutsideSecrets(passphrase), 1);
    OPENSSL_cleanse(leaked.data(), std::size_t(leaked.size()));
}

// A system that refuses to keep the keys' memory out of the swap is told once in the log, however
// many keys the process holds. (A process of its own: the line is told once in a process.)
TEST(Secrets, ARefusedLockIsToldOnceInTheLog) {
    const QString log = qvtest::tempPath(QStringLiteral("secrets.log"));
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "granted");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int fd = ::open(QFile::encodeName(log).constData(),
                                  O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0 || ::dup2(fd, 2) < 0) ::_exit(3);
            if (refused) ::setenv("QUARVEL_TEST_REFUSE", "mlock", 1);
            const Secret a("first key"), b("second key"), c("third key");
            ::_exit(a.isEmpty() || b.isEmpty() || c.isEmpty() ? 4 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray said = f.readAll();
        EXPECT_EQ(said.count("mlock"), refused ? 1 : 0) << said.toStdString();
        if (refused) {
            EXPECT_EQ(said.count('\n'), 1) << said.toStdString();
        }
    }
}
