#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "platform/db/Dataset.h"
#include "platform/export/TableWriter.h"

namespace qv::models {
class DbGrid;
}

// Export and filter of the grid in use, and the import and export of the hotel tables: the
// actions "BotaoGrid", "ExportTable", "ExportaGrade", "FiltrarTable" and "FilterRegRelatEdit".
namespace qv::gridexport {

// Registers the actions (CompUi::RegistraAcao).
void instalaAcoes();

// The grid the actions work on: the search window's or the lookup dialog's in use, else the
// first grid of the active modal window.
qv::models::DbGrid* gradeAtiva();

// EmailHospedesSelecionados: the guests of the marked rows of the grid (all rows when the user
// asks; the current one when none is marked) handed to the desktop's mail program. Each guest is
// found by the row's guest code (HOS_, ENT_ or RES_CODHOSPEDE), by name only when the row has no
// code. Without a grid, the current guest of TBHosp. False when nothing was handed over.
bool EmailHospedesSelecionados(qv::models::DbGrid* grid);
// The same for one address and name (nothing when the address is empty).
bool EmailHospedesSelecionados(const QString& email, const QString& nome);

// The export of a grid, with its questions; false when nothing was written.
bool ExportaGrade(qv::models::DbGrid* grid);
// The quick file of a choice of "ExpArqOPC" (0 HTML, 1 SYLK, 2 text, 3 XML) in the data folder.
QString arquivoRapido(int escolha);
// Writes the grid's shown columns (titles and shown texts) of the rows: bookmarks in that
// order, or every row when empty.
bool exportaGradeRapida(qv::models::DbGrid& grid, const QList<qv::db::Bookmark>& rows,
                        qv::exporting::Format format, const QString& path, QString* error);

// The columns of the advanced export: the fields whose display label differs from their name,
// under that label, in field order.
QList<qv::db::Field*> camposExportados(qv::db::Dataset& ds);
qv::exporting::Kind tipoDe(const qv::db::Field& f);
// The advanced export of the dataset's rows (bookmarks in that order; empty: all); the texts cut
// to a spreadsheet cell's limit counted in *cortadas.
bool exportaAvancado(qv::db::Dataset& ds, const QList<qv::db::Bookmark>& rows,
                     qv::exporting::Format format, const QString& path, QString* error,
                     int* cortadas = nullptr);
// The advanced export dialog ("ExportDialog"): format and file, kept in the settings; false when
// cancelled.
bool escolheExportacao(qv::exporting::Format& format, QString& path);
// The end of an export: the failure told, or the cells cut told (once) and the question whether
// to open the file.
bool informaExportacao(bool ok, const QString& path, const QString& error, int cortadas = 0);
// The advanced export of a dataset through the dialog.
bool dialogoExportacao(qv::db::Dataset& ds, const QList<qv::db::Bookmark>& rows);

// The filter of a value typed for a field: "a or b", "a and b", "null", "%" inside, matching at
// the start. Every value is bound. Empty when the text asks for nothing.
QString filtroCampo(const QString& fieldName, const QString& typed, int& counter,
                    QVariantMap& params);
// The filter dialog "Caixa de Filtragem" over the grid's dataset (the grid in use, gradeAtiva()).
void FiltrarTable(qv::models::DbGrid* grid);

}  // namespace qv::gridexport
