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
    if (icon.isNull()) icon = badge(index);
    imagens.insert(index, icon);
    return icon;
}

}  // namespace qv::ui
