#include "model/MyAccount.h"

#include "foundation/ErrorLogBridge.h"
#include "foundation/Localization.h"
#include "foundation/StringExtensions.h"
#include "model/AllPayments.h"
#include "model/BinderData.h"
#include "model/ExportServices.h"
#include "model/MyAccountBankTables.h"
#include "model/Payment.h"
#include "rules/AccountRules.h"
#include "rules/BankLogos.h"
#include "rules/ClearingEntry.h"
#include "rules/ZVNClearingsManager.h"

#include <QHash>
#include <QImage>
#include <atomic>

namespace {

std::atomic<const ZVNClearingsManager*> installedClearings{nullptr};

// The bank pictures of the directory the accounts ask, made once per bank and kept (main thread only);
// dropped when another directory is installed.
std::unique_ptr<ZVNBankLogos>& bankLogos()
{
    static std::unique_ptr<ZVNBankLogos> logos;
    return logos;
}

void setNormalised(QString& field, const QString& value)
{
    if (value.isNull())
        return;
    field = emptyStringToNil(value);
}

bool isFilled(const QString& text)
{
    return !text.isEmpty();
}

} // namespace

// --- Identity ---------------------------------------------------------------------------------------------

QString MyAccount::identityString() const
{
    QString iban = myIBAN();
    iban.remove(QLatin1Char(' '));
    const QString name = myAccountName_.isNull() ? QStringLiteral("(null)") : myAccountName_;
    return QStringLiteral("%1-%2").arg(name, iban.isNull() ? QStringLiteral("cash") : iban);
}

size_t MyAccount::hash() const
{
    return qHash(identityString());
}

QString MyAccount::description() const
{
    const QString values[] = {myAccountName(),
                              myAccount(),
                              myIBAN(),
                              myAccountForBankConnection(),
                              myClearing(),
                              myBIC(),
                              myBankNameShortUserDefined(),
                              myCurrency(),
                              myTaxesDebitAccount(),
                              myName(),
                              myComplement(),
                              myAdress(),
                              myZip(),
                              myCity(),
                              myTelebankingContract(),
                              myType()};
    QString text;
    for (const QString& value : values)
        text += QLatin1Char('\n') + value;
    return text;
}

// --- Setters ----------------------------------------------------------------------------------------------

void MyAccount::setMyAccountName(const QString& value)
{
    setNormalised(myAccountName_, value);
}
void MyAccount::setMyBankNameShortUserDefined(const QString& value)
{
    setNormalised(myBankNameShortUserDefined_, value);
}
void MyAccount::setMyAccount(const QString& value)
{
    setNormalised(myAccount_, value);
}
void MyAccount::setMyCurrency(const QString& value)
{
    setNormalised(myCurrency_, value);
}
void MyAccount::setMyTaxesDebitAccount(const QString& value)
{
    setNormalised(myTaxesDebitAccount_, value);
}
void MyAccount::setMyName(const QString& value)
{
    setNormalised(myName_, value);
}
void MyAccount::setMyComplement(const QString& value)
{
    setNormalised(myComplement_, value);
}
void MyAccount::setMyAdress(const QString& value)
{
    setNormalised(myAdress_, value);
}
void MyAccount::setMyZip(const QString& value)
{
    setNormalised(myZip_, value);
}
void MyAccount::setMyCity(const QString& value)
{
    setNormalised(myCity_, value);
}
void MyAccount::setMyTelebankingContract(const QString& value)
{
    setNormalised(myTelebankingContract_, value);
}
void MyAccount::setAccMyAccountNumber(const QString& value)
{
    setNormalised(accMyAccountNumber_, value);
}
void MyAccount::setMyType(const QString& value)
{
    setNormalised(myType_, value);
}

void MyAccount::setMyClearing(const QString& value)
{
    if (value.isNull())
        return;
    myClearing_ = QString::number(clearingIntValue(value));
}

// --- Derived answers --------------------------------------------------------------------------------------

bool MyAccount::isBankAccount() const
{
    return !isCashAccount_ && clearingIntValue(myClearing_) != 9000;
}

QString MyAccount::myAccount() const
{
    return formattedIBAN(myAccount_);
}

