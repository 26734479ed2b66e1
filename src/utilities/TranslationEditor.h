#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QList>
#include <vector>

#include "ui/MachineTranslation.h"

class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QWidget;

// The translation editor: the dictionary RegLang in a grid, its search, marks, clearing, machine
// translation, import, export, download and the review sent to the maker. Edits stay in RegLang
// until "Gravar" writes the user's dictionary (lang.xls in the data folder).
namespace qv::utilities {

// "Tradução": the gate on the menu item Traducao, the access line, the phrases collected
// registered, then the editor.
void MenuTraducaoExecute();
// The editor, modal; the lent language controls go back to the operations form afterwards.
void JanelaTraducao();

// RegLang as the grid shows it: rows in the order of the index "Langpt", column 0 Traduzido,
// then the language columns chosen.
class LangGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LangGridModel(QObject* parent = nullptr);
    void setLanguages(const QList<int>& langs);  // the language columns after Traduzido
    const QList<int>& languages() const { return m_langs; }
    void reload();                   // the row order afresh (after an import or a clearing)
    int tableRow(int row) const;     // the RegLang row of a grid row
    int language(int column) const;  // -1 for Traduzido
    void refresh();                  // every cell repainted

    int rowCount(const QModelIndex& = {}) const override;
    int columnCount(const QModelIndex& = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

Q_SIGNALS:
    void edited();  // the user changed a cell

private:
    QList<int> m_langs;
    std::vector<int> m_order;
};

class EditorTraducao : public QDialog {
    Q_OBJECT
public:
    explicit EditorTraducao(QWidget* parent = nullptr);
    ~EditorTraducao() override;

    QTableView* DBGridLang = nullptr;
    QCheckBox* CheckBoxLang = nullptr;  // "T&odos"
    QLineEdit* EditLang = nullptr;
    QPushButton *BtnLangProcura = nullptr, *BtnLangLinha = nullptr, *BtnLangTodos = nullptr,
                *BtnLangCancelar = nullptr;
    QMenu* PopupMenuTranslate = nullptr;
    LangGridModel* model() const { return m_model; }
    bool ProcessoAtivo = false;

    void TraducaoActivate();
    void ComboBoxLangChange();
    void CheckBoxLangClick();
    void BtnLangProcuraClick();
    void MarcaTraduzidos(bool marca);
    void HabilitaTraducao(bool estado);
    void MostraTotalFrases();
    void ImportarLangClick();
    void ImportaLangArquivo(const QString& arquivo);
    void ExportarLangClick();
    void DownloadLangClick();
    void EnviarLangClick();
    void PopupMenuTranslatePopup();
    void LimpaCelulaClick();
    void LimpaLinhaClick();
    void LimpaColunaClick();
    void LimpaTabelaClick();
    void RepetirTextoClick();
    void TraduzLinhaClick();
    void TraduzTudoClick();
    // Gives the lent controls back to the operations form.
    void DevolveControles();

protected:
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Alterado();  // Gravar on, Aplicar off
    void GravaSePreciso();
    void LimpaCelula(int row, int column);
    // A long run over the table: editor off, Cancelar in the place of Restaurar.
    void InicioProcesso(bool& restaurar);
    void FimProcesso(bool restaurar);
    qv::ui::mt::TranslationRun Execucao(qv::ui::mt::TranslationBackend* backend);
    LangGridModel* m_model = nullptr;
    QWidget *m_topo = nullptr, *m_base = nullptr;
    QPushButton* m_fechar = nullptr;
    QList<QWidget*> m_emprestados;
};

}  // namespace qv::utilities
