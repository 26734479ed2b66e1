#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "data/board/BoardFixture.h"
#include "platform/dialogs/DialogHost.h"
#include "shell/board/PrincipalBoard.h"

using boardtest::BoardTest;

namespace {

QString s(const char* text) {
    return QString::fromUtf8(text);
}

void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The parts of the main window the board uses, around the board's part class.
class BoardWindow : public QWidget, public PrincipalBoard {
public:
    BoardWindow() {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        top = new QFrame(this);
        l->addWidget(top);
        combo = new QComboBox(top);
        refresh = new QPushButton(top);
        notebook = new QTabWidget(this);
        l->addWidget(notebook, 1);
        quartos = new QWidget;
        quartos->setObjectName(s("Quartos"));
        notebook->addTab(quartos, s("Quartos"));
        auto* mapa = new QWidget;
        mapa->setObjectName(s("Mapa"));
        notebook->addTab(mapa, s("Mapa"));
        auto item = [this](const char* name, bool checked) {
            auto* a = new QAction(this);
            a->setObjectName(s(name));
            a->setCheckable(true);
            a->setChecked(checked);
            return a;
        };
        TBoardControls c;
        c.Notebook = notebook;
        c.Quartos = quartos;
        c.PanelQuadTop = top;
        c.BuscApart = combo;
        c.BitBtn19 = refresh;
        c.Normal = item("Normal", true);
        c.Grande = item("Grande", false);
        c.Classico = item("Classico", true);
        c.NovoModelo = item("NovoModelo", false);
        c.Personalizado = item("Personalizado", false);
        CreateBoard(c);
        resize(790, 538);
    }

    // What the board asks of its window.
    void checkIn() override { ++entradas; }
    bool windowActive() const override { return true; }
    bool onlyPermanentForms() const override { return !janelaAberta; }
    bool refreshPending() const override { return pendente; }
    void showRefreshPending(bool v) override { pendente = v; }
    bool chooseSystemImages() override { return imagensConfirmadas; }

    QList<QFrame*> tiles() const {
        QList<QFrame*> out;
        if (ScrollApts && ScrollApts->widget())
            for (QFrame* f :
                 ScrollApts->widget()->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly))
                if (f->objectName().startsWith(s("Panel")) && !f->isHidden()) out << f;
        return out;
    }
    int tilesInFirstRow() const {
        int n = 0;
        for (QFrame* f : tiles()) n += f->y() == 0;
        return n;
    }
    QLabel* part(const char* prefix, const QString& code) const {
        QFrame* t = Tile(code);
        return t ? t->findChild<QLabel*>(s(prefix) + code) : nullptr;
    }

    QFrame* top;
    QComboBox* combo;
    QPushButton* refresh;
    QTabWidget* notebook;
    QWidget* quartos;
    int entradas = 0;
    bool pendente = false;
    bool janelaAberta = false;        // a window is open over the board
    bool imagensConfirmadas = false;  // the system images window is confirmed
};

QString current(TDM& dm) {
    return dm.MQryTBRecep.field(s("APA_CODAPARTAMENTO")).asString();
}

}  // namespace

