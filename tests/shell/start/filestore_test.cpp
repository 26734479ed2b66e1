/*
 * Tests the store of bundled extra files (`comp.EstoqArqExtra`) and the picture helpers of
 * `TComponentes` that read from it. Every slot in `kItems` is checked for its name, its payload
 * framing, its decompressed bytes and its stream, and pictures are also checked for size and
 * format. Further tests write items to disk, feed a damaged payload to `Data()`, map picture names
 * to slots for each style setting, and load pictures into a `QLabel` by extension. The fixture
 * builds a fresh `TComponentes` and `TDM` for each test.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QPixmap>
#include <QtEndian>

#include "platform/archive/Zip.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "support/TestEnv.h"

namespace {

class FileStore : public ::testing::Test {
protected:
    TComponentes comp;
    TDM dm;
};

// Index, file name and, for pictures, the size.
struct Expected {
    // Slot position in the store, compared against both the loop key and `TStoredItem::Index`.
    int index;
    // An empty name marks an unused slot. Such a slot must also have an empty `Name` and is
    // refused by `SaveToFolder`.
    const char* fileName;
    // A nonzero width marks the item as a picture, so `StoredImage` must decode it to w x h. Zero
    // means the item is not a picture.
    int w = 0, h = 0;
};

// Lists all 69 slots in order, so the table position equals `index`, and the count check in the
// first test ties the two together.
const Expected kItems[] = {
    {0, "livre.gif", 34, 33},
    {1, "ocupado.gif", 34, 33},
    {2, "reservado.gif", 34, 33},
    {3, "Quarvel.hlp"},
    {4, "limpezaLivre.gif", 34, 33},
    {5, "limpezaOcupado.gif", 34, 33},
    {6, "imagechave.GIF", 14, 16},
    {7, "imageblock.GIF", 16, 16},
    {8, "CobreBemX.dll"},
    {9, "CobrIMGs.zip"},
    {10, ""},
    {11, "Quarvel.cnt"},
    {12, "Quarvel.chm"},
    {13, "lang.xls"},
    {14, "ImageDate.gif", 16, 16},
    {15, "ImageTime.gif", 16, 16},
    {16, "imageRes.GIF", 15, 16},
    {17, "imageHosp.GIF", 12, 16},
    {18, "imageHosps.GIF", 16, 14},
    {19, "AnimGif1.gif", 50, 50},
    {20, "AnimGif2.gif", 31, 30},
    {21, "selo1.gif", 170, 116},
    {22, ""},
    {23, "selo2.gif", 121, 66},
    {24, ""},
    {25, "libeay32.dll"},
    {26, "ssleay32.dll"},
    {27, "Imag1.bmp", 25, 25},
    {28, "Imag2.bmp", 25, 25},
    {29, "Imag3.bmp", 25, 25},
    {30, "Imag4.bmp", 25, 25},
    {31, "CheckIn.bmp", 257, 257},
    {32, "CheckOut.bmp", 257, 257},
    {33, "DoorReserv.bmp", 257, 257},
    {34, "DoorClean.bmp", 257, 257},
    {35, "CheckOutClean.bmp", 257, 257},
    {36, "imagechave.bmp", 16, 16},
    {37, "imageblock.bmp", 16, 16},
    {38, "ImageDate.bmp", 16, 16},
    {39, "ImageTime.bmp", 16, 16},
    {40, "imageRes.bmp", 16, 16},
    {41, "imageHosp.bmp", 16, 16},
    {42, "imageHosps.bmp", 16, 16},
    {43, "capicom.dll"},
    {44, "ca.crt"},
    {45, "ia.crt"},
    {46, "Quarvel.sdb"},
    {47, "Fundo.bmp", 257, 257},
    {48, "CantosPontiagudos.bmp", 257, 257},
    {49, "CantosRedondos.bmp", 257, 257},
    {50, "BordaCircular.bmp", 257, 257},
    {51, "PortaModeloAberto.bmp", 257, 257},
    {52, "PortaModeloFechado.bmp", 257, 257},
    {53, "PortaModeloReservado.bmp", 257, 257},
    {54, "LimpezaLivre.bmp", 257, 257},
    {55, "LimpezaOcupado.bmp", 257, 257},
    {56, "imagechavem.bmp", 16, 16},
    {57, "imageblockm.bmp", 16, 16},
    {58, "ImageDatem.bmp", 16, 16},
    {59, "ImageTimem.bmp", 16, 16},
    {60, "imageResm.bmp", 16, 16},
    {61, "imageHospm.bmp", 16, 16},
    {62, "imageHospsm.bmp", 16, 16},
    {63, "Imag5.bmp", 25, 25},
    {64, "ACBr.dll"},
    {65, "Quarvel.ico", 16, 16},
    {66, "logo.bmp", 818, 468},
    {67, "qrpdflib.dll"},
    {68, "GoogleTranslateAPI.dll"},
};

// Bits per pixel of a Windows bitmap, from its header.
int bmpBits(const QByteArray& bmp) {
    // Reads the 16-bit little-endian bit count at byte 28 of the bitmap header. Any input of 30
    // bytes or less gives 0, so a short or empty item fails the depth checks instead of reading
    // out of bounds.
    return bmp.size() > 30 ? qFromLittleEndian<quint16>(bmp.constData() + 28) : 0;
}

}  // namespace

// Walks every slot and cross-checks the per-item fields against the store's totals, which are
// summed in `original` and `packed`.
TEST_F(FileStore, EveryItemResolvesToItsFileNameAndBytes) {
    const TEstoqArq& store = comp.EstoqArqExtra;
    ASSERT_EQ(store.Count(), 69);
    qint64 original = 0, packed = 0;
    for (const Expected& e : kItems) {
        SCOPED_TRACE(e.index);
        const TStoredItem& item = store.Item(e.index);
        EXPECT_EQ(item.Index, e.index);
        EXPECT_EQ(item.FileName, QString::fromLatin1(e.fileName));
        EXPECT_EQ(store.FileName(e.index), item.FileName);
        EXPECT_EQ(item.Name.isEmpty(), item.FileName.isEmpty());

        // Payload: a count, then one zlib stream at the maximum level holding a length and the
        // file.
        ASSERT_GE(item.StoredItem.size(), 6);
        // The leading 32-bit little-endian count equals the bytes that follow it. For example, a
        // 100-byte payload must begin with 96.
        EXPECT_EQ(qFromLittleEndian<quint32>(item.StoredItem.constData()),
                  quint32(item.StoredItem.size() - 4));
        // Bytes 4 and 5 must be the zlib header that marks the maximum compression level.
        EXPECT_EQ(quint8(item.StoredItem[4]), 0x78);
        EXPECT_EQ(quint8(item.StoredItem[5]), 0xDA);
        const QByteArray bytes = store.Bytes(e.index);
        // `FileSize` is the length after decompression, not the stored length.
        EXPECT_EQ(bytes.size(), item.FileSize);
        EXPECT_EQ(item.Size, item.StoredItem.size());
        // Worked example: Size 50 and FileSize 200 give 25.00, formatted as "25,00%" with a comma
        // decimal separator. An empty file gives "0,00%" instead of dividing by zero.
        const double pct = item.FileSize ? 100.0 * double(item.Size) / double(item.FileSize) : 0.0;
        EXPECT_EQ(item.Ratio,
                  QString::number(pct, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')) +
                      QLatin1Char('%'));
        original += item.FileSize;
        packed += item.Size;

        // Each call hands out a fresh device that is positioned at 0 and owned by the caller.
        const std::unique_ptr<QIODevice> stream = store.Stream(e.index);
        EXPECT_EQ(stream->pos(), 0);
        EXPECT_EQ(stream->readAll(), bytes);

        if (e.w) {
            const QImage image = comp.StoredImage(e.index);
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.size(), QSize(e.w, e.h));
        } else if (item.FileSize && e.index != 9 && e.index != 13) {
            ADD_FAILURE() << "unexpected content in item "
                          << e.index;  // libraries, certificates, help
        }
    }
    EXPECT_EQ(store.OriginalSize(), original);
    EXPECT_EQ(store.Size(), packed);
    EXPECT_EQ(store.Version(), QStringLiteral("1.1"));
    // `Item` accepts indices 0..68 only and throws outside that range at either end.
    EXPECT_THROW(store.Item(69), std::out_of_range);
    EXPECT_THROW(store.Item(-1), std::out_of_range);
}

// Checks the signatures of the GIFs and bitmaps, the bit depths of selected bitmaps, the frames of
// the icon, the animation of two GIFs, and the zip archive in slot 9.
TEST_F(FileStore, PicturesHaveTheirFormatsAndTheIconItsSizes) {
    const TEstoqArq& store = comp.EstoqArqExtra;
    for (const Expected& e : kItems) {
        if (!e.w) continue;
        const QString ext = QFileInfo(QString::fromLatin1(e.fileName)).suffix().toLower();
        const QByteArray bytes = store.Bytes(e.index);
        if (ext == QLatin1String("gif")) {
            EXPECT_TRUE(bytes.startsWith("GIF89a")) << e.index;
        } else if (ext == QLatin1String("bmp")) {
            EXPECT_TRUE(bytes.startsWith("BM")) << e.index;
        }
    }
    // Bit depths the custom style's layers and the logo are drawn in.
    const struct {
        int index, bits;
    } depths[] = {{27, 24}, {31, 24}, {36, 24}, {47, 4}, {48, 4},  {49, 24}, {51, 4},
                  {52, 24}, {53, 1},  {54, 1},  {55, 1}, {56, 24}, {66, 8}};
    // Example: for slot 53 the header must report 1 bit per pixel.
    for (const auto& d : depths) EXPECT_EQ(bmpBits(store.Bytes(d.index)), d.bits) << d.index;

    QBuffer ico;
    ico.setData(store.Bytes(65));
    ico.open(QIODevice::ReadOnly);
    QImageReader reader(&ico);
    // The stored `.ico` must contain five images, which are then read one by one.
    ASSERT_EQ(reader.imageCount(), 5);
    QList<int> sizes;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(reader.jumpToImage(i));
        const QImage img = reader.read();
        EXPECT_EQ(img.width(), img.height());
        sizes << img.width();
    }
    std::sort(sizes.begin(), sizes.end());
    // Sorting makes the check independent of the order the frames appear in the file.
    EXPECT_EQ(sizes, (QList<int>{16, 32, 48, 64, 128}));
    // The `QIcon` built from slot 65 must expose all five sizes.
    EXPECT_EQ(comp.StoredIcon(65).availableSizes().size(), 5);

    for (int index : {19, 20}) {
        QBuffer gif;
        gif.setData(store.Bytes(index));
        // `QMovie` needs more than one frame to show animation, so slots 19 and 20 must each have
        // several.
        QMovie movie(&gif);
        EXPECT_TRUE(movie.isValid()) << index;
        EXPECT_GT(movie.frameCount(), 1) << index;
    }
    // The boleto images archive is a valid, empty zip archive.
    const QString zip = qvtest::tempPath(QStringLiteral("CobrIMGs.zip"));
    ASSERT_TRUE(store.SaveToFolder(9, qvtest::dataDir()));
    qv::archive::ZipReader archive(zip);
    EXPECT_TRUE(archive.isOpen());
    EXPECT_TRUE(archive.entries().isEmpty());
}

// An existing longer file must be fully overwritten, with no old tail left, and no other file may
// remain in the folder.
TEST_F(FileStore, WritesAnItemUnderItsNameReplacingAnOldFile) {
    const QString folder = qvtest::tempPath(QStringLiteral("out/sub"));
    const QString path = folder + QStringLiteral("/Quarvel.ico");
    QDir().mkpath(folder);
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older, longer file that must be replaced entirely by the stored icon bytes");
    }
    ASSERT_TRUE(comp.EstoqArqExtra.SaveToFolder(65, folder));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), comp.EstoqArqExtra.Bytes(65));
    // Only the target file may remain in the folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("Quarvel.ico")});

    // Slot 25 holds an empty payload yet has a name, so saving it still produces a zero-byte file.
    ASSERT_TRUE(comp.EstoqArqExtra.SaveToFolder(25, folder));  // an empty item gives an empty file
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/libeay32.dll")).size(), 0);
    EXPECT_FALSE(comp.EstoqArqExtra.SaveToFolder(10, folder));  // an unused index has no file name
}

// `Data()` must throw instead of returning partial or garbled bytes.
TEST_F(FileStore, ADamagedPayloadIsReportedNotReturned) {
    TStoredItem item = comp.EstoqArqExtra.Item(0);
    QByteArray broken = item.StoredItem;
    // Inverting one byte in the middle corrupts the compressed stream.
    broken[broken.size() / 2] = char(~broken[broken.size() / 2]);
    item.StoredItem = broken;
    EXPECT_THROW(item.Data(), std::runtime_error);
    // Three bytes is shorter than the 4-byte count, so the payload framing itself is invalid.
    item.StoredItem = item.StoredItem.left(3);
    EXPECT_THROW(item.Data(), std::runtime_error);
}

// `GetStoredItem` maps a control's picture name to a slot. Classico uses the GIF slots, NovoModelo
// uses the bitmap slots, and Personalizado always gives 0.
TEST_F(FileStore, PictureNamesGiveTheStoredItemOfTheStyle) {
    const struct {
        const char* name;
        int classico, novo;
    } cases[] = {{"Imag1", 0, 27},       {"Image0", 0, 31},
                 {"Imag2", 1, 28},       {"Image1", 1, 32},
                 {"Imag3", 2, 29},       {"Image2", 2, 33},
                 {"Imag4", 4, 30},       {"Image4", 4, 34},
                 {"Imag5", 5, 63},       {"Image5", 5, 35},
                 {"ImageBlock6", 6, 36}, {"ImageBlock7", 7, 37},
                 {"ImageDate", 14, 38},  {"ImageTime", 15, 39},
                 {"ImageRes", 16, 40},   {"ImageHosp", 17, 41},
                 {"ImageHosps", 18, 42}, {"ImageBlock0", 0, 0},
                 {"image0", 0, 0},       {"", 0, 0}};
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(CompFileStore::GetStoredItem(name, TPictureStyle::Classico), c.classico)
            << c.name;
        EXPECT_EQ(CompFileStore::GetStoredItem(name, TPictureStyle::NovoModelo), c.novo) << c.name;
        EXPECT_EQ(CompFileStore::GetStoredItem(name, TPictureStyle::Personalizado), 0) << c.name;
    }
    // The style setting decides.
    EXPECT_EQ(comp.GetStoredItem(QStringLiteral("Image1")), 1);
    comp.WriteSetting(QStringLiteral("Config"), QStringLiteral("ModelIcon"), QStringLiteral("1"));
    EXPECT_EQ(comp.GetStoredItem(QStringLiteral("Image1")), 32);
    comp.WriteSetting(QStringLiteral("Config"), QStringLiteral("ModelIcon"), QStringLiteral("2"));
    EXPECT_EQ(comp.GetStoredItem(QStringLiteral("Image1")), 0);
}

// `BmpOrGif` picks a decoder from the item's extension, ignoring case. When it fails, it returns
// false and leaves the label's pixmap as it was.
TEST_F(FileStore, ImageHelpersLoadByExtensionAndLeaveThePictureOtherwise) {
    QLabel label;
    ASSERT_TRUE(comp.BmpOrGif(&label, 1));  // ".gif"
    EXPECT_EQ(label.pixmap().size(), QSize(34, 33));
    ASSERT_TRUE(comp.BmpOrGif(&label, 16));  // ".GIF"
    EXPECT_EQ(label.pixmap().size(), QSize(15, 16));
    ASSERT_TRUE(comp.BmpOrGif(&label, 66));  // ".bmp"
    EXPECT_EQ(label.pixmap().size(), QSize(818, 468));
    EXPECT_FALSE(comp.BmpOrGif(&label, 65));  // ".ico": neither GIF nor bitmap
    EXPECT_EQ(label.pixmap().size(), QSize(818, 468));

    // A stream is read as the type it is said to be.
    QBuffer gif;
    gif.setData(comp.EstoqArqExtra.Bytes(0));
    gif.open(QIODevice::ReadOnly);
    // The stream is decoded as the declared type: GIF bytes declared as BMP fail, and the 818 x
    // 468 logo stays on the label.
    EXPECT_FALSE(comp.ImageAssign(&label, gif, QStringLiteral(".BMP")));
    EXPECT_EQ(label.pixmap().size(), QSize(818, 468));

    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const struct {
        const char* name;
        const char* format;
        bool loads;
    } files[] = {{"logo.jpg", "JPG", true},      {"logo2.JPG", "JPG", true},
                 {"logo.gif", nullptr, true},    {"logo.bmp", "BMP", true},
                 {"logo.jpeg", "JPG", false},    {"logo.png", "PNG", false},
                 {"missing.jpg", nullptr, false}};
    for (const auto& f : files) {
        const QString path = qvtest::tempPath(QString::fromLatin1(f.name));
        if (QByteArray(f.name) == "logo.gif") {
            // This case has no format, so the GIF file is written from slot 14 instead of encoding
            // `picture`.
            ASSERT_TRUE(comp.EstoqArqExtra.SaveToFile(14, path));  // a 16 x 16 GIF
        } else if (f.format) {
            // "missing.jpg" also has no format, so it is never written, which exercises the
            // missing-file path.
            ASSERT_TRUE(picture.save(path, f.format)) << f.name;
        }
        // A 1 x 1 placeholder makes it visible whether a failed load left the pixmap untouched.
        label.setPixmap(QPixmap(1, 1));
        // `ImageAssignFile` accepts .jpg, .gif and .bmp in any case. It rejects .jpeg and .png
        // even when the file is a valid image.
        EXPECT_EQ(comp.ImageAssignFile(&label, path), f.loads) << f.name;
        const QSize want = !f.loads                           ? QSize(1, 1)
                           : QByteArray(f.name) == "logo.gif" ? QSize(16, 16)
                                                              : QSize(40, 30);
        EXPECT_EQ(label.pixmap().size(), want) << f.name;
    }
}
