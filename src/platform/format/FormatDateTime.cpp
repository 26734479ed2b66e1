// Dates and times in the classic desktop formatting grammar (FormatDateTime, DateToStr,
// StrToDate, StrToTime, StrToDateTime) over a FormatSettings record.
#include "platform/format/Format.h"

#include "platform/system/Clock.h"

namespace qv::fmt {

namespace {

// The zero date of the classic date-time type: what a null value formats as.
QDate zeroDate() {
    return QDate(1899, 12, 30);
}

struct Parts {
    int year = 1899, month = 12, day = 30;
    int dayOfWeek = 7;  // 1 = Sunday .. 7 = Saturday
    int hour = 0, minute = 0, second = 0, msec = 0;
};

Parts partsOf(const QDate& date, const QTime& time) {
    Parts p;
    const QDate d = date.isValid() ? date : zeroDate();
    p.year = d.year();
    p.month = d.month();
    p.day = d.day();
    p.dayOfWeek = d.dayOfWeek() % 7 + 1;  // Qt: 1 = Monday .. 7 = Sunday
    if (time.isValid()) {
        p.hour = time.hour();
        p.minute = time.minute();
        p.second = time.second();
        p.msec = time.msec();
    }
    return p;
}

QChar upper(QChar c) {
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) return QChar(c.unicode() - 32);
    return c;
}

bool isAsciiLetter(QChar c) {
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

QString nameAt(const QStringList& names, int oneBased) {
    return oneBased >= 1 && oneBased <= names.size() ? names[oneBased - 1] : QString();
}

class DateTimeWriter {
public:
    DateTimeWriter(const Parts& p, const FormatSettings& fs) : m_p(p), m_fs(fs) {}

    QString run(const QString& format) {
        appendFormat(format.isEmpty() ? QStringLiteral("C") : format);
        return m_out;
    }

private:
    void number(int value, int digits) {
        m_out += QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
    }

    void appendFormat(const QString& f) {
        if (m_level >= 2) return;
        ++m_level;
        QChar lastToken = QLatin1Char(' ');
        bool use12Hour = false;
        const int n = static_cast<int>(f.size());
        int i = 0;
        auto startsWithCI = [&](int at, const char* what) {
            const QString w = QString::fromLatin1(what);
            return f.mid(at, w.size()).compare(w, Qt::CaseInsensitive) == 0;
        };
        while (i < n) {
            const QChar starter = f[i++];
            QChar token = upper(starter);
            if (isAsciiLetter(token)) {
                if (token == QLatin1Char('M') && lastToken == QLatin1Char('H'))
                    token = QLatin1Char('N');
                lastToken = token;
            }
            auto getCount = [&]() {
                int count = 1;
                while (i < n && f[i] == starter) {
                    ++i;
                    ++count;
                }
                return count;
            };
            switch (token.unicode()) {
                case 'Y': {
                    const int count = getCount();
                    if (count <= 2)
                        number(m_p.year % 100, 2);
                    else
                        number(m_p.year, 4);
                    break;
                }
                case 'G':  // era name: none in this calendar
                    getCount();
                    break;
                case 'E': {  // era year: the Gregorian year
                    const int count = getCount();
                    number(m_p.year, count >= 2 ? 2 : 1);
                    break;
                }
                case 'M': {
                    const int count = getCount();
                    if (count <= 2)
                        number(m_p.month, count);
                    else if (count == 3)
                        m_out += nameAt(m_fs.shortMonthNames, m_p.month);
                    else
                        m_out += nameAt(m_fs.longMonthNames, m_p.month);
                    break;
                }
                case 'D': {
                    const int count = getCount();
                    switch (count) {
                        case 1:
                        case 2:
                            number(m_p.day, count);
                            break;
                        case 3:
                            m_out += nameAt(m_fs.shortDayNames, m_p.dayOfWeek);
                            break;
                        case 4:
                            m_out += nameAt(m_fs.longDayNames, m_p.dayOfWeek);
                            break;
                        case 5:
                            appendFormat(m_fs.shortDateFormat);
                            break;
                        default:
                            appendFormat(m_fs.longDateFormat);
                            break;
                    }
                    break;
                }
                case 'H': {
                    int count = getCount();
                    // A 12-hour clock when the next a... after this hour, outside quotes, is am/pm.
                    bool betweenQuotes = false;
                    for (int p = i; p < n; ++p) {
                        const QChar c = f[p];
                        if ((c == QLatin1Char('A') || c == QLatin1Char('a')) && !betweenQuotes) {
                            if (startsWithCI(p, "AM/PM") || startsWithCI(p, "A/P") ||
                                startsWithCI(p, "AMPM"))
                                use12Hour = true;
                            break;
                        }
                        if (c == QLatin1Char('H') || c == QLatin1Char('h')) break;
                        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
                            betweenQuotes = !betweenQuotes;
                    }
                    int h = m_p.hour;
                    if (use12Hour) {
                        if (h == 0)
                            h = 12;
                        else if (h > 12)
                            h -= 12;
                    }
                    if (count > 2) count = 2;
                    number(h, count);
                    break;
                }
                case 'N': {
                    int count = getCount();
                    if (count > 2) count = 2;
                    number(m_p.minute, count);
                    break;
                }
                case 'S': {
                    int count = getCount();
                    if (count > 2) count = 2;
                    number(m_p.second, count);
                    break;
                }
                case 'T': {
                    const int count = getCount();
                    appendFormat(count == 1 ? m_fs.shortTimeFormat : m_fs.longTimeFormat);
                    break;
                }
                case 'Z': {
                    int count = getCount();
                    if (count > 3) count = 3;
                    number(m_p.msec, count);
                    break;
                }
                case 'A': {
                    const int p = i - 1;
                    if (startsWithCI(p, "AM/PM")) {
                        m_out += f.mid(m_p.hour >= 12 ? p + 3 : p, 2);
                        i += 4;
                        use12Hour = true;
                    } else if (startsWithCI(p, "A/P")) {
                        m_out += f.mid(m_p.hour >= 12 ? p + 2 : p, 1);
                        i += 2;
                        use12Hour = true;
                    } else if (startsWithCI(p, "AMPM")) {
                        m_out += m_p.hour < 12 ? m_fs.timeAMString : m_fs.timePMString;
                        i += 3;
                        use12Hour = true;
                    } else if (startsWithCI(p, "AAAA")) {
                        m_out += nameAt(m_fs.longDayNames, m_p.dayOfWeek);
                        i += 3;
                    } else if (startsWithCI(p, "AAA")) {
                        m_out += nameAt(m_fs.shortDayNames, m_p.dayOfWeek);
                        i += 2;
                    } else {
                        m_out += starter;
                    }
                    break;
                }
                case 'C': {
                    getCount();
                    appendFormat(m_fs.shortDateFormat);
                    if (m_p.hour != 0 || m_p.minute != 0 || m_p.second != 0) {
                        m_out += QLatin1Char(' ');
                        appendFormat(m_fs.longTimeFormat);
                    }
                    break;
                }
                case '/':
                    if (!m_fs.dateSeparator.isNull()) m_out += m_fs.dateSeparator;
                    break;
                case ':':
                    if (!m_fs.timeSeparator.isNull()) m_out += m_fs.timeSeparator;
                    break;
                case '\'':
                case '"': {
                    const int start = i;
                    while (i < n && f[i] != starter) ++i;
                    m_out += f.mid(start, i - start);
                    if (i < n) ++i;
                    break;
                }
                default:
                    m_out += starter;
                    break;
            }
        }
        --m_level;
    }

    const Parts& m_p;
    const FormatSettings& m_fs;
    QString m_out;
    int m_level = 0;
};

// ---- Scanning ------------------------------------------------------------------------------

class Scanner {
public:
    explicit Scanner(const QString& s) : m_s(s) {}

    int pos() const { return m_pos; }
    void setPos(int p) { m_pos = p; }
    bool atEnd() const { return m_pos >= m_s.size(); }

    void blanks() {
        while (m_pos < m_s.size() && m_s[m_pos] == QLatin1Char(' ')) ++m_pos;
    }

    bool number(int* value, int* length) {
        blanks();
        int i = m_pos;
        int v = 0;
        while (i < m_s.size() && m_s[i] >= QLatin1Char('0') && m_s[i] <= QLatin1Char('9') &&
               v < 1000) {
            v = v * 10 + (m_s[i].unicode() - '0');
            ++i;
        }
        if (i == m_pos) return false;
        if (length) *length = i - m_pos;
        m_pos = i;
        *value = v;
        return true;
    }

    bool character(QChar c) {
        blanks();
        if (m_pos < m_s.size() && m_s[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    bool text(const QString& t) {
        blanks();
        if (t.isEmpty()) return false;
        if (m_s.mid(m_pos, t.size()).compare(t, Qt::CaseInsensitive) == 0) {
            m_pos += static_cast<int>(t.size());
            return true;
        }
        return false;
    }

private:
    const QString& m_s;
    int m_pos = 0;
};

enum class DateOrder { MDY, DMY, YMD };

DateOrder dateOrder(const QString& format) {
    for (QChar c : format) {
        switch (upper(c).unicode()) {
            case 'E':
            case 'Y':
                return DateOrder::YMD;
            case 'M':
                return DateOrder::MDY;
            case 'D':
                return DateOrder::DMY;
            default:
                break;
        }
    }
    return DateOrder::MDY;
}

bool scanDate(Scanner& sc, const FormatSettings& fs, QDate* date) {
    const DateOrder order = dateOrder(fs.shortDateFormat);
    int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l3 = 0;
    if (!(sc.number(&n1, &l1) && sc.character(fs.dateSeparator) && sc.number(&n2, nullptr)))
        return false;
    int y = 0, m = 0, d = 0;
    if (sc.character(fs.dateSeparator)) {
        if (!sc.number(&n3, &l3)) return false;
        int yearLength = 0;
        switch (order) {
            case DateOrder::MDY:
                y = n3;
                yearLength = l3;
                m = n1;
                d = n2;
                break;
            case DateOrder::DMY:
                y = n3;
                yearLength = l3;
                m = n2;
                d = n1;
                break;
            case DateOrder::YMD:
                y = n1;
                yearLength = l1;
                m = n2;
                d = n3;
                break;
        }
        if (yearLength <= 2) y += y < 50 ? 2000 : 1900;
    } else {
        y = qv::sys::Clock::today().year();
        if (order == DateOrder::DMY) {
            d = n1;
            m = n2;
        } else {
            m = n1;
            d = n2;
        }
    }
    sc.character(fs.dateSeparator);  // a trailing separator is allowed
    sc.blanks();
    if (y < 1 || y > 9999 || !QDate::isValid(y, m, d)) return false;
    *date = QDate(y, m, d);
    return true;
}

bool scanTime(Scanner& sc, const FormatSettings& fs, QTime* time) {
    auto am = [&] { return sc.text(fs.timeAMString) || sc.text(QStringLiteral("AM")); };
    auto pm = [&] { return sc.text(fs.timePMString) || sc.text(QStringLiteral("PM")); };
    int baseHour = -1;
    if (am())
        baseHour = 0;
    else if (pm())
        baseHour = 12;
    if (baseHour >= 0) sc.blanks();
    int hour = 0, minute = 0, second = 0, msec = 0;
    if (!sc.number(&hour, nullptr)) return false;
    if (sc.character(fs.timeSeparator)) {
        if (!sc.number(&minute, nullptr)) return false;
        if (sc.character(fs.timeSeparator)) {
            if (!sc.number(&second, nullptr)) return false;
            if (sc.character(fs.decimalSeparator) && !sc.number(&msec, nullptr)) return false;
        }
    }
    if (baseHour < 0) {
        if (am())
            baseHour = 0;
        else if (pm())
            baseHour = 12;
    }
    if (baseHour >= 0) {
        if (hour == 0 || hour > 12) return false;
        if (hour == 12) hour = 0;
        hour += baseHour;
    }
    sc.blanks();
    if (hour > 23 || minute > 59 || second > 59 || msec > 999) return false;
    *time = QTime(hour, minute, second, msec);
    return true;
}

}  // namespace

QString formatDateTime(const QString& format, const QDateTime& value, const FormatSettings& fs) {
    const Parts p =
        value.isValid() ? partsOf(value.date(), value.time()) : partsOf(zeroDate(), QTime(0, 0));
    return DateTimeWriter(p, fs).run(format);
}

QString formatDateTime(const QString& format, const QDate& value, const FormatSettings& fs) {
    return DateTimeWriter(partsOf(value, QTime(0, 0)), fs).run(format);
}

QString formatDateTime(const QString& format, const QTime& value, const FormatSettings& fs) {
    return DateTimeWriter(partsOf(zeroDate(), value), fs).run(format);
}

QString dateToStr(const QDate& d, const FormatSettings& fs) {
    return formatDateTime(QStringLiteral("ddddd"), d, fs);
}

QString timeToStr(const QTime& t, const FormatSettings& fs) {
    return formatDateTime(QStringLiteral("tt"), t, fs);
}

QString dateTimeToStr(const QDateTime& dt, const FormatSettings& fs) {
    return formatDateTime(QStringLiteral("c"), dt, fs);
}

QDate strToDate(const QString& text, const FormatSettings& fs) {
    Scanner sc(text);
    QDate d;
    if (!scanDate(sc, fs, &d) || !sc.atEnd()) return QDate();
    return d;
}

QTime strToTime(const QString& text, const FormatSettings& fs) {
    Scanner sc(text);
    QTime t;
    if (!scanTime(sc, fs, &t) || !sc.atEnd()) return QTime();
    return t;
}

QDateTime strToDateTime(const QString& text, const FormatSettings& fs) {
    Scanner sc(text);
    QDate d;
    if (scanDate(sc, fs, &d)) {
        if (sc.atEnd()) return QDateTime(d, QTime(0, 0));
        QTime t;
        if (scanTime(sc, fs, &t) && sc.atEnd()) return QDateTime(d, t);
    }
    // A time alone stands on the zero date, as the classic date-time type does.
    const QTime t = strToTime(text, fs);
    if (t.isValid()) return QDateTime(zeroDate(), t);
    return QDateTime();
}

}  // namespace qv::fmt
