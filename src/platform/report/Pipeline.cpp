/*
 * Gives reports named sources of records: a Pipeline reads the current record of a dataset it does
 * not own, and can name a master pipeline and the fields that link to it. PipelineSet keeps
 * pipelines unique by name, ignoring case, and owns the datasets it opens itself for the layout's
 * data views. openViews runs each view's query under the policy's limits with a cancellable
 * progress window, and turns any stop or database error into a ReportError naming the view.
 * checkedViews instead gives the layout loader a hook that checks each view's SQL before a file is
 * accepted.
 */
#include "platform/report/Pipeline.h"

#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/db/DbError.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/report/DisplayFormat.h"
#include "platform/report/Texts.h"

namespace qv::report {

namespace {

// A column read from an expression has no origin table: its values keep the type they have.
bool isExpression(const db::Field& f) {
    // A data field with an empty origin table is treated as an expression.
    return f.fieldKind() == db::FieldKind::Data && f.originTable().isEmpty();
}

}  // namespace

// The dataset is not owned and may be null; each method checks for this.
Pipeline::Pipeline(const QString& name, db::Dataset* dataset) : m_name(name), m_ds(dataset) {}

void Pipeline::setMaster(const QString& master, const QStringList& detailFields,
                         const QStringList& masterFields) {
    m_master = master;
    m_detailFields = detailFields;
    m_masterFields = masterFields;
}

bool Pipeline::hasField(const QString& field) const {
    return m_ds && m_ds->findField(field);
}

QStringList Pipeline::fieldNames() const {
    QStringList out;
    if (m_ds)
        for (const db::Field* f : m_ds->fields()) out << f->fieldName();
    return out;
}

QVariant Pipeline::value(const QString& field) const {
    // A null, inactive or empty dataset, or an unknown field, gives an invalid QVariant.
    if (!m_ds || !m_ds->active() || m_ds->isEmpty()) return {};
    const db::Field* f = m_ds->findField(field);
    if (!f) return {};
    // An expression column returns its stored value, so its type comes from the value itself.
    return isExpression(*f) ? f->storageValue() : f->value();
}

int Pipeline::kind(const QString& field) const {
    return kind(field, value(field));
}

int Pipeline::kind(const QString& field, const QVariant& v) const {
    const db::Field* f = m_ds ? m_ds->findField(field) : nullptr;
    if (!f) return dtNotKnown;
    // For example, an expression column holding an integer is formatted by the integer's type
    // rather than by a declared field type.
    if (isExpression(*f) || f->dataType() == db::DataType::Unknown) return dataKindOfValue(v);
    return dataKindOf(*f);
}

// ---------------------------------------------------------------- PipelineSet

PipelineSet::PipelineSet() = default;
// Members are destroyed in reverse order of declaration, which would destroy the owned datasets
// first; clearing here reverses that.
PipelineSet::~PipelineSet() {
    // The pipelines refer to the views' datasets.
    m_pipelines.clear();
    m_owned.clear();
}

// A name already present, ignoring case, is replaced in place, keeping its position. The old
// Pipeline object is destroyed and its master link is dropped.
Pipeline& PipelineSet::add(const QString& name, db::Dataset* dataset) {
    for (auto& p : m_pipelines)
        if (p->name().compare(name, Qt::CaseInsensitive) == 0) {
            p = std::make_unique<Pipeline>(name, dataset);
            return *p;
        }
    m_pipelines.push_back(std::make_unique<Pipeline>(name, dataset));
    return *m_pipelines.back();
}

void PipelineSet::addAll(const PipelineSet& other) {
    for (const auto& p : other.m_pipelines) {
        // The new pipeline uses the same dataset; this set does not take ownership of it.
        Pipeline& mine = add(p->name(), p->dataset());
        mine.setMaster(p->master(), p->detailFields(), p->masterFields());
    }
}

// Returns the first match ignoring case, or null when there is none.
Pipeline* PipelineSet::find(const QString& name) const {
    for (const auto& p : m_pipelines)
        if (p->name().compare(name, Qt::CaseInsensitive) == 0) return p.get();
    return nullptr;
}

QStringList PipelineSet::names() const {
    QStringList out;
    for (const auto& p : m_pipelines) out << p->name();
    return out;
}

QString refusedViewMessage(const QString& view, const QString& reason) {
    return lang("A visão de dados \"%1\" foi recusada: %2").arg(view, reason);
}

void PipelineSet::openViews(const std::vector<DataView>& views, db::Database& database,
                            const db::SelectPolicy& policy) {
    // The queries read under the policy's limits, with a progress window whose Cancel stops them.
    dlg::ProgressRequest req;
    req.objectName = QStringLiteral("ReportViewsProgress");
    req.caption = lang("Relatório");
    req.text = lang("Lendo os dados do relatório...");
    // The progress has no range, and each query callback advances it by one.
    req.minimum = req.maximum = 0;
    req.cancellable = true;
    req.cancelCaption = lang("Cancelar");
    std::unique_ptr<dlg::Progress> progress = dlg::host().progress(req);
    db::SelectPolicy limited = policy;
    dlg::Progress* window = progress.get();
    // Each check moves the progress window on. It stops the query when the user cancels or the
    // caller's own callback says to stop; when there is no such callback, only cancel counts.
    limited.keepGoing = [window, outer = policy.keepGoing] {
        window->setValue(window->value() + 1);
        return !window->cancelled() && (!outer || outer());
    };
    for (const DataView& v : views) {
        // If the query throws, it is destroyed here, and views opened earlier stay in the set.
        auto q = std::make_unique<db::SafeQuery>(database, v.name, limited);
        q->setSql(v.sql);
        try {
            q->open();
        } catch (const db::SelectStopped& e) {
            // The limit is given in the unit the message uses: 52428800 bytes becomes 50 MB, and
            // 30000 ms becomes 30 seconds.
            const QString limit = e.why() == db::SelectStopped::Why::Rows
                                      ? QString::number(policy.maxRows)
                                  : e.why() == db::SelectStopped::Why::Memory
                                      ? QString::number(policy.maxBytes / (1024.0 * 1024.0))
                                      : QString::number(policy.maxMilliseconds / 1000.0);
            const QString why =
                e.why() == db::SelectStopped::Why::Time
                    ? lang(
                          "A consulta \"%1\" do relatório passou do limite de %2 segundos e foi "
                          "interrompida.")
                : e.why() == db::SelectStopped::Why::Rows
                    ? lang(
                          "A consulta \"%1\" do relatório passou do limite de %2 linhas e foi "
                          "interrompida.")
                : e.why() == db::SelectStopped::Why::Memory
                    ? lang(
                          "A consulta \"%1\" do relatório passou do limite de %2 MB de dados e "
                          "foi interrompida.")
                    : lang("A consulta \"%1\" do relatório foi cancelada.");
            // The cancel message has a single placeholder, so it receives only the view name.
            throw ReportError(e.why() == db::SelectStopped::Why::Cancelled
                                  ? why.arg(v.name)
                                  : why.arg(v.name).arg(limit));
        } catch (const db::DbError& e) {
            // Any other database error becomes the refused-view message.
            throw ReportError(refusedViewMessage(v.name, db::userMessage(e)));
        }
        // A view opened by an earlier render of the same set is replaced.
        for (auto it = m_owned.begin(); it != m_owned.end();)
            it = (*it)->name().compare(v.name, Qt::CaseInsensitive) == 0 ? m_owned.erase(it)
                                                                         : it + 1;
        Pipeline& p = add(v.name, q.get());
        // The master link is set only when a master is named.
        if (!v.master.isEmpty()) p.setMaster(v.master, v.detailFields, v.masterFields);
        // The set takes ownership only after the pipeline refers to the dataset.
        m_owned.push_back(std::move(q));
    }
}

LoadOptions checkedViews(db::Database& database, const db::SelectPolicy& policy) {
    LoadOptions o;
    db::Database* db = &database;
    // The hook keeps a pointer to the database and a copy of the policy, so the database must
    // outlive the returned options. Database errors become std::runtime_error carrying their
    // message.
    o.checkView = [db, policy](const DataView& v) {
        try {
            db::checkSelect(db->connection(), v.sql, policy);
        } catch (const db::DbError& e) {
            throw std::runtime_error(e.message().toStdString());
        }
    };
    return o;
}

}  // namespace qv::report
