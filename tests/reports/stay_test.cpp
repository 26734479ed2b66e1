// The documents of one stay: the bill by the kind of calculation, the coupon, the option lists
// of the board and of the closings, the stay the notes are about, and a job of several bills.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QWidget>

#include "ReportsFixture.h"
#include "data/CompErrors.h"
#include "platform/db/Connection.h"
#include "platform/models/DbGrid.h"
#include "platform/report/PreviewDialog.h"
#include "ui/Traduz.h"

using namespace reptest;

namespace {

class Stay : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        hotelWithAGuest();
    }

    // Prints a document of the stay as PDF and returns its text laid out.
    QString pdf(const char* designer) {
        comp.WriteSetting(u8("Config"), u8("ConfigImp"), u8("2"));
        comp.LoadDoc(u8(designer), false);
        return pdfText(comp.ArquivoPDF());
    }
};

// The positions of the texts in order; -1 for a text not found after the one before.
std::vector<qsizetype> positions(const QString& text, const QStringList& items) {
    std::vector<qsizetype> out;
    qsizetype from = 0;
    for (const QString& item : items) {
        const qsizetype at = text.indexOf(item, from);
        out.push_back(at);
        if (at >= 0) from = at + item.size();
    }
    return out;
}

}  // namespace

// An hourly stay's bill: its quantity and rate texts and its hours total, the items in order.
TEST_F(Stay, AnHourlyStaysBillPrintsItsHoursAndRateInTheOrderOfTheLayout) {
    const FixtureFontPrint font;
    Totais t;
    t.tipo = 2;
    t.qtdHoras = 3;
    t.porHora = 15;
    t.totalHoras = 45;
    t.totalDiaria = 999;
    t.subTotal = t.totalGeral = 45;
    stay("000001", "000001", "000001", t);
    board("000001");
    ASSERT_TRUE(comp.ProcessaNotSQLExecute());
    const QString text = pdf("DesigNotCobr");
    const QStringList order = {u8("Hotel das Palmeiras"),
                               u8("MOVIMENTAÇÃO DO APARTAMENTO"),
                               u8("Apartamento.:"),
                               u8("101"),
                               u8("Hóspede.:"),
                               u8("Maria Souza"),
                               u8("Data de Entrada"),
                               u8("08/03/2026"),
                               u8("3 Hora(s) Hospedada(s)."),
                               u8("Valor da Hospedagem..:"),
                               u8("R$ 45,00"),
                               u8("R$ 15,00 cobrado por cada hora hospedada."),
                               u8("Total de Consumo.....:"),
                               u8("Total de Ligações....:"),
                               u8("Total de Extras......:"),
                               u8("Total da Hospedagem..:"),
                               u8("Pendências...........:"),
                               u8("Descontos/Acréscimos.:"),
                               u8("Adiantamentos........:"),
                               u8("Total a Pagar........:"),
                               u8("R$45,00")};
    const std::vector<qsizetype> at = positions(text, order);
    for (int i = 0; i < order.size(); ++i)
        EXPECT_GE(at[size_t(i)], 0) << order[i].toStdString() << " missing or out of order in:\n"
                                    << text.toStdString();
    EXPECT_FALSE(text.contains(u8("999"))) << "the daily total is not the hourly stay's amount";
}

