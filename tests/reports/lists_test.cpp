// The hotel's lists printed through the option lists, the queries and the band computations:
// the daily control, the movements, availability, guests, registers, reservations, receipts and
// booklets, read back from the documents the preview was given.
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimeEdit>

#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>

#include "ReportsFixture.h"
#include "platform/db/Connection.h"
#include "platform/format/Extensos.h"
#include "platform/models/DatasetModel.h"
#include "platform/models/DbGrid.h"
#include "platform/report/LayoutFile.h"
#include "platform/report/Output.h"
#include "platform/report/PreviewDialog.h"
#include "platform/report/Renderer.h"
#include "platform/xls/Xls.h"
#include "reports/layouts/Layouts.h"
#include "ui/CompSettings.h"
#include "ui/LangTable.h"
#include "windows/search/BuscWin.h"
#include "windows/search/CompSearch.h"

using namespace reptest;

namespace {

// Each test starts from the hotel, category 000001 and two payment methods, 000001 Dinheiro and
// 000002 Cartão. Every preview the program opens is intercepted: its document is stored and the
// dialog is rejected, so a print ends as if the user closed the preview. Designer dialogs are
// rejected the same way and only their titles are kept.
class Lists : public ReportsTest {
protected:
    // Documents in the order their previews were executed. Tests clear it before a run and check
    // its size to know whether exactly one print happened, or none.
    std::vector<qv::report::Document> impressos;
    // Window titles of every designer dialog opened during the test.
    QStringList designers;

    // The base SetUp runs first, so the hotel, category and payment rows are inserted on top of
    // whatever the base fixture prepares.
    void SetUp() override {
        ReportsTest::SetUp();
        hotel();
        category("000001", "Luxo");
        // The daily control tests rely on both methods: 000001 is closedStay's default, and 000002
        // is expected as a block row ("Cartão=0,00") even when nothing of the period was paid with
        // it.
        insert("ACADFPGT", {{u8("CODIGO"), u8("000001")}, {u8("NOME"), u8("Dinheiro")}});
        insert("ACADFPGT", {{u8("CODIGO"), u8("000002")}, {u8("NOME"), u8("Cartão")}});
        // dynamic_cast to a reference throws std::bad_cast if a dialog registered under this name
        // is not a PreviewDialog, so a wrong dialog stops the test instead of passing silently.
        dialogs().onExec(u8("ReportPreview"), [this](QDialog& d) {
            impressos.push_back(dynamic_cast<qv::report::PreviewDialog&>(d).pane()->document());
            return int(QDialog::Rejected);
        });
        dialogs().onExec(u8("ReportDesigner"), [this](QDialog& d) {
            designers << d.windowTitle();
            return int(QDialog::Rejected);
        });
    }

    // Collects the texts of one named element from every page of every captured document,
    // documents first and then pages. An element repeated per row gives one entry per row, so list
    // equality checks both the values and their order.
    QStringList textos(const char* element) const {
        QStringList out;
        for (const auto& doc : impressos)
            for (const auto& p : doc.pages) out << p.textsOf(u8(element));
        return out;
    }
    // All texts of all captured documents, joined with " | ". It is used for contains checks and
    // to print the whole output in failure messages.
    QString tudo() const {
        QStringList out;
        for (const auto& doc : impressos)
            for (const auto& p : doc.pages) out << p.texts();
        return out.join(u8(" | "));
    }

    // Builds the stay through stay(), then sets its exit time and payment method. A null method
    // pointer writes SQL NULL. An empty string writes an empty method, which the daily control
    // test uses as a separate case from a deleted method.
    void closedStay(const char* code, const char* roomCode, const char* guestCode, Totais t,
                    const char* entry, const char* exit, const char* exitTime,
                    const char* method = "000001") {
        stay(code, roomCode, guestCode, t, entry, exit);
        conn().exec(u8("UPDATE ENTRAHOSPEDE SET ENT_HORASAIDA = ?, ENT_CODFPAGTO = ? WHERE "
                       "ENT_CODENTRADA = ?"),
                    {u8(exitTime), method ? QVariant(u8(method)) : QVariant(), u8(code)});
    }
    // The guest is always 000001 and the package always 000001. Two adults and one child make the
    // people column print "3". By default a reservation is active and not used; the flags are what
    // the state filter of the reservations list reads.
    void reservation(const char* code, const char* roomCode, const char* in, const char* inTime,
                     const char* out, const char* outTime, int ativa = 1, int usada = 0) {
        insert("RESERVAS", {{u8("RES_CODRESERVA"), u8(code)},
                            {u8("RES_CODAPARTAMENTO"), u8(roomCode)},
                            {u8("RES_CODHOSPEDE"), u8("000001")},
                            {u8("RES_CODPACOTE"), u8("000001")},
                            {u8("RES_DATAENTRADA"), u8(in)},
                            {u8("RES_HORAENTRADA"), u8(inTime)},
                            {u8("RES_DATASAIDA"), u8(out)},
                            {u8("RES_HORAPREVISAO"), u8(outTime)},
                            {u8("RES_QTDADULTOS"), 2},
                            {u8("RES_QTDCRIANCAS"), 1},
                            {u8("Ativa"), ativa},
                            {u8("Usada"), usada}});
    }
    // Package 000001 of category 000001. Both reservation() and the availability stay refer to it
    // by code.
    void package() {
        insert("PACOTES", {{u8("PCT_CODPACOTE"), u8("000001")},
                           {u8("PCT_CODCATEGORIA"), u8("000001")},
                           {u8("PCT_NOME"), u8("Padrão")}});
    }
};

}  // namespace

// ★ The daily control: the payment text of each row, the daily amount by the kind of
// calculation, the per-method sums equal to the rows', the day before the period, the words.
TEST_F(Lists, DailyControlRowsSumsAndTheDayBefore) {
    // Four closed stays in room 101. Stay 000001 is paid 123.45 with Dinheiro, 000002 pays
    // nothing, and 000003 is billed by the hour and pays 10 with the method 000009, which has no
    // row in ACADFPGT. Stay 000004 entered the day before the period and paid 7 with Cartão.
    guest("000001", "Maria Souza");
    room("000001", "101");
    Totais pago;
    pago.totalPago = 123.45;
    Totais naoPago;
    Totais horas;
    // Kind 2 is calculation by hours: its daily amount is expected to be its hours' total, 45,
    // while the two other rows print 100.
    horas.tipo = 2;
    horas.totalHoras = 45;
    horas.totalPago = 10;
    closedStay("000001", "000001", "000001", pago, "2026-03-01", "2026-03-02", "11:00:00");
    closedStay("000002", "000001", "000001", naoPago, "2026-03-02", "2026-03-03", "11:00:00");
    closedStay("000003", "000001", "000001", horas, "2026-03-03", "2026-03-04", "11:00:00",
               "000009");
    Totais ontem;
    ontem.totalPago = 7;
    closedStay("000004", "000001", "000001", ontem, "2026-02-28", "2026-03-01", "11:00:00",
               "000002");
    comp.CurrencySimbol = u8("R$");
    periodo(QDate(2026, 3, 1), QDate(2026, 3, 5));
    // Choice 0 is the portrait form, whose elements end in "V"; the page width of 210 checked
    // below confirms portrait.
    dialogs().answerChoice(u8("PrintCtrlDiarioOPC"), 0);
    comp.MenuRelatCtrlDiarioOPCExecute();
    ASSERT_EQ(impressos.size(), 1u) << dialogs().messagesShown().join(u8("; ")).toStdString();
    // One payment text per row of the period, in order of entry: a known method prints its name,
    // an unpaid stay "Pagamento não efetuado", and an unregistered method "Indefinido".
    EXPECT_EQ(textos("RBExtPagtoV"),
              (QStringList{u8("Dinheiro"), u8("Pagamento não efetuado"), u8("Indefinido")}));
    EXPECT_EQ(textos("LBCtrlDiarioV"),
              (QStringList{comp.FormataMoeda(100), comp.FormataMoeda(100), comp.FormataMoeda(45)}));
    // The period caption of this form joins its two dates with "à".
    EXPECT_EQ(textos("RBPeriodV"), QStringList{u8("Período de.: 01/03/2026 à 05/03/2026")});
    // The day before the period is the start date minus one day: 01/03/2026 gives 28/02/2026. Stay
    // 000004 entered on that day, so it is kept out of the period rows.
    EXPECT_EQ(textos("RBDatAntV"), QStringList{u8("28/02/2026")});
    // Per method of the period (Dinheiro, Cartão), its total; the same for the day before.
    // Per method of the period (Dinheiro, Cartão, then "Indefinido": the 10.00 paid by the
    // unregistered 000009), its total 123.45 + 0 + 10.00 = 133.45; the same for the day before.
    EXPECT_EQ(textos("DBCalcFPagto1"), (QStringList{u8("R$123,45"), u8("R$0,00"), u8("R$10,00")}));
    EXPECT_EQ(textos("DBCalcFPagto2"), QStringList{u8("R$133,45")});
    // The period total of 133.45 written out in reais with its centavos.
    EXPECT_EQ(textos("ValorExt2"),
              QStringList{u8("Cento e Trinta e Três Reais e Quarenta e Cinco Centavos")});
    // The day-before blocks: only stay 000004 counts, so Cartão has 7.00 and the other two methods
    // 0.00. The total below is therefore 7.00.
    EXPECT_EQ(textos("DBCalcFPagto3"), (QStringList{u8("R$0,00"), u8("R$7,00"), u8("R$0,00")}));
    EXPECT_EQ(textos("DBCalcFPagto4"), QStringList{u8("R$7,00")});
    EXPECT_EQ(impressos[0].pages.at(0).width, 210);

    // Landscape, another currency: no words; the order of entry.
    impressos.clear();
    // A currency other than the real leaves the amount in words empty, and the landscape total
    // carries the new symbol with no space, "US$133,45".
    comp.CurrencySimbol = u8("US$");
    periodo(QDate(2026, 3, 1), QDate(2026, 3, 5));
    // Choice 5 gives the landscape form: a 297 by 210 page and elements ending in "H" or with
    // other numbers, such as ValorExt6 and DBCalcFPagto6.
    dialogs().answerChoice(u8("PrintCtrlDiarioOPC"), 5);
    comp.MenuRelatCtrlDiarioOPCExecute();
    ASSERT_EQ(impressos.size(), 1u);
    EXPECT_EQ(impressos[0].pages.at(0).width, 297);
    EXPECT_EQ(impressos[0].pages.at(0).height, 210);
    EXPECT_EQ(textos("RBExtPagtoH").size(), 3);
    EXPECT_EQ(textos("ValorExt6"), QStringList{QString()});
    EXPECT_EQ(textos("DBCalcFPagto6"), QStringList{u8("US$133,45")});
}

