/*
 * Hosts the report layout designer, a dialog with data, drawing and preview tabs, plus the free
 * function that runs it modally. Every edit follows one pattern: copy m_layout, change the copy,
 * and push a LayoutCommand holding the old and new layouts. The push runs the command's redo,
 * which calls restore, which emits layoutChanged and selectionChanged. Those signals rebuild the
 * drawing, the property panel, the data panel and the report chooser. Beside the layout the
 * designer keeps some shared state: the selected element's name, the path of the sub-report shown,
 * and the current band and point. New elements are placed at that band and point.
 */
#include "platform/report/Designer.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

#include "platform/dialogs/DialogHost.h"
#include "platform/report/DataPanel.h"
#include "platform/report/DesignView.h"
#include "platform/report/LayoutFile.h"
#include "platform/report/Messages.h"
#include "platform/report/PageSetupDialog.h"
#include "platform/report/PreviewDialog.h"
#include "platform/report/PropertyPanel.h"
#include "platform/report/Texts.h"

namespace qv::report {

namespace {

// One edit: the layout before and after it.
class LayoutCommand : public QUndoCommand {
public:
    // Both layouts are stored whole, so undo and redo just swap full copies. Each side keeps its
    // own selection so the selected element comes back with the layout.
    LayoutCommand(Designer& d, Layout before, Layout after, QString selBefore, QString selAfter,
                  const QString& text)
        : QUndoCommand(text),
          m_d(d),
          m_before(std::move(before)),
          m_after(std::move(after)),
          m_selBefore(std::move(selBefore)),
          m_selAfter(std::move(selAfter)) {}
    // Goes through restore rather than assigning the layout directly, so the selection, the
    // current report and the current band are checked again and both signals fire.
    void undo() override { m_d.restore(m_before, m_selBefore); }
    void redo() override { m_d.restore(m_after, m_selAfter); }

private:
    // The command keeps a reference to the designer. The undo stack that owns the command is a
    // child of the designer.
    Designer& m_d;
    Layout m_before, m_after;
    QString m_selBefore, m_selAfter;
};

// One entry of the element palette. Each entry gives a toolbar action's object name, its caption
// before translation, and the prefix used to build free names for new elements.
struct Palette {
    ElementKind kind;
    const char* object;
    const char* caption;
    const char* prefix;  // of new names
};

// Order here is the order of the toolbar buttons. addElement falls back to the first entry when a
// kind is not listed.
const Palette kPalette[] = {
    {ElementKind::Label, "AddLabel", "Rótulo", "Rotulo"},
    {ElementKind::DataText, "AddDataText", "Texto de dados", "Texto"},
    {ElementKind::Calc, "AddCalc", "Soma ou contagem", "Calculo"},
    {ElementKind::SystemVar, "AddSystemVar", "Variável do sistema", "Variavel"},
    {ElementKind::Memo, "AddMemo", "Memorando", "Memo"},
    {ElementKind::Picture, "AddPicture", "Imagem", "Imagem"},
    {ElementKind::DataPicture, "AddDataPicture", "Imagem de dados", "ImagemDados"},
    {ElementKind::Line, "AddLine", "Linha", "Linha"},
    {ElementKind::Rectangle, "AddRectangle", "Retângulo", "Retangulo"},
    {ElementKind::SubReport, "AddSubReport", "Sub-relatório", "SubRelatorio"},
};

// Group bands are found by the group's name and the header or footer is picked from the BandRef
// kind. Returns null when no group has that name. Every other kind goes through Report::band.
Band* bandOf(Report& r, const BandRef& ref) {
    if (ref.kind == BandKind::GroupHeader || ref.kind == BandKind::GroupFooter) {
        for (Group& g : r.groups)
            if (g.name == ref.group)
                return ref.kind == BandKind::GroupHeader ? &g.header : &g.footer;
        return nullptr;
    }
    return r.band(ref.kind);
}

// The first band of a report, the detail band when it has one.
BandRef firstBand(const Report& r) {
    // Falls back in this order: the detail band, then the first plain band, then the first group's
    // header. With none of these it still returns Detail, which addElement creates on demand.
    if (r.band(BandKind::Detail)) return {BandKind::Detail, {}};
    if (!r.bands.empty()) return {r.bands.front().kind, {}};
    if (!r.groups.empty()) return {BandKind::GroupHeader, r.groups.front().name};
    return {BandKind::Detail, {}};
}

// Depth-first over every plain band and every group header and footer. Each sub-report that has
// content adds its slash-joined path before its own children; a sub-report B inside A yields "A",
// then "A/B".
void collectPaths(const Report& r, const QString& prefix, QStringList& out) {
    const auto visit = [&](const Band& b) {
        for (const Element& e : b.elements)
            if (e.kind == ElementKind::SubReport && e.sub) {
                const QString path = prefix.isEmpty() ? e.name : prefix + QLatin1Char('/') + e.name;
                out << path;
                collectPaths(*e.sub, path, out);
            }
    };
    for (const Band& b : r.bands) visit(b);
    for (const Group& g : r.groups) {
        visit(g.header);
        visit(g.footer);
    }
}

}  // namespace

// The order matters. m_view, m_props and m_data must exist before the signal connections,
// loadSettings and the first rebuildScene, since all of these call into them.
Designer::Designer(Layout layout, QString fileName, DesignerHooks hooks, QWidget* parent)
    : QDialog(parent),
      m_layout(std::move(layout)),
      m_fileName(std::move(fileName)),
      m_hooks(std::move(hooks)) {
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    // A non-empty caption from the hooks replaces the translated default title completely.
    setWindowTitle(m_hooks.caption.isEmpty() ? report::lang("Desenho do relatório") +
                                                   QStringLiteral(" - ") + m_layout.title
                                             : m_hooks.caption);
    m_undo = new QUndoStack(this);
    // Only the starting band is chosen here; the point stays at the origin.
    m_band = firstBand(m_layout.report);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("DesignerTabs"));
    m_data = new DataPanel(*this, m_tabs);

