#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The file search window: in mode "Backup" the list of the backup archives, whose open button
// restores the chosen one; in any other mode a search by mask over the mounted volumes and
// their folders, whose open button returns the chosen file.
class TBuscFiles : public QDialog {
    Q_OBJECT
public:
    // A mounted volume as the drive list shows it.
    enum class Tipo { Removivel, Fixo, Remoto, CDROM, RAM };
    struct Volume {
        QString raiz;  // mount point
        QString nome;  // shown name
        Tipo tipo = Tipo::Fixo;
    };
    // The volumes worth searching, by kind; pseudo file systems are left out.
    static QList<Volume> Volumes();
    static Tipo TipoDe(const QString& fileSystemType, const QString& root, const QString& device);
    // "500 bytes", "1 KB", "1,5 KB", "1024 KB", "1 MB", "3 GB".
    static QString FormataTamanhoArquivo(qint64 bytes);

    TBuscFiles(const QString& modo, const QString& mask, const QString& fileTipo, bool maskAtivo,
               bool subFolders, QWidget* parent = nullptr);
    ~TBuscFiles() override;

    bool modoBackup() const { return m_backup; }
    // The search from its start folder (data folder + "Backups" in mode "Backup").
    void BtnProcFIniciaClick();
    void BtnProcFCancelaClick();  // ends a search: the walk stops after the folder it lists
    void BtnProcFFecharClick();
    void BtnProcFAbrirClick();       // mode "Backup": restores the selected archive
    void BtnProcFAbrirOutroClick();  // mode "Backup": restores a file from the open dialog
    void fechar() { BtnProcFFecharClick(); }
    // The folder the search starts from (the one chosen in the tree).
    void setPastaAtual(const QString& folder);
    QString pastaAtual() const { return m_pastaAtual; }
    void setMask(const QString& mask);
    void setSubPastas(bool on);
    void selecionaLinha(int row);
    // The chosen file (folder + name) while a row is selected.
    QString arquivoSelecionado() const;
    bool procurando() const { return m_procurando; }
    int qtdArquivos() const;
    int qtdPastas() const { return m_pastas; }

    // Test door: run after each folder listed by a search.
    std::function<void(const QString& folder)> aposPasta;

    QTreeWidget* ListViewProcF = nullptr;
    QListWidget* DriveListProcF = nullptr;
    QTreeView* DirectoryListBoxProcF = nullptr;
    QWidget* PanelProcF1 = nullptr;
    QWidget* PanelProcF2 = nullptr;
    QLabel* LabelPastaAtual = nullptr;
    QLineEdit* MaskEdit = nullptr;
    QCheckBox* CheckBoxDisp[4] = {};
    QCheckBox* SubFolder = nullptr;
    QPushButton* BtnProcFInicia = nullptr;
    QPushButton* BtnProcFCancela = nullptr;
    QPushButton* BtnProcFAbrir = nullptr;
    QPushButton* BtnProcFAbrirOutro = nullptr;
    QPushButton* BtnProcFFechar = nullptr;
    QLabel* LabelQtdFiles = nullptr;
    QLabel* LabelQtdDirs = nullptr;
    QLabel* LabelQtdDirsEnc = nullptr;
    QLabel* LabelFileNome = nullptr;
    QLabel* LabelPastaSel = nullptr;
    QLabel* LabelNomeArq = nullptr;
    QLabel* LabelDirArqSel = nullptr;
    QProgressBar* Animacao = nullptr;

private:
    void CheckBoxDispClick();
    void DriveListProcFChange();
    void ListViewProcFSelectItem();
    void LimpaListaProcF();
    void ProcuraArquivos(const QString& start, bool limpa);
    void ListaArquivosPasta(const QString& folder);
    void ProcuraSubPastas(const QString& folder);
    void estadoProcura(bool on);
    void mostraSelecao();
    bool m_backup = false;
    bool m_procurando = false;
    int m_pastas = 0;
    QString m_pastaAtual;
    QFileSystemModel* m_fs = nullptr;
};

// Builds the window, shows it modally and returns, in search mode after the open button, the
// chosen file's full path; otherwise empty. In mode "Backup" the list is filled before it shows.
QString NewBuscWinProcF(const QString& modo, const QString& mask, const QString& fileTipo,
                        bool maskAtivo, bool subFolders);
