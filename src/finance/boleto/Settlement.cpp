#include "finance/boleto/Settlement.h"

#include <initializer_list>

#include <algorithm>
#include <map>
#include <set>

namespace qv::boleto {

namespace {

// The title as the file gives it, with the five digits the account's numbers are stored in.
QString fileNumber(const ReturnItem& item) {
    return QString::number(item.recordNumber).rightJustified(5, QLatin1Char('0'));
}

}  // namespace

SettlementPlan planSettlement(const ReturnFile& file, const std::vector<PaymentRow>& rows,
                              Cents highest) {
    SettlementPlan plan;
    std::map<qint64, size_t> byNumber;  // the first row of each number
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString digits = onlyDigits(rows[i].number);
        if (!digits.isEmpty()) byNumber.emplace(digits.toLongLong(), i);
    }

    // The rows as the plan leaves them, and each record's sums over them.
    std::vector<PaymentRow> after = rows;
    struct Sums {
        Cents paid = 0, interest = 0, discount = 0, abatimento = 0;
    };
    std::map<qint64, Sums> sums;
    for (const PaymentRow& row : rows) {
        Sums& s = sums[row.recordKey];
        s.paid += row.paid;
        s.interest += row.interest;
        s.discount += row.discount;
        s.abatimento += row.abatimento;
    }
    std::set<qint64> touched;  // records whose rows change

    const auto outside = [highest](Cents v) { return v < 0 || v > highest; };
    for (const ReturnItem& item : file.items) {
        const auto found = byNumber.find(item.recordNumber);
        const QString name =
            found == byNumber.end() ? fileNumber(item) : after[found->second].number.trimmed();
        const auto refuse = [&](const char* label, Cents value) {
            plan.refused.push_back({item.line, name, label, value});
        };
        // Every amount within the limits of a typed amount; the first outside refuses the line.
        const auto inRange = [&](std::initializer_list<std::pair<const char*, Cents>> values) {
            for (const auto& [label, value] : values)
                if (outside(value)) {
                    refuse(label, value);
                    return false;
                }
            return true;
        };
        // The amounts as read.
        if (!inRange({{kLabelTitleValue, item.titleValue},
                      {kLabelPaid, item.paid},
                      {kLabelDiscount, item.discount},
                      {kLabelAbatimento, item.abatimento},
                      {kLabelInterest, item.interest}}))
            continue;
        if (item.occurrence == QLatin1String("03")) {
            plan.rejected << name;
            continue;
        }
        if (item.paid <= 0) {
            ++plan.unpaid;
            continue;
        }
        if (found == byNumber.end()) {
            plan.notFound << name;
            continue;
        }
        PaymentRow& row = after[found->second];
        const QDate paidOn = item.creditDate.isValid() ? item.creditDate : item.occurrenceDate;
        const BankReceipt receipt{item.paid, item.interest, item.discount, item.abatimento, paidOn};
        // A row holding this very line already (title, figures, credit date) is left alone; a
        // receipt dated on the line's occurrence date (an earlier build's) is the same line.
        const auto line = [&](const BankReceipt& b) {
            return b.paid == item.paid && b.interest == item.interest &&
                   b.discount == item.discount && b.abatimento == item.abatimento &&
                   (b.on == paidOn || (b.on.isValid() && b.on == item.occurrenceDate));
        };
        if (std::any_of(row.bankReceipts.begin(), row.bankReceipts.end(), line)) {
            plan.alreadySettled << name;
            continue;
        }
        // A receipt of unknown origin with the line's amount and date, and its figures where it
        // holds them, is this line: the bank's from now on, nothing added.
        const auto same = [&](const HeldReceipt& h) {
            const auto figure = [](Cents held, Cents line) { return held < 0 || held == line; };
            return h.paid == item.paid && h.on.isValid() &&
                   (h.on == item.creditDate || h.on == item.occurrenceDate) &&
                   figure(h.interest, item.interest) && figure(h.discount, item.discount) &&
                   figure(h.abatimento, item.abatimento);
        };
        if (const auto held = std::find_if(row.heldReceipts.begin(), row.heldReceipts.end(), same);
            held != row.heldReceipts.end()) {
            const auto figure = [](Cents v) { return std::max<Cents>(v, 0); };
            // The row's figures with the line's in place of the ones the receipt held.
            PaymentRow next = row;
            next.interest += item.interest - figure(held->interest);
            next.discount += item.discount - figure(held->discount);
            next.abatimento += item.abatimento - figure(held->abatimento);
            Sums rec = sums[row.recordKey];
            rec.interest += next.interest - row.interest;
            rec.discount += next.discount - row.discount;
            rec.abatimento += next.abatimento - row.abatimento;
            if (!inRange({{kLabelDiscount, next.discount},
                          {kLabelAbatimento, next.abatimento},
                          {kLabelInterest, next.interest}}) ||
                !inRange({{kLabelDiscount, rec.discount},
                          {kLabelAbatimento, rec.abatimento},
                          {kLabelInterest, rec.interest}}))
                continue;
            plan.recognised.push_back(
                {held->key, row.rowKey, held->on, item.interest, item.discount, item.abatimento});
            plan.alreadySettled << name;
            next.heldReceipts.erase(next.heldReceipts.begin() + (held - row.heldReceipts.begin()));
            next.bankReceipts.push_back(receipt);
            if (next.interest != row.interest || next.discount != row.discount ||
                next.abatimento != row.abatimento)
                touched.insert(row.recordKey);
            sums[row.recordKey] = rec;
            row = next;
            continue;
        }
        // The row and its record with this line added: every sum within the limits too.
        PaymentRow next = row;
        next.paid += item.paid;
        next.interest += item.interest;
        next.discount += item.discount;
        next.abatimento += item.abatimento;
        if (!next.paidOn.isValid() || paidOn > next.paidOn) next.paidOn = paidOn;
        Sums rec = sums[row.recordKey];
        rec.paid += item.paid;
        rec.interest += item.interest;
        rec.discount += item.discount;
        rec.abatimento += item.abatimento;
        if (!inRange({{kLabelPaid, next.paid},
                      {kLabelDiscount, next.discount},
                      {kLabelAbatimento, next.abatimento},
                      {kLabelInterest, next.interest}}) ||
            !inRange({{kLabelPaid, rec.paid},
                      {kLabelDiscount, rec.discount},
                      {kLabelAbatimento, rec.abatimento},
                      {kLabelInterest, rec.interest}}))
            continue;

        if (row.paid > 0)
            plan.partPaid.push_back({name, row.paid, item.paid});
        else
            plan.settled << name;
        // What it owes: its value with the bank's interest, less discount and abatimento.
        const Cents refund =
            next.paid - (next.value + next.interest - next.discount - next.abatimento);
        if (refund > 0) {
            // A title paid above what it owes by several lines: named once, with all it is owed.
            const auto known =
                std::find_if(plan.overpaid.begin(), plan.overpaid.end(),
                             [&](const OverpaidTitle& o) { return o.number == name; });
            if (known != plan.overpaid.end())
                known->refund = refund;
            else
                plan.overpaid.push_back({name, refund});
        }
        sums[row.recordKey] = rec;
        next.bankReceipts.push_back(receipt);
        row = next;
        plan.rows.push_back(
            {row.rowKey, item.paid, paidOn, item.interest, item.discount, item.abatimento});
        touched.insert(row.recordKey);
    }
    for (qint64 key : touched) {
        const Sums& s = sums[key];
        RecordUpdate rec{key, s.paid, {}, s.discount, s.interest, s.abatimento};
        for (const PaymentRow& row : after)
            if (row.recordKey == key && row.paid > 0 && row.paidOn.isValid() &&
                (!rec.paymentDate.isValid() || row.paidOn > rec.paymentDate))
                rec.paymentDate = row.paidOn;
        plan.records.push_back(rec);
    }
    return plan;
}

