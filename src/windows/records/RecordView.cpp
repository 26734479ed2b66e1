/*
 * Builds and runs a record window from a RecordViewSpec: a navigator over the data source's
 * dataset, a scroll box of labelled editors in wrapping lines (optionally on tab pages and beside
 * a picture slot), and OK and Cancel. build() creates everything once from the constructor, with
 * makeEditor choosing each field's editor. updateNavigator re-enables the buttons on every state,
 * data or scroll change of the source. navigate and searchDialog send dataset operations through
 * run(), which undoes rules and reports errors when one fails. Closing passes through closes(),
 * which posts on OK or asks before discarding changes; editors and labels are kept by upper-case
 * field name for editorFor and labelFor.
 */
#include "windows/records/RecordView.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>

#include "data/CompErrors.h"
#include "data/registers/DMRegisters.h"
#include "platform/db/DataSource.h"
#include "platform/db/DbError.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/widgets/DateTyping.h"
#include "platform/widgets/DbComboBox.h"
#include "platform/widgets/DbEdit.h"
#include "platform/widgets/DbImage.h"
#include "platform/widgets/DbMemo.h"
#include "platform/widgets/EditorFactory.h"
#include "platform/widgets/StandardIcons.h"
#include "platform/widgets/WindowFit.h"
#include "ui/CompUi.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "windows/records/CompRecords.h"
#include "windows/records/LookupDialog.h"
#include "windows/records/RecordEditors.h"
#include "windows/search/CompSearch.h"

using qv::ui::lang;

