#pragma once

#include <QDateTime>

// The one source of "now" for business rules, so that tests can fix the time.
namespace qv::sys {

class Clock {
public:
    static QDateTime now();  // local time, second precision unless fixed with milliseconds
    static QDate today() { return now().date(); }
    static void setFixed(const QDateTime& fixed);  // freeze the clock at this moment
    static void advance(qint64 seconds);           // move a fixed clock forward
    static void reset();                           // back to the system clock
    static bool isFixed();
};

}  // namespace qv::sys
