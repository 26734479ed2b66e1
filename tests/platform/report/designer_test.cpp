// The layout designer: elements moved and sized on the 1 mm grid (mouse and arrow keys), undo,
// the format box, deleting what a computation fills, files, page setup, data views, the
// preview tab, and the program's hooks.
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPrintPreviewWidget>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QUndoStack>

#include "ReportFixture.h"
#include "platform/db/Database.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/report/DataPanel.h"
#include "platform/report/DesignView.h"
#include "platform/report/Designer.h"
#include "platform/report/DisplayFormat.h"
#include "platform/report/LayoutFile.h"
#include "platform/report/PageSetupDialog.h"
#include "platform/report/PreviewDialog.h"
#include "platform/report/PropertyPanel.h"

using namespace rt;

namespace {

// Fixture: a two-row Stays table registered as DBStays, and a layout whose detail band holds a
// label, a currency field and a date field, plus a summary label. A computation for RBStays fills
// LBNotCobr, and the hooks hand both pipelines and computations to the designer.
class DesignerTest : public ::testing::Test {
protected:
    void SetUp() override {
        setDisplayFormat(std::make_unique<TmyDisplayFormat>());
        stays = table("Stays",
                      {{u("Quarto"), DataType::String, 5},
                       {u("Total"), DataType::Currency},
                       {u("Entrada"), DataType::Date}},
                      {{u("101"), 10.5, QDate(2026, 3, 5)}, {u("102"), 20.0, QDate(2026, 3, 6)}});
        pipes.add(u("DBStays"), stays.get());
        layout.name = u("RBStays");
        layout.title = u("ESTADAS");
        layout.report.pipeline = u("DBStays");
        // x = 10.4 lies off the 1 mm grid, so the first move shows snapping.
        Element titulo = label("LBTitulo", 10.4, 2, 40, 5, "Quartos");
        layout.report.bands.push_back(
            band(BandKind::Detail, 8,
                 {titulo, data("DBValor", "DBStays", "Total", 60, 2, 30, 5),
                  data("DBEntrada", "DBStays", "Entrada", 100, 2, 30, 5)}));
        layout.report.bands.push_back(
            band(BandKind::Summary, 8, {label("LBNotCobr", 0, 0, 40, 5, "")}));
        // The last argument lists the elements this computation fills. That list is what makes
        // deleting LBNotCobr ask first.
        comps.add(u("RBStays"), u("summary"),
                  [](BandContext& c) { c.setText(u("LBNotCobr"), u("total")); }, {u("LBNotCobr")});
        hooks.pipelines = &pipes;
        hooks.computations = &comps;
    }
    // Clears the global display format, so later tests start from the engine's own.
    void TearDown() override { setDisplayFormat(nullptr); }

    // Looks the name up in a copy of the designer's layout and copies the element into the member
    // `found`, so the reference outlives the copy. An unknown name returns a shared default
    // Element with an empty name. Each call overwrites `found`, so hold only one result at a time.
    const Element& element(const Designer& d, const char* name) {
        static Element none;
        Layout copy = d.layout();
        const Layout::Found f = copy.find(u(name));
        if (!f.element) return none;
        found = *f.element;
        return found;
    }

    std::unique_ptr<qv::db::MemTable> stays;
    PipelineSet pipes;
    Computations comps;
    Layout layout;
    DesignerHooks hooks;
    Element found;
};

}  // namespace

