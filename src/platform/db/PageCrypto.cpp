#include "platform/db/PageCrypto.h"
#include "platform/db/CipherKey.h"
#include "platform/db/Engine.h"

#include <sqlite3.h>

// SHA1_Init and its kin are marked deprecated in OpenSSL 3 but kept; the signature's inner and
// outer states are kept between pages, which only the low-level calls give.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <QtGlobal>
#include <cstring>
#include <mutex>

extern "C" {
// The engine's table of crypto operations as its 3.4 releases lay it out. Nothing in it is used
// before the table the engine fills is found to have exactly this shape (see check()).
struct sqlcipher_provider {
    int (*activate)(void* ctx);
    int (*deactivate)(void* ctx);
    const char* (*get_provider_name)(void* ctx);
    int (*add_random)(void* ctx, void* buffer, int length);
    int (*random)(void* ctx, void* buffer, int length);
    int (*hmac)(void* ctx, unsigned char* hmac_key, int key_sz, unsigned char* in, int in_sz,
                unsigned char* in2, int in2_sz, unsigned char* out);
    int (*kdf)(void* ctx, const unsigned char* pass, int pass_sz, unsigned char* salt, int salt_sz,
               int workfactor, int key_sz, unsigned char* key);
    int (*cipher)(void* ctx, int mode, unsigned char* key, int key_sz, unsigned char* iv,
                  unsigned char* in, int in_sz, unsigned char* out);
    int (*set_cipher)(void* ctx, const char* cipher_name);
    const char* (*get_cipher)(void* ctx);
    int (*get_key_sz)(void* ctx);
    int (*get_iv_sz)(void* ctx);
    int (*get_block_sz)(void* ctx);
    int (*get_hmac_sz)(void* ctx);
    int (*ctx_copy)(void* target_ctx, void* source_ctx);
    int (*ctx_cmp)(void* c1, void* c2);
    int (*ctx_init)(void** ctx);
    int (*ctx_free)(void** ctx);
    int (*fips_status)(void* ctx);
    const char* (*get_provider_version)(void* ctx);
};
int sqlcipher_openssl_setup(sqlcipher_provider* p);
int sqlcipher_register_provider(sqlcipher_provider* p);
sqlcipher_provider* sqlcipher_get_provider(void);
void* sqlcipher_malloc(int sz);
}

