// Guests at hotel scale: a save through the register rule, the first paint of the register and
// of its lookup window, and a keystroke of the incremental search.
#include <QAbstractItemModel>
#include <QStringList>

#include "Jobs.h"
#include "data/network/Notices.h"
#include "data/registers/DMRegisters.h"
#include "platform/db/Connection.h"
#include "platform/db/SearchKey.h"
#include "platform/db/SqlDatasets.h"
#include "platform/models/DatasetModel.h"
#include "platform/models/DbGrid.h"
#include "platform/system/Clock.h"
#include "shell/TDM.h"
#include "windows/records/LookupDialog.h"

namespace bench {

// What a grid asks for its first paint: the titles and the cells of the rows it shows.
int paint(QAbstractItemModel& model) {
    // Each valid title and each valid cell adds one, so the model has to produce every value a
    // grid would ask for. For example, 5 columns and 1,000 rows give up to 5 + 40 × 5 = 205.
    int cells = 0;
    for (int c = 0; c < model.columnCount(); ++c)
        cells += model.headerData(c, Qt::Horizontal).isValid();
    // Capped at kVisibleRows, so a large model reads only the first 40 rows. A shorter model reads
    // all of its rows, and an empty one reads only its titles.
    const int rows = std::min(kVisibleRows, model.rowCount());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < model.columnCount(); ++c) cells += model.index(r, c).data().isValid();
    return cells;
}

int bareFirstRows(RawDb& c) {
    // Every column of the first 100 guests in table order is the floor for both first-paint jobs.
    return c.exec(QStringLiteral("SELECT * FROM HOSPEDE LIMIT 100"));
}

PrefixFloor::PrefixFloor(RawDb& c) : m_db(c) {}

PrefixFloor::~PrefixFloor() = default;

void PrefixFloor::find(const QString& prefix) {
    // The half-open range from the search key up to the key followed by U+10FFFF, the highest code
    // point, covers the HOS_BUSCA values that begin with the key. For example, key "ana" matches
    // "ana" and "anabela" but not "anb". Only the first such row by rowid is fetched.
    const QString key = qv::db::searchKey(prefix);
    m_db.exec(QStringLiteral("SELECT rowid FROM HOSPEDE WHERE HOS_BUSCA >= ? AND "
                             "HOS_BUSCA < ? ORDER BY rowid LIMIT 1"),
              {key, key + QString::fromUcs4(U"\U0010FFFF", 1)});
}

