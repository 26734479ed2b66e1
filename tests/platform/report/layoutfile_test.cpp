// The layout file: every item written and read back the same, strict reading of damaged files
// (a message naming the file and the item, the held layout kept).
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include "ReportFixture.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/report/LayoutFile.h"
#include "platform/report/Renderer.h"

using namespace rt;

namespace {

// One element of every kind, a nested sub-report with a group, and a data view.
Layout everything() {
    // A landscape custom paper, fractional margins and three placed columns check that the page
    // settings survive the file.
    Layout l;
    l.name = u("RBNotCobr");
    l.title = u("NOTA DE COBRANÇA");
    l.page.paperName = u("Custom");
    l.page.paperWidth = 80;
    l.page.paperHeight = 297;
    l.page.landscape = true;
    l.page.marginLeft = 4.826;
    l.page.columns = 3;
    l.page.columnWidth = 66.7;
    l.page.columnPositions = {4.826, 76, 147};
    l.page.columnsAcrossFirst = false;

    Element lb = label("LBTitulo", 1.5, 2.25, 60, 6, "MOVIMENTAÇÃO DO APARTAMENTO");
    // The font sets a family, a fractional size of 12.5 and all three flags.
    lb.font = FontSpec{u("Liberation Serif"), 12.5, true, true, true};
    lb.color = QColor(10, 20, 30);
    lb.align = Align::Center;
    Element memo = text(ElementKind::Memo, "MMObs", 0, 8, 100, 10);
    memo.text = u("linha 1\nlinha 2");
    memo.wordWrap = memo.stretch = true;
    Element sv = sysvar("SVPagina", SystemVarKind::PageNofM, 120, 0, 40, 5);
    sv.format = u("Folha %1/%2");
    Element pic = shape(ElementKind::Picture, "IMLogo", 0, 0, 30, 5);
    // An 8 x 6 pixel PNG, checked after reading to still decode at that size.
    pic.png = png(QSize(8, 6), Qt::red);
    pic.keepAspect = false;
    Element dbpic = shape(ElementKind::DataPicture, "DBLogo", 0, 0, 30, 5);
    dbpic.pipeline = u("DBEmpresa");
    dbpic.field = u("EMP_LOGOTIPO");
    Element line = shape(ElementKind::Line, "LNBase", 0, 0, 30, 5);
    line.linePosition = LinePosition::Bottom;
    line.penWidth = 0.5;
    line.penColor = QColor(0, 0, 255, 128);
    Element rect = shape(ElementKind::Rectangle, "RTBox", 0, 0, 30, 5);
    rect.fill = QColor(Qt::yellow);
    // A hidden rectangle, so visibility goes through the file too.
    rect.visible = false;

    Report items;
    items.pipeline = u("DBBar");
    // The items report turns printWhenEmpty off and has a group with newPage and reprintHeader
    // set. These flags must come through inside a nested sub-report.
    items.printWhenEmpty = false;
    items.bands.push_back(band(BandKind::PageHeader, 5, {label("LBCab", 0, 0, 20, 5, "Consumo")}));
    items.bands.push_back(
        band(BandKind::Detail, 5,
             {data("DBValor", "DBBar", "BAR_VALORTOTAL", 0, 0, 20, 5, "@currency")}));
    Group g;
    g.name = u("Produto");
    g.breakField = u("BAR_CODPRODUTO");
    g.newPage = g.reprintHeader = true;
    // A look-ahead Sum in the group header; the round-trip test finds it by its band path.
    g.header = band(BandKind::GroupHeader, 4,
                    {calc("CCSoma", "DBBar", "BAR_VALORTOTAL", CalcKind::Sum, CalcScope::Group, 0,
                          0, "Produto", true)});
    g.footer = band(BandKind::GroupFooter, 3);
    items.groups.push_back(g);
    Report outer;
    outer.pipeline = u("DBNotCobr");
    // The items sub-report sits inside the detail of another sub-report, two levels below the main
    // report.
    outer.bands.push_back(band(BandKind::Detail, 12, {subReport("SubBar", 2, 1, 70, 5, items)}));
    outer.bands.back().keepTogether = true;

    l.report.pipeline = u("DBNotCobr");
    l.report.bands.push_back(band(BandKind::Title, 30, {lb, memo, pic, dbpic}));
    l.report.bands.push_back(band(BandKind::PageHeader, 6, {sv, line, rect}));
    l.report.bands.push_back(
        band(BandKind::Summary, 20,
             {subReport("SubGrupos", 0, 0, 180, 10, outer),
              calc("CCTotal", "", "", CalcKind::Count, CalcScope::Report, 0, 12)}));
    // The summary band itself is hidden.
    l.report.bands.back().visible = false;
    // A data view with its SQL, a pipeline name and two field lists.
    l.dataViews.push_back({u("DVHosp"),
                           u("SELECT * FROM HOSPEDE"),
                           u("DBNotCobr"),
                           {u("HOS_CODHOSPEDE")},
                           {u("ENT_CODHOSPEDE")}});
    return l;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    // A file that can't be opened gives empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& data) {
    QFile f(path);
    // An ASSERT in a void helper ends only the helper. The calling test goes on but is marked
    // failed.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

}  // namespace

TEST(LayoutFile, EveryItemIsWrittenAndReadBackTheSame) {
    const Layout l = everything();
    const QString path = qvtest::tempPath(u("RBNotCobr.dft"));
    saveLayout(l, path);
    const QByteArray first = readAll(path);
    const QJsonObject root = QJsonDocument::fromJson(first).object();
    // At its root the file is JSON with a format tag and a version number.
    EXPECT_EQ(root.value(u("format")).toString(), u("quarvel-layout"));
    EXPECT_EQ(root.value(u("version")).toInt(), 1);

    const Layout back = loadLayout(path);
    // operator== compares the whole layout, so any item lost in the file fails here.
    EXPECT_TRUE(back == l);
    // find is not const, hence the const_cast on the loaded copy; here it only reads.
    const Layout::Found pic = const_cast<Layout&>(back).find(u("IMLogo"));
    ASSERT_TRUE(pic.element);
    EXPECT_EQ(QImage::fromData(pic.element->png).size(), QSize(8, 6)) << "pictures are kept as PNG";
    // The band path lists sub-report names from the outside in, then the group band and its group
    // name.
    EXPECT_EQ(const_cast<Layout&>(back).find(u("CCSoma")).bandPath,
              u("SubGrupos/SubBar/groupHeader:Produto"));

    const QString again = qvtest::tempPath(u("again.dft"));
    saveLayout(back, again);
    // Saving what was read gives identical bytes, so the writer always uses one order and
    // spelling.
    EXPECT_EQ(readAll(again), first) << "saving what was read writes the same bytes";

    // A changed item no longer compares equal.
    Layout changed = back;
    // Changing one flag breaks equality, so == compares lookAhead too.
    changed.find(u("CCSoma")).element->lookAhead = false;
    EXPECT_FALSE(changed == l);
}

TEST(LayoutFile, ASaveThatCannotBeWrittenNamesTheFileAndLeavesNothing) {
    // The folder does not exist, so writing must fail.
    const QString path = qvtest::tempPath(u("no/such/folder/RB.dft"));
    try {
        saveLayout(everything(), path);
        FAIL() << "no error";
    } catch (const LayoutError& e) {
        EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
    }
    // No file is left at the path, not even an empty or partial one.
    EXPECT_FALSE(QFile::exists(path));
}

// A damaged file is not loaded: a message names the file and the item, and the layout held
// before still prints.
TEST(LayoutFile, ADamagedFileIsRefusedByNameAndTheHeldLayoutStays) {
    Layout good;
    good.name = u("RBHeld");
    good.report.bands.push_back(
        band(BandKind::Title, 10, {label("LBTitulo", 0, 0, 50, 5, "Layout em uso")}));
    // toJson gives the bytes of a valid file, and each case below damages a copy of them.
    const QByteArray valid = toJson(good);

    struct Case {
        const char* what;
        QByteArray content;
        const char* item;  // what the message must name besides the file
    };
    // The replacements match the exact JSON text, so they depend on toJson's spacing, such as
    // "height": 10.
    const auto replaced = [&](const char* from, const char* to) {
        return QByteArray(valid).replace(from, to);
    };
    // Content that can't be parsed is reported by offset. Parsed content with a wrong item is
    // reported by that item's path, such as report.bands[0] or elements[0].
    const Case cases[] = {
        {"cut short", valid.left(valid.size() / 2), "offset"},
        {"empty", QByteArray(), "offset"},
        {"an old binary template", QByteArray("TPF0\x0bTppReport\x08RBNotCobr", 24), "offset"},
        {"another format", replaced("quarvel-layout", "other-layout"), "deste programa"},
        {"a newer version", replaced("\"version\": 1", "\"version\": 2"), "2"},
        {"an unknown property", replaced("\"wordWrap\"", "\"wordWarp\""), "LBTitulo"},
        {"a text where a number goes", replaced("\"height\": 10", "\"height\": \"dez\""),
         "report.bands[0]"},
        {"an unknown band", replaced("\"type\": \"title\"", "\"type\": \"titulo\""),
         "report.bands[0]"},
        {"a fraction of a column", replaced("\"columns\": 1", "\"columns\": 2.5"), "columns"},
        {"an element without a name", replaced("\"name\": \"LBTitulo\"", "\"name\": \"\""),
         "elements[0]"},
    };
    // Every case reuses one path; write truncates the file first.
    const QString path = qvtest::tempPath(u("RBHeld.dft"));
    auto& dialogs = qvtest::dialogs();
    for (const Case& c : cases) {
        write(path, c.content);
        Layout held = good;
        dialogs.clearShown();
        // Queues an Ok answer for the single message the failed load must show.
        dialogs.answerMessage(qv::dlg::Ok);
        EXPECT_FALSE(loadLayoutInto(held, path)) << c.what;
        const QStringList shown = dialogs.messagesShown();
        ASSERT_EQ(shown.size(), 1) << c.what;
        EXPECT_TRUE(shown[0].contains(path)) << c.what << ": " << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(u(c.item))) << c.what << ": " << shown[0].toStdString();
        // The held layout is left as it was and still renders its title.
        EXPECT_TRUE(held == good) << c.what;
        PipelineSet none;
        EXPECT_EQ(render(held, none).pages[0].texts(), QStringList{u("Layout em uso")}) << c.what;
    }

