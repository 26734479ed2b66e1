// The floor of the program's start: a bare Qt window shown after the keyed open of a database
// file through the raw SQLCipher API (its schema read, as the program proves its key).
// Usage: start_floor FILE, with the passphrase in hex on the standard input; prints "shown" once
// the window's first paint has run, then ends.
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
    // The engine set up and the file opened as the program does.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK)
        return 3;
    sqlite3_key(db, key.constData(), int(key.size()));
    sqlite3_busy_timeout(db, 10000);  // as the program waits for another desk's commit
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
        SQLITE_OK)
        return 4;
    // "shown" once the window's first paint has run, as the program tells its main window.
    struct FirstPaint : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() != QEvent::Paint) return false;
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [] {
                std::puts("shown");
                std::fflush(stdout);
                QCoreApplication::quit();
            });
            return false;
        }
    } firstPaint;
    QWidget window;
    window.resize(1024, 700);
    window.installEventFilter(&firstPaint);
    window.show();
    const int code = QApplication::exec();
    sqlite3_close(db);
    return code;
}
