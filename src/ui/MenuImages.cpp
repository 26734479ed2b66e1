#include "ui/MenuImages.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QStyle>

namespace qv::ui {

namespace {

// The index's picture in the style; -1: a drawn badge.
int standardFor(int index) {
    switch (index) {
        case 22:
            return QStyle::SP_DialogSaveButton;  // save
        case 32:
            return QStyle::SP_DialogCancelButton;  // cancel
        case 33:
            return QStyle::SP_ArrowRight;  // send
        case 36:
            return QStyle::SP_DialogCloseButton;  // close
        case 64:
            return QStyle::SP_FileDialogContentsView;  // file search
        case 65:
            return QStyle::SP_DialogOpenButton;  // import
        case 66:
            return QStyle::SP_FileDialogDetailedView;  // translation
        case 68:
            return QStyle::SP_MediaSeekForward;  // translate all
        case 69:
            return QStyle::SP_MediaPlay;  // translate the line
        case 70:
            return QStyle::SP_DialogApplyButton;  // apply
        case 71:
            return QStyle::SP_DialogNoButton;  // unmark
        case 72:
            return QStyle::SP_DriveFDIcon;  // export
        case 73:
            return QStyle::SP_DialogYesButton;  // mark
        case 74:
            return QStyle::SP_ArrowDown;  // download
        case 75:
            return QStyle::SP_BrowserReload;  // restore
        case 77:
            return QStyle::SP_MessageBoxQuestion;  // option dialogs
        default:
            return -1;
    }
}

// The pictures of the stay windows' "+" buttons, drawn on a 16-unit square: 2 the payment
// methods (a banknote), 5 the companions (two persons), 42 the price packages (a price tag);
// each with a small "+" in its lower right corner. False for any other index.
bool drawPicture(QPainter& p, int index) {
    const QColor ink(0x30, 0x30, 0x30);
    p.setPen(QPen(ink, 0.8));
    switch (index) {
        case 2:
            p.setBrush(QColor(0x5c, 0xa8, 0x5c));
            p.drawRoundedRect(QRectF(0.5, 3.5, 13, 8), 1, 1);
            p.setBrush(QColor(0xd8, 0xf0, 0xd0));
            p.drawEllipse(QRectF(5, 5.5, 4, 4));
            break;
        case 5:
            p.setBrush(QColor(0x7a, 0x9c, 0xd0));
            p.drawEllipse(QRectF(7.5, 1, 4.5, 4.5));
            p.drawChord(QRectF(5.5, 6, 8.5, 9), 0, 180 * 16);
            p.setBrush(QColor(0x1f, 0x4e, 0x9c));
            p.drawEllipse(QRectF(2, 2.5, 4.5, 4.5));
            p.drawChord(QRectF(0, 7.5, 8.5, 9), 0, 180 * 16);
            break;
        case 42: {
            p.setBrush(QColor(0xf0, 0xb0, 0x40));
            const QPointF tag[] = {{1, 6.5}, {5.5, 2}, {13.5, 2}, {13.5, 11}, {5.5, 11}};
            p.drawPolygon(tag, 5);
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(4, 5.5, 2, 2));
            break;
        }
        default:
            return false;
    }
    p.setPen(QPen(QColor(0x10, 0x80, 0x10), 2));
    p.drawLine(QPointF(12.5, 10), QPointF(12.5, 15.5));
    p.drawLine(QPointF(9.75, 12.75), QPointF(15.25, 12.75));
    return true;
}

// A drawn picture at 16 and 32 pixels; null when the index has none.
QIcon picture(int index) {
    QIcon icon;
    for (const int size : {16, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 16.0, size / 16.0);
        const bool drawn = drawPicture(p, index);
        p.end();
        if (!drawn) return {};
        icon.addPixmap(pm);
    }
    return icon;
}

QIcon badge(int index) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x30, 0x30, 0x30));
    p.setBrush(QColor(0x1f, 0x4e, 0x9c));
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(8);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::number(index));
    p.end();
    return QIcon(pm);
}

}  // namespace

QIcon MenuListaImagens(int index) {
    static QHash<int, QIcon> imagens;
    if (index < 0 || !qobject_cast<QApplication*>(QCoreApplication::instance())) return {};
    auto it = imagens.find(index);
    if (it != imagens.end()) return *it;
    const int sp = standardFor(index);
    QIcon icon =
        sp >= 0 ? QApplication::style()->standardIcon(QStyle::StandardPixmap(sp)) : QIcon();
    if (icon.isNull()) icon = picture(index);
    if (icon.isNull()) icon = badge(index);
    imagens.insert(index, icon);
    return icon;
}

}  // namespace qv::ui
