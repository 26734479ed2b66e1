/*
 * Moves data between the hotel tables and files: query results out to spreadsheet or text files,
 * and delimited text or .xls files in. leImportacao turns a file into rows of strings. importa
 * writes those rows in timed shares, one transaction per share and a nested one per row, and
 * records each row in a runs::Run so that a stop or a file-level failure can remove the shares
 * already committed. DesfazImportacoesInterrompidas undoes runs left unfinished by this or another
 * process. assistenteImportacao builds the column-to-field mapping and drives importa behind a
 * progress window, and ImportExpotExecute is the menu entry that chooses the table and the
 * direction.
 */
#include "windows/export/ImportExport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTableWidget>
#include <QVBoxLayout>
#include <optional>

#include "data/CompErrors.h"
#include "data/DMData.h"
#include "data/network/DMNetwork.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlDatasets.h"
#include "platform/dialogs/CollectingHost.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/system/LockClaim.h"
#include "platform/widgets/TypedDialog.h"
#include "platform/xls/Xls.h"
#include "ui/CompSystem.h"
#include "ui/CompUi.h"
#include "ui/MainWindowLink.h"
#include "ui/OperationGate.h"
#include "ui/Traduz.h"
#include "ui/Translate.h"
#include "windows/export/GridExport.h"
#include "windows/export/ImportRuns.h"

using qv::ui::lang;

namespace qv::gridexport {

using exporting::Format;
using exporting::Kind;

namespace {

// Matches substrings in this order, so the order decides ties. "INTEGER" is Integer and
// "NUMERIC(10,2)" is Float. DATETIME and TIMESTAMP are tested before DATE, so "DATETIME" is not
// taken for Date, and DATE before TIME. An empty or unknown declaration is Text.
Kind kindOfDecl(const QString& decl) {
    const QString t = decl.toUpper();
    if (t.contains(QLatin1String("INT"))) return Kind::Integer;
    if (t.contains(QLatin1String("FLOAT")) || t.contains(QLatin1String("DOUBLE")) ||
        t.contains(QLatin1String("NUMERIC")) || t.contains(QLatin1String("DECIMAL")) ||
        t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("CURRENCY")))
        return Kind::Float;
    if (t.contains(QLatin1String("DATETIME")) || t.contains(QLatin1String("TIMESTAMP")))
        return Kind::DateTime;
    if (t.contains(QLatin1String("DATE"))) return Kind::Date;
    if (t.contains(QLatin1String("TIME"))) return Kind::Time;
    if (t.contains(QLatin1String("LOGICAL")) || t.contains(QLatin1String("BOOL")))
        return Kind::Boolean;
    return Kind::Text;
}

// Only the two listed names are decoded specially; any other name, "UTF-8" included, is decoded as
// UTF-8 with a leading byte-order mark removed.
QString decode(const QByteArray& bytes, const QString& encoding) {
    if (encoding == QLatin1String("ISO-8859-1")) return QString::fromLatin1(bytes);
    // Bytes 0x80 to 0x9F are looked up in the 32-entry table at index byte - 0x80. Every other
    // byte becomes the character with the same code.
    if (encoding == QLatin1String("Windows-1252")) {
        static const char16_t high[32] = {
            0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
            0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
        QString out;
        out.reserve(bytes.size());
        for (char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            out += b >= 0x80 && b < 0xA0 ? QChar(high[b - 0x80]) : QChar(b);
        }
        return out;
    }
    QString s = QString::fromUtf8(bytes);
    if (s.startsWith(QChar(0xFEFF))) s.remove(0, 1);
    return s;
}

// Delimited text: quoted fields may hold the separator, doubled quotes and line breaks.
QList<QStringList> parseDelimited(const QString& text, QChar sep) {
    // quoted means the scan is inside quotes. any means the current row has started, through a
    // quote, a separator or text. This is what lets a line holding only a separator yield two
    // empty cells while a blank line yields no row.
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false, any = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Inside quotes everything is text, separators and line breaks included; a doubled quote
        // gives one quote, and a single quote closes the field. For example, a;"b;""c""" gives the
        // cells a and b;"c".
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
            continue;
        }
        // A quote opens a quoted field only at the start of a cell; a quote anywhere else is kept
        // as text.
        if (c == QLatin1Char('"') && cell.isEmpty()) {
            quoted = any = true;
        } else if (c == sep) {
            row << cell;
            cell.clear();
            any = true;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // CR LF ends the row once, and a lone CR or LF also ends it.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            // The pending cell is always added, so "a;" ends as the cells a and an empty one.
            if (any || !cell.isEmpty()) {
                row << cell;
                rows << row;
            }
            row.clear();
            cell.clear();
            any = false;
        } else {
            cell += c;
            any = true;
        }
    }
    // A last row with no line break after it is still kept.
    if (any || !cell.isEmpty()) {
        row << cell;
        rows << row;
    }
    return rows;
}

}  // namespace