namespace qv::records {

namespace {

// One navigator button: its object name, its caption before translation, an image index kept as a
// property, and the style icon shown.
struct NavInfo {
    Nav kind;
    const char* name;
    const char* caption;
    int image;
    QStyle::StandardPixmap icon;
};

// Table order is the order navButtons reports, whatever order the spec lists the kinds in; Search
// and Custom share caption and image.
const NavInfo kNav[] = {
    {Nav::First, "nbFirst", "Pri&meiro", 0, QStyle::SP_MediaSkipBackward},
    {Nav::Prior, "nbPrior", "&Anterior", 1, QStyle::SP_MediaSeekBackward},
    {Nav::Next, "nbNext", "Pró&ximo", 2, QStyle::SP_MediaSeekForward},
    {Nav::Last, "nbLast", "Ú&ltimo", 3, QStyle::SP_MediaSkipForward},
    {Nav::Insert, "nbInsert", "&Inserir", 4, QStyle::SP_FileDialogNewFolder},
    {Nav::Delete, "nbDelete", "&Excluir", 5, QStyle::SP_TrashIcon},
    {Nav::Edit, "nbEdit", "E&ditar", 6, QStyle::SP_FileDialogDetailedView},
    {Nav::Post, "nbPost", "&Gravar", 7, QStyle::SP_DialogSaveButton},
    // Not "Cancelar": the window's own button is that, on Alt+C.
    {Nav::Cancel, "nbCancel", "Desfazer", 8, QStyle::SP_DialogCancelButton},
    {Nav::Search, "nbSearchDialog", "&Procurar", 9, QStyle::SP_FileDialogContentsView},
    {Nav::Custom, "nbProcurar", "&Procurar", 9, QStyle::SP_FileDialogContentsView},
};

// A kind missing from the table would get the First entry.
const NavInfo& navInfo(Nav kind) {
    for (const NavInfo& n : kNav)
        if (n.kind == kind) return n;
    return kNav[0];
}

// Multi-line editors keep Enter for new lines, so the Enter-as-Tab filter is never installed on
// them.
bool multiLine(QObject* w) {
    return qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
}

// Widest a line of fields grows before the next field starts a new line.
constexpr int kLineWidth = 720;

}  // namespace

// The whole window is built here, so the data source and its dataset must be set up before
// construction.
TwwRecordViewForm::TwwRecordViewForm(const RecordViewSpec& def, db::DataSource* source,
                                     QWidget* parent)
    : widgets::TypedDialog(parent), m_spec(def), m_source(source) {
    setObjectName(def.name);
    setWindowTitle(lang(def.caption));
    build();
}

// The part is checked first, since the destructor may run when no CompRecords part is present.
TwwRecordViewForm::~TwwRecordViewForm() {
    // Lent controls go back to the operations form before the window's children are freed.
    if (qv::hasPart<CompRecords>()) qv::part<CompRecords>().RecordViewDestroy(this);
}

db::Dataset* TwwRecordViewForm::dataSet() const {
    return m_source ? m_source->dataSet() : nullptr;
}

// Buttons come in kNav order, skipping kinds the spec did not ask for.
QList<QPushButton*> TwwRecordViewForm::navButtons() const {
    QList<QPushButton*> out;
    for (const NavInfo& n : kNav)
        if (QPushButton* b = m_navButtons.value(int(n.kind))) out << b;
    return out;
}

// Counts the buttons not explicitly hidden, whether or not the window is shown.
int TwwRecordViewForm::visibleNavButtons() const {
    int n = 0;
    for (QPushButton* b : navButtons())
        if (!b->isHidden()) ++n;
    return n;
}

// Keys are stored upper-cased, so "codigo" finds the editor of field "CODIGO".
QWidget* TwwRecordViewForm::editorFor(const QString& field) const {
    return m_editors.value(field.toUpper());
}
QWidget* TwwRecordViewForm::labelFor(const QString& field) const {
    return m_labels.value(field.toUpper());
}

void TwwRecordViewForm::build() {
    CompRecords& comp = qv::part<CompRecords>();
    auto* main = new QVBoxLayout(this);
    // No size constraint from the layout: the window's size is set at the end of build and again
    // when shown.
    main->setSizeConstraint(QLayout::SetNoConstraint);

    // Without navigator kinds there is no panel; m_navPanel stays null and contentSize skips it.
    if (!m_spec.nav.isEmpty()) {
        m_navPanel = new QWidget(this);
        m_navPanel->setObjectName(QStringLiteral("NavigatorPanel"));
        auto* panelRow = new QHBoxLayout(m_navPanel);
        panelRow->setContentsMargins(0, 0, 0, 0);
        m_navigator = new QWidget(m_navPanel);
        m_navigator->setObjectName(QStringLiteral("Navigator"));
        auto* navRow = new QHBoxLayout(m_navigator);
        navRow->setContentsMargins(0, 0, 0, 0);
        navRow->setSpacing(0);
        for (Nav kind : m_spec.nav) {
            const NavInfo& n = navInfo(kind);
            auto* b = new QPushButton(m_navigator);
            b->setObjectName(QString::fromLatin1(n.name));
            b->setText(lang(QString::fromUtf8(n.caption)));
            b->setIcon(qv::widgets::standardIcon(n.icon, this));
            // The image index rides along as a property for code that looks the buttons up.
            b->setProperty("imageIndex", n.image);
            // Not auto-default, so Enter in an editor never clicks a navigator button.
            b->setAutoDefault(false);
            b->setMinimumWidth(30);
            navRow->addWidget(b);
            m_navButtons.insert(int(kind), b);
            connect(b, &QPushButton::clicked, this, [this, kind] { navigate(kind); });
        }
        panelRow->addWidget(m_navigator);
        // The stretch keeps the buttons packed to the left.
        panelRow->addStretch(1);
        main->addWidget(m_navPanel);
    }

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("ScrollBox"));
    // The content follows the scroll area's width and only scrolls when it needs more room than it
    // gets.
    m_scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("ScrollBoxContent"));
    auto* contentRow = new QHBoxLayout(content);

    // A picture slot with a top margin of 5; it goes left of the fields for ImageSide::Left,
    // otherwise right.
    if (!m_spec.image.isEmpty()) {
        m_imageSlot = new QWidget(content);
        m_imageSlot->setObjectName(QStringLiteral("ImageSlot"));
        auto* slotLayout = new QVBoxLayout(m_imageSlot);
        slotLayout->setContentsMargins(0, 5, 0, 0);
        slotLayout->addStretch(1);
    }
    auto* fieldsArea = new QWidget(content);
    auto* fieldsLayout = new QVBoxLayout(fieldsArea);
    fieldsLayout->setContentsMargins(0, 0, 0, 0);
    if (m_imageSlot && m_spec.imageSide == ImageSide::Left)
        contentRow->addWidget(m_imageSlot, 0, Qt::AlignTop);
    contentRow->addWidget(fieldsArea, 1);
    if (m_imageSlot && m_spec.imageSide != ImageSide::Left)
        contentRow->addWidget(m_imageSlot, 0, Qt::AlignTop);
    m_scroll->setWidget(content);
    main->addWidget(m_scroll, 1);

    // The fields: the def's, or every visible field of the dataset.
    db::Dataset* ds = dataSet();
    // The spec's fields, or each visible dataset field titled with its display label.
    QList<FieldSpec> fields = m_spec.fields;
    if (fields.isEmpty() && ds)
        for (db::Field* f : ds->fields())
            if (f->visible()) {
                FieldSpec s;
                s.field = f->fieldName();
                s.label = f->displayLabel();
                fields << s;
            }

    // The main area and each page keep their own current line and its width so far, so lines wrap
    // separately on each page.
    QTabWidget* pages = nullptr;
    QHash<QString, QVBoxLayout*> pageLayouts;
    QHash<QVBoxLayout*, QHBoxLayout*> currentLine;
    QHash<QVBoxLayout*, int> lineWidth;
    for (const FieldSpec& f : fields) {
        // A field the dataset lacks is reported and skipped rather than stopping the window.
        db::Field* field = ds ? ds->findField(f.field) : nullptr;
        if (!field) {
            qWarning("%s: no field %s", qPrintable(m_spec.name), qPrintable(f.field));
            continue;
        }
        bool accept = true;
        // The before-create handler can veto a field by clearing accept.
        comp.EditRegEntrBeforeCreateControl(this, field, accept);
        if (!accept) continue;

        QVBoxLayout* target = fieldsLayout;
        QWidget* targetParent = fieldsArea;
        // The first field with a page creates the tab widget; each new page name adds a tab, in
        // the order pages are first named.
        if (!f.page.isEmpty()) {
            if (!pages) {
                pages = new QTabWidget(fieldsArea);
                pages->setObjectName(QStringLiteral("PageControl"));
                fieldsLayout->addWidget(pages);
            }
            if (!pageLayouts.contains(f.page)) {
                auto* page = new QWidget(pages);
                page->setObjectName(f.page);
                auto* l = new QVBoxLayout(page);
                pages->addTab(page, lang(f.page));
                pageLayouts.insert(f.page, l);
            }
            target = pageLayouts.value(f.page);
            targetParent = target->parentWidget();
        }

        auto* cell = new QVBoxLayout;
        cell->setSpacing(1);
        auto* label = new QLabel(f.label, targetParent);
        label->setObjectName(field->fieldName() + QStringLiteral("Label"));
        QWidget* editor = makeEditor(f, *field, targetParent);
        // makeEditor gives null when the lent control or the combo spec is not found; the label
        // and cell are in no layout yet, so they are freed here.
        if (!editor) {
            delete label;
            delete cell;
            continue;
        }
        // The buddy makes the label's accelerator focus the editor.
        label->setBuddy(editor);
        cell->addWidget(label);
        cell->addWidget(editor);
        m_labels.insert(field->fieldName().toUpper(), label);
        m_editors.insert(field->fieldName().toUpper(), editor);
        // Creation order, which searchDialog uses for its columns.
        m_order << field->fieldName();

        // Wrapping: with 700 px used on the line, a cell 40 wide makes 740 > 720 and starts a new
        // line; a first cell wider than 720 still gets a line of its own.
        const int width = std::max(editor->sizeHint().width(), label->sizeHint().width());
        QHBoxLayout* line = currentLine.value(target);
        if (!line || f.newLine || lineWidth.value(target) + width > kLineWidth) {
            // The stretch closes the previous line so its cells stay left.
            if (line) line->addStretch(1);
            line = new QHBoxLayout;
            target->addLayout(line);
            currentLine.insert(target, line);
            lineWidth.insert(target, 0);
        }
        line->addLayout(cell);
        // Each cell adds its width plus 6 for the spacing between cells.
        lineWidth[target] += width + 6;

        // The window's after-create handler sees the label and the editor; it translates labels.
        const AfterCreate kind = afterCreateOf(m_spec.name);
        // The handler sees the label first, then the editor.
        for (QWidget* control : {static_cast<QWidget*>(label), editor}) {
            if (kind == AfterCreate::Bar)
                comp.EditRegBarAfterCreateControl(this, field, control);
            else if (kind == AfterCreate::Entr)
                comp.EditRegEntrAfterCreateControl(this, field, control);
        }
        if (kind == AfterCreate::None) label->setText(lang(f.label));
    }
    // The last line of every area still open gets its closing stretch.
    for (auto it = currentLine.cbegin(); it != currentLine.cend(); ++it) it.value()->addStretch(1);
    for (QVBoxLayout* l : pageLayouts) l->addStretch(1);
    fieldsLayout->addStretch(1);

    m_buttonPanel = new QWidget(this);
    m_buttonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    auto* buttons = new QHBoxLayout(m_buttonPanel);
    buttons->addStretch(1);
    m_ok = new QPushButton(lang(QStringLiteral("&OK")), m_buttonPanel);
    m_ok->setObjectName(QStringLiteral("OKBtn"));
    m_ok->setAutoDefault(false);
    // A click leaves the focus in the editor: OK ends it like every other way to OK (done).
    m_ok->setFocusPolicy(Qt::TabFocus);
    m_cancel = new QPushButton(lang(QStringLiteral("&Cancelar")), m_buttonPanel);
    m_cancel->setObjectName(QStringLiteral("CancelBtn"));
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    main->addWidget(m_buttonPanel);
    // accept and reject call the virtual done(), so clicks pass through done() and closes() below.
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The navigator follows state changes, data changes and record moves of the dataset.
    if (m_source) {
        connect(m_source, &db::DataSource::stateChanged, this, &TwwRecordViewForm::updateNavigator);
        connect(m_source, &db::DataSource::dataChanged, this, &TwwRecordViewForm::updateNavigator);
        if (ds) connect(ds, &db::Dataset::scrolled, this, &TwwRecordViewForm::updateNavigator);
    }
    updateNavigator();

    // A first size, capped at 1000 by 700; setVisible fits the window again once it is shown.
    const QSize hint = sizeHint();
    resize(std::min(hint.width(), 1000), std::min(hint.height(), 700));
}

