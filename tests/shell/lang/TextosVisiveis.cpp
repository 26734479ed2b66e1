/*
 * Gathers the texts a window shows and checks them against the dictionary. Coleta walks a window's
 * object tree, its menus and the message dialogs shown, and pushes every text with a letter into
 * textos, together with a path of object names. Frases holds one language's normalised phrases
 * plus the data names, and conhece decides whether a text can be pieced together from them;
 * desconhecidos lists the texts it cannot. Mantidas reads a tab-separated keep list, and
 * comoNoPortugues reports texts whose dictionary row in a language equals the Portuguese phrase,
 * unless that list keeps it.
 */
#include "TextosVisiveis.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <map>

#include "platform/widgets/DbComboBox.h"
#include "ui/lang/CompWinLang.h"

namespace langtest {
namespace {

// Falls back to the class name for unnamed objects so every path segment is non-empty.
QString nomeDe(const QObject* o) {
    return o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className())
                                     : o->objectName();
}

// The hint Qt gives an action that has none of its own: its text without "&" and "...".
QString dicaAutomatica(const QAction* a) {
    QString t = qv::ui::stripAccelerator(a->text());
    t.remove(QStringLiteral("..."));
    return t.trimmed();
}

QString normaliza(const QString& t) {
    return qv::ui::stripAccelerator(t).trimmed();
}

// A phrase as the dictionary's files write it, with "\\n", "\\t", "\\r" and "\\\\" for what they
// stand for.
QString semEscape(QString s) {
    // The escaped backslash is parked as a NUL before the other escapes are read, so the file's
    // backslash-backslash-n ends as a backslash and an "n", not as a newline.
    s.replace(QStringLiteral("\\\\"), QChar(0));
    s.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    s.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
    s.replace(QStringLiteral("\\r"), QStringLiteral("\r"));
    return s.replace(QChar(0), QLatin1Char('\\'));
}

bool palavra(QChar c) {
    return c.isLetterOrNumber();
}

}  // namespace

// ---------------------------------------------------------------- Coleta

bool Coleta::escondido(const QWidget* w) {
    // Only a widget hidden by an explicit hide counts; one that is merely not shown yet is still
    // read. Pages of a QStackedWidget are read even when hidden, since the stack hides every page
    // but the current one.
    return w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
           !qobject_cast<const QStackedWidget*>(w->parentWidget());
}

void Coleta::texto(const QString& onde, const QString& t) {
    // Only texts that qv::ui::hasLetter accepts are kept, each with the path where it was read.
    if (qv::ui::hasLetter(t)) textos.push_back({onde, t});
}

void Coleta::janela(QWidget* w) {
    texto(nomeDe(w) + QStringLiteral(" (title)"), w->windowTitle());
    objeto(w, w, nomeDe(w));
}

void Coleta::menu(QWidget* m, const QString& onde) {
    for (QAction* a : m->actions()) acao(a, onde);
}

void Coleta::mostrados(const std::vector<qv::dlg::Shown>& shown, std::size_t desde) {
    for (std::size_t i = desde; i < shown.size(); ++i) {
        const qv::dlg::Shown& s = shown[i];
        const QString onde = s.kind + QLatin1Char(' ') + s.objectName;
        texto(onde, s.caption);
        if (s.kind != QLatin1String("file")) texto(onde, s.text);  // a file's text is a folder
        for (const QString& item : s.items) texto(onde, item);
    }
}

void Coleta::acao(QAction* a, const QString& onde) {
    // Separators and invisible actions are skipped, together with any submenu they carry.
    if (a->isSeparator() || !a->isVisible()) return;
    const QString o = onde + QLatin1Char('/') + nomeDe(a);
    texto(o, a->text());
    // The hint is recorded only when it differs from the one Qt derives: an action "&Save..." with
    // tooltip "Save" adds no hint text.
    if (a->toolTip() != dicaAutomatica(a)) texto(o + QStringLiteral(" (hint)"), a->toolTip());
    texto(o + QStringLiteral(" (status tip)"), a->statusTip());
    if (QMenu* m = a->menu()) menu(m, o);
}

