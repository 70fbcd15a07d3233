#include "foundation/ZVNError.h"

ZVNError::ZVNError(const QString& domain, qint64 code, const QVariantMap& userInfo)
    : domain_(domain), code_(code), userInfo_(userInfo)
{}

QString ZVNError::localizedDescription() const
{
    const QString text = userInfo_.value(localizedDescriptionKey()).toString();
    if (!text.isEmpty())
        return text;
    return QStringLiteral("The operation couldn’t be completed. (%1 error %2.)").arg(domain_).arg(code_);
}
