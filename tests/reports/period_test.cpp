// The period record: the next 24 hours from the present minute when opened, the end kept from
// lying before the start when posted and when the period dialog writes it.
#include <QDateEdit>
#include <QTimeEdit>

#include "ReportsFixture.h"

using namespace reptest;

namespace {

// Fixture whose helpers all work on the record dm.MDateTime; the expected texts take the present
// minute as 10/03/2026 14:37.
class Period : public ReportsTest {
protected:
    qv::db::MemTable& m() { return dm.MDateTime; }
    // Calls edit() only when the record is not already editing, so several puts before one post()
    // share a single edit.
    void put(const char* field, const QVariant& v) {
        if (!m().isEditing()) m().edit();
        m().field(u8(field)).setValue(v);
    }
    // Joins a date field and a time field as "dd/MM/yyyy HH:mm", for example "10/03/2026 14:37",
    // so one comparison checks both fields.
    QString at(const char* data, const char* hora) {
        return m().field(u8(data)).asDate().toString(u8("dd/MM/yyyy")) + u8(" ") +
               m().field(u8(hora)).asTime().toString(u8("HH:mm"));
    }
    // Closes the record before the base teardown, so a test that leaves it open or editing does
    // not carry it into the next test.
    void TearDown() override {
        m().close();
        ReportsTest::TearDown();
    }
};

}  // namespace

// open() alone sets the start to the present minute and the end to exactly one day later.
TEST_F(Period, OpeningProposesTheNextDayFromThePresentMinute) {
    m().open();
    EXPECT_EQ(at("DataInicial", "HoraInicial"), u8("10/03/2026 14:37"));
    EXPECT_EQ(at("DataFinal", "HoraFinal"), u8("11/03/2026 14:37"));
}

// An end before the start moves to the start plus one minute (10:00 gives 10:01), except at 23:59,
// where it stays 23:59 on the same day. An end date before the start date takes the start date but
// keeps its own time (09:00). Empty fields take the present minute, with the end one minute after
// it.
TEST_F(Period, PostingKeepsTheEndAfterTheStart) {
    struct Caso {
        const char* nome;
        QVariant di, hi, df, hf;
        const char *inicio, *fim;
    } casos[] = {
        {"end before start, same day", QDate(2026, 3, 10), QTime(10, 0), QDate(2026, 3, 10),
         QTime(9, 0), "10/03/2026 10:00", "10/03/2026 10:01"},
        {"a minute before midnight", QDate(2026, 3, 10), QTime(23, 59), QDate(2026, 3, 10),
         QTime(23, 59), "10/03/2026 23:59", "10/03/2026 23:59"},
        {"end date before start date", QDate(2026, 3, 10), QTime(8, 0), QDate(2026, 3, 9),
         QTime(9, 0), "10/03/2026 08:00", "10/03/2026 09:00"},
        {"nothing given", QVariant(), QVariant(), QVariant(), QVariant(), "10/03/2026 14:37",
         "10/03/2026 14:38"},
        {"a later end stays", QDate(2026, 3, 10), QTime(22, 0), QDate(2026, 3, 11), QTime(6, 0),
         "10/03/2026 22:00", "11/03/2026 06:00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Closing and reopening gives each case the opening values, so one case's post cannot
        // affect the next.
        m().close();
        m().open();
        put("DataInicial", c.di);
        put("HoraInicial", c.hi);
        put("DataFinal", c.df);
        put("HoraFinal", c.hf);
        m().post();
        EXPECT_EQ(at("DataInicial", "HoraInicial"), u8(c.inicio));
        EXPECT_EQ(at("DataFinal", "HoraFinal").left(16), u8(c.fim));
    }
}

// "Intervalo de Tempo": OK writes the period; an end before the start comes back as the start,
// nothing posted and nothing said, the dialog still open; closing it writes nothing.
TEST_F(Period, TheDialogWritesThePeriodOrCorrectsTheEnd) {
    m().open();
    struct Caso {
        const char* nome;
        QDate df;
        QTime hf;
        int resultado;
        bool ok;
        const char* fim;
    } casos[] = {
        {"a later end", QDate(2026, 3, 12), QTime(8, 0), QDialog::Accepted, true,
         "12/03/2026 08:00"},
        {"an end before the start", QDate(2026, 3, 9), QTime(8, 0), QDialog::Accepted, false,
         "10/03/2026 14:37"},
        {"closed", QDate(2026, 3, 20), QTime(8, 0), QDialog::Rejected, false, "11/03/2026 14:37"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        m().close();
        m().open();
        QString mostrado;
        // The handler fills the dialog's end date and time, records the window title and returns
        // the case's result in place of a user.
        dialogs().onExec(u8("DateTimeDialog"), [&](QDialog& d) {
            d.findChild<QDateEdit*>(u8("DataFinal"))->setDate(c.df);
            d.findChild<QTimeEdit*>(u8("HoraFinal"))->setTime(c.hf);
            mostrado = d.windowTitle();
            return c.resultado;
        });
        // Clears earlier messages, so the empty-messages check covers only this case.
        dialogs().clearShown();
        EXPECT_EQ(comp.DateTimeDialog(), c.ok);
        EXPECT_EQ(mostrado, u8("Intervalo de Tempo"));
        EXPECT_EQ(at("DataFinal", "HoraFinal"), u8(c.fim));
        EXPECT_EQ(at("DataInicial", "HoraInicial"), u8("10/03/2026 14:37"));
        EXPECT_TRUE(dialogs().messagesShown().isEmpty());
        // When the end is rejected or the dialog is closed, the record stays in edit.
        EXPECT_EQ(m().isEditing(), !c.ok) << "posted only when written";
    }
}
