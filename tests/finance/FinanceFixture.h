#pragma once

#include <QDialog>
#include <QVariantMap>

#include "data/registers/RegFixture.h"
#include "finance/stock/StockLedger.h"
#include "platform/db/Connection.h"

namespace fintest {

using regtest::u8;

// A product in both tables (the short list and the register), with its balance in both.
inline void writeProduct(qv::db::Connection& c, const char* cod, const char* barras,
                         const char* nome, double saldo, double venda) {
    dmtest::insertRow(c, u8("PRODUTO"),
                      {{u8("PRO_CODPRODUTO"), u8(cod)},
                       {u8("PRO_PRODUTO"), u8(nome)},
                       {u8("PRO_PRECOCUSTO"), 0.0},
                       {u8("PRO_PRECOVENDA"), venda},
                       {u8("PRO_ESTOQATUAL"), saldo}});
    dmtest::insertRow(c, u8("ACADPROD"),
                      {{u8("CODIGO"), u8(barras)},
                       {u8("CODPRODUTO"), u8(cod)},
                       {u8("NOME"), u8(nome)},
                       {u8("PRECO_VEND"), venda},
                       {u8("SALDO_ATU"), saldo}});
}

// A billing account of bank "33" with its range of nosso número and the last one issued, as
// CONTACOBR's row; `manual`: the program's own boleto engine.
inline QVariantMap accountRow(const char* inicio = "00001", const char* fim = "00100",
                              const char* ultimo = "00041", bool manual = true) {
    QVariantMap v{{u8("Banco"), u8("33")},
                  {u8("AgenciaCedente"), u8("01234")},
                  {u8("ContaCorrenteCedente"), u8("000012345")},
                  {u8("CodigoCedente"), u8("000077")},
                  {u8("NomeCedente"), u8("Hotel")},
                  {u8("CNPJCPFCedente"), u8("11.222.333/0001-81")},
                  {u8("InicioNossoNumero"), u8(inicio)},
                  {u8("FimNossoNumero"), u8(fim)},
                  {u8("ProximoNossoNumero"), u8(ultimo)},
                  {u8("IdentificacaoCedenteBolet"), u8("Hotel")}};
    if (manual) v.insert(u8("Emissor"), 3);
    return v;
}

// The hubs on a fresh database with the users' log captured, and rows of products, stays and
// consumption lines written the way the other side of the program writes them.
class Financas : public regtest::Regras {
protected:
    // A product in both tables: short-list code, bar code, name, balance, sale price.
    void product(const char* cod, const char* barras, const char* nome, double saldo = 0,
                 double venda = 0) {
        writeProduct(conn(), cod, barras, nome, saldo, venda);
    }

    // A consumption line with its automatic exit, as the consumption rules write them: one
    // transaction, the line before its exit.
    void barLine(qint64 controle, const char* stay, const char* cod, double qty, double unit) {
        qv::db::Transaction t(conn());
        insert("BAR", {{u8("BAR_CONTROLE"), controle},
                       {u8("BAR_CODENTRADA"), u8(stay)},
                       {u8("BAR_CODPRODUTO"), u8(cod)},
                       {u8("BAR_DATA"), u8("2024-03-10")},
                       {u8("BAR_QUANTIDADE"), qty},
                       {u8("BAR_VALORUNITARIO"), unit},
                       {u8("BAR_VALORTOTAL"), qty * unit}});
        qv::stock::writeExit(conn(), {controle, u8(cod), QDate(2024, 3, 10), qty});
        t.commit();
    }

    double num(const QString& sql, const QVariantList& params = {}) {
        return value(sql, params).toDouble();
    }
    double saldo(const char* barras) {
        return num(u8("SELECT SALDO_ATU FROM ACADPROD WHERE CODIGO = ?"), {u8(barras)});
    }
    double estoqueAtual(const char* cod) {
        return num(u8("SELECT PRO_ESTOQATUAL FROM PRODUTO WHERE PRO_CODPRODUTO = ?"), {u8(cod)});
    }
    // ENTRADA, SAIDA and SALDO of the product's summary; empty when it has none.
    QVariantList resumo(const char* barras) {
        qv::db::Statement st(conn(), u8("SELECT ENTRADA, SAIDA, SALDO, DATA FROM MVTOPROD"
                                        " WHERE PRODUTO = ?"));
        st.bind(1, u8(barras));
        if (!st.step()) return {};
        return {st.value(0).toDouble(), st.value(1).toDouble(), st.value(2).toDouble(),
                st.value(3).toString()};
    }
    // An open stay of a room with its consumption total, grand total and pending amount.
    void openStay(const char* code, double totalBar, double totalGeral) {
        if (value(u8("SELECT COUNT(*) FROM CATEGORIA")).toInt() == 0) category("000001", "Luxo");
        room(code, code);
        guest(code, "Hóspede");
        stay(code, code, code);
        conn().exec(u8("UPDATE ENTRAHOSPEDE SET ENT_TOTALBAR = ?, ENT_TOTALGERAL = ?,"
                       " ENT_PENDENCIAS = ? WHERE ENT_CODENTRADA = ?"),
                    {totalBar, totalGeral, totalGeral, u8(code)});
    }
    // The answer to the next window of that name (Rejected: closed).
    void closes(const char* window) {
        dialogs().onExec(u8(window), [](QDialog&) { return int(QDialog::Rejected); });
    }
};

}  // namespace fintest
