// A payment read from the QR code of a Swiss QR-bill. It keeps every field of the code's text besides the
// ordinary payment fields: the creditor with its structured or combined address, the ultimate creditor, the
// debtor, the reference and its type, the messages, the bill information in its Swico S1 form and the
// alternative schemes. The text is read by parse() (QRBillPayload describes it line by line); the display
// texts of the bill live in QRBillDisplayTexts.cpp. Its pain.001 transaction is a Swiss QR payment.
#pragma once

#include "model/Payment.h"
#include "model/QRBillDisplayTexts.h"

#include <QImage>
#include <QPair>

#define ZVN_PAYMENT_QR_RARE_FIELD(Type, name, Name)                                                          \
    Type name() const                                                                                        \
    {                                                                                                        \
        return qrRare_.read().name##_;                                                                       \
    }                                                                                                        \
    void set##Name(const Type& value)                                                                        \
    {                                                                                                        \
        qrRare_.set(&QRRareFields::name##_, value);                                                          \
    }

class PaymentQR : public Payment
{
    ZVN_RECORD_CLASS(PaymentQR, Payment)

public:
    // One VAT rate of the bill information; without amount it applies to the whole bill.
    struct SwicoRate
    {
        float rate = 0;
        std::optional<float> amount;
        bool operator==(const SwicoRate& other) const = default;
    };
    using SwicoRates = QList<SwicoRate>;
    // One payment condition: the discount in percent within so many days (0 percent: the net term).
    struct SwicoCondition
    {
        float discount = 0;
        int days = 0;
        bool operator==(const SwicoCondition& other) const = default;
    };
    using SwicoConditions = QList<SwicoCondition>;

    // A payment holding the image and the decoded text; nothing is read until parse().
    static std::shared_ptr<PaymentQR> initWithQrImage(const QImage& image, const QString& qrString);

    void archiveValuesInto(KindArchive::Values& values) const override;
    void initWithArchiveValues(const QVariantMap& values) override;

    // --- Reading the text (QRBillPayload.cpp) ---
    // Whether a decoded text is a QR-bill: more than 30 lines and the first exactly "SPC".
    static bool isSwissQR(const QString& text);
    static QStringList linesWithString(const QString& text);
    // Reads parsedQrCode into the payment; false when the text is not an acceptable QR-bill, with the
    // reason in parseErrorCode() (a QRBillPayload::Error). Fields read before the refused line stay set.
    virtual bool parse();
    int parseErrorCode() const { return parseErrorCode_; }
    static bool checkQRTypeVersionCodingTypeCurrency(const QString& type, const QString& version,
                                                     const QString& codingType, const QString& currency);
    // "1'234.50", "1 234,50" and "12.5" are amounts; a text with both "." and ",", neither, or anything
    // else gives none. Exact: never through binary floating point.
    static std::optional<Decimal> amountWithString(const QString& text);
    // The amount of a bill's amount line: what amountWithString reads, within what the standard allows (at
    // most 12 characters and two decimals, 0 to 999'999'999.99); none otherwise.
    static std::optional<Decimal> billAmountWithString(const QString& text);
    // The code holds an amount that could not be read: the payment was left without amount for the user
    // to type, and the receipt flags it.
    bool billAmountWasRefused() const;
    void parseSwico();
    void parseSwicoDateDue();
    static bool hasSemicolonSeparator(const QString& text) { return text.contains(QLatin1Char(';')); }
    static bool hasDoublePointSeparator(const QString& text) { return text.contains(QLatin1Char(':')); }

    // --- Kind rules ---
    bool canBeDebitedByPostAccount() const override { return true; }
    bool canBeDebitedByBankAccount() const override { return true; }
    QStringList requestedFields() const override;
    bool hasFaultyQRCode() const override;
    // 3 not a Swiss or Liechtenstein IBAN, 2 a QR-IBAN, 1 an IBAN with reference, 0 without.
    virtual int qrType() const;
    void setQrType(int value) { Q_UNUSED(value); }
    static bool isAccountQrIban(const QString& account);
    static bool isAccountSwissIban(const QString& account);
    QString qrReferenceType() const;
    QString isoFilteredReference() const;
    QString qrCommunications() const;
    QString bankName() const override;
    QString vat() const override;
    void setBankCountryISO(const QString& value) override { Q_UNUSED(value); }
    void resetPastedPayment() override;
    static const QImage& placeHolderQR();

    // --- pain.001 ---
    std::optional<XmlElement> cdtrAgt() override { return std::nullopt; }
    QString pain01FormattedBenAccount() const override;
    std::optional<XmlElement> benPstlAdr() override;
    std::optional<XmlElement> rmtInf() override;

    // --- Printing ---
    std::optional<QStringList> communicationsLineForPrinting() const;
    QList<QStringList> oneLineForPrinting() const override;
    QList<QStringList> severalLinesForPrinting() const override;
    QList<QStringList> severalLinesForPrintingForVAT() const override;

    // --- Display texts (QRBillDisplayTexts.cpp) ---
    QRBillText attributedBeneficiaryIbanRefAndFinalBeneficiary();
    QRBillText attributedDebtorAndInfos();
    QRBillText attributedDateDue() const;
    QString dateDueString() const;
    QRBillText billsInfos() const;
    std::optional<QRBillText> parsedSwico() const;
    bool hasVatInfos() const;
    static bool lastCharacterIsNewline(const QRBillText& text) { return text.endsWithNewline(); }
    static QString flattenedSwico32(const SwicoRates& rates);
    static QString flattenedSwico33(const SwicoRates& rates);
    static QString flattenedSwico40(const SwicoConditions& conditions);
    // The receipt's judgement: what a receipt built now would highlight as missing and count as a faulty
    // code. Reads only.
    bool receiptLacksRequiredData() const;

    // --- Fields ---
    ZVN_PAYMENT_TEXT_FIELD(benComplement, BenComplement)
    QString benAdress() const override { return benAdress_; }
    void setBenAdress(const QString& value) override { benAdress_ = value; }
    ZVN_PAYMENT_TEXT_FIELD(benAdrLine1, BenAdrLine1)
    ZVN_PAYMENT_TEXT_FIELD(benAdrLine2, BenAdrLine2)
    ZVN_PAYMENT_QR_RARE_FIELD(QString, finalBenName, FinalBenName)
    ZVN_PAYMENT_QR_RARE_FIELD(QString, finalBenAdrLine1, FinalBenAdrLine1)
    ZVN_PAYMENT_QR_RARE_FIELD(QString, finalBenAdrLine2, FinalBenAdrLine2)
    ZVN_PAYMENT_QR_RARE_FIELD(QString, finalBenAdress, FinalBenAdress)
    ZVN_PAYMENT_QR_RARE_FIELD(QString, finalBenStreetNumber, FinalBenStreetNumber)
    QString finalBenZip() const { return qrRare_.read().finalBenZip_; }
    void setFinalBenZip(const QString& value) override { qrRare_.set(&QRRareFields::finalBenZip_, value); }
    QString finalBenCity() const { return qrRare_.read().finalBenCity_; }
    void setFinalBenCity(const QString& value) override { qrRare_.set(&QRRareFields::finalBenCity_, value); }
    ZVN_PAYMENT_QR_RARE_FIELD(QString, finalBenCountryISO, FinalBenCountryISO)
    ZVN_PAYMENT_TEXT_FIELD(benReference, BenReference)
    QString benCommunications() const { return benCommunications_; }
    void setBenCommunications(const QString& value) override { benCommunications_ = value; }
    ZVN_PAYMENT_QR_RARE_FIELD(QString, debtorName, DebtorName)
    ZVN_PAYMENT_QR_RARE_FIELD(QString, deptorAdrLine1, DeptorAdrLine1)
    ZVN_PAYMENT_QR_RARE_FIELD(QString, debtorAdrLine2, DebtorAdrLine2)
    ZVN_PAYMENT_QR_RARE_FIELD(QString, debtorAdress, DebtorAdress)
    ZVN_PAYMENT_QR_RARE_FIELD(QString, debtorStreetNumber, DebtorStreetNumber)
    ZVN_PAYMENT_QR_RARE_FIELD(QString, debtorZip, DebtorZip)
    ZVN_PAYMENT_QR_RARE_FIELD(QString, debtorCity, DebtorCity)
    ZVN_PAYMENT_QR_RARE_FIELD(QString, debtorCountryISO, DebtorCountryISO)
    ZVN_PAYMENT_TEXT_FIELD(unstructuredCommunicationsQR, UnstructuredCommunicationsQR)
    ZVN_PAYMENT_QR_RARE_FIELD(QString, additionalInfosQr, AdditionalInfosQr)
    ZVN_PAYMENT_QR_RARE_FIELD(QString, alternateProcedureQr1, AlternateProcedureQr1)
    ZVN_PAYMENT_QR_RARE_FIELD(QString, alternateProcedureQr2, AlternateProcedureQr2)
    std::optional<QRBillText> attributedBeneficiaryIbanRefAndFinalBeneficiaryFlattened() const
    {
        return qrRare_.read().receiptCache_;
    }
    void setAttributedBeneficiaryIbanRefAndFinalBeneficiaryFlattened(const std::optional<QRBillText>& value)
    {
        qrRare_.set(&QRRareFields::receiptCache_, value);
    }
    std::optional<QRBillText> attributedDebtorAndInfosFlattened() const
    {
        return qrRare_.read().debtorCache_;
    }
    void setAttributedDebtorAndInfosFlattened(const std::optional<QRBillText>& value)
    {
        qrRare_.set(&QRRareFields::debtorCache_, value);
    }
    QImage qrCode() const { return qrRare_.read().qrCode_; }
    // Also encodes the image for the file, once: the saves that follow write these bytes.
    void setQrCode(const QImage& value);
    ZVN_PAYMENT_TEXT_FIELD(parsedQrCode, ParsedQrCode)
    ZVN_PAYMENT_TEXT_FIELD(parsedQrType, ParsedQrType)
    ZVN_PAYMENT_QR_RARE_FIELD(QDateTime, dateDue, DateDue)
    ZVN_PAYMENT_QR_RARE_FIELD(QString, swicoVersion, SwicoVersion)
    ZVN_PAYMENT_QR_RARE_FIELD(QString, swico10, Swico10)
    ZVN_PAYMENT_QR_RARE_FIELD(QDateTime, swico11, Swico11)
    ZVN_PAYMENT_QR_RARE_FIELD(QString, swico20, Swico20)
    ZVN_PAYMENT_QR_RARE_FIELD(QString, swico30, Swico30)
    ZVN_PAYMENT_QR_RARE_FIELD(QDateTime, swico31, Swico31)
    ZVN_PAYMENT_QR_RARE_FIELD(QDateTime, swico31a, Swico31a)
    ZVN_PAYMENT_QR_RARE_FIELD(QDateTime, swico31b, Swico31b)
    // Setting the VAT dictionaries or the conditions also fills their one-line text when none is cached.
    std::optional<SwicoRates> swico32() const { return qrRare_.read().swico32_; }
    void setSwico32(const std::optional<SwicoRates>& value);
    std::optional<SwicoRates> swico33() const { return qrRare_.read().swico33_; }
    void setSwico33(const std::optional<SwicoRates>& value);
    std::optional<SwicoConditions> swico40() const { return qrRare_.read().swico40_; }
    void setSwico40(const std::optional<SwicoConditions>& value);
    ZVN_PAYMENT_QR_RARE_FIELD(QString, swico32Flattened, Swico32Flattened)
    ZVN_PAYMENT_QR_RARE_FIELD(QString, swico33Flattened, Swico33Flattened)
    ZVN_PAYMENT_QR_RARE_FIELD(QString, swico40Flattened, Swico40Flattened)
    ZVN_PAYMENT_TEXT_FIELD(adrTp, AdrTp)
    ZVN_PAYMENT_TEXT_FIELD(crefAdrTp, CrefAdrTp)

    // Aliases of the account and the reference.
    QString benIban() const { return benAccount(); }
    void setBenIban(const QString& value) { setBenAccount(value); }
    QString benIbanQr() const { return benAccount(); }
    void setBenIbanQr(const QString& value) { setBenAccount(value); }
    QString benReferenceQr() const { return benReference(); }
    void setBenReferenceQr(const QString& value) { setBenReference(value); }

    // By name: the bill information collections and caches as values (maps, lists).
    QVariant swico32Value() const;
    void setSwico32Value(const QVariant& value);
    QVariant swico33Value() const;
    void setSwico33Value(const QVariant& value);
    QVariant swico40Value() const;
    void setSwico40Value(const QVariant& value);
    // The image as stored: its PNG in base64, or nothing without image. A PNG text keeps its bytes when it
    // holds an image; an image is encoded when it is set.
    QVariant qrCodeValue() const;
    void setQrCodeValue(const QVariant& value);
    static QVariant ratesToValue(const std::optional<SwicoRates>& rates);
    static std::optional<SwicoRates> ratesFromValue(const QVariant& value);
    static QVariant conditionsToValue(const std::optional<SwicoConditions>& conditions);
    static std::optional<SwicoConditions> conditionsFromValue(const QVariant& value);

protected:
    PaymentQR() = default;
    int qrTypeForAccount(bool requireSwissIban) const;
    QStringList requestedFieldsForQrType(int type) const;
    void setParseErrorCode(int code) { parseErrorCode_ = code; }

private:
    // The final beneficiary, the debtor, the alternative schemes, the bill information, the due date, the
    // receipt's texts and the image: set on few payments (see PaymentRareFields).
    struct QRRareFields
    {
        QString finalBenName_;
        QString finalBenAdrLine1_;
        QString finalBenAdrLine2_;
        QString finalBenAdress_;
        QString finalBenStreetNumber_;
        QString finalBenZip_;
        QString finalBenCity_;
        QString finalBenCountryISO_;
        std::optional<QRBillText> receiptCache_;
        std::optional<QRBillText> debtorCache_;
        QImage qrCode_;
        // qrCode_ as the file keeps it: its PNG in base64 (empty when there is no image), made or read with
        // the image, never behind a reader's back (a save reads it on several threads).
        QString qrCodePng_;
        QString debtorName_;
        QString deptorAdrLine1_;
        QString debtorAdrLine2_;
        QString debtorAdress_;
        QString debtorStreetNumber_;
        QString debtorZip_;
        QString debtorCity_;
        QString debtorCountryISO_;
        QString alternateProcedureQr1_;
        QString alternateProcedureQr2_;
        QString additionalInfosQr_;
        QString swicoVersion_;
        QString swico10_;
        QDateTime swico11_;
        QString swico20_;
        QString swico30_;
        QDateTime swico31_;
        QDateTime swico31a_;
        QDateTime swico31b_;
        std::optional<SwicoRates> swico32_;
        QString swico32Flattened_;
        std::optional<SwicoRates> swico33_;
        QString swico33Flattened_;
        std::optional<SwicoConditions> swico40_;
        QString swico40Flattened_;
        QDateTime dateDue_;
    };
    PaymentRareFields<QRRareFields> qrRare_;
    QString benComplement_;
    QString benAdress_;
    QString benAdrLine1_;
    QString benAdrLine2_;
    QString benReference_;
    QString parsedQrType_;
    QString benCommunications_;
    QString parsedQrCode_;
    QString adrTp_;
    QString crefAdrTp_;
    QString unstructuredCommunicationsQR_;
    int parseErrorCode_ = 0;
};