    auto* design = new QWidget(m_tabs);
    design->setObjectName(QStringLiteral("DesignTab"));
    auto* palette = new QToolBar(design);
    palette->setObjectName(QStringLiteral("DesignerPalette"));
    palette->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const Palette& p : kPalette) {
        QAction* a = palette->addAction(report::lang(p.caption));
        a->setObjectName(QString::fromLatin1(p.object));
        const ElementKind kind = p.kind;
        // Each palette action captures its own kind, so a click adds an element of that kind to
        // the current band.
        connect(a, &QAction::triggered, this, [this, kind] { addElement(kind); });
    }
    m_reports = new QComboBox(design);
    m_reports->setObjectName(QStringLiteral("DesignerReports"));
    // Reports are chosen by item data, not text: the "Principal" item carries an empty path, which
    // means the main report.
    connect(m_reports, &QComboBox::activated, this,
            [this](int i) { setCurrentReport(m_reports->itemData(i).toString()); });
    auto* top = new QHBoxLayout;
    top->addWidget(palette, 1);
    top->addWidget(new QLabel(report::lang("Relatório:"), design));
    top->addWidget(m_reports);
    m_view = new DesignView(*this, design);
    m_props = new PropertyPanel(*this, design);
    auto* split = new QSplitter(design);
    split->setObjectName(QStringLiteral("DesignerSplitter"));
    split->addWidget(m_view);
    split->addWidget(m_props);
    split->setStretchFactor(0, 1);
    auto* dl = new QVBoxLayout(design);
    dl->addLayout(top);
    dl->addWidget(split, 1);

    m_preview = new PreviewPane(m_tabs);
    m_tabs->addTab(m_data, report::lang("Dados"));
    m_tabs->addTab(design, report::lang("Desenho"));
    m_tabs->addTab(m_preview, report::lang("Visualizar"));
    m_tabs->setCurrentWidget(design);
    // The preview is rendered only when its tab becomes current, so each visit reflects the latest
    // layout.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int i) {
        if (m_tabs->widget(i) == m_preview) refreshPreview();
    });

    m_menu = new QMenuBar(this);
    m_menu->setObjectName(QStringLiteral("DesignerMenu"));
    buildMenus();
    auto* main = new QVBoxLayout(this);
    main->setMenuBar(m_menu);
    main->addWidget(m_tabs);

    // Every restore ends up here through layoutChanged, so every undo and redo rebuilds the whole
    // drawing and all panels.
    connect(this, &Designer::layoutChanged, this, &Designer::rebuildScene);
    connect(this, &Designer::selectionChanged, this, [this] {
        m_props->rebuild();
        m_view->syncSelection();
    });
    loadSettings();
    rebuildScene();
    setWindowState(windowState() | Qt::WindowMaximized);
}

