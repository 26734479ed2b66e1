#pragma once

#include <QWidget>
#include <map>
#include <memory>
#include <optional>

#include "platform/report/Model.h"

class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace qv::report {

class Designer;

// "Dados": the pipelines the program offers and the layout's own data views (typed or built by
// the query builder), with their fields; the pipeline of the report being designed.
class DataPanel : public QWidget {
    Q_OBJECT
public:
    explicit DataPanel(Designer& designer, QWidget* parent = nullptr);
    ~DataPanel() override;
    void rebuild();

    QStringList pipelineNames() const;
    QStringList fieldsOf(const QString& pipeline);
    // The display-format data type of what an element prints.
    int dataKind(const Element& e);
    // The pipeline an element reads when it names none: its report's.
    QString pipelineOf(const QString& element) const;
    QStringList groupsOf(const QString& element) const;

    // Data views; each checked before it is kept (a refused one is named in a message).
    bool addView(const QString& name, const QString& sql);
    bool changeView(const QString& name, const QString& sql);
    void removeView(const QString& name);
    void newView();    // asks name and query
    void buildView();  // the query builder, then the name

    QListWidget* pipelines() const { return m_list; }
    QListWidget* fields() const { return m_fields; }
    QPlainTextEdit* sql() const { return m_sql; }
    QComboBox* reportPipeline() const { return m_main; }

private:
    std::optional<QString> askViewName();
    bool readView(const QString& name, const QString& sql, QStringList& fields, QString& error);
    bool checkView(const QString& name, const QString& sql, QStringList* fields);
    void showPipeline(const QString& name);

    Designer& m_designer;
    QComboBox* m_main;
    QListWidget* m_list;
    QListWidget* m_fields;
    QPlainTextEdit* m_sql;
    QPushButton *m_apply, *m_remove, *m_build;
    std::map<QString, QStringList> m_viewFields;  // fields of the data views checked
    std::map<QString, std::map<QString, int>> m_viewKinds;
};

}  // namespace qv::report
