#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QtEndian>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "platform/xls/Xls.h"
#include "platform/xls/XlsLibraries.h"

#include "platform/db/DatabaseFiles.h"
#include "platform/system/ScratchFile.h"

namespace qv::xls {
namespace {

constexpr int kMaxRecordData = 8224;  // BIFF8 record body limit

// Record types.
constexpr quint16 rBOF = 0x0809, rEOF = 0x000A, rCODEPAGE = 0x0042, rWINDOW1 = 0x003D,
                  rDATEMODE = 0x0022, rFONT = 0x0031, rXF = 0x00E0, rSTYLE = 0x0293,
                  rBOUNDSHEET = 0x0085, rSST = 0x00FC, rCONTINUE = 0x003C, rEXTSST = 0x00FF,
                  rDIMENSIONS = 0x0200, rROW = 0x0208, rLABELSST = 0x00FD, rNUMBER = 0x0203,
                  rBOOLERR = 0x0205, rWINDOW2 = 0x023E, rFORMAT = 0x041E;

constexpr quint16 kXfNormal = 15;  // the default cell format
constexpr quint16 kXfBold = 16;
constexpr quint16 kXfDate = 17, kXfTime = 18, kXfDateTime = 19;  // formats 164 to 166

quint16 xfOfDate(DateKind k) {
    return k == DateKind::Time ? kXfTime : k == DateKind::DateTime ? kXfDateTime : kXfDate;
}

class Bytes {
public:
    QByteArray data;
    void u8(quint8 v) { data.append(char(v)); }
    void u16(quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        data.append(b, 2);
    }
    void u32(quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        data.append(b, 4);
    }
    void f64(double v) {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        char b[8];
        qToLittleEndian(bits, b);
        data.append(b, 8);
    }
    void raw(const QByteArray& b) { data.append(b); }
    int size() const { return int(data.size()); }
};

void record(Bytes& out, quint16 type, const QByteArray& body) {
    out.u16(type);
    out.u16(quint16(body.size()));
    out.raw(body);
}

bool fitsLatin1(const QString& s) {
    for (const QChar c : s)
        if (c.unicode() > 0xFF) return false;
    return true;
}

// Characters of a string in the compressed (Latin-1) or the UTF-16 form.
QByteArray chars(const QString& s, bool wide) {
    QByteArray out;
    out.reserve(s.size() * (wide ? 2 : 1));
    for (const QChar c : s) {
        if (wide) {
            out.append(char(c.unicode() & 0xFF));
            out.append(char(c.unicode() >> 8));
        } else {
            out.append(char(c.unicode()));
        }
    }
    return out;
}

// ShortXLUnicodeString: 8-bit length, flags, characters.
QByteArray shortString(const QString& s) {
    const bool wide = !fitsLatin1(s);
    Bytes b;
    b.u8(quint8(s.size()));
    b.u8(wide ? 1 : 0);
    b.raw(chars(s, wide));
    return b.data;
}

QByteArray bofBody(quint16 kind) {
    Bytes b;
    b.u16(0x0600);  // BIFF8
    b.u16(kind);    // 0x0005 globals, 0x0010 worksheet
    b.u16(0x0DBB);  // build
    b.u16(0x07CC);  // year
    b.u32(0x00000000);
    b.u32(0x00000006);
    return b.data;
}

QByteArray fontBody(bool bold) {
    Bytes b;
    b.u16(200);     // 10 pt in twips
    b.u16(0);       // no italic, strike-out...
    b.u16(0x7FFF);  // automatic colour
    b.u16(bold ? 700 : 400);
    b.u16(0);  // no super/subscript
    b.u8(0);   // no underline
    b.u8(0);   // family
    b.u8(0);   // charset
    b.u8(0);
    b.raw(shortString(QStringLiteral("Arial")));
    return b.data;
}

QByteArray xfBody(quint16 font, bool style, quint8 used, quint16 format = 0) {
    Bytes b;
    b.u16(font);
    b.u16(format);                   // 0: "General"
    b.u16(style ? 0xFFF5 : 0x0001);  // locked; a style XF has parent 0xFFF, a cell XF parent 0
    b.u8(0x20);                      // aligned to the bottom
    b.u8(0);
    b.u8(0);
    b.u8(used);
    b.u32(0);  // no borders
    b.u32(0);
    b.u16(0x20C0);  // pattern colours: automatic
    return b.data;
}

// A device's bytes from its start, in pieces, into the workbook stream.
bool copyInto(QIODevice& from, GsfOutput* to) {
    if (!from.seek(0)) return false;
    QByteArray buf(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = from.read(buf.data(), buf.size());
        if (n < 0) return false;
        if (n == 0) return true;
        if (!detail::gsfLibrary()->output_write(to, gsf_off_t(n),
                                                reinterpret_cast<const guint8*>(buf.constData())))
            return false;
    }
}

// The shared string table, its SST and CONTINUE records written into a device as strings come,
// in first-use order. Equal strings share an entry as long as the index remembers them: it holds
// two generations of at most kIndexed strings and kIndexedChars characters each; when the newer
// one is full the older is dropped, and a string found in the older moves to the newer. So texts
// that keep coming back keep one entry, and memory stays bounded on any number of rows.
class StringTable {
public:
    static constexpr std::size_t kIndexed = 1 << 16;
    static constexpr qsizetype kIndexedChars = 1 << 20;

