#pragma once

class QWidget;

namespace qv::shell {

// The nearest integer; a value halfway between two integers goes to the even one.
int ArredondaPar(double valor);

// Rescales a grid or list to the screen-fitting factors, by its kind:
// - QTableWidget (string grid): when x > 0 every column from `indice` gets x times the default
//   column width; when y > 0 and `ajustaLinhas`, the default row height becomes y times itself.
// - qv::models::DbGrid (data-aware grid): every column from `indice` gets x times its width; the
//   title row gets y times its height; the title font becomes the grid's font.
// - QTreeWidget (list view): every column from `indice` gets the width of its title plus 30, or,
//   when the list holds at least three rows, the width of the third row's text plus 30.
// - any other QTableView (chart grid): only when it has rows and columns; every column from
//   `indice` gets x times the default column width; with `ajustaLinhas` the default row height
//   becomes y times itself.
// Other widgets are left alone. Widths and heights are rounded with ArredondaPar.
void EscalaGrade(QWidget* grade, int indice, double y, double x, bool ajustaLinhas);

}  // namespace qv::shell
