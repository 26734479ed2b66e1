// Password hashes of the users component: PBKDF2-HMAC-SHA256 with a random salt.

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <QStringList>
#include <stdexcept>

#include "shell/users/UserControl.h"

namespace qv::uc::senha {
namespace {

// First field of a stored hash. The full text is prefix$iterations$salt$hash, with salt and hash
// in base64.
const QLatin1String kPrefixo("pbkdf2-sha256");
// New hashes use 16 random salt bytes and keep a 32-byte SHA-256 output.
constexpr int kSalBytes = 16;
constexpr int kHashBytes = 32;
// Bounds for a stored count: a damaged or hostile value must not stall the login.
constexpr int kIteracoesMax = 10000000;

// The UTF-8 bytes of a password, wiped when done.
class Bytes {
public:
    explicit Bytes(const QString& s) : m_b(s.toUtf8()) {}
    // OPENSSL_cleanse overwrites the UTF-8 copy of the password in a way the compiler does not
    // optimize out.
    ~Bytes() { OPENSSL_cleanse(m_b.data(), static_cast<size_t>(m_b.size())); }
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    const char* data() const { return m_b.constData(); }
    int size() const { return static_cast<int>(m_b.size()); }

private:
    QByteArray m_b;
};

// Derives tamanho bytes with HMAC-SHA256 and throws when OpenSSL reports failure. The password
// bytes are wiped by Bytes both on return and on throw.
QByteArray deriva(const QString& senha, const QByteArray& sal, int iteracoes, int tamanho) {
    Bytes pass(senha);
    QByteArray out(tamanho, '\0');
    if (PKCS5_PBKDF2_HMAC(pass.data(), pass.size(),
                          reinterpret_cast<const unsigned char*>(sal.constData()),
                          static_cast<int>(sal.size()), iteracoes, EVP_sha256(), tamanho,
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

struct Partes {
    int iteracoes = 0;
    QByteArray sal;
    QByteArray hash;
};

// Accepts only four $-separated fields that start with the prefix. The count must be within
// 1..kIteracoesMax, the salt 8 to 64 bytes and the hash exactly 32 bytes. Any invalid base64
// rejects the whole text.
bool separa(const QString& guardada, Partes& p) {
    const QStringList campos = guardada.split(QLatin1Char('$'));
    if (campos.size() != 4 || campos[0] != kPrefixo) return false;
    bool ok = false;
    p.iteracoes = campos[1].toInt(&ok);
    if (!ok || p.iteracoes < 1 || p.iteracoes > kIteracoesMax) return false;
    const auto opts = QByteArray::AbortOnBase64DecodingErrors;
    auto sal = QByteArray::fromBase64Encoding(campos[2].toLatin1(), opts);
    auto hash = QByteArray::fromBase64Encoding(campos[3].toLatin1(), opts);
    if (!sal || !hash || sal.decoded.size() < 8 || sal.decoded.size() > 64 ||
        hash.decoded.size() != kHashBytes)
        return false;
    p.sal = sal.decoded;
    p.hash = hash.decoded;
    return true;
}

}  // namespace

// Throws for an iteration count out of range or when no random salt can be drawn. A fresh salt
// means the same password gives a different text on each call.
QString Hash(const QString& senha, int iteracoes) {
    if (iteracoes < 1 || iteracoes > kIteracoesMax)
        throw std::invalid_argument("PBKDF2 iteration count out of range");
    QByteArray sal(kSalBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(sal.data()), kSalBytes) != 1)
        throw std::runtime_error("no random bytes for the salt");
    const QByteArray hash = deriva(senha, sal, iteracoes, kHashBytes);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kPrefixo)
        .arg(iteracoes)
        .arg(QString::fromLatin1(sal.toBase64()), QString::fromLatin1(hash.toBase64()));
}

// Rederives with the stored salt and count, then compares with CRYPTO_memcmp, whose time does not
// depend on where the bytes differ. A text that does not parse never matches.
bool Confere(const QString& senha, const QString& guardada) {
    Partes p;
    if (!separa(guardada, p)) return false;
    const QByteArray calc = deriva(senha, p.sal, p.iteracoes, static_cast<int>(p.hash.size()));
    return CRYPTO_memcmp(calc.constData(), p.hash.constData(), static_cast<size_t>(calc.size())) ==
           0;
}

// Tells whether a stored text has the hash format, using the same checks Confere applies.
bool EhHash(const QString& guardada) {
    Partes p;
    return separa(guardada, p);
}

}  // namespace qv::uc::senha
