// Dates typed over the ones the reservation, check-in, check-out and guest windows show: what the
// window shows before OK (the date, the nights and the total, a refusal, a departure before the
// arrival refused with the date before it put back) is what the file holds after OK, read back.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "frontdesk/desk/DeskFixture.h"
#include "frontdesk/multiroom/CompMultiRoom.h"
#include "platform/widgets/DateTyping.h"
#include "platform/widgets/DbComboBox.h"
#include "platform/widgets/DbDateTimeEdit.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/EditorFactory.h"
#include "platform/widgets/FieldLink.h"
#include "support/Accelerator.h"
#include "support/SqlcipherTool.h"
#include "windows/records/RecordEditors.h"
#include "windows/records/RecordView.h"

using namespace desktest;
using qv::db::Dataset;

namespace {

const char* const kBeforeArrival = "SaidaAntesDaEntrada";

// One date typed over the one shown; then the window's departure, nights and total as shown.
struct Step {
    const char* field;
    const char* typed;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    QDate shownEnd;      // the departure the window shows after the steps
    int nights;          // the dailies it shows
    double total;        // the total it shows
    QString told;        // the message shown, empty when none
    QDate shownStart{};  // the arrival the window shows after the steps, when checked
};

class DatasDigitadas : public DeskCommands {
protected:
    void TearDown() override {
        for (Dataset* ds : {&dm.TBRes, &dm.TBEntr, &dm.TBFechEntr, &dm.TBHosp})
            if (ds->active() && ds->isEditing()) ds->cancel();
        DeskCommands::TearDown();
    }

    // The window shown and active, as the clerk has it.
    static void showWindow(QDialog& d) {
        d.show();
        QApplication::setActiveWindow(&d);
    }

    // The clerk selects the whole date of `field`, types over it and leaves it with Tab.
    void typeOver(QDialog& d, const Step& s) {
        auto* date = qobject_cast<qv::widgets::DbDateEdit*>(
            qv::records::editorFor(d, QString::fromLatin1(s.field)));
        ASSERT_NE(date, nullptr) << s.field;
        date->setFocus();
        date->selectAll();
        const std::size_t before = dialogs().shown().size();
        for (const QChar c : QString::fromLatin1(s.typed)) {
            QTest::keyClick(date, c.toLatin1());
            if (dialogs().shown().size() > before) break;  // told: types no further
        }
        QTest::keyClick(date, Qt::Key_Tab);
    }

    static QString shown(QDialog& d, const char* field) {
        QWidget* w = qv::records::editorFor(d, QString::fromLatin1(field));
        if (auto* date = qobject_cast<QDateTimeEdit*>(w)) return date->text();
        if (auto* line = qobject_cast<QLineEdit*>(w)) return line->text();
        ADD_FAILURE() << "no editor for " << field;
        return {};
    }

    // Runs `c` in the window: the shown departure, nights and total, and the messages told.
    void checkShown(QDialog& d, const Case& c, const char* start, const char* end,
                    const char* nights, const char* total) {
        showWindow(d);
        dialogs().clearShown();
        dialogs().allowUnanswered(true);  // every message is read below
        for (const Step& s : c.steps) typeOver(d, s);
        EXPECT_EQ(shown(d, end), c.shownEnd.toString(u8("dd/MM/yyyy")));
        if (c.shownStart.isValid()) {
            EXPECT_EQ(shown(d, start), c.shownStart.toString(u8("dd/MM/yyyy")));
        }
        EXPECT_EQ(shown(d, nights).toInt(), c.nights);
        EXPECT_DOUBLE_EQ(qv::widgets::parseAmount(shown(d, total)).value_or(-1), c.total)
            << shown(d, total).toStdString();
        const std::vector<qv::dlg::Shown>& told = dialogs().shown();
        if (c.told.isEmpty()) {
            EXPECT_TRUE(told.empty()) << told.front().text.toStdString();
            return;
        }
        ASSERT_EQ(told.size(), 1u);
        EXPECT_TRUE(told.front().text.endsWith(c.told)) << told.front().text.toStdString();
    }

    QString iso(const char* sql) { return value(u8(sql)).toString(); }
};

QString beforeArrival(const char* end, const char* departure, const char* start,
                      const char* arrival) {
    return u8("\"%1\" (%2) não pode ser anterior a \"%3\" (%4). A data digitada foi recusada e a "
              "anterior mantida.")
        .arg(u8(end), u8(departure), u8(start), u8(arrival));
}

const QString kNotADate = u8("A data digitada não existe.");

}  // namespace