// The daily control with a payment method deleted after stays were paid with it (and a stay
// paid with an empty method): their rows print "Indefinido" and the payment blocks count them under
// "Indefinido"; read back from the PDF, each block's total is the sum of its rows and the stays'
// paid. Period: 100.00 Dinheiro + 250.50 and 40.25 undefined = 390.75; the day before: 480.00
// Dinheiro + 483.75 undefined = 963.75.
TEST_F(Lists, TheDailyControlCountsEveryPaymentUnderItsMethodOrIndefinido) {
    // Method 000003 Cheque is created only so stays can be paid with it and then deleted. Period:
    // 100 with Dinheiro, 250.50 with Cheque, 40.25 with an empty method, and 0 with Cartão, which
    // prints "Pagamento não efetuado". Day before: 480 with Dinheiro and 483.75 with Cheque.
    guest("000001", "Maria Souza");
    room("000001", "101");
    insert("ACADFPGT", {{u8("CODIGO"), u8("000003")}, {u8("NOME"), u8("Cheque")}});
    const auto pago = [](double v) {
        Totais t;
        t.totalPago = v;
        return t;
    };
    closedStay("000001", "000001", "000001", pago(100), "2026-03-01", "2026-03-02", "11:00:00");
    closedStay("000002", "000001", "000001", pago(250.5), "2026-03-02", "2026-03-03", "11:00:00",
               "000003");
    closedStay("000003", "000001", "000001", pago(40.25), "2026-03-03", "2026-03-04", "11:00:00",
               "");
    closedStay("000004", "000001", "000001", pago(0), "2026-03-04", "2026-03-05", "11:00:00",
               "000002");
    closedStay("000005", "000001", "000001", pago(480), "2026-02-28", "2026-03-01", "11:00:00");
    closedStay("000006", "000001", "000001", pago(483.75), "2026-02-28", "2026-03-01", "11:00:00",
               "000003");
    // After the delete, stays 000002 and 000006 point at a code ACADFPGT no longer has. Both are
    // expected under "Indefinido": 250.50 + 40.25 = 290.75 in the period, and 483.75 on the day
    // before.
    conn().exec(u8("DELETE FROM ACADFPGT WHERE CODIGO = '000003'"));
    // Checks the stored data independently of the report: the stays entered from 01/03 to 05/03
    // sum 100 + 250.5 + 40.25 + 0 = 390.75. The BETWEEN on ISO date strings orders correctly
    // because the strings compare like dates.
    ASSERT_DOUBLE_EQ(conn()
                         .scalar(u8("SELECT SUM(ENT_TOTALPAGO) FROM ENTRAHOSPEDE WHERE"
                                    " ENT_DATAENTRADA BETWEEN '2026-03-01' AND '2026-03-05'"))
                         .toDouble(),
                     390.75);
    comp.CurrencySimbol = u8("R$");
    // Runs the portrait form (0) and the landscape form (4). Their row elements differ only in the
    // suffix chosen below.
    for (const int opcao : {0, 4}) {
        SCOPED_TRACE(opcao);
        impressos.clear();
        periodo(QDate(2026, 3, 1), QDate(2026, 3, 5));
        dialogs().answerChoice(u8("PrintCtrlDiarioOPC"), opcao);
        comp.MenuRelatCtrlDiarioOPCExecute();
        ASSERT_EQ(impressos.size(), 1u) << dialogs().messagesShown().join(u8("; ")).toStdString();
        const QString sufixo = opcao ? u8("H") : u8("V");
        QStringList linhas = textos(("RBExtPagto" + sufixo).toUtf8().constData());
        // Sorted because the check is about which texts appear: one Dinheiro, one unpaid, and two
        // Indefinido rows, for the deleted method and for the empty one.
        linhas.sort();
        EXPECT_EQ(linhas, (QStringList{u8("Dinheiro"), u8("Indefinido"), u8("Indefinido"),
                                       u8("Pagamento não efetuado")}));

        // The document is written to a real PDF and read back as text, so the totals are checked
        // as a reader of the file would see them.
        const QString pdf = qvtest::tempPath(u8("controle-%1.pdf").arg(opcao));
        {
            // The FixtureFontPrint object lives only for the writePdf call, inside its own block.
            FixtureFontPrint fonte;
            qv::report::writePdf(impressos[0], pdf);
        }
        // Each payment block as the PDF reads: its rows "name=amount", then its total.
        struct Bloco {
            QStringList linhas;
            QString total;
        };
        std::vector<Bloco> blocos;
        // Captures a Brazilian amount after "R$", with or without a space, allowing thousands
        // dots. For example, "R$ 1.234,50" captures "1.234,50".
        static const QRegularExpression valor(u8("R\\$\\s*([\\d.]+,\\d\\d)"));
        // A small state machine over the PDF's lines. A "Totais em Formas de Pagamento" line opens
        // a block. Each later line with an amount adds a "name=amount" row, and the "Total Pago.:"
        // line sets the total and closes the block. Lines outside a block, or without an amount,
        // are skipped, so blocks.back() is never reached on an empty vector.
        bool dentro = false;
        for (const QString& linha : pdfText(pdf).split(QLatin1Char('\n'))) {
            const QString t = linha.simplified();
            if (t.startsWith(u8("Totais em Formas de Pagamento"))) {
                blocos.push_back({});
                dentro = true;
                continue;
            }
            const QRegularExpressionMatch m = valor.match(t);
            if (!dentro || !m.hasMatch()) continue;
            if (t.startsWith(u8("Total Pago.:"))) {
                blocos.back().total = m.captured(1);
                dentro = false;
            } else {
                // The name is the text before the amount. For example, "Dinheiro R$ 100,00" gives
                // "Dinheiro=100,00".
                blocos.back().linhas
                    << t.left(m.capturedStart()).trimmed() + u8("=") + m.captured(1);
            }
        }
        // The file is removed before the assertions, so a failing ASSERT does not leave it behind.
        QFile::remove(pdf);
        // The first block is the period and the second the day before. In each, the Indefinido row
        // plus the others equals the total: 100 + 0 + 290.75 = 390.75, and 480 + 0 + 483.75 =
        // 963.75.
        ASSERT_EQ(blocos.size(), 2u);
        EXPECT_EQ(blocos[0].linhas,
                  (QStringList{u8("Dinheiro=100,00"), u8("Cartão=0,00"), u8("Indefinido=290,75")}));
        EXPECT_EQ(blocos[0].total, u8("390,75"));
        EXPECT_EQ(blocos[1].linhas,
                  (QStringList{u8("Dinheiro=480,00"), u8("Cartão=0,00"), u8("Indefinido=483,75")}));
        EXPECT_EQ(blocos[1].total, u8("963,75"));
    }
}

