#include "finance/boleto/Settlement.h"

#include <initializer_list>

#include <algorithm>
#include <map>

namespace qv::boleto {

namespace {

// The title as the file gives it, with the five digits the account's numbers are stored in.
QString fileNumber(const ReturnItem& item) {
    return QString::number(item.recordNumber).rightJustified(5, QLatin1Char('0'));
}

}  // namespace

SettlementPlan planSettlement(const ReturnFile& file, const std::vector<PaymentRow>& rows,
                              const std::vector<RecordPayment>& records, Cents highest) {
    SettlementPlan plan;
    std::map<qint64, size_t> byNumber;  // the first row of each number
    for (size_t i = 0; i < rows.size(); ++i)
        byNumber.emplace(onlyDigits(rows[i].number).toLongLong(), i);

    std::vector<PaymentRow> after = rows;
    std::map<qint64, RecordUpdate> touched;
    for (const RecordPayment& r : records)
        touched[r.recordKey] = {r.recordKey, 0, {}, r.discount, r.interest, r.abatimento};
    std::map<qint64, bool> changed;
    std::map<qint64, Cents> paidOfRecord;  // the sum of each record's rows as the plan goes
    for (const PaymentRow& row : rows) paidOfRecord[row.recordKey] += row.paid;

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
        if (row.paid > 0) {
            plan.alreadySettled << name;
            continue;
        }
        // What the record would hold with this line: every sum within the limits too.
        RecordUpdate rec = touched[row.recordKey];
        rec.recordKey = row.recordKey;
        rec.discount += item.discount;
        rec.interest += item.interest;
        rec.abatimento += item.abatimento;
        const Cents recordPaid = paidOfRecord[row.recordKey] - row.paid + item.paid;
        if (!inRange({{kLabelPaid, recordPaid},
                      {kLabelDiscount, rec.discount},
                      {kLabelAbatimento, rec.abatimento},
                      {kLabelInterest, rec.interest}}))
            continue;

        paidOfRecord[row.recordKey] = recordPaid;
        row.paid = item.paid;
        row.paidOn = item.creditDate.isValid() ? item.creditDate : item.occurrenceDate;
        plan.rows.push_back({row.rowKey, row.paid, row.paidOn});
        plan.settled << name;
        touched[row.recordKey] = rec;
        changed[row.recordKey] = true;
    }
    for (const auto& [key, yes] : changed) {
        RecordUpdate rec = touched[key];
        rec.paid = 0;
        for (const PaymentRow& row : after) {
            if (row.recordKey != key) continue;
            rec.paid += row.paid;
            if (row.paidOn.isValid() &&
                (!rec.paymentDate.isValid() || row.paidOn > rec.paymentDate))
                rec.paymentDate = row.paidOn;
        }
        plan.records.push_back(rec);
    }
    return plan;
}

QString settlementSummary(const SettlementPlan& plan, Cents highest,
                          const std::function<QString(const QString&)>& tr) {
    const auto t = [&tr](const char* text) {
        const QString s = QString::fromUtf8(text);
        return tr ? tr(s) : s;
    };
    const auto names = [](const QStringList& list) {
        QString out = list.mid(0, kSummaryNames).join(QStringLiteral(", "));
        if (list.size() > kSummaryNames)
            out += QStringLiteral(" (+%1)").arg(list.size() - kSummaryNames);
        return out;
    };
    QStringList lines{t(kReturnSummary).arg(plan.settled.size()).arg(plan.notFound.size())};
    const std::pair<const char*, const QStringList*> lists[] = {
        {kReturnSettled, &plan.settled},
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
