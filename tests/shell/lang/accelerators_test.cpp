// Every window the coverage walk reaches, in each language of the table: no two controls of a
// window (nor two items of a menu) answer the same Alt+letter, and in a language other than
// Portuguese no visible text is a Portuguese phrase of the dictionary (the room states of the
// Occupancy window and of the board included). A language is one more row of kLinguas.
#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStandardItemModel>
#include <QTabBar>
#include <map>

#include "Cobertura.h"
#include "platform/models/DbGrid.h"
#include "windows/records/LookupDialog.h"

namespace {

using langtest::Cobertura;

struct Lingua {
    const char* config;  // the saved language ("": a clean machine)
    int lang;
    const char* nome;
};
const Lingua kLinguas[] = {
    {"", qv::ui::kLangEn, "English"}, {"28", qv::ui::kLangPt, "Portuguese"}, {"6", 6, "Spanish"}};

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
        Letras letras;
        for (QWidget* x : janela.findChildren<QWidget*>()) {
            if (x->window() != &janela || !x->isVisibleTo(&janela)) continue;
            const QString who = x->objectName();
            if (auto* b = qobject_cast<QAbstractButton*>(x)) {
                letras.add(b->text(), who);
            } else if (auto* l = qobject_cast<QLabel*>(x); l && l->buddy()) {
                letras.add(l->text(), who);
            } else if (auto* g = qobject_cast<QGroupBox*>(x); g && g->isCheckable()) {
                letras.add(g->title(), who);
            } else if (auto* t = qobject_cast<QTabBar*>(x)) {
                for (int i = 0; i < t->count(); ++i)
                    if (t->isTabVisible(i)) letras.add(t->tabText(i), who);
            } else if (auto* m = qobject_cast<QMenuBar*>(x)) {
                for (QAction* a : m->actions())
                    if (a->isVisible()) letras.add(a->text(), who);
            }
        }
        nota(janela.objectName(), letras.clashes());
        for (QMenu* menu : janela.findChildren<QMenu*>()) {
            Letras itens;
            for (QAction* a : menu->actions())
                if (a->isVisible() && !a->isSeparator()) itens.add(a->text(), a->objectName());
            nota(janela.objectName() + QLatin1Char('/') + menu->objectName(), itens.clashes());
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

    void nota(const QString& onde, const QString& choques) {
        if (!choques.isEmpty()) conflitos.emplace(onde, choques);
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

    std::map<QString, QString> conflitos;  // window (or window/menu) -> its clashes
    std::vector<langtest::Texto> estados;  // room states shown as data
};

}  // namespace

TEST_P(Atalhos, NoWindowHasTwoControlsOnOneAcceleratorAndNoTextIsLeftInPortuguese) {
    const Lingua& l = GetParam();
    inicia(QString::fromLatin1(l.config));
    ASSERT_EQ(Componentes().LangPadrao, l.lang);
    // A room being cleaned, so that the board shows that state too.
    DM().IBD.connection().exec(
        QStringLiteral("UPDATE APARTAMENTO SET APA_MANUTENCAO = 1 WHERE APA_APARTAMENTO = '101'"));
    w->BitBtn19->click();
    percorre();
    EXPECT_TRUE(naoVistas().isEmpty()) << naoVistas().join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(estados.empty());
    QString choques;
    for (const auto& [onde, quais] : conflitos) choques += onde + QLatin1Char(':') + quais + '\n';
    EXPECT_TRUE(choques.isEmpty()) << l.nome << ":\n" << choques.toStdString();
    if (l.lang != qv::ui::kLangPt) {
        const QString restos = portugues();
        EXPECT_TRUE(restos.isEmpty()) << l.nome << ", Portuguese left:\n" << restos.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Linguas, Atalhos, ::testing::ValuesIn(kLinguas),
                         [](const ::testing::TestParamInfo<Lingua>& i) {
                             return std::string(i.param.nome);
                         });