// The stay amount, the quantity and the rate follow the kind of calculation; the coupon shows the
// quantity in capitals.
TEST_F(Stay, TheSummaryTextsFollowTheKindOfCalculation) {
    struct Caso {
        int tipo;
        const char* qtd;
        const char* taxa;
        const char* valor;
    } casos[] = {
        {0, "2 Diária(s) Comum(ns) Hospedada(s).",
         "R$ 100,00 cobrado por cada diária comum hospedada.", "R$ 200,00"},
        {1, "2 Dia(s) Exato(s) (24 Hs) Hospedado(s).",
         "R$ 100,00 cobrado por cada dia exato (24 Hs) hospedado.", "R$ 200,00"},
        {2, "3 Hora(s) Hospedada(s).", "R$ 15,00 cobrado por cada hora hospedada.", "R$ 45,00"},
        {3, "90 Minuto(s) Hospedado(s).", "R$ 0,50 cobrado por cada minuto hospedado.", "R$ 45,00"},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        Totais t;
        t.tipo = c.tipo;
        t.qtdDiaria = 2;
        t.totalDiaria = 200;
        t.qtdHoras = 3;
        t.porHora = 15;
        t.totalHoras = 45;
        t.qtdMinutos = 90;
        t.porMinuto = 0.5;
        t.totalMinutos = 45;
        const QString code = QString::number(++n).rightJustified(6, QLatin1Char('0'));
        stay(code.toLatin1().constData(), "000001", "000001", t);
        conn().exec(u8("UPDATE APARTAMENTO SET APA_CODENTRADA = ?"), {code});
        board("000001");
        ASSERT_TRUE(comp.ProcessaNotSQLExecute());
        const qv::report::Page bill = gera("RBNotCobr").pages.at(0);
        EXPECT_EQ(bill.textsOf(u8("QtdHospedCobr")), QStringList{u8(c.qtd)});
        EXPECT_EQ(bill.textsOf(u8("PorQtdCobr")), QStringList{u8(c.taxa)});
        EXPECT_EQ(bill.textsOf(u8("LBNotCobr")), QStringList{u8(c.valor)});
        const qv::report::Page pend = gera("RBNotCobrPend").pages.at(0);
        EXPECT_EQ(pend.textsOf(u8("QtdHospedCobrPend")), QStringList{u8(c.qtd)});
        EXPECT_EQ(pend.textsOf(u8("LBNotCobrPend")), QStringList{u8(c.valor)});
        const qv::report::Page cupom = gera("RBCupom").pages.at(0);
        EXPECT_EQ(cupom.textsOf(u8("QtdHospedCupom")), QStringList{u8(c.qtd).toUpper()});
        EXPECT_EQ(cupom.textsOf(u8("LBNotCupom")), QStringList{u8(c.valor)});
    }
}

