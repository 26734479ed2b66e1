// The bill a check-out prints, read back from its PDF: every line, its block and the grand total
// at the cent whatever the quantities and prices, and the stay the check-out closed, named by its
// key, whatever other stay an open dataset stands on.
#include <QDialog>
#include <QFile>
#include <QFont>
#include <QRegularExpression>
#include <algorithm>
#include <functional>

#include "../../reports/ReportsFixture.h"
#include "finance/FinanceFixture.h"
#include "frontdesk/desk/DeskFixture.h"
#include "reports/CompReports.h"
#include "reports/Reports.h"
#include "support/Consistency.h"
#include "support/TestEnv.h"

using namespace desktest;
using qv::db::Dataset;

namespace {

class CheckOutBill : public DeskCommands {
protected:
    std::unique_ptr<TListReport> reports;
    std::unique_ptr<qv::sys::ScopedRecordingLauncher> opener;

    void SetUp() override {
        DeskCommands::SetUp();
        comp.LangPadrao = comp.Langpt;  // the bill's captions as written
        // The layouts' face prints in the committed font, so that the PDF's texts read back.
        QFont::insertSubstitution(u8("Arial"), qvtest::fixtureFont());
        reports = std::make_unique<TListReport>();
        opener = std::make_unique<qv::sys::ScopedRecordingLauncher>();
        fintest::writeProduct(conn(), "000001", "0000000000001", "Cerveja", 1000, 4.5);
        savedStay("000001", "000001", "000001");
        comp.WriteSetting(u8("Config"), u8("ConfigImp"), u8("2"));  // to the PDF file
    }
    void TearDown() override {
        opener.reset();
        reports.reset();
        QFont::removeSubstitutions(u8("Arial"));
        DeskCommands::TearDown();
    }

    // The lines window `name` of a charge command on the board's room: `work` adds lines.
    void command(const char* name, void (CompFrontDesk::*run)(), std::function<void()> work) {
        board();
        dialogs().onExec(u8(name), [work](QDialog&) {
            work();
            return int(QDialog::Accepted);
        });
        (front().*run)();
    }

    // Check-out of the board's room 101, saved, then the stay reports' option `option` (and the
    // A4 bill's paper) to the PDF; the PDF's text.
    QString checkOutAndPrint(int option) {
        QFile::remove(qv::part<CompReports>().ArquivoPDF());
        board();
        dialogs().onExec(u8("EditRegFechEntr"), [this](QDialog&) {
            dialogs().answerMessage(mrYes);  // "Deseja gravar o fechamento desta hospedagem?"
            return int(QDialog::Accepted);
        });
        dialogs().answerChoice(u8("PrintRecepOPC"), option);
        if (option == 0) dialogs().answerChoice(u8("PrintOPCNota"), 0);
        front().FechamentoExecute();
        EXPECT_FALSE(
            column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), "ENT_HORASAIDA").isNull());
        return rt::poppler(u8("pdftotext"),
                           {u8("-layout"), qv::part<CompReports>().ArquivoPDF(), u8("-")});
    }
};

// An amount as printed ("R$ 1.234,56", "-0,09"), in cents.
qint64 cents(QString printed) {
    const bool negative = printed.contains(QLatin1Char('-'));
    printed.remove(QRegularExpression(u8("[^0-9]")));
    return negative ? -printed.toLongLong() : printed.toLongLong();
}

// The amounts printed after each caption matching `caption`, in the order printed.
QList<qint64> amountsAfter(const QString& text, const QString& caption) {
    QList<qint64> out;
    const QRegularExpression re(caption + u8(R"(\s*(-?\s*(?:R\$\s*)?-?[0-9.]+,[0-9]{2}))"));
    for (auto it = re.globalMatch(text); it.hasNext();) out << cents(it.next().captured(1));
    return out;
}

struct Linha {
    double quantidade, preco;
    qint64 centavos;  // the line's total at the cent, by hand: half a cent goes up
};

}  // namespace

