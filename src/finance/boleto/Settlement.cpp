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

// What a row owes: its value with the bank's figures of the receipts that paid it.
Cents owed(const PaymentRow& r) {
    return r.value + r.interest - r.discount - r.abatimento;
}

}  // namespace

OwedFigures owedFigures(Cents value, const std::vector<ReceiptAmounts>& receipts) {
    OwedFigures f;
    Cents received = 0;
    for (const ReceiptAmounts& r : receipts) {
        if (r.paid > 0 && received < value + f.interest - f.discount - f.abatimento) {
            f.interest += r.interest;
            f.discount += r.discount;
            f.abatimento += r.abatimento;
            f.held = f.held || r.figures;
        }
        received += r.paid;
    }
    return f;
}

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
    const auto paidOnOf = [](const ReturnItem& item) {
        return item.creditDate.isValid() ? item.creditDate : item.occurrenceDate;
    };
    const auto sameAmounts = [](const BankReceipt& b, const ReturnItem& item) {
        return b.paid == item.paid && b.interest == item.interest && b.discount == item.discount &&
               b.abatimento == item.abatimento;
    };
    // A bank receipt stored with one date that a line names by its credit date is that line:
    // it takes the line's occurrence date first, whatever the order of the file's lines, so that
    // a line of another occurrence on that day is not taken for it.
    for (const ReturnItem& item : file.items) {
        const auto found = byNumber.find(item.recordNumber);
        if (found == byNumber.end() || item.paid <= 0 || item.occurrence == QLatin1String("03") ||
            !item.creditDate.isValid() || !item.occurrenceDate.isValid())
            continue;
        for (BankReceipt& b : after[found->second].bankReceipts)
            if (!b.occurred.isValid() && sameAmounts(b, item) && b.on == item.creditDate) {
                b.occurred = item.occurrenceDate;
                plan.dated.push_back({b.key, item.occurrenceDate});
                break;
            }
    }
    for (const ReturnItem& item : file.items) {
        const auto found = byNumber.find(item.recordNumber);
        const QString name =
            found == byNumber.end() ? fileNumber(item) : after[found->second].number.trimmed();
        const auto refuse = [&](const char* label, Cents value) {
            plan.refused.push_back({item.line, name, label, value, false});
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
        const QDate paidOn = paidOnOf(item);
        if (!paidOn.isValid()) {
            plan.refused.push_back({item.line, name, "", 0, true});
            continue;
        }
        if (found == byNumber.end()) {
            plan.notFound << name;
            continue;
        }
        PaymentRow& row = after[found->second];
        const BankReceipt receipt{
            item.paid, item.interest, item.discount, item.abatimento, paidOn, item.occurrenceDate,
            0};
        // A row holding this very line already (title, figures, both dates) is left alone. A
        // receipt stored with one date (an earlier build's: its credit or its occurrence date)
        // is the line of that date, once: it takes this line's dates for the rest of the file.
        const auto twoDates = [&](const BankReceipt& b) {
            return b.occurred.isValid() && sameAmounts(b, item) && b.on == paidOn &&
                   b.occurred == item.occurrenceDate;
        };
        const auto oneDate = [&](const BankReceipt& b) {
            return !b.occurred.isValid() && sameAmounts(b, item) &&
                   (b.on == paidOn || (b.on.isValid() && b.on == item.occurrenceDate));
        };
        if (std::any_of(row.bankReceipts.begin(), row.bankReceipts.end(), twoDates)) {
            plan.alreadySettled << name;
            continue;
        }
        if (const auto b = std::find_if(row.bankReceipts.begin(), row.bankReceipts.end(), oneDate);
            b != row.bankReceipts.end()) {
            if (item.occurrenceDate.isValid()) {
                b->on = paidOn;
                b->occurred = item.occurrenceDate;
            }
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
            // Its date the credit date: the line's both dates from now on.
            const QDate occurred = held->on == paidOn ? item.occurrenceDate : QDate();
            plan.recognised.push_back({held->key, row.rowKey, held->on, item.interest,
                                       item.discount, item.abatimento, occurred});
            plan.alreadySettled << name;
            next.heldReceipts.erase(next.heldReceipts.begin() + (held - row.heldReceipts.begin()));
            BankReceipt known = receipt;
            known.on = held->on;
            known.occurred = occurred;
            next.bankReceipts.push_back(known);
            if (next.interest != row.interest || next.discount != row.discount ||
                next.abatimento != row.abatimento)
                touched.insert(row.recordKey);
            sums[row.recordKey] = rec;
            row = next;
            continue;
        }
        // The row and its record with this line added: every sum within the limits too. The
        // line's figures are the row's only when it pays what the row still owes; a line coming
        // once the row was paid is a payment above it, to refund whole.
        PaymentRow next = row;
        const bool pays = row.paid < owed(row);
        next.paid += item.paid;
        if (pays) {
            next.interest += item.interest;
            next.discount += item.discount;
            next.abatimento += item.abatimento;
        }
        if (!next.paidOn.isValid() || paidOn > next.paidOn) next.paidOn = paidOn;
        Sums rec = sums[row.recordKey];
        rec.paid += item.paid;
        rec.interest += next.interest - row.interest;
        rec.discount += next.discount - row.discount;
        rec.abatimento += next.abatimento - row.abatimento;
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
        // What it owes: its value with the interest, less the discount and abatimento, of the
        // receipts that paid it.
        const Cents refund = next.paid - owed(next);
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
        plan.rows.push_back({row.rowKey, item.paid, paidOn, item.interest, item.discount,
                             item.abatimento, item.occurrenceDate});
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
        if (r.noDate) {
            lines << t(kReturnLineNoDate).arg(r.line).arg(r.number);
            continue;
        }
        lines << t(kReturnLineRefused)
                     .arg(r.line)
                     .arg(r.number, t(r.label), formatCents(0), formatCents(highest));
    }
    if (qsizetype(plan.refused.size()) > shown)
        lines << QStringLiteral("(+%1)").arg(qsizetype(plan.refused.size()) - shown);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace qv::boleto