// Every action: a cancelled list or period ends silently; an empty query gives the notice and
// prints nothing.
TEST_F(Lists, CancelledListsEndSilentlyAndEmptyDataGivesTheNotice) {
    // One case per menu action: the option list it asks, how to run it, and whether it asks a
    // period before the list.
    struct Caso {
        const char* nome;
        const char* lista;
        std::function<void(CompReports&)> run;
        bool periodo;
    } casos[] = {
        {"daily control", "PrintCtrlDiarioOPC",
         [](CompReports& c) { c.MenuRelatCtrlDiarioOPCExecute(); }, true},
        {"occupied rooms", "PrintApartOcupOPC",
         [](CompReports& c) { c.MenuRelatApartOcupOPCExecute(); }, false},
        {"rooms", "PrintApartOPC", [](CompReports& c) { c.MenuRelatApartOPCExecute(); }, false},
        {"categories", "PrintListCategOPC", [](CompReports& c) { c.MenuRelatCategOPCExecute(); },
         false},
        {"products", "PrintListProdOPC", [](CompReports& c) { c.MenuRelatProdOPCExecute(); },
         false},
        {"guests", "PrintListHospOPC", [](CompReports& c) { c.MenuRelatHospOPCExecute(); }, false},
        {"reservations", "PrintListResOPC", [](CompReports& c) { c.MenuRelatResOPCExecute(); },
         false},
    };
    // With categories gone, every list of this test has no data. The fixture adds no guests,
    // rooms, products or reservations, and this test adds none either.
    conn().exec(u8("DELETE FROM CATEGORIA"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        dialogs().clearShown();
        impressos.clear();
        if (c.periodo) periodo(QDate(2026, 3, 1), QDate(2026, 3, 5));
        // Answering the list with no choice cancels it. The action must then show no message and
        // print nothing.
        dialogs().answerChoice(u8(c.lista), std::nullopt);
        c.run(comp);
        EXPECT_TRUE(dialogs().messagesShown().isEmpty());
        EXPECT_TRUE(impressos.empty());
        // The period is given again for the second run, as for the first.
        if (c.periodo) periodo(QDate(2026, 3, 1), QDate(2026, 3, 5));
        dialogs().answerChoice(u8(c.lista), 0);
        // The reservations list asks a second list, the state, and then a period. State 4 takes
        // every state, as the reservations test shows.
        if (u8(c.lista) == u8("PrintListResOPC")) {
            dialogs().answerChoice(u8("PrintListResAtivoOPC"), 4);
            periodo(QDate(2026, 3, 1), QDate(2026, 3, 5));
        }
        // The "no data" notice is answered with OK. It must be the only message, and no preview
        // may open.
        dialogs().answerMessage(mrOk);
        c.run(comp);
        EXPECT_EQ(dialogs().messagesShown(),
                  QStringList{u8("Dados não encontrados para o relatório.")});
        EXPECT_TRUE(impressos.empty());
    }
}

// ★ A shift from 22:00 to 06:00: the stay closed at 23:15 is listed, the one closed at 06:01 is
// not; "Produtos/Serviços" covers that shift with the option's pending filter, whatever period
// an earlier report asked.
TEST_F(Lists, ShiftMovementIsToTheMinuteAndItsTotalCoversTheShift) {
    // Room 102 stays occupied by the open stay 000009 and must appear in every output. Stay 000001
    // closes at 23:15 inside the shift. Stay 000002 closes at 06:01, one minute after the shift
    // ends, and must be left out. Stay 000003 closes at 05:59 inside the shift but has 50 pending.
    guest("000001", "Maria Souza");
    room("000001", "101");
    room("000002", "102", "OCUPADO", "000009");
    Totais t;
    t.totalBar = 30;
    t.totalLigacao = 5;
    t.pendencias = 0;
    Totais horas = t;  // billed by the hour: its daily amount is its hours' total
    horas.tipo = 2;
    horas.totalHoras = 45;
    closedStay("000001", "000001", "000001", horas, "2026-03-01", "2026-03-09", "23:15:00");
    closedStay("000002", "000001", "000001", t, "2026-03-01", "2026-03-10", "06:01:00");
    Totais pend = t;
    pend.pendencias = 50;
    closedStay("000003", "000001", "000001", pend, "2026-03-01", "2026-03-10", "05:59:00");
    stay("000009", "000002", "000001", Totais{}, "2026-03-08");
    // The stored report period is set wide, from 2020 to 2030. If the shift list read it, 000002
    // would be included; the expected rows show that the shift's own times are used instead.
    comp.DataFirst = QDateTime(QDate(2020, 1, 1), QTime(0, 0));
    comp.DataLast = QDateTime(QDate(2030, 1, 1), QTime(0, 0));
    const QDateTime de(QDate(2026, 3, 9), QTime(22, 0)), ate(QDate(2026, 3, 10), QTime(6, 0));
    struct Caso {
        int opcao;
        QStringList estadias;
        const char* total;
        QStringList diarias;
    } casos[] = {
        // the non-pending total: stay 000001 only
        {0, {u8("101"), u8("101")}, "R$ 35,00", {comp.FormataMoeda(45), comp.FormataMoeda(100)}},
        {2, {u8("101")}, "R$ 35,00", {comp.FormataMoeda(100)}},  // pending only: stay 000003
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.opcao);
        impressos.clear();
        // Called directly with the shift, without the period dialog. The last argument is the same
        // option index the menu list would give.
        comp.RelatMovimento(true, de, ate, c.opcao);
        ASSERT_EQ(impressos.size(), 1u);
        EXPECT_EQ(textos("RBTotProdServ"), QStringList{u8(c.total)});
        EXPECT_EQ(textos("LBMovDia"), c.diarias);
        // Only the number of rows is checked against the case, together with the loop below that
        // excludes stay 000002.
        EXPECT_EQ(dm.QryMovDia.recordCount(), c.estadias.size());
        for (dm.QryMovDia.first(); !dm.QryMovDia.eof(); dm.QryMovDia.next())
            EXPECT_NE(dm.QryMovDia.field(u8("ENT_CODENTRADA")).asString(), u8("000002"));
        EXPECT_TRUE(tudo().contains(u8("102"))) << "the rooms occupied now";
    }
    // The menu's shift: the period record's dialog, then the list.
    impressos.clear();
    // This time the shift comes through the menu: the period record's dialog first, then the
    // option list. The period record must be closed again afterwards.
    periodoMinuto(de, ate);
    dialogs().answerChoice(u8("PrintMovDiaOPC"), 0);
    comp.MenuRelatMovTurnoOPCExecute();
    ASSERT_EQ(impressos.size(), 1u);
    EXPECT_EQ(dm.QryMovDia.recordCount(), 2);
    EXPECT_FALSE(dm.MDateTime.active()) << "the period record is closed";
}