QString MyAccount::myIBAN() const
{
    if (myIBAN_.isEmpty() && !isBankAccount() && isPostAccountOK())
        myIBAN_ = ibanForPostalAccount(myAccount());
    if (myIBAN_.isNull())
        return myIBAN_;
    QString cleaned = myIBAN_;
    cleaned.remove(QLatin1Char(' '));
    cleaned = cleaned.toUpper();
    if (cleaned != myIBAN_)
        myIBAN_ = cleaned;
    return myIBAN_;
}

QString MyAccount::myType() const
{
    return wantsISO20022() ? QStringLiteral(".xml") : QStringLiteral(".dta");
}

bool MyAccount::wantsDownload() const
{
    return implementsBankConnection() && wantsDownload_;
}

bool MyAccount::wantsUpload() const
{
    return implementsBankConnection() && wantsUpload_;
}

bool MyAccount::implementsBankConnection() const
{
    return !myClearing_.isNull() && clearings().connectionInterfaceIdentifierForClearing(myClearing_) > 0;
}

qint64 MyAccount::connectionInterfaceIdentifier() const
{
    if (connectionInterfaceIdentifier_ == -1)
        setupConnectionInterfaceIdentifier();
    return connectionInterfaceIdentifier_;
}

QString MyAccount::myAccountForBankConnection() const
{
    return usesIBANForBankConnection() ? myIBAN() : myAccountForBankConnection_;
}

bool MyAccount::usesIBANForBankConnection() const
{
    const QString bank = myBank();
    return !bank.isNull() && MyAccountBankTables::banksUsingIBANForBankConnection().contains(bank);
}

QString MyAccount::myBank() const
{
    const QString name = shortNameOfConnectionInterfaceID();
    if (!name.isEmpty() && name != QLatin1String("MISC"))
        return name;
    return myClearing_.isNull() ? QString() : clearings().bankNameShortForClearing(myClearing_);
}

QString MyAccount::shortNameOfConnectionInterfaceID() const
{
    return MyAccountBankTables::shortNameOfConnectionInterfaceID(connectionInterfaceIdentifier());
}

QString MyAccount::shortNameOfConnectionInterfaceIDIfImplemented() const
{
    const QString name = shortNameOfConnectionInterfaceID();
    return MyAccountBankTables::banksImplementedForConnectionShortNames().contains(name) ? name : QString();
}

QString MyAccount::localizedNameOfConnectionInterfaceIDIfImplemented() const
{
    return localizedMiscString(shortNameOfConnectionInterfaceIDIfImplemented());
}

QString MyAccount::myBankShortComputed() const
{
    return myClearing_.isNull() ? QString() : clearings().bankNameShortForClearing(myClearing_);
}

QString MyAccount::firstSixBankNameForClearing() const
{
    return myClearing_.isNull() ? QString() : clearings().firstSixBankNameForClearing(myClearing_);
}

QString MyAccount::myBICFromClearing() const
{
    return myClearing_.isNull() ? QString() : clearings().bicForClearing(myClearing_);
}

QImage MyAccount::myBankLogo() const
{
    if (myClearing_.isEmpty())
        return QImage();
    std::unique_ptr<ZVNBankLogos>& logos = bankLogos();
    if (!logos)
        logos = std::make_unique<ZVNBankLogos>(clearings());
    return logos->logoForClearing(myClearing_);
}

QString MyAccount::myBankZip() const
{
    return myClearing_.isNull() ? QString() : clearings().bankZipForClearing(myClearing_);
}

QString MyAccount::myBankCity() const
{
    return myClearing_.isNull() ? QString() : clearings().bankCityForClearing(myClearing_);
}

bool MyAccount::wantsISO20022() const
{
    return MyAccountBankTables::bankWantsISO20022(myBank());
}

int MyAccount::pain001AdviceType() const
{
    return MyAccountBankTables::pain001AdviceTypeForBank(myBank());
}

bool MyAccount::supportsImportedEDocuments() const
{
    return !isInactive_ && ExportServices::current().acceptsDraggedEDocuments(*this);
}

// --- Checks -----------------------------------------------------------------------------------------------

bool MyAccount::isPostAccountOK() const
{
    return isBankAccount() || isValidPostalAccountOrPostFinanceIBAN(myAccount());
}

