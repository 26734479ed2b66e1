#pragma once

#include <QtGlobal>
#include <functional>
#include <optional>

namespace qv::db {
class Connection;
}

namespace qv::notices {

// The start-up check of the database file of `c` (the notice thread's connection), made on a
// copy so that no other workstation waits for it: true when the file is damaged, false when it
// passed, nothing when the check could not finish (stopped, or the copy could not be made).
// `trace`, when given, tells whether commits tore the copy and whether the file itself was
// checked (the one check that holds a read lock on it).
struct FileCheckTrace {
    bool torn = false;
    bool settledHolding = false;  // the copy was made exact holding the file
    bool fileChecked = false;
    bool noRoom = false;  // the copy could not be written: its disk is full (or past its limit)
};
std::optional<bool> checkFileByCopy(qv::db::Connection& c, const std::function<bool()>& stop,
                                    FileCheckTrace* trace = nullptr);

// For tests: the bytes copied at a time, and what runs after each piece of the copy is written
// (another connection's commit tearing the copy). Empty: the usual 4 MB and nothing.
void setCopyPieces(qint64 bytes, std::function<void()> afterPiece);

// For the bench: whether the poll starts with the file check (the default) or without it.
void setStartCheck(bool on);

}  // namespace qv::notices