// ★ A day without departures still prints its movement with the occupied rooms; the occupied
// rooms' report without any gives the notice.
TEST_F(Lists, MovementWithoutDeparturesAndOccupiedRoomsWithoutAny) {
    guest("000001", "Maria Souza");
    room("000001", "101");
    // Only a free room exists, so the occupied rooms report has no data and gives the notice.
    dialogs().answerChoice(u8("PrintApartOcupOPC"), 0);
    dialogs().answerMessage(mrOk);
    comp.MenuRelatApartOcupOPCExecute();
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{u8("Dados não encontrados para o relatório.")});
    EXPECT_TRUE(impressos.empty());

    // Room 102 is now occupied by stay 000009, which entered on 08/03 and has not left. A movement
    // of 10/03 has no departures, yet it prints this occupied room.
    room("000002", "102", "OCUPADO", "000009");
    Totais t;
    t.pagAdiant = 20;
    t.pagPend = 15;
    stay("000009", "000002", "000001", t, "2026-03-08");
    periodo(QDate(2026, 3, 10), QDate(2026, 3, 10));
    dialogs().answerChoice(u8("PrintMovDiaOPC"), 0);
    comp.MenuRelatMovDiaOPCExecute();
    ASSERT_EQ(impressos.size(), 1u);
    // An advance payment of 20 prints as -20, and a pending amount of 15 prints as 15, both in the
    // configured money format.
    EXPECT_EQ(textos("LBMovDiaOcupPagAdiant"), QStringList{comp.FormataMoeda(-20)});
    EXPECT_EQ(textos("LBMovDiaOcupPagPend"), QStringList{comp.FormataMoeda(15)});
    // This form's period caption joins the dates with "a", unlike the daily control's "à".
    EXPECT_EQ(textos("RBPeriodo"), QStringList{u8("Período de.: 10/03/2026 a 10/03/2026")});

    impressos.clear();
    dialogs().answerChoice(u8("PrintApartOcupOPC"), 1);
    comp.MenuRelatApartOcupOPCExecute();
    ASSERT_EQ(impressos.size(), 1u);
    EXPECT_TRUE(tudo().contains(u8("Maria Souza")));
}

// ★ Availability: a reservation 10:00-12:00 makes its room busy for 12:00-14:00 the same day; a
// cancelled or used one blocks nothing; an occupied room shows its exit, "vencida" once passed,
// and the cleaning mode. Printing the room list first changes nothing.
TEST_F(Lists, AvailabilityListsTheRoomsNoBookingOverlaps) {
    // Rooms 101 and 102 are free. Room 103 is occupied by stay 000009 with cleaning mode on, and
    // room 104 by stay 000008.
    guest("000001", "Maria Souza");
    package();
    room("000001", "101");
    room("000002", "102");
    room("000003", "103", "OCUPADO", "000009");
    room("000004", "104", "OCUPADO", "000008");
    conn().exec(
        u8("UPDATE APARTAMENTO SET APA_MANUTENCAO = 1 WHERE APA_CODAPARTAMENTO = "
           "'000003'"));
    // Stays of other days, the first expected to leave tomorrow, the second yesterday.
    stay("000009", "000003", "000001", Totais{}, "2026-03-01");
    stay("000008", "000004", "000001", Totais{}, "2026-03-01");
    conn().exec(
        u8("UPDATE ENTRAHOSPEDE SET ENT_PREVISAO = '2026-03-11', ENT_HORAPREVISAO = "
           "'12:00:00', ENT_CODPACOTE = '000001' WHERE ENT_CODENTRADA = '000009'"));
    conn().exec(
        u8("UPDATE ENTRAHOSPEDE SET ENT_PREVISAO = '2026-03-09', ENT_HORAPREVISAO = "
           "'12:00:00' WHERE ENT_CODENTRADA = '000008'"));
    // All three reservations are on 20/03 from 10:00 to 12:00. The active, unused one on 101
    // blocks the period 12:00–14:00 because its end touches the period's start. The inactive one
    // and the used one on 102 leave 102 free.
    reservation("000001", "000001", "2026-03-20", "10:00:00", "2026-03-20", "12:00:00");
    reservation("000002", "000002", "2026-03-20", "10:00:00", "2026-03-20", "12:00:00", 0, 0);
    reservation("000003", "000002", "2026-03-20", "10:00:00", "2026-03-20", "12:00:00", 1, 1);

    // The room list of occupied rooms first.
    dialogs().answerChoice(u8("PrintApartOPC"), 3);
    comp.MenuRelatApartOPCExecute();
    ASSERT_EQ(impressos.size(), 1u);
    impressos.clear();

    periodoMinuto(QDateTime(QDate(2026, 3, 20), QTime(12, 0)),
                  QDateTime(QDate(2026, 3, 20), QTime(14, 0)));
    dialogs().answerChoice(u8("PrintApartOcupOPC"), 1);
    // The category search the action opens is rejected, and the availability list still prints.
    dialogs().onExec(u8("BuscCateg"), [](QDialog&) { return int(QDialog::Rejected); });
    comp.MenuRelatApartDispoOPCExecute();
    ASSERT_EQ(impressos.size(), 1u) << dialogs().messagesShown().join(u8("; ")).toStdString();
    const QString texto = tudo();
    EXPECT_FALSE(texto.contains(u8("101"))) << "its reservation touches the period";
    // One status per listed room, in room order: 102 free, 103 occupied until its expected exit
    // with cleaning on, and 104 past its expected exit. Room 101 is missing because of its
    // reservation.
    EXPECT_EQ(textos("EstatusRBListApartDispo"),
              (QStringList{u8("Livre (Modo de Limpeza Desativado)"),
                           u8("Ocupado até às 12:00 de 11/03/2026 (Modo de Limpeza Ativado)"),
                           u8("Ocupação vencida às 12:00 de 09/03/2026 (Modo de Limpeza "
                              "Desativado)")}));
    EXPECT_EQ(textos("TituloRBListApartDispo"),
              QStringList{u8("APARTAMENTOS DISPONÍVEIS NO PERÍODO DE 12:00 DE 20/03/2026 ATÉ "
                             "14:00 DE 20/03/2026")});
    // The package rows of the occupied room's stay only (each row names the daily value twice).
    EXPECT_EQ(impressos[0].pages.at(0).texts().count(u8("Valor da Diária..:")), 2);
    // The period record and the room query used by the availability list are both closed once it
    // has printed.
    EXPECT_FALSE(dm.MDateTime.active());
    EXPECT_FALSE(dm.MQryApart.active());
}

// ★ Birthdays of 29 February list the guests born that day of any year, by name; the menu's
// guest list right after asks the order options.
TEST_F(Lists, BirthdaysOfTheTwentyNinthOfFebruaryAndTheMenuListAfterThem) {
    // Two guests born on 29 February in different years, and neighbours born on 28 February and 1
    // March that must not be listed. Zélia is inserted first so the result's name order can be
    // checked.
    const std::pair<const char*, const char*> hospedes[] = {{"Zélia", "2000-02-29"},
                                                            {"Ana", "1996-02-29"},
                                                            {"Bruno", "1996-03-01"},
                                                            {"Carla", "1996-02-28"}};
    int n = 0;
    for (const auto& [nome, nascimento] : hospedes) {
        // Codes are the counter padded to six digits: 1 gives "000001".
        const QString code = QString::number(++n).rightJustified(6, QLatin1Char('0'));
        insert("HOSPEDE", {{u8("HOS_CODHOSPEDE"), code},
                           {u8("HOS_HOSPEDE"), u8(nome)},
                           {u8("HOS_DATANASCIMENTO"), u8(nascimento)}});
    }
    dialogs().answerChoice(u8("PrintListAniverOPC"), 0);
    // Month index 1, which the expected names show to be February, and day 29. OK is clicked
    // inside the dialog, and its own result is returned so the run goes on as if the user
    // confirmed.
    dialogs().onExec(u8("SelecionaDiaMes"), [](QDialog& d) {
        d.findChild<QComboBox*>(u8("ComboBoxMesDia"))->setCurrentIndex(1);
        d.findChild<QSpinBox*>(u8("SpinEditMesDia"))->setValue(29);
        d.findChild<QPushButton*>(u8("BtnOK"))->click();
        return d.result();
    });
    comp.MenuRelatAniverOPCExecute();
    ASSERT_EQ(impressos.size(), 1u);
    QStringList nomes;
    for (dm.QryListHosp.first(); !dm.QryListHosp.eof(); dm.QryListHosp.next())
        nomes << dm.QryListHosp.field(u8("HOS_HOSPEDE")).asString();
    // Ordered by name: Ana comes before Zélia although Zélia was inserted first.
    EXPECT_EQ(nomes, (QStringList{u8("Ana"), u8("Zélia")}));

    // The menu: the order options, whatever the birthday run left.
    impressos.clear();
    dialogs().clearShown();
    // Right after the birthday run, the menu's guest list asks exactly one choice. Its query holds
    // all four guests, not the birthday filter left behind.
    dialogs().answerChoice(u8("PrintListHospOPC"), 1);
    comp.MenuRelatHospOPCExecute();
    ASSERT_EQ(dialogs().shownOfKind(u8("choice")).size(), 1u);
    EXPECT_EQ(dm.QryListHosp.recordCount(), 4);
}

