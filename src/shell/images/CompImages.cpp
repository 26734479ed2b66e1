/*
 * Builds the custom door and icon pictures of the board and runs the window "Imagens do sistema"
 * that edits them, with every setting kept in the section ImagesSystem of RegIniCtrl. LePorta
 * reads a door's values per index (0 for all states together, 1..5 for each state), ImagemPorta
 * recolours stored layers and ComposeDoorImage stacks them. montaHolders puts the resulting
 * pixmaps in m_holders by holder name, and ImagemPersonalizada serves them, building them on first
 * use. WinImagesSystem runs the dialog on copies of the values, writes only the keys that changed
 * on OK, and then rebuilds the holders. Colours are stored as a name from kCores or as "$"
 * followed by eight hex digits in blue-green-red order.
 */
#include "shell/images/CompImages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>
#include <cmath>

#include "platform/dialogs/DialogHost.h"
#include "shell/TComponentes.h"
#include "ui/MainWindowLink.h"
#include "ui/Translate.h"

using qv::ui::lang;

namespace {

// Every key this file reads or writes lives in this section, and CompletaImagesSystem fills its
// empty keys from the setting defaults.
const QString kSecao = QStringLiteral("ImagesSystem");

// Stored items: the classic doors, the new-model doors, the coloured layers.
constexpr int kPortaClassica[6] = {0, 0, 1, 2, 4, 5};
constexpr int kPortaNova[6] = {31, 31, 32, 33, 34, 35};
constexpr int kItemFundo = 47;
constexpr int kItemBorda[3] = {48, 49, 50};
// Door state k (1..5, which ImagemPorta clamps to) uses the stored layer kCamadaPorta + k, so
// items 51..55.
constexpr int kCamadaPorta = 50;  // + state
constexpr int kIconeClassico[7] = {6, 7, 14, 15, 16, 17, 18};
constexpr int kIconeNovo[7] = {36, 37, 38, 39, 40, 41, 42};
// Icon i (0..6) takes its colourable layer from item kCamadaIcone + i, so items 56..62.
constexpr int kCamadaIcone = 56;  // + icon

// The standard and extended colours with their names.
struct CorNomeada {
    // The stored text of the colour: CorDeTexto matches it ignoring case, and TextoDeCor writes
    // it.
    const char* texto;
    // Written as 0xRRGGBB and compared with QColor::rgb() masked to 24 bits, so alpha never takes
    // part.
    QRgb rgb;
    const char* nome;
};
// Lookups stop at the first match, and the colour boxes list the entries in this order.
const CorNomeada kCores[] = {
    {"clBlack", 0x000000, "Preto"},
    {"clMaroon", 0x800000, "Marrom"},
    {"clGreen", 0x008000, "Verde"},
    {"clOlive", 0x808000, "Oliva"},
    {"clNavy", 0x000080, "Azul-marinho"},
    {"clPurple", 0x800080, "Roxo"},
    {"clTeal", 0x008080, "Azul-petróleo"},
    {"clGray", 0x808080, "Cinza"},
    {"clSilver", 0xC0C0C0, "Prata"},
    {"clRed", 0xFF0000, "Vermelho"},
    {"clLime", 0x00FF00, "Verde-limão"},
    {"clYellow", 0xFFFF00, "Amarelo"},
    {"clBlue", 0x0000FF, "Azul"},
    {"clFuchsia", 0xFF00FF, "Fúcsia"},
    {"clAqua", 0x00FFFF, "Ciano"},
    {"clWhite", 0xFFFFFF, "Branco"},
    {"clMoneyGreen", 0xC0DCC0, "Verde-dinheiro"},
    {"clSkyBlue", 0xA6CAF0, "Azul-celeste"},
    {"clCream", 0xFFFBF0, "Creme"},
    {"clMedGray", 0xA4A0A0, "Cinza médio"},
};

// Index 0 takes no suffix: chave("BPorta", 0) gives "BPorta" and chave("BPorta", 3) gives
// "BPorta3".
QString chave(const char* base, int n) {
    return QString::fromLatin1(base) + (n ? QString::number(n) : QString());
}

// Flags are stored as "-1" for on and "0" for off.
QString texto(bool on) {
    return on ? QStringLiteral("-1") : QStringLiteral("0");
}

// Writes a key only when its text changes.
void grava(const QString& key, const QString& valor) {
    TComponentes& c = Componentes();
    // Reading first means a key whose text is already equal is never written, so the settings only
    // change where the dialog changed something.
    if (c.RegIniCtrl.readString(kSecao, key) != valor) c.RegIniCtrl.writeString(kSecao, key, valor);
}

QImage semFundo(const QImage& layer, QRgb fundo) {
    // The conversion gives 32-bit pixels, so each scan line can be walked as QRgb values.
    QImage out = layer.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (fundo & 0xFFFFFF)) line[x] = 0;
    }
    return out;
}

QRgb cantoInferiorEsquerdo(const QImage& img) {
    // The bottom-left pixel stands for the colour a layer is drawn on; a null image gives 0.
    return img.isNull() ? 0 : img.pixel(0, img.height() - 1);
}