// Editor precedence: a lent control, a lookup combo, a free combo, a value list, rich text, a
// memo, an amount, then the factory's editor for the field's type.
QWidget* TwwRecordViewForm::makeEditor(const FieldSpec& f, db::Field& field, QWidget* parent) {
    CompRecords& comp = qv::part<CompRecords>();
    QWidget* editor = nullptr;
    if (!f.lent.isEmpty()) {
        // A lent control is moved into this window and bound to this source and field; the
        // destructor hands it back.
        editor = comp.LentControl(f.lent);
        if (!editor) return nullptr;
        if (auto* da = widgets::dataAware(editor)) {
            da->setDataSource(m_source);
            da->setDataField(field.fieldName());
        }
        editor->setParent(parent);
        editor->show();
    } else if (!f.combo.isEmpty()) {
        const LookupComboSpec* def = comp.LookupComboSpecOf(f.combo);
        if (!def) return nullptr;
        // For a lookup field the combo writes the key field(s) of the lookup, trimmed, not the
        // lookup field itself.
        const QString target =
            field.isLookup() ? field.lookup().keyFields.trimmed() : field.fieldName();
        editor = new TwwDBLookupCombo(*def, m_source, target, parent);
    } else if (f.freeCombo) {
        auto* combo = new widgets::DbComboBox(parent);
        combo->setObjectName(f.objectName.isEmpty() ? field.fieldName() : f.objectName);
        combo->setEditable(true);
        combo->setDataSource(m_source);
        combo->setDataField(field.fieldName());
        editor = combo;
    } else if (!f.values.isEmpty()) {
        auto* combo = new TValueListCombo(f.values, f.stored, parent);
        combo->setObjectName(f.objectName.isEmpty() ? field.fieldName() : f.objectName);
        combo->setDataSource(m_source);
        combo->setDataField(field.fieldName());
        editor = combo;
    } else if (!f.richEdit.isEmpty()) {
        auto* rich = new TDBRichEdit(parent);
        rich->setObjectName(f.richEdit);
        rich->setDataSource(m_source);
        rich->setDataField(field.fieldName());
        rich->setMinimumHeight(90);
        editor = rich;
    } else if (f.memo) {
        auto* memo = new widgets::DbMemo(parent);
        memo->setObjectName(field.fieldName());
        memo->setDataSource(m_source);
        memo->setDataField(field.fieldName());
        memo->setMinimumHeight(70);
        editor = memo;
    } else if (f.money) {
        auto* money = new widgets::DbMoneyEdit(parent);
        money->setObjectName(f.objectName.isEmpty() ? field.fieldName() : f.objectName);
        money->setDataSource(m_source);
        money->setDataField(field.fieldName());
        editor = money;
    } else {
        editor = widgets::createEditor(field, m_source, parent);
        if (!f.objectName.isEmpty()) editor->setObjectName(f.objectName);
    }
    // Each editor carries its field's name as a property, whichever branch made it.
    editor->setProperty("qv_field", field.fieldName());

    if (f.readOnly) {
        // A lookup combo shows its record read-only; its button still runs its picker.
        auto* lookup = qobject_cast<TwwDBLookupCombo*>(editor);
        QWidget* shown = lookup ? static_cast<QWidget*>(lookup->combo()) : editor;
        if (auto* da = widgets::dataAware(shown)) {
            auto previous = da->link().onReadOnly;
            // Whatever state the link asks for later, the earlier handler always gets true, so the
            // editor stays read-only even while the record is edited.
            da->link().onReadOnly = [previous](bool) {
                if (previous) previous(true);
            };
            // Its value is loaded already: only the read-only state is applied.
            da->link().onReadOnly(true);
        }
        // NoFocus lets Tab and Enter skip the read-only editor.
        shown->setFocusPolicy(Qt::NoFocus);
    }
    if (f.width > 0 && f.lent != QLatin1String("DBImageLogo") &&
        f.lent != QLatin1String("DBImageFoto")) {
        // Width in characters times the average character width plus 18: 10 characters at 7 px
        // give 88 px. Line edits get exactly that; other editors at least that. The two lent
        // pictures keep their own sizes.
        const int w = f.width * editor->fontMetrics().averageCharWidth() + 18;
        if (qobject_cast<QLineEdit*>(editor))
            editor->setFixedWidth(w);
        else
            editor->setMinimumWidth(w);
    }
    // Dates, times and amounts are never narrower than their display format needs.
    if (qobject_cast<QDateTimeEdit*>(editor) || qobject_cast<widgets::DbMoneyEdit*>(editor)) {
        const int need = editor->sizeHint().width();
        if (editor->maximumWidth() < need) editor->setMaximumWidth(need);
        editor->setMinimumWidth(std::max(editor->minimumWidth(), need));
    }
    // Enter acts as Tab on the editor and on its children, such as the line edit inside a combo.
    if (!multiLine(editor)) {
        editor->installEventFilter(this);
        for (QWidget* child : editor->findChildren<QWidget*>()) child->installEventFilter(this);
    }
    return editor;
}

