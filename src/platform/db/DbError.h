#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <stdexcept>

namespace qv::db {

// What went wrong, in terms the program can act on.
enum class ErrorKind {
    Sql,          // a statement the engine refused (syntax, missing table, ...)
    WrongKey,     // wrong key, or the file is not a database
    Corrupt,      // the file is damaged
    Busy,         // another connection holds the lock past the busy timeout
    ReadOnly,     // the file or folder cannot be written
    Constraint,   // a unique or not-null constraint (table and column are filled in)
    NotFound,     // the database file does not exist
    CantOpen,     // the file exists but cannot be opened
    IO,           // disk or I/O failure
    DiskFull,     // the disk (or the file-size limit) is full
    EmptyFile,    // the file exists but holds no byte: damaged, never a new database
    Interrupted,  // the statement was interrupted
    EmptyKey,     // an empty key was refused
    // Dataset errors
    Inactive,    // operation on a closed dataset
    NotEditing,  // field assignment outside Edit or Insert
    FieldNotFound,
    RequiredField,  // a required field has no value on post (field is filled in)
    Conversion,     // a text is not a valid value of the field's type
    OutOfRange,     // a value beyond the field's limits (label and limits are filled in)
    ReadOnlyField,
    CannotModify,   // the dataset is read-only
    EmptyDataset,   // delete on an empty dataset
    RecordChanged,  // the row was changed by another user since it was read
    RecordDeleted,  // the row was deleted by another user since it was read
    Other
};

class DbError : public std::runtime_error {
public:
    DbError(ErrorKind kind, const QString& message, int code = 0, int extendedCode = 0);

    ErrorKind kind() const { return m_kind; }
    QString message() const { return m_message; }
    int code() const { return m_code; }              // SQLite primary result code, 0 if none
    int extendedCode() const { return m_extended; }  // SQLite extended result code
    QString table() const { return m_table; }        // constraint errors
    QString column() const { return m_column; }      // constraint and field errors
    QString sql() const { return m_sql; }            // the statement, when one was involved
    QString fieldLabel() const { return m_label; }   // required-field and changed-row errors
    // The name the window showed for the editor the value was typed in, in the user's language;
    // empty when the value did not come from an editor.
    QString shownLabel() const { return m_shown; }
    QString row() const { return m_row; }  // a changed row, as its window names it
    // Busy errors: the desk whose backup held the file without progress, ending the wait.
    QString holder() const { return m_holder; }
    QString low() const { return m_low; }  // out-of-range errors: the limits as text
    QString high() const { return m_high; }

    DbError& withSql(const QString& sql) {
        m_sql = sql;
        return *this;
    }
    DbError& withTarget(const QString& table, const QString& column) {
        m_table = table;
        m_column = column;
        return *this;
    }
    DbError& withLabel(const QString& label) {
        m_label = label;
        return *this;
    }

    DbError& withShownLabel(const QString& shown) {
        m_shown = shown;
        return *this;
    }

    DbError& withHolder(const QString& holder) {
        m_holder = holder;
        return *this;
    }

    DbError& withRow(const QString& row) {
        m_row = row;
        return *this;
    }

    DbError& withLimits(const QString& low, const QString& high) {
        m_low = low;
        m_high = high;
        return *this;
    }

    static QString kindName(ErrorKind kind);

private:
    ErrorKind m_kind;
    QString m_message;
    int m_code;
    int m_extended;
    QString m_table, m_column, m_sql, m_label, m_low, m_high, m_row, m_shown, m_holder;
};

// What a user is told of an error: the text the layers above give for it (a lock that ran out:
// their busy message, in the user's language), else the error's own text.
QString userMessage(const std::exception& e);
// Installed by the error handler above; an empty function gives every error its own text.
void setUserMessage(std::function<QString(const std::exception&)> message);

// Raised by an event handler to stop an operation without any message (the classic silent
// exception). The dataset stays in the state it had and nothing is written.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

[[noreturn]] inline void abort() {
    throw Abort();
}

}  // namespace qv::db
