// Draws the pictures of the file store into a folder (resources/filestore):
//
//   qv_filestore_draw <folder>
//
// Writes GIF pictures (with an encoder of its own: Qt reads GIF but does not write it), Windows
// bitmaps at the bit depths the program expects, the program icon with five sizes, and the empty
// boleto image archive. Everything is drawn here with QPainter.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

// Folder every picture is written into; main sets it from the command line before any call to
// save, which joins each file name onto it.
QString g_out;

// Every failure goes through here. It prints the reason after the tool's name on stderr and exits
// with status 1, so a run that stops half-way leaves only the files already saved.
[[noreturn]] void die(const QString& why) {
    std::fprintf(stderr, "qv_filestore_draw: %s\n", qPrintable(why));
    std::exit(1);
}

// Opening with Truncate replaces a file left by an earlier run. A short write counts as a failure
// just like a failed open, so a file is never kept half-written.
void save(const QString& name, const QByteArray& bytes) {
    QFile f(QDir(g_out).filePath(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        die(QStringLiteral("cannot write %1").arg(f.fileName()));
}

// Appends the low 16 bits of v with the low byte first, the byte order GIF, BMP and ICO headers
// use. For example, 0x1234 becomes 0x34 then 0x12, and bits above 16 are dropped.
void le16(QByteArray& b, int v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

// Appends v as four little-endian bytes, low byte first. For example, 40 becomes 28 00 00 00 in
// hex.
void le32(QByteArray& b, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

// ---------------------------------------------------------------- GIF

struct Frame {
    // Pixels at or above the 128 alpha threshold are written fully opaque, so partial alpha from
    // anti-aliasing is lost at the edge.
    QImage image;   // ARGB32; alpha below 128 is transparent
    // Delay in hundredths of a second, the GIF unit; it is written only for animations, since
    // single frames get 0.
    int delayCs = 10;
};

// Builds one palette for all frames: index 0 transparent (when used), then the colours seen.
// Pictures with more colours than fit are reduced first.
struct Palette {
    std::vector<QRgb> colours;
    bool transparent = false;
    // Maps each opaque colour to its table slot; transparent pixels are not in it and are written
    // as index 0.
    std::map<QRgb, int> index;
};

// Turns each pixel into either fully transparent black or an opaque colour with alpha 255. After
// this, an equal colour always compares equal in the palette maps. The flag is only ever set,
// never cleared, so one transparent pixel in any frame marks the whole palette.
QImage flatten(const QImage& in, bool* hasTransparency) {
    QImage img = in.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = line[x];
            // Alpha 127 or less counts as transparent; 128 or more is kept as opaque.
            if (qAlpha(p) < 128) {
                line[x] = qRgba(0, 0, 0, 0);
                *hasTransparency = true;
            } else {
                // The conversion to ARGB32 has already undone premultiplication, so these are the
                // true colour channels.
                line[x] = qRgb(qRed(p), qGreen(p), qBlue(p));
            }
        }
    }
    return img;
}

// Flattens every frame in place, so the caller's frames hold the pixels that will be indexed. It
// then gathers the distinct opaque colours across all frames into a single shared table.
Palette makePalette(std::vector<Frame>& frames) {
    Palette pal;
    for (Frame& f : frames)
        f.image = flatten(f.image, &pal.transparent);
    // A std::map keeps the colours sorted by their QRgb value, so the palette order is the same on
    // every run.
    std::map<QRgb, int> seen;
    for (const Frame& f : frames)
        for (int y = 0; y < f.image.height(); ++y)
            for (int x = 0; x < f.image.width(); ++x)
                if (qAlpha(f.image.pixel(x, y)) == 255)
                    seen[f.image.pixel(x, y)] = 1;
    // One slot is held back for transparency, leaving 255 colours for the opaque pixels.
    const int room = pal.transparent ? 255 : 256;
    if (int(seen.size()) > room) {
        // Reduce every frame to a 6x7x6 colour cube.
        seen.clear();
        for (Frame& f : frames)
            for (int y = 0; y < f.image.height(); ++y)
                for (int x = 0; x < f.image.width(); ++x) {
                    const QRgb p = f.image.pixel(x, y);
                    if (qAlpha(p) != 255)
                        continue;
                    // Each channel is snapped to the nearest of evenly spaced levels. For example,
                    // red 200 with 6 levels gives round(200*5/255)=4, then 4*255/5=204. Green 200
                    // with 7 levels gives 5, then 212.5, which rounds to 213.
                    auto q = [](int v, int steps) { return qRound(qRound(v * (steps - 1) / 255.0) * 255.0 / (steps - 1)); };
                    // The cube has 6*7*6=252 colours, so it always fits the 255 slots left when
                    // transparency takes one.
                    const QRgb r = qRgb(q(qRed(p), 6), q(qGreen(p), 7), q(qBlue(p), 6));
                    f.image.setPixel(x, y, r);
                    seen[r] = 1;
                }
    }
    // The transparent slot must be index 0, because pixel indexing writes 0 for every transparent
    // pixel.
    if (pal.transparent)
        pal.colours.push_back(qRgb(255, 255, 255));
    for (const auto& [c, unused] : seen) {
        pal.index[c] = int(pal.colours.size());
        pal.colours.push_back(c);
    }
    // A GIF colour table has at least 2 entries, so a single-colour picture is padded with black.
    if (pal.colours.size() < 2)
        pal.colours.push_back(qRgb(0, 0, 0));
    return pal;
}

// Packs variable-width LZW codes least significant bit first, the order GIF needs. After each put,
// fewer than 8 bits remain pending in the accumulator. Codes are at most 12 bits wide, so the
// accumulator never passes 19 bits.
class BitWriter {
public:
    void put(int code, int bits) {
        // The new code goes above the bits still waiting. For example, 3 pending bits plus a 9-bit
        // code make 12 bits, one byte is emitted, and 4 bits stay.
        m_acc |= quint32(code) << m_n;
        m_n += bits;
        while (m_n >= 8) {
            m_bytes.append(char(m_acc & 0xFF));
            m_acc >>= 8;
            m_n -= 8;
        }
    }
    // The last partial byte is padded with zero high bits. The accumulator is reset, but the bytes
    // already collected stay.
    QByteArray finish() {
        if (m_n > 0)
            m_bytes.append(char(m_acc & 0xFF));
        m_acc = 0;
        m_n = 0;
        return m_bytes;
    }

private:
    QByteArray m_bytes;
    quint32 m_acc = 0;
    int m_n = 0;
};

// GIF LZW encoder. The dictionary maps a (prefix code, next pixel) pair to a new code, and the
// longest known run is extended pixel by pixel. Codes are emitted at the current width, which
// grows as the table fills. A clear code starts the stream and resets the table when it reaches
// 4095. The end-of-information code closes the stream.
QByteArray lzw(const std::vector<int>& pixels, int minCodeSize) {
    // For example, minCodeSize 2 gives clear=4 and eoi=5, so the first free code is 6 and codes
    // start 3 bits wide.
    const int clear = 1 << minCodeSize;
    const int eoi = clear + 1;
    int codeSize = minCodeSize + 1;
    int maxCode = eoi;
    std::map<quint32, int> dict;
    BitWriter out;
    out.put(clear, codeSize);
    // An empty image still yields a valid stream: clear then end.
    if (pixels.empty()) {
        out.put(eoi, codeSize);
        return out.finish();
    }
    int cur = pixels[0];
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        const int k = pixels[i];
        // A prefix code of up to 12 bits shifted by 8, plus a pixel that fits in 8 bits since
        // minCodeSize is at most 8, makes a key unique to each pair.
        const quint32 key = (quint32(cur) << 8) | quint32(k);
        const auto it = dict.find(key);
        if (it != dict.end()) {
            cur = it->second;
            continue;
        }
        // The pair is new, so the longest run found so far is emitted. The pair then gets the next
        // code and the run restarts at this pixel.
        out.put(cur, codeSize);
        dict[key] = ++maxCode;
        // Width grows once the assigned code no longer fits. With minCodeSize 2, assigning code 8
        // moves the width from 3 to 4 bits.
        if (maxCode >= (1 << codeSize))
            ++codeSize;
        // 4095 is the largest 12-bit code. The clear is written at the current width before
        // everything resets to the starting width.
        if (maxCode == 4095) {
            out.put(clear, codeSize);
            dict.clear();
            codeSize = minCodeSize + 1;
            maxCode = eoi;
        }
        cur = k;
    }
    out.put(cur, codeSize);
    out.put(eoi, codeSize);
    return out.finish();
}

// Frames are taken by value because makePalette rewrites their pixels. There must be at least one
// frame, and each is read at the first frame's width and height. Order: palette first, since its
// size sets the code widths; then the header and global table; the optional loop block; then each
// frame's control block, descriptor and LZW data.
QByteArray gif(std::vector<Frame> frames, bool loop) {
    const Palette pal = makePalette(frames);
    // Smallest power of two that holds the palette. For example, 5 colours give bits 3 and an
    // 8-entry table.
    int bits = 1;
    while ((1 << bits) < int(pal.colours.size()))
        ++bits;
    const int w = frames.front().image.width(), h = frames.front().image.height();
    QByteArray b("GIF89a");
    le16(b, w);
    le16(b, h);
    // Packed flags: a global colour table is present, colour resolution is 8 bits, and the table
    // size is 2^(bits).
    b.append(char(0x80 | 0x70 | (bits - 1)));
    // Background colour index 0, then a pixel aspect ratio of 0 meaning none given.
    b.append(char(0));
    b.append(char(0));
    // The table is padded with black up to the 2^bits entries the header declares.
    for (int i = 0; i < (1 << bits); ++i) {
        const QRgb c = i < int(pal.colours.size()) ? pal.colours[std::size_t(i)] : qRgb(0, 0, 0);
        b.append(char(qRed(c)));
        b.append(char(qGreen(c)));
        b.append(char(qBlue(c)));
    }
    if (loop) {
        // Application extension block that makes viewers repeat the animation. The loop count
        // written next is 0, meaning repeat forever.
        b.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
        le16(b, 0);
        b.append(char(0));
    }
    for (const Frame& f : frames) {
        // A graphic control block is needed only to mark the transparent index or to give a frame
        // delay.
        if (pal.transparent || frames.size() > 1) {
            b.append(char(0x21));
            b.append(char(0xF9));
            b.append(char(4));
            // Disposal method 2, restore to background, is set only for animations so each frame
            // replaces the last. Bit 0 says index 0 is transparent.
            b.append(char((frames.size() > 1 ? (2 << 2) : 0) | (pal.transparent ? 1 : 0)));
            le16(b, frames.size() > 1 ? f.delayCs : 0);
            // Transparent colour index 0, matching the slot makePalette reserved; the next zero
            // ends the block.
            b.append(char(0));
            b.append(char(0));
        }
        // Image descriptor: each frame covers the whole screen from the origin.
        b.append(char(0x2C));
        le16(b, 0);
        le16(b, 0);
        le16(b, w);
        le16(b, h);
        // No local colour table and no interlacing, so every frame uses the global table.
        b.append(char(0));
        std::vector<int> px;
        px.reserve(std::size_t(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb p = f.image.pixel(x, y);
                // at() finds every opaque pixel, since the palette was built from these same
                // flattened or reduced images.
                px.push_back(qAlpha(p) == 255 ? pal.index.at(p) : 0);
            }
        // GIF does not allow a minimum code size below 2, so a 2-colour palette (bits 1) still
        // encodes with 2.
        const int minCodeSize = qMax(2, bits);
        b.append(char(minCodeSize));
        const QByteArray data = lzw(px, minCodeSize);
        // Image data is split into sub-blocks of at most 255 bytes, each led by its length. For
        // example, 600 bytes go out as 255, 255 and 90.
        for (qsizetype i = 0; i < data.size(); i += 255) {
            const qsizetype n = qMin<qsizetype>(255, data.size() - i);
            b.append(char(n));
            b.append(data.mid(i, n));
        }
        // A zero-length sub-block ends the frame's data; 0x3B ends the file.
        b.append(char(0));
    }
    b.append(char(0x3B));
    return b;
}

// A still picture: one frame, delay 0, no loop block. A graphic control block appears only if the
// picture has transparent pixels.
QByteArray gif(const QImage& image) { return gif({Frame{image, 0}}, false); }

// ---------------------------------------------------------------- BMP

QByteArray bmpHeader(int w, int h, int bits, int paletteSize, quint32 imageSize) {
    // The 14-byte file header and the 40-byte info header are followed by the palette at 4 bytes
    // per colour. The pixels start at their sum, written as the data offset.
    QByteArray b("BM");
    const quint32 offset = 14 + 40 + quint32(paletteSize) * 4;
    le32(b, offset + imageSize);
    le32(b, 0);
    le32(b, offset);
    le32(b, 40);
    le32(b, quint32(w));
    // A positive height means the rows are stored bottom-up, so both pixel writers walk y from the
    // last row to the first.
    le32(b, quint32(h));
    le16(b, 1);
    le16(b, bits);
    le32(b, 0);  // no compression
    le32(b, imageSize);
    le32(b, 2835);  // 72 dpi
    le32(b, 2835);
    // Colours used equals the full table written, 2^bits for indexed forms and 0 for 24-bit.
    le32(b, quint32(paletteSize));
    le32(b, 0);
    return b;
}

// Writes 24-bit pixels as blue, green, red. Alpha is dropped by the RGB32 conversion.
QByteArray bmp24(const QImage& in) {
    const QImage img = in.convertToFormat(QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    // Each row is padded to a multiple of 4 bytes. For example, width 25 gives 75 bytes rounded up
    // to 78.
    const int stride = (w * 3 + 3) & ~3;
    QByteArray b = bmpHeader(w, h, 24, 0, quint32(stride * h));
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row;
        for (int x = 0; x < w; ++x) {
            const QRgb p = img.pixel(x, y);
            row.append(char(qBlue(p)));
            row.append(char(qGreen(p)));
            row.append(char(qRed(p)));
        }
        row.append(QByteArray(stride - row.size(), '\0'));
        b.append(row);
    }
    return b;
}

// A bitmap with a palette of 2, 16 or 256 colours. Every pixel must be one of the palette's
// colours (draw without anti-aliasing); the 8-bit form may instead take any picture, which is
// reduced to 256 colours first.
QByteArray bmpIndexed(const QImage& in, int bits, std::vector<QRgb> palette = {}) {
    // When no palette is given, Qt reduces the picture to an 8-bit indexed one without dithering.
    // Its colour table becomes the palette, and the picture is redrawn from the reduced pixels so
    // every pixel is in that table.
    QImage img = in.convertToFormat(QImage::Format_RGB32);
    if (palette.empty()) {
        const QImage reduced = img.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
        for (QRgb c : reduced.colorTable())
            palette.push_back(c | 0xFF000000u);
        img = reduced.convertToFormat(QImage::Format_RGB32);
    }
    // The palette must fit the bit depth: 2 colours for 1-bit, 16 for 4-bit, 256 for 8-bit.
    if (int(palette.size()) > (1 << bits))
        die(QStringLiteral("a %1-bit bitmap has too many colours").arg(bits));
    std::map<QRgb, int> index;
    // Alpha is forced to 255 on both sides of the lookup, so only the red, green and blue channels
    // decide the match.
    for (std::size_t i = 0; i < palette.size(); ++i)
        index.emplace(palette[i] | 0xFF000000u, int(i));
    const int w = img.width(), h = img.height();
    // Rows are padded to whole 32-bit words. For example, width 257 at 4 bits is 1028 bits, giving
    // 33 words or 132 bytes; at 1 bit it gives 9 words or 36 bytes.
    const int stride = ((w * bits + 31) / 32) * 4;
    QByteArray b = bmpHeader(w, h, bits, 1 << bits, quint32(stride * h));
    // The colour table is always 2^bits entries of blue, green, red and a zero byte, with unused
    // slots black.
    for (int i = 0; i < (1 << bits); ++i) {
        const QRgb c = i < int(palette.size()) ? palette[std::size_t(i)] : 0;
        b.append(char(qBlue(c)));
        b.append(char(qGreen(c)));
        b.append(char(qRed(c)));
        b.append(char(0));
    }
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < w; ++x) {
            const auto it = index.find(img.pixel(x, y) | 0xFF000000u);
            if (it == index.end())
                die(QStringLiteral("a pixel outside the palette at %1,%2").arg(x).arg(y));
            const int v = it->second;
            // The leftmost pixel takes the high bits of its byte. At 4 bits, x=2 starts at bit 8
            // (byte 1, shift 4, high nibble) and x=3 at bit 12 (byte 1, shift 0, low nibble).
            const int bit = x * bits;
            const int shift = 8 - bits - (bit % 8);
            row[bit / 8] = char(uchar(row[bit / 8]) | uchar(v << shift));
        }
        b.append(row);
    }
    return b;
}

