#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The maintenance window ("quarvel --maintenance"): the utilities of the database (backup and
// restore, the repair) and the removal of the program's data from this computer. The program
// itself is installed and removed by the system's package manager.
namespace qv::shell {

class TWinManutencao : public QDialog {
    Q_OBJECT
public:
    explicit TWinManutencao(QWidget* parent = nullptr);
    void BtnDesinstalarClick();
    void BtnBackUpClick();

    QLabel* LabelDest;
    QLineEdit* Path;
    QPushButton* BtnDesinstalar;
    QPushButton* BtnBackUp;
    QPushButton* BtnSair;
    QProgressBar* ProgressBar;

private:
    void habilita(bool on);
};

// What removing the program's data deletes, full paths: the data folder (with the database when
// it lies there), the settings file and the mail key beside it.
QStringList ItensDesinstalacao();
// Removes the program's data: refused while another program holds the database; the backup
// question (a cancelled save dialog deletes nothing, nor does a backup that failed), then a
// second confirmation naming every path. True when removed.
bool DesinstalaDados();
// Builds the window, runs it modally and returns the exit code of the maintenance run.
int WinManutencao();

}  // namespace qv::shell
