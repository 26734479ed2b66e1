#include "platform/widgets/WindowFit.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace qv::widgets {

namespace {

// The frame around a top-level window: as the parent has it when shown, else a title bar and a
// thin border.
QSize frameExtra(const QWidget* window) {
    const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (parent && parent->isVisible()) {
        const QSize extra = parent->frameGeometry().size() - parent->geometry().size();
        if (extra.width() >= 0 && extra.height() >= 0) return extra;
    }
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return {8, title + 8};
}

}  // namespace

QRect usableArea(const QWidget* window) {
    const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    QScreen* screen = parent && parent->screen() ? parent->screen() : window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return {0, 0, 800, 600};
    const QRect area = screen->availableGeometry();
    const QSize extra = frameExtra(window);
    return area.adjusted(0, 0, -extra.width(), -extra.height());
}

void fitAndCentre(QWidget* window, QSize wanted) {
    const QRect area = usableArea(window);
    const QSize size = wanted.expandedTo(window->minimumSize())
                           .boundedTo(area.size())
                           .boundedTo(window->maximumSize());
    window->resize(size);
    const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    const QRect over = parent && parent->isVisible() ? parent->geometry() : area;
    QPoint topLeft(over.x() + (over.width() - size.width()) / 2,
                   over.y() + (over.height() - size.height()) / 2);
    topLeft.setX(std::clamp(topLeft.x(), area.left(),
                            std::max(area.left(), area.x() + area.width() - size.width())));
    topLeft.setY(std::clamp(topLeft.y(), area.top(),
                            std::max(area.top(), area.y() + area.height() - size.height())));
    // move() places the frame: the parent's frame offset stands for the window's own.
    if (parent && parent->isVisible())
        topLeft -= parent->geometry().topLeft() - parent->frameGeometry().topLeft();
    window->move(topLeft);
}

}  // namespace qv::widgets