const std::vector<QRgb> kBlackWhite = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
// The 16 classic colours of a 4-bit bitmap.
const std::vector<QRgb> kSixteen = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(128, 128, 128),
    qRgb(192, 192, 192), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};

// ---------------------------------------------------------------- ICO

QByteArray ico(const std::vector<QImage>& images) {
    // Each image becomes a 32-bit DIB with its own alpha channel, followed by a 1-bit AND mask.
    // The directory is written after all DIBs are built, because each entry needs its DIB's size
    // and offset.
    std::vector<QByteArray> dibs;
    for (const QImage& in : images) {
        const QImage img = in.convertToFormat(QImage::Format_ARGB32);
        const int w = img.width(), h = img.height();
        // Each mask row is 1 bit per pixel, padded to 32-bit words. For width 16, that is 4 bytes.
        const int maskStride = ((w + 31) / 32) * 4;
        QByteArray d;
        le32(d, 40);
        le32(d, quint32(w));
        // The ICO format's DIB header gives twice the image height, covering the colour rows and
        // the mask rows together.
        le32(d, quint32(h * 2));
        le16(d, 1);
        le16(d, 32);
        le32(d, 0);
        // Image size covers the pixels and the mask. For 16x16, that is 1024+64=1088 bytes, plus
        // the 40-byte header, for a 1128-byte DIB.
        le32(d, quint32(w * h * 4 + maskStride * h));
        le32(d, 0);
        le32(d, 0);
        le32(d, 0);
        le32(d, 0);
        for (int y = h - 1; y >= 0; --y)
            for (int x = 0; x < w; ++x) {
                const QRgb p = img.pixel(x, y);
                d.append(char(qBlue(p)));
                d.append(char(qGreen(p)));
                d.append(char(qRed(p)));
                d.append(char(qAlpha(p)));
            }
        for (int y = h - 1; y >= 0; --y) {
            QByteArray row(maskStride, '\0');
            for (int x = 0; x < w; ++x)
                if (qAlpha(img.pixel(x, y)) == 0)
                    row[x / 8] = char(uchar(row[x / 8]) | uchar(0x80 >> (x % 8)));
            d.append(row);
        }
        dibs.push_back(d);
    }
    QByteArray b;
    // Header: reserved 0, type 1 for an icon, then the number of images.
    le16(b, 0);
    le16(b, 1);
    le16(b, int(images.size()));
    // The first image follows the 6-byte header and a 16-byte entry per image. For five sizes,
    // that is offset 86, then 86+1128=1214 for the second.
    quint32 offset = 6 + 16 * quint32(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int w = images[i].width(), h = images[i].height();
        // A byte cannot hold 256, so the format writes 0 for a width or height of 256 or more.
        b.append(char(w >= 256 ? 0 : w));
        b.append(char(h >= 256 ? 0 : h));
        b.append(char(0));
        b.append(char(0));
        le16(b, 1);
        le16(b, 32);
        le32(b, quint32(dibs[i].size()));
        le32(b, offset);
        offset += quint32(dibs[i].size());
    }
    for (const QByteArray& d : dibs)
        b.append(d);
    return b;
}

