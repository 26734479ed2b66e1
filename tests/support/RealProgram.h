#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The program itself (build/bin/quarvel) run as a desk of its own by the tests and the bench.
namespace qvtest {

// The environment of a copy of the program living in `home`: its data folder `home`/data, its
// settings `home`/Quarvel.conf, its station and desktop folder; offscreen, telling what it shows
// and finds on its standard error ("quarvel.events: ..." lines).
inline QProcessEnvironment programEnvironment(const QString& home, const QString& station) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quarvel.events.info=true"));
    env.insert(QStringLiteral("QT_MESSAGE_PATTERN"),
               QStringLiteral("%{if-category}%{category}: %{endif}%{message}"));
    env.insert(QStringLiteral("QUARVEL_DATA_DIR"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("QUARVEL_SETTINGS_FILE"), home + QStringLiteral("/Quarvel.conf"));
    env.insert(QStringLiteral("QUARVEL_STATION_ID"), station);
    env.insert(QStringLiteral("QUARVEL_DESKTOP_DIR"), home + QStringLiteral("/desktop"));
    return env;
}

// What no desk may meet: the engine's words for a damaged, locked or unreadable file and the
// program's own messages for them, in English (a new desk's language) and in Portuguese.
inline bool saysFault(const QString& line) {
    static const QStringList kFaults = {QStringLiteral("disk i/o error"),
                                        QStringLiteral("malformed"),
                                        QStringLiteral("database is locked"),
                                        QStringLiteral("database table is locked"),
                                        QStringLiteral("not a database"),
                                        QStringLiteral("file check damaged"),
                                        QStringLiteral("is damaged"),
                                        QStringLiteral("empty or damaged"),
                                        QStringLiteral("locked because another user"),
                                        QStringLiteral("cannot be accessed"),
                                        QStringLiteral("reading the database failed"),
                                        QStringLiteral("being restored, repaired or moved"),
                                        QString::fromUtf8("está danificado"),
                                        QStringLiteral("vazio ou danificado"),
                                        QString::fromUtf8("estão bloqueados"),
                                        QString::fromUtf8("não pode ser acessado"),
                                        QStringLiteral("falha na leitura do banco"),
                                        QStringLiteral("sendo restaurado, reparado ou movido")};
    for (const QString& fault : kFaults)
        if (line.contains(fault, Qt::CaseInsensitive)) return true;
    return false;
}

}  // namespace qvtest
