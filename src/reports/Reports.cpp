#include "reports/Reports.h"

TListReport::TListReport(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("ListReport"));
}

TListReport::~TListReport() = default;
