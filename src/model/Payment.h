// One payment order: the record every payment kind derives from. It adds to Entry a copy of the debit
// account's data (fields beginning with "my"), the beneficiary's data ("ben"), the execution date, the order
// it was exported in, the stored status with the flags that decide it, the pain.001/pain.002 identifiers and
// states, and the e-bill link. A kind overrides the operations below that differ for it; the base answers
// are those every kind starts from. Status operations are in PaymentStatus.cpp, execution dates in
// BankDays. Payments belong to the main thread; they are held by std::shared_ptr and equal by identity.
#pragma once

#include "model/Entry.h"
#include "model/PaymentRareFields.h"
#include "platform/XmlElement.h"

#include <QList>
#include <QVariantList>

class LocalTimeOffsets;
class MyAccount;
class Payment;
using PaymentList = QList<std::shared_ptr<Payment>>;

#define ZVN_PAYMENT_TEXT_FIELD(name, Name)                                                                   \
    QString name() const                                                                                     \
    {                                                                                                        \
        return name##_;                                                                                      \
    }                                                                                                        \
    void set##Name(const QString& value)                                                                     \
    {                                                                                                        \
        name##_ = value;                                                                                     \
    }

class Payment : public Entry
{
    ZVN_RECORD_CLASS(Payment, Entry)

public:
    void init() override;

    // --- Archive ---
    void archiveValuesInto(KindArchive::Values& values) const override;
    void initWithArchiveValues(const QVariantMap& values) override;

    // --- Kind rules (overridden by the kinds) ---
    virtual bool isDeprecated() const { return false; }
    virtual bool canBeDebitedByPostAccount() const { return false; }
    virtual bool canBeDebitedByBankAccount() const { return false; }
    virtual bool isPaymentThroughBank() const { return false; }
    // A payment read from a QR code whose data lack what its receipt must show: computes status 27.
    virtual bool hasFaultyQRCode() const { return false; }
    // Kinds that carry salaries map the current status between the ordinary and the salary states.
    virtual void flagAsSalary(bool salary) { Q_UNUSED(salary); }

