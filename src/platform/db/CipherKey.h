#pragma once

#include <QByteArray>
#include <QString>
#include <thread>

#include "platform/db/Secret.h"

struct sqlite3;

// A file's cipher key is PBKDF2-HMAC-SHA1 of the passphrase over the salt in the file's first 16
// bytes, 64,000 rounds (the files' settings, Engine.h): a deliberately slow step. It is derived
// here once per passphrase and salt, through OpenSSL, and kept in this process's memory only (a
// Secret); every connection to that file is keyed with it in SQLCipher's raw-key form,
// x'<64 hex digits>', so that the engine derives nothing.
namespace qv::db {

// Derives the key of the file at path on a thread of its own, for the connection that opens it
// next (which waits for it when it comes first). The salt is read here, through the engine; the
// thread only computes. Nothing is derived for a file that is missing or has no salt yet. The
// thread is joined when this object goes.
class KeyPrefetch {
public:
    KeyPrefetch(const QString& path, const Secret& passphrase);
    ~KeyPrefetch();
    KeyPrefetch(const KeyPrefetch&) = delete;
    KeyPrefetch& operator=(const KeyPrefetch&) = delete;

private:
    std::thread m_thread;
};

namespace internal {

struct DerivedKey {
    QByteArray salt;
    Secret raw;  // "x'<64 hex digits>'" for sqlite3_key; empty when not derived
    explicit operator bool() const { return !raw.isEmpty(); }
};

// The key of the file open, not yet keyed, on db: the one kept for this passphrase and the file's
// salt, else derived now. Empty when the file has no salt yet (new, or shorter than its salt).
DerivedKey deriveKey(sqlite3* db, const Secret& passphrase);
// Keeps a key once it has opened its file.
void keepKey(const DerivedKey& key, const Secret& passphrase);
// How many keys this process has derived.
int derivations();
// The raw-key text of PBKDF2-HMAC-SHA1(passphrase, salt) with the files' rounds; empty on failure.
Secret rawKeyText(const Secret& passphrase, const QByteArray& salt);
// The raw-key text of a key given as 64 hex digits; empty when it is not that.
Secret rawKeyOf(const Secret& hexDigits);

}  // namespace internal
}  // namespace qv::db