bool exportaSql(qv::db::Connection& conn, const QString& sql, Format format, const QString& path,
                int* rows, QString* error, int* cortadas) {
    // The cut count starts at zero, so a failed export reports no cut cells.
    if (cortadas) *cortadas = 0;
    try {
        qv::db::Statement st(conn, sql);
        QList<exporting::Column> columns;
        // Each column takes its name and kind from the statement, the kind read from the column's
        // declared type.
        for (int i = 0; i < st.columnCount(); ++i)
            columns << exporting::Column{st.columnName(i), kindOfDecl(st.columnDeclType(i))};
        const int limite = exporting::TableWriter::rowLimit(format);
        auto writer = exporting::TableWriter::create(format, path, columns);
        int n = 0;
        while (st.step()) {
            // The title row counts against the format's limit. With n data rows written, the next
            // row would make n+2 rows in all, so a limit L allows at most L-1 data rows. A limit
            // of zero or less means no limit. The whole export fails once the limit is passed.
            if (limite > 0 && n + 2 > limite) {
                if (error)
                    *error =
                        lang(QStringLiteral("Uma planilha deste formato comporta no máximo ")) +
                        QString::number(limite) +
                        lang(QStringLiteral(" linhas, a exportação não foi efetuada."));
                return false;
            }
            QVariantList values;
            values.reserve(columns.size());
            for (int i = 0; i < columns.size(); ++i) values << st.value(i);
            // A row the writer refuses ends the loop; finish() then decides whether the export
            // failed.
            if (!writer->row(values)) break;
            ++n;
        }
        // The row count is set even when finish() then fails.
        if (rows) *rows = n;
        if (!writer->finish()) {
            if (error) *error = writer->error();
            return false;
        }
        if (cortadas) *cortadas = writer->cutCells();
        return true;
    } catch (const std::exception& e) {
        if (error) *error = QString::fromUtf8(e.what());
        return false;
    }
}

bool leImportacao(const ImportSource& source, QList<QStringList>& rows, QString* error) {
    rows.clear();
    // The format is chosen by the .xls suffix, in any case; every other file is read as delimited
    // text. The title row, when there is one, stays in rows for the caller to skip.
    if (QFileInfo(source.path).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0) {
        QString why;
        const auto book = qv::xls::readWorkbook(source.path, &why);
        // A workbook that could not be read gives the reader's own reason. One that has no sheet
        // gives the NoSheet text. Only the first sheet is read.
        if (!book || book->empty()) {
            if (error)
                *error = lang(book ? qv::xls::readFailureText(qv::xls::ReadFailure::NoSheet) : why);
            return false;
        }
        const qv::xls::SheetData& sheet = book->front();
        for (int r = 0; r < sheet.rows; ++r) {
            QStringList row;
            for (int c = 0; c < sheet.columns; ++c) {
                const qv::xls::Cell& cell = sheet.cell(r, c);
                switch (cell.type) {
                    case qv::xls::Cell::Type::Text:
                        row << cell.text;
                        break;
                    case qv::xls::Cell::Type::Number:
                        row << qv::fmt::formatFloat(QStringLiteral("0.##########"), cell.number);
                        break;
                    case qv::xls::Cell::Type::Boolean:
                        row << (cell.boolean ? QStringLiteral("True") : QStringLiteral("False"));
                        break;
                    case qv::xls::Cell::Type::Date: {
                        // As a date typed in the program's format.
                        const exporting::Patterns p;
                        const Kind k = cell.dateKind == qv::xls::DateKind::Time ? Kind::Time
                                       : cell.dateKind == qv::xls::DateKind::DateTime
                                           ? Kind::DateTime
                                           : Kind::Date;
                        row << exporting::cellText(cell.dateTime, k, p);
                        break;
                    }
                    // Empty cells and any other cell type give empty strings, so the later columns
                    // keep their positions.
                    default:
                        row << QString();
                }
            }
            rows << row;
        }
        return true;
    }
    QFile f(source.path);
    // A missing path, a directory, or a file that cannot be opened all give the same Missing text.
    if (!QFileInfo(source.path).isFile() || !f.open(QIODevice::ReadOnly)) {
        if (error) *error = lang(qv::xls::readFailureText(qv::xls::ReadFailure::Missing));
        return false;
    }
    // The whole file is read into memory and decoded before it is split.
    rows = parseDelimited(decode(f.readAll(), source.encoding), source.separator);
    // A cell the export kept from being taken for a formula comes back as it was.
    for (QStringList& row : rows)
        for (QString& cell : row) cell = exporting::unneutralised(cell);
    return true;
}