Designer::~Designer() {
    // The parts go after this; nothing they do while going may reach the others.
    blockSignals(true);
}

// Shared helper for menu items. It sets the object name, adds a shortcut only when keys are given,
// and runs the callback on trigger.
void Designer::buildMenus() {
    const auto item = [this](QMenu* menu, const char* object, const QString& text,
                             const QKeySequence& keys, std::function<void()> run) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(object));
        if (!keys.isEmpty()) a->setShortcut(keys);
        connect(a, &QAction::triggered, this, [run] { run(); });
        return a;
    };
    QMenu* file = m_menu->addMenu(report::lang("Arquivo"));
    file->setObjectName(QStringLiteral("MenuArquivo"));
    item(file, "DesignerOpen", report::lang("Abrir..."), QKeySequence::Open, [this] { open(); });
    item(file, "DesignerSave", report::lang("Salvar"), QKeySequence::Save, [this] { save(); });
    item(file, "DesignerSaveAs", report::lang("Salvar como..."), {}, [this] { saveAs(); });
    file->addSeparator();
    item(file, "DesignerPageSetup", report::lang("Configurar página..."), {},
         [this] { pageSetup(); });
    file->addSeparator();
    item(file, "DesignerClose", report::lang("Fechar"), {}, [this] { accept(); });

    QMenu* edit = m_menu->addMenu(report::lang("Editar"));
    edit->setObjectName(QStringLiteral("MenuEditar"));
    // Qt's stack-made undo and redo actions enable themselves and update their text as the stack
    // changes.
    QAction* undo = m_undo->createUndoAction(this, report::lang("Desfazer"));
    undo->setObjectName(QStringLiteral("DesignerUndo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = m_undo->createRedoAction(this, report::lang("Refazer"));
    redo->setObjectName(QStringLiteral("DesignerRedo"));
    redo->setShortcut(QKeySequence::Redo);
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();
    item(edit, "DesignerDelete", report::lang("Excluir"), {}, [this] { deleteSelected(); });

    QMenu* bands = m_menu->addMenu(report::lang("Faixas"));
    bands->setObjectName(QStringLiteral("MenuFaixas"));
    // Only plain band kinds appear in this menu; group bands are handled by the group items below.
    for (const BandKind k :
         {BandKind::Title, BandKind::PageHeader, BandKind::ColumnHeader, BandKind::Detail,
          BandKind::ColumnFooter, BandKind::PageFooter, BandKind::Summary}) {
        QAction* a = bands->addAction(bandCaption(k));
        a->setObjectName(QStringLiteral("DesignerBand_") + bandKindName(k));
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, k] { toggleBand(k); });
        // The check mark is refreshed each time the menu opens, because the current report or its
        // bands may have changed since. The layout is copied because report() needs a non-const
        // Layout.
        connect(bands, &QMenu::aboutToShow, a, [this, a, k] {
            Layout l = m_layout;
            const Report* r = report(l, m_reportPath);
            a->setChecked(r && r->band(k));
        });
    }
    bands->addSeparator();
    // Asks for the break field. A cancelled prompt or a missing current report leaves the layout
    // untouched.
    item(bands, "DesignerNewGroup", report::lang("Novo grupo..."), {}, [this] {
        const std::optional<QString> field =
            askText(QStringLiteral("DesignerGroupField"), report::lang("Novo grupo"),
                    report::lang("Campo de quebra do grupo:"));
        if (!field) return;
        Layout l = m_layout;
        Report* r = report(l, m_reportPath);
        if (!r) return;
        Group g;
        g.name = field->trimmed();
        // Makes the group name unique by numbering. If field "Cliente" already names a group it
        // tries "Cliente2", then "Cliente3", and so on.
        for (int n = 2; std::any_of(r->groups.begin(), r->groups.end(),
                                    [&](const Group& o) { return o.name == g.name; });
             ++n)
            g.name = field->trimmed() + QString::number(n);
        g.breakField = field->trimmed();
        g.header.height = g.footer.height = 6;
        r->groups.push_back(g);
        // m_band is set before apply so that the redo triggered by the push keeps the new group
        // header as the current band.
        m_band = {BandKind::GroupHeader, g.name};
        apply(l, report::lang("Novo grupo"));
    });
    // Works only while a group band is current; for any plain band m_band.group is empty.
    item(bands, "DesignerRemoveGroup", report::lang("Excluir grupo"), {}, [this] {
        if (m_band.group.isEmpty()) return;
        Layout l = m_layout;
        Report* r = report(l, m_reportPath);
        if (!r) return;
        // Removes every group with the current band's group name. Afterwards the current band
        // moves to the first band that remains.
        std::erase_if(r->groups, [&](const Group& g) { return g.name == m_band.group; });
        m_band = firstBand(*r);
        apply(l, report::lang("Excluir grupo"));
    });

    QMenu* show = m_menu->addMenu(report::lang("Exibir"));
    show->setObjectName(QStringLiteral("MenuExibir"));
    // Each step multiplies or divides the zoom by 1.25. Two steps in from 1.0 give 1.5625.
    item(show, "DesignerZoomIn", report::lang("Aumentar"), QKeySequence::ZoomIn,
         [this] { m_view->setZoom(m_view->zoom() * 1.25); });
    item(show, "DesignerZoomOut", report::lang("Diminuir"), QKeySequence::ZoomOut,
         [this] { m_view->setZoom(m_view->zoom() / 1.25); });
    item(show, "DesignerZoomReal", report::lang("Tamanho real"), {},
         [this] { m_view->setZoom(1.0); });

    if (m_hooks.extendMenus) m_hooks.extendMenus(*this, m_menu);
}

