#pragma once

#include <QIcon>
#include <QStyle>

class QWidget;

namespace qv::widgets {

// The standard icon of the widget's style (the application's without one), made once per style
// and shared: an icon decodes its pictures the first time it is drawn or measured, so every
// button showing it after the first costs nothing more.
QIcon standardIcon(QStyle::StandardPixmap which, const QWidget* widget = nullptr);

}  // namespace qv::widgets