// ★ Without the stock right the product list has no stock title or value, on a personalised
// layout too.
TEST_F(Lists, ProductListHidesTheStockWithoutItsRight) {
    product("000001", "Água Mineral");
    conn().exec(u8("UPDATE PRODUTO SET PRO_ESTOQATUAL = 12"));
    // Each print clears the captured documents and takes choice 0 of the product list, so the
    // element checks see only that print.
    const auto imprime = [&] {
        impressos.clear();
        dialogs().answerChoice(u8("PrintListProdOPC"), 0);
        comp.MenuRelatProdOPCExecute();
        EXPECT_EQ(impressos.size(), 1u);
    };
    imprime();
    EXPECT_EQ(textos("RBListProdEstTit").size(), 1);
    // The hook reports only the "Estoque" item as disabled, which stands for a user without the
    // stock right. It stays in force for the rest of the test.
    comp.MenuItemEnabledHook = [](const QString& item) { return item != u8("Estoque"); };
    imprime();
    EXPECT_TRUE(textos("RBListProdEstTit").isEmpty());
    EXPECT_TRUE(textos("RBListProdEstVal").isEmpty());
    // A personalised layout made the default.
    const QString file = comp.DocsFolder() + u8("MeuProdutos.dft");
    // The built-in layout is saved to a file and made this report's default through its CFPath
    // setting. The stock value must still be hidden with that layout.
    qv::report::saveLayout(lr->Doc(u8("RBListProd"))->layout, file);
    comp.WriteSetting(u8("RBListProd"), u8("CFPath"), file);
    imprime();
    EXPECT_TRUE(textos("RBListProdEstVal").isEmpty());
    EXPECT_TRUE(tudo().contains(u8("Água Mineral")));
}