// First and Prior are off on record 1 while browsing but stay on while editing; Next and Last
// follow hasNext. Edit is off while editing; Post and Cancel are on only then.
void TwwRecordViewForm::updateNavigator() {
    db::Dataset* ds = dataSet();
    const bool active = ds && ds->active();
    const bool editing = active && ds->isEditing();
    const bool empty = !active || ds->isEmpty();
    const bool modifiable = active && ds->canModify();
    const int recNo = active ? ds->recNo() : 0;
    const bool more = active && ds->hasNext();  // without counting the rows not read yet
    for (auto it = m_navButtons.cbegin(); it != m_navButtons.cend(); ++it) {
        bool on = false;
        switch (Nav(it.key())) {
            case Nav::First:
            case Nav::Prior:
                on = active && !empty && (editing || recNo > 1);
                break;
            case Nav::Next:
            case Nav::Last:
                on = active && !empty && (editing || more);
                break;
            case Nav::Insert:
                on = modifiable;
                break;
            case Nav::Delete:
                on = modifiable && !empty;
                break;
            case Nav::Edit:
                on = modifiable && !editing;
                break;
            case Nav::Post:
            case Nav::Cancel:
                on = editing;
                break;
            case Nav::Search:
                on = active && !empty;
                break;
            case Nav::Custom:
                on = active;
                break;
        }
        it.value()->setEnabled(on);
    }
}

