#pragma once

#include <QColor>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariant>

#include "platform/widgets/TypedDialog.h"
#include "windows/search/SearchSql.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTimer;
class QToolButton;

namespace qv::db {
class Dataset;
class DataSource;
class Query;
}  // namespace qv::db
namespace qv::models {
class DbGrid;
}

namespace qv::search {

// What a search window is opened with (the arguments of TComponentes.NewBuscWin).
struct BuscWinSetup {
    qv::db::Dataset* Tabela = nullptr;
    Kind kind = Kind::Guests;
    QString Tipo;       // "Cliente", "Fechamento" or "Cobranca": captions, buttons, lists
    QString Relatorio;  // caption of user button 2, translated by the caller
    bool DataEnabled = true;
    bool DataChecked = false;
    bool RGroupListEnabled = true;
    int SitIndex = 0;
    int PesJur = 0;
    int slot = 1;
    bool multiChoice = false;      // several guests may be marked; no user buttons, no tabs
    bool tabTask = true;           // the tabs are filled by the tab task
    BillingCondition billing;      // the billing window's condition (billing searches)
    bool smallMainWindow = false;  // the main window is narrower than 799 pixels
};

// The search window: an incremental search box, a letter tab bar above the results grid, a
// country tab bar below it and a state tab bar at its right, the filters (order, situation,
// period, natural or legal persons), two user buttons whose meaning depends on the kind, and OK
// and Cancel, which wait for the tabs. Every way to OK (a click, Enter, Alt+O) chooses the current
// row once the editor being typed in has ended (TypedDialog): a text in the search box not yet
// found is searched first as "&Procurar" does, a miss told and the window left
// open.
//
// The grid shows the caller's dataset itself, filtered (filter mode), or the window's own query
// (query mode, when a tab, an order or a situation is chosen).
// The background of a billing record's row: light green paid in full (what it owes received),
// light yellow partly paid, light salmon nothing paid (null counts as nothing), light blue for a
// row marked among several; amounts compared in integer cents.
QColor billingColour(qint64 owedCents, const QVariant& valorPago, bool markedAmongMany);
// The same owing its value alone.
QColor billingColour(const QVariant& valorBoleto, const QVariant& valorPago, bool markedAmongMany);
// A billing record's row of a list: what it owes is the column kBillingOwedCents when the list
// reads it (its total with its rows' bank figures), else its ValorBoleto.
QColor billingRowColour(const qv::db::Dataset& ds, int row, bool markedAmongMany);

class TBuscWin : public qv::widgets::TypedDialog {
    Q_OBJECT
public:
    explicit TBuscWin(const BuscWinSetup& setup, QWidget* parent = nullptr);
    ~TBuscWin() override;

    const BuscWinSetup& setup() const { return m_setup; }
    qv::db::Dataset* Tabela() const { return m_setup.Tabela; }
    // The dataset the grid shows (Tabela or QuerySQL).
    qv::db::Dataset* gridDataSet() const;
    bool gridShowsQuery() const;
    // The key column of the kind: HOS_CODHOSPEDE, ENT_CODENTRADA or ChaveBoleto.
    QString keyField() const;
    // The rows of the grid's dataset at the last search (0 when it is closed).
    int recordCount() const;
    // The fields of the columns in the order shown, and their titles as shown.
    QStringList columnFields() const;
    QStringList columnTitles() const;
    // The state of the controls as the search routine reads it.
    Criteria criteria() const;
    // The tab task's lists have arrived (OK and Cancel usable since).
    bool tabsLoaded() const { return m_tabsLoaded; }
    // Restores what the window changed on the caller's dataset (filter, field labels).
    void restoreTabela();

