/*
 * Gives Secret its storage: a shared handle to a Buffer, which is an anonymous private mapping
 * rounded up to whole pages. The mapping is locked in memory when the system allows it, left out
 * of dumps and forked children, and wiped and unmapped when the Buffer goes. Each live mapping is
 * listed under a mutex so that internal::inSecretMemory can tell whether an address falls in one.
 * Constructors copy the bytes into a fresh Buffer, and make lets a callback write into it
 * directly. Empty input leaves no Buffer at all. wipeOwn cleanses Qt containers in place.
 */
#include "platform/db/Secret.h"

#include <openssl/crypto.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "platform/system/TestPoints.h"

namespace qv::db {

namespace {

struct Mapped {
    const unsigned char* begin;
    // The whole page-rounded mapping, not the secret's size, so any byte of it counts.
    std::size_t size;
};

std::mutex& mappedMutex() {
    static std::mutex m;
    return m;
}

// The live buffers, for inSecretMemory.
std::vector<Mapped>& mapped() {
    static std::vector<Mapped> all;
    return all;
}

std::size_t pageSize() {
    static const std::size_t page = [] {
        const long n = ::sysconf(_SC_PAGESIZE);
        // Falls back to 4096 when sysconf gives no page size.
        return n > 0 ? std::size_t(n) : std::size_t(4096);
    }();
    return page;
}

// A refused lock is told once in the process's log: the keys then may reach the swap.
void tellNotLocked(int code) {
    static std::once_flag told;
    // Only the first refusal's error code reaches the log.
    std::call_once(told, [code] {
        qWarning(
            "The memory of the database keys could not be locked out of the swap (mlock: %s); "
            "the keys are wiped when they go all the same",
            std::strerror(code));
    });
}

}  // namespace

class Secret::Buffer {
public:
    explicit Buffer(std::size_t size) : m_size(size) {
        // Rounds up to whole pages: 33 bytes on 4096-byte pages map 4096, and 4097 bytes map 8192.
        m_length = (size + pageSize() - 1) / pageSize() * pageSize();
        void* p =
            ::mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        m_data = static_cast<unsigned char*>(p);
        // Each is a wish the system may refuse (a lower lock limit, an older kernel): the bytes
        // are wiped when they go whatever it grants.
        const bool refused = qv::sys::testRefuses("mlock");
        m_locked = !refused && ::mlock(m_data, m_length) == 0;
        if (!m_locked) tellNotLocked(refused ? EPERM : errno);
        (void)::madvise(m_data, m_length, MADV_DONTDUMP);
        (void)::madvise(m_data, m_length, MADV_WIPEONFORK);
        // Listed only once mmap has succeeded; a throw above leaves nothing to remove.
        std::lock_guard lock(mappedMutex());
        mapped().push_back({m_data, m_length});
    }
    ~Buffer() {
        {
            std::lock_guard lock(mappedMutex());
            // Unlisted before the wipe, matched by start address.
            std::erase_if(mapped(), [this](const Mapped& m) { return m.begin == m_data; });
        }
        OPENSSL_cleanse(m_data, m_length);
        if (m_locked) ::munlock(m_data, m_length);
        ::munmap(m_data, m_length);
    }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    unsigned char* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_length = 0;
    bool m_locked = false;
};

Secret::Secret(const char* bytes, std::size_t size) {
    // A null pointer or zero size leaves the Secret empty, with null constData and bytes.
    if (!bytes || size == 0) return;
    auto b = std::make_shared<Buffer>(size);
    std::memcpy(b->data(), bytes, size);
    m_buffer = std::move(b);
}

Secret::Secret(const QByteArray& bytes) : Secret(bytes.constData(), std::size_t(bytes.size())) {}

Secret::Secret(const char* text) : Secret(text, text ? std::strlen(text) : 0) {}

Secret Secret::make(std::size_t size, const std::function<bool(unsigned char*)>& fill) {
    Secret s;
    if (size == 0) return s;
    auto b = std::make_shared<Buffer>(size);
    // On false the only holder `b` goes out of scope, so its destructor wipes and unmaps what
    // `fill` wrote.
    if (!fill(b->data())) return s;  // the buffer goes wiped
    s.m_buffer = std::move(b);
    return s;
}

std::size_t Secret::size() const {
    return m_buffer ? m_buffer->size() : 0;
}

const char* Secret::constData() const {
    return m_buffer ? reinterpret_cast<const char*>(m_buffer->data()) : nullptr;
}

const unsigned char* Secret::bytes() const {
    return m_buffer ? m_buffer->data() : nullptr;
}

bool Secret::sameAs(const Secret& other) const {
    if (size() != other.size()) return false;
    // Only equal sizes reach the constant-time compare; two empty Secrets are the same.
    return size() == 0 || CRYPTO_memcmp(bytes(), other.bytes(), size()) == 0;
}

void wipeOwn(QByteArray& bytes) {
    if (!bytes.isEmpty()) OPENSSL_cleanse(bytes.data(), std::size_t(bytes.size()));
    bytes.clear();
}

void wipeOwn(QString& text) {
    // The length is counted in UTF-16 units times the size of QChar; clear() then drops the wiped
    // storage.
    if (!text.isEmpty()) OPENSSL_cleanse(text.data(), std::size_t(text.size()) * sizeof(QChar));
    text.clear();
}

namespace internal {

bool inSecretMemory(const void* address) {
    const auto* p = static_cast<const unsigned char*>(address);
    std::lock_guard lock(mappedMutex());
    // Each mapping is taken as the half-open range from its start to start plus its length.
    return std::any_of(mapped().begin(), mapped().end(),
                       [p](const Mapped& m) { return p >= m.begin && p < m.begin + m.size; });
}

}  // namespace internal

}  // namespace qv::db