    explicit StringTable(QIODevice& out) : m_out(out) {
        m_body.u32(0);  // total and unique counts, written at the end
        m_body.u32(0);
    }

    quint32 add(const QString& s) {
        ++m_total;
        if (auto it = m_recent.find(s); it != m_recent.end()) return it->second;
        if (auto it = m_older.find(s); it != m_older.end()) {
            const quint32 i = it->second;
            remember(s, i);
            return i;
        }
        const quint32 i = m_count++;
        remember(s, i);
        put(s, i);
        return i;
    }

    // The last record out and the counts in place; the records' size in bytes, -1 on failure.
    qint64 finish() {
        flush();
        char counts[8];
        qToLittleEndian(m_total, counts);
        qToLittleEndian(m_count, counts + 4);
        if (!m_out.seek(4) || m_out.write(counts, 8) != 8 || !m_out.seek(m_written)) return -1;
        return m_ok ? m_written : -1;
    }

    // EXTSST: where every perBucket-th string starts, the records being at sstStart of the
    // workbook stream.
    QByteArray extSst(quint32 sstStart) const {
        quint16 perBucket = 8;
        while (m_count / perBucket >= 128) perBucket = quint16(perBucket * 2);
        Bytes ext;
        ext.u16(perBucket);
        const quint32 every = perBucket / m_step;
        for (std::size_t k = 0; k < m_marks.size(); k += every) {
            ext.u32(sstStart + m_marks[k].streamPos);
            ext.u16(m_marks[k].offsetInRecord);
            ext.u16(0);
        }
        Bytes rec;
        record(rec, rEXTSST, ext.data);
        return rec.data;
    }

private:
    struct Mark {
        quint32 streamPos;  // from the start of the records
        quint16 offsetInRecord;
    };

    void remember(const QString& s, quint32 i) {
        if (m_recent.size() >= kIndexed || m_recentChars + s.size() > kIndexedChars) {
            m_older = std::move(m_recent);
            m_recent.clear();
            m_recentChars = 0;
        }
        m_recent.emplace(s, i);
        m_recentChars += s.size();
    }