// ---------------------------------------------------------------- drawing

const QColor kFree(46, 158, 68);
const QColor kOccupied(198, 40, 40);
const QColor kReserved(224, 138, 0);
const QColor kFrame(90, 64, 44);
const QColor kClean(30, 110, 200);

// Premultiplied ARGB is the format QPainter draws fastest into. The ground defaults to
// transparent; the GIF, BMP and ICO writers convert it as each needs.
QImage canvas(int w, int h, QColor ground = Qt::transparent) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(ground);
    return img;
}

// Room states: 0 free, 1 occupied, 2 reserved, 4 free being cleaned, 5 occupied being cleaned.
QColor stateColour(int state) {
    switch (state) {
    case 1:
    case 5:
        return kOccupied;
    case 2:
        return kReserved;
    default:
        return kFree;
    }
}

// Draws a head and a rounded torso standing on base, size tall. The head's centre is 0.72·size up,
// with radius 0.2·size.
void drawPerson(QPainter& p, QPointF base, qreal size, QColor colour) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QPointF(base.x(), base.y() - size * 0.72), size * 0.2, size * 0.2);
    QPainterPath body;
    body.moveTo(base.x() - size * 0.34, base.y());
    body.quadTo(base.x() - size * 0.34, base.y() - size * 0.46, base.x(), base.y() - size * 0.46);
    body.quadTo(base.x() + size * 0.34, base.y() - size * 0.46, base.x() + size * 0.34, base.y());
    body.closeSubpath();
    p.drawPath(body);
}

