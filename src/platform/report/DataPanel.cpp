/*
 * Shows the data pipelines a report can read and lets the user create, edit and delete the
 * layout's own SQL data views, and choose the pipeline of the report being designed. The names
 * listed come from the program's pipeline set plus the layout's data views. Each view's SQL is run
 * through the database before it is kept, and the fields and data kinds found are cached per
 * lower-cased view name. Every change edits a copy of the designer's layout and hands it back
 * through apply, and the field and kind caches let other parts ask for field names and data kinds
 * without running the query again.
 */
#include "platform/report/DataPanel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/db/Dataset.h"
#include "platform/db/DbError.h"
#include "platform/db/SafeSelect.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/report/Designer.h"
#include "platform/report/DisplayFormat.h"
#include "platform/report/Messages.h"
#include "platform/report/Texts.h"

namespace qv::report {

namespace {

// Matches names case-insensitively, the same way pipelineNames, addView, changeView and removeView
// compare them. Returns null when no data view has that name, so callers treat the name as a
// program pipeline.
const DataView* viewOf(const Layout& l, const QString& name) {
    for (const DataView& v : l.dataViews)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0) return &v;
    return nullptr;
}

}  // namespace

DataPanel::DataPanel(Designer& designer, QWidget* parent) : QWidget(parent), m_designer(designer) {
    setObjectName(QStringLiteral("DataPanel"));
    m_main = new QComboBox(this);
    m_main->setObjectName(QStringLiteral("DataReportPipeline"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("DataPipelines"));
    m_fields = new QListWidget(this);
    m_fields->setObjectName(QStringLiteral("DataFields"));
    m_sql = new QPlainTextEdit(this);
    m_sql->setObjectName(QStringLiteral("DataViewSql"));
    auto* add = new QPushButton(report::lang("Nova visão..."), this);
    add->setObjectName(QStringLiteral("DataNewView"));
    m_build = new QPushButton(report::lang("Construir consulta..."), this);
    m_build->setObjectName(QStringLiteral("DataBuildView"));
    // The button is usable only when the host supplies a query builder; buildView checks this
    // again.
    m_build->setEnabled(bool(designer.hooks().queryBuilder));
    m_remove = new QPushButton(report::lang("Excluir visão"), this);
    m_remove->setObjectName(QStringLiteral("DataRemoveView"));
    m_apply = new QPushButton(report::lang("Aplicar"), this);
    m_apply->setObjectName(QStringLiteral("DataApplyView"));

    auto* top = new QFormLayout;
    top->addRow(report::lang("Fonte de dados do relatório:"), m_main);
    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(report::lang("Fontes de dados"), this));
    left->addWidget(m_list);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(report::lang("Campos"), this));
    right->addWidget(m_fields);
    lists->addLayout(left);
    lists->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(m_build);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    auto* sqlRow = new QHBoxLayout;
    sqlRow->addWidget(m_sql, 1);
    sqlRow->addWidget(m_apply, 0, Qt::AlignTop);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(lists, 1);
    main->addLayout(buttons);
    main->addWidget(new QLabel(report::lang("Consulta da visão de dados:"), this));
    main->addLayout(sqlRow);

    // Selecting a pipeline refreshes the field list and the SQL editor. rebuild blocks this signal
    // while it refills the list and then calls showPipeline itself.
    connect(m_list, &QListWidget::currentTextChanged, this,
            [this](const QString& name) { showPipeline(name); });
    connect(add, &QPushButton::clicked, this, &DataPanel::newView);
    connect(m_build, &QPushButton::clicked, this, &DataPanel::buildView);
    connect(m_remove, &QPushButton::clicked, this, [this] {
        if (m_list->currentItem()) removeView(m_list->currentItem()->text());
    });
    connect(m_apply, &QPushButton::clicked, this, [this] {
        if (m_list->currentItem()) changeView(m_list->currentItem()->text(), m_sql->toPlainText());
    });
    // textActivated fires only on a user choice, so rebuild's programmatic setCurrentText does not
    // write the layout back. The edit is made on a copy of the layout and kept only if the current
    // report is found.
    connect(m_main, &QComboBox::textActivated, this, [this](const QString& name) {
        Layout l = m_designer.layout();
        if (Report* r = m_designer.report(l, m_designer.currentReport())) {
            r->pipeline = name;
            m_designer.apply(l, report::lang("Fonte de dados do relatório"));
        }
    });
}

DataPanel::~DataPanel() = default;

// Program pipelines come first, then data views whose names they do not already hold. Example:
// pipelines {"Orders"} and views {"orders", "Totals"} give {"Orders", "Totals"}.
QStringList DataPanel::pipelineNames() const {
    QStringList names;
    if (m_designer.hooks().pipelines) names = m_designer.hooks().pipelines->names();
    for (const DataView& v : m_designer.layout().dataViews)
        if (!names.contains(v.name, Qt::CaseInsensitive)) names << v.name;
    return names;
}

