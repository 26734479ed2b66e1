/*
 * Shows a field's bytes as a picture fitted to the label and writes new bytes through the field
 * link. load keeps the raw bytes and decodes them once, and showScaled rescales the decoded image
 * on each resize. setPictureBytes and clear both go through write, which marks the link changed
 * and posts the record.
 */
#include "platform/widgets/DbImage.h"
#include "platform/widgets/WidgetTexts.h"

#include <QPixmap>
#include <QResizeEvent>

namespace qv::widgets {

DbImage::DbImage(QWidget* parent) : QLabel(parent), DataAware(this) {
    setAlignment(Qt::AlignCenter);
    // Ignored lets the layout size the label regardless of the pixmap's size.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setMinimumSize(32, 32);
    m_link->onLoad = [this](db::Field* f) { load(f); };
    m_link->onStore = [this](db::Field& f) { f.setAsBytes(m_bytes); };
}

void DbImage::load(db::Field* f) {
    m_bytes = f ? f->asBytes() : QByteArray();
    m_image = m_bytes.isEmpty() ? QImage() : QImage::fromData(m_bytes);
    showScaled();
}

void DbImage::showScaled() {
    if (m_image.isNull()) {
        QLabel::clear();
        return;
    }
    const QSize room = contentsRect().size();
    const QImage shown = room.isValid() && !room.isEmpty()
                             ? m_image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             : m_image;
    setPixmap(QPixmap::fromImage(shown));
}

void DbImage::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    showScaled();
}

bool DbImage::setPictureBytes(const QByteArray& bytes) {
    // Empty bytes are the same as removing the picture.
    if (bytes.isEmpty()) return clear();
    if (QImage::fromData(bytes).isNull()) {
        FieldLink::showError(this,
                             translated(QStringLiteral(
                                 "O arquivo não é uma imagem que este programa possa mostrar.")));
        return false;
    }
    return write(bytes);
}

bool DbImage::clear() {
    return write(QByteArray());
}

bool DbImage::write(const QByteArray& bytes) {
    // When the link refuses the change, nothing is written.
    if (!m_link->userChanged()) return false;
    m_bytes = bytes;
    try {
        m_link->updateRecord();
    } catch (const db::Abort&) {
        m_link->reload();
        return false;
    } catch (const db::DbError& e) {
        FieldLink::showError(this, e.message());
        m_link->reload();
        return false;
    }
    return true;
}

}  // namespace qv::widgets