void drawBucket(QPainter& p, QRectF r) {
    // Widths have a 1-pixel floor, so the 16-pixel icons drawn without anti-aliasing keep visible
    // strokes.
    p.setPen(QPen(kClean.darker(140), qMax(1.0, r.width() / 14)));
    p.setBrush(kClean);
    QPolygonF pail;
    pail << QPointF(r.left(), r.top() + r.height() * 0.35) << QPointF(r.right(), r.top() + r.height() * 0.35)
         << QPointF(r.right() - r.width() * 0.15, r.bottom()) << QPointF(r.left() + r.width() * 0.15, r.bottom());
    p.drawPolygon(pail);
    p.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree, so 180*16 is the upper half circle used as the
    // handle.
    p.drawArc(QRectF(r.left() + r.width() * 0.1, r.top(), r.width() * 0.8, r.height() * 0.7), 0, 180 * 16);
    // the mop's handle
    p.setPen(QPen(QColor(150, 110, 60), qMax(1.0, r.width() / 9)));
    p.drawLine(QPointF(r.right() - r.width() * 0.25, r.top() + r.height() * 0.4),
               QPointF(r.right() + r.width() * 0.1, r.top() - r.height() * 0.45));
}

void drawCalendar(QPainter& p, QRectF r, QColor header) {
    p.setPen(QPen(QColor(60, 60, 60), qMax(1.0, r.width() / 16)));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(Qt::NoPen);
    p.setBrush(header);
    p.drawRect(QRectF(r.left(), r.top(), r.width(), r.height() * 0.3));
    p.setBrush(QColor(60, 60, 60));
    // A 3-by-2 grid of day cells below the coloured header band, which covers the top 30%.
    const qreal cw = r.width() / 4, ch = r.height() * 0.7 / 3;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawRect(QRectF(r.left() + cw * (0.5 + col * 1.05), r.top() + r.height() * 0.38 + ch * row * 1.1,
                              cw * 0.6, ch * 0.55));
}

// A door of the room board in the given state, filling r.
void drawRoom(QPainter& p, QRectF r, int state) {
    // Layers are drawn back to front: frame, gradient leaf, panel outlines, knob, then the state's
    // sign over the lower corners.
    const QColor door = stateColour(state);
    const qreal w = r.width(), h = r.height();
    // frame
    p.setPen(Qt::NoPen);
    p.setBrush(kFrame);
    p.drawRect(QRectF(r.left() + w * 0.18, r.top() + h * 0.04, w * 0.64, h * 0.92));
    // leaf
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, door.lighter(125));
    g.setColorAt(1, door.darker(115));
    p.setBrush(g);
    const QRectF leaf(r.left() + w * 0.24, r.top() + h * 0.1, w * 0.52, h * 0.86);
    p.drawRect(leaf);
    // panels
    p.setPen(QPen(door.darker(140), qMax(1.0, w / 34)));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(leaf.left() + leaf.width() * 0.18, leaf.top() + leaf.height() * 0.08,
                      leaf.width() * 0.64, leaf.height() * 0.34));
    p.drawRect(QRectF(leaf.left() + leaf.width() * 0.18, leaf.top() + leaf.height() * 0.52,
                      leaf.width() * 0.64, leaf.height() * 0.38));
    // knob
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 200, 60));
    p.drawEllipse(QPointF(leaf.right() - leaf.width() * 0.14, leaf.center().y() + leaf.height() * 0.04),
                  qMax(1.0, w * 0.035), qMax(1.0, w * 0.035));
    // Occupied and occupied-being-cleaned both show a guest; a cleaning state also adds the bucket
    // below.
    if (state == 1 || state == 5)
        drawPerson(p, QPointF(r.left() + w * 0.2, r.bottom()), h * 0.42, QColor(40, 40, 40));
    if (state == 2)
        drawCalendar(p, QRectF(r.left() + w * 0.02, r.bottom() - h * 0.36, w * 0.34, h * 0.32), kReserved.darker(120));
    if (state == 4 || state == 5)
        drawBucket(p, QRectF(r.right() - w * 0.36, r.bottom() - h * 0.3, w * 0.3, h * 0.28));
}

