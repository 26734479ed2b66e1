#pragma once

#include <QByteArray>

// Data files of the user interface built into the program (resources/ui), generated into a
// source file at build time.
namespace qv::ui::resources {

QByteArray optionLists();  // resources/ui/ListGroupBox.txt

}  // namespace qv::ui::resources