TEST_F(BoardTest, TwelveRoomsInA790PixelWindow) {
    for (int i = 1; i <= 12; ++i)
        quarto(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QString::number(100 + i), i);
    BoardWindow w;
    w.show();
    settle();
    rebuild();
    ASSERT_TRUE(w.ScrollApts);
    ASSERT_EQ(w.tiles().size(), 12);
    EXPECT_EQ(w.tilesInFirstRow(), 6);
    QFrame* seventh = w.Tile(s("000007"));
    ASSERT_TRUE(seventh);
    EXPECT_EQ(seventh->geometry(), QRect(1, 114, 125, 113));
    EXPECT_EQ(w.Tile(s("000002"))->geometry(), QRect(127, 0, 125, 113));

    w.CreateApts(true);  // narrower than 799 pixels: the default columns
    EXPECT_EQ(w.tilesInFirstRow(), 6);

    w.BoardControls().Normal->setChecked(false);
    w.BoardControls().Grande->setChecked(true);
    w.CreateApts(true);
    EXPECT_EQ(w.tilesInFirstRow(), 5);
    EXPECT_EQ(w.Tile(s("000006"))->geometry(), QRect(1, 142, 151, 141));
    // The parts follow their anchors.
    EXPECT_EQ(w.part("Hospede", s("000006"))->geometry(), QRect(2, 122, 146, 14));
    EXPECT_EQ(w.part("ImageBlock", s("000006"))->geometry().topLeft(), QPoint(122, 94));

    // Large from the start: built normal, laid out again large.
    w.ScrollAptsFreeAll();
    rebuild();
    EXPECT_EQ(w.tilesInFirstRow(), 5);
    EXPECT_EQ(w.Tile(s("000001"))->size(), QSize(151, 141));

    // A wider window fits as many columns as the box allows, spreading the spare width.
    w.resize(1100, 600);
    settle();
    w.CreateApts(true);
    const int box = w.ScrollApts->width();
    const int columns = box / 154;
    ASSERT_GT(columns, 5);
    EXPECT_EQ(w.tilesInFirstRow(), columns);
    const int extra = qMax(0, (box - columns * 154 - 10) / columns);
    EXPECT_EQ(w.Tile(s("000001"))->size(), QSize(151 + extra, 141 + extra));
}

TEST_F(BoardTest, TilesShowTheirRows) {
    quarto(s("000001"), s("101"), 1);
    quarto(s("000002"), s("102"), 2);
    estadia(conn(), s("000001"), s("000002"), s("000002"), s("2026-03-05"), s("10:00:00"), 2);
    ocupa(conn(), s("000002"), s("000001"));
    BoardWindow w;
    w.show();
    rebuild();
    EXPECT_EQ(w.part("DBApart", s("000002"))->text(), s("102"));
    EXPECT_EQ(w.part("DBCateg", s("000002"))->text(), s("Luxo"));
    EXPECT_EQ(w.part("Hospede", s("000002"))->text(), s("João"));
    EXPECT_EQ(w.part("Hospede", s("000002"))->toolTip(),
              board(s("000002"), "HospedeHint").toString());
    EXPECT_EQ(w.part("Image", s("000002"))->toolTip(), board(s("000002"), "ImageHint").toString());
    EXPECT_FALSE(w.part("Image", s("000002"))->pixmap().isNull());
    EXPECT_TRUE(w.part("ImageBlock", s("000002"))->isVisibleTo(w.Tile(s("000002"))));
    EXPECT_FALSE(w.part("ImageBlock", s("000002"))->pixmap().isNull());
    EXPECT_TRUE(w.part("ImageHosps", s("000002"))->isVisibleTo(w.Tile(s("000002"))));
    EXPECT_FALSE(w.part("ImageHosp", s("000002"))->isVisibleTo(w.Tile(s("000002"))));
    EXPECT_EQ(w.part("Hospede", s("000001"))->text(), s("LIVRE"));
    EXPECT_FALSE(w.part("ImageBlock", s("000001"))->isVisibleTo(w.Tile(s("000001"))));
    EXPECT_TRUE(w.part("DBApart", s("000001"))->font().fixedPitch() ||
                QFontInfo(w.part("DBApart", s("000001"))->font()).fixedPitch());
    EXPECT_EQ(w.combo->count(), 2);

    // The stay is closed: the same tiles, refreshed.
    QPointer<QFrame> tile = w.Tile(s("000002"));
    conn().exec(
        s("UPDATE APARTAMENTO SET APA_SITUACAO = 'LIVRE', APA_CODENTRADA = NULL WHERE "
          "APA_CODAPARTAMENTO = '000002'"));
    rebuild();
    EXPECT_EQ(w.Tile(s("000002")), tile.data());
    EXPECT_EQ(w.part("Hospede", s("000002"))->text(), s("LIVRE"));
    EXPECT_FALSE(w.part("ImageBlock", s("000002"))->isVisibleTo(tile));
}

