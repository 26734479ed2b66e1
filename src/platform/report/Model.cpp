/*
 * Implements the report model's deep copying and comparison, page column geometry, band lookup and
 * insertion, kind names, and the walk over every element of a document. allElements visits each
 * report's own bands in stored order, then each group's header and footer, and descends into
 * sub-reports with paths prefixed by the element's name; find, elementNames and freeName build on
 * it. The pointers in Found point into the layout's vectors and stay valid only while those
 * vectors are not resized.
 */
#include "platform/report/Model.h"

#include <functional>

namespace qv::report {

// Copy construction goes through the assignment, so members are default-built first and then
// overwritten.
Element::Element(const Element& o) {
    *this = o;
}

// Every member is listed by hand: a member added to Element must also be added here and in
// operator==, or copies and comparisons will ignore it.
Element& Element::operator=(const Element& o) {
    if (this == &o) return *this;
    kind = o.kind;
    name = o.name;
    x = o.x;
    y = o.y;
    width = o.width;
    height = o.height;
    visible = o.visible;
    text = o.text;
    font = o.font;
    color = o.color;
    align = o.align;
    wordWrap = o.wordWrap;
    stretch = o.stretch;
    pipeline = o.pipeline;
    field = o.field;
    format = o.format;
    calc = o.calc;
    scope = o.scope;
    group = o.group;
    lookAhead = o.lookAhead;
    variable = o.variable;
    png = o.png;
    keepAspect = o.keepAspect;
    linePosition = o.linePosition;
    penWidth = o.penWidth;
    penColor = o.penColor;
    fill = o.fill;
    // The sub-report is cloned through Report's copy, which copies its bands and elements in turn,
    // so nested sub-reports are copied at every depth and never shared.
    sub = o.sub ? std::make_unique<Report>(*o.sub) : nullptr;
    return *this;
}

// Defined here, where Report is complete, as unique_ptr<Report> needs for its destructor; moves
// hand over the sub-report without copying it.
Element::Element(Element&&) noexcept = default;
Element& Element::operator=(Element&&) noexcept = default;
Element::~Element() = default;

bool Element::operator==(const Element& o) const {
    // Two elements without a sub-report agree on it, one with and one without differ, and
    // otherwise the sub-reports are compared by value, not by pointer.
    const bool subsEqual = (!sub && !o.sub) || (sub && o.sub && *sub == *o.sub);
    return subsEqual && kind == o.kind && name == o.name && x == o.x && y == o.y &&
           width == o.width && height == o.height && visible == o.visible && text == o.text &&
           font == o.font && color == o.color && align == o.align && wordWrap == o.wordWrap &&
           stretch == o.stretch && pipeline == o.pipeline && field == o.field &&
           format == o.format && calc == o.calc && scope == o.scope && group == o.group &&
           lookAhead == o.lookAhead && variable == o.variable && png == o.png &&
           keepAspect == o.keepAspect && linePosition == o.linePosition && penWidth == o.penWidth &&
           penColor == o.penColor && fill == o.fill;
}

double PageSetup::effectiveColumnWidth() const {
    if (columnWidth > 0) return columnWidth;
    // Example: A4 portrait with 6.35 mm margins leaves 197.3 mm; three columns of width 0 get
    // about 65.77 mm each. A column count below 1 is treated as 1.
    return printableWidth() / std::max(1, columns);
}

double PageSetup::columnLeft(int column) const {
    // Explicit positions win for the columns they cover; a column past their end falls back to the
    // side-by-side layout.
    if (column >= 0 && column < int(columnPositions.size())) return columnPositions[size_t(column)];
    if (columns <= 1 || column <= 0) return marginLeft;
    // Side by side, the free width shared out between the columns.
    const double w = effectiveColumnWidth();
    // Example: 197.3 mm printable, three columns 60 mm wide: gap = (197.3 - 180) / 2 = 8.65, so
    // column 2 starts at 6.35 + 2 * 68.65 = 143.65. Columns wider than the space get no gap and
    // overlap.
    const double gap = std::max(0.0, (printableWidth() - w * columns) / (columns - 1));
    return marginLeft + column * (w + gap);
}

Band* Report::band(BandKind kind) {
    for (Band& b : bands)
        if (b.kind == kind) return &b;
    return nullptr;
}

const Band* Report::band(BandKind kind) const {
    for (const Band& b : bands)
        if (b.kind == kind) return &b;
    return nullptr;
}

// An existing band is returned as it is, with its height unchanged.
Band& Report::ensureBand(BandKind kind, double height) {
    if (Band* b = band(kind)) return *b;
    // Kept in printing order.
    auto it = bands.begin();
    while (it != bands.end() && int(it->kind) < int(kind)) ++it;
    return *bands.insert(it, Band{kind, height, true, {}});
}

QString bandKindName(BandKind kind) {
    switch (kind) {
        case BandKind::Title:
            return QStringLiteral("title");
        case BandKind::PageHeader:
            return QStringLiteral("pageHeader");
        case BandKind::ColumnHeader:
            return QStringLiteral("columnHeader");
        case BandKind::GroupHeader:
            return QStringLiteral("groupHeader");
        case BandKind::Detail:
            return QStringLiteral("detail");
        case BandKind::GroupFooter:
            return QStringLiteral("groupFooter");
        case BandKind::ColumnFooter:
            return QStringLiteral("columnFooter");
        case BandKind::PageFooter:
            return QStringLiteral("pageFooter");
        case BandKind::Summary:
            return QStringLiteral("summary");
    }
    // Reached only for a value outside the enumeration; the name is then empty.
    return {};
}

QString bandPath(const QString& prefix, const Band& band, const QString& groupName) {
    QString p = bandKindName(band.kind);
    // A footer of group "Cust" inside sub-report "SubBar" gives "SubBar/groupFooter:Cust".
    if (band.kind == BandKind::GroupHeader || band.kind == BandKind::GroupFooter)
        p += QLatin1Char(':') + groupName;
    return prefix.isEmpty() ? p : prefix + QLatin1Char('/') + p;
}

QString elementKindName(ElementKind kind) {
    switch (kind) {
        case ElementKind::Label:
            return QStringLiteral("label");
        case ElementKind::DataText:
            return QStringLiteral("dataText");
        case ElementKind::Calc:
            return QStringLiteral("calc");
        case ElementKind::SystemVar:
            return QStringLiteral("systemVariable");
        case ElementKind::Memo:
            return QStringLiteral("memo");
        case ElementKind::Picture:
            return QStringLiteral("picture");
        case ElementKind::DataPicture:
            return QStringLiteral("dataPicture");
        case ElementKind::Line:
            return QStringLiteral("line");
        case ElementKind::Rectangle:
            return QStringLiteral("rectangle");
        case ElementKind::SubReport:
            return QStringLiteral("subReport");
    }
    return {};
}

std::vector<Layout::Found> Layout::allElements() {
    std::vector<Found> out;
    // A std::function lets the lambda call itself for nested sub-reports; the prefix grows one
    // name per level, as in "SubBar/Inner".
    std::function<void(Report&, const QString&)> walk = [&](Report& r, const QString& prefix) {
        const auto visit = [&](Band& b, const QString& groupName) {
            const QString path = bandPath(prefix, b, groupName);
            for (Element& e : b.elements) {
                // Each sub-report element is listed before the elements of its own bands.
                out.push_back({&e, &b, &r, path});
                if (e.kind == ElementKind::SubReport && e.sub)
                    walk(*e.sub, prefix.isEmpty() ? e.name : prefix + QLatin1Char('/') + e.name);
            }
        };
        for (Band& b : r.bands) visit(b, {});
        for (Group& g : r.groups) {
            visit(g.header, g.name);
            visit(g.footer, g.name);
        }
    };
    walk(report, {});
    return out;
}

Layout::Found Layout::find(const QString& name) {
    // The first exact, case-sensitive match in walk order; an empty Found with a null element when
    // none matches.
    for (const Found& f : allElements())
        if (f.element->name == name) return f;
    return {};
}

QStringList Layout::elementNames() const {
    QStringList names;
    // The cast only reuses the walk; the names are read and nothing is changed.
    for (const Found& f : const_cast<Layout*>(this)->allElements()) names << f.element->name;
    return names;
}

QString Layout::freeName(const QString& prefix) const {
    const QStringList used = elementNames();
    // Counts up from 1, ignoring case: with "Label1" and "label2" taken, prefix "Label" gives
    // "Label3".
    for (int n = 1;; ++n) {
        const QString candidate = prefix + QString::number(n);
        if (!used.contains(candidate, Qt::CaseInsensitive)) return candidate;
    }
}

}  // namespace qv::report