    // --- Stored fields ---
    virtual std::optional<int> status() const { return status_; }
    virtual void setStatus(const std::optional<int>& value) { status_ = value; }
    // The scanned slip's texts, the e-bill link, the matched beneficiaries, the debit bank's BIC, the
    // debit account's complement, the beneficiary's BIC and the pain.002 reasons are set on few payments:
    // they live in a block made when the first of them is set (see PaymentRareFields).
    QString oReaderPostAccount() const;
    void setOReaderPostAccount(const QString& value);
    QString oReaderBankAccount() const;
    void setOReaderBankAccount(const QString& value);
    QString oReaderLine() const;
    void setOReaderLine(const QString& value);
    virtual QString dtaPaymentType() const { return dtaPaymentType_; }
    void setDtaPaymentType(const QString& value) { dtaPaymentType_ = value; }
    virtual QString ezagPaymentType() const { return ezagPaymentType_; }
    void setEzagPaymentType(const QString& value) { ezagPaymentType_ = value; }
    QDateTime orderDate() const { return orderDate_; }
    void setOrderDate(const QDateTime& value) { orderDate_ = value; }
    std::optional<qint64> orderNumber() const { return orderNumber_; }
    void setOrderNumber(const std::optional<qint64>& value) { orderNumber_ = value; }
    virtual QDateTime date() const { return date_; }
    virtual void setDate(const QDateTime& value) { date_ = value; }
    // A valid IBAN in upper case without blanks; any other account as stored.
    virtual QString benAccount() const;
    virtual void setBenAccount(const QString& value) { benAccount_ = value; }
    QString storedBenAccount() const { return benAccount_; }
    virtual QString benClearing() const { return benClearing_; }
    // Keeps the decimal text of the value's leading whole number: "00762" is stored as "762", a text
    // without leading digits as "0"; a null text stays null.
    virtual void setBenClearing(const QString& value);
    virtual QString benName() const { return benName_; }
    virtual void setBenName(const QString& value) { benName_ = value; }
    virtual QString benZip() const { return benZip_; }
    virtual void setBenZip(const QString& value) { benZip_ = value; }
    virtual QString benCity() const { return benCity_; }
    virtual void setBenCity(const QString& value) { benCity_ = value; }
    ZVN_PAYMENT_TEXT_FIELD(benCountryISO, BenCountryISO)
    bool isSalary() const { return isSalary_; }
    void setIsSalary(bool value) { isSalary_ = value; }
    virtual QString benStreet() const { return benStreet_; }
    void setBenStreet(const QString& value) { benStreet_ = value; }
    virtual QString benStreetNumber() const { return benStreetNumber_; }
    void setBenStreetNumber(const QString& value) { benStreetNumber_ = value; }
    QString eBillTransactionID() const;
    void setEBillTransactionID(const QString& value);
    PaymentList matchedBeneficiaries() const;
    void setMatchedBeneficiaries(const PaymentList& value);
    bool isUnseen() const { return isUnseen_; }
    void setIsUnseen(bool value) { isUnseen_ = value; }
    ZVN_PAYMENT_TEXT_FIELD(myAccountName, MyAccountName)
    ZVN_PAYMENT_TEXT_FIELD(myClearing, MyClearing)
    QString myBIC() const;
    void setMyBIC(const QString& value);
    ZVN_PAYMENT_TEXT_FIELD(myAccount, MyAccount)
    ZVN_PAYMENT_TEXT_FIELD(myCurrency, MyCurrency)
    ZVN_PAYMENT_TEXT_FIELD(myTaxesDebitAccount, MyTaxesDebitAccount)
    ZVN_PAYMENT_TEXT_FIELD(myName, MyName)
    QString myComplement() const;
    void setMyComplement(const QString& value);
    ZVN_PAYMENT_TEXT_FIELD(myAdress, MyAdress)
    ZVN_PAYMENT_TEXT_FIELD(myZip, MyZip)
    ZVN_PAYMENT_TEXT_FIELD(myCity, MyCity)
    ZVN_PAYMENT_TEXT_FIELD(myType, MyType)
    ZVN_PAYMENT_TEXT_FIELD(myBankNameShortUserDefined, MyBankNameShortUserDefined)
    QString myIBAN() const { return myIBAN_; }
    // Kept in upper case.
    void setMyIBAN(const QString& value) { myIBAN_ = value.isNull() ? QString() : value.toUpper(); }
    ZVN_PAYMENT_TEXT_FIELD(msgId, MsgId)
    ZVN_PAYMENT_TEXT_FIELD(pmtInfId, PmtInfId)
    ZVN_PAYMENT_TEXT_FIELD(endToEndId, EndToEndId)
    ZVN_PAYMENT_TEXT_FIELD(instrId, InstrId)
    int isoStatus() const { return isoStatus_; }
    void setIsoStatus(int value) { isoStatus_ = value; }
    // pain.002 reasons: maps with "reasonCode" and "additionalInfo".
    std::optional<QVariantList> isoReasons() const;
    void setIsoReasons(const std::optional<QVariantList>& value);
    virtual QString benBIC() const;
    virtual void setBenBIC(const QString& value);
    // 0 not booked to accounting, 3 booked.
    std::optional<int> isAccExported() const { return isAccExported_; }
    void setIsAccExported(const std::optional<int>& value) { isAccExported_ = value; }
    bool isExportable() const { return isExportable_; }
    void setIsExportable(bool value) { isExportable_ = value; }

    // --- Overridable accessors whose base accepts and drops values ---
    virtual QString benAdress() const { return QString(); }
    virtual void setBenAdress(const QString& value);
    virtual QString bankZip() const { return QStringLiteral(""); }
    virtual void setBankZip(const QString& value) { Q_UNUSED(value); }
    virtual QString bankCity() const { return QStringLiteral(""); }
    virtual void setBankCity(const QString& value) { Q_UNUSED(value); }
    virtual QString bankCountryISO() const { return QStringLiteral("CH"); }
    virtual void setBankCountryISO(const QString& value) { Q_UNUSED(value); }
    virtual void setBankPostAccount(const QString& value) { Q_UNUSED(value); }
    virtual void setBenCommunications(const QString& value) { Q_UNUSED(value); }
    virtual void setFinalBenZip(const QString& value) { Q_UNUSED(value); }
    virtual void setFinalBenCity(const QString& value) { Q_UNUSED(value); }
    virtual void setIsHanded(bool value) { Q_UNUSED(value); }
    virtual void setIsTaxcodeOur(bool value) { Q_UNUSED(value); }
    virtual void setIsUrgent(bool value) { Q_UNUSED(value); }
    // An empty column for accounting layouts.
    QString empty() const { return QStringLiteral(""); }