// ---------------------------------------------------------------- state

void Designer::setLayout(const Layout& layout) {
    // Clearing the undo stack makes the new layout the unmodified state. The selection is dropped
    // because the element names may not exist in the new layout.
    m_layout = layout;
    m_undo->clear();
    m_selected.clear();
    // A sub-report path that the new layout lacks falls back to the main report. That makes the
    // later report() call non-null, since an empty path always returns the main report.
    if (!report(m_layout, m_reportPath)) m_reportPath.clear();
    Layout copy = m_layout;
    m_band = firstBand(*report(copy, m_reportPath));
    Q_EMIT layoutChanged();
    Q_EMIT selectionChanged();
}

void Designer::setFileName(const QString& fileName) {
    m_fileName = fileName;
}

// The stack is marked clean by saveTo, so modified means there are edits since the last save, or
// since opening, or since setLayout.
bool Designer::modified() const {
    return !m_undo->isClean();
}

void Designer::restore(const Layout& layout, const QString& selected) {
    m_layout = layout;
    if (!report(m_layout, m_reportPath)) m_reportPath.clear();
    // An empty name, or one that no longer names an element, leaves nothing selected.
    m_selected = selected.isEmpty() || !m_layout.find(selected).element ? QString() : selected;
    Layout copy = m_layout;
    Report* r = report(copy, m_reportPath);
    // Resets the band only when the current one vanished, for example after undoing the creation
    // of a group. Otherwise the user's band stays.
    if (r && !bandOf(*r, m_band)) m_band = firstBand(*r);
    Q_EMIT layoutChanged();
    Q_EMIT selectionChanged();
}

