#include "platform/db/CipherKey.h"

#include <sqlite3.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <QFileInfo>
#include <atomic>
#include <future>
#include <mutex>
#include <vector>

namespace qv::db {

namespace {

constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;  // aes-256-cbc
constexpr size_t kKept = 8;
std::atomic<int> derived{0};

struct Kept {
    QByteArray salt;
    QByteArray passphrase;
    int rounds = 0;
    std::shared_future<QByteArray> raw;  // pending while a prefetch derives it
};

std::mutex& keptMutex() {
    static std::mutex m;
    return m;
}

std::vector<Kept>& kept() {
    static std::vector<Kept> k;
    return k;
}

bool same(const QByteArray& a, const QByteArray& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), a.size()) == 0;
}

// Under keptMutex.
Kept* find(const QByteArray& salt, const QByteArray& passphrase, int rounds) {
    for (Kept& k : kept())
        if (k.rounds == rounds && same(k.salt, salt) && same(k.passphrase, passphrase)) return &k;
    return nullptr;
}

// Under keptMutex.
void keep(Kept entry) {
    std::vector<Kept>& k = kept();
    if (k.size() >= kKept) k.erase(k.begin());
    k.push_back(std::move(entry));
}

QByteArray pragmaText(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    QByteArray out;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        out = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

// The rounds of the engine's derivation; 0 when it is not SQLCipher 3's.
int engineRounds(sqlite3* db) {
    if (!pragmaText(db, "PRAGMA cipher_version").startsWith("3.")) return 0;
    bool ok = false;
    const int rounds = pragmaText(db, "PRAGMA cipher_default_kdf_iter").toInt(&ok);
    return ok && rounds > 0 ? rounds : 0;
}

// The salt through the engine's own handle of the file, as the engine reads it when keyed.
QByteArray fileSalt(sqlite3* db) {
    sqlite3_file* f = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f ||
        !f->pMethods)
        return {};
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    if (f->pMethods->xRead(f, salt.data(), kSaltBytes, 0) != SQLITE_OK) return {};
    return salt;
}

QByteArray derive(const QByteArray& passphrase, const QByteArray& salt, int rounds) {
    unsigned char key[kKeyBytes];
    ++derived;
    if (PKCS5_PBKDF2_HMAC_SHA1(passphrase.constData(), int(passphrase.size()),
                               reinterpret_cast<const unsigned char*>(salt.constData()), kSaltBytes,
                               rounds, kKeyBytes, key) != 1)
        return {};
    const QByteArray raw =
        "x'" + QByteArray(reinterpret_cast<const char*>(key), kKeyBytes).toHex() + "'";
    OPENSSL_cleanse(key, sizeof key);
    return raw;
}

}  // namespace

KeyPrefetch::KeyPrefetch(const QString& path, const QByteArray& passphrase) {
    if (passphrase.isEmpty() || QFileInfo(path).size() < kSaltBytes) return;
    sqlite3* db = nullptr;
    Kept entry;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        entry.rounds = engineRounds(db);
        if (entry.rounds > 0) entry.salt = fileSalt(db);
    }
    sqlite3_close_v2(db);
    if (entry.salt.isEmpty()) return;
    entry.passphrase = passphrase;
    std::promise<QByteArray> promise;
    entry.raw = promise.get_future().share();
    {
        std::lock_guard lock(keptMutex());
        if (find(entry.salt, passphrase, entry.rounds)) return;
        keep(entry);
    }
    m_thread = std::thread(
        [promise = std::move(promise), passphrase, salt = entry.salt,
         rounds = entry.rounds]() mutable { promise.set_value(derive(passphrase, salt, rounds)); });
}

KeyPrefetch::~KeyPrefetch() {
    if (m_thread.joinable()) m_thread.join();
}

namespace internal {

DerivedKey deriveKey(sqlite3* db, const QByteArray& passphrase) {
    DerivedKey out;
    if (passphrase.isEmpty()) return out;
    out.rounds = engineRounds(db);
    if (out.rounds == 0) return out;
    out.salt = fileSalt(db);
    if (out.salt.isEmpty()) return out;
    std::shared_future<QByteArray> pending;
    {
        std::lock_guard lock(keptMutex());
        if (const Kept* k = find(out.salt, passphrase, out.rounds)) pending = k->raw;
    }
    if (pending.valid()) {
        try {
            out.raw = pending.get();
        } catch (const std::future_error&) {
            // A prefetch that never ran: derived here.
        }
    }
    if (!out) out.raw = derive(passphrase, out.salt, out.rounds);
    return out;
}

void keepKey(const DerivedKey& key, const QByteArray& passphrase) {
    if (!key) return;
    std::lock_guard lock(keptMutex());
    if (find(key.salt, passphrase, key.rounds)) return;
    std::promise<QByteArray> done;
    done.set_value(key.raw);
    keep(Kept{key.salt, passphrase, key.rounds, done.get_future().share()});
}

int derivations() {
    return derived.load();
}

}  // namespace internal
}  // namespace qv::db
