#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace qv::widgets {

// The screen area a window may use: the available geometry of its parent's screen (else the
// primary screen's), less the frame the window manager adds around it.
QRect usableArea(const QWidget* window);

// Sizes a window that is about to be shown to `wanted` (never below its minimum size), held
// within the usable area, then centres it on its parent's window (on the area when it has none),
// moved back inside the area where the centring would put part of it out.
void fitAndCentre(QWidget* window, QSize wanted);

}  // namespace qv::widgets