void drawKey(QPainter& p, QRectF r, QColor colour) {
    const qreal w = r.width(), h = r.height();
    p.setPen(QPen(colour.darker(150), qMax(1.0, w / 12)));
    p.setBrush(colour);
    p.drawEllipse(QRectF(r.left() + w * 0.2, r.top(), w * 0.6, h * 0.4));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(r.left() + w * 0.4, r.top() + h * 0.12, w * 0.2, h * 0.15));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRect(QRectF(r.left() + w * 0.42, r.top() + h * 0.38, w * 0.18, h * 0.6));
    p.drawRect(QRectF(r.left() + w * 0.6, r.top() + h * 0.72, w * 0.22, h * 0.1));
    p.drawRect(QRectF(r.left() + w * 0.6, r.top() + h * 0.86, w * 0.16, h * 0.1));
}

void drawPadlock(QPainter& p, QRectF r, QColor colour, QColor shackle) {
    const qreal w = r.width(), h = r.height();
    p.setPen(QPen(shackle, qMax(1.0, w / 7)));
    p.setBrush(Qt::NoBrush);
    // The shackle is the upper half of an ellipse whose lower half is hidden by the padlock body
    // drawn next.
    p.drawArc(QRectF(r.left() + w * 0.2, r.top(), w * 0.6, h * 0.7), 0, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRect(QRectF(r.left(), r.top() + h * 0.4, w, h * 0.6));
    p.setBrush(Qt::black);
    p.drawRect(QRectF(r.left() + w * 0.42, r.top() + h * 0.55, w * 0.16, h * 0.28));
}

void drawClock(QPainter& p, QRectF r, QColor face, QColor rim) {
    p.setPen(QPen(rim, qMax(1.0, r.width() / 10)));
    p.setBrush(face);
    // The half-pixel inset keeps the rim stroke inside r.
    p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(QPen(Qt::black, qMax(1.0, r.width() / 14)));
    // Hands point to 12 and 3.
    p.drawLine(r.center(), QPointF(r.center().x(), r.top() + r.height() * 0.2));
    p.drawLine(r.center(), QPointF(r.right() - r.width() * 0.25, r.center().y()));
}

void drawBookmark(QPainter& p, QRectF r, QColor colour) {
    QPolygonF flag;
    // A five-point banner with a notch cut up 30% into its bottom edge.
    flag << r.topLeft() << r.topRight() << r.bottomRight()
         << QPointF(r.center().x(), r.bottom() - r.height() * 0.3) << r.bottomLeft();
    p.setPen(QPen(colour.darker(150), qMax(1.0, r.width() / 12)));
    p.setBrush(colour);
    p.drawPolygon(flag);
    p.setPen(QPen(Qt::white, qMax(1.0, r.width() / 8)));
    p.drawLine(QPointF(r.left() + r.width() * 0.3, r.top() + r.height() * 0.25),
               QPointF(r.right() - r.width() * 0.3, r.top() + r.height() * 0.25));
}

// The seven small icons by number: 0 key, 1 key with padlock, 2 date, 3 time, 4 reservation,
// 5 one guest, 6 several guests. Coloured for the classic and new models, black for the layers.
void drawIcon(QPainter& p, QRectF r, int which, bool mono) {
    // Unlisted numbers draw nothing, leaving the ground.
    const QColor black(0, 0, 0);
    switch (which) {
    case 0:
        drawKey(p, r, mono ? black : QColor(220, 170, 30));
        break;
    case 1:
        drawKey(p, QRectF(r.left(), r.top(), r.width() * 0.6, r.height()), mono ? black : QColor(220, 170, 30));
        drawPadlock(p, QRectF(r.left() + r.width() * 0.5, r.top() + r.height() * 0.4, r.width() * 0.5, r.height() * 0.6),
                    mono ? black : QColor(200, 60, 40), mono ? black : QColor(90, 90, 90));
        break;
    case 2:
        // The mono date is built from plain rectangles with 1-pixel lines instead of the calendar
        // shape, so the 16-pixel layer stays solid black on white without anti-aliasing.
        if (mono) {
            p.setPen(Qt::NoPen);
            p.setBrush(black);
            p.drawRect(QRectF(r.left() + 1, r.top() + 1, r.width() - 2, r.height() * 0.3));
            p.setPen(QPen(black, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(r.left() + 1, r.top() + 1, r.width() - 3, r.height() - 3));
            for (int i = 0; i < 3; ++i)
                p.fillRect(QRectF(r.left() + 3 + i * 4, r.top() + r.height() * 0.55, 2, 2), black);
        } else {
            drawCalendar(p, r.adjusted(0.5, 0.5, -0.5, -0.5), QColor(200, 40, 40));
        }
        break;
    case 3:
        drawClock(p, r, mono ? Qt::white : QColor(255, 250, 230), mono ? black : QColor(30, 90, 170));
        break;
    case 4:
        drawBookmark(p, r.adjusted(r.width() * 0.15, 0, -r.width() * 0.15, 0), mono ? black : kReserved);
        break;
    case 5:
        drawPerson(p, QPointF(r.center().x(), r.bottom()), r.height(), mono ? black : QColor(40, 90, 160));
        break;
    case 6:
        drawPerson(p, QPointF(r.left() + r.width() * 0.34, r.bottom()), r.height() * 0.86,
                   mono ? black : QColor(120, 120, 120));
        drawPerson(p, QPointF(r.left() + r.width() * 0.64, r.bottom()), r.height(), mono ? black : QColor(40, 90, 160));
        break;
    }
}

// Every small picture goes through this: a canvas of the given ground, then the icon scaled to
// fill it. Anti-aliasing is off for transparent GIFs and layers, so edge pixels stay either fully
// on or fully off.
QImage icon(int w, int h, int which, QColor ground, bool antialias, bool mono) {
    QImage img = canvas(w, h, ground);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, antialias);
    drawIcon(p, QRectF(0, 0, w, h), which, mono);
    return img;
}

// Room pictures for GIFs (transparent, no anti-aliasing) and for 24-bit bitmaps (white,
// anti-aliased).
QImage room(int w, int h, int state, QColor ground, bool antialias) {
    QImage img = canvas(w, h, ground);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, antialias);
    drawRoom(p, QRectF(0, 0, w, h), state);
    return img;
}

