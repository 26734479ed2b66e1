#pragma once

#include <QByteArray>
#include <QImage>
#include <QLabel>

#include "platform/widgets/FieldLink.h"

namespace qv::widgets {

// The picture of a blob or graphic field, scaled to fit keeping its aspect.
class DbImage : public QLabel, public DataAware {
    Q_OBJECT
public:
    explicit DbImage(QWidget* parent = nullptr);

    QImage image() const { return m_image; }
    QByteArray pictureBytes() const { return m_bytes; }
    // Puts the picture into the field (the dataset goes into Edit). Bytes that are not a picture
    // are refused with a message; false when nothing was written.
    bool setPictureBytes(const QByteArray& bytes);
    // Removes the picture from the field.
    bool clear();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    bool write(const QByteArray& bytes);
    void load(db::Field* f);
    void showScaled();
    QByteArray m_bytes;
    QImage m_image;
};

}  // namespace qv::widgets
