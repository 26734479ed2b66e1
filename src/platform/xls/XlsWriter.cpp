#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <cstring>
#include <map>
#include <stdexcept>

#include "platform/xls/Xls.h"

namespace qv::xls {
namespace {

constexpr int kMaxRecordData = 8224;  // BIFF8 record body limit

// Record types.
constexpr quint16 rBOF = 0x0809, rEOF = 0x000A, rCODEPAGE = 0x0042, rWINDOW1 = 0x003D,
                  rDATEMODE = 0x0022, rFONT = 0x0031, rXF = 0x00E0, rSTYLE = 0x0293,
                  rBOUNDSHEET = 0x0085, rSST = 0x00FC, rCONTINUE = 0x003C, rEXTSST = 0x00FF,
                  rDIMENSIONS = 0x0200, rROW = 0x0208, rLABELSST = 0x00FD, rNUMBER = 0x0203,
                  rBOOLERR = 0x0205, rWINDOW2 = 0x023E;

constexpr quint16 kXfNormal = 15;  // the default cell format
constexpr quint16 kXfBold = 16;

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

QByteArray xfBody(quint16 font, bool style, quint8 used) {
    Bytes b;
    b.u16(font);
    b.u16(0);                        // "General"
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

// The shared string table: strings in first-use order.
struct StringTable {
    std::vector<QString> strings;
    std::map<QString, quint32> index;
    quint32 total = 0;
    quint32 add(const QString& s) {
        ++total;
        auto it = index.find(s);
        if (it != index.end()) return it->second;
        const quint32 i = quint32(strings.size());
        strings.push_back(s);
        index.emplace(s, i);
        return i;
    }
};

// Writes SST (with CONTINUE records) at the end of out and then EXTSST.
void writeSst(Bytes& out, const StringTable& sst) {
    struct Bucket {
        quint32 streamPos;
        quint16 offsetInRecord;
    };
    std::vector<Bucket> buckets;
    const quint32 count = quint32(sst.strings.size());
    quint16 perBucket = 8;
    while (count / perBucket >= 128) perBucket = quint16(perBucket * 2);

    Bytes body;
    quint16 type = rSST;
    auto flush = [&] {
        out.u16(type);
        out.u16(quint16(body.size()));
        out.raw(body.data);
        body.data.clear();
        type = rCONTINUE;
    };
    body.u32(sst.total);
    body.u32(count);
    for (quint32 i = 0; i < count; ++i) {
        const QString& s = sst.strings[i];
        const bool wide = !fitsLatin1(s);
        const int charSize = wide ? 2 : 1;
        // A string starts where its header and at least one character fit.
        if (kMaxRecordData - body.size() < 3 + charSize) flush();
        if (i % perBucket == 0)
            buckets.push_back({quint32(out.size() + 4 + body.size()), quint16(4 + body.size())});
        body.u16(quint16(s.size()));
        body.u8(wide ? 1 : 0);
        const QByteArray data = chars(s, wide);
        int done = 0;
        while (done < data.size()) {
            int room = kMaxRecordData - body.size();
            room -= room % charSize;
            if (room <= 0) {
                flush();
                body.u8(wide ? 1 : 0);  // a continued string restates its character size
                continue;
            }
            const int n = std::min<int>(room, int(data.size()) - done);
            body.raw(data.mid(done, n));
            done += n;
        }
    }
    flush();

    Bytes ext;
    ext.u16(perBucket);
    for (const Bucket& b : buckets) {
        ext.u32(b.streamPos);
        ext.u16(b.offsetInRecord);
        ext.u16(0);
    }
    record(out, rEXTSST, ext.data);
}

void writeSheet(Bytes& out, const SheetWriter& sheet, bool selected, StringTable& sst) {
    record(out, rBOF, bofBody(0x0010));

    int firstCol = kMaxColumns, lastCol = -1;
    for (const auto& row : sheet.rows())
        for (int c = 0; c < int(row.size()); ++c)
            if (!row[c].isEmpty()) {
                firstCol = std::min(firstCol, c);
                lastCol = std::max(lastCol, c);
            }
    Bytes dim;
    if (lastCol < 0) {
        dim.u32(0);
        dim.u32(0);
        dim.u16(0);
        dim.u16(0);
    } else {
        dim.u32(0);
        dim.u32(quint32(sheet.rowCount()));
        dim.u16(quint16(firstCol));
        dim.u16(quint16(lastCol + 1));
    }
    dim.u16(0);
    record(out, rDIMENSIONS, dim.data);

    // Blocks of 32 rows: the ROW records, then the cells of those rows.
    const auto& rows = sheet.rows();
    for (int block = 0; block < int(rows.size()); block += 32) {
        const int end = std::min<int>(block + 32, int(rows.size()));
        for (int r = block; r < end; ++r) {
            int first = -1, last = -1;
            for (int c = 0; c < int(rows[r].size()); ++c)
                if (!rows[r][c].isEmpty()) {
                    if (first < 0) first = c;
                    last = c;
                }
            if (first < 0) continue;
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
        for (int r = block; r < end; ++r) {
            for (int c = 0; c < int(rows[r].size()); ++c) {
                const Cell& cell = rows[r][c];
                if (cell.isEmpty()) continue;
                Bytes b;
                b.u16(quint16(r));
                b.u16(quint16(c));
                b.u16(cell.bold ? kXfBold : kXfNormal);
                switch (cell.type) {
                    case Cell::Type::Text:
                        b.u32(sst.add(cell.text));
                        record(out, rLABELSST, b.data);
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
    }

    Bytes w2;
    w2.u16(selected ? 0x06B6 : 0x00B6);  // gridlines, headings, zeros; the first sheet is selected
    w2.u16(0);
    w2.u16(0);
    w2.u16(0x40);
    w2.u16(0);
    w2.u16(0);
    w2.u16(0);
    w2.u16(0);
    w2.u16(0);
    record(out, rWINDOW2, w2.data);
    record(out, rEOF, {});
}

bool validSheetName(const QString& name) {
    if (name.isEmpty() || name.size() > kMaxSheetNameLength) return false;
    for (const QChar c : name)
        if (QStringLiteral("[]:*?/\\").contains(c)) return false;
    return true;
}

}  // namespace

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
    at(row, column) = Cell::ofText(text.left(kMaxTextLength), bold);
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
        if (c.type == Cell::Type::Text) c.text.truncate(kMaxTextLength);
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

QByteArray WorkbookWriter::workbookStream() const {
    // The sheets first (they fill the string table), then the globals, which name the sheets'
    // positions; the stream is globals followed by the sheets.
    StringTable sst;
    std::vector<QByteArray> sheetStreams;
    for (std::size_t i = 0; i < m_sheets.size(); ++i) {
        Bytes s;
        writeSheet(s, m_sheets[i], i == 0, sst);
        sheetStreams.push_back(s.data);
    }

    auto globals = [&](const std::vector<quint32>& positions) {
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
        // Fifteen style formats, the default cell format (15) and the bold one (16).
        record(g, rXF, xfBody(0, true, 0x00));
        static const quint16 styleFonts[14] = {1, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        for (quint16 f : styleFonts) record(g, rXF, xfBody(f, true, 0xF4));
        record(g, rXF, xfBody(0, false, 0x00));
        record(g, rXF, xfBody(5, false, 0x08));
        {
            Bytes b;
            b.u16(0x8000);  // built-in style of format 0
            b.u8(0);        // "Normal"
            b.u8(0xFF);
            record(g, rSTYLE, b.data);
        }
        for (std::size_t i = 0; i < m_sheets.size(); ++i) {
            Bytes b;
            b.u32(i < positions.size() ? positions[i] : 0);
            b.u8(0);  // visible
            b.u8(0);  // worksheet
            b.raw(shortString(m_sheets[i].name()));
            record(g, rBOUNDSHEET, b.data);
        }
        writeSst(g, sst);
        record(g, rEOF, {});
        return g.data;
    };

    // The globals' size does not depend on the positions it holds.
    const int globalsSize = int(globals({}).size());
    std::vector<quint32> positions;
    quint32 pos = quint32(globalsSize);
    for (const QByteArray& s : sheetStreams) {
        positions.push_back(pos);
        pos += quint32(s.size());
    }
    QByteArray stream = globals(positions);
    for (const QByteArray& s : sheetStreams) stream += s;
    return stream;
}

QByteArray WorkbookWriter::toBytes(QString* error) const {
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return QByteArray();
    };
    if (m_sheets.empty()) return fail(QStringLiteral("a workbook needs at least one sheet"));
    const QByteArray stream = workbookStream();

    static const bool gsfReady = [] {
        gsf_init();
        return true;
    }();
    Q_UNUSED(gsfReady);
    GsfOutput* sink = gsf_output_memory_new();
    if (!sink) return fail(QStringLiteral("out of memory"));
    GsfOutfile* ole = gsf_outfile_msole_new(sink);
    if (!ole) {
        g_object_unref(sink);
        return fail(QStringLiteral("cannot create the compound document"));
    }
    GsfOutput* child = gsf_outfile_new_child(ole, "Workbook", FALSE);
    bool ok = child != nullptr;
    if (ok) {
        ok = gsf_output_write(child, gsf_off_t(stream.size()),
                              reinterpret_cast<const guint8*>(stream.constData())) != FALSE;
        ok = (gsf_output_close(child) != FALSE) && ok;
        g_object_unref(child);
    }
    ok = (gsf_output_close(GSF_OUTPUT(ole)) != FALSE) && ok;
    g_object_unref(ole);
    QByteArray bytes;
    if (ok) {
        const gsf_off_t size = gsf_output_size(sink);
        const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink));
        if (data && size > 0)
            bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
        else
            ok = false;
    }
    if (!gsf_output_is_closed(sink))  // closing the document closes its sink
        gsf_output_close(sink);
    g_object_unref(sink);
    if (!ok) return fail(QStringLiteral("cannot write the compound document"));
    return bytes;
}

bool WorkbookWriter::save(const QString& path, QString* error) const {
    const QByteArray bytes = toBytes(error);
    if (bytes.isEmpty()) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (error) *error = file.errorString();
        return false;  // the temporary file goes with `file`; the target is untouched
    }
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace qv::xls
