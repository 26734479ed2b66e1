// The multi-room window opened offscreen in each mode: rows added through the guest and room
// lookups, the commands clicked by name, the list and the file read back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFont>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimeEdit>

#include "finance/FinanceFixture.h"
#include "frontdesk/multiroom/MultiFixture.h"
#include "platform/db/Connection.h"
#include "platform/format/Format.h"
#include "platform/models/DbGrid.h"
#include "platform/report/PreviewDialog.h"
#include "platform/report/ReportFixture.h"
#include "platform/system/Launcher.h"
#include "platform/widgets/DateTyping.h"
#include "reports/CompReports.h"
#include "reports/Reports.h"
#include "support/Accelerator.h"
#include "support/OtherDesk.h"
#include "support/SqlcipherTool.h"
#include "support/TestEnv.h"
#include "ui/CompUi.h"
#include "windows/forms/FormShell.h"
#include "windows/records/LookupDialog.h"

using namespace multitest;

namespace {

// Fixture for the multi-room window. The window runs modally, so every test queues its actions as
// a hook on the window's own exec, and the dialogs it raises (lookups, messages, choices) are
// answered by hooks queued beforehand through dialogs(). The helpers below read the grid's data
// set and tick its rows through the grid's model.
class Window : public Multi {
protected:
    CompMultiRoom& multi() { return qv::part<CompMultiRoom>(); }
    // The data set behind the window's grid. Every row helper reads it by row index, so "row 0" is
    // the first row in list order, not the current record.
    qv::db::Dataset& list() { return dm.MMultEntr; }

    // Opens the window in a mode and runs `inside` while it is shown; closes it with OK.
    void open(const char* mode, const std::function<void()>& inside) {
        // The hook is registered before MultApart, because the window only runs it from its own
        // exec. Returning Accepted ends that exec. If unsaved rows remain, the window then asks
        // whether to drop them, so tests that leave rows unsaved queue an answer for that question
        // inside `inside`.
        dialogs().onExec(u8("TWinMultApart"), [inside](QDialog&) {
            inside();
            return int(QDialog::Accepted);
        });
        // The mode strings used in this file are "Checkin", "Reserva" and "Checkout".
        multi().MultApart(u8(mode));
    }
    void click(const char* button) {
        // Buttons are found by object name under the window. A failed ASSERT here only returns
        // from click; the failure is still recorded and the test goes on.
        QPushButton* b = multi().window()->findChild<QPushButton*>(u8(button));
        ASSERT_NE(b, nullptr) << button;
        ASSERT_TRUE(b->isEnabled()) << button;
        b->click();
    }
    bool enabled(const char* button) {
        // Reads the button's enabled state without pressing it, so a test can check which commands
        // a row's situation allows.
        return multi().window()->findChild<QPushButton*>(u8(button))->isEnabled();
    }
    // "&Adicionar": the guest picked, the rooms ticked in the room lookup.
    void add(const char* guestCode, const QStringList& roomCodes) {
        // Two hooks are queued in the order the window opens the lookups: first the guest lookup,
        // which moves its data set to the guest code, then the room lookup. Accepting takes the
        // lookup's current record.
        dialogs().onExec(u8("BuscHosp"), [guestCode](QDialog& d) {
            auto& dlg = static_cast<qv::records::TwwLookupDlg&>(d);
            dlg.dataSet()->locate(u8("HOS_CODHOSPEDE"), u8(guestCode));
            return int(QDialog::Accepted);
        });
        dialogs().onExec(u8("BuscApart"), [roomCodes](QDialog& d) {
            auto& dlg = static_cast<qv::records::TwwLookupDlg&>(d);
            qv::models::DatasetModel* model = dlg.grid()->datasetModel();
            qv::db::Dataset* ds = dlg.dataSet();
            // Each room row whose trimmed code is in roomCodes is marked. A code in roomCodes with
            // no row in the lookup is silently skipped, so the list can end up with fewer rows
            // than codes given.
            for (int i = 0; i < model->rowCount(); ++i) {
                const QString code =
                    ds->valueAt(i, ds->field(u8("APA_CODAPARTAMENTO"))).toString().trimmed();
                if (roomCodes.contains(code)) model->setMarked(i, true);
            }
            return int(QDialog::Accepted);
        });
        // Both queued hooks fire during this click, when "&Adicionar" opens the lookups.
        click("WinMultApartAdic");
    }
    // The list's rows, each as "room situation" in list order.
    QStringList rowsShown() {
        QStringList out;
        qv::db::Dataset& m = list();
        // Each entry joins the room code and the Situacao text with one space, e.g. "000001
        // Validado", so a whole list compares as one QStringList.
        for (int i = 0; i < m.recordCount(); ++i)
            out << m.valueAt(i, m.field(u8("ENT_CODAPARTAMENTO"))).toString() + u8(" ") +
                       m.valueAt(i, m.field(u8("Situacao"))).toString();
        return out;
    }
    // Reads a field of a row by index through the data set, without moving its cursor.
    QVariant at(int row, const char* field) { return list().valueAt(row, list().field(u8(field))); }
    // Only these rows of the list ticked, in list order.
    void tick(const QList<int>& rowsTicked) {
        qv::models::DatasetModel* model = multi().grid()->datasetModel();
        // Marks are cleared first so ticks from an earlier print do not carry into the next one.
        // After this call exactly the given rows are ticked.
        model->clearMarks();
        for (const int r : rowsTicked) model->setMarked(r, true);
    }
    // The rows of the list on these rooms, in list order.
    QList<int> rowsOn(const QStringList& roomCodes) {
        QList<int> out;
        // Indices come back in list order, whatever the order of roomCodes.
        for (int r = 0; r < list().recordCount(); ++r)
            if (roomCodes.contains(at(r, "ENT_CODAPARTAMENTO").toString())) out << r;
        return out;
    }
    // The pages of the PDF the print settings wrote, as text (the last one when blank dropped).
    QStringList pdfPages() {
        // pdftotext with -layout writes the text to stdout ("-"), and pages are split at the
        // form-feed character pdftotext puts between them.
        QStringList pages =
            rt::poppler(u8("pdftotext"), {u8("-layout"), comp.ArquivoPDF(), u8("-")})
                .split(QChar(0x0c));
        // The text after the last form feed is blank. Dropping it keeps one entry per page, so a
        // two-page PDF gives two entries.
        if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
        return pages;
    }
    // The words of a text that are one of these, in the order found.
    static QStringList wordsOf(const QString& text, const QStringList& words) {
        QStringList out;
        // Built once and shared by every call. \w+ matches whole runs of letters and digits, so
        // "000001" and "101" are found only as whole words: a text holding "0000011" yields no
        // "000001".
        static const QRegularExpression word(u8("\\w+"));
        for (auto it = word.globalMatch(text); it.hasNext();) {
            const QString w = it.next().captured();
            if (words.contains(w)) out << w;
        }
        return out;
    }
    // While it lives the layouts' face ("Arial") prints in the committed font, so that the PDF's
    // texts read back on any machine.
    struct FixtureFont {
        // The substitution lasts exactly as long as the object, so a test that declares one gets
        // the fixture font for all its prints and leaves later tests unaffected.
        FixtureFont() { QFont::insertSubstitution(u8("Arial"), qvtest::fixtureFont()); }
        ~FixtureFont() { QFont::removeSubstitutions(u8("Arial")); }
    };
    void pickers(Instant from, Instant to) {
        // An Instant holds a Julian day number and milliseconds since midnight. The entry and exit
        // pickers set here are the defaults that rows added afterwards take, as the first test
        // checks field by field.
        multi().WinMultApartDTEntrada->setDate(QDate::fromJulianDay(from.day));
        multi().WinMultApartDTHEntr->setTime(QTime::fromMSecsSinceStartOfDay(int(from.ms)));
        multi().WinMultApartDTSaida->setDate(QDate::fromJulianDay(to.day));
        multi().WinMultApartDTHSaida->setTime(QTime::fromMSecsSinceStartOfDay(int(to.ms)));
    }
};

TEST_F(Window, RoomsTickedBecomeRowsSharingTheDefaultsAndAreSavedByValidarTodos) {
    open("Checkin", [&] {
        // The entry is 14:00 on day 10 and the exit 11:00 on day 12, both in month 3.
        pickers(multitest::at(10, 3, 14, 0), multitest::at(12, 3, 11, 0));
        // The amount in this spin box becomes each new row's ENT_TOTALPAGO.
        multi().WinMultApartValPagto->setValue(50);
        add("000001", {u8("000001"), u8("000002"), u8("000004")});
        // On failure, the messages the window showed are printed, since a refused add shows up as
        // a message and not as a row.
        ASSERT_EQ(list().recordCount(), 3) << messages().join(u8("|")).toStdString();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(at(i, "ENT_CODHOSPEDE").toString(), u8("000001"));
            EXPECT_EQ(at(i, "ENT_DATAENTRADA").toDate(), QDate(2026, 3, 10));
            EXPECT_EQ(at(i, "ENT_HORAPREVISAO").toTime(), QTime(11, 0));
            EXPECT_EQ(at(i, "ENT_TOTALPAGO").toDouble(), 50);
            EXPECT_EQ(at(i, "ENT_CODFPAGTO").toString(), u8("000001"));
            // Rows that are added but not yet saved read "Disponível".
            EXPECT_EQ(at(i, "Situacao").toString(), u8("Disponível"));
            // Its own category's package.
            EXPECT_EQ(at(i, "ENT_CODPACOTE").toLongLong(),
                      at(i, "ENT_CODAPARTAMENTO").toString() == u8("000004") ? oitenta : cem);
        }
        // "&Cancelar" stays disabled until the row is saved.
        EXPECT_FALSE(enabled("WinMultApartCancel"));
        click("WinMultApartValidTodos");
        EXPECT_EQ(rowsShown(), (QStringList{u8("000001 Validado"), u8("000002 Validado"),
                                            u8("000004 Validado")}));
        // Only the first row's grand total is checked, to the nearest half cent.
        EXPECT_NEAR(at(0, "ENT_TOTALGERAL").toDouble(), 200, 0.005);
        EXPECT_TRUE(enabled("WinMultApartCancel"));
        // Once the current row is saved, "Validar" is disabled for it.
        EXPECT_FALSE(enabled("WinMultApartValid"));
    });
    // The window closes with every row saved, so it asks nothing on the way out.
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u8("|")).toStdString();
    for (const char* r : {"000001", "000002", "000004"}) {
        // Each saved check-in marks its room OCUPADO and points the room at a stay.
        EXPECT_EQ(roomSituation(r), u8("OCUPADO")) << r;
        EXPECT_FALSE(roomHolds(r).isEmpty()) << r;
    }
    // One stay per room, three in all, even though a single guest was picked.
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")), 3);
    // The list's data set is closed once the window is gone.
    EXPECT_FALSE(list().active());
}

