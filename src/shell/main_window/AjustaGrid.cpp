#include "shell/main_window/AjustaGrid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>
#include <cmath>

#include "platform/models/DbGrid.h"

namespace qv::shell {

int ArredondaPar(double valor) {
    const double baixo = std::floor(valor);
    const double resto = valor - baixo;
    if (resto > 0.5) return int(baixo) + 1;
    if (resto < 0.5) return int(baixo);
    return std::fmod(baixo, 2.0) == 0.0 ? int(baixo) : int(baixo) + 1;
}

namespace {

void escalaColunasPadrao(QTableView* grade, int indice, double x) {
    const int colunas = grade->model() ? grade->model()->columnCount() : 0;
    const int largura = ArredondaPar(x * grade->horizontalHeader()->defaultSectionSize());
    for (int c = std::max(indice, 0); c < colunas; ++c) grade->setColumnWidth(c, largura);
}

void escalaLinhaPadrao(QTableView* grade, double y) {
    QHeaderView* linhas = grade->verticalHeader();
    linhas->setDefaultSectionSize(ArredondaPar(y * linhas->defaultSectionSize()));
}

void escalaDataAware(qv::models::DbGrid* grade, int indice, double y, double x) {
    const int colunas = grade->model() ? grade->model()->columnCount() : 0;
    for (int c = std::max(indice, 0); c < colunas; ++c)
        grade->setColumnWidth(c, ArredondaPar(x * grade->columnWidth(c)));
    QHeaderView* titulo = grade->horizontalHeader();
    // A height fixed by an earlier call, else the one on screen (or wished for, when not shown).
    const bool fixa =
        titulo->minimumHeight() > 0 && titulo->minimumHeight() == titulo->maximumHeight();
    const int altura = fixa                  ? titulo->minimumHeight()
                       : titulo->isVisible() ? titulo->height()
                                             : titulo->sizeHint().height();
    titulo->setFixedHeight(ArredondaPar(y * altura));
    titulo->setFont(grade->font());
}

void escalaLista(QTreeWidget* lista, int indice) {
    const QFontMetrics medida(lista->font());
    const int colunas = lista->columnCount();
    const bool terceira = lista->topLevelItemCount() >= 3;
    for (int c = std::max(indice, 0); c < colunas; ++c) {
        const QString texto =
            terceira ? lista->topLevelItem(2)->text(0) : lista->headerItem()->text(c);
        lista->setColumnWidth(c, medida.horizontalAdvance(texto) + 30);
    }
}

}  // namespace

void EscalaGrade(QWidget* grade, int indice, double y, double x, bool ajustaLinhas) {
    if (auto* texto = qobject_cast<QTableWidget*>(grade)) {
        if (x > 0) escalaColunasPadrao(texto, indice, x);
        if (y > 0 && ajustaLinhas) escalaLinhaPadrao(texto, y);
    } else if (auto* dados = qobject_cast<qv::models::DbGrid*>(grade)) {
        escalaDataAware(dados, indice, y, x);
    } else if (auto* lista = qobject_cast<QTreeWidget*>(grade)) {
        escalaLista(lista, indice);
    } else if (auto* grafico = qobject_cast<QTableView*>(grade)) {
        QAbstractItemModel* m = grafico->model();
        if (!m || m->rowCount() == 0 || m->columnCount() == 0) return;
        escalaColunasPadrao(grafico, indice, x);
        if (ajustaLinhas) escalaLinhaPadrao(grafico, y);
    }
}

}  // namespace qv::shell
