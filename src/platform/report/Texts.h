#pragma once

#include <QCoreApplication>
#include <QString>

namespace qv::report {

// The texts the report windows show are written in Portuguese and pass through the platform's
// translation call; the program's translator answers them from its dictionary.
inline QString tr(const char* portuguese) {
    return QCoreApplication::translate("QvReport", portuguese);
}

}  // namespace qv::report
