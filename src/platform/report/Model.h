#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// The band report model. Every length is in millimetres; positions of elements are relative to
// the top left corner of their band.
namespace qv::report {

struct FontSpec {
    QString family = QStringLiteral("Arial");
    double size = 10;  // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const FontSpec&) const = default;
};

enum class Align { Left, Center, Right };

enum class ElementKind {
    Label,        // fixed text
    DataText,     // a field of a pipeline, with a display format
    Calc,         // sum or count of a field
    SystemVar,    // print date and time, page numbers
    Memo,         // fixed text of several lines
    Picture,      // a picture kept in the layout
    DataPicture,  // a picture read from a field
    Line,
    Rectangle,
    SubReport  // a report of its own bands, printed inside a band
};

enum class CalcKind { Sum, Count };
// Where a sum or count starts again: never during the report, when its group breaks, or each
// time the sub-report holding it starts.
enum class CalcScope { Report, Group, SubReport };
enum class SystemVarKind { PrintDateTime, PrintDate, PrintTime, PageNumber, PageCount, PageNofM };
// The side of its box a line is drawn on.
enum class LinePosition { Top, Bottom, Left, Right };

struct Report;

struct Element {
    ElementKind kind = ElementKind::Label;
    QString name;  // unique in the document: computations reach the element by it
    double x = 0, y = 0, width = 30, height = 5;
    bool visible = true;

    // Texts
    QString text;  // label caption, memo lines ("\n"), the text of a system variable's format
    FontSpec font;
    QColor color = Qt::black;
    Align align = Align::Left;
    bool wordWrap = false;  // wraps at the width; a stretching element grows the band
    bool stretch = false;

    // Data
    QString pipeline;  // empty: the pipeline of the report holding the element
    QString field;
    QString format;  // display format; "@name" is resolved at render time

    // Sums and counts
    CalcKind calc = CalcKind::Sum;
    CalcScope scope = CalcScope::Report;
    QString group;           // the group of a group scope
    bool lookAhead = false;  // shows the total of its scope, known after a first pass

    SystemVarKind variable = SystemVarKind::PrintDateTime;

    // Pictures, lines and rectangles
    QByteArray png;          // the picture, PNG encoded
    bool keepAspect = true;  // a picture keeps its proportions inside the box
    LinePosition linePosition = LinePosition::Top;
    double penWidth = 0.2;  // mm; 0: no outline
    QColor penColor = Qt::black;
    QColor fill;  // invalid: no fill

    // Sub-report: its own bands (copied with the element).
    std::unique_ptr<Report> sub;

    Element() = default;
    Element(const Element& o);
    Element& operator=(const Element& o);
    Element(Element&&) noexcept;
    Element& operator=(Element&&) noexcept;
    ~Element();
    bool operator==(const Element& o) const;
};

enum class BandKind {
    Title,
    PageHeader,
    ColumnHeader,
    GroupHeader,
    Detail,
    GroupFooter,
    ColumnFooter,
    PageFooter,
    Summary
};

struct Band {
    BandKind kind = BandKind::Detail;
    double height = 10;
    bool visible = true;
    std::vector<Element> elements;
    // The band with its sub-reports goes to the next page whole when it does not fit on this one
    // (a record is not split from its first line); taller than a page, it is cut as usual.
    bool keepTogether = false;
    bool operator==(const Band&) const = default;
};

struct Group {
    QString name;
    QString breakField;    // a field of the report's pipeline; the group breaks when it changes
    bool newPage = false;  // each group starts on a new page
    bool reprintHeader = false;  // the header is printed again at the top of a new page
    Band header{BandKind::GroupHeader, 0, true, {}};
    Band footer{BandKind::GroupFooter, 0, true, {}};
    bool operator==(const Group&) const = default;
};

struct PageSetup {
    QString paperName = QStringLiteral("A4");    // "A4", "Letter", ... or "Custom"
    double paperWidth = 210, paperHeight = 297;  // portrait sizes
    bool landscape = false;
    double marginTop = 6.35, marginBottom = 6.35, marginLeft = 6.35, marginRight = 6.35;
    int columns = 1;
    double columnWidth = 0;               // 0: the width between the margins divided by columns
    std::vector<double> columnPositions;  // left edges from the paper's edge; empty: side by side
    bool columnsAcrossFirst = true;       // labels fill across, then down

    double pageWidth() const { return landscape ? paperHeight : paperWidth; }
    double pageHeight() const { return landscape ? paperWidth : paperHeight; }
    double printableWidth() const { return pageWidth() - marginLeft - marginRight; }
    double effectiveColumnWidth() const;
    double columnLeft(int column) const;  // from the paper's left edge
    bool operator==(const PageSetup&) const = default;
};

// A query kept in the layout and read through a checked read-only connection.
struct DataView {
    QString name;  // the pipeline name bands and elements use
    QString sql;
    QString master;            // a pipeline this view follows, empty for none
    QStringList detailFields;  // fields of the view ...
    QStringList masterFields;  // ... equal to these fields of the master
    bool operator==(const DataView&) const = default;
};

// A report or a sub-report: its bands, groups and pipeline. A sub-report prints its title, its
// header (the page header band, printed at its start and again on every page it continues on),
// groups, detail and summary; page footers and column bands belong to the document.
struct Report {
    QString pipeline;
    std::vector<Band> bands;     // at most one of each kind except group bands
    std::vector<Group> groups;   // outermost first
    bool printWhenEmpty = true;  // a sub-report without records prints nothing when false
    bool operator==(const Report&) const = default;

    Band* band(BandKind kind);
    const Band* band(BandKind kind) const;
    Band& ensureBand(BandKind kind, double height = 10);
};

// The whole document: what the ".dft" file holds.
struct Layout {
    QString name;   // the document's name (the report's)
    QString title;  // the name the document is printed and archived under
    PageSetup page;
    Report report;
    std::vector<DataView> dataViews;
    bool operator==(const Layout&) const = default;

    // Every element of the document, sub-reports included, with the path of its band.
    struct Found {
        Element* element = nullptr;
        Band* band = nullptr;
        Report* report = nullptr;
        QString bandPath;
    };
    std::vector<Found> allElements();
    Found find(const QString& name);
    QStringList elementNames() const;
    // A name not used yet: prefix followed by the first free number.
    QString freeName(const QString& prefix) const;
};

// Band paths: "title", "pageHeader", "columnHeader", "detail", "columnFooter", "pageFooter",
// "summary", "groupHeader:NAME", "groupFooter:NAME"; inside a sub-report the sub-report
// element's name and "/" come first ("SubBar/detail").
QString bandKindName(BandKind kind);
QString bandPath(const QString& prefix, const Band& band, const QString& groupName = {});

QString elementKindName(ElementKind kind);

}  // namespace qv::report
