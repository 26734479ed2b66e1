#pragma once

#include <QByteArray>

// The help pages built into the program (resources/help), generated into sources at build time.
namespace qv::utilities::resources {

QByteArray helpPortuguese();  // resources/help/pt/index.html
QByteArray helpEnglish();     // resources/help/en/index.html

}  // namespace qv::utilities::resources
