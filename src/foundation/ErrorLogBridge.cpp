/*
 * Passes reports and IBAN marks on to the one shared ZVNErrorsReporting object.
 */
#include "foundation/ErrorLogBridge.h"

#include "foundation/ZVNErrorsReporting.h"

void errorLogReport(const QString& description, const QString& context)
{
    // Held in a local so that the pointer from constData stays valid during the call.
    const QByteArray contextText = context.toUtf8();
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
        description, context.isNull() ? nullptr : contextText.constData());
}

bool errorLogHasMissingIbanMark(const QString& account)
{
    return ZVNErrorsReporting::sharedErrorsReporting().hasMissingIbanForAccountAlreadyBeenReported(account);
}

void errorLogMarkMissingIban(const QString& account)
{
    ZVNErrorsReporting::sharedErrorsReporting().reportMissingIbanForAccount(account);
}
