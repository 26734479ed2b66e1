// Record rules of rooms (APARTAMENTO), categories (CATEGORIA) and price packages (PACOTES).
#include <memory>

#include "data/Cascade.h"
#include "data/DMData.h"
#include "data/board/BoardEvents.h"
#include "data/board/DMBoard.h"
#include "data/registers/DMRegisters.h"
#include "data/registers/RegisterRules.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/OpenScope.h"
#include "platform/db/SqlDatasets.h"
#include "platform/format/Format.h"
#include "ui/NamedWindows.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"

using qv::db::Dataset;
using qv::db::Field;
using namespace qv::rules;
using qv::ui::lang;

namespace {

// Used both to wrap names inside the user messages and to quote the category code inside the
// package filter text built by FiltroPacotes.
QString quoted(const QString& s) {
    return qv::db::quoteLiteral(s);
}

// x to two decimals, as the format "0.00" shows it (an empty price reads as 0).
double r2(const Field& f) {
    // A null field reads as 0. The value is formatted with "0.00" and parsed back, so two prices
    // compare equal when they show the same, e.g. 100/24 = 4.1666… gives 4.17.
    const double x = f.isNull() ? 0.0 : f.asFloat();
    return qv::fmt::strToFloat(qv::fmt::formatFloat(QStringLiteral("0.00"), x));
}
// The same rounding for a computed value. The price handlers compare r2 of the stored field with
// r2 of the derived value, so a change only in the third decimal does not count.
double r2(double x) {
    return qv::fmt::strToFloat(qv::fmt::formatFloat(QStringLiteral("0.00"), x));
}
// A null price reads as 0 and is not rounded, so derived prices are computed from the full stored
// value.
double valor(const Field& f) {
    return f.isNull() ? 0.0 : f.asFloat();
}

// Names the tiered package field by appending the tier, e.g. ("PCT_PORHORA", 2) gives
// "PCT_PORHORA2" of TBPacotes. This file passes only tiers 1 and 2.
Field& preco(const char* base, int tier) {
    return qv::part<DMData>().TBPacotes.field(QString::fromLatin1(base) + QString::number(tier));
}

}  // namespace

// ------------------------------------------------------------------------------------------ rooms

void DMRegisters::TBApartNewRecord() {
    // A new room takes its APA_SHOWORDER from what Maximo returns for that column of APARTAMENTO,
    // read as a 64-bit integer.
    qv::part<DMData>()
        .TBApart.field(QStringLiteral("APA_SHOWORDER"))
        .setAsLargeInt(qv::part<DMData>()
                           .Maximo(QStringLiteral("APA_SHOWORDER"), QStringLiteral("APARTAMENTO"))
                           .toLongLong());
}

// Runs from the before-post rule bound in bindQuartos, ahead of TBApartBeforePost, and only while
// the room is in edit. If the typed category code matches a CATEGORIA row, nothing happens.
// Otherwise the user is told and SelCateg opens the lookup.
void DMRegisters::DsTBApartUpdateData() {
    Dataset& d = qv::part<DMData>().TBApart;
    if (!d.isEditing()) return;
    const QString cat = d.field(QStringLiteral("APA_CODCATEGORIA")).asString();
    if (countRows(QStringLiteral("SELECT 1 FROM CATEGORIA WHERE CAT_CODCATEGORIA = ?"), {cat}) > 0)
        return;
    notify(lang(QStringLiteral("Por favor, selecione uma categoria.")));
    SelCateg();
}

// Turns a lookup closed without a choice into qv::db::abort, so the post that called
// DsTBApartUpdateData does not go on with a category that matches no CATEGORIA row.
void DMRegisters::SelCateg() {
    if (!SelCategExecute()) qv::db::abort();
}

