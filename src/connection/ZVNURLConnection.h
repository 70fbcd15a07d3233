// Synchronous requests for worker threads (the helpers that need one answer before they go on): each runs
// on the calling thread through one process-wide session and is bounded like every request, by the idle
// time-out and by an overall bound on the whole exchange, so a server that never answers ends the wait
// with a time-out error instead of holding the thread for ever. Installed as the SynchronousRequestSender.
#pragma once

#include "foundation/SynchronousRequestSender.h"

#include <memory>

class HttpSession;

class ZVNURLConnection : public SynchronousRequestSender
{
public:
    static constexpr int defaultIdleTimeoutMs = 60 * 1000;
    static constexpr int defaultOverallTimeoutMs = 5 * 60 * 1000;

    // Made on the main thread (it owns the session).
    ZVNURLConnection();
    ~ZVNURLConnection() override;

    // The answer's bytes (also for a status of 400 or more, with the status in `response`), or nullopt with
    // the error for a failed exchange (no answer, time-out, refused certificate or redirect).
    std::optional<QByteArray> sendSynchronousRequest(const SynchronousRequest& request,
                                                     SynchronousResponse* response,
                                                     ZVNError* error) const override;

    // The bounds of later requests (tests shorten them).
    void setTimeouts(int idleMs, int overallMs);
    HttpSession& session() const { return *session_; }

private:
    std::unique_ptr<HttpSession> session_;
};
