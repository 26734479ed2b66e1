/*
 * Draws the current report of the designer's layout as a stack of bands, with each band's elements
 * as child items, in a scene whose unit is one millimetre. rebuild creates every item again from a
 * copy of the layout, and syncSelection only updates which elements are selected. Dragging, sizing
 * and clicking snap to whole millimetres and are passed back to the Designer as band heights,
 * element changes, selections and a current band. The m_rebuilding flag stops selection changes
 * made by the view itself from being sent back to the designer.
 */
#include "platform/report/DesignView.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTimer>
#include <cmath>

#include "platform/report/Texts.h"

namespace qv::report {

namespace {

constexpr double kCaption = 4;  // mm above each band for its caption
constexpr double kHandle = 2;   // mm: the corner that sizes an element

// Rounds to the nearest whole millimetre; 12.6 gives 13 and 12.4 gives 12.
double snap(double mm) {
    return std::round(mm);
}

// Text in millimetres, at its printed size whatever the zoom.
void drawText(QPainter* p, const QRectF& mm, const FontSpec& f, Align align, const QString& text,
              const QColor& color, bool wrap) {
    // The painter is scaled down to units of 1/720 inch. A point is 1/72 inch, or 10 such units,
    // so the pixel size is the point size times ten. Example: 10 pt gives 100 units, about 3.53 mm
    // at any zoom.
    const double k = 720.0 / 25.4;  // drawing units per mm: 1/720 inch
    p->save();
    p->scale(1.0 / k, 1.0 / k);
    QFont font = qtFont(f);
    font.setPixelSize(std::max(1, int(std::lround(f.size * 10))));
    p->setFont(font);
    p->setPen(color);
    int flags = Qt::AlignTop | (wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
    flags |= align == Align::Center  ? Qt::AlignHCenter
             : align == Align::Right ? Qt::AlignRight
                                     : Qt::AlignLeft;
    p->drawText(QRectF(mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k), flags, text);
    p->restore();
}

// Data-bound elements show their field name in brackets. A sum shows Σ(field) and every other
// aggregate shows #(field).
QString shownText(const Element& e) {
    switch (e.kind) {
        case ElementKind::Label:
        case ElementKind::Memo:
            return e.text;
        case ElementKind::DataText:
            return QStringLiteral("[%1]").arg(e.field);
        case ElementKind::Calc:
            return QStringLiteral("%1(%2)").arg(
                e.calc == CalcKind::Sum ? QStringLiteral("Σ") : QStringLiteral("#"), e.field);
        case ElementKind::SystemVar:
            switch (e.variable) {
                case SystemVarKind::PrintDateTime:
                    return report::lang("Data e hora");
                case SystemVarKind::PrintDate:
                    return report::lang("Data");
                case SystemVarKind::PrintTime:
                    return report::lang("Hora");
                case SystemVarKind::PageNumber:
                    return report::lang("Página");
                case SystemVarKind::PageCount:
                    return report::lang("Páginas");
                // Letters stand in for the page numbers, which only exist when the report is
                // printed.
                case SystemVarKind::PageNofM:
                    return report::lang("Página %1 de %2")
                        .arg(QStringLiteral("N"), QStringLiteral("M"));
            }
            return {};
        case ElementKind::SubReport:
            return report::lang("Sub-relatório %1").arg(e.name);
        case ElementKind::DataPicture:
            return QStringLiteral("[%1]").arg(e.field);
        default:
            return {};
    }
}

}  // namespace

// Group header and group footer captions include the group's name.
QString bandCaption(BandKind kind, const QString& group) {
    switch (kind) {
        case BandKind::Title:
            return report::lang("Título");
        case BandKind::PageHeader:
            return report::lang("Cabeçalho");
        case BandKind::ColumnHeader:
            return report::lang("Cabeçalho da coluna");
        case BandKind::GroupHeader:
            return report::lang("Cabeçalho do grupo %1").arg(group);
        case BandKind::Detail:
            return report::lang("Detalhe");
        case BandKind::GroupFooter:
            return report::lang("Rodapé do grupo %1").arg(group);
        case BandKind::ColumnFooter:
            return report::lang("Rodapé da coluna");
        case BandKind::PageFooter:
            return report::lang("Rodapé");
        case BandKind::Summary:
            return report::lang("Sumário");
    }
    return {};
}

// ---------------------------------------------------------------- BandItem

BandItem::BandItem(Designer& designer, const Band& band, const BandRef& ref, double width,
                   const QString& caption)
    : QGraphicsRectItem(0, -kCaption, width, band.height + kCaption),
      m_designer(designer),
      m_ref(ref),
      m_caption(caption) {
    // Hover events drive the resize cursor near the band's bottom edge.
    setAcceptHoverEvents(true);
    setFlag(ItemClipsChildrenToShape, false);
    setPen(Qt::NoPen);
}

void BandItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) {
    // The rectangle starts at -kCaption, so the caption strip lies above local y 0, where the
    // elements start, and rect().bottom() equals the band's height.
    const QRectF r = rect();
    const bool current = m_designer.currentBand() == m_ref;
    p->fillRect(QRectF(r.left(), r.top(), r.width(), kCaption),
                current ? QColor(200, 215, 240) : QColor(225, 225, 225));
    drawText(p, QRectF(r.left() + 1, r.top() + 0.3, r.width() - 2, kCaption),
             FontSpec{QStringLiteral("Arial"), 7, true}, Align::Left, m_caption, QColor(60, 60, 60),
             false);
    const QRectF area(r.left(), 0, r.width(), r.height() - kCaption);
    p->fillRect(area, Qt::white);
    // A pen width of 0 is cosmetic in Qt: one pixel wide at every zoom.
    QPen grid(QColor(235, 235, 235), 0);
    p->setPen(grid);
    // Vertical guides every 10 mm across the band area.
    for (double x = 10; x < area.width(); x += 10)
        p->drawLine(QPointF(x, 0), QPointF(x, area.height()));
    p->setPen(QPen(QColor(120, 120, 120), 0, Qt::DashLine));
    p->drawLine(QPointF(0, area.height()), QPointF(area.width(), area.height()));
}

void BandItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    const double bottom = rect().bottom();
    // The edge counts as hit within 1 mm above or below it, the same tolerance mousePressEvent
    // uses.
    setCursor(std::abs(event->pos().y() - bottom) < 1 ? Qt::SizeVerCursor : Qt::ArrowCursor);
}

void BandItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    const double bottom = rect().bottom();
    if (std::abs(event->pos().y() - bottom) < 1) {
        m_resizing = true;
        event->accept();
        return;
    }
    // A click on the band clears the element selection, and the band becomes current at the
    // snapped, non-negative click point. Example: (-0.4, 3.6) gives (0, 4). Clicks in the caption
    // strip give y 0.
    if (scene()) scene()->clearSelection();
    m_designer.setCurrentBand(m_ref, QPointF(snap(std::max(0.0, event->pos().x())),
                                             snap(std::max(0.0, event->pos().y()))));
    event->accept();
}

void BandItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    if (!m_resizing) return;
    QRectF r = rect();
    // Only the item's rectangle follows the drag; the layout does not change until release. The
    // bottom is clamped at 0, so the band cannot shrink into its caption.
    r.setBottom(std::max(0.0, snap(event->pos().y())));
    setRect(r);
}

void BandItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    if (!m_resizing) return;
    m_resizing = false;
    // The band's new height is the snapped pointer position, because local y 0 is the top of the
    // band area.
    m_designer.setBandHeight(m_ref, std::max(0.0, snap(event->pos().y())));
}

// ---------------------------------------------------------------- ElementItem

ElementItem::ElementItem(Designer& designer, const Element& element)
    : QGraphicsRectItem(0, 0, element.width, element.height),
      m_designer(designer),
      m_element(element) {
    setPos(element.x, element.y);
    // ItemSendsGeometryChanges is needed for itemChange to receive ItemPositionChange.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges | ItemIsFocusable);
    setAcceptHoverEvents(true);
    setToolTip(element.name);
}

