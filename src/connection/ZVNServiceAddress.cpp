#include "connection/ZVNServiceAddress.h"

#include <QUrl>

QString ZVNServiceAddress::urlStringWithPath(const QUrl& address, const QString& path)
{
    if (address.host().isEmpty())
        return QString();
    QUrl service;
    service.setScheme(QStringLiteral("https"));
    service.setHost(address.host());
    service.setPort(address.port());
    service.setPath(path);
    return service.toString();
}