// Returns true only when the BuscCateg lookup returns true, QryCateg has a current row and that
// row's code is not empty. On success the code is written into the room being edited.
bool DMRegisters::SelCategExecute() {
    DMData& dm = qv::part<DMData>();
    bool chosen = false;
    QString code;
    {
        // The chosen code is read inside this block, while QryCateg still stands on the picked
        // row. At the closing brace the scope, in Restore mode, ends.
        qv::db::OpenScope categorias({&dm.QryCateg}, qv::db::OpenScope::Mode::Restore);
        chosen = qv::part<qv::ui::NamedWindows>().ExecuteLookup(QStringLiteral("BuscCateg")) &&
                 !dm.QryCateg.isEmpty();
        if (chosen) code = dm.QryCateg.field(QStringLiteral("CAT_CODCATEGORIA")).asString();
    }
    // An empty code counts as no choice. Both cases cancel the room's edit, so SelCateg's abort
    // leaves nothing pending.
    if (!chosen || code.isEmpty()) {
        // Closed without a choice: the room's pending changes are given up.
        if (dm.TBApart.isEditing()) dm.TBApart.cancel();
        return false;
    }
    // Outside edit mode the lookup still returns true, but nothing is written.
    if (dm.TBApart.isEditing())
        dm.TBApart.field(QStringLiteral("APA_CODCATEGORIA")).setAsString(code);
    return true;
}

// Order of steps: the show order defaults to 0 and the situation to "LIVRE", then IniciaRegra
// runs, then a blank code is numbered by nextCode. A code the user typed is kept.
void DMRegisters::TBApartBeforePost() {
    Dataset& d = qv::part<DMData>().TBApart;
    Field& ordem = d.field(QStringLiteral("APA_SHOWORDER"));
    if (ordem.isNull()) ordem.setAsInteger(0);
    Field& situacao = d.field(QStringLiteral("APA_SITUACAO"));
    if (blank(situacao)) situacao.setAsString(QStringLiteral("LIVRE"));
    IniciaRegra(d);
    Field& codigo = d.field(QStringLiteral("APA_CODAPARTAMENTO"));
    if (blank(codigo))
        codigo.setAsString(
            nextCode(QStringLiteral("APA_CODAPARTAMENTO"), QStringLiteral("APARTAMENTO")));
}

// Writes a save line with the room code only when auditing(false) holds.
void DMRegisters::TBApartAfterPost() {
    if (auditing(false))
        auditLine(
            lang(QStringLiteral(
                "Gravações foram efetuadas no cadastro de \"Quartos\" no código de registro: ")) +
            qv::part<DMData>().TBApart.field(QStringLiteral("APA_CODAPARTAMENTO")).asString() +
            byUser(true));
}

