// Dates as a clerk types them: a year typed with two digits is the nearest one (a birth date's
// the latest of the past), typed over the whole value, from its start, part by part or pasted, in
// the data-aware editors, the plain ones and a grid's date cells; what cannot be a date is refused
// with a message and the old value back. What the editor shows is what the record stores.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <vector>

#include "platform/db/Database.h"
#include "platform/db/SqlDatasets.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/format/Format.h"
#include "platform/models/DbGrid.h"
#include "platform/system/Clock.h"
#include "platform/widgets/DateTyping.h"
#include "platform/widgets/DbDateTimeEdit.h"
#include "platform/widgets/TypedDialog.h"
#include "support/Accelerator.h"
#include "support/SqlcipherTool.h"
#include "support/TestEnv.h"

using namespace qv::db;
using namespace qv::widgets;

namespace {

const QByteArray kKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const QDate kToday(2026, 12, 13);
const QDate kOld(2026, 2, 14);  // the date shown before the clerk types

enum class From { All, Home, YearPart, Pasted };
enum class End { Tab, Enter, FocusOut, Post };

// A date typed into an editor: how the old one was selected, the keys, how the typing ended.
struct Typed {
    From from;
    const char* text;
    End end;
    QDate expected;      // invalid: refused, the old date kept
    const char* reason;  // in the refusal
};

class TypedDates : public ::testing::Test {
protected:
    void SetUp() override {
        qv::sys::Clock::setFixed(QDateTime(kToday, QTime(9, 0)));
        db.setFileName(qvtest::tempPath(QStringLiteral("t.db")));
        db.setKey(kKey, true);
        db.open(true);
        db.connection().execScript(QStringLiteral(
            "CREATE TABLE EVENTO (EVT_ID INTEGER PRIMARY KEY, EVT_DATA DATE, EVT_NASC DATE,"
            " EVT_HORA TIME, EVT_QUANDO DATETIME);"
            "INSERT INTO EVENTO (EVT_ID) VALUES (1);"));
        t = std::make_unique<Table>(db, QStringLiteral("TBEvt"), QStringLiteral("EVENTO"));
        t->defineField(QStringLiteral("EVT_DATA")).setDisplayLabel(QStringLiteral("Entrada"));
        t->defineField(QStringLiteral("EVT_NASC"))
            .setDisplayLabel(QStringLiteral("Nascimento"))
            .setPastDates(true);
        t->open();
        src = std::make_unique<DataSource>(t.get());
        qvtest::dialogs().allowUnanswered(true);
    }

    template <typename W>
    std::unique_ptr<W> bound(const char* field) {
        auto w = std::make_unique<W>();
        w->setDataSource(src.get());
        w->setDataField(QString::fromLatin1(field));
        return w;
    }

    // Types `c` into `edit` showing kOld; the messages shown meanwhile.
    static std::vector<qv::dlg::Shown> type(QDateTimeEdit* edit, const Typed& c) {
        edit->setDate(kOld);
        edit->setFocus();
        const std::size_t before = qvtest::dialogs().shown().size();
        switch (c.from) {
            case From::All:
                edit->selectAll();
                break;
            case From::Home:
                edit->setSelectedSection(QDateTimeEdit::YearSection);
                QTest::keyClick(edit, Qt::Key_Home);
                break;
            case From::YearPart:
                edit->setSelectedSection(QDateTimeEdit::YearSection);
                break;
            case From::Pasted:
                edit->selectAll();
                QApplication::clipboard()->setText(QString::fromLatin1(c.text));
                QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
                break;
        }
        if (c.from != From::Pasted)
            for (const QChar ch : QString::fromLatin1(c.text)) {
                QTest::keyClick(edit, ch.toLatin1());
                if (qvtest::dialogs().shown().size() > before) break;  // told: types no further
            }
        switch (c.end) {
            case End::Tab:
                QTest::keyClick(edit, Qt::Key_Tab);
                break;
            case End::Enter:
                QTest::keyClick(edit, Qt::Key_Return);
                break;
            case End::FocusOut: {
                QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
                QApplication::sendEvent(edit, &out);
                break;
            }
            case End::Post:
                break;
        }
        return {qvtest::dialogs().shown().begin() + long(before), qvtest::dialogs().shown().end()};
    }