void Coleta::objeto(QObject* obj, QWidget* raiz, const QString& onde) {
    // Returning here also skips every child, so nothing inside a data container is read.
    if (qv::ui::isDataContainer(obj)) return;
    const QString o = obj == raiz ? onde : onde + QLatin1Char('/') + nomeDe(obj);
    if (obj->isWidgetType()) {
        auto* w = static_cast<QWidget*>(obj);
        if (w != raiz && (w->isWindow() || escondido(w))) return;  // other windows, menus
        // Status bars and editing widgets hold data rather than fixed text, and their children are
        // skipped too because the return comes before the recursion.
        if (qobject_cast<QStatusBar*>(w) || qobject_cast<QLineEdit*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QTextEdit*>(w) ||
            qobject_cast<QPlainTextEdit*>(w))
            return;
        // The root's own tooltip is not read; only those of its descendants are.
        if (w != raiz) texto(o + QStringLiteral(" (hint)"), w->toolTip());
        if (auto* l = qobject_cast<QLabel*>(w))
            texto(o, Qt::mightBeRichText(l->text())
                         ? QTextDocumentFragment::fromHtml(l->text()).toPlainText()
                         : l->text());
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            auto* tb = qobject_cast<QToolButton*>(w);
            // A tool button with a default action shows that action's text, so the button's text
            // is not read a second time.
            if (!tb || !tb->defaultAction()) texto(o, b->text());
        }
        if (auto* g = qobject_cast<QGroupBox*>(w)) texto(o, g->title());
        if (auto* bar = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < bar->count(); ++i) {
                if (!bar->isTabVisible(i)) continue;
                texto(o + QStringLiteral(" (tab)"), bar->tabText(i));
                texto(o + QStringLiteral(" (tab hint)"), bar->tabToolTip(i));
            }
        // Only fixed lists are read: non-editable combos backed by a QStandardItemModel and not
        // one of the database combo types.
        if (auto* cb = qobject_cast<QComboBox*>(w);
            cb && !cb->isEditable() && !qobject_cast<qv::widgets::DbComboBox*>(cb) &&
            !qobject_cast<qv::widgets::DbLookupCombo*>(cb) &&
            qobject_cast<QStandardItemModel*>(cb->model()))
            for (int i = 0; i < cb->count(); ++i)  // an item "text<TAB>value" shows the text
                texto(o + QStringLiteral(" (item)"),
                      cb->itemText(i).section(QLatin1Char('\t'), 0, 0));
        if (auto* v = qobject_cast<QAbstractItemView*>(w);
            v && v->model() && !qobject_cast<QHeaderView*>(w)) {
            auto* tabela = qobject_cast<QTableView*>(v);
            auto* arvore = qobject_cast<QTreeView*>(v);
            // Column titles count only while the header is shown, and hidden columns are passed
            // over.
            const bool titulos = (!tabela || !tabela->horizontalHeader()->isHidden()) &&
                                 (!arvore || !arvore->isHeaderHidden());
            for (int c = 0; titulos && c < v->model()->columnCount(); ++c) {
                if ((tabela && tabela->isColumnHidden(c)) || (arvore && arvore->isColumnHidden(c)))
                    continue;
                texto(o + QStringLiteral(" (column)"),
                      v->model()->headerData(c, Qt::Horizontal).toString());
            }
        }
        if (auto* mb = qobject_cast<QMenuBar*>(w)) menu(mb, o);
    }
    // Children recurse with this object's path, so paths nest one name per level.
    for (QObject* child : obj->children()) objeto(child, raiz, o);
}

// ---------------------------------------------------------------- Frases

Frases::Frases(const std::vector<qv::ui::LangRow>& rows, int lang, const QStringList& nomes)
    : m_nomes(nomes) {
    // Phrases are stored without accelerator and surrounding blanks; m_maior, the longest one,
    // bounds the search in conhece.
    for (const qv::ui::LangRow& r : rows) {
        const QString f = normaliza(r.text[std::size_t(lang)]);
        if (f.isEmpty()) continue;
        m_frases.insert(f);
        m_maior = std::max(m_maior, int(f.size()));
    }
    // Empty names are dropped so only real names can match a span.
    m_nomes.removeAll(QString());
}