bool ElementItem::inHandle(const QPointF& p) const {
    const QRectF r = rect();
    return p.x() >= r.right() - kHandle && p.y() >= r.bottom() - kHandle;
}

QVariant ElementItem::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemPositionChange) {
        const QPointF p = value.toPointF();
        // Positions are relative to the parent band, snapped and kept at or above 0. Example: a
        // drag to (3.4, -2) lands at (3, 0).
        return QPointF(std::max(0.0, snap(p.x())), std::max(0.0, snap(p.y())));
    }
    return QGraphicsRectItem::itemChange(change, value);
}

void ElementItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    setCursor(inHandle(event->pos()) ? Qt::SizeFDiagCursor : Qt::SizeAllCursor);
}

void ElementItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    m_pressPos = pos();
    // Sizing starts only on an element that is already selected, the only time the handle is
    // drawn. Otherwise the press starts a normal move or selection.
    m_resizing = isSelected() && inHandle(event->pos());
    QGraphicsRectItem::mousePressEvent(event);
}

void ElementItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    if (!m_resizing) {
        QGraphicsRectItem::mouseMoveEvent(event);
        return;
    }
    // The preview size is at least 1 mm on each side, measured from the element's own top-left
    // corner.
    setRect(0, 0, std::max(1.0, snap(event->pos().x())), std::max(1.0, snap(event->pos().y())));
}

void ElementItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    QGraphicsRectItem::mouseReleaseEvent(event);
    const QRectF r = rect();
    const QPointF p = pos();
    // m_element holds the element as it was when the item was built, so the size is compared
    // against that.
    const bool moved = p != m_pressPos;
    const bool sized =
        m_resizing && (r.width() != m_element.width || r.height() != m_element.height);
    m_resizing = false;
    // A click without a move or resize only selects the element.
    if (!moved && !sized) {
        m_designer.select(m_element.name);
        return;
    }
    // The lambda captures p, r and sized by reference, which is valid only while changeElement
    // runs inside this call.
    m_designer.changeElement(
        m_element.name,
        [&](Element& e) {
            e.x = p.x();
            e.y = p.y();
            if (sized) {
                e.width = r.width();
                e.height = r.height();
            }
        },
        sized ? report::lang("Dimensionar") : report::lang("Mover"));
}

void ElementItem::paint(QPainter* p, const QStyleOptionGraphicsItem* option, QWidget*) {
    const Element& e = m_element;
    const QRectF r = rect();
    switch (e.kind) {
        case ElementKind::Line: {
            p->setPen(QPen(e.penColor, std::max(0.1, e.penWidth)));
            QLineF l(r.topLeft(), r.topRight());
            // Top is the default edge; the other positions replace it.
            if (e.linePosition == LinePosition::Bottom) l = QLineF(r.bottomLeft(), r.bottomRight());
            if (e.linePosition == LinePosition::Left) l = QLineF(r.topLeft(), r.bottomLeft());
            if (e.linePosition == LinePosition::Right) l = QLineF(r.topRight(), r.bottomRight());
            p->drawLine(l);
            break;
        }
        case ElementKind::Rectangle:
            // The fill is drawn only for a valid colour and the border only for a positive pen
            // width, so either one can be turned off.
            if (e.fill.isValid()) p->fillRect(r, e.fill);
            if (e.penWidth > 0) {
                p->setPen(QPen(e.penColor, e.penWidth));
                p->drawRect(r);
            }
            break;
        case ElementKind::Picture: {
            const QImage img = QImage::fromData(e.png);
            if (!img.isNull()) {
                QRectF target = r;
                // Keeping the aspect ratio shrinks the image to fit inside the element, anchored
                // at the top-left corner.
                if (e.keepAspect)
                    target.setSize(QSizeF(img.size()).scaled(r.size(), Qt::KeepAspectRatio));
                p->drawImage(target, img);
            }
            break;
        }
        case ElementKind::SubReport:
            p->fillRect(r, QColor(245, 240, 225));
            drawText(p, r.adjusted(0.5, 0.5, -0.5, -0.5), FontSpec{}, Align::Left, shownText(e),
                     Qt::darkGray, false);
            break;
        default:
            // Fixed text uses its own colour, and data-bound text is drawn in blue. A memo always
            // wraps.
            drawText(p, r, e.font, e.align, shownText(e),
                     e.kind == ElementKind::Label || e.kind == ElementKind::Memo
                         ? e.color
                         : QColor(0, 0, 160),
                     e.kind == ElementKind::Memo || e.wordWrap);
            break;
    }
    // The outline is drawn for every kind of element so that empty ones can still be seen. The
    // filled handle square appears only when selected.
    const bool selected = option->state & QStyle::State_Selected;
    p->setPen(QPen(selected ? QColor(0, 90, 200) : QColor(170, 170, 170), 0,
                   selected ? Qt::SolidLine : Qt::DotLine));
    p->setBrush(Qt::NoBrush);
    p->drawRect(r);
    if (selected)
        p->fillRect(QRectF(r.right() - kHandle, r.bottom() - kHandle, kHandle, kHandle),
                    QColor(0, 90, 200));
}

