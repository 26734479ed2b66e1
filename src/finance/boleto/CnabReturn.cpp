#include "finance/boleto/Cnab.h"

#include <QList>

namespace qv::boleto {
namespace {

// Where a bank's return puts a title's data (1-based positions, sizes). CNAB 400: all on the
// detail; CNAB 240: the number, movement, document, due date, value and control on segment T, the
// amounts and dates on segment U.
struct ReturnSpec {
    int bank;
    Layout layout;
    int nn, nnLen;
    int doc, docLen;
    int occurrence;                            // 2
    int occDate;                               // 400: 6 on the detail; 240: 8 on U
    int due;                                   // 6 or 8 on the detail or T
    int value;                                 // 13 or 15
    int control;                               // 25
    int interest, discount, abatimento, paid;  // 13 or 15 (U in 240)
    int credit;                                // 6 or 8
};

constexpr ReturnSpec kSpecs[] = {
    // bank  layout        nn     doc      occ  occD due  value ctl  int  disc abat paid credit
    {237, Layout::C400, 71, 11, 117, 10, 109, 111, 147, 153, 38, 267, 241, 228, 254, 296},
    {341, Layout::C400, 63, 8, 117, 10, 109, 111, 147, 153, 38, 267, 241, 228, 254, 296},
    {1, Layout::C240, 38, 20, 59, 15, 16, 138, 74, 82, 106, 18, 33, 48, 78, 146},
    {104, Layout::C240, 40, 17, 59, 11, 16, 138, 74, 82, 106, 18, 33, 48, 78, 146},
};

const ReturnSpec* specFor(int bank) {
    for (const ReturnSpec& s : kSpecs)
        if (s.bank == bank) return &s;
    return nullptr;
}

class Lines {
public:
    QList<QByteArray> lines;
    QString error;

