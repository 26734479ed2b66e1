#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

#include "platform/db/SqlDatasets.h"
#include "platform/system/Part.h"

// Members of the data module that belong to the reports: the stay a note is about, the note and
// card queries, the report data dictionary, the period record's rules, and the datasets the
// reports read where a window shows the data module's own.
class DMReports : public qv::Part<DMReports> {
public:
    DMReports();
    virtual ~DMReports();
    DMReports(const DMReports&) = delete;
    DMReports& operator=(const DMReports&) = delete;

    // ---- datasets of the reports (a window or a picker shows the data module's ones)
    qv::db::Query RelEmpresa;  // DBEmpresa: the hotel record, read afresh at every print
    qv::db::Table RelPacotes;  // DBListPacote
    // DBFPagto: the payment methods by code (FormasPagtoSQL); the daily control reads them with
    // its "Indefinido" row
    qv::db::Query RelFPagto;
    static QString FormasPagtoSQL();
    qv::db::Table PersTabela;    // the free designer's data set when it is a table
    qv::db::MemTable PersCopia;  // ... and a copy of the rows when it is a query
    qv::db::Table FiltroTabela;  // the same for the record list of "Filtrar registros"
    qv::db::MemTable FiltroCopia;
    // The lists of the registers, the history, the reservations and the stock movement read
    // their own queries: the windows and pickers that show TDM's keep their rows and filters.
    qv::db::Query RelApart;     // DBListApart
    qv::db::Query RelCateg;     // DBListCateg
    qv::db::Query RelHist;      // DBHistHosp
    qv::db::Query RelRes;       // DBRes
    qv::db::Query RelMvToProd;  // DBMvToProd, with the product's NomProd, EstoqInicial, EstoqAtual

    // Reads in one transaction of its own (unless one is open): every statement sees the
    // database as it was at the first read.
    class Leitura {
    public:
        Leitura();

    private:
        std::optional<qv::db::ReadTransaction> m_read;
    };
    // Opens sql on a query of a report and reads every row now (inside a Leitura, every row
    // of that moment); false when it could not be opened.
    bool AbreRelatorio(qv::db::Query& query, const QString& sql, const QVariantList& params = {});

    // ---- the stay of the notes
    // TDM.Codigo from the first that applies: the stay a caller named (EstadiaNomeada), the
    // closed stay selected in the closings list (QryTBFechEntr open), the current row of the
    // multi-room window, the board's room.
    void SelCodActiveTable();
    // While it lives, the notes print the stay named by its key (the check-out's bill of the
    // stay it closed), whatever dataset is open; the name before it comes back after it.
    class EstadiaNomeada {
    public:
        explicit EstadiaNomeada(const QString& entrada);
        ~EstadiaNomeada();
        EstadiaNomeada(const EstadiaNomeada&) = delete;
        EstadiaNomeada& operator=(const EstadiaNomeada&) = delete;

    private:
        std::optional<QString> m_antes;
    };
    // The stay named now, if any.
    std::optional<QString> Nomeada() const { return m_nomeada; }
    // The caption of that stay's room (the same precedence; empty when none applies).
    QString ApartamentoContexto() const;

    // ---- note and card queries: each works on the stay of SelCodActiveTable and reopens
    // TDM.Empresa; false when the query could not be opened
    bool NotCobrSQL();
    bool NotLigSQL();
    bool NotBarSQL();
    bool NotAcreDescSQL();
    bool NotPagPendSQL();
    bool NotPagAdiantSQL();
    // The card: the stay named or the closed stay selected (QryTBFechEntr open), else every stay
    // of the current guest of TBHosp, newest first.
    bool FichHospSQL();
    // The bill and its five parts in one read of the database: what another workstation commits
    // meanwhile is in all of them or in none.
    bool ProcessaNotSQL();

    // ---- the report data dictionary (RB_TABLE, RB_FIELD, RB_JOIN), rebuilt from nothing
    void RBIncPermissExecute();
    void RBIncTabela(const QString& table);
    // The dictionary is empty (never built).
    bool DicionarioVazio();

    // ---- the period record MDateTime (start and end to the minute)
    void MDateTimeAfterOpen();
    void MDateTimeBeforePost();
    // What the period dialog writes: an end before the start becomes the start and the write is
    // abandoned silently (qv::db::abort()).
    void DSMDateTimeUpdateData();
    QDateTime InicioPeriodo() const;
    QDateTime FimPeriodo() const;

private:
    bool nota(qv::db::Query& query, const QString& sql, const QVariantList& params);
    std::optional<QString> m_nomeada;
};
