#include "platform/report/Computations.h"

#include "platform/report/Pipeline.h"

namespace qv::report {

void BandContext::setText(const QString& name, const QString& text) {
    if (Element* e = element(name)) e->text = text;
}

void BandContext::setVisible(const QString& name, bool visible) {
    if (Element* e = element(name)) e->visible = visible;
}

QString BandContext::text(const QString& name) {
    const Element* e = element(name);
    return e ? e->text : QString();
}

QVariant BandContext::value(const QString& pipelineName, const QString& field) const {
    const Pipeline* p = pipeline(pipelineName);
    return p ? p->value(field) : QVariant();
}

void Computations::add(const QString& document, const QString& bandPath, Computation fn,
                       const QStringList& elements) {
    m_entries.push_back({document, bandPath, std::move(fn), elements});
}

void Computations::run(const QString& document, const QString& bandPath, BandContext& ctx) const {
    for (const Entry& e : m_entries)
        if (e.document == document && e.bandPath == bandPath && e.fn) e.fn(ctx);
}

bool Computations::has(const QString& document, const QString& bandPath) const {
    for (const Entry& e : m_entries)
        if (e.document == document && e.bandPath == bandPath) return true;
    return false;
}

QStringList Computations::elementsUsed(const QString& document) const {
    QStringList out;
    for (const Entry& e : m_entries)
        if (e.document == document)
            for (const QString& n : e.elements)
                if (!out.contains(n)) out << n;
    return out;
}

bool Computations::uses(const QString& document, const QString& element) const {
    return elementsUsed(document).contains(element, Qt::CaseInsensitive);
}

}  // namespace qv::report