// Answers true when the operation ran. On db::Abort the dataset's rules are undone without a
// message; on any other std::exception they are undone and the error is reported. The navigator is
// refreshed either way.
bool TwwRecordViewForm::run(const std::function<void()>& operation) {
    db::Dataset* ds = dataSet();
    try {
        operation();
        updateNavigator();
        return true;
    } catch (const db::Abort&) {
        if (ds) qv::part<DMRegisters>().DesfazRegra(*ds);
    } catch (const std::exception& e) {
        if (ds) qv::part<DMRegisters>().DesfazRegra(*ds);
        qv::part<CompErrors>().ApplicationEventsException(this, e);
    }
    updateNavigator();
    return false;
}

void TwwRecordViewForm::navigate(Nav kind) {
    db::Dataset* ds = dataSet();
    if (!ds) return;
    // The editor being typed in ends first, as by OK; what that told stops the button.
    if (kind != Nav::Cancel && !widgets::finishTyping(this)) return;
    if (kind == Nav::Search) {
        searchDialog();
        return;
    }
    if (kind == Nav::Custom) {
        // The guest search window, from the guest and client windows.
        if (run([&] { ds->checkBrowseMode(); }))
            qv::part<CompSearch>().NavProcurarHospCliClick(m_source);
        // Refreshed again because the search window may have moved the record.
        updateNavigator();
        return;
    }
    run([&] {
        switch (kind) {
            case Nav::First:
                ds->first();
                break;
            case Nav::Prior:
                ds->prior();
                break;
            case Nav::Next:
                ds->next();
                break;
            case Nav::Last:
                ds->last();
                break;
            case Nav::Insert:
                ds->insert();
                break;
            case Nav::Delete:
                ds->remove();
                break;
            case Nav::Edit:
                ds->edit();
                break;
            case Nav::Post:
                ds->post();
                break;
            case Nav::Cancel:
                ds->cancel();
                break;
            // Search and Custom returned above; this branch only keeps the switch complete.
            default:
                break;
        }
    });
}