    void put(const QString& s, quint32 i) {
        const bool wide = !fitsLatin1(s);
        const int charSize = wide ? 2 : 1;
        // A string starts where its header and at least one character fit.
        if (kMaxRecordData - m_body.size() < 3 + charSize) flush();
        if (i % m_step == 0) {
            m_marks.push_back({quint32(m_written + 4 + m_body.size()), quint16(4 + m_body.size())});
            // Every other mark goes when they are many: EXTSST needs at most 128 of them.
            if (m_marks.size() == 256) {
                for (std::size_t k = 0; k < 128; ++k) m_marks[k] = m_marks[2 * k];
                m_marks.resize(128);
                m_step *= 2;
            }
        }
        m_body.u16(quint16(s.size()));
        m_body.u8(wide ? 1 : 0);
        const QByteArray data = chars(s, wide);
        int done = 0;
        while (done < data.size()) {
            int room = kMaxRecordData - m_body.size();
            room -= room % charSize;
            if (room <= 0) {
                flush();
                m_body.u8(wide ? 1 : 0);  // a continued string restates its character size
                continue;
            }
            const int n = std::min<int>(room, int(data.size()) - done);
            m_body.data.append(data.constData() + done, n);
            done += n;
        }
    }

    void flush() {
        Bytes rec;
        record(rec, m_type, m_body.data);
        if (m_out.write(rec.data) != rec.data.size()) m_ok = false;
        m_written += rec.data.size();
        m_body.data.clear();
        m_type = rCONTINUE;
    }

    QIODevice& m_out;
    Bytes m_body;
    quint16 m_type = rSST;
    qint64 m_written = 0;
    bool m_ok = true;
    quint32 m_total = 0, m_count = 0;
    std::unordered_map<QString, quint32> m_recent, m_older;
    qsizetype m_recentChars = 0;
    std::vector<Mark> m_marks;  // of strings 0, m_step, 2 * m_step...
    quint32 m_step = 8;
};

// One worksheet's records written into a device as its rows come, 32 rows at a time: the ROW
// records of a block, then its cells. The dimensions, known at the end, are written in place.
class SheetRecords {
public:
    SheetRecords(QIODevice& out, StringTable& sst, bool selected, int* cut)
        : m_out(out), m_sst(sst), m_selected(selected), m_cut(cut) {
        m_start = out.pos();
        Bytes b;
        record(b, rBOF, bofBody(0x0010));
        m_dimensionsAt = m_start + b.size();
        record(b, rDIMENSIONS, dimensions());
        put(b);
    }

    int rowCount() const { return m_rowCount; }

    void row(int r, const std::vector<Cell>& cells) {
        if (r >= m_blockStart + 32) {
            flushBlock();
            m_blockStart = r - r % 32;
        }
        int first = -1, last = -1;
        for (int c = 0; c < int(cells.size()); ++c)
            if (!cells[c].isEmpty()) {
                if (first < 0) first = c;
                last = c;
            }
        m_rowCount = r + 1;
        if (first < 0) return;
        m_firstCol = std::min(m_firstCol, first);
        m_lastCol = std::max(m_lastCol, last);
        m_block.push_back({r, cells});
    }

    // The sheet's last records; its start and size in the device.
    bool finish(qint64* start, qint64* size) {
        flushBlock();
        Bytes w2;
        w2.u16(m_selected ? 0x06B6 : 0x00B6);  // gridlines, headings, zeros; first sheet selected
        w2.u16(0);
        w2.u16(0);
        w2.u16(0x40);
        for (int i = 0; i < 5; ++i) w2.u16(0);
        Bytes b;
        record(b, rWINDOW2, w2.data);
        record(b, rEOF, {});
        put(b);
        const qint64 end = m_out.pos();
        const QByteArray dim = dimensions();
        if (!m_out.seek(m_dimensionsAt + 4) || m_out.write(dim) != dim.size() || !m_out.seek(end))
            m_ok = false;
        *start = m_start;
        *size = end - m_start;
        return m_ok;
    }

    bool ok() const { return m_ok; }

private:
    QByteArray dimensions() const {
        Bytes dim;
        if (m_lastCol < 0) {
            dim.u32(0);
            dim.u32(0);
            dim.u16(0);
            dim.u16(0);
        } else {
            dim.u32(0);
            dim.u32(quint32(m_rowCount));
            dim.u16(quint16(m_firstCol));
            dim.u16(quint16(m_lastCol + 1));
        }
        dim.u16(0);
        return dim.data;
    }

