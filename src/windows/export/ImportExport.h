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

// What the import is doing when it tells its progress: writing the rows, or removing them again
// (after a cancel or a failure).
enum class EtapaImportacao { Importando, Desfazendo };
// Told the rows done and their number before each row and once at the end of each stage; while
// importing, false stops the import (what is written is then removed again); its answer is not
// asked while removing.
using ProgressoImportacao = std::function<bool(int feitos, int total, EtapaImportacao etapa)>;

// What removing an import that did not finish did (after a cancel, a failure or an interrupted
// run).
struct Desfazimento {
    int removidos = 0;
    int mantidos = 0;     // changed or used by another workstation meanwhile: kept, in the log
    int apontados = 0;    // of those, the rows another row points at (or at their twins)
    bool adiado = false;  // it could not finish now (the file failed): the next start does it
};

// Inserts the rows (without the title row) into the table through its record rules, in short
// transactions (each with its notices to the other workstations, the file left free a moment
// between two) and each row in a savepoint of its own: what a rule says to a row goes into the
// log (data folder + "Erro.log", with the row's number among the data rows), a question is
// answered No, and that row is left out. mapping[i] is the field name of column i (empty: not
// imported). Every row written is marked in the file with the import's run; stopped through the
// progress (*cancelado set), or when the file fails, the rows written are removed again through
// the table's delete rules (*desfeito tells how that went) and nothing is imported. Returns the
// rows inserted.
int importa(qv::db::Dataset& table, const QList<QStringList>& rows, bool header,
            const QStringList& mapping, QStringList& log, const ProgressoImportacao& progresso = {},
            bool* cancelado = nullptr, Desfazimento* desfeito = nullptr);
// Imports that no process carries on any more (the desk that ran them was killed or could not
// finish removing them) are undone now, each told to the user once (how many rows were removed,
// those kept and why in "Erro.log"); a finished run's leftovers are dropped. Returns the runs
// undone.
int DesfazImportacoesInterrompidas();
// The log file of the last import.
QString arquivoLogImportacao();

// The import wizard ("ImportDialog") over a table: file, encoding, separator, title row,
// mapping and preview; then the run and its log.
bool assistenteImportacao(qv::db::Dataset& table);

}  // namespace qv::gridexport
