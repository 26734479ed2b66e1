#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>

// Secret bytes (a passphrase, a cipher key) in memory of their own: a mapping kept out of swap
// (mlock, where the system's limit allows), out of core dumps and out of forked children, wiped
// with OPENSSL_cleanse when its last holder lets go. Copies of a Secret share the one buffer, so
// that handing a key around never leaves a copy behind; its bytes never pass through Qt's or the
// standard library's containers.
namespace qv::db {

class Secret {
public:
    Secret() = default;
    // A copy of the bytes given (the caller wipes its own, if it holds them).
    Secret(const char* bytes, std::size_t size);
    Secret(const QByteArray& bytes);  // NOLINT: a key is given as bytes
    Secret(const char* text);         // NOLINT: the bytes of a text, its end not included
    // `size` bytes written straight into the buffer by `fill`; empty when it returns false (what
    // it wrote is wiped).
    static Secret make(std::size_t size, const std::function<bool(unsigned char*)>& fill);

    bool isEmpty() const { return size() == 0; }
    std::size_t size() const;
    const char* constData() const;  // null when empty
    const unsigned char* bytes() const;
    // The same bytes, compared in constant time.
    bool sameAs(const Secret& other) const;
    // This holder lets go of the bytes (wiped when it was the last).
    void clear() { m_buffer.reset(); }

private:
    class Buffer;
    std::shared_ptr<const Buffer> m_buffer;
};

// Wipes and empties a QByteArray or QString that only the caller holds (one just made by
// toUtf8() or returned fresh): one shared with another holder would be copied by Qt before it is
// written, and only that copy wiped.
void wipeOwn(QByteArray& bytes);
void wipeOwn(QString& text);

namespace internal {
// Whether `address` lies in a Secret's buffer now (for the tests that look for copies).
bool inSecretMemory(const void* address);
}  // namespace internal

}  // namespace qv::db
