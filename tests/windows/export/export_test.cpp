#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextDocument>
#include <QXmlStreamReader>

#include "platform/archive/Zip.h"
#include "platform/db/Database.h"
#include "platform/db/SqlDatasets.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/models/DatasetModel.h"
#include "platform/models/DbGrid.h"
#include "platform/report/Output.h"
#include "platform/system/Launcher.h"
#include "platform/xls/Xls.h"
#include "shell/TComponentes.h"
#include "support/TestEnv.h"
#include "windows/export/GridExport.h"
#include "windows/export/ImportExport.h"

using namespace qv::db;
using qv::exporting::Format;
using qv::models::DbGrid;

namespace {

// The system's Python, where the distribution's spreadsheet readers are installed.
QString systemPython() {
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
               ? QStringLiteral("/usr/bin/python3")
               : QStringLiteral("python3");
}

const QByteArray kKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

struct Recorder : qv::sys::RecordingLauncher {
    QStringList* opened;
    explicit Recorder(QStringList* o) : opened(o) {}
    bool openFile(const QString& path) override {
        *opened << path;
        return true;
    }
};

// A guests' table shown in a grid, with the operations form's services.
class GridExportTest : public ::testing::Test {
protected:
    TComponentes comp;
    Database db;
    std::unique_ptr<Table> t;
    std::unique_ptr<DataSource> src;
    std::unique_ptr<DbGrid> grid;
    QStringList opened;
    Recorder recorder{&opened};
    qv::sys::Launcher* previousLauncher = nullptr;

    void SetUp() override {
        previousLauncher = qv::sys::setLauncher(&recorder);
        db.setFileName(qvtest::tempPath(QStringLiteral("t.db")));
        db.setKey(kKey, true);
        db.open(true);
        db.connection().execScript(
            QStringLiteral("CREATE TABLE HOSPEDE (HOS_CODHOSPEDE VARCHAR(6) PRIMARY KEY, "
                           "HOS_HOSPEDE VARCHAR(50) NOT NULL, HOS_DIARIA FLOAT, HOS_OBS TEXT)"));
        t = std::make_unique<Table>(db, QStringLiteral("TBHosp"), QStringLiteral("HOSPEDE"));
        src = std::make_unique<DataSource>(t.get());
    }
    void TearDown() override { qv::sys::setLauncher(previousLauncher); }
    void add(const char* code, const QString& name, double rate) {
        db.connection().exec(QStringLiteral("INSERT INTO HOSPEDE (HOS_CODHOSPEDE, HOS_HOSPEDE, "
                                            "HOS_DIARIA, HOS_OBS) VALUES (?, ?, ?, ?)"),
                             {QString::fromLatin1(code), name, rate, QStringLiteral("obs")});
    }
    void show() {
        t->setIndexFieldNames(QStringLiteral("HOS_CODHOSPEDE"));
        t->open();
        t->field(QStringLiteral("HOS_HOSPEDE")).setDisplayLabel(QStringLiteral("Hóspede"));
        t->field(QStringLiteral("HOS_DIARIA")).setDisplayLabel(QStringLiteral("Diária"));
        grid = std::make_unique<DbGrid>();
        grid->setDataSource(src.get());
        grid->setMultiSelect(true);
        grid->setColumnHidden(grid->datasetModel()->columnOf(QStringLiteral("HOS_OBS")), true);
    }
};

}  // namespace

