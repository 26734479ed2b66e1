#pragma once

#include <QByteArray>
#include <QString>

// A test authority made with OpenSSL when a test starts, and a server certificate for 127.0.0.1
// and localhost signed by it; the stand-in servers present it.
namespace qvtest {

struct TlsIdentity {
    QByteArray caPem;    // the authority's certificate
    QByteArray certPem;  // the server's certificate
    QByteArray keyPem;   // the server's private key
};

// A fresh authority and server certificate.
TlsIdentity makeTlsIdentity();
// Writes the authority's certificate into a file of the folder and returns its path.
QString writeCaFile(const TlsIdentity& id, const QString& folder);

}  // namespace qvtest