// Layers of the custom style: black door or border on a white ground, no anti-aliasing, so
// that a colour replacement finds every pixel of the shape.
QImage doorLayer(int state) {
    // Fixed 257-pixel geometry, unlike drawRoom. States here are numbered apart from stateColour:
    // 1 and 4 draw the guest, 2 the calendar, 3 and 4 the bucket.
    QImage img = canvas(257, 257, Qt::white);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRect(QRect(64, 24, 129, 214));  // the leaf
    p.setBrush(Qt::white);
    // Panels and the knob hole are cut back to white inside the black leaf. The signs drawn later
    // in black land inside these white cut-outs.
    p.drawRect(QRect(82, 44, 93, 70));    // panels cut out
    p.drawRect(QRect(82, 132, 93, 86));
    p.drawEllipse(QPoint(176, 128), 7, 7);  // knob hole
    p.setBrush(Qt::black);
    if (state == 1 || state == 4) {  // occupied: a guest in the upper panel
        p.drawEllipse(QPoint(128, 64), 12, 12);
        p.drawRect(QRect(110, 80, 37, 30));
    }
    if (state == 2) {  // reserved: a calendar in the upper panel
        p.drawRect(QRect(104, 54, 49, 10));
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 3; ++col)
                p.drawRect(QRect(106 + col * 17, 72 + row * 16, 10, 9));
    }
    if (state == 3 || state == 4) {  // being cleaned: a bucket in the lower panel
        QPolygon pail;
        pail << QPoint(100, 160) << QPoint(157, 160) << QPoint(149, 206) << QPoint(108, 206);
        p.drawPolygon(pail);
        p.drawRect(QRect(140, 140, 6, 22));
    }
    return img;
}

// Shape 0 is a square, 1 a rounded square, and any other value a circle. A 12-pixel pen stroked on
// the 6-pixel inset rectangle reaches the image edge.
QImage borderLayer(int shape) {
    QImage img = canvas(257, 257, Qt::white);
    QPainter p(&img);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 12, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    if (shape == 0)
        p.drawRect(QRect(6, 6, 244, 244));
    else if (shape == 1)
        p.drawRoundedRect(QRect(6, 6, 244, 244), 40, 40);
    else
        p.drawEllipse(QRect(6, 6, 244, 244));
    return img;
}

// A rounded square glowing in the state's colour fades to white at radius 150, with the
// anti-aliased door drawn over it.
QImage newModelRoom(int state) {
    QImage img = canvas(257, 257, Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(QPointF(128, 128), 150);
    glow.setColorAt(0, stateColour(state).lighter(190));
    glow.setColorAt(1, Qt::white);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawRoundedRect(QRectF(8, 8, 241, 241), 28, 28);
    drawRoom(p, QRectF(28, 20, 200, 226), state);
    // The arrow is drawn in white over the door leaf; only the free state gets one.
    if (state == 0) {  // free: an arrow into the room
        p.setPen(QPen(QColor(255, 255, 255), 10, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(96, 130), QPointF(150, 130));
        p.drawLine(QPointF(130, 110), QPointF(150, 130));
        p.drawLine(QPointF(130, 150), QPointF(150, 130));
    }
    return img;
}

// One frame of a looping animation. Frame i of frames is drawn at angle 2π·i/frames, so the last
// frame leads back into the first.
QImage animationFrame(int w, int h, int kind, int frame, int frames) {
    QImage img = canvas(w, h, Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal a = 2 * M_PI * frame / frames;
    if (kind == 0) {
        // a folder searched by a magnifying glass going round it
        p.setPen(QPen(QColor(160, 120, 20), 1.5));
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(QRectF(6, 16, 38, 26));
        p.drawRect(QRectF(6, 12, 14, 6));
        // The glass runs an ellipse of radius 10 by 7 around (25, 27). With 8 frames, frame 2 is
        // at π/2, putting the glass centre at (25, 34).
        const QPointF c(25 + 10 * qCos(a), 27 + 7 * qSin(a));
        p.setPen(QPen(QColor(70, 70, 70), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + QPointF(6, 6), c + QPointF(13, 13));
        p.setPen(QPen(QColor(50, 50, 50), 2.5));
        p.setBrush(QColor(200, 230, 255, 200));
        p.drawEllipse(c, 8, 8);
    } else {
        // eight dots going round, the brightest one moving
        for (int i = 0; i < 8; ++i) {
            const qreal b = 2 * M_PI * i / 8;
            // Age counts back from the dot that is current for this frame. In frame 3, dot 3 has
            // age 0 (value 230, radius 2.8) and dot 2 has age 1; the oldest, age 7, has value 76
            // and radius 1.4.
            const int age = (frame - i + 8) % 8;
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromHsv(210, 200, 230 - age * 22));
            p.drawEllipse(QPointF(15.5 + 10 * qCos(b), 15 + 10 * qSin(b)), 2.8 - age * 0.2, 2.8 - age * 0.2);
        }
    }
    return img;
}

// Drawn anti-aliased on a transparent ground. When saved as GIF, edge pixels below half opacity
// become transparent and the rest turn solid.
QImage badge(int w, int h, bool round) {
    QImage img = canvas(w, h, Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    if (round) {
        // a rosette with two ribbons and a star
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 90, 170));
        p.drawPolygon(QPolygonF{QPointF(w * 0.36, h * 0.55), QPointF(w * 0.46, h * 0.6), QPointF(w * 0.4, h * 0.98),
                                QPointF(w * 0.33, h * 0.88), QPointF(w * 0.26, h * 0.95)});
        p.drawPolygon(QPolygonF{QPointF(w * 0.64, h * 0.55), QPointF(w * 0.54, h * 0.6), QPointF(w * 0.6, h * 0.98),
                                QPointF(w * 0.67, h * 0.88), QPointF(w * 0.74, h * 0.95)});
        QRadialGradient g(QPointF(w * 0.5, h * 0.36), h * 0.36);
        g.setColorAt(0, QColor(255, 225, 110));
        g.setColorAt(1, QColor(215, 160, 20));
        p.setBrush(g);
        p.setPen(QPen(QColor(170, 120, 10), 2));
        QPolygonF seal;
        // The 32 points alternate between radius 0.37h and 0.33h, giving the seal a scalloped rim.
        for (int i = 0; i < 32; ++i) {
            const qreal r = (i % 2 ? 0.33 : 0.37) * h;
            const qreal t = M_PI * i / 16;
            seal << QPointF(w * 0.5 + r * qCos(t), h * 0.38 + r * qSin(t));
        }
        p.drawPolygon(seal);
        QPolygonF star;
        // The 10 points alternate between radius 0.2h and 0.08h, starting straight up at −π/2,
        // giving a five-pointed star.
        for (int i = 0; i < 10; ++i) {
            const qreal r = (i % 2 ? 0.08 : 0.2) * h;
            const qreal t = -M_PI / 2 + M_PI * i / 5;
            star << QPointF(w * 0.5 + r * qCos(t), h * 0.38 + r * qSin(t));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255));
        p.drawPolygon(star);
    } else {
        // a rounded seal with the program's name
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, QColor(60, 140, 80));
        g.setColorAt(1, QColor(30, 90, 50));
        p.setPen(QPen(QColor(20, 60, 30), 2));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(2, 2, w - 4, h - 4), 12, 12);
        p.setPen(QColor(255, 255, 255));
        // Name and subtitle sizes follow the badge height. At height 66, they are 22 and 11
        // pixels.
        font.setPixelSize(h / 3);
        p.setFont(font);
        p.drawText(QRectF(0, 4, w, h * 0.55), Qt::AlignCenter, QStringLiteral("Quarvel"));
        font.setPixelSize(h / 6);
        font.setBold(false);
        p.setFont(font);
        p.drawText(QRectF(0, h * 0.52, w, h * 0.4), Qt::AlignCenter, QStringLiteral("Hotelaria"));
    }
    return img;
}

