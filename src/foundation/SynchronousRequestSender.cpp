#include "foundation/SynchronousRequestSender.h"

#include "foundation/ErrorFactory.h"

#include <atomic>

namespace {
const SynchronousRequestSender defaultSender;
std::atomic<const SynchronousRequestSender*> installedSender{nullptr};
} // namespace

std::optional<QByteArray> SynchronousRequestSender::sendSynchronousRequest(const SynchronousRequest& request,
                                                                           SynchronousResponse* response,
                                                                           ZVNError* error) const
{
    Q_UNUSED(request);
    Q_UNUSED(response);
    setErrorWithCodeAndDescription(error, 0, QStringLiteral("no connection to banks is available yet"));
    return std::nullopt;
}

const SynchronousRequestSender& SynchronousRequestSender::current()
{
    const SynchronousRequestSender* sender = installedSender.load();
    return sender ? *sender : defaultSender;
}

void SynchronousRequestSender::install(const SynchronousRequestSender* sender)
{
    installedSender.store(sender);
}