    void flushBlock() {
        Bytes out;
        for (const auto& [r, cells] : m_block) {
            int first = -1, last = -1;
            for (int c = 0; c < int(cells.size()); ++c)
                if (!cells[c].isEmpty()) {
                    if (first < 0) first = c;
                    last = c;
                }
            Bytes row;
            row.u16(quint16(r));
            row.u16(quint16(first));
            row.u16(quint16(last + 1));
            row.u16(0x00FF);  // default height
            row.u16(0);
            row.u16(0);
            row.u32(0x000F0100);  // default format
            record(out, rROW, row.data);
        }
        for (const auto& [r, cells] : m_block) {
            for (int c = 0; c < int(cells.size()); ++c) {
                const Cell& cell = cells[c];
                if (cell.isEmpty()) continue;
                Bytes b;
                b.u16(quint16(r));
                b.u16(quint16(c));
                b.u16(cell.bold ? kXfBold : kXfNormal);
                switch (cell.type) {
                    case Cell::Type::Text:
                        if (cell.text.size() > kMaxTextLength) {
                            ++*m_cut;
                            b.u32(m_sst.add(cell.text.left(kMaxTextLength)));
                        } else {
                            b.u32(m_sst.add(cell.text));
                        }
                        record(out, rLABELSST, b.data);
                        break;
                    case Cell::Type::Date:
                        b.data.chop(2);
                        b.u16(xfOfDate(cell.dateKind));
                        b.f64(cell.number);
                        record(out, rNUMBER, b.data);
                        break;
                    case Cell::Type::Number:
                        b.f64(cell.number);
                        record(out, rNUMBER, b.data);
                        break;
                    case Cell::Type::Boolean:
                        b.u8(cell.boolean ? 1 : 0);
                        b.u8(0);  // a Boolean, not an error
                        record(out, rBOOLERR, b.data);
                        break;
                    case Cell::Type::Empty:
                        break;
                }
            }
        }
        m_block.clear();
        put(out);
    }

    void put(const Bytes& b) {
        if (m_out.write(b.data) != b.data.size()) m_ok = false;
    }

    QIODevice& m_out;
    StringTable& m_sst;
    bool m_selected;
    int* m_cut;
    bool m_ok = true;
    qint64 m_start = 0, m_dimensionsAt = 0;
    int m_rowCount = 0, m_firstCol = kMaxColumns, m_lastCol = -1;
    int m_blockStart = 0;
    std::vector<std::pair<int, std::vector<Cell>>> m_block;
};

bool validSheetName(const QString& name) {
    if (name.isEmpty() || name.size() > kMaxSheetNameLength) return false;
    for (const QChar c : name)
        if (QStringLiteral("[]:*?/\\").contains(c)) return false;
    return true;
}

}  // namespace

double serialOf(const QDateTime& moment) {
    const QDate day = moment.date();
    if (!moment.isValid() || day.year() < 1900) return std::numeric_limits<double>::quiet_NaN();
    // 1900 has a 29 February in the spreadsheet programs' count: days before March one fewer.
    const QDate epoch = day < QDate(1900, 3, 1) ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
    return double(epoch.daysTo(day)) + moment.time().msecsSinceStartOfDay() / 86400000.0;
}

// ---- SheetWriter ----

Cell& SheetWriter::at(int row, int column) {
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns)
        throw std::out_of_range("xls: cell out of the sheet's limits");
    if (row >= int(m_rows.size())) m_rows.resize(row + 1);
    auto& r = m_rows[row];
    if (column >= int(r.size())) r.resize(column + 1);
    return r[column];
}

const Cell& SheetWriter::cell(int row, int column) const {
    static const Cell empty;
    if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= int(m_rows[row].size()))
        return empty;
    return m_rows[row][column];
}

