/*
 * Derives each file's raw cipher key from a passphrase and the file's salt, and keeps it in a
 * small per-process list guarded by one mutex. KeyPrefetch reads the salt through a read-only
 * engine handle and registers a pending shared_future under the lock before its thread starts. A
 * connection that opens the file first therefore finds that entry in deriveKey and waits on it
 * instead of deriving again. deriveKey derives on the calling thread when no entry exists or the
 * prefetch's promise was never kept. keepKey adds a key only once it has opened its file.
 */
#include "platform/db/CipherKey.h"
#include "platform/db/Engine.h"

#include <sqlite3.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <QFileInfo>
#include <atomic>
#include <cctype>
#include <cstring>
#include <future>
#include <mutex>
#include <system_error>
#include <vector>

namespace qv::db {

namespace {

// At most this many salt-and-passphrase entries are kept; keep() drops the oldest, the front, to
// make room.
constexpr std::size_t kKept = 8;
// "x'" plus two hex digits per key byte plus "'": with 64 digits the text is 67 bytes.
constexpr std::size_t kRawTextBytes = 2 * internal::kKeyBytes + 3;  // x'...'
// Counted on every call to rawKeyText, including calls that return empty; derivations() reads it.
std::atomic<int> derived{0};

struct Kept {
    QByteArray salt;
    Secret passphrase;               // shares the holder's buffer: no copy
    std::shared_future<Secret> raw;  // pending while a prefetch derives it
};

// Function-local statics are built on first use, so neither depends on the order of static
// initialization.
std::mutex& keptMutex() {
    static std::mutex m;
    return m;
}

std::vector<Kept>& kept() {
    static std::vector<Kept> k;
    return k;
}

// Under keptMutex.
Kept* find(const QByteArray& salt, const Secret& passphrase) {
    for (Kept& k : kept())
        if (k.salt == salt && k.passphrase.sameAs(passphrase)) return &k;
    return nullptr;
}

// Under keptMutex.
void keep(Kept entry) {
    std::vector<Kept>& k = kept();
    // Entries are appended, so the front is the oldest and is dropped first.
    if (k.size() >= kKept) k.erase(k.begin());
    k.push_back(std::move(entry));
}

// The salt through the engine's own handle of the file, as the engine reads it when keyed.
QByteArray fileSalt(sqlite3* db) {
    // The salt is read raw at offset 0 through the engine's file handle, before any key is set.
    // The result is empty when the file control fails or the handle has no methods.
    sqlite3_file* f = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f ||
        !f->pMethods)
        return {};
    QByteArray salt(internal::kSaltBytes, Qt::Uninitialized);
    // A file shorter than the salt gives SQLITE_IOERR_SHORT_READ rather than SQLITE_OK, so it
    // yields an empty salt.
    if (f->pMethods->xRead(f, salt.data(), internal::kSaltBytes, 0) != SQLITE_OK) return {};
    return salt;
}

// x'<hex of bytes>' written into out (2 * size + 3 bytes).
void writeRawForm(const unsigned char* bytes, std::size_t size, unsigned char* out) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out[0] = 'x';
    out[1] = '\'';
    for (std::size_t i = 0; i < size; ++i) {
        // High nibble then low nibble, so the byte 0xA7 becomes "a7".
        out[2 + 2 * i] = static_cast<unsigned char>(kDigits[bytes[i] >> 4]);
        out[3 + 2 * i] = static_cast<unsigned char>(kDigits[bytes[i] & 0xf]);
    }
    // The closing quote lands at index 2 + 2 * size, which makes the text 2 * size + 3 bytes, the
    // same as kRawTextBytes.
    out[2 + 2 * size] = '\'';
}

}  // namespace