// "Cupom 80 mm": the coupon's paper, and the unit of each consumption line (none without one).
TEST_F(Stay, TheCouponIsEightyMillimetresWideAndShowsTheUnitOfEachLine) {
    Totais t;
    t.totalBar = 12;
    stay("000001", "000001", "000001", t);
    insert("UNIDMED",
           {{u8("CODIGO"), 7}, {u8("DESCRICAO"), u8("Unidade")}, {u8("SIGLA"), u8("UN")}});
    product("000001", "Água Mineral", 7);
    product("000002", "Gelo");
    consumption(1, "000001", "000001", 2, 3);
    consumption(2, "000001", "000002", 1, 6);
    board("000001");
    dialogs().answerChoice(u8("PrintRecepOPC"), 0);
    dialogs().answerChoice(u8("PrintOPCNota"), 1);
    comp.WriteSetting(u8("Config"), u8("ConfigImp"), u8("2"));
    comp.RelatGeralRecepOPC();
    EXPECT_EQ(opener->opened, QStringList{comp.ArquivoPDF()});
    const QString info = rt::poppler(u8("pdfinfo"), {comp.ArquivoPDF()});
    const QRegularExpressionMatch m =
        QRegularExpression(u8("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    ASSERT_TRUE(m.hasMatch()) << info.toStdString();
    EXPECT_NEAR(m.captured(1).toDouble(), 226.8, 0.05);
    EXPECT_NEAR(m.captured(2).toDouble(), 841.9, 0.05);
    const qv::report::Page page = gera("RBCupom").pages.at(0);
    EXPECT_EQ(page.textsOf(u8("LBRBCupUN")), (QStringList{u8("UN"), QString()}));
}

// The bill and the coupon print each consumption line's quantity and unit price with the
// decimals they are stored with, so that quantity times unit price reads as the line's amount.
TEST_F(Stay, TheBillsPrintQuantityAndUnitPriceAsStored) {
    Totais t;
    t.totalBar = 100.49 + 37.04 + 10.25;
    stay("000001", "000001", "000001", t);
    product("000001", "Água Mineral");
    const struct {
        double qtd, unitario, total;
        const char *qtdImpressa, *unitarioImpresso, *totalImpresso;
    } linhas[] = {{1.005, 99.99, 100.49, "1,005", "R$99,99", "R$100,49"},
                  {3, 12.345, 37.04, "3", "R$12,345", "R$37,04"},
                  {2.5, 4.1, 10.25, "2,5", "R$4,10", "R$10,25"}};
    int n = 0;
    for (const auto& l : linhas)
        insert("BAR", {{u8("BAR_CONTROLE"), ++n},
                       {u8("BAR_CODENTRADA"), u8("000001")},
                       {u8("BAR_CODPRODUTO"), u8("000001")},
                       {u8("BAR_DATA"), u8("2026-03-09")},
                       {u8("BAR_QUANTIDADE"), l.qtd},
                       {u8("BAR_VALORUNITARIO"), l.unitario},
                       {u8("BAR_VALORTOTAL"), l.total}});
    board("000001");
    ASSERT_TRUE(comp.ProcessaNotSQLExecute());
    for (const char* relatorio : {"RBNotCobr", "RBCupom"}) {
        SCOPED_TRACE(relatorio);
        const QStringList textos = gera(relatorio).pages.at(0).texts();
        for (const auto& l : linhas)
            for (const char* impresso : {l.qtdImpressa, l.unitarioImpresso, l.totalImpresso})
                EXPECT_TRUE(textos.contains(u8(impresso)))
                    << impresso << " not among: " << textos.join(u8(" | ")).toStdString();
        for (const char* arredondado : {"1,01", "R$12,35"})
            EXPECT_FALSE(textos.contains(u8(arredondado))) << arredondado;
    }
}

// "Relatórios da Hospedagem" needs an occupied room and the right; only then the option list.
TEST_F(Stay, TheStayReportsOfTheBoardNeedAnOccupiedRoomAndTheRight) {
    Totais t;
    stay("000001", "000001", "000001", t);
    room("000002", "102", "LIVRE", nullptr, 1);
    dialogs().allowUnanswered(true);  // notices take their OK
    struct Caso {
        const char* nome;
        const char* sala;
        bool direito;
        QStringList mensagens;
        bool opcoes;  // the option list shows
    } casos[] = {
        {"a free room",
         "000002",
         true,
         {u8("Não é possível realizar esta operação porque o apartamento está vazio.")},
         false},
        {"no right", "000001", false, {u8("Usuário não autorizado, acesso negado!")}, false},
        {"an occupied room", "000001", true, {}, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        board(c.sala);
        const bool direito = c.direito;
        comp.MenuItemEnabledHook = [direito](const QString& item) {
            return direito || item != u8("MRelatHosp");
        };
        dialogs().clearShown();
        comp.MenuRelatGeralRecepOPCExecute();
        EXPECT_EQ(dialogs().messagesShown(), c.mensagens);
        EXPECT_EQ(dialogs().shownOfKind(u8("choice")).size(), c.opcoes ? 1u : 0u);
    }
}

// Without rooms, the question whether to register them comes instead.
TEST_F(Stay, AnEmptyBoardAsksForTheRooms) {
    conn().exec(u8("DELETE FROM APARTAMENTO"));
    dm.FechaAbre(dm.QryTBRecep);
    ASSERT_TRUE(dm.MQryTBRecep.isEmpty());
    dialogs().answerMessage(mrNo);
    comp.MenuRelatGeralRecepOPCExecute();
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{u8("Atenção, antes de ter acesso aos recursos do programa, é necessário "
                             "cadastrar os apartamentos. Deseja cadastrá-los agora?")});
}

namespace {

// Records the texts of the hint windows as they show.
class HintsShown : public QObject {
public:
    QStringList texts;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->objectName() == u8("HintWindow"))
            if (auto* l = qobject_cast<QLabel*>(o)) texts << l->text();
        return false;
    }
};

class Batch : public Stay {
protected:
    QWidget window;  // the multi-room window
    std::unique_ptr<qv::models::DbGrid> grid;

    // Three stays as rows of the multi-room window, all selected; the second one has enough
    // consumption for three pages.
    void SetUp() override {
        Stay::SetUp();
        const char* guests[] = {"Ana Lima", "Bruno Costa", "Carla Dias"};
        product("000001", "Água Mineral");
        dm.MMultEntr.open();
        for (int i = 0; i < 3; ++i) {
            const QByteArray n = QByteArray::number(i + 2).rightJustified(6, '0');
            guest(n.constData(), guests[i]);
            room(n.constData(), QByteArray::number(200 + i).constData(), "OCUPADO", n.constData());
            Totais t;
            stay(n.constData(), n.constData(), n.constData(), t);
            dm.MMultEntr.append();
            const auto f = [&](const char* name) -> qv::db::Field& {
                return dm.MMultEntr.field(u8(name));
            };
            f("ENT_CODENTRADA").setValue(u8(n.constData()));
            f("ENT_CODAPARTAMENTO").setValue(u8(n.constData()));
            f("ENT_CODHOSPEDE").setValue(u8(n.constData()));
            f("ENT_DATAENTRADA").setAsDate(QDate(2026, 3, 8));
            f("ENT_HORAENTRADA").setAsTime(QTime(12, 0));
            f("ENT_PREVISAO").setAsDate(QDate(2026, 3, 11));
            f("ENT_HORAPREVISAO").setAsTime(QTime(12, 0));
            f("ENT_TOTALGERAL").setAsFloat(100);
            f("ENT_TOTALPAGO").setAsFloat(0);
            f("ENT_CODFPAGTO").setValue(u8("000001"));
            f("ENT_CODPACOTE").setValue(1);
            dm.MMultEntr.post();
        }
        for (int line = 1; line <= 40; ++line) consumption(line, "000003", "000001", 1, 2);
        window.resize(800, 600);
        window.show();
        grid = std::make_unique<qv::models::DbGrid>(&window);
        grid->setDataSource(&dm.DSMMultEntr);
        grid->setMultiSelect(true);
        for (int r = 0; r < 3; ++r) grid->datasetModel()->setMarked(r, true);
        comp.WinMultApart = &window;
        comp.WinMultApartDBGrid = grid.get();
    }
    void TearDown() override {
        comp.WinMultApart = nullptr;
        comp.WinMultApartDBGrid = nullptr;
        comp.DefaultPrinter = nullptr;
        grid.reset();
        Stay::TearDown();
    }

    // What the multi-room window does: each of the first `ticked` rows in grid order, only
    // those ticked.
    void printAll(int ticked = 3) {
        for (int r = ticked; r < 3; ++r) grid->datasetModel()->setMarked(r, false);
        for (int r = 0; r < ticked; ++r) {
            dm.MMultEntr.setRecNo(r + 1);
            comp.RegSelect = r;
            comp.GBDItem1 = 0;
            comp.NotHospCobrFechExecute();
        }
    }
};

}  // namespace

