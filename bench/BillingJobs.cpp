// Billing on a file of 100,000 billing records and 300,000 payment rows: the payment window
// opened (at 1,000 records and at 100,000, their numbers in the order of their days and then
// against it) against its own select of its first rows stepped bare; recurring charges for
// 1,000 monthly clients against the same rows inserted bare in one transaction, and a record of
// three instalments saved (number, range and uniqueness checks, rows, the account's last number)
// against its four rows inserted bare.
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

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

// Records from..to of three instalments each on the account, due on the day `day` gives a
// record's number, counted from the records' first day.
void addRecords(qv::db::Connection& c, qint64 acc, int from, int to,
                const std::function<int(int)>& day) {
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
        const QDate due = first.addDays(day(n));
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

// Thirty records a day, in the order of their numbers.
int inOrder(int n) {
    return n / 30;
}

// One account and `kRecords` records of three instalments each (records from..to when given,
// the account made with the first).
qint64 history(qv::db::Connection& c, int from = 1, int to = kRecords) {
    qv::db::Transaction t(c);
    if (from > 1) {
        const qint64 acc =
            c.scalar(u("SELECT MIN(ChaveContaCorrente) FROM CONTACOBR")).toLongLong();
        addRecords(c, acc, from, to, inOrder);
        t.commit();
        return acc;
    }
    c.exec(u("INSERT INTO CONTACOBR (Banco, AgenciaCedente, ContaCorrenteCedente, CodigoCedente,"
             " NomeCedente, CNPJCPFCedente, InicioNossoNumero, FimNossoNumero, ProximoNossoNumero,"
             " IdentificacaoCedenteBolet, Emissor) VALUES ('33', '01234', '000012345', '000077',"
             " 'Hotel', '11.222.333/0001-81', '00001', '99999999', ?, 'Hotel', 3)"),
           {QString::number(kRecords * 3)});
    const qint64 acc = c.lastInsertRowId();
    addRecords(c, acc, from, to, inOrder);
    t.commit();
    return acc;
}

// `records` records whose numbers run against their days, as an import or an older file leaves
// them: the n-th record's day is the (n * 7919 mod records)-th of the same thirty a day.
void scrambled(qv::db::Connection& c, int records) {
    qv::db::Transaction t(c);
    c.exec(u("DELETE FROM PAGAMENTOS"));
    c.exec(u("DELETE FROM COBRANCAS"));
    const qint64 acc = c.scalar(u("SELECT MIN(ChaveContaCorrente) FROM CONTACOBR")).toLongLong();
    addRecords(c, acc, 1, records,
               [records](int n) { return int((qint64(n) * 7919) % records) / 30; });
    t.commit();
}

// The window's own select of its first rows, its values numbered, for the raw engine.
std::pair<QString, QVariantList> firstRows(const qv::billing::PaymentsFilter& f) {
    const qv::search::Sql s = qv::billing::paymentsQuery(f);
    QString text = s.text + u(" LIMIT %1").arg(kVisibleRows);
    QVariantList values;
    for (auto it = s.params.cbegin(); it != s.params.cend(); ++it) {
        values << it.value();
        text.replace(u(":") + it.key(), u("?%1").arg(values.size()));
    }
    return {text, values};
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
    // against the same widgets filled from its own select of its first rows stepped on the raw
    // engine. The clock stands in the records' first year and then in their last, which the
    // window opens on; first with the records numbered in the order of their days, then with
    // their numbers running against their days. The heap the window holds while painted, and
    // the floor's, are noted.
    auto& host = static_cast<qv::dlg::ScriptedDialogHost&>(qv::dlg::host());
    const auto janela = [&](const QString& job, const QString& tamanho, int ano) {
        RawDb bare(folder.file());
        qv::sys::Clock::setFixed(QDateTime(QDate(ano, 6, 15), QTime(10, 0)));
        Shape shape;
        int linhas = -1;
        qint64 programMem = 0, floorMem = 0;
        const auto program = [&](int) {
            double ms = -1;
            QElapsedTimer t;
            const qint64 before = heapInUse();
            host.onExec(u("TWinPagtos"), [&](QDialog& d) {
                d.show();
                (void)d.grab();
                ms = double(t.nsecsElapsed()) / 1e6;
                programMem = std::max(programMem, heapInUse() - before);
                shape = shapeOf(d);
                if (auto* g = d.findChild<qv::models::DbGrid*>(u("WinPagtosDBGrid")))
                    linhas = g->model()->rowCount();
                return int(QDialog::Rejected);
            });
            t.start();
            comp.WinPagtosForm({});
            return ms;
        };
        qv::billing::PaymentsFilter f;
        f.ano = ano;
        const auto [sql, values] = firstRows(f);
        const auto floor = [&](int) {
            QElapsedTimer t;
            const qint64 before = heapInUse();
            t.start();
            QStringList heads;
            const auto rows = rawRows(bare, sql, values, &heads);
            if (rows.empty()) throw std::runtime_error("the floor read no rows");
            paintFloor(shape, rows, heads);
            const double ms = double(t.nsecsElapsed()) / 1e6;
            floorMem = std::max(floorMem, heapInUse() - before);
            return ms;
        };
        Result r = run.run(job, tamanho + u(", %1").arg(ano), Side{{}, {}, {}, program},
                           Side{{}, {}, {}, floor});
        qv::sys::Clock::reset();
        if (r.program <= 0) return;  // not run (--only)
        if (linhas <= 0) throw std::runtime_error("the payment window showed no rows");
        // The select alone: its first rows stepped bare, without the widgets.
        std::vector<double> selectMs;
        for (int i = 0; i < run.runs(); ++i) {
            QElapsedTimer t;
            t.start();
            (void)rawRows(bare, sql, values, nullptr);
            selectMs.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        run.setNote(r, u("heap while painted %1 MB, floor %2 MB; %3 rows in the grid; its"
                         " first %4 rows stepped bare %5 ms")
                           .arg(double(programMem) / (1 << 20), 0, 'f', 1)
                           .arg(double(floorMem) / (1 << 20), 0, 'f', 1)
                           .arg(linhas)
                           .arg(kVisibleRows)
                           .arg(median(selectMs), 0, 'f', 2));
    };
    const QString emOrdem = u("payment window open, painted");
    qint64 acc = history(c, 1, 1000);
    janela(emOrdem, u("1,000 records"), 2015);
    acc = history(c, 1001, kRecords);
    janela(emOrdem, u("100,000 records"), 2015);
    janela(emOrdem, u("100,000 records"), 2024);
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
    const QString contra = u("payment window, keys against the dates");
    scrambled(c, 1000);
    janela(contra, u("1,000 records"), 2015);
    scrambled(c, kRecords);
    janela(contra, u("100,000 records"), 2015);
    janela(contra, u("100,000 records"), 2024);
    dm.DataModuleDestroy();
    std::fflush(stdout);
}

}  // namespace bench
