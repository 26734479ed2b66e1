#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

// One running program per user and data folder. The first instance holds a lock file and a local
// socket (readable only by the user); later instances can send it commands ("show", "close",
// "close others") and then end.
namespace qv::sys {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // key: a name that identifies the instance (the program derives it from the data folder).
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the only instance (lock taken, server listening).
    bool acquire();
    bool isPrimary() const;
    // Sends a command line to the running instance; false when none answered.
    bool send(const QString& command, int timeoutMs = 2000) const;
    // The local socket's path and the lock file's path, both derived from the key and the user.
    QString serverName() const;
    QString lockFileName() const;

Q_SIGNALS:
    void commandReceived(const QString& command);

private:
    QString m_key;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

}  // namespace qv::sys
