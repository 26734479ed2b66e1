#include "platform/net/SecretBox.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "platform/system/Paths.h"

namespace qv::net {
namespace {

constexpr int kKey = 32, kNonce = 12, kTag = 16;
const QByteArray kPrefix = QByteArrayLiteral("gcm1:");

QByteArray readKey(const QString& keyFile, bool make) {
    QFile f(keyFile);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray key = f.read(kKey + 1);
        if (key.size() == kKey) return key;
        return {};
    }
    if (!make) return {};
    if (!qv::sys::Paths::makePrivateDir(QFileInfo(keyFile).absolutePath())) return {};
    QByteArray key(kKey, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKey) != 1) return {};
    if (!qv::sys::Paths::makePrivateFile(keyFile)) return {};
    QFile out(keyFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(key) != kKey) return {};
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return key;
}

using Ctx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

auto* u(QByteArray& b) {
    return reinterpret_cast<unsigned char*>(b.data());
}
auto* u(const QByteArray& b) {
    return reinterpret_cast<const unsigned char*>(b.constData());
}

}  // namespace

QByteArray sealSecret(const QString& secret, const QString& keyFile) {
    if (secret.isEmpty()) return {};
    const QByteArray key = readKey(keyFile, true);
    if (key.isEmpty()) return {};
    const QByteArray plain = secret.toUtf8();
    QByteArray nonce(kNonce, '\0'), out(plain.size() + 16, '\0'), tag(kTag, '\0');
    if (RAND_bytes(u(nonce), kNonce) != 1) return {};
    Ctx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0, total = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, u(key), u(nonce)) != 1 ||
        EVP_EncryptUpdate(ctx.get(), u(out), &len, u(plain), static_cast<int>(plain.size())) != 1)
        return {};
    total = len;
    if (EVP_EncryptFinal_ex(ctx.get(), u(out) + total, &len) != 1) return {};
    total += len;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTag, u(tag)) != 1) return {};
    out.truncate(total);
    return kPrefix + (nonce + out + tag).toBase64();
}

std::optional<QString> openSecret(const QByteArray& sealed, const QString& keyFile) {
    if (!sealed.startsWith(kPrefix)) return std::nullopt;
    const QByteArray raw = QByteArray::fromBase64(sealed.mid(kPrefix.size()));
    if (raw.size() < kNonce + kTag) return std::nullopt;
    const QByteArray key = readKey(keyFile, false);
    if (key.isEmpty()) return std::nullopt;
    const QByteArray nonce = raw.left(kNonce), tag = raw.right(kTag),
                     cipher = raw.mid(kNonce, raw.size() - kNonce - kTag);
    QByteArray out(cipher.size() + 16, '\0');
    Ctx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0, total = 0;
    QByteArray tagCopy = tag;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, u(key), u(nonce)) != 1 ||
        EVP_DecryptUpdate(ctx.get(), u(out), &len, u(cipher), static_cast<int>(cipher.size())) != 1)
        return std::nullopt;
    total = len;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag, u(tagCopy)) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), u(out) + total, &len) != 1)
        return std::nullopt;
    total += len;
    out.truncate(total);
    return QString::fromUtf8(out);
}

}  // namespace qv::net
