#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A secret kept in the settings only encrypted: AES-256-GCM under a 32-byte key held in a file
// of its own (0600, in a 0700 folder), made on first use. The sealed text is base64 of
// "nonce | cipher text | tag", prefixed "gcm1:".
namespace qv::net {

QByteArray sealSecret(const QString& secret, const QString& keyFile);
// The secret, or nothing when the text is not sealed with this key (or the key is missing).
std::optional<QString> openSecret(const QByteArray& sealed, const QString& keyFile);

}  // namespace qv::net
