#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QStyle>

#include "platform/dialogs/DialogHost.h"
#include "shell/TComponentes.h"
#include "support/TestEnv.h"

namespace {

QMap<QString, QString> imagesSystem(TComponentes& c) {
    QMap<QString, QString> out;
    for (const TSettingKey& k : CompSettings::SettingsKeys())
        if (k.section == QLatin1String("ImagesSystem"))
            out.insert(k.key, c.RegIniCtrl.readString(k.section, k.key));
    return out;
}

void chooseColour(QComboBox* box, const QColor& colour) {
    const int i = box->findData(colour);
    ASSERT_GE(i, 0);
    box->setCurrentIndex(i);
}

}  // namespace

// Only pixels of exactly the old 24-bit colour change; one step off in any channel stays.
TEST(SystemImages, ReplaceColorChangesOnlyExactMatches) {
    QImage img(3, 3, QImage::Format_ARGB32);
    const QRgb cells[9] = {qRgb(0, 0, 0), qRgb(1, 0, 0),       qRgb(0, 1, 0),
                           qRgb(0, 0, 1), qRgb(0, 0, 0),       qRgb(255, 255, 255),
                           qRgb(0, 0, 0), qRgb(128, 128, 128), qRgba(0, 0, 0, 0)};
    for (int i = 0; i < 9; ++i) img.setPixel(i % 3, i / 3, cells[i]);
    const QColor novo(200, 10, 30);
    EXPECT_EQ(CompImages::ReplaceColor(img, novo, Qt::black), novo);
    EXPECT_EQ(img.format(), QImage::Format_RGB888);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const bool black = (cells[i] & 0xFFFFFF) == 0;
        EXPECT_EQ(img.pixel(i % 3, i / 3) & 0xFFFFFF,
                  black ? novo.rgb() & 0xFFFFFF : cells[i] & 0xFFFFFF);
    }
    // The same colour again changes nothing.
    const QImage before = img;
    CompImages::ReplaceColor(img, novo, novo);
    EXPECT_EQ(img, before);
}

// Stacking: door, background, border, door; transparent exactly without a background. Every
// stored layer is drawn on the ground its bottom-left pixel names.
TEST(SystemImages, TheLayersStackAndOnlyTheBackgroundMakesThePictureOpaque) {
    TComponentes comp;
    for (int item = 47; item <= 62; ++item) {
        SCOPED_TRACE(item);
        const QImage layer = comp.StoredImage(item);
        ASSERT_FALSE(layer.isNull());
        EXPECT_EQ(layer.pixel(0, layer.height() - 1) & 0xFFFFFF, 0xFFFFFFu);
    }
    CompImages::Porta v;
    v.porta = Qt::red;
    v.corBordas = Qt::blue;
    v.corFundo = Qt::yellow;
    v.bordas = true;
    v.fundo = false;
    QImage img = comp.ImagemPorta(2, v);
    EXPECT_EQ(qAlpha(img.pixel(128, 2)), 0xFF) << "the border";
    EXPECT_EQ(img.pixel(128, 2) & 0xFFFFFF, QColor(Qt::blue).rgb() & 0xFFFFFF);
    EXPECT_EQ(qAlpha(img.pixel(30, 128)), 0) << "no background: the ground is transparent";
    EXPECT_EQ(img.pixel(70, 128) & 0xFFFFFF, QColor(Qt::red).rgb() & 0xFFFFFF) << "the door";
    v.fundo = true;
    img = comp.ImagemPorta(2, v);
    EXPECT_EQ(img.pixel(30, 128), QColor(Qt::yellow).rgb()) << "the background, opaque";
    EXPECT_EQ(img.pixel(128, 2) & 0xFFFFFF, QColor(Qt::blue).rgb() & 0xFFFFFF);
    EXPECT_EQ(img.pixel(70, 128) & 0xFFFFFF, QColor(Qt::red).rgb() & 0xFFFFFF);
    v.bordas = false;
    img = comp.ImagemPorta(2, v);
    EXPECT_EQ(img.pixel(128, 2), QColor(Qt::yellow).rgb()) << "no border";
}