// The rows print as one job on the printer chosen in the print dialog: every page of every bill
// in grid order, a hint for each row, no paper question.
TEST_F(Batch, SeveralBillsPrintAsOneJobInGridOrder) {
    const FixtureFontPrint font;
    const QString path = qvtest::tempPath(u8("job.pdf"));
    auto printer = pdfPrinter(path);
    comp.DefaultPrinter = printer.get();
    comp.WriteSetting(u8("Config"), u8("ConfigImp"), u8("1"));
    dialogs().answerExec(u8("ReportPrintDialog"), QDialog::Accepted);
    HintsShown hints;
    qApp->installEventFilter(&hints);
    printAll();
    qApp->removeEventFilter(&hints);
    EXPECT_EQ(hints.texts, (QStringList{u8("Imprimindo documento 1 de 3, por favor, aguarde..."),
                                        u8("Imprimindo documento 2 de 3, por favor, aguarde..."),
                                        u8("Imprimindo documento 3 de 3, por favor, aguarde...")}));
    EXPECT_TRUE(dialogs().shownOfKind(u8("choice")).empty()) << "no paper question";
    EXPECT_EQ(dialogs().shownOfKind(u8("window")).size(), 1u) << "one print dialog";
    EXPECT_EQ(comp.NotasLote, nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == u8("HintWindow")) {
            EXPECT_FALSE(w->isVisible());
        }
    const QStringList paginas = pages(pdfText(path));
    ASSERT_GE(paginas.size(), 5) << pdfText(path).toStdString();
    const QStringList esperado = {u8("Ana Lima"), u8("Bruno Costa"), u8("Bruno Costa"),
                                  u8("Bruno Costa"), u8("Carla Dias")};
    for (int i = 0; i < esperado.size(); ++i)
        EXPECT_TRUE(paginas[i].contains(esperado[i])) << "page " << i + 1;
    EXPECT_TRUE(paginas[3].contains(u8("Página 3 de 3")));
    EXPECT_TRUE(paginas.size() == 5 || paginas[5].trimmed().isEmpty()) << "nothing after them";
}

