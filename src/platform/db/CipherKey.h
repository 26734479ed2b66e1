#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <thread>

struct sqlite3;
struct SHAstate_st;  // OpenSSL's SHA_CTX

// SQLCipher 3 derives a file's cipher key from the passphrase and the salt in the file's first 16
// bytes (PBKDF2-HMAC-SHA1, 64,000 rounds by default): a deliberately slow step, taken at every
// keyed open. It is taken here once per passphrase and salt, and the key kept in this process's
// memory only; the next connection to the same file is keyed with it raw.
namespace qv::db {

// Derives the key of the file at path on a thread of its own, for the connection that opens it
// next (which waits for it when it comes first). The salt is read here, through the engine; the
// thread only computes. Nothing is derived for a file that is missing or has no salt yet. The
// thread is joined when this object goes.
class KeyPrefetch {
public:
    KeyPrefetch(const QString& path, const QByteArray& passphrase);
    ~KeyPrefetch();
    KeyPrefetch(const KeyPrefetch&) = delete;
    KeyPrefetch& operator=(const KeyPrefetch&) = delete;

private:
    std::thread m_thread;
};

namespace internal {

struct DerivedKey {
    QByteArray salt;
    int rounds = 0;
    QByteArray raw;  // "x'<64 hex digits>'" for sqlite3_key; empty when not derived
    explicit operator bool() const { return !raw.isEmpty(); }
};

// The key of the file open, not yet keyed, on db. Empty when the engine's derivation is not the
// one known here or the file has no salt yet (new, or shorter than its salt).
DerivedKey deriveKey(sqlite3* db, const QByteArray& passphrase);
// Keeps a key once it has opened its file.
void keepKey(const DerivedKey& key, const QByteArray& passphrase);
// How many keys this process has derived.
int derivations();
// HMAC-SHA1's inner and outer states for a key (one longer than SHA-1's block is hashed first),
// hashed once, to be copied for each message. False on failure.
bool hmacSha1States(const unsigned char* key, std::size_t size, SHAstate_st& inner,
                    SHAstate_st& outer);
// PBKDF2-HMAC-SHA1 (RFC 8018) of `bytes` bytes, as the engine derives its key; empty on failure.
QByteArray pbkdf2Sha1(const QByteArray& passphrase, const QByteArray& salt, int rounds, int bytes);

}  // namespace internal
}  // namespace qv::db
