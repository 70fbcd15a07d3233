/*
 * Both entry points leave their input unread, write a reason when `error` is given, and return an
 * empty array.
 */
#include "connectors/postfinance/ZVNXML2PDF.h"

QByteArray ZVNXML2PDF::pdfDataFromXMLPath(const QString& path, QString* error)
{
    Q_UNUSED(path);
    if (error)
        *error = QStringLiteral("not rendered");
    return QByteArray();
}

QByteArray ZVNXML2PDF::pdfDataFromXMLData(const QByteArray& xml, QString* error)
{
    Q_UNUSED(xml);
    if (error)
        *error = QStringLiteral("not rendered");
    return QByteArray();
}
