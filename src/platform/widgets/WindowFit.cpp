#include "platform/widgets/WindowFit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace qv::widgets {

namespace {

const QWidget* parentWindow(const QWidget* window) {
    return window->parentWidget() ? window->parentWidget()->window() : nullptr;
}

QMargins measured(const QWidget* w) {
    const QRect frame = w->frameGeometry();
    const QRect client = w->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

}  // namespace

QMargins frameMargins(const QWidget* window) {
    // A frame without a title bar (thicker above than below) is one the window manager has not
    // told yet, or a platform's stand-in.
    for (const QWidget* w : {parentWindow(window), static_cast<const QWidget*>(window)}) {
        if (!w || !w->isVisible()) continue;
        const QMargins m = measured(w);
        if (m.top() > m.bottom() && m.left() >= 0 && m.right() >= 0 && m.bottom() >= 0) return m;
    }
    return kFrameAllowance;
}

QRect usableArea(const QWidget* window) {
    const QWidget* parent = parentWindow(window);
    QScreen* screen = parent && parent->screen() ? parent->screen() : window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    return area.marginsRemoved(frameMargins(window));
}

int titleWidth(const QWidget* window) {
    QString title = window->windowTitle();
    if (title.isEmpty()) return 0;
    // The platform shows the program's name after a title that does not end with it.
    const QString program = QGuiApplication::applicationDisplayName();
    if (!program.isEmpty() && !title.endsWith(program))
        title += QStringLiteral(" \u2014 ") + program;
    // The title bar's font is the window manager's: the application's, a little larger.
    QFont font = QApplication::font();
    if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * 1.1);
    font.setBold(true);
    const int text = QFontMetrics(font).horizontalAdvance(title);
    // The icon and the close, maximise and minimise buttons, with the gaps between them.
    const int bar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return text + 4 * std::max(bar, 24) + 16;
}

void fitAndCentre(QWidget* window, QSize wanted) {
    const QRect area = usableArea(window);
    const QSize size = wanted.expandedTo(window->minimumSize())
                           .expandedTo(QSize(titleWidth(window), 0))
                           .boundedTo(area.size())
                           .boundedTo(window->maximumSize());
    const QWidget* parent = parentWindow(window);
    const QRect over = parent && parent->isVisible() ? parent->geometry() : area;
    QPoint topLeft(over.x() + (over.width() - size.width()) / 2,
                   over.y() + (over.height() - size.height()) / 2);
    topLeft.setX(std::clamp(topLeft.x(), area.left(),
                            std::max(area.left(), area.x() + area.width() - size.width())));
    topLeft.setY(std::clamp(topLeft.y(), area.top(),
                            std::max(area.top(), area.y() + area.height() - size.height())));
    window->setGeometry(QRect(topLeft, size));
}

void placeWindow(QWidget* window) {
    if (!window || !window->isWindow()) return;
    QSize wanted = window->sizeHint().expandedTo(window->minimumSizeHint());
    if (window->testAttribute(Qt::WA_Resized)) wanted = wanted.expandedTo(window->size());
    fitAndCentre(window, wanted);
}

}  // namespace qv::widgets
