// Amounts as a clerk types them, whatever the system's locale: a point typed where no comma is
// and the keypad's decimal key are the decimal separator, cents are never dropped, and an amount
// the editor cannot take (a negative one pasted) is refused, told, the old value kept. The
// same readings in the plain amount editor, a grid's money cell and a record's money field,
// the cell's and the field's read back from the file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLocale>
#include <QPointer>
#include <QTest>
#include <clocale>

#include "platform/db/Database.h"
#include "platform/db/SqlDatasets.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/models/DbGrid.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/MoneySpinBox.h"
#include "support/TestEnv.h"

using namespace qv::db;
using namespace qv::widgets;

namespace {

// Key handed to the database together with `true` before `open(true)` creates each test's
// temporary file.
const QByteArray kKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// "," in a text: the keypad's decimal key, with the text the layout gives it.
void typeAmount(QWidget* w, const QString& text, const QString& keypadText) {
    // Each character becomes one key click, except `'|'`. A `'|'` becomes a keypad decimal-key
    // press whose text is `keypadText`, so `"250|75"` reaches the editor as 2, 5, 0, keypad key,
    // 7, 5.
    for (const QChar c : text) {
        if (c == QLatin1Char('|')) {
            // Only a press is sent, with `Qt::Key_Period` plus `KeypadModifier`, so the key is the
            // same whichever text ('.' or ',') the layout attaches to it.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Period, Qt::KeypadModifier, keypadText);
            QApplication::sendEvent(w, &press);
            continue;
        }
        // The case texts are ASCII, so `toLatin1` keeps every character.
        QTest::keyClick(w, c.toLatin1());
    }
}

class TypedAmounts : public ::testing::Test {
protected:
    // Every test starts from a new file holding one `CONTA` row with both amounts at 10. The label
    // "Pago" set here is the prefix the refusal text must start with in the second test.
    void SetUp() override {
        db.setFileName(qvtest::tempPath(QStringLiteral("a.db")));
        db.setKey(kKey, true);
        db.open(true);
        db.connection().execScript(QStringLiteral(
            "CREATE TABLE CONTA (CTA_ID INTEGER PRIMARY KEY, CTA_VALOR REAL, CTA_PAGO REAL);"
            "INSERT INTO CONTA VALUES (1, 10, 10);"));
        t = std::make_unique<Table>(db, QStringLiteral("TBConta"), QStringLiteral("CONTA"));
        t->defineField(QStringLiteral("CTA_VALOR")).setCurrency(true);
        t->defineField(QStringLiteral("CTA_PAGO"))
            .setDisplayLabel(QStringLiteral("Pago"))
            .setCurrency(true)
            .setRange(0, kMoneyLimit);
        t->open();
        src = std::make_unique<DataSource>(t.get());
        qvtest::dialogs().allowUnanswered(true);
    }
    // The first test changes both the Qt default locale and the C library locale on every pass, so
    // both are put back to C here for the tests that follow.
    void TearDown() override {
        QLocale::setDefault(QLocale::c());
        std::setlocale(LC_ALL, "C");
    }

    // Reads through the connection rather than the `Table`, so the check sees what was written to
    // the file. With no `WHERE` it relies on the table holding its single row.
    double stored(const char* column) {
        return db.connection()
            .scalar(QStringLiteral("SELECT %1 FROM CONTA").arg(QLatin1String(column)))
            .toDouble();
    }

    Database db;
    std::unique_ptr<Table> t;
    std::unique_ptr<DataSource> src;
};

}  // namespace

