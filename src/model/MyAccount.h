// One of the user's own accounts from which payments are debited: a postal account (clearing 9000), a bank
// account, or a cash account without bank. It holds the numbers, the holder's address, the e-banking
// settings and a few flags; it is archived in the binder file under its own keys, copied through its
// archive, and exported as a row of the shared own-accounts registry. The binder's data root owns its
// accounts (std::shared_ptr); orders refer to them. Main thread only.
#pragma once

#include "model/MenuItemModel.h"
#include "platform/ArchiveObject.h"
#include "rules/ZVNIBANConverter.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class Payment;
class QImage;
class ZVNClearingsManager;

class MyAccount : public ArchiveObject
{
public:
    // A new account: "CHF", ".dta", interface identifier -1, empty meta; all else absent or NO.
    static std::shared_ptr<MyAccount> create() { return std::make_shared<MyAccount>(); }
    MyAccount() = default;

    // --- Identity: name and IBAN ---
    // "<name>-<IBAN without spaces>", "cash" standing for an absent IBAN.
    QString identityString() const;
    size_t hash() const;
    bool isEqual(const MyAccount& other) const { return identityString() == other.identityString(); }
    // Each of the listed fields on its own line (an empty line for an absent one).
    QString description() const;

    // --- Normalising text setters: null leaves the field, "" clears it ---
    void setMyAccountName(const QString& value);
    // Keeps the decimal text of the leading whole number ("00761" -> "761", "" or "abc" -> "0").
    void setMyClearing(const QString& value);
    void setMyBankNameShortUserDefined(const QString& value);
    void setMyAccount(const QString& value);
    void setMyCurrency(const QString& value);
    void setMyTaxesDebitAccount(const QString& value);
    void setMyName(const QString& value);
    void setMyComplement(const QString& value);
    void setMyAdress(const QString& value);
    void setMyZip(const QString& value);
    void setMyCity(const QString& value);
    void setMyTelebankingContract(const QString& value);
    void setAccMyAccountNumber(const QString& value);
    void setMyType(const QString& value);

    // --- Plain setters ---
    void setMyBIC(const QString& value) { myBIC_ = value; }
    void setMyIBAN(const QString& value) { myIBAN_ = value; }
    void setLoginName(const QString& value) { loginName_ = value; }
    void setPassword(const QString& value) { password_ = value; }
    void setMyAccountForBankConnection(const QString& value) { myAccountForBankConnection_ = value; }
    void setConnectionInterfaceIdentifier(qint64 value) { connectionInterfaceIdentifier_ = value; }
    void setWantsDownload(bool value) { wantsDownload_ = value; }
    void setWantsUpload(bool value) { wantsUpload_ = value; }
    void setWantsEBills(bool value) { wantsEBills_ = value; }
    void setIsBusinessAccount(bool value) { isBusinessAccount_ = value; }
    void setHasConnectedOnce(bool value) { hasConnectedOnce_ = value; }
    void setIsInactive(bool value) { isInactive_ = value; }
    void setIsCashAccount(bool value) { isCashAccount_ = value; }
    void setMeta(const QVariantMap& value) { meta_ = value; }

    // --- Stored values ---
    QString myAccountName() const { return myAccountName_; }
    QString myClearing() const { return myClearing_; }
    QString myBIC() const { return myBIC_; }
    QString myBankNameShortUserDefined() const { return myBankNameShortUserDefined_; }
    QString storedMyAccount() const { return myAccount_; }
    QString storedMyIBAN() const { return myIBAN_; }
    QString storedMyAccountForBankConnection() const { return myAccountForBankConnection_; }
    QString myCurrency() const { return myCurrency_; }
    QString myTaxesDebitAccount() const { return myTaxesDebitAccount_; }
    QString myName() const { return myName_; }
    QString myComplement() const { return myComplement_; }
    QString myAdress() const { return myAdress_; }
    QString myZip() const { return myZip_; }
    QString myCity() const { return myCity_; }
    QString myTelebankingContract() const { return myTelebankingContract_; }
    QString accMyAccountNumber() const { return accMyAccountNumber_; }
    QString storedMyType() const { return myType_; }
    QString loginName() const { return loginName_; }
    QString password() const { return password_; }
    qint64 storedConnectionInterfaceIdentifier() const { return connectionInterfaceIdentifier_; }
    QVariantMap meta() const { return meta_; }
    QVariantMap& mutableMeta() { return meta_; }
    bool storedWantsDownload() const { return wantsDownload_; }
    bool storedWantsUpload() const { return wantsUpload_; }
    bool wantsEBills() const { return wantsEBills_; }
    bool isBusinessAccount() const { return isBusinessAccount_; }
    bool storedHasConnectedOnce() const { return hasConnectedOnce_; }
    bool isInactive() const { return isInactive_; }
    bool isCashAccount() const { return isCashAccount_; }

