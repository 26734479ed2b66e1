#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/export/TableWriter.h"

namespace qv::db {
class Connection;
class Dataset;
}  // namespace qv::db

// The import and export of the hotel tables (menu "Utilitários", "Importar/Exportar Dados").
namespace qv::gridexport {

// The menu action "ImportExpot": gate, access line, warning, the table, import or export.
void ImportExpotExecute();

// Export: the statement's rows, one by one, into the writer (never the whole result in memory
// except what the format itself needs). False with the reason; refused past a sheet's limit. The
// texts cut to a spreadsheet cell's limit are counted in *cortadas.
bool exportaSql(qv::db::Connection& conn, const QString& sql, qv::exporting::Format format,
                const QString& path, int* rows, QString* error, int* cortadas = nullptr);

// A source file read as rows of texts: CSV/TXT (with its encoding and separator) or .xls.
struct ImportSource {
    QString path;
    QString encoding = QStringLiteral("UTF-8");  // "UTF-8", "Windows-1252", "ISO-8859-1"
    QChar separator = QLatin1Char(';');
    bool header = true;  // the first row holds the titles
};
// Every row of the file (titles included when header); false with the reason (translated).
// Date cells of a workbook come as dates in the program's format; a CSV/TXT cell the export kept
// from being taken for a formula comes back as it was written.
bool leImportacao(const ImportSource& source, QList<QStringList>& rows, QString* error);

// Told the data rows done and their number before each row and once at the end; false stops
// the import.
using ProgressoImportacao = std::function<bool(int feitos, int total)>;

// Inserts the rows (without the title row) into the table through its record rules, the whole
// file in one transaction and each row in a savepoint of its own: what a rule says to a row goes
// into the log (data folder + "Erro.log", with the row's number among the data rows), a question
// is answered No, and that row is left out. mapping[i] is the field name of column i (empty: not
// imported). Stopped through the progress (*cancelado set), or when the file cannot be written,
// nothing is imported. Returns the rows inserted.
int importa(qv::db::Dataset& table, const QList<QStringList>& rows, bool header,
            const QStringList& mapping, QStringList& log, const ProgressoImportacao& progresso = {},
            bool* cancelado = nullptr);
// The log file of the last import.
QString arquivoLogImportacao();

// The import wizard ("ImportDialog") over a table: file, encoding, separator, title row,
// mapping and preview; then the run and its log.
bool assistenteImportacao(qv::db::Dataset& table);

}  // namespace qv::gridexport