TEST_F(Window, ARoomTakenByAnotherDeskIsShownOccupiedAndTheOthersSave) {
    open("Checkin", [&] {
        add("000001", {u8("000001"), u8("000002")});
        // Another workstation checks Bruno into 102 meanwhile.
        qvtest::OtherDeskOptions o;
        // The other desk is a separate process opening the same encrypted file with the raw key,
        // so its write reaches this window only through the file.
        o.file = abs();
        o.rawKey = dmtest::kRawKey;
        const qvtest::DeskRun run =
            qvtest::runOtherDesk(o, {u8("checkin"), u8("000002"), u8("000002")});
        ASSERT_TRUE(run.ran()) << run.errors.toStdString() << run.output.toStdString();
        // The other desk's stay code is kept, to prove later that saving here did not overwrite
        // it.
        const QString theirs = roomHolds("000002");
        ASSERT_FALSE(theirs.isEmpty());
        click("WinMultApartValidTodos");
        // The clash is found at save time: that row turns "Ocupado" and the other row still saves.
        EXPECT_EQ(rowsShown(), (QStringList{u8("000001 Validado"), u8("000002 Ocupado")}));
        EXPECT_EQ(roomHolds("000002"), theirs);
        // The refused row never got a stay code.
        EXPECT_TRUE(at(1, "ENT_CODENTRADA").toString().isEmpty());
        // One row is left unsaved, so the close question is answered Yes in advance.
        dialogs().answerMessage(mrYes);  // one row not saved: closed all the same
    });
    // Only room 000001's stay belongs to guest 000001; the other stay on 000002 is the other
    // desk's.
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE WHERE ENT_CODHOSPEDE = '000001'")), 1);
    // The close question names the count of unsaved rows, here 1.
    EXPECT_EQ(messages(), (QStringList{u8("Há 1 registros não validados, deseja descarta-los e "
                                          "fechar esta janela?")}));
}

TEST_F(Window, ARowTheFileRefusesIsNamedAndTheRestCommit) {
    open("Checkin", [&] {
        add("000002", {u8("000001"), u8("000002")});
        // Answers the message listing the rows that failed, which the click below raises.
        dialogs().answerMessage(mrOk);  // the rows not saved
        // A temporary trigger aborts inserts for room 000002 only, so the file refuses that one
        // row while the other row's insert goes through.
        conn().exec(
            u8("CREATE TEMP TRIGGER refuse102 BEFORE INSERT ON ENTRAHOSPEDE"
               " WHEN NEW.ENT_CODAPARTAMENTO = '000002'"
               " BEGIN SELECT RAISE(ABORT, 'recusado'); END"));
        click("WinMultApartValidTodos");
        // The trigger is dropped right after the save, so nothing later in the test or at close is
        // refused.
        conn().exec(u8("DROP TRIGGER refuse102"));
        // The failed row goes back to "Disponível", not to an error state, so it can be validated
        // again.
        EXPECT_EQ(rowsShown(), (QStringList{u8("000001 Validado"), u8("000002 Disponível")}));
        dialogs().answerMessage(mrYes);
    });
    const QStringList shown = messages();
    // Exactly two messages: the list of rows not saved, then the close question.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith(u8("Os registros a seguir não foram gravados:")));
    // The failed row is named as the guest's name and the room's name, not by codes.
    EXPECT_TRUE(shown[0].contains(u8("'Bruno' / '102'")));
    EXPECT_TRUE(roomHolds("000002").isEmpty());
    // The refused insert left no trace: the room has no stay and is still LIVRE.
    EXPECT_EQ(roomSituation("000002"), u8("LIVRE"));
    EXPECT_FALSE(roomHolds("000001").isEmpty());
}

TEST_F(Window, ClosingWithUnsavedRowsAsksAndNoKeepsThem) {
    open("Reserva", [&] {
        add("000001", {u8("000004"), u8("000005")});
        // The close question is answered No.
        dialogs().answerMessage(mrNo);
        // Asking the window to close raises the unsaved-rows question; with No the window stays
        // open and keeps its rows.
        multi().window()->done(QDialog::Accepted);
        EXPECT_EQ(list().recordCount(), 2);
        EXPECT_EQ(messages(), (QStringList{u8("Há 2 registros não validados, deseja "
                                              "descarta-los e fechar esta janela?")}));
        // After the rows are saved, the window's final close (when the hook returns) asks nothing
        // more, so no second answer is queued.
        click("WinMultApartValidTodos");
        EXPECT_EQ(rowsShown(), (QStringList{u8("000004 Validado"), u8("000005 Validado")}));
    });
    // Two reservations, active and not used.
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM RESERVAS WHERE Ativa = 1 AND Usada = 0")), 2);
    // A reservation does not tie the room to a stay the way a check-in does.
    EXPECT_TRUE(roomHolds("000004").isEmpty());
}

TEST_F(Window, ExcluirAsksOnceAndUndoesOnlyWithTheRightToCancel) {
    open("Checkin", [&] {
        add("000001", {u8("000001")});
        click("WinMultApartValid");
        ASSERT_EQ(rowsShown(), QStringList{u8("000001 Validado")});
        // Without the right: refused once, nothing undone.
        semDireito << u8("MCancelar");
        dialogs().answerMessage(mrOk);
        click("WinMultApartExcluir");
        EXPECT_EQ(messages(), QStringList{u8("Usuário não autorizado, acesso negado!")});
        EXPECT_FALSE(roomHolds("000001").isEmpty());
        EXPECT_EQ(list().recordCount(), 1);
        semDireito.clear();
        // Clears the recorded messages, so the later check counts only the confirmation questions.
        dialogs().clearShown();
        // No: nothing happens; Yes: the stay goes and the row with it.
        dialogs().answerMessage(mrNo);
        // With the confirmation answered No, neither the row nor the stay changes.
        click("WinMultApartExcluir");
        EXPECT_EQ(list().recordCount(), 1);
        dialogs().answerMessage(mrYes);
        click("WinMultApartExcluir");
        // The same question was asked twice, once for the No and once for the Yes. The refusal
        // before is gone from the record after clearShown.
        EXPECT_EQ(messages(), (QStringList(2, u8("Tem certeza que deseja excluir a hospedagem de "
                                                 "'Ana' no apartamento '101'?"))));
        // With Yes, both the stay in the file and the row in the list go.
        EXPECT_EQ(list().recordCount(), 0);
    });
    EXPECT_TRUE(roomHolds("000001").isEmpty());
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")), 0);
}

