#include "support/net/TestTls.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QFile>
#include <stdexcept>

namespace qvtest {
namespace {

EVP_PKEY* newKey() {
    EVP_PKEY* k = EVP_EC_gen("P-256");
    if (!k) throw std::runtime_error("no test key");
    return k;
}

void extend(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!e) throw std::runtime_error("bad test extension");
    X509_add_ext(cert, e, -1);
    X509_EXTENSION_free(e);
}

X509* newCert(EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY* issuerKey, long serial) {
    X509* c = X509_new();
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 3600L * 24);
    X509_set_pubkey(c, key);
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn),
                               -1, -1, 0);
    X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer) : name);
    if (!issuer) {
        extend(c, c, NID_basic_constraints, "critical,CA:TRUE");
        extend(c, c, NID_key_usage, "critical,keyCertSign,cRLSign");
        extend(c, c, NID_subject_key_identifier, "hash");
    } else {
        extend(c, issuer, NID_basic_constraints, "critical,CA:FALSE");
        extend(c, issuer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        extend(c, issuer, NID_ext_key_usage, "serverAuth");
        extend(c, issuer, NID_authority_key_identifier, "keyid");
    }
    X509_sign(c, issuer ? issuerKey : key, EVP_sha256());
    return c;
}

QByteArray pem(X509* c) {
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, c);
    char* data = nullptr;
    const long n = BIO_get_mem_data(b, &data);
    QByteArray out(data, n);
    BIO_free(b);
    return out;
}

QByteArray pem(EVP_PKEY* k) {
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(b, k, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long n = BIO_get_mem_data(b, &data);
    QByteArray out(data, n);
    BIO_free(b);
    return out;
}

}  // namespace

TlsIdentity makeTlsIdentity() {
    static long serial = 1;
    EVP_PKEY* caKey = newKey();
    X509* ca = newCert(caKey, "Quarvel Test CA", nullptr, nullptr, serial++);
    EVP_PKEY* key = newKey();
    X509* cert = newCert(key, "127.0.0.1", ca, caKey, serial++);
    TlsIdentity id{pem(ca), pem(cert), pem(key)};
    X509_free(cert);
    X509_free(ca);
    EVP_PKEY_free(key);
    EVP_PKEY_free(caKey);
    return id;
}

QString writeCaFile(const TlsIdentity& id, const QString& folder) {
    const QString path = folder + QStringLiteral("/test-ca.pem");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("no CA file");
    f.write(id.caPem);
    return path;
}

}  // namespace qvtest