TEST_F(GridExportTest, TheQuickFilesHoldTheShownTextsEscapedForTheirFormat) {
    const QString ana = QStringLiteral("Ana & <Bia>");
    const QString santa = QStringLiteral("Sant'Anna; Cia");
    add("000001", ana, 100);
    add("000002", santa, 1234.5);
    show();
    for (int escolha = 0; escolha < 4; ++escolha) {
        SCOPED_TRACE(escolha);
        qvtest::dialogs().answerChoice(QStringLiteral("ProssegExportOPC"), 1);
        qvtest::dialogs().answerChoice(QStringLiteral("ExpArqOPC"), escolha);
        qvtest::dialogs().answerMessage(qv::dlg::No);
        ASSERT_TRUE(qv::gridexport::ExportaGrade(grid.get()));
        const QString path = qv::gridexport::arquivoRapido(escolha);
        EXPECT_EQ(modeOf(path), 0600);
        EXPECT_TRUE(qvtest::dialogs().messagesShown().last().startsWith(
            QStringLiteral("Os dados foram exportados para o arquivo ") + path));
    }
    const QString data = qvtest::dataDir() + QLatin1Char('/');
    // HTML: decodes to the names.
    QTextDocument html;
    html.setHtml(QString::fromUtf8(readFile(data + QStringLiteral("Tabela.html"))));
    EXPECT_TRUE(html.toPlainText().contains(ana));
    EXPECT_TRUE(html.toPlainText().contains(santa));
    // SYLK: ";" doubled, Windows-1252.
    const QByteArray slk = readFile(data + QStringLiteral("Tabela.slk"));
    EXPECT_TRUE(slk.startsWith("ID;P"));
    EXPECT_TRUE(slk.contains("Sant'Anna;; Cia"));
    EXPECT_TRUE(slk.contains("H\xF3spede"));
    EXPECT_FALSE(slk.contains("H\xC3\xB3spede"));
    // Text: the title line and two rows.
    const QByteArray txt = readFile(data + QStringLiteral("Tabela.txt"));
    EXPECT_EQ(txt.count('\n'), 3);
    EXPECT_TRUE(txt.startsWith("C\xC3\xB3"
                               "digo") ||
                txt.contains("H\xC3\xB3spede"));
    // XML: well-formed, with the names.
    QXmlStreamReader xml(readFile(data + QStringLiteral("Tabela.xml")));
    QStringList texts;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::Characters && !xml.isWhitespace())
            texts << xml.text().toString();
    EXPECT_FALSE(xml.hasError()) << qPrintable(xml.errorString());
    EXPECT_TRUE(texts.contains(ana));
    EXPECT_TRUE(texts.contains(santa));

    // A second export overwrites the first.
    db.connection().exec(QStringLiteral("DELETE FROM HOSPEDE WHERE HOS_CODHOSPEDE = '000001'"));
    t->refresh();
    qvtest::dialogs().answerChoice(QStringLiteral("ProssegExportOPC"), 1);
    qvtest::dialogs().answerChoice(QStringLiteral("ExpArqOPC"), 2);
    qvtest::dialogs().answerMessage(qv::dlg::Yes);
    ASSERT_TRUE(qv::gridexport::ExportaGrade(grid.get()));
    EXPECT_EQ(readFile(data + QStringLiteral("Tabela.txt")).count('\n'), 2);
    EXPECT_EQ(opened, QStringList{data + QStringLiteral("Tabela.txt")});
}

TEST_F(GridExportTest, AnEmptyGridSaysSoAndWritesNothing) {
    show();
    qvtest::dialogs().answerMessage(qv::dlg::Ok);
    EXPECT_FALSE(qv::gridexport::ExportaGrade(grid.get()));
    EXPECT_EQ(qvtest::dialogs().messagesShown(),
              QStringList{QStringLiteral("A lista esta vazia!")});
    EXPECT_FALSE(QFileInfo::exists(qv::gridexport::arquivoRapido(0)));
}

