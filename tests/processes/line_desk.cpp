// Another workstation as a process of its own: opens the data file on its own connection and adds
// consumption lines to a stay the way the lines' rules write them (the number, the line and its
// stock exit, one transaction each), printing each line's number on a line of its own.
//   qv_line_desk <file> <raw key, 64 hex digits> <stay> <product> <lines>
#include <QCoreApplication>
#include <QDate>
#include <QTextStream>
#include <exception>

#include "finance/stock/BarEdit.h"
#include "finance/stock/StockLedger.h"
#include "frontdesk/charges/ChargeLines.h"
#include "platform/db/Connection.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout), err(stderr);
    if (args.size() != 6) {
        err << "usage: qv_line_desk <file> <key> <stay> <product> <lines>\n";
        return 2;
    }
    namespace charges = qv::frontdesk::charges;
    try {
        qv::db::OpenOptions o;
        o.key = args[2].toLatin1();
        o.rawKey = true;
        o.attachMemory = false;
        auto c = qv::db::Connection::open(args[1], o);
        const QString stay = args[3], product = args[4];
        const int lines = args[5].toInt();
        const QDate day(2026, 4, 5);
        for (int i = 0; i < lines; ++i) {
            qv::db::Transaction t(*c);
            const qint64 n = charges::nextNumber(*c, qv::frontdesk::LineKind::Consumo);
            c->exec(QStringLiteral("INSERT INTO BAR (BAR_CONTROLE, BAR_CODENTRADA, BAR_CODPRODUTO,"
                                   " BAR_DATA, BAR_QUANTIDADE, BAR_VALORUNITARIO, BAR_VALORTOTAL)"
                                   " VALUES (?, ?, ?, ?, 1, 1, 1)"),
                    {n, stay, product, day.toString(Qt::ISODate)});
            charges::followLine(*c, {n, product, day, 1.0}, qv::stock::BarEdit(), true);
            t.commit();
            out << n << '\n';
            out.flush();
        }
    } catch (const std::exception& e) {
        err << e.what() << '\n';
        return 1;
    }
    return 0;
}