// ---------------------------------------------------------------- DesignView

DesignView::DesignView(Designer& designer, QWidget* parent)
    : QGraphicsView(parent), m_designer(designer), m_scene(new QGraphicsScene(this)) {
    setObjectName(QStringLiteral("DesignView"));
    setScene(m_scene);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setBackgroundBrush(QColor(160, 160, 160));
    setDragMode(QGraphicsView::RubberBandDrag);
    setFocusPolicy(Qt::StrongFocus);
    setZoom(1.0);
    // The first selected element becomes the designer's selection, and select is called only when
    // the name differs. When the selection holds no element, the designer's selection is cleared.
    connect(m_scene, &QGraphicsScene::selectionChanged, this, [this] {
        if (m_rebuilding) return;
        const QList<QGraphicsItem*> items = m_scene->selectedItems();
        for (QGraphicsItem* i : items)
            if (auto* e = dynamic_cast<ElementItem*>(i)) {
                if (e->name() != m_designer.selected()) m_designer.select(e->name());
                return;
            }
        if (!m_designer.selected().isEmpty()) m_designer.select({});
    });
}

DesignView::~DesignView() {
    // The scene goes after this: its last signals must not reach the designer.
    m_scene->disconnect(this);
    m_rebuilding = true;
    purge();
}

void DesignView::purge() {
    // Items taken out of the scene are no longer owned by it, so they are deleted here. Deleting a
    // band also deletes its element children.
    for (QGraphicsItem* i : m_graveyard) delete i;
    m_graveyard.clear();
}

void DesignView::setZoom(double zoom) {
    // Zoom is kept within 0.25 to 8. One scene unit becomes one millimetre on screen: at 96
    // logical dpi and zoom 1, that is about 3.78 pixels per mm.
    m_zoom = std::clamp(zoom, 0.25, 8.0);
    const double s = logicalDpiX() / 25.4 * m_zoom;
    setTransform(QTransform::fromScale(s, s));
}

// Linear scans over every item in the scene, children included.
ElementItem* DesignView::itemOf(const QString& name) const {
    for (QGraphicsItem* i : m_scene->items())
        if (auto* e = dynamic_cast<ElementItem*>(i); e && e->name() == name) return e;
    return nullptr;
}

BandItem* DesignView::bandItem(const BandRef& ref) const {
    for (QGraphicsItem* i : m_scene->items())
        if (auto* b = dynamic_cast<BandItem*>(i); b && b->ref() == ref) return b;
    return nullptr;
}