// A batch goes where the print settings say, as one bill does: the PDF file (opened once, its
// place told), the preview of every bill, or the print dialog; never the default printer alone.
TEST_F(Batch, TwoTickedRowsFollowThePrintSetting) {
    const FixtureFontPrint font;
    struct Caso {
        const char* valor;
        const char* janela;  // the window shown, none for the PDF
        bool pdf;
    } casos[] = {
        {"2", nullptr, true}, {"0", "ReportPreview", false}, {"1", "ReportPrintDialog", false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valor);
        comp.WriteSetting(u8("Config"), u8("ConfigImp"), u8(c.valor));
        QFile::remove(comp.ArquivoPDF());
        opener->opened.clear();
        dialogs().clearShown();
        QStringList previstas;
        dialogs().onExec(u8("ReportPreview"), [&](QDialog& d) {
            for (const qv::report::Page& p :
                 static_cast<qv::report::PreviewDialog&>(d).pane()->document().pages)
                previstas << p.texts().join(u8(" "));
            return int(QDialog::Rejected);
        });
        dialogs().onExec(u8("ReportPrintDialog"), [](QDialog&) { return int(QDialog::Rejected); });
        printAll(2);
        const auto janelas = dialogs().shownOfKind(u8("window"));
        if (c.janela) {
            ASSERT_EQ(janelas.size(), 1u);
            EXPECT_EQ(janelas[0].objectName, u8(c.janela));
        } else {
            EXPECT_TRUE(janelas.empty());
        }
        EXPECT_TRUE(dialogs().messagesShown().isEmpty())
            << dialogs().messagesShown().join(u8(" | ")).toStdString();
        EXPECT_EQ(QFileInfo::exists(comp.ArquivoPDF()), c.pdf);
        EXPECT_EQ(opener->opened, c.pdf ? QStringList{comp.ArquivoPDF()} : QStringList{});
        EXPECT_EQ(dialogs().shownOfKind(u8("notice")).size(), c.pdf ? 1u : 0u);
        EXPECT_EQ(comp.NotasLote, nullptr);
        if (c.pdf) {
            const QStringList paginas = pages(pdfText(comp.ArquivoPDF()));
            ASSERT_GE(paginas.size(), 4);
            EXPECT_TRUE(paginas[0].contains(u8("Ana Lima")));
            for (int i = 1; i <= 3; ++i)
                EXPECT_TRUE(paginas[i].contains(u8("Bruno Costa"))) << "page " << i + 1;
            EXPECT_FALSE(pdfText(comp.ArquivoPDF()).contains(u8("Carla Dias"))) << "not ticked";
        }
        if (u8(c.janela ? c.janela : "") == u8("ReportPreview")) {
            ASSERT_EQ(previstas.size(), 4);
            EXPECT_TRUE(previstas[0].contains(u8("Ana Lima")));
            EXPECT_TRUE(previstas[3].contains(u8("Bruno Costa")));
        }
    }
}

// Without a printer the job stops with a message the error handler shows; the hint goes and no
// batch is left behind.
TEST_F(Batch, WithoutAPrinterTheErrorIsToldAndTheHintReleased) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    comp.WriteSetting(u8("Config"), u8("ConfigImp"), u8("1"));
    dialogs().answerExec(u8("ReportPrintDialog"), QDialog::Accepted);
    try {
        printAll();
        ADD_FAILURE() << "no error";
    } catch (const qv::report::ReportError& e) {
        EXPECT_EQ(errorMessageFor(e), e.message());
        EXPECT_TRUE(e.message().contains(u8("impressora")));
    }
    EXPECT_EQ(comp.NotasLote, nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == u8("HintWindow")) {
            EXPECT_FALSE(w->isVisible());
        }
}

// A batch whose every stay is gone: one message names each row, nothing goes to the device and
// nothing of the batch is kept.
TEST_F(Batch, ABatchWithoutAnyBillOnlySaysSo) {
    comp.WriteSetting(u8("Config"), u8("ConfigImp"), u8("2"));
    QFile::remove(comp.ArquivoPDF());
    conn().exec(u8("DELETE FROM BAR"));
    conn().exec(u8("DELETE FROM ENTRAHOSPEDE"));
    dialogs().answerMessage(mrOk);
    printAll();
    // Without the window's lookups the rows are named as the file names their guest and room:
    // the room by its number, never its internal code.
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{u8("As notas de cobrança a seguir não foram encontradas e não serão "
                             "impressas:\n'Ana Lima' / '200'\n'Bruno Costa' / '201'\n"
                             "'Carla Dias' / '202'")});
    EXPECT_FALSE(QFileInfo::exists(comp.ArquivoPDF()));
    EXPECT_TRUE(opener->opened.isEmpty());
    EXPECT_TRUE(dialogs().shownOfKind(u8("notice")).empty());
    EXPECT_EQ(comp.NotasLote, nullptr);
    EXPECT_TRUE(comp.NotasAusentes.isEmpty());
}

// The hint stands over the window: centred across it, a third of the free height from its top,
// in twice its font size.
TEST_F(Batch, TheHintStandsOverTheWindow) {
    window.move(100, 100);
    QWidget* hint = comp.MostraHintWindow(&window, u8("Imprimindo documento 1 de 3"));
    const QRect w(window.mapToGlobal(QPoint(0, 0)), window.size());
    EXPECT_NEAR(hint->x() + hint->width() / 2.0, w.left() + w.width() / 2.0, 1);
    EXPECT_NEAR(hint->y() - w.top(), (w.height() - hint->height()) / 3.0, 1);
    EXPECT_DOUBLE_EQ(hint->font().pointSizeF(), window.font().pointSizeF() * 2);
    comp.LiberaHintWindow(hint);
}