// Reservations: the state filter over the flags, entry or exit in the period, the people; the
// card with no reservations window open asks the question.
TEST_F(Lists, ReservationListByStateAndTheCardWithoutTheWindow) {
    // The period is 01/03–10/03. Reservation 000001 is active and unused, inside the period.
    // 000002 is active and used, leaving on 02/03. 000003 is inactive and unused, arriving on
    // 09/03. 000004 is inactive and used, on 04/03. 000005 runs from February to April, so neither
    // its entry nor its exit is in the period, and no state lists it.
    guest("000001", "Maria Souza");
    package();
    room("000001", "101");
    // (ativa, usada) of the four kinds; a fifth from before to after the period.
    reservation("000001", "000001", "2026-03-05", "12:00:00", "2026-03-06", "12:00:00", 1, 0);
    reservation("000002", "000001", "2026-02-20", "12:00:00", "2026-03-02", "12:00:00", 1, 1);
    reservation("000003", "000001", "2026-03-09", "12:00:00", "2026-03-20", "12:00:00", 0, 0);
    reservation("000004", "000001", "2026-03-04", "12:00:00", "2026-03-04", "12:00:00", 0, 1);
    reservation("000005", "000001", "2026-02-01", "12:00:00", "2026-04-01", "12:00:00", 1, 0);
    struct Caso {
        int estado;
        QStringList codigos;
    } casos[] = {
        {0, {u8("000001"), u8("000002")}},
        {1, {u8("000002")}},
        {2, {u8("000003"), u8("000004")}},
        {3, {u8("000004")}},
        {4, {u8("000001"), u8("000002"), u8("000003"), u8("000004")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.estado);
        impressos.clear();
        dialogs().answerChoice(u8("PrintListResOPC"), 0);
        dialogs().answerChoice(u8("PrintListResAtivoOPC"), c.estado);
        periodo(QDate(2026, 3, 1), QDate(2026, 3, 10));
        comp.MenuRelatResOPCExecute();
        ASSERT_EQ(impressos.size(), 1u);
        QStringList codigos;
        auto& r = qv::part<DMReports>().RelRes;
        for (r.first(); !r.eof(); r.next()) codigos << r.field(u8("RES_CODRESERVA")).asString();
        EXPECT_EQ(codigos, c.codigos);
        // Every listed row prints 3 people: reservation() stores 2 adults and 1 child.
        EXPECT_EQ(textos("LBListResPessoas"), QStringList(c.codigos.size(), u8("3")));
    }
    // The list uses its own query; the reservations window's query is never opened.
    EXPECT_FALSE(dm.QryRes.active()) << "the reservations window's query is left alone";

    dialogs().clearShown();
    impressos.clear();
    // Choice 4 is the individual card. With no reservations window open, the program asks whether
    // to show the list. Answering No ends the run without a print.
    dialogs().answerChoice(u8("PrintListResOPC"), 4);
    dialogs().answerMessage(mrNo);
    comp.MenuRelatResOPCExecute();
    EXPECT_EQ(dialogs().messagesShown(),
              QStringList{u8("É necessário selecionar um registro de reserva de hospedagem para "
                             "imprimir a ficha individual. Deseja exibir a listagem de reservas "
                             "para posterior seleção?")});
    EXPECT_TRUE(impressos.empty());
}

// The category list shows under each category only its own packages; the packages, rooms and
// categories the windows show keep their rows and filters.
TEST_F(Lists, CategoryListAndTheWindowsDatasetsLeftAlone) {
    category("000002", "Simples");
    insert("PACOTES", {{u8("PCT_CODPACOTE"), u8("000001")},
                       {u8("PCT_CODCATEGORIA"), u8("000001")},
                       {u8("PCT_NOME"), u8("Pacote Luxo")}});
    insert("PACOTES", {{u8("PCT_CODPACOTE"), u8("000002")},
                       {u8("PCT_CODCATEGORIA"), u8("000002")},
                       {u8("PCT_NOME"), u8("Pacote Simples")}});
    // The windows' package table and category query are open before the print. The checks at the
    // end show that the print leaves their rows and filter as they were.
    dm.TBPacotes.open();
    dm.QryCateg.open();
    const int categorias = dm.QryCateg.recordCount();
    dialogs().answerChoice(u8("PrintListCategOPC"), 1);
    comp.MenuRelatCategOPCExecute();
    ASSERT_EQ(impressos.size(), 1u);
    const QStringList t = impressos[0].pages.at(0).texts();
    const int luxo = t.indexOf(u8("Luxo")), simples = t.indexOf(u8("Simples"));
    ASSERT_GE(luxo, 0);
    ASSERT_GT(simples, luxo);
    // The first "Pacote Luxo" anywhere on the page must be the first one after "Luxo". If it
    // appeared earlier, the two indexes would differ.
    EXPECT_EQ(t.indexOf(u8("Pacote Luxo")), luxo + 1 + t.mid(luxo + 1).indexOf(u8("Pacote Luxo")));
    // Each category shows only its own packages: Pacote Luxo lies between Luxo and Simples, and
    // Pacote Simples comes after Simples.
    EXPECT_GT(t.indexOf(u8("Pacote Simples")), simples);
    EXPECT_LT(t.indexOf(u8("Pacote Luxo")), simples);
    EXPECT_EQ(dm.TBPacotes.recordCount(), 2);
    EXPECT_TRUE(dm.TBPacotes.filter().isEmpty());
    EXPECT_EQ(dm.QryCateg.recordCount(), categorias);
}

// The calls list of a stay without calls says so, whatever the option; an empty product lookup
// says the list is empty.
TEST_F(Lists, EmptyStayListsAndEmptyProductLookup) {
    // An occupied room with a stay but no calls, so every option of the calls list has no data.
    guest("000001", "Maria Souza");
    room("000001", "101", "OCUPADO", "000001");
    stay("000001", "000001", "000001", Totais{});
    board("000001");
    for (int opcao : {0, 1, 2}) {
        dialogs().clearShown();
        dialogs().answerChoice(u8("PrintListLigOPC"), opcao);
        dialogs().answerMessage(mrOk);
        comp.MenuRelatLigOPCExecute();
        const auto listas = dialogs().shownOfKind(u8("choice"));
        ASSERT_EQ(listas.size(), 1u);
        // Only option 2's run checks the third item of the list, "Exportar Tabela". Every run
        // checks that exactly one list was shown and then the notice.
        if (opcao == 2) {
            EXPECT_EQ(listas.front().items.value(2), u8("Exportar Tabela"));
        }
        EXPECT_EQ(dialogs().messagesShown(),
                  QStringList{u8("Dados não encontrados para o relatório.")});
    }
    dialogs().clearShown();
    dialogs().answerMessage(mrOk);
    // With no products registered, the product lookup's report button shows its own empty-list
    // message, spelled as the program has it.
    comp.BuscMercUserButton2Click();
    EXPECT_EQ(dialogs().messagesShown(), QStringList{u8("A lista esta vazia!")});
    EXPECT_TRUE(impressos.empty());
}

// Receipts of three payment rows: each with the hotel's three lines once and the client's code;
// the booklet: the first two words of the name, or the only one, parcels 1/3 to 3/3 and the
// same total on every leaf.
TEST_F(Lists, ReceiptsAndBookletOfThreePayments) {
    // The hotel's district and phone are filled, so the receipts' hotel lines are complete. The
    // expected address line below joins street, district, city and state.
    conn().exec(u8("UPDATE EMPRESA SET EMP_BAIRRO = 'Centro', EMP_TELEFONE = '(19) 3333-4444'"));
    const std::pair<const char*, const char*> clientes[] = {
        {"000010", "MARIA DA SILVA"}, {"000011", "ACME"}, {"000012", "JOSE   DE SOUZA LIMA"}};
    // The three parcels are 100, 150 and 200, which makes 450 in all.
    double valor = 100;
    for (const auto& [codigo, nome] : clientes) {
        insert("PAGAMENTOS", {{u8("CodCli"), u8(codigo)},
                              {u8("NomeCli"), u8(nome)},
                              {u8("ValorCobr"), valor},
                              {u8("DataVenc"), u8("2026-04-10")}});
        valor += 50;
    }
    dm.TBPagto.open();
    // The second argument is false, and the document goes straight to the preview, which is
    // captured as one document.
    comp.LoadDoc(u8("DesigPagtoRecibo"), false);
    ASSERT_EQ(impressos.size(), 1u);
    // Each hotel line appears exactly three times, once per receipt.
    const QStringList dados = textos("MPagtoRecibEmpDados");
    EXPECT_EQ(dados.count(u8("CNPJ: 12.345.678/0001-90")), 3);
    EXPECT_EQ(dados.count(u8("Telefone: (19) 3333-4444")), 3);
    EXPECT_EQ(dados.count(u8("Rua das Flores, 10 - Centro - Campinas - SP")), 3);
    EXPECT_EQ(textos("LPagtoRecibMatric"),
              (QStringList{u8("CÓDIGO DO CLIENTE: 000010"), u8("CÓDIGO DO CLIENTE: 000011"),
                           u8("CÓDIGO DO CLIENTE: 000012")}));
    EXPECT_EQ(textos("MPagtoRecib")
                  .count(u8("INSTRUÇÕES: O pagamento deverá ser feito na sede da empresa.")),
              3);

    impressos.clear();
    comp.LoadDoc(u8("DesigPagtoCarne"), false);
    ASSERT_EQ(impressos.size(), 1u);
    // The first two words of each name, or the only one. The run of spaces in "JOSE   DE SOUZA
    // LIMA" still gives "JOSE DE".
    EXPECT_EQ(textos("LPagtoCarneCli"), (QStringList{u8("MARIA DA"), u8("ACME"), u8("JOSE DE")}));
    EXPECT_EQ(textos("CountParcela"), (QStringList{u8("1"), u8("2"), u8("3")}));
    EXPECT_EQ(textos("CountTotal"), (QStringList{u8("3"), u8("3"), u8("3")}));
    // "Total do Carnê": the sum of the three parcels on every leaf.
    QString total;
    // The booklet's total is found as the layout's calculated element; if there were several, the
    // last one found would be used. Its text must be the same on every leaf and contain 450,00.
    qv::report::Layout carne = qv::reports::compiledLayout(u8("RBPagtoCarne"));
    for (const auto& f : carne.allElements())
        if (f.element->kind == qv::report::ElementKind::Calc) total = f.element->name;
    ASSERT_FALSE(total.isEmpty());
    const QStringList totais = textos(total.toUtf8().constData());
    ASSERT_EQ(totais.size(), 3);
    EXPECT_EQ(totais.count(totais[0]), 3);
    EXPECT_TRUE(totais[0].contains(u8("450,00"))) << totais[0].toStdString();
    dm.TBPagto.close();
}

// The amount in words.
// The guest search windows of "Ficha e Histórico" and "Etiquetas para Mala Direta": their
// report button reads "&Ficha" / "Et&iquetas" ("Car&d" / "Lab&els" in English) and opens the
// guest options; labels chosen there print for the rows marked in the window's grid only, each
// namesake with the address of its own code.
TEST_F(Lists, TheGuestSearchWindowsButtonsAndLabelsOfTheMarkedRows) {
    // Two namesakes, "Ana Lima", with different addresses, so a label must take the address of its
    // own code. A name with an apostrophe is included too.
    const char* const hospedes[][3] = {{"000001", "Ana Lima", "Rua A, 1"},
                                       {"000002", "Ana Lima", "Rua B, 2"},
                                       {"000003", "Bruno Reis", "Rua C, 3"},
                                       {"000004", "D'Ávila Costa", "Rua D, 4"}};
    for (const auto& h : hospedes)
        insert("HOSPEDE", {{u8("HOS_CODHOSPEDE"), u8(h[0])},
                           {u8("HOS_HOSPEDE"), u8(h[1])},
                           {u8("HOS_ENDERECO"), u8(h[2])},
                           {u8("HOS_SALARIO"), 0}});
    using qv::search::TBuscWin;
    // Each case pairs a language with the action that opens a guest search window and the caption
    // expected on its report button, ampersand accelerator included.
    struct Caso {
        const char* nome;
        int lingua;
        void (CompReports::*acao)();
        const char* botao;
    } casos[] = {
        {"card, Portuguese", comp.Langpt, &CompReports::SelFichHistHospExecute, "&Ficha"},
        {"labels, Portuguese", comp.Langpt, &CompReports::MenuRelatEtiqExecute, "Et&iquetas"},
        {"card, English", qv::ui::kLangEn, &CompReports::SelFichHistHospExecute, "Car&d"},
        {"labels, English", qv::ui::kLangEn, &CompReports::MenuRelatEtiqExecute, "Lab&els"},
    };
    // Loads the default dictionary and turns translation on, so switching the language below
    // changes the captions.
    comp.RegLang.assign(comp.DicionarioPadrao());
    comp.CarregaListLang();
    comp.Assimilar = true;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        comp.LangPadrao = comp.ComboIndex = c.lingua;
        QString legenda;
        bool ativo = false;
        dialogs().clearShown();
        // Reads the report button's caption and whether it is enabled, then rejects the window
        // without printing.
        dialogs().onExec(u8("TBuscWin"), [&](QDialog& d) {
            auto& w = static_cast<TBuscWin&>(d);
            legenda = w.UserButton2 ? w.UserButton2->text() : QString();
            ativo = w.UserButton2 && w.UserButton2->isEnabled();
            return int(QDialog::Rejected);
        });
        (qv::part<CompReports>().*c.acao)();
        EXPECT_EQ(legenda, u8(c.botao));
        EXPECT_TRUE(ativo);
    }

    // Labels of two marked rows, the namesake 000002 and D'Ávila: two labels, their own addresses.
    comp.LangPadrao = comp.ComboIndex = comp.Langpt;
    QStringList marcados;
    dialogs().clearShown();
    dialogs().onExec(u8("TBuscWin"), [&](QDialog& d) {
        auto& w = static_cast<TBuscWin&>(d);
        // The grid's tabs load asynchronously. If they are not ready yet, the handler waits up to
        // 20 seconds for the tabsReady signal before reading the rows.
        if (!w.tabsLoaded()) {
            QSignalSpy chegou(&w, &TBuscWin::tabsReady);
            EXPECT_TRUE(chegou.wait(20000));
        }
        qv::db::Dataset* ds = w.gridDataSet();
        qv::models::DatasetModel* m = w.NJGrid->datasetModel();
        // Model rows count from 0 and dataset records from 1, so record row + 1 is the record
        // shown in grid row row.
        for (int row = 0; row < ds->recordCount(); ++row) {
            ds->setRecNo(row + 1);
            const QString codigo = ds->field(u8("HOS_CODHOSPEDE")).asString();
            if (codigo == u8("000002") || codigo == u8("000004")) {
                m->setMarked(row, true);
                marcados << codigo;
            }
        }
        // The current record is put back on the first row. The expectations show that the labels
        // follow the marked rows, not the current one.
        ds->setRecNo(1);
        // Choice 4 of the guest options is "Etiquetas para Mala Direta", as checked after the run.
        // These answers are queued before the click because the button's handler asks them.
        dialogs().answerChoice(u8("PrintHospOPC"), 4);
        dialogs().answerChoice(u8("PrintListEtiqCliOPC"), 0);
        dialogs().answerChoice(u8("ProssegExportOPC"), 0);  // the marked rows
        w.UserButton2->click();
        return int(QDialog::Rejected);
    });
    impressos.clear();
    qv::part<CompReports>().MenuRelatEtiqExecute();
    EXPECT_EQ(marcados.size(), 2);
    const auto listas = dialogs().shownOfKind(u8("choice"));
    ASSERT_FALSE(listas.empty());
    EXPECT_EQ(listas.front().items.value(4), u8("Etiquetas para Mala Direta"));
    ASSERT_EQ(impressos.size(), 1u) << dialogs().messagesShown().join(u8("; ")).toStdString();
    const QString t = tudo();
    EXPECT_TRUE(t.contains(u8("Rua B, 2"))) << t.toStdString();
    EXPECT_TRUE(t.contains(u8("Rua D, 4"))) << t.toStdString();
    EXPECT_TRUE(t.contains(u8("D'Ávila Costa")));
    EXPECT_FALSE(t.contains(u8("Rua A, 1")));
    EXPECT_FALSE(t.contains(u8("Bruno Reis")));
    // Only one "Ana Lima" label: the marked 000002 with its own address "Rua B, 2". The unmarked
    // namesake is left out.
    EXPECT_EQ(t.count(u8("Ana Lima")), 1);
    // The labels' temporary rows are discarded after the print.
    EXPECT_FALSE(dm.Etiq.active()) << "the labels' rows are discarded";
}

