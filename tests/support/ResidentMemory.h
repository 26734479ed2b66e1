#pragma once

#include <malloc.h>

#include <QFile>
#include <QRegularExpression>
#include <QString>

namespace qvtest {

// This process's resident memory as the kernel counts it (/proc/self/status), now and at its
// highest since the last resetPeak().
class ResidentMemory {
public:
    // The free heap handed back first, so that what follows starts from what is really held;
    // false when the kernel does not let the peak be reset (/proc/self/clear_refs).
    static bool resetPeak() {
        ::malloc_trim(0);
        QFile f(QStringLiteral("/proc/self/clear_refs"));
        return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
    }
    static qint64 now() { return field("VmRSS"); }
    static qint64 peak() { return field("VmHWM"); }

private:
    // A "kB" line of the status file, in bytes; -1 when absent.
    static qint64 field(const char* name) {
        QFile f(QStringLiteral("/proc/self/status"));
        if (!f.open(QIODevice::ReadOnly)) return -1;
        const QString text = QString::fromLatin1(f.readAll());
        const QRegularExpression re(QLatin1String(name) + QStringLiteral(":\\s+(\\d+) kB"));
        const QRegularExpressionMatch m = re.match(text);
        return m.hasMatch() ? m.captured(1).toLongLong() * 1024 : -1;
    }
};

}  // namespace qvtest