void Designer::rebuildScene() {
    m_view->rebuild();
    m_props->rebuild();
    m_data->rebuild();
    // The chooser is refilled from scratch. findData gives -1 for a path it cannot find, and max
    // with 0 then selects "Principal".
    m_reports->clear();
    m_reports->addItem(report::lang("Principal"), QString());
    for (const QString& p : reportPaths()) m_reports->addItem(p, p);
    m_reports->setCurrentIndex(std::max(0, m_reports->findData(m_reportPath)));
}

// Walks the slash-separated path one name at a time. At each level it scans every plain band and
// every group header and footer for a sub-report element with that name and content. If several
// match, the last one scanned wins. Any missing step returns null.
Report* Designer::report(Layout& layout, const QString& path) const {
    Report* r = &layout.report;
    if (path.isEmpty()) return r;
    for (const QString& name : path.split(QLatin1Char('/'))) {
        Report* next = nullptr;
        const auto look = [&](Band& b) {
            for (Element& e : b.elements)
                if (e.name == name && e.kind == ElementKind::SubReport && e.sub) next = e.sub.get();
        };
        for (Band& b : r->bands) look(b);
        for (Group& g : r->groups) {
            look(g.header);
            look(g.footer);
        }
        if (!next) return nullptr;
        r = next;
    }
    return r;
}

QStringList Designer::reportPaths() const {
    QStringList out;
    collectPaths(m_layout.report, {}, out);
    return out;
}

// An unknown path is ignored. Otherwise the shown report changes and the band, point and selection
// reset to that report's defaults. There is no undo entry, because the layout itself does not
// change.
void Designer::setCurrentReport(const QString& path) {
    Layout copy = m_layout;
    Report* r = report(copy, path);
    if (!r) return;
    m_reportPath = path;
    m_band = firstBand(*r);
    m_point = {};
    m_selected.clear();
    rebuildScene();
    Q_EMIT selectionChanged();
}

// Records where the next added element goes. The scene is only repainted, not rebuilt, since the
// layout is unchanged.
void Designer::setCurrentBand(const BandRef& band, QPointF at) {
    m_band = band;
    m_point = at;
    m_selected.clear();
    m_view->scene()->update();
    Q_EMIT selectionChanged();
}

// A non-empty name that matches no element is ignored, so m_selected always names an existing
// element or is empty.
void Designer::select(const QString& name) {
    if (name == m_selected) return;
    if (!name.isEmpty()) {
        Layout copy = m_layout;
        const Layout::Found f = copy.find(name);
        if (!f.element) return;
    }
    m_selected = name;
    Q_EMIT selectionChanged();
}

// ---------------------------------------------------------------- edits

void Designer::apply(const Layout& changed, const QString& what) {
    // A layout equal to the current one pushes nothing, so no-op edits never mark the layout
    // modified or fill the undo history.
    if (changed == m_layout) return;
    Layout copy = changed;
    // The selection after the edit is kept only if that element still exists in the changed
    // layout.
    const QString after =
        !m_selected.isEmpty() && copy.find(m_selected).element ? m_selected : QString();
    m_undo->push(new LayoutCommand(*this, m_layout, changed, m_selected, after, what));
}

bool Designer::changeElement(const QString& name, const std::function<void(Element&)>& change,
                             const QString& what) {
    Layout l = m_layout;
    const Layout::Found f = l.find(name);
    if (!f.element) return false;
    const Element before = *f.element;
    change(*f.element);
    if (*f.element == before) return false;
    // Renames are checked after the change. If the new name now occurs twice, another element
    // already had it, and the edit is dropped without an undo entry.
    if (f.element->name != name && l.elementNames().count(f.element->name) > 1) return false;
    // When the renamed element was selected, the selection follows its new name.
    const QString after = m_selected == name ? f.element->name : m_selected;
    m_undo->push(new LayoutCommand(*this, m_layout, l, m_selected, after, what));
    return true;
}