namespace qv::db::internal {

namespace {

constexpr int kSlots = int(sizeof(sqlcipher_provider) / sizeof(void*));
constexpr int kKeyBytes = 32;  // aes-256
constexpr int kBlock = 16;
constexpr int kSha1Bytes = 20;
constexpr int kSha1Block = 64;

struct Engine {
    bool shaped = false;  // the engine's table has the shape above
    bool agrees = false;  // and the operations here give its bytes
    sqlcipher_provider ops{};
    EVP_CIPHER* aes = nullptr;
};

// Filled once, before any operation here can run.
Engine g;

// ---- the operations

struct CipherState {
    EVP_CIPHER_CTX* ctx = nullptr;
    int mode = -1;  // the direction the context was set up for
    ~CipherState() { EVP_CIPHER_CTX_free(ctx); }
};

bool isAes256Cbc(void* ctx) {
    const char* name = g.ops.get_cipher(ctx);
    return name && qstricmp(name, "AES-256-CBC") == 0;
}

int cipherOp(void* ctx, int mode, unsigned char* key, int key_sz, unsigned char* iv,
             unsigned char* in, int in_sz, unsigned char* out) {
    if ((mode != 0 && mode != 1) || key_sz != kKeyBytes || in_sz <= 0 || in_sz % kBlock != 0 ||
        !isAes256Cbc(ctx))
        return g.ops.cipher(ctx, mode, key, key_sz, iv, in, in_sz, out);
    thread_local CipherState s;
    if (!s.ctx && !(s.ctx = EVP_CIPHER_CTX_new()))
        return g.ops.cipher(ctx, mode, key, key_sz, iv, in, in_sz, out);
    // The algorithm is looked up once; a context kept in the same direction only takes the
    // page's key and IV.
    const bool same = s.mode == mode;
    s.mode = -1;
    if (EVP_CipherInit_ex(s.ctx, same ? nullptr : g.aes, nullptr, key, iv, mode) != 1 ||
        EVP_CIPHER_CTX_set_padding(s.ctx, 0) != 1)
        return SQLITE_ERROR;
    int n = 0;
    if (EVP_CipherUpdate(s.ctx, out, &n, in, in_sz) != 1 || n != in_sz) return SQLITE_ERROR;
    // Whole blocks, no padding: nothing is left for the end, which writes nothing into the page.
    unsigned char tail[2 * kBlock];
    int rest = 0;
    if (EVP_CipherFinal_ex(s.ctx, tail, &rest) != 1 || rest != 0) return SQLITE_ERROR;
    s.mode = mode;
    return SQLITE_OK;
}

struct HmacState {
    unsigned char key[kSha1Block];
    int size = -1;
    SHA_CTX inner, outer;
    ~HmacState() { OPENSSL_cleanse(this, sizeof *this); }
};

int hmacOp(void* ctx, unsigned char* key, int key_sz, unsigned char* in, int in_sz,
           unsigned char* in2, int in2_sz, unsigned char* out) {
    if (!in) return SQLITE_ERROR;
    if (key_sz < 0 || key_sz > kSha1Block || in_sz < 0 || (in2 && in2_sz < 0))
        return g.ops.hmac(ctx, key, key_sz, in, in_sz, in2, in2_sz, out);
    // The key's padded states are hashed once per key and copied at each page.
    thread_local HmacState h;
    if (h.size != key_sz || CRYPTO_memcmp(h.key, key, size_t(key_sz)) != 0) {
        h.size = -1;
        if (!hmacSha1States(key, size_t(key_sz), h.inner, h.outer)) return SQLITE_ERROR;
        std::memcpy(h.key, key, size_t(key_sz));
        h.size = key_sz;
    }
    SHA_CTX s = h.inner;
    unsigned char digest[kSha1Bytes];
    bool ok = SHA1_Update(&s, in, size_t(in_sz)) == 1 &&
              (!in2 || SHA1_Update(&s, in2, size_t(in2_sz)) == 1) && SHA1_Final(digest, &s) == 1;
    if (ok) {
        s = h.outer;
        ok = SHA1_Update(&s, digest, kSha1Bytes) == 1 && SHA1_Final(out, &s) == 1;
    }
    OPENSSL_cleanse(digest, sizeof digest);
    OPENSSL_cleanse(&s, sizeof s);
    return ok ? SQLITE_OK : SQLITE_ERROR;
}

// ---- the engine, checked once

QByteArray random(int bytes) {
    QByteArray b(bytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), bytes) != 1) return {};
    return b;
}

unsigned char* bytes(QByteArray& b) {
    return reinterpret_cast<unsigned char*>(b.data());
}

// An engine context set to the files' cipher, as a keyed connection's.
class EngineContext {
public:
    explicit EngineContext(const Engine& e) : m_e(e) {
        if (m_e.ops.ctx_init(&m_ctx) != SQLITE_OK || !m_ctx ||
            m_e.ops.set_cipher(m_ctx, "aes-256-cbc") != SQLITE_OK)
            m_ok = false;
    }
    ~EngineContext() {
        if (m_ctx) m_e.ops.ctx_free(&m_ctx);
    }
    EngineContext(const EngineContext&) = delete;
    EngineContext& operator=(const EngineContext&) = delete;
    void* get() const { return m_ok ? m_ctx : nullptr; }

private:
    const Engine& m_e;
    void* m_ctx = nullptr;
    bool m_ok = true;
};

// The cipher or the signature of one page, by the engine's operations or by these.
QByteArray cipherWith(const Engine& e, bool engineOps, bool encrypt, QByteArray key, QByteArray iv,
                      QByteArray data) {
    if (!e.shaped || key.size() != kKeyBytes || iv.size() != kBlock) return {};
    const EngineContext ctx(e);
    if (!ctx.get()) return {};
    QByteArray out(data.size(), Qt::Uninitialized);
    const int rc =
        (engineOps ? e.ops.cipher : cipherOp)(ctx.get(), encrypt ? 1 : 0, bytes(key), kKeyBytes,
                                              bytes(iv), bytes(data), int(data.size()), bytes(out));
    return rc == SQLITE_OK ? out : QByteArray();
}

