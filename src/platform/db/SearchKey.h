#pragma once

#include <QString>

namespace qv::db {

// The form a name is searched and sorted by: upper case, without accents or other marks
// ("José" and "jose" are both "JOSE"). The engine knows it as QV_SEARCHKEY(text).
QString searchKey(const QString& text);

// A plain column that holds the search key of another column of its table, kept by the program
// with every write of the row and indexed like any column. Locate and lookup by a prefix in any
// case use it, and compare keys, when the column searched has one.
void setSearchKeyColumn(const QString& table, const QString& column, const QString& keyColumn);
QString searchKeyColumn(const QString& table, const QString& column);  // empty when none
bool isSearchKeyColumn(const QString& column);

}  // namespace qv::db
