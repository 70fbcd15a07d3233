#include "connection/ZVNHttpStatusTexts.h"

#include <QCoreApplication>

namespace {

struct HttpStatusText
{
    int status;
    const char* text;
};

const HttpStatusText httpStatusTexts[] = {
    {200, QT_TRANSLATE_NOOP("HttpStatus", "no error")},
    {301, QT_TRANSLATE_NOOP("HttpStatus", "moved permanently")},
    {302, QT_TRANSLATE_NOOP("HttpStatus", "found")},
    {303, QT_TRANSLATE_NOOP("HttpStatus", "see other")},
    {304, QT_TRANSLATE_NOOP("HttpStatus", "not modified")},
    {307, QT_TRANSLATE_NOOP("HttpStatus", "temporarily redirected")},
    {308, QT_TRANSLATE_NOOP("HttpStatus", "permanently redirected")},
    {400, QT_TRANSLATE_NOOP("HttpStatus", "bad request")},
    {401, QT_TRANSLATE_NOOP("HttpStatus", "unauthorized")},
    {403, QT_TRANSLATE_NOOP("HttpStatus", "forbidden")},
    {404, QT_TRANSLATE_NOOP("HttpStatus", "not found")},
    {405, QT_TRANSLATE_NOOP("HttpStatus", "method not allowed")},
    {408, QT_TRANSLATE_NOOP("HttpStatus", "request timed out")},
    {409, QT_TRANSLATE_NOOP("HttpStatus", "conflict")},
    {410, QT_TRANSLATE_NOOP("HttpStatus", "no longer exists")},
    {413, QT_TRANSLATE_NOOP("HttpStatus", "request too large")},
    {415, QT_TRANSLATE_NOOP("HttpStatus", "unsupported media type")},
    {429, QT_TRANSLATE_NOOP("HttpStatus", "too many requests")},
    {500, QT_TRANSLATE_NOOP("HttpStatus", "internal server error")},
    {501, QT_TRANSLATE_NOOP("HttpStatus", "unimplemented")},
    {502, QT_TRANSLATE_NOOP("HttpStatus", "bad gateway")},
    {503, QT_TRANSLATE_NOOP("HttpStatus", "service unavailable")},
    {504, QT_TRANSLATE_NOOP("HttpStatus", "gateway timed out")},
};

} // namespace

namespace ZVNHttpStatusTexts {

QString localizedStringForStatusCode(int status)
{
    for (const HttpStatusText& row : httpStatusTexts) {
        if (row.status == status)
            return QCoreApplication::translate("HttpStatus", row.text);
    }
    if (status >= 500)
        return QCoreApplication::translate("HttpStatus", "server error");
    if (status >= 400)
        return QCoreApplication::translate("HttpStatus", "client error");
    if (status >= 300)
        return QCoreApplication::translate("HttpStatus", "redirected");
    return QCoreApplication::translate("HttpStatus", "informational");
}

} // namespace ZVNHttpStatusTexts
