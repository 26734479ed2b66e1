#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

#include "platform/system/Part.h"
#include "windows/search/SearchSql.h"

class QObject;

namespace qv::db {
class Dataset;
class DataSource;
}  // namespace qv::db

namespace qv::search {
class TBuscWin;
}

// The arguments of a search window, named by the caller (in this order when written out).
struct NewBuscWinArgs {
    qv::db::Dataset* Tabela = nullptr;  // TDM.TBHosp, TDM.QryTBFechEntr or TDM.TBCobr
    QString Codigo{};                   // key of the record shown first
    QString Nome{};                     // name shown first when Codigo does not decide
    int Coluna = 0;                     // the search-by column at the start: 0 the name, 1 the code
    QString Tipo{};                     // "Cliente", "Fechamento" or "Cobranca"
    QString Relatorio{};                // caption of user button 2, already translated
    bool DataEnabled = true;            // the period can be used
    bool DataChecked = false;           // the period is on at the start
    bool RGroupListEnabled = true;      // listing choice, user button 1 and double click
    bool MultReg = false;               // OK collects the marked guests' codes into CodList
    int SitIndex = 0;                   // the situation at the start (closings, billing records)
    int PesJur = 0;                     // the listing at the start (billing: the engine)
    int WinNum = 0;                     // the slot: the windows open plus one (0: that one)
};

// Members of the operations form: the search windows. Two can be open at once, one inside the
// other (slots 1 and 2); every window is modal, so the one at slot WinAtivo is the one the user
// works in.
class CompSearch : public qv::Part<CompSearch> {
public:
    CompSearch();
    virtual ~CompSearch();
    CompSearch(const CompSearch&) = delete;
    CompSearch& operator=(const CompSearch&) = delete;

    // Shows the search window over Tabela (or, by the settings SearchFech and SearchHosp, the
    // simple lookup windows) and answers true when a record was chosen with OK: Tabela is left
    // on it (with MultReg, CodList holds the codes of the guests marked). A third search inside
    // two open ones answers false and shows nothing.
    bool NewBuscWin(const NewBuscWinArgs& args);

    int WinAtivo = 0;    // search windows open; the slot of the one in use
    int ItemColuna = 0;  // the search-by column of the window being opened
    // The guests' codes chosen in the last multi-choice search that ended with OK.
    QStringList CodList;
    // The billing window's condition for the next billing search; the caller clears it.
    qv::search::BillingCondition CobrFilter;
    // Multi-choice mode: several guests can be marked; the window has no user buttons and no
    // tabs. Callers set it around the call.
    bool MultiChoice = false;

    // The period dialog over TDM.MDateTime ("Intervalo de Tempo"), installed by the reports;
    // true when a period was confirmed. Without it the closings are searched in the window.
    std::function<bool()> DialogoPeriodo;

    qv::search::TBuscWin* BuscWin(int slot) const;  // null when the slot is free
    qv::db::Dataset* BuscWinDataSet(int slot) const;
    qv::search::TBuscWin* BuscWinAtivo() const { return BuscWin(WinAtivo); }

    // The "&Procurar" button of the guest and client record windows (source DsTBHosp or DsTBCli):
    // a guest searched and made current there.
    void NavProcurarHospCliClick(qv::db::DataSource* source);
    // The guest of the open stay ("LookupComboHosp1") or of the reservation ("LookupComboHosp2")
    // chosen in the search window.
    void LookupComboHosp1ButtonClick(const QString& combo);

    // The targets the user buttons run by name, registered by the parts that own them
    // (CompUi::RegistraAcao; those nobody registers yet: ui/ActionsNotBuilt.h); the buttons bound
    // to them are enabled only while they exist.
    // (Held apart, as the parts that install them have members of the same names.)
    struct Alvos {
        static const QString BuscHospUserButton2Click, BuscFechEntrUserButton1Click,
            BuscFechEntrUserButton2Click, BuscCobrUserButton2Click, EditaCobrancaBuscWin,
            EditRegEntrCobr, EditRegEntrCobrCBXDLL, PopupMenuCobr;
    };

    // The tab task's lists for the window with this ticket (on the UI thread).
    void BuscWinTabsArrived(quint64 ticket, const qv::search::TabLists& lists);

private:
    bool buscaFechSimplificada(const NewBuscWinArgs& a);
    bool buscaHospSimplificada(const NewBuscWinArgs& a);
    bool janela(const NewBuscWinArgs& a, qv::search::Kind kind);
    // Starts the tab task of a window; false when it cannot run (no database).
    bool startTabTask(qv::search::TBuscWin* win, qv::search::Kind kind);
    struct Impl;
    std::unique_ptr<Impl> d;
};
