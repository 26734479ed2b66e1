#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace qv::widgets {

// The frame a window manager adds around a top-level window: as the parent window has it when
// it is shown with one, else kFrameAllowance (a title bar and a thin border).
inline constexpr QMargins kFrameAllowance{4, 32, 4, 4};
QMargins frameMargins(const QWidget* window);

// The screen area a window's client area may use: the available geometry of its parent's screen
// (else its own, else the primary screen's), less the frame around the window.
QRect usableArea(const QWidget* window);

// The width a window needs to show its whole title (the program's name after it, as the platform
// shows it) beside the title bar's icon and buttons.
int titleWidth(const QWidget* window);

// Sizes a window that is about to be shown to `wanted` (never below its minimum size nor its
// title's width), held within the usable area, then centres it on its parent's window (on the
// area when it has none), moved back inside the area where the centring would put part of its
// frame out. The client geometry is set, so the frame lands inside the area whether or not the
// window manager has told its frame yet.
void fitAndCentre(QWidget* window, QSize wanted);

// The one placement of every window shown through the dialog host: the size it was given (else
// the size its layout asks for), fitted and centred as above.
void placeWindow(QWidget* window);

}  // namespace qv::widgets
