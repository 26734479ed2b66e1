#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace qv::db {
class Connection;
}

// The stock of a product is a ledger of movements (ESTQPROD). Two figures follow the rows: the
// running balance (ACADPROD.SALDO_ATU, copied into the short list's PRO_ESTOQATUAL) and the
// product's summary row (MVTOPROD: entries, exits, balance, the last movement's date, type and
// origin). Quantities are taken as they are, never rounded: a change moves both figures by the
// exact difference. Every function works on the caller's connection inside its transaction and
// raises qv::db::DbError on a failing statement.
namespace qv::stock {

// The stored types and origins of a movement.
inline const QString kEntrada = QStringLiteral("Entrada");
inline const QString kSaida = QStringLiteral("Saida");
inline const QString kEstorno = QStringLiteral("Estorno");
inline const QString kTransferencia = QStringLiteral("Transferencia");
inline const QString kManual = QStringLiteral("Manual");
inline const QString kAutomatica = QStringLiteral("Automática");

// The stored types and the texts shown for them, in the order the type list offers them.
const QStringList& storedTypes();
const QStringList& shownTypes();  // untranslated, with their stock sense (qv::ui::lang)

struct Movement {
    QString produto;  // ACADPROD.CODIGO
    QDate data;
    QString tipo;
    QString origem;
    double quantidade = 0;
};

// Only an entry adds to the stock; every other type takes away.
bool addsToStock(const QString& tipo);
double signedQuantity(const Movement& m);

// The balance and the summary follow a movement that is saved: `before` as it was (none: a new
// movement), `after` as it is saved (none: a deleted one). The summary row of the saved
// movement's product takes its date, type and origin (it is made when missing); a summary left
// with no entry and no exit is removed.
void applyMovement(qv::db::Connection& c, const std::optional<Movement>& before,
                   const std::optional<Movement>& after);

// ---- the automatic exit of a consumption line (one "Saida"/"Automática" row per BAR line)

struct ConsumptionExit {
    qint64 barControle = 0;  // BAR_CONTROLE of the line
    QString barProduto;      // BAR_CODPRODUTO, the short-list code (PRODUTO.PRO_CODPRODUTO)
    QDate data;              // BAR_DATA
    double quantidade = 0;   // BAR_QUANTIDADE
};

// The exit of a new line; its number (CONTROLE) is taken here, in the caller's transaction.
// Both writes below need the line in BAR, written before its exit in the same transaction: for a
// line that is not there they raise RecordDeleted and write nothing.
void writeExit(qv::db::Connection& c, const ConsumptionExit& e);
// The exit of a saved line follows its product, date and quantity; a line without an exit gets
// one, and a line with several keeps only the first.
void updateExit(qv::db::Connection& c, const ConsumptionExit& e);
// The exit of a deleted line goes, its quantity back in the stock.
void deleteExit(qv::db::Connection& c, qint64 barControle);

// ---- the other direction: a line follows its exit changed in the stock window

// The line of an automatic exit follows the exit: deleted, or given the exit's quantity and the
// matching value; its stay's totals are stored again. The front desk's consumption rules do it
// (qv::finance::ConsumptionLink), inside the caller's transaction.
void lineFollowsExit(qint64 barControle, double quantidade, bool excluir);

}  // namespace qv::stock
