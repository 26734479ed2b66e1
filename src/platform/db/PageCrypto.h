#pragma once

#include <QByteArray>

// Every page of an encrypted file is ciphered (AES-256-CBC) and signed (HMAC-SHA1) on each read
// and write. The engine's own operations build and free OpenSSL contexts, and look the algorithms
// up again, at every page. The operations here keep their contexts per thread and give the same
// bytes; they take the engine's place only after checking, once per process, that the engine is
// the one they were written for and that they agree with its own operations byte for byte. The
// file's format does not change.
namespace qv::db::internal {

// Puts the per-thread operations in the engine's place for the connections keyed from now on
// (the engine forgets them when its last keyed connection closes: call before each key).
// Returns whether they are in use; when the engine is not the one they fit, it keeps its own.
bool usePageCrypto();

// Puts the engine's own operations back for the connections keyed from now on, for measuring
// one against the other.
void useEngineCrypto();

// One page's cipher or signature, by the operations here or by the engine's own (engine = true),
// for comparing them. Empty when the engine's operations cannot be reached or one fails.
QByteArray pageCipher(bool engine, bool encrypt, const QByteArray& key, const QByteArray& iv,
                      const QByteArray& data);
QByteArray pageHmac(bool engine, const QByteArray& key, const QByteArray& data,
                    const QByteArray& more);

}  // namespace qv::db::internal