// The cases cover zero, cents alone with singular and plural, "Cem" against "Cento", "Um Mil", a
// comma before the next group when cents follow, "DE Reais" after a whole number of millions or
// billions, and a negative value printed as its absolute amount.
TEST(Extensos, AmountsInWords) {
    const std::pair<double, const char*> casos[] = {
        {0, "Zero"},
        {0.01, "Um Centavo"},
        {0.5, "Cinquenta Centavos"},
        {1, "Um Real"},
        {2, "Dois Reais"},
        {1.01, "Um Real e Um Centavo"},
        {100, "Cem Reais"},
        {101, "Cento e Um Reais"},
        {110, "Cento e Dez Reais"},
        {115, "Cento e Quinze Reais"},
        {120, "Cento e Vinte Reais"},
        {123.45, "Cento e Vinte e Três Reais e Quarenta e Cinco Centavos"},
        {1000, "Um Mil Reais"},
        {1500, "Um Mil e Quinhentos Reais"},
        {1500.5, "Um Mil, Quinhentos Reais e Cinquenta Centavos"},
        {2000000, "Dois Milhões DE Reais"},
        {1000000, "Um Milhão DE Reais"},
        {1000001, "Um Milhão e Um Reais"},
        {2500000000.0, "Dois Bilhões, Quinhentos Milhões DE Reais"},
        {-12, "Doze Reais"},
    };
    for (const auto& [valor, texto] : casos)
        EXPECT_EQ(qv::fmt::ValorPorExtenso(valor), QString::fromUtf8(texto)) << valor;
}

// A word longer than its box is broken into pieces that each fit and together give the word
// back, in one language or another (a character outside the basic plane is never cut in two).
TEST(Wrap, ALongWordIsBrokenIntoPiecesThatFit) {
    // A default font and a 60 mm box. Three words, each far wider than the box: Latin letters, CJK
    // characters, and emoji that each take two UTF-16 units.
    qv::report::FontSpec font;
    for (const QString& word :
         {QString(4000, QLatin1Char('W')), QString::fromUtf8("北京").repeated(300),
          QString::fromUcs4(U"\U0001F600", 1).repeated(200)}) {
        // "Obs: " is prefixed, and the word cannot fit after it. The expectations show that the
        // prefix keeps the first line and the word's pieces make up all the other lines.
        const QStringList lines = qv::report::wrapText(u8("Obs: ") + word, font, 60);
        ASSERT_GT(lines.size(), 2);
        EXPECT_EQ(lines.mid(1).join(QString()), word);
        for (const QString& l : lines) {
            // A tolerance of 0.5 mm on the 60 mm box. The other check means no line ends on the
            // first half of a surrogate pair, so no emoji is split.
            EXPECT_LE(qv::report::textWidthMm(l, font), 60.5) << l.size();
            EXPECT_FALSE(l.back().isHighSurrogate());
        }
    }
}

namespace {

// Rows of a sheet as the distribution's python3-xlrd reads them; -1 where xlrd is missing.
int linhasXlrd(const QString& path) {
    // Uses /usr/bin/python3 when it exists, else whatever python3 the PATH gives. The script exits
    // with 3 when xlrd cannot be imported, and otherwise prints the sheet's row count and the
    // first cell of its second row.
    QProcess py;
    py.start(QFileInfo::exists(u8("/usr/bin/python3")) ? u8("/usr/bin/python3") : u8("python3"),
             {u8("-c"),
              u8("import sys\ntry:\n import xlrd\nexcept ImportError:\n sys.exit(3)\n"
                 "s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                 "print(s.nrows, s.cell_value(1, 0) if s.nrows > 1 else '')"),
              path});
    // Returns -1 when the process does not finish within 30 seconds, which includes failing to
    // start, or when xlrd is missing. Any other non-zero exit fails the test with python's error
    // output.
    if (!py.waitForFinished(30000) || py.exitCode() == 3) return -1;
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().constData();
    // Only the first field of the output, the row count, is returned.
    return QString::fromUtf8(py.readAllStandardOutput()).section(u8(" "), 0, 0).toInt();
}

}  // namespace

// Every list that leads to a register's rows offers the invoicing export as its last choice;
// choosing it writes that list's sheet (the stay lists: the stay guest's sheet in the dated
// folder), read back by xlrd and by the program's reader.
TEST_F(Lists, TheListsOfferTheInvoicingExportAndItWritesTheirSheet) {
    // One guest who is also a client, one product with a barcode in ACADPROD, one consumption, and
    // one call with control number 7. Each export writes one row.
    guest("000001", "Maria Souza");
    insert("ACADCLIE", {{u8("CODIGO"), u8("000001")}, {u8("NOME"), u8("Maria Souza")}});
    room("000001", "101", "OCUPADO", "000001");
    stay("000001", "000001", "000001", Totais{});
    product("000001", "Água Mineral");
    insert("ACADPROD", {{u8("CODIGO"), u8("7891234567895")},
                        {u8("CODPRODUTO"), u8("000001")},
                        {u8("NOME"), u8("Água Mineral")},
                        {u8("PRECO_VEND"), 3.5}});
    consumption(1, "000001", "000001", 2, 3.5);
    insert("LIGACAO", {{u8("LIG_CONTROLE"), 7},
                       {u8("LIG_CODENTRADA"), u8("000001")},
                       {u8("LIG_NUMCHAMADO"), u8("5551234")},
                       {u8("LIG_TOTAL"), 12.5}});
    board("000001");
    const QString folder = qvtest::tempPath(u8("Fiscal"));
    // The reception export writes into a folder named for today's date in ddMMyyyy format followed
    // by "ENTR" and the stay code.
    const QString entrada = folder + u8("/MarketUP/") +
                            qv::sys::Clock::today().toString(u8("ddMMyyyy")) + u8("ENTR000001/");
    // The check list of what to export gets "Clientes" ticked and is accepted.
    dialogs().onExec(u8("DialogoCheckList"), [](QDialog& d) {
        auto* lista = d.findChild<QListWidget*>(u8("CheckList"));
        lista->findItems(u8("Clientes"), Qt::MatchExactly).front()->setCheckState(Qt::Checked);
        return int(QDialog::Accepted);
    });
    const struct {
        const char* lista;
        std::function<void()> abre;
        QString arquivo;
        const char* primeiro;  // the first column of the row written
    } casos[] = {
        {"PrintHospOPC",
         [&] {
             dm.TBHosp.open();
             comp.BuscHospUserButton2Click();
         },
         folder + u8("/MarketUP/Clientes.xls"), "Maria Souza"},
        {"PrintProdOPC",
         [&] {
             dm.QryCadProd.open();
             comp.BuscMercUserButton2Click();
         },
         folder + u8("/MarketUP/Produtos.xls"), "7891234567895"},
        {"PrintListLigOPC", [&] { comp.MenuRelatLigOPCExecute(); },
         folder + u8("/MarketUP/Serviços.xls"), "7"},
        {"PrintListBarOPC", [&] { comp.MenuRelatBarOPCExecute(); },
         folder + u8("/MarketUP/Produtos.xls"), "7891234567895"},
        {"PrintRecepOPC", [&] { comp.RelatGeralRecepOPC(); }, entrada + u8("Clientes.xls"),
         "Maria Souza"},
    };
    // Each case runs twice. The first run cancels the list only to read its choices and check that
    // no sheet was written. The second run picks the last choice and answers the system, the rows
    // and the folder.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.lista);
        QFile::remove(c.arquivo);
        // Offered: the last choice shown.
        dialogs().clearShown();
        dialogs().answerChoice(u8(c.lista), std::nullopt);
        c.abre();
        const auto escolhas = dialogs().shownOfKind(u8("choice"));
        ASSERT_EQ(escolhas.size(), 1u);
        ASSERT_EQ(escolhas.front().items.last(),
                  u8("Exportar Dados para Emissor de Notas Fiscais"));
        EXPECT_FALSE(QFileInfo::exists(c.arquivo));
        // Chosen: the system, every row, the folder; the sheet written.
        dialogs().answerChoice(u8(c.lista), int(escolhas.front().items.size()) - 1);
        // The reception export is not asked which rows to export, so no answer is queued for it.
        dialogs().answerChoice(u8("OtherFiscSystem"), 0);
        if (QLatin1String(c.lista) != QLatin1String("PrintRecepOPC"))
            dialogs().answerChoice(u8("ProssegExportOPC"), 1);
        dialogs().answerFiles({folder});
        c.abre();
        // No queued answer is left over, so every question expected was actually asked, in this
        // run.
        EXPECT_EQ(dialogs().pendingAnswers(), 0);
        ASSERT_TRUE(QFileInfo::exists(c.arquivo)) << qPrintable(c.arquivo);
        const auto book = qv::xls::readWorkbook(c.arquivo);
        ASSERT_TRUE(book.has_value());
        const auto& cells = book->front().cells;
        // The titles row plus exactly one data row. The first cell is read as text, or as its
        // number when the cell holds no text, as the call's control number 7 does.
        ASSERT_EQ(cells.size(), 2u) << "the titles and the one row";
        EXPECT_EQ(
            cells[1][0].text.isEmpty() ? QString::number(cells[1][0].number) : cells[1][0].text,
            QString::fromUtf8(c.primeiro));
        // Checked by xlrd only where it is installed; -1 skips the check.
        const int xlrd = linhasXlrd(c.arquivo);
        if (xlrd >= 0) {
            EXPECT_EQ(xlrd, 2);
        }
    }
    EXPECT_TRUE(impressos.empty()) << "no report printed on the way";
}