// Marked rows 3, 1, 2: the file holds them in that order, only the labelled fields, and each
// format is read back by a reader of its own.
TEST_F(GridExportTest, TheAdvancedExportWritesTheMarkedRowsInTheOrderTheyWereMarked) {
    add("000001", QStringLiteral("Ana"), 10);
    add("000002", QStringLiteral("Bia"), 20);
    add("000003", QStringLiteral("Caio"), 1234.5);
    show();
    auto* model = grid->datasetModel();
    model->setMarked(2, true);
    model->setMarked(0, true);
    model->setMarked(1, true);
    const QString base = qvtest::tempPath(QStringLiteral("saida"));
    const struct {
        int format;
        const char* ext;
    } formats[] = {{0, "csv"}, {4, "xls"}, {3, "xlsx"}, {5, "pdf"}, {2, "xml"}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.ext);
        const QString path = base + QStringLiteral(".") + QLatin1String(f.ext);
        qvtest::dialogs().answerChoice(QStringLiteral("ProssegExportOPC"), 0);
        qvtest::dialogs().answerChoice(QStringLiteral("ExpArqOPC"), 4);
        qvtest::dialogs().onExec(QStringLiteral("ExportDialog"), [&](QDialog& d) {
            d.findChild<QComboBox*>(QStringLiteral("Formato"))->setCurrentIndex(f.format);
            d.findChild<QLineEdit*>(QStringLiteral("Arquivo"))->setText(path);
            return int(QDialog::Accepted);
        });
        qvtest::dialogs().answerMessage(qv::dlg::No);
        ASSERT_TRUE(qv::gridexport::ExportaGrade(grid.get()));
        EXPECT_EQ(modeOf(path), 0600);
    }
    const QByteArray csv = readFile(base + QStringLiteral(".csv"));
    EXPECT_EQ(
        csv,
        QByteArray("H\xC3\xB3spede;Di\xC3\xA1ria\r\nCaio;1.234,50\r\nAna;10,00\r\nBia;20,00\r\n"));
    // The settings keep the last choice.
    EXPECT_EQ(comp.ConfigText(QStringLiteral("ExportArquivo")), base + QStringLiteral(".xml"));

    // .xls through the program's own reader and, where present, an independent one.
    const auto book = qv::xls::readWorkbook(base + QStringLiteral(".xls"));
    ASSERT_TRUE(book.has_value());
    const auto& sheet = book->front();
    EXPECT_EQ(sheet.cell(1, 0).text, QStringLiteral("Caio"));
    EXPECT_DOUBLE_EQ(sheet.cell(1, 1).number, 1234.5);
    EXPECT_EQ(sheet.cell(2, 0).text, QStringLiteral("Ana"));

    auto python = [](const QString& script, const QString& file) -> std::optional<QString> {
        QProcess p;
        p.start(systemPython(), {QStringLiteral("-c"), script, file});
        if (!p.waitForFinished(30000) || p.exitCode() != 0) return std::nullopt;
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    const auto xlsx = python(
        QStringLiteral("import sys\ntry:\n import openpyxl\nexcept ImportError:\n sys.exit(3)\n"
                       "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
                       "print('|'.join(str(c.value) for r in ws.iter_rows() for c in r))"),
        base + QStringLiteral(".xlsx"));
    if (xlsx) {
        EXPECT_EQ(*xlsx, QStringLiteral("Hóspede|Diária|Caio|1234.5|Ana|10|Bia|20"));
    }
    const auto xls = python(
        QStringLiteral("import sys\ntry:\n import xlrd\nexcept ImportError:\n sys.exit(3)\n"
                       "s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                       "print('|'.join(str(s.cell_value(r,c)) for r in range(s.nrows) for c in "
                       "range(s.ncols)))"),
        base + QStringLiteral(".xls"));
    if (xls) {
        EXPECT_EQ(*xls, QStringLiteral("Hóspede|Diária|Caio|1234.5|Ana|10.0|Bia|20.0"));
    }
    QProcess pdf;
    pdf.start(QStringLiteral("pdftotext"),
              {QStringLiteral("-layout"), base + QStringLiteral(".pdf"), QStringLiteral("-")});
    ASSERT_TRUE(pdf.waitForFinished(30000));
    const QString text = QString::fromUtf8(pdf.readAllStandardOutput());
    EXPECT_LT(text.indexOf(QStringLiteral("Caio")), text.indexOf(QStringLiteral("Ana")));
    EXPECT_LT(text.indexOf(QStringLiteral("Ana")), text.indexOf(QStringLiteral("Bia")));
    EXPECT_TRUE(text.contains(QStringLiteral("1.234,50")));
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1 of 1")));
    EXPECT_FALSE(text.contains(QStringLiteral("obs")));
}

TEST_F(GridExportTest, ATypedFilterBindsEveryValueAndMatchesAtTheStart) {
    const struct {
        const char* typed;
        const char* filter;
        QVariantMap params;
    } cases[] = {
        {"", "", {}},
        {"Ana",
         "((CAST(\"F\" AS TEXT) LIKE :f1))",
         {{QStringLiteral("f1"), QStringLiteral("Ana%")}}},
        {"Ana or Bia",
         "((CAST(\"F\" AS TEXT) LIKE :f1) OR (CAST(\"F\" AS TEXT) LIKE :f2))",
         {{QStringLiteral("f1"), QStringLiteral("Ana%")},
          {QStringLiteral("f2"), QStringLiteral("Bia%")}}},
        {"%na and A%",
         "((CAST(\"F\" AS TEXT) LIKE :f1 AND CAST(\"F\" AS TEXT) LIKE :f2))",
         {{QStringLiteral("f1"), QStringLiteral("%na%")},
          {QStringLiteral("f2"), QStringLiteral("A%%")}}},
        {"null", "((\"F\" IS NULL))", {}},
        {"x'); DROP TABLE HOSPEDE; --",
         "((CAST(\"F\" AS TEXT) LIKE :f1))",
         {{QStringLiteral("f1"), QStringLiteral("x'); DROP TABLE HOSPEDE; --%")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        int counter = 0;
        QVariantMap params;
        EXPECT_EQ(qv::gridexport::filtroCampo(QStringLiteral("F"), QString::fromUtf8(c.typed),
                                              counter, params),
                  QString::fromUtf8(c.filter));
        EXPECT_EQ(params, c.params);
    }

    // Through the dialog over the grid in use: the rows that start with the value.
    add("000001", QStringLiteral("Ana"), 1);
    add("000002", QStringLiteral("Mariana"), 2);
    add("000003", QStringLiteral("Bia"), 3);
    show();
    qvtest::dialogs().onExec(QStringLiteral("FilterRegRelatEdit"), [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Caixa de Filtragem"));
        d.findChild<QLineEdit*>(QStringLiteral("HOS_HOSPEDE"))
            ->setText(QStringLiteral("ana or bia"));
        return int(QDialog::Accepted);
    });
    qv::gridexport::FiltrarTable(grid.get());
    EXPECT_EQ(t->recordCount(), 2);
}

TEST_F(GridExportTest, WithNoGridInUseTheFilterSaysSo) {
    qvtest::dialogs().answerMessage(qv::dlg::Ok);
    qv::gridexport::FiltrarTable(qv::gridexport::gradeAtiva());
    EXPECT_EQ(
        qvtest::dialogs().messagesShown(),
        QStringList{QStringLiteral("Não ha tabela disponível no momento para ser filtrada!")});
}

// Names a spreadsheet program would take for formulas are written to CSV and text files with an
// apostrophe in front (a name that already begins with one gets one more); plain signed numbers
// and other texts stay as they are; the program's own import reads every name back unchanged.
TEST_F(GridExportTest, FormulaLeadingTextsAreNeutralisedInCsvAndTextAndReadBackUnchanged) {
    const struct {
        QString name, written;
    } cases[] = {
        {QStringLiteral("=cmd|' /C calc'!A0"), QStringLiteral("'=cmd|' /C calc'!A0")},
        {QStringLiteral("+55 21 9999-0000"), QStringLiteral("'+55 21 9999-0000")},
        {QStringLiteral("-2+3"), QStringLiteral("'-2+3")},
        {QStringLiteral("@SUM(A1:A9)"), QStringLiteral("'@SUM(A1:A9)")},
        {QStringLiteral("\t=1+1"), QStringLiteral("'\t=1+1")},
        {QString::fromUtf8("＝HYPERLINK(1)"), QString::fromUtf8("'＝HYPERLINK(1)")},
        {QStringLiteral("'=já marcado"), QStringLiteral("''=já marcado")},
        {QStringLiteral("-12,50"), QStringLiteral("-12,50")},
        {QStringLiteral("Ana-Maria"), QStringLiteral("Ana-Maria")},
        {QStringLiteral("'Aspas'"), QStringLiteral("'Aspas'")},
    };
    int n = 0;
    for (const auto& c : cases)
        add(QByteArray::number(++n).rightJustified(6, '0').constData(), c.name, -12.5);
    const QString sql =
        QStringLiteral("SELECT HOS_HOSPEDE, HOS_DIARIA FROM HOSPEDE ORDER BY HOS_CODHOSPEDE");
    for (const Format format : {Format::Csv, Format::Text}) {
        const bool csv = format == Format::Csv;
        SCOPED_TRACE(csv ? "csv" : "txt");
        const QString path =
            qvtest::tempPath(csv ? QStringLiteral("nomes.csv") : QStringLiteral("nomes.txt"));
        QString error;
        int rows = 0;
        ASSERT_TRUE(qv::gridexport::exportaSql(db.connection(), sql, format, path, &rows, &error))
            << qPrintable(error);
        ASSERT_EQ(rows, n);
        qv::gridexport::ImportSource source;
        source.path = path;
        source.separator = csv ? QLatin1Char(';') : QLatin1Char('\t');
        // The cells as a spreadsheet program gets them: none begins with a formula's sign.
        const QStringList lines =
            QString::fromUtf8(readFile(path))
                .split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), n + 1);
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(cases[i].name.toStdString());
            QString first = lines[i + 1].section(source.separator, 0, 0);
            if (csv && first.startsWith(QLatin1Char('"'))) first = first.mid(1);
            // A text file holds no tab inside a cell: it becomes a blank, and the cell then
            // begins with the blank.
            const QString expected =
                csv || !cases[i].name.contains(QLatin1Char('\t'))
                    ? cases[i].written
                    : QString(cases[i].name).replace(QLatin1Char('\t'), QLatin1Char(' '));
            EXPECT_EQ(first, expected);
            EXPECT_EQ(lines[i + 1].section(source.separator, 1), QStringLiteral("-12,50"));
        }
        QList<QStringList> read;
        ASSERT_TRUE(qv::gridexport::leImportacao(source, read, &error)) << qPrintable(error);
        ASSERT_EQ(read.size(), n + 1);
        for (int i = 0; i < n; ++i) {
            QString expected = cases[i].name;
            if (!csv) expected.replace(QLatin1Char('\t'), QLatin1Char(' '));
            EXPECT_EQ(read[i + 1].value(0), expected) << i;
        }
    }
}

// Dates, times and moments go to .xls and .xlsx as numbers shown in a date format: the program's
// reader gets date cells back, and the .xlsx sheet's cells point at the date formats.
TEST_F(GridExportTest, DatesGoToSpreadsheetsAsDateCells) {
    db.connection().execScript(QStringLiteral(
        "CREATE TABLE ESTADA (DIA DATE, HORA TIME, MOMENTO DATETIME, NOME VARCHAR(20));"
        "INSERT INTO ESTADA VALUES ('2024-03-10', '14:30:00', '2024-03-10 14:30:15', 'Ana');"
        "INSERT INTO ESTADA VALUES ('1900-02-28', '00:00:00', '2100-12-31 23:59:59', 'Bia');"));
    const QString sql = QStringLiteral("SELECT * FROM ESTADA ORDER BY NOME");
    const QString xls = qvtest::tempPath(QStringLiteral("datas.xls"));
    const QString xlsx = qvtest::tempPath(QStringLiteral("datas.xlsx"));
    QString error;
    ASSERT_TRUE(qv::gridexport::exportaSql(db.connection(), sql, Format::Xls, xls, nullptr, &error))
        << qPrintable(error);
    ASSERT_TRUE(
        qv::gridexport::exportaSql(db.connection(), sql, Format::Xlsx, xlsx, nullptr, &error))
        << qPrintable(error);

    const QDateTime expected[2][3] = {
        {QDateTime(QDate(2024, 3, 10), QTime(0, 0)), QDateTime(QDate(1899, 12, 30), QTime(14, 30)),
         QDateTime(QDate(2024, 3, 10), QTime(14, 30, 15))},
        {QDateTime(QDate(1900, 2, 28), QTime(0, 0)), QDateTime(QDate(1899, 12, 30), QTime(0, 0)),
         QDateTime(QDate(2100, 12, 31), QTime(23, 59, 59))}};
    const qv::xls::DateKind kinds[3] = {qv::xls::DateKind::Date, qv::xls::DateKind::Time,
                                        qv::xls::DateKind::DateTime};
    const auto book = qv::xls::readWorkbook(xls, &error);
    ASSERT_TRUE(book) << qPrintable(error);
    const auto& sheet = book->front();
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(testing::Message() << r << "," << c);
            const qv::xls::Cell& cell = sheet.cell(r + 1, c);
            ASSERT_EQ(cell.type, qv::xls::Cell::Type::Date);
            EXPECT_EQ(cell.dateKind, kinds[c]);
            if (c == 1)
                EXPECT_EQ(cell.dateTime.time(), expected[r][c].time());
            else
                EXPECT_EQ(cell.dateTime, expected[r][c]);
        }
    EXPECT_EQ(sheet.cell(1, 3).text, QStringLiteral("Ana"));

    // .xlsx: the cell's style names a format of days and months, its value the day's number.
    qv::archive::ZipReader zip(xlsx);
    ASSERT_TRUE(zip.isOpen());
    const auto styles = zip.read(QStringLiteral("xl/styles.xml"));
    const auto sheetXml = zip.read(QStringLiteral("xl/worksheets/sheet1.xml"));
    ASSERT_TRUE(styles && sheetXml);
    QMap<QString, QString> formatCodes;  // numFmtId -> code
    QStringList xfFormats;               // cellXfs in order: their numFmtId
    QXmlStreamReader st(*styles);
    bool inCellXfs = false;
    while (!st.atEnd()) {
        st.readNext();
        if (st.isStartElement() && st.name() == QLatin1String("cellXfs")) inCellXfs = true;
        if (st.isEndElement() && st.name() == QLatin1String("cellXfs")) inCellXfs = false;
        if (st.isStartElement() && st.name() == QLatin1String("numFmt"))
            formatCodes[st.attributes().value(QLatin1String("numFmtId")).toString()] =
                st.attributes().value(QLatin1String("formatCode")).toString();
        if (st.isStartElement() && inCellXfs && st.name() == QLatin1String("xf"))
            xfFormats << st.attributes().value(QLatin1String("numFmtId")).toString();
    }
    ASSERT_FALSE(st.hasError()) << qPrintable(st.errorString());
    QMap<QString, std::pair<QString, QString>> cells;  // ref -> style, value
    QXmlStreamReader sx(*sheetXml);
    QString ref;
    while (!sx.atEnd()) {
        sx.readNext();
        if (sx.isStartElement() && sx.name() == QLatin1String("c")) {
            ref = sx.attributes().value(QLatin1String("r")).toString();
            cells[ref].first = sx.attributes().value(QLatin1String("s")).toString();
        }
        if (sx.isStartElement() && sx.name() == QLatin1String("v"))
            cells[ref].second = sx.readElementText();
    }
    ASSERT_FALSE(sx.hasError()) << qPrintable(sx.errorString());
    const struct {
        const char* ref;
        const char* code;
        double value;
    } want[] = {{"A2", "dd/mm/yyyy", 45361},
                {"B2", "hh:mm", 14.5 / 24},
                {"C2", "dd/mm/yyyy hh:mm:ss", 45361 + (14 * 3600 + 30 * 60 + 15) / 86400.0},
                {"A3", "dd/mm/yyyy", 59},
                {"C3", "dd/mm/yyyy hh:mm:ss", 73415 + 86399 / 86400.0}};
    for (const auto& w : want) {
        SCOPED_TRACE(w.ref);
        const auto cell = cells.value(QLatin1String(w.ref));
        bool ok = false;
        const int style = cell.first.toInt(&ok);
        ASSERT_TRUE(ok && style >= 0 && style < xfFormats.size());
        EXPECT_EQ(formatCodes.value(xfFormats[style]), QLatin1String(w.code));
        EXPECT_NEAR(cell.second.toDouble(), w.value, 1e-9);
    }
}

// Texts longer than a spreadsheet cell holds are cut there and the user is told once per export,
// with their number; the cut texts read back at the limit.
TEST_F(GridExportTest, CutCellsAreToldOncePerExport) {
    add("000001", QStringLiteral("Ana"), 10);
    add("000002", QStringLiteral("Bia"), 20);
    add("000003", QStringLiteral("Caio"), 30);
    db.connection().exec(QStringLiteral("UPDATE HOSPEDE SET HOS_OBS = ? WHERE HOS_CODHOSPEDE <> "
                                        "'000002'"),
                         {QString(40000, QLatin1Char('x'))});
    show();
    t->field(QStringLiteral("HOS_OBS")).setDisplayLabel(QStringLiteral("Observações"));
    for (const auto& f : {std::make_pair(4, "xls"), std::make_pair(3, "xlsx")}) {
        SCOPED_TRACE(f.second);
        qvtest::dialogs().clearShown();
        const QString path = qvtest::tempPath(QStringLiteral("longo.") + QLatin1String(f.second));
        qvtest::dialogs().answerChoice(QStringLiteral("ProssegExportOPC"), 1);
        qvtest::dialogs().answerChoice(QStringLiteral("ExpArqOPC"), 4);
        qvtest::dialogs().onExec(QStringLiteral("ExportDialog"), [&](QDialog& d) {
            d.findChild<QComboBox*>(QStringLiteral("Formato"))->setCurrentIndex(f.first);
            d.findChild<QLineEdit*>(QStringLiteral("Arquivo"))->setText(path);
            return int(QDialog::Accepted);
        });
        qvtest::dialogs().answerMessage(qv::dlg::Ok);
        qvtest::dialogs().answerMessage(qv::dlg::No);
        ASSERT_TRUE(qv::gridexport::ExportaGrade(grid.get()));
        const QStringList shown = qvtest::dialogs().messagesShown();
        ASSERT_EQ(shown.size(), 2);
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("2 célula(s) com mais de 32.767")))
            << qPrintable(shown[0]);
        EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Os dados foram exportados")));
    }
    const auto book = qv::xls::readWorkbook(qvtest::tempPath(QStringLiteral("longo.xls")));
    ASSERT_TRUE(book);
    EXPECT_EQ(book->front().cell(1, 2).text.size(), qv::xls::kMaxTextLength);
}