TEST_F(TypedAmounts, APointTypedWhereNoCommaIsAndTheKeypadsKeyAreTheDecimalSeparator) {
    enum class Editor { Plain, GridCell, RecordField };
    // Worked readings: in `"1.234,56"` the point comes before a comma and is read as grouping,
    // giving 1234.56. `"1.234.567"` has no comma, and its two points give 1234567.
    const struct {
        const char* typed;  // "|": the keypad's decimal key
        double expected;
    } cases[] = {
        {"250.75", 250.75},  {"250,75", 250.75}, {"1.234,56", 1234.56},
        {"1234.5", 1234.50}, {"250|75", 250.75}, {"1.234.567", 1234567.0},
    };
    // The loops run 3 locales × 2 keypad texts × 3 editors × 6 cases, which is 108 passes, each
    // expected to give the same amount.
    for (const char* locale : {"C", "en_US", "pt_BR"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        // The return value of `setlocale` is ignored. Where the locale is not installed, only the
        // Qt default locale changes.
        std::setlocale(LC_ALL, (std::string(locale) + ".UTF-8").c_str());  // where installed
        for (const QString& keypad : {QStringLiteral("."), QStringLiteral(",")})
            for (const Editor editor : {Editor::Plain, Editor::GridCell, Editor::RecordField})
                for (const auto& c : cases) {
                    SCOPED_TRACE(testing::Message()
                                 << locale << " " << c.typed << " editor " << int(editor)
                                 << " keypad " << keypad.toStdString());
                    // Each pass starts from a stored 10 and a refreshed table, so one case's
                    // result cannot carry into the next.
                    db.connection().exec(QStringLiteral("UPDATE CONTA SET CTA_VALOR = 10"));
                    t->refresh();
                    // No pass may show a message; the check after the branches compares against
                    // this count.
                    const std::size_t told = qvtest::dialogs().shown().size();
                    if (editor == Editor::Plain) {
                        MoneySpinBox spin;
                        spin.setValue(10);
                        spin.show();
                        spin.setFocus();
                        spin.selectAll();
                        typeAmount(&spin, QString::fromLatin1(c.typed), keypad);
                        // Tab moves focus out, which is what makes the editor take the typed text
                        // before `amount()` is read.
                        QTest::keyClick(&spin, Qt::Key_Tab);
                        EXPECT_DOUBLE_EQ(spin.amount(), c.expected) << spin.text().toStdString();
                    } else if (editor == Editor::GridCell) {
                        qv::models::DbGrid grid;
                        grid.setDataSource(src.get());
                        grid.show();
                        const QModelIndex cell = grid.datasetModel()->index(
                            0, grid.datasetModel()->columnOf(QStringLiteral("CTA_VALOR")));
                        grid.setCurrentIndex(cell);
                        grid.edit(cell);
                        // The editor is owned by the grid and may be deleted once the cell closes,
                        // so a `QPointer` holds it.
                        QPointer<MoneySpinBox> spin = grid.findChild<MoneySpinBox*>();
                        ASSERT_NE(spin, nullptr);
                        spin->setFocus();
                        spin->selectAll();
                        typeAmount(spin, QString::fromLatin1(c.typed), keypad);
                        QTest::keyClick(spin, Qt::Key_Return);
                        // Lets the grid commit the cell after Return before the table is checked
                        // for a pending edit.
                        QCoreApplication::processEvents();
                        // Posts a record still left in edit state, so the typed amount is in the
                        // file before `stored()` reads it.
                        if (t->isEditing()) t->post();
                        EXPECT_DOUBLE_EQ(stored("CTA_VALOR"), c.expected);
                    } else {
                        DbMoneyEdit edit;
                        edit.setDataSource(src.get());
                        edit.setDataField(QStringLiteral("CTA_VALOR"));
                        edit.show();
                        edit.setFocus();
                        edit.selectAll();
                        typeAmount(&edit, QString::fromLatin1(c.typed), keypad);
                        QTest::keyClick(&edit, Qt::Key_Tab);
                        if (t->isEditing()) t->post();
                        EXPECT_DOUBLE_EQ(stored("CTA_VALOR"), c.expected)
                            << edit.text().toStdString();
                    }
                    EXPECT_EQ(qvtest::dialogs().shown().size(), told);
                }
    }
}

// A negative amount pasted where none is taken (an amount paid), or a text that is no amount:
// refused and told naming the field, the amount as it was; stored as it was, never 0.
TEST_F(TypedAmounts, AnAmountTheEditorCannotTakeIsRefusedAndTold) {
    // Each of the three pasted texts must give exactly one refusal and leave the amount at 10.
    for (const char* pasted : {"-25,00", "abc", "12,345"}) {
        SCOPED_TRACE(pasted);
        db.connection().exec(QStringLiteral("UPDATE CONTA SET CTA_PAGO = 10"));
        t->refresh();
        qv::models::DbGrid grid;
        grid.setDataSource(src.get());
        grid.show();
        const QModelIndex cell = grid.datasetModel()->index(
            0, grid.datasetModel()->columnOf(QStringLiteral("CTA_PAGO")));
        grid.setCurrentIndex(cell);
        grid.edit(cell);
        QPointer<MoneySpinBox> spin = grid.findChild<MoneySpinBox*>();
        ASSERT_NE(spin, nullptr);
        spin->setFocus();
        spin->selectAll();
        const std::size_t told = qvtest::dialogs().shown().size();
        // The text reaches the editor through the clipboard and Ctrl+V, not key by key.
        QApplication::clipboard()->setText(QString::fromLatin1(pasted));
        QTest::keyClick(spin, Qt::Key_V, Qt::ControlModifier);
        // `ASSERT` stops the pass here, so `back()` below always refers to this paste's message.
        ASSERT_EQ(qvtest::dialogs().shown().size(), told + 1);
        EXPECT_EQ(qvtest::dialogs().shown().back().objectName, QStringLiteral("AmountRefused"));
        EXPECT_TRUE(qvtest::dialogs().shown().back().text.startsWith(QStringLiteral("Pago: ")))
            << qvtest::dialogs().shown().back().text.toStdString();
        // The editor must already show the old 10 after the refusal, before anything is committed.
        EXPECT_DOUBLE_EQ(spin->amount(), 10.0);
        QTest::keyClick(spin, Qt::Key_Return);
        QCoreApplication::processEvents();
        if (t->isEditing()) t->post();
        // After Return and a post the file still holds 10, so the refused text was not stored as 0
        // or any other value.
        EXPECT_DOUBLE_EQ(stored("CTA_PAGO"), 10.0);
    }
}
