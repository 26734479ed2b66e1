#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/db/SafeSelect.h"
#include "platform/report/LayoutFile.h"
#include "platform/report/ReportError.h"

namespace qv::db {
class Database;
class Dataset;
}  // namespace qv::db

namespace qv::report {

// A named source of records for a report: a dataset, optionally following the current record
// of a master pipeline (its rows are those whose detail fields equal the master's fields).
class Pipeline {
public:
    Pipeline(const QString& name, db::Dataset* dataset);
    QString name() const { return m_name; }
    db::Dataset* dataset() const { return m_ds; }

    void setMaster(const QString& master, const QStringList& detailFields,
                   const QStringList& masterFields);
    QString master() const { return m_master; }
    const QStringList& detailFields() const { return m_detailFields; }
    const QStringList& masterFields() const { return m_masterFields; }

    bool hasField(const QString& field) const;
    QStringList fieldNames() const;
    // The value of a field at the current record: typed by the field's declared type; a column
    // of no declared type (an expression) as it is stored, so it is typed by its value.
    QVariant value(const QString& field) const;
    // The display-format data type a value of the field is formatted as.
    int kind(const QString& field) const;
    int kind(const QString& field, const QVariant& value) const;

private:
    QString m_name;
    db::Dataset* m_ds;
    QString m_master;
    QStringList m_detailFields, m_masterFields;
};

// The pipelines a render can use: those the caller gives and the data views of the layout,
// opened read-only and checked.
class PipelineSet {
public:
    PipelineSet();
    ~PipelineSet();
    PipelineSet(const PipelineSet&) = delete;
    PipelineSet& operator=(const PipelineSet&) = delete;

    Pipeline& add(const QString& name, db::Dataset* dataset);
    // The pipelines of another set, on the same datasets and masters.
    void addAll(const PipelineSet& other);
    Pipeline* find(const QString& name) const;
    QStringList names() const;

    // Opens the layout's data views on the database as pipelines of this set, each checked
    // against the policy. A refused or broken view throws ReportError naming it.
    void openViews(const std::vector<DataView>& views, db::Database& database,
                   const db::SelectPolicy& policy);

private:
    std::vector<std::unique_ptr<Pipeline>> m_pipelines;
    std::vector<std::unique_ptr<db::Dataset>> m_owned;
};

// Checks every data view of a file being loaded against the policy on the database: a file
// carrying a refused view is not loaded.
LoadOptions checkedViews(db::Database& database, const db::SelectPolicy& policy);

// The message shown for a refused data view.
QString refusedViewMessage(const QString& view, const QString& reason);

}  // namespace qv::report
