#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>

#include "data/registers/RegFixture.h"
#include "platform/db/SqlDatasets.h"
#include "platform/xls/Xls.h"
#include "windows/export/FiscalExport.h"

using namespace regtest;

namespace {

// The system's Python, where the distribution's spreadsheet readers are installed.
QString systemPython() {
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
               ? QStringLiteral("/usr/bin/python3")
               : QStringLiteral("python3");
}

class Fiscal : public Regras {
protected:
    QString folder = qvtest::tempPath(QStringLiteral("T"));
    // The sheet as read back: by python3-xlrd where present, always by the program's reader.
    std::vector<std::vector<qv::xls::Cell>> sheet(const QString& name) {
        const auto book = qv::xls::readWorkbook(folder + QStringLiteral("/MarketUP/") + name);
        EXPECT_TRUE(book.has_value()) << qPrintable(name);
        if (!book) return {};
        return book->front().cells;
    }
};

}  // namespace

TEST_F(Fiscal, MarkedGuestsBecomeTheClientsSheetOfTheirFolder) {
    guest("000001", "Ana");
    guest("000002", "Bia");
    guest("000003", "Caio");
    for (const char* c : {"000001", "000002", "000003"}) client(c, "x");
    conn().exec(
        u8("UPDATE ACADCLIE SET NOME = (SELECT HOS_HOSPEDE FROM HOSPEDE WHERE "
           "HOS_CODHOSPEDE = CODIGO), ENDERECO = 'Rua 7 de Setembro, 120', SEXO = "
           "'Feminino', DATA_NASC = '1990-05-04'"));
    dm.TBHosp.setIndexFieldNames(u8("HOS_CODHOSPEDE"));
    dm.TBHosp.open();
    // All rows: the folder asked and kept.
    dialogs().answerChoice(QStringLiteral("ProssegExportOPC"), 1);
    dialogs().answerFiles({folder});
    EXPECT_TRUE(
        qv::gridexport::PastaFiscSystem(nullptr, dm.TBHosp, u8("MarketUP"), u8("Clientes")));
    EXPECT_EQ(comp.ConfigText(u8("PathExpFiscSist")), folder);
    const auto rows = sheet(u8("Clientes.xls"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][0].text, u8("Nome"));
    EXPECT_EQ(rows[0][21].text, u8("DataNascimento"));
    EXPECT_EQ(rows[3][0].text, u8("Caio"));
    EXPECT_EQ(rows[1][2].text, u8("F"));
    EXPECT_EQ(rows[1][15].text, u8("120")) << "the address's last group of digits";
    EXPECT_EQ(rows[1][21].text, u8("04/05/1990"));
    // Fillers that would invent facts stay empty.
    EXPECT_TRUE(rows[1][5].isEmpty());   // ERG
    EXPECT_TRUE(rows[1][16].isEmpty());  // Complemento

    QProcess py;
    py.start(systemPython(),
             {u8("-c"),
              u8("import sys\ntry:\n import xlrd\nexcept ImportError:\n sys.exit(3)\n"
                 "s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\nprint(s.nrows)"),
              folder + u8("/MarketUP/Clientes.xls")});
    ASSERT_TRUE(py.waitForFinished(30000));
    if (py.exitCode() == 0) {
        EXPECT_EQ(py.readAllStandardOutput().trimmed(), QByteArray("4"));
    }

    // A second export starts from an empty sheet; a guest without its client is left out.
    conn().exec(u8("DELETE FROM ACADCLIE WHERE CODIGO = '000002'"));
    int skipped = 0;
    EXPECT_EQ(qv::gridexport::exportaFiscal(dm.TBHosp, {}, u8("Clientes"), u8("MarketUP"), folder,
                                            &skipped),
              2);
    EXPECT_EQ(skipped, 1);
    const auto again = sheet(u8("Clientes.xls"));
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[1][0].text, u8("Ana"));
    EXPECT_EQ(again[2][0].text, u8("Caio"));
}

TEST_F(Fiscal, CallsAreNumbersAndAMissingProductIsSkipped) {
    qv::db::MemTable calls(u8("calls"));
    calls.setFieldDefs({{u8("LIG_CONTROLE"), qv::db::DataType::String, 10},
                        {u8("LIG_TOTAL"), qv::db::DataType::Float}});
    calls.open();
    calls.append();
    calls.field(u8("LIG_CONTROLE")).setAsString(u8("000007"));
    calls.field(u8("LIG_TOTAL")).setValue(12.5);
    calls.post();
    int skipped = 0;
    EXPECT_EQ(
        qv::gridexport::exportaFiscal(calls, {}, u8("Serviços"), u8("MarketUP"), folder, &skipped),
        1);
    const auto rows = sheet(u8("Serviços.xls"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][0].text, u8("000007"));
    EXPECT_EQ(rows[1][1].text, u8("Ligação Telefônica"));
    EXPECT_EQ(rows[1][3].type, qv::xls::Cell::Type::Number);
    EXPECT_DOUBLE_EQ(rows[1][3].number, 12.5);

    qv::db::MemTable lines(u8("lines"));
    lines.setFieldDefs({{u8("BAR_CODPRODUTO"), qv::db::DataType::String, 6}});
    lines.open();
    lines.append();
    lines.field(u8("BAR_CODPRODUTO")).setAsString(u8("999999"));
    lines.post();
    EXPECT_EQ(
        qv::gridexport::exportaFiscal(lines, {}, u8("Produtos"), u8("MarketUP"), folder, &skipped),
        0);
    EXPECT_EQ(skipped, 1);
    ASSERT_TRUE(QFileInfo::exists(folder + u8("/MarketUP/Produtos.xls")));
    EXPECT_LE(sheet(u8("Produtos.xls")).size(), 1u) << "no row but the titles";

    // "Conta Azul" writes nothing.
    EXPECT_EQ(qv::gridexport::exportaFiscal(calls, {}, u8("Serviços"), u8("Conta Azul"),
                                            qvtest::tempPath(u8("CA")), &skipped),
              0);
    EXPECT_FALSE(QFileInfo::exists(qvtest::tempPath(u8("CA/Conta Azul"))));
}