void TwwRecordViewForm::searchDialog() {
    db::Dataset* ds = dataSet();
    // The search needs browse mode; if that fails, no window opens.
    if (!ds || !run([&] { ds->checkBrowseMode(); })) return;
    // Saved so a cancelled search can return to the record it started from.
    const db::Bookmark here = ds->bookmark();
    QList<QPair<QString, QString>> columns;
    for (const QString& name : m_order) {
        db::Field* f = ds->findField(name);
        QLabel* l = qobject_cast<QLabel*>(labelFor(name));
        // Columns follow the window's field order and take only data fields that are not blob,
        // graphic or memo, titled with the window's (translated) label, else the display label.
        if (f && f->fieldKind() == db::FieldKind::Data && f->dataType() != db::DataType::Blob &&
            f->dataType() != db::DataType::Graphic && f->dataType() != db::DataType::Memo)
            columns.append({name, l ? l->text() : f->displayLabel()});
    }
    TwwLookupDlg dlg(QStringLiteral("SearchDialog"), lang(QStringLiteral("Procurar")), ds, {}, {},
                     columns, true, this);
    qv::part<CompRecords>().BuscHospInitDialog(&dlg);
    // OK leaves the dataset on the record found; anything else returns to the saved record when
    // its bookmark is still valid.
    if (qv::dlg::host().exec(dlg) != QDialog::Accepted && ds->bookmarkValid(here))
        run([&] { ds->gotoBookmark(here); });
}

