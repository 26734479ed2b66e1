// The window text capture: every design-time text of a window through the translation call.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

#include "platform/db/SqlDatasets.h"
#include "platform/format/Format.h"
#include "platform/widgets/DbComboBox.h"
#include "ui/CompSettings.h"
#include "ui/CompUi.h"
#include "ui/MainWindowLink.h"
#include "ui/ModuleDatasets.h"
#include "ui/Translate.h"
#include "ui/lang/CompWinLang.h"
#include "ui/lang/CompWinLangPrivate.h"

using qv::ui::u8;

namespace {

// The Portuguese original and the last text shown of each re-texted slot of an object.
constexpr char kBaseProperty[] = "qvLangBase";

// Windows whose title the capture leaves alone: the translation editor (it shows a count).
bool keepsTitle(const QWidget* w) {
    // Matches on the object name alone, so any window given that name keeps its title.
    return w->objectName() == QLatin1String("JanelaTraducao");
}

// Pictures of the main window whose hints are re-texted wherever they sit.
bool isHintedPicture(const QObject* o) {
    // Without a main-window link no object counts as a hinted picture, so label hints stay
    // untouched.
    qv::ui::MainWindowLink* main = qv::ui::mainWindowLink();
    return main && main->hintedPicture(o);
}

// Month and day names as the forms write them, Portuguese.
const char* const kMeses[12] = {"janeiro",  "fevereiro", "março",    "abril",
                                "maio",     "junho",     "julho",    "agosto",
                                "setembro", "outubro",   "novembro", "dezembro"};
// Sunday comes first, and the day names are registered in this order when the date formats are
// built.
const char* const kDias[7] = {"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                              "quinta-feira", "sexta-feira",   "sábado"};

// What QAction shows as its tool tip when none was set: the text without accelerators and dots.
QString autoToolTip(QString text) {
    // Every "..." is removed, not only a trailing one. For example "&Salvar..." becomes "&Salvar"
    // here and "Salvar" at the end.
    text.remove(QStringLiteral("..."));
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        // A single '&' is dropped, including a trailing one. A doubled "&&" yields one literal
        // '&', and the loop skips its second character.
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out.trimmed();
}

// One capture of one window.
class Captura {
public:
    // `lang` is the language the window is written in. Only baseDe reads it, to map a shown text
    // back to Portuguese.
    Captura(CompUi& c, int lang) : c(c), lang(lang) {}

    // The text to show for what a slot of o shows now. The Portuguese original is kept on the
    // object; a text changed since the last capture is taken afresh (looked up in the window's
    // language, else taken as Portuguese).
    QString texto(QObject* o, const QString& slot, const QString& shown) {
        // Texts without a letter, and every text while GetFecharAgora is true, come back unchanged
        // and leave no record on the object.
        if (!qv::ui::hasLetter(shown) || c.GetFecharAgora()) return shown;
        // The map is keyed by slot name, and each value is a two-item list {Portuguese base, text
        // last shown}.
        QVariantMap map = o->property(kBaseProperty).toMap();
        const QStringList rec = map.value(slot).toStringList();
        // The record is used only while the object still shows what the capture last set. Example:
        // the record is {"Salvar", "Save"} and the label still shows "Save", so the base is
        // "Salvar". If code has since set "Guardar", the record is stale and "Guardar" is looked
        // up afresh. This is what lets a window go from one language to another and back without
        // drifting.
        const QString base = (rec.size() == 2 && rec[1] == shown) ? rec[0] : baseDe(shown);
        const QString out = c.CadastraLang(base, c.Langpt, c.Assimilar);
        // The new output is stored as the shown text, so the next capture recognises it.
        map.insert(slot, QStringList{base, out});
        o->setProperty(kBaseProperty, map);
        return out;
    }

    QString baseDe(const QString& shown) const {
        // A Portuguese window skips the lookup, and so does a language outside the lists (such as
        // -1). An empty lookup result means the shown text is taken as Portuguese.
        if (lang != c.Langpt && lang >= 0 && lang < qv::ui::kLangLists) {
            const QString pt = c.ListLang.translateCaption(shown, lang, c.Langpt);
            if (!pt.isEmpty()) return pt;
        }
        return shown;
    }

    template <class Setter>
    void retext(QObject* o, const QString& slot, const QString& shown, Setter set) {
        const QString out = texto(o, slot, shown);
        // The object is written only when the text actually changes.
        if (out != shown) set(out);
    }

    void font(QWidget* w) {
        QFont f = w->font();
        // Monospace faces keep their font, so the room board's fixed-width layout survives the
        // capture.
        if (qv::ui::winlang::isMonospace(f)) return;
        CompWinLang::AplicaFontePadrao(f);
        // setFont is called only when the standard family or size differs.
        if (f != w->font()) w->setFont(f);
    }

    void toolTip(QWidget* w) {
        retext(w, QStringLiteral("toolTip"), w->toolTip(),
               [w](const QString& t) { w->setToolTip(t); });
    }

    // The generic pass over the tree under root; data containers, edits, status bars and other
    // windows are not entered.
    void walk(QObject* o, bool isRoot) {
        // Data containers are skipped with their whole subtree, and this applies to the root too.
        if (qv::ui::isDataContainer(o)) return;
        if (!isRoot && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            // Another top-level window is left to its own capture. Menus are windows as well, but
            // they are entered so their actions get re-texted.
            if (w->isWindow() && !qobject_cast<QMenu*>(w)) return;
            // Status bars and edits are skipped together with their children.
            if (qobject_cast<QStatusBar*>(w) || qobject_cast<QLineEdit*>(w) ||
                qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QTextEdit*>(w) ||
                qobject_cast<QPlainTextEdit*>(w))
                return;
        }
        // A parent is treated before its children.
        treat(o);
        const QObjectList children = o->children();
        for (QObject* child : children) walk(child, false);
    }

    void treat(QObject* o) {
        // Each object goes to exactly one handler. An action is not a widget, so it is checked
        // before the widget cast.
        if (auto* a = qobject_cast<QAction*>(o)) return action(a);
        if (!o->isWidgetType()) return;
        auto* w = static_cast<QWidget*>(o);
        if (auto* l = qobject_cast<QLabel*>(w)) return label(l);
        if (auto* b = qobject_cast<QAbstractButton*>(w)) return button(b);
        if (auto* cb = qobject_cast<QComboBox*>(w)) return combo(cb);
        if (auto* tw = qobject_cast<QTabWidget*>(w)) return tabs(tw);
        if (auto* tb = qobject_cast<QTabBar*>(w)) {
            // A bar inside a QTabWidget is skipped here because tabs() already re-texts it under
            // the tab widget's records. Only a standalone bar keeps its records on itself.
            if (!qobject_cast<QTabWidget*>(tb->parentWidget())) tabBar(tb, tb);
            return;
        }
        if (auto* g = qobject_cast<QGroupBox*>(w)) {
            retext(g, QStringLiteral("title"), g->title(),
                   [g](const QString& t) { g->setTitle(t); });
            return toolTip(g);
        }
        if (auto* cv = qobject_cast<QChartView*>(w)) return chart(cv);
        // Item views come last. Only their headers are read here, never their cells.
        if (auto* v = qobject_cast<QAbstractItemView*>(w)) return headers(v);
    }

    void action(QAction* a) {
        // Separators and actions without text are left alone, tool tip and status tip included.
        if (a->isSeparator() || a->text().isEmpty()) return;
        // This is measured before the text changes. A tip equal to the caption's automatic form
        // follows the new caption rather than being translated on its own. Example: text
        // "&Abrir..." with tip "Abrir" gives ownTip false, and after re-texting to "&Open..." the
        // tip becomes "Open".
        const bool ownTip = a->toolTip() != autoToolTip(a->text());
        const QString tip = a->toolTip();
        retext(a, QStringLiteral("text"), a->text(), [a](const QString& t) { a->setText(t); });
        if (ownTip)
            retext(a, QStringLiteral("toolTip"), tip, [a](const QString& t) { a->setToolTip(t); });
        else if (a->toolTip() != autoToolTip(a->text()))
            a->setToolTip(autoToolTip(a->text()));  // a hint that repeats the caption follows it
        retext(a, QStringLiteral("statusTip"), a->statusTip(),
               [a](const QString& t) { a->setStatusTip(t); });
    }

    void label(QLabel* l) {
        font(l);
        retext(l, QStringLiteral("text"), l->text(), [l](const QString& t) { l->setText(t); });
        // Only the main window's hinted pictures get their label hint re-texted. Other labels keep
        // their tool tips.
        if (isHintedPicture(l)) toolTip(l);
    }

    void button(QAbstractButton* b) {
        // A tool button that shows an action takes its text from that action, which action()
        // re-texts, so the button is not re-texted a second time.
        if (auto* tb = qobject_cast<QToolButton*>(b); tb && tb->defaultAction()) return;
        // The standard buttons of a button box take the platform's texts.
        if (auto* box = qobject_cast<QDialogButtonBox*>(b->parentWidget());
            box && box->standardButton(b) != QDialogButtonBox::NoButton)
            return;
        // Only push and tool buttons take the standard font. Check boxes and radio buttons keep
        // theirs.
        if (qobject_cast<QPushButton*>(b) || qobject_cast<QToolButton*>(b)) font(b);
        retext(b, QStringLiteral("text"), b->text(), [b](const QString& t) { b->setText(t); });
        toolTip(b);
    }

    // Items keep their order and the chosen index. Data-aware combos (their items are values
    // written to the record), editable combos and combos over a data model show data.
    void combo(QComboBox* cb) {
        // Font and hint are applied even to combos whose items are skipped below.
        font(cb);
        toolTip(cb);
        if (qobject_cast<qv::widgets::DbComboBox*>(cb) ||
            qobject_cast<qv::widgets::DbLookupCombo*>(cb) || cb->isEditable() ||
            !qobject_cast<QStandardItemModel*>(cb->model()))
            return;
        // The chosen index is restored afterwards if re-texting the items moved it.
        const int chosen = cb->currentIndex();
        for (int i = 0; i < cb->count(); ++i) {
            // An item "text<TAB>value": only the text is shown and translated.
            const QString item = cb->itemText(i);
            // Example: "Casal\tD" gives shown "Casal" and rest "\tD", with the tab included. A
            // translation "Double" is written back as "Double\tD", so the value part is never
            // translated.
            const qsizetype tab = item.indexOf(QLatin1Char('\t'));
            const QString shown = tab < 0 ? item : item.left(tab);
            const QString rest = tab < 0 ? QString() : item.mid(tab);
            // Capturing `rest` by reference is valid because retext calls the setter before
            // returning.
            retext(cb, QStringLiteral("item:%1").arg(i), shown,
                   [cb, i, &rest](const QString& t) { cb->setItemText(i, t + rest); });
        }
        if (cb->currentIndex() != chosen) cb->setCurrentIndex(chosen);
    }

    void tabs(QTabWidget* tw) {
        font(tw);
        toolTip(tw);
        tabBar(tw->tabBar(), tw);
    }

    // Tabs are kept on the tab widget (or the bar) by index.
    void tabBar(QTabBar* bar, QObject* owner) {
        // Records are keyed by index. A tab moved to another index meets a record whose shown text
        // differs, so texto takes its base afresh rather than using the wrong original.
        for (int i = 0; i < bar->count(); ++i) {
            retext(owner, QStringLiteral("tab:%1").arg(i), bar->tabText(i),
                   [bar, i](const QString& t) { bar->setTabText(i, t); });
            retext(owner, QStringLiteral("tabTip:%1").arg(i), bar->tabToolTip(i),
                   [bar, i](const QString& t) { bar->setTabToolTip(i, t); });
        }
    }

    void headers(QAbstractItemView* v) {
        // Table widgets have both header directions re-texted. Cells are never read.
        if (auto* t = qobject_cast<QTableWidget*>(v)) {
            for (int col = 0; col < t->columnCount(); ++col)
                if (QTableWidgetItem* h = t->horizontalHeaderItem(col))
                    retext(t, QStringLiteral("hh:%1").arg(col), h->text(),
                           [h](const QString& s) { h->setText(s); });
            for (int row = 0; row < t->rowCount(); ++row)
                if (QTableWidgetItem* h = t->verticalHeaderItem(row))
                    retext(t, QStringLiteral("vh:%1").arg(row), h->text(),
                           [h](const QString& s) { h->setText(s); });
        } else if (auto* tr = qobject_cast<QTreeWidget*>(v)) {
            QTreeWidgetItem* h = tr->headerItem();
            // A missing header item ends the loop at once.
            for (int col = 0; h && col < h->columnCount(); ++col)
                retext(tr, QStringLiteral("hh:%1").arg(col), h->text(col),
                       [h, col](const QString& s) { h->setText(col, s); });
        } else if (auto* m = qobject_cast<QStandardItemModel*>(v->model())) {
            for (int col = 0; col < m->columnCount(); ++col)
                if (QStandardItem* h = m->horizontalHeaderItem(col))
                    retext(v, QStringLiteral("hh:%1").arg(col), h->text(),
                           [h](const QString& s) { h->setText(s); });
        }
        toolTip(v);
    }

    // The title is always set from the Portuguese "Gráfico", whatever the chart showed before, and
    // no record is kept for it. The title font skips the monospace check.
    void chart(QChartView* cv) {
        QChart* ch = cv->chart();
        if (!ch) return;
        QFont f = ch->titleFont();
        CompWinLang::AplicaFontePadrao(f);
        ch->setTitleFont(f);
        ch->setTitle(c.CadastraLang(u8("Gráfico"), c.Langpt, c.Assimilar));
    }

    CompUi& c;
    int lang;
};

}  // namespace

namespace qv::ui {

void markDataValues(QObject* object, bool on) {
    // A null object is ignored. Passing false stores a false property rather than removing it, and
    // isDataValues then returns false.
    if (object) object->setProperty(kDataValuesProperty, on);
}

bool isDataValues(const QObject* object) {
    return object && object->property(kDataValuesProperty).toBool();
}

bool isDataContainer(const QObject* object) {
    if (!object) return false;
    if (isDataValues(object)) return true;
    MainWindowLink* main = mainWindowLink();
    // Objects of the main window are decided by the link's holdsData, and without a link nothing
    // else counts.
    return main && main->holdsData(object);
}

void rememberBase(QObject* object, const QString& slot, const QString& portuguese,
                  const QString& shown) {
    if (!object) return;
    // Any earlier record for the slot is overwritten. The next capture then uses `portuguese` for
    // as long as the object still shows `shown`.
    QVariantMap map = object->property(kBaseProperty).toMap();
    map.insert(slot, QStringList{portuguese, shown});
    object->setProperty(kBaseProperty, map);
}

bool hasLetter(const QString& text) {
    // Any Unicode letter counts. For example "12/05" has none, while "10h" has one.
    for (const QChar ch : text)
        if (ch.isLetter()) return true;
    return false;
}

namespace winlang {

bool isMonospace(const QFont& font) {
    // Declared properties and family names are checked first. QFontInfo then checks the face
    // actually matched, which catches fixed-pitch fonts whose names do not say so.
    if (font.fixedPitch() || font.styleHint() == QFont::TypeWriter ||
        font.styleHint() == QFont::Monospace)
        return true;
    const QString family = font.family();
    if (family.contains(QLatin1String("Courier"), Qt::CaseInsensitive) ||
        family.contains(QLatin1String("Mono"), Qt::CaseInsensitive))
        return true;
    return QFontInfo(font).fixedPitch();
}

QObject* findNamed(QObject* root, const QString& name) {
    if (!root || name.isEmpty()) return nullptr;
    // The root itself is checked first, then the tree under it.
    if (root->objectName() == name) return root;
    return root->findChild<QObject*>(name);
}

QAction* asAction(QObject* o) {
    if (auto* a = qobject_cast<QAction*>(o)) return a;
    // A menu stands for its menu action, so a menu's name can be handled like an action's.
    if (auto* m = qobject_cast<QMenu*>(o)) return m->menuAction();
    return nullptr;
}

}  // namespace winlang
}  // namespace qv::ui

void CompWinLang::AplicaFontePadrao(QFont& font) {
    // Bold, italic and the other attributes are kept; only the family and point size are replaced.
    font.setFamily(QStringLiteral("Arial"));
    font.setPointSize(10);
}

void CompWinLang::CapturaTextosJanela(QWidget* Janela) {
    if (!Janela) return;
    CompUi& c = qv::part<CompUi>();
    // A lookup dialog is always written in Portuguese.
    const bool lookup = Janela->inherits("TwwLookupDlg");
    const int lang = lookup ? c.Langpt : c.LangPadrao;
    // Stored for the other members, which need the language of the window being captured.
    d->winLang = lang;
    Captura cap(c, lang);

    // The platform's dialog texts speak Portuguese while the program does.
    d->setPlatformStrings(c.LangPadrao == c.Langpt);

    // Only the window's own font changes here. Children get theirs in their handlers.
    if (!qv::ui::isDataValues(Janela)) {
        QFont f = Janela->font();
        AplicaFontePadrao(f);
        Janela->setFont(f);
    }

    const QString titulo = c.CadastraLang(QStringLiteral("Quarvel"), c.Langpt, c.Assimilar);
    // The display name is set only when it changes.
    if (QGuiApplication::applicationDisplayName() != titulo)
        QGuiApplication::setApplicationDisplayName(titulo);

    // The date names of the process-wide formats, and the long date pattern of the forms.
    qv::fmt::FormatSettings& fs = qv::fmt::current();
    QStringList longMonths, shortMonths, longDays, shortDays;
    for (const char* m : kMeses) {
        const QString name = c.CadastraLang(u8(m), c.Langpt, c.Assimilar);
        longMonths << name;
        // Short names are the first three characters of the registered name; for example "janeiro"
        // gives "jan".
        shortMonths << name.left(3);
    }
    for (const char* dia : kDias) {
        const QString name = c.CadastraLang(u8(dia), c.Langpt, c.Assimilar);
        longDays << name;
        shortDays << name.left(3);
    }
    fs.longMonthNames = longMonths;
    fs.shortMonthNames = shortMonths;
    fs.longDayNames = longDays;
    fs.shortDayNames = shortDays;
    // With the Portuguese " de " the pattern becomes "dddd, d' de 'mmmm' de 'yyyy". A translation
    // containing an apostrophe is quoted with double quotes instead, so the apostrophe does not
    // end the literal.
    const QString de = QLatin1Char(' ') +
                       c.CadastraLang(QStringLiteral("de"), c.Langpt, c.Assimilar) +
                       QLatin1Char(' ');
    const QChar quote = de.contains(QLatin1Char('\'')) ? QLatin1Char('"') : QLatin1Char('\'');
    const QString literal = quote + de + quote;
    fs.longDateFormat = QStringLiteral("dddd, d") + literal + QStringLiteral("mmmm") + literal +
                        QStringLiteral("yyyy");

    // The date names and formats above are updated even for a window marked as data values. Its
    // font, title and texts are not.
    if (qv::ui::isDataValues(Janela)) return;

    const bool principal = Janela == JanelaPrincipal();
    // Empty titles and windows that keep their title are not touched.
    if (!Janela->windowTitle().isEmpty() && !keepsTitle(Janela)) {
        if (principal) {
            // The program's name once (its display name is the same name).
            const QString caption =
                titulo == QLatin1String("Quarvel") ? titulo : QStringLiteral("Quarvel - ") + titulo;
            Janela->setWindowTitle(caption);
            // The status bar's hint line starts with the caption.
            using Named = qv::ui::MainWindowLink::Named;
            if (auto* panel = qobject_cast<QLabel*>(qv::ui::mainWindowNamed(Named::HintPanel)))
                panel->setText(caption);
            qv::ui::MainWindowLink* main = qv::ui::mainWindowLink();
            // Labels and hints listed by the main-window link are re-texted here, wherever they
            // sit in the window.
            for (QObject* o : main ? main->retextedLabels() : QList<QObject*>())
                if (auto* l = qobject_cast<QLabel*>(o))
                    cap.retext(l, QStringLiteral("text"), l->text(),
                               [l](const QString& t) { l->setText(t); });
            for (QObject* o : main ? main->retextedHints() : QList<QObject*>())
                if (auto* w = qobject_cast<QWidget*>(o)) cap.toolTip(w);
        } else {
            cap.retext(Janela, QStringLiteral("windowTitle"), Janela->windowTitle(),
                       [Janela](const QString& t) { Janela->setWindowTitle(t); });
        }
    }

    // The tree walk runs last, after the title and the date formats.
    cap.walk(Janela, true);
}

void CompWinLang::CapturaTextosModulo(qv::db::DatasetRegistry* Modulo, int LangWin) {
    if (!Modulo) return;
    for (qv::db::Dataset* ds : Modulo->all()) {
        if (!ds) continue;
        // Of the memory tables only MMultEntr is taken. Every table and every query is taken.
        const bool memTable = dynamic_cast<qv::db::MemTable*>(ds) != nullptr;
        const bool taken =
            memTable ? ds->name() == QLatin1String("MMultEntr")
                     : (dynamic_cast<qv::db::Table*>(ds) || dynamic_cast<qv::db::Query*>(ds));
        if (taken) CapturaTextosCampos(ds, LangWin);
    }
}

void CompWinLang::CapturaTextosCampos(qv::db::Dataset* ds, int LangWin) {
    if (!ds) return;
    CompUi& c = qv::part<CompUi>();
    Captura cap(c, LangWin);
    for (qv::db::Field* f : ds->fields()) {
        const QString label = f->displayLabel();
        // The guards are the same as texto's, plus a skip for labels that are empty.
        if (label.isEmpty() || !qv::ui::hasLetter(label) || c.GetFecharAgora()) continue;
        // Fields are no objects: their originals are kept here, by dataset and field name.
        const QString key = ds->name() + QLatin1Char('.') + f->fieldName();
        auto it = d->fieldTexts.find(key);
        // The same rule as texto applies: the record is used only while the label still shows the
        // text last set.
        const QString base =
            (it != d->fieldTexts.end() && it->shown == label) ? it->base : cap.baseDe(label);
        const QString out = c.CadastraLang(base, c.Langpt, c.Assimilar);
        d->fieldTexts.insert(key, {base, out});
        // The label is compared with the current display label and written only when it differs.
        if (out != f->displayLabel()) f->setDisplayLabel(out);
    }
}