void DataPanel::rebuild() {
    // The selection is remembered by text and looked up again with an exact, case-sensitive match
    // after the list is refilled. When it is gone, nothing is selected and the field list and SQL
    // editor are emptied.
    const QString current = m_list->currentItem() ? m_list->currentItem()->text() : QString();
    const QStringList names = pipelineNames();
    m_list->blockSignals(true);
    m_list->clear();
    m_list->addItems(names);
    const QList<QListWidgetItem*> again = m_list->findItems(current, Qt::MatchExactly);
    m_list->setCurrentItem(again.isEmpty() ? nullptr : again.first());
    m_list->blockSignals(false);
    showPipeline(m_list->currentItem() ? m_list->currentItem()->text() : QString());

    m_main->blockSignals(true);
    m_main->clear();
    // The leading empty entry lets a report be set to read no pipeline.
    m_main->addItem(QString());
    m_main->addItems(names);
    Layout l = m_designer.layout();
    const Report* r = m_designer.report(l, m_designer.currentReport());
    m_main->setCurrentText(r ? r->pipeline : QString());
    m_main->blockSignals(false);
}

void DataPanel::showPipeline(const QString& name) {
    m_fields->clear();
    const DataView* v = viewOf(m_designer.layout(), name);
    m_fields->addItems(name.isEmpty() ? QStringList() : fieldsOf(name));
    m_sql->setPlainText(v ? v->sql : QString());
    // Only the layout's data views can be edited, applied or removed. Program pipelines show their
    // fields with a read-only, empty query.
    m_sql->setReadOnly(!v);
    m_apply->setEnabled(v);
    m_remove->setEnabled(v);
}

QStringList DataPanel::fieldsOf(const QString& pipeline) {
    if (pipeline.isEmpty()) return {};
    if (const DataView* v = viewOf(m_designer.layout(), pipeline)) {
        // A cache hit returns the fields without touching the database. A failed read is not
        // cached, so it is tried again on the next call.
        auto it = m_viewFields.find(v->name.toLower());
        if (it != m_viewFields.end()) return it->second;
        // Read quietly: a view the designer cannot read lists no fields.
        QStringList fields;
        QString error;
        if (!readView(v->name, v->sql, fields, error)) return {};
        m_viewFields[v->name.toLower()] = fields;
        return fields;
    }
    const PipelineSet* set = m_designer.hooks().pipelines;
    const Pipeline* p = set ? set->find(pipeline) : nullptr;
    return p ? p->fieldNames() : QStringList();
}

// Returns a display-format data type. Page numbers and other non-date system variables count as
// integers, and any element that prints no data gives dtNotKnown.
int DataPanel::dataKind(const Element& e) {
    switch (e.kind) {
        case ElementKind::SystemVar:
            switch (e.variable) {
                case SystemVarKind::PrintDateTime:
                    return dtDateTime;
                case SystemVarKind::PrintDate:
                    return dtDate;
                case SystemVarKind::PrintTime:
                    return dtTime;
                default:
                    return dtInteger;
            }
        case ElementKind::DataText:
        case ElementKind::Calc: {
            // Counts are integers whatever field they count. Other data elements default to string
            // when their field cannot be found.
            if (e.kind == ElementKind::Calc && e.calc == CalcKind::Count) return dtInteger;
            const QString pipe = e.pipeline.isEmpty() ? pipelineOf(e.name) : e.pipeline;
            int kind = dtString;
            if (viewOf(m_designer.layout(), pipe)) {
                // Called only for its side effect: a successful readView on a cache miss fills
                // m_viewKinds for this view.
                fieldsOf(pipe);
                // operator[] inserts an empty map when the view could not be read, which leaves
                // the kind as string.
                const auto& kinds = m_viewKinds[pipe.toLower()];
                auto it = kinds.find(e.field.toLower());
                if (it != kinds.end()) kind = it->second;
            } else if (const PipelineSet* set = m_designer.hooks().pipelines) {
                if (const Pipeline* p = set->find(pipe); p && p->hasField(e.field))
                    kind = p->kind(e.field);
            }
            // Aggregates widen the field's kind: the integer kinds give integer, currency stays
            // currency, and anything else, strings included, gives double.
            if (e.kind == ElementKind::Calc)
                return kind == dtInteger || kind == dtLongint || kind == dtLargeInt ? dtInteger
                       : kind == dtCurrency                                         ? dtCurrency
                                                                                    : dtDouble;
            return kind;
        }
        default:
            return dtNotKnown;
    }
}

// Searches a copy of the layout. An element that is not found gives an empty pipeline name.
QString DataPanel::pipelineOf(const QString& element) const {
    Layout l = m_designer.layout();
    const Layout::Found f = l.find(element);
    return f.report ? f.report->pipeline : QString();
}

// Lists the group names of the element's report in the report's order, or an empty list when the
// element is not found.
QStringList DataPanel::groupsOf(const QString& element) const {
    Layout l = m_designer.layout();
    const Layout::Found f = l.find(element);
    QStringList out;
    if (f.report)
        for (const Group& g : f.report->groups) out << g.name;
    return out;
}