bool Designer::deleteElement(const QString& name) {
    Layout l = m_layout;
    const Layout::Found f = l.find(name);
    if (!f.element) return false;
    // The element and, for a sub-report, everything in it.
    QStringList names{name};
    // A sub-report's inner element names are gathered through a temporary Layout, so the
    // computation check also covers everything that goes with it.
    if (f.element->kind == ElementKind::SubReport && f.element->sub) {
        Layout inner;
        inner.report = *f.element->sub;
        names << inner.elementNames();
    }
    if (m_hooks.computations) {
        QStringList used;
        for (const QString& n : names)
            if (m_hooks.computations->uses(m_layout.name, n)) used << n;
        // Only a Yes answer continues; any other answer keeps the element.
        if (!used.isEmpty() &&
            ask(QStringLiteral("DesignerDeleteUsed"),
                report::lang("O elemento \"%1\" é preenchido por um cálculo deste "
                             "documento. Deseja excluí-lo mesmo assim?")
                    .arg(used.join(QStringLiteral("\", \"")))) != dlg::Yes)
            return false;
    }
    // Erases from the band found in the copy l. Every element of that band with this name goes.
    std::erase_if(f.band->elements, [&](const Element& e) { return e.name == name; });
    m_undo->push(new LayoutCommand(*this, m_layout, l, m_selected,
                                   m_selected == name ? QString() : m_selected,
                                   report::lang("Excluir")));
    return true;
}

void Designer::deleteSelected() {
    if (!m_selected.isEmpty()) deleteElement(m_selected);
}

QString Designer::addElement(ElementKind kind) {
    Layout l = m_layout;
    Report* r = report(l, m_reportPath);
    if (!r) return {};
    Band* band = bandOf(*r, m_band);
    if (!band) {
        band = &r->ensureBand(BandKind::Detail, 10);
        m_band = {BandKind::Detail, {}};
        m_point = {};
    }
    // Kinds missing from the palette fall back to the first entry, which is Label, for their name
    // prefix and undo caption.
    const Palette* p = &kPalette[0];
    for (const Palette& entry : kPalette)
        if (entry.kind == kind) p = &entry;
    Element e;
    e.kind = kind;
    // freeName gets the prefix, for example "Rotulo", and the new element is placed at the point
    // last clicked in the current band.
    e.name = l.freeName(QString::fromLatin1(p->prefix));
    e.x = m_point.x();
    e.y = m_point.y();
    switch (kind) {
        case ElementKind::Label:
            e.text = report::lang("Texto");
            break;
        case ElementKind::Memo:
            e.text = report::lang("Texto");
            e.height = 15;
            e.wordWrap = true;
            break;
        case ElementKind::Line:
            e.width = 50;
            e.height = 1;
            break;
        case ElementKind::Rectangle:
            e.height = 10;
            break;
        case ElementKind::Picture:
        case ElementKind::DataPicture:
            e.height = 20;
            break;
        case ElementKind::SubReport:
            // In the main report the sub-report reaches from x to the printable width; inside a
            // sub-report the limit is 100. It is never narrower than 20. With a printable width of
            // 190 and x = 30 the width is 160; with x = 180 it is 20.
            e.width =
                std::max(20.0, (m_reportPath.isEmpty() ? l.page.printableWidth() : 100) - e.x);
            e.height = 5;
            e.sub = std::make_unique<Report>();
            // The new sub-report starts with a single Detail band of height 5, so it can be chosen
            // and edited at once.
            e.sub->bands.push_back(Band{BandKind::Detail, 5, true, {}});
            break;
        default:
            break;
    }
    band->elements.push_back(e);
    // The new element becomes the selection after redo, and the undo text names its palette
    // caption.
    m_undo->push(new LayoutCommand(*this, m_layout, l, m_selected, e.name,
                                   report::lang("Incluir %1").arg(report::lang(p->caption))));
    return e.name;
}

