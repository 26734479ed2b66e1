/*
 * Collects guests' e-mail addresses from a grid or dataset and hands them to the desktop mail
 * sender. The grid overload picks the rows (all, the marked ones, or the current one), moves the
 * dataset to each bookmark and asks hospedeDaLinha to look the guest up in HOSPEDE. Each distinct
 * address is appended to the shared EMail().Destinatarios list. envia then sends that list and
 * empties it on every exit. The grid is disabled during the walk, and the dataset's position is
 * put back afterwards.
 */
#include <QSet>
#include <QVariant>
#include <optional>

#include "data/DMData.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/models/DatasetModel.h"
#include "platform/models/DbGrid.h"
#include "platform/system/Part.h"
#include "ui/CompUi.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "utilities/Email.h"
#include "windows/export/GridExport.h"

using qv::ui::lang;
using qv::utilities::EMail;
using qv::utilities::TEMail;

namespace qv::gridexport {
namespace {

// The guest of the current row: by its code when the row has one, else by name.
std::optional<TEMail::Destinatario> hospedeDaLinha(qv::db::Dataset& ds, qv::db::Connection& conn) {
    // The first of these fields that is present and not null decides the lookup. Whichever field
    // it is, its value is matched against HOS_CODHOSPEDE.
    static const char* codigos[] = {"HOS_CODHOSPEDE", "ENT_CODHOSPEDE", "RES_CODHOSPEDE"};
    QString sql;
    QVariant chave;
    for (const char* c : codigos)
        if (qv::db::Field* f = ds.findField(QLatin1String(c)); f && !f->isNull()) {
            sql = QStringLiteral("HOS_CODHOSPEDE = ?");
            chave = f->value();
            break;
        }
    // Falls back to the name only when no code field exists or every code is null. A row with
    // neither a code nor a name yields nothing.
    if (sql.isEmpty()) {
        qv::db::Field* nome = ds.findField(QStringLiteral("HOS_HOSPEDE"));
        if (!nome || nome->asString().isEmpty()) return std::nullopt;
        sql = QStringLiteral("HOS_HOSPEDE = ?");
        chave = nome->asString();
    }
    // Only guests with a non-blank address qualify. When a name matches several guests, ORDER BY
    // with LIMIT 1 takes the one with the lowest code.
    qv::db::Statement q(
        conn, QStringLiteral("SELECT HOS_HOSPEDE, HOS_INTERNET FROM HOSPEDE WHERE ") + sql +
                  QStringLiteral(" AND TRIM(COALESCE(HOS_INTERNET, '')) <> '' "
                                 "ORDER BY HOS_CODHOSPEDE LIMIT 1"));
    q.bind(1, chave);
    if (!q.step()) return std::nullopt;
    // The address is column 1, trimmed; the name is column 0.
    return TEMail::Destinatario{q.value(1).toString().trimmed(), q.value(0).toString()};
}

bool envia() {
    // The destructor empties the shared recipient list on every return (nothing to send, sent, or
    // failed), so a later call never inherits this call's recipients.
    struct Limpa {
        ~Limpa() { EMail().Destinatarios.clear(); }
    } limpa;
    if (EMail().Destinatarios.isEmpty()) {
        MessageDlgTraduz(lang("O(s) registro(s) selecionado(s) não contem e-mail(s)!"),
                         mtInformation, mbOKOnly);
        return false;
    }
    return qv::utilities::SendEmail(false, {});
}

}  // namespace

// A blank address sends nothing and returns false without touching the shared list.
bool EmailHospedesSelecionados(const QString& email, const QString& nome) {
    if (email.trimmed().isEmpty()) return false;
    EMail().Destinatarios << TEMail::Destinatario{email.trimmed(), nome};
    return envia();
}

bool EmailHospedesSelecionados(qv::models::DbGrid* grid) {
    CompUi& ui = qv::part<CompUi>();
    DMData& dm = qv::part<DMData>();
    qv::db::Dataset* ds = grid && grid->dataSource() ? grid->dataSource()->dataSet() : nullptr;
    if (!ds) ds = &dm.TBHosp;
    // The guest lookup runs its own queries, so an open connection is required as well as a
    // non-empty dataset.
    if (!ds->active() || ds->isEmpty() || !dm.IBD.connected()) {
        ui.MsgNotList();
        return false;
    }
    QList<qv::db::Bookmark> linhas;
    if (grid) {
        // A cancelled choice aborts. Only the value 1 selects every row; any other value takes the
        // grid's marked rows in their marked order.
        if (!ui.GroupBoxDialog({.key = QStringLiteral("ProssegExportOPC"), .slot = 1}))
            return false;
        if (ui.GBDItem1 == 1) {
            for (int r = 0; r < ds->recordCount(); ++r) linhas << ds->bookmarkAt(r);
        } else if (grid->datasetModel()) {
            linhas = grid->datasetModel()->markedInOrder();
        }
    }
    // With no grid, or with nothing marked, only the current row is used.
    if (linhas.isEmpty()) linhas << ds->bookmark();

    const qv::db::Bookmark volta = ds->bookmark();
    if (grid) grid->setEnabled(false);
    // Re-enables the grid on every exit, including the exception path.
    struct Liga {
        qv::models::DbGrid* g;
        ~Liga() {
            if (g) g->setEnabled(true);
        }
    } liga{grid};
    QSet<QString> vistos;
    try {
        qv::db::Connection& conn = dm.IBD.connection();
        for (int i = 0; i < linhas.size(); ++i) {
            // Bookmarks whose rows have gone since they were marked are skipped.
            if (!ds->bookmarkValid(linhas[i])) continue;
            ds->gotoBookmark(linhas[i]);
            if (linhas.size() > 1) dm.ProcessDataSet(ds, i + 1, true, linhas.size());
            // Addresses are compared in lower case, so "A@x" and "a@x" are sent once.
            if (auto d = hospedeDaLinha(*ds, conn); d && !vistos.contains(d->endereco.toLower())) {
                vistos.insert(d->endereco.toLower());
                EMail().Destinatarios << *d;
            }
        }
        if (ds->bookmarkValid(volta)) ds->gotoBookmark(volta);
    } catch (const std::exception& e) {
        EventHandlers::CloseDialogProgress();
        EMail().Destinatarios.clear();
        MessageDlgTraduz(qv::db::userMessage(e), mtError, mbOKOnly);
        return false;
    }
    EventHandlers::CloseDialogProgress();
    return envia();
}

}  // namespace qv::gridexport