TEST(SystemImages, ColourTextsAsTheSettingsKeepThem) {
    const struct {
        const char* text;
        QColor colour;
    } cases[] = {{"clBlack", Qt::black},
                 {"clRed", QColor(255, 0, 0)},
                 {"clWhite", Qt::white},
                 {"$00FFFFD5", QColor(0xD5, 0xFF, 0xFF)},
                 {"$004080FF", QColor(0xFF, 0x80, 0x40)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CompImages::CorDeTexto(QLatin1String(c.text)), c.colour);
        EXPECT_EQ(CompImages::TextoDeCor(c.colour), QLatin1String(c.text));
    }
}

class ImagesWindow : public ::testing::Test {
protected:
    TComponentes comp;
    void custom() {
        comp.WriteSetting(QStringLiteral("Config"), QStringLiteral("ModelIcon"),
                          QStringLiteral("2"));
    }
};

// The first load writes every key's default; the custom pictures follow the flags.
TEST_F(ImagesWindow, TheFirstLoadWritesTheDefaults) {
    custom();
    comp.LoadDoorsImagesIcons();
    const auto keys = imagesSystem(comp);
    for (auto it = keys.begin(); it != keys.end(); ++it)
        EXPECT_FALSE(it.value().isEmpty()) << qPrintable(it.key());
    EXPECT_EQ(keys.value(QStringLiteral("MPortas")), QStringLiteral("2"));
    EXPECT_EQ(keys.value(QStringLiteral("CBordas")), QStringLiteral("0"));
    EXPECT_EQ(keys.value(QStringLiteral("CBordas3")), QStringLiteral("-1"));
    EXPECT_EQ(keys.value(QStringLiteral("CFundo")), QStringLiteral("0"));
    EXPECT_EQ(keys.value(QStringLiteral("BFundo2")), QStringLiteral("clWhite"));
    EXPECT_EQ(keys.value(QStringLiteral("BPorta")), QStringLiteral("clBlack"));
    EXPECT_EQ(keys.value(QStringLiteral("MHosps")), QStringLiteral("0"));
    // Common values, background off: every room picture is transparent on its ground.
    for (const char* h : {"ImgAberto", "ImgFechado", "ImgReservado", "ImgLimpeza",
                          "ImgLimpezaOcupado", "ImgFinal"}) {
        const QImage img = comp.ImagemPersonalizada(QLatin1String(h)).toImage();
        ASSERT_FALSE(img.isNull()) << h;
        EXPECT_EQ(qAlpha(img.pixel(2, 2)), 0) << h;
    }
    EXPECT_FALSE(comp.ImagemPersonalizada(QStringLiteral("ImgChave")).isNull());
}

