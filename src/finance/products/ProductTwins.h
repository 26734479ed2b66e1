#pragma once

#include <QString>
#include <QVariant>
#include <optional>

namespace qv::db {
class Connection;
}

// The two tables of a product kept in step: the short list PRODUTO the desk sells from and the
// full register ACADPROD, one row each under one product code (PRO_CODPRODUTO = CODPRODUTO).
// Every function works on the caller's connection, inside its transaction, and raises
// qv::db::DbError on a failing statement.
namespace qv::products {

// A short-list row (PRODUTO).
struct ShortListProduct {
    QString codigo;    // PRO_CODPRODUTO
    QString nome;      // PRO_PRODUTO
    QVariant unidade;  // PRO_CODUNIDMED
    double custo = 0;  // PRO_PRECOCUSTO
    double venda = 0;  // PRO_PRECOVENDA
    QVariant estoque;  // PRO_ESTOQATUAL
};
std::optional<ShortListProduct> readShortList(qv::db::Connection& c, const QString& codigo);

// The balance of the register twin of a short-list product (null when empty); nothing when the
// product has no twin.
std::optional<QVariant> twinBalance(qv::db::Connection& c, const QString& codProduto);

// After a short-list save: the register twin takes name, unit and prices; a missing twin is made
// with the next bar code and the short list's stock as its balance. Returns the twin's bar code.
QString writeRegisterTwin(qv::db::Connection& c, const ShortListProduct& p);

// A register row (ACADPROD), as far as the short list follows it.
struct RegisterProduct {
    QString codigo;      // CODIGO, the bar code
    QString codProduto;  // CODPRODUTO
    QString nome;
    QVariant unidade;  // CODUNIDMED
    double custo = 0;  // PRECO_CUST
    double venda = 0;  // PRECO_VEND
    QVariant saldo;    // SALDO_ATU
};
// After a register save: the short-list twin takes name, unit, prices and stock (made when
// missing). The name is cut to the short list's width; true when it was.
bool writeShortListTwin(qv::db::Connection& c, const RegisterProduct& p, int& nameWidth);

// The bar code of a short-list product: its register twin's, made first when an older file lacks
// it. Raises (not found) when the short-list product does not exist either.
QString registerCode(qv::db::Connection& c, const QString& codProduto);

// The balance of a register product and of its short-list twin (SALDO_ATU, PRO_ESTOQATUAL).
// Raises (not found) when the product does not exist.
void writeBalance(qv::db::Connection& c, const QString& codigo, double saldo);
double balanceOf(qv::db::Connection& c, const QString& codigo);

}  // namespace qv::products
