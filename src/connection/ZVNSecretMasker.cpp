#include "connection/ZVNSecretMasker.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

namespace {

// Field names that hold a secret when the name equals them (short words that occur inside other words).
const QStringList& maskerExactNames()
{
    static const QStringList names{QStringLiteral("pwd"),   QStringLiteral("pw"),   QStringLiteral("tan"),
                                   QStringLiteral("otp"),   QStringLiteral("pin"),  QStringLiteral("sid"),
                                   QStringLiteral("mtan"),  QStringLiteral("ztan"), QStringLiteral("code"),
                                   QStringLiteral("secure")};
    return names;
}

// Parts of field names that hold a secret wherever they stand in the name.
const QStringList& maskerNameParts()
{
    static const QStringList parts{QStringLiteral("password"),
                                   QStringLiteral("passwd"),
                                   QStringLiteral("passwort"),
                                   QStringLiteral("passcode"),
                                   QStringLiteral("secret"),
                                   QStringLiteral("session"),
                                   QStringLiteral("sess_id"),
                                   QStringLiteral("sessid"),
                                   QStringLiteral("token"),
                                   QStringLiteral("xsrf"),
                                   QStringLiteral("csrf"),
                                   QStringLiteral("otp"),
                                   QStringLiteral("_tan"),
                                   QStringLiteral("tan_"),
                                   QStringLiteral("_pin"),
                                   QStringLiteral("pin_"),
                                   QStringLiteral("pincode"),
                                   QStringLiteral("credential"),
                                   QStringLiteral("challengeresponse")};
    return parts;
}

QString maskerNamePattern()
{
    return QStringLiteral("[A-Za-z_][A-Za-z0-9_.\\-:\\[\\]]*");
}

} // namespace

bool ZVNSecretMasker::isSensitiveHeader(const QByteArray& name)
{
    const QByteArray lower = name.trimmed().toLower();
    return lower == "cookie" || lower == "set-cookie" || lower == "authorization" ||
           lower == "proxy-authorization" || lower.contains("xsrf") || lower.contains("csrf") ||
           lower.contains("token") || lower.contains("session") || lower.contains("secret");
}

bool ZVNSecretMasker::isSensitiveFieldName(const QString& name)
{
    QString lower = name.toLower();
    const qsizetype colon = lower.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0)
        lower = lower.mid(colon + 1); // an XML prefix says nothing about the field
    if (maskerExactNames().contains(lower))
        return true;
    for (const QString& part : maskerNameParts()) {
        if (lower.contains(part))
            return true;
    }
    return false;
}

void ZVNSecretMasker::addSensitiveFieldName(const QString& name)
{
    const QString lower = name.trimmed().toLower();
    if (!lower.isEmpty() && !extraNames_.contains(lower))
        extraNames_.append(lower);
}

bool ZVNSecretMasker::isSensitiveHere(const QString& name) const
{
    if (isSensitiveFieldName(name))
        return true;
    if (extraNames_.isEmpty())
        return false;
    QString lower = name.toLower();
    const qsizetype colon = lower.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0)
        lower = lower.mid(colon + 1);
    return extraNames_.contains(lower);
}

void ZVNSecretMasker::addSecretBytes(const QByteArray& value)
{
    if (value.size() < minimumSecretLength)
        return;
    QList<QByteArray> forms{value,
                            QUrl::toPercentEncoding(QString::fromUtf8(value)),
                            QUrl::toPercentEncoding(QString::fromUtf8(value), " ").replace(' ', '+'),
                            QUrl::toPercentEncoding(QString::fromUtf8(value)).toLower(),
                            value.toBase64(),
                            value.toBase64(QByteArray::OmitTrailingEquals),
                            value.toBase64(QByteArray::Base64UrlEncoding),
                            value.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)};
    for (const QByteArray& form : forms) {
        if (form.size() >= minimumSecretLength && !forms_.contains(form))
            forms_.append(form);
    }
    std::sort(forms_.begin(), forms_.end(),
              [](const QByteArray& a, const QByteArray& b) { return a.size() > b.size(); });
}

void ZVNSecretMasker::addSecret(const QString& value)
{
    if (value.isEmpty())
        return;
    addSecretBytes(value.toUtf8());
    // A bank in another encoding sees the Latin-1 bytes of the same text.
    const QByteArray latin1 = value.toLatin1();
    if (QString::fromLatin1(latin1) == value)
        addSecretBytes(latin1);
}

void ZVNSecretMasker::clearSecrets()
{
    forms_.clear();
}

QString ZVNSecretMasker::maskedByNames(const QString& text) const
{
    QString result = text;
    const QString name = maskerNamePattern();
    const QString stars = mask();

    // Header lines "Name: value" (also inside a request dump).
    static const QRegularExpression header(
        QStringLiteral("(^|\\n)([A-Za-z0-9\\-_]+)[ \\t]*:[ \\t]*([^\\n]*)"));
    {
        QString out;
        qsizetype last = 0;
        auto it = header.globalMatch(result);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (!isSensitiveHeader(m.captured(2).toLatin1()) || m.captured(3).isEmpty())
                continue;
            out += result.mid(last, m.capturedStart(3) - last) + stars;
            last = m.capturedEnd(3);
        }
        result = out + result.mid(last);
    }

    // name=value (forms, queries, cookies), "name": value (JSON), <name ...>value</name> and name="value"
    // (XML elements and attributes).
    const QList<QRegularExpression> patterns{
        QRegularExpression(QStringLiteral("(?<![A-Za-z0-9_])(%1)=([^&\\s;,\"'<>]*)").arg(name)),
        QRegularExpression(
            QStringLiteral("\"(%1)\"\\s*:\\s*(\"(?:[^\"\\\\]|\\\\.)*\"|[^,{}\\[\\]\\s\"]+)").arg(name)),
        QRegularExpression(QStringLiteral("<(%1)(?:\\s[^>]*)?>([^<]*)</").arg(name)),
        QRegularExpression(QStringLiteral("(?<![A-Za-z0-9_])(%1)\\s*=\\s*\"([^\"]*)\"").arg(name)),
        QRegularExpression(QStringLiteral("(?<![A-Za-z0-9_])(%1)\\s*=\\s*'([^']*)'").arg(name)),
    };
    for (const QRegularExpression& pattern : patterns) {
        QString out;
        qsizetype last = 0;
        auto it = pattern.globalMatch(result);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (!isSensitiveHere(m.captured(1)) || m.captured(2).isEmpty())
                continue;
            const QString value = m.captured(2);
            const bool quoted = value.size() >= 2 && value.startsWith(QLatin1Char('"'));
            out += result.mid(last, m.capturedStart(2) - last) +
                   (quoted ? QStringLiteral("\"%1\"").arg(stars) : stars);
            last = m.capturedEnd(2);
        }
        result = out + result.mid(last);
    }
    return result;
}

QByteArray ZVNSecretMasker::masked(const QByteArray& text) const
{
    QByteArray result = text;
    for (const QByteArray& form : forms_)
        result.replace(form, mask().toLatin1());
    // The names are searched in the text as UTF-8; bytes of another encoding pass through unchanged.
    return maskedByNames(QString::fromUtf8(result)).toUtf8();
}

QString ZVNSecretMasker::masked(const QString& text) const
{
    if (text.isNull())
        return text;
    QString result = text;
    for (const QByteArray& form : forms_) {
        result.replace(QString::fromUtf8(form), mask());
        result.replace(QString::fromLatin1(form), mask());
    }
    return maskedByNames(result);
}