// A colour box: the named colours with a swatch each (white too, the background's colour,
// unless `daPorta`: the door's list offers only the colours seen on the board); a colour not
// among them is added with its text.
QComboBox* caixaDeCor(QWidget* pai, const char* nome, const QString& dica, bool daPorta = false) {
    auto* box = new QComboBox(pai);
    box->setObjectName(QLatin1String(nome));
    box->setToolTip(dica);
    for (const CorNomeada& c : kCores) {
        // For the door list, a colour that falls below kContrasteMinimo against either the Window
        // or the Base colour of the application palette is left out.
        if (daPorta &&
            !CompImages::VisivelNoQuadro(QColor::fromRgb(c.rgb), QApplication::palette()))
            continue;
        QPixmap swatch(16, 12);
        swatch.fill(QColor::fromRgb(c.rgb));
        // The QColor goes into the item data; poeCor finds it there with findData and corDe reads
        // it back.
        box->addItem(QIcon(swatch), lang(QString::fromUtf8(c.nome)), QColor::fromRgb(c.rgb));
    }
    return box;
}

void poeCor(QComboBox* box, const QColor& cor) {
    // When the colour is not in the list (for example a door colour filtered out by contrast, or a
    // "$" colour), an item labelled with its stored text is added, so any stored value can be
    // shown and kept.
    int i = box->findData(cor);
    if (i < 0) {
        QPixmap swatch(16, 12);
        swatch.fill(cor);
        box->addItem(QIcon(swatch), CompImages::TextoDeCor(cor), cor);
        i = box->count() - 1;
    }
    box->setCurrentIndex(i);
}

QColor corDe(const QComboBox* box) {
    // The colour is read from the item data, not from the shown text.
    return box->currentData().value<QColor>();
}

// The window "Imagens do sistema", built in code. It edits a copy of the values of every state
// index and of the icons; the previews follow each change; nothing is saved before OK.
class TImagesSystem : public QDialog {
public:
    TImagesSystem(CompImages& dono, int modelo)
        : QDialog(qv::ui::mainWindow()), m(dono), m_modelo(modelo) {
        setObjectName(QStringLiteral("ImagesSystem"));
        setWindowTitle(lang(QStringLiteral("Imagens do sistema")));
        // The fixed size of 691 x 385 matches the absolute positions constroi gives every control.
        setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                       Qt::WindowSystemMenuHint);
        // Building the controls has to come before carrega, which puts the stored values into
        // them.
        setFixedSize(691, 385);
        constroi();
        carrega();
    }

    // The values of every index as the window holds them.
    CompImages::Porta valores[6];
    // Per icon, the model (0, 1 or 2 for Personalizado) and the colour as the window holds them;
    // salva writes these, not the controls.
    int modelosIcones[CompImages::kIcones] = {};
    QColor coresIcones[CompImages::kIcones];

    QLabel* ImgFinal = nullptr;
    // Previews of the states 1..5 at positions 0..4; they are also the click targets that pick the
    // state.
    QLabel* Estados[5] = {};
    QComboBox* ComboBoxModeloPortas = nullptr;
    QLabel* LPorta = nullptr;
    QComboBox* ColorBoxPorta = nullptr;
    QCheckBox* CheckBoxBordas = nullptr;
    QComboBox* ComboBoxBordas = nullptr;
    QComboBox* ColorBoxBordas = nullptr;
    QCheckBox* CheckBoxFundo = nullptr;
    QComboBox* ColorBoxFundo = nullptr;
    QCheckBox* CheckBoxPersSel = nullptr;
    QComboBox* ComboBoxImagSel = nullptr;
    QLabel* ShapeImagSel = nullptr;
    QComboBox* ModelosIcones[CompImages::kIcones] = {};
    QComboBox* CoresIcones[CompImages::kIcones] = {};
    QLabel* Icones[CompImages::kIcones] = {};

    // The index the door controls edit now: the selected state while each state is customised
    // separately, else 0.
    int indice() const {
        // With selective customisation on and "Reservado" (list index 2) picked this gives 3, so
        // valores[3] is edited; with it off, valores[0]. The check box is read even while it is
        // hidden.
        return CheckBoxPersSel->isChecked() ? ComboBoxImagSel->currentIndex() + 1 : 0;
    }

    // OK: the keys whose values changed.
    void salva() {
        // Model index 2 is the custom model; only this one has its door colours, borders and
        // background written.
        const bool personalizado = ComboBoxModeloPortas->currentIndex() == 2;
        grava(QStringLiteral("MPortas"), QString::number(ComboBoxModeloPortas->currentIndex()));
        // A control hidden by the door model counts as off.
        grava(QStringLiteral("CPersSel"), texto(personalizado && CheckBoxPersSel->isChecked()));
        // The state picked for selective editing is kept only in the custom model.
        if (personalizado)
            grava(QStringLiteral("CBPersSel"), QString::number(ComboBoxImagSel->currentIndex()));
        QList<int> indices;
        // Models 0 and 1 turn off the borders and background of just the index being edited; the
        // custom model writes all five states when each state is customised (indices 1..5), else
        // only the common index 0.
        if (!personalizado)
            indices << (CheckBoxPersSel->isChecked() ? ComboBoxImagSel->currentIndex() + 1 : 0);
        else if (CheckBoxPersSel->isChecked())
            indices << 1 << 2 << 3 << 4 << 5;
        else
            indices << 0;
        for (const int n : indices) {
            const CompImages::Porta& v = valores[n];
            if (personalizado) {
                grava(chave("BPorta", n), CompImages::TextoDeCor(v.porta));
                grava(chave("CBordas", n), texto(v.bordas));
                grava(chave("CBBordas", n), QString::number(v.forma));
                grava(chave("BBordas", n), CompImages::TextoDeCor(v.corBordas));
                grava(chave("CFundo", n), texto(v.fundo));
                grava(chave("BFundo", n), CompImages::TextoDeCor(v.corFundo));
            } else {
                // The colours of an index are left as stored; only its two flags are turned off.
                grava(chave("CBordas", n), texto(false));
                grava(chave("CFundo", n), texto(false));
            }
        }
        for (int i = 0; i < CompImages::kIcones; ++i) {
            const QString nome = QString::fromLatin1(CompImages::NomesIcones()[size_t(i)]);
            grava(QLatin1Char('M') + nome, QString::number(modelosIcones[i]));
            // The icon colour is written only for model 2, the one that uses it; the model is
            // written for every icon.
            if (modelosIcones[i] == 2)
                grava(QLatin1Char('B') + nome, CompImages::TextoDeCor(coresIcones[i]));
        }
    }

