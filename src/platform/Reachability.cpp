/*
 * Maps Qt's network information to three states, loading a backend when none is there yet, and
 * counts everything but a definite Offline as reachable.
 */
#include "platform/Reachability.h"

#include <QCoreApplication>
#include <QNetworkInformation>

namespace Reachability {

State currentState()
{
    if (!QCoreApplication::instance())
        return State::Unknown;
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return State::Unknown;
    const QNetworkInformation* information = QNetworkInformation::instance();
    if (!information)
        return State::Unknown;
    switch (information->reachability()) {
    case QNetworkInformation::Reachability::Online:
        return State::Online;
    // Local and Site mean a network is up but the internet is not known to be reachable through
    // it, so a LAN-only machine gives Offline.
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
        return State::Offline;
    case QNetworkInformation::Reachability::Unknown:
        break;
    }
    return State::Unknown;
}

bool isInternetReachable()
{
    return currentState() != State::Offline;
}

} // namespace Reachability
