/*
 * The line editors bound to one field through the DataAware link. The constructor gives the link
 * load, store and read-only callbacks, and every text change marks the link as changed by the
 * user. load turns the field's classic edit mask into a Qt input mask, then sets length,
 * alignment, direction and text; store writes the text back through the virtual writeText, via the
 * mask when there is one. The integer and float subclasses add validators, and the money editor
 * reads amounts with parseAmount and offers a calculator through one hook shared by all instances.
 */
#include "platform/widgets/DbEdit.h"

#include <QAction>
#include <QIcon>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <cmath>

#include "platform/db/DbError.h"
#include "platform/format/Format.h"
#include "platform/widgets/EditorGate.h"
#include "platform/widgets/StandardIcons.h"
#include "platform/widgets/WidgetTexts.h"

namespace qv::widgets {

namespace {

bool isNumeric(db::DataType t) {
    switch (t) {
        case db::DataType::Integer:
        case db::DataType::LargeInt:
        case db::DataType::AutoInc:
        case db::DataType::Float:
        case db::DataType::Currency:
            return true;
        default:
            return false;
    }
}

// Where the trailing ";save;blank" fields of a classic mask start (-1: none). They sit in the
// last five characters, as the classic mask edit reads them.
int fieldsStart(const QString& m) {
    const int len = int(m.size());
    // A mask shorter than four characters is taken to have no trailing fields.
    if (len < 4) return -1;
    // Only the last four characters are scanned. A ';' preceded by a single backslash is escaped,
    // but one preceded by a double backslash is not. Example: "!99/99/9999;1;_" has length 15, so
    // the scan starts at index 11, which is the first ';', and 11 is returned.
    for (int i = std::max(0, len - 4); i < len; ++i) {
        const bool escaped =
            i > 0 && m[i - 1] == QLatin1Char('\\') && !(i > 1 && m[i - 2] == QLatin1Char('\\'));
        if (m[i] == QLatin1Char(';') && !escaped) return i;
    }
    return -1;
}

QString escapedRegex(QChar c) {
    return QRegularExpression::escape(QString(c));
}

}  // namespace

// ---------------------------------------------------------------- DbEdit

DbEdit::DbEdit(QWidget* parent) : QLineEdit(parent), DataAware(this) {
    m_link->onLoad = [this](db::Field* f) { load(f); };
    m_link->onStore = [this](db::Field& f) { store(f); };
    m_link->onReadOnly = [this](bool ro) { setReadOnly(ro); };
    connect(this, &QLineEdit::textChanged, this, [this] { m_link->userChanged(); });
    keepWholeCharacters(this);
    setReadOnly(true);
}

void keepWholeCharacters(QLineEdit* edit) {
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& t) {
        const QString whole = withoutHalfCharacters(t);
        if (whole.size() == t.size()) return;
        const int at = edit->cursorPosition();
        edit->setText(whole);
        edit->setCursorPosition(std::min(at, int(whole.size())));
    });
}

QString withoutHalfCharacters(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else if (!c.isSurrogate()) {
            out += c;
        }
    }
    return out;
}

