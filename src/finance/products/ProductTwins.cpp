#include "finance/products/ProductTwins.h"

#include "data/DMData.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Field.h"

namespace qv::products {

namespace {

QVariant orNull(const QString& s) {
    return s.isEmpty() ? QVariant() : QVariant(s);
}

[[noreturn]] void missing(const QString& what, const QString& code) {
    throw qv::db::DbError(qv::db::ErrorKind::RecordDeleted,
                          QStringLiteral("%1 %2 does not exist").arg(what, code));
}

}  // namespace

std::optional<ShortListProduct> readShortList(qv::db::Connection& c, const QString& codigo) {
    qv::db::Statement st(c, QStringLiteral("SELECT PRO_PRODUTO, PRO_CODUNIDMED, PRO_PRECOCUSTO,"
                                           " PRO_PRECOVENDA, PRO_ESTOQATUAL FROM PRODUTO"
                                           " WHERE PRO_CODPRODUTO = ?"));
    st.bind(1, codigo);
    if (!st.step()) return std::nullopt;
    ShortListProduct p;
    p.codigo = codigo;
    p.nome = st.value(0).toString();
    p.unidade = st.value(1);
    p.custo = st.value(2).toDouble();
    p.venda = st.value(3).toDouble();
    p.estoque = st.value(4);
    return p;
}

std::optional<QVariant> twinBalance(qv::db::Connection& c, const QString& codProduto) {
    qv::db::Statement st(
        c, QStringLiteral("SELECT SALDO_ATU FROM ACADPROD WHERE CODPRODUTO = ? ORDER BY rowid"));
    st.bind(1, codProduto);
    if (!st.step()) return std::nullopt;
    return st.value(0);
}

QString writeRegisterTwin(qv::db::Connection& c, const ShortListProduct& p) {
    const QVariant codigo =
        c.scalar(QStringLiteral("SELECT CODIGO FROM ACADPROD WHERE CODPRODUTO = ? ORDER BY rowid"),
                 {p.codigo});
    if (!codigo.isNull()) {
        c.exec(QStringLiteral("UPDATE ACADPROD SET NOME = ?, CODUNIDMED = ?, PRECO_CUST = ?,"
                              " PRECO_VEND = ? WHERE CODPRODUTO = ?"),
               {orNull(p.nome), p.unidade, p.custo, p.venda, p.codigo});
        return codigo.toString();
    }
    const QString novo = DMData::takeCode(c, QStringLiteral("CODIGO"), QStringLiteral("ACADPROD"));
    c.exec(QStringLiteral("INSERT INTO ACADPROD (CODIGO, CODPRODUTO, NOME, CODUNIDMED, PRECO_CUST,"
                          " PRECO_VEND, SALDO_ATU) VALUES (?, ?, ?, ?, ?, ?, ?)"),
           {novo, p.codigo, orNull(p.nome), p.unidade, p.custo, p.venda,
            p.estoque.isNull() ? QVariant(0.0) : p.estoque});
    return novo;
}

bool writeShortListTwin(qv::db::Connection& c, const RegisterProduct& p, int& nameWidth) {
    nameWidth = 0;
    for (const auto& col : c.columns(QStringLiteral("PRODUTO")))
        if (col.name.compare(QLatin1String("PRO_PRODUTO"), Qt::CaseInsensitive) == 0)
            nameWidth = col.width;
    QString nome = p.nome;
    const bool cut = nameWidth > 0 && nome.size() > nameWidth;
    if (cut) nome = qv::db::cutText(nome, nameWidth);
    const QVariantList values{nome, p.unidade, p.custo, p.venda, p.saldo, p.codProduto};
    if (c.exec(QStringLiteral("UPDATE PRODUTO SET PRO_PRODUTO = ?, PRO_CODUNIDMED = ?,"
                              " PRO_PRECOCUSTO = ?, PRO_PRECOVENDA = ?, PRO_ESTOQATUAL = ?"
                              " WHERE PRO_CODPRODUTO = ?"),
               values) == 0)
        c.exec(QStringLiteral("INSERT INTO PRODUTO (PRO_PRODUTO, PRO_CODUNIDMED, PRO_PRECOCUSTO,"
                              " PRO_PRECOVENDA, PRO_ESTOQATUAL, PRO_CODPRODUTO)"
                              " VALUES (?, ?, ?, ?, ?, ?)"),
               values);
    return cut;
}

QString registerCode(qv::db::Connection& c, const QString& codProduto) {
    const QVariant codigo =
        c.scalar(QStringLiteral("SELECT CODIGO FROM ACADPROD WHERE CODPRODUTO = ? ORDER BY rowid"),
                 {codProduto});
    if (!codigo.isNull()) return codigo.toString();
    const std::optional<ShortListProduct> p = readShortList(c, codProduto);
    if (!p) missing(QStringLiteral("product"), codProduto);
    return writeRegisterTwin(c, *p);
}

double balanceOf(qv::db::Connection& c, const QString& codigo) {
    const QVariant v = c.scalar(
        QStringLiteral("SELECT COALESCE(SALDO_ATU, 0) FROM ACADPROD WHERE CODIGO = ?"), {codigo});
    if (v.isNull()) missing(QStringLiteral("product"), codigo);
    return v.toDouble();
}

void writeBalance(qv::db::Connection& c, const QString& codigo, double saldo) {
    if (c.exec(QStringLiteral("UPDATE ACADPROD SET SALDO_ATU = ? WHERE CODIGO = ?"),
               {saldo, codigo}) == 0)
        missing(QStringLiteral("product"), codigo);
    c.exec(QStringLiteral("UPDATE PRODUTO SET PRO_ESTOQATUAL = ? WHERE PRO_CODPRODUTO IN"
                          " (SELECT CODPRODUTO FROM ACADPROD WHERE CODIGO = ?)"),
           {saldo, codigo});
}

}  // namespace qv::products
