#include "finance/boleto/Settlement.h"

#include <map>

namespace qv::boleto {

SettlementPlan planSettlement(const ReturnFile& file, const std::vector<PaymentRow>& rows,
                              const std::vector<RecordPayment>& records) {
    SettlementPlan plan;
    std::map<qint64, size_t> byNumber;  // the first row of each number
    for (size_t i = 0; i < rows.size(); ++i)
        byNumber.emplace(onlyDigits(rows[i].number).toLongLong(), i);

    std::vector<PaymentRow> after = rows;
    std::map<qint64, RecordUpdate> touched;
    for (const RecordPayment& r : records)
        touched[r.recordKey] = {r.recordKey, 0, {}, r.discount, r.interest, r.abatimento};
    std::map<qint64, bool> changed;

    for (const ReturnItem& item : file.items) {
        if (item.paid <= 0) {
            ++plan.unpaid;
            continue;
        }
        const auto found = byNumber.find(item.recordNumber);
        if (found == byNumber.end()) {
            ++plan.notFound;
            continue;
        }
        PaymentRow& row = after[found->second];
        const QDate on = item.creditDate.isValid() ? item.creditDate : item.occurrenceDate;
        if (row.paid == item.paid && row.paidOn == on) {
            ++plan.unchanged;
            continue;
        }
        row.paid = item.paid;
        row.paidOn = on;
        plan.rows.push_back({row.rowKey, row.paid, row.paidOn});
        ++plan.settled;
        RecordUpdate& rec = touched[row.recordKey];
        rec.recordKey = row.recordKey;
        rec.discount += item.discount;
        rec.interest += item.interest;
        rec.abatimento += item.abatimento;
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

QString settlementSummary(const SettlementPlan& plan) {
    return QString::fromUtf8(kReturnSummary).arg(plan.settled).arg(plan.notFound);
}

}  // namespace qv::boleto