// Only the tiles whose rows read differently are written again: a mark left on the others stays,
// and the changed ones show their new rows, in the tile and in the room selector.
TEST_F(BoardTest, ARebuildWritesOnlyTheTilesOfChangedRows) {
    quarto(s("000001"), s("101"), 1);
    quarto(s("000002"), s("102"), 2);
    quarto(s("000003"), s("103"), 3);
    BoardWindow w;
    w.show();
    rebuild();
    ASSERT_EQ(w.tiles().size(), 3);
    const QPointer<QScrollArea> box = w.ScrollApts;
    auto mark = [&](const char* code) { w.part("DBApart", s(code))->setText(s("marca")); };
    auto selector = [&](int row) { return w.combo->model()->index(row, 0).data().toString(); };
    mark("000001");
    mark("000003");

    struct Step {
        const char* what;
        const char* sql;
        const char* changed;
        const char* shown;
    } steps[] = {
        {"nothing changed", "SELECT 1", nullptr, nullptr},
        {"one room renamed",
         "UPDATE APARTAMENTO SET APA_APARTAMENTO = '202' WHERE "
         "APA_CODAPARTAMENTO = '000002'",
         "000002", "202"},
        {"another room renamed",
         "UPDATE APARTAMENTO SET APA_APARTAMENTO = '301' WHERE "
         "APA_CODAPARTAMENTO = '000003'",
         "000003", "301"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        conn().exec(s(step.sql));
        rebuild();
        EXPECT_EQ(w.ScrollApts.data(), box.data()) << "the tiles are kept";
        EXPECT_EQ(w.part("DBApart", s("000001"))->text(), s("marca"));
        if (step.changed) {
            EXPECT_EQ(w.part("DBApart", s(step.changed))->text(), s(step.shown));
            EXPECT_EQ(selector(QString::fromLatin1(step.changed).right(1).toInt() - 1),
                      s(step.shown));
        }
    }
    EXPECT_EQ(w.part("DBApart", s("000002"))->text(), s("202"));
    EXPECT_EQ(selector(0), s("101"));

    // The forced refresh recomputes every row; rows that read as they did keep their tiles.
    w.part("DBApart", s("000002"))->setText(s("marca"));
    dm.LimpaInfoQuartos();
    EXPECT_EQ(w.part("DBApart", s("000002"))->text(), s("marca"));
    EXPECT_EQ(w.part("DBApart", s("000001"))->text(), s("marca"));
}

TEST_F(BoardTest, ClickingAndDoubleClickingTiles) {
    quarto(s("000001"), s("101"), 1);
    quarto(s("000002"), s("102"), 2);
    quarto(s("000003"), s("103"), 3);
    BoardWindow w;
    w.show();
    settle();
    rebuild();
    ASSERT_EQ(current(dm), s("000001"));
    EXPECT_EQ(w.PanelName.data(), w.Tile(s("000001")));

    QTest::mouseClick(w.Tile(s("000002")), Qt::LeftButton);
    EXPECT_EQ(current(dm), s("000002"));
    EXPECT_EQ(w.PanelName.data(), w.Tile(s("000002")));
    EXPECT_EQ(w.combo->currentText(), s("102"));

    QTest::mouseClick(w.part("Hospede", s("000003")), Qt::LeftButton);  // a part of a tile
    EXPECT_EQ(current(dm), s("000003"));
    EXPECT_EQ(w.PanelName.data(), w.Tile(s("000003")));
    EXPECT_FALSE(w.Tile(s("000002"))->property("qvRealcado").toBool());
    EXPECT_TRUE(w.Tile(s("000003"))->property("qvRealcado").toBool());

    QTest::mouseDClick(w.Tile(s("000003")), Qt::LeftButton);
    EXPECT_EQ(w.entradas, 1);
    QTest::mouseDClick(w.part("Image", s("000001")), Qt::LeftButton);
    EXPECT_EQ(w.entradas, 2);
    EXPECT_EQ(current(dm), s("000001"));

    // While an operation has the buttons switched off, nothing.
    w.notebook->setEnabled(false);
    QTest::mouseDClick(w.Tile(s("000002")), Qt::LeftButton);
    w.DBCtrlGridDblClick();
    EXPECT_EQ(w.entradas, 2);
    w.notebook->setEnabled(true);
    w.DBCtrlGridDblClick();
    EXPECT_EQ(w.entradas, 3);

    // The room selector moves the board and the highlight.
    Q_EMIT w.combo->activated(1);
    EXPECT_EQ(current(dm), s("000002"));
    EXPECT_EQ(w.PanelName.data(), w.Tile(s("000002")));
    // A rebuild keeps the selection and its highlight.
    rebuild();
    EXPECT_EQ(current(dm), s("000002"));
    EXPECT_TRUE(w.Tile(s("000002"))->property("qvRealcado").toBool());
}

TEST_F(BoardTest, TilesFollowRoomsThatComeAndGo) {
    quarto(s("000001"), s("101"), 1);
    quarto(s("000002"), s("102"), 2);
    BoardWindow w;
    w.show();
    rebuild();
    QPointer<QScrollArea> box = w.ScrollApts;
    ASSERT_EQ(w.tiles().size(), 2);

    quarto(s("000003"), s("103"), 3);  // a new room: every tile is built again
    rebuild();
    EXPECT_NE(w.ScrollApts.data(), box.data());
    EXPECT_EQ(w.tiles().size(), 3);

    box = w.ScrollApts;
    conn().exec(s("DELETE FROM APARTAMENTO WHERE APA_CODAPARTAMENTO = '000001'"));
    rebuild();
    EXPECT_EQ(w.ScrollApts.data(), box.data());
    EXPECT_EQ(w.Tile(s("000001")), nullptr);
    EXPECT_EQ(w.tiles().size(), 2);

    // The refresh button: rows recomputed and tiles kept, or, with a refresh pending, everything
    // built again.
    QPointer<QFrame> tile = w.Tile(s("000002"));
    watchBoard();
    w.BitBtn19Click();
    EXPECT_EQ(posted, (QStringList{s("000002"), s("000003")}));
    EXPECT_EQ(w.Tile(s("000002")), tile.data());
    w.pendente = true;
    clearWatch();
    w.BitBtn19Click();
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_NE(w.ScrollApts.data(), box.data());
    EXPECT_EQ(w.tiles().size(), 2);
    EXPECT_FALSE(w.pendente);  // the rebuild hides the pending refresh
}

// A tile out of sight is made without its parts: they are made, from the row as it is then, when
// the tile comes into sight or is asked for.
TEST_F(BoardTest, TilesOutOfSightGetTheirPartsWhenSeenOrAskedFor) {
    const int rooms = 48;  // eight rows of six: more than the box shows
    for (int i = 1; i <= rooms; ++i)
        quarto(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QString::number(100 + i), i);
    BoardWindow w;
    w.show();
    settle();
    rebuild();
    ASSERT_EQ(w.tiles().size(), rooms);
    auto frame = [&](const char* code) {
        for (QFrame* f : w.tiles())
            if (f->objectName() == s("Panel") + s(code)) return f;
        return static_cast<QFrame*>(nullptr);
    };
    auto made = [&](const char* code) {
        return frame(code)->findChild<QLabel*>(s("DBApart") + s(code)) != nullptr;
    };
    ASSERT_TRUE(made("000001"));
    EXPECT_TRUE(w.part("DBApart", s("000001"))->isVisible());
    ASSERT_FALSE(made("000048"));
    ASSERT_FALSE(made("000043"));

    // Rows that change while their tiles are out of sight are shown as they are when seen.
    conn().exec(
        s("UPDATE APARTAMENTO SET APA_APARTAMENTO = '948' WHERE APA_CODAPARTAMENTO = '000048'"));
    conn().exec(
        s("UPDATE APARTAMENTO SET APA_APARTAMENTO = '943' WHERE APA_CODAPARTAMENTO = '000043'"));
    rebuild();
    EXPECT_FALSE(made("000048"));

    QScrollBar* bar = w.ScrollApts->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(made("000048"));
    QLabel* apart = w.part("DBApart", s("000048"));
    EXPECT_EQ(apart->text(), s("948"));
    EXPECT_TRUE(apart->isVisible());
    EXPECT_FALSE(w.part("ImageBlock", s("000048"))->isVisibleTo(frame("000048")));
    EXPECT_EQ(w.part("Hospede", s("000048"))->geometry(), QRect(2, 94, 120, 14));

    // Asked for, a tile out of sight has its parts at once.
    bar->setValue(0);
    w.ScrollAptsFreeAll();
    rebuild();
    ASSERT_FALSE(made("000043"));
    EXPECT_EQ(w.part("DBApart", s("000043"))->text(), s("943"));
    EXPECT_TRUE(w.part("DBApart", s("000043"))->isVisible());
}

TEST_F(BoardTest, TileSizeOption) {
    for (int i = 1; i <= 7; ++i)
        quarto(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QString::number(100 + i), i);
    BoardWindow w;
    w.show();
    settle();
    rebuild();
    ASSERT_EQ(w.tilesInFirstRow(), 6);
    const TBoardControls& c = w.BoardControls();

    w.NormalClick(c.Grande);
    EXPECT_TRUE(c.Grande->isChecked());
    EXPECT_FALSE(c.Normal->isChecked());
    EXPECT_EQ(comp.ConfigInt(s("RoomIconSize")), 1);
    EXPECT_EQ(w.tilesInFirstRow(), 5);

    // Without the right on the menu item: the refusal and no change.
    comp.MenuItemEnabledHook = [](const QString& item) {
        return item != QLatin1String("CustomizaoQuartos");
    };
    qvtest::dialogs().answerMessage(qv::dlg::Ok);
    c.Normal->setChecked(true);  // what the menu does before the handler runs
    c.Grande->setChecked(false);
    w.NormalClick(c.Normal);
    EXPECT_TRUE(
        qvtest::dialogs().messagesShown().contains(s("Usuário não autorizado, acesso negado!")));
    EXPECT_TRUE(c.Grande->isChecked());
    EXPECT_FALSE(c.Normal->isChecked());
    EXPECT_EQ(comp.ConfigInt(s("RoomIconSize")), 1);
    EXPECT_EQ(w.tilesInFirstRow(), 5);

    // The custom style needs the system images window; cancelled, the style stays.
    comp.MenuItemEnabledHook = nullptr;
    w.imagensConfirmadas = false;
    w.NormalClick(c.Personalizado);
    EXPECT_TRUE(c.Classico->isChecked());
    EXPECT_FALSE(c.Personalizado->isChecked());
    EXPECT_EQ(comp.ConfigInt(s("ModelIcon")), 0);
    w.NormalClick(c.NovoModelo);
    EXPECT_TRUE(c.NovoModelo->isChecked());
    EXPECT_EQ(comp.ConfigInt(s("ModelIcon")), 1);
}

// The board's clock recomputes the rows whose moment passed and refreshes their tiles, but waits
// while an operation runs or a window is open over the board.
TEST_F(BoardTest, TheClockRefreshesTilesOnlyWithNothingOpenOverTheBoard) {
    quarto(s("000001"), s("101"), 1);
    estadia(conn(), s("000001"), s("000001"), s("000001"), s("2026-03-05"), s("14:00:00"));
    ocupa(conn(), s("000001"), s("000001"));
    BoardWindow w;
    w.show();
    settle();
    rebuild();
    ASSERT_TRUE(w.TimerHorarios);
    EXPECT_TRUE(w.TimerHorarios->isActive());
    QLabel* aviso = w.part("ImageBlock", s("000001"));
    QLabel* tempo = w.part("ImageTime", s("000001"));
    ASSERT_TRUE(aviso && tempo);
    const QString antes = aviso->toolTip();
    ASSERT_TRUE(antes.contains(s("está se encerrando"))) << qPrintable(antes);
    ASSERT_TRUE(tempo->isVisible());

    qv::sys::Clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(15, 0)));
    struct Espera {
        const char* what;
        std::function<void(bool)> set;
    } esperas[] = {
        {"an operation has the buttons off", [&](bool on) { w.notebook->setEnabled(!on); }},
        {"a window is open over the board", [&](bool on) { w.janelaAberta = on; }},
    };
    for (const Espera& e : esperas) {
        SCOPED_TRACE(e.what);
        e.set(true);
        w.TimerHorariosTimer();
        EXPECT_EQ(aviso->toolTip(), antes);
        EXPECT_TRUE(tempo->isVisible());
        e.set(false);
    }
    w.TimerHorariosTimer();
    EXPECT_TRUE(aviso->toolTip().contains(s("está encerrado, porém")));
    EXPECT_FALSE(tempo->isVisible());
}

