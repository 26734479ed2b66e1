/*
 * Holds a file name, a key and, while connected, one connection. open and openSibling build their
 * settings through options(), so all connections share the same key and busy timeout. Datasets are
 * listed by guarded pointer, and close closes each of them before dropping the connection.
 */
#include "platform/db/Database.h"

#include "platform/db/Dataset.h"

namespace qv::db {

Database::Database(QObject* parent) : QObject(parent) {}

Database::~Database() = default;

OpenOptions Database::options(bool create) const {
    OpenOptions o;
    o.create = create;
    o.key = m_key;
    o.rawKey = m_rawKey;
    o.busyTimeoutMs = m_busyMs;
    return o;
}

void Database::open(bool create) {
    // A second open while connected does nothing, and its create flag is ignored.
    if (m_conn) return;
    m_conn = Connection::open(m_file, options(create));
    Q_EMIT connectedChanged(true);
}

void Database::close() {
    if (!m_conn) return;
    // Datasets reach the connection through this object, so they are closed before it goes.
    for (const auto& ds : m_datasets)
        if (ds) ds->close();
    m_conn.reset();
    Q_EMIT connectedChanged(false);
}

Connection& Database::connection() const {
    if (!m_conn) throw DbError(ErrorKind::Inactive, QStringLiteral("Database is not connected"));
    return *m_conn;
}

void Database::startTransaction() {
    connection().begin();
}
void Database::commit() {
    connection().commit();
}
// Unlike commit, a rollback without a connection does nothing instead of throwing Inactive.
void Database::rollback() {
    if (m_conn) m_conn->rollback();
}
bool Database::inTransaction() const {
    return m_conn && m_conn->inTransaction();
}

std::unique_ptr<Connection> Database::openSibling() const {
    OpenOptions o = options(false);
    o.attachMemory = false;
    return Connection::open(m_file, o);
}

std::function<std::unique_ptr<Connection>()> Database::siblingOpener() const {
    OpenOptions o = options(false);
    o.attachMemory = false;
    // The file name and the options are captured by value, so the call never touches this object.
    return [file = m_file, o] { return Connection::open(file, o); };
}

void Database::exportTo(const QString& targetPath) const {
    connection().exportTo(targetPath, m_key, m_rawKey);
}

void Database::registerDataset(Dataset* ds) {
    // Destroyed datasets are pruned at each registration. Registering a dataset twice adds two
    // entries, and unregisterDataset removes every one of them.
    std::erase_if(m_datasets, [](const QPointer<Dataset>& p) { return p.isNull(); });
    m_datasets.emplace_back(ds);
}

void Database::unregisterDataset(Dataset* ds) {
    std::erase_if(m_datasets,
                  [ds](const QPointer<Dataset>& p) { return p.isNull() || p.data() == ds; });
}

}  // namespace qv::db