// With no file chosen before, the export dialog proposes the data folder's file named by the
// word "Exportação" in the program's language, never the Portuguese one spelt without accents.
TEST_F(GridExportTest, TheFirstProposedFileIsNamedInTheProgramsLanguage) {
    ASSERT_TRUE(comp.CarregaLangArquivo());
    comp.Assimilar = true;
    const struct {
        int lang;
        const char* nome;
    } casos[] = {{qv::ui::kLangPt, "Exportação"},
                 {qv::ui::kLangEn, "Export"},
                 {5, "Export"},   // German
                 {36, "تصدير"}};  // Arabic
    for (const auto& c : casos) {
        SCOPED_TRACE(c.lang);
        comp.ComboIndex = c.lang;
        comp.WriteSetting(QStringLiteral("Config"), QStringLiteral("ExportArquivo"), QString());
        QString proposto;
        qvtest::dialogs().onExec(QStringLiteral("ExportDialog"), [&](QDialog& d) {
            proposto = d.findChild<QLineEdit*>(QStringLiteral("Arquivo"))->text();
            return int(QDialog::Rejected);
        });
        Format format{};
        QString path;
        EXPECT_FALSE(qv::gridexport::escolheExportacao(format, path));
        EXPECT_EQ(QFileInfo(proposto).fileName(), QString::fromUtf8(c.nome));
        EXPECT_EQ(QFileInfo(proposto).absolutePath(),
                  QFileInfo(qv::part<CompSystem>().AplicationDataPath() + QStringLiteral("x"))
                      .absolutePath());
        EXPECT_FALSE(proposto.contains(QStringLiteral("Exportacao")));
    }
}
