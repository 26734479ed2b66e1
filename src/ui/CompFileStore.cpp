/*
 * Serves files packed into the program at build time. TEstoqArq reads the tab-separated index into
 * TStoredItem entries that point into kBlob without copying it, and TStoredItem::Data inflates one
 * payload with zlib when it is asked for. CompFileStore maps picture names to item indexes by the
 * icon style in CompSettings, and loads stored or on-disk GIF and BMP pictures into labels, images
 * and icons. Items sit at their index number, so gaps in the numbering leave empty items that
 * Bytes returns as empty arrays.
 */
#include "ui/CompFileStore.h"

#include <zlib.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QSaveFile>
#include <QtEndian>
#include <stdexcept>

#include "ui/CompSettings.h"

// Written at build time by the file store packer (tools/filestore): the payloads one after the
// other, and one line per item: index, name, file name, file size, offset and payload size,
// separated by tabs.
namespace qv::filestore {
extern const unsigned char kBlob[];
extern const unsigned long long kBlobSize;
extern const char kIndex[];
}  // namespace qv::filestore

namespace {

QString ratioText(qint64 size, qint64 fileSize) {
    // Stored size as a percentage of file size, with a comma: 250 of 1000 gives "25,00%", and a
    // file size of zero gives "0,00%".
    const double pct = fileSize > 0 ? 100.0 * double(size) / double(fileSize) : 0.0;
    return QString::number(pct, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')) +
           QLatin1Char('%');
}

QString upperExtension(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix();
    // "a.bmp" gives ".BMP"; a name with no suffix gives an empty string, which matches no format.
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix.toUpper();
}

}  // namespace

// ---------------------------------------------------------------- TStoredItem

QByteArray TStoredItem::Data() const {
    auto damaged = [this](const char* why) {
        return std::runtime_error(QStringLiteral("Stored item %1 (%2) is damaged: %3")
                                      .arg(Index)
                                      .arg(FileName, QLatin1String(why))
                                      .toStdString());
    };
    // A payload is a 4-byte little-endian length of the zlib stream, then the stream; it inflates
    // to a 4-byte little-endian file length followed by the file.
    if (StoredItem.size() < 4) throw damaged("no payload");
    const quint32 n = qFromLittleEndian<quint32>(StoredItem.constData());
    if (qint64(n) != StoredItem.size() - 4) throw damaged("wrong stream length");
    // The buffer holds exactly FileSize + 4 bytes, so a stream that inflates to more fails in
    // uncompress, and one that inflates to less fails the length check.
    QByteArray out(qsizetype(FileSize + 4), Qt::Uninitialized);
    uLongf outLen = uLongf(out.size());
    const int rc =
        ::uncompress(reinterpret_cast<Bytef*>(out.data()), &outLen,
                     reinterpret_cast<const Bytef*>(StoredItem.constData() + 4), uLong(n));
    if (rc != Z_OK || qint64(outLen) != FileSize + 4)
        throw damaged("the stream does not inflate to its file");
    const quint32 len = qFromLittleEndian<quint32>(out.constData());
    if (qint64(len) != FileSize) throw damaged("wrong file length");
    // Drops the 4-byte length prefix.
    return out.mid(4);
}

// ---------------------------------------------------------------- TEstoqArq

TEstoqArq::TEstoqArq() {
    const QStringList lines =
        QString::fromUtf8(qv::filestore::kIndex).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() != 6) continue;
        TStoredItem item;
        item.Index = f[0].toInt();
        item.Name = f[1];
        item.FileName = f[2];
        item.FileSize = f[3].toLongLong();
        const qint64 offset = f[4].toLongLong();
        item.Size = f[5].toLongLong();
        // Skips any entry whose payload would fall outside kBlob.
        if (item.Index < 0 || offset < 0 || item.Size < 0 ||
            quint64(offset + item.Size) > qv::filestore::kBlobSize)
            continue;
        item.StoredItem = QByteArray::fromRawData(
            reinterpret_cast<const char*>(qv::filestore::kBlob) + offset, qsizetype(item.Size));
        item.Ratio = ratioText(item.Size, item.FileSize);
        // The vector grows to the highest index seen. Unlisted indexes keep default items with an
        // empty StoredItem, and a later line with the same index overwrites an earlier one.
        if (std::size_t(item.Index) >= m_items.size()) m_items.resize(std::size_t(item.Index) + 1);
        m_items[std::size_t(item.Index)] = item;
    }
    // Renumbers every slot, so the gap entries also carry their own position as Index.
    for (std::size_t i = 0; i < m_items.size(); ++i) m_items[i].Index = int(i);
}

TEstoqArq::~TEstoqArq() = default;

int TEstoqArq::Count() const {
    return int(m_items.size());
}

const TStoredItem& TEstoqArq::Item(int index) const {
    if (index < 0 || index >= Count())
        throw std::out_of_range(
            QStringLiteral("The file store has no item %1").arg(index).toStdString());
    return m_items[std::size_t(index)];
}

QString TEstoqArq::FileName(int index) const {
    return Item(index).FileName;
}

QByteArray TEstoqArq::Bytes(int index) const {
    const TStoredItem& item = Item(index);
    // An empty payload returns an empty array without inflating; a damaged one throws
    // runtime_error from Data.
    return item.StoredItem.isEmpty() ? QByteArray() : item.Data();
}

