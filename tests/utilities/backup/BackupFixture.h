#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include "platform/db/Connection.h"

// The raw keys and file reads the backup and restore tests share.
namespace backuptest {

inline const QByteArray kKey =
    QByteArrayLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
inline const QByteArray kOtherKey =
    QByteArrayLiteral("ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100");

// A connection to a file keyed with raw key bytes.
inline qv::db::OpenOptions keyed(const QByteArray& key, bool create = false) {
    qv::db::OpenOptions o;
    o.key = key;
    o.rawKey = true;
    o.create = create;
    o.attachMemory = false;
    return o;
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace backuptest