    QDate stored(const char* column) {
        return QDate::fromString(
            db.connection()
                .scalar(QStringLiteral("SELECT %1 FROM EVENTO").arg(QLatin1String(column)))
                .toString(),
            Qt::ISODate);
    }

    Database db;
    std::unique_ptr<Table> t;
    std::unique_ptr<DataSource> src;
};

}  // namespace

// The year meant by two digits, either side of the window's ends; a birth date's never after
// today.
TEST(FullYear, TwoDigitsAreTheNearestYearOrTheLatestOfThePast) {
    const struct {
        int typed, month, day;
        YearSense sense;
        int year;
    } cases[] = {
        {26, 12, 10, YearSense::Nearest, 2026}, {45, 1, 1, YearSense::Nearest, 2045},
        {46, 1, 1, YearSense::Nearest, 1946},   {85, 4, 20, YearSense::Nearest, 1985},
        {0, 1, 1, YearSense::Nearest, 2000},    {99, 12, 31, YearSense::Nearest, 1999},
        {85, 4, 20, YearSense::Past, 1985},     {26, 12, 13, YearSense::Past, 2026},
        {26, 12, 14, YearSense::Past, 1926},    {27, 1, 1, YearSense::Past, 1927},
        {0, 2, 29, YearSense::Past, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed << " " << int(c.sense));
        EXPECT_EQ(fullYear(c.typed, c.month, c.day, c.sense, kToday), c.year);
    }
}

