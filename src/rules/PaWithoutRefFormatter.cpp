#include "rules/PaWithoutRefFormatter.h"

#include "foundation/StringExtensions.h"
#include "rules/AccountRules.h"
#include "rules/CheckSum.h"

namespace {

// Only a Swiss IBAN at PostFinance (institution 9000) holds a postal account. The account part of any
// other IBAN would make a postal account by chance one time in ten, and the payment would go elsewhere.
bool isPostFinanceIBAN(const QString& compactIban)
{
    return isSwissIBAN(compactIban) && institutionIdOfIBAN(compactIban) == QLatin1String("9000");
}

} // namespace

bool PaWithoutRefFormatter::getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                                    QString* errorDescription) const
{
    setErrorDescription(errorDescription, QString());
    if (takesAsNoInput(string, object))
        return true;
    if (CheckSum::checkPAWithoutRef(string)) {
        *object = CheckSum::formattedPostAccount(string);
        return true;
    }
    // The IBAN as typed or pasted: spaces, dashes, lower case or an "IBAN" label in front.
    const QString compactIban = QString(ibanFormattedString(string)).remove(QLatin1Char(' '));
    if (CheckSum::checkIban(compactIban)) {
        const QString postAccount =
            isPostFinanceIBAN(compactIban) ? postalAccountFromIBAN(compactIban) : QString();
        if (!postAccount.isNull() && CheckSum::checkPAWithoutRef(postAccount)) {
            *object = postAccount;
            return true;
        }
        return false;
    }
    setErrorDescription(errorDescription, checksumModulo10FailedDescription());
    return false;
}
