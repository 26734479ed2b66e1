#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTextDocument>
#include <QXmlStreamReader>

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
