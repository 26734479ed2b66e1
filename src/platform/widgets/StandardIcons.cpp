/*
 * Caches standard icons per style and pixmap, and drops a style's entries when that style is
 * destroyed.
 */
#include "platform/widgets/StandardIcons.h"

#include <QApplication>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QWidget>
#include <iterator>

namespace qv::widgets {

QIcon standardIcon(QStyle::StandardPixmap which, const QWidget* widget) {
    QStyle* style = widget ? widget->style() : QApplication::style();
    if (!style) return {};
    // By style: a style that goes takes its icons along.
    static QHash<QPair<const QStyle*, int>, QIcon> icons;
    const QPair<const QStyle*, int> key(style, int(which));
    const auto it = icons.constFind(key);
    if (it != icons.constEnd()) return *it;
    static QSet<const QStyle*> watched;
    // Each style is connected only once. The handler erases all of its icons, so a new style
    // created at the same address gets fresh icons.
    if (!watched.contains(style)) {
        watched.insert(style);
        QObject::connect(style, &QObject::destroyed, [style] {
            watched.remove(style);
            for (auto i = icons.begin(); i != icons.end();)
                i = i.key().first == style ? icons.erase(i) : std::next(i);
        });
    }
    // Returns the copy just cached, so later calls share it.
    return *icons.insert(key, style->standardIcon(which));
}

}  // namespace qv::widgets