    // Two elements of one name: the second is named.
    Layout twice = good;
    // Two elements named LBTitulo: the error names the second one, with its path and name.
    twice.report.bands.push_back(
        band(BandKind::Summary, 5, {label("LBTitulo", 0, 0, 50, 5, "outro")}));
    write(path, toJson(twice));
    try {
        loadLayout(path);
        FAIL() << "a repeated name was read";
    } catch (const LayoutError& e) {
        EXPECT_EQ(e.item(), u("report.bands[1].elements[0] \"LBTitulo\""));
        EXPECT_EQ(e.file(), path);
    }

    // The valid file itself loads, without a message.
    write(path, valid);
    // A default Layout receives the valid file, and no message is shown.
    Layout held;
    dialogs.clearShown();
    EXPECT_TRUE(loadLayoutInto(held, path));
    EXPECT_TRUE(held == good);
    EXPECT_TRUE(dialogs.messagesShown().isEmpty());
}

// A file over the size limit, or one that is not a regular file, is refused before it is read;
// a file of the limit itself loads.
TEST(LayoutFile, WhatWeighsMoreThanALayoutMayIsRefusedUnread) {
    Layout good;
    good.name = u("RBHeld");
    good.report.bands.push_back(
        band(BandKind::Title, 10, {label("LBTitulo", 0, 0, 50, 5, "Layout em uso")}));
    const QByteArray valid = toJson(good);
    const QString fifo = qvtest::tempPath(u("fila.dft"));
    // A FIFO is not a regular file, and opening it to read would wait for a writer, so it must be
    // refused by kind before any read.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        const char* what;
        qint64 size;  // padded with blanks after the JSON; 0: the pipe
        const char* problem;
    } cases[] = {
        {"the limit", kMaxLayoutFileBytes, ""},
        {"one byte over", kMaxLayoutFileBytes + 1, "limite"},
        {"a pipe", 0, "arquivo comum"},
    };
    auto& dialogs = qvtest::dialogs();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString path = fifo;
        // Size 0 stands for the pipe. Other sizes write the JSON padded with blanks to exactly
        // that many bytes, which is still valid JSON.
        if (c.size) {
            path = qvtest::tempPath(u("RBHeld.dft"));
            write(path, valid + QByteArray(c.size - valid.size(), ' '));
            ASSERT_EQ(QFileInfo(path).size(), c.size);
        }
        // An empty problem text means the case must load.
        const bool refused = *c.problem != '\0';
        Layout held;
        dialogs.clearShown();
        if (refused) dialogs.answerMessage(qv::dlg::Ok);
        EXPECT_EQ(loadLayoutInto(held, path), !refused);
        const QStringList shown = dialogs.messagesShown();
        ASSERT_EQ(shown.size(), refused ? 1 : 0);
        if (refused) {
            EXPECT_TRUE(shown[0].contains(path)) << shown[0].toStdString();
            EXPECT_TRUE(shown[0].contains(u(c.problem))) << shown[0].toStdString();
            // A refused load leaves the default Layout it was given unchanged.
            EXPECT_TRUE(held == Layout{});
        } else {
            EXPECT_TRUE(held == good);
        }
    }
}