void DesignView::rebuild() {
    m_rebuilding = true;
    // The items go at the next turn of the event loop: one of them may be handling the event
    // that asked for this.
    QList<QGraphicsItem*> old;
    // Only top-level items (the bands) are collected; their elements go with them.
    for (QGraphicsItem* i : m_scene->items())
        if (!i->parentItem()) old << i;
    for (QGraphicsItem* i : old) {
        m_scene->removeItem(i);
        m_graveyard.push_back(i);
    }
    QTimer::singleShot(0, this, [this] { purge(); });

    Layout copy = m_designer.layout();
    Report* r = m_designer.report(copy, m_designer.currentReport());
    double width = copy.page.printableWidth();
    // A non-empty current report takes the last '/' segment as the name of the element that holds
    // it ("a/b" gives "b"), and that element's width is used, at least 10 mm.
    if (!m_designer.currentReport().isEmpty())
        if (const Layout::Found f =
                copy.find(m_designer.currentReport().section(QLatin1Char('/'), -1));
            f.element)
            width = std::max(10.0, f.element->width);
    // Multi-column pages are never drawn narrower than one column.
    if (copy.page.columns > 1) width = std::max(width, copy.page.effectiveColumnWidth());
    // Bands start at kCaption, so the first caption strip begins at y 0. Each band then advances y
    // by its height plus its caption and a 1 mm gap. Example: bands 20 and 30 mm high sit at y 4
    // and 29, and y ends at 64.
    double y = kCaption;
    const auto addBand = [&](const Band& b, const BandRef& ref) {
        auto* item = new BandItem(m_designer, b, ref, width, bandCaption(b.kind, ref.group));
        item->setPos(0, y);
        m_scene->addItem(item);
        for (const Element& e : b.elements) {
            auto* ei = new ElementItem(m_designer, e);
            ei->setParentItem(item);
            // Setting the selection here can emit selectionChanged, which m_rebuilding keeps from
            // reaching the designer.
            if (e.name == m_designer.selected()) ei->setSelected(true);
        }
        y += b.height + kCaption + 1;
    };
    if (r) {
        const auto bandOf = [&](BandKind k) {
            if (const Band* b = r->band(k)) addBand(*b, {k, {}});
        };
        bandOf(BandKind::Title);
        bandOf(BandKind::PageHeader);
        bandOf(BandKind::ColumnHeader);
        // Group headers go from the outermost group to the innermost, and footers in reverse, so
        // each group's footer mirrors its header around the detail band.
        for (const Group& g : r->groups) addBand(g.header, {BandKind::GroupHeader, g.name});
        bandOf(BandKind::Detail);
        for (auto it = r->groups.rbegin(); it != r->groups.rend(); ++it)
            addBand(it->footer, {BandKind::GroupFooter, it->name});
        bandOf(BandKind::ColumnFooter);
        bandOf(BandKind::PageFooter);
        bandOf(BandKind::Summary);
    }
    // A 2 mm margin surrounds the bands on every side.
    m_scene->setSceneRect(QRectF(-2, -2, width + 4, y + 4));
    m_rebuilding = false;
}

void DesignView::syncSelection() {
    // Matches the scene's selection to the designer's without sending the change back.
    m_rebuilding = true;
    for (QGraphicsItem* i : m_scene->items())
        if (auto* e = dynamic_cast<ElementItem*>(i))
            e->setSelected(e->name() == m_designer.selected());
    m_rebuilding = false;
}

void DesignView::keyPressEvent(QKeyEvent* event) {
    // Arrow keys step by 1 mm; with Shift they change the size instead of the position.
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    double dx = 0, dy = 0;
    switch (event->key()) {
        case Qt::Key_Left:
            dx = -1;
            break;
        case Qt::Key_Right:
            dx = 1;
            break;
        case Qt::Key_Up:
            dy = -1;
            break;
        case Qt::Key_Down:
            dy = 1;
            break;
        // Delete goes to the designer even when nothing is selected.
        case Qt::Key_Delete:
            m_designer.deleteSelected();
            event->accept();
            return;
        default:
            QGraphicsView::keyPressEvent(event);
            return;
    }
    // With no element selected, the arrow keys keep QGraphicsView's own handling, such as
    // scrolling.
    if (m_designer.selected().isEmpty()) {
        QGraphicsView::keyPressEvent(event);
        return;
    }
    if (shift)
        m_designer.resizeSelected(dx, dy);
    else
        m_designer.moveSelected(dx, dy);
    event->accept();
}

}  // namespace qv::report
