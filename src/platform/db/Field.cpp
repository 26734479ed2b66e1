/*
 * Converts values between the types callers read and write and the forms kept in a dataset's
 * slots: dates as ISO text, whole numbers and booleans as qint64, amounts as double, blobs as
 * bytes. Writes go from setValue, setAsString or storeText through toStorage to setStorage, which
 * hands the value to the dataset's writeSlot. Reads go from rawValue through fromStorage to value,
 * and the asX getters and text methods build on that. Limits for a column can be registered for
 * the whole process under a mutex; checkDate and checkStored throw OutOfRange, and unreadable
 * input throws Conversion. A Lookup field reads its value from another dataset instead of a slot.
 */
#include "platform/db/Field.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <cmath>

#include "platform/db/Dataset.h"
#include "platform/db/SearchKey.h"
#include "platform/db/SqlDatasets.h"
#include "platform/format/Format.h"
#include "platform/format/IsoText.h"

namespace qv::db {

namespace {

const QDate kFirstDate(1900, 1, 1);  // earlier dates (the zero date 30/12/1899) mean "no date"

// True only when s holds n characters from position from and all of them are ASCII digits. A
// string that is too short gives false, so one call checks both length and digits:
// digitsAt("2024-", 0, 4) is true and digitsAt("12", 0, 4) is false.
bool digitsAt(const QString& s, int from, int n) {
    if (s.size() < from + n) return false;
    for (int i = from; i < from + n; ++i)
        if (s[i] < QLatin1Char('0') || s[i] > QLatin1Char('9')) return false;
    return true;
}

// Reads only the first ten characters, so "2024-03-05T10:00" gives 2024-03-05. Unreadable text and
// any date before 1900-01-01 give an invalid QDate, so callers treat the zero date 1899-12-30 as
// no date.
QDate parseIsoDate(const QString& s) {
    QDate d;
    // The stored form "yyyy-MM-dd" goes through Qt's ISO parse; anything else through the pattern.
    if (digitsAt(s, 0, 4) && s.size() >= 10 && s[4] == QLatin1Char('-') &&
        s[7] == QLatin1Char('-') && digitsAt(s, 5, 2) && digitsAt(s, 8, 2))
        d = QDate::fromString(QStringView(s).left(10), Qt::ISODate);
    else
        d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    return (d.isValid() && d >= kFirstDate) ? d : QDate();
}

// Tries the millisecond, second and minute patterns on the leading 12, 8 and 5 characters, and the
// first valid result wins. If none matches it returns an invalid QTime.
QTime parseIsoTimeSlow(const QString& t) {
    QTime r = QTime::fromString(t.left(12), QStringLiteral("HH:mm:ss.zzz"));
    if (!r.isValid()) r = QTime::fromString(t.left(8), QStringLiteral("HH:mm:ss"));
    if (!r.isValid()) r = QTime::fromString(t.left(5), QStringLiteral("HH:mm"));
    return r;
}

// Accepts a bare time or a whole date-time: "2024-03-05 10:30:00" has '-' at index 4, so its first
// 11 characters are skipped. Qt's ISO parse handles the longest shape present: "10:30:00.250" with
// milliseconds, "10:30:00" with seconds, or "10:30". Any other shape, or a fast parse that fails,
// falls back to the patterns.
QTime parseIsoTime(const QString& s) {
    QString t = s.trimmed();
    // The size test comes before t[4], so a short text is never read past its end.
    if (t.size() > 10 && t[4] == QLatin1Char('-')) t = t.mid(11);  // a date-time: take its time
    if (!digitsAt(t, 0, 2) || t.size() < 5 || t[2] != QLatin1Char(':') || !digitsAt(t, 3, 2))
        return parseIsoTimeSlow(t);
    QTime r;
    // Seconds count only when a second ':' follows the minutes and two digits come after it.
    const bool seconds = t.size() >= 8 && t[5] == QLatin1Char(':') && digitsAt(t, 6, 2);
    if (seconds && t.size() >= 12 && t[8] == QLatin1Char('.') && digitsAt(t, 9, 3))
        r = QTime::fromString(QStringView(t).left(12), Qt::ISODateWithMs);
    else if (seconds)
        r = QTime::fromString(QStringView(t).left(8), Qt::ISODate);
    else
        r = QTime::fromString(QStringView(t).left(5), Qt::ISODate);
    return r.isValid() ? r : parseIsoTimeSlow(t);
}

// The date must be valid. The time defaults to midnight when it is missing or unreadable, so both
// "2024-03-05" and "2024-03-05 xx" give 2024-03-05 00:00.
QDateTime parseIsoDateTime(const QString& s) {
    const QDate d = parseIsoDate(s);
    if (!d.isValid()) return {};
    QTime t(0, 0);
    if (s.size() > 10) {
        // Index 10 holds the separator, whatever character it is, and is skipped.
        const QTime p = parseIsoTime(s.mid(11));
        if (p.isValid()) t = p;
    }
    return QDateTime(d, t);
}

QString isoTime(const QTime& t) {
    return fmt::isoTimeText(t);
}

// An amount as typed ("R$ 1.234,50", "1.234", "1,5", "1.5") in the form strToFloat reads.
QString cleanNumber(const QString& typed) {
    // Trace with currency "R$", '.' for thousands and ',' for decimals: "R$ 1.234,50" loses the
    // symbol and the space, leaving "1.234,50". Its integer part "1.234" splits into "1" and
    // "234", which form a grouping, so the result is "1234,50".
    const fmt::FormatSettings& fs = fmt::current();
    QString s = typed;
    if (!fs.currencyString.isEmpty()) s.remove(fs.currencyString);
    s.remove(QLatin1Char(' '));
    const QChar th = fs.thousandSeparator;
    // The text comes back as is when no thousands separator is set, when it equals the decimal
    // separator, or when it does not occur in the text.
    if (th.isNull() || th == fs.decimalSeparator || !s.contains(th)) return s;
    const QString intPart = s.section(fs.decimalSeparator, 0, 0);
    const QStringList groups = intPart.split(th);
    // The first group must be non-empty, so ".500" is not a grouping. Every later group must have
    // exactly three characters: "12.345.678" is a grouping, but "1.23.4" is not and comes back
    // unchanged.
    bool grouped = groups.size() > 1 && !groups.front().isEmpty();
    for (int i = 1; i < groups.size() && grouped; ++i) grouped = groups[i].size() == 3;
    if (grouped) return s.remove(th);
    // One separator that cannot be thousands ("1.5"): a decimal point typed by habit.
    if (groups.size() == 2 && !s.contains(fs.decimalSeparator))
        return s.replace(th, fs.decimalSeparator);
    return s;
}

// The error names the rejected text and the expected kind, and carries the field's origin table,
// column and label so the message can point at the field.
DbError conversionError(const Field& f, const QString& text, const char* what) {
    return DbError(ErrorKind::Conversion,
                   QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)))
        .withTarget(f.originTable(), f.originColumn())
        .withLabel(f.displayLabel());
}

