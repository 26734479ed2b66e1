#include "platform/db/DbError.h"

namespace qv::db {

namespace {
std::function<QString(const std::exception&)>& userMessageHook() {
    static std::function<QString(const std::exception&)> hook;
    return hook;
}
}  // namespace

QString userMessage(const std::exception& e) {
    if (const auto& hook = userMessageHook()) {
        const QString text = hook(e);
        if (!text.isEmpty()) return text;
    }
    if (const auto* db = dynamic_cast<const DbError*>(&e)) return db->message();
    return QString::fromUtf8(e.what());
}

void setUserMessage(std::function<QString(const std::exception&)> message) {
    userMessageHook() = std::move(message);
}

DbError::DbError(ErrorKind kind, const QString& message, int code, int extendedCode)
    : std::runtime_error(message.toStdString()),
      m_kind(kind),
      m_message(message),
      m_code(code),
      m_extended(extendedCode) {}

QString DbError::kindName(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::Sql:
            return QStringLiteral("sql");
        case ErrorKind::WrongKey:
            return QStringLiteral("wrong key or not a database");
        case ErrorKind::Corrupt:
            return QStringLiteral("corrupt");
        case ErrorKind::Busy:
            return QStringLiteral("busy");
        case ErrorKind::ReadOnly:
            return QStringLiteral("read-only");
        case ErrorKind::Constraint:
            return QStringLiteral("constraint");
        case ErrorKind::NotFound:
            return QStringLiteral("not found");
        case ErrorKind::CantOpen:
            return QStringLiteral("cannot open");
        case ErrorKind::IO:
            return QStringLiteral("i/o");
        case ErrorKind::DiskFull:
            return QStringLiteral("disk full");
        case ErrorKind::EmptyFile:
            return QStringLiteral("empty file");
        case ErrorKind::Interrupted:
            return QStringLiteral("interrupted");
        case ErrorKind::EmptyKey:
            return QStringLiteral("empty key");
        case ErrorKind::Inactive:
            return QStringLiteral("inactive dataset");
        case ErrorKind::NotEditing:
            return QStringLiteral("not editing");
        case ErrorKind::FieldNotFound:
            return QStringLiteral("field not found");
        case ErrorKind::RequiredField:
            return QStringLiteral("required field");
        case ErrorKind::Conversion:
            return QStringLiteral("conversion");
        case ErrorKind::OutOfRange:
            return QStringLiteral("out of range");
        case ErrorKind::ReadOnlyField:
            return QStringLiteral("read-only field");
        case ErrorKind::CannotModify:
            return QStringLiteral("cannot modify");
        case ErrorKind::EmptyDataset:
            return QStringLiteral("empty dataset");
        case ErrorKind::RecordChanged:
            return QStringLiteral("record changed");
        case ErrorKind::RecordDeleted:
            return QStringLiteral("record deleted");
        case ErrorKind::Other:
            break;
    }
    return QStringLiteral("other");
}

}  // namespace qv::db
