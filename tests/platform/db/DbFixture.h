/*
 * Gives each test a new encrypted database at a temporary path with two tables. Key, busy timeout
 * and file name are all set before open, and the schema script runs on the open connection. Tests
 * add rows through addGuests or directly through db.
 */
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <memory>

#include "platform/db/Database.h"
#include "platform/db/SqlDatasets.h"
#include "support/TestEnv.h"

// A fresh encrypted database per test, keyed with a raw key (no key derivation: fast).
inline const QByteArray kRawKey =
    "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

class DbTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = qvtest::tempPath(QStringLiteral("test.db"));
        db.setFileName(path);
        db.setKey(kRawKey, true);
        db.setBusyTimeout(200);
        db.open(true);
        // Only the code and name are required in HOSPEDE; the other columns are nullable, and
        // HOS_VIP defaults to 0.
        db.connection().execScript(QStringLiteral(
            "CREATE TABLE HOSPEDE (HOS_CODHOSPEDE VARCHAR(6) PRIMARY KEY, HOS_HOSPEDE VARCHAR(20) "
            "NOT NULL,"
            " HOS_DATANASCIMENTO DATE, HOS_VIP LOGICAL DEFAULT 0, HOS_DIARIA FLOAT, HOS_OBS TEXT);"
            "CREATE TABLE PACOTES (PCT_CODPACOTE INTEGER PRIMARY KEY AUTOINCREMENT, PCT_NOME "
            "VARCHAR(30),"
            " PCT_CODCATEGORIA VARCHAR(6), PCT_HORADIARIA TIME, PCT_COBRVLREXTRA INTEGER NOT NULL "
            "DEFAULT 0);"));
    }

    // Adds guests through SQL: code, name.
    void addGuests(std::initializer_list<std::pair<const char*, const char*>> guests) {
        // Binds code and name as positional parameters and converts them from UTF-8, so accented
        // names are stored unchanged.
        for (const auto& [code, name] : guests)
            db.connection().exec(
                QStringLiteral("INSERT INTO HOSPEDE (HOS_CODHOSPEDE, HOS_HOSPEDE) VALUES (?, ?)"),
                {QString::fromUtf8(code), QString::fromUtf8(name)});
    }

    // Kept so tests can reach the database file on disk.
    QString path;
    qv::db::Database db;
};
