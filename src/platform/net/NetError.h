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
    static constexpr int kCouldntResolveHost = 6;
    static constexpr int kCouldntConnect = 7;
    static constexpr int kTimedOut = 28;
    static constexpr int kRecvError = 56;

private:
    int m_curlCode;
    int m_httpStatus;
};

}  // namespace qv::net
