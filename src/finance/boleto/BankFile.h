#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Bank files on disk: written whole through a temporary file renamed over the target (a failure
// leaves no half file), read whole.
namespace qv::boleto {

// Writes `bytes` to `path`; false with the reason in `error` when it cannot.
bool writeBankFile(const QString& path, const QByteArray& bytes, QString* error);
// The file's bytes, or nothing with the reason in `error`.
std::optional<QByteArray> readBankFile(const QString& path, QString* error);

}  // namespace qv::boleto