TEST_F(Window, CheckOutClosesEachStayOnceAndLeavesARoomReletMeanwhile) {
    // The first argument is the stay code that roomHolds later reports; the second is the room.
    // Both stays here are on the same dates.
    openStay("000001", "000001", "000001", multitest::at(1, 4, 14, 0), multitest::at(6, 4, 12, 0));
    openStay("000002", "000002", "000001", multitest::at(1, 4, 14, 0), multitest::at(6, 4, 12, 0));
    open("Checkout", [&] {
        add("000001", {u8("000001"), u8("000002")});
        // In check-out mode, the rows of open stays start out "Ocupado".
        ASSERT_EQ(rowsShown(), (QStringList{u8("000001 Ocupado"), u8("000002 Ocupado")}));
        click("WinMultApartValidTodos");
        EXPECT_EQ(rowsShown(),
                  (QStringList{u8("000001 Checkout Concluído"), u8("000002 Checkout Concluído")}));
        // 101 let again by another connection; validating again leaves it alone.
        openStay("000009", "000001", "000003", multitest::at(5, 4, 9, 0),
                 multitest::at(7, 4, 12, 0));
        const QString closedAt =
            column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), "ENT_HORASAIDA").toString();
        click("WinMultApartValidTodos");
        // The room still points at the new stay: the row already closed is not checked out a
        // second time.
        EXPECT_EQ(roomHolds("000001"), u8("000009"));
        EXPECT_EQ(
            column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), "ENT_HORASAIDA").toString(),
            closedAt);
    });
    EXPECT_TRUE(roomHolds("000002").isEmpty());
    // Only the stay opened meanwhile is still open.
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE WHERE ENT_HORASAIDA IS NULL")), 1);
}

// The check-out list holds a stay once: a stay it lists already, ticked again alone or with
// another, is named in one message per "&Adicionar" and not added; the other is.
TEST_F(Window, TheCheckOutListRefusesAStayItHoldsAlready) {
    openStay("000001", "000001", "000001", multitest::at(1, 4, 14, 0), multitest::at(6, 4, 12, 0));
    openStay("000002", "000002", "000001", multitest::at(1, 4, 14, 0), multitest::at(6, 4, 12, 0));
    // The prefix shared by every refusal; the room names refused follow it, joined by ", ".
    const QString listed = u8("A hospedagem deste apartamento já está na lista: ");
    open("Checkout", [&] {
        add("000001", {u8("000001")});
        // Answers the refusal raised by the repeated add below.
        dialogs().answerMessage(mrOk);
        add("000001", {u8("000001")});
        dialogs().answerMessage(mrOk);
        // 101 is refused again and 102 is added, so one add can both refuse and add.
        add("000001", {u8("000001"), u8("000002")});
        EXPECT_EQ(rowsShown(), (QStringList{u8("000001 Ocupado"), u8("000002 Ocupado")}));
        dialogs().answerMessage(mrOk);
        // Both rooms are refused in a single message, "101, 102", and no row is added.
        add("000001", {u8("000001"), u8("000002")});
        EXPECT_EQ(rowsShown(), (QStringList{u8("000001 Ocupado"), u8("000002 Ocupado")}));
        // No row was checked out, so the close question is answered Yes and the rows are dropped.
        dialogs().answerMessage(mrYes);  // the two rows not closed: dropped
    });
    QStringList refusals = messages();
    // Keeps only the refusals, in order, dropping the close question.
    refusals.removeIf([&](const QString& m) { return !m.startsWith(listed); });
    EXPECT_EQ(refusals,
              (QStringList{listed + u8("101"), listed + u8("101"), listed + u8("101, 102")}));
    // Both stays are still open, since none of the rows was validated.
    EXPECT_EQ(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE WHERE ENT_HORASAIDA IS NULL")), 2);
}

TEST_F(Window, WithoutGuestsOrRightsTheWindowDoesNotOpen) {
    // With no guests on file, the check-out of the guest list fails before the window opens.
    conn().exec(u8("DELETE FROM HOSPEDE"));
    // Even with Hospede1 denied, check-in reports the empty list, as the expected message shows.
    semDireito << u8("Hospede1");
    dialogs().answerMessage(mrOk);
    multi().MultApart(u8("Checkin"));
    EXPECT_EQ(messages(), QStringList{u8("A lista esta vazia!")});
    // With ReservaMultipla denied, reservation mode is refused for lack of the right.
    semDireito << u8("ReservaMultipla");
    dialogs().clearShown();
    dialogs().answerMessage(mrOk);
    multi().MultApart(u8("Reserva"));
    EXPECT_EQ(messages(), QStringList{u8("Usuário não autorizado, acesso negado!")});
    // No dialog was executed in either call, so the window never opened.
    EXPECT_TRUE(dialogs().shownOfKind(u8("exec")).empty());
}

TEST_F(Window, PrintingNeedsASavedRowAndAnEditableBillOpensItsDesigner) {
    TListReport reports;
    open("Checkin", [&] {
        add("000001", {u8("000001")});
        // An unsaved row ticked: nothing to print.
        multi().grid()->datasetModel()->setMarked(0, true);
        dialogs().answerMessage(mrOk);
        click("WinMultApartPrintNota");
        // Only saved rows can be printed; an unsaved row ticked alone gives this message and
        // nothing prints.
        EXPECT_EQ(messages(), QStringList{u8("Nenhum registro validado foi selecionado para "
                                             "impressão!")});
        // Saves the current row, which is the same row, so the tick now covers a saved row.
        click("WinMultApartValid");
        dialogs().clearShown();
        // "Nota de Cobrança (Editável)": the bill in mode 5, the designer shown and closed.
        dialogs().answerChoice(3);
        // Every dialog exec from here on is rejected, so the designer opened for the editable bill
        // closes at once.
        dialogs().onEveryExec([](QDialog&) { return int(QDialog::Rejected); });
        click("WinMultApartPrintNota");
        EXPECT_EQ(qv::part<CompUi>().GBDItem1, 5);
        // The window is enabled again after the designer closes.
        EXPECT_TRUE(multi().window()->isEnabled());
    });
}

// The reservation report of ticked rows names the period of the reservations it prints: the
// first entry and the last exit, whatever interval a period dialog last held.
TEST_F(Window, TheReservationReportsPeriodIsThatOfTheReservationsPrinted) {
    TListReport reports;
    QStringList periodo;
    open("Reserva", [&] {
        // The first row's period is days 7 to 9; the second row's is days 2 to 5.
        pickers(multitest::at(7, 3, 14, 0), multitest::at(9, 3, 12, 0));
        add("000002", {u8("000004")});
        pickers(multitest::at(2, 3, 14, 0), multitest::at(5, 3, 12, 0));
        add("000001", {u8("000001")});
        click("WinMultApartValidTodos");
        ASSERT_EQ(rows(u8("SELECT COUNT(*) FROM RESERVAS")), 2)
            << messages().join(u8("|")).toStdString();
        // Both saved rows are ticked for the print.
        for (int r = 0; r < 2; ++r) multi().grid()->datasetModel()->setMarked(r, true);
        dialogs().clearShown();
        dialogs().answerChoice(u8("PrintOPC"), 0);  // "Layout Comum"
        // The preview hook collects the RBPeriodRes texts of every page, then closes the preview
        // without printing.
        dialogs().onExec(u8("ReportPreview"), [&](QDialog& d) {
            for (const qv::report::Page& p :
                 static_cast<qv::report::PreviewDialog&>(d).pane()->document().pages)
                periodo << p.textsOf(u8("RBPeriodRes"));
            return int(QDialog::Rejected);
        });
        click("WinMultApartPrintNota");
    });
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u8("|")).toStdString();
    ASSERT_FALSE(periodo.isEmpty());
    // The period runs from the earliest entry to the latest exit of the rows printed: entries 7
    // and 2 give 2, exits 9 and 5 give 9, so "2 a 9".
    EXPECT_EQ(periodo.first(), u8("Período de.: ") + qv::fmt::dateToStr(QDate(2026, 3, 2)) +
                                   u8(" a ") + qv::fmt::dateToStr(QDate(2026, 3, 9)));
}