bool MyAccount::isMyTaxesDebitAccountOK() const
{
    return isBankAccount() || isValidPostalAccountOrPostFinanceIBAN(myTaxesDebitAccount_);
}

int MyAccount::isBankAccountOKError() const
{
    if (!isBankAccount())
        return 0;
    const QString number = myAccount();
    if (!isSwissIBAN(number))
        return number.size() >= 25 ? 2 : 0;
    return myClearing_ != institutionIdOfIBAN(number) ? 1 : 0;
}

bool MyAccount::isRequiredComplete()
{
    return isRequiredCompleteGetAccessor(nullptr);
}

bool MyAccount::isRequiredCompleteGetAccessor(QString* accessor)
{
    using Check = std::pair<const char*, QString>;
    QList<Check> checks;
    if (isCashAccount_) {
        checks = {{"myAccountName", myAccountName_}};
    } else if (isBankAccount()) {
        checks = {{"myAccountName", myAccountName_},
                  {"myClearing", myClearing_},
                  {"myBankNameShortUserDefined", myBankNameShortUserDefined_},
                  {"myAccount", myAccount()},
                  {"myIBAN", myIBAN()}};
    } else {
        checks = {{"myAccountName", myAccountName_},
                  {"myBankNameShortUserDefined", myBankNameShortUserDefined_},
                  {"myAccount", myAccount()}};
    }
    for (const Check& check : checks) {
        if (!isFilled(check.second)) {
            if (accessor)
                *accessor = QString::fromLatin1(check.first);
            return false;
        }
    }
    if (!isCashAccount_) {
        if (!isBankAccount())
            copyAccountToTaxDebitAccount();
        const Check holder[] = {{"myName", myName_},
                                {"myAdress", myAdress_},
                                {"myZip", myZip_},
                                {"myCity", myCity_},
                                {"myTelebankingContract", myTelebankingContract_}};
        for (const Check& check : holder) {
            if (!isFilled(check.second)) {
                if (accessor)
                    *accessor = QString::fromLatin1(check.first);
                return false;
            }
        }
    }
    if (accessor)
        *accessor = QString();
    return true;
}

void MyAccount::copyAccountToTaxDebitAccount()
{
    if (myTaxesDebitAccount_.isEmpty())
        myTaxesDebitAccount_ = myAccount();
}

// --- Texts and rows ---------------------------------------------------------------------------------------

QString MyAccount::exportDescription() const
{
    QString bankName = myClearing_.isNull() ? QString() : clearings().bankNameForClearing(myClearing_);
    if (bankName.isNull())
        bankName = myBankNameShortUserDefined_.isNull() ? QStringLiteral("") : myBankNameShortUserDefined_;
    QString text = localizedMiscString(QStringLiteral("myAccountInfoTitle")) + QLatin1Char('\n');
    if (!myName_.isNull())
        text += myName_ + QLatin1Char('\n');
    if (!myZip_.isNull())
        text += myZip_ + QLatin1Char(' ');
    if (!myCity_.isNull())
        text += myCity_;
    text += QStringLiteral("\n\n");
    if (!bankName.isEmpty())
        text += bankName + QLatin1Char('\n');
    const QString iban = myIBAN();
    if (!iban.isNull())
        text += QStringLiteral("IBAN: ") + iban + QLatin1Char('\n');
    if (!myBIC_.isNull())
        text += QStringLiteral("BIC: ") + myBIC_ + QLatin1Char('\n');
    if (!myClearing_.isNull())
        text += QStringLiteral("Clearing: ") + myClearing_;
    return text;
}