void Designer::moveSelected(double dx, double dy) {
    changeElement(
        m_selected,
        [&](Element& e) {
            // Rounds to the whole-millimetre grid before adding the step, and stops at zero. x =
            // 3.4 with dx = 1 gives 4; x = 0.2 with dx = -1 gives -1, clamped to 0.
            e.x = std::max(0.0, std::round(e.x) + dx);
            e.y = std::max(0.0, std::round(e.y) + dy);
        },
        report::lang("Mover"));
}

void Designer::resizeSelected(double dw, double dh) {
    changeElement(
        m_selected,
        [&](Element& e) {
            // Sizes snap the same way with a floor of 1. A width of 1.4 with dw = -1 gives 0,
            // clamped to 1.
            e.width = std::max(1.0, std::round(e.width) + dw);
            e.height = std::max(1.0, std::round(e.height) + dh);
        },
        report::lang("Dimensionar"));
}

void Designer::setBandHeight(const BandRef& ref, double height) {
    Layout l = m_layout;
    Report* r = report(l, m_reportPath);
    Band* b = r ? bandOf(*r, ref) : nullptr;
    // Compares before clamping. A negative height on a band already at 0 passes this test, but
    // apply then finds an equal layout and pushes nothing.
    if (!b || b->height == height) return;
    b->height = std::max(0.0, height);
    apply(l, report::lang("Altura da faixa"));
}

void Designer::toggleBand(BandKind kind) {
    Layout l = m_layout;
    Report* r = report(l, m_reportPath);
    if (!r) return;
    if (r->band(kind)) {
        // Removes every plain band of that kind. If it was the current band, the current band
        // moves to the first band that remains.
        std::erase_if(r->bands, [&](const Band& b) { return b.kind == kind; });
        if (m_band.kind == kind) m_band = firstBand(*r);
        apply(l, report::lang("Excluir faixa"));
    } else {
        // A new band gets a height of 10 and becomes current, so the next added element goes
        // there.
        r->ensureBand(kind, 10);
        m_band = {kind, {}};
        apply(l, report::lang("Incluir faixa"));
    }
}

// ---------------------------------------------------------------- files

dlg::FileRequest Designer::fileRequest(const QString& objectName, const QString& caption,
                                       dlg::FileRequest::Mode mode) const {
    dlg::FileRequest req;
    req.objectName = objectName;
    req.caption = caption;
    req.mode = mode;
    // Dialogs start in the current file's folder. Without a file they start in the folder from the
    // hooks.
    req.directory = m_fileName.isEmpty() ? m_hooks.folder : QFileInfo(m_fileName).absolutePath();
    req.filter = report::lang("Layouts (*.dft)");
    return req;
}

void Designer::open() {
    if (m_hooks.onOpen) {
        m_hooks.onOpen(*this);
        return;
    }
    const QStringList files = dlg::host().chooseFiles(
        fileRequest(QStringLiteral("DesignerOpenFile"), report::lang("Abrir layout"),
                    dlg::FileRequest::Mode::Open));
    if (!files.isEmpty()) openFile(files.first());
}

bool Designer::openFile(const QString& path) {
    LoadOptions options;
    // When the hooks carry a database, the load options come from checkedViews, and the document
    // name is always passed so foreign layouts can be refused.
    if (m_hooks.renderOptions.database)
        options = checkedViews(*m_hooks.renderOptions.database, m_hooks.renderOptions.viewPolicy);
    options.document = m_hooks.document;
    Layout l = m_layout;
    // Loads into a copy. A failed load returns false before setLayout, so the current layout and
    // undo history remain.
    if (!loadLayoutInto(l, path, options)) return false;
    // setLayout clears the undo stack, so the freshly opened layout counts as unmodified.
    setLayout(l);
    m_fileName = path;
    return true;
}

void Designer::save() {
    if (m_hooks.onSave) {
        m_hooks.onSave(*this);
        return;
    }
    if (m_fileName.isEmpty())
        saveAs();
    else
        saveTo(m_fileName);
}

