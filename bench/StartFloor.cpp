// The floor of the program's start: a bare Qt window shown after the keyed open of a database
// file through the raw SQLCipher API (its schema read, as the program proves its key).
// Usage: start_floor FILE, with the passphrase in hex on the standard input; prints "shown" once
// the window is painted, then ends.
#include <sqlite3.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    std::string hex;
    std::getline(std::cin, hex);
    const QByteArray key = QByteArray::fromHex(QByteArray::fromStdString(hex));
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 3;
    sqlite3_key(db, key.constData(), int(key.size()));
    sqlite3_busy_timeout(db, 10000);  // as the program waits for another desk's commit
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
        SQLITE_OK)
        return 4;
    QWidget window;
    window.resize(1024, 700);
    window.show();
    QTimer::singleShot(0, &app, [] {
        std::puts("shown");
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    const int code = QApplication::exec();
    sqlite3_close(db);
    return code;
}
