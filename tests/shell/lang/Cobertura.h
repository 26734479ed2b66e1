#pragma once

// The walk over every window with what the dictionary tests read on the way: every text of every
// window (Coleta), the actions asked for by name, and each window handed to lida() as it is read.
#include <QDir>
#include <QSet>

#include "TextosVisiveis.h"
#include "reports/CompReports.h"
#include "shell/WindowWalk.h"
#include "ui/ActionsNotBuilt.h"
#include "ui/CompUi.h"
#include "windows/export/GridExport.h"

namespace langtest {

using walktest::kLogin;
using walktest::kRegistros;
using walktest::u8;

class Cobertura : public walktest::WindowWalk {
protected:
    void le(QWidget* janela) override {
        c.janela(janela);
        lida(*janela);
    }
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
        if (lingua == qv::ui::kLangPt) confereIguais();
    }

    // What the Portuguese walk read, in every other language of the carried dictionary: no text
    // is left as its Portuguese phrase unless the keep list names it for that language.
    void confereIguais() const {
        const Mantidas mantidas;
        ASSERT_TRUE(mantidas.lida())
            << "no keep list at " << Mantidas::caminhoPadrao().toStdString();
        const std::vector<qv::ui::LangRow> rows = Componentes().DicionarioPadrao();
        for (int lang = 0; lang < qv::ui::kLangLists; ++lang) {
            if (lang == qv::ui::kLangPt) continue;
            const qv::ui::LangInfo& info = qv::ui::langInfo(lang);
            const QString iguais = comoNoPortugues(c.textos, rows, lang, mantidas);
            if (!iguais.isEmpty())
                ADD_FAILURE() << info.code << " (" << info.label
                              << "), texts left as their Portuguese:\n"
                              << iguais.toStdString();
        }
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
            kRegistros +
                QStringList{kRegistros[3].section(QLatin1Char(' '), 0, 0), kLogin,
                            QStringLiteral("Quarvel"), qv::shell::SiteFabricante(),
                            qv::shell::EmailSuporte(), qv::shell::AutorPrograma(),
                            // where a report exported to a PDF file is
                            QDir::toNativeSeparators(qv::part<CompReports>().ArquivoPDF())} +
                arquivosDeDados());
    }

    // The files the backup list and the grid's quick export name.
    static QStringList arquivosDeDados() {
        QStringList out{QDir::toNativeSeparators(qvtest::dataDir() + QStringLiteral("/Backups/"))};
        for (int i = 1; i <= 7; ++i) out << QStringLiteral("QuarvelBackUp%1.zip").arg(i);
        for (int i = 0; i < 4; ++i)
            out << QDir::toNativeSeparators(qv::gridexport::arquivoRapido(i));
        return out;
    }

    // Each window just read, as the walk finds it (the main window once for each of its panels).
    virtual void lida(QWidget&) {}

    Coleta c;
};

}  // namespace langtest
