/*
 * Converts map colours between QColor and their stored text: one of twenty standard names, or "$"
 * with hexadecimal digits. Stored values keep red in the low byte and blue in the high one, so
 * fromBgr and toBgr swap the byte order in both directions.
 */
#include "data/map/MapColours.h"

#include <array>
#include <utility>

namespace qv::map {

namespace {

// The standard colours by name, as blue-green-red values.
constexpr std::array<std::pair<const char*, unsigned>, 20> kNamed{{
    {"clBlack", 0x000000}, {"clMaroon", 0x000080},     {"clGreen", 0x008000},
    {"clOlive", 0x008080}, {"clNavy", 0x800000},       {"clPurple", 0x800080},
    {"clTeal", 0x808000},  {"clGray", 0x808080},       {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},   {"clLime", 0x00FF00},       {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},  {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF}, {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
}};

QColor fromBgr(unsigned bgr) {
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

unsigned toBgr(const QColor& c) {
    return unsigned(c.red()) | unsigned(c.green()) << 8 | unsigned(c.blue()) << 16;
}

}  // namespace

// Names match case-insensitively after trimming and are tried first. The "$" form takes one to
// eight hex digits, and only the low 24 bits are kept.
QColor colourFromText(const QString& text) {
    const QString t = text.trimmed();
    for (const auto& [name, bgr] : kNamed)
        if (t.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return fromBgr(bgr);
    if (t.startsWith(QLatin1Char('$')) && t.size() > 1 && t.size() <= 9) {
        bool ok = false;
        const unsigned v = t.mid(1).toUInt(&ok, 16);
        if (ok) return fromBgr(v & 0xFFFFFF);
    }
    return {};
}

// A colour equal to a standard one is written by its name: QColor(255, 0, 0) gives "clRed", while
// QColor(1, 2, 3) gives "$00030201". Alpha is ignored.
QString colourToText(const QColor& colour) {
    const unsigned bgr = toBgr(colour);
    for (const auto& [name, value] : kNamed)
        if (value == bgr) return QLatin1String(name);
    return QLatin1Char('$') + colourDigits(colour);
}

QString colourDigits(const QColor& colour) {
    return QStringLiteral("%1").arg(toBgr(colour), 8, 16, QLatin1Char('0')).toUpper();
}

}  // namespace qv::map