// Runs four steps in turn. A room with an open stay is refused. A room with money received on it
// is refused. A room with reservations or closed stays is deleted only after the user agrees, with
// its closed stays removed first. The delete line is written last.
void DMRegisters::TBApartBeforeDelete() {
    Dataset& d = qv::part<DMData>().TBApart;
    IniciaRegra(d);
    const QString a = d.field(QStringLiteral("APA_CODAPARTAMENTO")).asString();
    const QString m = d.field(QStringLiteral("APA_APARTAMENTO")).asString();
    // The single parameter, the room code, is bound by every query below.
    const QVariantList p{a};

    // Occupied: checked inside the write transaction, so that no stay can come in before the
    // delete.
    const QString base = QStringLiteral(
        " FROM ENTRAHOSPEDE LEFT JOIN HOSPEDE ON ENT_CODHOSPEDE = HOS_CODHOSPEDE WHERE "
        "ENT_CODAPARTAMENTO = ?");
    // An open stay is an ENTRAHOSPEDE row with no ENT_HORASAIDA. The LEFT JOIN keeps a stay whose
    // guest row is missing. In that case the name read next is a null value, and toString turns it
    // into an empty name in the message.
    if (countRows(QStringLiteral("SELECT ENT_CODENTRADA") + base +
                      QStringLiteral(" AND ENT_HORASAIDA IS NULL"),
                  p) > 0) {
        const QString hospede = firstValue(QStringLiteral("SELECT HOS_HOSPEDE") + base +
                                               QStringLiteral(" AND ENT_HORASAIDA IS NULL"),
                                           p)
                                    .toString();
        notify(lang(QStringLiteral("Atualmente o quarto/apartamento ")) + m +
               lang(QStringLiteral(" está ocupado pelo hóspede ")) + hospede +
               lang(QStringLiteral(
                   ", por este motivo, não pode ter seu cadastro excluído no momento!")));
        qv::db::abort();
    }
    // Money received on its closed stays or reservations is not deleted with the room.
    if (const qv::data::ReceivedWith received = qv::data::receivedWithRoom(connection(), a);
        received.total() > 0) {
        notify(qv::data::receivedRefusal(m, received));
        qv::db::abort();
    }
    // Reservations (r) and closed stays (f) are counted separately. The message puts f first, e.g.
    // 2 closed stays and 1 reservation read "existe(m) 2 registro(s) … e 1 reserva(s)".
    const qint64 r = countRows(
        QStringLiteral("SELECT RES_CODRESERVA FROM RESERVAS WHERE RES_CODAPARTAMENTO = ?"), p);
    const qint64 f = countRows(QStringLiteral("SELECT ENT_CODENTRADA") + base +
                                   QStringLiteral(" AND ENT_HORASAIDA IS NOT NULL"),
                               p);
    if (r > 0 || f > 0) {
        const QString msg =
            lang(QStringLiteral("Atualmente existe(m) ")) + QString::number(f) +
            lang(QStringLiteral(" registro(s) de fechamento(s) de hospedagem(ns) e ")) +
            QString::number(r) +
            lang(QStringLiteral(" reserva(s) relacionado(s) ao quarto/apartamento ")) + m +
            lang(QStringLiteral(
                ". Não é possível excluir o cadastro deste quarto/apartamento sem também excluir "
                "o(s) "
                "registro(s) de fechamento(s) de hospedagem(ns) e reserva(s) relacionado(s) a ele! "
                "Você "
                "deseja excluir todos os registros de fechamentos e reservas relacionados?"));
        // Declining aborts the delete. Agreeing calls ExcluirFechRelacSQL for ENTRAHOSPEDE rows
        // whose ENT_CODAPARTAMENTO is this room, before the room row itself goes.
        if (!ask(msg, mtConfirmation)) qv::db::abort();
        qv::part<DMData>().ExcluirFechRelacSQL(QStringLiteral("ENTRAHOSPEDE"),
                                               QStringLiteral("ENT_CODAPARTAMENTO"), false, a);
    }
    // Reached only after the checks above. The line carries both the room name and its code.
    if (auditing(true))
        auditLine(lang(QStringLiteral("Foi excluído o quarto/apartamento: ")) + m +
                  lang(QStringLiteral(", referente ao código de registro: ")) + a + byUser(true));
}

// ------------------------------------------------------------------------------------------
// categories

void DMRegisters::TBCategBeforePost() {
    // IniciaRegra runs first. A blank category code is then filled by nextCode over CATEGORIA, and
    // a typed one is kept.
    Dataset& d = qv::part<DMData>().TBCateg;
    IniciaRegra(d);
    Field& codigo = d.field(QStringLiteral("CAT_CODCATEGORIA"));
    if (blank(codigo))
        codigo.setAsString(
            nextCode(QStringLiteral("CAT_CODCATEGORIA"), QStringLiteral("CATEGORIA")));
}

// The save line names only the category code, and only when auditing(false) holds.
void DMRegisters::TBCategAfterPost() {
    if (auditing(false))
        auditLine(lang(QStringLiteral(
                      "Gravações foram efetuadas no cadastro de \"Categorias de Quartos\" "
                      "no código de registro: ")) +
                  qv::part<DMData>().TBCateg.field(QStringLiteral("CAT_CODCATEGORIA")).asString() +
                  byUser(true));
}