void SheetWriter::setText(int row, int column, const QString& text, bool bold) {
    if (text.size() > kMaxTextLength) ++m_cut;
    at(row, column) = Cell::ofText(text.left(kMaxTextLength), bold);
}

void SheetWriter::setDate(int row, int column, const QDateTime& moment, DateKind kind) {
    at(row, column) = Cell::ofDate(moment, kind);
}

void SheetWriter::setNumber(int row, int column, double value) {
    at(row, column) = Cell::ofNumber(value);
}

void SheetWriter::setBoolean(int row, int column, bool value) {
    at(row, column) = Cell::ofBoolean(value);
}

void SheetWriter::clear(int row, int column) {
    if (row >= 0 && row < int(m_rows.size()) && column >= 0 && column < int(m_rows[row].size()))
        m_rows[row][column] = Cell();
}

void SheetWriter::appendRow(const std::vector<Cell>& cells) {
    const int row = rowCount();
    if (row >= kMaxRows) throw std::out_of_range("xls: too many rows");
    if (int(cells.size()) > kMaxColumns) throw std::out_of_range("xls: too many columns");
    m_rows.push_back(cells);
    for (Cell& c : m_rows.back())
        if (c.type == Cell::Type::Text && c.text.size() > kMaxTextLength) {
            ++m_cut;
            c.text.truncate(kMaxTextLength);
        }
}

// ---- WorkbookWriter ----

SheetWriter& WorkbookWriter::addSheet(const QString& name) {
    if (!validSheetName(name)) throw std::invalid_argument("xls: invalid sheet name");
    for (const SheetWriter& s : m_sheets)
        if (s.name().compare(name, Qt::CaseInsensitive) == 0)
            throw std::invalid_argument("xls: repeated sheet name");
    m_sheets.emplace_back(name);
    return m_sheets.back();
}

bool WorkbookWriter::save(const QString& path, QString* error, int* cut) const {
    RowWriter out(QFileInfo(path).absolutePath());
    int cutBefore = 0;
    for (const SheetWriter& s : m_sheets) {
        out.addSheet(s.name());
        for (int r = 0; r < s.rowCount(); ++r) out.writeRow(r, s.rows()[r]);
        cutBefore += s.cutTexts();
    }
    const bool ok = out.save(path, error);
    if (cut) *cut = cutBefore + out.cutTexts();
    return ok;
}

// ---- RowWriter ----

struct RowWriter::Impl {
    // Named files (a file without a name would leave nothing to tell in use), removed last.
    struct WorkingFile : QTemporaryFile {
        ~WorkingFile() override { remove(); }
    };
    WorkingFile strings, sheets;
    std::optional<StringTable> sst;
    std::optional<SheetRecords> sheet;
    struct Placed {
        QString name;
        qint64 start = 0, size = 0;
    };
    std::vector<Placed> placed;
    QString error;
    bool saved = false;
    int cut = 0;