// Runs the view's SQL to learn its columns. Field names are appended to the caller's list and the
// kinds replace this view's entry in m_viewKinds, but only on success. Only db::DbError is turned
// into a message; any other exception reaches the caller.
bool DataPanel::readView(const QString& name, const QString& sql, QStringList& fields,
                         QString& error) {
    db::Database* database = m_designer.hooks().renderOptions.database;
    if (!database) {
        error = report::lang("Não há banco de dados para as visões de dados.");
        return false;
    }
    try {
        // The view's name and the render options' view policy go to SafeQuery along with the
        // database.
        db::SafeQuery q(*database, name, m_designer.hooks().renderOptions.viewPolicy);
        q.setSql(sql);
        q.open();
        std::map<QString, int> kinds;
        for (const db::Field* f : q.fields()) {
            fields << f->fieldName();
            kinds[f->fieldName().toLower()] =
                f->originTable().isEmpty() ? dataKindOfValue(f->storageValue()) : dataKindOf(*f);
        }
        m_viewKinds[name.toLower()] = kinds;
        return true;
    } catch (const db::DbError& e) {
        error = refusedViewMessage(name, db::userMessage(e));
        return false;
    }
}

// Wraps readView and shows its error to the user. fields may be null when only the check is
// wanted.
bool DataPanel::checkView(const QString& name, const QString& sql, QStringList* fields) {
    QStringList found;
    QString error;
    if (!readView(name, sql, found, error)) {
        notify(QStringLiteral("DesignerViewRefused"), error, dlg::Icon::Error);
        return false;
    }
    if (fields) *fields = found;
    return true;
}

bool DataPanel::addView(const QString& name, const QString& sql) {
    const QString n = name.trimmed();
    // An empty or blank name is rejected silently; newView and buildView rely on this after asking
    // for the name.
    if (n.isEmpty()) return false;
    if (pipelineNames().contains(n, Qt::CaseInsensitive)) {
        notify(QStringLiteral("DesignerNameInUse"),
               report::lang("O nome \"%1\" já está em uso.").arg(n));
        return false;
    }
    QStringList fields;
    // The untrimmed SQL is checked, and the trimmed SQL is stored.
    if (!checkView(n, sql, &fields)) return false;
    // The fields are cached before apply, so later fieldsOf calls for the new view do not run the
    // query again.
    m_viewFields[n.toLower()] = fields;
    Layout l = m_designer.layout();
    l.dataViews.push_back({n, sql.trimmed(), {}, {}, {}});
    m_designer.apply(l, report::lang("Nova visão de dados"));
    // The new view is selected if it appears in the list after apply, matching the trimmed name
    // exactly.
    const QList<QListWidgetItem*> items = m_list->findItems(n, Qt::MatchExactly);
    if (!items.isEmpty()) m_list->setCurrentItem(items.first());
    return true;
}

bool DataPanel::changeView(const QString& name, const QString& sql) {
    Layout l = m_designer.layout();
    for (DataView& v : l.dataViews) {
        if (v.name.compare(name, Qt::CaseInsensitive) != 0) continue;
        QStringList fields;
        // The view's stored name is used, not the caller's spelling, so the cache key matches the
        // one addView wrote. A refused query leaves both the layout and the cached fields as they
        // were.
        if (!checkView(v.name, sql, &fields)) return false;
        m_viewFields[v.name.toLower()] = fields;
        v.sql = sql.trimmed();
        m_designer.apply(l, report::lang("Visão de dados"));
        return true;
    }
    // No data view has that name.
    return false;
}

void DataPanel::removeView(const QString& name) {
    Layout l = m_designer.layout();
    const auto before = l.dataViews.size();
    std::erase_if(l.dataViews, [&](const DataView& v) {
        return v.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    // Nothing matched, so no layout change is applied.
    if (l.dataViews.size() == before) return;
    m_viewFields.erase(name.toLower());
    m_designer.apply(l, report::lang("Excluir visão de dados"));
}

std::optional<QString> DataPanel::askViewName() {
    return askText(QStringLiteral("DesignerViewName"), report::lang("Nova visão de dados"),
                   report::lang("Nome da visão de dados:"));
}

// Cancelling either prompt stops without a change. addView then checks the name and the query.
void DataPanel::newView() {
    const std::optional<QString> n = askViewName();
    if (!n) return;
    const std::optional<QString> sql =
        askText(QStringLiteral("DesignerViewSql"), report::lang("Nova visão de dados"),
                report::lang("Consulta (um SELECT):"));
    if (sql) addView(*n, *sql);
}

// The SQL is taken from the host's builder first, then the name. Cancelling at either step adds
// nothing.
void DataPanel::buildView() {
    const auto& builder = m_designer.hooks().queryBuilder;
    if (!builder) return;
    const std::optional<QString> sql = builder(this);
    if (!sql) return;
    if (const std::optional<QString> n = askViewName()) addView(*n, *sql);
}

}  // namespace qv::report
