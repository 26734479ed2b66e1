#pragma once

#include <QMetaObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "platform/system/Part.h"

namespace qv::db {
class Dataset;
class Transaction;
}  // namespace qv::db

// Members of the data module: the record rules of the registers (guests and clients, rooms,
// categories and packages, the auxiliary registers, the company record), bound to the datasets
// of the data module by BindRegisterRules().
//
// A rule's reads, its cascade and the write it guards run in one transaction: the before-post
// or before-delete rule opens it (BEGIN IMMEDIATE, or a savepoint inside an open transaction) and
// the after-post or after-delete rule commits it (ConfirmaRegra), the notices to the other
// workstations written inside it. A rule that refuses or fails rolls it back.
class DMRegisters : public qv::Part<DMRegisters> {
public:
    DMRegisters();
    virtual ~DMRegisters();
    DMRegisters(const DMRegisters&) = delete;
    DMRegisters& operator=(const DMRegisters&) = delete;

    // Binds every rule of the registers to the datasets of the data module.
    void BindRegisterRules();

    // ---- the transaction of a rule
    // Opens the transaction of a rule of this dataset and keeps what was typed in its record (for
    // DesfazRegraAposFalha). A transaction the dataset left open by an operation that failed is
    // rolled back first.
    void IniciaRegra(qv::db::Dataset& ds);
    // How a dataset takes back what was typed after a failed save (DesfazRegraAposFalha); each
    // member left empty: the plain way.
    struct Retomada {
        bool qualquerFalha = false;  // every failure keeps what was typed, not only a lock wait
        std::function<void(const std::function<void()>&)> reabre;  // runs the append or edit
        std::function<void(const QString&, const QVariant&)> poe;  // puts one value back
        std::function<void()> depois;                              // once all of it is back
    };
    // DesfazRegra for a save whose write or commit failed (called while its error is handled):
    // the rule rolled back and the dataset read again; when the error is a wait for the file's
    // lock that ran out (another workstation, a backup without progress), what was typed as the
    // rule began is put back over the same row as the file holds it in an edit (or the insert
    // again), so the clerk can save again. One function for every rule's dataset.
    void DesfazRegraAposFalha(qv::db::Dataset& ds, const Retomada& como);
    void DesfazRegraAposFalha(qv::db::Dataset& ds);  // the plain way
    // Rolls back the rule transaction of the dataset (and those opened inside it); nothing when
    // it has none.
    void DesfazRegra(qv::db::Dataset& ds);
    bool RegraPendente(const qv::db::Dataset& ds) const;
    // Ends a rule: commits the rule transaction of the dataset (a savepoint inside an open
    // transaction is released, the outer operation commits). The outermost rule writes the
    // notices to the other workstations inside its transaction, before its commit.
    void ConfirmaRegra(qv::db::Dataset& ds);

    // ---- shared handlers
    void TBResAfterDelete(qv::db::Dataset& ds);  // commit (and notice) after a delete or a post
    // TBResAfterDelete as a dataset handler: a failing commit rolls the operation back.
    std::function<void(qv::db::Dataset&)> TBResAfterDeleteHandler();

    // ---- guests and clients
    // Kinds of person of the register windows (filters of TBHosp and TBCli).
    static const QString FiltroHospPessoas, FiltroHospEmpresas, FiltroCliPessoas, FiltroCliEmpresas;
    void TBHospNewRecord();
    void TBHospBeforePost();
    void TBHospAfterPost();
    void TBHospBeforeDelete();
    void TBCliNewRecord();
    void TBCliBeforePost();
    void TBCliAfterPost();
    void TBCliBeforeDelete();
    // The duplicate-name question; true on Yes.
    bool ConfirmaNomeHospede(const QString& nome);
    // The next code of a guest or a client: guests and clients share one code space.
    QString CodigoHospedeCliente();

    // ---- rooms, categories and packages
    void TBApartNewRecord();
    void DsTBApartUpdateData();
    void SelCateg();  // the action; runs SelCategExecute
    // The category picker of the room record: true when a category was chosen and written.
    bool SelCategExecute();
    void TBApartBeforePost();
    void TBApartAfterPost();
    void TBApartBeforeDelete();
    void TBCategBeforePost();
    void TBCategAfterPost();
    void TBCategBeforeDelete();
    void TBPacotesNewRecord();
    void TBPacotesBeforePost();
    void TBPacotesAfterPost();
    void TBPacotesBeforeDelete();
    // The price chain of a package tier (1 or 2).
    void TBPacotesValorDiariaChange(int tier);
    void TBPacotesPorHoraChange(int tier);
    void TBPacotesPorMinutoChange(int tier);
    // Narrows TBPacotes to the packages of the room's category (filter changed only when it
    // differs).
    void FiltrarPacote(const QString& Codigo);
    // The package filter of a category: "PCT_CODCATEGORIA = '<code>' ORDER BY PCT_NOME".
    static QString FiltroPacotes(const QString& categoria);

    // ---- auxiliary registers
    void DsTBFPagtoUpdateData();
    void TBPrazoBeforePost();

private:
    struct RegraAberta;
    void bindAuxiliares();
    void bindHospedesClientes();
    void bindQuartos();
    void rollbackFrom(std::size_t index);
    void GuardaExclusaoFPagto(qv::db::Dataset& d);  // part of TBFPagtoBeforeDelete
    std::vector<std::unique_ptr<RegraAberta>> m_regras;
    QMetaObject::Connection m_fechamento;  // IBD closing
};
