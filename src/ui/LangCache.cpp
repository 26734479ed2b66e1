#include "ui/LangCache.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/system/Paths.h"

namespace qv::ui {

namespace {

constexpr char kMagic[8] = {'Q', 'V', 'L', 'A', 'N', 'G', 'C', '2'};
// The texts are kept as UTF-16 in this machine's byte order, which the version names.
constexpr quint32 kVersion = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 2 : 0x8002;
constexpr int kSumBytes = 4;

// The workbook as the file system knows it: any write to it (the program's own replaces it
// through a rename) changes its inode, size or change time.
using Source = std::array<quint64, 5>;  // device, inode, size, modified and changed (ns)

std::optional<Source> sourceOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    const auto ns = [](const timespec& t) {
        return quint64(t.tv_sec) * 1'000'000'000u + quint64(t.tv_nsec);
    };
    return Source{quint64(st.st_dev), quint64(st.st_ino), quint64(st.st_size), ns(st.st_mtim),
                  ns(st.st_ctim)};
}

quint32 sumOf(const char* data, qsizetype size) {
    uLong crc = crc32(0L, Z_NULL, 0);
    for (qsizetype at = 0; at < size;) {
        const uInt n = uInt(std::min<qsizetype>(size - at, qsizetype(1) << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data + at), n);
        at += n;
    }
    return quint32(crc);
}

void put32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void put64(QByteArray& out, quint64 v) {
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}

QByteArray encode(const Source& source, const std::vector<LangRow>& rows) {
    QByteArray out;
    out.append(kMagic, sizeof kMagic);
    put32(out, kVersion);
    put32(out, quint32(kLangColumns));
    for (quint64 v : source) put64(out, v);
    put32(out, quint32(rows.size()));
    for (const LangRow& row : rows) {
        put32(out, row.Traduzido ? 1 : 0);
        for (const QString& text : row.text) {
            put32(out, quint32(text.size()));
            out.append(reinterpret_cast<const char*>(text.constData()),
                       text.size() * qsizetype(sizeof(QChar)));
        }
    }
    put32(out, sumOf(out.constData(), out.size()));
    return out;
}

// Reads forward through the cache's bytes; any read past the end fails the whole decode.
class Reader {
public:
    Reader(const char* data, qsizetype size) : m_at(data), m_end(data + size) {}
    bool take(qsizetype n, const char** out) {
        if (n < 0 || m_end - m_at < n) return false;
        *out = m_at;
        m_at += n;
        return true;
    }
    bool u32(quint32* v) {
        const char* p = nullptr;
        if (!take(4, &p)) return false;
        *v = qFromLittleEndian<quint32>(p);
        return true;
    }
    bool u64(quint64* v) {
        const char* p = nullptr;
        if (!take(8, &p)) return false;
        *v = qFromLittleEndian<quint64>(p);
        return true;
    }
    bool atEnd() const { return m_at == m_end; }

private:
    const char* m_at;
    const char* m_end;
};

// The cache's bytes in memory of their own, made present in one call, in huge pages where the
// system gives them (on a virtual machine a page fault, and a miss of the address cache, on each
// of some 1,600 small pages cost more than reading and checking the bytes), or nothing when the
// file cannot be read whole. The texts read from it point into it: a cache found sound stays
// mapped while the process runs, since any copy of a phrase may still point into it.
class Bytes {
public:
    explicit Bytes(const QString& file) {
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st {};
        // A cache far beyond any dictionary's size counts as damaged: it is not read.
        constexpr off_t kMaxBytes = off_t(64) << 20;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
            st.st_size <= kMaxBytes && map(std::size_t(st.st_size))) {
            m_size = qsizetype(st.st_size);
            qsizetype got = 0;
            while (got < m_size) {
                const ssize_t n = ::read(fd, m_data + got, std::size_t(m_size - got));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                got += n;
            }
            if (got != m_size) release();
        }
        ::close(fd);
    }
    ~Bytes() {
        if (!m_kept) release();
    }
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    const char* data() const { return m_data; }
    qsizetype size() const { return m_size; }
    void keep() { m_kept = true; }

private:
    // Memory for `size` bytes on a huge page's boundary, its length a whole number of huge pages.
    bool map(std::size_t size) {
        constexpr std::size_t kHuge = std::size_t(2) << 20;
        const std::size_t length = (size + kHuge - 1) / kHuge * kHuge;
        void* raw = ::mmap(nullptr, length + kHuge, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) return false;
        const auto start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (start + kHuge - 1) & ~std::uintptr_t(kHuge - 1);
        if (aligned > start) ::munmap(raw, aligned - start);
        if (const std::size_t tail = start + length + kHuge - (aligned + length))
            ::munmap(reinterpret_cast<void*>(aligned + length), tail);
        m_data = reinterpret_cast<char*>(aligned);
        m_mapped = length;
        ::madvise(m_data, length, MADV_HUGEPAGE);
        // Present before the read; a kernel without it faults the pages in during the read.
        ::madvise(m_data, length, kPopulateWrite);
        return true;
    }
    void release() {
        if (m_data) ::munmap(m_data, m_mapped);
        m_data = nullptr;
        m_size = 0;
        m_mapped = 0;
    }
#ifdef MADV_POPULATE_WRITE
    static constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
    static constexpr int kPopulateWrite = 23;  // Linux 5.14
#endif
    char* m_data = nullptr;
    qsizetype m_size = 0;
    std::size_t m_mapped = 0;
    bool m_kept = false;
};