// The reservation report of the ticked rows lists exactly those reservations, read back from its
// PDF: in a run that printed no list before, and after the menu's list of another period, whose
// rows the report's data set held.
TEST_F(Window, TheReservationReportListsExactlyTheTickedReservations) {
    // Three reservations in another period, on other rooms. Their codes 000001 to 000003 are the
    // ones the menu's listing should print.
    reserved("000001", "000004", "000001", multitest::at(20, 3, 14, 0),
             multitest::at(22, 3, 12, 0));
    reserved("000002", "000005", "000002", multitest::at(20, 3, 14, 0),
             multitest::at(23, 3, 12, 0));
    reserved("000003", "000006", "000003", multitest::at(21, 3, 14, 0),
             multitest::at(22, 3, 12, 0));
    // Codes of the reservations not in the window, which the window's print must never show.
    const QStringList others = {u8("000001"), u8("000002"), u8("000003")};
    TListReport reports;
    const qv::sys::ScopedRecordingLauncher launcher;
    const FixtureFont font;
    // This print setting is written before any print, so every print in the test runs under it.
    comp.WriteSetting(u8("Config"), u8("ConfigImp"), u8("2"));
    const auto codesPrinted = [&](const QStringList& all) {
        // Only the reservation codes among `all` found in the whole PDF's text are kept, in the
        // order they appear.
        return wordsOf(pdfPages().join(u8(" ")), all);
    };
    open("Reserva", [&] {
        pickers(multitest::at(2, 3, 14, 0), multitest::at(5, 3, 12, 0));
        add("000001", {u8("000001"), u8("000002")});
        click("WinMultApartValidTodos");
        // Five reservations: the three made above and the two this window saved.
        ASSERT_EQ(rows(u8("SELECT COUNT(*) FROM RESERVAS")), 5);
        // The codes of the two rows the window saved, in list order.
        const QStringList ticked = {at(0, "ENT_CODRESERVA").toString(),
                                    at(1, "ENT_CODRESERVA").toString()};
        const QStringList all = others + ticked;
        // Runs twice: first with no listing printed before, then right after the menu's listing of
        // the other period.
        for (const bool afterMenu : {false, true}) {
            SCOPED_TRACE(afterMenu ? "after the menu's list" : "no list printed before");
            if (afterMenu) {
                // "Listagem por Código" of every reservation from 20/03 to 23/03.
                dialogs().answerChoice(u8("PrintListResOPC"), 0);
                // Fifth choice in the listing's status box.
                dialogs().answerChoice(u8("PrintListResAtivoOPC"), 4);
                // The counter is shared by the hook's copies, so the first date dialog gets day 20
                // and the second day 23, giving the listing's start and end.
                auto n = std::make_shared<int>(0);
                dialogs().onExec(u8("TDateTimeDialog"), [n](QDialog& d) {
                    d.findChild<QCalendarWidget*>(u8("MonthCalendar"))
                        ->setSelectedDate((*n)++ ? QDate(2026, 3, 23) : QDate(2026, 3, 20));
                    d.findChild<QPushButton*>(u8("BtnOK"))->click();
                    return d.result();
                });
                // The old PDF is removed so that a print which writes nothing cannot pass on a
                // stale file.
                QFile::remove(comp.ArquivoPDF());
                qv::part<CompReports>().MenuRelatResOPCExecute();
                // The menu's listing prints exactly the three other reservations.
                ASSERT_EQ(codesPrinted(all), others);
            }
            // Ticks are reset for each pass, so only the two saved rows are printed.
            tick({0, 1});
            dialogs().clearShown();
            dialogs().answerChoice(u8("PrintOPC"), 0);  // "Layout Comum"
            // Removed again, so only the window's print is read back.
            QFile::remove(comp.ArquivoPDF());
            click("WinMultApartPrintNota");
            EXPECT_TRUE(messages().isEmpty()) << messages().join(u8("|")).toStdString();
            // Only the ticked codes, with nothing carried over from the menu's listing.
            EXPECT_EQ(codesPrinted(all), ticked);
        }
    });
}

// A batch of bills whose first, middle or last stay another desk cancelled before the print: the
// others print as one document, one message names the row left out, and the next batch prints
// its own bills and nothing of the one before.
TEST_F(Window, ABatchPrintsTheBillsItFindsAndNamesTheStayRemovedMeanwhile) {
    // Three extra rooms, codes 000007 to 000009, named 104 to 106, so that each case gets three
    // rooms of its own.
    room("000007", "104");
    room("000008", "105");
    room("000009", "106");
    // One batch per case: the guest, that guest's three rooms, and the index of the room whose
    // stay the other desk cancels.
    struct Case {
        const char* name;
        const char* guest;
        const char* guestName;
        QStringList rooms;
        int removed;
    } cases[] = {
        // Each batch is the next one of the batch before.
        {"last", "000003", "Carla", {u8("000007"), u8("000008"), u8("000009")}, 2},
        {"first", "000001", "Ana", {u8("000001"), u8("000002"), u8("000003")}, 0},
        {"middle", "000002", "Bruno", {u8("000004"), u8("000005"), u8("000006")}, 1},
    };
    const QStringList names = {u8("101"), u8("102"), u8("103"), u8("201"), u8("202"),
                               u8("203"), u8("104"), u8("105"), u8("106")};
    // Maps a room code to its name through the list above: "000007" gives 7, index 6, "104".
    const auto name = [&](const QString& roomCode) { return names[roomCode.toInt() - 1]; };
    // The room of each bill printed, page by page.
    const auto billsPrinted = [&] {
        QStringList out;
        for (const QString& page : pdfPages()) out << wordsOf(page, names).join(u8("+"));
        return out;
    };
    const auto printBills = [&](const QList<int>& rowsTicked) {
        tick(rowsTicked);
        dialogs().clearShown();
        // First choice of the print kind.
        dialogs().answerChoice(u8("PrintMultApart"), 0);  // "Nota de Cobrança"
        // First choice of the paper.
        dialogs().answerChoice(u8("PrintOPCNota"), 0);    // "Folha A4"
        dialogs().allowUnanswered(true);                  // a message it should not show is seen
        QFile::remove(comp.ArquivoPDF());
        click("WinMultApartPrintNota");
        dialogs().allowUnanswered(false);
        // Both queued choices were used, so the window asked for exactly these two.
        EXPECT_EQ(dialogs().pendingAnswers(), 0);
    };
    TListReport reports;
    const qv::sys::ScopedRecordingLauncher launcher;
    const FixtureFont font;
    comp.WriteSetting(u8("Config"), u8("ConfigImp"), u8("2"));
    qvtest::OtherDeskOptions other;
    other.file = abs();
    other.rawKey = dmtest::kRawKey;
    open("Checkin", [&] {
        // Nine rows, three per guest, added in case order.
        for (const Case& c : cases) add(c.guest, c.rooms);
        click("WinMultApartValidTodos");
        // Nine stays, so that each case then has three stays to print.
        ASSERT_EQ(rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE")), 9)
            << messages().join(u8("|")).toStdString();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The room whose stay goes, chosen by the case's index: last, first or middle.
            const QString gone = c.rooms[c.removed];
            // The stay code is read before the cancel, so the check below can tell that this exact
            // stay was removed.
            const QString stay = roomHolds(gone.toUtf8().constData());
            // The other process cancels that room's stay while the window still lists it.
            const qvtest::DeskRun run = qvtest::runOtherDesk(other, {u8("cancel"), gone});
            ASSERT_TRUE(run.ran()) << run.errors.toStdString() << run.output.toStdString();
            // The stay row is gone from the file before the print.
            ASSERT_EQ(
                rows(u8("SELECT COUNT(*) FROM ENTRAHOSPEDE WHERE ENT_CODENTRADA = ?"), {stay}), 0)
                << run.output.toStdString();
            QStringList left;
            for (const QString& r : c.rooms)
                if (r != gone) left << name(r);
            // Ticks exactly the case's three rows, wherever they are in the list.
            printBills(rowsOn(c.rooms));
            // Exactly one message, naming the missing stay as guest name and room name.
            EXPECT_EQ(messages(),
                      QStringList{u8("As notas de cobrança a seguir não foram encontradas e não "
                                     "serão impressas:\n'") +
                                  u8(c.guestName) + u8("' / '") + name(gone) + u8("'")});
            // Each page holds exactly one bill, in order, for the stays still on file.
            EXPECT_EQ(billsPrinted(), left);
        }
        // A batch that loses nothing after them: its own bills alone.
        printBills(rowsOn({u8("000002"), u8("000004")}));
        EXPECT_TRUE(messages().isEmpty()) << messages().join(u8("|")).toStdString();
        EXPECT_EQ(billsPrinted(), (QStringList{u8("102"), u8("201")}));
    });
    // Once the window has closed, the batch's state is cleared.
    EXPECT_EQ(qv::part<CompReports>().NotasLote, nullptr);
    EXPECT_TRUE(qv::part<CompReports>().NotasAusentes.isEmpty());
}