QString arquivoLogImportacao() {
    return qv::part<CompSystem>().AplicationDataPath() + QStringLiteral("Erro.log");
}

namespace {

void gravaLog(const QStringList& log) {
    // QSaveFile replaces the log only on commit(), so a failed write leaves the previous log as it
    // was. The file is readable and writable by its owner only. A log that cannot be opened is
    // skipped without a message.
    QSaveFile out(arquivoLogImportacao());
    if (out.open(QIODevice::WriteOnly)) {
        out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // A newline follows the last entry only when there are entries; an empty log leaves an
        // empty file.
        out.write((log.join(QLatin1Char('\n')) + (log.isEmpty() ? QString() : QStringLiteral("\n")))
                      .toUtf8());
        out.commit();
    }
}

// What is told of an import removed again that left something: rows kept, or the removal put
// off to the next start. Empty when it removed every row.
QString restoDesfeito(const Desfazimento& d) {
    // A removal put off to the next start is told on its own, whatever the counts.
    if (d.adiado)
        return lang(QStringLiteral("A importação não pôde ser desfeita agora e será desfeita na "
                                   "próxima abertura do programa; o motivo está no arquivo ")) +
               arquivoLogImportacao();
    if (d.mantidos > 0) {
        QString texto =
            QString::number(d.mantidos) +
            lang(QStringLiteral(" registro(s) alterado(s) ou em uso por outra estação, que "
                                "foram mantidos; os motivos estão no arquivo ")) +
            arquivoLogImportacao();
        // apontados is part of mantidos, and is added as a further sentence only when it is above
        // zero.
        if (d.apontados > 0)
            texto += QStringLiteral(". ") +
                     lang(QStringLiteral(
                              "%1 deles foram mantidos porque outros registros apontam para eles."))
                         .arg(d.apontados);
        return texto;
    }
    return {};
}

QString mensagemDesfeita(const Desfazimento& d) {
    const QString resto = restoDesfeito(d);
    if (resto.isEmpty()) return {};
    // The prefix goes only on a removal that happened now. A put-off one keeps restoDesfeito's
    // text as it is.
    return d.adiado ? resto : lang(QStringLiteral("A importação foi desfeita, exceto ")) + resto;
}

// The dataset of the menu's import into `tabela` (a table's name).
qv::db::Table* alvoImportacao(const QString& tabela) {
    // The name is matched against these eight tables, ignoring case. Null means a name outside
    // them, which DesfazImportacoesInterrompidas leaves alone.
    DMData& dm = qv::part<DMData>();
    for (qv::db::Table* t : {&dm.TBHosp, &dm.TBCateg, &dm.TBApart, &dm.TBProd, &dm.TBBar, &dm.TBLig,
                             &dm.TBRes, &dm.TBEntr})
        if (t->tableName().compare(tabela, Qt::CaseInsensitive) == 0) return t;
    return nullptr;
}

}  // namespace

