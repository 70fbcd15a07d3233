// The program's error object: a domain, an integer code, a localized description and further user info,
// as reporters hand it to the error log and operations hand it to callers through their error
// out-parameter. A plain value; a default-made error is the null error (no domain).
#pragma once

#include <QString>
#include <QVariantMap>

class ZVNError
{
public:
    ZVNError() = default;
    ZVNError(const QString& domain, qint64 code, const QVariantMap& userInfo = {});

    // The user-info key of the localized description.
    static QString localizedDescriptionKey() { return QStringLiteral("NSLocalizedDescription"); }

    bool isNull() const { return domain_.isEmpty(); }
    QString domain() const { return domain_; }
    qint64 code() const { return code_; }
    QVariantMap userInfo() const { return userInfo_; }
    // The description under localizedDescriptionKey(), else a generic text naming domain and code.
    QString localizedDescription() const;

private:
    QString domain_;
    qint64 code_ = 0;
    QVariantMap userInfo_;
};