    bool fail(const QString& why) {
        if (error.isEmpty()) error = why;
        return false;
    }
    bool endSheet() {
        if (!sheet) return error.isEmpty();
        if (!sheet->finish(&placed.back().start, &placed.back().size)) fail(sheets.errorString());
        sheet.reset();
        return error.isEmpty();
    }
    // BOF to BOUNDSHEET: its size does not depend on the positions it holds.
    QByteArray globalsHead(const std::vector<quint32>& positions) const {
        Bytes g;
        record(g, rBOF, bofBody(0x0005));
        {
            Bytes b;
            b.u16(0x04B0);  // UTF-16
            record(g, rCODEPAGE, b.data);
        }
        {
            Bytes b;
            b.u16(0);
            b.u16(0);
            b.u16(0x3A5C);
            b.u16(0x2310);
            b.u16(0x0038);
            b.u16(0);
            b.u16(0);
            b.u16(1);
            b.u16(0x0258);
            record(g, rWINDOW1, b.data);
        }
        {
            Bytes b;
            b.u16(0);  // dates count from 1900
            record(g, rDATEMODE, b.data);
        }
        // Fonts 0 to 3 and 5 (index 4 does not exist in the format); 5 is the bold one.
        for (int i = 0; i < 4; ++i) record(g, rFONT, fontBody(false));
        record(g, rFONT, fontBody(true));
        static const char* const dateFormats[] = {"dd/mm/yyyy", "hh:mm", "dd/mm/yyyy hh:mm:ss"};
        for (quint16 i = 0; i < 3; ++i) {
            Bytes b;
            b.u16(quint16(164 + i));
            const QByteArray code(dateFormats[i]);
            b.u16(quint16(code.size()));
            b.u8(0);
            b.raw(code);
            record(g, rFORMAT, b.data);
        }
        // Fifteen style formats, the default cell format (15), the bold one (16) and the dates'
        // (17 to 19).
        record(g, rXF, xfBody(0, true, 0x00));
        static const quint16 styleFonts[14] = {1, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        for (quint16 f : styleFonts) record(g, rXF, xfBody(f, true, 0xF4));
        record(g, rXF, xfBody(0, false, 0x00));
        record(g, rXF, xfBody(5, false, 0x08));
        for (quint16 i = 0; i < 3; ++i) record(g, rXF, xfBody(0, false, 0x04, quint16(164 + i)));
        {
            Bytes b;
            b.u16(0x8000);  // built-in style of format 0
            b.u8(0);        // "Normal"
            b.u8(0xFF);
            record(g, rSTYLE, b.data);
        }
        for (std::size_t i = 0; i < placed.size(); ++i) {
            Bytes b;
            b.u32(i < positions.size() ? positions[i] : 0);
            b.u8(0);  // visible
            b.u8(0);  // worksheet
            b.raw(shortString(placed[i].name));
            record(g, rBOUNDSHEET, b.data);
        }
        return g.data;
    }
};

RowWriter::RowWriter(const QString& tempFolder) : d(std::make_unique<Impl>()) {
    // Working files of the program's own names, marked in use while they live: what a killed
    // write leaves is told from them and removed (qv::sys::ScratchFile::removeStale).
    d->strings.setFileTemplate(
        qv::sys::ScratchFile::nameTemplate(tempFolder, QStringLiteral("xlsstr")));
    d->sheets.setFileTemplate(
        qv::sys::ScratchFile::nameTemplate(tempFolder, QStringLiteral("xlsrows")));
    if (!d->strings.open()) {
        d->fail(d->strings.errorString());
        return;
    }
    if (!d->sheets.open()) {
        d->fail(d->sheets.errorString());
        return;
    }
    for (QTemporaryFile* f : {&d->strings, &d->sheets})
        // Asking for the name gives a file made without one its name.
        if (f->fileName().isEmpty() || !qv::sys::ScratchFile::markInUse(f->handle()))
            qWarning("The working file %s cannot be marked in use", qPrintable(f->fileName()));
    d->sst.emplace(d->strings);
}

RowWriter::~RowWriter() = default;

QString RowWriter::error() const {
    return d->error;
}

int RowWriter::cutTexts() const {
    return d->cut;
}

int RowWriter::rowCount() const {
    return d->sheet ? d->sheet->rowCount() : 0;
}

void RowWriter::addSheet(const QString& name) {
    if (!validSheetName(name)) throw std::invalid_argument("xls: invalid sheet name");
    for (const Impl::Placed& s : d->placed)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            throw std::invalid_argument("xls: repeated sheet name");
    d->endSheet();
    d->placed.push_back({name});
    if (d->sst) d->sheet.emplace(d->sheets, *d->sst, d->placed.size() == 1, &d->cut);
}

bool RowWriter::writeRow(int row, const std::vector<Cell>& cells) {
    if (d->placed.empty() || d->saved) throw std::logic_error("xls: no sheet to write into");
    if (row < rowCount() || row >= kMaxRows) throw std::out_of_range("xls: row out of order");
    if (int(cells.size()) > kMaxColumns) throw std::out_of_range("xls: too many columns");
    if (!d->error.isEmpty()) return false;
    d->sheet->row(row, cells);
    return d->sheet->ok() || d->fail(d->sheets.errorString());
}

bool RowWriter::save(const QString& path, QString* error) {
    auto fail = [&](const QString& why) {
        d->fail(why);
        if (error) *error = d->error;
        return false;
    };
    if (qv::db::isDatabaseFile(path))
        return fail(QStringLiteral("%1 is a database file or one of its companions").arg(path));
    if (d->saved) return fail(QStringLiteral("the workbook was saved already"));
    d->saved = true;
    // The working files go once the workbook is written, or not.
    struct Spent {
        Impl& d;
        ~Spent() {
            d.strings.remove();
            d.sheets.remove();
        }
    } spent{*d};
    if (d->placed.empty()) return fail(QStringLiteral("a workbook needs at least one sheet"));
    if (!d->endSheet()) return fail(d->error);
    const qint64 sstSize = d->sst->finish();
    if (sstSize < 0) return fail(d->strings.errorString());
    if (!d->strings.flush() || !d->sheets.flush()) return fail(QStringLiteral("cannot write"));

    // The stream is the globals (their head, the string table, EOF), then the sheets.
    const quint32 headSize = quint32(d->globalsHead({}).size());
    const QByteArray ext = d->sst->extSst(headSize);
    Bytes eof;
    record(eof, rEOF, {});
    const quint64 globalsSize = headSize + quint64(sstSize) + quint64(ext.size()) + 4;
    std::vector<quint32> positions;
    for (const Impl::Placed& s : d->placed) {
        if (globalsSize + quint64(s.start) > 0xFFFFFFFFu)
            return fail(QStringLiteral("the workbook is too large"));
        positions.push_back(quint32(globalsSize + quint64(s.start)));
    }
    const QByteArray head = d->globalsHead(positions);

    const detail::GsfLibrary* gsf = detail::gsfLibrary();
    if (!gsf) return fail(QStringLiteral("cannot write the compound document"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    // The compound document goes straight into the save file through a handle of its own.
    const int fd = ::dup(file.handle());
    FILE* fp = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!fp) {
        if (fd >= 0) ::close(fd);
        return fail(QStringLiteral("cannot write the compound document"));
    }
    GsfOutput* sink = gsf->output_stdio_new_FILE(QFile::encodeName(path).constData(), fp, FALSE);
    if (!sink) {
        ::fclose(fp);
        return fail(QStringLiteral("cannot write the compound document"));
    }
    GsfOutfile* ole = gsf->outfile_msole_new(sink);
    bool ok = ole != nullptr;
    if (ok) {
        GsfOutput* child = gsf->outfile_new_child(ole, "Workbook", FALSE);
        ok = child != nullptr;
        if (ok) {
            auto put = [&](const QByteArray& b) {
                return gsf->output_write(child, gsf_off_t(b.size()),
                                         reinterpret_cast<const guint8*>(b.constData())) != FALSE;
            };
            ok = put(head) && copyInto(d->strings, child) && put(ext) && put(eof.data) &&
                 copyInto(d->sheets, child);
            ok = (gsf->output_close(child) != FALSE) && ok;
            gsf->object_unref(child);
        }
        ok = (gsf->output_close(reinterpret_cast<GsfOutput*>(ole)) != FALSE) && ok;
        gsf->object_unref(ole);
    }
    if (!gsf->output_is_closed(sink))  // closing the document closes its sink
        ok = (gsf->output_close(sink) != FALSE) && ok;
    gsf->object_unref(sink);  // closes the handle
    if (!ok) return fail(QStringLiteral("cannot write the compound document"));
    if (!file.commit()) return fail(file.errorString());
    return true;
}

}  // namespace qv::xls