QImage programIcon(int size) {
    QImage img = canvas(size, size, Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QLinearGradient g(0, 0, 0, s);
    g.setColorAt(0, QColor(40, 110, 190));
    g.setColorAt(1, QColor(20, 60, 120));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(s * 0.03, s * 0.03, s * 0.94, s * 0.94), s * 0.18, s * 0.18);
    // a hotel building with lit windows
    p.setBrush(QColor(245, 245, 240));
    p.drawRect(QRectF(s * 0.24, s * 0.26, s * 0.52, s * 0.6));
    p.setBrush(QColor(230, 80, 60));
    p.drawPolygon(QPolygonF{QPointF(s * 0.18, s * 0.28), QPointF(s * 0.5, s * 0.1), QPointF(s * 0.82, s * 0.28)});
    p.setBrush(QColor(250, 200, 60));
    // Small icons get two window columns. Width cw is 0.52s divided by (2·cols+1), so windows and
    // gaps match. At s=16, cw is 8.32/5≈1.66 pixels.
    const int cols = size >= 32 ? 3 : 2;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < cols; ++col) {
            const qreal cw = s * 0.52 / (cols * 2 + 1);
            p.drawRect(QRectF(s * 0.24 + cw * (1 + 2 * col), s * 0.34 + row * s * 0.18, cw, s * 0.1));
        }
    p.setBrush(QColor(20, 60, 120));
    p.drawRect(QRectF(s * 0.44, s * 0.68, s * 0.12, s * 0.18));
    return img;
}

