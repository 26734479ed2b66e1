#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace qv::db {
class Connection;
}

// The SQL that creates the tables of the database file. Every text here is fixed DDL: the
// callers run the scripts with Connection::execScript and the single statements with exec.
//
// Type conventions of the file (the data layer types its fields from the declared type):
// VARCHAR(n)/CHAR(n) text, INTEGER/INT integer, FLOAT real, CURRENCY money, DATE/TIME/DATETIME
// ISO text, LOGICAL 0/1, TEXT long text, BLOB/GRAPHIC bytes. An engine-numbered key is
// INTEGER PRIMARY KEY AUTOINCREMENT. A single-column integer key that the program numbers
// itself is declared INT, so that it stays an ordinary, writable column (an INTEGER one would
// become the row id and read as engine-numbered).
namespace quarvel::schema {

// Creates every table of a new file and inserts the one VERSAO row (NumVers "0", Programa
// "Quarvel"). Without UNIDMED, UCTabUsersLogged and CONTACOBR.BCIndex, which the upgrade adds.
// Fails on the first table that already exists; run it inside a transaction so that a failure
// leaves no half-made schema.
QString criaDataBaseSql();

// COBRANCAS alone, for an older file without it. This older form carries one more column,
// PercMulta FLOAT, between DataProt and Observacoes.
QString criaTBBoletosSql();

// CONTACOBR alone, for an older file without it (without BCIndex, which the upgrade adds).
QString criaTBContasCobrSql();

// The statements of the creation script that make one table: its CREATE TABLE and the indexes
// on it, in order (empty for a table the script does not make). COBRANCAS in its older form.
QStringList tableSql(const QString& table);
// One column's definition as the creation script declares it ("PCT_VALOREXTRA FLOAT"), empty when
// the script's table has no such column.
QString columnSql(const QString& table, const QString& column);

// CREATE TABLE of UNIDMED (CODIGO is engine-numbered, so the first unit gets 1).
QString unidMedSql();

// The default units as {DESCRICAO, SIGLA}, in insertion order. The first, "Unidade"/"UN", is
// always inserted, its description translated into the language of the texts; the others are
// inserted as they are, and only when that language is Portuguese.
QList<QStringList> unidMedDefaultRows(bool portuguese = true);

// CREATE TABLE of UCTabUsersLogged.
QString ucTabUsersLoggedSql();

// ALTER TABLE adding CONTACOBR.BCIndex.
QString bcIndexColumnSql();

// DROP TABLE IF EXISTS and CREATE of the in-memory tables mem.OCUPADO, mem.RESERVADO and
// mem.MAPCHART, one statement per item, in the order to run. OCUPADO and RESERVADO copy every
// column of ENTRAHOSPEDE and RESERVAS as the file declares them (name, type, NOT NULL,
// default, in order). Throws qv::db::DbError when the file lacks one of those tables.
QStringList memoryTablesSql(const qv::db::Connection& conn);

// Every table of the file: those of criaDataBaseSql() in creation order, then UNIDMED and
// UCTabUsersLogged.
QStringList tableNames();

// An index the program's searches and checks rely on: added to new and older files alike when
// its table has the columns it names.
struct IndexDef {
    QString name;
    QString table;
    QStringList columns;  // the columns it reads (all must exist)
    QString sql;          // CREATE INDEX IF NOT EXISTS ...
    QString replaces;     // an older index it takes the place of, dropped when it is made
};
// A name's search key kept beside it (qv::db::searchKey, written by the program with the row):
// the index of names is a plain index on it, which any SQLCipher tool can check and keep.
struct SearchKeyDef {
    QString table, column, keyColumn;
    QString oldIndex;  // the index on UUPPER(column) of older files, dropped by the conversion
};
QList<SearchKeyDef> searchKeyDefs();

// Names matched by prefix (their search key), next codes (the highest numeric code), the
// rooms' reservations and open stays, companions and lines by stay, guests' names by code.
QList<IndexDef> indexDefs();
// The index of the next code of any numbered column (named QV_NUM_<table>_<column>), for the
// columns indexDefs() does not name.
IndexDef numericCodeIndex(const QString& table, const QString& column);
// The same under a name of its own (for tables another component makes).
IndexDef numericCodeIndex(const QString& name, const QString& table, const QString& column);

// CREATE TABLE of the counters of the numbered columns (QV_NUMERACAO: table, column, the highest
// number given out).
QString numeracaoSql();

// The change counts of the tables the board copies (QV_MUDANCAS: table, changes), moved by
// triggers in every writer's own transaction, so that a copy is made again only when its table
// changed. The statements that add them to a file (each only when missing).
inline constexpr const char* kChanges = "QV_MUDANCAS";
inline constexpr const char* kCountedTables[] = {"ENTRAHOSPEDE", "RESERVAS"};
inline constexpr int kChangeTriggers = 6;  // insert, update and delete of each
QStringList mudancasSql();
// The count of those triggers the file holds (kChangeTriggers when it has them all).
QString changeTriggersSql();

// The guests' codes with their names: the board reads the names of its guests from it alone
// (the engine would rather take the key's own index and read every guest's row).
inline constexpr const char* kGuestNameByCodeIndex = "QV_HOSPEDE_CODIGO_NOME";
// The payment rows due in another month, or year, than they were registered in (or with no
// registration date): the conditions of the two partial indexes of the payment window's rows
// due in its period and registered outside it. A query names the condition as it stands here
// for the engine to take the index.
inline constexpr const char* kPaymentsDueOtherMonth =
    "(DataCobr IS NULL OR substr(DataCobr, 1, 7) <> substr(DataVenc, 1, 7))";
inline constexpr const char* kPaymentsDueOtherYear =
    "(DataCobr IS NULL OR substr(DataCobr, 1, 4) <> substr(DataVenc, 1, 4))";

}  // namespace quarvel::schema