// Consumption lines and calls whose quantity times price falls on or about half a cent, through
// the stay's charge windows and its check-out to the printed bill: each line prints its total at
// the cent, each block's total is the sum of its lines as printed, the summary repeats the blocks,
// and the grand total is the lodging plus those blocks (no extras here), as the stay stores it.
TEST_F(CheckOutBill, LinesBlocksAndGrandTotalAgreeToTheCent) {
    const Linha consumo[] = {
        {0.005, 18.99, 9},  // 0.09495
        {0.5, 0.01, 1},     // 0.005
        {2.5, 0.01, 3},     // 0.025
        {3, 0.335, 101},    // 1.005 (1.00499999... as a double)
        {7, 1.145, 802},    // 8.015
        {0.125, 0.1, 1},    // 0.0125
        {1, 4.5, 450},      // 4.50
        {0.005, 18.99, 9},  // the same again: 0.19 by line, 0.1899 unrounded
    };
    const Linha ligacoes[] = {
        {2.5, 0.33, 83},   // 0.825
        {3, 0.335, 101},   // 1.005
        {12.5, 0.4, 500},  // 5.00
    };
    command("BuscBar", &CompFrontDesk::ConsumoExecute, [&] {
        for (const Linha& l : consumo) {
            Dataset& b = dm.TBBar;
            b.append();
            b.field(u8("BAR_CODPRODUTO")).setAsString(u8("000001"));
            b.field(u8("BAR_QUANTIDADE")).setAsFloat(l.quantidade);
            b.field(u8("BAR_VALORUNITARIO")).setAsFloat(l.preco);
            ASSERT_TRUE(save(b));
        }
    });
    command("BuscLig", &CompFrontDesk::LigacoesExecute, [&] {
        for (const Linha& l : ligacoes) {
            Dataset& g = dm.TBLig;
            g.append();
            g.field(u8("LIG_MINFALADO")).setAsFloat(l.quantidade);
            g.field(u8("LIG_MINVALOR")).setAsFloat(l.preco);
            ASSERT_TRUE(save(g));
        }
    });
    ASSERT_TRUE(messages().isEmpty()) << messages().join(u8(" | ")).toStdString();

    const QString text = checkOutAndPrint(0);
    ASSERT_FALSE(text.isEmpty());
    const auto soma = [](const auto& linhas) {
        qint64 s = 0;
        for (const Linha& l : linhas) s += l.centavos;
        return s;
    };
    const qint64 bar = soma(consumo), lig = soma(ligacoes);
    ASSERT_EQ(bar, 1376);
    ASSERT_EQ(lig, 684);

    // The lines, the consumption block's first, in any order within each block.
    QList<qint64> impressas = amountsAfter(text, u8(R"(Valor Total\.:)"));
    ASSERT_EQ(impressas.size(), int(std::size(consumo) + std::size(ligacoes)))
        << text.toStdString();
    QList<qint64> esperadas;
    for (const Linha& l : consumo) esperadas << l.centavos;
    QList<qint64> blocoBar = impressas.mid(0, int(std::size(consumo)));
    QList<qint64> blocoLig = impressas.mid(int(std::size(consumo)));
    std::sort(blocoBar.begin(), blocoBar.end());
    std::sort(esperadas.begin(), esperadas.end());
    EXPECT_EQ(blocoBar, esperadas);
    esperadas.clear();
    for (const Linha& l : ligacoes) esperadas << l.centavos;
    std::sort(blocoLig.begin(), blocoLig.end());
    std::sort(esperadas.begin(), esperadas.end());
    EXPECT_EQ(blocoLig, esperadas);

    // Each block's total, then the summary's line of it.
    EXPECT_EQ(amountsAfter(text, u8(R"(Total de Consumo\.+:)")), (QList<qint64>{bar, bar}));
    EXPECT_EQ(amountsAfter(text, u8(R"(Total de Ligações\.+:)")), (QList<qint64>{lig, lig}));

    // The grand total: the lodging and the blocks, as stored.
    const QList<qint64> hospedagem = amountsAfter(text, u8(R"(Valor da Hospedagem\.+:)"));
    const QList<qint64> extras = amountsAfter(text, u8(R"(Total de Extras\.+:)"));
    const QList<qint64> geral = amountsAfter(text, u8(R"(Total a Pagar\.+:)"));
    ASSERT_EQ(hospedagem.size(), 1);
    ASSERT_EQ(geral.size(), 1);
    EXPECT_EQ(extras, QList<qint64>{0});
    EXPECT_GT(hospedagem.front(), 0);
    EXPECT_EQ(geral.front(), hospedagem.front() + bar + lig);
    const auto stored = [&](const char* col) {
        return std::llround(column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), col).toDouble() *
                            100);
    };
    EXPECT_EQ(stored("ENT_TOTALBAR"), bar);
    EXPECT_EQ(stored("ENT_TOTALLIGACAO"), lig);
    EXPECT_EQ(stored("ENT_TOTALGERAL"), geral.front());
    // Each line is stored at its cent.
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM BAR WHERE BAR_VALORTOTAL <> ROUND(BAR_VALORTOTAL, 2)")),
              0);
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM LIGACAO WHERE LIG_TOTAL <> ROUND(LIG_TOTAL, 2)")), 0);
    EXPECT_TRUE(qvtest::Consistency::check(conn()).isEmpty())
        << qvtest::Consistency::check(conn()).join(u8("\n")).toStdString();
}

