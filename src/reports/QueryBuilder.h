#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QWidget;

namespace qv::db {
class Connection;
}

// Queries built over the report data dictionary (RB_TABLE, RB_FIELD, RB_JOIN): the tables
// chosen are joined by the dictionary's joins, the conditions and the order are the user's. The
// result is one SELECT kept in the layout as a data view (checked there like a typed one).
namespace qv::reports {

struct Consulta {
    QStringList tabelas;  // tables of the dictionary
    QStringList campos;   // "TABLE.FIELD" of the result; empty: every field of the tables
    struct Condicao {
        QString campo;     // "TABLE.FIELD"
        QString operador;  // one of Operadores()
        QString valor;     // as typed: a number stays a number, anything else is a text
    };
    QList<Condicao> condicoes;
    QStringList ordem;  // "TABLE.FIELD"
};

struct Juncao {
    QString tabela1, tabela2;
    QStringList campos1, campos2, operadores;  // one per joined column
};

const QStringList& Operadores();
// The joins of the dictionary.
std::vector<Juncao> JuncoesDicionario(qv::db::Connection& conn);
// The SELECT of a query; empty when it names no table or a name that is not an identifier.
QString MontaSelect(const Consulta& c, const std::vector<Juncao>& juncoes);
// The dialog over the dictionary (built first when it is empty); nothing when cancelled.
std::optional<QString> ConstroiConsulta(QWidget* parent);

}  // namespace qv::reports
