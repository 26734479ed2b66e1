/*
 * Tests for the XLS workbook code, in which the written cells are read back and compared.
 * WorkbookWriter holds sheets in memory and writes them all on save. RowWriter streams rows
 * through working files in a given folder until save. readWorkbook reads the results back, along
 * with a fixture from another writer, a hand-built Excel 95 workbook and damaged or foreign files,
 * and it reports the cause of each failure. The expectSame helpers compare each written cell with
 * its read counterpart. Every test writes under qvtest::tempPath, and the last one forks a child
 * process that is killed in the middle of a write.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <stdexcept>

#include "platform/system/ScratchFile.h"
#include "platform/xls/Xls.h"
#include "platform/xls/XlsLibraries.h"
#include "support/TestEnv.h"

using qv::xls::Cell;
using qv::xls::SheetWriter;
using qv::xls::WorkbookWriter;

namespace {

// Compares by the written cell's type. The ASSERT on the read type returns only from this helper,
// so a cell of the wrong type is reported once and its value fields are not compared.
void expectSameCell(const Cell& written, const Cell& read, int row, int column) {
    // Every failure inside carries the cell's row and column, so a mismatch among thousands of
    // cells can be located.
    SCOPED_TRACE(testing::Message() << "cell " << row << "," << column);
    switch (written.type) {
        case Cell::Type::Empty:
            // A written gap only requires the read cell to be empty, whatever the read type field
            // holds.
            EXPECT_TRUE(read.isEmpty());
            break;
        case Cell::Type::Text:
            ASSERT_EQ(read.type, Cell::Type::Text);
            EXPECT_EQ(read.text, written.text);
            break;
        case Cell::Type::Number:
            ASSERT_EQ(read.type, Cell::Type::Number);
            EXPECT_DOUBLE_EQ(read.number, written.number);
            break;
        case Cell::Type::Boolean:
            ASSERT_EQ(read.type, Cell::Type::Boolean);
            EXPECT_EQ(read.boolean, written.boolean);
            break;
        case Cell::Type::Date:
            ASSERT_EQ(read.type, Cell::Type::Date);
            // A date must keep both its kind (date, time or date-time) and its moment; the serial
            // number is not compared here.
            EXPECT_EQ(read.dateKind, written.dateKind);
            EXPECT_EQ(read.dateTime, written.dateTime);
            break;
    }
}

// Row counts must match exactly before any cell is compared, or the loop below would index past
// one side.
void expectSameSheet(const SheetWriter& w, const qv::xls::SheetData& r) {
    EXPECT_EQ(r.name, w.name());
    ASSERT_EQ(r.rows, w.rowCount());
    // Each row is compared up to the wider of the reader's column count and that written row's
    // width, so a cell present on only one side is still checked.
    for (int row = 0; row < w.rowCount(); ++row)
        for (int col = 0; col < std::max<int>(r.columns, int(w.rows()[row].size())); ++col)
            expectSameCell(w.cell(row, col), r.cell(row, col), row, col);
}

}  // namespace

// Everything the writer can hold comes back through the library reader: texts in one and two
// bytes a character, a text longer than a record and more strings than one record holds (so the
// string table continues over several records), numbers, Booleans, gaps, two sheets.
TEST(XlsWorkbook, WrittenCellsReadBackEqual) {
    WorkbookWriter book;
    SheetWriter& s = book.addSheet(QStringLiteral("Sheet 1"));
    // The fourth argument is passed as true on all four header cells and is not checked on read.
    s.setText(0, 0, QStringLiteral("Traduzido"), true);
    s.setText(0, 1, QString::fromUtf8("português"), true);
    s.setText(0, 2, QString::fromUtf8("japonês"), true);
    s.setText(0, 3, QString::fromUtf8("russo"), true);
    const QString longWide =
        QString::fromUtf8("長い文章のテスト").repeated(700);  // 5600 chars, 11200 bytes
    // "ação " is 5 characters, so 2000 repeats give 10,000 characters that fit one byte a
    // character, unlike longWide.
    const QString longLatin = QString::fromUtf8("ação ").repeated(2000);
    s.appendRow({Cell::ofBoolean(true), Cell::ofText(QString::fromUtf8("Ação")),
                 Cell::ofText(QString::fromUtf8("行動")),
                 Cell::ofText(QString::fromUtf8("Действие"))});
    // A default Cell at the end of the row is a trailing gap that must read back empty.
    s.appendRow({Cell::ofBoolean(false), Cell::ofText(longLatin), Cell::ofText(longWide), Cell()});
    s.setNumber(3, 0, -1234.5678);
    // 1e15 and 0.1 check that large and non-terminating binary values survive exactly as doubles.
    s.setNumber(3, 2, 1e15);
    s.setNumber(3, 3, 0.1);
    for (int i = 0; i < 1500; ++i)  // more than 128 buckets of 8 strings in the string index
        s.setText(4 + i, 1 + i % 3,
                  QStringLiteral("Frase %1 %2").arg(i).arg(QString::fromUtf8(i % 2 ? "é" : "ж")));
    // Overwrites the first generated sentence at row 4 with a text already used at row 1, so the
    // string table holds one entry referenced twice.
    s.setText(4, 1, QString::fromUtf8("Ação"));  // a string used twice
    SheetWriter& other = book.addSheet(QStringLiteral("Outra"));
    // Column 5 of row 2 on an otherwise empty sheet makes the second sheet start with empty rows
    // and columns.
    other.setText(2, 5, QStringLiteral("F3"));

    const QString path = qvtest::tempPath(QStringLiteral("book.xls"));
    QString error;
    ASSERT_TRUE(book.save(path, &error)) << error.toStdString();
    const auto read = qv::xls::readWorkbook(path, &error);
    ASSERT_TRUE(read) << error.toStdString();
    ASSERT_EQ(read->size(), 2u);
    expectSameSheet(book.sheets()[0], (*read)[0]);
    expectSameSheet(book.sheets()[1], (*read)[1]);
    // Checks the length on its own because a truncated 11,200-byte text would otherwise show up
    // only as a long string mismatch.
    EXPECT_EQ((*read)[0].cell(2, 2).text.size(), longWide.size());
}

TEST(XlsWorkbook, RefusesWhatTheFormatCannotHold) {
    WorkbookWriter book;
    // Empty, slash-containing and 32-character names are refused when the sheet is added, not
    // later at save.
    EXPECT_THROW(book.addSheet(QString()), std::invalid_argument);
    EXPECT_THROW(book.addSheet(QStringLiteral("a/b")), std::invalid_argument);
    EXPECT_THROW(book.addSheet(QString(32, QLatin1Char('x'))), std::invalid_argument);
    SheetWriter& s = book.addSheet(QStringLiteral("Dados"));
    // Names are compared without regard to case: "DADOS" clashes with "Dados".
    EXPECT_THROW(book.addSheet(QStringLiteral("DADOS")), std::invalid_argument);
    EXPECT_THROW(s.setText(qv::xls::kMaxRows, 0, QStringLiteral("x")), std::out_of_range);
    EXPECT_THROW(s.setNumber(0, qv::xls::kMaxColumns, 1), std::out_of_range);
    // An over-long text does not throw; it is cut, and 40,000 characters become kMaxTextLength.
    s.setText(0, 0, QString(40000, QLatin1Char('a')));
    EXPECT_EQ(s.cell(0, 0).text.size(), qv::xls::kMaxTextLength);

    QString error;
    // A workbook with no sheets cannot be saved, and the failure comes with a message.
    EXPECT_FALSE(WorkbookWriter().save(qvtest::tempPath(QStringLiteral("none.xls")), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(XlsWorkbook, SaveIntoMissingFolderFailsAndLeavesNothing) {
    WorkbookWriter book;
    book.addSheet(QStringLiteral("S")).setText(0, 0, QStringLiteral("x"));
    const QString dir = qvtest::tempPath(QStringLiteral("missing"));
    QString error;
    EXPECT_FALSE(book.save(dir + QStringLiteral("/book.xls"), &error));
    EXPECT_FALSE(error.isEmpty());
    // The failed save must not create the missing folder on the way.
    EXPECT_FALSE(QFileInfo::exists(dir));
}

// The streaming writer: more distinct texts than the string table's index remembers (its older
// half dropped on the way), a text that keeps coming back, one that first comes late, rows left
// out, a second sheet; everything reads back equal and only the workbook is left in its folder.
TEST(XlsWorkbook, RowsStreamedPastTheStringIndexReadBackEqual) {
    const QString dir = qvtest::tempPath(QStringLiteral("streamed"));
    ASSERT_TRUE(QDir().mkpath(dir));
    // The folder passed here is where the writer keeps its working files.
    qv::xls::RowWriter book(dir);
    // A row before any sheet is a call-order error, not an out-of-range one.
    EXPECT_THROW(book.appendRow({Cell::ofText(QStringLiteral("x"))}), std::logic_error);
    book.addSheet(QStringLiteral("Dados"));
    // Each row has two distinct texts, columns 0 and 3, so 40,000 rows give 80,000.
    const int rows = 40000;  // 80,000 distinct texts, more than the index holds
    auto text = [](int r, int c) { return QStringLiteral("Texto %1 %2").arg(r).arg(c); };
    for (int r = 0; r < rows; ++r) {
        // Row 100 is never written; writeRow takes explicit row numbers, so the sheet simply has a
        // hole there.
        if (r == 100) continue;  // a row left out
        std::vector<Cell> cells{Cell::ofText(text(r, 0)), Cell::ofNumber(r), Cell(),
                                Cell::ofText(text(r, 1), r == 0)};
        // "Repetido" first comes at row 999 and then every 1000 rows, so it keeps coming back
        // after older texts have been dropped.
        if (r % 1000 == 999) cells[2] = Cell::ofText(QStringLiteral("Repetido"));
        // "Tardio" first appears at row 35,500, long after the index has dropped its older half,
        // so it must still become a single correct entry.
        if (r > 35000 && r % 1000 == 500) cells[2] = Cell::ofText(QStringLiteral("Tardio"));
        ASSERT_TRUE(book.writeRow(r, cells));
    }
    // Row 39,999 is already written; going back to it or staying on it is refused, because rows
    // must increase.
    EXPECT_THROW(book.writeRow(rows - 1, {}), std::out_of_range);
    EXPECT_THROW(book.writeRow(qv::xls::kMaxRows, {}), std::out_of_range);
    book.addSheet(QStringLiteral("Outra"));
    // appendRow on a new sheet starts at row 0, which is where the check further down reads it.
    book.appendRow({Cell::ofText(text(rows - 1, 1)), Cell::ofBoolean(true)});
    const QString path = dir + QStringLiteral("/book.xls");
    QString error;
    ASSERT_TRUE(book.save(path, &error)) << error.toStdString();
    // Hidden files are listed too, so the writer's dot-named working files must already be gone
    // once save returns.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("book.xls")});

    const auto read = qv::xls::readWorkbook(path, &error);
    ASSERT_TRUE(read) << error.toStdString();
    ASSERT_EQ(read->size(), 2u);
    const qv::xls::SheetData& s = (*read)[0];
    // The count includes the skipped row 100, since the last row written is 39,999.
    ASSERT_EQ(s.rows, rows);
    for (int r = 0; r < rows; ++r) {
        SCOPED_TRACE(r);
        if (r == 100) {
            // The missing row reads back as empty cells.
            EXPECT_TRUE(s.cell(r, 0).isEmpty());
            continue;
        }
        ASSERT_EQ(s.cell(r, 0).text, text(r, 0));
        // Numbers written from int row indexes must come back as the same doubles.
        ASSERT_EQ(s.cell(r, 1).number, double(r));
        const QString third = r % 1000 == 999                ? QStringLiteral("Repetido")
                              : r > 35000 && r % 1000 == 500 ? QStringLiteral("Tardio")
                                                             : QString();
        ASSERT_EQ(s.cell(r, 2).text, third);
        ASSERT_EQ(s.cell(r, 3).text, text(r, 1));
    }
    // The second sheet reuses a text from the first sheet's last row, so strings are shared across
    // sheets.
    EXPECT_EQ((*read)[1].cell(0, 0).text, text(rows - 1, 1));
    EXPECT_EQ((*read)[1].cell(0, 1).type, Cell::Type::Boolean);
    EXPECT_TRUE((*read)[1].cell(0, 1).boolean);
}

TEST(XlsWorkbook, StreamedIntoMissingFolderFailsAndLeavesNothing) {
    const QString dir = qvtest::tempPath(QStringLiteral("absent"));
    qv::xls::RowWriter book(dir);
    book.addSheet(QStringLiteral("S"));
    // With the folder absent, the streaming writer fails at the first row, returning false instead
    // of throwing.
    EXPECT_FALSE(book.appendRow({Cell::ofText(QStringLiteral("x"))}));
    QString error;
    EXPECT_FALSE(book.save(dir + QStringLiteral("/book.xls"), &error));
    EXPECT_FALSE(error.isEmpty());
    // Neither the failed row nor the failed save creates the folder.
    EXPECT_FALSE(QFileInfo::exists(dir));
}

// A workbook laid out by another writer (inline text records, a string table split over
// records, RK numbers, blank runs, a custom number format, a second sheet).
TEST(XlsWorkbook, ReadsAnotherWritersLayout) {
    QString error;
    const auto read =
        qv::xls::readWorkbook(qvtest::fixture(QStringLiteral("lang-other-writer.xls")), &error);
    ASSERT_TRUE(read) << error.toStdString();
    ASSERT_EQ(read->size(), 2u);
    const qv::xls::SheetData& s = (*read)[0];
    EXPECT_EQ(s.name, QStringLiteral("Planilha1"));
    // A1 comes from the string table and C1 from an inline text record; both paths must give the
    // same kind of text cell.
    EXPECT_EQ(s.cell(0, 0).text, QStringLiteral("Traduzido"));   // shared string
    EXPECT_EQ(s.cell(0, 2).text, QString::fromUtf8("catalão"));  // inline text
    EXPECT_EQ(s.cell(1, 29).text, QStringLiteral("Salvar"));
    EXPECT_EQ(s.cell(1, 36).text, QString::fromUtf8("保存"));
    EXPECT_EQ(s.cell(3, 0).type, Cell::Type::Number);  // RK
    EXPECT_EQ(s.cell(3, 0).number, 1.0);
    EXPECT_TRUE(s.cell(1, 3).isEmpty());                                        // blank run
    // 4 characters repeated 90 times, 360 two-byte characters, stored across a continued string
    // record.
    EXPECT_EQ(s.cell(7, 36).text, QString::fromUtf8("長い文章").repeated(90));  // continued string
    EXPECT_EQ((*read)[1].name, QStringLiteral("Outra"));
    EXPECT_EQ((*read)[1].cell(0, 0).text, QStringLiteral("Outra planilha"));
}

TEST(XlsWorkbook, UnreadableFilesAreReportedNotRead) {
    QString error;
    // A path that does not exist fails with a message rather than an empty workbook.
    EXPECT_FALSE(qv::xls::readWorkbook(qvtest::tempPath(QStringLiteral("absent.xls")), &error));
    EXPECT_FALSE(error.isEmpty());

    const QString junk = qvtest::tempPath(QStringLiteral("junk.xls"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' are not a compound document at all.
    f.write(QByteArray(4096, 'x'));
    f.close();
    error.clear();
    EXPECT_FALSE(qv::xls::readWorkbook(junk, &error));
    EXPECT_FALSE(error.isEmpty());
}

namespace {

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    // A file that cannot be opened gives an empty array, which the callers' later checks treat as
    // failure.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // The ASSERT returns only from this helper, so the test goes on with whatever file the path
    // already holds.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

// Texts past two records of the string table (about 16,450 characters and more) come back whole,
// from both writers, in one and two bytes a character and between short ones; a text past the
// 32,767 characters a cell holds is cut there and counted, once per cell.
TEST(XlsWorkbook, LongTextsReadBackWholeAndTheCutOnesAreCounted) {
    // 18 characters times 1112 repeats is 20,016, cut to exactly 20,000, past two records of the
    // string table.
    const QString latin = QString::fromUtf8("Observação longa; ").repeated(1112).left(20000);
    const QString wide = QString::fromUtf8("長い備考").repeated(5000);  // 20,000 characters
    const QString longest = QString(qv::xls::kMaxTextLength, QLatin1Char('z'));
    // 40,000 characters exceed kMaxTextLength; each writer must cut them to it and count the cut.
    const QString tooLong = QString(40000, QLatin1Char('y'));
    // Short texts on both sides of the long ones check that the records following a continued
    // string still line up.
    const std::vector<Cell> row{Cell::ofText(QStringLiteral("antes")),
                                Cell::ofText(latin),
                                Cell::ofText(wide),
                                Cell::ofText(longest),
                                Cell::ofText(tooLong),
                                Cell::ofText(QStringLiteral("depois"))};
    const QString dir = qvtest::tempPath(QStringLiteral("longos"));
    ASSERT_TRUE(QDir().mkpath(dir));

    qv::xls::RowWriter streamed(dir);
    streamed.addSheet(QStringLiteral("Dados"));
    for (int r = 0; r < 3; ++r) ASSERT_TRUE(streamed.appendRow(row));
    QString error;
    ASSERT_TRUE(streamed.save(dir + QStringLiteral("/streamed.xls"), &error)) << qPrintable(error);
    // Three streamed rows each hold one over-long text, so three cuts are counted, once per cell.
    EXPECT_EQ(streamed.cutTexts(), 3);

    WorkbookWriter book;
    book.addSheet(QStringLiteral("Dados")).appendRow(row);
    int cut = -1;
    // The workbook writer reports its cuts through the third save argument; its single row gives
    // 1.
    ASSERT_TRUE(book.save(dir + QStringLiteral("/book.xls"), &error, &cut)) << qPrintable(error);
    EXPECT_EQ(cut, 1);

    for (const QString& name : {QStringLiteral("streamed.xls"), QStringLiteral("book.xls")}) {
        SCOPED_TRACE(name.toStdString());
        const auto read = qv::xls::readWorkbook(dir + QLatin1Char('/') + name, &error);
        ASSERT_TRUE(read) << qPrintable(error);
        const qv::xls::SheetData& s = read->front();
        EXPECT_EQ(s.cell(0, 0).text, QStringLiteral("antes"));
        EXPECT_EQ(s.cell(0, 1).text, latin);
        EXPECT_EQ(s.cell(0, 2).text, wide);
        EXPECT_EQ(s.cell(0, 3).text, longest);
        EXPECT_EQ(s.cell(0, 4).text, tooLong.left(qv::xls::kMaxTextLength));
        EXPECT_EQ(s.cell(0, 5).text, QStringLiteral("depois"));
        // The last row is row 2 for the streamed file and row 0 for the other, so both writers'
        // final wide text is checked.
        EXPECT_EQ(s.cell(s.rows - 1, 2).text, wide);
    }
}

// Dates, times and moments are written as numbers shown as dates and come back as such, the
// spreadsheet programs' 29/02/1900 counted (a day before March is one number less).
TEST(XlsWorkbook, DatesReadBackAsDates) {
    const QDateTime moments[] = {
        QDateTime(QDate(1900, 1, 1), QTime(0, 0)), QDateTime(QDate(1900, 2, 28), QTime(0, 0)),
        QDateTime(QDate(1900, 3, 1), QTime(0, 0)), QDateTime(QDate(2024, 2, 29), QTime(0, 0)),
        QDateTime(QDate(2100, 12, 31), QTime(0, 0))};
    // Traced serials: 1 Jan 1900 is 1 and 28 Feb 1900 is 59, and 1 Mar 1900 is 61, because 60 is
    // the fictitious 29 Feb 1900. From March on each date is one more than a plain day count.
    const double serials[] = {1, 59, 61, 45351, 73415};
    WorkbookWriter book;
    SheetWriter& s = book.addSheet(QStringLiteral("Datas"));
    for (int i = 0; i < 5; ++i) {
        s.setDate(i, 0, moments[i], qv::xls::DateKind::Date);
        // setDate stores the serial at once, so the number is visible before any save.
        EXPECT_EQ(s.cell(i, 0).number, serials[i]) << i;
    }
    // A time alone is written on 30 Dec 1899, and only its time part is checked after reading.
    s.setDate(0, 1, QDateTime(QDate(1899, 12, 30), QTime(14, 30)), qv::xls::DateKind::Time);
    s.setDate(0, 2, QDateTime(QDate(2024, 3, 10), QTime(10, 30, 15)), qv::xls::DateKind::DateTime);
    s.setDate(0, 3, QDateTime(QDate(1850, 1, 1), QTime(0, 0)), qv::xls::DateKind::Date);
    // A moment before 1900 leaves the cell empty rather than storing a number.
    EXPECT_TRUE(s.cell(0, 3).isEmpty());  // before 1900: no date cell
    // The same value as the 2024-02-29 serial, but set as a plain number, must not read back as a
    // date.
    s.setNumber(1, 1, 45351);             // a number stays a number

    const QString path = qvtest::tempPath(QStringLiteral("datas.xls"));
    QString error;
    ASSERT_TRUE(book.save(path, &error)) << qPrintable(error);
    const auto read = qv::xls::readWorkbook(path, &error);
    ASSERT_TRUE(read) << qPrintable(error);
    const qv::xls::SheetData& r = read->front();
    for (int i = 0; i < 5; ++i) expectSameCell(s.cell(i, 0), r.cell(i, 0), i, 0);
    // A date cell read back also carries its text, in year-month-day form.
    EXPECT_EQ(r.cell(3, 0).text, QStringLiteral("2024-02-29"));
    ASSERT_EQ(r.cell(0, 1).type, Cell::Type::Date);
    EXPECT_EQ(r.cell(0, 1).dateKind, qv::xls::DateKind::Time);
    EXPECT_EQ(r.cell(0, 1).dateTime.time(), QTime(14, 30));
    expectSameCell(s.cell(0, 2), r.cell(0, 2), 0, 2);
    EXPECT_EQ(r.cell(1, 1).type, Cell::Type::Number);
}

// A workbook damaged in its container or its records is refused with a reason, never read.
TEST(XlsWorkbook, DamagedWorkbooksAreRefusedWithAReason) {
    WorkbookWriter book;
    SheetWriter& s = book.addSheet(QStringLiteral("Dados"));
    s.setText(0, 0, QStringLiteral("Marcador unico"));
    s.setNumber(0, 1, 7);
    const QString good = qvtest::tempPath(QStringLiteral("bom.xls"));
    // The undamaged file must read, so each failure below comes only from its single changed
    // region.
    ASSERT_TRUE(book.save(good));
    const QByteArray bytes = fileBytes(good);
    ASSERT_TRUE(qv::xls::readWorkbook(good));

    // The LABELSST record of cell A1: type 0x00FD, 10 bytes, row 0, column 0, format 15.
    const QByteArray label = QByteArray::fromHex("fd000a00000000000f00");
    const qsizetype at = bytes.indexOf(label);
    ASSERT_GE(at, 0);
    // The globals' BOF: BIFF8 version.
    const qsizetype bof = bytes.indexOf(QByteArray::fromHex("0908100000060500"));
    ASSERT_GE(bof, 0);
    struct Case {
        const char* what;
        QByteArray bytes;
        qv::xls::ReadFailure expected;
    };
    QByteArray badIndex = bytes, badVersion = bytes, cutRecord = bytes, farCell = bytes;
    // The four bytes following the 10-byte header are the string-table index; setting it past the
    // table must be caught.
    badIndex.replace(at + label.size(), 4, QByteArray::fromHex("ffff0000"));
    // The two bytes at bof+4 are the BOF version word; the new bytes are the 0x0500 written by
    // writeExcel95 in little-endian order.
    badVersion.replace(bof + 4, 2, QByteArray::fromHex("0005"));
    // The record's length field becomes far larger than the remaining stream.
    cutRecord.replace(at + 2, 2, QByteArray::fromHex("ff7f"));  // runs past the stream
    // A1 moved to the sheet's last row and column: two cells would make a sheet of 16 M.
    farCell.replace(at + 4, 4, QByteArray::fromHex("ffffff00"));
    const Case cases[] = {
        {"string index out of the table", badIndex, qv::xls::ReadFailure::Damaged},
        {"not BIFF8", badVersion, qv::xls::ReadFailure::NotWorkbook},
        {"record past the end", cutRecord, qv::xls::ReadFailure::Damaged},
        {"two cells far apart", farCell, qv::xls::ReadFailure::TooLarge},
        {"container cut in half", bytes.left(bytes.size() / 2), qv::xls::ReadFailure::NotWorkbook},
        {"empty file", QByteArray(), qv::xls::ReadFailure::NotWorkbook},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = qvtest::tempPath(QStringLiteral("danificado.xls"));
        writeBytes(path, c.bytes);
        QString error;
        qv::xls::ReadFailure why = qv::xls::ReadFailure::None;
        // The third argument receives the failure kind; it starts at None so a call that never
        // sets it fails the check.
        EXPECT_FALSE(qv::xls::readWorkbook(path, &error, &why));
        EXPECT_EQ(why, c.expected);
        // The message must be exactly the text for the expected kind.
        EXPECT_EQ(error, qv::xls::readFailureText(c.expected));
        EXPECT_FALSE(error.isEmpty());
    }
    // Every failure value up to TooLarge must have a non-empty text.
    for (int f = 0; f <= int(qv::xls::ReadFailure::TooLarge); ++f)
        EXPECT_FALSE(qv::xls::readFailureText(qv::xls::ReadFailure(f)).isEmpty()) << f;
}

namespace {

// An Excel 95 workbook (BIFF5, a "Book" stream): sheet "Folha", A1 "Olá" in Windows-1252, B2 2.5.
void writeExcel95(const QString& path) {
    // Records are appended one after another; the BOUNDSHEET's position field is patched in once
    // the worksheet's offset is known.
    QByteArray book;
    // A record: its id and length, its 16-bit fields, then any bytes.
    auto record = [&book](int id, std::initializer_list<int> words, const QByteArray& bytes = {}) {
        // Writes each 16-bit value in little-endian order, the byte order BIFF fields use.
        const auto put = [&book](int v) {
            book.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
        };
        put(id);
        // The record length counts its 16-bit fields at two bytes each plus the trailing bytes;
        // the header itself is excluded.
        put(int(words.size()) * 2 + int(bytes.size()));
        for (int w : words) put(w);
        book.append(bytes);
    };
    record(0x0809, {0x0500, 0x0005, 0, 0});  // BOF, workbook globals
    record(0x0042, {1252});                  // CODEPAGE
    // Points past the 4-byte header of the next record, at the first field of the BOUNDSHEET body.
    const qsizetype sheetAt = book.size() + 4;
    record(0x0085, {0, 0, 0},
           QByteArray("\x05"
                      "Folha"));  // BOUNDSHEET, its position below
    record(0x000a, {});           // EOF
    const qsizetype sheet = book.size();
    // Only the two low bytes of the offset are patched; the rest of the field stays zero from the
    // words above.
    book[sheetAt] = char(sheet & 0xff);
    book[sheetAt + 1] = char((sheet >> 8) & 0xff);
    record(0x0809, {0x0500, 0x0010, 0, 0});                 // BOF, worksheet
    record(0x0200, {0, 2, 0, 2, 0});                        // DIMENSIONS
    // The fields are row 0, column 0, format 0 and text length 3, followed by the three
    // Windows-1252 bytes.
    record(0x0204, {0, 0, 0, 3}, QByteArray("Ol\xe1", 3));  // LABEL
    const double number = 2.5;
    // The double's 8 bytes are copied in host byte order.
    record(0x0203, {1, 1, 0}, QByteArray(reinterpret_cast<const char*>(&number), 8));  // NUMBER
    record(0x000a, {});

    const qv::xls::detail::GsfLibrary* gsf = qv::xls::detail::gsfLibrary();
    ASSERT_NE(gsf, nullptr);
    const QByteArray name = QFile::encodeName(path);
    FILE* fp = std::fopen(name.constData(), "wb");
    ASSERT_NE(fp, nullptr);
    // FALSE passed here makes the output take ownership of fp, so fclose is never called on it.
    GsfOutput* file = gsf->output_stdio_new_FILE(name.constData(), fp, FALSE);  // closes it
    ASSERT_NE(file, nullptr);
    GsfOutfile* ole = gsf->outfile_msole_new(file);
    GsfOutput* stream = gsf->outfile_new_child(ole, "Book", FALSE);
    // The whole record stream becomes the "Book" child stream of the compound document.
    gsf->output_write(stream, size_t(book.size()),
                      reinterpret_cast<const guint8*>(book.constData()));
    // The child is closed and released before the container is closed, then the container and the
    // file output are released.
    gsf->output_close(stream);
    gsf->object_unref(stream);
    gsf->output_close(reinterpret_cast<GsfOutput*>(ole));
    gsf->object_unref(ole);
    gsf->object_unref(file);
}

}  // namespace

TEST(XlsWorkbook, AnExcel95WorkbookReadsThroughItsLibrary) {
    const QString path = qvtest::tempPath(QStringLiteral("excel95.xls"));
    writeExcel95(path);
    QString error;
    const auto read = qv::xls::readWorkbook(path, &error);
    ASSERT_TRUE(read) << error.toStdString();
    ASSERT_EQ(read->size(), 1u);
    const qv::xls::SheetData& s = (*read)[0];
    EXPECT_EQ(s.name, QStringLiteral("Folha"));
    EXPECT_EQ(s.cell(0, 0).text, QString::fromUtf8("Olá"));
    ASSERT_EQ(s.cell(1, 1).type, Cell::Type::Number);
    EXPECT_EQ(s.cell(1, 1).number, 2.5);
    // B1 was never written and must read back empty, though A1 and B2 surround it.
    EXPECT_TRUE(s.cell(0, 1).isEmpty());
}

// A write's working files carry the program's stamped names and are marked in use while the
// write lives: a process killed in the middle of a write (what a desk killed while the dictionary's
// workbook is written leaves) is told from a live one, and its files are what the start removes.
TEST(XlsWorkbook, AKilledWritesWorkingFilesAreKnownAndRemoved) {
    const QString dir = qvtest::tempPath(QStringLiteral("killed"));
    ASSERT_TRUE(QDir().mkpath(dir));
    auto working = [&] {
        // Hidden files named with the program's prefix, then "xlsstr" or "xlsrows" and exactly six
        // more characters.
        return QDir(dir).entryList(
            {QStringLiteral(".quarvel-xlsstr??????"), QStringLiteral(".quarvel-xlsrows??????")},
            QDir::Files | QDir::Hidden);
    };
    auto removeStale = [&] {
        // The sum counts the working files removed for both kinds.
        return qv::sys::ScratchFile::removeStale(dir, QStringLiteral("xlsstr")) +
               qv::sys::ScratchFile::removeStale(dir, QStringLiteral("xlsrows"));
    };
    auto write = [](qv::xls::RowWriter& book) {
        book.addSheet(QStringLiteral("Sheet 1"));
        for (int r = 0; r < 2000; ++r)
            if (!book.appendRow({Cell::ofText(QStringLiteral("Frase %1").arg(r))})) return false;
        return true;
    };
    {
        qv::xls::RowWriter live(dir);
        ASSERT_TRUE(write(live));
        // A live streaming write keeps one working file of each kind, two in all.
        EXPECT_EQ(working().size(), 2)
            << qPrintable(QDir(dir).entryList(QDir::Files | QDir::Hidden).join(u' '));
        // While the writer exists its files are marked in use, so the stale-file cleanup skips
        // them.
        EXPECT_EQ(removeStale(), 0) << "a write in progress is left alone";
    }
    // The writer leaves scope without save, and its destructor still removes its working files.
    EXPECT_EQ(working(), QStringList()) << "a write that ends removes its files";

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        qv::xls::RowWriter book(dir);
        write(book);
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must have died from a signal, not exited, for its files to count as a killed
    // write's.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(working().size(), 2);
    // With their process gone the files are no longer in use, and both are removed.
    EXPECT_EQ(removeStale(), 2);
    EXPECT_EQ(working(), QStringList());
}
