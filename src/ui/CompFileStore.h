#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/system/Part.h"

class QIcon;
class QImage;
class QIODevice;
class QLabel;

// One numbered item of the file store.
struct TStoredItem {
    int Index = -1;
    QString Name;         // a label; nothing looks an item up by it
    QString FileName;     // the name the item is written out under; its extension gives the format
    qint64 FileSize = 0;  // bytes of the file
    qint64 Size = 0;      // bytes of the stored payload
    QString Ratio;        // Size / FileSize as a percentage, "97,46%"
    QByteArray StoredItem;  // the payload: 32-bit count N, then N bytes of one zlib stream that
                            // inflates to a 32-bit length L and the L bytes of the file

    // The file's bytes. Throws std::runtime_error when the payload is damaged.
    QByteArray Data() const;
};

// The file store built into the program: items addressed by index (0 to Count() - 1). Indexes
// that hold nothing are empty items with no name.
class TEstoqArq {
public:
    TEstoqArq();
    ~TEstoqArq();

    int Count() const;
    // The item with that index; throws std::out_of_range for an index outside the store.
    const TStoredItem& Item(int index) const;
    QString FileName(int index) const;
    QByteArray Bytes(int index) const;
    // A readable stream positioned at the first byte of the file.
    std::unique_ptr<QIODevice> Stream(int index) const;
    // Writes the file to path, replacing a file of that name (through a temporary file); false
    // when it cannot be written.
    bool SaveToFile(int index, const QString& path) const;
    // Writes the file under its FileName into folder (created when missing).
    bool SaveToFolder(int index, const QString& folder) const;

    qint64 OriginalSize() const;  // sum of the file sizes
    qint64 Size() const;          // sum of the payload sizes
    QString Ratio() const;        // Size() / OriginalSize(), written like an item's
    QString Version() const { return QStringLiteral("1.1"); }

private:
    std::vector<TStoredItem> m_items;
};

// Picture styles of the room board (the main window's menu).
enum class TPictureStyle { Classico, NovoModelo, Personalizado };

// Members of the operations form: the file store and image helpers.
class CompFileStore : public qv::Part<CompFileStore> {
public:
    CompFileStore();
    virtual ~CompFileStore();

    TEstoqArq EstoqArqExtra;

    // The stored item of a picture name in the style of the room tiles, Config/ModelIcon (0
    // classic, 1 new model, 2 custom; 0 for an unknown name and for every name in the custom
    // style). The main window's style items keep the setting.
    int GetStoredItem(const QString& Img) const;
    static int GetStoredItem(const QString& Img, TPictureStyle style);

    // Puts stored item Indice into the picture of Image by the item's extension.
    bool BmpOrGif(QLabel* Image, int Indice);
    // ".GIF" reads a GIF picture, ".BMP" a bitmap; any other type leaves the picture as it was.
    // True when the picture was replaced.
    bool ImageAssign(QLabel* Image, QIODevice& Stream, const QString& Tipo);
    // By the file's extension: ".GIF", ".BMP" and ".JPG" load; any other leaves the picture.
    bool ImageAssignFile(QLabel* Image, const QString& PathFile);

    // A stored picture as an image (null when the item is no picture).
    QImage StoredImage(int index) const;
    // A stored icon with every size it holds (item 65 is the program's icon).
    QIcon StoredIcon(int index) const;
};
