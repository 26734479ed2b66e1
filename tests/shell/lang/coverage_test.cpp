// Every text the program's windows show, in English and in Portuguese: the real main window and
// every window, dialog and message reachable from its commands today, and the shared dialogs,
// walked as the window capture walks them and checked against the carried dictionary (what counts
// as a text and what is data: TextosVisiveis.h). In Portuguese, besides, nothing the program
// passes to the translation call is missing from the dictionary.
#include <QLabel>
#include <QMenuBar>
#include <QSet>

#include "TextosVisiveis.h"
#include "shell/WindowWalk.h"
#include "ui/ActionsNotBuilt.h"
#include "ui/CompUi.h"

namespace {

using langtest::Coleta;
using langtest::Frases;
using walktest::kLogin;
using walktest::kRegistros;
using walktest::u8;

class Cobertura : public walktest::WindowWalk {
protected:
    void le(QWidget* janela) override { c.janela(janela); }
    void leMenu(QWidget* menu, const QString& onde) override { c.menu(menu, onde); }
    void leMostrados(std::size_t desde) override { c.mostrados(qvtest::dialogs().shown(), desde); }

    // Phrases passed to the translation call (and the message dialogs' lookup, rescued here)
    // that the carried dictionary does not hold: in collect mode each one became a row.
    QString registradosNovos() const {
        TComponentes& comp = Componentes();
        comp.ResgataCarregaLangListas(true);
        QSet<QString> levados;
        for (const qv::ui::LangRow& r : comp.DicionarioPadrao())
            levados.insert(r.text[std::size_t(qv::ui::kLangPt)]);
        QString out;
        for (const qv::ui::LangRow& r : comp.RegLang.rows())
            if (!levados.contains(r.text[std::size_t(qv::ui::kLangPt)]))
                out += QStringLiteral("  \"%1\"\n").arg(r.text[std::size_t(qv::ui::kLangPt)]);
        return out;
    }

    // The program started with the saved language `config` (it must come up in `lingua`), then
    // confere().
    void percorreEm(const QString& config, int lingua, const char* falha) {
        inicia(config);
        ASSERT_EQ(Componentes().LangPadrao, lingua);
        confere(lingua, falha);
    }

    // The program started with the saved language `config`, then `lingua` chosen through the
    // main menu's language dialog; what showed before the switch is forgotten.
    void trocaPara(const QString& config, int lingua) {
        inicia(config);
        novaLingua = lingua;
        w->Item(QStringLiteral("Idioma"))->trigger();
        ASSERT_EQ(Componentes().LangPadrao, lingua);
        c.textos.clear();
    }

    // Every window walked from the program as it is now; fails listing the windows not reached
    // and the texts not written in `lingua`.
    void confere(int lingua, const char* falha) {
        ASSERT_TRUE(w->UserControl && w->UserControl->Logado());
        percorre();
        EXPECT_EQ(naoVistas().join(QLatin1Char(' ')).toStdString(), "") << "windows not reached";
        const QString faltam = langtest::desconhecidos(c.textos, frases(lingua));
        if (!faltam.isEmpty()) ADD_FAILURE() << falha << ":\n" << faltam.toStdString();
    }

    // The actions asked for by name during the walk: none on the list of those not built yet is
    // registered, and every one asked for that nobody registered is on that list.
    static void confereAcoes() {
        const CompUi& ui = qv::part<CompUi>();
        const QStringList& naoFeitas = qv::ui::actionsNotBuilt();
        for (const QString& nome : naoFeitas)
            EXPECT_FALSE(ui.AcaoDisponivel(nome))
                << qPrintable(nome) << " is registered: take it off the list of those not built";
        QStringList fora;
        for (const QString& nome : qv::ui::actionsAskedFor())
            if (!ui.AcaoDisponivel(nome) && !naoFeitas.contains(nome)) fora << nome;
        EXPECT_EQ(fora.join(QLatin1Char(' ')).toStdString(), "")
            << "asked for by name, registered by nobody and not on the list of those not built";
        EXPECT_FALSE(qv::ui::actionsAskedFor().isEmpty());
    }

    // The names that are data in the texts: the records, the guest's first name (the board's
    // caption of the stay), the user, the program's name, its maker's addresses and author.
    static Frases frases(int lang) {
        return Frases(
            Componentes().DicionarioPadrao(), lang,
            kRegistros + QStringList{kRegistros[3].section(QLatin1Char(' '), 0, 0), kLogin,
                                     QStringLiteral("Quarvel"), qv::shell::SiteFabricante(),
                                     qv::shell::EmailSuporte(), qv::shell::AutorPrograma()});
    }

    Coleta c;
};

}  // namespace

TEST_F(Cobertura, OnACleanMachineEveryTextOfEveryWindowIsEnglish) {
    percorreEm(QString(), qv::ui::kLangEn,
               "Texts without an English row (still Portuguese or unknown)");
    confereAcoes();
}

TEST_F(Cobertura, InPortugueseNoTextIsLeftInEnglish) {
    percorreEm(QStringLiteral("28"), qv::ui::kLangPt,
               "Texts that are not the program's Portuguese (left in English or unknown)");
    const QString novos = registradosNovos();
    if (!novos.isEmpty())
        ADD_FAILURE() << "Phrases passed to the translation call that the dictionary lacks:\n"
                      << novos.toStdString();
}

// A language chosen in the language dialog of a running program: the main window is re-texted at
// once and every window opened afterwards is in that language too.
TEST_F(Cobertura, SwitchedToPortugueseNoTextIsLeftInEnglish) {
    trocaPara(QString(), qv::ui::kLangPt);
    if (!HasFatalFailure())
        confere(qv::ui::kLangPt,
                "Texts left in English after switching to Portuguese (or unknown)");
}

TEST_F(Cobertura, SwitchedToEnglishNoTextIsLeftInPortuguese) {
    trocaPara(QStringLiteral("28"), qv::ui::kLangEn);
    if (!HasFatalFailure())
        confere(qv::ui::kLangEn,
                "Texts left in Portuguese after switching to English (or unknown)");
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
