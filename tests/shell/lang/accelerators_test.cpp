// One walk over every window per language of the table, each on its own screen (ctest gives it
// one: tests/CMakeLists.txt), checking on the way everything that looks at every window: in
// English and Portuguese every text has a row of the dictionary in that language (the coverage),
// no two controls of a window (nor two items of a menu) answer the same Alt+letter, in a language
// other than Portuguese no visible text is a Portuguese phrase of the dictionary (the room states
// of the Occupancy window and of the board included), and every window opens inside the screen
// with no label, button or column narrower than its text. A language is one more row of kLinguas.
// The Portuguese walk also checks every other language of the carried dictionary without walking
// it: each text it read goes through the dictionary as the window capture maps it (a text that is
// not a phrase stays as it is), and the same two checks run on what that language would show.
#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStandardItemModel>
#include <QTabBar>
#include <functional>
#include <map>

#include "Cobertura.h"
#include "platform/models/DbGrid.h"
#include "platform/widgets/EditorGate.h"
#include "windows/records/LookupDialog.h"

namespace {

using langtest::Cobertura;

struct Lingua {
    const char* config;  // the saved language ("": a clean machine)
    int lang;
    const char* nome;
    const char* cobertura;  // how texts without a row are listed; null: no coverage check
};
// A case is named by its language, the same in every build (never by its bytes).
void PrintTo(const Lingua& l, std::ostream* os) {
    *os << l.nome;
}
const Lingua kLinguas[] = {
    {"", qv::ui::kLangEn, "English", "Texts without an English row (still Portuguese or unknown)"},
    {"28", qv::ui::kLangPt, "Portuguese",
     "Texts that are not the program's Portuguese (left in English or unknown)"},
    {"6", 6, "Spanish", nullptr}};

// The letter an accelerator mark gives ("&&" is an ampersand); null when none.
QChar mnemonic(const QString& t) {
    for (qsizetype i = 0; i + 1 < t.size(); ++i) {
        if (t[i] != QLatin1Char('&')) continue;
        if (t[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return t[i + 1].toUpper();
    }
    return {};
}

// Texts by their accelerator letter; the letters held by more than one, listed.
class Letras {
public:
    void add(const QString& text, const QString& who) {
        const QChar k = mnemonic(text);
        if (!k.isNull()) m_keys[k].push_back(QStringLiteral("\"%1\" (%2)").arg(text, who));
    }
    QString clashes() const {
        QString out;
        for (const auto& [key, who] : m_keys)
            if (who.size() > 1)
                out += QStringLiteral(" Alt+%1: %2;").arg(key, who.join(QStringLiteral(", ")));
        return out;
    }

private:
    std::map<QChar, QStringList> m_keys;
};

QString without(QString t) {
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    t.remove(QLatin1Char('&'));
    t.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return t.trimmed();
}

class Atalhos : public Cobertura, public ::testing::WithParamInterface<Lingua> {
protected:
    // The accelerators of a window: its buttons, labels of an editor, checkable group boxes, tabs
    // and menu bar together; each menu's items apart.
    void lida(QWidget& janela) override {
        Grupo controles{janela.objectName(), {}};
        auto add = [&](const QString& text, const QString& who) {
            controles.textos.push_back({who, text});
        };
        for (QWidget* x : janela.findChildren<QWidget*>()) {
            if (x->window() != &janela || !x->isVisibleTo(&janela)) continue;
            const QString who = x->objectName();
            if (auto* b = qobject_cast<QAbstractButton*>(x)) {
                add(b->text(), who);
            } else if (auto* l = qobject_cast<QLabel*>(x); l && l->buddy()) {
                add(l->text(), who);
            } else if (auto* g = qobject_cast<QGroupBox*>(x); g && g->isCheckable()) {
                add(g->title(), who);
            } else if (auto* t = qobject_cast<QTabBar*>(x)) {
                for (int i = 0; i < t->count(); ++i)
                    if (t->isTabVisible(i)) add(t->tabText(i), who);
            } else if (auto* m = qobject_cast<QMenuBar*>(x)) {
                for (QAction* a : m->actions())
                    if (a->isVisible()) add(a->text(), who);
            }
        }
        grupos.push_back(std::move(controles));
        // Every date, time and amount editor is one of the program's kinds.
        for (const QString& s : qv::widgets::strayEditors(janela))
            estranhos << janela.objectName() + QStringLiteral(": ") + s;
        for (QMenu* menu : janela.findChildren<QMenu*>()) {
            Grupo itens{janela.objectName() + QLatin1Char('/') + menu->objectName(), {}};
            for (QAction* a : menu->actions())
                if (a->isVisible() && !a->isSeparator())
                    itens.textos.push_back({a->objectName(), a->text()});
            grupos.push_back(std::move(itens));
        }
        // The room states the grid of the Occupancy window and the board's room list show.
        if (auto* lista = qobject_cast<qv::records::TwwLookupDlg*>(&janela);
            lista && janela.objectName() == QLatin1String("BuscRecepEntr"))
            if (auto* m = lista->grid()->datasetModel(); m) {
                const int col = m->columnOf(QStringLiteral("APA_SITUACAO"));
                for (int r = 0; col >= 0 && r < m->rowCount(); ++r)
                    estados.push_back({janela.objectName(), m->index(r, col).data().toString()});
            }
        if (auto* combo = janela.findChild<QComboBox*>(QStringLiteral("BuscApart")))
            if (auto* m = qobject_cast<QStandardItemModel*>(combo->model()))
                for (int r = 0; r < m->rowCount(); ++r)
                    if (QStandardItem* it = m->item(r, 2))
                        estados.push_back({QStringLiteral("BuscApart"), it->text()});
        for (QLabel* l : janela.findChildren<QLabel*>())
            if (l->objectName().startsWith(QLatin1String("Hospede")) && l->window() == &janela)
                estados.push_back({QStringLiteral("tile ") + l->objectName(), l->text()});
    }

    // Per window (or window/menu), the letters its texts share once `como` has mapped them.
    QString conflitos(const std::function<QString(const QString&)>& como) const {
        std::map<QString, QString> porJanela;
        for (const Grupo& g : grupos) {
            Letras letras;
            for (const langtest::Texto& t : g.textos) letras.add(como(t.texto), t.onde);
            if (const QString choques = letras.clashes(); !choques.isEmpty())
                porJanela.emplace(g.onde, choques);
        }
        QString out;
        for (const auto& [onde, quais] : porJanela) out += onde + QLatin1Char(':') + quais + '\n';
        return out;
    }

    // The languages other than Portuguese and English that the carried dictionary holds.
    static std::vector<int> outrasLinguas(const std::vector<qv::ui::LangRow>& dicionario) {
        std::vector<int> out;
        for (int lang = 0; lang < qv::ui::kLangLists; ++lang) {
            if (lang == qv::ui::kLangPt || lang == qv::ui::kLangEn) continue;
            for (const qv::ui::LangRow& r : dicionario)
                if (!r.text[std::size_t(lang)].isEmpty()) {
                    out.push_back(lang);
                    break;
                }
        }
        return out;
    }

    // Every text the walk read that is a Portuguese phrase of `lists` and has none in `lang`.
    QString semTraducao(const qv::ui::PhraseLists& lists, int lang) const {
        std::map<QString, QString> achados;
        auto olha = [&](const QString& onde, const QString& texto) {
            if (!lists.translateCaption(texto, qv::ui::kLangPt, qv::ui::kLangPt).isEmpty() &&
                lists.translateCaption(texto, qv::ui::kLangPt, lang).isEmpty())
                achados.emplace(texto, onde);
        };
        for (const langtest::Texto& t : c.textos) olha(t.onde, t.texto);
        for (const langtest::Texto& t : estados) olha(t.onde, t.texto);
        for (const Grupo& g : grupos)
            for (const langtest::Texto& t : g.textos)
                olha(g.onde + QLatin1Char('/') + t.onde, t.texto);
        QString out;
        for (const auto& [texto, onde] : achados)
            out += QStringLiteral("  \"%1\"   <- %2\n").arg(texto, onde);
        return out;
    }

    // Visible texts that are Portuguese phrases of the dictionary with another text in the
    // language shown.
    QString portugues() const {
        QSet<QString> pt, en;
        const auto lang = std::size_t(Componentes().LangPadrao);
        for (const qv::ui::LangRow& r : Componentes().DicionarioPadrao()) {
            const QString p = without(r.text[std::size_t(qv::ui::kLangPt)]);
            const QString e = without(r.text[lang]);
            if (!e.isEmpty()) en.insert(e);
            if (!p.isEmpty() && p != e) pt.insert(p);
        }
        std::map<QString, QString> achados;
        auto olha = [&](const QString& onde, const QString& texto) {
            const QString t = without(texto);
            if (pt.contains(t) && !en.contains(t)) achados.emplace(t, onde);
        };
        for (const langtest::Texto& t : c.textos) olha(t.onde, t.texto);
        for (const langtest::Texto& t : estados) olha(t.onde, t.texto);
        QString out;
        for (const auto& [texto, onde] : achados)
            out += QStringLiteral("  \"%1\"   <- %2\n").arg(texto, onde);
        return out;
    }

    struct Grupo {
        QString onde;                         // the window, or window/menu
        std::vector<langtest::Texto> textos;  // each text with its owner's name
    };
    std::vector<Grupo> grupos;  // the texts that can carry an accelerator, by where they share one
    std::vector<langtest::Texto> estados;  // room states shown as data
    QStringList estranhos;  // date, time and amount editors made outside the list of kinds
};

}  // namespace

TEST_P(Atalhos, EveryWindowReadsWholeInItsLanguageWithItsOwnAccelerators) {
    const Lingua& l = GetParam();
    inicia(QString::fromLatin1(l.config));
    ASSERT_EQ(Componentes().LangPadrao, l.lang);
    // A room being cleaned, so that the board shows that state too.
    DM().IBD.connection().exec(
        QStringLiteral("UPDATE APARTAMENTO SET APA_MANUTENCAO = 1 WHERE APA_APARTAMENTO = '101'"));
    w->BitBtn19->click();
    if (l.cobertura) {
        confere(l.lang, l.cobertura);
    } else {
        percorre();
        EXPECT_TRUE(naoVistas().isEmpty()) << naoVistas().join(QLatin1Char(' ')).toStdString();
    }
    if (l.lang == qv::ui::kLangEn) confereAcoes();
    if (l.lang == qv::ui::kLangPt)
        if (const QString novos = registradosNovos(); !novos.isEmpty())
            ADD_FAILURE() << "Phrases passed to the translation call that the dictionary lacks:\n"
                          << novos.toStdString();
    const QRect tela = QGuiApplication::primaryScreen()->availableGeometry();
    if (const QString lista = medidas(); !lista.isEmpty())
        ADD_FAILURE() << l.nome << " on " << walktest::onde(tela).toStdString()
                      << ", cut or off the screen:\n"
                      << lista.toStdString();
    EXPECT_FALSE(estados.empty());
    EXPECT_TRUE(estranhos.isEmpty()) << estranhos.join(QLatin1Char('\n')).toStdString();
    const QString choques = conflitos([](const QString& t) { return t; });
    EXPECT_TRUE(choques.isEmpty()) << l.nome << ":\n" << choques.toStdString();
    if (l.lang != qv::ui::kLangPt) {
        const QString restos = portugues();
        EXPECT_TRUE(restos.isEmpty()) << l.nome << ", Portuguese left:\n" << restos.toStdString();
        return;
    }
    // What the Portuguese walk read, in every other language of the dictionary.
    const std::vector<qv::ui::LangRow> dicionario = Componentes().DicionarioPadrao();
    qv::ui::LangTable tabela;
    tabela.assign(dicionario);
    qv::ui::PhraseLists lists;
    lists.rebuild(tabela);
    const std::vector<int> outras = outrasLinguas(dicionario);
    EXPECT_FALSE(outras.empty());
    for (const int lang : outras) {
        const qv::ui::LangInfo& info = qv::ui::langInfo(lang);
        const QString nelas = conflitos([&](const QString& t) {
            const QString x = lists.translateCaption(t, qv::ui::kLangPt, lang);
            return x.isEmpty() ? t : x;
        });
        EXPECT_TRUE(nelas.isEmpty())
            << info.code << " (" << info.label << "), the Portuguese walk's texts mapped:\n"
            << nelas.toStdString();
        const QString faltam = semTraducao(lists, lang);
        EXPECT_TRUE(faltam.isEmpty())
            << info.code << " (" << info.label << ") lacks phrases shown:\n"
            << faltam.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Linguas, Atalhos, ::testing::ValuesIn(kLinguas),
                         [](const ::testing::TestParamInfo<Lingua>& i) {
                             return std::string(i.param.nome);
                         });