// The rows of a sound cache, read where they lie: each row's place in the bytes is found once,
// a cell by stepping over the ones before it in its row.
class CacheRows final : public PackedLangRows {
public:
    CacheRows(const char* data, std::vector<quint32> rows)
        : m_data(data), m_rows(std::move(rows)) {}
    int count() const override { return int(m_rows.size()); }
    bool traduzido(int row) const override {
        return qFromLittleEndian<quint32>(m_data + m_rows[std::size_t(row)]) == 1;
    }
    QString text(int row, int lang) const override {
        const char* p = m_data + m_rows[std::size_t(row)] + 4;
        for (int k = 0; k < lang; ++k)
            p += 4 + qsizetype(qFromLittleEndian<quint32>(p)) * qsizetype(sizeof(QChar));
        const quint32 n = qFromLittleEndian<quint32>(p);
        // The texts stay where they were read: no copy, no decoding (the header and every length
        // are four bytes, so each text starts on a QChar's boundary).
        return n == 0 ? QString()
                      : QString::fromRawData(reinterpret_cast<const QChar*>(p + 4), qsizetype(n));
    }

private:
    const char* m_data;           // the cache's bytes, kept while the process runs
    std::vector<quint32> m_rows;  // where each row starts: its flag
};

std::shared_ptr<const PackedLangRows> decode(Bytes& bytes, const Source& source) {
    const qsizetype body = bytes.size() - kSumBytes;
    if (!bytes.data() || body <= 0 ||
        sumOf(bytes.data(), body) != qFromLittleEndian<quint32>(bytes.data() + body))
        return nullptr;
    Reader in(bytes.data(), body);
    const char* p = nullptr;
    quint32 version = 0, columns = 0, count = 0;
    if (!in.take(sizeof kMagic, &p) || std::memcmp(p, kMagic, sizeof kMagic) != 0 ||
        !in.u32(&version) || version != kVersion || !in.u32(&columns) ||
        columns != quint32(kLangColumns))
        return nullptr;
    for (quint64 expected : source) {
        quint64 v = 0;
        if (!in.u64(&v) || v != expected) return nullptr;
    }
    // Each row holds at least its flag and one length per column.
    if (!in.u32(&count) || quint64(count) * (4 + 4 * kLangColumns) > quint64(body)) return nullptr;
    // Every row and length checked once here; the cells are read later without checks.
    std::vector<quint32> rows;
    rows.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        if (!in.take(0, &p)) return nullptr;
        rows.push_back(quint32(p - bytes.data()));
        quint32 flag = 0;
        if (!in.u32(&flag) || flag > 1) return nullptr;
        for (int lang = 0; lang < kLangColumns; ++lang) {
            quint32 n = 0;
            if (!in.u32(&n) || n > quint32(kPhraseLength) ||
                !in.take(qsizetype(n) * qsizetype(sizeof(QChar)), &p))
                return nullptr;
        }
    }
    if (!in.atEnd()) return nullptr;
    bytes.keep();
    return std::make_shared<const CacheRows>(bytes.data(), std::move(rows));
}

void writeCache(const QString& cacheFile, const QByteArray& bytes) {
    if (!qv::sys::Paths::makePrivateDir(QFileInfo(cacheFile).absolutePath())) return;
    QSaveFile out(cacheFile);
    if (!out.open(QIODevice::WriteOnly) ||
        !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        out.write(bytes) != bytes.size() || !out.commit())
        qWarning("The dictionary's cache %s cannot be written: %s", qPrintable(cacheFile),
                 qPrintable(out.errorString()));
}

}  // namespace

QString langCacheFile() {
    return qv::sys::Paths::dataDir() + QStringLiteral("/cache/lang.cache");
}

void writeLangCache(const QString& path, const std::vector<LangRow>& rows,
                    const QString& cacheFile) {
    if (const std::optional<Source> now = sourceOf(path)) writeCache(cacheFile, encode(*now, rows));
}

std::optional<LangTable> readLangFileCached(const QString& path, const QString& cacheFile,
                                            QString* error) {
    LangTable table;
    const std::optional<Source> before = sourceOf(path);
    if (before) {
        Bytes cache(cacheFile);
        if (auto packed = decode(cache, *before)) {
            table.assign(std::move(packed));
            return table;
        }
    }
    auto rows = readLangFile(path, error);  // its own message for a file it cannot read
    if (!rows) return std::nullopt;
    // Kept only when the workbook did not change while it was read.
    if (before && sourceOf(path) == before) writeCache(cacheFile, encode(*before, *rows));
    table.assign(std::move(*rows));
    return table;
}

}  // namespace qv::ui