TEST_F(DesignerTest, ArrowKeysMoveAndSizeOnTheMillimetreGridAndUndoTakesThemBack) {
    Designer d(layout, {}, hooks);
    d.select(u("LBTitulo"));
    // Moving right from 10.4 lands on 11, the next whole millimetre, not on 11.4.
    QTest::keyClick(d.view(), Qt::Key_Right);
    EXPECT_EQ(element(d, "LBTitulo").x, 11) << "10.4 mm moves onto the grid";
    QTest::keyClick(d.view(), Qt::Key_Down);
    QTest::keyClick(d.view(), Qt::Key_Down);
    EXPECT_EQ(element(d, "LBTitulo").y, 4);
    // Shift with an arrow resizes instead of moving: left narrows the width from 40 to 39, and up
    // shortens the height from 5 to 4.
    QTest::keyClick(d.view(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(element(d, "LBTitulo").width, 39);
    QTest::keyClick(d.view(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(element(d, "LBTitulo").height, 4);
    EXPECT_TRUE(d.modified());
    // Five commands are stacked: right, two downs and two resizes. Undoing all five gives back the
    // original layout and clears modified.
    EXPECT_EQ(d.undoStack()->count(), 5);
    for (int i = 0; i < 5; ++i) d.undoStack()->undo();
    EXPECT_TRUE(d.layout() == layout);
    EXPECT_FALSE(d.modified());
    d.undoStack()->redo();
    EXPECT_EQ(element(d, "LBTitulo").x, 11);
    EXPECT_EQ(d.selected(), u("LBTitulo")) << "the selection stays through undo and redo";
    // Nothing moves left of the band's edge.
    for (int i = 0; i < 15; ++i) QTest::keyClick(d.view(), Qt::Key_Left);
    EXPECT_EQ(element(d, "LBTitulo").x, 0);
}

TEST_F(DesignerTest, AnElementDraggedWithTheMouseLandsOnWholeMillimetres) {
    Designer d(layout, {}, hooks);
    d.resize(1200, 800);
    d.show();
    QApplication::processEvents();
    DesignView* view = d.view();
    // At zoom 2 the millimetre offsets span twice as many pixels before they are mapped to integer
    // viewport points.
    view->setZoom(2);
    ElementItem* item = view->itemOf(u("LBTitulo"));
    ASSERT_TRUE(item);
    // The press is at (5, 2) inside the item, so it grabs the element rather than the band. The
    // target adds 7.3 and 1.6 mm to that point.
    const QPoint from = view->mapFromScene(item->mapToScene(QPointF(5, 2)));
    const QPoint to = view->mapFromScene(item->mapToScene(QPointF(5 + 7.3, 2 + 1.6)));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    // Moving through the midpoint gives the drag an intermediate mouse event before the release.
    QTest::mouseMove(view->viewport(), (from + to) / 2);
    QTest::mouseMove(view->viewport(), to);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
    EXPECT_EQ(element(d, "LBTitulo").x, 18);  // 10.4 + 7.3 = 17.7
    EXPECT_EQ(element(d, "LBTitulo").y, 4);   // 2 + 1.6 = 3.6
    EXPECT_EQ(d.selected(), u("LBTitulo"));
    // The whole drag is one undo entry, not one per mouse move.
    EXPECT_EQ(d.undoStack()->count(), 1);

    // A band's bottom edge dragged down sets its height in whole millimetres.
    BandItem* detail = view->bandItem({BandKind::Detail, {}});
    ASSERT_TRUE(detail);
    const QPoint edge = view->mapFromScene(detail->mapToScene(QPointF(150, 7.7)));
    const QPoint lower = view->mapFromScene(detail->mapToScene(QPointF(150, 7.7 + 4.4)));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, edge);
    QTest::mouseMove(view->viewport(), lower);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, lower);
    EXPECT_EQ(d.layout().report.band(BandKind::Detail)->height, 12);
    d.hide();
}

TEST_F(DesignerTest, TheFormatBoxOffersTheFormatsOfTheFieldsType) {
    Designer d(layout, {}, hooks);
    // Each case gives an element, the number of formats offered for its field's type, the index
    // picked, and the format stored at that index.
    struct Case {
        const char* element;
        int choices;
        int pick;
        const char* format;
    };
    // The currency field is offered 13 numeric formats and the date field 9, the same counts the
    // display-format tests expect per type.
    const Case cases[] = {{"DBValor", 13, 1, "#.0,00;-#.0,00"}, {"DBEntrada", 9, 2, "dd.mm.yyyy"}};
    for (const Case& c : cases) {
        d.select(u(c.element));
        QComboBox* box = d.properties()->formatBox();
        ASSERT_TRUE(box) << c.element;
        ASSERT_EQ(box->count(), c.choices) << c.element;
        EXPECT_EQ(box->itemData(c.pick).toString(), u(c.format));
        // Emits activated directly, as a pick from the list would. The picked item's data becomes
        // the element's format.
        box->activated(c.pick);
        EXPECT_EQ(element(d, c.element).format, u(c.format));
    }
    // A format typed by hand is kept as typed.
    d.select(u("DBValor"));
    QComboBox* box = d.properties()->formatBox();
    // Typed text is applied only when the line edit reports editingFinished, and it is stored
    // without being matched to a listed choice.
    box->setEditText(u("R$###,###,##0.00"));
    Q_EMIT box->lineEdit()->editingFinished();
    EXPECT_EQ(element(d, "DBValor").format, u("R$###,###,##0.00"));
    d.select(u("LBTitulo"));
    // A label is bound to no field, so the panel shows no format box for it.
    EXPECT_EQ(d.properties()->formatBox(), nullptr) << "a label takes no format";
}

TEST_F(DesignerTest, DeletingAnElementAComputationFillsAsksFirst) {
    Designer d(layout, {}, hooks);
    auto& dialogs = qvtest::dialogs();
    d.select(u("LBNotCobr"));
    // The question is answered by its id. The first Delete is refused with No, and the second goes
    // through with Yes, so two messages are shown in all.
    dialogs.answerMessage(u("DesignerDeleteUsed"), qv::dlg::No);
    QTest::keyClick(d.view(), Qt::Key_Delete);
    EXPECT_EQ(element(d, "LBNotCobr").name, u("LBNotCobr")) << "No keeps it";
    dialogs.answerMessage(u("DesignerDeleteUsed"), qv::dlg::Yes);
    QTest::keyClick(d.view(), Qt::Key_Delete);
    EXPECT_TRUE(element(d, "LBNotCobr").name.isEmpty()) << "Yes deletes it";
    ASSERT_EQ(dialogs.messagesShown().size(), 2);
    EXPECT_TRUE(dialogs.messagesShown()[0].contains(u("LBNotCobr")));
    // What no computation fills goes without a question.
    d.select(u("LBTitulo"));
    // LBTitulo is in no computation's list, so the delete adds no message and stays on the undo
    // stack like any other edit.
    EXPECT_TRUE(d.deleteElement(u("LBTitulo")));
    EXPECT_EQ(dialogs.messagesShown().size(), 2);
    d.undoStack()->undo();
    EXPECT_EQ(element(d, "LBTitulo").name, u("LBTitulo"));
}

TEST_F(DesignerTest, NewElementsGoWhereTheBandWasClickedWithNamesOfTheirOwn) {
    Designer d(layout, {}, hooks);
    // Sets the band and the point (12, 3) where the next added elements are placed.
    d.setCurrentBand({BandKind::Summary, {}}, QPointF(12, 3));
    const QString a = d.addElement(ElementKind::Label);
    const QString b = d.addElement(ElementKind::SubReport);
    // Each new name is the kind's own word plus a counter: the first label is Rotulo1 and the
    // first subreport is SubRelatorio1.
    EXPECT_EQ(a, u("Rotulo1"));
    EXPECT_EQ(b, u("SubRelatorio1"));
    Layout copy = d.layout();
    const Layout::Found f = copy.find(a);
    ASSERT_TRUE(f.element);
    EXPECT_EQ(f.band->kind, BandKind::Summary);
    EXPECT_EQ(f.element->x, 12);
    EXPECT_EQ(f.element->y, 3);
    EXPECT_EQ(d.selected(), b);
    // A subreport adds a report path. After setCurrentReport, new elements go into that
    // subreport's detail band, whose path is SubRelatorio1/detail.
    EXPECT_EQ(d.reportPaths(), QStringList{b});
    d.setCurrentReport(b);
    const QString inner = d.addElement(ElementKind::DataText);
    copy = d.layout();
    EXPECT_EQ(copy.find(inner).bandPath, u("SubRelatorio1/detail"));
}

TEST_F(DesignerTest, SaveAsWritesTheFileAndADamagedOrOversizedFileOpenedLeavesTheLayout) {
    Designer d(layout, {}, hooks);
    auto& dialogs = qvtest::dialogs();
    d.select(u("LBTitulo"));
    d.moveSelected(5, 0);
    const QString path = qvtest::tempPath(u("Pessoal.dft"));
    // The answered name has no extension; saveAs adds .dft, so fileName ends up as Pessoal.dft.
    dialogs.answerFiles({qvtest::tempPath(u("Pessoal"))});
    d.saveAs();
    EXPECT_EQ(d.fileName(), path);
    EXPECT_FALSE(d.modified());
    EXPECT_TRUE(loadLayout(path) == d.layout());

    const QString bad = qvtest::tempPath(u("ruim.dft"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A file the loader refuses. Opening it shows LayoutLoadError naming the file and leaves both
    // the layout and fileName as they were.
    f.write(
        "{\"format\": \"quarvel-layout\", \"version\": 1, \"page\": {}, \"report\": {\"bandas\": "
        "[]}}");
    f.close();
    const Layout before = d.layout();
    dialogs.answerFiles({bad});
    dialogs.answerMessage(u("LayoutLoadError"), qv::dlg::Ok);
    d.open();
    EXPECT_TRUE(d.layout() == before);
    EXPECT_EQ(d.fileName(), path);
    ASSERT_EQ(dialogs.messagesShown().size(), 1);
    EXPECT_TRUE(dialogs.messagesShown()[0].contains(bad));

    dialogs.answerFiles({path});
    d.open();
    // Reopening the saved file brings back the moved x, read as 15.
    EXPECT_EQ(element(d, "LBTitulo").x, 15);

    // A file of the size limit opens; one byte more is refused unread.
    QByteArray json = toJson(layout);
    // Valid JSON is padded with spaces to one byte over the limit, then to exactly the limit. The
    // over-size file is refused with a message naming the file and "limite". The at-limit file
    // opens and replaces the layout with the fixture's, where x is still 10.4.
    for (const qint64 size : {kMaxLayoutFileBytes + 1, kMaxLayoutFileBytes}) {
        SCOPED_TRACE(size);
        const QString big = qvtest::tempPath(QStringLiteral("grande%1.dft").arg(size));
        QFile g(big);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write(json + QByteArray(size - json.size(), ' '));
        g.close();
        const bool refused = size > kMaxLayoutFileBytes;
        dialogs.clearShown();
        dialogs.answerFiles({big});
        if (refused) dialogs.answerMessage(u("LayoutLoadError"), qv::dlg::Ok);
        d.open();
        const QStringList shown = dialogs.messagesShown();
        ASSERT_EQ(shown.size(), refused ? 1 : 0);
        if (refused) {
            EXPECT_TRUE(shown[0].contains(big));
            EXPECT_TRUE(shown[0].contains(u("limite")));
            EXPECT_EQ(d.fileName(), path);
            EXPECT_EQ(element(d, "LBTitulo").x, 15);
        } else {
            EXPECT_EQ(d.fileName(), big);
            EXPECT_EQ(element(d, "LBTitulo").x, 10.4);
        }
    }
}

TEST_F(DesignerTest, PageSetupChangesThePaperAndColumns) {
    Designer d(layout, {}, hooks);
    auto& dialogs = qvtest::dialogs();
    // onExec runs the lambda in place of the dialog's own event loop and returns the lambda's
    // result as the exec result.
    dialogs.onExec(u("ReportPageSetup"), [](QDialog& dialog) {
        auto& p = static_cast<PageSetupDialog&>(dialog);
        p.paperWidth()->setValue(80);
        p.paperHeight()->setValue(297);
        p.columns()->setValue(3);
        // Positions are separated by ";" and use a comma as the decimal mark, so "4,826" is read
        // as 4.826.
        p.columnPositions()->setText(u("4,826; 76; 147"));
        p.accept();
        return p.result();
    });
    d.pageSetup();
    // A custom width of 80 matches no named paper, so paperName becomes Custom.
    EXPECT_EQ(d.layout().page.paperName, u("Custom"));
    EXPECT_EQ(d.layout().page.paperWidth, 80);
    EXPECT_EQ(d.layout().page.columns, 3);
    EXPECT_EQ(d.layout().page.columnPositions, (std::vector<double>{4.826, 76, 147}));
    // Positions that do not match the columns are refused with a message; the dialog stays.
    dialogs.onExec(u("ReportPageSetup"), [](QDialog& dialog) {
        auto& p = static_cast<PageSetupDialog&>(dialog);
        p.columnPositions()->setText(u("4,826; 76"));
        p.accept();
        EXPECT_EQ(p.result(), int(QDialog::Rejected));
        return int(QDialog::Rejected);
    });
    dialogs.answerMessage(u("PageSetupProblem"), qv::dlg::Ok);
    d.pageSetup();
    EXPECT_EQ(d.layout().page.columnPositions.size(), 3u);
    // Only the accepted setup went onto the undo stack. Undoing it returns the paper width to 210.
    d.undoStack()->undo();
    EXPECT_EQ(d.layout().page.paperWidth, 210);
}

TEST_F(DesignerTest, DataViewsAreCheckedBeforeTheyAreKept) {
    qv::db::Database db;
    db.setFileName(qvtest::tempPath(u("d.db")));
    db.setKey("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff", true);
    db.open(true);
    db.connection().execScript(
        u("CREATE TABLE HOSPEDE (HOS_CODHOSPEDE VARCHAR(6), HOS_HOSPEDE VARCHAR(40));"
          "CREATE TABLE UCTabUsers (UCLogin VARCHAR(20));"));
    // Views are checked against this database with a policy forbidding tables that match UCTab*.
    hooks.renderOptions.database = &db;
    hooks.renderOptions.viewPolicy.forbiddenTables = {u("UCTab*")};
    Designer d(layout, {}, hooks);
    auto& dialogs = qvtest::dialogs();
    dialogs.answerMessage(u("DesignerViewRefused"), qv::dlg::Ok);
    // addView refuses the forbidden table, names the view in quotes in the message, and keeps no
    // view.
    EXPECT_FALSE(d.dataPanel()->addView(u("DVUsuarios"), u("SELECT * FROM UCTabUsers")));
    EXPECT_TRUE(d.layout().dataViews.empty());
    ASSERT_EQ(dialogs.messagesShown().size(), 1);
    EXPECT_TRUE(dialogs.messagesShown()[0].contains(u("\"DVUsuarios\"")));

    dialogs.answerInput(u("DesignerViewName"), u("DVHospedes"));
    dialogs.answerInput(u("DesignerViewSql"), u("SELECT HOS_HOSPEDE FROM HOSPEDE"));
    // newView takes the name and SQL from the two answered inputs. Once accepted, the view's
    // columns become its fields and its name is listed as a pipeline.
    d.dataPanel()->newView();
    ASSERT_EQ(d.layout().dataViews.size(), 1u);
    EXPECT_EQ(d.dataPanel()->fieldsOf(u("DVHospedes")), QStringList{u("HOS_HOSPEDE")});
    EXPECT_TRUE(d.dataPanel()->pipelineNames().contains(u("DVHospedes")));
    dialogs.answerMessage(u("DesignerViewRefused"), qv::dlg::Ok);
    // A second statement is refused even after an allowed SELECT, and the stored SQL stays as it
    // was.
    EXPECT_FALSE(d.dataPanel()->changeView(u("DVHospedes"), u("SELECT 1; DELETE FROM HOSPEDE")));
    EXPECT_EQ(d.layout().dataViews[0].sql, u("SELECT HOS_HOSPEDE FROM HOSPEDE"));
}

TEST_F(DesignerTest, TheViewTabRendersTheLayoutBeingDesigned) {
    Designer d(layout, {}, hooks);
    // Showing the preview tab renders the layout: one page with the label text and the text the
    // summary computation set.
    d.tabs()->setCurrentWidget(d.previewPane());
    EXPECT_EQ(d.previewPane()->view()->pageCount(), 1);
    const QStringList texts = d.previewPane()->document().pages[0].texts();
    EXPECT_TRUE(texts.contains(u("Quartos")));
    EXPECT_TRUE(texts.contains(u("total"))) << "the document's computations run in the preview";
    // A layout that cannot be rendered gives a message, not a crash.
    Layout broken = layout;
    // DBNaoHa is not a registered pipeline, so the render fails and refreshPreview shows
    // DesignerPreviewError instead.
    broken.report.pipeline = u("DBNaoHa");
    d.setLayout(broken);
    qvtest::dialogs().answerMessage(u("DesignerPreviewError"), qv::dlg::Ok);
    d.refreshPreview();
    EXPECT_EQ(qvtest::dialogs().messagesShown().size(), 1);
}

// Modal through the dialog host; the program's menus and file handling replace the designer's
// own; closing after a change asks whether to save it.
TEST_F(DesignerTest, TheProgramsHooksAndTheClose) {
    // These count how often the program's save and close hooks run.
    int saves = 0, closes = 0;
    hooks.onSave = [&](Designer& d) {
        ++saves;
        d.saveTo(qvtest::tempPath(u("hook.dft")));
    };
    hooks.onClose = [&](Designer&) { ++closes; };
    hooks.extendMenus = [](Designer&, QMenuBar* bar) {
        bar->addMenu(u("Layouts"))->setObjectName(u("LayoutMenu"));
    };
    hooks.settingsFile = qvtest::tempPath(u("QuarvelPrt.ini"));
    auto& dialogs = qvtest::dialogs();
    // The designer runs modal through the dialog host, and this lambda acts in place of the user
    // while it is open.
    dialogs.onExec(u("ReportDesigner"), [&](QDialog& dialog) {
        auto& d = static_cast<Designer&>(dialog);
        EXPECT_TRUE(d.menuBar()->findChild<QMenu*>(u("LayoutMenu")));
        QStringList tabs;
        for (int i = 0; i < d.tabs()->count(); ++i) tabs << d.tabs()->tabText(i);
        EXPECT_EQ(tabs, (QStringList{u("Dados"), u("Desenho"), u("Visualizar")}));
        d.select(u("LBTitulo"));
        d.moveSelected(0, 1);
        // Cancel on the save question keeps the designer open without calling onClose. Yes then
        // calls onSave once, which writes hook.dft, and closes, calling onClose.
        dialogs.answerMessage(u("DesignerSaveChanges"), qv::dlg::Cancel);
        d.accept();
        EXPECT_EQ(closes, 0) << "Cancel keeps the window open";
        dialogs.answerMessage(u("DesignerSaveChanges"), qv::dlg::Yes);
        d.accept();
        return d.result();
    });
    Layout l = layout;
    QString file;
    // designLayout writes the designer's final layout back into `l`, so LBTitulo's y goes from 2
    // to 3.
    EXPECT_EQ(designLayout(l, file, hooks), int(QDialog::Accepted));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(l.find(u("LBTitulo")).element->y, 3) << "the layout as the designer left it";
    // The designer leaves a settings file at the path the hooks named.
    EXPECT_TRUE(QFile::exists(hooks.settingsFile));
}