QVariantMap MyAccount::dictionaryRepresentation() const
{
    QVariantMap row;
    auto putText = [&row](const char* key, const QString& value) {
        if (!value.isNull())
            row.insert(QString::fromLatin1(key), value);
    };
    const QString bank = myBank();
    putText("bankID", bank);
    putText("myBank", bank);
    row.insert(QStringLiteral("hasConnectedOnce"), hasConnectedOnce_);
    row.insert(QStringLiteral("isBusinessAccount"), isBusinessAccount_);
    row.insert(QStringLiteral("wantsEBills"), wantsEBills_);
    row.insert(QStringLiteral("wantsUpload"), wantsUpload_);
    row.insert(QStringLiteral("wantsDownload"), wantsDownload_);
    row.insert(QStringLiteral("isInactive"), isInactive_);
    row.insert(QStringLiteral("meta"), meta_);
    row.insert(QStringLiteral("connectionInterfaceIdentifier"), connectionInterfaceIdentifier_);
    // The registry is a plain file shared by all binders: login names and passwords stay out of it.
    putText("accMyAccountNumber", accMyAccountNumber_);
    putText("myType", myType_);
    putText("myTelebankingContract", myTelebankingContract_);
    putText("myCity", myCity_);
    putText("myZip", myZip_);
    putText("myAdress", myAdress_);
    putText("myComplement", myComplement_);
    putText("myName", myName_);
    putText("myTaxesDebitAccount", myTaxesDebitAccount_);
    putText("myCurrency", myCurrency_);
    putText("myAccountForBankConnection", myAccountForBankConnection_);
    putText("myIBAN", myIBAN_);
    putText("myAccount", myAccount_);
    putText("myBankNameShortUserDefined", myBankNameShortUserDefined_);
    putText("myClearing", myClearing_);
    putText("myBIC", myBIC());
    putText("myAccountName", myAccountName_);
    row.insert(QStringLiteral("pain001AdviceType"), pain001AdviceType());
    return row;
}

// --- Connection interface ---------------------------------------------------------------------------------

void MyAccount::setupConnectionInterfaceIdentifier() const
{
    connectionInterfaceIdentifier_ =
        myClearing_.isNull() ? -1 : MyAccountBankTables::bankConnectionInterfaceForClearing(myClearing_);
}

void MyAccount::checkConnectionInterfaceIdentifier() const
{
    if (connectionInterfaceIdentifier_ == -1 || connectionInterfaceIdentifier_ == 0)
        setupConnectionInterfaceIdentifier();
}

std::shared_ptr<Payment> MyAccount::payment() const
{
    if (myCurrency_ != QLatin1String("CHF") && myCurrency_ != QLatin1String("EUR"))
        return nullptr;
    std::shared_ptr<Payment> payment = AllPayments::newPaymentOfClass(QStringLiteral("PaymentCH"));
    if (!payment)
        return nullptr;
    const QString beneficiary =
        QStringLiteral("%1 (%2)").arg(myName_.isNull() ? QStringLiteral("(null)") : myName_,
                                      myAccountName_.isNull() ? QStringLiteral("(null)") : myAccountName_);
    const std::pair<const char*, QString> values[] = {
        {"bankName", myBank()},       {"bankZip", myBankZip()},    {"bankCity", myBankCity()},
        {"beneficiary", beneficiary}, {"benAccount", myAccount()}, {"benClearing", myClearing_},
        {"benName", myName_},         {"benZip", myZip_},          {"benCity", myCity_},
        {"benAdress", myAdress_}};
    for (const auto& [key, value] : values)
        payment->setValueForKey(QString::fromLatin1(key), value);
    return payment;
}

std::shared_ptr<MyAccount> MyAccount::myAccountWithNameInCurrentBinder(const QString& name)
{
    if (name.isNull())
        return nullptr;
    const BinderData* data = ExportServices::current().currentBinderData();
    return data ? data->myAccountWithName(name) : nullptr;
}

MenuItemModel MyAccount::menuItemForMyAccount() const
{
    MenuItemModel item;
    item.title = myAccountName_.isNull() ? QStringLiteral("???") : myAccountName_;
    item.action = QStringLiteral("debitSelectedPayments");
    item.keyEquivalent = QStringLiteral("");
    return item;
}

bool MyAccount::myAccountAbstractsCanBeReparsed(const QString& name)
{
    const std::shared_ptr<MyAccount> account = myAccountWithNameInCurrentBinder(name);
    return account && account->hasConnectionInterface();
}

// --- Clearing directory -----------------------------------------------------------------------------------

void MyAccount::setClearingsManager(const ZVNClearingsManager* manager)
{
    installedClearings.store(manager);
    bankLogos().reset();
    MyAccountBankTables::setClearingsManager(manager);
}

const ZVNClearingsManager& MyAccount::clearings()
{
    const ZVNClearingsManager* manager = installedClearings.load();
    return manager ? *manager : ZVNClearingsManager::sharedClearingsManager();
}