// A cell holds only what the file can hold: an amount beyond its field's range, or an advance
// below 0, is refused with the range and the cell keeps its value; what is saved is what is shown.
TEST_F(Window, TheGridsAmountAndDateCellsKeepTheFieldsRanges) {
    open("Reserva", [&] {
        add("000001", {u8("000004")});
        qv::models::DatasetModel* model = multi().grid()->datasetModel();
        // The advance's range text, in the decimal and thousands format the message uses.
        const QString range =
            u8("O valor do campo \"Adiantamento\" deve estar entre 0,00 e "
               "999.999.999,99.");
        struct Case {
            const char* field;
            QVariant value;
            bool advanceRange;  // told with the advance's range; otherwise the field's own
        };
        // One amount above the field's range, one below the grand total's range, and a negative
        // advance given once as a number and once as text.
        for (const Case& c :
             {Case{"ENT_TOTALPAGO", 1e12, false}, Case{"ENT_TOTALGERAL", -1e12, false},
              Case{"ENT_TOTALPAGO", -5.0, true}, Case{"ENT_TOTALPAGO", u8("-5"), true}}) {
            SCOPED_TRACE(std::string(c.field) + " " + c.value.toString().toStdString());
            const QVariant before = at(0, c.field);
            dialogs().clearShown();
            dialogs().answerMessage(mrOk);
            // Editing the cell through the model is refused; setData returns false.
            EXPECT_FALSE(model->setData(model->index(0, model->columnOf(u8(c.field))), c.value));
            // Cancels the edit if the refused set left the data set in edit, so the next case
            // starts clean.
            if (list().isEditing()) list().cancel();
            // The cell still holds what it held before the attempt.
            EXPECT_EQ(at(0, c.field), before);
            // The single mrOk was used by the range message.
            EXPECT_EQ(dialogs().pendingAnswers(), 0);
            ASSERT_EQ(messages().size(), 1);
            // Only the advance cases check the exact text; the other cases check only that one
            // message was shown.
            if (c.advanceRange) {
                EXPECT_EQ(messages()[0], range);
            }
        }
        // 0 is within the advance's range and is taken.
        EXPECT_TRUE(model->setData(model->index(0, model->columnOf(u8("ENT_TOTALPAGO"))), 0.0));
        // The edit is posted before validating, so the saved row holds the value shown.
        list().post();
        click("WinMultApartValid");
        ASSERT_EQ(rowsShown(), QStringList{u8("000004 Validado")});
        // The reservation's saved advance equals what the row shows.
        EXPECT_EQ(column("RESERVAS", "RES_CODRESERVA", at(0, "ENT_CODRESERVA").toString(),
                         "RES_ADIANTAMENTO")
                      .toDouble(),
                  at(0, "ENT_TOTALPAGO").toDouble());
    });
}

// A line the other desk adds after the rows were read: that row's check-out stops with the new
// grand total, which the row shows; the other row closes; validated again, the stay closes with
// the line billed at the total told.
TEST_F(Window, ACheckOutTellsTheNewTotalOfALineAnotherDeskAdded) {
    fintest::writeProduct(conn(), "000001", "0000000000001", "Cerveja", 100, 4.5);
    openStay("000001", "000001", "000001", multitest::at(1, 4, 14, 0), multitest::at(6, 4, 12, 0));
    openStay("000002", "000002", "000001", multitest::at(1, 4, 14, 0), multitest::at(6, 4, 12, 0));
    consistency = std::make_unique<qvtest::Consistency>(conn());
    // Kept outside the window's hook, so the stay's grand total can be compared after the window
    // closes.
    double told = 0;
    open("Checkout", [&] {
        add("000001", {u8("000001"), u8("000002")});
        ASSERT_EQ(rowsShown(), (QStringList{u8("000001 Ocupado"), u8("000002 Ocupado")}));
        // Two beers (9.00) on 101's stay, posted by another workstation.
        qvtest::OtherDeskOptions o;
        o.file = abs();
        o.rawKey = dmtest::kRawKey;
        const qvtest::DeskRun run =
            qvtest::runOtherDesk(o, {u8("line"), u8("bar"), u8("000001"), u8("2")});
        ASSERT_TRUE(run.ran()) << run.errors.toStdString() << run.output.toStdString();
        // The other desk's line already shows in the stay's bar total before this window
        // validates.
        ASSERT_NEAR(stayValue(u8("000001"), "ENT_TOTALBAR"), 9, 0.005);

        // Answers the message naming the row not saved.
        dialogs().answerMessage(mrOk);
        click("WinMultApartValidTodos");
        EXPECT_EQ(rowsShown(),
                  (QStringList{u8("000001 Ocupado"), u8("000002 Checkout Concluído")}));
        // The row now shows the file's new grand total, which the message also quotes.
        told = at(0, "ENT_TOTALGERAL").toDouble();
        EXPECT_NEAR(told, 409, 0.005);  // 4 dailies of 100 and the beers
        EXPECT_EQ(messages(), QStringList{u8("Os registros a seguir não foram gravados:\n'Ana' / "
                                             "'101': Outra estação lançou valores nesta "
                                             "hospedagem; o total geral passou a ser ") +
                                          qv::fmt::formatCurrency(told) +
                                          u8(". Confira o fechamento e grave novamente.")});
        // The stopped stay has no exit time yet, and its room still holds it.
        EXPECT_TRUE(
            column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), "ENT_HORASAIDA").isNull());
        EXPECT_EQ(roomHolds("000001"), u8("000001"));

        dialogs().clearShown();
        // The cursor is moved to row 0 so that "Validar" acts on that row.
        list().gotoBookmark(list().bookmarkAt(0));
        click("WinMultApartValid");
        EXPECT_EQ(rowsShown(),
                  (QStringList{u8("000001 Checkout Concluído"), u8("000002 Checkout Concluído")}));
    });
    // No message since the clearShown above: the second validate and the close went through
    // without a word.
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u8("|")).toStdString();
    EXPECT_FALSE(column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), "ENT_HORASAIDA").isNull());
    EXPECT_NEAR(stayValue(u8("000001"), "ENT_TOTALBAR"), 9, 0.005);
    // The stay closes at the total the window told.
    EXPECT_NEAR(stayValue(u8("000001"), "ENT_TOTALGERAL"), told, 0.005);
    EXPECT_TRUE(roomHolds("000001").isEmpty());
}

// "&Cancelar" on a row the window checked out puts its stay back as it was, paid and due
// included, and the row shows what the stay holds; validated again, it closes again.
TEST_F(Window, CancellingACheckOutPutsTheStayBackAsItWas) {
    openStay("000001", "000001", "000001", multitest::at(1, 4, 14, 0), multitest::at(6, 4, 12, 0));
    // Sets a paid amount of 50 directly in the file, which the check-out must later give back.
    conn().exec(u8("UPDATE ENTRAHOSPEDE SET ENT_TOTALPAGO = 50 WHERE ENT_CODENTRADA = '000001'"));
    const QDateTime now = qv::sys::Clock::now();
    // The stay's totals are computed as of now, so the snapshot below matches what a cancel
    // restores.
    qv::frontdesk::ledger::storeStayTotals(
        conn(), u8("000001"), {now.date().toJulianDay(), now.time().msecsSinceStartOfDay()});
    // A full snapshot of the open stay, compared column by column after the cancel.
    const QVariantMap open_ = stayRow(u8("000001"));
    open("Checkout", [&] {
        add("000001", {u8("000001")});
        EXPECT_EQ(at(0, "ENT_TOTALPAGO").toDouble(), 50);
        click("WinMultApartValid");
        ASSERT_EQ(rowsShown(), QStringList{u8("000001 Checkout Concluído")});
        // The row shows the paid figure the closed stay holds.
        EXPECT_NEAR(at(0, "ENT_TOTALPAGO").toDouble(), stayValue(u8("000001"), "ENT_TOTALPAGO"),
                    0.005);
        // Nothing is left due on the closed stay.
        EXPECT_NEAR(stayValue(u8("000001"), "ENT_PENDENCIAS"), 0, 0.005);
        // Answers the cancel confirmation.
        dialogs().answerMessage(mrYes);
        click("WinMultApartCancel");
        EXPECT_EQ(rowsShown(), QStringList{u8("000001 Ocupado")});
        // After the cancel, the stay row equals the snapshot taken before the check-out.
        EXPECT_EQ(stayRow(u8("000001")), open_);
        // The row again shows the 50 paid before.
        EXPECT_EQ(at(0, "ENT_TOTALPAGO").toDouble(), 50);
        EXPECT_EQ(roomHolds("000001"), u8("000001"));
        // Validating again closes the stay a second time.
        click("WinMultApartValid");
        EXPECT_EQ(rowsShown(), QStringList{u8("000001 Checkout Concluído")});
    });
    // Only the cancel question was shown in the whole test.
    EXPECT_EQ(messages(), QStringList{u8("Tem certeza que deseja cancelar o checkout de 'Ana' "
                                         "para o apartamento '101'?")});
    EXPECT_FALSE(column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), "ENT_HORASAIDA").isNull());
    EXPECT_TRUE(roomHolds("000001").isEmpty());
}

