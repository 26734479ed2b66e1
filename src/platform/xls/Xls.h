#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

// Excel 97-2003 workbooks (BIFF8 records inside an OLE2 compound document).
// WorkbookWriter builds a workbook in memory, RowWriter streams one row by row; both save through
// a temporary file and a rename and write the same bytes for the same cells. readWorkbook reads
// any such workbook (ours or another program's) into memory.
namespace qv::xls {

// Limits of the format.
inline constexpr int kMaxRows = 65536;
inline constexpr int kMaxColumns = 256;
inline constexpr int kMaxTextLength = 32767;  // characters in one cell
inline constexpr int kMaxSheetNameLength = 31;

// What a date cell shows: its format ("dd/mm/yyyy", "hh:mm", "dd/mm/yyyy hh:mm:ss").
enum class DateKind { None, Date, Time, DateTime };

// The day number of a moment in a workbook (days from 1900, the spreadsheet programs' 29/02/1900
// counted; the time as the day's fraction); NaN before 1900.
double serialOf(const QDateTime& moment);

struct Cell {
    enum class Type { Empty, Text, Number, Boolean, Date };
    Type type = Type::Empty;
    QString text;       // a date read: its ISO text ("YYYY-MM-DD", "HH:MM:SS", both)
    double number = 0;  // a date: its day number
    bool boolean = false;
    bool bold = false;  // writer only: the cell's font
    DateKind dateKind = DateKind::None;
    QDateTime dateTime;  // a date: the moment (local, no zone)

    bool isEmpty() const { return type == Type::Empty; }
    static Cell ofText(const QString& t, bool bold = false) {
        Cell c;
        c.type = Type::Text;
        c.text = t;
        c.bold = bold;
        return c;
    }
    static Cell ofNumber(double v) {
        Cell c;
        c.type = Type::Number;
        c.number = v;
        return c;
    }
    static Cell ofBoolean(bool v) {
        Cell c;
        c.type = Type::Boolean;
        c.boolean = v;
        return c;
    }
    // A date cell (a time: only the moment's time counts); a date before 1900 cannot be one and
    // stays empty.
    static Cell ofDate(const QDateTime& moment, DateKind kind) {
        const double serial = kind == DateKind::Time
                                  ? moment.time().msecsSinceStartOfDay() / 86400000.0
                                  : serialOf(moment);
        return ofDate(serial, kind, moment);
    }
    static Cell ofDate(double serial, DateKind kind, const QDateTime& moment) {
        Cell c;
        if (kind == DateKind::None || !moment.isValid() || serial != serial) return c;
        c.type = Type::Date;
        c.number = serial;
        c.dateKind = kind;
        c.dateTime = moment;
        c.text = kind == DateKind::Date   ? moment.date().toString(Qt::ISODate)
                 : kind == DateKind::Time ? moment.time().toString(QStringLiteral("HH:mm:ss"))
                                          : moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return c;
    }
};

// One worksheet being written. Cells are addressed from 0 (row 0 is the spreadsheet's row 1).
// Writing out of the format's limits throws std::out_of_range.
class SheetWriter {
public:
    explicit SheetWriter(const QString& name) : m_name(name) {}
    const QString& name() const { return m_name; }

    void setText(int row, int column, const QString& text,
                 bool bold = false);  // cut to kMaxTextLength
    void setNumber(int row, int column, double value);
    void setBoolean(int row, int column, bool value);
    void setDate(int row, int column, const QDateTime& moment, DateKind kind);
    void clear(int row, int column);
    void appendRow(const std::vector<Cell>& cells);  // the row after the last one used

    int rowCount() const { return int(m_rows.size()); }  // last used row + 1
    int cutTexts() const { return m_cut; }               // texts cut to kMaxTextLength
    const Cell& cell(int row, int column) const;
    const std::vector<std::vector<Cell>>& rows() const { return m_rows; }

private:
    Cell& at(int row, int column);
    QString m_name;
    std::vector<std::vector<Cell>> m_rows;
    int m_cut = 0;
};

class WorkbookWriter {
public:
    // A new sheet; the name must be 1..31 characters without []:*?/\ and unique (any case),
    // else std::invalid_argument.
    SheetWriter& addSheet(const QString& name);
    std::vector<SheetWriter>& sheets() { return m_sheets; }
    const std::vector<SheetWriter>& sheets() const { return m_sheets; }

    // Writes the file next to its target and renames it over the target only when complete, so a
    // failed or interrupted save leaves the previous file as it was. False with the reason. The
    // texts cut to kMaxTextLength are counted in *cut.
    bool save(const QString& path, QString* error = nullptr, int* cut = nullptr) const;

private:
    std::vector<SheetWriter> m_sheets;
};

// A workbook written sheet after sheet and row after row in bounded memory: the rows go to
// temporary files as they come (in tempFolder, normally the target's folder), and save() puts
// the globals and the sheets together into the file. Equal texts share one entry of the string
// table while its bounded index remembers them (the texts seen most recently); a text that comes
// back after it was forgotten gets an entry of its own.
class RowWriter {
public:
    explicit RowWriter(const QString& tempFolder);
    ~RowWriter();
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    // Ends the sheet being written and starts the next one; names as WorkbookWriter::addSheet.
    void addSheet(const QString& name);
    // A row after the last one written (rows left out stay empty); std::out_of_range out of the
    // format's limits or out of order, std::logic_error before the first sheet. False once a
    // temporary file could not be written (the reason in error()).
    bool writeRow(int row, const std::vector<Cell>& cells);
    bool appendRow(const std::vector<Cell>& cells) { return writeRow(rowCount(), cells); }
    int rowCount() const;  // of the sheet being written: its last row + 1
    int cutTexts() const;  // texts written cut to kMaxTextLength
    // Writes the workbook as WorkbookWriter::save does. Once.
    bool save(const QString& path, QString* error = nullptr);
    QString error() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A sheet as read. Cells beyond the stored ones read as empty.
struct SheetData {
    QString name;
    int rows = 0;
    int columns = 0;
    std::vector<std::vector<Cell>> cells;  // rows x columns
    const Cell& cell(int row, int column) const;
};

// Why a workbook could not be read.
enum class ReadFailure {
    None,
    Missing,
    NotWorkbook,
    Damaged,
    Encrypted,
    NoSheet,
    Encoding,
    TooLarge
};
// The reason in the program's source language (Portuguese), never empty; the caller translates it.
QString readFailureText(ReadFailure failure);

// Reads every sheet of a workbook. Excel 97 and later (BIFF8) are read here, the string table
// continued over any number of records; Excel 5 and 95 through libfreexl. Numbers shown as dates
// come back as date cells (Excel 5: as their ISO text), formulas as their last result. nullopt
// with the reason on failure (a workbook without a worksheet included).
std::optional<std::vector<SheetData>> readWorkbook(const QString& path, QString* error = nullptr,
                                                   ReadFailure* failure = nullptr);

}  // namespace qv::xls