void Designer::saveAs() {
    if (m_hooks.onSaveAs) {
        m_hooks.onSaveAs(*this);
        return;
    }
    dlg::FileRequest req =
        fileRequest(QStringLiteral("DesignerSaveFile"), report::lang("Salvar layout como"),
                    dlg::FileRequest::Mode::Save);
    // Suggests the current file's name, or the layout's name with ".dft" when there is no file
    // yet.
    req.fileName = m_fileName.isEmpty() ? m_layout.name + QStringLiteral(".dft")
                                        : QFileInfo(m_fileName).fileName();
    req.defaultSuffix = QStringLiteral("dft");
    const QStringList files = dlg::host().chooseFiles(req);
    if (files.isEmpty()) return;
    QString path = files.first();
    // A name typed without a suffix gets ".dft" appended. The file name is kept only when the save
    // succeeds.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".dft");
    if (saveTo(path)) m_fileName = path;
}

// Only LayoutError is caught here; it is reported and leaves the stack's modified state as it was.
bool Designer::saveTo(const QString& path) {
    try {
        saveLayout(m_layout, path);
    } catch (const LayoutError& e) {
        notify(QStringLiteral("DesignerSaveError"), e.message(), dlg::Icon::Error);
        return false;
    }
    m_undo->setClean();
    return true;
}

void Designer::pageSetup() {
    PageSetupDialog d(m_layout.page, this);
    // Leaving the page setup dialog without accepting changes nothing. An accepted dialog becomes
    // one undoable edit.
    if (dlg::host().exec(d) != QDialog::Accepted) return;
    Layout l = m_layout;
    l.page = d.page();
    apply(l, report::lang("Configurar página"));
}

void Designer::refreshPreview() {
    PipelineSet empty;
    // Without pipelines from the hooks, a local empty set is used, so rendering still runs for
    // layouts that need no data.
    PipelineSet& pipes = m_hooks.pipelines ? *m_hooks.pipelines : empty;
    RenderOptions options = m_hooks.renderOptions;
    // Computations set in the render options take precedence; those from the hooks only fill a
    // gap.
    if (!options.computations) options.computations = m_hooks.computations;
    try {
        m_preview->setDocument(qv::report::render(m_layout, pipes, options));
    } catch (const ReportError& e) {
        // A failed render clears the preview before the error is shown, so no stale pages remain.
        m_preview->setDocument(Document{});
        notify(QStringLiteral("DesignerPreviewError"), e.message(), dlg::Icon::Error);
    }
}

void Designer::done(int result) {
    // m_closing makes this run once. A later call after the close has started does nothing.
    if (m_closing) return;
    if (modified()) {
        const int answer =
            ask(QStringLiteral("DesignerSaveChanges"),
                report::lang("O layout foi alterado. Deseja salvar as alterações?"), true);
        if (answer == dlg::Cancel) return;
        if (answer == dlg::Yes) {
            save();
            // This also covers the onSave hook: if the stack is still not clean after saving, the
            // window stays open.
            if (modified()) return;  // not saved: stay open
        }
    }
    m_closing = true;
    // The close hook and the settings write run only once closing is certain, after any prompt was
    // answered.
    if (m_hooks.onClose) m_hooks.onClose(*this);
    saveSettings();
    QDialog::done(result);
}

void Designer::loadSettings() {
    if (m_hooks.settingsFile.isEmpty()) return;
    QSettings s(m_hooks.settingsFile, QSettings::IniFormat);
    // A missing zoom entry starts at 1.0.
    m_view->setZoom(s.value(QStringLiteral("Designer/Zoom"), 1.0).toDouble());
}

void Designer::saveSettings() {
    if (m_hooks.settingsFile.isEmpty()) return;
    QSettings s(m_hooks.settingsFile, QSettings::IniFormat);
    s.setValue(QStringLiteral("Designer/Zoom"), m_view->zoom());
}

// Runs the designer through the dialog host and copies the final layout and file name back to the
// caller whatever the result was.
int designLayout(Layout& layout, QString& fileName, const DesignerHooks& hooks) {
    Designer d(layout, fileName, hooks);
    const int result = dlg::host().exec(d);
    layout = d.layout();
    fileName = d.fileName();
    return result;
}

}  // namespace qv::report
