#include "platform/db/CipherKey.h"
#include "platform/db/Engine.h"
#include "platform/db/PageCrypto.h"

#include <sqlite3.h>

// SHA1_Init and its kin are marked deprecated in OpenSSL 3 but kept; the derivation needs SHA-1's
// own state and compression.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace qv::db {

namespace {

constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;  // aes-256-cbc
constexpr int kSha1Bytes = 20;
constexpr int kSha1Block = 64;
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

// The digest a SHA-1 state holds, big-endian.
void digestOf(const SHA_CTX& c, unsigned char* out) {
    const unsigned int h[5] = {c.h0, c.h1, c.h2, c.h3, c.h4};
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 4; ++k)
            out[4 * i + k] = static_cast<unsigned char>(h[i] >> (24 - 8 * k));
}

// One 20-byte block of PBKDF2-HMAC-SHA1. The HMAC's inner and outer states are hashed once and
// copied at each round; a round's 20 bytes, padded, are one SHA-1 block, given to the compression
// as they are (SHA-1's state and compression are only the low-level calls').
bool pbkdf2Block(const QByteArray& passphrase, const QByteArray& salt, int rounds, quint32 index,
                 unsigned char out[kSha1Bytes]) {
    SHA_CTX inner, outer, ctx;
    bool ok =
        internal::hmacSha1States(reinterpret_cast<const unsigned char*>(passphrase.constData()),
                                 size_t(passphrase.size()), inner, outer);
    unsigned char u[kSha1Bytes];
    const unsigned char be[4] = {
        static_cast<unsigned char>(index >> 24), static_cast<unsigned char>(index >> 16),
        static_cast<unsigned char>(index >> 8), static_cast<unsigned char>(index)};
    // U1 = HMAC(salt || index), then Uk = HMAC(Uk-1); the block is their XOR.
    ctx = inner;
    ok = ok && SHA1_Update(&ctx, salt.constData(), size_t(salt.size())) == 1 &&
         SHA1_Update(&ctx, be, sizeof be) == 1 && SHA1_Final(u, &ctx) == 1;
    ctx = outer;
    ok = ok && SHA1_Update(&ctx, u, kSha1Bytes) == 1 && SHA1_Final(u, &ctx) == 1;
    std::memcpy(out, u, kSha1Bytes);
    // 20 bytes after the key's 64-byte block: the 0x80 mark, zeros and the length in bits.
    unsigned char m[kSha1Block] = {};
    m[kSha1Bytes] = 0x80;
    constexpr unsigned kBits = (kSha1Block + kSha1Bytes) * 8;
    m[kSha1Block - 2] = static_cast<unsigned char>(kBits >> 8);
    m[kSha1Block - 1] = static_cast<unsigned char>(kBits);
    for (int r = 1; ok && r < rounds; ++r) {
        std::memcpy(m, u, kSha1Bytes);
        ctx = inner;
        SHA1_Transform(&ctx, m);
        digestOf(ctx, m);
        ctx = outer;
        SHA1_Transform(&ctx, m);
        digestOf(ctx, u);
        for (int j = 0; j < kSha1Bytes; ++j) out[j] ^= u[j];
    }
    OPENSSL_cleanse(u, sizeof u);
    OPENSSL_cleanse(m, sizeof m);
    OPENSSL_cleanse(&inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
    OPENSSL_cleanse(&ctx, sizeof ctx);
    if (!ok) OPENSSL_cleanse(out, kSha1Bytes);
    return ok;
}

QByteArray derive(const QByteArray& passphrase, const QByteArray& salt, int rounds) {
    ++derived;
    QByteArray key = internal::pbkdf2Sha1(passphrase, salt, rounds, kKeyBytes);
    if (key.isEmpty()) return {};
    QByteArray raw = "x'" + key.toHex() + "'";
    OPENSSL_cleanse(key.data(), size_t(key.size()));
    return raw;
}

}  // namespace

KeyPrefetch::KeyPrefetch(const QString& path, const QByteArray& passphrase) {
    if (passphrase.isEmpty() || QFileInfo(path).size() < kSaltBytes) return;
    sqlite3* db = nullptr;
    Kept entry;
    internal::prepareEngine();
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
    // Once the key is derived, the page cipher's one check runs here too, off the opening thread.
    m_thread = std::thread([promise = std::move(promise), passphrase, salt = entry.salt,
                            rounds = entry.rounds]() mutable {
        promise.set_value(derive(passphrase, salt, rounds));
        internal::usePageCrypto();
    });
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

bool hmacSha1States(const unsigned char* key, std::size_t size, SHA_CTX& inner, SHA_CTX& outer) {
    unsigned char pad[2][kSha1Block] = {};
    if (size > kSha1Block)
        SHA1(key, size, pad[0]);
    else
        std::memcpy(pad[0], key, size);
    std::memcpy(pad[1], pad[0], kSha1Block);
    for (int i = 0; i < kSha1Block; ++i) {
        pad[0][i] ^= 0x36;
        pad[1][i] ^= 0x5c;
    }
    const bool ok = SHA1_Init(&inner) == 1 && SHA1_Update(&inner, pad[0], kSha1Block) == 1 &&
                    SHA1_Init(&outer) == 1 && SHA1_Update(&outer, pad[1], kSha1Block) == 1;
    OPENSSL_cleanse(pad, sizeof pad);
    return ok;
}

QByteArray pbkdf2Sha1(const QByteArray& passphrase, const QByteArray& salt, int rounds, int bytes) {
    if (rounds < 1 || bytes < 1) return {};
    // The blocks are independent: each but the first is derived on a thread of its own.
    const int blocks = (bytes + kSha1Bytes - 1) / kSha1Bytes;
    std::vector<unsigned char> out(size_t(blocks) * kSha1Bytes);
    std::vector<char> ok(size_t(blocks), 0);
    std::vector<std::thread> others;
    const auto one = [&](int b) {
        ok[size_t(b)] = pbkdf2Block(passphrase, salt, rounds, quint32(b + 1),
                                    out.data() + size_t(b) * kSha1Bytes);
    };
    for (int b = 1; b < blocks; ++b) {
        try {
            others.emplace_back(one, b);
        } catch (const std::system_error&) {
            one(b);  // no thread to be had: derived here
        }
    }
    one(0);
    for (std::thread& t : others) t.join();
    QByteArray key;
    if (std::all_of(ok.begin(), ok.end(), [](char v) { return v != 0; }))
        key = QByteArray(reinterpret_cast<const char*>(out.data()), bytes);
    OPENSSL_cleanse(out.data(), out.size());
    return key;
}

}  // namespace internal
}  // namespace qv::db