    // --- Derived answers ---
    bool isBankAccount() const;
    bool isPostalAccount() const { return !isCashAccount_ && !isBankAccount(); }
    // A valid IBAN in display groups; any other number unchanged.
    QString myAccount() const;
    // Fills a missing IBAN of a valid postal account, then keeps the IBAN without spaces, in upper case.
    QString myIBAN() const;
    QString myType() const;
    bool wantsDownload() const;
    bool wantsUpload() const;
    bool implementsBankConnection() const;
    qint64 connectionInterfaceIdentifier() const;
    bool hasConnectionInterface() const { return connectionInterfaceIdentifier() > 0; }
    bool hasEDocuments() const { return hasConnectionInterface() && connectionInterfaceIdentifier() > 1; }
    bool hasConnectedOnce() const { return true; }
    QString myAccountForBankConnection() const;
    bool usesIBANForBankConnection() const;
    QString myAccountForBankConnectionAsDirectory() const { return myIBAN(); }
    QString myBank() const;
    QString shortNameOfConnectionInterfaceID() const;
    QString shortNameOfConnectionInterfaceIDIfImplemented() const;
    QString localizedNameOfConnectionInterfaceIDIfImplemented() const;
    QString myBankShortComputed() const;
    QString firstSixBankNameForClearing() const;
    QString myBICFromClearing() const;
    // The bank's picture from the clearing directory (its name drawn where no logo exists); a null image
    // without clearing.
    QImage myBankLogo() const;
    QString myBankZip() const;
    QString myBankCity() const;
    bool wantsISO20022() const;
    int pain001AdviceType() const;
    bool supportsImportedEDocuments() const;

    // --- Checks ---
    bool isPostAccountOK() const;
    bool isMyTaxesDebitAccountOK() const;
    // 0 fine; 1 clearing differs from the IBAN's institution; 2 a foreign number of 25 characters or more.
    int isBankAccountOKError() const;
    // Whether every required field is filled; a postal account's empty charges account takes the number.
    bool isRequiredComplete();
    // The same; `accessor` receives the getter name of the first missing field, or a null text.
    bool isRequiredCompleteGetAccessor(QString* accessor);
    void copyAccountToTaxDebitAccount();

    // --- Texts and rows ---
    QString exportDescription() const;
    // A row of the own-accounts registry. Login names and passwords are never part of it.
    QVariantMap dictionaryRepresentation() const;

    // --- Connection interface ---
    void setupConnectionInterfaceIdentifier() const;
    void checkConnectionInterfaceIdentifier() const;

    // A domestic payment into this account (for the beneficiaries drawer), null unless the account is in
    // CHF or EUR, or while the domestic kind is not available.
    std::shared_ptr<Payment> payment() const;
    // The item of the own-accounts menu: titled with the name ("???" without one), action
    // "debitSelectedPayments", no key equivalent.
    MenuItemModel menuItemForMyAccount() const;