// Returns the rows written. The result is 0 whenever the import was stopped or failed, because the
// committed shares are then removed again. mapping[c] is the field for file column c, and an empty
// entry skips that column. The log passed in is extended and then written out whole.
int importa(qv::db::Dataset& table, const QList<QStringList>& rows, bool header,
            const QStringList& mapping, QStringList& log, const ProgressoImportacao& progresso,
            bool* cancelado, Desfazimento* desfeito) {
    if (cancelado) *cancelado = false;
    Desfazimento desfazimento;
    int inserted = 0;
    // A table that was closed is opened for the import and closed again at the end.
    const bool wasOpen = table.active();
    if (!wasOpen) table.open();
    const int first = header ? 1 : 0;
    // total counts data rows only: 11 rows with a title row give 10.
    const int total = std::max<int>(0, int(rows.size()) - first);
    bool stopped = false, failed = false;
    QStringList rowLog;
    qv::db::Connection& conn = qv::part<DMData>().IBD.connection();
    // A failure of the file: what was written goes again.
    auto falha = [&](const std::exception& e) {
        QString said = errorMessageFor(e);
        if (said.isEmpty()) said = lang(QStringLiteral("registro recusado"));
        rowLog << said;
        failed = true;
    };
    std::optional<runs::Run> run;
    // The rows' own codes go in, whatever the board shows, until the run is written or undone.
    DMData& dados = qv::part<DMData>();
    // Importando stays true for the whole import, the undo included. The guard restores its
    // previous value on every exit.
    const bool importava = std::exchange(dados.Importando, true);
    const auto volta = qScopeGuard([&dados, importava] { dados.Importando = importava; });
    {
        // Messages that would otherwise be shown as dialogs are gathered here. collect.take()
        // after each row charges them to that row.
        qv::dlg::CollectingScope collect;
        // With no data rows no run is created. The loop then does nothing, nothing is undone, and
        // 0 is returned.
        if (total > 0) {
            try {
                run.emplace(conn, runs::tableOf(table));
            } catch (const std::exception& e) {
                falha(e);
            }
        }
        int i = first;
        // A share of the rows per transaction, the file left free for a moment between two.
        while (run && !stopped && !failed && i < rows.size()) {
            std::optional<qv::db::Transaction> share;
            try {
                runs::begin(share, conn);
            } catch (const std::exception& e) {
                falha(e);
                break;
            }
            QElapsedTimer clock;
            clock.start();
            int written = 0;
            while (i < rows.size()) {
                // The callback returning false is a stop.
                if (progresso && !progresso(i - first, total, EtapaImportacao::Importando)) {
                    stopped = true;
                    break;
                }
                // With a title row, rows[1] is data row 1.
                const int numero = i + 1 - first;  // the row's number among the data
                const QStringList& row = rows[i++];
                QString failure;
                // Each row on its own: a refused one leaves nothing of it behind.
                std::optional<qv::db::Transaction> linha;
                try {
                    // The row's own transaction: resetting it without a commit takes back only
                    // this row and leaves the share's earlier rows in place.
                    linha.emplace(conn);
                    table.append();
                    for (int c = 0; c < mapping.size() && c < row.size(); ++c) {
                        if (mapping[c].isEmpty()) continue;
                        const QString value = row[c].trimmed();
                        // Blank cells and the text "Null", in any case, leave the field at its
                        // default.
                        if (value.compare(QLatin1String("Null"), Qt::CaseInsensitive) == 0 ||
                            value.isEmpty())
                            continue;
                        // A conversion the field rejects throws here and refuses the row.
                        table.field(mapping[c]).setAsString(value);
                    }
                    table.post();
                    // Marks the row in the run so that an undo can find it again.
                    run->mark(table, numero);
                    linha->commit();
                    ++written;
                } catch (const qv::db::Abort&) {
                    failure = lang(QStringLiteral("registro recusado"));
                } catch (const std::exception& e) {
                    failure = errorMessageFor(e);
                    if (failure.isEmpty()) failure = lang(QStringLiteral("registro recusado"));
                }
                // A refused row may leave the table in insert or edit state. It is cancelled so
                // the next append() starts clean, and an error from the cancel is ignored.
                if (table.state() != qv::db::DataSetState::Browse) {
                    try {
                        table.cancel();
                    } catch (const std::exception&) {
                    }
                }
                linha.reset();  // a refused row: back to where it began
                QStringList said = collect.take();
                // The exception's text is used only when the row produced no collected message.
                if (!failure.isEmpty() && said.isEmpty()) said << failure;
                for (const QString& s : said)
                    rowLog << lang(QStringLiteral("Linha ")) + QString::number(numero) +
                                  QStringLiteral(": ") +
                                  QString(s).replace(QLatin1Char('\n'), QLatin1Char(' '));
                // A share ends once kShareMs has elapsed. At least one row is always tried per
                // share, since the test follows the row.
                if (clock.elapsed() >= runs::kShareMs) break;
            }
            // inserted is left unchanged here, since the share was never committed.
            if (stopped) break;  // the share's rows go with its transaction
            try {
                // The share and its notices to the other workstations: one commit.
                qv::notices::commitAction(*share);
                // inserted counts only rows whose share committed.
                inserted += written;
            } catch (const std::exception& e) {
                falha(e);
                break;
            }
            runs::pause(clock.elapsed());
            // Between two shares, and after the last before the run ends, with the file free,
            // the import may be stopped as well: a stop until the run is finished undoes it.
            if (progresso && !progresso(i - first, total, EtapaImportacao::Importando))
                stopped = true;
        }
        // Every row written and no stop: the run finished, in a transaction of its own.
        if (run && !stopped && !failed) {
            try {
                std::optional<qv::db::Transaction> end;
                runs::begin(end, conn);
                run->finish();
                end->commit();
            } catch (const std::exception& e) {
                falha(e);
            }
        }
    }
    // A stop or a failure undoes the committed shares. The outcome is kept in Desfazimento:
    // removidos, mantidos, apontados, and adiado when the undo could not finish.
    if (run && (stopped || failed)) {
        // What the committed shares wrote goes again, through the table's delete rules.
        const runs::Undo u =
            runs::undo(conn, table, run->id(), rowLog, [&progresso](int feitos, int todos) {
                if (progresso) progresso(feitos, todos, EtapaImportacao::Desfazendo);
            });
        desfazimento.removidos = u.removed;
        desfazimento.mantidos = u.kept;
        desfazimento.apontados = u.keptPointedAt;
        desfazimento.adiado = !u.finished;
        if (!u.error.isEmpty()) rowLog << u.error;
        // Left unfinished, the run is no longer this process's: the next start takes it over.
        if (!u.finished) run->release();
    } else if (run) {
        // A run that finished cleanly only has its record cleared.
        run->clear();
    }
    run.reset();
    // The progress reaches its end only on success.
    if (progresso && !stopped && !failed) progresso(total, total, EtapaImportacao::Importando);
    if (stopped && cancelado) *cancelado = true;
    const QString resto = mensagemDesfeita(desfazimento);
    if (!resto.isEmpty())
        rowLog << resto;
    else if (stopped)
        rowLog << lang(QStringLiteral("Importação cancelada, nenhum registro foi importado."));
    // The caller learns of rows kept through *desfeito, not through the count.
    if (stopped || failed) inserted = 0;
    // What was undone (a share, a refused row's savepoint, the rows removed) leaves the shown
    // rows.
    if (wasOpen && (stopped || failed || !rowLog.isEmpty())) table.refresh();
    log << rowLog;
    if (!wasOpen) table.close();
    // Writes the caller's earlier entries together with this import's, replacing the file each
    // time.
    gravaLog(log);
    if (desfeito) *desfeito = desfazimento;
    return inserted;
}

