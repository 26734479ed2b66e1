#pragma once

#include <QString>

// Members of the data module that belong to the front desk.
class DMFrontDesk {
public:
    DMFrontDesk() = default;
    virtual ~DMFrontDesk() = default;

    // The one cascade delete (the schema declares no foreign keys). NomeTabela names the kind of
    // deletion, CampoCodigo the column compared with ResultCodigo; ModeCancel takes open stays
    // too (else only closed ones). Runs in one transaction (a savepoint inside an open one);
    // raises qv::db::DbError on a failing statement, and everything it did is undone.
    // Accepted pairs: ENTRAHOSPEDE with ENT_CODENTRADA, ENT_CODHOSPEDE or ENT_CODAPARTAMENTO;
    // RESERVAS/RES_CODRESERVA; APARTAMENTO/APA_CODCATEGORIA; COBRANCAS/BOL_CODCLIENTE;
    // PAGAMENTOS/CodCli; BAR/BAR_CODPRODUTO; ESTQPROD/PRODUTO; MVTOPROD/PRODUTO.
    void ExcluirFechRelacSQL(const QString& NomeTabela, const QString& CampoCodigo, bool ModeCancel,
                             const QString& ResultCodigo);
};