    // --- Own accounts made from beneficiaries (MyAccountFromPayment.cpp) ---
    // Whether the payment is exactly of a kind that can become a domestic payment (PaymentVB, PaymentCC,
    // PaymentEUROVB).
    static bool isPaymentVB_CC_EUROVB(const Payment& payment);
    // The domestic payment (PaymentCH) made from such a payment with the IBAN converter's answer: the
    // beneficiary's fields copied, the bank's BIC, name, postal code, town and country from the answer.
    // Null for another kind or an answer that did not find the account.
    static std::shared_ptr<Payment>
    paymentCHWithPaymentVB_CC_EUROVBAnswer(const Payment& payment, const ZVNIBANConverter::Answer& answer);
    // The same, asking the converter (an outside service) without blocking: the completion receives the
    // payment, or null, later on the main thread. Main thread only.
    static void paymentCHWithPaymentVB_CC_EUROVB(const std::shared_ptr<Payment>& payment,
                                                 std::function<void(std::shared_ptr<Payment>)> completion,
                                                 const ZVNIBANConverter::Service& service = {});
    // A new account made from a domestic payment (exactly a PaymentCH) and the beneficiary's IBAN: the
    // beneficiary's list name, postal code, town, account and clearing, the currency (EUR or CHF), the IBAN
    // (the account itself when it is a Swiss IBAN) and the bank's short name from the directory.
    static std::shared_ptr<MyAccount> myAccountFromPaymentCHIban(const Payment& paymentCH,
                                                                 const QString& iban);
    // The account made from a beneficiary, converted to a domestic payment first when it is of a kind
    // above; null (in the completion, later on the main thread) for any other payment or when the
    // converter cannot convert it. Main thread only.
    static void myAccountFromPayment(const std::shared_ptr<Payment>& payment,
                                     std::function<void(std::shared_ptr<MyAccount>)> completion,
                                     const ZVNIBANConverter::Service& service = {});

    // The own account of that name in the current binder's data root, or null (also for a null name or
    // without a binder). The one look-up of an own account by name outside an order.
    static std::shared_ptr<MyAccount> myAccountWithNameInCurrentBinder(const QString& name);
    // Whether the account of that name in the current binder has a connection interface.
    static bool myAccountAbstractsCanBeReparsed(const QString& name);

    // --- Archive and copy (MyAccountArchiving.cpp) ---
    static QString staticArchiveClassName() { return QStringLiteral("MyAccount"); }
    QString archiveClassName() const override { return staticArchiveClassName(); }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;
    // The classes an archive of an account may hold (the account, dictionaries, texts and plain values).
    static const ArchiveClassSet& secureCodingClasses();
    // A new account through the archive form: login name and password are not carried. Null (reported)
    // when reading fails.
    std::shared_ptr<MyAccount> copy() const;
    QByteArray archivedData(QString* error = nullptr) const;
    static std::shared_ptr<MyAccount> accountWithArchivedData(const QByteArray& data,
                                                              QString* error = nullptr);

    // The clearing directory asked by accounts: the shared one unless a test installs another (not owned;
    // null restores the shared one). The bank tables are pointed at the same directory.
    static void setClearingsManager(const ZVNClearingsManager* manager);
    static const ZVNClearingsManager& clearings();

private:
    QString myAccountName_;
    QString myClearing_;
    QString myBIC_;
    QString myBankNameShortUserDefined_;
    QString myAccount_;
    mutable QString myIBAN_;
    QString myAccountForBankConnection_;
    QString myCurrency_ = QStringLiteral("CHF");
    QString myTaxesDebitAccount_;
    QString myName_;
    QString myComplement_;
    QString myAdress_;
    QString myZip_;
    QString myCity_;
    QString myTelebankingContract_;
    QString accMyAccountNumber_;
    QString myType_ = QStringLiteral(".dta");
    QString loginName_;
    QString password_;
    mutable qint64 connectionInterfaceIdentifier_ = -1;
    QVariantMap meta_;
    bool wantsDownload_ = false;
    bool wantsUpload_ = false;
    bool wantsEBills_ = false;
    bool isBusinessAccount_ = false;
    bool hasConnectedOnce_ = false;
    bool isInactive_ = false;
    bool isCashAccount_ = false;
};

using MyAccountList = QList<std::shared_ptr<MyAccount>>;