// The refusals are stricter than for rooms. An open stay in any room of the category, or any
// reservation or closed stay in those rooms, aborts the delete with no offer to remove them. Only
// rooms without that history can be removed along with the category, after a confirmation.
void DMRegisters::TBCategBeforeDelete() {
    Dataset& d = qv::part<DMData>().TBCateg;
    IniciaRegra(d);
    const QString c = d.field(QStringLiteral("CAT_CODCATEGORIA")).asString();
    const QString n = d.field(QStringLiteral("CAT_CATEGORIA")).asString();
    const QVariantList p{c};

    // Only the first matching row is read, so the message names one occupied room and its guest
    // even when several rooms of the category are occupied.
    qv::db::Statement st(
        connection(), QStringLiteral("SELECT APA_APARTAMENTO, HOS_HOSPEDE FROM ENTRAHOSPEDE"
                                     " JOIN APARTAMENTO ON ENT_CODAPARTAMENTO = APA_CODAPARTAMENTO"
                                     " LEFT JOIN HOSPEDE ON ENT_CODHOSPEDE = HOS_CODHOSPEDE"
                                     " WHERE APA_CODCATEGORIA = ? AND ENT_HORASAIDA IS NULL"));
    st.bind(1, c);
    if (st.step()) {
        const QString quarto = st.value(0).toString(), hospede = st.value(1).toString();
        notify(lang(QStringLiteral("Atualmente o quarto/apartamento ")) + quoted(quarto) +
               lang(QStringLiteral(" associado à categoria ")) + quoted(n) +
               lang(QStringLiteral(", está ocupado pelo hóspede ")) + quoted(hospede) +
               lang(QStringLiteral(", por este motivo, esta categoria não pode ter seu cadastro "
                                   "excluído no momento!")));
        qv::db::abort();
    }
    // Each reservation and each closed stay counts once.
    const qint64 r = countRows(
        QStringLiteral("SELECT DISTINCT RES_CODRESERVA FROM RESERVAS, APARTAMENTO"
                       " WHERE RES_CODAPARTAMENTO = APA_CODAPARTAMENTO AND APA_CODCATEGORIA = ?"),
        p);
    const qint64 f = countRows(
        QStringLiteral("SELECT DISTINCT ENT_CODENTRADA FROM ENTRAHOSPEDE, APARTAMENTO"
                       " WHERE ENT_CODAPARTAMENTO = APA_CODAPARTAMENTO AND APA_CODCATEGORIA = ?"
                       " AND ENT_HORASAIDA IS NOT NULL"),
        p);
    if (r > 0 || f > 0) {
        notify(lang(QStringLiteral("Atualmente existe(m) ")) + QString::number(f) +
               lang(QStringLiteral(" registro(s) de fechamento(s) de hospedagem(ns) e ")) +
               QString::number(r) +
               lang(QStringLiteral(
                   " reserva(s) com quarto(s)/apartamento(s) relacionado(s) à categoria ")) +
               n +
               lang(QStringLiteral(", por este motivo, esta categoria não pode ter seu cadastro "
                                   "excluído no momento!")));
        qv::db::abort();
    }
    // Rooms still pointing at the category are counted. By this point the checks above have found
    // no reservation or closed stay in any of them.
    const qint64 k = countRows(
        QStringLiteral("SELECT APA_CODAPARTAMENTO FROM APARTAMENTO WHERE APA_CODCATEGORIA = ?"), p);
    if (k > 0) {
        const QString msg =
            lang(QStringLiteral("Atualmente existe(m) ")) + QString::number(k) +
            lang(QStringLiteral(
                " registro(s) de quarto(s)/apartamento(s) relacionado(s) à categoria ")) +
            quoted(n) +
            lang(QStringLiteral(". Não é possível excluir o cadastro desta categoria sem também "
                                "excluir o(s) registro(s) "
                                "de quarto(s)/apartamento(s) relacionado(s) a ela! Você deseja "
                                "excluir todos os registros "
                                "de quartos/apartamentos relacionados?"));
        if (!ask(msg, mtConfirmation)) qv::db::abort();
        // Agreeing removes the rooms through ExcluirFechRelacSQL on APARTAMENTO by
        // APA_CODCATEGORIA. The packages are deleted directly only in the else branch, when the
        // category has no rooms.
        qv::part<DMData>().ExcluirFechRelacSQL(QStringLiteral("APARTAMENTO"),
                                               QStringLiteral("APA_CODCATEGORIA"), false, c);
    } else {
        // The packages go with their category, so that a later category with the same code does
        // not inherit them.
        connection().exec(QStringLiteral("DELETE FROM PACOTES WHERE PCT_CODCATEGORIA = ?"), p);
    }
    // Written after the rooms or packages have gone. The category name is quoted and followed by
    // its code.
    if (auditing(true))
        auditLine(lang(QStringLiteral("Foi excluída a categoria de quarto/apartamento: ")) +
                  quoted(n) + lang(QStringLiteral(", referente ao código de registro: ")) + c +
                  byUser(true));
}