private:
    CompImages& m;
    const int m_modelo;  // the door model shown first: the board's style
    bool m_carregando = false;

    template <class W>
    W* poe(W* w, const char* nome, int x, int y, int wd, int h) {
        w->setObjectName(QLatin1String(nome));
        w->setGeometry(x, y, wd, h);
        return w;
    }
    QLabel* rotulo(const char* nome, const QString& texto, int x, int y, int wd, int h) {
        auto* l = poe(new QLabel(texto, this), nome, x, y, wd, h);
        return l;
    }
    QComboBox* lista(const char* nome, const QStringList& itens, const QString& dica, int x, int y,
                     int wd, int h) {
        auto* c = poe(new QComboBox(this), nome, x, y, wd, h);
        for (const QString& i : itens) c->addItem(lang(i));
        if (!dica.isEmpty()) c->setToolTip(lang(dica));
        return c;
    }

    void constroi() {
        const QStringList modelos{QStringLiteral("Modelo 1"), QStringLiteral("Modelo 2"),
                                  QStringLiteral("Personalizado")};
        ImgFinal = poe(new QLabel(this), "ImgFinal", 5, 8, 200, 200);
        ImgFinal->setAlignment(Qt::AlignCenter);
        ShapeImagSel = poe(new QLabel(this), "ShapeImagSel", 0, 213, 140, 140);
        ShapeImagSel->setStyleSheet(QStringLiteral("border: 5px solid black;"));
        // These object names are the state holder names of HolderPorta(1..5).
        const char* const estados[5] = {"ImgAberto", "ImgFechado", "ImgReservado", "ImgLimpeza",
                                        "ImgLimpezaOcupado"};
        for (int k = 0; k < 5; ++k) {
            constexpr int lefts[5] = {5, 143, 280, 418, 556};
            Estados[k] = poe(new QLabel(this), estados[k], lefts[k], 218, 130, 130);
            Estados[k]->setToolTip(lang(QStringLiteral("Clique aqui para selecionar a imagem")));
            Estados[k]->setAlignment(Qt::AlignCenter);
            // The dialog watches the previews so that eventFilter can turn a click into a state
            // choice.
            Estados[k]->installEventFilter(this);
        }
        rotulo("LModeloPortas", lang(QStringLiteral("Modelo de Portas")), 213, 7, 200, 13);
        ComboBoxModeloPortas =
            lista("ComboBoxModeloPortas", modelos, QStringLiteral("Seleciona o modelo de portas"),
                  213, 23, 200, 21);
        LPorta = rotulo("LPorta", lang(QStringLiteral("Porta")), 213, 47, 200, 13);
        // The door list is the only one built with daPorta, so it offers only the colours that
        // stand out on the board.
        ColorBoxPorta = poe(
            caixaDeCor(this, "ColorBoxPorta", lang(QStringLiteral("Altera a cor da porta")), true),
            "ColorBoxPorta", 213, 63, 200, 22);
        CheckBoxBordas = poe(new QCheckBox(lang(QStringLiteral("Inserir bordas")), this),
                             "CheckBoxBordas", 213, 88, 200, 17);
        CheckBoxBordas->setToolTip(lang(QStringLiteral("Insere as bordas")));
        ComboBoxBordas =
            lista("ComboBoxBordas",
                  {QStringLiteral("Quadrado perfeito"),
                   QStringLiteral("Quadrado com cantos arredondados"), QStringLiteral("Círculo")},
                  QStringLiteral("Seleciona o tipo das bordas"), 213, 108, 200, 21);
        ColorBoxBordas =
            poe(caixaDeCor(this, "ColorBoxBordas", lang(QStringLiteral("Altera a cor das bordas"))),
                "ColorBoxBordas", 213, 131, 200, 22);
        CheckBoxFundo = poe(new QCheckBox(lang(QStringLiteral("Inserir plano de fundo")), this),
                            "CheckBoxFundo", 213, 157, 200, 17);
        CheckBoxFundo->setToolTip(lang(QStringLiteral("Insere um plano de fundo na imagem")));
        ColorBoxFundo = poe(caixaDeCor(this, "ColorBoxFundo",
                                       lang(QStringLiteral("Altera a cor do plano de fundo"))),
                            "ColorBoxFundo", 213, 178, 200, 22);
        rotulo("LModeloIcones", lang(QStringLiteral("Modelo de ícones")), 420, 7, 260, 13);
        // The model list of icon i sits at listas[i]; its icon and colour box sit on the row at
        // icones[i], in two columns.
        const QPoint listas[7] = {{420, 23},  {554, 23},  {420, 70}, {554, 70},
                                  {420, 116}, {554, 116}, {420, 164}};
        const QPoint icones[7] = {{420, 48},  {554, 48},  {420, 95}, {554, 95},
                                  {420, 142}, {554, 142}, {420, 189}};
        for (int i = 0; i < CompImages::kIcones; ++i) {
            const QString nome = QString::fromLatin1(CompImages::NomesIcones()[size_t(i)]);
            const QByteArray lNome = ("ComboBoxModelo" + nome).toLatin1();
            const QByteArray cNome = ("ColorBox" + nome).toLatin1();
            ModelosIcones[i] =
                lista(lNome.constData(), modelos, QStringLiteral("Seleciona o modelo de ícones"),
                      listas[i].x(), listas[i].y(), 132, 21);
            CoresIcones[i] = poe(
                caixaDeCor(this, cNome.constData(), lang(QStringLiteral("Altera a cor do ícone"))),
                cNome.constData(), icones[i].x() + 20, icones[i].y() - 3, 112, 22);
            // The icon label is named after its holder, for example "ImgChave" for icon 0.
            Icones[i] = poe(new QLabel(this), CompImages::HolderIcone(i).toLatin1().constData(),
                            icones[i].x(), icones[i].y(), 16, 16);
            Icones[i]->setScaledContents(true);
        }
        CheckBoxPersSel = poe(new QCheckBox(lang(QStringLiteral("Personalização seletiva")), this),
                              "CheckBoxPersSel", 5, 359, 135, 17);
        CheckBoxPersSel->setToolTip(
            lang(QStringLiteral("Permite personalizar cada modelo de porta separadamente ou "
                                "definir um padrão único para todos")));
        ComboBoxImagSel =
            lista("ComboBoxImagSel",
                  {QStringLiteral("Livre"), QStringLiteral("Ocupado"), QStringLiteral("Reservado"),
                   QStringLiteral("Em manutenção"), QStringLiteral("Ocupado em manutenção")},
                  {}, 145, 357, 161, 21);
        auto* ok =
            poe(new QPushButton(lang(QStringLiteral("&OK")), this), "BtnOk", 509, 355, 85, 25);
        ok->setToolTip(lang(QStringLiteral("Conclui o procedimento")));
        ok->setDefault(true);
        auto* cancel = poe(new QPushButton(lang(QStringLiteral("&Cancelar")), this), "BtnCancel",
                           601, 355, 85, 25);
        cancel->setToolTip(lang(QStringLiteral("Cancela a operação")));
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

        // Every door control goes through controlesMudaram, which copies the controls into
        // valores[indice()]; m_carregando keeps these signals out while values are being put into
        // the controls.
        auto mudou = [this] { controlesMudaram(); };
        connect(ComboBoxModeloPortas, &QComboBox::currentIndexChanged, this, mudou);
        connect(ColorBoxPorta, &QComboBox::currentIndexChanged, this, mudou);
        connect(CheckBoxBordas, &QCheckBox::toggled, this, mudou);
        connect(ComboBoxBordas, &QComboBox::currentIndexChanged, this, mudou);
        connect(ColorBoxBordas, &QComboBox::currentIndexChanged, this, mudou);
        connect(CheckBoxFundo, &QCheckBox::toggled, this, mudou);
        connect(ColorBoxFundo, &QComboBox::currentIndexChanged, this, mudou);
        // The selective check box and the state list do not store anything: they only show another
        // index's values.
        connect(CheckBoxPersSel, &QCheckBox::toggled, this, [this] { mostraIndice(); });
        connect(ComboBoxImagSel, &QComboBox::currentIndexChanged, this, [this] { mostraIndice(); });
        for (int i = 0; i < CompImages::kIcones; ++i) {
            connect(ModelosIcones[i], &QComboBox::currentIndexChanged, this,
                    [this, i] { iconeMudou(i); });
            connect(CoresIcones[i], &QComboBox::currentIndexChanged, this,
                    [this, i] { iconeMudou(i); });
        }
    }

    // The settings into the window.
    void carrega() {
        // While set, the signals raised by setCurrentIndex and setChecked below are ignored, so
        // half-filled controls cannot overwrite valores or the icon copies.
        m_carregando = true;
        TComponentes& c = Componentes();
        // All six indices are loaded, 0 being the common value of every state.
        for (int n = 0; n <= 5; ++n) valores[n] = m.LePorta(n);
        ComboBoxModeloPortas->setCurrentIndex(m_modelo);
        CheckBoxPersSel->setChecked(c.ReadSetting(kSecao, QStringLiteral("CPersSel")).toBool());
        ComboBoxImagSel->setCurrentIndex(
            std::clamp(c.ReadSetting(kSecao, QStringLiteral("CBPersSel")).toInt(), 0, 4));
        for (int i = 0; i < CompImages::kIcones; ++i) {
            const QString nome = QString::fromLatin1(CompImages::NomesIcones()[size_t(i)]);
            modelosIcones[i] =
                std::clamp(c.ReadSetting(kSecao, QLatin1Char('M') + nome).toInt(), 0, 2);
            coresIcones[i] =
                CompImages::CorDeTexto(c.RegIniCtrl.readString(kSecao, QLatin1Char('B') + nome));
            ModelosIcones[i]->setCurrentIndex(modelosIcones[i]);
            poeCor(CoresIcones[i], coresIcones[i]);
        }
        m_carregando = false;
        // Only once the flag is clear do mostraIndice and iconeMudou run, filling the door
        // controls, the previews and each icon's picture from the loaded values.
        mostraIndice();
        for (int i = 0; i < CompImages::kIcones; ++i) iconeMudou(i);
    }

    // The door controls show the values of the current index.
    // The selective check box as wide as its text in the language of now, the list beside it.
    void showEvent(QShowEvent* e) override {
        // The box keeps at least its designed 135 x 17 when the translated text is shorter, and
        // the state list moves to 10 px after it.
        const int largura = std::max(135, CheckBoxPersSel->sizeHint().width());
        CheckBoxPersSel->resize(largura, std::max(17, CheckBoxPersSel->sizeHint().height()));
        ComboBoxImagSel->move(CheckBoxPersSel->x() + largura + 10, ComboBoxImagSel->y());
        QDialog::showEvent(e);
    }

    void mostraIndice() {
        // The flag also stops it from re-entering through the signals that it raises itself.
        if (m_carregando) return;
        m_carregando = true;
        const CompImages::Porta& v = valores[indice()];
        // poeCor and the setters below fire change signals, which controlesMudaram ignores while
        // m_carregando is set.
        poeCor(ColorBoxPorta, v.porta);
        CheckBoxBordas->setChecked(v.bordas);
        ComboBoxBordas->setCurrentIndex(std::clamp(v.forma, 0, 2));
        poeCor(ColorBoxBordas, v.corBordas);
        CheckBoxFundo->setChecked(v.fundo);
        poeCor(ColorBoxFundo, v.corFundo);
        m_carregando = false;
        // Visibility and previews follow only after the flag is cleared, so they see the new
        // values.
        visibilidade();
        previas();
    }

    void controlesMudaram() {
        if (m_carregando) return;
        CompImages::Porta& v = valores[indice()];
        // All six fields are copied, even those whose controls are hidden by the model or by an
        // unchecked box.
        v.porta = corDe(ColorBoxPorta);
        v.bordas = CheckBoxBordas->isChecked();
        v.forma = ComboBoxBordas->currentIndex();
        v.corBordas = corDe(ColorBoxBordas);
        v.fundo = CheckBoxFundo->isChecked();
        v.corFundo = corDe(ColorBoxFundo);
        visibilidade();
        previas();
    }

    void visibilidade() {
        const bool personalizado = ComboBoxModeloPortas->currentIndex() == 2;
        // The door colour, border, background and selective controls exist only in the custom
        // model; the border and background lists appear only while their boxes are checked.
        for (QWidget* w :
             {static_cast<QWidget*>(LPorta), static_cast<QWidget*>(ColorBoxPorta),
              static_cast<QWidget*>(CheckBoxBordas), static_cast<QWidget*>(CheckBoxFundo),
              static_cast<QWidget*>(CheckBoxPersSel)})
            w->setVisible(personalizado);
        ComboBoxBordas->setVisible(personalizado && CheckBoxBordas->isChecked());
        ColorBoxBordas->setVisible(personalizado && CheckBoxBordas->isChecked());
        ColorBoxFundo->setVisible(personalizado && CheckBoxFundo->isChecked());
        const bool porEstado = personalizado && CheckBoxPersSel->isChecked();
        ComboBoxImagSel->setVisible(porEstado);
        ShapeImagSel->setVisible(porEstado);
        // While each state is edited separately, the door model list and its label (found by the
        // name given in rotulo) are hidden, so the model cannot change until selective editing is
        // turned off.
        findChild<QWidget*>(QStringLiteral("LModeloPortas"))->setVisible(!porEstado);
        ComboBoxModeloPortas->setVisible(!porEstado);
        if (porEstado) {
            const QRect r = Estados[ComboBoxImagSel->currentIndex()]->geometry();
            // The frame sits 5 px outside the chosen state's preview and is lowered behind it, so
            // only its border shows around that state.
            ShapeImagSel->setGeometry(r.adjusted(-5, -5, 5, 5));
            ShapeImagSel->lower();
        }
    }

    void previas() {
        const int modelo = ComboBoxModeloPortas->currentIndex();
        TComponentes& c = Componentes();
        const bool porEstado = CheckBoxPersSel->isChecked();
        for (int k = 1; k <= 5; ++k) {
            QPixmap pm;
            // In the custom model, state k uses its own values while the selective box is checked,
            // else the common index 0; other models show the stored door items unchanged.
            if (modelo == 2)
                pm = QPixmap::fromImage(m.ImagemPorta(k, valores[porEstado ? k : 0]));
            else
                pm = QPixmap::fromImage(
                    c.StoredImage(modelo == 0 ? kPortaClassica[k] : kPortaNova[k]));
            Estados[k - 1]->setPixmap(
                pm.scaled(130, 130, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
        // The large preview repeats the picked state's preview while the box is checked, else
        // state 1.
        const int atual = porEstado ? ComboBoxImagSel->currentIndex() + 1 : 1;
        const QPixmap grande = Estados[atual - 1]->pixmap();
        ImgFinal->setPixmap(grande.scaled(200, 200, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }

    void iconeMudou(int i) {
        if (m_carregando) return;
        // The icon values are taken from the controls; the colour box is shown only for model 2,
        // the only model ImagemIcone colours.
        modelosIcones[i] = ModelosIcones[i]->currentIndex();
        coresIcones[i] = corDe(CoresIcones[i]);
        CoresIcones[i]->setVisible(modelosIcones[i] == 2);
        Icones[i]->setPixmap(
            QPixmap::fromImage(m.ImagemIcone(i, modelosIcones[i], coresIcones[i])));
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // A state picture clicked selects that state while each state is customised.
        if (event->type() == QEvent::MouseButtonRelease && CheckBoxPersSel->isChecked()) {
            for (int k = 0; k < 5; ++k)
                if (watched == Estados[k]) {
                    ComboBoxImagSel->setCurrentIndex(k);
                    return true;
                }
        }
        return QDialog::eventFilter(watched, event);
    }
};

}  // namespace

CompImages::CompImages() : Part(this) {}
CompImages::~CompImages() = default;

// The order here fixes each icon's index: keys "M" + name and "B" + name, and the holder "Img" +
// name, so "Chave" is icon 0 and "Hosps" icon 6.
const std::array<const char*, CompImages::kIcones>& CompImages::NomesIcones() {
    static const std::array<const char*, kIcones> nomes = {"Chave", "ChaveCadeado", "Data", "Time",
                                                           "Res",   "Hosp",         "Hosps"};
    return nomes;
}

QString CompImages::HolderPorta(int estado) {
    static const char* const nomes[6] = {"ImgFinal",     "ImgAberto",  "ImgFechado",
                                         "ImgReservado", "ImgLimpeza", "ImgLimpezaOcupado"};
    // Index 0 is the holder of the picked state's picture, 1..5 the states; any other index gives
    // an empty name.
    return estado >= 0 && estado <= 5 ? QLatin1String(nomes[estado]) : QString();
}

QString CompImages::HolderIcone(int icone) {
    return icone >= 0 && icone < kIcones
               ? QStringLiteral("Img") + QLatin1String(NomesIcones()[size_t(icone)])
               : QString();
}

QColor CompImages::ReplaceColor(QImage& layer, const QColor& novo, const QColor& velho) {
    // In RGB888 each pixel takes three bytes in the order red, green, blue, which the loop relies
    // on.
    if (layer.format() != QImage::Format_RGB888)
        layer = layer.convertToFormat(QImage::Format_RGB888);
    const QRgb de = velho.rgb() & 0xFFFFFF;
    const uchar r = uchar(qRed(novo.rgb())), g = uchar(qGreen(novo.rgb())),
                b = uchar(qBlue(novo.rgb()));
    for (int y = 0; y < layer.height(); ++y) {
        uchar* p = layer.scanLine(y);
        for (int x = 0; x < layer.width(); ++x, p += 3)
            if ((QRgb(p[0]) << 16 | QRgb(p[1]) << 8 | p[2]) == de) {
                p[0] = r;
                p[1] = g;
                p[2] = b;
            }
    }
    return novo;
}

QImage CompImages::ComposeDoorImage(const QImage& porta, const QImage& fundo, const QImage& bordas,
                                    bool comBordas, bool comFundo) {
    // The result has the door's size and is transparent wherever no layer draws.
    QImage out(porta.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    QPainter p(&out);
    // The door's own background colour, taken from its bottom-left pixel, is cleared, so only the
    // door is drawn.
    const QImage portaT = semFundo(porta, cantoInferiorEsquerdo(porta));
    p.drawImage(0, 0, portaT);
    // The background goes in as an opaque image over the first door; the borders, cleared of their
    // corner colour, go over it.
    if (comFundo && !fundo.isNull()) p.drawImage(0, 0, fundo.convertToFormat(QImage::Format_RGB32));
    if (comBordas && !bordas.isNull())
        p.drawImage(0, 0, semFundo(bordas, cantoInferiorEsquerdo(bordas)));
    // The door is drawn again last, so it stays above the background and the borders.
    p.drawImage(0, 0, portaT);
    p.end();
    return out;
}

QImage CompImages::camada(int item) const {
    // Layers come in RGB888, the format ReplaceColor works in, so it never has to convert them.
    return Componentes().StoredImage(item).convertToFormat(QImage::Format_RGB888);
}

QImage CompImages::ImagemPorta(int estado, const Porta& v) const {
    // An out-of-range state or border shape is clamped to a valid layer.
    QImage porta = camada(kCamadaPorta + std::clamp(estado, 1, 5));
    QImage bordas = camada(kItemBorda[std::clamp(v.forma, 0, 2)]);
    QImage fundo = camada(kItemFundo);
    // The door and border layers are drawn in black and the background layer in white; those
    // pixels take the chosen colours.
    ReplaceColor(porta, v.porta, Qt::black);
    ReplaceColor(bordas, v.corBordas, Qt::black);
    ReplaceColor(fundo, v.corFundo, Qt::white);
    return ComposeDoorImage(porta, fundo, bordas, v.bordas, v.fundo);
}

QImage CompImages::ImagemIcone(int icone, int modelo, const QColor& cor) const {
    if (icone < 0 || icone >= kIcones) return {};
    TComponentes& c = Componentes();
    // Models 0 and 1 show the stored icon items as they are; only model 2 recolours a layer.
    if (modelo == 0) return c.StoredImage(kIconeClassico[icone]);
    if (modelo == 1) return c.StoredImage(kIconeNovo[icone]);
    QImage layer = camada(kCamadaIcone + icone);
    // The date's and the guests' layers are drawn on white; the others on their corner's colour.
    const bool branco = icone == 2 || icone == 6;
    // Any other layer is taken to be drawn on its bottom-left pixel's colour, which becomes
    // transparent after the black parts take the chosen colour.
    const QRgb chao = branco ? qRgb(255, 255, 255) : cantoInferiorEsquerdo(layer);
    ReplaceColor(layer, cor, Qt::black);
    return semFundo(layer, chao);
}

namespace {

// The relative luminance of a colour (sRGB, as contrast ratios measure it).
double luminancia(const QColor& c) {
    // Each channel goes from 0..255 to 0..1 and is linearised (divided by 12.92 at or below
    // 0.03928, raised to the power 2.4 above), then weighted mostly toward green: white gives 1.0
    // and black 0.0.
    auto canal = [](int v) {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * canal(c.red()) + 0.7152 * canal(c.green()) + 0.0722 * canal(c.blue());
}

double contraste(const QColor& a, const QColor& b) {
    const double la = luminancia(a), lb = luminancia(b);
    // The ratio is symmetric and runs from 1 (equal luminance) to 21: black against white gives (1
    // + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

bool CompImages::VisivelNoQuadro(const QColor& cor, const QPalette& quadro) {
    // A colour must stand out against both the window and the base colour of the palette to count
    // as visible.
    return contraste(cor, quadro.color(QPalette::Window)) >= kContrasteMinimo &&
           contraste(cor, quadro.color(QPalette::Base)) >= kContrasteMinimo;
}

QColor CompImages::CorDeTexto(const QString& t) {
    // Names are tried first, trimmed and ignoring case.
    const QString s = t.trimmed();
    for (const CorNomeada& c : kCores)
        if (s.compare(QLatin1String(c.texto), Qt::CaseInsensitive) == 0)
            return QColor::fromRgb(c.rgb);
    if (s.startsWith(QLatin1Char('$'))) {
        bool ok = false;
        // After "$" comes a hex number with red in the low byte: "$000000FF" gives red 255 and
        // "$00FF0000" gives blue 255.
        const uint bgr = s.mid(1).toUInt(&ok, 16);
        if (ok) return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
    }
    // Empty, unknown or malformed text gives black.
    return Qt::black;
}

QString CompImages::TextoDeCor(const QColor& cor) {
    const QRgb rgb = cor.rgb() & 0xFFFFFF;
    for (const CorNomeada& c : kCores)
        if (c.rgb == rgb) return QLatin1String(c.texto);
    // A colour not in the table becomes "$" plus eight upper-case hex digits in blue-green-red
    // order, with alpha dropped: QColor(0x12, 0x34, 0x56) gives "$00563412", which CorDeTexto
    // reads back as the same colour.
    const uint bgr = uint(cor.blue()) << 16 | uint(cor.green()) << 8 | uint(cor.red());
    return QStringLiteral("$%1").arg(bgr, 8, 16, QLatin1Char('0')).toUpper();
}

void CompImages::CompletaImagesSystem() {
    TComponentes& c = Componentes();
    for (const TSettingKey& k : CompSettings::SettingsKeys()) {
        // Only keys of this section whose stored text is empty receive their default; keys already
        // set stay untouched.
        if (k.section != kSecao || !c.RegIniCtrl.readString(kSecao, k.key).isEmpty()) continue;
        c.WriteSetting(kSecao, k.key, k.def);
    }
}

CompImages::Porta CompImages::LePorta(int n) const {
    TComponentes& c = Componentes();
    Porta v;
    // A missing door or border colour reads as black, through CorDeTexto.
    v.porta = CorDeTexto(c.RegIniCtrl.readString(kSecao, chave("BPorta", n)));
    v.bordas = c.ReadSetting(kSecao, chave("CBordas", n)).toBool();
    // A border shape outside 0..2 is clamped to a valid one.
    v.forma = std::clamp(c.ReadSetting(kSecao, chave("CBBordas", n)).toInt(), 0, 2);
    v.corBordas = CorDeTexto(c.RegIniCtrl.readString(kSecao, chave("BBordas", n)));
    v.fundo = c.ReadSetting(kSecao, chave("CFundo", n)).toBool();
    const QString fundo = c.RegIniCtrl.readString(kSecao, chave("BFundo", n));
    // A missing background colour reads as white instead, the colour its layer is drawn in.
    v.corFundo = fundo.isEmpty() ? QColor(Qt::white) : CorDeTexto(fundo);
    return v;
}

int CompImages::ModeloDoEstilo() const {
    TComponentes& c = Componentes();
    const QString estilo = c.ConfigText(QStringLiteral("ModelIcon"));
    const QString portas = c.RegIniCtrl.readString(kSecao, QStringLiteral("MPortas"));
    int modelo = 0;
    // No style setting gives model 0. Styles 0 and 1 are used as they are; a higher style takes
    // the door model last saved in MPortas when there is one. For example, style "3" with MPortas
    // "1" gives 1, and style "3" with no MPortas clamps to 2.
    if (!estilo.isEmpty()) {
        modelo = estilo.toInt();
        if (modelo > 1 && !portas.isEmpty()) modelo = portas.toInt();
    }
    return std::clamp(modelo, 0, 2);
}

void CompImages::LoadDoorsImagesIcons() {
    montaHolders(ModeloDoEstilo());
}

void CompImages::montaHolders(int modelo) {
    TComponentes& c = Componentes();
    // MPortas keeps the window's last choice: written here only while it has no value.
    if (c.RegIniCtrl.readString(kSecao, QStringLiteral("MPortas")).isEmpty())
        c.RegIniCtrl.writeString(kSecao, QStringLiteral("MPortas"), QString::number(modelo));
    // The defaults are filled before any value is read, so the reads below find every key of the
    // section set.
    CompletaImagesSystem();

    // The holders are rebuilt from scratch on each call.
    m_holders.clear();
    const bool porEstado = c.ReadSetting(kSecao, QStringLiteral("CPersSel")).toBool();
    for (int k = 1; k <= 5; ++k) {
        QImage img;
        if (modelo == 2)
            img = ImagemPorta(k, LePorta(porEstado ? k : 0));
        else
            img = c.StoredImage(modelo == 0 ? kPortaClassica[k] : kPortaNova[k]);
        m_holders.insert(HolderPorta(k), QPixmap::fromImage(img));
    }
    const int atual =
        porEstado ? std::clamp(c.ReadSetting(kSecao, QStringLiteral("CBPersSel")).toInt(), 0, 4) + 1
                  : 1;
    // The "ImgFinal" holder repeats the picked state's pixmap.
    m_holders.insert(HolderPorta(0), m_holders.value(HolderPorta(atual)));
    for (int i = 0; i < kIcones; ++i) {
        const QString nome = QLatin1String(NomesIcones()[size_t(i)]);
        const int m = std::clamp(c.ReadSetting(kSecao, QLatin1Char('M') + nome).toInt(), 0, 2);
        const QColor cor = CorDeTexto(c.RegIniCtrl.readString(kSecao, QLatin1Char('B') + nome));
        m_holders.insert(HolderIcone(i), QPixmap::fromImage(ImagemIcone(i, m, cor)));
    }
    // Marks the holders as built, so ImagemPersonalizada does not rebuild them on each call.
    m_carregado = true;
}

QPixmap CompImages::ImagemPersonalizada(const QString& holder) {
    // On first use the holders are built from the current style.
    if (!m_carregado) LoadDoorsImagesIcons();
    return m_holders.value(holder);
}

bool CompImages::WinImagesSystem() {
    // The holders are reloaded first, so settings changed elsewhere are taken into account before
    // the window opens.
    LoadDoorsImagesIcons();
    TImagesSystem janela(*this, ModeloDoEstilo());
    // JanelaImagens points to the dialog only while it is running; the guard's destructor clears
    // it on every way out of this function, since the dialog lives on the stack.
    JanelaImagens = &janela;
    struct Esquece {
        QDialog*& j;
        ~Esquece() { j = nullptr; }
    } esquece{JanelaImagens};
    // The dialog runs through the platform dialog host; only Accepted counts as OK, and only then
    // are the changed keys written.
    const bool ok = qv::dlg::host().exec(janela) == QDialog::Accepted;
    if (ok) janela.salva();
    // OK: the custom style follows, with the model just saved (the style setting is still the
    // old one); Cancel: the holders show the saved choices again.
    if (ok)
        montaHolders(
            std::clamp(Componentes().ReadSetting(kSecao, QStringLiteral("MPortas")).toInt(), 0, 2));
    else
        LoadDoorsImagesIcons();
    return ok;
}