    // ---- controls (as the operations form names them)
    QLabel* PesqLabel;
    QLineEdit* Edit;
    QPushButton* ButP;  // "&Procurar"
    QTabBar* PagS;      // letters
    QTabBar* PagI;      // countries
    QTabBar* PagD;      // states
    qv::models::DbGrid* NJGrid;
    QToolButton* IButton;  // the grid's export-or-filter button
    qv::db::DataSource* DS;
    qv::db::Query* QuerySQL;
    qv::db::Query* AbasDSQL;  // the state list
    QLabel *SearchByLabel, *OrderLabel;
    QComboBox* Combo1;  // search by
    QComboBox* Combo2;  // order
    QComboBox* Combo3;  // situation
    QLabel* SitLabel;
    QLabel *PesqInitialDateLabel, *PesqDeDateLabel, *PesqFinalDateLabel, *PesqAteDateLabel;
    QCheckBox* CheckData;
    QDateEdit *Data1, *Data2;
    QPushButton* ButA;  // "<>"
    QGroupBox* RadioGroupList;
    QButtonGroup* RadioGroupButtons;
    QPushButton *UserButton1 = nullptr, *UserButton2 = nullptr, *ValuesButton = nullptr;
    QPushButton *ButO, *ButX;
    QTimer* BuscTimer;

    // ---- handlers
    // The search routine: the grid follows the controls; the caption gives the count.
    void BuscWinPesquisa();
    // The column set of natural ("Pessoas") or legal persons; with reset the search-by list is
    // filled again and the columns applied.
    void BuscWinColunas(bool empresas, bool reset);
    void BuscWinAplicaListagem();
    void BuscWinListagemPessoas();
    void BuscWinFiltroChange();
    // All tabs back to "all", no order, the search again, the current row marked.
    void BuscWinLimpaFiltros();
    // A tab list read again: tabs for new values, tabs of values gone hidden. True when the tab
    // showing was hidden (it is then back on "all").
    bool BuscWinAbasAfterRefresh(QTabBar* bar, const QStringList& values);
    void BuscWinEditChange();
    void BuscWinTimerTimer();
    // The text search; sender is ButP (a miss is told) or Edit (the timer: a miss is silent).
    // True when the text was found.
    bool BuscWinProcurarClick(QObject* sender);
    void BuscWinCamposPesquisa();
    int BuscWinColunaPesquisa() const;  // the column named by the search-by list; -1: none
    void BuscWinPesquisarPorChange();
    void BuscWinUserButton1Click();
    void BuscWinUserButton2Click();
    void BuscWinValuesClick();
    void StatusBuscWin();
    void CheckDataClick();
    // The show handler's work: the first search, the search-by list and its item coluna.
    void BuscWinShow(int coluna);
    // The tab task's lists: the tabs are added and OK and Cancel enabled.
    void applyTabLists(const TabLists& lists);
    // The user buttons follow the record and the actions installed.
    void updateUserButtons();
    // A billing list of the manual engine ("Preencher manualmente"): new records are its kind.
    bool listaManual() const;
    // Esc and Cancel wait for the tabs like the Cancel button.
    void reject() override;

Q_SIGNALS:
    void tabsReady();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // OK: a text in the search box not yet found is searched first; a miss keeps the window open.
    bool acceptTyped() override;

private:
    struct Coluna {
        QString field;
        int width = 0;
        QString title;  // as shown
    };
    void build();
    void buildBottomPanel(QWidget* panel);
    bool altKey(int key);
    bool periodOn() const;
    void arrangeColumns();
    void setDataSet(qv::db::Dataset* ds);
    QVariant currentKey(qv::db::Dataset* ds) const;
    bool locateKey(qv::db::Dataset* ds, const QVariant& key, bool prefix = false);
    void runStateList(const Sql& sql);
    void setTabelaFilter(const Sql& filter);
    void markCurrentRow();
    void countRows();
    // The caption with the count of the listing, asking for a record.
    void captionSelect();
    QList<Coluna> shownColumns() const;  // the columns whose fields the grid's dataset has
    QString title(const char* text) const;

    BuscWinSetup m_setup;
    QList<Coluna> m_colunas;
    bool m_pessoasSet = false;  // the natural persons' set of guests is shown
    bool m_tabsLoaded = false;
    bool m_searching = false;
    QString m_found;  // the text last searched and found
    int m_count = 0;
    Sql m_stateList;                        // the state list the state tabs follow
    QStringList m_allStates;                // every state, as the tab task read them
    QHash<QString, QString> m_savedLabels;  // labels of Tabela's fields before the window
    QString m_savedFilter;                  // Tabela's filter before the window
    QVariantMap m_savedParams;
    bool m_savedFiltered = false;
};

}  // namespace qv::search
