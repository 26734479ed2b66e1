#pragma once

#include <QString>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/report/Model.h"

// Pieces the compiled-in layouts are built from: cells placed left to right on rows of a band,
// the hotel header, boxes with a caption over their value.
namespace qv::reports::kit {

using namespace qv::report;

constexpr double kRow = 4.2;  // mm per row of 8 pt text
constexpr double kFont = 8;   // points
constexpr double kGap = 1.5;  // mm between cells placed one after another
constexpr double kA4Width = 210 - 2 * 6.35;
// A cell's width reaching the right edge of the band (in Doc::row).
constexpr double kRest = -1;

// Display formats of the layouts; "@..." are resolved to the configured formats when printing.
inline constexpr const char* kMoney = "@currency";
inline constexpr const char* kDebt = "@debt";
inline constexpr const char* kSum = ",0.00";
// Quantities and unit prices with the decimals they are stored with (up to four).
inline constexpr const char* kQty = ",0.####";
inline constexpr const char* kUnitPrice = "@unitPrice";
inline constexpr const char* kDate = "@date";
inline constexpr const char* kTime = "hh:nn";
inline constexpr const char* kDateTime = "@datetime";

// What one element of a row is.
struct Cell {
    enum class Kind { Text, Field, Calc, Var, Named, Gap };
    Kind kind = Kind::Text;
    QString text, field, pipeline, format, name;
    double width = 0;  // 0: a fixed text's own width
    Align align = Align::Left;
    bool bold = false;
    double size = kFont;
    CalcKind calc = CalcKind::Sum;
    CalcScope scope = CalcScope::Report;
    bool lookAhead = false;
    SystemVarKind var = SystemVarKind::PrintDateTime;
    bool wraps = false;  // breaks into lines at its width and grows its band

    Cell& as(const char* n) {
        name = QString::fromUtf8(n);
        return *this;
    }
    Cell& on(const char* p) {
        pipeline = QString::fromUtf8(p);
        return *this;
    }
    Cell& right() {
        align = Align::Right;
        return *this;
    }
    Cell& center() {
        align = Align::Center;
        return *this;
    }
    Cell& strong() {
        bold = true;
        return *this;
    }
    Cell& pt(double points) {
        size = points;
        return *this;
    }
    Cell& within(CalcScope s) {
        scope = s;
        return *this;
    }
    Cell& ahead() {
        lookAhead = true;
        return *this;
    }
    Cell& wrap() {
        wraps = true;
        return *this;
    }
};

// A fixed text (translated when printed).
Cell T(const char* text, double width = 0);
// A field of the band's data (or of the pipeline named with on()).
Cell F(const char* field, double width, const char* format = "");
// A running sum or count of a field over the scope.
Cell Sum(const char* field, double width, const char* format = kSum);
Cell Count(const char* field, double width);
// A system variable: print date and time, page description.
Cell Var(SystemVarKind var, double width, const char* format = "");
// A text the program fills when printing (its name is fixed); design shows until then.
Cell N(const char* name, double width, const char* design = "");
Cell Gap(double width);

// One layout being built: its elements get names of their own unless a cell names them.
class Doc {
public:
    // A layout of that name and title over a pipeline (none: its bands print once).
    Doc(const char* name, const char* title, const char* pipeline = "");
    Layout layout;
    double width() const { return layout.page.printableWidth(); }

    Element make(const Cell& c, double x, double y);
    // Cells one after another from x, on the row at y; returns the row's bottom.
    double row(Band& band, double y, std::initializer_list<Cell> cells, double x = 0);
    // Cells at the given left edges, on the row at y; returns the row's bottom.
    double at(Band& band, double y, std::initializer_list<std::pair<double, Cell>> cells);
    // A line across the band.
    void rule(Band& band, double y, double x = 0, double width = -1);
    QString next(const char* kind);

private:
    int m_count = 0;
};

// The hotel record's block at the top of a layout; with title the document's name centred under
// it. rightLower moves the right-hand items one row down (the landscape daily control). Returns
// the y under it.
double hotelHeader(Doc& d, Band& band, double y, bool title, bool rightLower = false);

// A box with its caption above its value (the registration card).
void box(Doc& d, Band& band, double x, double y, double w, double h, const char* caption,
         std::initializer_list<Cell> values = {});

// An empty band of a kind.
Band blank(BandKind kind, double height = 0);
// Gives the report its bands, kept in printing order.
void put(Report& r, std::vector<Band> bands);
// A sub-report element with its own report over a pipeline.
Element subReport(Doc& d, const char* name, double x, double y, double w, double h, Report sub);

}  // namespace qv::reports::kit
