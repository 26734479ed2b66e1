#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QString>
#include <array>

#include "platform/system/Part.h"

class QDialog;

// Members of the operations form: the room pictures and icons of the custom picture style,
// composed from coloured layers of the file store, and the window "Imagens do sistema" that
// chooses their models and colours (settings section ImagesSystem).
class CompImages : public qv::Part<CompImages> {
public:
    CompImages();
    virtual ~CompImages();

    // State index: 0 every state together, 1 to 5 free, occupied, reserved, free being cleaned,
    // occupied being cleaned. The values of one index (the keys without suffix for 0, with the
    // suffix n for n).
    struct Porta {
        QColor porta = Qt::black;
        bool bordas = false;
        int forma = 0;  // 0 square, 1 rounded corners, 2 circle
        QColor corBordas = Qt::black;
        bool fundo = false;
        QColor corFundo = Qt::white;
        bool operator==(const Porta&) const = default;
    };
    static constexpr int kIcones = 7;
    // Chave, ChaveCadeado, Data, Time, Res, Hosp, Hosps: the settings' names of the icons.
    static const std::array<const char*, kIcones>& NomesIcones();
    // The holders the tiles and the legend copy: "ImgAberto" ... "ImgLimpezaOcupado" (index
    // 1 to 5), "ImgFinal", and "ImgChave" ... "ImgHosps".
    static QString HolderPorta(int estado);
    static QString HolderIcone(int icone);

    // ---- colours and layers
    // Every pixel whose 24-bit colour equals velho exactly becomes novo (the layer is converted
    // to 24 bits first); no other pixel changes. Returns novo, the layer's colour from now on.
    static QColor ReplaceColor(QImage& layer, const QColor& novo, const QColor& velho);
    // A room picture from its layers, bottom to top: door, background (opaque), border, door;
    // a layer's transparent colour is its bottom-left pixel. Transparent exactly where nothing
    // was drawn, so exactly when the background is off.
    static QImage ComposeDoorImage(const QImage& porta, const QImage& fundo, const QImage& bordas,
                                   bool comBordas, bool comFundo);
    // The picture of one state with the values v: the stored layers recoloured (black door and
    // border, white background) and stacked.
    QImage ImagemPorta(int estado, const Porta& v) const;
    // An icon layer recoloured (black becomes cor), transparent on its ground (white for the
    // date and the guests' icons).
    QImage ImagemIcone(int icone, int modelo, const QColor& cor) const;

    // Whether a door of colour cor can be told from the board behind it: the tiles' colour and
    // the selected tile's (the palette's window and base colours), each at a luminance contrast
    // of at least kContrasteMinimo. The door's colour list offers only these.
    static constexpr double kContrasteMinimo = 1.1;
    static bool VisivelNoQuadro(const QColor& cor, const QPalette& quadro);

    // The colour texts of the settings: a standard name ("clRed") or "$00BBGGRR".
    static QColor CorDeTexto(const QString& texto);
    static QString TextoDeCor(const QColor& cor);

    // ---- settings
    // Writes every ImagesSystem key that has no value with its default (the first load).
    void CompletaImagesSystem();
    Porta LePorta(int n) const;
    // The door model of the board's picture style: Config/ModelIcon, and in the custom style
    // ImagesSystem/MPortas (the window's choice). Reads only.
    int ModeloDoEstilo() const;
    // Builds the holders from the settings: the door model of the style, each state's picture
    // and each icon. Writes only the keys that have no value.
    void LoadDoorsImagesIcons();
    // The picture a holder holds now (loaded from the settings on first use); null when none.
    QPixmap ImagemPersonalizada(const QString& holder);

    // ---- the window
    // "Imagens do sistema", opened on the door model of the board's style: true when closed
    // with OK (the choices changed are saved, the holders show them for the custom style that
    // follows); Cancel leaves every key as it was and the holders show the saved choices again.
    bool WinImagesSystem();
    // Test door: the window while it is open.
    QDialog* JanelaImagens = nullptr;

private:
    QImage camada(int item) const;  // a stored picture as a 24-bit layer
    void montaHolders(int modelo);
    QHash<QString, QPixmap> m_holders;
    bool m_carregado = false;
};
