/*
 * Carries out the data module's side of the workstation notices: leaving a change notice for the
 * other workstations inside the pending transaction, refreshing the open datasets when another
 * workstation's notice arrives, and ending a user action's transaction with its audit line and
 * notices in one commit.
 */
#include "data/network/DMNetwork.h"

#include "data/DMData.h"
#include "data/network/CompNetwork.h"
#include "data/network/RedeAvisos.h"
#include "data/registers/RegisterRules.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/system/Paths.h"

// The part check lets this destructor run even when CompNetwork is already gone.
DMNetwork::~DMNetwork() {
    if (qv::hasPart<CompNetwork>()) qv::part<CompNetwork>().ParaRede();
}

void DMNetwork::RedeGravaDados() {
    DMData& dm = qv::part<DMData>();
    if (!dm.IBD.connected()) return;
    // The notices are written inside the pending transaction: one commit carries both.
    RedeAvisaEstacoes();
    // Without a pending transaction, RedeAvisaEstacoes used a transaction of its own and nothing
    // is left to commit here.
    if (dm.IBD.inTransaction()) dm.IBD.commit();
}

void DMNetwork::RedeAvisaEstacoes() {
    CompNetwork& comp = qv::part<CompNetwork>();
    if (comp.MaquinaID.isEmpty()) comp.MaquinaID = qv::sys::stationId();
    // The empty addressee sends the notice to every other workstation.
    comp.EnviaRedeMSG(QString(), comp.MaquinaID);
}

void DMNetwork::RedeAtualizaDados() {
    DMData& dm = qv::part<DMData>();
    for (qv::db::Dataset* ds : dm.Datasets.all()) {
        // A dataset being edited is skipped, so a user's unsaved changes are not overwritten by
        // the refresh.
        if (!ds || !dm.Datasets.refreshable(ds) || !ds->active() || ds->isEditing()) continue;
        try {
            ds->refresh();
        } catch (const qv::db::Abort&) {
        } catch (const qv::db::DbError& e) {
            qWarning("RedeAtualizaDados: %s: %s", qPrintable(ds->objectName()),
                     qPrintable(e.message()));
            // A damaged file stops everything: the poll is switched off, a repair is queued, the
            // remaining datasets are not refreshed and no board signal is sent.
            if (e.kind() == qv::db::ErrorKind::Corrupt) {
                qv::part<CompNetwork>().SetAvisaRede(false);
                dm.QueueRepair();
                return;
            }
        } catch (const std::exception& e) {
            qWarning("RedeAtualizaDados: %s: %s", qPrintable(ds->objectName()), e.what());
        }
    }
    if (!dm.MQryTBRecep.active()) return;
    RedeAvisos& avisos = qv::part<CompNetwork>().RedeEventos();
    if (CompNetwork::OutraJanelaAberta())
        Q_EMIT avisos.boardRefreshOffered();
    else
        Q_EMIT avisos.boardOutdated();
}

namespace qv::notices {

void commitAction(qv::db::Transaction& t, const QString& auditText) {
    if (!auditText.isEmpty() && qv::rules::auditing(false)) qv::rules::auditLine(auditText);
    // The notices are written before the commit, so the same commit carries them.
    if (qv::hasPart<DMNetwork>()) qv::part<DMNetwork>().RedeAvisaEstacoes();
    t.commit();
}

}  // namespace qv::notices