// The stay reports a check-out prints are those of the stay it closed, by its key, while the
// closings list stands on another, closed, stay: the bill (its guest, room and consumption), the
// consumption report (its room and line) and the guest card (its guest).
TEST_F(CheckOutBill, TheReportsAreOfTheStayClosedWhateverOtherStayIsCurrent) {
    fintest::writeProduct(conn(), "000002", "0000000000002", "Vinho do Porto", 100, 30);
    command("BuscBar", &CompFrontDesk::ConsumoExecute, [&] {
        Dataset& b = dm.TBBar;
        b.append();
        b.field(u8("BAR_CODPRODUTO")).setAsString(u8("000001"));
        b.field(u8("BAR_QUANTIDADE")).setAsFloat(2);
        ASSERT_TRUE(save(b));
    });
    // Bruno's stay in 102, closed before, with its own line.
    stay("000002", "000002", "000002", "10:00:00", familia);
    insert("BAR", {{u8("BAR_CONTROLE"), 900},
                   {u8("BAR_CODENTRADA"), u8("000002")},
                   {u8("BAR_CODPRODUTO"), u8("000002")},
                   {u8("BAR_DATA"), u8("2024-03-02")},
                   {u8("BAR_QUANTIDADE"), 1},
                   {u8("BAR_VALORUNITARIO"), 30},
                   {u8("BAR_VALORTOTAL"), 30}});

    struct Caso {
        const char* nome;
        int opcao;                // of "Relatórios da Hospedagem"
        QStringList tem, naoTem;  // texts of the stay closed, and of the other
    } casos[] = {
        {"bill", 0, {u8("Ana"), u8("Cerveja"), u8("101")}, {u8("Bruno"), u8("Vinho")}},
        {"consumption report", 2, {u8("Cerveja"), u8("101")}, {u8("Vinho"), u8("102")}},
        {"guest card", 7, {u8("Ana")}, {u8("Bruno")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The stay open again in 101; the closings list open on Bruno's stay.
        conn().exec(
            u8("UPDATE ENTRAHOSPEDE SET ENT_DATASAIDA = NULL, ENT_HORASAIDA = NULL"
               " WHERE ENT_CODENTRADA = '000001'"));
        conn().exec(
            u8("UPDATE APARTAMENTO SET APA_SITUACAO = 'OCUPADO', APA_CODENTRADA ="
               " '000001' WHERE APA_CODAPARTAMENTO = '000001'"));
        dm.QryTBFechEntr.open();
        ASSERT_TRUE(dm.QryTBFechEntr.locate(u8("ENT_CODENTRADA"), u8("000002")));

        const QString text = checkOutAndPrint(c.opcao);
        ASSERT_FALSE(text.isEmpty());
        for (const QString& t : c.tem) EXPECT_TRUE(text.contains(t)) << t.toStdString();
        for (const QString& t : c.naoTem) EXPECT_FALSE(text.contains(t)) << t.toStdString();
        EXPECT_EQ(dm.QryTBFechEntr.field(u8("ENT_CODENTRADA")).asString(), u8("000002"));
        dm.QryTBFechEntr.close();
    }
}