// 818 by 468 pixels, with a gradient sky, buildings on the right, and the name on the left.
QImage logo() {
    const int w = 818, h = 468;
    QImage img = canvas(w, h, Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(28, 72, 140));
    sky.setColorAt(1, QColor(120, 175, 225));
    p.fillRect(QRect(0, 0, w, h), sky);
    p.setPen(Qt::NoPen);
    // buildings
    p.setBrush(QColor(235, 235, 228));
    p.drawRect(QRectF(480, 110, 200, 300));
    p.setBrush(QColor(210, 210, 200));
    p.drawRect(QRectF(660, 190, 110, 220));
    p.setBrush(QColor(230, 80, 60));
    p.drawPolygon(QPolygonF{QPointF(465, 115), QPointF(580, 60), QPointF(695, 115)});
    p.setBrush(QColor(250, 200, 60));
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 4; ++col)
            p.drawRect(QRectF(500 + col * 45, 135 + row * 42, 25, 24));
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 2; ++col)
            p.drawRect(QRectF(680 + col * 45, 210 + row * 45, 25, 24));
    p.setBrush(QColor(40, 90, 60));
    p.drawRect(QRectF(0, 410, w, 58));
    // name
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setBold(true);
    font.setPixelSize(92);
    p.setFont(font);
    // The same text is drawn first 4 pixels down and right in translucent black as a shadow, then
    // in white on top.
    p.setPen(QColor(0, 0, 0, 90));
    p.drawText(QRectF(44, 134, 440, 140), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quarvel"));
    p.setPen(QColor(255, 255, 255));
    p.drawText(QRectF(40, 130, 440, 140), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quarvel"));
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(30);
    p.setFont(small);
    p.setPen(QColor(230, 240, 255));
    p.drawText(QRectF(46, 270, 430, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Recepção de hotel"));
    return img;
}

// An empty ZIP archive is only the 22-byte end-of-central-directory record: its signature, then
// zero entries, zero sizes and no comment.
QByteArray emptyZip() {
    QByteArray eocd(22, '\0');
    eocd[0] = 'P';
    eocd[1] = 'K';
    eocd[2] = 5;
    eocd[3] = 6;
    return eocd;
}

}  // namespace

int main(int argc, char** argv) {
    // Set before the QGuiApplication exists so Qt picks the offscreen platform and the tool runs
    // with no display. The application itself is needed for the fonts and text that QPainter
    // draws.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Exactly one argument, the folder, is taken.
    if (argc != 2)
        die(QStringLiteral("usage: qv_filestore_draw <folder>"));
    // mkpath creates any missing parent folders and succeeds if the folder already exists.
    g_out = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(g_out))
        die(QStringLiteral("cannot create %1").arg(g_out));

    // Classic room pictures and icons (GIF, transparent ground).
    const std::pair<const char*, int> rooms[] = {{"livre.gif", 0}, {"ocupado.gif", 1}, {"reservado.gif", 2},
                                                 {"limpezaLivre.gif", 4}, {"limpezaOcupado.gif", 5}};
    // Room states follow stateColour's numbering, so 3 is not drawn. The pictures are 34 by 33
    // pixels, without anti-aliasing, so the transparent ground stays crisp in the GIF.
    for (const auto& [name, state] : rooms)
        save(QString::fromLatin1(name), gif(room(34, 33, state, Qt::transparent, false)));
    // Each icon has its own width and height. The which field picks the drawing in drawIcon.
    struct IconFile { const char* name; int w, h, which; };
    const IconFile gifs[] = {{"imagechave.GIF", 14, 16, 0}, {"imageblock.GIF", 16, 16, 1}, {"ImageDate.gif", 16, 16, 2},
                             {"ImageTime.gif", 16, 16, 3},  {"imageRes.GIF", 15, 16, 4},   {"imageHosp.GIF", 12, 16, 5},
                             {"imageHosps.GIF", 16, 14, 6}};
    // Coloured icons on a transparent ground, without anti-aliasing.
    for (const IconFile& f : gifs)
        save(QString::fromLatin1(f.name), gif(icon(f.w, f.h, f.which, Qt::transparent, false, false)));

    // Animations of the file search window.
    for (int kind = 0; kind < 2; ++kind) {
        // The magnifier animation is 50 by 50; the dots animation is 31 by 30.
        const int w = kind ? 31 : 50, h = kind ? 30 : 50;
        std::vector<Frame> frames;
        // Eight frames of 10 hundredths each make one turn every 0.8 seconds. All frames share one
        // palette, and the white ground means no transparent index.
        for (int i = 0; i < 8; ++i)
            frames.push_back({animationFrame(w, h, kind, i, 8), 10});
        save(kind ? QStringLiteral("AnimGif2.gif") : QStringLiteral("AnimGif1.gif"), gif(frames, true));
    }

    // Badges of the About window.
    save(QStringLiteral("selo1.gif"), gif(badge(170, 116, true)));
    // Both badges are single-frame GIFs with transparency, from their antialiased transparent
    // ground.
    save(QStringLiteral("selo2.gif"), gif(badge(121, 66, false)));

    // New model: legend pictures, room pictures and icons (24-bit bitmaps on white).
    const std::pair<const char*, int> minis[] = {{"Imag1.bmp", 0}, {"Imag2.bmp", 1}, {"Imag3.bmp", 2},
                                                 {"Imag4.bmp", 4}, {"Imag5.bmp", 5}};
    // The small 25-pixel legend rooms are anti-aliased on white, since a 24-bit bitmap has no
    // transparency to lose.
    for (const auto& [name, state] : minis)
        save(QString::fromLatin1(name), bmp24(room(25, 25, state, Qt::white, true)));
    const std::pair<const char*, int> doors[] = {{"CheckIn.bmp", 0}, {"CheckOut.bmp", 1}, {"DoorReserv.bmp", 2},
                                                 {"DoorClean.bmp", 4}, {"CheckOutClean.bmp", 5}};
    for (const auto& [name, state] : doors)
        save(QString::fromLatin1(name), bmp24(newModelRoom(state)));
    // The two name lists run parallel to drawIcon's seven numbers: index i is icon i.
    const char* newIcons[] = {"imagechave.bmp", "imageblock.bmp", "ImageDate.bmp", "ImageTime.bmp",
                              "imageRes.bmp",   "imageHosp.bmp",  "imageHosps.bmp"};
    const char* layerIcons[] = {"imagechavem.bmp", "imageblockm.bmp", "ImageDatem.bmp", "ImageTimem.bmp",
                                "imageResm.bmp",   "imageHospm.bmp",  "imageHospsm.bmp"};
    for (int i = 0; i < 7; ++i) {
        // The coloured icon is anti-aliased. Its layer counterpart is mono and drawn without
        // anti-aliasing, so it holds only black and white.
        save(QString::fromLatin1(newIcons[i]), bmp24(icon(16, 16, i, Qt::white, true, false)));
        save(QString::fromLatin1(layerIcons[i]), bmp24(icon(16, 16, i, Qt::white, false, true)));
    }

    // Layers of the custom style.
    save(QStringLiteral("Fundo.bmp"), bmpIndexed(canvas(257, 257, Qt::white), 4, kSixteen));
    save(QStringLiteral("CantosPontiagudos.bmp"), bmpIndexed(borderLayer(0), 4, kSixteen));
    // The rounded and circular borders are saved as 24-bit bitmaps.
    save(QStringLiteral("CantosRedondos.bmp"), bmp24(borderLayer(1)));
    save(QStringLiteral("BordaCircular.bmp"), bmp24(borderLayer(2)));
    save(QStringLiteral("PortaModeloAberto.bmp"), bmpIndexed(doorLayer(0), 4, kSixteen));
    save(QStringLiteral("PortaModeloFechado.bmp"), bmp24(doorLayer(1)));
    // Two-colour palettes hold these layers' black and white exactly.
    save(QStringLiteral("PortaModeloReservado.bmp"), bmpIndexed(doorLayer(2), 1, kBlackWhite));
    save(QStringLiteral("LimpezaLivre.bmp"), bmpIndexed(doorLayer(3), 1, kBlackWhite));
    save(QStringLiteral("LimpezaOcupado.bmp"), bmpIndexed(doorLayer(4), 1, kBlackWhite));

    // The program icon and the default logo.
    std::vector<QImage> sizes;
    // The five sizes go into one ICO in this order. The 16 size draws two window columns; the
    // others draw three.
    for (int s : {16, 32, 48, 64, 128})
        sizes.push_back(programIcon(s));
    save(QStringLiteral("Quarvel.ico"), ico(sizes));
    // The logo holds gradients and anti-aliased text, so it has no palette given and is reduced to
    // 256 colours.
    save(QStringLiteral("logo.bmp"), bmpIndexed(logo(), 8));

    // The boleto image archive holds nothing yet: an empty zip archive.
    save(QStringLiteral("CobrIMGs.zip"), emptyZip());
    // Stands in for the dictionary until resources/lang/dictionary.tsv exists.
    save(QStringLiteral("dictionary-empty.tsv"), QByteArray());
    // Reaching this point means every file was written; any failure has already exited with status
    // 1.
    return 0;
}