// The closings list offers it too: each closing marked in the window's grid, in the order marked,
// gets its own guest's sheet in its own dated folder; with none marked, the closing highlighted.
TEST_F(Lists, TheClosingsListExportsTheSheetsOfItsMarkedClosings) {
    // Three guests, each also a client, with a free room and a closed stay under the same code, so
    // each closing's sheet names its own guest.
    const char* const pessoas[][2] = {
        {"000001", "Maria Souza"}, {"000002", "João Lima"}, {"000003", "Ana Reis"}};
    for (const auto& p : pessoas) {
        guest(p[0], p[1]);
        insert("ACADCLIE", {{u8("CODIGO"), u8(p[0])}, {u8("NOME"), u8(p[1])}});
        room(p[0], p[0], "LIVRE");
        closedStay(p[0], p[0], p[0], Totais{}, "2026-03-01", "2026-03-05", "10:00:00");
    }
    const QString folder = qvtest::tempPath(u8("FiscalFech"));
    // Sheet path of one closing: the dated folder for that entry code, then "Clientes.xls".
    auto planilha = [&](const char* entrada) {
        return folder + u8("/MarketUP/") + qv::sys::Clock::today().toString(u8("ddMMyyyy")) +
               u8("ENTR") + u8(entrada) + u8("/Clientes.xls");
    };
    // The first cell of the single data row, or "(no single row)" when the file is missing or
    // holds other than exactly two rows.
    auto nome = [](const QString& path) -> std::string {
        const auto book = qv::xls::readWorkbook(path);
        if (!book || book->front().cells.size() != 2) return "(no single row)";
        return book->front().cells[1][0].text.toStdString();
    };
    dialogs().onExec(u8("DialogoCheckList"), [](QDialog& d) {
        auto* lista = d.findChild<QListWidget*>(u8("CheckList"));
        lista->findItems(u8("Clientes"), Qt::MatchExactly).front()->setCheckState(Qt::Checked);
        return int(QDialog::Accepted);
    });
    // The first click cancels the list, only to check that the export is its last choice. The
    // second click picks it with system 0 and the folder. No row question is queued. A failing
    // ASSERT inside this lambda leaves only the lambda.
    auto exporta = [&](qv::search::TBuscWin& w) {
        dialogs().clearShown();
        dialogs().answerChoice(u8("PrintFechOPC"), std::nullopt);
        w.UserButton2->click();  // offered: the last choice
        const auto escolhas = dialogs().shownOfKind(u8("choice"));
        ASSERT_EQ(escolhas.size(), 1u);
        ASSERT_EQ(escolhas.front().items.last(),
                  u8("Exportar Dados para Emissor de Notas Fiscais"));
        dialogs().answerChoice(u8("PrintFechOPC"), int(escolhas.front().items.size()) - 1);
        dialogs().answerChoice(u8("OtherFiscSystem"), 0);
        dialogs().answerFiles({folder});
        w.UserButton2->click();
        EXPECT_EQ(dialogs().pendingAnswers(), 0);
    };
    dialogs().onExec(u8("TBuscWin"), [&](QDialog& d) {
        auto& w = static_cast<qv::search::TBuscWin&>(d);
        qv::models::DatasetModel* model = w.NJGrid->datasetModel();
        qv::db::Dataset& ds = *model->dataSet();
        // Finds the grid row of an entry code by mapping each row's bookmark to its dataset row;
        // -1 when the code is not shown.
        auto linha = [&](const char* entrada) {
            for (int r = 0; r < model->rowCount(); ++r)
                if (ds.valueAt(ds.rowOf(model->bookmarkAt(r)), ds.field(u8("ENT_CODENTRADA")))
                        .toString() == u8(entrada))
                    return r;
            return -1;
        };
        // Marked: 000003, then 000001; the highlighted 000002 is not among them.
        EXPECT_TRUE(ds.locate(u8("ENT_CODENTRADA"), u8("000002")));
        model->setMarked(linha("000003"), true);
        model->setMarked(linha("000001"), true);
        exporta(w);
        EXPECT_EQ(nome(planilha("000003")), "Ana Reis");
        EXPECT_EQ(nome(planilha("000001")), "Maria Souza");
        EXPECT_FALSE(QFileInfo::exists(planilha("000002")));
        // None marked: the closing highlighted.
        model->clearMarks();
        ds.locate(u8("ENT_CODENTRADA"), u8("000002"));
        dm.QryTBFechEntr.locate(u8("ENT_CODENTRADA"), u8("000002"));
        exporta(w);
        EXPECT_EQ(nome(planilha("000002")), "João Lima");
        return int(QDialog::Rejected);
    });
    dm.QryTBFechEntr.open();
    // Opens the search window over the closings query. Its handler above runs the two exports and
    // rejects it.
    qv::part<CompSearch>().NewBuscWin({.Tabela = &dm.QryTBFechEntr,
                                       .Tipo = u8("Fechamento"),
                                       .Relatorio = u8("&Relatórios"),
                                       .DataChecked = false});
    // The sheet of 000002 exists only if the window was shown and its handler ran.
    EXPECT_TRUE(QFileInfo::exists(planilha("000002"))) << "the window was shown";
    EXPECT_TRUE(impressos.empty()) << "no report printed on the way";
}
