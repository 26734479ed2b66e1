#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <vector>

#include "platform/report/Model.h"

namespace qv::report {

class Pipeline;

// What a computation sees while the band it is registered for is about to print: the elements
// of the document by name (their state for the rest of the render), the render's parameters
// and the pipelines at their current records.
class BandContext {
public:
    virtual ~BandContext() = default;
    virtual QString document() const = 0;
    virtual QString bandPath() const = 0;
    // The element of that name, as this render holds it; null when the layout has none.
    virtual Element* element(const QString& name) = 0;
    virtual QVariant param(const QString& name) const = 0;
    virtual bool hasParam(const QString& name) const = 0;
    virtual Pipeline* pipeline(const QString& name) const = 0;
    // Leaves this band out this time.
    virtual void skipBand() = 0;
    // The first of the two passes of a report that looks ahead.
    virtual bool lookAheadPass() const = 0;

    // Conveniences that do nothing when the element is absent.
    void setText(const QString& name, const QString& text);
    void setVisible(const QString& name, bool visible);
    QString text(const QString& name);
    QVariant value(const QString& pipelineName, const QString& field) const;
};

using Computation = std::function<void(BandContext&)>;

// The "before print" computations of documents, by document name and band path (see
// bandPath()); the path "report" runs once before the document is generated. They are kept apart
// from the layouts, so they run on any layout loaded for the document.
class Computations {
public:
    // elements: the names of the elements the computation fills (the designer asks before one
    // of them is deleted).
    void add(const QString& document, const QString& bandPath, Computation fn,
             const QStringList& elements = {});
    void run(const QString& document, const QString& bandPath, BandContext& ctx) const;
    bool has(const QString& document, const QString& bandPath) const;
    QStringList elementsUsed(const QString& document) const;
    bool uses(const QString& document, const QString& element) const;
    void clear() { m_entries.clear(); }

private:
    struct Entry {
        QString document, bandPath;
        Computation fn;
        QStringList elements;
    };
    std::vector<Entry> m_entries;
};

}  // namespace qv::report