// In a record's date editor: the date shown is the one stored, read back from the file; a refused
// date is told naming the field and the old one stays.
TEST_F(TypedDates, AYearTypedShortIsTheEditorsYearAndIsWhatTheRecordStores) {
    const struct : Typed {
        const char* field;
    } cases[] = {
        {{From::All, "10/12/26", End::Tab, {2026, 12, 10}, nullptr}, "EVT_DATA"},
        {{From::All, "101226", End::Enter, {2026, 12, 10}, nullptr}, "EVT_DATA"},
        {{From::All, "20/04/45", End::Tab, {2045, 4, 20}, nullptr}, "EVT_DATA"},
        {{From::All, "20/04/46", End::Tab, {1946, 4, 20}, nullptr}, "EVT_DATA"},
        {{From::All, "01/01/05", End::Tab, {2005, 1, 1}, nullptr}, "EVT_DATA"},
        {{From::All, "29/02/28", End::Tab, {2028, 2, 29}, nullptr}, "EVT_DATA"},
        {{From::All, "10/12/2026", End::Tab, {2026, 12, 10}, nullptr}, "EVT_DATA"},
        {{From::All, "10/12/27\b6", End::Tab, {2026, 12, 10}, nullptr}, "EVT_DATA"},
        {{From::Home, "10/12/26", End::FocusOut, {2026, 12, 10}, nullptr}, "EVT_DATA"},
        {{From::YearPart, "85", End::Enter, {1985, 2, 14}, nullptr}, "EVT_DATA"},
        {{From::YearPart, "17", End::Post, {2017, 2, 14}, nullptr}, "EVT_DATA"},
        {{From::Pasted, "10/12/26", End::Tab, {2026, 12, 10}, nullptr}, "EVT_DATA"},
        {{From::All, "20/04/85", End::Tab, {1985, 4, 20}, nullptr}, "EVT_NASC"},
        {{From::All, "13/12/26", End::Tab, {2026, 12, 13}, nullptr}, "EVT_NASC"},
        {{From::All, "14/12/26", End::Tab, {1926, 12, 14}, nullptr}, "EVT_NASC"},
        {{From::Pasted, "20/04/85", End::Tab, {1985, 4, 20}, nullptr}, "EVT_NASC"},
        {{From::All, "29/02/27", End::Tab, {}, "Entrada: A data digitada não existe."}, "EVT_DATA"},
        {{From::All, "29/02/00", End::Tab, {2000, 2, 29}, nullptr}, "EVT_NASC"},
        {{From::All, "29/02/27", End::Tab, {}, "Nascimento: A data digitada não existe."},
         "EVT_NASC"},
        {{From::All,
          "10/12/202",
          End::Tab,
          {},
          "Entrada: A data deve estar entre 01/01/1900 e 31/12/2100."},
         "EVT_DATA"},
        {{From::YearPart, "1", End::Tab, {2001, 2, 14}, nullptr}, "EVT_DATA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(int(c.from)) + " " + c.field);
        auto date = bound<DbDateEdit>(c.field);
        t->edit();
        t->field(QString::fromLatin1(c.field)).setAsDate(kOld);
        t->post();
        const std::vector<qv::dlg::Shown> told = type(date.get(), c);
        if (c.expected.isValid()) {
            EXPECT_TRUE(told.empty()) << told.front().text.toStdString();
            if (c.end != End::Post) {
                EXPECT_EQ(date->date(), c.expected);
            }
        } else {
            ASSERT_EQ(told.size(), 1u) << date->text().toStdString();
            EXPECT_EQ(told.front().objectName, QStringLiteral("DateRefused"));
            EXPECT_EQ(told.front().text, QString::fromUtf8(c.reason));
            EXPECT_EQ(date->date(), kOld);
            EXPECT_EQ(date->text(), QStringLiteral("14/02/2026"));
        }
        // What OK stores: the record posted with its editor's value.
        if (t->isEditing()) t->post();
        EXPECT_EQ(stored(c.field), c.expected.isValid() ? c.expected : kOld);
    }
}

// A date and time typed over the old one: the separator after a short year ends the year and the
// time is typed on; a year-first format reads the short year the same way.
TEST_F(TypedDates, AShortYearEndedByASeparatorKeepsWhatFollows) {
    auto when = bound<DbDateTimeEdit>("EVT_QUANDO");
    when->setDateTime(QDateTime(kOld, QTime(9, 5)));
    when->selectAll();
    QTest::keyClicks(when.get(), QStringLiteral("10/12/26 14:30"));
    QTest::keyClick(when.get(), Qt::Key_Tab);
    EXPECT_EQ(when->dateTime(), QDateTime(QDate(2026, 12, 10), QTime(14, 30)));
    t->post();
    EXPECT_EQ(db.connection().scalar(QStringLiteral("SELECT EVT_QUANDO FROM EVENTO")).toString(),
              QStringLiteral("2026-12-10 14:30:00"));

    DateEdit yearFirst;
    yearFirst.setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    const std::vector<std::pair<const char*, QDate>> cases = {
        {"26/05/10", {2026, 5, 10}}, {"85/05/10", {1985, 5, 10}}, {"2031/05/10", {2031, 5, 10}}};
    for (const auto& [typed, expected] : cases) {
        SCOPED_TRACE(typed);
        yearFirst.setDate(kOld);
        yearFirst.selectAll();
        QTest::keyClicks(&yearFirst, QString::fromLatin1(typed));
        QTest::keyClick(&yearFirst, Qt::Key_Tab);
        EXPECT_EQ(yearFirst.date(), expected) << yearFirst.text().toStdString();
    }
    EXPECT_TRUE(qvtest::dialogs().shown().empty());
}

// The plain editors of the dialogs read the same: a whole date or time typed over the one shown
// replaces it (the parts left untyped keep the old value's), a short year is the nearest, a
// two-digit year format shows the whole year, and a blank takes a date typed from today.
TEST_F(TypedDates, ThePlainEditorsReadWhatIsTypedOverTheirValue) {
    DateEdit date;
    date.setDisplayFormat(wholeYears(QStringLiteral("dd/MM/yy")));
    EXPECT_EQ(date.displayFormat(), QStringLiteral("dd/MM/yyyy"));
    const Typed cases[] = {
        {From::All, "10/12/26", End::Tab, {2026, 12, 10}, nullptr},
        {From::All, "20/04/85", End::Enter, {1985, 4, 20}, nullptr},
        {From::All, "03", End::Tab, {2026, 2, 3}, nullptr},
        {From::Pasted, "05/03/24", End::Tab, {2024, 3, 5}, nullptr},
        {From::All, "31/04/2026", End::Tab, {}, "A data digitada não existe."},
        {From::All, "29/02/27", End::FocusOut, {}, "A data digitada não existe."},
    };
    for (const Typed& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<qv::dlg::Shown> told = type(&date, c);
        EXPECT_EQ(date.date(), c.expected.isValid() ? c.expected : kOld);
        ASSERT_EQ(told.size(), c.reason ? 1u : 0u);
        if (c.reason) {
            EXPECT_EQ(told.front().text, QString::fromUtf8(c.reason));
        }
    }

    TimeEdit time;
    time.setDisplayFormat(QStringLiteral("HH:mm"));
    for (const bool all : {true, false}) {
        time.setTime(QTime(9, 5));
        if (all)
            time.selectAll();
        else
            time.setSelectedSection(QDateTimeEdit::HourSection);
        QTest::keyClicks(&time, QStringLiteral("21:36"));
        QTest::keyClick(&time, Qt::Key_Tab);
        EXPECT_EQ(time.time(), QTime(21, 36)) << all;
    }

    DateEdit blank;
    blank.setBlankAllowed(true);
    blank.setValue({});
    EXPECT_EQ(blank.text(), QStringLiteral(" "));
    QTest::keyClicks(&blank, QStringLiteral("05/03/24"));
    QTest::keyClick(&blank, Qt::Key_Tab);
    EXPECT_EQ(blank.value(), QDate(2024, 3, 5));
}

// A grid's date cell is typed in the program's format and read as the editors read it; a cell
// without a date opened and left stays without one.
TEST_F(TypedDates, AGridsDateCellStoresWhatIsTyped) {
    db.connection().exec(QStringLiteral("INSERT INTO EVENTO (EVT_ID, EVT_DATA) VALUES (2, NULL)"));
    t->refresh();
    qv::models::DbGrid grid;
    grid.setDataSource(src.get());
    grid.show();
    const int column = grid.datasetModel()->columnOf(QStringLiteral("EVT_NASC"));
    ASSERT_GE(column, 0);
    const struct {
        int row;
        const char* typed;
        QVariant stored;  // ISO text, null when none
    } cases[] = {
        {0, "20/04/85", QStringLiteral("1985-04-20")},
        {1, "", QVariant()},
        {1, "10/12/26", QStringLiteral("2026-12-10")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const QModelIndex cell = grid.datasetModel()->index(c.row, column);
        grid.setCurrentIndex(cell);
        grid.edit(cell);
        auto* editor = grid.findChild<DateEdit*>();
        ASSERT_NE(editor, nullptr);
        if (*c.typed) {
            editor->selectAll();
            QTest::keyClicks(editor, QString::fromLatin1(c.typed));
        }
        QTest::keyClick(editor, Qt::Key_Return);
        // The view commits and closes the cell after the key (a queued call); the editor goes.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (t->isEditing()) t->post();
        const QVariant v = db.connection().scalar(
            QStringLiteral("SELECT EVT_NASC FROM EVENTO WHERE EVT_ID = ?"), {c.row + 1});
        EXPECT_EQ(v.isNull(), c.stored.isNull()) << v.toString().toStdString();
        EXPECT_EQ(v.toString(), c.stored.toString());
    }
    EXPECT_TRUE(qvtest::dialogs().shown().empty());
}

// Every kind of date and time editor reads what is typed whole: a month above 12, a day past the
// month's end, a day 00, an hour above 23 or minutes above 59 refuse the whole value with the
// field's message and the old value back; no digit is dropped and no part moves. The file, read
// by the stock tool, keeps the old value.
TEST_F(TypedDates, AValueThatDoesNotFitIsRefusedWholeInEveryEditor) {
    enum class Kind { Record, Dialog, Grid };
    const QTime oldTime(9, 5);
    const struct {
        const char* column;
        const char* typed;
        const char* reason;
    } cases[] = {
        {"EVT_DATA", "12/20/26", "A data digitada não existe."},
        {"EVT_DATA", "16/13/27", "A data digitada não existe."},
        {"EVT_DATA", "31/04/27", "A data digitada não existe."},
        {"EVT_DATA", "00/12/26", "A data digitada não existe."},
        {"EVT_NASC", "12/13/85", "A data digitada não existe."},
        {"EVT_HORA", "2530", "A hora digitada não existe."},
        {"EVT_HORA", "1260", "A hora digitada não existe."},
        {"EVT_HORA", "9:75", "A hora digitada não existe."},
    };
    db.connection().exec(
        QStringLiteral("UPDATE EVENTO SET EVT_DATA = ?, EVT_NASC = ?, EVT_HORA = ?"),
        {kOld.toString(Qt::ISODate), kOld.toString(Qt::ISODate),
         oldTime.toString(QStringLiteral("HH:mm:ss"))});
    t->refresh();
    const auto storedByTool = [this] {
        const qvtest::ToolRun run =
            qvtest::sqlcipher(db.fileName(), kKey,
                              QStringLiteral("SELECT EVT_DATA, EVT_NASC, EVT_HORA FROM EVENTO;"));
        EXPECT_EQ(run.code, 0) << qPrintable(run.out);
        return run.out;
    };
    const QString before = storedByTool();
    ASSERT_EQ(before, QStringLiteral("2026-02-14|2026-02-14|09:05:00"));
    for (const Kind kind : {Kind::Record, Kind::Dialog, Kind::Grid}) {
        for (const auto& c : cases) {
            const bool time = QLatin1String(c.column) == QLatin1String("EVT_HORA");
            SCOPED_TRACE(std::string(c.typed) + " kind " + std::to_string(int(kind)));
            std::unique_ptr<QDateTimeEdit> own;
            qv::models::DbGrid grid;
            QDateTimeEdit* edit = nullptr;
            if (kind == Kind::Record) {
                if (time)
                    own = bound<DbTimeEdit>(c.column);
                else
                    own = bound<DbDateEdit>(c.column);
                edit = own.get();
            } else if (kind == Kind::Dialog) {
                if (time) {
                    own = std::make_unique<TimeEdit>(oldTime);
                } else {
                    auto date = std::make_unique<DateEdit>(kOld);
                    if (QLatin1String(c.column) == QLatin1String("EVT_NASC"))
                        date->typing().setYearSense(YearSense::Past);
                    own = std::move(date);
                }
                edit = own.get();
            } else {
                grid.setDataSource(src.get());
                grid.show();
                const QModelIndex cell = grid.datasetModel()->index(
                    0, grid.datasetModel()->columnOf(QString::fromLatin1(c.column)));
                grid.setCurrentIndex(cell);
                grid.edit(cell);
                edit = grid.findChild<QDateTimeEdit*>();
                ASSERT_NE(edit, nullptr);
            }
            const QDateTime shown = edit->dateTime();
            if (!time) {
                EXPECT_EQ(shown.date(), kOld);
            } else {
                EXPECT_EQ(shown.time(), oldTime);
            }
            edit->setFocus();
            edit->selectAll();
            const std::size_t told = qvtest::dialogs().shown().size();
            for (const QChar ch : QString::fromLatin1(c.typed)) {
                QTest::keyClick(edit, ch.toLatin1());
                if (qvtest::dialogs().shown().size() > told) break;  // told: types no further
            }
            QTest::keyClick(edit, kind == Kind::Grid ? Qt::Key_Return : Qt::Key_Tab);
            const std::vector<qv::dlg::Shown> messages(
                qvtest::dialogs().shown().begin() + long(told), qvtest::dialogs().shown().end());
            ASSERT_EQ(messages.size(), 1u) << edit->text().toStdString();
            EXPECT_EQ(messages.front().objectName, QStringLiteral("DateRefused"));
            EXPECT_TRUE(messages.front().text.endsWith(QString::fromUtf8(c.reason)))
                << messages.front().text.toStdString();
            if (kind != Kind::Grid) {
                EXPECT_EQ(edit->dateTime(), shown) << edit->text().toStdString();
            }
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (t->isEditing()) t->post();
            EXPECT_EQ(storedByTool(), before);
        }
    }
}

namespace {

// How the clerk's keyboard types a character: the key, the modifiers and the text a layout gives
// ("/" is Shift+7 on a German keyboard, Shift+":" on a French one; ":" is Shift+"." in German).
enum class Layout { US, German, French };

struct Stroke {
    int key;
    Qt::KeyboardModifiers mods;
};

Stroke strokeOf(Layout layout, QChar c) {
    if (c.isDigit()) {
        // AZERTY types its digits with Shift.
        return {Qt::Key_0 + c.digitValue(),
                layout == Layout::French ? Qt::ShiftModifier : Qt::NoModifier};
    }
    switch (c.unicode()) {
        case '/':
            if (layout == Layout::German) return {Qt::Key_7, Qt::ShiftModifier};
            if (layout == Layout::French) return {Qt::Key_Colon, Qt::ShiftModifier};
            return {Qt::Key_Slash, Qt::NoModifier};
        case ':':
            if (layout == Layout::German) return {Qt::Key_Period, Qt::ShiftModifier};
            if (layout == Layout::French) return {Qt::Key_Colon, Qt::NoModifier};
            return {Qt::Key_Colon, Qt::ShiftModifier};
        case '.':
            return {Qt::Key_Period, layout == Layout::French ? Qt::ShiftModifier : Qt::NoModifier};
        case '-':
            return {Qt::Key_Minus, Qt::NoModifier};
        case ' ':
            return {Qt::Key_Space, Qt::NoModifier};
        default:
            return {Qt::Key_unknown, Qt::NoModifier};
    }
}

// `text` typed key by key on `layout`, a Shift pressed and released around the characters that
// need it, as the X server sends them.
void typeOn(Layout layout, QWidget* w, const QString& text) {
    const std::size_t told = qvtest::dialogs().shown().size();
    for (const QChar c : text) {
        const Stroke s = strokeOf(layout, c);
        const bool shift = s.mods & Qt::ShiftModifier;
        if (shift) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
            QApplication::sendEvent(w, &down);
        }
        QKeyEvent press(QEvent::KeyPress, s.key, s.mods, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, s.key, s.mods, QString(c));
        QApplication::sendEvent(w, &release);
        if (shift) {
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
            QApplication::sendEvent(w, &up);
        }
        if (qvtest::dialogs().shown().size() > told) return;  // told: types no further
    }
}

}  // namespace

// One reading of what is typed, whatever the editor (a record's, a dialog's, a grid's cell), the
// keyboard layout, typed or pasted, ended by Tab or by the dialog's OK accelerator: a separator
// ends the part it follows; a part that does not exist refuses the whole value, told, the whole
// old value kept. The record's and the grid's values are read back from the file.
TEST_F(TypedDates, OneReadingOfATypedDateOrTimeWhateverTheEditorLayoutAndEnd) {
    enum class Kind { Record, Dialog, Grid };
    enum class How { TypedUS, TypedGerman, TypedFrench, Pasted };
    enum class Ending { Tab, OkAccelerator };
    const QTime oldTime(1, 45, 6);
    const QDate oldDate(2026, 12, 20);
    const struct {
        const char* column;
        const char* typed;
        QDateTime expected;  // invalid: refused, the old value kept whole
    } cases[] = {
        {"EVT_HORA", "12:00", {kOld, QTime(12, 0)}},
        {"EVT_HORA", "9:5", {kOld, QTime(9, 5)}},
        {"EVT_HORA", "11.30", {kOld, QTime(11, 30)}},
        {"EVT_HORA", "12 00", {kOld, QTime(12, 0)}},
        {"EVT_HORA", "1200", {kOld, QTime(12, 0)}},
        {"EVT_HORA", "12:60", {}},
        {"EVT_HORA", "25:00", {}},
        {"EVT_DATA", "25/01/2027", {QDate(2027, 1, 25), QTime()}},
        {"EVT_DATA", "25.01.2027", {QDate(2027, 1, 25), QTime()}},
        {"EVT_DATA", "25-01-27", {QDate(2027, 1, 25), QTime()}},
        {"EVT_DATA", "31/04/27", {}},
        {"EVT_DATA", "29/02/27", {}},
        {"EVT_DATA", "16/13/27", {}},
    };
    for (const Kind kind : {Kind::Record, Kind::Dialog, Kind::Grid})
        for (const How how : {How::TypedUS, How::TypedGerman, How::TypedFrench, How::Pasted})
            for (const Ending ending : {Ending::Tab, Ending::OkAccelerator})
                for (const auto& c : cases) {
                    const bool time = QLatin1String(c.column) == QLatin1String("EVT_HORA");
                    SCOPED_TRACE(testing::Message() << c.typed << " kind " << int(kind) << " how "
                                                    << int(how) << " ending " << int(ending));
                    db.connection().exec(
                        QStringLiteral("UPDATE EVENTO SET EVT_DATA = ?, EVT_HORA = ?"),
                        {oldDate.toString(Qt::ISODate),
                         oldTime.toString(QStringLiteral("HH:mm:ss"))});
                    t->refresh();
                    TypedDialog dialog;
                    auto* layout = new QVBoxLayout(&dialog);
                    auto* box = new QDialogButtonBox(
                        QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
                    QPushButton* ok = box->button(QDialogButtonBox::Ok);
                    ok->setText(QStringLiteral("&OK"));
                    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
                    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
                    QPointer<QDateTimeEdit> edit;
                    qv::models::DbGrid* grid = nullptr;
                    if (kind == Kind::Record) {
                        if (time) {
                            auto* e = new DbTimeEdit(&dialog);
                            e->setDataSource(src.get());
                            e->setDataField(QString::fromLatin1(c.column));
                            e->setDisplayFormat(QStringLiteral("HH:mm:ss"));
                            edit = e;
                        } else {
                            auto* e = new DbDateEdit(&dialog);
                            e->setDataSource(src.get());
                            e->setDataField(QString::fromLatin1(c.column));
                            edit = e;
                        }
                        layout->addWidget(edit);
                    } else if (kind == Kind::Dialog) {
                        if (time) {
                            auto* e = new TimeEdit(&dialog);
                            e->setDisplayFormat(QStringLiteral("HH:mm:ss"));
                            e->setTime(oldTime);
                            edit = e;
                        } else {
                            edit = new DateEdit(oldDate, &dialog);
                        }
                        layout->addWidget(edit);
                    } else {
                        grid = new qv::models::DbGrid(&dialog);
                        grid->setDataSource(src.get());
                        layout->addWidget(grid);
                    }
                    layout->addWidget(new QLineEdit(&dialog));  // where Tab goes
                    layout->addWidget(box);
                    dialog.show();
                    QApplication::setActiveWindow(&dialog);
                    if (grid) {
                        const QModelIndex cell = grid->datasetModel()->index(
                            0, grid->datasetModel()->columnOf(QString::fromLatin1(c.column)));
                        grid->setCurrentIndex(cell);
                        grid->edit(cell);
                        edit = grid->findChild<QDateTimeEdit*>();
                        ASSERT_NE(edit, nullptr);
                    }
                    const QDateTime shown = edit->dateTime();
                    if (time) {
                        // The grid's cell shows hh:mm: its seconds are not typed over.
                        EXPECT_EQ(shown.time(), grid ? QTime(1, 45) : oldTime);
                    } else {
                        EXPECT_EQ(shown.date(), oldDate);
                    }
                    edit->setFocus();
                    edit->selectAll();
                    const std::size_t told = qvtest::dialogs().shown().size();
                    const QString text = QString::fromLatin1(c.typed);
                    if (how == How::Pasted) {
                        QApplication::clipboard()->setText(text);
                        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
                    } else {
                        typeOn(how == How::TypedGerman   ? Layout::German
                               : how == How::TypedFrench ? Layout::French
                                                         : Layout::US,
                               edit, text);
                    }
                    if (ending == Ending::Tab) {
                        if (qvtest::dialogs().shown().size() == told)
                            QTest::keyClick(edit, Qt::Key_Tab);
                    } else {
                        qvtest::clickByAccelerator(edit, ok, Qt::Key_O);
                    }
                    QCoreApplication::processEvents();
                    const std::vector<qv::dlg::Shown> messages(
                        qvtest::dialogs().shown().begin() + long(told),
                        qvtest::dialogs().shown().end());
                    const bool refused = !c.expected.isValid();
                    if (refused) {
                        ASSERT_EQ(messages.size(), 1u) << edit->text().toStdString();
                        EXPECT_EQ(messages.front().objectName, QStringLiteral("DateRefused"));
                        EXPECT_TRUE(messages.front().text.endsWith(
                            time ? QStringLiteral("A hora digitada não existe.")
                                 : QStringLiteral("A data digitada não existe.")))
                            << messages.front().text.toStdString();
                        // Nothing typed stays (a grid's cell is read back from the file).
                        if (kind != Kind::Grid) {
                            EXPECT_EQ(edit->dateTime(), shown) << edit->text().toStdString();
                        }
                    } else {
                        EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
                        if (ending == Ending::OkAccelerator) {
                            EXPECT_FALSE(dialog.isVisible());
                        }
                        if (kind == Kind::Dialog) {
                            if (time) {
                                EXPECT_EQ(edit->time(), c.expected.time());
                            } else {
                                EXPECT_EQ(edit->date(), c.expected.date());
                            }
                        }
                    }
                    if (kind != Kind::Dialog) {
                        if (t->isEditing()) t->post();
                        const QString stored =
                            db.connection()
                                .scalar(QStringLiteral("SELECT %1 FROM EVENTO WHERE EVT_ID = 1")
                                            .arg(QLatin1String(c.column)))
                                .toString();
                        const QString expected =
                            time ? (refused ? oldTime : c.expected.time())
                                       .toString(QStringLiteral("HH:mm:ss"))
                                 : (refused ? oldDate : c.expected.date()).toString(Qt::ISODate);
                        EXPECT_EQ(stored, expected);
                    }
                    if (dialog.isVisible()) dialog.reject();
                    QCoreApplication::processEvents();
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                }
}

// A whole text put in by the line edit's own paste (its context menu): one that makes a date or
// time is taken; one that does not exist is not taken, never fixed up to a nearby value.
TEST_F(TypedDates, AWholeTextPastedByTheMenuIsNeverFixedUp) {
    const QDate oldDate(2026, 12, 20);
    const struct {
        const char* text;
        QDate expected;
    } dates[] = {{"31/04/2027", oldDate}, {"29/02/2027", oldDate}, {"25/01/2027", {2027, 1, 25}}};
    for (const auto& c : dates) {
        SCOPED_TRACE(c.text);
        DateEdit date(oldDate);
        date.show();
        date.setFocus();
        auto* line = date.findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr);
        line->selectAll();
        QApplication::clipboard()->setText(QString::fromLatin1(c.text));
        line->paste();
        QTest::keyClick(&date, Qt::Key_Tab);
        EXPECT_EQ(date.date(), c.expected) << date.text().toStdString();
    }
    TimeEdit time;
    time.setDisplayFormat(QStringLiteral("HH:mm:ss"));
    time.setTime(QTime(1, 45, 6));
    time.show();
    time.setFocus();
    auto* line = time.findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    line->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("12:60:00"));
    line->paste();
    QTest::keyClick(&time, Qt::Key_Tab);
    EXPECT_EQ(time.time(), QTime(1, 45, 6)) << time.text().toStdString();
}

