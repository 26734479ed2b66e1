/*
 * Writes a table of typed columns to a file in one of several formats. create picks a writer by
 * Format, or a RefusedWriter when the path is a database file; the caller then passes each row to
 * row() and ends with finish(). A writer keeps its first error through fail, and after that row
 * and finish return false. The text formats stream through a QSaveFile, so the target appears only
 * on commit; xls goes through xls::RowWriter, xlsx streams its sheet into a temporary file that is
 * zipped with fixed package parts at the end, and PDF holds all rows in memory to lay out pages in
 * finish. cellText turns values into display text through Patterns, and neutralised and
 * unneutralised add and remove the apostrophe that keeps text from being read as a formula.
 */
#include "platform/export/TableWriter.h"
#include "platform/db/DatabaseFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QXmlStreamWriter>
#include <vector>

#include "platform/archive/Zip.h"
#include "platform/xls/Xls.h"

namespace qv::exporting {

namespace {

// Exports can be read and written by their owner only.
constexpr QFile::Permissions kPrivate = QFile::ReadOwner | QFile::WriteOwner;

// Characters XML 1.0 cannot hold become blanks.
QString xmlSafe(QString s) {
    // Control characters other than tab, line feed and carriage return, and the two noncharacters,
    // are replaced in place, so the string length is unchanged.
    for (QChar& c : s)
        if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
            c != QLatin1Char('\r'))
            c = QLatin1Char(' ');
        else if (c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
            c = QLatin1Char(' ');
    return s;
}

// Used where a tab or line break would split a cell: the tab-separated text format, SYLK records
// and PDF rows.
QString oneLine(QString s) {
    for (QChar& c : s)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return s;
}

bool isNumeric(Kind k) {
    return k == Kind::Integer || k == Kind::Float || k == Kind::Currency;
}

bool isDateKind(Kind k) {
    return k == Kind::Date || k == Kind::Time || k == Kind::DateTime;
}

// Text whose first character, after any apostrophes, is one of these is treated as a formula
// start, and neutralised prefixes an apostrophe to it.
bool startsFormula(QChar c) {
    switch (c.unicode()) {
        case u'=':
        case u'+':
        case u'-':
        case u'@':
        case u'\t':
        case u'\r':
        case 0xFF1D:  // full-width = + - @
        case 0xFF0B:
        case 0xFF0D:
        case 0xFF20:
            return true;
        default:
            return false;
    }
}

// Digits with separators after one sign: a number however a spreadsheet reads it.
bool plainNumber(const QString& t) {
    // Examples: "-12,5" and "+3.0" qualify; "-" is too short, "12" has no sign and "-1e5" holds a
    // letter.
    if (t.size() < 2 || (t[0] != QLatin1Char('-') && t[0] != QLatin1Char('+')) || !t[1].isDigit())
        return false;
    for (int i = 2; i < t.size(); ++i)
        if (!t[i].isDigit() && t[i] != QLatin1Char('.') && t[i] != QLatin1Char(',')) return false;
    return true;
}

// Where the text starts after its leading apostrophes.
int afterApostrophes(const QString& t) {
    // Example: "''=x" gives 2; a text made only of apostrophes gives its own length.
    int i = 0;
    while (i < t.size() && t[i] == QLatin1Char('\'')) ++i;
    return i;
}

// The longest text a spreadsheet cell holds.
constexpr int kMaxCellText = xls::kMaxTextLength;

// Text formats streamed into a save file.
class StreamWriter : public TableWriter {
public:
    // When the file cannot be opened, the error is kept and no header is written, so row and
    // finish refuse. Otherwise permissions are narrowed before the header goes out.
    StreamWriter(Format f, const QString& path, const QList<Column>& columns, const Patterns& p)
        : m_format(f), m_file(path), m_columns(columns), m_p(p) {
        if (!m_file.open(QIODevice::WriteOnly)) {
            fail(m_file.errorString());
            return;
        }
        m_file.setPermissions(kPrivate);
        begin();
    }
    bool row(const QVariantList& values) override {
        if (!m_error.isEmpty()) return false;
        QStringList texts;
        // A row shorter than the columns gets empty texts for the missing cells, since value() on
        // a missing index gives an invalid QVariant; extra values are ignored.
        for (int i = 0; i < m_columns.size(); ++i)
            texts << cellText(values.value(i), m_columns[i].kind, m_p);
        // Counted before writing, so the first data row is SYLK row 1, or row 2 under a header.
        ++m_rows;
        switch (m_format) {
            case Format::Html: {
                QString line = QStringLiteral("<tr>");
                for (const QString& t : texts)
                    line += QStringLiteral("<td>") + t.toHtmlEscaped() + QStringLiteral("</td>");
                put(line + QStringLiteral("</tr>\n"));
                break;
            }
            case Format::Sylk: {
                QByteArray out;
                const int y = m_rows + (m_p.header ? 1 : 0);
                for (int i = 0; i < texts.size(); ++i) {
                    // SYLK is sparse, so empty cells get no record.
                    if (texts[i].isEmpty()) continue;
                    // Numeric columns pass their raw value so the cell holds a number rather than
                    // formatted text.
                    out += sylkCell(y, i + 1, texts[i],
                                    isNumeric(m_columns[i].kind) ? values.value(i) : QVariant());
                }
                putBytes(out);
                break;
            }
            case Format::Text: {
                QStringList cells;
                // Line breaks inside a cell become spaces so each row stays one line, and
                // formula-looking text gets its apostrophe.
                for (const QString& t : texts) cells << neutralised(oneLine(t));
                put(cells.join(QLatin1Char('\t')) + QLatin1Char('\n'));
                break;
            }
            case Format::Csv: {
                QStringList cells;
                // Neutralised before quoting, so the apostrophe ends up inside the quotes.
                for (const QString& t : texts) cells << csv(neutralised(t));
                put(cells.join(m_p.csvSeparator) + QStringLiteral("\r\n"));
                break;
            }
            case Format::Xml: {
                QString line = QStringLiteral("  <row>\n");
                for (int i = 0; i < texts.size(); ++i)
                    line += QStringLiteral("    <field name=\"") + attr(m_columns[i].label) +
                            QStringLiteral("\">") + xmlSafe(texts[i]).toHtmlEscaped() +
                            QStringLiteral("</field>\n");
                put(line + QStringLiteral("  </row>\n"));
                break;
            }
            default:
                break;
        }
        return m_error.isEmpty();
    }
    bool finish() override {
        // After an error the temporary save file is discarded, and an existing target is left as
        // it was.
        if (!m_error.isEmpty()) {
            m_file.cancelWriting();
            return false;
        }
        switch (m_format) {
            case Format::Html:
                put(QStringLiteral("</table>\n</body>\n</html>\n"));
                break;
            case Format::Sylk:
                putBytes("E\r\n");
                break;
            case Format::Xml:
                put(QStringLiteral("</table>\n"));
                break;
            default:
                break;
        }
        // Only commit replaces the target. A failed closing write or commit also discards the
        // temporary file, and the kept error takes precedence over commit's own message.
        if (!m_error.isEmpty() || !m_file.commit()) {
            m_file.cancelWriting();
            return fail(m_error.isEmpty() ? m_file.errorString() : m_error);
        }
        return true;
    }

private:
    static QString attr(const QString& s) { return xmlSafe(s).toHtmlEscaped(); }
    // Example with separator ';': a"b becomes "a""b" and a;b becomes "a;b", while plain text is
    // returned as it is.
    QString csv(const QString& t) const {
        if (t.contains(m_p.csvSeparator) || t.contains(QLatin1Char('"')) ||
            t.contains(QLatin1Char('\n')) || t.contains(QLatin1Char('\r'))) {
            QString q = t;
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            return QLatin1Char('"') + q + QLatin1Char('"');
        }
        return t;
    }
    QByteArray sylkCell(int y, int x, const QString& text, const QVariant& number) const {
        // Example: the number 42 in row 2, column 3 gives C;Y2;X3;K42 followed by CRLF.
        QByteArray out = "C;Y" + QByteArray::number(y) + ";X" + QByteArray::number(x) + ";K";
        bool ok = false;
        // A value that does not convert to a number falls through to a quoted text cell.
        const double v = number.isValid() ? number.toDouble(&ok) : 0;
        if (ok) return out + QByteArray::number(v, 'g', 15) + "\r\n";
        QString t = oneLine(text);
        // Semicolons are doubled because they separate a record's fields; double quotes become
        // apostrophes because the text is enclosed in double quotes.
        t.replace(QLatin1Char(';'), QStringLiteral(";;"));
        t.replace(QLatin1Char('"'), QLatin1Char('\''));
        return out + '"' + toWindows1252(t) + "\"\r\n";
    }
    void begin() {
        QStringList titles;
        for (const Column& c : m_columns) titles << c.label;
        switch (m_format) {
            case Format::Html: {
                QString head = QStringLiteral(
                                   "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                                   "<title>") +
                               m_p.title.toHtmlEscaped() +
                               QStringLiteral("</title>\n</head>\n<body>\n<table border=\"1\">\n");
                if (m_p.header) {
                    head += QStringLiteral("<tr>");
                    for (const QString& t : titles)
                        head +=
                            QStringLiteral("<th>") + t.toHtmlEscaped() + QStringLiteral("</th>");
                    head += QStringLiteral("</tr>\n");
                }
                put(head);
                break;
            }
            case Format::Sylk: {
                // The ID record opens the file, and header labels fill row 1.
                QByteArray out = "ID;P\r\n";
                if (m_p.header)
                    for (int i = 0; i < titles.size(); ++i)
                        out += sylkCell(1, i + 1, titles[i], {});
                putBytes(out);
                break;
            }
            case Format::Text:
                if (m_p.header) {
                    QStringList cells;
                    for (const QString& t : titles) cells << neutralised(oneLine(t));
                    put(cells.join(QLatin1Char('\t')) + QLatin1Char('\n'));
                }
                break;
            case Format::Csv:
                if (m_p.header) {
                    QStringList cells;
                    for (const QString& t : titles) cells << csv(neutralised(t));
                    put(cells.join(m_p.csvSeparator) + QStringLiteral("\r\n"));
                }
                break;
            case Format::Xml:
                put(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<table>\n"));
                break;
            default:
                break;
        }
    }
    void put(const QString& s) { putBytes(s.toUtf8()); }
    // Once an error is kept, later writes are skipped, so only the first failure is reported; a
    // short write counts as a failure.
    void putBytes(const QByteArray& b) {
        if (m_error.isEmpty() && m_file.write(b) != b.size()) fail(m_file.errorString());
    }
    Format m_format;
    QSaveFile m_file;
    QList<Column> m_columns;
    Patterns m_p;
    int m_rows = 0;
};

// The stored texts of dates, times and moments are ISO ("yyyy-MM-dd HH:mm:ss[.zzz]").
QDate dateOf(const QVariant& v) {
    // Values that are not text use QVariant's own conversion. Text is cut to its first ten
    // characters, the yyyy-MM-dd part, so a moment's text also yields its date.
    if (v.typeId() != QMetaType::QString) return v.toDate();
    return QDate::fromString(v.toString().trimmed().left(10), Qt::ISODate);
}
QTime timeOf(const QVariant& v) {
    if (v.typeId() != QMetaType::QString) return v.toTime();
    // The whole trimmed text must be a time, with or without milliseconds.
    return QTime::fromString(v.toString().trimmed(), Qt::ISODateWithMs);
}
QDateTime momentOf(const QVariant& v) {
    if (v.typeId() != QMetaType::QString) return v.toDateTime();
    QString t = v.toString().trimmed();
    // The stored space between date and time is swapped for the T the ISO parser reads, and a
    // date-only text gets midnight appended.
    if (t.size() > 10 && t[10] == QLatin1Char(' ')) t[10] = QLatin1Char('T');
    if (t.size() == 10) t += QStringLiteral("T00:00:00");
    return QDateTime::fromString(t, Qt::ISODateWithMs);
}

// A date, time or moment of a value as a spreadsheet's date cell; empty when it is none.
xls::Cell dateCell(const QVariant& v, Kind k) {
    // An unparseable value gives an empty cell, which callers take as the signal to write text
    // instead.
    switch (k) {
        case Kind::Date: {
            const QDate d = dateOf(v);
            return d.isValid() ? xls::Cell::ofDate(QDateTime(d, QTime(0, 0)), xls::DateKind::Date)
                               : xls::Cell();
        }
        case Kind::Time: {
            const QTime t = timeOf(v);
            if (!t.isValid()) return {};
            // A time alone is set on a fixed day, so only its time of day reaches the cell.
            return xls::Cell::ofDate(QDateTime(QDate(1899, 12, 30), t), xls::DateKind::Time);
        }
        case Kind::DateTime: {
            const QDateTime dt = momentOf(v);
            return dt.isValid() ? xls::Cell::ofDate(dt, xls::DateKind::DateTime) : xls::Cell();
        }
        default:
            return {};
    }
}

xls::Cell spreadsheetCell(const QVariant& v, Kind k, const Patterns& p) {
    // Null and invalid values leave the cell empty. Each typed branch falls through to text when
    // the value does not fit: a numeric column holding "n/a" is written as the text cellText
    // gives.
    if (v.isNull() || !v.isValid()) return {};
    if (isNumeric(k)) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (ok) return xls::Cell::ofNumber(d);
    }
    if (k == Kind::Boolean) return xls::Cell::ofBoolean(v.toBool());
    if (isDateKind(k)) {
        xls::Cell c = dateCell(v, k);
        if (!c.isEmpty()) return c;
    }
    return xls::Cell::ofText(cellText(v, k, p));
}

// The sheet is streamed row by row through temporary files beside the target.
class XlsTableWriter : public TableWriter {
public:
    XlsTableWriter(const QString& path, const QList<Column>& columns, const Patterns& p)
        : m_path(path), m_columns(columns), m_p(p), m_book(QFileInfo(path).absolutePath()) {
        // The sheet name is shortened to the format's limit; having too many columns is kept as an
        // error before any header row is appended.
        m_book.addSheet(p.sheetName.left(xls::kMaxSheetNameLength));
        if (columns.size() > xls::kMaxColumns) {
            fail(QStringLiteral("more than %1 columns").arg(xls::kMaxColumns));
            return;
        }
        if (p.header) {
            std::vector<xls::Cell> titles;
            for (const Column& c : columns) titles.push_back(xls::Cell::ofText(c.label, true));
            if (!m_book.appendRow(titles)) fail(m_book.error());
        }
    }
    bool row(const QVariantList& values) override {
        if (!m_error.isEmpty()) return false;
        // The limit is checked before appending, so a full sheet fails with this message rather
        // than an error from the book.
        if (m_book.rowCount() >= xls::kMaxRows)
            return fail(QStringLiteral("a sheet holds at most %1 rows").arg(xls::kMaxRows));
        std::vector<xls::Cell> cells;
        cells.reserve(size_t(m_columns.size()));
        for (int i = 0; i < m_columns.size(); ++i)
            cells.push_back(spreadsheetCell(values.value(i), m_columns[i].kind, m_p));
        // When the book refuses the row, fail keeps the book's error and its result becomes row's
        // result.
        return m_book.appendRow(cells) || fail(m_book.error());
    }
    bool finish() override {
        if (!m_error.isEmpty()) return false;
        QString why;
        if (!m_book.save(m_path, &why)) return fail(why);
        // Permissions are narrowed once the saved file exists.
        QFile::setPermissions(m_path, kPrivate);
        // m_cut takes what the book reports through cutTexts, the figure the xlsx writer counts
        // per shortened cell.
        m_cut = m_book.cutTexts();
        return true;
    }

private:
    QString m_path;
    QList<Column> m_columns;
    Patterns m_p;
    xls::RowWriter m_book;
};

QString columnName(int i) {
    QString s;
    // The index is made 1-based and converted to base 26 without a zero digit: 0 gives A, 25 gives
    // Z, 26 gives AA and 701 gives ZZ.
    for (++i; i > 0; i = (i - 1) / 26) s.prepend(QChar(QLatin1Char('A').unicode() + (i - 1) % 26));
    return s;
}

// Office Open XML: the sheet is streamed into a temporary file, then zipped with its parts.
class XlsxTableWriter : public TableWriter {
public:
    // The temporary sheet file is created in the target's directory.
    XlsxTableWriter(const QString& path, const QList<Column>& columns, const Patterns& p)
        : m_path(path),
          m_columns(columns),
          m_p(p),
          m_sheet(QFileInfo(path).absolutePath() + QStringLiteral("/.sheetXXXXXX.xml")) {
        if (!m_sheet.open()) {
            fail(m_sheet.errorString());
            return;
        }
        put("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet "
            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>");
        // Header labels go through writeRow with titles set, which makes them row 1.
        if (p.header) {
            QVariantList titles;
            for (const Column& c : columns) titles << c.label;
            writeRow(titles, true);
        }
    }
    bool row(const QVariantList& values) override {
        if (!m_error.isEmpty()) return false;
        // m_row includes the header row, so with a header at most 1048575 data rows fit.
        if (m_row >= 1048576) return fail(QStringLiteral("a sheet holds at most 1048576 rows"));
        writeRow(values, false);
        return m_error.isEmpty();
    }
    bool finish() override {
        if (!m_error.isEmpty()) return false;
        put("</sheetData></worksheet>");
        // Flushed so that the file on disk holds the whole sheet before the zip reads it.
        if (!m_sheet.flush()) return fail(m_sheet.errorString());
        const QByteArray types =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
            "Extension=\"rels\" "
            "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default "
            "Extension=\"xml\" ContentType=\"application/xml\"/><Override "
            "PartName=\"/xl/workbook.xml\" "
            "ContentType=\"application/"
            "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/><Override "
            "PartName=\"/xl/worksheets/sheet1.xml\" "
            "ContentType=\"application/"
            "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/><Override "
            "PartName=\"/xl/styles.xml\" "
            "ContentType=\"application/"
            "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/></Types>";
        const QByteArray rels =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
            "Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
        // The sheet name is cut to 31 characters and escaped for the attribute.
        const QByteArray book =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook "
            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
            "<sheets><sheet name=\"" +
            xmlSafe(m_p.sheetName.left(31)).toHtmlEscaped().toUtf8() +
            "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
        const QByteArray bookRels =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
            "Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "styles\" Target=\"styles.xml\"/></Relationships>";
        // Styles 1 to 3: the date, time and moment formats of the program.
        const QByteArray styles =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<styleSheet "
            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts "
            "count=\"3\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/><numFmt "
            "numFmtId=\"165\" formatCode=\"hh:mm\"/><numFmt numFmtId=\"166\" "
            "formatCode=\"dd/mm/yyyy hh:mm:ss\"/></numFmts><fonts count=\"1\"><font><sz "
            "val=\"10\"/><name val=\"Arial\"/></font></fonts><fills count=\"2\"><fill><patternFill "
            "patternType=\"none\"/></fill><fill><patternFill "
            "patternType=\"gray125\"/></fill></fills><borders "
            "count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
            "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
            "borderId=\"0\"/></cellStyleXfs><cellXfs count=\"4\"><xf numFmtId=\"0\" "
            "fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/><xf numFmtId=\"164\" "
            "fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/><xf "
            "numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
            "applyNumberFormat=\"1\"/><xf numFmtId=\"166\" fontId=\"0\" fillId=\"0\" "
            "borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs><cellStyles "
            "count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
            "builtinId=\"0\"/></cellStyles></styleSheet>";
        // The chain stops at the first part that fails, so commit is reached only when every part
        // was added.
        archive::ZipWriter zip(m_path);
        zip.setPermissions(kPrivate);
        const bool ok =
            zip.addData(QStringLiteral("[Content_Types].xml"), types) &&
            zip.addData(QStringLiteral("_rels/.rels"), rels) &&
            zip.addData(QStringLiteral("xl/workbook.xml"), book) &&
            zip.addData(QStringLiteral("xl/_rels/workbook.xml.rels"), bookRels) &&
            zip.addData(QStringLiteral("xl/styles.xml"), styles) &&
            zip.addFile(QStringLiteral("xl/worksheets/sheet1.xml"), m_sheet.fileName()) &&
            zip.commit();
        if (!ok) return fail(zip.errorString());
        return true;
    }

private:
    void put(const QByteArray& b) {
        if (m_error.isEmpty() && m_sheet.write(b) != b.size()) fail(m_sheet.errorString());
    }
    void writeRow(const QVariantList& values, bool titles) {
        // Row numbers are 1-based and shared by header and data rows.
        ++m_row;
        QByteArray out = "<row r=\"" + QByteArray::number(m_row) + "\">";
        for (int i = 0; i < m_columns.size(); ++i) {
            const QVariant v = values.value(i);
            // A null value gets no cell element at all, which leaves that cell empty.
            if (v.isNull() || !v.isValid()) continue;
            const QByteArray ref = columnName(i).toLatin1() + QByteArray::number(m_row);
            // Titles are forced to Text, so a label is never converted to a number or date.
            const Kind k = titles ? Kind::Text : m_columns[i].kind;
            bool ok = false;
            // A value is tried in this order: number, date, boolean, then text.
            const double d = isNumeric(k) ? v.toDouble(&ok) : 0;
            const xls::Cell date = isDateKind(k) ? dateCell(v, k) : xls::Cell();
            if (ok) {
                out += "<c r=\"" + ref + "\"><v>" + QByteArray::number(d, 'g', 15) + "</v></c>";
            } else if (!date.isEmpty()) {
                // The styles are positions 1 to 3 in cellXfs of the styles part, whose position 0
                // is the plain style.
                const char* style = date.dateKind == xls::DateKind::Date   ? "1"
                                    : date.dateKind == xls::DateKind::Time ? "2"
                                                                           : "3";
                out += "<c r=\"" + ref + "\" s=\"" + style + "\"><v>" +
                       QByteArray::number(date.number, 'g', 15) + "</v></c>";
            } else if (k == Kind::Boolean) {
                out += "<c r=\"" + ref + "\" t=\"b\"><v>" + (v.toBool() ? "1" : "0") + "</v></c>";
            } else {
                // Titles are written raw, data as cellText gives it; each cut to kMaxCellText
                // raises m_cut once.
                QString text = titles ? v.toString() : cellText(v, k, m_p);
                if (text.size() > kMaxCellText) {
                    text.truncate(kMaxCellText);
                    ++m_cut;
                }
                // xml:space="preserve" keeps leading and trailing spaces of the text.
                out += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" +
                       xmlSafe(text).toHtmlEscaped().toUtf8() + "</t></is></c>";
            }
        }
        put(out + "</row>");
    }
    QString m_path;
    QList<Column> m_columns;
    Patterns m_p;
    QTemporaryFile m_sheet;
    int m_row = 0;
};

// PDF: the rows are kept as texts and laid out on pages once all are known (the footer names the
// number of pages).
class PdfTableWriter : public TableWriter {
public:
    PdfTableWriter(const QString& path, const QList<Column>& columns, const Patterns& p)
        : m_path(path), m_columns(columns), m_p(p) {}
    // Rows are never refused here. Texts are flattened to one line because each row is drawn on a
    // single line.
    bool row(const QVariantList& values) override {
        QStringList texts;
        for (int i = 0; i < m_columns.size(); ++i)
            texts << oneLine(cellText(values.value(i), m_columns[i].kind, m_p));
        m_rows.push_back(texts);
        return true;
    }
    bool finish() override {
        QSaveFile file(m_path);
        if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
        file.setPermissions(kPrivate);
        {
            // The writer and painter live in this block, so they are finished and destroyed before
            // commit.
            QPdfWriter pdf(&file);
            pdf.setPageSize(QPageSize(QPageSize::A4));
            pdf.setPageOrientation(QPageLayout::Landscape);
            pdf.setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
            // At 96 dots per inch, the pixel sizes below match their usual screen sizes.
            pdf.setResolution(96);
            pdf.setTitle(m_p.title);
            QPainter painter;
            if (!painter.begin(&pdf)) return fail(QStringLiteral("cannot paint the PDF"));
            QFont data(QStringLiteral("Arial"));
            data.setPixelSize(13);
            QFont bold = data;
            bold.setBold(true);
            const QRect page = painter.viewport();
            const QFontMetrics fm(data), fb(bold);
            // Rows are 4 pixels taller than the font.
            const int line = fm.height() + 4;
            // Widths: each column as wide as its widest text, shrunk together to the page.
            std::vector<double> widths(size_t(m_columns.size()), 0);
            for (int i = 0; i < m_columns.size(); ++i)
                widths[size_t(i)] = fb.horizontalAdvance(m_columns[i].label) + 12;
            for (const QStringList& r : m_rows)
                for (int i = 0; i < r.size(); ++i)
                    widths[size_t(i)] =
                        std::max(widths[size_t(i)], double(fm.horizontalAdvance(r[i]) + 12));
            double total = 0;
            for (double w : widths) total += w;
            // Example: a page 1000 wide and columns totalling 1250 give a scale of 0.8; narrower
            // tables are never widened.
            const double scale = total > page.width() ? page.width() / total : 1.0;
            const int top = m_p.title.isEmpty() ? 0 : line;
            const int perPage = std::max(1, (page.height() - top - 2 * line) / line - 1);
            // Rounded up, and at least 1, so an empty table still gets one page with its header:
            // 65 rows at 32 per page give 3 pages.
            const int pages =
                std::max(1, int((m_rows.size() + size_t(perPage) - 1) / size_t(perPage)));
            auto drawRow = [&](int y, const QStringList& texts) {
                double x = 0;
                // Each text is elided to its column width less 4 pixels, measured with the font
                // currently set.
                for (int i = 0; i < texts.size() && i < int(widths.size()); ++i) {
                    const double w = widths[size_t(i)] * scale;
                    painter.drawText(
                        QRectF(x + 2, y, w - 4, line), Qt::AlignVCenter | Qt::AlignLeft,
                        painter.fontMetrics().elidedText(texts[i], Qt::ElideRight, int(w - 4)));
                    x += w;
                }
            };
            QStringList titles;
            for (const Column& c : m_columns) titles << c.label;
            for (int pg = 0; pg < pages; ++pg) {
                // Every page after the first starts with newPage; the first page already exists.
                if (pg > 0) pdf.newPage();
                int y = 0;
                if (!m_p.title.isEmpty()) {
                    painter.setFont(bold);
                    painter.drawText(QRect(0, 0, page.width(), line), Qt::AlignCenter, m_p.title);
                    y = top;
                }
                painter.setFont(bold);
                drawRow(y, titles);
                y += line;
                painter.setFont(data);
                // Each page draws its own slice of rows, and the last page draws only the rest.
                for (int r = pg * perPage;
                     r < std::min<int>(int(m_rows.size()), (pg + 1) * perPage); ++r, y += line)
                    drawRow(y, m_rows[size_t(r)]);
                // Example: "Page &P of &N" on the second of three pages reads "Page 2 of 3".
                QString footer = m_p.pageFooter;
                footer.replace(QStringLiteral("&P"), QString::number(pg + 1));
                footer.replace(QStringLiteral("&N"), QString::number(pages));
                painter.drawText(QRect(0, page.height() - line, page.width(), line),
                                 Qt::AlignCenter, footer);
            }
            painter.end();
        }
        if (!file.commit()) return fail(file.errorString());
        return true;
    }

private:
    QString m_path;
    QList<Column> m_columns;
    Patterns m_p;
    std::vector<QStringList> m_rows;
};

}  // namespace

QString cellText(const QVariant& value, Kind kind, const Patterns& p) {
    // Null and invalid values give empty text.
    if (!value.isValid() || value.isNull()) return {};
    switch (kind) {
        case Kind::Integer:
        case Kind::Float:
        case Kind::Currency: {
            bool ok = false;
            const double d = value.toDouble(&ok);
            // A numeric value that does not convert is written as its own text.
            if (!ok) return value.toString();
            const QString& pattern = kind == Kind::Integer ? p.integer
                                     : kind == Kind::Float ? p.floating
                                                           : p.currency;
            return qv::fmt::formatFloat(pattern, d, p.settings);
        }
        case Kind::Date:
            // The date kinds use QVariant's own conversions before formatting with the pattern.
            return qv::fmt::formatDateTime(p.date, value.toDate(), p.settings);
        case Kind::Time:
            return qv::fmt::formatDateTime(p.time, value.toTime(), p.settings);
        case Kind::DateTime:
            return qv::fmt::formatDateTime(p.dateTime, value.toDateTime(), p.settings);
        case Kind::Boolean:
            return value.toBool() ? p.trueText : p.falseText;
        case Kind::Text:
            break;
    }
    return value.toString();
}

QString neutralised(const QString& text) {
    const int i = afterApostrophes(text);
    // Examples: "=SUM(A1)" becomes "'=SUM(A1)"; "'=x" becomes "''=x", so unneutralised gives the
    // original back; "-5" stays as it is, but "'-5" becomes "''-5" because plainNumber only
    // applies without apostrophes.
    if (i >= text.size() || !startsFormula(text[i]) || (i == 0 && plainNumber(text))) return text;
    return QLatin1Char('\'') + text;
}

QString unneutralised(const QString& text) {
    const int i = afterApostrophes(text);
    // Removes exactly one apostrophe and only where neutralised would have added one: "''-5" gives
    // "'-5", while "'abc" and "=x" stay as they are.
    if (i == 0 || i >= text.size() || !startsFormula(text[i])) return text;
    return text.mid(1);
}

QString extensionOf(Format f) {
    switch (f) {
        case Format::Html:
            return QStringLiteral("html");
        case Format::Sylk:
            return QStringLiteral("slk");
        case Format::Text:
            return QStringLiteral("txt");
        case Format::Xml:
            return QStringLiteral("xml");
        case Format::Csv:
            return QStringLiteral("csv");
        case Format::Xls:
            return QStringLiteral("xls");
        case Format::Xlsx:
            return QStringLiteral("xlsx");
        case Format::Pdf:
            return QStringLiteral("pdf");
    }
    // Any format not listed gives an empty extension.
    return {};
}

// 0 stands for the formats whose writers check no row count.
int TableWriter::rowLimit(Format f) {
    if (f == Format::Xls) return xls::kMaxRows;
    if (f == Format::Xlsx) return 1048576;
    return 0;
}

namespace {

// A target that is a database file: every row and the end refused, nothing written.
class RefusedWriter : public TableWriter {
public:
    // The error is kept at construction, so it is there before any row is passed.
    explicit RefusedWriter(const QString& path) {
        fail(QStringLiteral("%1 is a database file or one of its companions").arg(path));
    }
    bool row(const QVariantList&) override { return false; }
    bool finish() override { return false; }
};

}  // namespace

std::unique_ptr<TableWriter> TableWriter::create(Format f, const QString& path,
                                                 const QList<Column>& columns, const Patterns& p) {
    // The database check comes before the format, so no format can write over a database file.
    if (qv::db::isDatabaseFile(path)) return std::make_unique<RefusedWriter>(path);
    switch (f) {
        case Format::Xls:
            return std::make_unique<XlsTableWriter>(path, columns, p);
        case Format::Xlsx:
            return std::make_unique<XlsxTableWriter>(path, columns, p);
        case Format::Pdf:
            return std::make_unique<PdfTableWriter>(path, columns, p);
        default:
            return std::make_unique<StreamWriter>(f, path, columns, p);
    }
}

QByteArray toWindows1252(const QString& text) {
    static const struct {
        char16_t u;
        char b;
    } high[] = {
        {0x20AC, char(0x80)}, {0x201A, char(0x82)}, {0x0192, char(0x83)}, {0x201E, char(0x84)},
        {0x2026, char(0x85)}, {0x2020, char(0x86)}, {0x2021, char(0x87)}, {0x02C6, char(0x88)},
        {0x2030, char(0x89)}, {0x0160, char(0x8A)}, {0x2039, char(0x8B)}, {0x0152, char(0x8C)},
        {0x017D, char(0x8E)}, {0x2018, char(0x91)}, {0x2019, char(0x92)}, {0x201C, char(0x93)},
        {0x201D, char(0x94)}, {0x2022, char(0x95)}, {0x2013, char(0x96)}, {0x2014, char(0x97)},
        {0x02DC, char(0x98)}, {0x2122, char(0x99)}, {0x0161, char(0x9A)}, {0x203A, char(0x9B)},
        {0x0153, char(0x9C)}, {0x017E, char(0x9E)}, {0x0178, char(0x9F)}};
    QByteArray out;
    // One byte is written per UTF-16 unit, so the text's size is the exact size of the result.
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Below 0x80, and from 0xA0 to 0xFF, the code points equal the byte values, so they are
        // copied.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += char(u);
            continue;
        }
        // Every other character is looked up in high[], and one missing from it is written as '?'.
        char b = '?';
        for (const auto& h : high)
            if (h.u == u) b = h.b;
        out += b;
    }
    return out;
}

}  // namespace qv::exporting