// A layout whose file would weigh more than the limit (a picture too large) is not written.
TEST(LayoutFile, ALayoutOverTheSizeLimitIsNotWritten) {
    Layout l;
    l.name = u("RBFoto");
    Element pic = shape(ElementKind::Picture, "IMFoto", 0, 0, 30, 5);
    // The picture bytes are over three quarters of the size limit, and the save must refuse them.
    QByteArray noise(int(kMaxLayoutFileBytes * 3 / 4 + 1), '\0');
    for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919) % 251);
    pic.png = noise;
    l.report.bands.push_back(band(BandKind::Title, 10, {pic}));
    const QString path = qvtest::tempPath(u("Foto.dft"));
    try {
        saveLayout(l, path);
        FAIL() << "written";
    } catch (const LayoutError& e) {
        EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(u("limite"))) << e.message().toStdString();
    }
    // The refused save leaves no file.
    EXPECT_FALSE(QFile::exists(path));
}

// A fixed text longer than a box can show is neither read nor written; the longest allowed is.
TEST(LayoutFile, TextsLongerThanALayoutMayHoldAreRefused) {
    const QString path = qvtest::tempPath(u("Texto.dft"));
    // The longest allowed text and one character more, each tried in a label and in the layout
    // title.
    for (const int length : {kMaxLayoutText, kMaxLayoutText + 1}) {
        SCOPED_TRACE(length);
        const bool refused = length > kMaxLayoutText;
        for (const bool inTitle : {false, true}) {
            SCOPED_TRACE(inTitle ? "title" : "label");
            Layout l;
            l.name = u("RBTexto");
            Element lb = label("LBLongo", 0, 0, 50, 5, "curto");
            if (inTitle)
                l.title = QString(length, QLatin1Char('x'));
            else
                lb.text = QString(length, QLatin1Char('x'));
            l.report.bands.push_back(band(BandKind::Title, 10, {lb}));
            // The file is removed first, so the exists check below sees only this save's result.
            QFile::remove(path);
            try {
                saveLayout(l, path);
                EXPECT_FALSE(refused) << "written";
            } catch (const LayoutError& e) {
                EXPECT_TRUE(refused) << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(inTitle ? u("title") : u("LBLongo")));
                EXPECT_FALSE(QFile::exists(path));
            }
            // The same layout written by another program.
            write(path, toJson(l));
            // toJson skips saveLayout's check, so this tests the load check alone. Its message
            // quotes "title" as the JSON key.
            try {
                EXPECT_TRUE(loadLayout(path) == l);
                EXPECT_FALSE(refused) << "read";
            } catch (const LayoutError& e) {
                EXPECT_TRUE(refused) << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(inTitle ? u("\"title\"") : u("LBLongo")))
                    << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(u("limite")));
            }
        }
    }
}