TEST_F(Window, RowColoursFollowModeSituationAndTicks) {
    using L = CompMultiRoom;
    struct Case {
        Mode mode;
        Situation s;
        // saved, ticked and any are passed as given. The test expects bold exactly when any is
        // set.
        bool saved, ticked, any;
        QColor bg;
        QColor text;
    };
    const QColor white(Qt::white), black(Qt::black);
    const Case cases[] = {
        {Mode::CheckIn, Situation::Ocupado, false, false, false, QColor(0xFF, 0xAA, 0xAA), black},
        {Mode::CheckIn, Situation::Reservado, false, false, false, QColor(0xFF, 0xC2, 0xA6), black},
        {Mode::CheckIn, Situation::Validado, true, false, false, QColor(0xC4, 0xFF, 0xC4), black},
        {Mode::Reservation, Situation::ReservaCancelada, false, false, false,
         QColor(0xFF, 0x7C, 0x3E), black},
        {Mode::CheckIn, Situation::DisponivelManutencao, false, false, false,
         QColor(0xFF, 0xFF, 0xA8), black},
        {Mode::CheckOut, Situation::CheckoutConcluido, true, false, false, QColor(0xC9, 0x94, 0x94),
         white},
        {Mode::CheckIn, Situation::Validado, true, true, true, QColor(0xA6, 0xCA, 0xF0), black},
    };
    for (const Case& c : cases) {
        // The last argument is true in every case.
        const L::CellLook look =
            L::WinMultApartDBGridDrawDataCell(c.mode, c.s, c.saved, c.ticked, c.any, true);
        EXPECT_EQ(look.background, c.bg) << int(c.mode) << " " << int(c.s);
        EXPECT_EQ(look.text, c.text);
        // Bold follows `any` in every case.
        EXPECT_EQ(look.bold, c.any);
    }
}

// What another desk does while the window holds a saved row.
enum class Meanwhile { Nothing, Paid, Line };

struct ElsewhereCase {
    const char* name;
    const char* room;
    Meanwhile meanwhile;
    bool clash;  // this window changes the advance too, over the other desk's
};

// The window saves a row again ("E&ditar", the exit a day later, "&Gravar") after another desk
// (a process of its own) paid, posted a line or did nothing on the row's stay or reservation:
// what the other desk wrote survives, read back with the stock tool; the advance changed here
// over the other desk's is refused naming the row and the field, nothing of it written, and the
// row then shows the file's value; saved again from there, the clerk's exit goes in.
class Elsewhere : public Window {
protected:
    // kTheirs is the amount the other desk pays; kMine is the advance this window writes over it
    // in the clash cases.
    static constexpr double kTheirs = 150, kMine = 100;

    // The product is written for the "line" command, and a Consistency object is set on the
    // connection for every Elsewhere test.
    void SetUp() override {
        Window::SetUp();
        fintest::writeProduct(conn(), "000001", "0000000000001", "Cerveja", 100, 4.5);
        consistency = std::make_unique<qvtest::Consistency>(conn());
    }

    qvtest::DeskRun other(const QStringList& command) {
        qvtest::OtherDeskOptions o;
        o.file = abs();
        o.rawKey = dmtest::kRawKey;
        const qvtest::DeskRun run = qvtest::runOtherDesk(o, command);
        // A failed run is recorded, but the run is still returned, so the caller can print its
        // output.
        EXPECT_TRUE(run.ran()) << run.errors.toStdString() << run.output.toStdString();
        return run;
    }
    // A record as the stock tool reads it: its exit, paid, consumption, and its grand total less
    // paid less due (0 when the figures agree).
    QStringList judged(Mode mode, const QString& code) {
        const QString sql =
            mode == Mode::Reservation
                ? u8("SELECT RES_DATASAIDA, RES_ADIANTAMENTO, 0, ROUND(RES_TOTALGERAL -"
                     " RES_ADIANTAMENTO - RES_PENDENCIAS, 2) FROM RESERVAS WHERE"
                     " RES_CODRESERVA = '%1';\n")
                : u8("SELECT ENT_PREVISAO, ENT_TOTALPAGO, ENT_TOTALBAR, ROUND(ENT_TOTALGERAL -"
                     " ENT_TOTALPAGO - ENT_PENDENCIAS, 2) FROM ENTRAHOSPEDE WHERE"
                     " ENT_CODENTRADA = '%1';\n");
        // Read through a separate tool and not the test's connection, so the figures come straight
        // from the file.
        const qvtest::ToolRun r = qvtest::sqlcipher(abs(), dmtest::kRawKey, sql.arg(code));
        EXPECT_EQ(r.code, 0) << r.out.toStdString();
        return r.out.split(QLatin1Char('|'));
    }
    // Returns the first row on the room, or -1 when no row is on it.
    int rowOfRoom(const char* room) {
        for (int i = 0; i < list().recordCount(); ++i)
            if (at(i, "ENT_CODAPARTAMENTO").toString() == u8(room)) return i;
        return -1;
    }