// chega[k] is true when the first k characters can be covered. From each reachable position, a
// non-letter covers itself; at a cut that is not a space, a data name or a dictionary phrase
// ending at a cut reaches further. With "Quarto" as a phrase, "Quarto 12" is traced 0 to 6 by the
// phrase, then 7, 8 and 9 by the space and the digits, and 9 is n, so the text is known.
bool Frases::conhece(const QString& texto) const {
    const QString t = normaliza(texto);
    if (!qv::ui::hasLetter(t) || m_frases.contains(t)) return true;
    const int n = int(t.size());
    // A cut never falls inside a word.
    const auto corte = [&](int k) {
        return k == 0 || k == n || !palavra(t[k - 1]) || !palavra(t[k]);
    };
    std::vector<int> cortes;
    for (int k = 0; k <= n; ++k)
        if (corte(k)) cortes.push_back(k);
    std::vector<bool> chega(std::size_t(n) + 1, false);
    chega[0] = true;
    for (int i = 0; i < n; ++i) {
        if (!chega[std::size_t(i)]) continue;
        if (!t[i].isLetter()) chega[std::size_t(i) + 1] = true;  // data: no letter
        if (!corte(i) || t[i].isSpace()) continue;
        for (const QString& nome : m_nomes)
            if (t.mid(i, nome.size()) == nome && corte(i + int(nome.size())))
                chega[std::size_t(i) + std::size_t(nome.size())] = true;
        for (int fim : cortes) {
            if (fim <= i) continue;
            // cortes is ascending, so once the span exceeds the longest phrase no later end can
            // match.
            if (fim - i > m_maior) break;
            // A piece may not end on a space; spaces are covered one at a time by the non-letter
            // step instead.
            if (!t[fim - 1].isSpace() && m_frases.contains(t.mid(i, fim - i)))
                chega[std::size_t(fim)] = true;
        }
    }
    return chega[std::size_t(n)];
}

QString desconhecidos(const std::vector<Texto>& textos, const Frases& frases) {
    std::map<QString, QString> faltam;  // sorted, once each
    for (const Texto& t : textos)
        if (!frases.conhece(t.texto)) faltam.emplace(t.texto, t.onde);
    QString out;
    for (const auto& [texto, onde] : faltam)
        out += QStringLiteral("  \"%1\"   <- %2\n").arg(texto, onde);
    return out;
}

// ---------------------------------------------------------------- Mantidas

QString Mantidas::caminhoPadrao() {
    // The keep list is found relative to the test fixtures folder given at build time.
    return QStringLiteral(QUARVEL_TEST_FIXTURES "/../../tools/lang/keep.tsv");
}

Mantidas::Mantidas(const QString& arquivo) {
    QFile f(arquivo);
    // An unreadable file leaves the list empty and m_lida false.
    if (!f.open(QIODevice::ReadOnly)) return;
    for (const QByteArray& linha : f.readAll().split('\n')) {
        const QString l = QString::fromUtf8(linha).remove(QLatin1Char('\r'));
        // Blank lines and lines starting with "#" are skipped.
        if (l.isEmpty() || l.startsWith(QLatin1Char('#'))) continue;
        const QString frase = semEscape(l.section(QLatin1Char('\t'), 0, 0));
        // The first column is the Portuguese phrase; the rest is a space-separated list of
        // language codes.
        m_frases.insert(
            frase, l.section(QLatin1Char('\t'), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts));
    }
    m_lida = !m_frases.isEmpty();
}

bool Mantidas::mantem(const QString& pt, const QString& codigo) const {
    const auto it = m_frases.constFind(pt);
    // A phrase with no codes is kept in every language.
    return it != m_frases.cend() && (it->isEmpty() || it->contains(codigo));
}

QString comoNoPortugues(const std::vector<Texto>& textos, const std::vector<qv::ui::LangRow>& rows,
                        int lang, const Mantidas& mantidas) {
    const QString codigo = QString::fromLatin1(qv::ui::langInfo(lang).code);
    // Each phrase by itself and without its accelerator and blanks around it.
    QHash<QString, const qv::ui::LangRow*> exata;
    QMultiHash<QString, const qv::ui::LangRow*> solta;
    for (const qv::ui::LangRow& r : rows) {
        const QString& pt = r.text[std::size_t(qv::ui::kLangPt)];
        if (pt.isEmpty()) continue;
        exata.insert(pt, &r);
        solta.insert(normaliza(pt), &r);
    }
    const auto igual = [&](const qv::ui::LangRow* r) {
        const QString& pt = r->text[std::size_t(qv::ui::kLangPt)];
        return r->text[std::size_t(lang)] == pt && !mantidas.mantem(pt, codigo);
    };
    std::map<QString, QString> achados;  // sorted, once each
    for (const Texto& t : textos) {
        bool achado = false;
        // An exact match decides alone; only without one are all rows sharing the normalised form
        // tried, and any of them that is equal reports the text.
        if (const auto it = exata.constFind(t.texto); it != exata.cend()) {
            achado = igual(*it);
        } else {
            const QList<const qv::ui::LangRow*> quais = solta.values(normaliza(t.texto));
            achado = std::any_of(quais.cbegin(), quais.cend(), igual);
        }
        if (achado) achados.emplace(t.texto, t.onde);
    }
    QString out;
    for (const auto& [texto, onde] : achados)
        out += QStringLiteral("  \"%1\"   <- %2\n").arg(texto, onde);
    return out;
}

}  // namespace langtest
