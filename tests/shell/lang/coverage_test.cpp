// Every text the program's windows show, in English and in Portuguese: the real main window and
// every window, dialog and message reachable from its commands today, and the shared dialogs,
// walked as the window capture walks them and checked against the carried dictionary (what counts
// as a text and what is data: TextosVisiveis.h). The walks of a program started in a language
// check this on the way (accelerators_test.cpp); here, a language switched in a running program,
// and the check itself.
#include <QLabel>
#include <QMenuBar>

#include "Cobertura.h"

namespace {

using langtest::Cobertura;
using walktest::u8;

}  // namespace

// A language chosen in the language dialog of a running program: the main window is re-texted at
// once and every window opened afterwards is in that language too, and as whole as it opens.
class Troca : public Cobertura {
protected:
    void confereCortes() {
        if (const QString lista = medidas(); !lista.isEmpty())
            ADD_FAILURE() << "Cut or off the screen "
                          << walktest::onde(QGuiApplication::primaryScreen()->availableGeometry())
                                 .toStdString()
                          << ":\n"
                          << lista.toStdString();
    }
};

TEST_F(Troca, SwitchedToPortugueseNoTextIsLeftInEnglish) {
    trocaPara(QString(), qv::ui::kLangPt);
    if (HasFatalFailure()) return;
    cortes.clear();
    confere(qv::ui::kLangPt, "Texts left in English after switching to Portuguese (or unknown)");
    confereCortes();
}

TEST_F(Troca, SwitchedToEnglishNoTextIsLeftInPortuguese) {
    trocaPara(QStringLiteral("28"), qv::ui::kLangEn);
    if (HasFatalFailure()) return;
    cortes.clear();
    confere(qv::ui::kLangEn, "Texts left in Portuguese after switching to English (or unknown)");
    confereCortes();
}

// The check itself: a caption added to the real main window without a dictionary row is listed,
// in English and in Portuguese; texts made of phrases and data are known.
TEST_F(Cobertura, ATextWithoutARowIsListed) {
    inicia(QString());
    auto* plantado = new QLabel(u8("Etiqueta sem tradução"), w->PanelQuadTop);
    plantado->setObjectName(QStringLiteral("Plantado"));
    w->MainMenu->addAction(QStringLiteral("Untranslated menu"));
    c.janela(w);
    EXPECT_EQ(langtest::desconhecidos(c.textos, frases(qv::ui::kLangEn)).toStdString(),
              "  \"Etiqueta sem tradução\"   <- HOTELJanelaMenuPrincipal/PanelCentral/PanelQuadTop/"
              "Plantado\n"
              "  \"Untranslated menu\"   <- HOTELJanelaMenuPrincipal/MainMenu/QAction\n");

    struct Caso {
        const char* texto;
        int lang;
        bool conhecido;
    };
    const Caso casos[] = {
        {"Reser&vations", qv::ui::kLangEn, true},            // an accelerator does not count
        {"Reservations", qv::ui::kLangPt, false},            // English in Portuguese
        {"Reservas", qv::ui::kLangEn, false},                // Portuguese in English
        {"Guest Name: Maria Souza", qv::ui::kLangEn, true},  // a phrase and data
        {"Guest Name: Joana Lima", qv::ui::kLangEn, false},  // an unknown name is no data
        {"Reservations 12/03/2026 10:15", qv::ui::kLangEn, true},
        {"Reservationsx", qv::ui::kLangEn, false},  // no cut inside a word
        {"12/03/2026", qv::ui::kLangPt, true},      // no letter
    };
    for (const Caso& k : casos)
        EXPECT_EQ(frases(k.lang).conhece(u8(k.texto)), k.conhecido) << k.texto;
}