KeyPrefetch::KeyPrefetch(const QString& path, const Secret& passphrase) {
    if (passphrase.isEmpty() || QFileInfo(path).size() < internal::kSaltBytes) return;
    internal::prepareEngine();
    sqlite3* db = nullptr;
    QByteArray salt;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        salt = fileSalt(db);
    sqlite3_close_v2(db);
    if (salt.isEmpty()) return;
    std::promise<Secret> promise;
    {
        std::lock_guard lock(keptMutex());
        // An entry already kept or pending for this salt and passphrase means nothing is derived a
        // second time.
        if (find(salt, passphrase)) return;
        // The entry is registered under the lock before the thread exists, so a racing deriveKey
        // finds it and waits on its future.
        keep(Kept{salt, passphrase, promise.get_future().share()});
    }
    try {
        // The thread owns the promise. If the thread cannot be started, the promise is destroyed
        // unkept, and the kept future's get() then throws future_error.
        m_thread = std::thread([promise = std::move(promise), passphrase, salt]() mutable {
            promise.set_value(internal::rawKeyText(passphrase, salt));
        });
    } catch (const std::system_error&) {
        // No thread to be had: the promise is gone unkept, and the open derives the key itself.
    }
}

KeyPrefetch::~KeyPrefetch() {
    // Joined here so the derivation never outlives this object.
    if (m_thread.joinable()) m_thread.join();
}

namespace internal {

Secret rawKeyText(const Secret& passphrase, const QByteArray& salt) {
    ++derived;
    // An empty passphrase, or a salt that is not exactly kSaltBytes long, gives an empty text
    // after the counter has already moved.
    if (passphrase.isEmpty() || salt.size() != kSaltBytes) return {};
    return Secret::make(kRawTextBytes, [&](unsigned char* out) {
        unsigned char key[kKeyBytes];
        const bool ok =
            PKCS5_PBKDF2_HMAC(passphrase.constData(), int(passphrase.size()),
                              reinterpret_cast<const unsigned char*>(salt.constData()),
                              int(salt.size()), kKdfRounds, EVP_sha1(), kKeyBytes, key) == 1;
        if (ok) writeRawForm(key, kKeyBytes, out);
        // The binary key is wiped from the stack whether the derivation succeeded or not.
        OPENSSL_cleanse(key, sizeof key);
        return ok;
    });
}

Secret rawKeyOf(const Secret& hexDigits) {
    // Exactly 2 * kKeyBytes characters are required, and each must be a hex digit; anything else
    // gives an empty result.
    if (hexDigits.size() != 2 * kKeyBytes) return {};
    const unsigned char* d = hexDigits.bytes();
    for (std::size_t i = 0; i < hexDigits.size(); ++i)
        if (!std::isxdigit(d[i])) return {};
    // Taken as given: the engine reads the digits in either case.
    return Secret::make(kRawTextBytes, [&](unsigned char* out) {
        out[0] = 'x';
        out[1] = '\'';
        std::memcpy(out + 2, d, hexDigits.size());
        out[kRawTextBytes - 1] = '\'';
        return true;
    });
}

DerivedKey deriveKey(sqlite3* db, const Secret& passphrase) {
    DerivedKey out;
    if (passphrase.isEmpty()) return out;
    out.salt = fileSalt(db);
    if (out.salt.isEmpty()) return out;
    std::shared_future<Secret> pending;
    {
        std::lock_guard lock(keptMutex());
        // Only a copy of the shared_future is taken under the lock; get() waits outside it, so
        // other opens are not blocked while a prefetch derives.
        if (const Kept* k = find(out.salt, passphrase)) pending = k->raw;
    }
    if (pending.valid()) {
        try {
            out.raw = pending.get();
        } catch (const std::future_error&) {
            // A prefetch that never ran: derived here.
        }
    }
    // Reached when nothing was kept, or when a prefetch's promise was broken.
    if (!out) out.raw = rawKeyText(passphrase, out.salt);
    return out;
}

void keepKey(const DerivedKey& key, const Secret& passphrase) {
    if (!key) return;
    std::lock_guard lock(keptMutex());
    if (find(key.salt, passphrase)) return;
    // An already-fulfilled promise lets later lookups read this key through the same shared_future
    // path as prefetched entries.
    std::promise<Secret> done;
    done.set_value(key.raw);
    keep(Kept{key.salt, passphrase, done.get_future().share()});
}

int derivations() {
    return derived.load();
}

}  // namespace internal
}  // namespace qv::db
