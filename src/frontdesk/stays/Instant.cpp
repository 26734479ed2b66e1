/*
 * Reads stored date and time values into a Julian day and milliseconds since midnight, joins them
 * into an Instant, and formats an Instant back as ISO text or as a phrase for messages. The
 * readers leave all parsing to the storage field conversion, so every input form follows the same
 * rules.
 */
#include "frontdesk/stays/Instant.h"

#include <QDate>
#include <QTime>

#include "platform/db/Field.h"
#include "ui/CompUi.h"
#include "ui/Translate.h"

namespace qv::frontdesk {

// QDate and QTime values pass through their ISO text, so every form obeys the same rules.
std::optional<qint64> dayOf(const QVariant& date) {
    const QVariant d = db::Field::fromStorage(db::DataType::Date, date);
    if (d.isNull()) return std::nullopt;
    return d.toDate().toJulianDay();
}

std::optional<qint64> msOfDayOf(const QVariant& time) {
    const QVariant t = db::Field::fromStorage(db::DataType::Time, time);
    if (t.isNull()) return std::nullopt;
    return t.toTime().msecsSinceStartOfDay();
}

std::optional<Instant> instantOf(const QVariant& date, const QVariant& time) {
    const auto d = dayOf(date);
    if (!d) return std::nullopt;
    return Instant{*d, msOfDayOf(time).value_or(0)};
}

QString isoDate(qint64 day) {
    return QDate::fromJulianDay(day).toString(QStringLiteral("yyyy-MM-dd"));
}

QString isoMinute(const Instant& at) {
    return isoDate(at.day) + QLatin1Char(' ') +
           QTime::fromMSecsSinceStartOfDay(int(at.ms)).toString(QStringLiteral("HH:mm"));
}

QString momentText(const Instant& at) {
    // mid(11) drops the ten-character date and the space after it, which leaves the "HH:mm" part
    // of isoMinute.
    return isoMinute(at).mid(11) + qv::ui::lang(QStringLiteral(" de ")) +
           QDate::fromJulianDay(at.day).toString(qv::part<CompUi>().DataFormato);
}

}  // namespace qv::frontdesk