// A room deleted from its register leaves the board at once; a delete the rules refuse (the room
// is occupied) leaves its tile where it is.
TEST_F(BoardTest, ADeletedRoomLeavesTheBoardAndARefusedDeleteKeepsItsTile) {
    quarto(s("000001"), s("101"), 1);
    quarto(s("000002"), s("102"), 2);
    estadia(conn(), s("000001"), s("000002"), s("000001"), s("2026-03-06"), s("12:00:00"));
    ocupa(conn(), s("000002"), s("000001"));
    BoardWindow w;
    w.show();
    settle();
    rebuild();
    ASSERT_TRUE(w.Tile(s("000001")) && w.Tile(s("000002")));

    dm.TBApart.open();
    ASSERT_TRUE(dm.TBApart.locate(s("APA_CODAPARTAMENTO"), s("000002")));
    qvtest::dialogs().answerMessage(qv::dlg::Ok);
    EXPECT_THROW(dm.TBApart.remove(), qv::db::Abort);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.Tile(s("000002")));

    ASSERT_TRUE(dm.TBApart.locate(s("APA_CODAPARTAMENTO"), s("000001")));
    dm.TBApart.remove();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w.Tile(s("000001")));
    EXPECT_TRUE(w.Tile(s("000002")));
    EXPECT_EQ(w.tiles().size(), 1);
}

// A room's picture is fitted to its part, proportionally, at either tile size.
TEST_F(BoardTest, RoomPicturesFitTheirPartAtEitherTileSize) {
    quarto(s("000001"), s("101"), 1);
    BoardWindow w;
    w.show();
    settle();
    rebuild();
    auto fitted = [&w]() -> QSize {
        const QLabel* image = w.part("Image", s("000001"));
        const QSize shown = image->pixmap().size();
        EXPECT_FALSE(shown.isEmpty());
        EXPECT_LE(shown.width(), image->width());
        EXPECT_LE(shown.height(), image->height());
        EXPECT_TRUE(shown.width() == image->width() || shown.height() == image->height());
        return shown;
    };
    const QSize normal = fitted();
    w.NormalClick(w.BoardControls().Grande);
    ASSERT_TRUE(w.BoardControls().Grande->isChecked());
    const QSize grande = fitted();
    EXPECT_GT(grande.width() * grande.height(), normal.width() * normal.height());
}
