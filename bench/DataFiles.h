#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace qv::db {
class Connection;
}

// The data files of the benchmark: made by the program's own data module in a temporary data
// folder, then filled with bound inserts in one transaction.
namespace bench {

struct DataShape {
    int guests = 1000;  // each with its client twin
    int rooms = 200;    // 75 % occupied, 2.5 active reservations per room
    int closedStays = 50000;
    QString label() const;
};

// A data folder with its settings (station) for the hubs to open; its file is keyed with the
// program's own passphrase.
class DataFolder {
public:
    DataFolder();
    void activate() const;  // the program's data folder, settings and station from now on
    QString root() const;   // the data folder and the settings are inside it
    QString path() const;
    QString file() const;  // the database file, once the data module made it

private:
    QTemporaryDir m_dir;
};

// The data folder and settings of the folder made at `root`, as the workstation `station`.
void activateFolder(const QString& root, const QString& station);

void fill(qv::db::Connection& c, const DataShape& shape);
// The program's passphrase, for the bare connections (set once a data file was made).
void setPassphrase(const QByteArray& key);
QByteArray passphrase();  // the program's passphrase, once a data file was made
// A connection of the bare engine on a data file, keyed with the program's passphrase (its
// derivation paid once, when it opens); with mem, the attached in-memory schema too.
std::unique_ptr<qv::db::Connection> bareConnection(const QString& file, bool mem = false);
QString guestName(int n);  // the name of guest n, the same on every run
QString code6(qint64 n);

}  // namespace bench