QByteArray hmacWith(const Engine& e, bool engineOps, QByteArray key, QByteArray data,
                    QByteArray more) {
    if (!e.shaped) return {};
    const EngineContext ctx(e);
    if (!ctx.get()) return {};
    QByteArray out(kSha1Bytes, Qt::Uninitialized);
    const int rc = (engineOps ? e.ops.hmac : hmacOp)(
        ctx.get(), bytes(key), int(key.size()), bytes(data), int(data.size()),
        more.isNull() ? nullptr : bytes(more), int(more.size()), bytes(out));
    return rc == SQLITE_OK ? out : QByteArray();
}

QByteArray cipherVersion() {
    sqlite3* db = nullptr;
    QByteArray v;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "PRAGMA cipher_version", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        v = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    return v;
}

void check(Engine& e) {
    if (!prepareEngine() || !cipherVersion().startsWith("3.4.")) return;
    // The engine fills a table of its own shape: exactly as many entries as the one above.
    void* slots[2 * kSlots];
    void* const unset = &slots;
    for (void*& s : slots) s = unset;
    sqlcipher_openssl_setup(reinterpret_cast<sqlcipher_provider*>(slots));
    for (int i = 0; i < 2 * kSlots; ++i)
        if ((i < kSlots) != (slots[i] != unset && slots[i] != nullptr)) return;
    std::memcpy(&e.ops, slots, sizeof e.ops);
    const char* name = e.ops.get_provider_name(nullptr);
    if (!name || std::strcmp(name, "openssl") != 0) return;
    e.aes = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    if (!e.aes) return;
    e.shaped = true;
    // Against the engine: each direction twice in a row (then on the kept context), two keys in
    // turn, a page's sizes with and without its file header, and the signature with and without
    // its page number.
    bool same = true;
    const QByteArray keys[] = {random(kKeyBytes), random(kKeyBytes)};
    for (const int size : {kBlock, 960, 976, 4048}) {
        const QByteArray data = random(size), iv = random(kBlock), number = random(4);
        for (const bool encrypt : {true, true, false, false})
            for (const QByteArray& key : keys) {
                const QByteArray theirs = cipherWith(e, true, encrypt, key, iv, data);
                same = same && !theirs.isEmpty() &&
                       theirs == cipherWith(e, false, encrypt, key, iv, data);
            }
        for (const QByteArray& key : keys)
            for (const QByteArray& more : {number, QByteArray()}) {
                const QByteArray theirs = hmacWith(e, true, key, data, more);
                same = same && !theirs.isEmpty() && theirs == hmacWith(e, false, key, data, more);
            }
    }
    e.agrees = same;
    if (!same) qWarning("The page cipher kept per thread disagrees with the engine's: not used");
}

const Engine& engine() {
    static std::once_flag once;
    std::call_once(once, [] { check(g); });
    return g;
}

// Gives the engine a table of its operations with these in place (or its own), unless it holds
// one already. The engine sets up and drops its table under the lock taken here, and frees the
// table it holds: it is allocated as the engine allocates its own.
bool registerTable(const Engine& e, bool kept) {
    sqlite3_mutex* lock = sqlite3_mutex_alloc(SQLITE_MUTEX_STATIC_MASTER);
    sqlite3_mutex_enter(lock);
    const sqlcipher_provider* now = sqlcipher_get_provider();
    bool done = now && (now->cipher == &cipherOp) == kept;
    if (!done) {
        if (auto* table = static_cast<sqlcipher_provider*>(sqlcipher_malloc(int(sizeof e.ops)))) {
            *table = e.ops;
            if (kept) {
                table->cipher = &cipherOp;
                table->hmac = &hmacOp;
            }
            sqlcipher_register_provider(table);
            done = true;
        }
    }
    sqlite3_mutex_leave(lock);
    return done;
}

}  // namespace

bool usePageCrypto() {
    const Engine& e = engine();
    return e.agrees && registerTable(e, true);
}

void useEngineCrypto() {
    const Engine& e = engine();
    if (e.agrees) registerTable(e, false);
}

QByteArray pageCipher(bool engineOps, bool encrypt, const QByteArray& key, const QByteArray& iv,
                      const QByteArray& data) {
    return cipherWith(engine(), engineOps, encrypt, key, iv, data);
}

QByteArray pageHmac(bool engineOps, const QByteArray& key, const QByteArray& data,
                    const QByteArray& more) {
    return hmacWith(engine(), engineOps, key, data, more);
}

}  // namespace qv::db::internal
