#pragma once

struct sqlite3;

// The engine's settings for the whole process, made before its first use, and the cipher settings
// of the program's files.
namespace qv::db::internal {

// The program's files are SQLCipher 3 files: pages of 1,024 bytes ciphered with AES-256-CBC and
// signed with HMAC-SHA1, the key PBKDF2-HMAC-SHA1 of the passphrase over the file's salt (its
// first 16 bytes), 64,000 rounds. Later engines default to other settings; these are stated on
// every connection (stateCipherSettings), so that an engine upgrade still opens every file.
constexpr int kPageBytes = 1024;
constexpr int kKdfRounds = 64000;
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;

// Turns off the engine's count of the memory it holds (each allocation would take a global lock
// for it; nothing here reads it), starts the engine and makes the files' cipher settings its
// defaults (for every schema keyed or attached in this process); whether it started. Call before
// any other use of the engine; later calls only say so again, and once something else has started
// it the count simply stays on.
bool prepareEngine();

// The engine's SQLCipher major version as it tells it (PRAGMA cipher_version), asked once; 0 when
// it does not tell one.
int cipherMajorVersion();

// States the files' cipher settings on a schema of db ("main", or an attached one), after its key
// and before its first read: the page size, the KDF's rounds and the HMAC on a 3.x engine (its
// only HMAC and KDF algorithms are SHA-1's), the compatibility with 3.x files on a later one.
// Returns the engine's result code.
int stateCipherSettings(sqlite3* db, const char* schema);

// Registers QV_CENTS(x) on db: an amount in integer cents as qv::money::cents reads it (NULL
// stays NULL), the one measure the program's queries compare money on. Returns the engine's code.
int registerCents(sqlite3* db);

// How the program opens its connections: each one is used by one thread at a time (the main
// thread's, or a worker's own), so the engine need not lock it around every call.
int connectionFlags(bool readOnly, bool create);

}  // namespace qv::db::internal