// Example: "!99/99/9999;1;_" gives body "!99/99/9999" and fields "1;_", so the blank is '_'. The
// '!' is skipped, each 9 becomes 0 and each '/' the escaped date separator, giving
// "00\/00\/0000;_" with the current separator. The save flag in the first field is not read here.
QString DbEdit::qtInputMask(const QString& editMask) {
    if (editMask.isEmpty()) return {};
    const int fs = fieldsStart(editMask);
    const QString body = fs < 0 ? editMask : editMask.left(fs);
    QChar blank = QLatin1Char('_');
    if (fs >= 0) {
        const QStringList parts = editMask.mid(fs + 1).split(QLatin1Char(';'));
        // The blank is the first character of the second field; without one it stays '_'.
        if (parts.size() >= 2 && !parts[1].isEmpty()) blank = parts[1][0];
    }
    const fmt::FormatSettings& s = fmt::current();
    QString out;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        switch (c.unicode()) {
            case '\\':
                // An escaped character stays escaped in the Qt mask; a lone backslash at the end
                // is dropped.
                if (i + 1 < body.size()) out += QLatin1Char('\\') + body[++i];
                break;
            case '!':
                break;  // right alignment of short values: the value is placed when loaded
            case '<':
                // The pair "<>" becomes Qt's '!', which ends case conversion; a lone '<' keeps its
                // meaning.
                if (i + 1 < body.size() && body[i + 1] == QLatin1Char('>')) {
                    out += QLatin1Char('!');
                    ++i;
                } else {
                    out += QLatin1Char('<');
                }
                break;
            case '>':
                out += QLatin1Char('>');
                break;
            // In Qt's grammar A/a are letters, N/n alphanumerics and X/x any character, each
            // required or optional by case; the classic letters map onto these.
            case 'L':
                out += QLatin1Char('A');
                break;
            case 'l':
                out += QLatin1Char('a');
                break;
            case 'A':
                out += QLatin1Char('N');
                break;
            case 'a':
                out += QLatin1Char('n');
                break;
            case 'C':
                out += QLatin1Char('X');
                break;
            case 'c':
                out += QLatin1Char('x');
                break;
            // Qt reads 9 as a required digit and 0 as an optional one, so the two are swapped
            // here.
            case '0':
                out += QLatin1Char('9');
                break;
            case '9':
                out += QLatin1Char('0');
                break;
            case '#':
                out += QLatin1Char('#');
                break;
            // Separators become escaped literals of the separators in the current format settings
            // at the time of the call.
            case ':':
                out += QLatin1Char('\\') + s.timeSeparator;
                break;
            case '/':
                out += QLatin1Char('\\') + s.dateSeparator;
                break;
            case '_':
                out += QLatin1Char(' ');
                break;
            // Any other character is escaped so Qt takes it as a literal even when it is a Qt mask
            // letter.
            default:
                out += QLatin1Char('\\') + c;
                break;
        }
    }
    // Qt's ";c" suffix sets the character shown in empty positions.
    return out + QLatin1Char(';') + blank;
}

QString DbEdit::textFor(const db::Field& f, bool editing) const {
    return editing ? f.text() : f.displayText();
}

void DbEdit::writeText(db::Field& f, const QString& text) {
    f.setText(text);
}

bool DbEdit::rightAligned(const db::Field& f) const {
    return isNumeric(f.dataType());
}

