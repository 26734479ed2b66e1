/*
 * Drives the data-aware editor widgets against a database created for each test, with a guests
 * table (HOSPEDE) and an events table (EVENTO). An editor is bound to a DataSource over a Table
 * through setDataSource and setDataField. A user change puts the dataset into Edit, and post
 * writes the record, which the tests then check with plain SQL through stored and guest. Windows
 * and messages go through qvtest::dialogs(), whose onExec and answerMessage script them so that
 * nothing waits for a person. The clock is fixed where today matters, and the translator and
 * calculator hooks are restored by guards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QTextCursor>
#include <QTextLayout>
#include <QToolButton>
#include <functional>

#include "platform/db/Database.h"
#include "platform/db/SqlDatasets.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/format/Format.h"
#include "platform/models/DatasetModel.h"
#include "platform/system/Clock.h"
#include "platform/widgets/DbCheckBox.h"
#include "platform/widgets/DbComboBox.h"
#include "platform/widgets/DbDateTimeEdit.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/DbImage.h"
#include "platform/widgets/DbMemo.h"
#include "platform/widgets/EditorFactory.h"
#include "platform/widgets/WidgetTexts.h"
#include "support/TestEnv.h"

using namespace qv::db;
using namespace qv::widgets;

namespace {

// The key passed to setKey when each test database is created.
const QByteArray kKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Makes real PNG bytes of the given size, so the image editor gets a picture it can decode and the
// scaling can be checked by size.
QByteArray png(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// The guests' record window: one editor per field made by createEditor; OK posts (the window
// stays open when the post fails), Cancel cancels.
class GuestDialog : public QDialog {
public:
    // One row per field in the dataset's field order. Each editor comes from createEditor with
    // this window as parent, so all of them are destroyed with it.
    GuestDialog(Dataset& ds, DataSource& src) {
        setObjectName(QStringLiteral("EditRegHosp"));
        auto* form = new QFormLayout(this);
        for (Field* f : ds.fields()) form->addRow(f->displayLabel(), createEditor(*f, &src, this));
        buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        form->addRow(buttons);
        // Post errors are handled here so the window stays open. Abort is silent, a conversion
        // error was already shown by the editor, and any other error becomes a PostError message.
        // accept runs only after post succeeds.
        connect(buttons, &QDialogButtonBox::accepted, this, [this, &ds] {
            try {
                ds.post();
                accept();
            } catch (const Abort&) {
            } catch (const DbError& e) {
                if (e.kind() != ErrorKind::Conversion) {  // the editor has shown those
                    qv::dlg::MessageRequest req;
                    req.objectName = QStringLiteral("PostError");
                    req.text = e.message();
                    req.buttons = {{qv::dlg::Ok, QStringLiteral("OK")}};
                    qv::dlg::host().message(req);
                }
            }
        });
        connect(buttons, &QDialogButtonBox::rejected, this, [this, &ds] {
            ds.cancel();
            reject();
        });
    }
    template <typename W>
    W* editor(const char* name) {
        // Editors are found by object name, which createEditor sets to the field name, as
        // CreateEditorPicksTheEditorOfTheField checks.
        W* w = findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void ok() { buttons->button(QDialogButtonBox::Ok)->click(); }

    QDialogButtonBox* buttons;
};

class EditorTest : public ::testing::Test {
protected:
    // A new database file for each test. HOSPEDE has text, date, logical, float, memo and graphic
    // columns, and EVENTO has date, time, datetime, currency, integer, float and blob ones, so
    // every kind of editor has a column to bind to.
    void SetUp() override {
        db.setFileName(qvtest::tempPath(QStringLiteral("t.db")));
        db.setKey(kKey, true);
        db.open(true);
        db.connection().execScript(
            QStringLiteral("CREATE TABLE HOSPEDE (HOS_CODHOSPEDE VARCHAR(6) PRIMARY KEY, "
                           "HOS_HOSPEDE VARCHAR(50) NOT NULL,"
                           " HOS_DATANASCIMENTO DATE, HOS_VIP LOGICAL, HOS_DIARIA FLOAT, HOS_OBS "
                           "TEXT, HOS_FOTO GRAPHIC);"
                           "CREATE TABLE EVENTO (EVT_ID INTEGER PRIMARY KEY, EVT_DATA DATE, "
                           "EVT_HORA TIME, EVT_QUANDO DATETIME,"
                           " EVT_VALOR CURRENCY, EVT_QTD INTEGER, EVT_TAXA FLOAT, EVT_CODHOSPEDE "
                           "VARCHAR(6), EVT_ANEXO BLOB)"));
        // t and src are remade for each test; a test that replaces t must also point src at the
        // new table.
        t = std::make_unique<Table>(db, QStringLiteral("TBHosp"), QStringLiteral("HOSPEDE"));
        src = std::make_unique<DataSource>(t.get());
    }

    void addGuest(const QString& code, const QString& name, const QVariant& rate = {},
                  const QVariant& obs = {}) {
        // Inserts through SQL rather than the Table, so rows exist before t is opened; rate and
        // obs default to NULL.
        db.connection().exec(
            QStringLiteral("INSERT INTO HOSPEDE (HOS_CODHOSPEDE, HOS_HOSPEDE, HOS_DIARIA, HOS_OBS)"
                           " VALUES (?, ?, ?, ?)"),
            {code, name, rate, obs});
    }
    void addGuests() {
        addGuest(QStringLiteral("000001"), QStringLiteral("Ana"), 100.0);
        addGuest(QStringLiteral("000002"), QStringLiteral("Bia"), 200.0);
        addGuest(QStringLiteral("000003"), QStringLiteral("Caio"), 300.0);
    }

    QVariant stored(const QString& sql) { return db.connection().scalar(sql); }
    QVariant guest(const QString& code, const QString& column) {
        return db.connection().scalar(
            QStringLiteral("SELECT %1 FROM HOSPEDE WHERE HOS_CODHOSPEDE = ?").arg(column), {code});
    }

    template <typename W>
    std::unique_ptr<W> bound(const QString& field, DataSource* source = nullptr) {
        // The editor has no parent; the returned unique_ptr owns it, and it is bound to src unless
        // another source is given.
        auto w = std::make_unique<W>();
        w->setDataSource(source ? source : src.get());
        w->setDataField(field);
        return w;
    }

    Database db;
    std::unique_ptr<Table> t;
    std::unique_ptr<DataSource> src;
};

}  // namespace

TEST_F(EditorTest, RecordDialogPostsWhatTheUserTyped) {
    t->open();
    qv::models::DatasetModel model(src.get());
    ASSERT_EQ(model.rowCount(), 0);
    const QByteArray photo = png(40, 20);

    // append puts t into insert mode before the window opens, and OK's post writes the new row.
    t->append();
    GuestDialog dlg(*t, *src);
    // The handler runs when the host executes the window named EditRegHosp, and what it returns is
    // compared below as the result of exec.
    qvtest::dialogs().onExec(QStringLiteral("EditRegHosp"), [&](QDialog& d) {
        auto& r = static_cast<GuestDialog&>(d);
        // keyClicks types key by key through the editor's own input handling, while setText sets
        // the text directly; both must reach the record.
        QTest::keyClicks(r.editor<QLineEdit>("HOS_CODHOSPEDE"), QStringLiteral("000042"));
        r.editor<QLineEdit>("HOS_HOSPEDE")->setText(QStringLiteral("D'Ávila"));
        r.editor<QDateTimeEdit>("HOS_DATANASCIMENTO")->setDate(QDate(1985, 3, 12));
        r.editor<QCheckBox>("HOS_VIP")->click();
        // A comma as the decimal separator: "250,5" is expected to be stored as 250.5.
        QTest::keyClicks(r.editor<QLineEdit>("HOS_DIARIA"), QStringLiteral("250,5"));
        r.editor<QPlainTextEdit>("HOS_OBS")->setPlainText(
            QStringLiteral("Prefere andar alto\nSem glúten"));
        EXPECT_TRUE(r.editor<DbImage>("HOS_FOTO")->setPictureBytes(photo));
        r.ok();
        return d.result();
    });
    EXPECT_EQ(qv::dlg::host().exec(dlg), QDialog::Accepted);
    EXPECT_EQ(t->state(), DataSetState::Browse);
    EXPECT_TRUE(qvtest::dialogs().messagesShown().isEmpty());

    Query q(db, QStringLiteral("Check"));
    q.setSql(QStringLiteral("SELECT * FROM HOSPEDE"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field(QStringLiteral("HOS_CODHOSPEDE")).asString(), QStringLiteral("000042"));
    EXPECT_EQ(q.field(QStringLiteral("HOS_HOSPEDE")).asString(), QStringLiteral("D'Ávila"));
    EXPECT_EQ(q.field(QStringLiteral("HOS_DATANASCIMENTO")).asDate(), QDate(1985, 3, 12));
    // The date is stored in the table as ISO text.
    EXPECT_EQ(q.field(QStringLiteral("HOS_DATANASCIMENTO")).storageValue().toString(),
              QStringLiteral("1985-03-12"));
    EXPECT_TRUE(q.field(QStringLiteral("HOS_VIP")).asBoolean());
    EXPECT_DOUBLE_EQ(q.field(QStringLiteral("HOS_DIARIA")).asFloat(), 250.5);
    EXPECT_EQ(q.field(QStringLiteral("HOS_OBS")).asString(),
              QStringLiteral("Prefere andar alto\nSem glúten"));
    EXPECT_EQ(q.field(QStringLiteral("HOS_FOTO")).asBytes(), photo);

    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, model.columnOf(QStringLiteral("HOS_HOSPEDE"))).data().toString(),
              QStringLiteral("D'Ávila"));
    // The model shows the date as day/month/year.
    EXPECT_EQ(
        model.index(0, model.columnOf(QStringLiteral("HOS_DATANASCIMENTO"))).data().toString(),
        QStringLiteral("12/03/1985"));
}

TEST_F(EditorTest, LettersInTheMoneyEditStopThePostWithAMessage) {
    addGuest(QStringLiteral("000001"), QStringLiteral("Ana"), 100.0);
    t->open();
    // Marking the float field as currency makes createEditor choose a DbMoneyEdit, which the next
    // check confirms.
    t->field(QStringLiteral("HOS_DIARIA")).setCurrency(true);
    t->edit();
    GuestDialog dlg(*t, *src);
    ASSERT_NE(dlg.findChild<DbMoneyEdit*>(QStringLiteral("HOS_DIARIA")), nullptr);
    // Queues the answer for the FieldValueError message the bad amount is expected to raise.
    qvtest::dialogs().answerMessage(QStringLiteral("FieldValueError"), qv::dlg::Ok);
    qvtest::dialogs().onExec(QStringLiteral("EditRegHosp"), [&](QDialog& d) {
        auto& r = static_cast<GuestDialog&>(d);
        auto* money = r.editor<QLineEdit>("HOS_DIARIA");
        EXPECT_EQ(money->text(), QStringLiteral("R$ 100,00"));
        r.editor<QLineEdit>("HOS_HOSPEDE")->setText(QStringLiteral("Ana Clara"));
        money->clear();
        // Letters in the amount make the post fail with a conversion error once the field is
        // cleared.
        QTest::keyClicks(money, QStringLiteral("12abc"));
        r.ok();
        // Exactly one message: the window's OK handler shows nothing for conversion errors because
        // the editor has already shown one.
        const QStringList shown = qvtest::dialogs().messagesShown();
        EXPECT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown.value(0).contains(QStringLiteral("12abc")))
            << shown.value(0).toStdString();
        EXPECT_NE(d.result(), QDialog::Accepted);
        // The dataset is still in Edit and the database still holds the old name and rate, so
        // nothing of the failed post was written.
        EXPECT_EQ(t->state(), DataSetState::Edit);
        EXPECT_EQ(money->text(), QStringLiteral("12abc"))
            << "the user's text stays to be corrected";
        EXPECT_EQ(guest(QStringLiteral("000001"), QStringLiteral("HOS_HOSPEDE")).toString(),
                  QStringLiteral("Ana"));
        EXPECT_DOUBLE_EQ(guest(QStringLiteral("000001"), QStringLiteral("HOS_DIARIA")).toDouble(),
                         100.0);

        // A dot for thousands and a comma for decimals: "1.234,5" becomes 1234.5.
        money->setText(QStringLiteral("1.234,5"));
        r.ok();
        return d.result();
    });
    EXPECT_EQ(qv::dlg::host().exec(dlg), QDialog::Accepted);
    EXPECT_EQ(guest(QStringLiteral("000001"), QStringLiteral("HOS_HOSPEDE")).toString(),
              QStringLiteral("Ana Clara"));
    EXPECT_DOUBLE_EQ(guest(QStringLiteral("000001"), QStringLiteral("HOS_DIARIA")).toDouble(),
                     1234.5);
    // Still one message: the successful second OK showed nothing new.
    EXPECT_EQ(qvtest::dialogs().messagesShown().size(), 1);
}

TEST_F(EditorTest, EditorFollowsItsDataSourceOnlyWhileEnabled) {
    addGuests();
    t->open();
    // A second source over the same table. Disabling it cuts its editor off, while the editor on
    // the enabled source keeps following.
    DataSource other(t.get());
    auto name = bound<DbEdit>(QStringLiteral("HOS_HOSPEDE"));
    auto quiet = bound<DbEdit>(QStringLiteral("HOS_HOSPEDE"), &other);
    EXPECT_EQ(name->text(), QStringLiteral("Ana"));
    other.setEnabled(false);
    t->next();
    EXPECT_EQ(name->text(), QStringLiteral("Bia"));
    EXPECT_EQ(quiet->text(), QStringLiteral("Ana"))
        << "a disabled data source tells its editors nothing";
    t->edit();
    t->field(QStringLiteral("HOS_HOSPEDE")).setAsString(QStringLiteral("Beatriz"));
    EXPECT_EQ(name->text(), QStringLiteral("Beatriz"));
    EXPECT_EQ(quiet->text(), QStringLiteral("Ana"));
    t->post();
    t->next();
    EXPECT_EQ(quiet->text(), QStringLiteral("Ana"));
    other.setEnabled(true);
    // Re-enabling refreshes the editor at once to the current record, which two next() calls have
    // moved from Ana to Caio.
    EXPECT_EQ(quiet->text(), QStringLiteral("Caio"));
}

TEST_F(EditorTest, EditorsSurviveCloseAndOpenOfADatasetWithoutDeclaredFields) {
    addGuests();
    t->open();
    auto name = bound<DbEdit>(QStringLiteral("HOS_HOSPEDE"));
    auto rate = bound<DbFloatEdit>(QStringLiteral("HOS_DIARIA"));
    t->close();
    // While the table is closed the editor is empty and read-only, since there is no field to
    // show.
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_TRUE(name->isReadOnly());
    t->open();  // every Field object is new
    // Editors find their field again by name, so they pick up the new Field objects after
    // reopening.
    EXPECT_EQ(name->text(), QStringLiteral("Ana"));
    EXPECT_EQ(rate->text(), QStringLiteral("100"));
    EXPECT_FALSE(name->isReadOnly());
    name->selectAll();
    // Typing alone moves the dataset into Edit, with no call to edit().
    QTest::keyClicks(name.get(), QStringLiteral("Ana Maria"));
    EXPECT_EQ(t->state(), DataSetState::Edit);
    // fieldModified is true while the editor holds text not yet written, and the post clears it.
    EXPECT_TRUE(name->fieldModified());
    t->post();
    EXPECT_EQ(guest(QStringLiteral("000001"), QStringLiteral("HOS_HOSPEDE")).toString(),
              QStringLiteral("Ana Maria"));
    EXPECT_FALSE(name->fieldModified());
}

TEST_F(EditorTest, OnlyAChangedEditorWritesAndCancelBringsTheFieldBack) {
    addGuest(QStringLiteral("000001"), QStringLiteral("Ana"), 100.06);
    // A display format with one decimal: 100.06 shows as "100,1" while unfocused. The stored value
    // keeps both decimals, because this editor is never changed.
    t->defineField(QStringLiteral("HOS_DIARIA")).setDisplayFormat(QStringLiteral("0.0"));
    t->open();
    auto name = bound<DbEdit>(QStringLiteral("HOS_HOSPEDE"));
    auto obs = bound<DbMemo>(QStringLiteral("HOS_OBS"));
    auto rate = bound<DbFloatEdit>(QStringLiteral("HOS_DIARIA"));
    EXPECT_EQ(rate->text(), QStringLiteral("100,1")) << "not focused: the display text";
    t->edit();
    t->field(QStringLiteral("HOS_HOSPEDE"))
        .setAsString(QStringLiteral("Ana Paula"));  // set by code
    EXPECT_EQ(name->text(), QStringLiteral("Ana Paula"));
    // setPlainText counts as a user change and is written by the post.
    obs->setPlainText(QStringLiteral("Alérgica a amendoim"));
    t->post();
    EXPECT_EQ(guest(QStringLiteral("000001"), QStringLiteral("HOS_HOSPEDE")).toString(),
              QStringLiteral("Ana Paula"));
    EXPECT_EQ(guest(QStringLiteral("000001"), QStringLiteral("HOS_OBS")).toString(),
              QStringLiteral("Alérgica a amendoim"));
    EXPECT_DOUBLE_EQ(guest(QStringLiteral("000001"), QStringLiteral("HOS_DIARIA")).toDouble(),
                     100.06)
        << "an editor the user did not change writes nothing";

    // setText on the line edit also starts Edit.
    name->setText(QStringLiteral("Rascunho"));
    EXPECT_EQ(t->state(), DataSetState::Edit);
    // cancel brings the field's value back into the editor and clears fieldModified.
    t->cancel();
    EXPECT_EQ(name->text(), QStringLiteral("Ana Paula"));
    EXPECT_FALSE(name->fieldModified());
    t->edit();
    // Only the memo's field is changed by code here; the name editor, unmodified after the cancel,
    // must not write its discarded draft.
    t->field(QStringLiteral("HOS_OBS")).setAsString(QStringLiteral("Vegana"));
    t->post();
    EXPECT_EQ(guest(QStringLiteral("000001"), QStringLiteral("HOS_HOSPEDE")).toString(),
              QStringLiteral("Ana Paula"));
    EXPECT_EQ(guest(QStringLiteral("000001"), QStringLiteral("HOS_OBS")).toString(),
              QStringLiteral("Vegana"));
}

TEST_F(EditorTest, EditorsAreReadOnlyWhenTheValueCannotBeWritten) {
    addGuests();
    struct Case {
        const char* what;
        std::function<void(Table&)> setUp;
        bool readOnly;
    };
    // The same checks with nothing read-only, with the whole dataset read-only, and with only the
    // name field read-only.
    const Case cases[] = {
        {"writable", [](Table&) {}, false},
        {"dataset read-only", [](Table& tb) { tb.setReadOnly(true); }, true},
        {"field read-only",
         [](Table& tb) { tb.defineField(QStringLiteral("HOS_HOSPEDE")).setReadOnly(true); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new table for each case, so one case's read-only setting does not carry into the next;
        // src is pointed at it.
        t = std::make_unique<Table>(db, QStringLiteral("TBHosp"), QStringLiteral("HOSPEDE"));
        src->setDataSet(t.get());
        c.setUp(*t);
        t->open();
        auto name = bound<DbEdit>(QStringLiteral("HOS_HOSPEDE"));
        auto vip = bound<DbCheckBox>(QStringLiteral("HOS_VIP"));
        auto combo = bound<DbComboBox>(QStringLiteral("HOS_HOSPEDE"));
        EXPECT_EQ(name->isReadOnly(), c.readOnly);
        EXPECT_EQ(combo->isReadOnly(), c.readOnly);
        // In the field read-only case only HOS_HOSPEDE is locked, so the VIP click would still
        // edit and is not checked there.
        if (c.what != std::string("field read-only")) {
            // A click on a read-only check box must change neither the box nor the dataset state.
            vip->click();
            EXPECT_EQ(vip->isChecked(), !c.readOnly);
            EXPECT_EQ(t->state(), c.readOnly ? DataSetState::Browse : DataSetState::Edit);
        }
        // Leaves the table in Browse before the next case replaces it.
        t->cancel();
    }

    // A query joining two tables cannot be written.
    Query q(db, QStringLiteral("Join"));
    // A join over two tables gives rows that cannot be written back, so its editors are read-only.
    q.setSql(
        QStringLiteral("SELECT H.HOS_HOSPEDE, E.EVT_ID FROM HOSPEDE H LEFT JOIN EVENTO E ON "
                       "E.EVT_CODHOSPEDE = H.HOS_CODHOSPEDE"));
    q.open();
    DataSource qs(&q);
    EXPECT_TRUE(bound<DbEdit>(QStringLiteral("HOS_HOSPEDE"), &qs)->isReadOnly());
}

TEST_F(EditorTest, ChangeRefusedByTheDatasetIsUndone) {
    addGuests();
    t->open();
    struct Case {
        const char* what;
        std::function<void()> setUp;
        int messages;
    };
    // Three ways the dataset refuses the edit a keystroke would start. Auto-edit off and an
    // aborted beforeEdit are silent, and a DbError from beforeEdit is shown as one message.
    const Case cases[] = {
        {"auto-edit off", [&] { src->setAutoEdit(false); }, 0},
        {"refused with an error",
         [&] {
             // beforeEdit runs before the dataset enters Edit; throwing from it refuses the edit.
             t->beforeEdit = [](Dataset&) {
                 throw DbError(ErrorKind::Other, QStringLiteral("Guest locked"));
             };
         },
         1},
        {"aborted", [&] { t->beforeEdit = [](Dataset&) { qv::db::abort(); }; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset for each case, because the previous case's setUp and the date check below changed
        // these.
        src->setAutoEdit(true);
        t->beforeEdit = nullptr;
        c.setUp();
        qvtest::dialogs().clearShown();
        if (c.messages)
            qvtest::dialogs().answerMessage(QStringLiteral("FieldValueError"), qv::dlg::Ok);
        auto name = bound<DbEdit>(QStringLiteral("HOS_HOSPEDE"));
        auto date = bound<DbDateEdit>(QStringLiteral("HOS_DATANASCIMENTO"));
        // The typed "x" must be undone: the editor shows the field again, and the dataset stays in
        // Browse.
        QTest::keyClicks(name.get(), QStringLiteral("x"));
        EXPECT_EQ(name->text(), QStringLiteral("Ana"));
        EXPECT_FALSE(name->fieldModified());
        EXPECT_EQ(t->state(), DataSetState::Browse);
        EXPECT_EQ(qvtest::dialogs().messagesShown().size(), c.messages);
        if (c.messages) {
            EXPECT_TRUE(qvtest::dialogs().messagesShown().value(0).contains(
                QStringLiteral("Guest locked")));
        }
        t->beforeEdit = nullptr;
        // With auto-edit off, setting a date cannot start an edit, so the editor falls back to the
        // field's null.
        src->setAutoEdit(false);
        date->setDate(QDate(2001, 1, 1));
        EXPECT_TRUE(date->isNull());
    }
}

TEST_F(EditorTest, TextFieldsKeepToTheirWidthAndEditMask) {
    addGuest(QStringLiteral("654321"), QStringLiteral("Ana"));
    // With this mask the stored 654321 is shown as 654-321, and typed digits are stored without
    // the dash.
    t->defineField(QStringLiteral("HOS_CODHOSPEDE")).setEditMask(QStringLiteral("000-000;0;_"));
    t->open();
    auto code = bound<DbEdit>(QStringLiteral("HOS_CODHOSPEDE"));
    auto name = bound<DbEdit>(QStringLiteral("HOS_HOSPEDE"));
    // maxLength follows the VARCHAR(50) width of the column.
    EXPECT_EQ(name->maxLength(), 50);
    EXPECT_EQ(code->displayText(), QStringLiteral("654-321"));

    name->selectAll();
    // Sixty characters are typed; only fifty are kept.
    QTest::keyClicks(name.get(), QString(60, QLatin1Char('x')));
    EXPECT_EQ(name->text().size(), 50);
    code->selectAll();
    // Delete on the whole selection empties the mask, and home puts the cursor at the start before
    // typing.
    QTest::keyClick(code.get(), Qt::Key_Delete);
    code->home(false);
    QTest::keyClicks(code.get(), QStringLiteral("12a3456"));  // letters refused by the mask
    EXPECT_EQ(code->displayText(), QStringLiteral("123-456"));
    t->post();
    EXPECT_EQ(stored(QStringLiteral("SELECT HOS_CODHOSPEDE FROM HOSPEDE")).toString(),
              QStringLiteral("123456"));
    EXPECT_EQ(stored(QStringLiteral("SELECT length(HOS_HOSPEDE) FROM HOSPEDE")).toInt(), 50);

    // A mask keeping its literals stores them.
    EXPECT_EQ(DbEdit::qtInputMask(QStringLiteral("!99/99/9999;1;_")),
              QStringLiteral("00\\/00\\/0000;_"));
    EXPECT_EQ(DbEdit::qtInputMask(QStringLiteral(">LL\\-0;0; ")), QStringLiteral(">AA\\-9; "));
}

// Whatever the text editor over a column of 50 (a line, an editable choice, a memo), typing and
// pasting stop at the width in whole characters: no half of an emoji is left behind.
TEST_F(EditorTest, EveryTextEditorKeepsToTheColumnWidthInWholeCharacters) {
    addGuest(QStringLiteral("000001"), QStringLiteral("Ana"));
    t->open();
    // As the cases show, the emoji takes two units of the 50-unit width: 48 x's plus the emoji
    // fill it exactly, and with 49 the emoji is dropped whole.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString x = QStringLiteral("x");
    const struct {
        const char* what;
        QString pasted;
        QString kept;
    } pastes[] = {
        {"sixty letters", x.repeated(60), x.repeated(50)},
        {"an emoji across the width", x.repeated(49) + emoji, x.repeated(49)},
        {"an emoji just fitting", x.repeated(48) + emoji, x.repeated(48) + emoji},
    };
    // Three kinds of editor on the same field; each must enforce the width by itself.
    auto line = bound<DbEdit>(QStringLiteral("HOS_HOSPEDE"));
    auto combo = bound<DbComboBox>(QStringLiteral("HOS_HOSPEDE"));
    combo->setEditable(true);
    auto memo = bound<DbMemo>(QStringLiteral("HOS_HOSPEDE"));
    const struct {
        const char* what;
        std::function<void(const QString&)> paste;
        std::function<QString()> text;
    } editors[] = {
        {"line edit",
         [&](const QString& p) {
             line->selectAll();
             line->insert(p);
         },
         [&] { return line->text(); }},
        {"editable choice",
         [&](const QString& p) {
             combo->lineEdit()->selectAll();
             combo->lineEdit()->insert(p);
         },
         [&] { return combo->currentText(); }},
        {"memo",
         [&](const QString& p) {
             memo->selectAll();
             memo->insertPlainText(p);
         },
         [&] { return memo->toPlainText(); }},
    };
    // The editable combo and the memo also take the column width as their limit.
    EXPECT_EQ(combo->lineEdit()->maxLength(), 50);
    EXPECT_EQ(memo->maxLength(), 50);
    for (const auto& e : editors) {
        for (const auto& p : pastes) {
            SCOPED_TRACE(std::string(e.what) + ", " + p.what);
            // Each paste replaces everything, so the cases do not depend on one another.
            e.paste(p.pasted);
            EXPECT_EQ(e.text(), p.kept);
        }
    }

    // In the middle of a memo, only what still fits of the typed text stays.
    memo->selectAll();
    // 47 characters leave room for three. Of "ABCD" inserted at position 10 only "ABC" fits, and a
    // further "Z" at full width is dropped.
    memo->insertPlainText(x.repeated(47));
    QTextCursor at = memo->textCursor();
    at.setPosition(10);
    memo->setTextCursor(at);
    memo->insertPlainText(QStringLiteral("ABCD"));
    EXPECT_EQ(memo->toPlainText(), x.repeated(10) + QStringLiteral("ABC") + x.repeated(37));
    memo->insertPlainText(QStringLiteral("Z"));
    EXPECT_EQ(memo->toPlainText().size(), 50);
    EXPECT_FALSE(memo->toPlainText().contains(QLatin1Char('Z')));
    // Discards the edit that the pastes started.
    t->cancel();
}

TEST_F(EditorTest, CheckBoxOnATextFieldReadsAndWritesItsTexts) {
    struct Case {
        const char* stored;
        bool checked;
        const char* written;  // after a click
    };
    // Each ';'-separated list names the texts for checked or unchecked, and a click writes the
    // first text of the other list. "sim" matching "Sim" shows the comparison ignores case, and
    // NULL reads as unchecked.
    const Case cases[] = {
        {"S", true, "N"}, {"sim", true, "N"}, {"N", false, "S"}, {nullptr, false, "S"}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "null");
        // Codes 000001 to 000004 in insertion order, so setRecNo(n) lands on case n.
        const QString code = QString::number(++n).rightJustified(6, QLatin1Char('0'));
        addGuest(code, QStringLiteral("G"), {},
                 c.stored ? QVariant(QString::fromLatin1(c.stored)) : QVariant());
    }
    t->open();
    auto box = bound<DbCheckBox>(QStringLiteral("HOS_OBS"));
    box->setValueChecked(QStringLiteral("S;Sim"));
    box->setValueUnchecked(QStringLiteral("N;Não"));
    n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "null");
        t->setRecNo(++n);
        EXPECT_EQ(box->isChecked(), c.checked);
        // The click toggles the box and starts Edit; the post writes the first text of the other
        // list.
        box->click();
        t->post();
        EXPECT_EQ(
            guest(QString::number(n).rightJustified(6, QLatin1Char('0')), QStringLiteral("HOS_OBS"))
                .toString(),
            QString::fromLatin1(c.written));
    }
}

TEST_F(EditorTest, ComboBoxOffersThePickList) {
    addGuest(QStringLiteral("000001"), QStringLiteral("Ana"), {}, QStringLiteral("Andar baixo"));
    addGuest(QStringLiteral("000002"), QStringLiteral("Bia"), {},
             QStringLiteral("Perto do elevador"));
    t->defineField(QStringLiteral("HOS_OBS"))
        .setPickList({QStringLiteral("Andar alto"), QStringLiteral("Andar baixo")});
    t->open();
    // Two combos on one field: the fixed one offers only the pick list, and the editable one takes
    // any text.
    auto fixed = bound<DbComboBox>(QStringLiteral("HOS_OBS"));
    auto free = bound<DbComboBox>(QStringLiteral("HOS_OBS"));
    free->setEditable(true);
    ASSERT_EQ(fixed->count(), 2);
    EXPECT_EQ(fixed->currentText(), QStringLiteral("Andar baixo"));

    fixed->setCurrentIndex(0);
    EXPECT_EQ(free->currentText(), QStringLiteral("Andar baixo"))
        << "the other editor shows the field until the post";
    t->post();
    EXPECT_EQ(guest(QStringLiteral("000001"), QStringLiteral("HOS_OBS")).toString(),
              QStringLiteral("Andar alto"));
    EXPECT_EQ(free->currentText(), QStringLiteral("Andar alto"));

    // A value outside the list: nothing chosen in the fixed list, kept as it is unless changed.
    t->next();
    // A value outside the pick list selects nothing in the fixed combo.
    EXPECT_EQ(fixed->currentIndex(), -1);
    EXPECT_EQ(free->currentText(), QStringLiteral("Perto do elevador"));
    // Editing another field must not rewrite HOS_OBS through a combo that shows no choice.
    t->edit();
    t->field(QStringLiteral("HOS_HOSPEDE")).setAsString(QStringLiteral("Bianca"));
    t->post();
    EXPECT_EQ(guest(QStringLiteral("000002"), QStringLiteral("HOS_OBS")).toString(),
              QStringLiteral("Perto do elevador"));
    // setEditText on the editable combo counts as a change and is written by the next post.
    free->setEditText(QStringLiteral("Longe do elevador"));
    t->post();
    EXPECT_EQ(guest(QStringLiteral("000002"), QStringLiteral("HOS_OBS")).toString(),
              QStringLiteral("Longe do elevador"));
}

TEST_F(EditorTest, DateAndTimeEditorsShowAndWriteNoDate) {
    // Midnight is stored as real text, so the time editor must tell 00:00 apart from null.
    db.connection().exec(
        QStringLiteral("INSERT INTO EVENTO (EVT_ID, EVT_DATA, EVT_HORA, EVT_QUANDO) VALUES (1, "
                       "NULL, '00:00:00', NULL)"));
    Table e(db, QStringLiteral("TBEvt"), QStringLiteral("EVENTO"));
    e.open();
    DataSource es(&e);
    auto date = bound<DbDateEdit>(QStringLiteral("EVT_DATA"), &es);
    auto time = bound<DbTimeEdit>(QStringLiteral("EVT_HORA"), &es);
    auto when = bound<DbDateTimeEdit>(QStringLiteral("EVT_QUANDO"), &es);
    EXPECT_TRUE(date->isNull());
    EXPECT_TRUE(when->isNull());
    EXPECT_TRUE(date->text().trimmed().isEmpty());
    EXPECT_FALSE(time->isNull()) << "midnight is a time, not \"no time\"";
    EXPECT_EQ(time->text(), QStringLiteral("00:00"));
    // Display formats quote their separators as literals.
    EXPECT_EQ(date->displayFormat(), QStringLiteral("dd'/'MM'/'yyyy"));
    EXPECT_EQ(when->displayFormat(), QStringLiteral("dd'/'MM'/'yyyy HH':'mm"));

    date->setDate(QDate(2024, 2, 29));
    time->setTime(QTime(14, 30));
    when->setDateTime(QDateTime(QDate(2024, 3, 1), QTime(8, 15)));
    e.post();
    const QString row =
        QStringLiteral("SELECT EVT_DATA || '|' || EVT_HORA || '|' || EVT_QUANDO FROM EVENTO");
    // Date, time and datetime are stored as ISO text, joined here by '|' for a single comparison.
    EXPECT_EQ(stored(row).toString(), QStringLiteral("2024-02-29|14:30:00|2024-03-01 08:15:00"));
    time->setTime(QTime(0, 0));  // the user goes back to midnight
    EXPECT_FALSE(time->isNull());
    EXPECT_EQ(time->text(), QStringLiteral("00:00"));
    e.post();
    EXPECT_EQ(stored(QStringLiteral("SELECT EVT_HORA FROM EVENTO")).toString(),
              QStringLiteral("00:00:00"));

    // Typing into "no date" starts from today (Up gives today), on a new record.
    qv::sys::Clock::setFixed(QDateTime(QDate(2024, 7, 10), QTime(9, 0)));
    e.append();
    ASSERT_TRUE(date->isNull());
    ASSERT_TRUE(time->isNull());
    QTest::keyClicks(date.get(), QStringLiteral("25122023"));  // the sections advance by themselves
    // Up on a null datetime starts from today at midnight, as the expected 2024-07-10 00:00 shows.
    QTest::keyClick(when.get(), Qt::Key_Up);
    QTest::keyClicks(time.get(), QStringLiteral("0745"));
    EXPECT_EQ(date->date(), QDate(2023, 12, 25)) << date->text().toStdString();
    EXPECT_EQ(when->dateTime(), QDateTime(QDate(2024, 7, 10), QTime(0, 0)));
    EXPECT_EQ(time->text(), QStringLiteral("07:45"));
    e.post();
    EXPECT_EQ(stored(row + QStringLiteral(" WHERE EVT_ID = 2")).toString(),
              QStringLiteral("2023-12-25|07:45:00|2024-07-10 00:00:00"));
    // Back to record 1 to clear each editor a different way: the clear action, deleting the text,
    // and clearValue.
    e.first();

    // The clear action sets null and starts Edit.
    date->clearAction()->trigger();
    EXPECT_TRUE(date->isNull());
    EXPECT_EQ(e.state(), DataSetState::Edit);
    time->selectAll();
    QTest::keyClick(time.get(), Qt::Key_Delete);  // the whole text erased
    EXPECT_TRUE(time->isNull());
    when->clearValue();
    e.post();
    // All three columns were written as NULL, not as empty text.
    EXPECT_EQ(stored(QStringLiteral(
                         "SELECT count(*) FROM EVENTO WHERE EVT_DATA IS NULL AND EVT_HORA IS NULL"
                         " AND EVT_QUANDO IS NULL"))
                  .toInt(),
              1);
    EXPECT_TRUE(date->isNull());
    EXPECT_TRUE(time->isNull());
}

TEST_F(EditorTest, CreateEditorPicksTheEditorOfTheField) {
    addGuests();
    Table e(db, QStringLiteral("TBEvt"), QStringLiteral("EVENTO"));
    // A pick list makes a float field get a DbComboBox, and the lookup field gets a DbLookupCombo.
    e.defineField(QStringLiteral("EVT_TAXA"))
        .setPickList({QStringLiteral("5"), QStringLiteral("10")});
    e.addLookupField(QStringLiteral("NOMEHOSPEDE"), DataType::String, 50,
                     {t.get(), QStringLiteral("EVT_CODHOSPEDE"), QStringLiteral("HOS_CODHOSPEDE"),
                      QStringLiteral("HOS_HOSPEDE")});
    t->open();
    e.open();
    DataSource es(&e);
    const std::pair<Dataset*, std::vector<std::pair<const char*, const char*>>> sets[] = {
        {t.get(),
         {{"HOS_CODHOSPEDE", "qv::widgets::DbEdit"},
          {"HOS_DATANASCIMENTO", "qv::widgets::DbDateEdit"},
          {"HOS_VIP", "qv::widgets::DbCheckBox"},
          {"HOS_DIARIA", "qv::widgets::DbFloatEdit"},
          {"HOS_OBS", "qv::widgets::DbMemo"},
          {"HOS_FOTO", "qv::widgets::DbImage"}}},
        {&e,
         {{"EVT_ID", "qv::widgets::DbIntEdit"},
          {"EVT_HORA", "qv::widgets::DbTimeEdit"},
          {"EVT_QUANDO", "qv::widgets::DbDateTimeEdit"},
          {"EVT_VALOR", "qv::widgets::DbMoneyEdit"},
          {"EVT_QTD", "qv::widgets::DbIntEdit"},
          {"EVT_TAXA", "qv::widgets::DbComboBox"},
          {"EVT_ANEXO", "qv::widgets::DbImage"},
          {"NOMEHOSPEDE", "qv::widgets::DbLookupCombo"}}},
    };
    for (const auto& [ds, expected] : sets) {
        // Each editor must be bound to the source of its own dataset.
        DataSource* source = ds == t.get() ? src.get() : &es;
        for (const auto& [name, cls] : expected) {
            SCOPED_TRACE(name);
            // Made without a parent, so the unique_ptr owns and deletes it.
            std::unique_ptr<QWidget> w(createEditor(ds->field(QString::fromLatin1(name)), source));
            EXPECT_STREQ(w->metaObject()->className(), cls);
            EXPECT_EQ(w->objectName(), QString::fromLatin1(name));
            // dataAware gives the data-aware side of the widget; null would mean createEditor made
            // a plain widget.
            ASSERT_NE(dataAware(w.get()), nullptr);
            EXPECT_EQ(dataAware(w.get())->dataSource(), source);
        }
    }
}

TEST_F(EditorTest, LookupComboWritesTheKeyOfTheRecordChosen) {
    addGuests();
    db.connection().exec(
        QStringLiteral("INSERT INTO EVENTO (EVT_ID, EVT_CODHOSPEDE) VALUES (1, '000002')"));
    Table e(db, QStringLiteral("TBEvt"), QStringLiteral("EVENTO"));
    // The lookup reads the guest table, matching EVENTO's EVT_CODHOSPEDE to HOS_CODHOSPEDE and
    // showing HOS_HOSPEDE.
    e.addLookupField(QStringLiteral("NOMEHOSPEDE"), DataType::String, 50,
                     {t.get(), QStringLiteral("EVT_CODHOSPEDE"), QStringLiteral("HOS_CODHOSPEDE"),
                      QStringLiteral("HOS_HOSPEDE")});
    t->open();
    e.open();
    DataSource es(&e);
    std::unique_ptr<QWidget> w(createEditor(e.field(QStringLiteral("NOMEHOSPEDE")), &es));
    auto* combo = qobject_cast<DbLookupCombo*>(w.get());
    ASSERT_NE(combo, nullptr);
    // The combo edits the key field EVT_CODHOSPEDE, not the lookup field itself.
    EXPECT_EQ(combo->dataField(), QStringLiteral("EVT_CODHOSPEDE"));
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Bia"));

    t->last();  // the guests' cursor is no business of the list
    EXPECT_EQ(combo->currentText(), QStringLiteral("Bia"));
    combo->setCurrentIndex(combo->findText(QStringLiteral("Caio")));
    // Choosing an item starts Edit.
    EXPECT_EQ(e.state(), DataSetState::Edit);

    // The list is read again when the guests change; the choice not yet written stays.
    addGuest(QStringLiteral("000000"), QStringLiteral("Abel"));
    // Reordering the guest table has the combo read its list again, now four items, while keeping
    // the choice not yet posted.
    t->setIndexFieldNames(QStringLiteral("HOS_CODHOSPEDE"));
    EXPECT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Caio"));
    e.post();
    EXPECT_EQ(stored(QStringLiteral("SELECT EVT_CODHOSPEDE FROM EVENTO")).toString(),
              QStringLiteral("000003"));
    EXPECT_EQ(e.field(QStringLiteral("NOMEHOSPEDE")).asString(), QStringLiteral("Caio"));

    // Delete clears the choice, and the post writes a NULL key.
    QTest::keyClick(combo, Qt::Key_Delete);
    EXPECT_EQ(combo->currentIndex(), -1);
    e.post();
    EXPECT_TRUE(stored(QStringLiteral("SELECT EVT_CODHOSPEDE FROM EVENTO")).isNull());
}

namespace {
// Puts the calculator hook back as it was.
struct CalculatorHookGuard {
    // An empty hook puts back the state with no calculator, even when an assertion ends the test
    // early.
    ~CalculatorHookGuard() { DbMoneyEdit::setCalculatorHook({}); }
};
}  // namespace

TEST_F(EditorTest, MoneyEditOffersTheCalculatorOnlyWhenOneIsInstalled) {
    addGuests();
    t->open();
    t->field(QStringLiteral("HOS_DIARIA")).setCurrency(true);
    CalculatorHookGuard guard;
    {
        // With no hook the action is hidden, and openCalculator changes nothing, leaving Browse.
        auto plain = bound<DbMoneyEdit>(QStringLiteral("HOS_DIARIA"));
        plain->show();
        EXPECT_FALSE(plain->calculatorAction()->isVisible());
        plain->openCalculator();
        EXPECT_EQ(t->state(), DataSetState::Browse);
    }
    std::vector<double> seen;
    std::optional<double> answer = 150.25;
    // The hook gets the current value and a widget; a value returned becomes the new amount, and
    // nullopt means the user closed the calculator.
    DbMoneyEdit::setCalculatorHook([&](double current, QWidget*) {
        seen.push_back(current);
        return answer;
    });
    auto money = bound<DbMoneyEdit>(QStringLiteral("HOS_DIARIA"));
    money->show();
    EXPECT_TRUE(money->calculatorAction()->isVisible());
    money->calculatorAction()->trigger();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_DOUBLE_EQ(seen[0], 100.0);
    // In Edit the editor shows the bare number; once posted and back in Browse it shows the
    // currency text, as the last check expects.
    EXPECT_EQ(money->text(), QStringLiteral("150,25"));
    t->post();
    EXPECT_DOUBLE_EQ(guest(QStringLiteral("000001"), QStringLiteral("HOS_DIARIA")).toDouble(),
                     150.25);

    answer.reset();  // the user closed the calculator
    money->openCalculator();
    // A closed calculator leaves the dataset in Browse and the text as it was.
    EXPECT_EQ(t->state(), DataSetState::Browse);
    EXPECT_EQ(money->text(), QStringLiteral("R$ 150,25"));
}

TEST_F(EditorTest, NumberEditsRefuseWhatIsNotANumber) {
    db.connection().exec(QStringLiteral("INSERT INTO EVENTO (EVT_ID) VALUES (1)"));
    Table e(db, QStringLiteral("TBEvt"), QStringLiteral("EVENTO"));
    e.open();
    DataSource es(&e);
    auto qty = bound<DbIntEdit>(QStringLiteral("EVT_QTD"), &es);
    auto rate = bound<DbFloatEdit>(QStringLiteral("EVT_TAXA"), &es);
    // The integer edit drops the letter and the dot, leaving -1234.
    QTest::keyClicks(qty.get(), QStringLiteral("-12a3.4"));
    // The float edit keeps digits, the dot for thousands and only the first comma; the 'x' and the
    // second comma are dropped, giving "1.250,57".
    QTest::keyClicks(rate.get(), QStringLiteral("1.250,5x,7"));
    EXPECT_EQ(qty->text(), QStringLiteral("-1234"));
    EXPECT_EQ(rate->text(), QStringLiteral("1.250,57"));
    e.post();
    EXPECT_EQ(stored(QStringLiteral("SELECT EVT_QTD FROM EVENTO")).toLongLong(), -1234);
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("SELECT EVT_TAXA FROM EVENTO")).toDouble(), 1250.57);
    // Numbers are aligned to the right.
    EXPECT_EQ(qty->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

TEST_F(EditorTest, ImageShowsThePictureScaledAndRefusesOtherBytes) {
    addGuests();
    t->open();
    auto img = bound<DbImage>(QStringLiteral("HOS_FOTO"));
    // A 100x100 box: a 200x100 picture is shown at 100x50, with its proportions kept.
    img->resize(100, 100);
    EXPECT_TRUE(img->image().isNull());

    qvtest::dialogs().answerMessage(QStringLiteral("FieldValueError"), qv::dlg::Ok);
    // Bytes that are no picture are refused with a FieldValueError message and never start Edit.
    EXPECT_FALSE(img->setPictureBytes(QByteArray("not a picture")));
    EXPECT_EQ(qvtest::dialogs().messagesShown().size(), 1);
    EXPECT_EQ(t->state(), DataSetState::Browse);

    const QByteArray photo = png(200, 100);
    ASSERT_TRUE(img->setPictureBytes(photo));
    EXPECT_EQ(t->field(QStringLiteral("HOS_FOTO")).asBytes(), photo)
        << "written into the record at once";
    EXPECT_EQ(img->image().size(), QSize(200, 100));
    EXPECT_EQ(img->pixmap().size(), QSize(100, 50));
    t->post();
    EXPECT_EQ(guest(QStringLiteral("000001"), QStringLiteral("HOS_FOTO")).toByteArray(), photo);

    t->next();
    // Record 2 has no photo, so the image empties when the cursor moves.
    EXPECT_TRUE(img->image().isNull());
    t->prior();
    EXPECT_EQ(img->image().size(), QSize(200, 100));
    // clear writes NULL into the field and starts Edit.
    ASSERT_TRUE(img->clear());
    t->post();
    EXPECT_TRUE(guest(QStringLiteral("000001"), QStringLiteral("HOS_FOTO")).isNull());
}

// A lookup combo over a large table reads its rows a page at a time: the record of the key shown
// and a typed prefix are found through the table (its name index), the list scrolled to its end
// holds every record once, and the key written is the one the whole list would have given.
TEST_F(EditorTest, LookupComboOverManyGuestsFindsByKeyAndTypedPrefix) {
    // Far more rows than one page, so the checks that under 1000 rows are loaded show that the
    // combo reads a page at a time.
    constexpr int kGuests = 100000;
    const QHash<int, QString> named{{73421, QStringLiteral("Zuleika Prado")},
                                    {88000, QStringLiteral("Zuleika Abreu")},
                                    {90500, QStringLiteral("zulmira Costa")},
                                    {99999, QStringLiteral("Élodie Martins")}};
    {
        // All inserts go in one transaction with one prepared statement, reset before each
        // binding.
        Transaction tr(db.connection());
        Statement ins(db.connection(), QStringLiteral("INSERT INTO HOSPEDE (HOS_CODHOSPEDE,"
                                                      " HOS_HOSPEDE) VALUES (?, ?)"));
        for (int i = 1; i <= kGuests; ++i) {
            ins.reset();
            ins.bindAll({QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')),
                         named.value(i, QStringLiteral("Hóspede %1").arg(i))});
            ins.step();
        }
        tr.commit();
    }
    // The name index the prefix search is expected to go through.
    db.connection().exec(QStringLiteral("CREATE INDEX HOS_NOME ON HOSPEDE (UUPPER(HOS_HOSPEDE))"));
    // The event's stored key points far beyond the first page of guests.
    db.connection().exec(
        QStringLiteral("INSERT INTO EVENTO (EVT_ID, EVT_CODHOSPEDE) VALUES (1, '099000')"));
    // What the list of every guest would give for a prefix: the first in the table's order.
    const auto firstOfAll = [this](const QString& prefix) {
        Statement st(
            db.connection(),
            QStringLiteral("SELECT HOS_CODHOSPEDE, HOS_HOSPEDE FROM HOSPEDE ORDER BY rowid"));
        while (st.step())
            if (st.value(1).toString().startsWith(prefix, Qt::CaseInsensitive))
                return st.value(0).toString();
        return QString();
    };

    Table e(db, QStringLiteral("TBEvt"), QStringLiteral("EVENTO"));
    t->open();
    e.open();
    DataSource es(&e);
    DbLookupCombo combo;
    combo.setLookupDataSet(t.get());
    combo.setKeyField(QStringLiteral("HOS_CODHOSPEDE"));
    combo.setListField(QStringLiteral("HOS_HOSPEDE"));
    combo.setDataSource(&es);
    combo.setDataField(QStringLiteral("EVT_CODHOSPEDE"));
    // The stored key's guest is shown though it lies far past the first page.
    EXPECT_EQ(combo.currentText(), QStringLiteral("Hóspede 99000"));
    // Fewer than 1000 rows in both the list and the table show that the shown key was found
    // without loading everything up to it.
    EXPECT_LT(combo.count(), 1000);
    EXPECT_LT(t->loadedCount(), 1000);

    // Prefixes match regardless of letter case, accented letters included. "Hóspede 5" finds
    // generated guest 5 first in table order, and "Xavier" matches nobody and leaves the choice as
    // it was.
    const struct {
        const char* typed;
        const char* name;  // of the guest chosen; null: the choice stays
    } cases[] = {
        {"zul", "Zuleika Prado"},  {"ZULEIKA A", "Zuleika Abreu"}, {"zulm", "zulmira Costa"},
        {"élo", "Élodie Martins"}, {"Hóspede 5", "Hóspede 5"},     {"Xavier", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = QString::fromUtf8(c.typed);
        QTest::keyClick(&combo, Qt::Key_Escape);  // a new prefix
        const QVariant before = combo.currentKey();
        for (const QChar ch : typed) {  // as typed, accented letters included
            // Each character is sent as the event's text with Key_unknown, so accented letters
            // reach the combo as typed.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(&combo, &press);
        }
        if (!c.name) {
            EXPECT_EQ(combo.currentKey(), before);
            continue;
        }
        EXPECT_EQ(combo.currentText(), QString::fromUtf8(c.name));
        // The key chosen must equal what a scan of all guests in rowid order gives, so paging
        // never changes which guest a prefix finds.
        EXPECT_EQ(combo.currentKey().toString(), firstOfAll(typed));
        e.post();
        EXPECT_EQ(stored(QStringLiteral("SELECT EVT_CODHOSPEDE FROM EVENTO")).toString(),
                  firstOfAll(typed));
    }
    EXPECT_LT(t->loadedCount(), 1000);

    // Scrolled to its end, the list holds every guest once, in the table's order but for those
    // chosen before their page came.
    while (combo.model()->canFetchMore({})) combo.model()->fetchMore({});
    ASSERT_EQ(combo.count(), kGuests);
    QSet<QString> keys;
    for (int i = 0; i < combo.count(); ++i) keys.insert(combo.itemData(i).toString());
    // No duplicates, though the guests chosen earlier were already in the list before their page
    // was loaded.
    EXPECT_EQ(keys.size(), kGuests);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Hóspede 1"));
    EXPECT_EQ(combo.itemText(combo.count() - 1), QStringLiteral("Hóspede 100000"));
}

// Typed over a filled date, a separator after a part that filled itself only confirms it; a date
// that does not exist or lies outside 1900..2100 is refused with a message naming the field, and
// the editor keeps a date that exists.
TEST_F(EditorTest, TypedDatesGoPartByPartAndImpossibleOnesAreRefused) {
    db.connection().exec(QStringLiteral("INSERT INTO EVENTO (EVT_ID, EVT_DATA) VALUES (1, NULL)"));
    Table e(db, QStringLiteral("TBEvt"), QStringLiteral("EVENTO"));
    e.open();
    e.field(QStringLiteral("EVT_DATA")).setDisplayLabel(QStringLiteral("Data do Evento"));
    DataSource es(&e);
    auto date = bound<DbDateEdit>(QStringLiteral("EVT_DATA"), &es);
    auto time = bound<DbTimeEdit>(QStringLiteral("EVT_HORA"), &es);
    // Lets the refusal messages be shown without a scripted answer.
    qvtest::dialogs().allowUnanswered(true);

    struct Case {
        const char* typed;
        QDate expected;      // invalid: refused
        const char* reason;  // in the message when refused
    };
    // The bounds 01/01/1900 and 31/12/2100 are accepted; 31/02 and 29/02/2025 do not exist; 2150
    // and 1800 lie outside the range.
    const Case cases[] = {
        {"20/12/2026", QDate(2026, 12, 20), nullptr},
        {"20122026", QDate(2026, 12, 20), nullptr},
        {"05/03/2027", QDate(2027, 3, 5), nullptr},
        {"01/01/1900", QDate(1900, 1, 1), nullptr},
        {"31/12/2100", QDate(2100, 12, 31), nullptr},
        {"31/02/2026", {}, "não existe"},
        {"29/02/2025", {}, "não existe"},
        {"01/01/2150", {}, "entre 01/01/1900 e 31/12/2100"},
        {"01/01/1800", {}, "entre 01/01/1900 e 31/12/2100"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        // Each case starts from a filled date with the day part selected.
        date->setDate(QDate(2026, 12, 13));
        date->setFocus();
        date->setSelectedSection(QDateTimeEdit::DaySection);
        const std::size_t before = qvtest::dialogs().shown().size();
        QTest::keyClicks(date.get(), QString::fromLatin1(k.typed));
        // Only the messages shown while this case was typed.
        std::vector<qv::dlg::Shown> told(qvtest::dialogs().shown().begin() + long(before),
                                         qvtest::dialogs().shown().end());
        if (k.expected.isValid()) {
            EXPECT_EQ(date->date(), k.expected) << date->text().toStdString();
            EXPECT_TRUE(told.empty());
            continue;
        }
        ASSERT_FALSE(told.empty()) << "refused without a word: " << date->text().toStdString();
        EXPECT_EQ(told.front().objectName, QStringLiteral("DateRefused"));
        EXPECT_TRUE(told.front().text.startsWith(QStringLiteral("Data do Evento: ")))
            << told.front().text.toStdString();
        EXPECT_TRUE(told.front().text.contains(QString::fromUtf8(k.reason)))
            << told.front().text.toStdString();
        // Never a date the user did not type: no day moved to the month's end.
        EXPECT_TRUE(date->date() >= DbDateEdit::firstDate() &&
                    date->date() <= DbDateEdit::lastDate());
        // A refused February date must not be kept by moving its day to the month's end.
        EXPECT_NE(date->date().month(), 2) << date->text().toStdString();
    }

    // Times go part by part the same way.
    time->setTime(QTime(9, 5));
    time->setFocus();
    time->setSelectedSection(QDateTimeEdit::HourSection);
    QTest::keyClicks(time.get(), QStringLiteral("14:30"));
    EXPECT_EQ(time->time().toString(QStringLiteral("HH:mm")), QStringLiteral("14:30"));
}

// A refusal of a typed value names the field as the window labels its editor (the label whose
// buddy it is, without its accelerator, dots and colon), else by the field's own label, and never
// by its column: a date that does not exist, a number that is none, a value beyond the limits.
TEST_F(EditorTest, ARefusalNamesTheFieldAsTheWindowLabelsIt) {
    db.connection().exec(QStringLiteral("INSERT INTO EVENTO (EVT_ID, EVT_QTD) VALUES (1, 2)"));
    Table e(db, QStringLiteral("TBEvt"), QStringLiteral("EVENTO"));
    e.open();
    // A range of 1..10, so typing 99 raises an OutOfRange error whose shownLabel is checked.
    e.field(QStringLiteral("EVT_QTD")).setRange(1, 10);
    DataSource es(&e);
    qvtest::dialogs().allowUnanswered(true);
    enum class Kind { Date, Number };
    // The expected texts show the window label stripped of '&', trailing dots and the colon, and
    // preferred over the field's label; with neither label the message names nothing. Out-of-range
    // errors show no message here; they only carry the name to whoever tells the user.
    const struct {
        const char* what;
        Kind kind;
        const char* field;
        const char* windowLabel;  // the label beside the editor; none when null
        const char* fieldLabel;   // the field's own label; none when null
        const char* typed;
        const char* told;   // the message shown; none when null
        const char* named;  // the name an out-of-range error carries to whoever tells it
    } cases[] = {
        {"date, labelled", Kind::Date, "EVT_DATA", "&Data/Saída.:", nullptr, "31/04/2026",
         "Data/Saída: A data digitada não existe.", nullptr},
        {"date, the window's label first", Kind::Date, "EVT_DATA", "Chegada:", "Data do Evento",
         "29/02/2027", "Chegada: A data digitada não existe.", nullptr},
        {"date, the field's label", Kind::Date, "EVT_DATA", nullptr, "Data do Evento", "31/02/2026",
         "Data do Evento: A data digitada não existe.", nullptr},
        {"date, no name", Kind::Date, "EVT_DATA", nullptr, nullptr, "31/02/2026",
         "A data digitada não existe.", nullptr},
        {"amount, labelled", Kind::Number, "EVT_VALOR", "Valor &Total:", nullptr, "12abc",
         "O valor \"12abc\" não é válido para o campo \"Valor Total\".", nullptr},
        {"amount, no name", Kind::Number, "EVT_VALOR", nullptr, nullptr, "12abc",
         "O valor \"12abc\" não é válido.", nullptr},
        {"beyond the limits, labelled", Kind::Number, "EVT_QTD", "Quantidade.....:", nullptr, "99",
         nullptr, "Quantidade"},
        {"beyond the limits, no name", Kind::Number, "EVT_QTD", nullptr, nullptr, "99", nullptr,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Field& f = e.field(QString::fromLatin1(c.field));
        // Without a label of its own, the field's label is set to the column name, which the
        // message must still not show.
        f.setDisplayLabel(c.fieldLabel ? QString::fromUtf8(c.fieldLabel) : f.fieldName());
        QDialog window;
        auto* form = new QFormLayout(&window);
        QWidget* editor = nullptr;
        DbDateEdit* date = nullptr;
        DbEdit* line = nullptr;
        if (c.kind == Kind::Date) {
            editor = date = new DbDateEdit(&window);
            date->setDataSource(&es);
            date->setDataField(QString::fromLatin1(c.field));
        } else {
            editor = line = new DbEdit(&window);
            line->setDataSource(&es);
            line->setDataField(QString::fromLatin1(c.field));
        }
        auto* label =
            new QLabel(c.windowLabel ? QString::fromUtf8(c.windowLabel) : QString(), &window);
        // The buddy link ties the label to the editor, which lets the refusal name the field by
        // the window's label.
        if (c.windowLabel) label->setBuddy(editor);
        form->addRow(label, editor);
        const std::size_t before = qvtest::dialogs().shown().size();
        QString named;
        bool outOfRange = false;
        if (date) {
            date->setDate(QDate(2026, 12, 13));
            date->setFocus();
            date->setSelectedSection(QDateTimeEdit::DaySection);
            QTest::keyClicks(date, QString::fromLatin1(c.typed));
        } else {
            line->setText(QString::fromLatin1(c.typed));
            try {
                // updateRecord pushes the typed text into the field directly, so the DbError it
                // raises can be caught and examined.
                line->link().updateRecord();
            } catch (const DbError& err) {
                outOfRange = err.kind() == ErrorKind::OutOfRange;
                named = err.shownLabel();
            }
        }
        const std::vector<qv::dlg::Shown> told(qvtest::dialogs().shown().begin() + long(before),
                                               qvtest::dialogs().shown().end());
        if (c.told) {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told.front().text, QString::fromUtf8(c.told));
        } else {
            EXPECT_TRUE(told.empty());
            EXPECT_TRUE(outOfRange);
            EXPECT_EQ(named, QString::fromUtf8(c.named));
        }
        // Cancels any edit left over, so the next case starts from Browse.
        if (e.isEditing()) e.cancel();
    }
}

// A whole date typed over the one shown replaces it, however the old one was selected: all of
// it, the cursor at its start, its first part; the parts left untyped keep the old value, and a
// date that does not exist or falls outside the dates allowed is refused, the old one back.
TEST_F(EditorTest, ADateTypedOverTheOneShownReplacesIt) {
    db.connection().exec(QStringLiteral("INSERT INTO EVENTO (EVT_ID, EVT_DATA) VALUES (1, NULL)"));
    Table e(db, QStringLiteral("TBEvt"), QStringLiteral("EVENTO"));
    e.open();
    DataSource es(&e);
    auto date = bound<DbDateEdit>(QStringLiteral("EVT_DATA"), &es);
    qvtest::dialogs().allowUnanswered(true);
    const QDate old(2026, 2, 14);
    // How the old date is selected before typing: the whole text, the cursor moved Home from the
    // year, the day part selected, or the value emptied.
    enum class From { All, Home, FirstPart, Empty };

    struct Case {
        From from;
        const char* typed;   // then Tab
        QDate expected;      // invalid: refused, the old date kept
        const char* reason;  // in the message when refused
    };
    // A short entry replaces only the parts typed: "3" changes only the day, and "30" makes
    // 30/02/2026, which is refused.
    const Case cases[] = {
        {From::All, "15/12/2026", QDate(2026, 12, 15), nullptr},
        {From::All, "15122026", QDate(2026, 12, 15), nullptr},
        {From::All, "30/04/2027", QDate(2027, 4, 30), nullptr},  // no 30th in the old month
        {From::All, "29/02/2028", QDate(2028, 2, 29), nullptr},  // a leap day before its year
        {From::All, "3", QDate(2026, 2, 3), nullptr},            // the rest as it was
        {From::All, "03/11", QDate(2026, 11, 3), nullptr},
        {From::Home, "15/12/2026", QDate(2026, 12, 15), nullptr},
        {From::Home, "01011900", QDate(1900, 1, 1), nullptr},
        {From::FirstPart, "20/12/2026", QDate(2026, 12, 20), nullptr},
        {From::Empty, "25/12/2023", QDate(2023, 12, 25), nullptr},
        {From::All, "31/02/2026", {}, "não existe"},
        {From::All, "29/02/2027", {}, "não existe"},
        {From::All, "30", {}, "não existe"},  // 30/02/2026
        {From::Home, "31/04/2026", {}, "não existe"},
        {From::All, "01/01/2150", {}, "entre 01/01/1900 e 31/12/2100"},
        {From::Home, "31/12/1899", {}, "entre 01/01/1900 e 31/12/2100"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.typed) + " from " + std::to_string(int(k.from)));
        date->setDate(old);
        date->setFocus();
        switch (k.from) {
            case From::All:
                date->selectAll();
                break;
            case From::Home:
                date->setSelectedSection(QDateTimeEdit::YearSection);
                // Home from the year part puts the cursor at the start of the date.
                QTest::keyClick(date.get(), Qt::Key_Home);
                break;
            case From::FirstPart:
                date->setSelectedSection(QDateTimeEdit::DaySection);
                break;
            case From::Empty:
                date->clearValue();
                break;
        }
        const std::size_t before = qvtest::dialogs().shown().size();
        // Typed key by key; a clerk told the date is refused types no further.
        for (const QChar c : QString::fromLatin1(k.typed)) {
            QTest::keyClick(date.get(), c.toLatin1());
            if (qvtest::dialogs().shown().size() > before) break;
        }
        // Tab leaves the editor, which completes the typed date.
        QTest::keyClick(date.get(), Qt::Key_Tab);
        std::vector<qv::dlg::Shown> told(qvtest::dialogs().shown().begin() + long(before),
                                         qvtest::dialogs().shown().end());
        if (k.expected.isValid()) {
            EXPECT_EQ(date->date(), k.expected) << date->text().toStdString();
            EXPECT_TRUE(told.empty()) << told.front().text.toStdString();
            continue;
        }
        ASSERT_EQ(told.size(), 1u) << date->text().toStdString();
        EXPECT_EQ(told.front().objectName, QStringLiteral("DateRefused"));
        EXPECT_TRUE(told.front().text.contains(QString::fromUtf8(k.reason)))
            << told.front().text.toStdString();
        // A refused date puts the old value back.
        EXPECT_EQ(date->date(), old) << date->text().toStdString();
    }

    // A time typed over the one shown, whole or from its start.
    auto time = bound<DbTimeEdit>(QStringLiteral("EVT_HORA"), &es);
    // Both the whole selection and Home must let a typed time replace the old one.
    for (const bool all : {true, false}) {
        time->setTime(QTime(9, 5));
        time->setFocus();
        if (all)
            time->selectAll();
        else
            QTest::keyClick(time.get(), Qt::Key_Home);
        QTest::keyClicks(time.get(), QStringLiteral("21:36"));
        QTest::keyClick(time.get(), Qt::Key_Tab);
        EXPECT_EQ(time->time().toString(QStringLiteral("HH:mm")), QStringLiteral("21:36"));
    }
}

// Under a layout written right to left, times, dates and amounts still read left to right.
TEST_F(EditorTest, TimesDatesAndAmountsKeepTheirOrderRightToLeft) {
    db.connection().exec(
        QStringLiteral("INSERT INTO EVENTO (EVT_ID, EVT_HORA, EVT_VALOR) VALUES "
                       "(1, '21:36:37', 1234.5)"));
    Table e(db, QStringLiteral("TBEvt"), QStringLiteral("EVENTO"));
    e.open();
    DataSource es(&e);
    // Sets the whole application's direction; the guard puts it back even when an assertion ends
    // the test early.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    const auto back = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
    QWidget window;
    auto* time = new DbTimeEdit(&window);
    time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    time->setDataSource(&es);
    time->setDataField(QStringLiteral("EVT_HORA"));
    auto* money = new DbMoneyEdit(&window);
    money->setDataSource(&es);
    money->setDataField(QStringLiteral("EVT_VALOR"));
    auto* qty = new DbIntEdit(&window);
    qty->setDataSource(&es);
    qty->setDataField(QStringLiteral("EVT_QTD"));
    // A date editor without a data source, given its date directly below.
    auto* date = new DbDateEdit(&window);
    ASSERT_TRUE(window.isRightToLeft());

    // Where each character of the text is drawn, as the editor lays it out.
    const auto drawnInOrder = [](QLineEdit* line) {
        // Lays out the text with the editor's direction and checks that each cursor position lies
        // to the right of the one before, meaning the text is drawn left to right.
        QTextLayout layout(line->text(), line->font());
        QTextOption option;
        option.setTextDirection(line->layoutDirection());
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine row = layout.createLine();
        layout.endLayout();
        for (int i = 1; i < line->text().size(); ++i)
            if (row.cursorToX(i) <= row.cursorToX(i - 1)) return false;
        return true;
    };
    const auto lineOf = [](QWidget* w) { return w->findChild<QLineEdit*>(); };
    EXPECT_EQ(time->text(), QStringLiteral("21:36:37"));
    EXPECT_TRUE(drawnInOrder(lineOf(time))) << "reads as 37:36:21";
    date->setDate(QDate(2026, 12, 15));
    EXPECT_TRUE(drawnInOrder(lineOf(date)));
    EXPECT_TRUE(drawnInOrder(money));
    EXPECT_TRUE(money->text().contains(QStringLiteral("1.234,50")));
    auto* name = new DbEdit(&window);  // a text keeps the window's direction
    EXPECT_TRUE(name->isRightToLeft());
    // The integer edit keeps left to right inside a right-to-left window, while a text editor
    // follows the window.
    EXPECT_FALSE(qty->isRightToLeft());
}

// The editors' own texts pass through the translation call the program installs, written in
// Portuguese: the calculator and clear buttons, the refusal of a file that is no picture, the
// message of a value that is not valid.
TEST_F(EditorTest, TheEditorsOwnTextsGoThroughTheTranslationCall) {
    QStringList asked;
    // The translator records every text it is asked for and wraps it in angle brackets, so the
    // checks show which texts went through it.
    const Translator previous = setTranslator([&asked](const QString& text) {
        asked << text;
        return QStringLiteral("<%1>").arg(text);
    });
    // Puts the previous translator back at the end, even on failure.
    const auto restore = qScopeGuard([&] { setTranslator(previous); });
    addGuests();
    t->open();
    DbMoneyEdit money;
    DbDateEdit date;
    money.show();
    date.show();
    EXPECT_EQ(money.calculatorAction()->text(), QStringLiteral("<Calculadora>"));
    EXPECT_EQ(date.clearAction()->text(), QStringLiteral("<Limpar>"));

    auto img = bound<DbImage>(QStringLiteral("HOS_FOTO"));
    qvtest::dialogs().clearShown();
    qvtest::dialogs().answerMessage(QStringLiteral("FieldValueError"), qv::dlg::Ok);
    EXPECT_FALSE(img->setPictureBytes(QByteArray("not a picture")));
    auto rate = bound<DbEdit>(QStringLiteral("HOS_DIARIA"));
    qvtest::dialogs().answerMessage(QStringLiteral("FieldValueError"), qv::dlg::Ok);
    rate->setText(QStringLiteral("12abc"));
    // The conversion error both throws and shows its message.
    EXPECT_THROW(rate->link().updateRecord(), DbError);
    t->cancel();

    const std::vector<qv::dlg::Shown>& shown = qvtest::dialogs().shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text,
              QStringLiteral("<O arquivo não é uma imagem que este programa possa mostrar.>"));
    EXPECT_EQ(shown[1].text, QStringLiteral("<O valor \"12abc\" não é válido.>"));
    for (const qv::dlg::Shown& s : shown) EXPECT_EQ(s.items, QStringList{QStringLiteral("<OK>")});
    // Every text requested, the OK button included, must be free of these English words.
    for (const QString& text : asked)
        EXPECT_FALSE(text.contains(QRegularExpression(
            QStringLiteral("\\b(the|is|not|Calculator|Clear|picture|value|valid)\\b"))))
            << text.toStdString();
}

// Dates, times and amounts ask for the width their display format needs in the current font.
TEST_F(EditorTest, DateTimeAndAmountEditorsAreWideEnoughForTheirFormat) {
    DbDateEdit date;
    DbTimeEdit time;
    DbDateTimeEdit when;
    DbMoneyEdit money;
    date.setDate(QDate(2088, 12, 28));
    time.setTime(QTime(20, 58));
    when.setDateTime(QDateTime(QDate(2088, 12, 28), QTime(20, 58)));
    // A long negative amount, to test the widest text the money editor checks.
    money.setText(qv::fmt::formatCurrency(-9999999.99));
    // The room the text has: the line edit less its margins and the buttons shown inside it.
    const auto room = [](QLineEdit* line) {
        int w = line->contentsRect().width() - line->textMargins().left() -
                line->textMargins().right() - 4;
        // Visible tool buttons inside the line edit, such as the calculator or clear button, take
        // room from the text.
        for (QToolButton* b : line->findChildren<QToolButton*>())
            if (b->isVisible()) w -= b->width();
        return w;
    };
    const std::pair<QWidget*, QLineEdit*> editors[] = {{&date, date.findChild<QLineEdit*>()},
                                                       {&time, time.findChild<QLineEdit*>()},
                                                       {&when, when.findChild<QLineEdit*>()},
                                                       {&money, &money}};
    for (const auto& [editor, line] : editors) {
        ASSERT_NE(line, nullptr);
        // Sized to its own hint, the editor must leave room for the whole text in its font.
        editor->resize(editor->sizeHint());
        editor->show();
        QApplication::processEvents();
        EXPECT_GE(room(line), line->fontMetrics().horizontalAdvance(line->text()))
            << editor->metaObject()->className() << " \"" << line->text().toStdString() << "\"";
        // minimumSizeHint is at least as wide as sizeHint, so a layout cannot squeeze the editor
        // below the width its format needs.
        EXPECT_GE(editor->minimumSizeHint().width(), editor->sizeHint().width());
    }
}
