#pragma once

#include <QList>
#include <QString>
#include <stdexcept>

namespace qv::db {
class Connection;
}

// What the cascades and an import's undo share: the refusal of a cascade, the one test of money
// received on a billing record, and the references between the hotel's tables (the schema
// declares no foreign keys).
namespace qv::data {

// A cascade refused before anything is written (its transaction rolled back): message() is the
// user's, translated; the error handler shows it as it stands.
class CascadeRefusal : public std::runtime_error {
public:
    explicit CascadeRefusal(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The money received on a billing record's instalments, in cents: each instalment's stored paid
// amount (the sum of its receipts); a record without instalments, its own paid amount.
qint64 receivedOnRecord(qv::db::Connection& c, qint64 record);

// The money received that the delete or cancel of these stays takes along, in cents: each
// stay's paid amount beyond the advance its reservation keeps (the reservation becomes available
// again with it) and its own paid advance lines (copies of its reservation's stay with it).
qint64 receivedOnStays(qv::db::Connection& c, const QStringList& stays);
// Before such a write: when the stays received money, asks naming the amount (No by default);
// false when the clerk keeps them. `received` is the amount asked, for the write to read again.
bool confirmReceivedOnStays(qv::db::Connection& c, const QStringList& stays, qint64& received);
inline constexpr const char* kReceivedOnStaysQuestion = "ReceivedOnStays";  // its object name
// The refusal when the amount changed between the question and the write (translated).
QString receivedOnStaysChanged();

// The money received on what a guest's or a room's delete would take along, in cents: its
// closed stays' (their paid amount and paid advance lines), its reservations' (their paid amount
// and their own paid advance lines) and, for a guest, its payment rows' (their paid amounts) with
// the paid amounts of its billing records that have no payment rows.
struct ReceivedWith {
    qint64 stays = 0, reservations = 0, payments = 0;
    qint64 total() const { return stays + reservations + payments; }
};
ReceivedWith receivedWithGuest(qv::db::Connection& c, const QString& guest);
ReceivedWith receivedWithRoom(qv::db::Connection& c, const QString& room);
// The refusal of such a delete, translated: the record's name and the three amounts.
QString receivedRefusal(const QString& name, const ReceivedWith& r);

// A column of `child` that holds a key of `parent` (its column `key`).
struct Reference {
    QString child, column, parent, key;
};
// Every reference between the tables the desk writes, in a fixed order (an import's marks hash
// the rows found by them): the hotel's first, then the commerce registers'.
const QList<Reference>& references();

}  // namespace qv::data