void DbEdit::load(db::Field* f) {
    // With no field, the mask is dropped before clear so the empty text is not laid out by an old
    // mask; 32767 is QLineEdit's default length.
    if (!f) {
        if (!m_mask.isEmpty()) setInputMask(QString());
        m_mask.clear();
        setMaxLength(32767);
        clear();
        return;
    }
    const QString mask = f->editMask();
    // The Qt mask is set only when the field's mask differs from the one in use.
    if (mask != m_mask) {
        m_mask = mask;
        setInputMask(qtInputMask(mask));
    }
    // Without a mask, a string field with a positive size limits the length to that size; other
    // fields get the default.
    if (mask.isEmpty())
        setMaxLength(f->dataType() == db::DataType::String && f->size() > 0 ? f->size() : 32767);
    setAlignment((rightAligned(*f) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    // Numbers, amounts, dates and masked values read left to right in every language.
    const db::DataType type = f->dataType();
    // Numeric, date, time and masked values are forced left to right.
    if (isNumeric(type) || type == db::DataType::Date || type == db::DataType::Time ||
        type == db::DataType::DateTime || !mask.isEmpty())
        setLayoutDirection(Qt::LeftToRight);
    else if (testAttribute(Qt::WA_SetLayoutDirection))
        unsetLayoutDirection();
    // A masked value is always formatted through the mask; otherwise the edit text is shown only
    // while focused on a field the link lets be modified.
    if (!mask.isEmpty())
        setText(fmt::formatMaskText(mask, f->asString()));
    else
        setText(textFor(*f, hasFocus() && m_link->canModify()));
    setCursorPosition(0);
}

void DbEdit::store(db::Field& f) {
    // The text as displayed, blanks included, is read back through the mask; writeText may throw a
    // conversion error.
    if (!m_mask.isEmpty())
        writeText(f, fmt::maskedTextToValue(m_mask, displayText()));
    else
        writeText(f, text());
}

void DbEdit::focusInEvent(QFocusEvent* e) {
    // An unmodified field is reloaded before focus arrives so the edit text replaces the display
    // text; a modified one keeps what was typed.
    if (!m_link->modified()) m_link->reload();  // the edit text replaces the display text
    QLineEdit::focusInEvent(e);
}

void DbEdit::focusOutEvent(QFocusEvent* e) {
    // The base handler runs first so hasFocus() is false when reload picks the display text.
    QLineEdit::focusOutEvent(e);
    if (!m_link->modified()) m_link->reload();
}

// ---------------------------------------------------------------- numbers

DbIntEdit::DbIntEdit(QWidget* parent) : DbEdit(parent) {
    // An optional sign and at most 18 digits, which stays under the 64-bit integer limit of about
    // 9.22e18; zero digits lets the text be emptied.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[-+]?[0-9]{0,18}")), this));
}

DbFloatEdit::DbFloatEdit(QWidget* parent) : DbEdit(parent) {
    const fmt::FormatSettings& s = fmt::current();
    // Digits may mix with thousand separators before one optional decimal part and an exponent of
    // up to three digits. The separators are regex-escaped because '.' is a metacharacter, and
    // they are fixed when the editor is built.
    const QString re =
        QStringLiteral("[-+]?[0-9%1]*(%2[0-9]*)?([eE][-+]?[0-9]{0,3})?")
            .arg(escapedRegex(s.thousandSeparator), escapedRegex(s.decimalSeparator));
    setValidator(new QRegularExpressionValidator(QRegularExpression(re), this));
}

// ---------------------------------------------------------------- money

namespace {
DbMoneyEdit::CalculatorHook& calculatorHook() {
    // One hook for all money editors, created on first use.
    static DbMoneyEdit::CalculatorHook hook;
    return hook;
}
}  // namespace

std::optional<double> parseAmount(const QString& text) {
    const fmt::FormatSettings& s = fmt::current();
    QString t = text.trimmed();
    t.remove(s.currencyString);
    if (const QString symbol = fmt::moneySymbol(s); !symbol.isEmpty()) t.remove(symbol);
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    // Text left empty after stripping the symbols reads as 0, not as no amount.
    if (t.isEmpty()) return 0.0;
    bool negative = false;
    // Parentheses around the amount mean a negative value, e.g. "(12.50)" gives -12.5.
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
        negative = true;
        t = t.mid(1, t.size() - 2);
    }
    if (t.contains(s.decimalSeparator)) {
        // Thousands only before the decimal separator, in groups of three: "1,234.56" and
        // "12.34,5" are no amount in a format where "," is the decimal separator.
        const qsizetype at = t.indexOf(s.decimalSeparator);
        const QString whole = t.left(at);
        // A thousands separator after the decimal separator, or a second decimal separator, makes
        // the text no amount.
        if (t.indexOf(s.thousandSeparator, at) >= 0 || t.indexOf(s.decimalSeparator, at + 1) >= 0)
            return std::nullopt;
        if (whole.contains(s.thousandSeparator)) {
            const QStringList groups = whole.split(s.thousandSeparator);
            // Example with ',' as the thousands separator: "1,234.56" splits into "1" and "234", a
            // first group of one to three characters followed by groups of exactly three, so the
            // text becomes "1234.56".
            bool grouped = !groups.front().isEmpty() && groups.front().size() <= 3;
            for (int i = 1; i < groups.size(); ++i) grouped = grouped && groups[i].size() == 3;
            if (!grouped) return std::nullopt;
        }
        t.remove(s.thousandSeparator);
    } else if (t.contains(s.thousandSeparator)) {
        // "1.234.567": groups of three after the first one are thousands
        const QStringList groups = t.split(s.thousandSeparator);
        // With no decimal separator, the first group may have any nonempty length. With '.' as the
        // thousands separator, "1.234.567" gives 1234567, while "250.75" has two groups and a
        // short second one, so it becomes "250,75".
        bool grouped = !groups.front().isEmpty();
        for (int i = 1; i < groups.size(); ++i) grouped = grouped && groups[i].size() == 3;
        if (grouped)
            t.remove(s.thousandSeparator);
        else if (groups.size() == 2)
            t.replace(s.thousandSeparator, s.decimalSeparator);  // "250.75": a decimal point
        else
            return std::nullopt;
    }
    bool ok = false;
    const double v = fmt::strToFloat(t, &ok);
    if (!ok) return std::nullopt;
    return negative ? -v : v;
}

DbMoneyEdit::DbMoneyEdit(QWidget* parent) : DbEdit(parent) {
    setLayoutDirection(Qt::LeftToRight);
    // The label is translated in showEvent; the icon falls back to a style icon when the theme has
    // none.
    m_calc = new QAction(
        QIcon::fromTheme(QStringLiteral("accessories-calculator"),
                         qv::widgets::standardIcon(QStyle::SP_FileDialogDetailedView, this)),
        QStringLiteral("Calculadora"), this);  // translated when shown
    m_calc->setObjectName(QStringLiteral("calculator"));
    addAction(m_calc, QLineEdit::TrailingPosition);
    // Visibility reflects the hook at construction and is checked again on every show.
    m_calc->setVisible(hasCalculatorHook());
    connect(m_calc, &QAction::triggered, this, &DbMoneyEdit::openCalculator);
    enrolEditor(this, "DbMoneyEdit");
}

void DbMoneyEdit::writeText(db::Field& f, const QString& text) {
    // Blank text goes to the field unchanged for the field to handle.
    if (text.trimmed().isEmpty()) {
        f.setText(text);
        return;
    }
    // The decimals the field keeps: its edit format's, else the currency's.
    int decimals = fmt::current().currencyDecimals;
    // Example: edit format "#,##0.00" counts "00" after the first '.', giving 2 decimals.
    if (const QString format = f.editFormat(); format.contains(QLatin1Char('.'))) {
        decimals = 0;
        for (const QChar c : format.mid(format.indexOf(QLatin1Char('.')) + 1))
            if (c == QLatin1Char('0') || c == QLatin1Char('#')) ++decimals;
    }
    const std::optional<double> v = parseAmount(text);
    // With 2 decimals, "12.345" is refused because rounding gives 12.35; infinite or unreadable
    // values are refused too.
    if (!v || !std::isfinite(*v) || fmt::roundTo(*v, decimals) != *v)
        throw db::DbError(db::ErrorKind::Conversion,
                          QStringLiteral("'%1' is not a valid amount").arg(text))
            .withTarget(f.originTable(), f.originColumn())
            .withLabel(f.displayLabel());
    f.setValue(*v);
}

void DbMoneyEdit::setCalculatorHook(CalculatorHook hook) {
    calculatorHook() = std::move(hook);
}

bool DbMoneyEdit::hasCalculatorHook() {
    return bool(calculatorHook());
}

void DbMoneyEdit::showEvent(QShowEvent* e) {
    m_calc->setText(translated(QStringLiteral("Calculadora")));
    // A hook installed after construction shows the button on the next show.
    m_calc->setVisible(hasCalculatorHook());
    DbEdit::showEvent(e);
}

QSize DbMoneyEdit::sizeHint() const {
    QSize hint = DbEdit::sizeHint();
    const QFontMetrics fm = fontMetrics();
    // The base hint is 17 "x" plus the margins and the side actions.
    const int extra = hint.width() - fm.horizontalAdvance(QLatin1Char('x')) * 17;
    const QString sample = fmt::formatCurrency(-9999999.99);
    // The width fits the formatted sample amount plus the margins and side actions, with 4 pixels
    // to spare, and is never narrower than the base hint.
    hint.setWidth(std::max(hint.width(), fm.horizontalAdvance(sample) + extra + 4));
    return hint;
}

QSize DbMoneyEdit::minimumSizeHint() const {
    // The minimum width equals the hinted width, so layouts do not squeeze an amount below its
    // full width.
    return QSize(sizeHint().width(), DbEdit::minimumSizeHint().height());
}

std::optional<double> DbMoneyEdit::amount() const {
    return parseAmount(text());
}

void DbMoneyEdit::openCalculator() {
    // The hook is copied so a replacement made while the calculator is open does not affect this
    // call.
    const CalculatorHook hook = calculatorHook();
    if (!hook || isReadOnly()) return;
    const db::Field* f = field();
    // The calculator starts from the amount typed, else the field's value, else 0.
    const double current = amount().value_or(f ? f->asFloat() : 0.0);
    const std::optional<double> chosen = hook(current, this);
    if (!chosen) return;
    const QString format =
        f && !f->editFormat().isEmpty()
            ? f->editFormat()
            : QStringLiteral("0.") + QString(fmt::current().currencyDecimals, QLatin1Char('0'));
    // The format falls back to "0." plus one zero per currency decimal, e.g. "0.00" for 2. setText
    // raises textChanged, which marks the link changed.
    setText(fmt::formatFloat(format, *chosen));
}

QString DbMoneyEdit::textFor(const db::Field& f, bool editing) const {
    // Null fields and fields being edited show their plain text; the display format, if any, wins
    // over money formatting.
    if (editing || f.isNull()) return f.text();
    if (!f.displayFormat().isEmpty()) return f.displayText();
    return fmt::formatMoney(f.asFloat());
}

}  // namespace qv::widgets
