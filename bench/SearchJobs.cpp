// The guests' search window at hotel scale: opening it until its tabs are there, a letter tab
// (query mode), the "all" tab (the caller's table, rows on demand) and a search of the text box.
#include <QDialog>
#include <QEventLoop>
#include <QLineEdit>
#include <QTabBar>
#include <cstdio>

#include "Jobs.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/models/DbGrid.h"
#include "shell/TDM.h"
#include "windows/search/BuscWin.h"
#include "windows/search/CompSearch.h"
#include "windows/search/SearchSql.h"

namespace bench {

namespace {

using qv::search::TBuscWin;

// Returns at once when the window already has its tab lists. Otherwise it runs a local event loop
// until `tabsReady` quits it. The early check covers tabs that finished loading before this call,
// because the loop only ends on a later `tabsReady`.
void waitTabs(TBuscWin& w) {
    if (w.tabsLoaded()) return;
    QEventLoop loop;
    QObject::connect(&w, &TBuscWin::tabsReady, &loop, &QEventLoop::quit);
    loop.exec();
}

// Scans from index 1, so tab 0 is never matched. The job switches to tab 0 as "back to all".
// Returns -1 when no tab's data equals the letter.
int letterTab(QTabBar& bar, const QString& letter) {
    for (int i = 1; i < bar.count(); ++i)
        if (bar.tabData(i).toString() == letter) return i;
    return -1;
}

// The first rows of a listing, read bare.
int bareRows(qv::db::Connection& c, const qv::search::Sql& sql, int rows) {
    qv::db::Statement st(c, sql.text);
    for (auto it = sql.params.cbegin(); it != sql.params.cend(); ++it)
        st.bind(it.key(), it.value());
    // Counts the valid cells of at most `rows` rows, so each row is really read. It stops early
    // when the statement runs out of rows.
    int cells = 0;
    for (int r = 0; r < rows && st.step(); ++r)
        for (int i = 0; i < st.columnCount(); ++i) cells += st.value(i).isValid();
    return cells;
}

}  // namespace

// Each timed job pairs the program's search window with a bare-SQL floor on a separate connection.
// Every window's `exec` is answered by a handler registered on the scripted dialog host.
void searchJobs(Context& ctx) {
    Runner& run = ctx.runner;
    TDM& dm = ctx.dm;
    const QString size = ctx.shape.label();
    auto bare = bareConnection(ctx.file);
    RawDb raw(ctx.file);
    // The cast relies on `main` installing a `ScriptedDialogHost` before any job runs.
    auto& host = static_cast<qv::dlg::ScriptedDialogHost&>(qv::dlg::host());
    CompSearch& search = qv::part<CompSearch>();
    const NewBuscWinArgs args{.Tabela = &dm.TBHosp,
                              .Tipo = QStringLiteral("Cliente"),
                              .Relatorio = QStringLiteral("&Relatórios")};

    // ---- open: the first paint and the tab lists, vs the first rows and the lists bare
    run.run(
        QStringLiteral("search window open, tabs there"), size,
        [&](int) {
            // Answers the window's `exec`: it paints the grid, waits for the tab lists, then
            // rejects. Rejecting lets `NewBuscWin` return, so each timed run ends with the window
            // closed.
            host.onExec(QStringLiteral("TBuscWin"), [](QDialog& d) {
                auto& w = static_cast<TBuscWin&>(d);
                paint(*w.NJGrid->model());
                waitTabs(w);
                return int(QDialog::Rejected);
            });
            // Blocks inside the window's `exec` until the handler above returns.
            search.NewBuscWin(args);
        },
        [&](int) {
            bareFirstRows(raw);
            qv::search::readTabLists(*bare, qv::search::Kind::Guests, {});
        });

    // ---- inside one window: a letter tab, the "all" tab, a search of the text box
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    QStringList keys;
    // Picks 24 guests spread over 1..guests via (k*7919+13) mod guests, plus 1. For example, with
    // 1000 guests, k=1 gives 7932 mod 1000 = 932, which is guest 933. The prefix length cycles
    // from 3 to 8 with k%6.
    for (int k = 0; k < 24; ++k) {
        const QString name =
            guestName(1 + int((quint64(k) * 7919u + 13u) % quint64(ctx.shape.guests)));
        keys << name.left(3 + k % 6);
    }
    // This handler runs all three in-window jobs inside a single `exec`, so the window is opened
    // once for all of them.
    host.onExec(QStringLiteral("TBuscWin"), [&](QDialog& d) {
        auto& w = static_cast<TBuscWin&>(d);
        waitTabs(w);
        // A runner sized to the 26 letters, so each run index selects one letter. `std::max(i, 0)`
        // maps a negative index to "A".
        Runner tabs(letters.size());
        tabs.run(
            QStringLiteral("search window letter tab"), size,
            [&](int i) {
                const int tab = letterTab(*w.PagS, letters.at(std::max(i, 0)));
                w.PagS->setCurrentIndex(tab);
                paint(*w.NJGrid->model());
            },
            [&](int i) {
                qv::search::Criteria c;
                c.letter = letters.at(std::max(i, 0));
                // The floor reads only the first `kVisibleRows` rows of the same letter query the
                // grid would run.
                bareRows(*bare, qv::search::gridQuery(c), kVisibleRows);
            });
        run.run(
            QStringLiteral("search window letter A, back to all"), size,
            [&](int) {
                // Moves to tab 1, then back to tab 0, repainting the grid afterwards. The floor
                // pairs that with one letter query followed by the first rows of the full listing.
                w.PagS->setCurrentIndex(1);
                w.PagS->setCurrentIndex(0);
                paint(*w.NJGrid->model());
            },
            [&](int) {
                qv::search::Criteria c;
                c.letter = QStringLiteral("A");
                bareRows(*bare, qv::search::gridQuery(c), kVisibleRows);
                bareFirstRows(raw);
            });
        // Counts the searches whose result looked right. It is reported afterwards but does not
        // stop the run.
        int found = 0;
        PrefixFloor prefix(raw);
        Runner texts(int(keys.size()));
        texts.run(
            QStringLiteral("search window text search"), size,
            [&](int i) {
                const QString& key = keys[std::max(i, 0)];
                w.Edit->setText(key);
                w.BuscWinTimerTimer();
                qv::db::Dataset* ds = w.gridDataSet();
                // A hit requires a non-empty grid whose current row's guest name starts with the
                // key, ignoring case.
                found += !ds->isEmpty() && ds->field(QStringLiteral("HOS_HOSPEDE"))
                                               .asString()
                                               .startsWith(key, Qt::CaseInsensitive);
            },
            [&](int i) { prefix.find(keys[std::max(i, 0)]); });
        // Reports a shortfall; for example, 22 hits of 24 prints "only 22 of 24".
        if (found < keys.size())
            std::printf("  (only %d of %d texts found their guest)\n", found, int(keys.size()));
        return int(QDialog::Rejected);
    });
    search.NewBuscWin(args);
}

}  // namespace bench