// Returns how many interrupted runs were fully undone. A missing connection, or a pending list
// that cannot be read, gives 0 with only a warning.
int DesfazImportacoesInterrompidas() {
    DMData& dm = qv::part<DMData>();
    if (!dm.IBD.connected()) return 0;
    qv::db::Connection& conn = dm.IBD.connection();
    int desfeitas = 0;
    std::vector<runs::Pending> pendentes;
    try {
        pendentes = runs::pending(conn);
    } catch (const std::exception& e) {
        qWarning("DesfazImportacoesInterrompidas: %s", e.what());
        return 0;
    }
    for (runs::Pending& p : pendentes) {
        // A run another process still claims is under way (or being undone) there.
        qv::sys::LockClaim claim;
        // A run whose claim cannot be taken is skipped, because another process may still be
        // working on it.
        if (!claim.take(conn.path(), p.id)) continue;
        qv::db::Table* alvo = nullptr;
        try {
            // p is read again after the claim is taken, because another process may have finished
            // the run in the meantime.
            if (!runs::reread(conn, p)) continue;  // finished meanwhile
            alvo = alvoImportacao(p.table);
        } catch (const std::exception& e) {
            qWarning("DesfazImportacoesInterrompidas: %s", e.what());
            continue;
        }
        // A finished run only needs its record cleared; no rows are removed.
        if (p.finished) {
            runs::clearFinished(conn, p.id);
            continue;
        }
        if (!alvo) continue;  // not a table this program imports into: left alone
        const bool importava = std::exchange(dm.Importando, true);
        const auto volta = qScopeGuard([&dm, importava] { dm.Importando = importava; });
        QStringList log;
        runs::Undo u;
        {
            qv::dlg::ProgressRequest pr;
            pr.objectName = QStringLiteral("ImportUndoProgress");
            pr.caption = lang(QStringLiteral("Importar Dados"));
            pr.text = lang(QStringLiteral("Desfazendo a importação, por favor aguarde!"));
            pr.modal = true;
            // The progress window may be null, so the callback checks it before each update.
            std::unique_ptr<qv::dlg::Progress> barra = qv::dlg::host().progress(pr);
            u = runs::undo(conn, *alvo, p.id, log, [&barra](int feitos, int todos) {
                if (!barra) return;
                barra->setRange(0, std::max(1, todos));
                barra->setValue(feitos);
            });
            if (barra) barra->close();
        }
        if (!u.error.isEmpty()) log << u.error;
        // Aggregate initialisation: the order is removidos, mantidos, apontados, adiado.
        const Desfazimento d{u.removed, u.kept, u.keptPointedAt, !u.finished};
        QString texto;
        if (d.adiado) {
            texto = restoDesfeito(d);
        } else {
            ++desfeitas;
            texto = lang(QStringLiteral("Uma importação interrompida foi desfeita: ")) +
                    QString::number(u.removed) + lang(QStringLiteral(" registro(s) removido(s)."));
            const QString resto = restoDesfeito(d);
            if (!resto.isEmpty()) texto += QLatin1Char(' ') + resto;
        }
        // An undone run that removed and kept nothing is still counted but not told. A put-off one
        // is always told.
        if (!d.adiado && u.removed == 0 && u.kept == 0) continue;  // it had written nothing
        log << texto;
        gravaLog(log);
        MessageDlgTraduz(texto, mtInformation, mbOKOnly);
    }
    return desfeitas;
}

