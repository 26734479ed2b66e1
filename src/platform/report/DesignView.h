#pragma once

#include <QGraphicsRectItem>
#include <QGraphicsView>

#include "platform/report/Designer.h"

namespace qv::report {

// A band of the report being designed: its area on the drawing, its bottom edge dragged to
// change its height.
class BandItem : public QGraphicsRectItem {
public:
    BandItem(Designer& designer, const Band& band, const BandRef& ref, double width,
             const QString& caption);
    const BandRef& ref() const { return m_ref; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    Designer& m_designer;
    BandRef m_ref;
    QString m_caption;
    bool m_resizing = false;
};

// An element on the drawing: moved and sized on a 1 mm grid.
class ElementItem : public QGraphicsRectItem {
public:
    ElementItem(Designer& designer, const Element& element);
    QString name() const { return m_element.name; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    bool inHandle(const QPointF& p) const;
    Designer& m_designer;
    Element m_element;
    bool m_resizing = false;
    QPointF m_pressPos;
};

// The drawing: the bands of the report chosen, one under the other, in millimetres.
class DesignView : public QGraphicsView {
    Q_OBJECT
public:
    explicit DesignView(Designer& designer, QWidget* parent = nullptr);
    ~DesignView() override;
    void rebuild();
    // Marks the designer's selected element as selected on the drawing.
    void syncSelection();
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    ElementItem* itemOf(const QString& name) const;
    BandItem* bandItem(const BandRef& ref) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void purge();

    Designer& m_designer;
    QGraphicsScene* m_scene;
    std::vector<QGraphicsItem*> m_graveyard;  // items of the last drawing, deleted later
    double m_zoom = 1.0;
    bool m_rebuilding = false;
};

// The caption of a band kind in the designer.
QString bandCaption(BandKind kind, const QString& group = {});

}  // namespace qv::report
