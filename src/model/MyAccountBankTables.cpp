#include "model/MyAccountBankTables.h"

#include "foundation/Localization.h"
#include "rules/AccountRules.h"
#include "rules/BankCapabilityTable.h"
#include "rules/ZVNClearingsManager.h"

namespace {

const ZVNClearingsManager* installedManager = nullptr;

const ZVNClearingsManager& clearings()
{
    return installedManager ? *installedManager : ZVNClearingsManager::sharedClearingsManager();
}

const BankCapabilityTable& table()
{
    return BankCapabilityTable::shared();
}

} // namespace

void MyAccountBankTables::setClearingsManager(const ZVNClearingsManager* manager)
{
    installedManager = manager;
}

QString MyAccountBankTables::shortNameOfConnectionInterfaceID(long long identifier)
{
    return table().codeForIdentifier(identifier);
}

int MyAccountBankTables::connectionInterfaceIdentifierForBankGroup(const QString& bankGroup)
{
    return table().connectionInterfaceIdentifierForBankGroup(bankGroup);
}

int MyAccountBankTables::bankConnectionInterfaceForClearing(const QString& clearing)
{
    if (clearing.isNull())
        return -1;
    if (clearing == QLatin1String("EZAG") || clearing == QLatin1String("09000") ||
        clearing == QLatin1String("9000"))
        return 3;
    return clearings().connectionInterfaceIdentifierForClearing(clearing);
}

QString MyAccountBankTables::bankShortForClearing(const QString& clearing)
{
    if (clearing.isNull())
        return QString();
    const int identifier = bankConnectionInterfaceForClearing(clearing);
    if (identifier == -1)
        return QString();
    if (identifier != 0)
        return shortNameOfConnectionInterfaceID(identifier);
    return clearings().bankNameShortForClearing(clearing);
}

QString MyAccountBankTables::bankShortForIBAN(const QString& iban)
{
    return bankShortForClearing(institutionIdOfIBAN(iban));
}

QString MyAccountBankTables::bankNameForClearing(const QString& clearing)
{
    return bankNameForClearingHead(clearings().clearingHeadForClearing(clearing));
}

QString MyAccountBankTables::bankNameForClearingHead(const QString& clearingHead)
{
    return table().codeForClearingHead(clearingHead);
}

QString MyAccountBankTables::bankNameForBankIdentifier(const QString& bankCode)
{
    if (bankCode.isNull() || !table().isInterfaceCode(bankCode))
        return QString();
    return localizedMiscString(bankCode);
}

QStringList MyAccountBankTables::banksImplementedForConnectionShortNames()
{
    return table().codeList(QStringLiteral("banksImplementedForConnectionShortNames"));
}

QStringList MyAccountBankTables::banksImplementedInFutureForConnectionShortNames()
{
    return table().codeList(QStringLiteral("banksImplementedInFutureForConnectionShortNames"));
}

QStringList MyAccountBankTables::banksUsingIBANForBankConnection()
{
    return table().codeList(QStringLiteral("banksUsingIBANForBankConnection"));
}

QStringList MyAccountBankTables::banksSupportingChrgsAcct()
{
    return table().codeList(QStringLiteral("banksSupportingChrgsAcct"));
}

QStringList MyAccountBankTables::banksNotSupportingISO20022Pain001Messages()
{
    return table().codeList(QStringLiteral("banksNotSupportingISO20022Pain001Messages"));
}

QStringList MyAccountBankTables::banksNotWantingPain001AdvideTypes()
{
    return table().codeList(QStringLiteral("banksNotWantingPain001AdvideTypes"));
}

bool MyAccountBankTables::bankUsesIbanAsAccountForConnection(const QString& bankCode)
{
    return !bankCode.isNull() &&
           table().codeList(QStringLiteral("banksUsingIbanAsAccountForConnection")).contains(bankCode);
}

bool MyAccountBankTables::bankWantsISO20022(const QString& bankCode)
{
    return bankCode.isNull() || !banksNotSupportingISO20022Pain001Messages().contains(bankCode);
}

bool MyAccountBankTables::bankSupportsChrgsAcct(const QString& bankCode)
{
    return !bankCode.isNull() && banksSupportingChrgsAcct().contains(bankCode);
}

int MyAccountBankTables::pain001AdviceTypeForBank(const QString& myBank)
{
    if (myBank.isNull())
        return 0;
    return banksNotWantingPain001AdvideTypes().contains(myBank) ? 1 : 2;
}

bool MyAccountBankTables::hasEDocumentsForConnectionInterfaceIdentifier(int identifier)
{
    return identifier > 1;
}
