#pragma once

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QVariantMap>

#include "platform/db/Connection.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/settings/RegIniCtrl.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"
#include "support/TestEnv.h"

namespace dmtest {

// A raw key (no key derivation: fast), in the form Config/DBKey accepts.
inline const QByteArray kRawKey =
    "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
inline const QByteArray kOtherRawKey =
    "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100";

inline QString keySetting(const QByteArray& raw) {
    return QStringLiteral("x'") + QString::fromLatin1(raw) + QLatin1Char('\'');
}

inline qv::db::OpenOptions keyed(const QByteArray& raw = kRawKey, bool create = false) {
    qv::db::OpenOptions o;
    o.key = raw;
    o.rawKey = true;
    o.create = create;
    o.attachMemory = false;
    return o;
}

// Makes an empty keyed database file (no table; its header is written with the key).
inline void makeDatabase(const QString& path, const QByteArray& raw = kRawKey) {
    auto c = qv::db::Connection::open(path, keyed(raw, true));
    c->exec(QStringLiteral("PRAGMA user_version = 1"));
}

inline QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A sample value for a column that must not be null.
inline QVariant sampleFor(const QString& declaredType) {
    const QString t = declaredType.toUpper();
    if (t.contains(QLatin1String("CHAR"))) return QStringLiteral("X");
    if (t == QLatin1String("DATE")) return QStringLiteral("2024-01-01");
    if (t == QLatin1String("TIME")) return QStringLiteral("00:00:00");
    if (t == QLatin1String("DATETIME")) return QStringLiteral("2024-01-01 00:00:00");
    return 0;
}

// Inserts one row; the required columns not given get sample values.
inline void insertRow(qv::db::Connection& c, const QString& table, QVariantMap values,
                      const QString& schema = QStringLiteral("main")) {
    for (const auto& col : c.columns(table, schema)) {
        bool given = false;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (it.key().compare(col.name, Qt::CaseInsensitive) == 0) given = true;
        if (!given && col.notNull && col.defaultValue.isNull())
            values.insert(col.name, sampleFor(col.declaredType));
    }
    QStringList names, marks;
    QVariantList params;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        names << it.key();
        marks << QStringLiteral("?");
        params << it.value();
    }
    c.exec(QStringLiteral("INSERT INTO %1.%2 (%3) VALUES (%4)")
               .arg(schema, table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
           params);
}

// Sets the database key before the hubs exist.
struct KeySetting {
    explicit KeySetting(const QByteArray& raw = kRawKey) {
        qv::settings::RegIniCtrl().writeString(QStringLiteral("Config"), QStringLiteral("DBKey"),
                                               keySetting(raw));
    }
};

// The two hubs, created in start-up order on a fresh data folder, keyed with the raw test key.
class DmTest : public ::testing::Test, private KeySetting {
protected:
    TComponentes comp;
    TDM dm;

    QString abs() const { return qvtest::dataDir() + QStringLiteral("/Quarvel.ABS"); }
    QString iniPath() const { return qvtest::dataDir() + QStringLiteral("/Quarvel.Ini"); }
    qv::db::Connection& conn() { return dm.IBD.connection(); }
    qv::dlg::ScriptedDialogHost& dialogs() { return qvtest::dialogs(); }

    // The first start on this data folder: creates the file, its schema and the station INI.
    void start() {
        dm.DataModuleCreate();
        ASSERT_TRUE(dm.IBD.connected());
    }
    qint64 count(const QString& sql, const QVariantList& params = {}) {
        return conn().scalar(sql, params).toLongLong();
    }
    void writeIni(const QString& text) {
        QFile f(iniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }
};

}  // namespace dmtest
