/*
 * Checks DatasetModel, the Qt item model over a dataset, and DbGrid, the view bound to it, against
 * a real encrypted database file. Each ModelTest builds a fresh database with one table, wraps a
 * Table in a DataSource and a DatasetModel, and watches the model with QAbstractItemModelTester
 * and a QSortFilterProxyModel. Tester warnings are caught by a message handler and fail the test
 * in TearDown. The tests either drive the dataset (open, append, post, refresh, filter, close) and
 * check the model's rows, roles, marks and signals, or drive the model (setData, moveTo, marks)
 * and check the dataset and the stored values. GridTest adds a shown DbGrid over four rows to
 * check cursor, editing and selection sync through mouse clicks.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>

#include "platform/db/Database.h"
#include "platform/db/SqlDatasets.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/models/DatasetModel.h"
#include "platform/models/DbGrid.h"
#include "support/TestEnv.h"

using namespace qv::db;
using qv::models::DatasetModel;
using qv::models::DbGrid;

namespace {

const QByteArray kKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Failures of QAbstractItemModelTester (reported as warnings) collected for the running test.
QStringList& modelFailures() {
    // A function-local static, so every handler call appends to the same list; SetUp clears it so
    // each test sees only its own failures.
    static QStringList failures;
    return failures;
}

void collectModelFailures(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    // Only non-debug messages whose category starts with "qt.modeltest" are kept, which is where
    // the tester reports in Warning mode; every other message is dropped here rather than passed
    // on to the previous handler.
    if (type != QtDebugMsg && ctx.category && QByteArray(ctx.category).startsWith("qt.modeltest"))
        modelFailures() << msg;
}

// One encrypted database per test with the guests' table, a table over it, a data source and
// the model under QAbstractItemModelTester.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        modelFailures().clear();
        // The handler it replaces is kept so TearDown can put it back.
        m_previousHandler = qInstallMessageHandler(collectModelFailures);
        db.setFileName(qvtest::tempPath(QStringLiteral("t.db")));
        db.setKey(kKey, true);
        db.open(true);
        // HOS_CODHOSPEDE is the primary key and HOS_HOSPEDE is NOT NULL; the later cases that post
        // an empty name rely on that constraint to make the post fail. The seven columns are why
        // an unfiltered open shows seven model columns.
        db.connection().execScript(
            QStringLiteral("CREATE TABLE HOSPEDE (HOS_CODHOSPEDE VARCHAR(6) PRIMARY KEY, "
                           "HOS_HOSPEDE VARCHAR(50) NOT NULL,"
                           " HOS_DATANASCIMENTO DATE, HOS_VIP LOGICAL, HOS_DIARIA FLOAT, HOS_OBS "
                           "TEXT, HOS_FOTO GRAPHIC)"));
        // The table is left closed, so the model starts with no rows and no columns until a test
        // opens it.
        t = std::make_unique<Table>(db, QStringLiteral("TBHosp"), QStringLiteral("HOSPEDE"));
        src = std::make_unique<DataSource>(t.get());
        model = std::make_unique<DatasetModel>(src.get());
        // The tester is attached before any data arrives, so it checks every signal the model
        // sends from the first open onward.
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
        // The proxy learns about rows only through the model's signals, so a missed insert, remove
        // or reset shows up as a row-count mismatch in expectInStep.
        proxy.setSourceModel(model.get());
    }

    // A proxy knows the rows only through the model's signals: it must agree with the model.
    void expectInStep(int rows) {
        EXPECT_EQ(model->rowCount(), rows);
        EXPECT_EQ(proxy.rowCount(), model->rowCount());
        EXPECT_EQ(proxy.columnCount(), model->columnCount());
    }

    void TearDown() override {
        // The proxy and the tester are detached before the model is destroyed, so neither is left
        // pointing at a dead model; the remaining members then go in reverse order of declaration.
        proxy.setSourceModel(nullptr);
        tester.reset();
        model.reset();
        // The handler is restored before the check, so nothing logged after this point lands in
        // the failure list.
        qInstallMessageHandler(m_previousHandler);
        EXPECT_TRUE(modelFailures().isEmpty())
            << modelFailures().join(QLatin1Char('\n')).toStdString();
    }

    void addGuest(const QString& code, const QString& name, const QVariant& birth = {},
                  const QVariant& vip = {}, const QVariant& rate = {}) {
        // Omitted arguments are passed as empty QVariants; the third guest in the first test ends
        // up with an empty birth date this way.
        db.connection().exec(
            QStringLiteral("INSERT INTO HOSPEDE (HOS_CODHOSPEDE, HOS_HOSPEDE, HOS_DATANASCIMENTO,"
                           " HOS_VIP, HOS_DIARIA) VALUES (?, ?, ?, ?, ?)"),
            {code, name, birth, vip, rate});
    }

    QVariant stored(const QString& code, const QString& column) {
        Query q(db, QStringLiteral("Check"));
        // The column name is spliced into the SQL, while the code is bound as the :c parameter.
        q.setSql(QStringLiteral("SELECT %1 FROM HOSPEDE WHERE HOS_CODHOSPEDE = :c").arg(column));
        q.setParam(QStringLiteral("c"), code);
        q.open();
        // Reads straight from the table rather than through the Table's buffer, so it sees only
        // what has been posted. If no row has that code, it returns an invalid QVariant.
        return q.isEmpty() ? QVariant() : q.fields().front()->storageValue();
    }

    QString cell(int row, const QString& fieldName, int role = Qt::DisplayRole) const {
        // The column is looked up by field name, so callers do not depend on column positions,
        // which shift when fields are hidden.
        return model->index(row, model->columnOf(fieldName)).data(role).toString();
    }

    Database db;
    std::unique_ptr<Table> t;
    std::unique_ptr<DataSource> src;
    std::unique_ptr<DatasetModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    QSortFilterProxyModel proxy;

private:
    QtMessageHandler m_previousHandler = nullptr;
};

}  // namespace

TEST_F(ModelTest, ShowsVisibleFieldsWithTheirRolesWithoutMovingTheCursor) {
    addGuest(QStringLiteral("000001"), QStringLiteral("Ana"), QStringLiteral("1980-05-17"), 1,
             150.5);
    addGuest(QStringLiteral("000002"), QStringLiteral("D'Ávila"), {}, 0, 1234.0);
    addGuest(QStringLiteral("000003"), QStringLiteral("Carla"));
    t->defineField(QStringLiteral("HOS_FOTO")).setVisible(false);
    t->defineField(QStringLiteral("HOS_HOSPEDE")).setDisplayLabel(QStringLiteral("Nome"));
    t->defineField(QStringLiteral("HOS_DIARIA")).setDisplayFormat(QStringLiteral("#,##0.00"));
    t->open();
    // recNo is 1-based and currentRow is 0-based: last() on three records gives recNo 3 and
    // currentRow 2, as checked at the end.
    t->last();

    ASSERT_EQ(model->rowCount(), 3);
    // Seven table columns minus the hidden HOS_FOTO leaves six.
    ASSERT_EQ(model->columnCount(), 6);
    EXPECT_EQ(model->columnOf(QStringLiteral("HOS_FOTO")), -1);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nome"));
    // With no display label set, the header falls back to the field name.
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("HOS_CODHOSPEDE"));

    // DisplayRole gives the formatted text (day/month/year here, and "1.234,00" under the
    // "#,##0.00" format), while EditRole gives the typed QDate or double.
    EXPECT_EQ(cell(0, QStringLiteral("HOS_DATANASCIMENTO")), QStringLiteral("17/05/1980"));
    EXPECT_EQ(model->index(0, 2).data(Qt::EditRole).toDate(), QDate(1980, 5, 17));
    EXPECT_EQ(cell(1, QStringLiteral("HOS_DIARIA")), QStringLiteral("1.234,00"));
    EXPECT_DOUBLE_EQ(model->index(0, 4).data(Qt::EditRole).toDouble(), 150.5);
    EXPECT_EQ(cell(1, QStringLiteral("HOS_HOSPEDE")), QStringLiteral("D'Ávila"));
    EXPECT_TRUE(cell(2, QStringLiteral("HOS_DATANASCIMENTO")).isEmpty());

    const int vip = model->columnOf(QStringLiteral("HOS_VIP"));
    // The LOGICAL column answers CheckStateRole: 1 gives Checked and 0 gives Unchecked. A text
    // column returns an invalid variant, and only the logical column is user-checkable.
    EXPECT_EQ(model->index(0, vip).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(model->index(1, vip).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_FALSE(model->index(0, 1).data(Qt::CheckStateRole).isValid());
    EXPECT_TRUE(model->flags(model->index(0, vip)) & Qt::ItemIsUserCheckable);

    const auto align = [&](int col) {
        return model->index(0, col).data(Qt::TextAlignmentRole).toInt();
    };
    // The numeric column is right-aligned; the text column is not.
    EXPECT_TRUE(align(model->columnOf(QStringLiteral("HOS_DIARIA"))) & Qt::AlignRight);
    EXPECT_FALSE(align(1) & Qt::AlignRight);

    // Reading data() for every row, including the bookmark role, must leave the cursor where
    // last() put it.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(model->index(row, 0).data(DatasetModel::BookmarkRole).value<quint64>(),
                  t->bookmarkAt(row));
    EXPECT_EQ(t->recNo(), 3) << "reading rows must not move the cursor";
    EXPECT_EQ(model->currentRow(), 2);
}

// open, insert, post, edit, delete, refresh, filter and close, with the tester watching.
TEST_F(ModelTest, FollowsTheDatasetThroughItsLife) {
    addGuest(QStringLiteral("000001"), QStringLiteral("Ana"));
    addGuest(QStringLiteral("000002"), QStringLiteral("Bia"));
    // Before open, the model has neither rows nor columns.
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->columnCount(), 0);
    t->open();
    expectInStep(2);
    // No field definitions are made here, so all seven columns are visible, HOS_FOTO included.
    ASSERT_EQ(model->columnCount(), 7);

    t->append();
    expectInStep(3);  // the record being inserted is an extra row
    // insertRow gives the row of the pending insert: 2, after the two stored records. It goes back
    // to -1 once the record is posted.
    EXPECT_EQ(model->insertRow(), 2);
    EXPECT_EQ(model->currentRow(), 2);
    // The vertical header shows "*" for the row being inserted and, once the record is posted, its
    // 1-based record number: "3" for row 2.
    EXPECT_EQ(model->headerData(2, Qt::Vertical).toString(), QStringLiteral("*"));
    t->field(QStringLiteral("HOS_CODHOSPEDE")).setAsString(QStringLiteral("000003"));
    t->field(QStringLiteral("HOS_HOSPEDE")).setAsString(QStringLiteral("Caio"));
    EXPECT_EQ(cell(2, QStringLiteral("HOS_HOSPEDE")), QStringLiteral("Caio"));
    t->post();
    expectInStep(3);
    EXPECT_EQ(model->insertRow(), -1);
    EXPECT_EQ(cell(2, QStringLiteral("HOS_HOSPEDE")), QStringLiteral("Caio"));
    EXPECT_EQ(model->headerData(2, Qt::Vertical).toString(), QStringLiteral("3"));

    // A field change repaints the current row.
    t->first();
    // The spy is made before edit() and cleared after it, so only the signals from setAsString are
    // counted.
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    t->edit();
    changed.clear();
    t->field(QStringLiteral("HOS_HOSPEDE")).setAsString(QStringLiteral("Ana Maria"));
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.last().at(0).toModelIndex().row(), 0);
    EXPECT_EQ(cell(0, QStringLiteral("HOS_HOSPEDE")), QStringLiteral("Ana Maria"));
    t->post();

    // recNo 2 is Bia (rows are Ana Maria, Bia, Caio), so after the delete Caio moves up to row 1.
    t->setRecNo(2);
    t->remove();
    expectInStep(2);
    EXPECT_EQ(cell(1, QStringLiteral("HOS_HOSPEDE")), QStringLiteral("Caio"));

    addGuest(QStringLiteral("000004"), QStringLiteral("Davi"));
    t->refresh();
    expectInStep(3);
    EXPECT_EQ(cell(2, QStringLiteral("HOS_HOSPEDE")), QStringLiteral("Davi"));

    // Of Ana Maria, Caio and Davi, the filter keeps Ana Maria and Davi.
    t->setFilter(QStringLiteral("HOS_HOSPEDE LIKE 'D%' OR HOS_HOSPEDE LIKE 'A%'"));
    t->setFiltered(true);
    expectInStep(2);
    EXPECT_EQ(cell(0, QStringLiteral("HOS_HOSPEDE")), QStringLiteral("Ana Maria"));
    EXPECT_EQ(cell(1, QStringLiteral("HOS_HOSPEDE")), QStringLiteral("Davi"));

    // The row added by append is withdrawn again by cancel, bringing the count back to two.
    t->append();
    t->cancel();
    expectInStep(2);

    t->close();
    expectInStep(0);
    EXPECT_EQ(model->columnCount(), 0);
    // The filter is still set when the table reopens, so the same two rows come back.
    t->open();  // new Field objects: the columns are found again by name
    expectInStep(2);
    EXPECT_EQ(cell(1, QStringLiteral("HOS_HOSPEDE")), QStringLiteral("Davi"));
}

TEST_F(ModelTest, SetDataMovesEditsAndReportsErrors) {
    addGuest(QStringLiteral("000001"), QStringLiteral("Ana"), {}, 0, 100.0);
    addGuest(QStringLiteral("000002"), QStringLiteral("Bia"), {}, 0, 200.0);
    t->open();
    QSignalSpy errors(model.get(), &DatasetModel::errorOccurred);

    struct Case {
        const char* field;
        QVariant value;
        int role;
        const char* column;
        QVariant expected;  // as stored
    };
    // Each case edits row 1 (code 000002) with the cursor first moved to record 1, so setData has
    // to move the dataset to record 2 and enter Edit itself. The text "25/12/1990" is read day
    // first and stored as 1990-12-25. Qt::Checked is stored as 1, and "1.234,56" as 1234.56. A
    // null QVariant stores NULL.
    const Case cases[] = {
        {"HOS_HOSPEDE", QStringLiteral("D'Ávila"), Qt::EditRole, "HOS_HOSPEDE",
         QStringLiteral("D'Ávila")},
        {"HOS_DATANASCIMENTO", QStringLiteral("25/12/1990"), Qt::EditRole, "HOS_DATANASCIMENTO",
         QStringLiteral("1990-12-25")},
        {"HOS_DATANASCIMENTO", QDate(1991, 1, 2), Qt::EditRole, "HOS_DATANASCIMENTO",
         QStringLiteral("1991-01-02")},
        {"HOS_VIP", int(Qt::Checked), Qt::CheckStateRole, "HOS_VIP", qint64(1)},
        {"HOS_DIARIA", QStringLiteral("1.234,56"), Qt::EditRole, "HOS_DIARIA", 1234.56},
        {"HOS_DIARIA", 99.5, Qt::EditRole, "HOS_DIARIA", 99.5},
        {"HOS_DIARIA", QVariant(), Qt::EditRole, "HOS_DIARIA", QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        t->first();
        const QModelIndex idx = model->index(1, model->columnOf(QString::fromLatin1(c.field)));
        ASSERT_TRUE(model->setData(idx, c.value, c.role));
        EXPECT_EQ(t->recNo(), 2) << "setData moves the dataset to the row";
        EXPECT_EQ(t->state(), DataSetState::Edit);
        t->post();
        const QVariant s = stored(QStringLiteral("000002"), QString::fromLatin1(c.column));
        // Non-null results are compared as strings, so the date and the number are checked by
        // their stored text rather than by QVariant type.
        if (c.expected.isNull())
            EXPECT_TRUE(s.isNull());
        else
            EXPECT_EQ(s.toString(), c.expected.toString());
    }
    EXPECT_TRUE(errors.isEmpty());

    // Bad text: false, a message, the record keeps its value and nothing is written.
    const QModelIndex rate = model->index(0, model->columnOf(QStringLiteral("HOS_DIARIA")));
    // Uses setData's default role. The refusal comes with one errorOccurred whose message includes
    // the rejected text.
    EXPECT_FALSE(model->setData(rate, QStringLiteral("12abc")));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.at(0).at(0).toString().contains(QStringLiteral("12abc")));
    EXPECT_DOUBLE_EQ(rate.data(Qt::EditRole).toDouble(), 100.0);
    // Cancels whatever edit state the failed setData left behind; the stored value is then checked
    // to be untouched.
    t->cancel();
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("000001"), QStringLiteral("HOS_DIARIA")).toDouble(),
                     100.0);

    // A required field left empty: the post fails when moving away and the dataset stays.
    ASSERT_TRUE(model->setData(model->index(0, 1), QString()));
    // setData accepts the empty name into the buffer; the NOT NULL constraint fails only at the
    // post that moveTo triggers, so moveTo returns false and the record stays at recNo 1 in Edit.
    EXPECT_FALSE(model->moveTo(1));
    EXPECT_EQ(errors.size(), 2);
    EXPECT_EQ(t->state(), DataSetState::Edit);
    EXPECT_EQ(t->recNo(), 1);
    t->cancel();

    // Read-only dataset and auto-edit off: not editable, setData refused with a message.
    src->setAutoEdit(false);
    // The dataset is in Browse and auto-edit is off, so setData cannot start an edit; it fails and
    // raises the third error.
    EXPECT_FALSE(model->setData(model->index(0, 1), QStringLiteral("X")));
    EXPECT_EQ(errors.size(), 3);
    src->setAutoEdit(true);
    t->setReadOnly(true);
    // A read-only table clears ItemIsEditable on its cells, and setData is refused; the stored
    // name stays "Ana".
    EXPECT_FALSE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->setData(model->index(0, 1), QStringLiteral("X")));
    EXPECT_EQ(stored(QStringLiteral("000001"), QStringLiteral("HOS_HOSPEDE")).toString(),
              QStringLiteral("Ana"));
}

TEST_F(ModelTest, MarksFollowTheirRecordsAcrossRefreshAndGoWithThem) {
    // Codes come from the first three letters upper-cased and zero-padded to six: "Bia" gives
    // "000BIA". The name index orders the rows Bia, Davi, Fabio, Hugo.
    for (const char* n : {"Bia", "Davi", "Fabio", "Hugo"})
        addGuest(QString::fromLatin1(n).left(3).toUpper().rightJustified(6, QLatin1Char('0')),
                 QString::fromLatin1(n));
    t->setIndexFieldNames(QStringLiteral("HOS_HOSPEDE"));
    t->open();
    QSignalSpy marksChanged(model.get(), &DatasetModel::marksChanged);

    model->setMarked(1, true);  // Davi
    model->setMarked(3, true);  // Hugo
    // One marksChanged per setMarked call.
    EXPECT_EQ(marksChanged.size(), 2);
    EXPECT_TRUE(model->index(1, 0).data(DatasetModel::MarkedRole).toBool());
    EXPECT_FALSE(model->isMarked(0));
    const QList<Bookmark> before = model->markedBookmarks();
    ASSERT_EQ(before.size(), 2);

    // Rows added before them move the marked records down; the marks go along.
    addGuest(QStringLiteral("000AAA"), QStringLiteral("Ana"));
    addGuest(QStringLiteral("000CCC"), QStringLiteral("Caio"));
    t->refresh();
    ASSERT_EQ(model->rowCount(), 6);
    // Marks are held by bookmark, so the list is unchanged. With Ana and Caio added, the order is
    // Ana, Bia, Caio, Davi, Fabio, Hugo, which puts Davi on row 3 and Hugo on row 5.
    EXPECT_EQ(model->markedBookmarks(), before);
    EXPECT_EQ(model->markedRows(), (QList<int>{3, 5}));
    EXPECT_EQ(cell(3, QStringLiteral("HOS_HOSPEDE")), QStringLiteral("Davi"));

    // Deleting a marked record drops its mark.
    ASSERT_TRUE(t->locate(QStringLiteral("HOS_HOSPEDE"), QStringLiteral("Davi")));
    t->remove();
    EXPECT_EQ(model->markedCount(), 1);
    // With Davi gone, Hugo moves up from row 5 to row 4.
    EXPECT_EQ(model->markedRows(), (QList<int>{4}));
    EXPECT_EQ(cell(4, QStringLiteral("HOS_HOSPEDE")), QStringLiteral("Hugo"));

    // Deleted by another workstation and gone at the refresh: dropped too.
    db.connection().exec(QStringLiteral("DELETE FROM HOSPEDE WHERE HOS_HOSPEDE = 'Hugo'"));
    t->refresh();
    // The delete bypasses the Table, so the mark is dropped only when refresh finds the record
    // missing.
    EXPECT_EQ(model->markedCount(), 0);

    model->markAll();
    // The four remaining records are Ana, Bia, Caio and Fabio.
    EXPECT_EQ(model->markedCount(), 4);
    t->append();  // the new record cannot be marked
    model->setMarked(model->insertRow(), true);
    // Marking the pending insert row is ignored, so the count stays at four.
    EXPECT_EQ(model->markedCount(), 4);
    t->cancel();
    model->clearMarks();
    EXPECT_TRUE(model->markedBookmarks().isEmpty());
    model->markAll();
    t->close();
    // Closing the table clears every mark.
    EXPECT_EQ(model->markedCount(), 0);
}

TEST_F(ModelTest, MarksKeepTheOrderTheyWereSetIn) {
    for (const char* n : {"Bia", "Davi", "Fabio"})
        addGuest(QString::fromLatin1(n).left(3).toUpper().rightJustified(6, QLatin1Char('0')),
                 QString::fromLatin1(n));
    t->setIndexFieldNames(QStringLiteral("HOS_HOSPEDE"));
    t->open();
    const auto names = [&](const QList<Bookmark>& marks) {
        QStringList out;
        // Each bookmark is turned back into a row with rowOf, and then into the name shown there.
        for (Bookmark bm : marks) out << cell(model->rowOf(bm), QStringLiteral("HOS_HOSPEDE"));
        return out;
    };
    model->setMarked(2, true);
    model->setMarked(0, true);
    model->setMarked(1, true);
    // markedInOrder follows the order of setMarked calls (rows 2, 0, 1), while markedBookmarks
    // follows row order.
    EXPECT_EQ(
        names(model->markedInOrder()),
        (QStringList{QStringLiteral("Fabio"), QStringLiteral("Bia"), QStringLiteral("Davi")}));
    EXPECT_EQ(
        names(model->markedBookmarks()),
        (QStringList{QStringLiteral("Bia"), QStringLiteral("Davi"), QStringLiteral("Fabio")}));
    // Unmarked and marked again: last.
    model->setMarked(2, false);
    model->setMarked(2, true);
    EXPECT_EQ(
        names(model->markedInOrder()),
        (QStringList{QStringLiteral("Bia"), QStringLiteral("Davi"), QStringLiteral("Fabio")}));
    // A record that goes takes its place in the order with it.
    ASSERT_TRUE(t->locate(QStringLiteral("HOS_HOSPEDE"), QStringLiteral("Davi")));
    t->remove();
    EXPECT_EQ(names(model->markedInOrder()),
              (QStringList{QStringLiteral("Bia"), QStringLiteral("Fabio")}));
    model->clearMarks();
    EXPECT_TRUE(model->markedInOrder().isEmpty());
}

// ---------------------------------------------------------------- grid

class GridTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        // Codes are the upper-cased names zero-padded to six: 000ANA, 000BIA, 00CAIO and 00DAVI.
        // Every rate is 100.
        for (const char* n : {"Ana", "Bia", "Caio", "Davi"})
            addGuest(QString::fromLatin1(n).toUpper().rightJustified(6, QLatin1Char('0')),
                     QString::fromLatin1(n), {}, {}, 100.0);
        // The table is open before the grid is bound, and the grid is shown so that visualRect and
        // mouse clicks hit real cells.
        t->open();
        grid = std::make_unique<DbGrid>();
        grid->setDataSource(src.get());
        grid->resize(600, 300);
        grid->show();
    }
    void TearDown() override {
        // The grid goes first, because it holds the data source and the model that the base
        // TearDown is about to release.
        grid.reset();
        ModelTest::TearDown();
    }
    QPoint rowPoint(int row) const {
        // Centre of the row's column-1 cell: the point the mouse clicks use.
        return grid->visualRect(grid->datasetModel()->index(row, 1)).center();
    }
    std::unique_ptr<DbGrid> grid;
};

TEST_F(GridTest, ViewRowAndDatasetCursorMoveTogether) {
    EXPECT_EQ(grid->currentIndex().row(), 0);
    // recNo 3 maps to view row 2.
    t->setRecNo(3);
    EXPECT_EQ(grid->currentIndex().row(), 2) << "the view follows the dataset";
    t->last();
    EXPECT_EQ(grid->currentIndex().row(), 3);

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowPoint(1));
    EXPECT_EQ(t->recNo(), 2) << "clicking a row moves the dataset";
    grid->setCurrentIndex(grid->model()->index(0, 2));
    EXPECT_EQ(t->recNo(), 1);

    t->append();
    // After the four stored rows, the pending insert is row 4. Cancel then returns the cursor, and
    // the view, to record 1.
    EXPECT_EQ(grid->currentIndex().row(), 4) << "the new record's row is current";
    t->cancel();
    EXPECT_EQ(grid->currentIndex().row(), 0);
}

TEST_F(GridTest, CellEditPostsWhenTheViewMovesToAnotherRow) {
    DatasetModel* m = grid->datasetModel();
    const int rate = m->columnOf(QStringLiteral("HOS_DIARIA"));
    grid->setCurrentIndex(m->index(1, rate));
    // "321,5" is taken with a comma decimal. The value stays in the record buffer, and the stored
    // rate remains 100 until the row change posts it.
    ASSERT_TRUE(m->setData(m->index(1, rate), QStringLiteral("321,5")));
    EXPECT_EQ(t->state(), DataSetState::Edit);
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("000BIA"), QStringLiteral("HOS_DIARIA")).toDouble(),
                     100.0);

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowPoint(3));
    EXPECT_EQ(t->state(), DataSetState::Browse);
    EXPECT_EQ(t->recNo(), 4);
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("000BIA"), QStringLiteral("HOS_DIARIA")).toDouble(),
                     321.5);

    // A post refused on the way out: one message, the dataset and the view stay on the record.
    ASSERT_TRUE(m->setData(m->index(3, 1), QString()));  // the name is required
    // The answer is registered before the click that raises the message, so the dialog is answered
    // without blocking.
    qvtest::dialogs().answerMessage(QStringLiteral("DbGridError"), qv::dlg::Ok);
    // The post fails on the required name. Exactly one message is shown, and both the dataset and
    // the view stay on record 4.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowPoint(0));
    EXPECT_EQ(qvtest::dialogs().messagesShown().size(), 1);
    EXPECT_EQ(t->state(), DataSetState::Edit);
    EXPECT_EQ(t->recNo(), 4);
    EXPECT_EQ(grid->currentIndex().row(), 3);
    t->cancel();
    EXPECT_EQ(stored(QStringLiteral("00DAVI"), QStringLiteral("HOS_HOSPEDE")).toString(),
              QStringLiteral("Davi"));
}

TEST_F(GridTest, OpenCellEditorWritesBeforeAPostAndStopsItWhenRefused) {
    DatasetModel* m = grid->datasetModel();
    // An empty cell typed as text (a date cell has a date editor of its own).
    const QModelIndex vip = m->index(1, m->columnOf(QStringLiteral("HOS_VIP")));
    grid->setCurrentIndex(vip);
    t->edit();
    grid->edit(vip);
    auto* cell = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(cell, nullptr);
    cell->setText(QStringLiteral("talvez"));
    qvtest::dialogs().answerMessage(QStringLiteral("DbGridError"), qv::dlg::Ok);
    // "talvez" is not accepted for the logical field. The post shows one DbGridError message and
    // throws Abort, leaving the record in Edit with the cell editor open.
    EXPECT_THROW(t->post(), Abort);
    EXPECT_EQ(qvtest::dialogs().messagesShown().size(), 1);
    EXPECT_EQ(t->state(), DataSetState::Edit);
    EXPECT_TRUE(grid->isEditingCell()) << "the cell stays open to be corrected";

    cell->setText(QStringLiteral("S"));
    // With "S" in the open editor, the post writes it first; it is stored as 1 and the editor
    // closes.
    t->post();
    EXPECT_EQ(stored(QStringLiteral("000BIA"), QStringLiteral("HOS_VIP")).toInt(), 1);
    EXPECT_EQ(t->recNo(), 2);
    EXPECT_FALSE(grid->isEditingCell());

    // The dataset moved by code while a cell is open: the dataset goes where it was sent.
    grid->setCurrentIndex(m->index(1, 1));
    grid->edit(m->index(1, 1));
    ASSERT_TRUE(grid->isEditingCell());
    grid->viewport()->findChild<QLineEdit*>()->setText(QStringLiteral("Bianca"));
    // When the dataset is moved by code, the text in the open editor is dropped rather than
    // posted: the state returns to Browse and the stored name stays "Bia".
    t->last();
    EXPECT_EQ(t->recNo(), 4);
    EXPECT_EQ(t->state(), DataSetState::Browse);
    EXPECT_EQ(grid->currentIndex().row(), 3);
    EXPECT_EQ(stored(QStringLiteral("000BIA"), QStringLiteral("HOS_HOSPEDE")).toString(),
              QStringLiteral("Bia"));
}

TEST_F(GridTest, CtrlAndShiftSelectionsMarkRows) {
    // With multi-select on, a plain click moves the cursor without marking, and a Ctrl-click
    // toggles the mark on its row and moves the cursor there.
    grid->setMultiSelect(true);
    DatasetModel* m = grid->datasetModel();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowPoint(0));
    EXPECT_EQ(m->markedCount(), 0) << "a plain click marks nothing";
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(2));
    EXPECT_EQ(m->markedRows(), (QList<int>{2}));
    EXPECT_EQ(t->recNo(), 3);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(0));
    EXPECT_EQ(m->markedRows(), (QList<int>{0, 2}));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(2));
    EXPECT_EQ(m->markedRows(), (QList<int>{0})) << "Ctrl-click again unmarks";

    // The marks survive a refresh and show as the view's selection again.
    t->refresh();
    EXPECT_EQ(m->markedRows(), (QList<int>{0}));
    // After the refresh, the surviving mark is shown again as one selected row in the view.
    EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 1);

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowPoint(1));
    EXPECT_EQ(m->markedCount(), 0) << "a plain click clears the marks";
    // The Shift-click runs from the current row 1 to row 3, marking rows 1, 2 and 3.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(3));
    EXPECT_EQ(m->markedRows(), (QList<int>{1, 2, 3}));

    m->clearMarks();
    // clearMarks and markAll are mirrored in the view's selection model: empty, then all four
    // rows.
    EXPECT_TRUE(grid->selectionModel()->selectedRows().isEmpty());
    m->markAll();
    EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 4);
}

// Dataset::valueAt and displayTextAt answer the row under the cursor from the record buffer
// whenever the dataset edits, so while inserting that row shows the new record. Enabled once
// they read the buffer in Edit only.
TEST_F(ModelTest, RowUnderTheCursorKeepsItsValuesWhileANewRecordIsInserted) {
    addGuest(QStringLiteral("000001"), QStringLiteral("Ana"));
    addGuest(QStringLiteral("000002"), QStringLiteral("Bia"));
    t->open();
    // first() puts row 0 under the cursor, so the checks on row 0 are about the record under the
    // cursor while the new record sits on row 2.
    t->first();
    t->append();
    t->field(QStringLiteral("HOS_HOSPEDE")).setAsString(QStringLiteral("Caio"));
    EXPECT_EQ(cell(2, QStringLiteral("HOS_HOSPEDE")), QStringLiteral("Caio"));
    EXPECT_EQ(cell(0, QStringLiteral("HOS_HOSPEDE")), QStringLiteral("Ana"));
    EXPECT_EQ(cell(0, QStringLiteral("HOS_CODHOSPEDE")), QStringLiteral("000001"));
}

TEST_F(ModelTest, ALargeTableComesInAsTheViewScrollsAndMovesKeepTheRowList) {
    constexpr int kRows = 1000;
    auto code = [](int n) { return QString::number(n).rightJustified(6, QLatin1Char('0')); };
    db.connection().begin();
    // The thousand inserts run in one transaction; codes start at 000001.
    for (int n = 1; n <= kRows; ++n) addGuest(code(n), QStringLiteral("Guest %1").arg(n));
    db.connection().commit();
    t->open();
    const int first = model->rowCount();
    // Open reads only a first batch, so fewer rows than stored are shown and more can be fetched.
    EXPECT_LT(first, kRows);
    EXPECT_TRUE(model->canFetchMore({}));

    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    t->next();
    // recNo 40 maps to model row 39, which must stay current across fetchMore.
    t->setRecNo(40);
    EXPECT_EQ(model->currentRow(), 39);
    const int before = model->rowCount();
    model->fetchMore({});
    // fetchMore appends rows with rowsInserted and no model reset, and the proxy keeps pace.
    EXPECT_GT(model->rowCount(), before);
    EXPECT_GE(inserted.count(), 1);
    EXPECT_EQ(resets.count(), 0);  // appended rows, not a new list
    expectInStep(model->rowCount());
    EXPECT_EQ(model->currentRow(), 39);

    // The cursor going past the rows shown brings them into the model too.
    t->last();
    // last() pulls every remaining row into the model, so nothing is left to fetch.
    expectInStep(kRows);
    EXPECT_FALSE(model->canFetchMore({}));
    EXPECT_EQ(model->currentRow(), kRows - 1);
    EXPECT_EQ(cell(kRows - 1, QStringLiteral("HOS_HOSPEDE")),
              QStringLiteral("Guest %1").arg(kRows));
    // Codes start at 1, so row 200 holds code 000201.
    EXPECT_EQ(cell(200, QStringLiteral("HOS_CODHOSPEDE")), code(201));
    EXPECT_EQ(resets.count(), 0);
    // Marking all marks the records not read yet too.
    t->close();
    t->open();
    ASSERT_TRUE(model->canFetchMore({}));
    // After the reopen, only the first batch is loaded. markAll still marks all thousand records,
    // and afterwards the model and the proxy hold every row.
    model->markAll();
    EXPECT_EQ(model->markedCount(), kRows);
    expectInStep(kRows);
}
