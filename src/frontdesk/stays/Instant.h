#pragma once

#include <QString>
#include <QVariant>
#include <compare>
#include <optional>

// A naive instant: a calendar day and a time of day, with no time zone. Stays and reservations
// keep their dates and times apart, as ISO text; the pricing and clash rules join them here.
namespace qv::frontdesk {

inline constexpr qint64 kMsPerMinute = 60'000;
inline constexpr qint64 kMsPerHour = 3'600'000;
inline constexpr qint64 kMsPerDay = 86'400'000;

struct Instant {
    qint64 day = 0;  // Julian day number
    qint64 ms = 0;   // milliseconds since midnight, below kMsPerDay

    qint64 totalMs() const { return day * kMsPerDay + ms; }
    Instant toMinute() const { return {day, ms - ms % kMsPerMinute}; }
    friend auto operator<=>(const Instant&, const Instant&) = default;
};

// The Julian day of a date value (ISO text, the date of an ISO date-time, QDate); none when
// empty, unreadable or before 1900 (the old zero date means no date).
std::optional<qint64> dayOf(const QVariant& date);
// The milliseconds since midnight of a time value (ISO text "HH:mm:ss.zzz", "HH:mm:ss",
// "HH:mm", the time of an ISO date-time, QTime); none when empty or unreadable.
std::optional<qint64> msOfDayOf(const QVariant& time);
// A stored date and time as one instant: none without a date, midnight without a time.
std::optional<Instant> instantOf(const QVariant& date, const QVariant& time);

QString isoDate(qint64 day);           // "yyyy-MM-dd"
QString isoMinute(const Instant& at);  // "yyyy-MM-dd HH:mm", the form compared to the minute
// "hh:mm de <date>", the date in the program's date format: a moment inside a message.
QString momentText(const Instant& at);

}  // namespace qv::frontdesk