// Inclusive lower and upper bounds for a column's numbers.
struct Limits {
    double low, high;
};

// One map for the whole process, keyed by upper-cased column name only, so a registration applies
// to a column of that name in every table. Every access holds columnRangesLock.
QHash<QString, Limits>& columnRanges() {
    static QHash<QString, Limits> ranges;
    return ranges;
}

QMutex& columnRangesLock() {
    static QMutex m;
    return m;
}

QString limitText(double v) {
    // A limit that is a whole number of cents shows with two decimals, and any other with four:
    // 12.5 shows as 12.50 and 0.0125 as 0.0125. The 1e-6 tolerance absorbs the binary rounding of
    // v*100.
    const bool cents = std::abs(v * 100 - std::round(v * 100)) < 1e-6;
    return fmt::formatFloat(cents ? QStringLiteral("#,##0.00") : QStringLiteral("#,##0.0000"), v);
}

// checkDate lets this date through, because it stands for no date.
const QDate kZeroDate(1899, 12, 30);

// A typed amount in exponent form ("1e20", "1,5e3") is not an amount a user types.
bool hasExponent(const QString& t) {
    // The scan starts at index 1 and counts an 'e' only when a digit comes before it: "1e20" and
    // "1,5e3" are true, while "e5" is false.
    for (qsizetype i = 1; i < t.size(); ++i)
        if ((t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E')) && t[i - 1].isDigit())
            return true;
    return false;
}

bool isTextType(DataType t) {
    return t == DataType::String || t == DataType::Memo;
}

}  // namespace

// Drops every character below U+0020. With keepBreaks, tab, LF and CR stay. The first loop finds
// the first bad character and returns s itself when there is none. Example: "a\tb\x01" gives
// "a\tb" with keepBreaks and "ab" without.
QString withoutControls(const QString& s, bool keepBreaks) {
    qsizetype i = 0;
    auto bad = [keepBreaks](QChar c) {
        if (c.unicode() >= 0x20) return false;
        return !(keepBreaks &&
                 (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')));
    };
    while (i < s.size() && !bad(s[i])) ++i;
    if (i == s.size()) return s;
    QString out = s.left(i);
    for (; i < s.size(); ++i)
        if (!bad(s[i])) out += s[i];
    return out;
}

// A later call for the same name, in any letter case, replaces the earlier limits.
void Field::setColumnRange(const QString& column, double low, double high) {
    QMutexLocker lock(&columnRangesLock());
    columnRanges().insert(column.toUpper(), Limits{low, high});
}

// Precedence: the field's own limits, then limits registered for its origin column, then
// ±kMoneyLimit for Float and Currency. Any other type without limits returns false. low and high
// are written only when the result is true.
bool Field::range(double* low, double* high) const {
    if (m_hasRange) {
        *low = m_low;
        *high = m_high;
        return true;
    }
    {
        QMutexLocker lock(&columnRangesLock());
        const auto it = columnRanges().constFind(originColumn().toUpper());
        if (it != columnRanges().cend()) {
            *low = it->low;
            *high = it->high;
            return true;
        }
    }
    if (m_type == DataType::Float || m_type == DataType::Currency) {
        *low = -kMoneyLimit;
        *high = kMoneyLimit;
        return true;
    }
    return false;
}

void Field::checkDate(const QDate& d) const {
    // Invalid dates and the zero date pass because they mean no date. Any other date must lie
    // within kLowestDate..kHighestDate inclusive. The message shows ISO dates, while the attached
    // limits use the display format.
    if (!d.isValid() || d == kZeroDate || (d >= kLowestDate && d <= kHighestDate)) return;
    throw DbError(ErrorKind::OutOfRange,
                  QStringLiteral("'%1': the date %2 is outside %3..%4")
                      .arg(displayLabel(), d.toString(Qt::ISODate),
                           kLowestDate.toString(Qt::ISODate), kHighestDate.toString(Qt::ISODate)))
        .withTarget(originTable(), originColumn())
        .withLabel(displayLabel())
        .withLimits(fmt::dateToStr(kLowestDate), fmt::dateToStr(kHighestDate));
}

void Field::checkStored(const QVariant& stored) const {
    // Checks only Data fields with a non-null value. A stored Date or DateTime text is checked by
    // its first ten characters, and other date forms are not checked.
    if (m_kind != FieldKind::Data || !stored.isValid() || stored.isNull()) return;
    switch (m_type) {
        case DataType::Date:
        case DataType::DateTime:
            if (stored.typeId() == QMetaType::QString)
                checkDate(QDate::fromString(stored.toString().left(10), Qt::ISODate));
            return;
        case DataType::Float:
        case DataType::Currency:
        case DataType::Integer:
        case DataType::LargeInt:
            break;
        default:
            return;
    }
    bool ok = false;
    const double v = stored.toDouble(&ok);
    // A numeric value that does not convert to double is left unchecked.
    if (!ok) return;
    double low = 0, high = 0;
    const bool limited = range(&low, &high);
    // Passes a finite value that is within the limits, or any finite value when the field has
    // none. NaN and infinity never pass.
    if (std::isfinite(v) && (!limited || (v >= low && v <= high))) return;
    // With no limits, for example an Integer column holding infinity, the error still reports
    // ±kMoneyLimit as its bounds.
    if (!limited) low = -kMoneyLimit, high = kMoneyLimit;
    // A whole number's limits are whole numbers.
    const bool whole = m_type == DataType::Integer || m_type == DataType::LargeInt;
    // Limits for display: whole-number types use "#,##0", other types use limitText. The message
    // itself prints plain numbers with 0 or 4 decimals.
    const auto shown = [whole](double limit) {
        return whole ? fmt::formatFloat(QStringLiteral("#,##0"), limit) : limitText(limit);
    };
    throw DbError(ErrorKind::OutOfRange, QStringLiteral("'%1': %2 is outside %3..%4")
                                             .arg(displayLabel(), QString::number(v),
                                                  QString::number(low, 'f', whole ? 0 : 4),
                                                  QString::number(high, 'f', whole ? 0 : 4)))
        .withTarget(originTable(), originColumn())
        .withLabel(displayLabel())
        .withLimits(shown(low), shown(high));
}

QString cutText(const QString& s, int width) {
    // A width of zero or less means no limit. Width counts UTF-16 units, not characters.
    if (width <= 0 || s.size() <= width) return s;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, s);
    graphemes.setPosition(width);
    // Moves back to a grapheme boundary so a surrogate pair or combining mark is never split.
    // "cafe" followed by U+0301 is five units; cut at 4 it becomes "caf".
    if (!graphemes.isAtBoundary()) graphemes.toPreviousBoundary();
    const qsizetype at = graphemes.position();
    // The guard covers a finder that finds no earlier boundary.
    return s.left(at < 0 ? 0 : at);
}

namespace {
DataType parseDeclaredType(const QString& declaredType) {
    const QString t = declaredType.trimmed().toUpper();
    // The head is the upper-cased text before the first whitespace or '(': "varchar(40)" gives
    // VARCHAR, so String, and "NUMERIC(15,2)" gives Float.
    const QString head = t.section(QRegularExpression(QStringLiteral("[\\s(]")), 0, 0);
    if (head.isEmpty()) return DataType::Unknown;
    // AUTOINC anywhere in the text wins over the head, so "INTEGER AUTOINCREMENT" gives AutoInc.
    if (t.contains(QLatin1String("AUTOINC"))) return DataType::AutoInc;
    static const QStringList strings = {"VARCHAR", "CHAR",       "NVARCHAR", "NCHAR",
                                        "STRING",  "WIDESTRING", "FIXEDCHAR"};
    static const QStringList memos = {"TEXT", "MEMO", "CLOB", "WIDEMEMO", "LONGTEXT", "FMTMEMO"};
    static const QStringList ints = {"INTEGER", "INT",  "SMALLINT", "SHORTINT",
                                     "WORD",    "BYTE", "TINYINT"};
    static const QStringList bigs = {"BIGINT", "LARGEINT", "INT64"};
    static const QStringList floats = {"FLOAT",   "DOUBLE",   "REAL",  "NUMERIC",
                                       "DECIMAL", "EXTENDED", "SINGLE"};
    static const QStringList money = {"CURRENCY", "MONEY"};
    static const QStringList bools = {"LOGICAL", "BOOLEAN", "BOOL", "BIT"};
    static const QStringList blobs = {"BLOB", "BYTES", "VARBYTES"};
    static const QStringList pictures = {"GRAPHIC", "IMAGE", "PICTURE"};
    if (strings.contains(head)) return DataType::String;
    if (memos.contains(head)) return DataType::Memo;
    if (ints.contains(head)) return DataType::Integer;
    if (bigs.contains(head)) return DataType::LargeInt;
    if (floats.contains(head)) return DataType::Float;
    if (money.contains(head)) return DataType::Currency;
    if (bools.contains(head)) return DataType::Boolean;
    if (head == QLatin1String("DATE")) return DataType::Date;
    if (head == QLatin1String("TIME")) return DataType::Time;
    if (head == QLatin1String("DATETIME") || head == QLatin1String("TIMESTAMP"))
        return DataType::DateTime;
    if (blobs.contains(head)) return DataType::Blob;
    if (pictures.contains(head)) return DataType::Graphic;
    return DataType::Unknown;
}
}  // namespace

// Declared types repeat across every open: each text is parsed once.
DataType dataTypeFromDeclared(const QString& declaredType) {
    // The cache is keyed by the exact declared text, not a normalised one, so "int" and "INT" are
    // separate entries with the same result. The mutex lets worker threads call it, and entries
    // are only ever added.
    static QMutex lock;
    static QHash<QString, DataType> known;
    QMutexLocker guard(&lock);
    auto it = known.constFind(declaredType);
    if (it != known.constEnd()) return it.value();
    const DataType t = parseDeclaredType(declaredType);
    known.insert(declaredType, t);
    return t;
}

// Keeps a pointer to its dataset, which must outlive the field, because every read and write goes
// through it.
Field::Field(Dataset& ds, const QString& name, DataType type, FieldKind kind, int size)
    : m_ds(&ds), m_name(name), m_type(type), m_kind(kind), m_size(size) {
    // A search key is the program's own: no grid or window shows it.
    if (kind == FieldKind::Data && isSearchKeyColumn(name)) m_visible = false;
}

// Finds the field by pointer identity in its dataset's list, and gives -1 when the field is not in
// it.
int Field::index() const {
    const auto& l = m_ds->fields();
    for (size_t i = 0; i < l.size(); ++i)
        if (l[i] == this) return int(i);
    return -1;
}

int Field::displayWidth() const {
    // An explicit width above zero wins. A string column uses its declared size capped at 40, or
    // 20 when the size is unknown: VARCHAR(100) gives 40 and VARCHAR(12) gives 12.
    if (m_displayWidth > 0) return m_displayWidth;
    switch (m_type) {
        case DataType::String:
            return m_size > 0 ? std::min(m_size, 40) : 20;
        case DataType::Date:
            return 10;
        case DataType::Time:
            return 8;
        case DataType::DateTime:
            return 18;
        case DataType::Boolean:
            return 5;
        default:
            return 10;
    }
}

EditorKind Field::editorKind() const {
    // A lookup comes first, then a pick list whatever the type, then the type itself. A Float
    // flagged as currency gets the Money editor.
    if (m_kind == FieldKind::Lookup) return EditorKind::Lookup;
    if (!m_pickList.isEmpty()) return EditorKind::PickList;
    switch (m_type) {
        case DataType::Memo:
            return EditorKind::Memo;
        case DataType::Date:
            return EditorKind::Date;
        case DataType::Time:
            return EditorKind::Time;
        case DataType::DateTime:
            return EditorKind::DateTime;
        case DataType::Currency:
            return EditorKind::Money;
        case DataType::Float:
            return m_currency ? EditorKind::Money : EditorKind::Float;
        case DataType::Integer:
        case DataType::LargeInt:
        case DataType::AutoInc:
            return EditorKind::Integer;
        case DataType::Boolean:
            return EditorKind::Boolean;
        case DataType::Graphic:
        case DataType::Blob:
            return EditorKind::Image;
        default:
            return EditorKind::Text;
    }
}

QVariant Field::toStorage(DataType type, const QVariant& v, int size) {
    // An invalid or null input stores null for every type.
    if (!v.isValid() || v.isNull()) return QVariant();
    switch (type) {
        case DataType::String:
        case DataType::Memo:
        case DataType::Unknown: {
            // A double bound for a text column is formatted with fmt::floatToStr before any cut to
            // size.
            QString s =
                v.typeId() == QMetaType::Double ? fmt::floatToStr(v.toDouble()) : v.toString();
            if (size > 0 && s.size() > size) s = cutText(s, size);
            // Empty text is stored as null, so an empty text and no text read back the same.
            return s.isEmpty() ? QVariant() : QVariant(s);
        }
        case DataType::Integer:
        case DataType::LargeInt:
        case DataType::AutoInc: {
            if (v.typeId() == QMetaType::Double)
                return QVariant(qint64(std::llround(v.toDouble())));
            bool ok = false;
            const qint64 n = v.toLongLong(&ok);
            if (!ok)
                throw DbError(ErrorKind::Conversion,
                              QStringLiteral("'%1' is not a valid integer").arg(v.toString()));
            return QVariant(n);
        }
        case DataType::Float:
        case DataType::Currency: {
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (!ok)
                throw DbError(ErrorKind::Conversion,
                              QStringLiteral("'%1' is not a valid number").arg(v.toString()));
            return QVariant(d);
        }
        case DataType::Boolean:
            return QVariant(qint64(v.toBool() ? 1 : 0));
        case DataType::Date: {
            QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date()
                      : v.typeId() == QMetaType::QDate   ? v.toDate()
                                                         : parseIsoDate(v.toString());
            // Unreadable dates and dates before 1900 store null rather than failing.
            if (!d.isValid() || d < kFirstDate) return QVariant();
            return QVariant(fmt::isoDateText(d));
        }
        case DataType::Time: {
            QTime t = v.typeId() == QMetaType::QDateTime ? v.toDateTime().time()
                      : v.typeId() == QMetaType::QTime   ? v.toTime()
                                                         : parseIsoTime(v.toString());
            if (!t.isValid()) return QVariant();
            return QVariant(isoTime(t));
        }
        case DataType::DateTime: {
            QDateTime dt = v.typeId() == QMetaType::QDateTime ? v.toDateTime()
                           : v.typeId() == QMetaType::QDate   ? QDateTime(v.toDate(), QTime(0, 0))
                                                              : parseIsoDateTime(v.toString());
            if (!dt.isValid() || dt.date() < kFirstDate) return QVariant();
            return QVariant(fmt::isoMomentText(dt.date(), dt.time()));
        }
        case DataType::Blob:
        case DataType::Graphic: {
            const QByteArray b = v.toByteArray();
            return b.isEmpty() ? QVariant() : QVariant(b);
        }
    }
    // A type the switch does not list passes through unchanged.
    return v;
}

QVariant Field::fromStorage(DataType type, const QVariant& s) {
    // The reverse of toStorage, giving each type's Qt value. Text columns give QString, with bytes
    // decoded as UTF-8.
    if (!s.isValid() || s.isNull()) return QVariant();
    switch (type) {
        case DataType::String:
        case DataType::Memo:
        case DataType::Unknown:
            if (s.typeId() == QMetaType::Double) return fmt::floatToStr(s.toDouble());
            return s.typeId() == QMetaType::QByteArray
                       ? QVariant(QString::fromUtf8(s.toByteArray()))
                       : QVariant(s.toString());
        case DataType::Integer:
        case DataType::LargeInt:
        case DataType::AutoInc:
            return QVariant(s.typeId() == QMetaType::Double ? qint64(std::llround(s.toDouble()))
                                                            : s.toLongLong());
        case DataType::Float:
        case DataType::Currency:
            return QVariant(s.toDouble());
        case DataType::Boolean: {
            if (s.typeId() == QMetaType::QString) {
                const QString t = s.toString().trimmed().toUpper();
                // Stored text counts as true for "TRUE" or "T", trimmed and in any case, or for
                // any non-zero integer: " t " and "2" are true, "abc" is false.
                return QVariant(t == QLatin1String("TRUE") || t == QLatin1String("T") ||
                                t.toLongLong() != 0);
            }
            return QVariant(s.toLongLong() != 0);
        }
        case DataType::Date: {
            // The zero date, dates before 1900 and unreadable text all read as null.
            const QDate d = parseIsoDate(s.toString());
            return d.isValid() ? QVariant(d) : QVariant();
        }
        case DataType::Time: {
            const QTime t = parseIsoTime(s.toString());
            return t.isValid() ? QVariant(t) : QVariant();
        }
        case DataType::DateTime: {
            const QDateTime dt = parseIsoDateTime(s.toString());
            return dt.isValid() ? QVariant(dt) : QVariant();
        }
        case DataType::Blob:
        case DataType::Graphic:
            return s.typeId() == QMetaType::QByteArray ? s : QVariant(s.toString().toUtf8());
    }
    return s;
}

QVariant Field::rawValue() const {
    // A Lookup field needs an active lookup dataset. Its key field names are separated by ';', and
    // each is looked up in this field's own dataset. A missing or null key gives null.
    if (m_kind == FieldKind::Lookup) {
        if (!m_lookup.lookupDataSet || !m_lookup.lookupDataSet->active()) return QVariant();
        const QStringList keys = m_lookup.keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QVariantList values;
        for (const QString& k : keys) {
            const Field* kf = m_ds->findField(k.trimmed());
            if (!kf || kf->isNull()) return QVariant();
            values << kf->value();
        }
        const QVariant typed = m_lookup.lookupDataSet->lookup(m_lookup.lookupKeyFields, values,
                                                              m_lookup.lookupResultField);
        // The looked-up value is converted to the stored form, so lookup and data fields share one
        // shape. That conversion can throw.
        return toStorage(m_type, typed, m_size);
    }
    return m_ds->readSlot(*this);
}

bool Field::isNull() const {
    const QVariant v = rawValue();
    if (!v.isValid() || v.isNull()) return true;
    // A date or time that is stored but unreadable also counts as null.
    if (m_type == DataType::Date || m_type == DataType::DateTime || m_type == DataType::Time)
        return fromStorage(m_type, v).isNull();  // the zero date and unreadable dates count as none
    return false;
}

QVariant Field::storageValue() const {
    return rawValue();
}
QVariant Field::value() const {
    return fromStorage(m_type, rawValue());
}

QVariant Field::oldValue() const {
    // Reads the row's loaded values by column after ensureLoaded, not through readSlot. It gives
    // null for a non-data field, when there is no current row, or while a row is being inserted.
    const int row = m_ds->currentRow();
    if (m_kind != FieldKind::Data || row < 0 || m_ds->state() == DataSetState::Insert)
        return QVariant();
    m_ds->ensureLoaded(row);
    return fromStorage(m_type, m_ds->m_rows[size_t(row)].values.value(m_column));
}

void Field::setStorage(const QVariant& stored) {
    m_ds->writeSlot(*this, stored);
}

void Field::storeText(const QVariant& v) {
    // What reaches the file has no control characters; an in-memory table keeps its own texts.
    if (v.typeId() == QMetaType::QString && m_kind == FieldKind::Data &&
        !qobject_cast<const MemTable*>(m_ds)) {
        // A Memo keeps its tab, LF and CR characters.
        const QString clean = withoutControls(v.toString(), m_type == DataType::Memo);
        if (clean.size() != v.toString().size()) {
            if (m_ds->onControlsRemoved) m_ds->onControlsRemoved(*this);
            // The callback fires once, then the cleaned text is stored by the recursive call,
            // which passes this check.
            storeText(clean);
            return;
        }
    }
    setStorage(toStorage(m_type, v, m_size));
    // onTextCut gets the whole text before the cut: with size 5, "abcdefg" stores "abcde" and
    // reports "abcdefg".
    if (m_size > 0 && m_kind == FieldKind::Data && m_ds->onTextCut &&
        v.typeId() == QMetaType::QString && v.toString().size() > m_size)
        m_ds->onTextCut(*this, v.toString());
}

void Field::setValue(const QVariant& v) {
    QVariant typed = v;
    // A string for a number, date, time or boolean column is parsed as typed text, so "1.234,50"
    // for a Currency column goes through cleanNumber.
    if (v.isValid() && !v.isNull() && v.typeId() == QMetaType::QString && !isTextType(m_type) &&
        m_type != DataType::Blob && m_type != DataType::Graphic) {
        setAsString(v.toString());
        return;
    }
    if (isTextType(m_type)) {
        storeText(typed);
        return;
    }
    // Date and DateTime values are range-checked before storing.
    if (typed.typeId() == QMetaType::QDate) checkDate(typed.toDate());
    if (typed.typeId() == QMetaType::QDateTime) checkDate(typed.toDateTime().date());
    setStorage(toStorage(m_type, typed, m_size));
}

void Field::clear() {
    setStorage(QVariant());
}

QString Field::asString() const {
    // Formats with the current format settings. Booleans give "True" or "False", and blobs give
    // Base64.
    const QVariant v = value();
    if (!v.isValid() || v.isNull()) return QString();
    switch (m_type) {
        case DataType::Float:
        case DataType::Currency:
            return fmt::floatToStr(v.toDouble());
        case DataType::Boolean:
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case DataType::Date:
            return fmt::dateToStr(v.toDate());
        case DataType::Time:
            return fmt::timeToStr(v.toTime());
        case DataType::DateTime:
            return fmt::dateTimeToStr(v.toDateTime());
        case DataType::Blob:
        case DataType::Graphic:
            return QString::fromLatin1(v.toByteArray().toBase64());
        default:
            return v.toString();
    }
}

void Field::setAsString(const QString& s) {
    const QString t = s.trimmed();
    switch (m_type) {
        case DataType::String:
        case DataType::Memo:
        case DataType::Unknown:
            // Text columns store s untrimmed. Other types trim it, and a blank text clears the
            // field.
            storeText(s);
            return;
        default:
            break;
    }
    if (t.isEmpty()) {
        clear();
        return;
    }
    switch (m_type) {
        case DataType::Integer:
        case DataType::LargeInt:
        case DataType::AutoInc: {
            bool ok = false;
            const qint64 n = t.toLongLong(&ok);
            if (!ok) {
                // A whole number too long for the column is beyond its limits when it has some.
                double low = 0, high = 0;
                static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
                // A digit-only text that overflows qint64 is checked against the limits first, so
                // "99999999999999999999" on a column with limits throws OutOfRange instead.
                if (range(&low, &high) && digits.match(t).hasMatch())
                    checkStored(QVariant(t.toDouble()));
                throw conversionError(*this, s, "integer value");
            }
            setStorage(QVariant(n));
            return;
        }
        case DataType::Float:
        case DataType::Currency: {
            bool ok = false;
            // Exponent form leaves ok false, so it throws the conversion error.
            const double d = hasExponent(t) ? 0.0 : fmt::strToFloat(cleanNumber(t), &ok);
            if (!ok) throw conversionError(*this, s, "floating point value");
            setStorage(QVariant(d));
            return;
        }
        case DataType::Boolean: {
            const QString u = t.toUpper();
            if (u == QLatin1String("TRUE") || u == QLatin1String("T") || u == QLatin1String("1") ||
                u == QLatin1String("S") || u == QLatin1String("SIM") || u == QLatin1String("Y") ||
                u == QLatin1String("YES"))
                setAsBoolean(true);
            else if (u == QLatin1String("FALSE") || u == QLatin1String("F") ||
                     u == QLatin1String("0") || u == QLatin1String("N") ||
                     u == QLatin1String("NÃO") || u == QLatin1String("NAO") ||
                     u == QLatin1String("NO"))
                setAsBoolean(false);
            else
                throw conversionError(*this, s, "boolean value");
            return;
        }
        case DataType::Date: {
            // The current date format is tried first, then ISO. setAsDate then checks the range.
            QDate d = fmt::strToDate(t);
            if (!d.isValid()) d = parseIsoDate(t);
            if (!d.isValid()) throw conversionError(*this, s, "date");
            setAsDate(d);
            return;
        }
        case DataType::Time: {
            QTime tm = fmt::strToTime(t);
            if (!tm.isValid()) tm = parseIsoTime(t);
            if (!tm.isValid()) throw conversionError(*this, s, "time");
            setAsTime(tm);
            return;
        }
        case DataType::DateTime: {
            QDateTime dt = fmt::strToDateTime(t);
            if (!dt.isValid()) dt = parseIsoDateTime(t);
            if (!dt.isValid()) throw conversionError(*this, s, "date and time");
            setAsDateTime(dt);
            return;
        }
        case DataType::Blob:
        case DataType::Graphic:
            // Blobs store the UTF-8 bytes of the untrimmed text.
            setAsBytes(s.toUtf8());
            return;
        default:
            return;
    }
}

int Field::asInteger() const {
    // Narrows the 64-bit value with a plain int cast.
    return int(asLargeInt());
}
void Field::setAsInteger(int v) {
    setValue(QVariant(qint64(v)));
}

// Null gives 0. A text column must hold a whole number after trimming or this throws. Stored
// doubles are rounded.
qint64 Field::asLargeInt() const {
    const QVariant v = value();
    if (!v.isValid() || v.isNull()) return 0;
    if (isTextType(m_type)) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (!ok) throw conversionError(*this, v.toString(), "integer value");
        return n;
    }
    if (v.typeId() == QMetaType::Double) return qint64(std::llround(v.toDouble()));
    return v.toLongLong();
}
void Field::setAsLargeInt(qint64 v) {
    setValue(QVariant(v));
}

double Field::asFloat() const {
    const QVariant v = value();
    if (!v.isValid() || v.isNull()) return 0.0;
    // A text column is read with the current number format, and an unreadable text throws.
    if (isTextType(m_type)) {
        bool ok = false;
        const double d = fmt::strToFloat(v.toString().trimmed(), &ok);
        if (!ok) throw conversionError(*this, v.toString(), "floating point value");
        return d;
    }
    return v.toDouble();
}
void Field::setAsFloat(double v) {
    // A text column stores the formatted number straight through toStorage, without storeText and
    // its callbacks.
    if (isTextType(m_type))
        setStorage(toStorage(m_type, fmt::floatToStr(v), m_size));
    else
        setValue(QVariant(v));
}

bool Field::asBoolean() const {
    const QVariant v = value();
    if (!v.isValid() || v.isNull()) return false;
    if (isTextType(m_type)) {
        const QString u = v.toString().trimmed().toUpper();
        // A text column counts only "TRUE", "T" or "1" as true.
        return u == QLatin1String("TRUE") || u == QLatin1String("T") || u == QLatin1String("1");
    }
    return v.toBool();
}
void Field::setAsBoolean(bool v) {
    // A text column gets "True" or "False", and any other type 1 or 0.
    if (isTextType(m_type))
        setStorage(toStorage(m_type, v ? QStringLiteral("True") : QStringLiteral("False"), m_size));
    else
        setStorage(toStorage(m_type, QVariant(v ? 1 : 0), m_size));
}

QDate Field::asDate() const {
    const QVariant v = value();
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    // A text column is parsed with the current date format. Types with no date part give an
    // invalid date.
    if (v.typeId() == QMetaType::QString) return fmt::strToDate(v.toString());
    return {};
}
void Field::setAsDate(const QDate& d) {
    // An invalid date passes checkDate and is stored as null.
    checkDate(d);
    if (isTextType(m_type))
        setStorage(toStorage(m_type, d.isValid() ? fmt::dateToStr(d) : QString(), m_size));
    else
        setStorage(toStorage(m_type, d.isValid() ? QVariant(d) : QVariant(), m_size));
}

QTime Field::asTime() const {
    const QVariant v = value();
    if (v.typeId() == QMetaType::QTime) return v.toTime();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().time();
    if (v.typeId() == QMetaType::QString) return fmt::strToTime(v.toString());
    return {};
}
// Times have no range check.
void Field::setAsTime(const QTime& t) {
    if (isTextType(m_type))
        setStorage(toStorage(m_type, t.isValid() ? fmt::timeToStr(t) : QString(), m_size));
    else
        setStorage(toStorage(m_type, t.isValid() ? QVariant(t) : QVariant(), m_size));
}

QDateTime Field::asDateTime() const {
    const QVariant v = value();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
    // A time alone is placed on the zero date 1899-12-30.
    if (v.typeId() == QMetaType::QTime) return QDateTime(QDate(1899, 12, 30), v.toTime());
    if (v.typeId() == QMetaType::QString) return fmt::strToDateTime(v.toString());
    return {};
}
void Field::setAsDateTime(const QDateTime& dt) {
    // An invalid date-time has an invalid date, which checkDate lets through, so it is stored as
    // null.
    checkDate(dt.date());
    if (isTextType(m_type))
        setStorage(toStorage(m_type, dt.isValid() ? fmt::dateTimeToStr(dt) : QString(), m_size));
    else
        setStorage(toStorage(m_type, dt.isValid() ? QVariant(dt) : QVariant(), m_size));
}

QByteArray Field::asBytes() const {
    // Reads the raw stored value without fromStorage. Stored text comes back as UTF-8.
    const QVariant v = rawValue();
    if (!v.isValid() || v.isNull()) return {};
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
}
void Field::setAsBytes(const QByteArray& b) {
    // A text column decodes the bytes as UTF-8 and cleans them through storeText. Empty bytes
    // store null.
    if (isTextType(m_type))
        storeText(QString::fromUtf8(b));
    else
        setStorage(b.isEmpty() ? QVariant() : QVariant(b));
}

QString Field::displayText() const {
    // onGetText, called with true for display, replaces all formatting below.
    if (onGetText) return onGetText(*this, true);
    if (isNull()) return QString();
    const QVariant v = value();
    switch (m_type) {
        case DataType::Float:
        case DataType::Currency:
        case DataType::Integer:
        case DataType::LargeInt:
        case DataType::AutoInc:
            // Integers are formatted through asFloat as well. Without a display format a currency
            // amount uses the money format.
            if (!m_displayFormat.isEmpty()) return fmt::formatFloat(m_displayFormat, asFloat());
            if (currency()) return fmt::formatMoney(asFloat());
            return asString();
        case DataType::Date:
            // Without a format of its own a date shows in the one the clerk chose.
            return fmt::formatDateTime(
                m_displayFormat.isEmpty() ? fmt::current().windowDateFormat : m_displayFormat,
                asDateTime());
        case DataType::Time:
        case DataType::DateTime:
            if (!m_displayFormat.isEmpty())
                return fmt::formatDateTime(m_displayFormat, asDateTime());
            return asString();
        case DataType::Boolean:
            if (!m_displayFormat.isEmpty()) {
                const QStringList parts = m_displayFormat.split(QLatin1Char(';'));
                // A format such as "Yes;No" picks its first part for true and its second for
                // false. A missing second part gives an empty text.
                return v.toBool() ? parts.value(0) : parts.value(1);
            }
            return asString();
        case DataType::Blob:
        case DataType::Graphic:
            return QString();
        default:
            // Text columns with an edit mask show through it.
            if (!m_editMask.isEmpty()) return fmt::formatMaskText(m_editMask, asString());
            return asString();
    }
}

QString Field::text() const {
    // The editing form: onGetText is called with false, and Float or Currency columns use the edit
    // format when one is set.
    if (onGetText) return onGetText(*this, false);
    if (isNull()) return QString();
    switch (m_type) {
        case DataType::Float:
        case DataType::Currency:
            if (!m_editFormat.isEmpty()) return fmt::formatFloat(m_editFormat, asFloat());
            return asString();
        default:
            return asString();
    }
}

void Field::setText(const QString& s) {
    // onSetText replaces all parsing, so nothing below runs when it is set.
    if (onSetText) {
        onSetText(*this, s);
        return;
    }
    setAsString(s);
}

}  // namespace qv::db