    void run(Mode mode, const QList<ElsewhereCase>& cases, double paidBefore) {
        // Indexed by int(mode), so the entries follow the order of Mode's values.
        const char* modes[] = {"Checkin", "Reserva", "Checkout"};
        // In reservation mode a row is tied to its reservation; in the other modes, to its stay.
        const char* code = mode == Mode::Reservation ? "ENT_CODRESERVA" : "ENT_CODENTRADA";
        // The exit each record was saved with, checked after the window closes.
        QHash<QString, QDate> exits;
        open(modes[int(mode)], [&] {
            QStringList rooms;
            // Duplicate rooms are dropped: the check-out test lists room 000003 in two cases, and
            // that room needs only one row.
            for (const ElsewhereCase& c : cases)
                if (!rooms.contains(u8(c.room))) rooms << u8(c.room);
            add("000001", rooms);
            // Check-out rows are already open stays; in the other modes the rows are saved first
            // so that each has a record code.
            if (mode != Mode::CheckOut) {
                click("WinMultApartValidTodos");
                for (int i = 0; i < list().recordCount(); ++i)
                    ASSERT_EQ(at(i, "Situacao").toString(), u8("Validado"));
            }
            for (const ElsewhereCase& c : cases) {
                SCOPED_TRACE(c.name);
                const int row = rowOfRoom(c.room);
                ASSERT_GE(row, 0);
                const QString record = at(row, code).toString();
                switch (c.meanwhile) {
                    case Meanwhile::Nothing:
                        break;
                    case Meanwhile::Paid:
                        other(mode == Mode::Reservation
                                  ? QStringList{u8("reserva-pago"), record, u8("150")}
                                  : QStringList{u8("pay"), u8(c.room), u8("150")});
                        // The paid column now holds the other desk's 150.
                        ASSERT_DOUBLE_EQ(judged(mode, record).value(1).toDouble(), kTheirs);
                        break;
                    case Meanwhile::Line:
                        other({u8("line"), u8("bar"), u8(c.room), u8("2")});
                        // The consumption column now shows the line of 9.
                        ASSERT_NEAR(judged(mode, record).value(2).toDouble(), 9, 0.005);
                        break;
                }
                // The record as it stood before this window saved it again, used to prove a
                // refused save writes nothing.
                const QStringList before = judged(mode, record);
                // The new exit is one day after the row's current one.
                const QDate exit = at(row, "ENT_PREVISAO").toDate().addDays(1);
                list().gotoBookmark(list().bookmarkAt(row));
                click("WinMultApartEdit");
                list().field(u8("ENT_PREVISAO")).setValue(exit);
                // In clash cases, this window's advance of 100 goes over the other desk's 150.
                if (c.clash) list().field(u8("ENT_TOTALPAGO")).setValue(kMine);
                dialogs().clearShown();
                // Answers the refusal the save below raises.
                if (c.clash) dialogs().answerMessage(mrOk);
                click("WinMultApartGravar");
                if (c.clash) {
                    EXPECT_EQ(messages(),
                              QStringList{u8("O campo \"Adiantamento\" do registro 'Ana' / '") +
                                          roomName(c.room) +
                                          u8("' foi alterado em outra estação de trabalho. "
                                             "Nada foi gravado: confira o valor atual e "
                                             "repita a operação.")});
                    // The refused save left the record exactly as the snapshot.
                    EXPECT_EQ(judged(mode, record), before);  // nothing of it written
                    // The row shows the other desk's advance and keeps the clerk's exit.
                    EXPECT_FALSE(list().isEditing());
                    // The refused row reloads the file's advance but keeps the exit typed here.
                    EXPECT_DOUBLE_EQ(at(row, "ENT_TOTALPAGO").toDouble(), kTheirs);
                    EXPECT_EQ(at(row, "ENT_PREVISAO").toDate(), exit);
                    dialogs().clearShown();
                    // Saved again from the file's value, the exit goes in.
                    click("WinMultApartEdit");
                    click("WinMultApartGravar");
                }
                EXPECT_TRUE(messages().isEmpty()) << messages().join(u8("|")).toStdString();
                EXPECT_FALSE(list().isEditing());
                // The exit expected in the file for this record.
                exits.insert(record, exit);
            }
            // Check-out rows left open: the window closes all the same.
            if (mode == Mode::CheckOut) dialogs().answerMessage(mrYes);
        });
        // Read back by the stock tool: the other desk's payment or line kept, the clerk's exit
        // in, the figures agreeing.
        for (const ElsewhereCase& c : cases) {
            SCOPED_TRACE(c.name);
            // Reads the record code on the room straight from the file.
            const QString record =
                mode == Mode::Reservation
                    ? value(u8("SELECT RES_CODRESERVA FROM RESERVAS WHERE RES_CODAPARTAMENTO = ?"),
                            {u8(c.room)})
                          .toString()
                    : value(u8("SELECT ENT_CODENTRADA FROM ENTRAHOSPEDE WHERE"
                               " ENT_CODAPARTAMENTO = ?"),
                            {u8(c.room)})
                          .toString();
            const QStringList now = judged(mode, record);
            ASSERT_EQ(now.size(), 4) << now.join(u8("|")).toStdString();
            // The stock tool prints dates as ISO text.
            EXPECT_EQ(now[0], exits.value(record).toString(Qt::ISODate));
            bool paid = c.meanwhile == Meanwhile::Paid;
            // A room counts as paid when any case on that room was paid. In the check-out test,
            // room 000003 has one Nothing case and one Paid case.
            for (const ElsewhereCase& d : cases)
                paid = paid || (QLatin1String(d.room) == QLatin1String(c.room) &&
                                d.meanwhile == Meanwhile::Paid);
            // Otherwise the paid column keeps the value the caller gave as paidBefore.
            EXPECT_DOUBLE_EQ(now[1].toDouble(), paid ? kTheirs : paidBefore);
            EXPECT_NEAR(now[2].toDouble(), c.meanwhile == Meanwhile::Line ? 9 : 0, 0.005);
            // The figures agree: grand total less paid less due is 0 to the nearest half cent.
            EXPECT_NEAR(now[3].toDouble(), 0, 0.005);
        }
        // The whole file passes the tool's integrity check.
        EXPECT_EQ(qvtest::integrityCheck(abs(), dmtest::kRawKey), u8("ok"));
    }
    QString roomName(const char* room) {
        // The room's name as stored, used in the clash message.
        return value(u8("SELECT APA_APARTAMENTO FROM APARTAMENTO WHERE APA_CODAPARTAMENTO = ?"),
                     {u8(room)})
            .toString();
    }
};

TEST_F(Elsewhere, ACheckInSavedAgainKeepsWhatAnotherDeskWrote) {
    // Rooms 000001 to 000004, one case each; only the last one clashes.
    run(Mode::CheckIn,
        {{"paid elsewhere, the exit here", "000001", Meanwhile::Paid, false},
         {"a line elsewhere, the exit here", "000002", Meanwhile::Line, false},
         {"nothing elsewhere, the exit here", "000003", Meanwhile::Nothing, false},
         {"paid elsewhere, the advance here", "000004", Meanwhile::Paid, true}},
        0);
}

TEST_F(Elsewhere, AReservationSavedAgainKeepsTheAdvanceAnotherDeskWrote) {
    // Reservations on rooms 000004 to 000006; only the last one clashes.
    run(Mode::Reservation,
        {{"advance elsewhere, the exit here", "000004", Meanwhile::Paid, false},
         {"nothing elsewhere, the exit here", "000005", Meanwhile::Nothing, false},
         {"advance elsewhere, the advance here", "000006", Meanwhile::Paid, true}},
        0);
}

TEST_F(Elsewhere, AnOpenStayOfTheCheckOutListSavedAgainKeepsWhatAnotherDeskWrote) {
    // Three stays on rooms 000001 to 000003, opened with the same dates, so the check-out list has
    // rows to save again.
    for (const char* room : {"000001", "000002", "000003"})
        openStay(room, room, "000001", multitest::at(1, 4, 14, 0), multitest::at(6, 4, 12, 0));
    run(Mode::CheckOut,
        {{"paid elsewhere, the exit here", "000001", Meanwhile::Paid, false},
         {"a line elsewhere, the exit here", "000002", Meanwhile::Line, false},
         {"nothing elsewhere, the exit here", "000003", Meanwhile::Nothing, false},
         {"paid elsewhere, the advance here", "000003", Meanwhile::Paid, true}},
        0);
}

}  // namespace

// The multiple reservation window: a departure typed before the arrival and "Validar" pressed at
// once, by the mouse or its accelerator, or Enter in the field: the departure is told and the
// one shown before comes back, the rows ticked are not saved (the stock tool reads no
// reservation); nothing moves while the date is typed.
TEST_F(Window, ADepartureBeforeTheArrivalIsToldBeforeValidar) {
    enum class Way { Mouse, Accelerator, Enter };
    const auto reservations = [this] {
        // Counts reservations through the stock tool, so only what reached the file is seen.
        const qvtest::ToolRun run =
            qvtest::sqlcipher(abs(), dmtest::kRawKey, u8("SELECT count(*) FROM RESERVAS;"));
        EXPECT_EQ(run.code, 0) << run.out.toStdString();
        return run.out;
    };
    for (const Way way : {Way::Mouse, Way::Accelerator, Way::Enter}) {
        SCOPED_TRACE(int(way));
        bool shown = false;
        // The window is shown and made active so that typed keys, Enter and the accelerator reach
        // it as they would from a user.
        dialogs().onExec(u8("TWinMultApart"), [&](QDialog& d) {
            shown = true;
            d.show();
            QApplication::setActiveWindow(&d);
            // The entry is 14:00 on day 10 and the exit 11:00 on day 12. The date typed below puts
            // the exit on day 9, before the entry.
            pickers(multitest::at(10, 3, 14, 0), multitest::at(12, 3, 11, 0));
            add("000001", {u8("000001")});
            EXPECT_EQ(list().recordCount(), 1) << messages().join(u8("|")).toStdString();
            tick({0});
            dialogs().clearShown();
            // The departure message is allowed to show with no answer queued for it.
            dialogs().allowUnanswered(true);
            QDateEdit* exit = multi().WinMultApartDTSaida;
            exit->setFocus();
            // Everything is selected so the typed text replaces the whole date.
            exit->selectAll();
            const QDate shownBefore = exit->date();
            // Typed into the field's text, with no commit before the button or key.
            QTest::keyClicks(exit, u8("09/03/2026"));
            // While typed, the departure is what was typed, never moved.
            EXPECT_EQ(exit->text(), u8("09/03/2026"));
            QPushButton* valid = multi().window()->findChild<QPushButton*>(u8("WinMultApartValid"));
            switch (way) {
                case Way::Mouse:
                    QTest::mouseClick(valid, Qt::LeftButton);
                    break;
                case Way::Accelerator:
                    // Alt+V as sent from the field that has focus.
                    qvtest::clickByAccelerator(exit, valid, Qt::Key_V);
                    break;
                case Way::Enter:
                    QTest::keyClick(exit, Qt::Key_Return);
                    break;
            }
            const std::vector<qv::dlg::Shown> told = dialogs().shownOfKind(u8("message"));
            // Exactly one message, told before any save.
            EXPECT_EQ(told.size(), 1u) << messages().join(u8("|")).toStdString();
            if (!told.empty()) {
                EXPECT_EQ(told.front().objectName, u8("SaidaAntesDaEntrada"));
                EXPECT_EQ(told.front().text,
                          u8("A saída (09/03/2026 11:00) não pode ser anterior à entrada "
                             "(10/03/2026 14:00)."));
            }
            // The date shown before the typing is back.
            EXPECT_EQ(exit->date(), shownBefore);
            // The row was not saved.
            EXPECT_EQ(at(0, "Situacao").toString(), u8("Disponível"));
            EXPECT_EQ(reservations(), u8("0"));
            // The row is unsaved, so the close question is answered Yes.
            dialogs().answerMessage(mrYes);  // the rows not validated are given up
            return int(QDialog::Accepted);
        });
        multi().MultApart(u8("Reserva"));
        EXPECT_TRUE(shown);
        // Still no reservation once the window has closed.
        EXPECT_EQ(reservations(), u8("0"));
    }
}

