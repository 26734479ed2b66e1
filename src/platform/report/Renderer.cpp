/*
 * Turns a report layout and its data into a Document: pages of positioned text, line, rectangle
 * and image primitives, measured in millimetres. Text is measured with cached font metrics on a
 * fixed 600-dpi image, so wrapping and eliding give the same results on any screen. A Generator
 * walks the main report and its sub-reports row by row, with group breaks, computations and
 * running totals, and lays out each band as Blocks of primitives. It hands those Blocks to a
 * Paginator, which places them in columns or across the full width and adds page and column
 * headers and footers. The Paginator also reprints repeated headings on new pages, keeps headings
 * with what follows them, and fills in page counts at the end. render() runs an extra look-ahead
 * pass first when any total must be shown before its rows, and the real pass reads the totals that
 * pass stored.
 */
#include "platform/report/Renderer.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "platform/db/Dataset.h"
#include "platform/report/DisplayFormat.h"
#include "platform/report/Texts.h"
#include "platform/system/Clock.h"

namespace qv::report {

// ---------------------------------------------------------------- text measuring

namespace {

// Tolerance in millimetres for every position comparison, so rounding in sums of heights does not
// cause a spurious page break or a missed fit.
constexpr double kEps = 0.01;
// Resolution of the reference device. Every width is measured in its pixels and converted to
// millimetres, so results do not depend on the screen.
constexpr int kRefDpi = 600;

const QImage& referenceDevice() {
    static const QImage dev = [] {
        QImage img(4, 4, QImage::Format_ARGB32);
        const int dpm = int(std::lround(kRefDpi / 0.0254));
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return dev;
}

// The cache key joins family, size and the three style flags. Each distinct font builds its
// QFontMetricsF once, and later calls return the cached entry.
const QFontMetricsF& metricsOf(const FontSpec& f) {
    static QHash<QString, QFontMetricsF> cache;
    const QString key = QStringLiteral("%1|%2|%3%4%5")
                            .arg(f.family)
                            .arg(f.size)
                            .arg(f.bold)
                            .arg(f.italic)
                            .arg(f.underline);
    auto it = cache.find(key);
    // On a miss, the metrics are built for the reference device, so every advance they return is
    // in its pixels and pxToMm can convert it.
    if (it == cache.end()) it = cache.insert(key, QFontMetricsF(qtFont(f), &referenceDevice()));
    return *it;
}

// Converts reference-device pixels to millimetres using the device's own logical dpi; at 600 dpi,
// 600 px give 25.4 mm.
double pxToMm(double px) {
    return px * 25.4 / referenceDevice().logicalDpiX();
}

}  // namespace

// Every font built here, both for measuring and for the renderer's callers, has kerning and
// hinting switched off, so the measured advances do not depend on these device-dependent
// adjustments.
QFont qtFont(const FontSpec& f) {
    QFont q(f.family);
    q.setPointSizeF(f.size);
    q.setBold(f.bold);
    q.setItalic(f.italic);
    q.setUnderline(f.underline);
    q.setKerning(false);
    q.setHintingPreference(QFont::PreferNoHinting);
    return q;
}

// Width of one line of text in millimetres; no wrapping is applied.
double textWidthMm(const QString& text, const FontSpec& font) {
    return pxToMm(metricsOf(font).horizontalAdvance(text));
}

// Line spacing, not just ascent plus descent, so lines stacked at this pitch keep the font's
// leading.
double lineHeightMm(const FontSpec& font) {
    return pxToMm(metricsOf(font).lineSpacing());
}

// Greedy word wrap. Each newline starts a paragraph, and words are split on single spaces, so runs
// of spaces become empty words that keep their spaces in the line. The limit is the width in
// reference pixels plus half a pixel of slack: 50 mm gives 50 * 600 / 25.4 + 0.5 ≈ 1181.6 px.
// Every paragraph yields at least one line, so empty text gives one empty line.
QStringList wrapText(const QString& text, const FontSpec& font, double width) {
    QStringList lines;
    const QFontMetricsF& fm = metricsOf(font);
    const double limit = width * referenceDevice().logicalDpiX() / 25.4 + 0.5;
    for (const QString& para : text.split(QLatin1Char('\n'))) {
        QString line;
        const QStringList words = para.split(QLatin1Char(' '));
        for (int i = 0; i < words.size(); ++i) {
            QString word = words[i];
            // The paragraph's first word stands alone. Every later word is joined to the line with
            // the space it was split on.
            const QString candidate =
                line.isEmpty() && i == 0 ? word : line + QLatin1Char(' ') + word;
            // A word joins the line when the result fits. An empty first word, from a paragraph
            // that is empty or starts with a space, is always taken so the loop cannot stall on
            // it.
            if (fm.horizontalAdvance(candidate) <= limit ||
                (line.isEmpty() && i == 0 && word.isEmpty())) {
                line = candidate;
                continue;
            }
            // The word does not fit on the current line: the line is flushed and the word starts a
            // new one. Nothing is flushed when this is the paragraph's very first word.
            if (!line.isEmpty() || i > 0) {
                if (!line.isEmpty()) lines << line;
                line.clear();
            }
            // A word wider than the line is broken where it must: each piece grows a character
            // at a time from its start, so the cost follows the word's length.
            int from = 0;
            // Measures the remaining word one character at a time, keeping a surrogate pair
            // together. The n > 0 test puts at least one character in each piece, so a single
            // character wider than the limit still makes progress.
            for (;;) {
                int n = 0;
                double w = 0;
                while (from + n < word.size()) {
                    const int step =
                        word[from + n].isHighSurrogate() && from + n + 1 < word.size() ? 2 : 1;
                    const double cw = fm.horizontalAdvance(word.mid(from + n, step));
                    if (n > 0 && w + cw > limit) break;
                    w += cw;
                    n += step;
                }
                // Whatever remains fits on one line; it becomes the current line below, so later
                // words can still join it.
                if (from + n >= word.size()) break;  // the rest fits
                // The piece measured whole (shaping may differ from the sum of its characters).
                while (n > 1 && fm.horizontalAdvance(word.mid(from, n)) > limit) --n;
                // Each full piece becomes a line of its own, and measuring continues from the
                // character after it.
                lines << word.mid(from, n);
                from += n;
            }
            // The last piece of a broken word, or the whole word if it fit alone, opens the next
            // line.
            word = word.mid(from);
            line = word;
        }
        // The paragraph's last line is emitted even when empty, so blank lines in the text keep
        // their height.
        lines << line;
    }
    return lines;
}

// Returns the text unchanged when it fits within half a pixel of slack. Otherwise it returns the
// longest start of the text, with trailing spaces trimmed, followed by an ellipsis. It returns an
// empty string when even a lone ellipsis is wider than the width.
QString elideText(const QString& text, const FontSpec& font, double width) {
    const QFontMetricsF& fm = metricsOf(font);
    const double limit = width * referenceDevice().logicalDpiX() / 25.4;
    if (fm.horizontalAdvance(text) <= limit + 0.5) return text;
    const QString ellipsis(QChar(0x2026));
    // Builds a candidate of n characters plus the ellipsis. Backing off a low surrogate keeps the
    // pair whole, and trimming trailing spaces avoids a gap before the ellipsis.
    const auto cut = [&](int n) {
        if (n > 0 && n < text.size() && text[n].isLowSurrogate()) --n;  // never half a pair
        QString t = text.left(n);
        while (!t.isEmpty() && t.back().isSpace()) t.chop(1);
        return t + ellipsis;
    };
    // The longest start that fits with the ellipsis: a binary search, each step one measure.
    int lo = 0, hi = int(text.size()) - 1;
    // The search runs over 0 to size - 1, since the whole text is already known not to fit. If
    // nothing fits even with zero characters, no text is shown at all.
    if (fm.horizontalAdvance(cut(0)) > limit) return {};
    while (lo < hi) {
        // Rounding the midpoint up makes lo = mid always progress. For 10 characters: lo 0, hi 9,
        // mid 5; if 5 characters fit then lo becomes 5, otherwise hi becomes 4. The search assumes
        // wider prefixes never measure narrower.
        const int mid = (lo + hi + 1) / 2;
        if (fm.horizontalAdvance(cut(mid)) <= limit)
            lo = mid;
        else
            hi = mid - 1;
    }
    return cut(lo);
}

// ---------------------------------------------------------------- document helpers

namespace {

// A line primitive's rect holds its two end points, which need not be in top-to-bottom order. Its
// top is therefore the smaller of the two y values; other kinds use the rect as it is.
double itemTop(const Primitive& p) {
    return p.kind == Primitive::Kind::Line ? std::min(p.rect.top(), p.rect.bottom()) : p.rect.top();
}
// The counterpart of itemTop: for a line, the larger of its two end-point y values.
double itemBottom(const Primitive& p) {
    return p.kind == Primitive::Kind::Line ? std::max(p.rect.top(), p.rect.bottom())
                                           : p.rect.bottom();
}

}  // namespace

// Non-empty text primitives in reading order. Tops within 0.5 mm of each other count as one row,
// ordered left to right; the stable sort keeps placement order for ties.
QStringList Page::texts() const {
    std::vector<const Primitive*> t;
    for (const Primitive& p : items)
        if (p.kind == Primitive::Kind::Text && !p.text.isEmpty()) t.push_back(&p);
    std::stable_sort(t.begin(), t.end(), [](const Primitive* a, const Primitive* b) {
        if (std::abs(a->rect.top() - b->rect.top()) > 0.5) return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    QStringList out;
    for (const Primitive* p : t) out << p->text;
    return out;
}

// Every text primitive of the named element, in placement order, empty ones included, so a page
// can be checked for an element that printed blank.
QStringList Page::textsOf(const QString& element) const {
    QStringList out;
    for (const Primitive& p : items)
        if (p.kind == Primitive::Kind::Text && p.element == element) out << p.text;
    return out;
}

// ---------------------------------------------------------------- generation

namespace {

// A value whose text depends on the page it lands on.
struct Var {
    // Index, in the owning block's items, of the text primitive whose text is filled in once the
    // page number or page count is known.
    size_t item;
    SystemVarKind kind;
    QString format;
};

// A piece of a band, laid out: what the paginator places. y is relative to the block's top, x to
// the left edge of its flow (the column, or the margin for full-width blocks).
struct Block {
    // Height the paginator reserves for the block. It can exceed the lowest item, because it
    // includes the band's design height plus any growth.
    double height = 0;
    std::vector<Primitive> items;
    std::vector<Var> vars;
    std::vector<double> splits;  // where the block may be cut between lines
    bool fullWidth = false;
    bool pageBreakBefore = false;
    bool keepWithNext = false;  // a heading: never the last thing on a page
    int repeatId = 0;           // the copy of it printed again on each new page, if any
};

// Cuts a block at y: what starts above goes first, the rest moves up.
std::pair<Block, Block> cutBlock(const Block& b, double at) {
    // Items whose top lies above the cut go to the first block unchanged, even if they reach below
    // the cut; all other items move up by the cut. The first block is exactly `at` tall. Only
    // fullWidth is copied; page-break, keep-with-next and repeat settings are left at their
    // defaults in both halves.
    Block first, rest;
    first.fullWidth = rest.fullWidth = b.fullWidth;
    first.height = at;
    rest.height = std::max(0.0, b.height - at);
    // Maps each old item index to its new place: k >= 0 for index k in the first block, -1 - k for
    // index k in the rest. For example, rest item 0 is stored as -1. This lets the page variables
    // follow their items.
    std::vector<int> where(b.items.size());
    for (size_t i = 0; i < b.items.size(); ++i) {
        const Primitive& p = b.items[i];
        if (itemTop(p) < at - kEps) {
            where[i] = int(first.items.size());
            first.items.push_back(p);
        } else {
            Primitive moved = p;
            moved.rect.translate(0, -at);
            where[i] = -1 - int(rest.items.size());
            rest.items.push_back(moved);
        }
    }
    for (const Var& v : b.vars) {
        const int w = where[v.item];
        if (w >= 0)
            first.vars.push_back({size_t(w), v.kind, v.format});
        else
            rest.vars.push_back({size_t(-1 - w), v.kind, v.format});
    }
    // Split points at or above the cut are dropped, and the rest are made relative to the new top.
    for (double s : b.splits)
        if (s > at + kEps) rest.splits.push_back(s - at);
    return {std::move(first), std::move(rest)};
}

// The lowest split point that leaves at most room on the page.
double bestSplit(const Block& b, double room) {
    // Returns 0 when no split point fits; callers read 0 as "no split".
    double best = 0;
    for (double s : b.splits)
        if (s <= room + kEps && s > best) best = s;
    return best;
}

// Running sum and count of one computed total within one reset period.
struct CalcTotal {
    double sum = 0;
    qint64 count = 0;
};

// State of one computed element. instance counts its reset periods and stays -1 until the first
// reset. kind is the data type used to format the value.
struct CalcState {
    CalcTotal total;
    int instance = -1;
    int kind = dtDouble;
};

// Maps an element to the report that holds it and the pipeline it reads from.
struct ElemInfo {
    Report* owner = nullptr;
    QString pipeline;  // the effective pipeline (the owner's when the element names none)
};

// Where a block is laid out: across the full margins, or within a column. x is the offset of a
// sub-report inside that flow.
struct Flow {
    bool fullWidth = false;
    double x = 0;  // from the flow's left edge
};

class Generator;

// Places blocks on pages in order, keeping a cursor (m_y, the current column, the row height) on
// the open page. It opens and closes pages, adds the page and column bands, which it asks the
// generator to build, and handles held headings, keep-together groups and repeated blocks.
class Paginator {
public:
    Paginator(Generator& gen, Document& doc, const PageSetup& ps)
        : m_gen(gen), m_doc(doc), m_ps(ps) {}

    // A heading waits for what follows it and moves with its first line.
    void place(Block b);
    void finish();
    // Printed again at the top of each new page; when the heading it copies still waits, the
    // copy is left out until that heading is placed.
    void pushRepeat(Block b) {
        // Inside a keep-together group, the push is recorded and replayed in order when the group
        // ends, so it happens relative to the blocks placed around it.
        if (m_keepDepth > 0) {
            m_kept.push_back({Kept::Push, std::move(b)});
            return;
        }
        // When the last held heading has no repeat id, it and this copy get the same new id (the
        // first is 1), and the id goes on the waiting list. reprint skips a copy on that list, so
        // a page break while the heading still waits cannot print the copy and then the heading
        // itself.
        if (!m_held.empty() && m_held.back().repeatId == 0) {
            b.repeatId = m_held.back().repeatId = ++m_lastRepeatId;
            m_waiting.push_back(b.repeatId);
        }
        m_repeat.push_back(std::move(b));
    }
    // While the title prints, the first page's header waits below it.
    void setTitleMode(bool on) { m_titleMode = on; }
    // Inside a keep-together group, the pop is deferred like a push. Otherwise the most recently
    // pushed repeat block is dropped; with none, nothing happens.
    void popRepeat() {
        if (m_keepDepth > 0) {
            m_kept.push_back({Kept::Pop, {}});
            return;
        }
        if (!m_repeat.empty()) m_repeat.pop_back();
    }
    // What is placed between the two goes to the next page whole when it does not fit on this
    // one (and is cut as usual when it does not fit on a page either).
    void beginKeep() { ++m_keepDepth; }
    void endKeep();
    // Pages opened so far; while a page is open this is its 1-based number.
    int pageCount() const { return int(m_doc.pages.size()); }

private:
    // Across mode fills the columns of one row left to right before moving down. It only applies
    // with more than one column.
    bool across() const { return m_ps.columnsAcrossFirst && m_ps.columns > 1; }
    // X of a flow's left edge on the page: the left margin for full width, otherwise the current
    // column's left.
    double flowLeft(bool fullWidth) const {
        return fullWidth ? m_ps.marginLeft : m_ps.columnLeft(m_col);
    }
    void openPage();
    void placeHeader();
    void closePage();
    void newPage();
    void breakFlow(bool fullWidth);
    void prepareFlow(bool fullWidth);
    void putFlow(const Block& b);
    void put(const Block& b, double x, double y);
    void columnBands(BandKind kind);
    void reprint();
    void placeNow(Block b);
    void release(const Block* next);

    Generator& m_gen;
    Document& m_doc;
    const PageSetup& m_ps;
    bool m_open = false;
    // m_y is the cursor. m_maxY is the lowest point reached on the page, including an unfinished
    // across row. m_flowTop is where a new column starts, below the headers. m_bottom is the
    // lowest y a block may reach, above the page footer. m_rowH is the tallest block in the
    // current across row.
    double m_y = 0, m_maxY = 0, m_flowTop = 0, m_bottom = 0, m_rowH = 0;
    // Index of the column being filled; 0 in full-width flow.
    int m_col = 0;
    bool m_fresh = true;         // nothing but headers in this column yet
    bool m_pageContent = false;  // a flow block is on this page
    bool m_titleMode = false;
    // Set when a page opens; cleared once the page header is placed, or when the page closes
    // without one.
    bool m_headerDeferred = false;
    // Blocks reprinted at the top of each new page or column, in push order; used as a stack by
    // pushRepeat and popRepeat.
    std::vector<Block> m_repeat;
    std::vector<Block> m_held;  // headings waiting for their first line
    // A place, push or pop recorded inside a keep-together group, to be replayed by endKeep.
    struct Kept {
        enum Kind { Place, Push, Pop } kind;
        Block block;
    };
    std::vector<Kept> m_kept;  // what a band kept together placed, in order
    // Nesting depth of keep-together groups; only the outermost endKeep replays what was recorded.
    int m_keepDepth = 0;
    std::vector<int> m_waiting;  // repeat ids of held headings not placed yet
    int m_lastRepeatId = 0;
    // A page count or "page N of M" text placed before the total number of pages is known. It
    // holds the page index, the item index on that page and the page number at placement; finish
    // fills it in.
    struct PendingCount {
        size_t page, item;
        int pageNo;
        SystemVarKind kind;
        QString format;
    };
    std::vector<PendingCount> m_counts;
};

// Runs one pass over a layout copy. It opens and positions datasets, runs computations on each
// band, keeps running totals and builds blocks that it passes to its Paginator. In the look-ahead
// pass it records every total into the shared map instead of producing the real document.
class Generator {
public:
    Generator(const Layout& layout, PipelineSet& pipes, const RenderOptions& options, Document& doc,
              bool lookAheadPass, std::map<QString, std::vector<CalcTotal>>& totals)
        : m_layout(layout),
          m_pipes(pipes),
          m_opt(options),
          m_doc(doc),
          m_lookAhead(lookAheadPass),
          m_totals(totals),
          m_pag(*this, doc, m_layout.page) {
        // The print time is fixed once for the run, so every date and time element shows the same
        // moment; render passes the same time to both passes.
        m_printTime = options.printTime.isValid() ? options.printTime : sys::Clock::now();
        // Indexes the member copy of the layout, since every Element pointer kept in the maps must
        // point into that copy.
        index(m_layout.report, {});
    }

    // Undoes every touch in reverse order. A dataset this render opened is closed; one that was
    // already open goes back to its bookmark if the bookmark is still valid. Errors are swallowed
    // so the destructor never throws, and enableControls is always called to match the
    // disableControls in touch.
    ~Generator() {
        // Every dataset back where it was.
        for (auto it = m_guards.rbegin(); it != m_guards.rend(); ++it) {
            db::Dataset* ds = it->ds;
            try {
                if (it->opened) {
                    ds->close();
                } else if (ds->active() && it->bookmark != db::kNoBookmark &&
                           ds->bookmarkValid(it->bookmark)) {
                    ds->gotoBookmark(it->bookmark);
                }
            } catch (...) {
            }
            ds->enableControls();
        }
    }

    void run();

    // Page and column bands, made when the paginator needs them.
    std::optional<Block> pageBand(BandKind kind);
    // Lookup is case-insensitive. When two elements share a name up to case, the one indexed last
    // wins.
    Element* element(const QString& name) {
        auto it = m_byName.find(name.toLower());
        return it == m_byName.end() ? nullptr : it->second;
    }
    const Layout& layout() const { return m_layout; }
    const RenderOptions& options() const { return m_opt; }
    PipelineSet& pipelines() { return m_pipes; }
    bool lookAheadPass() const { return m_lookAhead; }
    QString formatPageVar(SystemVarKind kind, const QString& format, int page, int count) const;

private:
    friend class Context;
    // A dataset this render used: whether the render opened it, or else the bookmark of where it
    // stood before.
    struct Guard {
        db::Dataset* ds;
        bool opened;
        db::Bookmark bookmark;
    };

    void index(Report& r, const QString& prefix);
    Pipeline* pipeline(const QString& name);
    void touch(Pipeline* p);
    std::vector<int> rowsOf(Pipeline* p);
    void moveTo(Pipeline* p, int row);
    QVariantList keysAt(Pipeline* p, int row, const Report& r);

    void runReport(Report& r, const QString& prefix, const Flow& flow, bool main);
    void emitBand(Band& b, const QString& prefix, const QString& groupName, const Flow& flow,
                  bool pageBreakBefore = false, bool heading = false,
                  const std::function<void()>& beforeSubReports = {});
    Block buildBlock(const std::vector<const Element*>& elements, double yOffset,
                     double designHeight, const Flow& flow);
    bool runComputations(const QString& path);
    void traverse(Pipeline* p);
    void resetCalcs(const std::vector<Element*>& calcs);
    QVariant calcValue(const Element& e, int& kind);
    QString resolveFormat(const QString& format) const;
    QString elementText(const Element& e, bool& pageVar);

    Layout m_layout;  // this render's copy: computations change it
    PipelineSet& m_pipes;
    const RenderOptions& m_opt;
    Document& m_doc;
    bool m_lookAhead;
    // Shared by both passes: the look-ahead pass writes one total per element name and instance,
    // and the real pass reads them.
    std::map<QString, std::vector<CalcTotal>>& m_totals;
    Paginator m_pag;
    QDateTime m_printTime;

    // Keys are lower-cased element names from the main report and every sub-report.
    std::map<QString, Element*> m_byName;
    std::map<const Element*, ElemInfo> m_info;
    // Computed elements keyed by the lower-cased name of their effective pipeline; traverse adds
    // each row of that pipeline to them.
    std::map<QString, std::vector<Element*>> m_calcsByPipeline;
    // Totals reset each time their sub-report runs.
    std::map<const Report*, std::vector<Element*>> m_subCalcs;
    // Totals reset at each break of the named group of that report.
    std::map<std::pair<const Report*, QString>, std::vector<Element*>> m_groupCalcs;
    std::vector<Element*> m_reportCalcs;
    std::map<const Element*, CalcState> m_calc;
    std::vector<Guard> m_guards;
    // The decoded image of each static picture, together with the bytes it was decoded from, so it
    // is decoded again only when those bytes change.
    std::map<const Element*, std::pair<QByteArray, QImage>> m_pictures;
    std::map<const Element*, QString> m_designTexts;  // label and memo texts as the layout has them
};

// What a computation sees.
class Context : public BandContext {
public:
    Context(Generator& g, QString path) : m_g(g), m_path(std::move(path)) {}
    QString document() const override { return m_g.layout().name; }
    QString bandPath() const override { return m_path; }
    Element* element(const QString& name) override { return m_g.element(name); }
    QVariant param(const QString& name) const override { return m_g.options().params.value(name); }
    bool hasParam(const QString& name) const override {
        return m_g.options().params.contains(name);
    }
    Pipeline* pipeline(const QString& name) const override { return m_g.pipelines().find(name); }
    void skipBand() override { m_skip = true; }
    bool lookAheadPass() const override { return m_g.lookAheadPass(); }
    bool skipped() const { return m_skip; }

private:
    Generator& m_g;
    QString m_path;
    bool m_skip = false;
};

// ---------------------------------------------------------------- Generator

void Generator::index(Report& r, const QString& prefix) {
    // Visits every element of the report's bands and of its groups' headers and footers. It
    // registers names, design texts, effective pipelines and the reset lists of computed totals,
    // and recurses into sub-reports.
    const auto visit = [&](Band& b) {
        for (Element& e : b.elements) {
            m_byName[e.name.toLower()] = &e;
            if (e.kind == ElementKind::Label || e.kind == ElementKind::Memo)
                m_designTexts[&e] = e.text;
            // An element that names no pipeline reads from its report's pipeline.
            ElemInfo info{&r, e.pipeline.isEmpty() ? r.pipeline : e.pipeline};
            m_info[&e] = info;
            if (e.kind == ElementKind::Calc) {
                m_calcsByPipeline[info.pipeline.toLower()].push_back(&e);
                switch (e.scope) {
                    case CalcScope::Report:
                        m_reportCalcs.push_back(&e);
                        break;
                    // In the main report (empty prefix), no sub-report run ever resets a
                    // sub-report-scope total, so it joins the report-wide totals.
                    case CalcScope::SubReport:
                        (prefix.isEmpty() ? m_reportCalcs : m_subCalcs[&r]).push_back(&e);
                        break;
                    case CalcScope::Group:
                        m_groupCalcs[{&r, e.group}].push_back(&e);
                        break;
                }
            }
            // A sub-report's path extends its parent's with a slash, e.g. sub-report "Items"
            // inside "Orders" has the path "Orders/Items".
            if (e.kind == ElementKind::SubReport && e.sub)
                index(*e.sub, prefix.isEmpty() ? e.name : prefix + QLatin1Char('/') + e.name);
        }
    };
    for (Band& b : r.bands) visit(b);
    for (Group& g : r.groups) {
        visit(g.header);
        visit(g.footer);
    }
}

// No name means no pipeline. A name the pipeline set does not know stops the render with a
// ReportError.
Pipeline* Generator::pipeline(const QString& name) {
    if (name.isEmpty()) return nullptr;
    Pipeline* p = m_pipes.find(name);
    if (!p)
        throw ReportError(
            lang("O relatório usa a fonte de dados \"%1\", que não existe.").arg(name));
    return p;
}

// Registers each dataset once, before it is first read. An inactive dataset is opened and marked
// for closing; an active one has its position bookmarked. Either way its controls are disabled
// until the destructor restores them.
void Generator::touch(Pipeline* p) {
    db::Dataset* ds = p ? p->dataset() : nullptr;
    if (!ds) return;
    for (const Guard& g : m_guards)
        if (g.ds == ds) return;
    Guard g{ds, false, db::kNoBookmark};
    if (!ds->active()) {
        ds->open();
        g.opened = true;
    } else {
        g.bookmark = ds->bookmark();
    }
    ds->disableControls();
    m_guards.push_back(g);
}

// Returns 0-based row indexes to print. {-1} means print once at the current record: when there is
// no dataset, or when the dataset is being edited. An inactive or empty dataset gives no rows.
std::vector<int> Generator::rowsOf(Pipeline* p) {
    if (!p || !p->dataset()) return {-1};  // no data: the bands print once
    touch(p);
    db::Dataset* ds = p->dataset();
    if (!ds->active() || ds->isEmpty()) return {};
    if (ds->isEditing()) return {-1};  // the record being edited, where it is
    std::vector<int> rows;
    const int n = ds->recordCount();
    // A pipeline whose master is missing or unnamed prints all its rows.
    Pipeline* master = p->master().isEmpty() ? nullptr : m_pipes.find(p->master());
    if (!master) {
        rows.reserve(size_t(n));
        for (int i = 0; i < n; ++i) rows.push_back(i);
        return rows;
    }
    // Detail rows are chosen by comparing, as strings, each detail field at the row with the
    // matching master field at the master's current record.
    QStringList wanted;
    for (const QString& f : p->masterFields()) wanted << master->value(f).toString();
    std::vector<const db::Field*> fields;
    for (const QString& f : p->detailFields()) {
        const db::Field* field = ds->findField(f);
        // A detail field that the dataset does not have matches nothing, so the sub-report gets no
        // rows.
        if (!field) return {};
        fields.push_back(field);
    }
    for (int i = 0; i < n; ++i) {
        bool match = true;
        for (size_t k = 0; k < fields.size() && match; ++k)
            match = ds->valueAt(i, *fields[k]).toString() == wanted[int(k)];
        if (match) rows.push_back(i);
    }
    return rows;
}

// Dataset record numbers are 1-based, so row 4 is record 5. Row -1 leaves the dataset where it is,
// and the position is only set when it changes.
void Generator::moveTo(Pipeline* p, int row) {
    if (!p || !p->dataset() || row < 0) return;
    db::Dataset* ds = p->dataset();
    if (ds->recNo() != row + 1) ds->setRecNo(row + 1);
}

// One key per group, from its break field. The key is null when there is no dataset or field; row
// -1 reads the current record.
QVariantList Generator::keysAt(Pipeline* p, int row, const Report& r) {
    QVariantList keys;
    db::Dataset* ds = p ? p->dataset() : nullptr;
    for (const Group& g : r.groups) {
        const db::Field* f = ds ? ds->findField(g.breakField) : nullptr;
        if (!f)
            keys << QVariant();
        else
            keys << (row < 0 ? f->value() : ds->valueAt(row, *f));
    }
    return keys;
}

// Returns false when a computation asked to skip the band. With no computations configured, every
// band prints.
bool Generator::runComputations(const QString& path) {
    if (!m_opt.computations) return true;
    Context ctx(*this, path);
    m_opt.computations->run(m_layout.name, path, ctx);
    return !ctx.skipped();
}

// Called once per printed row, after the dataset has moved to it, for the totals bound to that
// pipeline. Count adds one per row, or only where the field is non-null if a field is named. Sum
// adds values that are non-null and convert to a number. In the look-ahead pass the running total
// is written into the shared map after every row, so the last write holds the instance's full
// total.
void Generator::traverse(Pipeline* p) {
    if (!p) return;
    auto it = m_calcsByPipeline.find(p->name().toLower());
    if (it == m_calcsByPipeline.end()) return;
    for (Element* e : it->second) {
        CalcState& st = m_calc[e];
        // A total that was never reset counts into instance 0.
        if (st.instance < 0) st.instance = 0;
        if (e->calc == CalcKind::Count) {
            if (e->field.isEmpty() || !p->value(e->field).isNull()) ++st.total.count;
            st.kind = dtInteger;
        } else {
            const QVariant v = p->value(e->field);
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (!v.isNull() && ok) {
                st.total.sum += d;
                ++st.total.count;
            }
            const int k = p->kind(e->field, v);
            // Integer field types collapse to dtInteger and currency stays currency; anything else
            // is formatted as a double.
            st.kind = (k == dtInteger || k == dtLongint || k == dtLargeInt) ? dtInteger
                      : k == dtCurrency                                     ? dtCurrency
                                                                            : dtDouble;
        }
        if (m_lookAhead) {
            auto& list = m_totals[e->name];
            if (int(list.size()) <= st.instance) list.resize(size_t(st.instance) + 1);
            list[size_t(st.instance)] = st.total;
        }
    }
}

// Clears the totals and starts a new instance, so the first reset turns -1 into 0. In the
// look-ahead pass the list grows even if no row follows, so an instance with no rows still has a
// zero entry.
void Generator::resetCalcs(const std::vector<Element*>& calcs) {
    for (Element* e : calcs) {
        CalcState& st = m_calc[e];
        st.total = {};
        ++st.instance;
        if (m_lookAhead) {
            auto& list = m_totals[e->name];
            if (int(list.size()) <= st.instance) list.resize(size_t(st.instance) + 1);
        }
    }
}

// Usually the total counted so far. A look-ahead element in the real pass instead shows what the
// first pass recorded for the same instance, i.e. the final total, even before its rows print.
// This relies on both passes resetting in the same order, so instance numbers match.
QVariant Generator::calcValue(const Element& e, int& kind) {
    CalcState& st = m_calc[&e];
    CalcTotal t = st.total;
    if (e.lookAhead && !m_lookAhead) {
        auto it = m_totals.find(e.name);
        const int inst = std::max(0, st.instance);
        if (it != m_totals.end() && inst < int(it->second.size())) t = it->second[size_t(inst)];
    }
    if (e.calc == CalcKind::Count) {
        kind = dtInteger;
        return QVariant(t.count);
    }
    kind = st.kind;
    // Integer-typed sums are rounded to a whole number.
    if (kind == dtInteger) return QVariant(qint64(std::llround(t.sum)));
    return QVariant(t.sum);
}

// A format starting with '@' is looked up among the option's aliases; an alias that is not there
// gives an empty format.
QString Generator::resolveFormat(const QString& format) const {
    if (format.startsWith(QLatin1Char('@'))) return m_opt.formatAliases.value(format);
    return format;
}

// Formats a page variable once the numbers are known. "Page N of M" uses %1 for the page and %2
// for the count, with a translated pattern when the element gives none.
QString Generator::formatPageVar(SystemVarKind kind, const QString& format, int page,
                                 int count) const {
    switch (kind) {
        case SystemVarKind::PageNumber:
            return displayFormat().Format(resolveFormat(format), dtInteger, QVariant(qint64(page)));
        case SystemVarKind::PageCount:
            return displayFormat().Format(resolveFormat(format), dtInteger,
                                          QVariant(qint64(count)));
        case SystemVarKind::PageNofM: {
            const QString pattern = format.isEmpty() ? lang("Página %1 de %2") : format;
            return pattern.arg(page).arg(count);
        }
        default:
            return {};
    }
}

// Returns what a text element shows. pageVar is set for page variables, which come back empty and
// are filled in by the Paginator.
QString Generator::elementText(const Element& e, bool& pageVar) {
    pageVar = false;
    switch (e.kind) {
        case ElementKind::Label:
        case ElementKind::Memo: {
            // Only the text of the layout is translated; a text a computation set is data.
            auto it = m_designTexts.find(&e);
            // The text counts as the layout's own only while it still equals the text indexed from
            // the layout.
            const bool design = it != m_designTexts.end() && it->second == e.text;
            return m_opt.translate && design && !e.text.isEmpty() ? m_opt.translate(e.text)
                                                                  : e.text;
        }
        case ElementKind::DataText: {
            Pipeline* p = m_pipes.find(m_info[&e].pipeline);
            if (!p) return {};
            // Touched before reading, so a dataset opened here is also restored when the generator
            // ends.
            touch(p);
            const QVariant v = p->value(e.field);
            return displayFormat().Format(resolveFormat(e.format), p->kind(e.field, v), v);
        }
        case ElementKind::Calc: {
            int kind = dtDouble;
            const QVariant v = calcValue(e, kind);
            return displayFormat().Format(resolveFormat(e.format), kind, v);
        }
        case ElementKind::SystemVar:
            switch (e.variable) {
                case SystemVarKind::PrintDateTime:
                    return displayFormat().Format(resolveFormat(e.format), dtDateTime, m_printTime);
                case SystemVarKind::PrintDate:
                    return displayFormat().Format(resolveFormat(e.format), dtDate,
                                                  m_printTime.date());
                case SystemVarKind::PrintTime:
                    return displayFormat().Format(resolveFormat(e.format), dtTime,
                                                  m_printTime.time());
                default:
                    pageVar = true;
                    return {};
            }
        default:
            return {};
    }
}

// Lays out one band segment as a block. It prepares the text lines, widens labels whose text
// overflows, keeps boxes inside the flow, moves elements down below stretching ones, emits the
// primitives and keeps only the usable split points. y is measured from yOffset, the segment's top
// in the band.
Block Generator::buildBlock(const std::vector<const Element*>& elements, double yOffset,
                            double designHeight, const Flow& flow) {
    struct Prepared {
        const Element* e = nullptr;
        QStringList lines;
        double lineH = 0;
        double growth = 0;
        double shift = 0;
        bool pageVar = false;
        bool text = false;
        double dx = 0;     // moved right, past a label that grew
        double grow = 0;   // a label's width beyond its box
        double width = 0;  // the box as placed
        QString whole;     // the element's text before lines were left out
        bool linesLeftOut = false;
    };
    std::vector<Prepared> prep;
    prep.reserve(elements.size());
    for (const Element* e : elements) {
        // Invisible elements add nothing. The band's design height still reserves their space.
        if (!e->visible) continue;
        Prepared p;
        p.e = e;
        const bool textKind = e->kind == ElementKind::Label || e->kind == ElementKind::Memo ||
                              e->kind == ElementKind::DataText || e->kind == ElementKind::Calc ||
                              e->kind == ElementKind::SystemVar;
        if (textKind) {
            p.text = true;
            const QString text = elementText(*e, p.pageVar);
            p.whole = text;
            p.lineH = lineHeightMm(e->font);
            const bool wrap = e->kind == ElementKind::Memo || e->wordWrap;
            // Memos and word-wrapping elements wrap to the element's width; other texts only break
            // at newlines.
            p.lines = wrap ? wrapText(text, e->font, e->width) : text.split(QLatin1Char('\n'));
            const double needed = p.lines.size() * p.lineH;
            // A stretching element grows to hold all its lines. For example, 3 lines of 4.5 mm in
            // a 10 mm box need 13.5 mm, a growth of 3.5.
            if (e->stretch && needed > e->height + kEps) {
                p.growth = needed - e->height;
            } else if (p.lines.size() > 1) {
                // Otherwise only the lines that fit are kept, at least one. A 10 mm box with 4.5
                // mm lines keeps 2; the last kept line gets an ellipsis later.
                const int fit = std::max(1, int((e->height + kEps) / p.lineH));
                if (p.lines.size() > fit) {
                    p.lines = p.lines.mid(0, fit);
                    p.linesLeftOut = true;
                }
            }
        }
        prep.push_back(std::move(p));
    }
    // A label whose text (a longer translation) is wider than its box gets a box that holds it:
    // a left-aligned one grows to the right, a right-aligned one to the left and a centred one to
    // both sides, as far as the texts left of it on its row leave room; what it needs beyond that
    // moves it right. The texts right of a box that grew or moved move right as far as they must.
    // Every box is cut back at the edges of the flow, never past the paper.
    const double flowWidth = flow.fullWidth || m_layout.page.columns <= 1
                                 ? m_layout.page.printableWidth()
                                 : m_layout.page.effectiveColumnWidth();
    // byX lists the text elements in order of x. Only single-line-style labels without page
    // variables get a grow: the width of their widest line beyond their box.
    std::vector<size_t> byX;
    for (size_t i = 0; i < prep.size(); ++i) {
        Prepared& p = prep[i];
        p.width = p.e->width;
        if (!p.text) continue;
        byX.push_back(i);
        const Element& e = *p.e;
        if (e.kind != ElementKind::Label || e.wordWrap || p.pageVar) continue;
        double ink = 0;
        for (const QString& line : p.lines) ink = std::max(ink, textWidthMm(line, e.font));
        // Example: a label whose widest line measures 42 mm in a 30 mm box grows by 12.
        p.grow = std::max(0.0, ink - e.width);
    }
    std::stable_sort(byX.begin(), byX.end(),
                     [&](size_t a, size_t b) { return prep[a].e->x < prep[b].e->x; });
    // How far a box reaches left of its element's x, once it grew.
    const auto growsLeft = [](const Prepared& p) {
        // A right-aligned box grows entirely to the left and a centred one half to each side, so
        // 12 mm of centred growth reaches 6 mm left of x.
        return p.e->align == Align::Right ? p.grow : p.e->align == Align::Center ? p.grow / 2 : 0.0;
    };
    // For each text in x order, the texts before it on the same row that end before it starts in
    // the layout are checked. If such a box now reaches past its layout end, or this one grows,
    // this one is moved right to start after that box's placed right edge plus the layout gap,
    // capped at 1 mm. Example: left label x 10, width 30, grows 12 to the right, so it ends at 52.
    // The next label at x 45 has a gap of min(1, 5) = 1, giving dx = 52 + 1 - 45 = 8.
    for (size_t k = 0; k < byX.size(); ++k) {
        Prepared& pj = prep[byX[k]];
        const Element& ej = *pj.e;
        for (size_t m = 0; m < k; ++m) {
            const Prepared& pi = prep[byX[m]];
            const Element& ei = *pi.e;
            // Two elements share a row when their vertical extents overlap by more than the
            // tolerance.
            const bool sameRow = ei.y < ej.y + ej.height - kEps && ej.y < ei.y + ei.height - kEps;
            if (!sameRow || ei.x + ei.width > ej.x + kEps) continue;
            // Where the box on the left ends as placed, and the room the layout left after it.
            const double iRight = ei.x + pi.dx - growsLeft(pi) + pi.width + pi.grow;
            if (iRight <= ei.x + ei.width + kEps && pj.grow <= kEps) continue;
            const double gap = std::min(1.0, ej.x - (ei.x + ei.width));
            pj.dx = std::max(pj.dx, iRight + gap - (ej.x - growsLeft(pj)));
        }
        // Never left of the flow.
        pj.dx = std::max(pj.dx, growsLeft(pj) - (flow.x + ej.x));
    }
    // Boxes reaching past the flow's right edge are cut back. The element's own width shrinks
    // first, then its growth.
    for (Prepared& p : prep) {
        if (!p.text) continue;
        // Inside the flow: from its left edge to its width.
        const double left = flow.x + p.e->x + p.dx - growsLeft(p);
        if (left + p.width + p.grow > flowWidth + kEps)
            p.width = std::max(0.0, flowWidth - left - p.grow);
        if (p.width + p.grow > flowWidth - left + kEps) p.grow = std::max(0.0, flowWidth - left);
    }

    // Elements below a stretching element move down by its growth.
    std::stable_sort(prep.begin(), prep.end(),
                     [](const Prepared& a, const Prepared& b) { return a.e->y < b.e->y; });
    // After sorting by y, each element's shift is the largest shift plus growth of any stretching
    // element that ends above it, so pushes chain. For example, A grows 5 and B below A grows 3,
    // so C below both moves 8. maxPush is how much the whole block grows.
    double maxPush = 0;
    for (size_t i = 0; i < prep.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            const Prepared& s = prep[j];
            if (s.growth > 0 && s.e->y + s.e->height <= prep[i].e->y + kEps)
                prep[i].shift = std::max(prep[i].shift, s.shift + s.growth);
        }
        maxPush = std::max(maxPush, prep[i].shift + prep[i].growth);
    }

    Block b;
    b.fullWidth = flow.fullWidth;
    // The block is at least the design height plus the largest push, and it grows further if some
    // item reaches lower.
    double bottom = designHeight + maxPush;
    for (const Prepared& p : prep) {
        const Element& e = *p.e;
        double x = flow.x + e.x + p.dx;
        if (p.text)
            x -= e.align == Align::Right ? p.grow : e.align == Align::Center ? p.grow / 2 : 0.0;
        const double y = e.y - yOffset + p.shift;
        bottom = std::max(bottom, y + e.height + p.growth);
        Primitive prim;
        prim.element = e.name;
        if (p.text) {
            prim.kind = Primitive::Kind::Text;
            prim.font = e.font;
            prim.color = e.color;
            prim.align = e.align;
            // Every box stays inside the flow.
            double boxW = p.width + p.grow;
            // A box starting left of the flow is cut at the edge, losing width equal to the
            // overhang.
            if (x < 0) boxW += x, x = 0;
            boxW = std::max(0.0, std::min(boxW, flowWidth - x));
            // Each line becomes its own primitive, stacked at the font's line spacing.
            for (int i = 0; i < p.lines.size(); ++i) {
                // A line wider than its box, or the last one shown when lines were left out,
                // is cut with an ellipsis; the primitive keeps the whole text.
                const bool last = p.linesLeftOut && i == p.lines.size() - 1;
                const QString line = last ? p.lines[i] + QChar(0x2026) : p.lines[i];
                // Page-variable texts are empty here; they are elided when put fills them in.
                prim.text = p.pageVar ? line : elideText(line, e.font, boxW);
                // fullText carries the element's whole text only when what is shown differs from
                // the line, i.e. it was cut.
                prim.fullText = prim.text == p.lines[i] ? QString() : p.whole;
                prim.rect = QRectF(x, y + i * p.lineH, boxW, p.lineH);
                // The variable's index is taken before the push, so it equals the new item's
                // position.
                if (p.pageVar) b.vars.push_back({b.items.size(), e.variable, e.format});
                b.items.push_back(prim);
                // Only stretching elements offer split points, one between each pair of lines.
                if (i > 0 && e.stretch) b.splits.push_back(y + i * p.lineH);
            }
            continue;
        }
        switch (e.kind) {
            case ElementKind::Line: {
                // A line element lies along one edge of its box: the top by default, or the
                // bottom, left or right edge as chosen.
                QPointF a(x, y), c(x + e.width, y);
                if (e.linePosition == LinePosition::Bottom)
                    a = QPointF(x, y + e.height), c = QPointF(x + e.width, y + e.height);
                if (e.linePosition == LinePosition::Left)
                    a = QPointF(x, y), c = QPointF(x, y + e.height);
                if (e.linePosition == LinePosition::Right)
                    a = QPointF(x + e.width, y), c = QPointF(x + e.width, y + e.height);
                prim.kind = Primitive::Kind::Line;
                prim.rect = QRectF(a, c);
                prim.penWidth = e.penWidth;
                prim.penColor = e.penColor;
                b.items.push_back(prim);
                break;
            }
            case ElementKind::Rectangle:
                prim.kind = Primitive::Kind::Rect;
                prim.rect = QRectF(x, y, e.width, e.height);
                prim.penWidth = e.penWidth;
                prim.penColor = e.penColor;
                prim.fill = e.fill;
                b.items.push_back(prim);
                break;
            case ElementKind::Picture: {
                // A picture is decoded again when its bytes change or an earlier decode failed;
                // bytes that do not decode print nothing.
                auto& cached = m_pictures[&e];
                if (cached.first != e.png || cached.second.isNull())
                    cached = {e.png, QImage::fromData(e.png)};
                if (cached.second.isNull()) break;
                prim.kind = Primitive::Kind::Image;
                prim.rect = QRectF(x, y, e.width, e.height);
                prim.image = cached.second;
                prim.keepAspect = e.keepAspect;
                b.items.push_back(prim);
                break;
            }
            case ElementKind::DataPicture: {
                Pipeline* pipe = m_pipes.find(m_info[&e].pipeline);
                if (!pipe) break;
                touch(pipe);
                // Data pictures are decoded from the current record's field each time; an empty or
                // undecodable value prints nothing.
                const QImage img = QImage::fromData(pipe->value(e.field).toByteArray());
                if (img.isNull()) break;
                prim.kind = Primitive::Kind::Image;
                prim.rect = QRectF(x, y, e.width, e.height);
                prim.image = img;
                prim.keepAspect = e.keepAspect;
                b.items.push_back(prim);
                break;
            }
            default:
                break;
        }
    }
    b.height = std::max(0.0, bottom);
    // A split point holds only where nothing else crosses it.
    std::vector<double> valid;
    // A split point is kept only when it lies strictly inside the block and no item spans it. For
    // example, a split at 9 mm is dropped when a rectangle runs from 5 to 15.
    for (double s : b.splits) {
        bool clear = s > kEps && s < b.height - kEps;
        for (const Primitive& p : b.items)
            if (itemTop(p) < s - kEps && itemBottom(p) > s + kEps) clear = false;
        if (clear) valid.push_back(s);
    }
    // Sorted so bestSplit and release can use the first point, with duplicates within tolerance
    // merged.
    std::sort(valid.begin(), valid.end());
    valid.erase(std::unique(valid.begin(), valid.end(),
                            [](double a, double c) { return std::abs(a - c) < kEps; }),
                valid.end());
    b.splits = std::move(valid);
    return b;
}

void Generator::emitBand(Band& band, const QString& prefix, const QString& groupName,
                         const Flow& flow, bool pageBreakBefore, bool heading,
                         const std::function<void()>& beforeSubReports) {
    // Visibility is checked again after the computations, since they can hide the band.
    if (!band.visible) return;
    if (!runComputations(bandPath(prefix, band, groupName))) return;
    if (!band.visible) return;
    // Closes the keep-together group on every normal exit from here. During exception unwinding it
    // does nothing, so endKeep never runs on a half-built group.
    struct Keep {
        Paginator* pag;
        ~Keep() {
            if (pag && std::uncaught_exceptions() == 0) pag->endKeep();
        }
    } keep{band.keepTogether ? &m_pag : nullptr};
    if (band.keepTogether) m_pag.beginKeep();

    // Visible sub-reports become cut points. Other kinds, sub-reports aside, are laid out in the
    // segments between them; invisible sub-reports are dropped.
    std::vector<Element*> subs;
    std::vector<const Element*> others;
    for (Element& e : band.elements) {
        if (e.kind == ElementKind::SubReport) {
            if (e.visible && e.sub) subs.push_back(&e);
        } else {
            others.push_back(&e);
        }
    }
    std::stable_sort(subs.begin(), subs.end(),
                     [](const Element* a, const Element* b) { return a->y < b->y; });

    bool first = true;
    // Empty zero-height blocks are skipped. Only the first block placed from the band carries its
    // page break, and a sub-report run also counts as first.
    const auto placeBlock = [&](Block b) {
        if (b.height <= kEps && b.items.empty()) return;
        b.pageBreakBefore = pageBreakBefore && first;
        first = false;
        m_pag.place(std::move(b));
    };
    // A heading band is a heading down to its first sub-report; what follows that is not.

    // The band is cut at its sub-reports: what is above one prints, then the sub-report with
    // all its records, then what is below it.
    std::vector<double> starts{0};
    // Segment k starts at the bottom of sub-report k - 1. An element belongs to the last segment
    // whose start is at or above its y. Example: a 40 mm band with a sub-report at 10 mm, 5 mm
    // tall, has starts {0, 15}. An element at 20 joins segment 1; one at 12 stays in segment 0 and
    // extends it.
    for (const Element* s : subs) starts.push_back(s->y + s->height);
    for (size_t k = 0; k <= subs.size(); ++k) {
        const double start = starts[k];
        const double end = k < subs.size() ? subs[k]->y : band.height;
        std::vector<const Element*> segment;
        for (const Element* e : others) {
            size_t seg = 0;
            for (size_t j = 0; j < starts.size(); ++j)
                if (starts[j] <= e->y + kEps) seg = j;
            if (seg == k) segment.push_back(e);
        }
        Block seg = buildBlock(segment, start, std::max(0.0, end - start), flow);
        // Only the part above the first sub-report is held as a heading.
        seg.keepWithNext = heading && k == 0;
        placeBlock(std::move(seg));
        if (k < subs.size()) {
            Element& s = *subs[k];
            const QString subPrefix =
                prefix.isEmpty() ? s.name : prefix + QLatin1Char('/') + s.name;
            // A sub-report's bands are shifted right by its x within the enclosing flow.
            Flow inner{flow.fullWidth, flow.x + s.x};
            first = false;
            // Called just before the first sub-report; the summary uses it to end its report's
            // heading there.
            if (k == 0 && beforeSubReports) beforeSubReports();
            runReport(*s.sub, subPrefix, inner, false);
        }
    }
}

// Prints one report and, through emitBand, its sub-reports. The main report's title and summary
// span the full width and its other bands fill columns; a sub-report keeps the flow it is given
// for everything.
void Generator::runReport(Report& r, const QString& prefix, const Flow& flow, bool main) {
    Pipeline* p = r.pipeline.isEmpty() ? nullptr : pipeline(r.pipeline);
    const std::vector<int> rows = rowsOf(p);
    if (!main) {
        // A sub-report with no rows prints nothing unless it asks to. Its sub-report totals
        // restart on each run.
        if (rows.empty() && !r.printWhenEmpty) return;
        auto it = m_subCalcs.find(&r);
        if (it != m_subCalcs.end()) resetCalcs(it->second);
    }
    const Flow full{true, 0};
    const Flow& outer = main ? full : flow;
    const Flow column = main ? Flow{false, 0} : flow;

    // A sub-report's header prints at its start and again at the top of each page it continues
    // on; without a header its title does (unless the title holds sub-reports of its own).
    bool repeated = false;
    // Places the band as a held heading, then pushes a copy, no longer held, to be reprinted on
    // each page the report continues on.
    const auto heading = [&](Band& h) {
        if (!h.visible || !runComputations(bandPath(prefix, h)) || !h.visible) return;
        std::vector<const Element*> els;
        for (const Element& e : h.elements)
            if (e.kind != ElementKind::SubReport) els.push_back(&e);
        Block hb = buildBlock(els, 0, h.height, flow);
        hb.keepWithNext = true;
        m_pag.place(hb);
        hb.keepWithNext = false;
        m_pag.pushRepeat(hb);
        repeated = true;
    };
    // The main report's page header belongs to the paginator; a sub-report's visible page header
    // acts as its heading.
    Band* header = main ? nullptr : r.band(BandKind::PageHeader);
    if (header && !header->visible) header = nullptr;
    if (Band* t = r.band(BandKind::Title)) {
        const bool holdsSubs =
            std::any_of(t->elements.begin(), t->elements.end(),
                        [](const Element& e) { return e.kind == ElementKind::SubReport; });
        // A sub-report's title stands in as its heading only when there is no header and the title
        // holds no sub-reports.
        if (!main && !header && !holdsSubs) {
            heading(*t);
        } else {
            // While the main title prints, the first page's header waits below it.
            if (main) m_pag.setTitleMode(true);
            emitBand(*t, prefix, {}, outer, false, !main);
            if (main) m_pag.setTitleMode(false);
        }
    }
    if (header) heading(*header);

    const int groups = int(r.groups.size());
    QVariantList prev;
    std::vector<bool> reprinting(size_t(groups), false);
    for (size_t k = 0; k < rows.size(); ++k) {
        const int row = rows[k];
        const QVariantList keys = keysAt(p, row, r);
        int breakAt = groups;
        // The first row breaks every group. After that, the first group whose key changed breaks,
        // along with all groups inside it. With groups Region and City, a new City in the same
        // Region gives breakAt 1.
        if (k == 0) {
            breakAt = 0;
        } else {
            for (int g = 0; g < groups; ++g)
                if (keys[g] != prev[g]) {
                    breakAt = g;
                    break;
                }
        }
        // A group's footer prints under its header when it lands on a new page.
        if (k > 0)
            for (int g = groups - 1; g >= breakAt; --g) {
                // Footers of the groups that broke print innermost first, before the dataset
                // moves, so they still see the previous row's values and totals.
                emitBand(r.groups[size_t(g)].footer, prefix, r.groups[size_t(g)].name, column);
                // A group's repeated header stops repeating once its footer is out.
                if (reprinting[size_t(g)]) {
                    m_pag.popRepeat();
                    reprinting[size_t(g)] = false;
                }
            }
        // Group totals restart before the new row is counted, so that row goes into the new
        // instance.
        for (int g = breakAt; g < groups; ++g) {
            auto it = m_groupCalcs.find({&r, r.groups[size_t(g)].name});
            if (it != m_groupCalcs.end()) resetCalcs(it->second);
        }
        // The dataset moves and is counted before the headers print, so a header shows the group's
        // first row and, with look-ahead, the group's total.
        moveTo(p, row);
        traverse(p);
        for (int g = breakAt; g < groups; ++g) {
            Group& grp = r.groups[size_t(g)];
            // A group's page break applies only from the second row on, so the report never starts
            // with an empty page.
            emitBand(grp.header, prefix, grp.name, column, grp.newPage && k > 0, true);
            // The copy to reprint is built separately, without sub-reports, and pushed after the
            // header itself is placed.
            if (grp.reprintHeader && grp.header.visible) {
                std::vector<const Element*> els;
                for (const Element& e : grp.header.elements)
                    if (e.kind != ElementKind::SubReport) els.push_back(&e);
                m_pag.pushRepeat(buildBlock(els, 0, grp.header.height, column));
                reprinting[size_t(g)] = true;
            }
        }
        // The detail band prints once per row.
        if (Band* d = r.band(BandKind::Detail)) emitBand(*d, prefix, {}, column);
        prev = keys;
    }
    if (!rows.empty())
        for (int g = groups - 1; g >= 0; --g) {
            // After the last row every group closes, innermost first. With no rows no group ever
            // opened.
            emitBand(r.groups[size_t(g)].footer, prefix, r.groups[size_t(g)].name, column);
            if (reprinting[size_t(g)]) m_pag.popRepeat();
        }
    // The totals print under the heading; a sub-report of the summary is a block of its own and
    // continues under its own heading only.
    const auto endHeading = [&] {
        // Ends the report's repeated heading at most once: the summary calls it before its first
        // sub-report, and the call below covers the other cases.
        if (repeated) m_pag.popRepeat();
        repeated = false;
    };
    if (Band* s = r.band(BandKind::Summary))
        emitBand(*s, prefix, {}, outer, false, false, endHeading);
    endHeading();
}

// Builds a page or column band of the main report each time it is needed, running its computations
// again, so each page's copy can differ. Page header and footer span the full width; column bands
// are laid out for a column.
std::optional<Block> Generator::pageBand(BandKind kind) {
    Band* b = m_layout.report.band(kind);
    if (!b || !b->visible) return std::nullopt;
    if (!runComputations(bandPath({}, *b)) || !b->visible) return std::nullopt;
    std::vector<const Element*> els;
    for (const Element& e : b->elements)
        if (e.kind != ElementKind::SubReport) els.push_back(&e);
    const bool fullWidth = kind == BandKind::PageHeader || kind == BandKind::PageFooter;
    return buildBlock(els, 0, b->height, Flow{fullWidth, 0});
}

// Report-wide totals start at instance 0, the report-level computation runs once under the path
// "report", then the main report prints and the pages are finished.
void Generator::run() {
    resetCalcs(m_reportCalcs);
    runComputations(QStringLiteral("report"));
    runReport(m_layout.report, {}, Flow{false, 0}, true);
    m_pag.finish();
}

// ---------------------------------------------------------------- Paginator

// The part of the paper a printer prints on: inside the margins, never past the paper's edge.
QRectF printableArea(const PageSetup& ps) {
    // Margins are clamped to the paper, and the right and bottom never come before the left and
    // top. An A4-wide 210 mm page with 10 mm margins prints from 10 to 200.
    const double left = std::clamp(ps.marginLeft, 0.0, ps.pageWidth());
    const double top = std::clamp(ps.marginTop, 0.0, ps.pageHeight());
    const double right = std::clamp(ps.pageWidth() - ps.marginRight, left, ps.pageWidth());
    const double bottom = std::clamp(ps.pageHeight() - ps.marginBottom, top, ps.pageHeight());
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Cuts what was placed back to the printable area; a text cut narrower ends with an ellipsis.
void keepInside(Primitive& q, const QRectF& area) {
    // Each end point of a line is clamped separately, which can move the line along the edge.
    if (q.kind == Primitive::Kind::Line) {
        const auto clampPoint = [&](QPointF pt) {
            return QPointF(std::clamp(pt.x(), area.left(), area.right()),
                           std::clamp(pt.y(), area.top(), area.bottom()));
        };
        q.rect = QRectF(clampPoint(q.rect.topLeft()), clampPoint(q.rect.bottomRight()));
        return;
    }
    const QRectF r = q.rect.normalized();
    // Items already inside, within tolerance, are left as they are.
    if (r.left() >= area.left() - kEps && r.right() <= area.right() + kEps &&
        r.top() >= area.top() - kEps && r.bottom() <= area.bottom() + kEps)
        return;
    const double left = std::clamp(r.left(), area.left(), area.right());
    const double right = std::clamp(r.right(), left, area.right());
    const double top = std::clamp(r.top(), area.top(), area.bottom());
    const double bottom = std::clamp(r.bottom(), top, area.bottom());
    q.rect = QRectF(QPointF(left, top), QPointF(right, bottom));
    if (q.kind != Primitive::Kind::Text) return;
    // A text made shorter than its line height is cleared rather than drawn cut through; its text
    // is kept in fullText.
    if (q.rect.height() < r.height() - kEps) {
        // A line that does not fit the page's height is not printed half.
        if (q.fullText.isEmpty()) q.fullText = q.text;
        q.text.clear();
        return;
    }
    // A text made narrower is elided to its new width, and the whole text is kept in fullText
    // unless it already held it.
    const QString cut = elideText(q.text, q.font, q.rect.width());
    if (cut != q.text && q.fullText.isEmpty()) q.fullText = q.text;
    q.text = cut;
}

// Copies the block onto the last page at (x, y), clipping each item to the printable area. The
// block's variable indexes are offset by the items already on the page. Page numbers are filled in
// now; counts must wait for finish.
void Paginator::put(const Block& b, double x, double y) {
    Page& page = m_doc.pages.back();
    const size_t base = page.items.size();
    const QRectF area = printableArea(m_ps);
    for (const Primitive& p : b.items) {
        Primitive q = p;
        q.rect.translate(x, y);
        keepInside(q, area);
        page.items.push_back(std::move(q));
    }
    for (const Var& v : b.vars) {
        Primitive& item = page.items[base + v.item];
        const int pageNo = pageCount();
        if (v.kind == SystemVarKind::PageNumber)
            item.text = elideText(m_gen.formatPageVar(v.kind, v.format, pageNo, 0), item.font,
                                  item.rect.width());
        else
            m_counts.push_back({m_doc.pages.size() - 1, base + v.item, pageNo, v.kind, v.format});
    }
}

// In across mode the band prints in every column of the row; otherwise only in the current column.
// A fresh copy is built for each column. The cursor moves down by the tallest copy, and a missing
// or hidden band adds nothing.
void Paginator::columnBands(BandKind kind) {
    const int from = across() ? 0 : m_col;
    const int to = across() ? m_ps.columns : m_col + 1;
    double tallest = 0;
    for (int c = from; c < to; ++c) {
        std::optional<Block> b = m_gen.pageBand(kind);
        if (!b) return;
        put(*b, m_ps.columnLeft(c), m_y);
        tallest = std::max(tallest, b->height);
    }
    m_y += tallest;
    m_maxY = std::max(m_maxY, m_y);
}

// Starts a new page with the cursor at the top margin. m_bottom keeps room for the page footer: a
// 297 mm page with a 10 mm bottom margin and a 15 mm footer gives 272.
void Paginator::openPage() {
    Page page;
    page.width = m_ps.pageWidth();
    page.height = m_ps.pageHeight();
    page.landscape = m_ps.landscape;
    m_doc.pages.push_back(std::move(page));
    m_open = true;
    m_y = m_ps.marginTop;
    m_col = 0;
    m_rowH = 0;
    m_pageContent = false;
    const Band* footer = m_gen.layout().report.band(BandKind::PageFooter);
    const double footerHeight = footer && footer->visible ? footer->height : 0;
    m_bottom = m_ps.pageHeight() - m_ps.marginBottom - footerHeight;
    m_maxY = m_y;
    m_flowTop = m_y;
    m_fresh = true;
    // On the first page the title comes first, then the page header.
    m_headerDeferred = true;
    // Only the first page in title mode skips the header here; release and placeNow place it once
    // title mode ends.
    if (!m_titleMode || m_doc.pages.size() > 1) placeHeader();
}

// Places the page header and column headers at most once per page, then marks the column fresh
// below them.
void Paginator::placeHeader() {
    if (!m_headerDeferred) return;
    m_headerDeferred = false;
    prepareFlow(true);
    if (std::optional<Block> h = m_gen.pageBand(BandKind::PageHeader)) {
        put(*h, m_ps.marginLeft, m_y);
        m_y += h->height;
        m_maxY = std::max(m_maxY, m_y);
    }
    columnBands(BandKind::ColumnHeader);
    m_flowTop = m_y;
    m_fresh = true;
}

void Paginator::closePage() {
    if (!m_open) return;
    m_headerDeferred = false;  // a title that filled the page leaves no room for the header
    // An unfinished across row is closed first, so the column footers go below it.
    if (across() && m_col > 0) {
        m_y += m_rowH;
        m_col = 0;
        m_rowH = 0;
    }
    columnBands(BandKind::ColumnFooter);
    const Band* footer = m_gen.layout().report.band(BandKind::PageFooter);
    if (footer && footer->visible) {
        // The page footer always sits at the bottom margin, wherever the content ended.
        const double top = m_ps.pageHeight() - m_ps.marginBottom - footer->height;
        if (std::optional<Block> f = m_gen.pageBand(BandKind::PageFooter))
            put(*f, m_ps.marginLeft, top);
    }
    m_open = false;
}

void Paginator::newPage() {
    closePage();
    openPage();
}

// Reprints the repeated blocks in push order, skipping copies whose heading still waits, and stops
// at the first one that does not fit. The column counts as fresh afterwards, so content that does
// not fit is cut there instead of breaking again forever.
void Paginator::reprint() {
    for (const Block& b : m_repeat) {
        if (b.repeatId &&
            std::find(m_waiting.begin(), m_waiting.end(), b.repeatId) != m_waiting.end())
            continue;
        prepareFlow(b.fullWidth);
        if (m_y + b.height > m_bottom + kEps) break;
        putFlow(b);
    }
    m_fresh = true;
}

// Moves down-mode column flow to the next column, with column footer and header; otherwise, or
// from the last column, starts a new page. Repeated blocks follow either way.
void Paginator::breakFlow(bool fullWidth) {
    if (!fullWidth && !across() && m_col + 1 < m_ps.columns) {
        columnBands(BandKind::ColumnFooter);
        ++m_col;
        m_y = m_flowTop;
        columnBands(BandKind::ColumnHeader);
    } else {
        newPage();
    }
    reprint();
}

// A full-width block starts below everything placed so far in any column, after finishing an
// across row.
void Paginator::prepareFlow(bool fullWidth) {
    if (!fullWidth) return;
    if (across() && m_col > 0) {
        m_y += m_rowH;
        m_col = 0;
        m_rowH = 0;
    }
    m_y = std::max(m_y, m_maxY);
    m_col = 0;
}

// Full-width blocks move the column top below them. Across mode advances the column and wraps to a
// new row after the last one. Down mode simply moves down the current column.
void Paginator::putFlow(const Block& b) {
    if (b.fullWidth) {
        put(b, m_ps.marginLeft, m_y);
        m_y += b.height;
        m_maxY = std::max(m_maxY, m_y);
        m_flowTop = m_y;
    } else if (across()) {
        put(b, m_ps.columnLeft(m_col), m_y);
        m_rowH = std::max(m_rowH, b.height);
        m_maxY = std::max(m_maxY, m_y + m_rowH);
        if (++m_col >= m_ps.columns) {
            m_y += m_rowH;
            m_col = 0;
            m_rowH = 0;
        }
    } else {
        put(b, m_ps.columnLeft(m_col), m_y);
        m_y += b.height;
        m_maxY = std::max(m_maxY, m_y);
    }
    m_fresh = false;
    m_pageContent = true;
}

// Inside a keep-together group the block is only recorded. A heading waits in m_held. Any other
// block first releases the waiting headings, together with itself.
void Paginator::place(Block b) {
    if (m_keepDepth > 0) {
        m_kept.push_back({Kept::Place, std::move(b)});
        return;
    }
    if (b.keepWithNext) {
        m_held.push_back(std::move(b));
        return;
    }
    release(&b);
    placeNow(std::move(b));
}

// Places the held headings. When a next block is given, all of them plus that block's first line
// (its first split, or its whole height) must fit, or the flow breaks first. Example: headings of
// 8 and 6 mm before a first line of 5 need 19 mm. The break is skipped in a fresh column, where
// nothing more would fit.
void Paginator::release(const Block* next) {
    if (m_held.empty()) return;
    // The held list is taken and cleared before anything is placed.
    std::vector<Block> held = std::move(m_held);
    m_held.clear();
    if (!m_open) {
        openPage();
        reprint();
    }
    if (!m_titleMode) placeHeader();
    // The headings and the first line after them go to a new page together unless they fit.
    const Block& first = held.front();
    // When the first heading will break the page itself, no fit test is needed.
    if (next && !(first.pageBreakBefore && m_pageContent)) {
        double need = 0;
        for (const Block& h : held) need += h.height;
        need += next->splits.empty() ? next->height : next->splits.front();
        prepareFlow(first.fullWidth);
        if (!m_fresh && need > m_bottom - m_y + kEps) breakFlow(first.fullWidth);
    }
    for (Block& h : held) {
        const int id = h.repeatId;
        h.keepWithNext = false;
        placeNow(std::move(h));
        // Once its heading is placed, the heading's copy may be reprinted.
        if (id)
            m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), id), m_waiting.end());
    }
}

// Opens a page if needed, honours a page break when the page already has content, then places the
// block. When it does not fit, the highest usable split point within the room sends the top part
// here and the rest to the next column or page.
void Paginator::placeNow(Block b) {
    if (!m_open) {
        openPage();
        reprint();
    }
    if (!m_titleMode) placeHeader();
    if (b.pageBreakBefore && m_pageContent) breakFlow(true);
    // The guard caps the loop at 100000 rounds, so a block can never make it run forever.
    for (int guard = 0; guard < 100000; ++guard) {
        prepareFlow(b.fullWidth);
        const double room = m_bottom - m_y;
        if (b.height <= room + kEps) {
            putFlow(b);
            return;
        }
        // Blank space at the end of a page is not carried to the next one.
        if (b.items.empty()) return;
        double at = bestSplit(b, room);
        // In a fresh column no split fits, so the block is cut where the room ends. With 1 mm of
        // room or less it is placed whole and left to the clipping in put.
        if (at <= kEps && m_fresh) {
            // Taller than a whole column: cut where the room ends.
            at = room > 1 ? room : b.height;
        }
        if (at > kEps) {
            // The top part is placed here; what remains continues after the break, unless it is
            // empty.
            auto [head, rest] = cutBlock(b, at);
            putFlow(head);
            if (rest.height <= kEps && rest.items.empty()) return;
            b = std::move(rest);
        }
        // Breaks to the next column or page whether or not a part was placed here.
        breakFlow(b.fullWidth);
    }
}

// Only the outermost group acts. It adds the held headings and every recorded block. If they do
// not fit in the room left and the column is not fresh, the flow breaks first. Then the recorded
// actions replay in order with the depth back at 0, so a group taller than a page is still cut as
// usual.
void Paginator::endKeep() {
    if (m_keepDepth <= 0 || --m_keepDepth > 0) return;
    std::vector<Kept> kept = std::move(m_kept);
    m_kept.clear();
    const Kept* firstPlace = nullptr;
    double need = 0;
    for (const Block& h : m_held) need += h.height;
    for (const Kept& k : kept)
        if (k.kind == Kept::Place) {
            if (!firstPlace) firstPlace = &k;
            need += k.block.height;
        }
    // When the group starts with a page break, the replay breaks anyway, so no fit test is made.
    if (firstPlace && !(firstPlace->block.pageBreakBefore)) {
        if (!m_open) {
            openPage();
            reprint();
        }
        if (!m_titleMode) placeHeader();
        const bool fullWidth =
            m_held.empty() ? firstPlace->block.fullWidth : m_held.front().fullWidth;
        prepareFlow(fullWidth);
        if (!m_fresh && need > m_bottom - m_y + kEps) breakFlow(fullWidth);
    }
    for (Kept& k : kept) {
        switch (k.kind) {
            case Kept::Place:
                place(std::move(k.block));
                break;
            case Kept::Push:
                pushRepeat(std::move(k.block));
                break;
            case Kept::Pop:
                popRepeat();
                break;
        }
    }
}

// Places any headings still waiting, with no fit test. It makes sure the document has at least one
// page with its header, closes the last page, and then writes each deferred page count or "page N
// of M" with the final total, elided to its box.
void Paginator::finish() {
    release(nullptr);
    m_titleMode = false;
    if (!m_open && m_doc.pages.empty()) openPage();
    placeHeader();
    closePage();
    const int count = pageCount();
    for (const PendingCount& c : m_counts) {
        Primitive& item = m_doc.pages[c.page].items[c.item];
        item.text = elideText(m_gen.formatPageVar(c.kind, c.format, c.pageNo, count), item.font,
                              item.rect.width());
    }
}

// True when any computed total in this report or a nested sub-report shows a total before its
// rows.
bool hasLookAhead(const Report& r) {
    const auto inBand = [](const Band& b) {
        for (const Element& e : b.elements) {
            if (e.kind == ElementKind::Calc && e.lookAhead) return true;
            if (e.kind == ElementKind::SubReport && e.sub && hasLookAhead(*e.sub)) return true;
        }
        return false;
    };
    for (const Band& b : r.bands)
        if (inBand(b)) return true;
    for (const Group& g : r.groups)
        if (inBand(g.header) || inBand(g.footer)) return true;
    return false;
}

}  // namespace

// Opens the layout's data views beside the given pipelines when there are any, which requires a
// database. The print time is fixed once in the options, so both passes show the same time.
// Database errors come out as ReportError.
Document render(const Layout& layout, PipelineSet& given, const RenderOptions& options) {
    // The layout's data views are opened for this render only, beside the pipelines given.
    PipelineSet withViews;
    PipelineSet* pipelines = &given;
    if (!layout.dataViews.empty()) {
        if (!options.database)
            throw ReportError(
                lang("O relatório precisa de um banco de dados para as suas visões de dados."));
        withViews.addAll(given);
        withViews.openViews(layout.dataViews, *options.database, options.viewPolicy);
        pipelines = &withViews;
    }
    RenderOptions opts = options;
    if (!opts.printTime.isValid()) opts.printTime = sys::Clock::now();
    std::map<QString, std::vector<CalcTotal>> totals;
    try {
        if (hasLookAhead(layout.report)) {
            Document scratch;
            // The look-ahead pass writes only its totals; its scratch pages are discarded, and its
            // destructor puts the datasets back before the real pass starts.
            Generator first(layout, *pipelines, opts, scratch, true, totals);
            first.run();
        }
        Document doc;
        doc.name = layout.name;
        doc.title = layout.title.isEmpty() ? layout.name : layout.title;
        doc.page = layout.page;
        {
            // The generator lives in its own scope, so its destructor restores every dataset
            // before the document is returned.
            Generator gen(layout, *pipelines, opts, doc, false, totals);
            gen.run();
        }
        return doc;
    } catch (const db::DbError& e) {
        throw ReportError(e.message());
    }
}

}  // namespace qv::report
