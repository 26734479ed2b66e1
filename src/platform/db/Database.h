#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/db/Connection.h"

namespace qv::db {

class Dataset;

// The database component: a file name, a key and, while connected, one connection. Datasets
// refer to it and reach the current connection through it, so that a reconnect (after a repair
// or a switch of file) needs no rewiring. Closing it closes every dataset on it.
class Database : public QObject {
    Q_OBJECT
public:
    explicit Database(QObject* parent = nullptr);
    ~Database() override;

    void setFileName(const QString& path) { m_file = path; }
    QString fileName() const { return m_file; }
    // Shares the key's secret (no copy of its bytes).
    void setKey(const Secret& key, bool raw = false) {
        m_key = key;
        m_rawKey = raw;
    }
    bool hasKey() const { return !m_key.isEmpty(); }
    void setBusyTimeout(int ms) { m_busyMs = ms; }

    // Opens the file (creating it only when create is set). Throws DbError.
    void open(bool create = false);
    void close();
    bool connected() const { return m_conn != nullptr; }
    Connection& connection() const;  // throws Inactive when not connected

    void startTransaction();  // BEGIN IMMEDIATE
    void commit();
    void rollback();
    bool inTransaction() const;

    // Opens another connection to the same file with the same key (for another thread).
    std::unique_ptr<Connection> openSibling() const;
    // The same, as a call another thread makes to open its connection itself (it holds a copy
    // of the file name and the key).
    std::function<std::unique_ptr<Connection>()> siblingOpener() const;
    // Copies the database into a new file with the same key.
    void exportTo(const QString& targetPath) const;

    void registerDataset(Dataset* ds);
    void unregisterDataset(Dataset* ds);

Q_SIGNALS:
    void connectedChanged(bool connected);

private:
    OpenOptions options(bool create) const;
    QString m_file;
    Secret m_key;
    bool m_rawKey = false;
    int m_busyMs = 5000;
    std::unique_ptr<Connection> m_conn;
    std::vector<QPointer<Dataset>> m_datasets;
};

}  // namespace qv::db
