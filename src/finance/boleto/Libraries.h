#pragma once

#include <QString>

// The outside libraries the billing engines once needed: the engine is compiled in, so nothing is
// written, loaded or registered. The calls stay for their callers; only the logo folder is made.
namespace qv::boleto {

// Always true; the program's decimal separator is left as it is.
bool LoadACBrDLL();
// Always true (the engine of the older accounts is compiled in as well).
bool InstallCobreBemX();
// Nothing to install.
void InstallQRPdfDLL();
// The folder of the accounts' logos, "CobrIMGs" in the data folder, made private (0700) when
// missing; its path, empty when it cannot be made.
QString InstallCobrIMGs();

}  // namespace qv::boleto
