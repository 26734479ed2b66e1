#include "data/network/DMNetwork.h"

#include "data/TDM.h"
#include "data/network/RedeAvisos.h"
#include "platform/db/DbError.h"
#include "platform/system/Paths.h"
#include "shell/TComponentes.h"

DMNetwork::~DMNetwork() {
    if (hasComponentes()) Componentes().ParaRede();
}

void DMNetwork::RedeGravaDados() {
    TDM& dm = DM();
    if (!dm.IBD.connected()) return;
    // The notices are written inside the pending transaction: one commit carries both.
    RedeAvisaEstacoes();
    if (dm.IBD.inTransaction()) dm.IBD.commit();
}

void DMNetwork::RedeAvisaEstacoes() {
    TComponentes& comp = Componentes();
    if (comp.MaquinaID.isEmpty()) comp.MaquinaID = qv::sys::stationId();
    comp.EnviaRedeMSG(QString(), comp.MaquinaID);
}

void DMNetwork::RedeAtualizaDados() {
    TDM& dm = DM();
    for (qv::db::Dataset* ds : dm.Datasets.all()) {
        if (!ds || !dm.Datasets.refreshable(ds) || !ds->active() || ds->isEditing()) continue;
        try {
            ds->refresh();
        } catch (const qv::db::Abort&) {
        } catch (const qv::db::DbError& e) {
            qWarning("RedeAtualizaDados: %s: %s", qPrintable(ds->objectName()), qPrintable(e.message()));
            if (e.kind() == qv::db::ErrorKind::Corrupt) {
                Componentes().SetAvisaRede(false);
                dm.QueueRepair();
                return;
            }
        } catch (const std::exception& e) {
            qWarning("RedeAtualizaDados: %s: %s", qPrintable(ds->objectName()), e.what());
        }
    }
    if (!dm.MQryTBRecep.active()) return;
    RedeAvisos& avisos = Componentes().RedeEventos();
    if (CompNetwork::OutraJanelaAberta())
        Q_EMIT avisos.boardRefreshOffered();
    else
        Q_EMIT avisos.boardOutdated();
}