// Returns true only when at least one row was imported; a cancel, an unreadable file or an undo
// returns false.
bool assistenteImportacao(qv::db::Dataset& table) {
    // The fields are known once the table is open.
    if (!table.active()) table.open();
    qv::widgets::TypedDialog dlg(qv::ui::mainWindow());
    dlg.setObjectName(QStringLiteral("ImportDialog"));
    dlg.setWindowTitle(lang(QStringLiteral("Importar Dados")));
    auto* form = new QFormLayout;
    auto* arquivo = new QLineEdit(&dlg);
    arquivo->setObjectName(QStringLiteral("Arquivo"));
    auto* procura = new QPushButton(lang(QStringLiteral("&Procurar...")), &dlg);
    auto* linha = new QHBoxLayout;
    linha->addWidget(arquivo, 1);
    linha->addWidget(procura);
    auto* codificacao = new QComboBox(&dlg);
    codificacao->setObjectName(QStringLiteral("Codificacao"));
    codificacao->addItems(
        {QStringLiteral("UTF-8"), QStringLiteral("Windows-1252"), QStringLiteral("ISO-8859-1")});
    auto* separador = new QComboBox(&dlg);
    separador->setObjectName(QStringLiteral("Separador"));
    separador->addItems({QStringLiteral(";"), QStringLiteral(","),
                         lang(QStringLiteral("Tabulação")), QStringLiteral("|")});
    auto* titulos =
        new QCheckBox(lang(QStringLiteral("A primeira &linha contém os títulos")), &dlg);
    titulos->setObjectName(QStringLiteral("Titulos"));
    titulos->setChecked(true);
    // The file's row is a layout: its label takes Alt+A to the name's edit.
    auto* rotulo = new QLabel(lang(QStringLiteral("&Arquivo:")), &dlg);
    rotulo->setBuddy(arquivo);
    form->addRow(rotulo, linha);
    form->addRow(lang(QStringLiteral("C&odificação:")), codificacao);
    form->addRow(lang(QStringLiteral("&Separador:")), separador);
    form->addRow(titulos);
    // The mapping: one row per column of the file, its field chosen; and the preview.
    auto* mapa = new QTableWidget(&dlg);
    mapa->setObjectName(QStringLiteral("Mapeamento"));
    mapa->setColumnCount(2);
    mapa->setHorizontalHeaderLabels(
        {lang(QStringLiteral("Coluna")), lang(QStringLiteral("Campo"))});
    mapa->horizontalHeader()->setStretchLastSection(true);
    auto* previa = new QTableWidget(&dlg);
    previa->setObjectName(QStringLiteral("Previa"));
    // The empty first entry means "not imported". Only data fields are offered.
    QStringList campos{QString()};
    for (qv::db::Field* f : table.fields())
        if (f->fieldKind() == qv::db::FieldKind::Data) campos << f->fieldName();
    QList<QStringList> rows;
    auto fonte = [&] {
        ImportSource s;
        s.path = arquivo->text();
        s.encoding = codificacao->currentText();
        static const QChar seps[] = {QLatin1Char(';'), QLatin1Char(','), QLatin1Char('\t'),
                                     QLatin1Char('|')};
        // Separator indexes follow the combo's items, so the third item (index 2) is the tab. The
        // index is clamped to 0..3, so the -1 of an empty combo becomes ';'.
        s.separator = seps[std::clamp(separador->currentIndex(), 0, 3)];
        s.header = titulos->isChecked();
        return s;
    };
    // Any change of file, encoding, separator or title row reads the whole file again and rebuilds
    // the mapping, so fields chosen by hand are lost. Read errors only leave the lists empty.
    auto atualiza = [&] {
        rows.clear();
        if (!arquivo->text().isEmpty()) leImportacao(fonte(), rows, nullptr);
        int colunas = 0;
        // The widest row sets the column count, so shorter rows simply have blank cells.
        for (const QStringList& r : rows) colunas = std::max(colunas, int(r.size()));
        mapa->setRowCount(colunas);
        for (int c = 0; c < colunas; ++c) {
            const QString titulo =
                titulos->isChecked() && !rows.isEmpty() ? rows[0].value(c) : QString::number(c + 1);
            mapa->setItem(c, 0, new QTableWidgetItem(titulo));
            auto* combo = new QComboBox(mapa);
            combo->addItems(campos);
            // A title that names a field, or its label, maps to it.
            for (qv::db::Field* f : table.fields())
                if (titulo.compare(f->fieldName(), Qt::CaseInsensitive) == 0 ||
                    titulo.compare(f->displayLabel(), Qt::CaseInsensitive) == 0)
                    combo->setCurrentText(f->fieldName());
            mapa->setCellWidget(c, 1, combo);
        }
        // The preview shows at most 11 rows, the title row included when there is one.
        const int amostra = std::min<int>(int(rows.size()), 11);
        previa->setColumnCount(colunas);
        previa->setRowCount(amostra);
        for (int r = 0; r < amostra; ++r)
            for (int c = 0; c < colunas; ++c)
                previa->setItem(r, c, new QTableWidgetItem(rows[r].value(c)));
    };
    QObject::connect(procura, &QPushButton::clicked, &dlg, [&] {
        qv::dlg::FileRequest r;
        r.objectName = QStringLiteral("ImportDialogArquivo");
        r.caption = lang(QStringLiteral("Importar Dados"));
        r.filter = QStringLiteral("CSV/TXT/XLS (*.csv *.txt *.xls)");
        const QStringList f = qv::dlg::host().chooseFiles(r);
        if (!f.isEmpty()) arquivo->setText(f.front());
    });
    QObject::connect(arquivo, &QLineEdit::textChanged, &dlg, atualiza);
    QObject::connect(codificacao, &QComboBox::currentIndexChanged, &dlg, atualiza);
    QObject::connect(separador, &QComboBox::currentIndexChanged, &dlg, atualiza);
    QObject::connect(titulos, &QCheckBox::toggled, &dlg, atualiza);
    auto* botoes = new QDialogButtonBox(&dlg);
    botoes->addButton(lang(QStringLiteral("&Importar")), QDialogButtonBox::AcceptRole);
    botoes->addButton(lang(QStringLiteral("&Cancelar")), QDialogButtonBox::RejectRole);
    QObject::connect(botoes, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(botoes, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto* v = new QVBoxLayout(&dlg);
    v->addLayout(form);
    v->addWidget(mapa, 1);
    v->addWidget(previa, 1);
    v->addWidget(botoes);
    if (qv::dlg::host().exec(dlg) != QDialog::Accepted) return false;

    QString why;
    // The file is read again with the final settings. The import therefore uses what the file
    // holds now, mapped by column position.
    if (!leImportacao(fonte(), rows, &why)) {
        MessageDlgTraduz(lang(QStringLiteral("O arquivo ")) + QLatin1Char('\'') + arquivo->text() +
                             QLatin1Char('\'') +
                             lang(QStringLiteral(" não pôde ser lido, a importação não foi "
                                                 "efetuada.")) +
                             QLatin1Char(' ') + why,
                         mtInformation, mbOKOnly);
        return false;
    }
    QStringList mapping;
    for (int c = 0; c < mapa->rowCount(); ++c) {
        auto* combo = qobject_cast<QComboBox*>(mapa->cellWidget(c, 1));
        mapping << (combo ? combo->currentText() : QString());
    }
    QStringList log;
    // The same count importa uses, for the progress maximum and the message.
    const int total = std::max<int>(0, int(rows.size()) - (titulos->isChecked() ? 1 : 0));
    bool cancelado = false;
    int inseridos = 0;
    Desfazimento desfeito;
    {
        qv::dlg::ProgressRequest pr;
        pr.objectName = QStringLiteral("ImportProgress");
        pr.caption = lang(QStringLiteral("Importar Dados"));
        pr.text = lang(QStringLiteral("Importando os registros, por favor aguarde!"));
        pr.maximum = std::max(1, total);
        pr.cancellable = true;
        pr.cancelCaption = lang(QStringLiteral("&Cancelar"));
        pr.modal = true;
        std::unique_ptr<qv::dlg::Progress> barra = qv::dlg::host().progress(pr);
        QElapsedTimer desde;
        desde.start();
        bool desfazendo = false;
        inseridos = importa(
            table, rows, titulos->isChecked(), mapping, log,
            [&](int feitos, int todos, EtapaImportacao etapa) {
                if (!barra) return true;
                // The first undo callback changes the window's text and range once; later calls
                // only move the value.
                if (etapa == EtapaImportacao::Desfazendo && !desfazendo) {
                    // The same window tells the removal of what was written.
                    desfazendo = true;
                    barra->setText(
                        lang(QStringLiteral("Desfazendo a importação, por favor "
                                            "aguarde!")));
                    barra->setRange(0, std::max(1, todos));
                }
                // The window is kept alive a few times a second, not on every row.
                if (feitos % 100 == 0 || feitos == todos || desde.elapsed() > 200) {
                    barra->setValue(feitos);
                    desde.restart();
                }
                // Pressing the window's cancel button becomes a stop in importa.
                return !barra->cancelled();
            },
            &cancelado, &desfeito);
        if (barra) barra->close();
    }
    // An undo that kept rows or was put off is told instead of the count, and returns false.
    const QString resto = mensagemDesfeita(desfeito);
    if (!resto.isEmpty()) {
        MessageDlgTraduz(resto, mtInformation, mbOKOnly);
        return false;
    }
    if (cancelado) {
        MessageDlgTraduz(lang(QStringLiteral("Importação cancelada, nenhum registro foi "
                                             "importado.")),
                         mtInformation, mbOKOnly);
        return false;
    }
    // The count of rows imported out of the total, with the log file for the rows refused.
    MessageDlgTraduz(QString::number(inseridos) + lang(QStringLiteral(" de ")) +
                         QString::number(total) +
                         lang(QStringLiteral(" registro(s) importado(s); as recusas estão no "
                                             "arquivo ")) +
                         arquivoLogImportacao(),
                     mtInformation, mbOKOnly);
    return inseridos > 0;
}

void ImportExpotExecute() {
    qv::ui::OperationGate& gate = qv::part<qv::ui::OperationGate>();
    if (!gate.PassaGate(QStringLiteral("ImportarExportarDados"),
                        QStringLiteral("Acessou o ítem \"Importar/Exportar Dados\" no menu "
                                       "\"Utilitários\" o usuário: ")))
        return;
    // Anything but Yes ends here.
    if (MessageDlgTraduz(
            lang(QStringLiteral("Atenção, este recurso permite compartilhar dados entre o "
                                "programa ")) +
                QLatin1Char('\'') + lang(QStringLiteral("Quarvel")) + QLatin1Char('\'') +
                lang(QStringLiteral(" e outros aplicativos e deve ser utilizado somente por "
                                    "usuários avançados, deseja continuar?")),
            mtConfirmation, mbYesNo) != mrYes)
        return;
    CompUi& ui = qv::part<CompUi>();
    if (!ui.GroupBoxDialog({.key = QStringLiteral("ImportExportListOPC"), .slot = 1})) return;
    // The first choice is an index into the two parallel arrays below, which list the tables in
    // the same order. Values outside 0 to 7 end without a word.
    const int tabela = ui.GBDItem1;
    if (!ui.GroupBoxDialog({.key = QStringLiteral("ImportExportOPC"), .slot = 2})) return;
    DMData& dm = qv::part<DMData>();
    qv::db::Table* alvos[] = {&dm.TBHosp, &dm.TBCateg, &dm.TBApart, &dm.TBProd,
                              &dm.TBBar,  &dm.TBLig,   &dm.TBRes,   &dm.TBEntr};
    qv::db::Query* consultas[] = {&dm.ExportHosp, &dm.ExportCateg, &dm.ExportApart, &dm.ExportProd,
                                  &dm.ExportBar,  &dm.ExportLig,   &dm.ExportRes,   &dm.ExportEntr};
    if (tabela < 0 || tabela > 7) return;
    // A second choice of 0 is the import; any other value is the export.
    if (ui.GBDItem2 == 0) {
        // An import another desk left unfinished goes first.
        DesfazImportacoesInterrompidas();
        assistenteImportacao(*alvos[tabela]);
        return;
    }
    const QString sql = consultas[tabela]->sql();
    // Wrapping the export query in EXISTS tests for rows without fetching them.
    if (dm.IBD.connection()
            .scalar(QStringLiteral("SELECT EXISTS (") + sql + QStringLiteral(")"))
            .toInt() == 0) {
        MessageDlgTraduz(lang(QStringLiteral("A tabela selecionada esta vazia!")), mtInformation,
                         mbOKOnly);
        return;
    }
    Format format;
    QString path, error;
    if (!escolheExportacao(format, path)) return;
    int rows = 0, cortadas = 0;
    const bool ok = exportaSql(dm.IBD.connection(), sql, format, path, &rows, &error, &cortadas);
    // Tells the failure, or the cut cells and the question whether to open the file.
    informaExportacao(ok, path, error, cortadas);
}

}  // namespace qv::gridexport