// Per state: the door colour of state 3 and OK write BPorta3 and nothing else; Cancel writes
// nothing and the pictures show the saved choices again.
TEST_F(ImagesWindow, OkWritesOnlyWhatChangedAndCancelNothing) {
    custom();
    comp.LoadDoorsImagesIcons();
    comp.WriteSetting(QStringLiteral("ImagesSystem"), QStringLiteral("CPersSel"), true);
    comp.WriteSetting(QStringLiteral("ImagesSystem"), QStringLiteral("CBPersSel"), 2);
    comp.LoadDoorsImagesIcons();
    const auto before = imagesSystem(comp);
    const QImage reservedBefore =
        comp.ImagemPersonalizada(QStringLiteral("ImgReservado")).toImage();

    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        qvtest::dialogs().onExec(QStringLiteral("ImagesSystem"), [ok](QDialog& d) {
            auto* pers = d.findChild<QCheckBox*>(QStringLiteral("CheckBoxPersSel"));
            auto* estado = d.findChild<QComboBox*>(QStringLiteral("ComboBoxImagSel"));
            EXPECT_TRUE(pers && pers->isChecked());
            EXPECT_EQ(estado->currentIndex(), 2);
            chooseColour(d.findChild<QComboBox*>(QStringLiteral("ColorBoxPorta")), Qt::red);
            return int(ok ? QDialog::Accepted : QDialog::Rejected);
        });
        EXPECT_EQ(comp.WinImagesSystem(), ok);
        auto after = imagesSystem(comp);
        if (!ok) {
            for (auto it = before.begin(); it != before.end(); ++it)
                EXPECT_EQ(after.value(it.key()), it.value()) << qPrintable(it.key());
            EXPECT_EQ(comp.ImagemPersonalizada(QStringLiteral("ImgReservado")).toImage(),
                      reservedBefore);
            continue;
        }
        EXPECT_EQ(after.value(QStringLiteral("BPorta3")), QStringLiteral("clRed"));
        after.insert(QStringLiteral("BPorta3"), before.value(QStringLiteral("BPorta3")));
        EXPECT_EQ(after, before) << "only BPorta3 was written";
        const QImage reserved = comp.ImagemPersonalizada(QStringLiteral("ImgReservado")).toImage();
        EXPECT_EQ(reserved.pixel(70, 128) & 0xFFFFFF, QColor(Qt::red).rgb() & 0xFFFFFF);
        const QImage free = comp.ImagemPersonalizada(QStringLiteral("ImgAberto")).toImage();
        EXPECT_EQ(free.pixel(70, 128) & 0xFFFFFF, 0u) << "the other states keep their doors";
    }
}