std::unique_ptr<QIODevice> TEstoqArq::Stream(int index) const {
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(Bytes(index));
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

bool TEstoqArq::SaveToFile(int index, const QString& path) const {
    const QByteArray data = Bytes(index);
    // Creates the parent folder first. QSaveFile replaces the target only on commit, so a failed
    // write leaves any existing file as it was.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size()) {
        qWarning("File store: cannot write %s: %s", qPrintable(path),
                 qPrintable(out.errorString()));
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        qWarning("File store: cannot write %s: %s", qPrintable(path),
                 qPrintable(out.errorString()));
        return false;
    }
    return true;
}

bool TEstoqArq::SaveToFolder(int index, const QString& folder) const {
    const QString name = FileName(index);
    // Gap items have no file name and are not saved.
    if (name.isEmpty()) return false;
    return SaveToFile(index, QDir(folder).filePath(name));
}

qint64 TEstoqArq::OriginalSize() const {
    qint64 sum = 0;
    for (const TStoredItem& i : m_items) sum += i.FileSize;
    return sum;
}

qint64 TEstoqArq::Size() const {
    qint64 sum = 0;
    for (const TStoredItem& i : m_items) sum += i.Size;
    return sum;
}

QString TEstoqArq::Ratio() const {
    return ratioText(Size(), OriginalSize());
}

// ---------------------------------------------------------------- CompFileStore

CompFileStore::CompFileStore() : Part(this) {}
CompFileStore::~CompFileStore() = default;

int CompFileStore::GetStoredItem(const QString& Img) const {
    // ModelIcon 1 selects NovoModelo and 2 selects Personalizado; any other value, or the absence
    // of the CompSettings part, keeps Classico.
    TPictureStyle style = TPictureStyle::Classico;
    if (qv::hasPart<CompSettings>()) {
        const int model = qv::part<CompSettings>().ConfigInt(QStringLiteral("ModelIcon"));
        style = model == 1   ? TPictureStyle::NovoModelo
                : model == 2 ? TPictureStyle::Personalizado
                             : TPictureStyle::Classico;
    }
    return GetStoredItem(Img, style);
}

int CompFileStore::GetStoredItem(const QString& Img, TPictureStyle style) {
    struct Row {
        const char* name;
        int classico, novoModelo;
    };
    static const Row rows[] = {
        {"Imag1", 0, 27},      {"Image0", 0, 31},      {"Imag2", 1, 28},
        {"Image1", 1, 32},     {"Imag3", 2, 29},       {"Image2", 2, 33},
        {"Imag4", 4, 30},      {"Image4", 4, 34},      {"Imag5", 5, 63},
        {"Image5", 5, 35},     {"ImageBlock6", 6, 36}, {"ImageBlock7", 7, 37},
        {"ImageDate", 14, 38}, {"ImageTime", 15, 39},  {"ImageRes", 16, 40},
        {"ImageHosp", 17, 41}, {"ImageHosps", 18, 42},
    };
    // Personalizado and unknown names both give 0, which is also the Classico index of "Imag1" and
    // "Image0".
    if (style == TPictureStyle::Personalizado) return 0;
    for (const Row& r : rows)
        if (Img == QLatin1String(r.name))
            return style == TPictureStyle::Classico ? r.classico : r.novoModelo;
    return 0;
}

bool CompFileStore::BmpOrGif(QLabel* Image, int Indice) {
    // The stored file's extension picks the decoder.
    const QString tipo = upperExtension(EstoqArqExtra.FileName(Indice));
    const std::unique_ptr<QIODevice> stream = EstoqArqExtra.Stream(Indice);
    return ImageAssign(Image, *stream, tipo);
}

bool CompFileStore::ImageAssign(QLabel* Image, QIODevice& Stream, const QString& Tipo) {
    QByteArray format;
    if (Tipo == QLatin1String(".GIF"))
        format = "gif";
    else if (Tipo == QLatin1String(".BMP"))
        format = "bmp";
    else
        return false;
    QImageReader reader(&Stream, format);
    // The format is forced with auto-detection off, so content that does not match the extension
    // fails instead of being decoded as something else. A null label also returns false, but only
    // after the read.
    reader.setAutoDetectImageFormat(false);
    const QImage picture = reader.read();
    if (picture.isNull() || !Image) return false;
    Image->setPixmap(QPixmap::fromImage(picture));
    return true;
}

bool CompFileStore::ImageAssignFile(QLabel* Image, const QString& PathFile) {
    const QString ext = upperExtension(PathFile);
    QImageReader reader(PathFile);
    if (ext == QLatin1String(".GIF") || ext == QLatin1String(".BMP")) {
        reader.setFormat(ext == QLatin1String(".GIF") ? "gif" : "bmp");
        reader.setAutoDetectImageFormat(false);
    } else if (ext != QLatin1String(".JPG")) {
        return false;  // ".JPG" is read as whatever picture format the file holds
    }
    const QImage picture = reader.read();
    if (picture.isNull() || !Image) return false;
    Image->setPixmap(QPixmap::fromImage(picture));
    return true;
}

QImage CompFileStore::StoredImage(int index) const {
    const QByteArray data = EstoqArqExtra.Bytes(index);
    // The format is detected from the data itself.
    if (data.isEmpty()) return QImage();
    return QImage::fromData(data);
}

QIcon CompFileStore::StoredIcon(int index) const {
    QIcon icon;
    QBuffer buffer;
    buffer.setData(EstoqArqExtra.Bytes(index));
    if (!buffer.open(QIODevice::ReadOnly)) return icon;
    QImageReader reader(&buffer);
    // Every image in a multi-image file becomes a pixmap of the icon; a file whose imageCount is 0
    // is still read once.
    const int count = qMax(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        // Stops at the first image the reader cannot jump to.
        if (i > 0 && !reader.jumpToImage(i)) break;
        const QImage image = reader.read();
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}