// Every date format a clerk may choose reads what is typed in its own order, from its start over
// the whole value: month first or year first as written, never day first; a day or month shown
// with one digit is edited with two, in the same order.
TEST_F(TypedDates, EveryOfferedFormatReadsInItsOwnOrder) {
    const struct {
        const char* format;
        const char* text;
        QDate expected;
    } cases[] = {
        {"M/dd/yyyy", "12/20/2026", {2026, 12, 20}}, {"M/dd/yyyy", "01/06/2027", {2027, 1, 6}},
        {"M/dd/yyyy", "1/06/2027", {2027, 1, 6}},    {"M/d/yyyy", "12/5/2026", {2026, 12, 5}},
        {"yyyy-MM-dd", "2027-01-25", {2027, 1, 25}}, {"yyyy/M/d", "2026/12/20", {2026, 12, 20}},
        {"dd.MM.yyyy", "25.01.2027", {2027, 1, 25}}, {"M-dd-yy", "12-20-26", {2026, 12, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.text);
        qv::fmt::current().windowDateFormat = QString::fromLatin1(c.format);
        DateEdit date;  // in the chosen format
        const std::vector<qv::dlg::Shown> told =
            type(&date, {From::All, c.text, End::Tab, c.expected, nullptr});
        EXPECT_EQ(date.date(), c.expected) << date.text().toStdString();
        EXPECT_TRUE(told.empty()) << told.front().text.toStdString();
    }
}