QSize TwwRecordViewForm::contentSize() const {
    // The navigator, the scroll box as large as its content (nothing to scroll) and the buttons.
    const auto hintOf = [](const QWidget* w) {
        // Largest of the size hint, minimum size hint and minimum size, capped by the maximum
        // size.
        return w->sizeHint()
            .expandedTo(w->minimumSizeHint())
            .expandedTo(w->minimumSize())
            .boundedTo(w->maximumSize());
    };
    const QWidget* content = m_scroll->widget();
    const int frame = 2 * m_scroll->frameWidth();
    // The content at full size plus the scroll frame on both sides, so nothing needs scrolling.
    QSize whole = hintOf(content) + QSize(frame, frame);
    const int spacing = std::max(layout()->spacing(), 0);
    // Panels stack: the width is the widest part and each shown panel adds its height plus the
    // layout spacing.
    for (const QWidget* panel : {m_navPanel, m_buttonPanel}) {
        if (!panel || panel->isHidden()) continue;
        const QSize p = hintOf(panel);
        whole.setWidth(std::max(whole.width(), p.width()));
        whole.rheight() += p.height() + spacing;
    }
    const QMargins m = layout()->contentsMargins();
    return whole + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void TwwRecordViewForm::setVisible(bool visible) {
    // Fitting runs only on a hide-to-show change; hiding, or showing an already visible window,
    // skips it.
    const bool showing = visible && !isVisible();
    widgets::TypedDialog::setVisible(visible);
    if (!showing) return;
    // Placed once shown: before, the controls made after the scroll box are not laid out.
    layout()->activate();
    // Never smaller than the window already is.
    QSize wanted = contentSize().expandedTo(size());
    // Taller than the screen: the scroll box scrolls and needs its bar beside the fields.
    if (wanted.height() > widgets::usableArea(this).height())
        wanted.rwidth() += style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
    widgets::fitAndCentre(this, wanted);
}

void TwwRecordViewForm::done(int r) {
    // m_closing is set by closes() once the window agreed to close; a done() after that closes at
    // once without the typing check.
    if (m_closing) {
        QDialog::done(r);
        return;
    }
    // Every way to OK (a click, its accelerator, Enter on it) first ends the editor being typed
    // in as Tab would; what that told the clerk keeps the window open (TypedDialog).
    widgets::TypedDialog::done(r);
}

bool TwwRecordViewForm::closes(int r) {
    db::Dataset* ds = dataSet();
    // A spec's onClose replaces the pending-changes handling only while the record is being
    // edited; a window not editing closes without questions.
    if (ds && ds->active() && ds->isEditing() && m_spec.onClose) {
        if (!m_spec.onClose(*this, r)) return false;
    } else if (ds && ds->active() && ds->isEditing()) {
        if (r == QDialog::Accepted) {
            // OK posts; a failed post keeps the window open.
            if (!run([&] { ds->post(); })) return false;
        } else {
            // Starts true, so if updateRecord fails the clerk is still asked.
            bool changed = true;
            try {
                ds->updateRecord();
                changed = ds->modified();
            } catch (const std::exception&) {
            }
            // Only Yes lets the changes go; No keeps the window open.
            if (changed &&
                MessageDlgTraduz(
                    lang(QStringLiteral("Deseja cancelar as alterações efetuadas no registro?")),
                    mtConfirmation, mbYesNo) != mrYes)
                return false;
            // The window closes whatever the cancel's outcome.
            run([&] { ds->cancel(); });
        }
    }
    m_closing = true;
    return true;
}

bool TwwRecordViewForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter or keypad Enter with no other modifier moves focus as Tab does; Shift+Enter and
        // Ctrl+Enter pass through to the editor.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !multiLine(watched)) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Null for any dialog that is not a record window.
QWidget* editorFor(const QDialog& window, const QString& field) {
    const auto* form = qobject_cast<const TwwRecordViewForm*>(&window);
    return form ? form->editorFor(field) : nullptr;
}

QWidget* labelFor(const QDialog& window, const QString& field) {
    const auto* form = qobject_cast<const TwwRecordViewForm*>(&window);
    return form ? form->labelFor(field) : nullptr;
}

// The register navigator: no Edit button and no guest search.
QList<Nav> navRegistro() {
    return {Nav::First,  Nav::Prior, Nav::Next,   Nav::Last,  Nav::Insert,
            Nav::Delete, Nav::Post,  Nav::Cancel, Nav::Search};
}

}  // namespace qv::records