// A door model other than the custom one hides the colour controls, and OK writes "0" for the
// hidden border and background flags of the state in use.
TEST_F(ImagesWindow, AStoredModelHidesTheColoursAndSavesTheHiddenFlagsAsOff) {
    custom();
    comp.LoadDoorsImagesIcons();
    qvtest::dialogs().onExec(QStringLiteral("ImagesSystem"), [](QDialog& d) {
        d.findChild<QComboBox*>(QStringLiteral("ComboBoxModeloPortas"))->setCurrentIndex(1);
        for (const char* n :
             {"ColorBoxPorta", "CheckBoxBordas", "CheckBoxFundo", "CheckBoxPersSel"})
            EXPECT_FALSE(d.findChild<QWidget*>(QLatin1String(n))->isVisibleTo(&d)) << n;
        auto* icon = d.findChild<QComboBox*>(QStringLiteral("ComboBoxModeloChave"));
        icon->setCurrentIndex(2);
        EXPECT_TRUE(d.findChild<QWidget*>(QStringLiteral("ColorBoxChave"))->isVisibleTo(&d));
        chooseColour(d.findChild<QComboBox*>(QStringLiteral("ColorBoxChave")), Qt::blue);
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(comp.WinImagesSystem());
    const auto after = imagesSystem(comp);
    EXPECT_EQ(after.value(QStringLiteral("MPortas")), QStringLiteral("1"));
    EXPECT_EQ(after.value(QStringLiteral("CBordas")), QStringLiteral("0"));
    EXPECT_EQ(after.value(QStringLiteral("CFundo")), QStringLiteral("0"));
    EXPECT_EQ(after.value(QStringLiteral("MChave")), QStringLiteral("2"));
    EXPECT_EQ(after.value(QStringLiteral("BChave")), QStringLiteral("clBlue"));
    EXPECT_EQ(after.value(QStringLiteral("BChaveCadeado")), QStringLiteral("clBlack"));
}

// The first customisation sticks from every style: the window opens on the door model of the
// board's style, and after OK (the menu then sets the custom style) and after the next start the
// holders the board copies show the model chosen, which the settings keep.
TEST_F(ImagesWindow, TheModelChosenSticksFromEveryStartingStyle) {
    const int classic[6] = {0, 0, 1, 2, 4, 5};
    const int newModel[6] = {31, 31, 32, 33, 34, 35};
    const auto expected = [&](int model, int state) {
        if (model == 2) {
            CompImages::Porta v;
            v.porta = Qt::red;
            return QPixmap::fromImage(comp.ImagemPorta(state, v)).toImage();
        }
        return QPixmap::fromImage(comp.StoredImage(model == 0 ? classic[state] : newModel[state]))
            .toImage();
    };
    for (int style = 0; style <= 2; ++style)
        for (int model = 0; model <= 2; ++model) {
            SCOPED_TRACE(QStringLiteral("style %1, model %2").arg(style).arg(model).toStdString());
            comp.RegIniCtrl.eraseSection(QStringLiteral("ImagesSystem"));
            comp.WriteSetting(QStringLiteral("Config"), QStringLiteral("ModelIcon"),
                              QString::number(style));
            // Already custom: another door model in use, loaded at the window's first show.
            const int shownFirst = style == 2 ? (model + 1) % 3 : style;
            if (style == 2) {
                comp.WriteSetting(QStringLiteral("ImagesSystem"), QStringLiteral("MPortas"),
                                  shownFirst);
                comp.LoadDoorsImagesIcons();
            }
            qvtest::dialogs().onExec(QStringLiteral("ImagesSystem"), [&](QDialog& d) {
                auto* modelos = d.findChild<QComboBox*>(QStringLiteral("ComboBoxModeloPortas"));
                EXPECT_EQ(modelos->currentIndex(), shownFirst);
                modelos->setCurrentIndex(model);
                if (model == 2)
                    chooseColour(d.findChild<QComboBox*>(QStringLiteral("ColorBoxPorta")), Qt::red);
                return int(QDialog::Accepted);
            });
            ASSERT_TRUE(comp.WinImagesSystem());
            // What the menu does on OK.
            comp.WriteSetting(QStringLiteral("Config"), QStringLiteral("ModelIcon"),
                              QStringLiteral("2"));
            for (const char* when : {"after OK", "after a restart"}) {
                SCOPED_TRACE(when);
                if (QLatin1String(when) == QLatin1String("after a restart"))
                    comp.LoadDoorsImagesIcons();  // the main window's first show
                const auto keys = imagesSystem(comp);
                EXPECT_EQ(keys.value(QStringLiteral("MPortas")), QString::number(model));
                EXPECT_EQ(comp.ModeloDoEstilo(), model);
                if (model == 2) {
                    EXPECT_EQ(keys.value(QStringLiteral("BPorta")), QStringLiteral("clRed"));
                }
                for (int state = 1; state <= 5; ++state)
                    EXPECT_EQ(comp.ImagemPersonalizada(CompImages::HolderPorta(state)).toImage(),
                              expected(model, state))
                        << "state " << state;
            }
        }
}

// Opened from a stored style and cancelled: no key is written, not even the door model the
// window showed.
TEST_F(ImagesWindow, CancelledFromAStoredStyleWritesNothing) {
    custom();
    comp.WriteSetting(QStringLiteral("ImagesSystem"), QStringLiteral("MPortas"), 2);
    comp.LoadDoorsImagesIcons();
    comp.WriteSetting(QStringLiteral("Config"), QStringLiteral("ModelIcon"), QStringLiteral("1"));
    const auto before = imagesSystem(comp);
    qvtest::dialogs().onExec(QStringLiteral("ImagesSystem"), [](QDialog& d) {
        EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("ComboBoxModeloPortas"))->currentIndex(),
                  1);
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(comp.WinImagesSystem());
    EXPECT_EQ(imagesSystem(comp), before);
}

// The door's colour list offers no colour lost on the board (white tiles, a white selected
// tile): white, cream and yellow go, every colour that stands out stays; the background's list
// keeps white, its default. A door saved white before still shows as chosen.
TEST_F(ImagesWindow, TheDoorListOffersOnlyColoursSeenOnTheBoard) {
    QPalette board = QApplication::palette();
    board.setColor(QPalette::Window, Qt::white);
    board.setColor(QPalette::Base, Qt::white);
    const QPalette before = QApplication::palette();
    QApplication::setPalette(board);
    custom();
    comp.LoadDoorsImagesIcons();
    comp.WriteSetting(QStringLiteral("ImagesSystem"), QStringLiteral("BPorta"),
                      QStringLiteral("clWhite"));
    comp.LoadDoorsImagesIcons();
    const struct {
        QColor colour;
        bool offered;
    } cases[] = {{Qt::white, false},       {QColor(0xFFFBF0), false}, {Qt::yellow, false},
                 {Qt::black, true},        {Qt::red, true},           {QColor(0xC0C0C0), true},
                 {QColor(0xA6CAF0), true}, {QColor(0x00FFFF), true}};
    qvtest::dialogs().onExec(QStringLiteral("ImagesSystem"), [&](QDialog& d) {
        auto* door = d.findChild<QComboBox*>(QStringLiteral("ColorBoxPorta"));
        auto* ground = d.findChild<QComboBox*>(QStringLiteral("ColorBoxFundo"));
        // The saved white is the one entry outside the list: shown, with its text.
        EXPECT_EQ(door->currentData().value<QColor>(), QColor(Qt::white));
        EXPECT_EQ(door->currentIndex(), door->count() - 1);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.colour.name().toStdString());
            const int at = door->findData(c.colour);
            EXPECT_EQ(at >= 0 && at != door->count() - 1, c.offered);
            EXPECT_EQ(CompImages::VisivelNoQuadro(c.colour, board), c.offered);
        }
        EXPECT_GE(ground->findData(QColor(Qt::white)), 0);
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(comp.WinImagesSystem());
    QApplication::setPalette(before);
}

// "Personalização seletiva" shows whole in the languages offered, as wide as the window shows its
// check box, and the state list beside it keeps clear of the OK button.
TEST_F(ImagesWindow, TheSelectiveCheckBoxShowsItsTextWholeInEveryLanguage) {
    custom();
    comp.LoadDoorsImagesIcons();
    comp.WriteSetting(QStringLiteral("ImagesSystem"), QStringLiteral("CPersSel"), true);
    ASSERT_TRUE(comp.CarregaLangArquivo());
    comp.Assimilar = true;
    const struct {
        const char* nome;
        int lang;
    } linguas[] = {{"pt", qv::ui::kLangPt}, {"en", qv::ui::kLangEn}, {"de", 5}, {"ar", 36}};
    for (const auto& l : linguas) {
        SCOPED_TRACE(l.nome);
        comp.ComboIndex = l.lang;
        const QString texto = comp.CadastraLang(QString::fromUtf8("Personalização seletiva"));
        if (l.lang != qv::ui::kLangPt) {
            EXPECT_NE(texto, QString::fromUtf8("Personalização seletiva"));
        }
        qvtest::dialogs().onExec(QStringLiteral("ImagesSystem"), [&](QDialog& d) {
            d.show();
            auto* pers = d.findChild<QCheckBox*>(QStringLiteral("CheckBoxPersSel"));
            auto* estados = d.findChild<QComboBox*>(QStringLiteral("ComboBoxImagSel"));
            auto* ok = d.findChild<QPushButton*>(QStringLiteral("BtnOk"));
            EXPECT_TRUE(pers && estados && ok);
            if (!pers || !estados || !ok) return int(QDialog::Rejected);
            EXPECT_EQ(pers->text(), texto);
            // The indicator, its gap and the text as the font draws it.
            const int indicador =
                pers->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, pers) +
                pers->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, pers);
            EXPECT_GE(pers->width(), indicador + pers->fontMetrics().horizontalAdvance(texto));
            EXPECT_GE(pers->width(), pers->sizeHint().width());
            EXPECT_FALSE(estados->geometry().intersects(pers->geometry()));
            EXPECT_FALSE(estados->geometry().intersects(ok->geometry()));
            d.hide();
            return int(QDialog::Rejected);
        });
        EXPECT_FALSE(comp.WinImagesSystem());
    }
}
