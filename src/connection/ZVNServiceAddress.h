// A bank's service address from the configured one: the configuration names the host (and port) of a
// bank's server, the bank's Parts fix the scheme and the paths.
#pragma once

#include <QString>

class QUrl;

namespace ZVNServiceAddress {

// "https://" + the address's host (and port) + the path, whatever scheme or path the address names; null
// when it has no host.
QString urlStringWithPath(const QUrl& address, const QString& path);

} // namespace ZVNServiceAddress