    // --- Derived values ---
    QString dateString() const;        // "dd.MM.yyyy", null without date
    QString dateStringForSort() const; // "yyyyMMdd", null without date
    // The same, with the date's instant taken from `offsets` (for whole indexes: no zone file check each).
    QString dateStringForSortWithOffsets(LocalTimeOffsets& offsets) const;
    void setDateAndAccDate(const QDateTime& value);
    void setDateAndAccDateForced(const QDateTime& value);
    QString paymentsMonth() const;
    QString paymentsQuarter() const;
    QString paymentsYear() const;
    QString ordersMonth() const;
    QString ordersQuarter() const;
    QString ordersYear() const;
    // The amount in units (0 without amount).
    Decimal amountAsDecimalNumber() const;
    // The amount in whole cents, rounded half to even: what order and file totals add.
    Decimal amountAsDecimal() const;
    // The amount for the pain.001 file, unrounded.
    Decimal amountAsDecimalISO() const { return amountAsDecimalNumber(); }
    // The cents negated, as text: a sort key of the binder's indexes.
    QString amountAsDecimalString() const;
    // The amount in units from its cents, with the given decimal separator (null counts as "").
    QString amountStringWithComma(const QString& separator) const;
    QString printedAccountString() const;
    // The amount (0 without one) in the printed Swiss form.
    QString printedAmountString() const;
    // "refused" for a refused payment; else the date as "dd.MM.yy", "" without date.
    QString printedDateString() const;
    // What is stamped on a bill's PDF: a single space unless the payment is exported and not refused.
    QString stampText() const;
    QString printedBenZipCityString() const;
    QString printedBankZipCityString() const;
    QString summaryForMyAccount() const;
    QString privateReference() const;
    bool isEBill() const { return !eBillTransactionID().isEmpty(); }
    bool isPostPayment() const { return myClearing_ == QLatin1String("9000"); }
    bool isBankPayment() const { return !isPostPayment(); }
    QString myBICFromClearing() const;
    QString benBICFromClearing() const { return benBICFromClearing(benClearing()); }
    static QString benBICFromClearing(const QString& clearing);
    QStringList groupNames() const;
    int recurrenceType() const;
    bool isRecurringPayment() const { return recurrenceType() != 0; }

    // --- Valid execution dates (Swiss bank days, see BankDays) ---
    static QDateTime firstNextValidPaymentsDate(const QDateTime& date);
    static QDateTime firstPreviousValidPaymentsDate(const QDateTime& date);
    static QDateTime firstValidPaymentsDate(const QDateTime& date);

    // --- Debit account ---
    static QStringList requiredMyAccountAttributesForBank();
    static QStringList requiredMyAccountAttributesForPost();
    static QStringList requiredMyAccountAttributesForBank(bool bank);
    bool areMyAccountFieldsCompleted() const;
    // Copies the debit-account attributes from the own account; null detaches. Then updateStatus.
    void debitPaymentWithMyAccount(const MyAccount* account);
    // The same with the own account of that name in the current binder (adds "myIBAN"); a null or unknown
    // name detaches.
    void debitPaymentWithMyAccountNamed(const QString& name);
    void doNotDebitPayment();

    // --- Resets for pasting and duplicating ---
    void resetCore();
    void resetCoreButMyAccount();
    void resetISO();
    virtual void checkPastedPaymentsIntegrity() {}
    virtual void resetPastedPayment();
    virtual void resetPastedPaymentButDates();
    virtual void resetPastedPaymentButDatesAndMyAccount();

    // --- Copying values between kinds ---
    // Every attribute listed by both kinds is read from the source and written into the target, which is
    // returned. An attribute one side cannot read or write is reported to the error log and skipped.
    static std::shared_ptr<Payment>
    paymentWithAllValuesOfPaymentMappedToPayment(const Payment& source, std::shared_ptr<Payment> target);

