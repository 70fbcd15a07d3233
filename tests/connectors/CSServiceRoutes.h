// The Credit Suisse bank of the statement and upload tests on the local peer: its login (cs_login.py), the
// service answering from a test's keys (cs_files.py) only within the session that login opened, and its
// logout; and how many logouts the bank received.
#pragma once

#include "CSTestBank.h"
#include "HttpsPeer.h"

#include <QJsonArray>
#include <QJsonObject>

namespace zvtest {

// Sets the bank's routes; the service answers by cs_files.py from `keys`, or by the peer's own keys when
// they hold a plain "body" or "drop".
inline bool setCSServiceRoutes(HttpsPeer& peer, QJsonObject keys)
{
    keys.insert(QStringLiteral("path"), CSTestBank::servicePath());
    keys.insert(QStringLiteral("method"), QStringLiteral("POST"));
    if (!keys.contains(QStringLiteral("body")) && !keys.contains(QStringLiteral("drop")))
        keys.insert(QStringLiteral("handler"), QStringLiteral("cs_files:service"));
    keys.insert(QStringLiteral("session"), true);
    return peer.setRoutes(QJsonArray{CSTestBank::loginRoute(), keys, CSTestBank::logoutRoute()});
}

// The logout GETs the bank received since the requests were last cleared.
inline int csLogoutRequests(HttpsPeer& peer)
{
    int count = 0;
    for (const auto& request : peer.requests())
        if (request.path == CSTestBank::logoutPath().toLatin1() && request.method == "GET")
            ++count;
    return count;
}

} // namespace zvtest
