#include "foundation/ErrorLogBridge.h"

#include <QDebug>
#include <QMutex>
#include <QSet>

namespace {
QMutex marksMutex;
QSet<QString>& marks()
{
    static QSet<QString> accounts;
    return accounts;
}
} // namespace

void errorLogReport(const QString& description, const QString& context)
{
    qWarning().noquote() << (context.isNull() ? QStringLiteral("No context") : context) << description;
}

bool errorLogHasMissingIbanMark(const QString& account)
{
    QMutexLocker lock(&marksMutex);
    return marks().contains(account);
}

void errorLogMarkMissingIban(const QString& account)
{
    QMutexLocker lock(&marksMutex);
    marks().insert(account);
}