// ------------------------------------------------------------------------------------------
// packages

void DMRegisters::TBPacotesNewRecord() {
    // The new package takes its category from DMData::Codigo, so that value must name the category
    // before a package is inserted.
    qv::part<DMData>()
        .TBPacotes.field(QStringLiteral("PCT_CODCATEGORIA"))
        .setAsString(qv::part<DMData>().Codigo);
}

// A null, zero or negative "up to persons" becomes 1. A null daily price of tier 1 or 2 becomes 0,
// while the hourly and per-minute prices get no default here. IniciaRegra runs after these
// defaults are set.
void DMRegisters::TBPacotesBeforePost() {
    Dataset& d = qv::part<DMData>().TBPacotes;
    Field& pessoas = d.field(QStringLiteral("PCT_ATEPESSOAS"));
    if (pessoas.isNull() || pessoas.asInteger() < 1) pessoas.setAsInteger(1);
    for (int tier : {1, 2}) {
        Field& diaria = preco("PCT_VALORDIARIA", tier);
        if (diaria.isNull()) diaria.setAsFloat(0);
    }
    IniciaRegra(d);
}

// The save line carries the package code, its quoted name and its category code.
void DMRegisters::TBPacotesAfterPost() {
    if (!auditing(false)) return;
    Dataset& d = qv::part<DMData>().TBPacotes;
    auditLine(
        lang(QStringLiteral("Gravações foram efetuadas no cadastro de \"Pacotes de Preços\" no "
                            "código de registro: ")) +
        d.field(QStringLiteral("PCT_CODPACOTE")).asString() + lang(QStringLiteral(", nome: ")) +
        quoted(d.field(QStringLiteral("PCT_NOME")).asString()) +
        lang(QStringLiteral(", relacionado ao código de categoria de quartos/apartamentos: ")) +
        d.field(QStringLiteral("PCT_CODCATEGORIA")).asString() + byUser(true));
}

// The package code is read as a 64-bit integer and bound to every query. Any use by an open stay,
// a reservation or any stay refuses the delete outright. Nothing is offered for removal along with
// the package.
void DMRegisters::TBPacotesBeforeDelete() {
    Dataset& d = qv::part<DMData>().TBPacotes;
    IniciaRegra(d);
    const qint64 pct = d.field(QStringLiteral("PCT_CODPACOTE")).asLargeInt();
    const QString nome = d.field(QStringLiteral("PCT_NOME")).asString();
    const QVariantList p{pct};
    const QString quarto =
        firstValue(
            QStringLiteral("SELECT APA_APARTAMENTO FROM ENTRAHOSPEDE, APARTAMENTO"
                           " WHERE ENT_CODAPARTAMENTO = APA_CODAPARTAMENTO AND ENT_CODPACOTE = ?"
                           " AND ENT_HORASAIDA IS NULL"),
            p)
            .toString();
    // Only the first occupied room using the package is named in the message.
    if (!quarto.isEmpty()) {
        notify(lang(QStringLiteral("Atualmente o quarto/apartamento ocupado ")) + quoted(quarto) +
               lang(QStringLiteral(" esta utilizando o pacote de preços ")) + quoted(nome) +
               lang(QStringLiteral(", por este motivo, este pacote de preços não pode ter seu "
                                   "cadastro excluído no momento!")));
        qv::db::abort();
    }
    const qint64 r =
        countRows(QStringLiteral("SELECT RES_CODRESERVA FROM RESERVAS WHERE RES_CODPACOTE = ?"), p);
    // This count has no ENT_HORASAIDA condition, so open and closed stays with the package are
    // counted alike.
    const qint64 s = countRows(
        QStringLiteral("SELECT ENT_CODENTRADA FROM ENTRAHOSPEDE WHERE ENT_CODPACOTE = ?"), p);
    if (r > 0 || s > 0) {
        notify(lang(QStringLiteral("Atualmente existe(m) ")) + QString::number(s) +
               lang(QStringLiteral(" registro(s) de fechamento(s) de hospedagem(ns) e ")) +
               QString::number(r) +
               lang(QStringLiteral(
                   " reserva(s) com quarto(s)/apartamento(s) relacionado(s) o pacote de preços ")) +
               quoted(nome) +
               lang(QStringLiteral(", por este motivo, este pacote de preços não pode ter seu "
                                   "cadastro excluído no momento!")));
        qv::db::abort();
    }
    if (auditing(true))
        auditLine(
            lang(QStringLiteral("Foi excluído o pacote de preços: ")) + quoted(nome) +
            lang(QStringLiteral(", referente ao código de registro: ")) + QString::number(pct) +
            lang(QStringLiteral(", relacionado ao código de categoria de quartos/apartamentos: ")) +
            d.field(QStringLiteral("PCT_CODCATEGORIA")).asString() + byUser(true));
}