void guestJobs(Context& ctx) {
    Runner& run = ctx.runner;
    TDM& dm = ctx.dm;
    const QString size = ctx.shape.label();
    {
        // Another workstation is counted: each save leaves it a notice.
        auto other = bareConnection(ctx.file);
        // The braces drop this connection before the bare one below is opened.
        qv::notices::countStations(*other, QStringLiteral("BE0C0002"), qv::sys::Clock::now());
    }
    // The bare floor's own connection on the same file, apart from the data module's connection.
    // The lambdas reach it through the pointer.
    RawDb bareDb(ctx.file);
    RawDb* bare = &bareDb;

    // ---- guest save through the register rule vs one bare INSERT + COMMIT
    {
        // The dataset is closed before the filter changes and reopened after it, so the open
        // applies the filter.
        dm.TBHosp.close();
        dm.TBHosp.setFilter(DMRegisters::FiltroHospPessoas);
        dm.TBHosp.setFiltered(true);
        dm.TBHosp.open();
        const QString insert = QStringLiteral(
            "INSERT INTO HOSPEDE (HOS_CODHOSPEDE, HOS_HOSPEDE, HOS_SALARIO)"
            " VALUES (?, ?, 0)");
        // A snapshot of the data module connection's commit count, so the commits of every save in
        // the run can be counted afterwards.
        const quint64 commits = dm.IBD.connection().commits();
        const Result r = run.run(
            QStringLiteral("guest save (rule)"), size,
            [&](int i) {
                // Each save appends a row, fills name, sex and city, and posts it. The name number
                // starts at 2, from i + 2.
                dm.TBHosp.append();
                dm.TBHosp.field(QStringLiteral("HOS_HOSPEDE"))
                    .setAsString(QStringLiteral("Bench Guest %1").arg(i + 2));
                dm.TBHosp.field(QStringLiteral("HOS_SEXO")).setAsString(QStringLiteral("F"));
                dm.TBHosp.field(QStringLiteral("HOS_CIDADE"))
                    .setAsString(QStringLiteral("Campinas"));
                dm.TBHosp.post();
            },
            [&](int i) {
                // An explicit transaction, so the floor also pays one commit per row. The code is
                // "F" with i + 2 padded to five digits, for example i = 3 gives "F00005".
                bare->exec(QStringLiteral("BEGIN IMMEDIATE"));
                bare->exec(insert, {QStringLiteral("F%1").arg(i + 2, 5, 10, QLatin1Char('0')),
                                    QStringLiteral("Bare %1").arg(i)});
                bare->exec(QStringLiteral("COMMIT"));
            });
        // The commits made divided by one more than run.runs(). For example, 22 commits with
        // runs() at 10 gives 2.
        const double perSave = double(dm.IBD.connection().commits() - commits) / (run.runs() + 1);
        // r is const, so the note is set on a copy.
        Result copy = r;
        run.setNote(copy, QStringLiteral("%1 commit(s) per save").arg(perSave));
        // Close, unfilter and clear the filter so the later jobs see the whole table.
        dm.TBHosp.close();
        dm.TBHosp.setFiltered(false);
        dm.TBHosp.setFilter(QString());
    }

    // ---- guest register, first paint vs the first 100 rows bare
    {
        // The largest heap growth seen over all runs.
        qint64 growth = 0;
        Result r = run.run(
            QStringLiteral("guest register first paint"), size,
            [&](int) {
                const qint64 before = heapInUse();
                dm.TBHosp.setFilter(DMRegisters::FiltroHospPessoas);
                dm.TBHosp.setFiltered(true);
                dm.TBHosp.open();
                // The model is built on the open dataset and destroyed at the end of each run,
                // after growth is measured.
                qv::models::DatasetModel model(&dm.DsTBHosp);
                paint(model);
                growth = std::max(growth, heapInUse() - before);
                dm.TBHosp.close();
            },
            [&](int) { bareFirstRows(*bare); });
        // Bytes become MB with one decimal, for example 3,670,016 bytes gives "3.5".
        run.setNote(
            r, QStringLiteral("memory growth %1 MB").arg(double(growth) / (1 << 20), 0, 'f', 1));
        dm.TBHosp.setFiltered(false);
        dm.TBHosp.setFilter(QString());
    }

    // ---- guest lookup window, first paint
    const QList<QPair<QString, QString>> cols{
        {QStringLiteral("HOS_HOSPEDE"), QStringLiteral("Nome do Hóspede")},
        {QStringLiteral("HOS_CODHOSPEDE"), QStringLiteral("Código")}};
    {
        qint64 growth = 0;
        Result r = run.run(
            QStringLiteral("guest lookup first paint"), size,
            [&](int) {
                const qint64 before = heapInUse();
                // Opened with the filter already cleared, so the lookup sees every guest.
                dm.TBHosp.open();
                {
                    // The inner block destroys the dialog before the dataset is closed, and growth
                    // is read while the dialog still exists.
                    qv::records::TwwLookupDlg dlg(QStringLiteral("BuscHosp"),
                                                  QStringLiteral("Selecione o Cliente"), &dm.TBHosp,
                                                  {}, {}, cols, true);
                    paint(*dlg.grid()->model());
                    growth = std::max(growth, heapInUse() - before);
                }
                dm.TBHosp.close();
            },
            [&](int) { bareFirstRows(*bare); });
        run.setNote(
            r, QStringLiteral("memory growth %1 MB").arg(double(growth) / (1 << 20), 0, 'f', 1));
    }

    // ---- incremental search: one keystroke vs the bare indexed prefix query
    {
        // Picks 24 guests at (k × 7919 + 13) mod guests, plus 1. For example, with 1,000 guests k
        // = 1 gives guest 933. Each guest name adds its prefixes of length 1 up to 12, or up to
        // its length if shorter.
        QStringList keys;
        for (int k = 0; k < 24; ++k) {
            const QString name =
                guestName(1 + int((quint64(k) * 7919u + 13u) % quint64(ctx.shape.guests)));
            for (int len = 1; len <= std::min<int>(12, int(name.size())); ++len)
                keys << name.left(len);
        }
        dm.TBHosp.open();
        // The dialog is built once, outside the timed calls, so each call times only one search.
        qv::records::TwwLookupDlg dlg(QStringLiteral("BuscHosp"),
                                      QStringLiteral("Selecione o Cliente"), &dm.TBHosp, {}, {},
                                      cols, true);
        PrefixFloor prefix(*bare);
        int found = 0;
        // A separate runner built from the key count. The index is clamped at 0 from below before
        // it picks a key.
        Runner keystrokes(int(keys.size()));
        Result r = keystrokes.run(
            QStringLiteral("incremental search keystroke"), size,
            [&](int i) { found += dlg.search(keys[std::max(i, 0)]) ? 1 : 0; },
            [&](int i) { prefix.find(keys[std::max(i, 0)]); });
        // A search that finds no guest is only reported, not thrown.
        if (found < keys.size())
            std::printf("  (only %d of %d keystrokes found their guest)\n", found,
                        int(keys.size()));
        dm.TBHosp.close();
        Q_UNUSED(r);
    }
}

}  // namespace bench
