// Edit masks of the classic desktop mask edit (FormatMaskText and the value a masked edit
// stores). Mask = "body;save-literals;blank".
#include "platform/format/Format.h"

namespace qv::fmt {

namespace {

// Kinds of mask characters as charType classifies them: Directive changes case or alignment or
// escapes the next character, Mask and MaskOpt are data slots, IntlLiteral is a literal replaced
// by a locale separator, and FieldSeparator and Field belong to the trailing ";save;blank" part.
enum class CharType { None, Literal, IntlLiteral, Directive, Mask, MaskOpt, FieldSeparator, Field };

const QChar kFieldSeparator = QLatin1Char(';');
const QChar kLiteralDirective = QLatin1Char('\\');

// The classic MaskGetCharType, 0-based: what the mask character at `at` is.
CharType charType(const QString& m, int at) {
    // Out-of-range positions give None, so callers can probe at - 1 or len - 4 without their own
    // bounds checks.
    const int len = static_cast<int>(m.size());
    if (at < 0 || at >= len) return CharType::None;
    const QChar c = m[at];
    // A character after a single backslash is a literal whatever it is. After a doubled backslash,
    // the second backslash was itself the escaped literal, so the character is classified
    // normally. Example: in "\0" the '0' is literal, but in "\\0" it is a data slot.
    if (at > 0 && m[at - 1] == kLiteralDirective && !(at > 1 && m[at - 2] == kLiteralDirective))
        return CharType::Literal;
    // Separators are recognised only in the last four positions (at > len - 5) of a mask of four
    // or more characters, so a ';' earlier in the body falls through to Literal. Example: in
    // "00;1;_" positions 2 and 4 are separators.
    if (c == kFieldSeparator && len >= 4 && at > len - 5) return CharType::FieldSeparator;
    // The character right after a trailing ';' (the save flag or the blank) is a Field, so
    // elements() neither shows it nor makes it a slot.
    if (len >= 4 && at > len - 5 && at > 0 && m[at - 1] == kFieldSeparator &&
        !(at > 1 && m[at - 2] == kLiteralDirective))
        return CharType::Field;
    // Every character not listed below is a plain literal.
    switch (c.unicode()) {
        case ':':
        case '/':
            return CharType::IntlLiteral;
        case '!':
        case '>':
        case '<':
        case '\\':
            return CharType::Directive;
        case 'l':
        case 'a':
        case 'c':
        case '#':
        case '9':
            return CharType::MaskOpt;
        case 'L':
        case 'A':
        case 'C':
        case '0':
            return CharType::Mask;
        default:
            return CharType::Literal;
    }
}

bool isData(CharType t) {
    return t == CharType::Mask || t == CharType::MaskOpt;
}
bool isLiteral(CharType t) {
    return t == CharType::Literal || t == CharType::IntlLiteral;
}

// Defaults when the mask has no trailing fields: literals are saved, missing data shows as '_',
// and data is left aligned.
struct MaskInfo {
    bool save = true;
    QChar blank = QLatin1Char('_');
    bool reverse = false;
};

MaskInfo maskInfo(const QString& m) {
    MaskInfo info;
    const int len = static_cast<int>(m.size());
    for (int i = 0; i < len; ++i)
        if (m[i] == QLatin1Char('!') && charType(m, i) == CharType::Directive) info.reverse = true;
    if (len >= 4) {
        // Save flag: the character after the first of the (at most two) trailing separators.
        int sep1 = -1, sep2 = -1;
        // Walks back over at most the last five positions and stops at the second separator found,
        // so sep1 is the last separator and sep2 the one before it.
        for (int i = len - 1; i >= 0 && i >= len - 5 && sep2 < 0; --i) {
            if (charType(m, i) == CharType::FieldSeparator) {
                if (sep1 < 0)
                    sep1 = i;
                else
                    sep2 = i;
            }
        }
        // With a single separator, that separator is the one before the save flag. Example: "00;0"
        // gives sep1 = sep2 = 2 and m[3] = '0', so save is false.
        if (sep2 < 0) sep2 = sep1;
        // A separator in the last position leaves save at its default; otherwise any flag but '0'
        // saves. Example: "00;1;_" gives sep2 = 2 and m[3] = '1', so save is true; m[4] and m[2]
        // are separators, so blank is '_'.
        if (sep2 >= 0 && sep2 != len - 1) info.save = m[sep2 + 1] != QLatin1Char('0');
        // Blank: the last character, when it follows a separator that follows the save flag.
        if (charType(m, len - 2) == CharType::FieldSeparator &&
            (charType(m, len - 3) == CharType::FieldSeparator ||
             charType(m, len - 4) == CharType::FieldSeparator))
            info.blank = m[len - 1];
    }
    return info;
}

QChar literalChar(const QString& m, int at, const FormatSettings& fs) {
    const QChar c = m[at];
    // ':' and '/' show as the current time and date separators, not as typed.
    if (charType(m, at) == CharType::IntlLiteral) {
        if (c == QLatin1Char(':')) return fs.timeSeparator;
        if (c == QLatin1Char('/')) return fs.dateSeparator;
    }
    // An unescaped '_' literal shows as a space, while "\_" keeps the underscore.
    if (c == QLatin1Char('_') && charType(m, at) == CharType::Literal &&
        !(at > 0 && m[at - 1] == kLiteralDirective))
        return QLatin1Char(' ');  // "_" in the mask stands for a space
    return c;
}

enum class Case { None, Upper, Lower };

// One element of the mask body: a literal to show or a slot for a data character.
struct Element {
    // data marks a slot for one value character. literal is used only when data is false, and
    // letterCase only when it is true.
    bool data = false;
    QChar literal;
    Case letterCase = Case::None;
};

QList<Element> elements(const QString& m, const FormatSettings& fs) {
    QList<Element> out;
    Case cs = Case::None;
    // Directives produce no element, and separators and Field characters are skipped, so the list
    // holds one element per displayed position.
    for (int i = 0; i < m.size(); ++i) {
        const CharType t = charType(m, i);
        if (t == CharType::Directive) {
            // A '>' right after an unescaped '<' cancels case conversion instead of forcing upper
            // case. Example: ">LL<>LL" uppercases the first two slots and leaves the last two as
            // typed.
            if (m[i] == QLatin1Char('>'))
                cs = (i > 0 && m[i - 1] == QLatin1Char('<') &&
                      charType(m, i - 1) == CharType::Directive)
                         ? Case::None
                         : Case::Upper;
            else if (m[i] == QLatin1Char('<'))
                cs = Case::Lower;
        } else if (isLiteral(t)) {
            out.append(Element{false, literalChar(m, i, fs), Case::None});
        } else if (isData(t)) {
            out.append(Element{true, QChar(), cs});
        }
    }
    return out;
}

QChar applyCase(QChar c, Case cs) {
    if (cs == Case::Upper) return c.toUpper();
    if (cs == Case::Lower) return c.toLower();
    return c;
}

// The classic MaskDoFormatText: literals inserted around the data characters, missing ones as
// blanks; with "!" the data is aligned to the right (blanks first).
QString doFormatText(const QList<Element>& els, const QString& value, QChar blank, bool reverse) {
    QString out;
    const int n = static_cast<int>(els.size());
    // Left alignment fills the slots in order and pads the rest with blank. Example: the slots of
    // "00/00" with value "123" give "12/3_".
    if (!reverse) {
        int v = 0;
        for (const Element& e : els) {
            if (!e.data)
                out += e.literal;
            else if (v < value.size())
                out += applyCase(value[v++], e.letterCase);
            else
                out += blank;
        }
        // Value characters beyond the last slot are appended unchanged after the mask.
        if (v < value.size()) out += value.mid(v);
        return out;
    }
    // Right alignment fills the slots from the end, so blanks lead: the same "123" gives "_1/23".
    // Any surplus value characters go in front.
    int v = static_cast<int>(value.size());
    for (int k = n - 1; k >= 0; --k) {
        const Element& e = els[k];
        if (!e.data)
            out.prepend(e.literal);
        else if (v > 0)
            out.prepend(applyCase(value[--v], e.letterCase));
        else
            out.prepend(blank);
    }
    if (v > 0) out.prepend(value.left(v));
    return out;
}

// Value holding its literals: each stretch between literals is fitted to its slots.
QString padInputLiterals(const QList<Element>& els, const QString& value, QChar blank,
                         bool reverse) {
    QString out;
    int v = 0;
    int k = 0;
    const int n = static_cast<int>(els.size());
    // Each pass takes a run of consecutive slots and the literal that ends it (if any), fits a
    // piece of the value into the run, then emits the literal.
    while (k < n) {
        QList<Element> run;
        while (k < n && els[k].data) run.append(els[k++]);
        QString piece;
        if (k < n) {
            // When the value holds the literal no further away than the run's length, the text
            // before it is the piece and the literal is consumed. Otherwise up to run-length
            // characters are taken, and a literal right after them is skipped.
            const int found = static_cast<int>(value.indexOf(els[k].literal, v));
            if (found >= 0 && (found - v) <= run.size()) {
                piece = value.mid(v, found - v);
                v = found + 1;
            } else {
                piece = value.mid(v, run.size());
                v += static_cast<int>(piece.size());
                if (v < value.size() && value[v] == els[k].literal) ++v;
            }
        } else {
            piece = value.mid(v, run.size());
            v += static_cast<int>(piece.size());
        }
        // The piece never exceeds the run, so pad is the number of blanks: they go at the end of
        // the run, or at its start with "!". Example: mask "00/00" and value "1/23" give "1_/23",
        // or "_1/23" when reversed. Value characters left after the last run are not copied.
        const qsizetype pad = run.size() - piece.size();
        int r = 0;
        for (qsizetype j = 0; j < run.size(); ++j) {
            const bool padHere = reverse ? j < pad : j >= run.size() - pad;
            out += padHere ? blank : applyCase(piece[r++], run[j].letterCase);
        }
        if (k < n) out += els[k++].literal;
    }
    return out;
}

}  // namespace

QString formatMaskText(const QString& editMask, const QString& value) {
    // An empty mask leaves the value as it is.
    if (editMask.isEmpty()) return value;
    const MaskInfo info = maskInfo(editMask);
    const QList<Element> els = elements(editMask, current());
    // With the save flag the value already carries its literals and is fitted around them. Without
    // it the value is pure data and the literals are inserted.
    if (info.save) return padInputLiterals(els, value, info.blank, info.reverse);
    return doFormatText(els, value, info.blank, info.reverse);
}

QString maskedTextToValue(const QString& editMask, const QString& maskedText) {
    // An empty mask returns the text unchanged.
    if (editMask.isEmpty()) return maskedText;
    const MaskInfo info = maskInfo(editMask);
    const QList<Element> els = elements(editMask, current());
    // Remove the literals by position.
    QString data;
    // Relies on the masked text matching the elements one character per position, as
    // formatMaskText produces it. Text past the mask is kept as data.
    for (int k = 0; k < els.size() && k < maskedText.size(); ++k)
        if (els[k].data) data += maskedText[k];
    if (maskedText.size() > els.size()) data += maskedText.mid(els.size());
    // Unfilled places at the end (at the start with "!") are not part of the value.
    if (info.reverse) {
        // With "!" the unfilled places are the leading blanks; otherwise they are the trailing
        // ones.
        int s = 0;
        while (s < data.size() && data[s] == info.blank) ++s;
        data = data.mid(s);
    } else {
        qsizetype e = data.size();
        while (e > 0 && data[e - 1] == info.blank) --e;
        data.truncate(e);
    }
    // Blanks left inside the data become spaces.
    if (info.blank != QLatin1Char(' ')) data.replace(info.blank, QLatin1Char(' '));
    // With the save flag the stored value gets its literals back, with spaces for missing data.
    // Example: mask "00/00;1;_" and text "12/3_" give the data "123" and the value "12/3 ".
    if (info.save) return doFormatText(els, data, QLatin1Char(' '), info.reverse);
    return data;
}

}  // namespace qv::fmt
