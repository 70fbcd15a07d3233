// What the helpers of this folder need of the bank connection framework: sending one HTTP request and
// waiting for the whole answer. The connection layer installs its sender (with its shared session, TLS
// always verified) at start-up; until then every request fails with a clear error.
#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QUrl>
#include <optional>

class ZVNError;

struct SynchronousRequest
{
    QNetworkRequest request;
    QByteArray method = "GET";
    QByteArray body;
};

struct SynchronousResponse
{
    QUrl url;
    int statusCode = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;
};

class SynchronousRequestSender
{
public:
    virtual ~SynchronousRequestSender() = default;

    // Sends the request and blocks the calling thread (never the main thread's event loop) until the answer
    // is complete: its bytes, or nullopt with the error.
    virtual std::optional<QByteArray> sendSynchronousRequest(const SynchronousRequest& request,
                                                             SynchronousResponse* response,
                                                             ZVNError* error) const;

    static const SynchronousRequestSender& current();
    static void install(const SynchronousRequestSender* sender);
};
