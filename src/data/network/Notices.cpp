#include "data/network/Notices.h"

#include <QVector>

#include "platform/db/Connection.h"

namespace rede {

QString TextoMomento(const QDateTime& moment) { return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

int ContaEstacoes(qv::db::Connection& c, const QString& station, const QDateTime& now) {
    qv::db::Transaction t(c);
    const QString agora = TextoMomento(now);
    const bool known =
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM REDEUSERS WHERE ComputerID = ?"), {station}).toLongLong() > 0;
    if (known)
        c.exec(QStringLiteral("UPDATE REDEUSERS SET LastUpdate = ? WHERE ComputerID = ?"), {agora, station});
    else
        c.exec(QStringLiteral("INSERT INTO REDEUSERS (ComputerID, LastUpdate, LastConnect) VALUES (?, ?, ?)"),
               {station, agora, agora});
    c.exec(QStringLiteral("DELETE FROM REDEUSERS WHERE COALESCE(ComputerID, '') = '' OR LastUpdate IS NULL"
                          " OR LastUpdate < ?"),
           {TextoMomento(now.addSecs(-kPrazoPresencaSeg))});
    const int n = int(c.scalar(QStringLiteral("SELECT COUNT(DISTINCT ComputerID) FROM REDEUSERS")).toLongLong());
    t.commit();
    return n > 0 ? n : 1;
}

int OutrasEstacoes(qv::db::Connection& c, const QString& station, const QDateTime& now) {
    return int(c.scalar(QStringLiteral("SELECT COUNT(DISTINCT ComputerID) FROM REDEUSERS WHERE COALESCE(ComputerID, '') <> ''"
                                       " AND ComputerID <> ? AND LastUpdate >= ?"),
                        {station, TextoMomento(now.addSecs(-kPrazoPresencaSeg))})
                   .toLongLong());
}

int GravaAvisos(qv::db::Connection& c, const QString& station, const QString& addressee, const QString& msg) {
    if (!addressee.isEmpty())
        return c.exec(QStringLiteral("INSERT INTO REDEMSG (Slot, Msg) VALUES (?, ?)"), {addressee, msg});
    return c.exec(QStringLiteral("INSERT INTO REDEMSG (Slot, Msg) SELECT DISTINCT ComputerID, ? FROM REDEUSERS"
                                 " WHERE COALESCE(ComputerID, '') <> '' AND ComputerID <> ?"),
                  {msg, station});
}

Leitura LeAvisos(qv::db::Connection& c, const QString& station) {
    qv::db::Transaction t(c);
    Leitura r;
    qint64 ultima = -1;
    {
        qv::db::Statement st(c, QStringLiteral("SELECT rowid, Msg FROM REDEMSG WHERE Slot = ? ORDER BY rowid"));
        st.bind(1, station);
        while (st.step()) {
            ultima = st.value(0).toLongLong();
            const QString msg = st.value(1).toString();
            if (msg == kFecharAgora) {
                r.fecharAgora = true;
                r.tomada = msg;
                break;
            }
            if (!r.mudanca) r.tomada = msg;
            r.mudanca = true;
        }
    }
    if (ultima >= 0)
        r.lidas = c.exec(QStringLiteral("DELETE FROM REDEMSG WHERE Slot = ? AND rowid <= ?"), {station, ultima});
    if (r.fecharAgora) r.mudanca = false;
    t.commit();
    return r;
}

Ciclo CicloRede(qv::db::Connection& c, const QString& station, const QDateTime& now) {
    qv::db::Transaction t(c);
    Ciclo ciclo;
    ciclo.contagem = ContaEstacoes(c, station, now);
    if (ciclo.contagem > 1) ciclo.leitura = LeAvisos(c, station);
    t.commit();
    return ciclo;
}

}  // namespace rede
