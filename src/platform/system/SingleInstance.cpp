#include "platform/system/SingleInstance.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

namespace qv::sys {
namespace {

constexpr qint64 kMaxLine = 4096;
constexpr int kIdleClientMs = 10000;

// The user's private runtime folder; the temp folder when the session has none.
QString runtimeDir() {
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (!dir.isEmpty() && QFileInfo(dir).isDir()) return dir;
    }
    return QDir::tempPath();
}

QString baseName(const QString& key) {
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("quarvel-%1-%2")
        .arg(::getuid())
        .arg(QString::fromLatin1(digest.left(8).toHex()));
}

}  // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent), m_key(key) {}

SingleInstance::~SingleInstance() {
    // The socket goes first, while the lock still keeps others from listening on its path.
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    m_lock.reset();
}

QString SingleInstance::serverName() const {
    return runtimeDir() + QLatin1Char('/') + baseName(m_key) + QStringLiteral(".sock");
}

QString SingleInstance::lockFileName() const {
    return runtimeDir() + QLatin1Char('/') + baseName(m_key) + QStringLiteral(".lock");
}

bool SingleInstance::isPrimary() const {
    return m_server != nullptr;
}

bool SingleInstance::acquire() {
    if (isPrimary()) return true;
    if (m_key.isEmpty()) {
        qWarning("SingleInstance: an empty key identifies no instance");
        return false;
    }
    auto lock = std::make_unique<QLockFile>(lockFileName());
    lock->setStaleLockTime(0);  // only a dead owner makes the lock stale
    if (!lock->tryLock(0)) {
        if (lock->error() != QLockFile::LockFailedError)
            qWarning("SingleInstance: cannot create the lock file %s",
                     qPrintable(QDir::toNativeSeparators(lockFileName())));
        return false;
    }

    // We own the lock: a socket file still there belongs to a dead instance.
    const QString name = serverName();
    QLocalServer::removeServer(name);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        qWarning("SingleInstance: cannot listen on %s: %s", qPrintable(name),
                 qPrintable(server->errorString()));
        delete server;
        return false;  // the lock is released with `lock`
    }

    connect(server, &QLocalServer::newConnection, this, [this, server] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QTimer::singleShot(kIdleClientMs, socket, [socket] { socket->abort(); });
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > kMaxLine) socket->abort();
                    return;
                }
                const QString line = QString::fromUtf8(socket->readLine(kMaxLine)).trimmed();
                socket->write("ok\n");
                socket->disconnectFromServer();  // after the answer is written
                // Queued: a handler may well destroy this object (and the socket with it).
                QMetaObject::invokeMethod(
                    this, [this, line] { Q_EMIT commandReceived(line); }, Qt::QueuedConnection);
            });
        }
    });

    m_lock = std::move(lock);
    m_server = server;
    return true;
}

bool SingleInstance::send(const QString& command, int timeoutMs) const {
    if (command.contains(QLatin1Char('\n')) || command.contains(QLatin1Char('\r'))) {
        qWarning("SingleInstance::send: a command is one line");
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (socket.state() == QLocalSocket::UnconnectedState) return false;  // nobody listening
    socket.write(command.toUtf8() + '\n');

    QByteArray answer;
    auto answered = [&] {
        answer += socket.readAll();
        return answer.contains('\n');
    };

    if (!QCoreApplication::instance()) {
        // No event loop to spin: plain blocking waits (the server is in another process).
        if (!socket.waitForConnected(timeoutMs) || !socket.waitForBytesWritten(timeoutMs))
            return false;
        while (!answered() && socket.waitForReadyRead(timeoutMs)) {
        }
    } else {
        // The server may live in this very thread, so keep the event loop turning while waiting.
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
            if (answered()) loop.quit();
        });
        QObject::connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        if (!answered()) loop.exec();
        answered();
    }
    const qsizetype end = answer.indexOf('\n');
    return end >= 0 && answer.left(end).trimmed() == "ok";
}

}  // namespace qv::sys