// A line committed with its stay's total while the bill's queries run is in every part of the
// bill or in none: they read the database once.
TEST_F(Stay, TheBillReadsTheStayAndItsLinesAtOneMoment) {
    Totais t;
    t.totalBar = 0;
    stay("000001", "000001", "000001", t);
    product("000001", "Água Mineral");
    board("000001");
    dmtest::KeySetting key;
    auto other = qv::db::Connection::open(abs(), [] {
        qv::db::OpenOptions o = dmtest::keyed();
        o.busyTimeoutMs = 0;
        return o;
    }());
    // Another workstation writes the line and the total between the bill's first two queries.
    bool tried = false, committed = false;
    dm.QryNotCobr.afterOpen = [&](qv::db::Dataset&) {
        if (tried) return;
        tried = true;
        try {
            qv::db::Transaction w(*other);
            other->exec(
                u8("INSERT INTO BAR (BAR_CONTROLE, BAR_CODENTRADA, BAR_CODPRODUTO, "
                   "BAR_DATA, BAR_QUANTIDADE, BAR_VALORUNITARIO, BAR_VALORTOTAL) VALUES "
                   "(1, '000001', '000001', '2026-03-09', 1, 25, 25)"));
            other->exec(u8("UPDATE ENTRAHOSPEDE SET ENT_TOTALBAR = 25"));
            w.commit();
            committed = true;
        } catch (const qv::db::DbError&) {
        }
    };
    ASSERT_TRUE(comp.ProcessaNotSQLExecute());
    ASSERT_TRUE(tried);
    const bool line = !dm.QryBar.isEmpty();
    const double total = dm.QryNotCobr.field(u8("ENT_TOTALBAR")).asFloat();
    EXPECT_EQ(line, total == 25) << "line " << line << " total " << total;
    EXPECT_FALSE(committed) << "the bill was being read";
    dm.QryNotCobr.afterOpen = nullptr;
}

