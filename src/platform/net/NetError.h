#pragma once

#include <QString>
#include <stdexcept>

// A failed web or mail transfer raised as an error: libcurl's result code (CURLE_*, 0 when the
// transfer itself went through) and the HTTP status the server answered (0 without one).
namespace qv::net {

class NetError : public std::runtime_error {
public:
    NetError(int curlCode, int httpStatus, const QString& message)
        : std::runtime_error(message.toStdString()),
          m_curlCode(curlCode),
          m_httpStatus(httpStatus) {}
    int curlCode() const { return m_curlCode; }
    int httpStatus() const { return m_httpStatus; }

    // libcurl's codes the program tells apart.
    static constexpr int kUnsupportedProtocol = 1;
    static constexpr int kFailedInit = 2;
    static constexpr int kUrlMalformat = 3;
    static constexpr int kCouldntResolveHost = 6;
    static constexpr int kCouldntConnect = 7;
    static constexpr int kWeirdServerReply = 8;
    static constexpr int kRemoteAccessDenied = 9;
    static constexpr int kOutOfMemory = 27;
    static constexpr int kTimedOut = 28;
    static constexpr int kSslConnectError = 35;
    static constexpr int kGotNothing = 52;
    static constexpr int kSendError = 55;
    static constexpr int kRecvError = 56;
    static constexpr int kSslCertProblem = 58;
    static constexpr int kPeerFailedVerification = 60;
    static constexpr int kUseSslFailed = 64;
    static constexpr int kLoginDenied = 67;
    static constexpr int kSslCacertBadFile = 77;
    static constexpr int kSslIssuerError = 83;
    static constexpr int kSslInvalidCertStatus = 91;
    static constexpr int kAuthError = 94;

private:
    int m_curlCode;
    int m_httpStatus;
};

}  // namespace qv::net
