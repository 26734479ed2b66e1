// Pictures for records: the choice of a picture file (the camera branch is installed apart).
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>

#include "platform/db/Dataset.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/widgets/DbImage.h"
#include "ui/CompUi.h"
#include "ui/Translate.h"
#include "utilities/Camera.h"
#include "utilities/CompUtilities.h"

namespace {

// "Arquivos de Imagem|*.bmp; *.jpg|Bitmaps (*.bmp)|*.bmp|JPG (*.jpg)|*.jpg" as the dialog's filter
// list: each description with its patterns.
QString qtFilter(const QString& classic) {
    const QStringList parts = classic.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString description = parts[i];
        const int paren = description.indexOf(QLatin1Char('('));
        if (paren >= 0) description = description.left(paren).trimmed();
        out << qv::ui::lang(description) + QStringLiteral(" (") + patterns.simplified() +
                   QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

QByteArray bmpBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

}  // namespace

QString CompUtilities::FotoClick(qv::db::Dataset* Table, QLabel* Imagem,
                                 TOpenPictureDialog& OpenPictureDialog, bool PictureSize) {
    CompUi& comp = qv::part<CompUi>();
    if (Table && Table->active() && !Table->isEditing()) Table->edit();

    // A picture file (0) or a camera's picture (1).
    if (!comp.GroupBoxDialog({.key = QStringLiteral("SelImgOPC"), .slot = 1, .initialIndex = 0}))
        return {};
    QImage ImagemBmp;
    QString result;
    if (comp.GBDItem1 == 1) {
        // Always 100 x 100, 16 bits a pixel.
        QImage capturada;
        if (qv::utilities::CapturaCamera(capturada)) ImagemBmp = capturada;
    } else {
        qv::dlg::FileRequest request;
        request.mode = qv::dlg::FileRequest::Mode::Open;
        request.objectName = QStringLiteral("AbrirFotoDialog");
        request.caption = comp.CadastraLang(OpenPictureDialog.Title);
        request.filter = qtFilter(OpenPictureDialog.Filter);
        request.defaultSuffix = OpenPictureDialog.DefaultExt;
        request.fileName = OpenPictureDialog.FileName;
        const QStringList files = qv::dlg::host().chooseFiles(request);
        if (files.isEmpty()) return {};
        const QString name = files.first();
        OpenPictureDialog.FileName.clear();
        if (!QFileInfo::exists(name)) {
            comp.MSGNotFileExists(name);
            return {};
        }
        QImageReader reader(name);
        const QImage loaded = reader.read();
        if (loaded.isNull()) {
            MessageDlgTraduz(comp.CadastraLang(QStringLiteral("O arquivo ")) + name +
                                 comp.CadastraLang(QStringLiteral(
                                     " não contém uma imagem que o programa possa ler!")),
                             mtInformation, mbOKOnly);
            return {};
        }
        if (QFileInfo(name).suffix().toUpper() == QLatin1String("BMP")) {
            ImagemBmp =
                PictureSize
                    ? loaded.scaled(100, 100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                          .convertToFormat(QImage::Format_RGB16)
                    : loaded;
        } else {
            // Any other picture (a JPEG) becomes a bitmap at its own size.
            ImagemBmp = loaded.convertToFormat(QImage::Format_RGB32);
        }
        result = name;
    }

    if (!ImagemBmp.isNull() && Imagem) {
        if (auto* data = dynamic_cast<qv::widgets::DbImage*>(Imagem))
            data->setPictureBytes(bmpBytes(ImagemBmp));
        else
            Imagem->setPixmap(QPixmap::fromImage(ImagemBmp));
    }
    return result;
}
