/*
 * Holds one check that tests run over lines a desk printed. A line that contains any listed
 * phrase, in either language, counts as a fault the desk must not have met.
 */
#pragma once

#include <QString>
#include <QStringList>

// What no desk may meet: the engine's words for a damaged, locked or unreadable file and the
// program's own messages for them, in English (a new desk's language) and in Portuguese.
namespace qvtest {

// True as soon as one phrase occurs anywhere in the line, ignoring case. Matching is by substring,
// so "is damaged" also catches any longer message that contains it.
inline bool saysFault(const QString& line) {
    // Built once, on the first call, and shared by every later call. The accented Portuguese
    // entries go through fromUtf8 so that their non-ASCII letters are read as UTF-8.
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
    // No phrase found; an empty line always ends here.
    return false;
}

}  // namespace qvtest