    // --- Status and export options (PaymentStatus.cpp) ---
    // The status the payment should have now; reads only, never changes the payment.
    int calculatedStatus() const;
    // Runs the completeness test (which may clear a "0" clearing and the export mark), then stores the
    // computed status when it differs, announcing the change for indexing.
    void updateStatus();
    // The completeness test with its consequences: a missing requested value clears the export mark, a
    // clearing "0" is cleared and announced.
    bool isCompleted();
    // The same answer without changing anything.
    bool isCompletedWithoutChanges() const;
    bool isStatusExportable() const;
    bool barred() const;
    bool isAccExportable() const;
    bool hasCounterpartBeenAccExported() const { return isAccExported_.value_or(0) != 0; }
    bool arePaymentsExported() const { return orderNumber_.value_or(0) > 0; }
    void flagAsAccExported(bool exported);
    // A readable explanation of a refusal, or a null text.
    QString pain002Reasons() const;
    virtual bool wantsPain001ExpressHandling() const { return wantsPain001ExpressHandling_; }
    void setWantsPain001ExpressHandling(bool value) { wantsPain001ExpressHandling_ = value; }
    bool wantsPain001BatchBooking() const { return wantsPain001BatchBooking_; }
    void setWantsPain001BatchBooking(bool value) { wantsPain001BatchBooking_ = value; }
    int pain001AdviceTypeDefinedInAccount() const;
    bool hasMandatoryType() const;
    // Stored only when the account does not impose a type.
    void setPain001AdviceType(int value);
    int storedPain001AdviceType() const { return pain001AdviceType_; }
    // The advice type the export uses; for a salary payment it also switches batch booking on.
    int pain001AdviceType();
    void clearPain001TemporarySettings();
    bool wantsISO200022() const;
    bool supportsChrgsAcct() const;

    // --- pain.001 transaction element (defined in CreditTransferElement.cpp) ---
    // The CdtTrfTxInf element of the payment; draws its instruction and end-to-end ids and stores them.
    XmlElement cdtTrfTxInfNeedsLocalInstrumentOnCLevel(bool needsLocalInstrument);
    // Builders of the element's parts; std::nullopt or a null text leaves the part out.
    virtual std::optional<XmlElement> cdtrAgt();
    virtual QString chrgBr();
    virtual std::optional<XmlElement> cdtr();
    virtual std::optional<XmlElement> cdtrId();
    virtual std::optional<XmlElement> cdtrAcct();
    virtual std::optional<XmlElement> ultmtCdtr();
    virtual std::optional<XmlElement> instrForCdtrAgt();
    virtual std::optional<XmlElement> rmtInf();
    virtual std::optional<XmlElement> benPstlAdr();
    virtual std::optional<XmlElement> bankPstlAdr();
    virtual QString pain01FormattedBenAccount() const;
    // Answers to the payment-information level of the file.
    virtual QString pmtMtd() const;
    virtual QString serviceLevelCode() const;
    virtual QString localInstrument() const;
    // A BIC typed in the bank-name field, for the kinds that allow it; null for the others.
    virtual QString bicAsBankName() const;
    // The creditor agent by BIC: stored BIC, else the directory's for the clearing, else for a CH/LI IBAN.
    std::optional<XmlElement> cdtrAgtBIC() const;

    ~Payment() override;

protected:
    Payment();

private:
    struct RareFields;
    std::optional<int> status_;
    QString dtaPaymentType_;
    QString ezagPaymentType_;
    QDateTime orderDate_;
    std::optional<qint64> orderNumber_;
    QDateTime date_;
    QString benAccount_;
    QString benClearing_;
    QString benName_;
    QString benZip_;
    QString benCity_;
    QString benCountryISO_;
    bool isSalary_ = false;
    QString benStreet_;
    QString benStreetNumber_;
    bool isUnseen_ = false;
    QString myAccountName_;
    QString myClearing_;
    QString myAccount_;
    QString myCurrency_;
    QString myTaxesDebitAccount_;
    QString myName_;
    QString myAdress_;
    QString myZip_;
    QString myCity_;
    QString myType_;
    QString myBankNameShortUserDefined_;
    QString myIBAN_;
    QString msgId_;
    QString pmtInfId_;
    QString endToEndId_;
    QString instrId_;
    int isoStatus_ = 0;
    std::optional<int> isAccExported_;
    bool isExportable_ = false;
    bool wantsPain001ExpressHandling_ = false;
    bool wantsPain001BatchBooking_ = false;
    int pain001AdviceType_ = 0;
    PaymentRareFields<RareFields> rare_;
};

Q_DECLARE_METATYPE(PaymentList)
