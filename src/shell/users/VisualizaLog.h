#pragma once

#include <QDialog>
#include <QList>

#include "shell/users/UserControl.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace qv::uc {

// The lines of UCTabLog of this application, newest first, filtered by user, level, period and
// a piece of the text. A privileged user may delete the lines shown.
class VisualizaLog : public QDialog {
    Q_OBJECT
public:
    explicit VisualizaLog(UserControl& uc, QWidget* parent = nullptr);

    // Reads the lines that match the filters; false (and a message) for a reversed period.
    bool Filtrar();
    // Deletes the lines shown, after confirmation, in one transaction with a line saying who
    // deleted how many; returns how many.
    int Excluir();
    int Linhas() const { return int(m_rowids.size()); }

    static QString NomeNivel(int nivel);

private:
    void carregaUsuarios();
    UserControl& m_uc;
    QComboBox* m_usuario = nullptr;
    QComboBox* m_nivel = nullptr;
    QDateEdit* m_inicio = nullptr;
    QDateEdit* m_fim = nullptr;
    QLineEdit* m_texto = nullptr;
    QTableWidget* m_tabela = nullptr;
    QLabel* m_total = nullptr;
    QPushButton* m_excluir = nullptr;
    QList<qint64> m_rowids;  // the lines shown, as read
};

}  // namespace qv::uc
