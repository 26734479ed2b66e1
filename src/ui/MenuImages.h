#pragma once

#include <QIcon>

// MenuListaImagens: the program's image list, by index, for windows built at run time (their
// icons and button glyphs): 2, 5 and 42 the stay windows' "+" buttons (payment methods,
// companions, price packages), 64 the file search window, 77 the option dialogs, and the pictures
// of the translation editor. The pictures are the style's own or drawn here, made once and kept.
namespace qv::ui {

QIcon MenuListaImagens(int index);

}  // namespace qv::ui
