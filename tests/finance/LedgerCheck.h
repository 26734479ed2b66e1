/*
 * Checks after a test that the stock tables agree for every product in `inicio` (bar code mapped
 * to its starting balance): the register's and the short list's balances equal the start plus the
 * signed sum of the product's movement rows, and its single summary row carries those sums. It
 * then checks every table as a whole, products outside `inicio` included. Failures are EXPECTs, so
 * one run reports them all.
 */
#pragma once

#include <gtest/gtest.h>
#include <QHash>

#include "platform/db/Connection.h"

namespace fintest {

// Every check of the ledger: for each product the balance is its start plus the signed sum of
// its rows, in both tables; the summary holds the sums (and no row without any); each consumption
// line has exactly one exit, of its quantity and product.
inline void confereLedger(qv::db::Connection& c, const QHash<QString, double>& inicio) {
    // Keys are ACADPROD bar codes (CODIGO), matched against PRODUTO in ESTQPROD and MVTOPROD; a
    // product missing from `inicio` gets none of the per-product checks.
    for (auto it = inicio.cbegin(); it != inicio.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QVariantList p{it.key()};
        // Any TIPO other than 'Entrada' subtracts: a start of 10, an entry of 5 and an exit of 2
        // expect SALDO_ATU 13.
        const double soma =
            c.scalar(QString::fromUtf8(
                         "SELECT COALESCE(SUM(CASE WHEN TIPO = 'Entrada' THEN QUANTIDADE ELSE "
                         "-QUANTIDADE END), 0) FROM ESTQPROD WHERE PRODUTO = ?"),
                     p)
                .toDouble();
        const double saldo =
            c.scalar(QString::fromUtf8("SELECT SALDO_ATU FROM ACADPROD WHERE CODIGO = ?"), p)
                .toDouble();
        EXPECT_NEAR(saldo, it.value() + soma, 1e-6);
        // PRODUTO is reached through ACADPROD's CODPRODUTO, and its balance must be the register's
        // value itself, hence the tighter tolerance.
        EXPECT_NEAR(c.scalar(QString::fromUtf8("SELECT PRO_ESTOQATUAL FROM PRODUTO, ACADPROD WHERE "
                                               "PRO_CODPRODUTO = CODPRODUTO AND CODIGO = ?"),
                             p)
                        .toDouble(),
                    saldo, 1e-12);
        const double entradas =
            c.scalar(QString::fromUtf8(
                         "SELECT COALESCE(SUM(QUANTIDADE), 0) FROM ESTQPROD WHERE PRODUTO = ? AND "
                         "TIPO = 'Entrada'"),
                     p)
                .toDouble();
        const double saidas =
            c.scalar(QString::fromUtf8(
                         "SELECT COALESCE(SUM(QUANTIDADE), 0) FROM ESTQPROD WHERE PRODUTO = ? AND "
                         "TIPO <> 'Entrada'"),
                     p)
                .toDouble();
        qv::db::Statement st(
            c, QString::fromUtf8("SELECT ENTRADA, SAIDA, SALDO FROM MVTOPROD WHERE PRODUTO = ?"));
        st.bind(1, it.key());
        // Comparing with exactly 0 is sound because COALESCE yields 0 when the product has no
        // rows.
        if (entradas == 0 && saidas == 0) {
            EXPECT_FALSE(st.step()) << "a summary without movements";
            continue;
        }
        // An ASSERT returns from the whole function, skipping the remaining products and the
        // table-wide checks.
        ASSERT_TRUE(st.step()) << "no summary";
        EXPECT_NEAR(st.value(0).toDouble(), entradas, 1e-6);
        EXPECT_NEAR(st.value(1).toDouble(), saidas, 1e-6);
        EXPECT_NEAR(st.value(2).toDouble(), entradas - saidas, 1e-6);
        EXPECT_FALSE(st.step()) << "two summaries";
    }
    // Runs over all summary rows: a row whose entries and exits are both zero fails.
    EXPECT_EQ(c.scalar(QString::fromUtf8(
                           "SELECT COUNT(*) FROM MVTOPROD WHERE ABS(COALESCE(ENTRADA, 0)) < 1e-9 "
                           "AND ABS(COALESCE(SAIDA, 0)) < 1e-9"))
                  .toInt(),
              0);
    // A consumption line with no exit, or with two, fails alike.
    EXPECT_EQ(c.scalar(QString::fromUtf8(
                           "SELECT COUNT(*) FROM BAR WHERE (SELECT COUNT(*) FROM ESTQPROD WHERE "
                           "ESTQPROD.BAR_CONTROLE = BAR.BAR_CONTROLE) <> 1"))
                  .toInt(),
              0);
    EXPECT_EQ(c.scalar(QString::fromUtf8(
                           "SELECT COUNT(*) FROM ESTQPROD, BAR, ACADPROD WHERE "
                           "ESTQPROD.BAR_CONTROLE = BAR.BAR_CONTROLE AND CODIGO = PRODUTO AND "
                           "(CODPRODUTO <> BAR_CODPRODUTO OR QUANTIDADE <> BAR_QUANTIDADE OR "
                           "ESTQPROD.TIPO <> 'Saida' OR ORIGEM <> 'Automática')"))
                  .toInt(),
              0);
    // An exit still pointing at a consumption line that no longer exists fails.
    EXPECT_EQ(c.scalar(QString::fromUtf8(
                           "SELECT COUNT(*) FROM ESTQPROD WHERE BAR_CONTROLE IS NOT NULL AND "
                           "BAR_CONTROLE NOT IN (SELECT BAR_CONTROLE FROM BAR)"))
                  .toInt(),
              0);
}

}  // namespace fintest