// A reservation of 102 from 18/12/2026 14:00, the departure first shown 19/12/2026 at 12:00.
TEST_F(DatasDigitadas, Reservation) {
    qv::sys::Clock::setFixed(QDateTime(QDate(2026, 12, 10), QTime(10, 0)));
    const Case cases[] = {
        {"two-digit year", {{"RES_DATASAIDA", "22/12/26"}}, {2026, 12, 22}, 4, 480, {}},
        {"the last year ahead", {{"RES_DATASAIDA", "22/12/45"}}, {2045, 12, 22}, 6944, 833280, {}},
        {"the first year back: before the arrival",
         {{"RES_DATASAIDA", "22/12/46"}},
         {2026, 12, 19},
         1,
         120,
         beforeArrival("Previsão/Saída", "22/12/1946", "Data/Entrada", "18/12/2026")},
        {"a departure before the arrival",
         {{"RES_DATASAIDA", "17/12/2026"}},
         {2026, 12, 19},
         1,
         120,
         beforeArrival("Previsão/Saída", "17/12/2026", "Data/Entrada", "18/12/2026")},
        {"an arrival after the departure",
         {{"RES_DATAENTRADA", "20/12/26"}},
         {2026, 12, 19},
         1,
         120,
         beforeArrival("Previsão/Saída", "19/12/2026", "Data/Entrada", "20/12/2026"),
         {2026, 12, 18}},
        {"29/02 of a year without one",
         {{"RES_DATASAIDA", "29/02/27"}},
         {2026, 12, 19},
         1,
         120,
         kNotADate},
        {"a date that does not exist",
         {{"RES_DATASAIDA", "31/04/2027"}},
         {2026, 12, 19},
         1,
         120,
         kNotADate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        conn().exec(u8("DELETE FROM RESERVAS"));
        comp.DataFirst = QDateTime(QDate(2026, 12, 18), QTime(14, 0));
        comp.DataLast = QDateTime(QDate(2026, 12, 19), QTime(12, 0));
        board("000002");
        dialogs().onExec(u8("EditResReg"), [&](QDialog& d) {
            auto* guest = qobject_cast<qv::records::TwwDBLookupCombo*>(
                qv::records::editorFor(d, u8("Hospede")));
            EXPECT_TRUE(guest && guest->combo()->selectKey(u8("000001")));
            auto* pay = d.findChild<qv::records::TwwDBLookupCombo*>(u8("DockFPgto"));
            EXPECT_TRUE(pay && pay->combo()->selectKey(u8("000001")));
            dm.TBRes.field(u8("RES_HORAENTRADA")).setAsTime(QTime(14, 0));
            checkShown(d, c, "RES_DATAENTRADA", "RES_DATASAIDA", "RES_QTDDIARIA", "RES_TOTALGERAL");
            return int(QDialog::Accepted);
        });
        front().ReservarExecute();
        EXPECT_EQ(iso("SELECT RES_DATASAIDA FROM RESERVAS"), c.shownEnd.toString(Qt::ISODate));
        EXPECT_EQ(value(u8("SELECT RES_QTDDIARIA FROM RESERVAS")).toInt(), c.nights);
        EXPECT_DOUBLE_EQ(value(u8("SELECT RES_TOTALGERAL FROM RESERVAS")).toDouble(), c.total);
    }
}

// The reservation's times: a time typed, then one that no time is typed over it (with or
// without leaving the field between): the time typed before comes back, not the package's or the
// window's opening time, and what OK stores is what the window showed, its hours with it.
TEST_F(DatasDigitadas, AReservationTimeRefusedGivesTheTypedOneBack) {
    qv::sys::Clock::setFixed(QDateTime(QDate(2026, 12, 10), QTime(9, 53)));
    const struct {
        const char* field;
        const char* typed;
        const char* refused;
        bool leftBetween;
        const char* column;
        const char* stored;
    } cases[] = {
        {"RES_HORAPREVISAO", "10:45", "2530", false, "RES_HORAPREVISAO", "10:45:00"},
        {"RES_HORAPREVISAO", "10:45", "12:61", true, "RES_HORAPREVISAO", "10:45:00"},
        {"RES_HORAENTRADA", "14:00", "2530", false, "RES_HORAENTRADA", "14:00:00"},
        {"RES_HORAENTRADA", "1400", "12:61", true, "RES_HORAENTRADA", "14:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " " << c.typed << " then " << c.refused);
        conn().exec(u8("DELETE FROM RESERVAS"));
        comp.DataFirst = QDateTime(QDate(2026, 12, 18), QTime(14, 0));
        comp.DataLast = QDateTime(QDate(2026, 12, 19), QTime(12, 0));
        board("000002");
        QString hoursShown;
        dialogs().onExec(u8("EditResReg"), [&](QDialog& d) {
            auto* guest = qobject_cast<qv::records::TwwDBLookupCombo*>(
                qv::records::editorFor(d, u8("Hospede")));
            EXPECT_TRUE(guest && guest->combo()->selectKey(u8("000001")));
            auto* pay = d.findChild<qv::records::TwwDBLookupCombo*>(u8("DockFPgto"));
            EXPECT_TRUE(pay && pay->combo()->selectKey(u8("000001")));
            showWindow(d);
            dialogs().clearShown();
            dialogs().allowUnanswered(true);
            auto* time = qobject_cast<QDateTimeEdit*>(qv::records::editorFor(d, u8(c.field)));
            EXPECT_NE(time, nullptr);
            if (!time) return int(QDialog::Rejected);
            time->setFocus();
            time->selectAll();
            QTest::keyClicks(time, u8(c.typed));
            if (c.leftBetween) {
                QTest::keyClick(time, Qt::Key_Tab);
                time->setFocus();
            }
            time->selectAll();
            for (const QChar ch : u8(c.refused)) {
                QTest::keyClick(time, ch.toLatin1());
                if (!dialogs().shown().empty()) break;  // told: types no further
            }
            QTest::keyClick(time, Qt::Key_Tab);
            EXPECT_EQ(dialogs().shown().size(), 1u);
            EXPECT_EQ(time->text(), u8(c.stored).left(5));
            hoursShown = shown(d, "RES_QTDHORAS");
            return int(QDialog::Accepted);
        });
        front().ReservarExecute();
        EXPECT_EQ(iso((std::string("SELECT ") + c.column + " FROM RESERVAS").c_str()),
                  u8(c.stored));
        EXPECT_EQ(value(u8("SELECT RES_QTDHORAS FROM RESERVAS")).toInt(), hoursShown.toInt());
    }
}

// A check-in of 101 on 09/12/2026 at 10:00: the departure first shown is the arrival day, and
// follows an arrival typed later without a word; a departure of its own does not: an arrival typed
// after it is refused.
TEST_F(DatasDigitadas, CheckIn) {
    qv::sys::Clock::setFixed(QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
    const Case cases[] = {
        {"two-digit years",
         {{"ENT_PREVISAO", "15/12/26"}, {"ENT_DATAENTRADA", "10/12/26"}},
         {2026, 12, 15},
         5,
         600,
         {}},
        {"29/02 of a leap year", {{"ENT_PREVISAO", "29/02/28"}}, {2028, 2, 29}, 447, 53640, {}},
        {"the first year back: before the arrival",
         {{"ENT_PREVISAO", "15/12/46"}},
         {2026, 12, 9},
         1,
         120,
         beforeArrival("Previsão/Saída", "15/12/1946", "Data/Entrada", "09/12/2026")},
        {"an arrival after the departure",
         {{"ENT_PREVISAO", "15/12/26"}, {"ENT_DATAENTRADA", "16/12/2026"}},
         {2026, 12, 15},
         6,
         720,
         beforeArrival("Previsão/Saída", "15/12/2026", "Data/Entrada", "16/12/2026"),
         {2026, 12, 9}},
        {"29/02 of a year without one",
         {{"ENT_PREVISAO", "29/02/27"}},
         {2026, 12, 9},
         1,
         120,
         kNotADate},
        {"a departure on the arrival day follows it",
         {{"ENT_DATAENTRADA", "12/12/26"}},
         {2026, 12, 12},
         1,
         120,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        conn().exec(u8("DELETE FROM ENTRAHOSPEDE"));
        conn().exec(u8("UPDATE APARTAMENTO SET APA_SITUACAO = 'LIVRE', APA_CODENTRADA = NULL"));
        board("000001");
        dialogs().onExec(u8("EditRegEntr"), [&](QDialog& d) {
            // The guest is chosen by name; its code shows beside the combo.
            auto* guest = qobject_cast<qv::records::TwwDBLookupCombo*>(
                qv::records::editorFor(d, u8("Hospede")));
            EXPECT_TRUE(guest && guest->combo()->selectKey(u8("000001")));
            auto* pay = d.findChild<qv::records::TwwDBLookupCombo*>(u8("DockFPgto"));
            EXPECT_TRUE(pay && pay->combo()->selectKey(u8("000001")));
            checkShown(d, c, "ENT_DATAENTRADA", "ENT_PREVISAO", "ENT_QTDDIARIA", "ENT_TOTALGERAL");
            return int(QDialog::Accepted);
        });
        front().EntradaExecute();
        EXPECT_EQ(iso("SELECT ENT_PREVISAO FROM ENTRAHOSPEDE"), c.shownEnd.toString(Qt::ISODate));
        EXPECT_EQ(value(u8("SELECT ENT_QTDDIARIA FROM ENTRAHOSPEDE")).toInt(), c.nights);
        EXPECT_DOUBLE_EQ(value(u8("SELECT ENT_TOTALGERAL FROM ENTRAHOSPEDE")).toDouble(), c.total);
    }
}

// The check-out of a stay in 101 from 10/12/2026 14:00, on 15/12/2026 at 10:00: the window
// opens with 5 nights and recomputes them as the exit is typed. An exit typed before the arrival
// day is refused, the exit shown before kept; one on the arrival day before the arrival's hour
// is told when typed, and OK is refused: the stay stays open.
TEST_F(DatasDigitadas, CheckOut) {
    const QString refused = u8("A data e a hora de saída não podem ser anteriores à entrada.");
    const struct {
        Case c;
        bool saved;
    } cases[] = {
        {{"as it opens", {}, {2026, 12, 15}, 5, 600, {}}, true},
        {{"two-digit year", {{"ENT_DATASAIDA", "16/12/26"}}, {2026, 12, 16}, 6, 720, {}}, true},
        {{"a departure before the arrival",
          {{"ENT_DATASAIDA", "09/12/2026"}},
          {2026, 12, 15},
          5,
          600,
          beforeArrival("Data/Saída", "09/12/2026", "Data/Entrada", "10/12/2026")},
         true},
        {{"the first year back: before the arrival",
          {{"ENT_DATASAIDA", "15/12/46"}},
          {2026, 12, 15},
          5,
          600,
          beforeArrival("Data/Saída", "15/12/1946", "Data/Entrada", "10/12/2026")},
         true},
        {{"a date that does not exist",
          {{"ENT_DATASAIDA", "31/04/2027"}},
          {2026, 12, 15},
          5,
          600,
          kNotADate},
         true},
    };
    for (const auto& [c, saved] : cases) {
        SCOPED_TRACE(c.name);
        conn().exec(u8("DELETE FROM ENTRAHOSPEDE"));
        savedStay("000001", "000001", "000001");
        conn().exec(
            u8("UPDATE ENTRAHOSPEDE SET ENT_DATAENTRADA = '2026-12-10',"
               " ENT_HORAENTRADA = '14:00:00', ENT_PREVISAO = '2026-12-15',"
               " ENT_HORAPREVISAO = '12:00:00', ENT_QTDPAGANTES = 1"));
        qv::sys::Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        board("000001");
        dialogs().onExec(u8("EditRegFechEntr"), [&, &c = c](QDialog& d) {
            checkShown(d, c, "ENT_DATAENTRADA", "ENT_DATASAIDA", "ENT_QTDDIARIA", "ENT_TOTALGERAL");
            dialogs().clearShown();
            dialogs().answerMessage(u8("GravarFechamento"), mrYes);
            if (saved) dialogs().answerChoice(std::nullopt);  // the stay reports
            return int(QDialog::Accepted);
        });
        front().FechamentoExecute();
        const QStringList told = messages();
        EXPECT_EQ(told.contains(refused), !saved) << told.join(u8("|")).toStdString();
        EXPECT_EQ(iso("SELECT ENT_DATASAIDA FROM ENTRAHOSPEDE"),
                  saved ? c.shownEnd.toString(Qt::ISODate) : QString());
        if (!saved) continue;
        EXPECT_EQ(value(u8("SELECT ENT_QTDDIARIA FROM ENTRAHOSPEDE")).toInt(), c.nights);
        EXPECT_DOUBLE_EQ(value(u8("SELECT ENT_TOTALGERAL FROM ENTRAHOSPEDE")).toDouble(), c.total);
    }
}

// A guest's birth date typed with two digits is of the past, the latest such date up to today
// (10/12/2026); 29/02 of a year without one is refused and the date shown before stays.
TEST_F(DatasDigitadas, GuestBirthDate) {
    qv::sys::Clock::setFixed(QDateTime(QDate(2026, 12, 10), QTime(10, 0)));
    const struct {
        const char* typed;
        QDate shown;
        bool refused;
    } cases[] = {
        {"20/04/85", {1985, 4, 20}, false}, {"20/04/46", {1946, 4, 20}, false},
        {"20/04/26", {2026, 4, 20}, false}, {"20/12/26", {1926, 12, 20}, false},
        {"29/02/00", {2000, 2, 29}, false}, {"29/02/27", {1990, 1, 15}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        conn().exec(u8("UPDATE HOSPEDE SET HOS_DATANASCIMENTO = '1990-01-15', HOS_PESJUR = 0"));
        dialogs().answerChoice(u8("CadHospCliOPC"), 0);
        dialogs().answerChoice(u8("TypeCadPeople"), 0);
        dialogs().onExec(u8("EditRegHosp"), [&](QDialog& d) {
            showWindow(d);
            dialogs().clearShown();
            dialogs().allowUnanswered(true);
            EXPECT_EQ(dm.TBHosp.field(u8("HOS_CODHOSPEDE")).asString(), u8("000001"));
            typeOver(d, {"HOS_DATANASCIMENTO", c.typed});
            EXPECT_EQ(shown(d, "HOS_DATANASCIMENTO"), c.shown.toString(u8("dd/MM/yyyy")));
            const QStringList told = dialogs().messagesShown();
            EXPECT_EQ(told.size(), c.refused ? 1 : 0) << told.join(u8("|")).toStdString();
            if (c.refused && !told.isEmpty()) {
                EXPECT_TRUE(told.front().endsWith(kNotADate));
            }
            return int(QDialog::Accepted);
        });
        comp.HospedesExecute();
        EXPECT_EQ(iso("SELECT HOS_DATANASCIMENTO FROM HOSPEDE WHERE HOS_CODHOSPEDE = '000001'"),
                  c.shown.toString(Qt::ISODate));
    }
}

// A departure typed before the arrival and the field left by Tab or Enter, or the window's OK
// pressed at once by the mouse or its accelerator, or the window closed by Esc or its X (a
// question to discard answered No): the editor is ended first, the departure is refused and told,
// the field and the record hold the departure they had before, the totals are unchanged, the
// window stays open and the file (read by the stock tool) holds nothing of it.
TEST_F(DatasDigitadas, ADepartureBeforeTheArrivalIsToldBeforeAnyOk) {
    enum class Way { Tab, Enter, Mouse, Accelerator, Escape, CloseBox };
    const struct {
        const char* window;
        const char* field;
        const char* typed;
        const char* before;  // the departure shown before it was typed over
        const char* total;
        const char* stored;  // what the stock tool reads after
    } windows[] = {
        {"EditResReg", "RES_DATASAIDA", "17/12/2026", "19/12/2026", "RES_TOTALGERAL",
         "SELECT count(*) FROM RESERVAS;"},
        {"EditRegEntr", "ENT_PREVISAO", "08/12/2026", "09/12/2026", "ENT_TOTALGERAL",
         "SELECT count(*) FROM ENTRAHOSPEDE;"},
        {"EditRegFechEntr", "ENT_DATASAIDA", "09/12/2026", "15/12/2026", "ENT_TOTALGERAL",
         "SELECT count(*) FROM ENTRAHOSPEDE WHERE ENT_DATASAIDA IS NOT NULL;"},
    };
    const auto stockTool = [this](const char* sql) {
        const qvtest::ToolRun run = qvtest::sqlcipher(abs(), dmtest::kRawKey, u8(sql));
        EXPECT_EQ(run.code, 0) << run.out.toStdString();
        return run.out;
    };
    for (const auto& w : windows) {
        for (const Way way :
             {Way::Tab, Way::Enter, Way::Mouse, Way::Accelerator, Way::Escape, Way::CloseBox}) {
            SCOPED_TRACE(std::string(w.window) + " way " + std::to_string(int(way)));
            conn().exec(u8("DELETE FROM RESERVAS"));
            conn().exec(u8("DELETE FROM ENTRAHOSPEDE"));
            conn().exec(u8("UPDATE APARTAMENTO SET APA_SITUACAO = 'LIVRE', APA_CODENTRADA = NULL"));
            const QString window = u8(w.window);
            if (window == u8("EditResReg")) {
                qv::sys::Clock::setFixed(QDateTime(QDate(2026, 12, 10), QTime(10, 0)));
                comp.DataFirst = QDateTime(QDate(2026, 12, 18), QTime(14, 0));
                comp.DataLast = QDateTime(QDate(2026, 12, 19), QTime(12, 0));
                board("000002");
            } else if (window == u8("EditRegEntr")) {
                qv::sys::Clock::setFixed(QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
                board("000001");
            } else {
                savedStay("000001", "000001", "000001");
                conn().exec(
                    u8("UPDATE ENTRAHOSPEDE SET ENT_DATAENTRADA = '2026-12-10',"
                       " ENT_HORAENTRADA = '14:00:00', ENT_PREVISAO = '2026-12-15',"
                       " ENT_HORAPREVISAO = '12:00:00', ENT_QTDPAGANTES = 1"));
                qv::sys::Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
                board("000001");
            }
            const QString before = u8("0");  // none stored
            bool ran = false;
            dialogs().onExec(window, [&](QDialog& d) {
                ran = true;
                auto* form = qobject_cast<qv::records::TwwRecordViewForm*>(&d);
                EXPECT_NE(form, nullptr);
                if (!form) return int(QDialog::Rejected);
                if (window != u8("EditRegFechEntr")) {
                    auto* guest = qobject_cast<qv::records::TwwDBLookupCombo*>(
                        qv::records::editorFor(d, u8("Hospede")));
                    EXPECT_TRUE(guest && guest->combo()->selectKey(u8("000001")));
                    auto* pay = d.findChild<qv::records::TwwDBLookupCombo*>(u8("DockFPgto"));
                    EXPECT_TRUE(pay && pay->combo()->selectKey(u8("000001")));
                }
                showWindow(d);
                dialogs().clearShown();
                dialogs().allowUnanswered(true);
                auto* date =
                    qobject_cast<qv::widgets::DbDateEdit*>(qv::records::editorFor(d, u8(w.field)));
                EXPECT_NE(date, nullptr);
                if (!date) return int(QDialog::Rejected);
                qv::db::Field* end = qv::widgets::dataAware(date)->link().field();
                EXPECT_NE(end, nullptr);
                if (!end) return int(QDialog::Rejected);
                const QString totalBefore = shown(d, w.total);
                EXPECT_EQ(end->asDate().toString(u8("dd/MM/yyyy")), u8(w.before));
                date->setFocus();
                date->selectAll();
                QTest::keyClicks(date, u8(w.typed));
                QPushButton* ok = form->okButton();
                switch (way) {
                    case Way::Tab:
                        QTest::keyClick(date, Qt::Key_Tab);
                        break;
                    case Way::Mouse:
                        QTest::mouseClick(ok, Qt::LeftButton);
                        break;
                    case Way::Accelerator:
                        qvtest::clickByAccelerator(date, ok, Qt::Key_O);
                        break;
                    case Way::Enter:
                        QTest::keyClick(date, Qt::Key_Return);
                        break;
                    case Way::Escape:
                        dialogs().answerMessage(qv::dlg::No);  // were a question to discard asked
                        QTest::keyClick(date, Qt::Key_Escape);
                        break;
                    case Way::CloseBox:
                        dialogs().answerMessage(qv::dlg::No);
                        d.close();
                        break;
                }
                dialogs().dropAnswers();
                EXPECT_TRUE(d.isVisible()) << "the window stays open";
                const std::vector<qv::dlg::Shown> told = dialogs().shownOfKind(u8("message"));
                EXPECT_EQ(told.size(), 1u);
                if (!told.empty()) {
                    EXPECT_EQ(told.front().objectName, QString::fromLatin1(kBeforeArrival));
                }
                EXPECT_EQ(date->text(), u8(w.before)) << "the departure before is put back";
                EXPECT_EQ(end->asDate().toString(u8("dd/MM/yyyy")), u8(w.before));
                EXPECT_EQ(shown(d, w.total), totalBefore) << "the totals as they were";
                EXPECT_EQ(stockTool(w.stored), before) << "nothing stored";
                for (Dataset* ds : {&dm.TBRes, &dm.TBEntr, &dm.TBFechEntr})
                    if (ds->active() && ds->isEditing()) ds->cancel();
                return int(QDialog::Rejected);
            });
            if (window == u8("EditResReg"))
                front().ReservarExecute();
            else if (window == u8("EditRegEntr"))
                front().EntradaExecute();
            else
                front().FechamentoExecute();
            EXPECT_TRUE(ran);
            EXPECT_EQ(stockTool(w.stored), before);
        }
    }
}

// One string typed under each date format offered, in the check-in window's departure and in the
// multi-room window's period: both read the date the format means (never day-first in one and
// month-first in the other), the check-in window shows it so and the stay stores it.
TEST_F(DatasDigitadas, EveryWindowReadsADateInTheChosenFormat) {
    qv::sys::Clock::setFixed(QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
    const struct {
        const char* format;
        const char* typed;
        QDate meant;
    } cases[] = {
        {"dd/MM/yyyy", "01/06/2027", {2027, 6, 1}},  {"M/dd/yyyy", "01/06/2027", {2027, 1, 6}},
        {"M/dd/yyyy", "12/20/2026", {2026, 12, 20}}, {"yyyy-MM-dd", "2027-01-25", {2027, 1, 25}},
        {"dd.MM.yyyy", "25.01.2027", {2027, 1, 25}},
    };
    const auto back = [this] {
        comp.DataFormato = u8("dd/MM/yyyy");
        comp.AplicaFormatoData(comp.DataFormato);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.typed);
        comp.DataFormato = u8(c.format);
        comp.AplicaFormatoData(comp.DataFormato);
        dialogs().clearShown();

        // The check-in window.
        conn().exec(u8("DELETE FROM ENTRAHOSPEDE"));
        conn().exec(u8("UPDATE APARTAMENTO SET APA_SITUACAO = 'LIVRE', APA_CODENTRADA = NULL"));
        board("000001");
        QString shownArrival, shownDeparture;
        dialogs().onExec(u8("EditRegEntr"), [&](QDialog& d) {
            auto* guest = qobject_cast<qv::records::TwwDBLookupCombo*>(
                qv::records::editorFor(d, u8("Hospede")));
            EXPECT_TRUE(guest && guest->combo()->selectKey(u8("000001")));
            auto* pay = d.findChild<qv::records::TwwDBLookupCombo*>(u8("DockFPgto"));
            EXPECT_TRUE(pay && pay->combo()->selectKey(u8("000001")));
            showWindow(d);
            typeOver(d, {"ENT_PREVISAO", c.typed});
            shownArrival = shown(d, "ENT_DATAENTRADA");
            shownDeparture = shown(d, "ENT_PREVISAO");
            return int(QDialog::Accepted);
        });
        front().EntradaExecute();
        EXPECT_TRUE(dialogs().messagesShown().isEmpty())
            << dialogs().messagesShown().join(u8("|")).toStdString();
        // As the date editors show the chosen format: a day or month always with two digits.
        EXPECT_EQ(shownArrival, QDate(2026, 12, 9).toString(qv::widgets::dateEditorFormat()));
        EXPECT_EQ(shownDeparture, c.meant.toString(qv::widgets::dateEditorFormat()));
        EXPECT_EQ(iso("SELECT ENT_PREVISAO FROM ENTRAHOSPEDE"), c.meant.toString(Qt::ISODate));

        // The multi-room window's departure, typed over and left with Tab.
        QDate read;
        QString readShown;
        dialogs().onExec(u8("TWinMultApart"), [&](QDialog& d) {
            showWindow(d);
            QDateEdit* saida = qv::part<CompMultiRoom>().WinMultApartDTSaida;
            EXPECT_TRUE(saida);
            if (!saida) return int(QDialog::Rejected);
            saida->setFocus();
            saida->selectAll();
            QTest::keyClicks(saida, u8(c.typed));
            QTest::keyClick(saida, Qt::Key_Tab);
            read = saida->date();
            readShown = saida->text();
            return int(QDialog::Rejected);
        });
        qv::part<CompMultiRoom>().MultApart(u8("Checkin"));
        EXPECT_TRUE(dialogs().messagesShown().isEmpty())
            << dialogs().messagesShown().join(u8("|")).toStdString();
        EXPECT_EQ(read, c.meant);
        EXPECT_EQ(readShown, c.meant.toString(qv::widgets::dateEditorFormat()));
    }
    back();
}