    QByteArray field(int line, int pos, int len) const { return lines.at(line).mid(pos - 1, len); }
    // A numeric field; sets the error naming the line when it holds anything but digits.
    qint64 number(int line, int pos, int len) {
        const QByteArray f = field(line, pos, len);
        bool digits = f.size() == len;
        for (char c : f) digits = digits && c >= '0' && c <= '9';
        if (!digits) {
            if (error.isEmpty()) error = QString::fromUtf8(kReturnLineInvalid).arg(line + 1);
            return 0;
        }
        return f.toLongLong();
    }
    QDate date(int line, int pos, int len) {
        const qint64 n = number(line, pos, len);
        if (n == 0) return {};
        const QByteArray f = field(line, pos, len);
        const int day = f.left(2).toInt();
        const int month = f.mid(2, 2).toInt();
        int year = f.mid(4).toInt();
        if (len == 6) year += 2000;
        const QDate d(year, month, day);
        if (!d.isValid() && error.isEmpty())
            error = QString::fromUtf8(kReturnLineInvalid).arg(line + 1);
        return d;
    }
    char at(int line, int pos) const { return lines.at(line).at(pos - 1); }
};

qint64 recordNumber(int bank, const QString& nn) {
    switch (bank) {
        case 1:
            return nn.mid(7, 10).toLongLong();
        case 104:
            return nn.mid(2).toLongLong();
        default:
            return nn.toLongLong();
    }
}

QString trimmedDigits(const QString& digits) {
    qsizetype i = 0;
    while (i < digits.size() - 1 && digits.at(i) == QLatin1Char('0')) ++i;
    return digits.mid(i);
}

}  // namespace

std::optional<ReturnFile> readReturn(const QByteArray& bytes, QString* error) {
    auto refuse = [error](const QString& text) {
        if (error) *error = text;
        return std::nullopt;
    };
    // Bank software often ends the file with the DOS end-of-file byte: one is taken off the end,
    // with the line breaks around it. Anywhere else it spoils its line.
    QByteArray body = bytes;
    const auto chopBreaks = [&body] {
        while (body.endsWith('\n') || body.endsWith('\r')) body.chop(1);
    };
    chopBreaks();
    if (body.endsWith('\x1A')) body.chop(1);
    chopBreaks();
    Lines in;
    for (QByteArray line : body.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        in.lines.append(line);
    }
    while (!in.lines.isEmpty() && in.lines.last().isEmpty()) in.lines.removeLast();
    if (in.lines.size() < 2) return refuse(QString::fromUtf8(kReturnUnknown));

    const int length = int(in.lines.first().size());
    if (length != 400 && length != 240) return refuse(QString::fromUtf8(kReturnUnknown));
    for (int i = 0; i < in.lines.size(); ++i)
        if (in.lines.at(i).size() != length)
            return refuse(QString::fromUtf8(kReturnLineSize).arg(i + 1).arg(length));

    ReturnFile file;
    const int last = int(in.lines.size()) - 1;
    if (length == 400) {
        if (!in.lines.first().startsWith("02RETORNO01COBRANCA"))
            return refuse(QString::fromUtf8(kReturnUnknown));
        file.layout = Layout::C400;
        file.bank = int(in.number(0, 77, 3));
        const ReturnSpec* s = specFor(file.bank);
        if (!s || s->layout != Layout::C400) return refuse(QString::fromUtf8(kReturnUnknown));
        if (file.bank == 237) {
            file.companyCode = QString::fromLatin1(in.field(0, 27, 20));
            in.number(0, 27, 20);
        } else {
            file.agency = QString::number(in.number(0, 27, 4));
            file.account = QString::number(in.number(0, 33, 5));
        }
        file.fileDate = in.date(0, 95, 6);
        if (in.at(last, 1) != '9')
            return refuse(QString::fromUtf8(kReturnLineInvalid).arg(last + 1));
        for (int i = 1; i < last && in.error.isEmpty(); ++i) {
            if (in.at(i, 1) != '1') return refuse(QString::fromUtf8(kReturnLineInvalid).arg(i + 1));
            ReturnItem item;
            item.line = i + 1;
            item.nossoNumero = QString::fromLatin1(in.field(i, s->nn, s->nnLen));
            in.number(i, s->nn, s->nnLen);
            item.recordNumber = recordNumber(file.bank, item.nossoNumero);
            item.occurrence = QString::fromLatin1(in.field(i, s->occurrence, 2));
            in.number(i, s->occurrence, 2);
            item.documentNumber = QString::fromLatin1(in.field(i, s->doc, s->docLen)).trimmed();
            item.control = QString::fromLatin1(in.field(i, s->control, 25)).trimmed();
            item.occurrenceDate = in.date(i, s->occDate, 6);
            item.dueDate = in.date(i, s->due, 6);
            item.titleValue = in.number(i, s->value, 13);
            item.interest = in.number(i, s->interest, 13);
            item.discount = in.number(i, s->discount, 13);
            item.abatimento = in.number(i, s->abatimento, 13);
            item.paid = in.number(i, s->paid, 13);
            item.creditDate = in.date(i, s->credit, 6);
            file.items.push_back(item);
        }
    } else {
        file.layout = Layout::C240;
        if (in.at(0, 8) != '0' || in.at(0, 143) != '2')
            return refuse(QString::fromUtf8(kReturnUnknown));
        file.bank = int(in.number(0, 1, 3));
        const ReturnSpec* s = specFor(file.bank);
        if (!in.error.isEmpty() || !s || s->layout != Layout::C240)
            return refuse(QString::fromUtf8(kReturnUnknown));
        file.agency = QString::number(in.number(0, 53, 5));
        if (file.bank == 1) {
            file.convenio = QString::number(in.number(0, 33, 9));
            file.account = QString::number(in.number(0, 59, 12));
        } else {
            file.convenio = QString::number(in.number(0, 59, 6));
        }
        file.fileDate = in.date(0, 144, 8);
        if (in.at(last, 8) != '9')
            return refuse(QString::fromUtf8(kReturnLineInvalid).arg(last + 1));
        for (int i = 1; i < last && in.error.isEmpty(); ++i) {
            if (in.number(i, 1, 3) != file.bank)
                return refuse(QString::fromUtf8(kReturnLineInvalid).arg(i + 1));
            const char type = in.at(i, 8);
            if (type == '1' || type == '5') continue;
            if (type != '3') return refuse(QString::fromUtf8(kReturnLineInvalid).arg(i + 1));
            const char segment = in.at(i, 14);
            if (segment == 'U') return refuse(QString::fromUtf8(kReturnLineInvalid).arg(i + 1));
            if (segment != 'T') continue;  // segments of other services
            const int u = i + 1;
            if (u >= last || in.at(u, 8) != '3' || in.at(u, 14) != 'U')
                return refuse(QString::fromUtf8(kReturnLineInvalid).arg(i + 1));
            ReturnItem item;
            item.line = i + 1;
            item.nossoNumero = QString::fromLatin1(in.field(i, s->nn, s->nnLen)).trimmed();
            if (onlyDigits(item.nossoNumero) != item.nossoNumero || item.nossoNumero.isEmpty())
                return refuse(QString::fromUtf8(kReturnLineInvalid).arg(i + 1));
            item.recordNumber = recordNumber(file.bank, item.nossoNumero);
            item.occurrence = QString::fromLatin1(in.field(i, s->occurrence, 2));
            in.number(i, s->occurrence, 2);
            item.documentNumber = QString::fromLatin1(in.field(i, s->doc, s->docLen)).trimmed();
            item.control = QString::fromLatin1(in.field(i, s->control, 25)).trimmed();
            item.dueDate = in.date(i, s->due, 8);
            item.titleValue = in.number(i, s->value, 15);
            item.interest = in.number(u, s->interest, 15);
            item.discount = in.number(u, s->discount, 15);
            item.abatimento = in.number(u, s->abatimento, 15);
            item.paid = in.number(u, s->paid, 15);
            item.occurrenceDate = in.date(u, s->occDate, 8);
            item.creditDate = in.date(u, s->credit, 8);
            file.items.push_back(item);
            ++i;
        }
    }
    if (!in.error.isEmpty()) return refuse(in.error);
    return file;
}

bool returnBelongsTo(const ReturnFile& f, const Account& a) {
    if (f.bank != a.bank) return false;
    auto same = [](const QString& x, const QString& y) {
        return trimmedDigits(onlyDigits(x)) == trimmedDigits(onlyDigits(y));
    };
    switch (a.bank) {
        case 237:
            return same(f.companyCode, a.companyCode);
        case 341:
            return same(f.agency, a.agency) && same(f.account, a.account);
        case 1:
            return same(f.convenio, a.convenio) && same(f.agency, a.agency) &&
                   same(f.account, a.account);
        case 104:
            return same(f.agency, a.agency) && same(f.convenio, a.convenio);
        default:
            return false;
    }
}

}  // namespace qv::boleto