// Keeps a tier's prices consistent with its daily price: hour = daily/24 and minute = daily/1440.
// A field is written only when its two-decimal value differs. This stops the loop with the
// handlers below. For example, daily 100 writes hour 4.1666…, whose handler computes 4.1666…×24,
// which rounds to 100.00, so the daily price is not written back.
void DMRegisters::TBPacotesValorDiariaChange(int tier) {
    const double diaria = valor(preco("PCT_VALORDIARIA", tier));
    Field& hora = preco("PCT_PORHORA", tier);
    if (r2(hora) != r2(diaria / 24.0)) hora.setAsFloat(diaria / 24.0);
    Field& minuto = preco("PCT_PORMINUTO", tier);
    if (r2(minuto) != r2(diaria / 1440.0)) minuto.setAsFloat(diaria / 1440.0);
}

// Rewrites the daily price as hour×24. That change runs TBPacotesValorDiariaChange, which updates
// the per-minute price. For example, hour 5 gives daily 120 and minute 0.0833…, while the hourly
// price rounds equal and stays as typed.
void DMRegisters::TBPacotesPorHoraChange(int tier) {
    const double hora = valor(preco("PCT_PORHORA", tier));
    Field& diaria = preco("PCT_VALORDIARIA", tier);
    if (r2(diaria) != r2(hora * 24.0)) diaria.setAsFloat(hora * 24.0);
}

// Rewrites the daily price as minute×1440, which in turn updates the hourly price. For example,
// minute 0.1 gives daily 144 and hour 6.
void DMRegisters::TBPacotesPorMinutoChange(int tier) {
    const double minuto = valor(preco("PCT_PORMINUTO", tier));
    Field& diaria = preco("PCT_VALORDIARIA", tier);
    if (r2(diaria) != r2(minuto * 1440.0)) diaria.setAsFloat(minuto * 1440.0);
}

// Builds the filter text of TBPacotes: the quoted category code followed by an ordering by package
// name.
QString DMRegisters::FiltroPacotes(const QString& categoria) {
    return QStringLiteral("PCT_CODCATEGORIA = ") + quoted(categoria) +
           QStringLiteral(" ORDER BY PCT_NOME");
}

// Looks up the room's category and filters the packages to it. An unknown room or an empty
// category leaves the current filter as it is. The filter is set only when its text changes.
void DMRegisters::FiltrarPacote(const QString& Codigo) {
    const QString cat =
        firstValue(
            QStringLiteral("SELECT APA_CODCATEGORIA FROM APARTAMENTO WHERE APA_CODAPARTAMENTO = ?"),
            {Codigo})
            .toString();
    if (cat.isEmpty()) return;
    const QString f = FiltroPacotes(cat);
    Dataset& pacotes = qv::part<DMData>().TBPacotes;
    if (f != pacotes.filter()) pacotes.setFilter(f);
}

// ------------------------------------------------------------------------------------------

