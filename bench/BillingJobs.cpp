// Billing on a file of 100,000 billing records and 300,000 payment rows: the payment window
// opened (at 1,000 records and at 100,000) against its first page read bare; recurring charges for
// 1,000 monthly clients against the same rows inserted bare in one transaction, and a record of
// three instalments saved (number, range and uniqueness checks, rows, the account's last number)
// against its four rows inserted bare.
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <cstdio>

#include "Jobs.h"
#include "finance/billing/BillingLedger.h"
#include "finance/billing/Payments.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/DialogHost.h"
#include "platform/models/DbGrid.h"
#include "platform/system/Clock.h"
#include "shell/TComponentes.h"
#include "shell/TDM.h"

namespace bench {

namespace {

constexpr int kRecords = 100000;
constexpr int kClients = 1000;
constexpr int kIssues = 12;

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Records from..to of three instalments each on the account.
void addRecords(qv::db::Connection& c, qint64 acc, int from, int to) {
    qv::db::Statement rec(
        c, u("INSERT INTO COBRANCAS (ChaveBoleto, ChaveContaCorrente, NomeSacado, CNPJCPFSacado,"
             " EnderecoSacado, BairroSacado, CidadeSacado, EstadoSacado, CEPSacado, DataVencimento,"
             " ValorBoleto, NossoNumero, ValorPago, NumRegCobr, Periodo, BOL_CODCLIENTE, DataDoc)"
             " VALUES (?, ?, 'Cliente', '529.982.247-25', 'Rua', 'Centro', 'Recife', 'PE',"
             " '50.000-000', ?, 300, ?, 0, 3, '3', ?, ?)"));
    qv::db::Statement row(
        c, u("INSERT INTO PAGAMENTOS (CodCli, NomeCli, ValorCobr, ValorPago, DataCobr, DataVenc,"
             " CodRecor, ChaveCobr, NossoNumero) VALUES (?, 'Cliente', 100, 0, ?, ?, ?, ?, ?)"));
    const QDate first(2015, 1, 10);
    qint64 chave = c.scalar(u("SELECT COALESCE(MAX(Chave), 0) FROM PAGAMENTOS")).toLongLong();
    for (int n = from; n <= to; ++n) {
        const QDate due = first.addDays(n / 30);
        rec.bindAll({n, acc, due, qv::billing::padNumber(3LL * n - 2), code6(1 + n % 5000), due});
        rec.step();
        rec.reset();
        const qint64 group = chave + 1;
        for (int i = 0; i < 3; ++i) {
            row.bindAll({code6(1 + n % 5000), due, due.addMonths(i), group, n,
                         qv::billing::padNumber(3LL * n - 2 + i)});
            row.step();
            row.reset();
            ++chave;
        }
    }
}

// One account and `kRecords` records of three instalments each (records from..to when given,
// the account made with the first).
qint64 history(qv::db::Connection& c, int from = 1, int to = kRecords) {
    qv::db::Transaction t(c);
    if (from > 1) {
        const qint64 acc =
            c.scalar(u("SELECT MIN(ChaveContaCorrente) FROM CONTACOBR")).toLongLong();
        addRecords(c, acc, from, to);
        t.commit();
        return acc;
    }
    c.exec(u("INSERT INTO CONTACOBR (Banco, AgenciaCedente, ContaCorrenteCedente, CodigoCedente,"
             " NomeCedente, CNPJCPFCedente, InicioNossoNumero, FimNossoNumero, ProximoNossoNumero,"
             " IdentificacaoCedenteBolet, Emissor) VALUES ('33', '01234', '000012345', '000077',"
             " 'Hotel', '11.222.333/0001-81', '00001', '99999999', ?, 'Hotel', 3)"),
           {QString::number(kRecords * 3)});
    const qint64 acc = c.lastInsertRowId();
    addRecords(c, acc, from, to);
    t.commit();
    return acc;
}

}  // namespace

void billingJobs(Runner& run) {
    DataFolder folder;
    makeDataFile(folder, DataShape{100, 20, 0});
    folder.activate();
    TComponentes comp;
    TDM dm;
    dm.DataModuleCreate();
    if (!dm.IBD.connected()) throw std::runtime_error("the data module did not open its file");
    qv::db::Connection& c = dm.IBD.connection();
    // The payment window at 1,000 records, then at 100,000: from the command until painted,
    // against the same widgets filled from a raw read of its first page. The clock stands in the
    // records' first year and then in their last, which the window opens on. The floor reads the
    // least the page needs: its first rows of the year straight from the registration index, in
    // that index's order, with no sort.
    auto& host = static_cast<qv::dlg::ScriptedDialogHost&>(qv::dlg::host());
    const auto janela = [&](const QString& tamanho, int ano) {
        RawDb bare(folder.file());
        qv::sys::Clock::setFixed(QDateTime(QDate(ano, 6, 15), QTime(10, 0)));
        Shape shape;
        int linhas = -1;
        const auto program = [&](int) {
            double ms = -1;
            QElapsedTimer t;
            host.onExec(u("TWinPagtos"), [&](QDialog& d) {
                d.show();
                (void)d.grab();
                ms = double(t.nsecsElapsed()) / 1e6;
                shape = shapeOf(d);
                if (auto* g = d.findChild<qv::models::DbGrid*>(u("WinPagtosDBGrid")))
                    linhas = g->model()->rowCount();
                return int(QDialog::Rejected);
            });
            t.start();
            comp.WinPagtosForm({});
            return ms;
        };
        const QString ini = QDate(ano, 1, 1).toString(Qt::ISODate);
        const QString fim = QDate(ano + 1, 1, 1).toString(Qt::ISODate);
        const auto floor = [&](int) {
            QElapsedTimer t;
            t.start();
            QStringList heads;
            const auto rows = rawRows(
                bare,
                u("SELECT * FROM PAGAMENTOS INDEXED BY QV_PAGAMENTOS_REGISTRO WHERE DataCobr >= ?"
                  " AND DataCobr < ? AND (ValorCobr > ValorPago OR ValorPago IS NULL) LIMIT %1")
                    .arg(kVisibleRows),
                {ini, fim}, &heads);
            if (rows.empty()) throw std::runtime_error("the floor read no rows");
            paintFloor(shape, rows, heads);
            return double(t.nsecsElapsed()) / 1e6;
        };
        run.run(u("payment window open, painted"), tamanho + u(", %1").arg(ano),
                Side{{}, {}, {}, program}, Side{{}, {}, {}, floor});
        qv::sys::Clock::reset();
        if (linhas <= 0) throw std::runtime_error("the payment window showed no rows");
    };
    qint64 acc = history(c, 1, 1000);
    janela(u("1,000 records"), 2015);
    acc = history(c, 1001, kRecords);
    janela(u("100,000 records"), 2015);
    janela(u("100,000 records"), 2024);
    auto bare = std::make_unique<RawDb>(folder.file());
    const QDate today = QDate::currentDate();
    const qint64 top = c.scalar(u("SELECT MAX(Chave) FROM PAGAMENTOS")).toLongLong();
    const auto dropNew = [&](int) {
        c.exec(u("DELETE FROM PAGAMENTOS WHERE Chave > ?"), {top});
        c.exec(u("DELETE FROM COBRANCAS WHERE ChaveBoleto > ?"), {kRecords});
    };

    QList<qv::billing::RecurringTarget> clients;
    for (int i = 1; i <= kClients; ++i) clients.append({code6(i), u("Cliente mensal"), 0});
    const qv::billing::RecurringCharge recurring{today, 15000, today.addDays(2), 3, kIssues};
    run.run(u("recurring charges, monthly x12"), QStringLiteral("%1 clients").arg(kClients),
            Side{[&](int) {
                     if (!qv::billing::runRecurring(c, recurring, clients).saved)
                         throw std::runtime_error("the recurring run was refused");
                 },
                 {},
                 dropNew},
            Side{[&](int) {
                     bare->exec(u("BEGIN IMMEDIATE"));
                     const QString ins =
                         u("INSERT INTO PAGAMENTOS (CodCli, NomeCli, DataCobr,"
                           " ValorCobr, DataVenc, ValorPago, CodRecor)"
                           " VALUES (?, ?, ?, ?, ?, 0, ?)");
                     for (int k = 0; k < kClients; ++k)
                         for (int i = 1; i <= kIssues; ++i)
                             bare->exec(ins,
                                        {clients[k].codCli, clients[k].nomeCli, recurring.registro,
                                         150.0, qv::billing::dueDate(recurring.vencimento, 3, i),
                                         top + 1 + k * kIssues});
                     bare->exec(u("COMMIT"));
                 },
                 {},
                 dropNew});

    run.run(u("billing record, 3 instalments"), QStringLiteral("%1 records").arg(kRecords),
            Side{[&](int) {
                     QVariantMap r{{u("ChaveContaCorrente"), acc},
                                   {u("NomeSacado"), u("Cliente")},
                                   {u("BOL_CODCLIENTE"), u("000001")},
                                   {u("CNPJCPFSacado"), u("529.982.247-25")},
                                   {u("EnderecoSacado"), u("Rua")},
                                   {u("BairroSacado"), u("Centro")},
                                   {u("CidadeSacado"), u("Recife")},
                                   {u("EstadoSacado"), u("PE")},
                                   {u("CEPSacado"), u("50.000-000")},
                                   {u("ValorBoleto"), 300.0},
                                   {u("NumRegCobr"), 3},
                                   {u("Periodo"), u("3")}};
                     if (!qv::billing::saveBillingRecord(c, r, {today, true, 0, {}}).saved)
                         throw std::runtime_error("the billing record was refused");
                 },
                 {},
                 {}},
            Side{[&](int i) {
                     bare->exec(u("BEGIN IMMEDIATE"));
                     bare->exec(u("INSERT INTO COBRANCAS (ChaveContaCorrente, NomeSacado,"
                                  " CNPJCPFSacado, EnderecoSacado, BairroSacado, CidadeSacado,"
                                  " EstadoSacado, CEPSacado, DataVencimento, ValorBoleto,"
                                  " NossoNumero, ValorPago, NumRegCobr, Periodo) VALUES (?, 'C',"
                                  " 'x', 'R', 'B', 'C', 'PE', 'x', ?, 300, ?, 0, 3, '3')"),
                                {acc, today, u("B%1").arg(i)});
                     const qint64 key = bare->lastInsertRowId();
                     for (int k = 0; k < 3; ++k)
                         bare->exec(u("INSERT INTO PAGAMENTOS (CodCli, ValorCobr, ValorPago,"
                                      " DataVenc, ChaveCobr) VALUES ('000001', 100, 0, ?, ?)"),
                                    {today.addMonths(k), key});
                     bare->exec(u("COMMIT"));
                 },
                 {},
                 {}});
    bare.reset();
    dm.DataModuleDestroy();
    std::fflush(stdout);
}

}  // namespace bench