// The stay of the notes: the closed stay selected in the closings list, else the row of the
// multi-room window, else the board's room; the room caption the same way.
TEST_F(Stay, TheStayOfTheNotesFollowsTheClosingsThenTheMultiRoomWindowThenTheBoard) {
    Totais t;
    stay("000001", "000001", "000001", t);
    room("000002", "Chalé", "OCUPADO", "000002", 1);
    stay("000002", "000002", "000001", t, "2026-03-01", "2026-03-05");
    board("000001");
    QWidget multi;
    dm.MMultEntr.open();
    dm.MMultEntr.append();
    dm.MMultEntr.field(u8("ENT_CODENTRADA")).setValue(u8("000009"));
    dm.MMultEntr.field(u8("ENT_CODAPARTAMENTO")).setValue(u8("000001"));
    struct Caso {
        const char* nome;
        bool fechamentos, janela;
        const char* codigo;
        const char* quarto;
    } casos[] = {
        {"the board", false, false, "000001", "101"},
        {"the multi-room window", false, true, "000009", ""},
        {"the closings list", true, true, "000002", "Chalé"},
        {"the closings list alone", true, false, "000002", "Chalé"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        dm.QryTBFechEntr.close();
        if (c.fechamentos) dm.QryTBFechEntr.open();
        comp.WinMultApart = c.janela ? &multi : nullptr;
        qv::part<DMReports>().SelCodActiveTable();
        EXPECT_EQ(dm.Codigo, u8(c.codigo));
        EXPECT_EQ(qv::part<DMReports>().ApartamentoContexto(), u8(c.quarto));
    }
    comp.WinMultApart = nullptr;
    dm.QryTBFechEntr.close();
    dm.MMultEntr.cancel();
}

// The options of the board's stay reports and of the closings list open the designer of the
// document they name; the bill asks the paper first where the coupon may be chosen.
TEST_F(Stay, EditableOptionsOpenTheDesignerOfTheirDocument) {
    Totais t;
    stay("000001", "000001", "000001", t, "2026-03-01", "2026-03-05");
    product("000001", "Água Mineral");
    consumption(1, "000001", "000001", 1, 5);
    board("000001");
    QStringList abertos;
    dialogs().onExec(u8("ReportDesigner"), [&](QDialog& d) {
        abertos << d.windowTitle();
        return int(QDialog::Rejected);
    });
    struct Caso {
        const char* nome;
        const char* lista;
        int opcao;
        int papel;  // -1: no paper question
        const char* designer;
    } casos[] = {
        {"board, bill, A4", "PrintRecepOPC", 8, 0, "Nota de Cobrança (Relatório Editável)"},
        {"board, bill, coupon", "PrintRecepOPC", 8, 1, "Cupom (Relatório Editável)"},
        {"board, pending bill", "PrintRecepOPC", 9, -1, "Nota de Cobrança (Relatório Editável)"},
        {"board, consumption", "PrintRecepOPC", 10, -1, "Relatório de Consumo (Editável)"},
        {"closings, bill, coupon", "PrintFechOPC", 8, 1, "Cupom (Relatório Editável)"},
        {"closings, pending bill", "PrintFechOPC", 9, -1, "Nota de Cobrança (Relatório Editável)"},
        {"closings, card", "PrintFechOPC", 15, -1, "Ficha do Hóspede (Relatório Editável)"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        abertos.clear();
        dialogs().clearShown();
        const bool fechamentos = u8(c.lista) == u8("PrintFechOPC");
        if (fechamentos) dm.QryTBFechEntr.open();
        dialogs().answerChoice(u8(c.lista), c.opcao);
        if (c.papel >= 0) dialogs().answerChoice(u8("PrintOPCNota"), c.papel);
        if (fechamentos)
            comp.BuscFechEntrUserButton2Click();
        else
            comp.RelatGeralRecepOPC();
        EXPECT_EQ(dialogs().shownOfKind(u8("choice")).size(), c.papel >= 0 ? 2u : 1u);
        EXPECT_EQ(abertos, QStringList{u8(c.designer)});
        dm.QryTBFechEntr.close();
    }
}

// Options whose commands come later are not offered and keep their places; the others are.
TEST_F(Stay, OptionsOfLaterCommandsAreNotOffered) {
    // Only these three commands are registered.
    comp.RegistraAcao(u8("MenuRelatHistHospOPC"), {});
    comp.RegistraAcao(u8("EmailHospedesSelecionados"), {});
    comp.RegistraAcao(u8("EmitCobr"), {});
    Totais t;
    stay("000001", "000001", "000001", t);
    board("000001");
    dialogs().answerChoice(u8("PrintRecepOPC"), std::nullopt);
    comp.RelatGeralRecepOPC();
    const auto shown = dialogs().shownOfKind(u8("choice"));
    ASSERT_EQ(shown.size(), 1u);
    // The options of the list, then the invoicing export that follows them.
    EXPECT_EQ(shown[0].items.size(), 17);
    EXPECT_EQ(shown[0].items.value(15), u8("Ficha Nacional de Registro de Hóspedes (Editável)"));
    EXPECT_EQ(shown[0].items.last(), u8("Exportar Dados para Emissor de Notas Fiscais"));
    // Installed later, the history takes its line again at its index.
    comp.RegistraAcao(u8("MenuRelatHistHospOPC"), [] {});
    dialogs().clearShown();
    dialogs().answerChoice(u8("PrintRecepOPC"), std::nullopt);
    comp.RelatGeralRecepOPC();
    EXPECT_EQ(dialogs().shownOfKind(u8("choice"))[0].items.value(16),
              u8("Histórico de Hospedagens"));
}

// The notes of the charges: the stay's lines only, their texts, the room in the header and the
// stay's own total.
TEST_F(Stay, TheChargeNotesShowTheStaysLinesAndTheirTexts) {
    Totais t;
    t.descAcresc = 35;
    stay("000001", "000001", "000001", t);
    stay("000002", "000001", "000001", t, "2026-01-01", "2026-01-02");
    insert("ACADFPGT", {{u8("CODIGO"), u8("000001")}, {u8("NOME"), u8("Dinheiro")}});
    const auto acre = [&](const char* stay, const char* desc, double valor, bool tipo) {
        insert("ACREDESC", {{u8("CODENTRADA"), u8(stay)},
                            {u8("DESCRICAO"), u8(desc)},
                            {u8("DATAHORA"), u8("2026-03-09 10:00:00")},
                            {u8("VALOR"), valor},
                            {u8("TIPO"), tipo ? 1 : 0}});
    };
    acre("000001", "Taxa de serviço", 30, true);
    acre("000001", "Cortesia", 15, false);
    acre("000001", "Late check-out", 20, true);
    acre("000002", "Outra estadia", 99, true);
    const auto pend = [&](QVariant pago, QVariant desc, QVariant cobr, QVariant forma) {
        insert("PAGPEND", {{u8("CODENTRADA"), u8("000001")},
                           {u8("DESCRICAO"), desc},
                           {u8("PAGO"), pago},
                           {u8("CODCOBR"), cobr},
                           {u8("CODFPAGTO"), forma},
                           {u8("DATAHORA"), u8("2026-03-09 10:00:00")},
                           {u8("VALOR"), 10}});
    };
    pend(QVariant(), u8("Frigobar"), QVariant(), QVariant());  // empty PAGO: pending
    pend(0, QVariant(), 7, QVariant());                        // pending, billed through a bank
    pend(1, u8("Sinal"), QVariant(), u8("000001"));            // advance
    pend(1, QVariant(), QVariant(), u8("999999"));             // advance of an unknown method
    board("000001");
    DMReports& r = qv::part<DMReports>();

    ASSERT_TRUE(r.NotCobrSQL() && r.NotAcreDescSQL());
    qv::report::Page p = gera("RBAcreDesc").pages.at(0);
    EXPECT_EQ(p.textsOf(u8("RBLabelListAcreDescApart")), QStringList{QString()});  // the action's
    QStringList descricoes, tipos;
    for (dm.QryAcreDesc.first(); !dm.QryAcreDesc.eof(); dm.QryAcreDesc.next()) {
        descricoes << dm.QryAcreDesc.field(u8("DESCRICAO")).asString();
        tipos << dm.QryAcreDesc.field(u8("TipoDesc")).asString();
    }
    EXPECT_EQ(descricoes.first(), u8("Cortesia")) << "discounts first";
    EXPECT_EQ(tipos, (QStringList{u8("Desconto"), u8("Acréscimo"), u8("Acréscimo")}));

    dialogs().onExec(u8("ReportPreview"), [](QDialog&) { return int(QDialog::Rejected); });
    comp.GBDItem1 = 4;
    comp.NotAcreDescExecute();
    p = gera("RBAcreDesc").pages.at(0);
    EXPECT_EQ(p.textsOf(u8("RBLabelListAcreDescApart")), QStringList{u8("101")});
    EXPECT_TRUE(p.texts().contains(u8("R$35,00"))) << "the stay's total, not a sum";
    EXPECT_FALSE(p.texts().join(u8(" ")).contains(u8("Outra estadia")));

    ASSERT_TRUE(r.NotPagPendSQL());
    QStringList pendentes;
    for (dm.QryPagPend.first(); !dm.QryPagPend.eof(); dm.QryPagPend.next())
        pendentes << dm.QryPagPend.field(u8("DESCRICAO")).asString() + u8("/") +
                         dm.QryPagPend.field(u8("Registro")).asString();
    EXPECT_EQ(pendentes, (QStringList{u8("Frigobar/Comum"), u8("Inexistente/Bancário")}));
    ASSERT_TRUE(r.NotPagAdiantSQL());
    QStringList adiantamentos;
    for (dm.QryPagAdiant.first(); !dm.QryPagAdiant.eof(); dm.QryPagAdiant.next())
        adiantamentos << dm.QryPagAdiant.field(u8("DESCRICAO")).asString() + u8("/") +
                             dm.QryPagAdiant.field(u8("NOME")).asString();
    EXPECT_EQ(adiantamentos, (QStringList{u8("Sinal/Dinheiro"), u8("Inexistente/Indefinido")}));
}

// A note with nothing to print says so and opens nothing.
TEST_F(Stay, AnEmptyNoteSaysSo) {
    Totais t;
    stay("000001", "000001", "000001", t);
    board("000001");
    const std::pair<const char*, void (CompReports::*)()> notas[] = {
        {"calls", &CompReports::NotLigExecute},
        {"consumption", &CompReports::NotBarExecute},
        {"surcharges", &CompReports::NotAcreDescExecute},
        {"pending", &CompReports::NotPagPendExecute},
        {"advances", &CompReports::NotPagAdiantExecute},
    };
    for (const auto& [nome, nota] : notas) {
        SCOPED_TRACE(nome);
        dialogs().clearShown();
        dialogs().answerMessage(u8("MsgNotRelat"), mrOk);
        (comp.*nota)();
        EXPECT_EQ(dialogs().messagesShown(),
                  QStringList{u8("Dados não encontrados para o relatório.")});
        EXPECT_TRUE(dialogs().shownOfKind(u8("window")).empty());
    }
}