QString overpaidSummary(const SettlementPlan& plan,
                        const std::function<QString(const QString&)>& tr) {
    if (plan.overpaid.empty()) return {};
    const auto t = [&tr](const char* text) {
        const QString s = QString::fromUtf8(text);
        return tr ? tr(s) : s;
    };
    // Every title named: the log keeps what the refunds rest on.
    QStringList titles;
    for (const OverpaidTitle& o : plan.overpaid)
        titles << QStringLiteral("%1 (%2)").arg(o.number, formatCents(o.refund));
    return t(kReturnOverpaid).arg(titles.join(QStringLiteral("; ")));
}

QString settlementSummary(const SettlementPlan& plan, Cents highest,
                          const std::function<QString(const QString&)>& tr) {
    const auto t = [&tr](const char* text) {
        const QString s = QString::fromUtf8(text);
        return tr ? tr(s) : s;
    };
    const auto names = [](const QStringList& list,
                          const QString& separator = QStringLiteral(", ")) {
        QString out = list.mid(0, kSummaryNames).join(separator);
        if (list.size() > kSummaryNames)
            out += QStringLiteral(" (+%1)").arg(list.size() - kSummaryNames);
        return out;
    };
    QStringList lines{t(kReturnSummary)
                          .arg(plan.settled.size() + qsizetype(plan.partPaid.size()))
                          .arg(plan.notFound.size())};
    if (!plan.settled.isEmpty()) lines << t(kReturnSettled).arg(names(plan.settled));
    if (!plan.partPaid.empty()) {
        // Each with what it held and what the bank paid, for someone to review.
        QStringList titles;
        for (const PartPaidTitle& p : plan.partPaid)
            titles << t(kReturnPartPaidTitle)
                          .arg(p.number, formatCents(p.before), formatCents(p.bank));
        lines << t(kReturnPartPaid).arg(names(titles, QStringLiteral("; ")));
    }
    if (!plan.overpaid.empty()) lines << overpaidSummary(plan, tr);
    const std::pair<const char*, const QStringList*> lists[] = {
        {kReturnNotFound, &plan.notFound},
        {kReturnAlreadySettled, &plan.alreadySettled},
        {kReturnRejected, &plan.rejected}};
    for (const auto& [text, list] : lists)
        if (!list->isEmpty()) lines << t(text).arg(names(*list));
    const qsizetype shown = std::min<qsizetype>(qsizetype(plan.refused.size()), kSummaryNames);
    for (qsizetype i = 0; i < shown; ++i) {
        const RefusedLine& r = plan.refused[size_t(i)];
        lines << t(kReturnLineRefused)
                     .arg(r.line)
                     .arg(r.number, t(r.label), formatCents(0), formatCents(highest));
    }
    if (qsizetype(plan.refused.size()) > shown)
        lines << QStringLiteral("(+%1)").arg(qsizetype(plan.refused.size()) - shown);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace qv::boleto
