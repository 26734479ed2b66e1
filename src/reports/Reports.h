#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <map>

#include "platform/report/Computations.h"
#include "platform/report/Designer.h"
#include "platform/report/Document.h"
#include "platform/report/Model.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Renderer.h"
#include "platform/system/Part.h"
#include "reports/layouts/Layouts.h"

// The report form: every document's layout (the one built in, or the file loaded last), its
// designer's set-up, the pipelines over the data module's datasets, the band computations and
// the display formats. One instance for the whole run.
class TListReport : public QObject, public qv::Part<TListReport> {
    Q_OBJECT
public:
    explicit TListReport(QObject* parent = nullptr);
    ~TListReport() override;

    struct Documento {
        const qv::reports::ReportInfo* info = nullptr;
        qv::report::Layout layout;  // the layout the document holds
        QString fileName;           // its template's file name
    };
    // The document of a report (DocName) or of a designer; null for an unknown name.
    Documento* Doc(const QString& report);
    Documento* DocDoDesigner(const QString& designer);

    // The band computations of the operations form and of the report form, by document.
    qv::report::Computations& Calculos();
    // What the actions set for the next print: periods, captions, columns shown.
    QVariantMap Parametros;
    // A query kept in a layout file stops past these.
    int LimiteLinhasConsulta = 100000;
    int LimiteTempoConsultaMs = 30000;
    qint64 LimiteMemoriaConsulta = 64LL * 1024 * 1024;  // memory its rows hold
    // Every document's layout from the program, its template name, and the computations. Run at
    // the first use of a document (the start does not wait for 26 layouts it does not show).
    void FormCreate();
    // The program's display-format class for every layout and designer.
    void CustomDisplayFormats();
    // The formats amounts and dates print in ("@currency", "@date", "@datetime" in layouts).
    void aplicaFormatoMoedaRelatorios(const QString& format);
    void aplicaFormatoDataRelatorios(const QString& format);
    QMap<QString, QString> FormatAliases() const;

    // The pipelines of a document over the data module's datasets.
    void Pipelines(const QString& report, qv::report::PipelineSet& out) const;
    qv::report::RenderOptions RenderOptionsOf(const QString& report);
    // The document's layout printed now (the hotel record read afresh). Throws ReportError.
    qv::report::Document Gera(const QString& report);
    // The designer's set-up: caption, computations, data, query builder, files, menus.
    qv::report::DesignerHooks Hooks(const QString& report, qv::report::PipelineSet* pipelines);
    // The data the free layout "Pers" runs over (chosen in the free designer): its pipeline's
    // name and the dataset of the reports that holds it.
    QString PersPipeline;
    qv::db::Dataset* PersDados = nullptr;

private:
    void anexaCalculos();
    void monta();  // FormCreate, once
    bool m_montado = false;
    std::map<QString, Documento> m_docs;
    qv::report::Computations m_calculos;
    QString m_moeda, m_data;  // the formats last applied
};

// The element names that stand for the hotel's tax numbers in a document.
QStringList TaxItems(const QString& report);
