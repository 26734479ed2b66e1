#include "finance/boleto/Libraries.h"

#include <QDir>

#include "platform/system/Paths.h"

namespace qv::boleto {

bool LoadACBrDLL() {
    return true;
}

bool InstallCobreBemX() {
    return true;
}

void InstallQRPdfDLL() {}

QString InstallCobrIMGs() {
    const QString dir = QDir(qv::sys::Paths::dataDir()).filePath(QStringLiteral("CobrIMGs"));
    return qv::sys::Paths::makePrivateDir(dir) ? dir : QString();
}

}  // namespace qv::boleto