// A date typed into a row's cell and "Validar" (by the mouse or Alt+V) or "Validar Todos" pressed
// before the cell is left: the cell is ended first, the row saved with the date typed (read back
// from the file); a departure typed there before the arrival is told and nothing is saved.
TEST_F(Window, ADateTypedInARowsCellIsWhatValidarSaves) {
    enum class Way { Mouse, Accelerator, ValidarTodos };
    const struct {
        const char* mode;
        const char* table;
        const char* column;
    } modes[] = {{"Reserva", "RESERVAS", "RES_DATASAIDA"},
                 {"Checkin", "ENTRAHOSPEDE", "ENT_PREVISAO"}};
    for (const auto& m : modes)
        for (const Way way : {Way::Mouse, Way::Accelerator, Way::ValidarTodos})
            for (const char* typed : {"15/03/2026", "09/03/2026"}) {
                SCOPED_TRACE(testing::Message() << m.mode << " way " << int(way) << " " << typed);
                // Each pass starts with no reservations, no stays and every room LIVRE, since all
                // passes share one fixture.
                conn().exec(u8("DELETE FROM RESERVAS"));
                conn().exec(u8("DELETE FROM ENTRAHOSPEDE"));
                conn().exec(
                    u8("UPDATE APARTAMENTO SET APA_SITUACAO = 'LIVRE', APA_CODENTRADA = NULL"));
                // Day 9 is before the entry on day 10, so only that date is refused.
                const bool before = QLatin1String(typed) == QLatin1String("09/03/2026");
                bool shown = false;
                dialogs().onExec(u8("TWinMultApart"), [&](QDialog& d) {
                    shown = true;
                    d.show();
                    QApplication::setActiveWindow(&d);
                    pickers(multitest::at(10, 3, 14, 0), multitest::at(12, 3, 11, 0));
                    add("000001", {u8("000001")});
                    EXPECT_EQ(list().recordCount(), 1) << messages().join(u8("|")).toStdString();
                    tick({0});
                    dialogs().clearShown();
                    dialogs().allowUnanswered(true);
                    qv::models::DbGrid* g = multi().grid();
                    // The row's exit cell, found by its column.
                    const QModelIndex cell = g->datasetModel()->index(
                        0, g->datasetModel()->columnOf(u8("ENT_PREVISAO")));
                    g->setCurrentIndex(cell);
                    // Opens the cell's editor, which is then found as the DateEdit under the grid.
                    g->edit(cell);
                    auto* editor = g->findChild<qv::widgets::DateEdit*>();
                    EXPECT_NE(editor, nullptr);
                    // Without an editor the pass ends here and closes the window.
                    if (!editor) return int(QDialog::Accepted);
                    editor->setFocus();
                    editor->selectAll();
                    // Typed into the open editor, so the date is still uncommitted when the button
                    // is pressed.
                    QTest::keyClicks(editor, u8(typed));
                    auto* valid =
                        multi().window()->findChild<QPushButton*>(u8("WinMultApartValid"));
                    auto* todos =
                        multi().window()->findChild<QPushButton*>(u8("WinMultApartValidTodos"));
                    switch (way) {
                        case Way::Mouse:
                            QTest::mouseClick(valid, Qt::LeftButton);
                            break;
                        case Way::Accelerator:
                            qvtest::clickByAccelerator(editor, valid, Qt::Key_V);
                            break;
                        case Way::ValidarTodos:
                            QTest::mouseClick(todos, Qt::LeftButton);
                            break;
                    }
                    const std::vector<qv::dlg::Shown> told = dialogs().shownOfKind(u8("message"));
                    // A refused date gives exactly one message and leaves the row "Disponível". A
                    // date after the entry gives no message and saves the row.
                    if (before) {
                        EXPECT_EQ(told.size(), 1u) << messages().join(u8("|")).toStdString();
                        EXPECT_EQ(at(0, "Situacao").toString(), u8("Disponível"));
                    } else {
                        EXPECT_TRUE(told.empty()) << messages().join(u8("|")).toStdString();
                        EXPECT_EQ(at(0, "Situacao").toString(), u8("Validado"));
                    }
                    // Queued in case rows are left unsaved when the window closes.
                    dialogs().answerMessage(mrYes);  // the rows not validated are given up
                    return int(QDialog::Accepted);
                });
                multi().MultApart(u8(m.mode));
                EXPECT_TRUE(shown);
                // When every row was saved, the Yes above is never used, so it is dropped before
                // the next pass.
                dialogs().dropAnswers();
                const qvtest::ToolRun run = qvtest::sqlcipher(
                    abs(), dmtest::kRawKey,
                    u8("SELECT group_concat(%1) FROM %2;").arg(u8(m.column), u8(m.table)));
                EXPECT_EQ(run.code, 0) << run.out.toStdString();
                // The date the user typed, as the stock tool prints it, is what reached the file.
                EXPECT_EQ(run.out, before ? QString() : u8("2026-03-15"));
            }
}

// The check-out list: the exit typed into a row's cell and "Validar" pressed by its accelerator
// before the cell is left closes the stay at the exit typed.
TEST_F(Window, AnExitTypedInACheckOutRowsCellIsWhereTheStayCloses) {
    // An open stay on room 000001, so the check-out list has a row to close.
    openStay("000001", "000001", "000001", multitest::at(1, 4, 14, 0), multitest::at(6, 4, 12, 0));
    bool shown = false;
    dialogs().onExec(u8("TWinMultApart"), [&](QDialog& d) {
        shown = true;
        d.show();
        QApplication::setActiveWindow(&d);
        add("000001", {u8("000001")});
        EXPECT_EQ(list().recordCount(), 1) << messages().join(u8("|")).toStdString();
        tick({0});
        dialogs().clearShown();
        dialogs().allowUnanswered(true);
        qv::models::DbGrid* g = multi().grid();
        const QModelIndex cell =
            g->datasetModel()->index(0, g->datasetModel()->columnOf(u8("ENT_PREVISAO")));
        g->setCurrentIndex(cell);
        g->edit(cell);
        auto* editor = g->findChild<qv::widgets::DateEdit*>();
        EXPECT_NE(editor, nullptr);
        if (!editor) return int(QDialog::Accepted);
        editor->setFocus();
        editor->selectAll();
        // The exit is typed into the row's cell and not committed before the accelerator.
        QTest::keyClicks(editor, u8("04/04/2026"));
        auto* valid = multi().window()->findChild<QPushButton*>(u8("WinMultApartValid"));
        // Alt+V as sent from the editor, before the cell is left.
        qvtest::clickByAccelerator(editor, valid, Qt::Key_V);
        // The check-out went through without any message.
        EXPECT_TRUE(dialogs().shownOfKind(u8("message")).empty())
            << messages().join(u8("|")).toStdString();
        return int(QDialog::Accepted);
    });
    multi().MultApart(u8("Checkout"));
    EXPECT_TRUE(shown);
    // The stay closed on the exit typed in the cell.
    EXPECT_EQ(column("ENTRAHOSPEDE", "ENT_CODENTRADA", u8("000001"), "ENT_DATASAIDA").toString(),
              u8("2026-04-04"));
}
