// The boleto engine's costs: slips of many titles (barcode and line) computed and written, and a
// remittance of many titles (CNAB 400 Bradesco, CNAB 240 Caixa) built and written, each against
// writing the same bytes, computed beforehand, through the same file writer.
#include <QTemporaryDir>
#include <stdexcept>

#include "Jobs.h"
#include "finance/boleto/BankFile.h"
#include "finance/boleto/Cnab.h"

namespace bench {
namespace {

using namespace qv::boleto;

Account account(int bank) {
    Account a;
    a.bank = bank;
    a.agency = QStringLiteral("1234");
    a.agencyDigit = QStringLiteral("0");
    a.account = QStringLiteral("0012345");
    a.accountDigit = QStringLiteral("6");
    a.wallet = bank == 237 ? QStringLiteral("09") : QStringLiteral("RG");
    a.convenio = QStringLiteral("005507");
    a.companyCode = QStringLiteral("4567890");
    a.issuerName = QStringLiteral("Hotel Pousada Serra Azul Ltda");
    a.issuerDocument = QStringLiteral("11.222.333/0001-81");
    return a;
}

std::vector<Title> manyTitles(int n) {
    std::vector<Title> out;
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        Title t;
        t.nossoNumero = QString::number(i + 1);
        t.documentNumber = QString::number(i + 1);
        t.control = QStringLiteral("COBR") + QString::number(i + 1);
        t.issueDate = QDate(2026, 12, 1);
        t.dueDate = QDate(2027, 1, 10).addDays(i % 365);
        t.value = 10000 + i;
        t.especie = QStringLiteral("DM");
        t.payer = {QStringLiteral("José D'Ávila Conceição"),
                   QStringLiteral("123.456.789-09"),
                   QStringLiteral("Rua das Flores"),
                   QString::number(i % 900 + 1),
                   QStringLiteral("Centro"),
                   QStringLiteral("São Paulo"),
                   QStringLiteral("SP"),
                   QStringLiteral("01310-100"),
                   {},
                   {}};
        out.push_back(t);
    }
    return out;
}

QByteArray slips(const Account& a, const std::vector<Title>& titles) {
    QByteArray out;
    out.reserve(qsizetype(titles.size()) * 104);
    for (const Title& t : titles) {
        const auto s = makeSlip(a, t, nullptr);
        if (!s) throw std::runtime_error("a bench title was refused");
        out += s->barcode.toLatin1();
        out += ';';
        out += s->line.toLatin1();
        out += "\r\n";
    }
    return out;
}

void write(const QString& path, const QByteArray& bytes) {
    QString error;
    if (!writeBankFile(path, bytes, &error)) throw std::runtime_error(error.toStdString());
}

}  // namespace

void boletoJobs(Runner& run, int count) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    const std::vector<Title> titles = manyTitles(count);
    const QString size = QString::number(count) + QStringLiteral(" titles");
    const FileStamp stamp{QDateTime(QDate(2026, 12, 13), QTime(10, 0)), 1};

    const Account bradesco = account(237);
    const QByteArray slipBytes = slips(bradesco, titles);
    run.run(
        QStringLiteral("boleto slips computed and written"), size,
        [&](int) { write(path, slips(bradesco, titles)); }, [&](int) { write(path, slipBytes); });

    for (const auto& [bank, layout, name] :
         {std::tuple{237, Layout::C400, "remittance CNAB 400 Bradesco"},
          std::tuple{104, Layout::C240, "remittance CNAB 240 Caixa"}}) {
        const Account a = account(bank);
        const auto bytes = remittance(a, titles, layout, stamp, nullptr);
        if (!bytes) throw std::runtime_error("the bench remittance was refused");
        run.run(
            QString::fromLatin1(name), size,
            [&](int) { write(path, *remittance(a, titles, layout, stamp, nullptr)); },
            [&](int) { write(path, *bytes); });
    }
}

}  // namespace bench
