#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "platform/format/Format.h"

// Tables written to files, row by row: HTML, SYLK, tab-separated text, XML, CSV, Excel 97-2003
// (.xls), Office Open XML (.xlsx) and PDF. Every file is written beside its target and renamed
// over it when complete, and is its owner's only (0600). Values become text through the program's
// own formats (never the process locale).
namespace qv::exporting {

enum class Format { Html, Sylk, Text, Xml, Csv, Xls, Xlsx, Pdf };

enum class Kind { Text, Integer, Float, Currency, Date, Time, DateTime, Boolean };

struct Column {
    QString label;  // the caption written as the column's title
    Kind kind = Kind::Text;
};

struct Patterns {
    qv::fmt::FormatSettings settings = qv::fmt::FormatSettings::brazilian();
    QString integer = QStringLiteral("#,###,##0");
    QString floating = QStringLiteral("#,###,##0.00");
    QString currency = QStringLiteral("R$ #,###,##0.00");
    QString date = QStringLiteral("dd/mm/yyyy");
    QString time = QStringLiteral("hh:nn");
    QString dateTime = QStringLiteral("dd/mm/yyyy hh:nn:ss");
    QString trueText = QStringLiteral("true"), falseText = QStringLiteral("false");
    QChar csvSeparator = QLatin1Char(';');
    QString title;                                         // HTML, PDF
    QString sheetName = QStringLiteral("Sheet 1");         // spreadsheets
    QString pageFooter = QStringLiteral("Page &P of &N");  // PDF
    bool header = true;                                    // a first row of titles
};

// The text of a value of that kind.
QString cellText(const QVariant& value, Kind kind, const Patterns& patterns);

// A CSV or text cell that a spreadsheet program would take for a formula (it begins with "=",
// "+", "-", "@", a tab or a carriage return, or their full-width forms, after any apostrophes)
// gets one apostrophe more in front, the spreadsheet programs' sign of a text; a plain signed
// number stays as it is. unneutralised() takes that apostrophe away again.
QString neutralised(const QString& text);
QString unneutralised(const QString& text);

// The extension of a format's files ("html", "slk", "txt", "xml", "csv", "xls", "xlsx", "pdf").
QString extensionOf(Format format);

class TableWriter {
public:
    virtual ~TableWriter() = default;
    // A writer for the file; nothing is in place until finish() succeeds.
    static std::unique_ptr<TableWriter> create(Format format, const QString& path,
                                               const QList<Column>& columns,
                                               const Patterns& patterns = {});
    // One row of values, one per column. False once the writer failed (see error()).
    virtual bool row(const QVariantList& values) = 0;
    // Writes what is left and puts the file in place. False with error() otherwise.
    virtual bool finish() = 0;
    QString error() const { return m_error; }
    // The texts cut to the longest a cell of the format holds (.xls and .xlsx: 32,767
    // characters), once finish() succeeded.
    int cutCells() const { return m_cut; }
    // The rows a sheet of this format holds, titles included (0: no limit).
    static int rowLimit(Format format);

protected:
    bool fail(const QString& why) {
        if (m_error.isEmpty()) m_error = why;
        return false;
    }
    QString m_error;
    int m_cut = 0;
};

// Windows-1252 bytes of a text ('?' for what it cannot hold).
QByteArray toWindows1252(const QString& text);

}  // namespace qv::exporting