void DMRegisters::bindQuartos() {
    // Binds lookup fields, events and field handlers for the rooms, categories and packages
    // datasets of DMData.
    DMData& dm = qv::part<DMData>();
    // The category's name beside the room's category code.
    dm.TBApart.addLookupField(
        QStringLiteral("NomeCateg"), qv::db::DataType::String, 30,
        {&dm.TBCateg, QStringLiteral("APA_CODCATEGORIA"), QStringLiteral("CAT_CODCATEGORIA"),
         QStringLiteral("CAT_CATEGORIA")});
    dm.TBApart.onNewRecord = [this](Dataset&) { TBApartNewRecord(); };
    dm.TBApart.beforePost = beforeRule(*this, [this](Dataset&) {
        DsTBApartUpdateData();  // the update-data event of DsTBApart comes before the before-post
                                // rule
        TBApartBeforePost();
    });
    dm.TBApart.afterPost = afterRule(*this, [this](Dataset&) { TBApartAfterPost(); });
    // The room that goes is announced once its delete is committed: its tile leaves the board.
    auto excluido = std::make_shared<QString>();
    // The room code is saved into excluido before TBApartBeforeDelete runs. The after-delete
    // handler reads it back, since the shared pointer is captured by both lambdas.
    dm.TBApart.beforeDelete = beforeRule(*this, [this, excluido](Dataset& d) {
        *excluido = d.field(QStringLiteral("APA_CODAPARTAMENTO")).asString();
        TBApartBeforeDelete();
    });
    // The handler from TBResAfterDeleteHandler is taken once, here, and runs first. The
    // roomRemoved signal is sent only when a DMBoard part exists, so the rules also work without
    // the board.
    dm.TBApart.afterDelete = [confirma = TBResAfterDeleteHandler(), excluido](Dataset& d) {
        confirma(d);
        if (qv::hasPart<DMBoard>()) Q_EMIT qv::part<DMBoard>().boardEvents().roomRemoved(*excluido);
    };
    // A cancel on each of the three tables goes to DesfazRegra.
    dm.TBApart.beforeCancel = [this](Dataset& d) { DesfazRegra(d); };

    // Categories use the same before, after and cancel pattern as rooms, with no new-record
    // handler and no board signal.
    dm.TBCateg.beforePost = beforeRule(*this, [this](Dataset&) { TBCategBeforePost(); });
    dm.TBCateg.afterPost = afterRule(*this, [this](Dataset&) { TBCategAfterPost(); });
    dm.TBCateg.beforeDelete = beforeRule(*this, [this](Dataset&) { TBCategBeforeDelete(); });
    dm.TBCateg.afterDelete = TBResAfterDeleteHandler();
    dm.TBCateg.beforeCancel = [this](Dataset& d) { DesfazRegra(d); };

    Dataset& p = dm.TBPacotes;
    p.setFiltered(true);  // always filtered; its filter text names one category
    p.onNewRecord = [this](Dataset&) { TBPacotesNewRecord(); };
    p.beforePost = beforeRule(*this, [this](Dataset&) { TBPacotesBeforePost(); });
    p.afterPost = afterRule(*this, [this](Dataset&) { TBPacotesAfterPost(); });
    p.beforeDelete = beforeRule(*this, [this](Dataset&) { TBPacotesBeforeDelete(); });
    p.afterDelete = TBResAfterDeleteHandler();
    p.beforeCancel = [this](Dataset& d) { DesfazRegra(d); };
    // For each tier, the daily, hourly and per-minute prices are shown as currency, and each gets
    // an onChange handler that captures the tier by value. PCT_VALOREXTRA has no tier.
    for (int tier : {1, 2}) {
        const QString t = QString::number(tier);
        for (const char* money : {"PCT_VALORDIARIA", "PCT_PORHORA", "PCT_PORMINUTO"})
            p.defineField(QString::fromLatin1(money) + t).setCurrency(true);
        // TBPacotesPCT_VALORDIARIA1Change, TBPacotesPCT_PORHORA1Change,
        // TBPacotesPCT_PORMINUTO1Change and the same of tier 2.
        p.defineField(QStringLiteral("PCT_VALORDIARIA") + t).onChange = [this, tier](Field&) {
            TBPacotesValorDiariaChange(tier);
        };
        p.defineField(QStringLiteral("PCT_PORHORA") + t).onChange = [this, tier](Field&) {
            TBPacotesPorHoraChange(tier);
        };
        p.defineField(QStringLiteral("PCT_PORMINUTO") + t).onChange = [this, tier](Field&) {
            TBPacotesPorMinutoChange(tier);
        };
    }
    p.defineField(QStringLiteral("PCT_VALOREXTRA")).setCurrency(true);
}
