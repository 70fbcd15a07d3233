// Payments exported by another payment program as semicolon-separated text become beneficiary templates:
// each line gives a record of payment attribute texts plus the kind to create ("ZolvanPaymentType"). The
// importer decides only the kind and the field mapping; the binder makes the payments from the records.
//
// Lines it cannot use are not dropped without a word: each one is listed with its line number and the
// reason, so that the user is told what did not come in.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

class EzagSpecsForForeignPayments;
enum class ImportedValueFault;

class ZVNPaymentsImporter
{
public:
    // Why a line gave no record.
    enum class LeftOutReason {
        FieldCount,      // neither 15 nor 16 fields
        NoKind,          // no payment kind fits the accounts
        KindWithoutForm, // a foreign postal kind this list cannot fill in
        NoBeneficiary,   // the beneficiary block gives no name
        BadAmount,       // an amount that is no number
        BadDate,         // a date that is no date
        NegativeAmount,  // an amount below zero
    };
    struct LeftOutLine
    {
        int lineNumber = 0; // from 1, the header being line 1
        LeftOutReason reason = LeftOutReason::FieldCount;
        QString detail; // the field count, the kind or the unreadable text
        int expectedFields = 15;
    };

    ZVNPaymentsImporter();
    explicit ZVNPaymentsImporter(const EzagSpecsForForeignPayments& ezagSpecs);

    // Empties the records and fills them from the text; the first line is the header. Always true.
    bool parseString(const QString& text);
    // Beneficiary name -> record; a later line of the same beneficiary replaces the earlier one.
    const QMap<QString, QVariantMap>& paymentsDictionaries() const { return paymentsDictionaries_; }
    const QList<LeftOutLine>& leftOutLines() const { return leftOutLines_; }
    // Data lines that gave a record later replaced by a line of the same beneficiary.
    int replacedLinesCount() const { return replacedLines_; }
    int dataLinesCount() const { return dataLines_; }

    // The kind of a line of 15 fields; null for none.
    QString typeForRecord(const QStringList& fields) const;
    // The record of a line of 15 fields; none when its kind has no handler.
    std::optional<QVariantMap> paymentForRecord(const QStringList& fields) const;

    QVariantMap PaymentVPForRecordType(const QStringList& fields, const QString& type) const;
    QVariantMap PaymentVBForRecordType(const QStringList& fields, const QString& type) const;
    QVariantMap PaymentBPForRecordType(const QStringList& fields, const QString& type) const;
    QVariantMap PaymentBBForRecordType(const QStringList& fields, const QString& type) const;
    QVariantMap PaymentCCForRecordType(const QStringList& fields, const QString& type) const;
    QVariantMap PaymentSEPAForRecordType(const QStringList& fields, const QString& type) const;
    QVariantMap PaymentIPIForRecordType(const QStringList& fields, const QString& type) const;
    QVariantMap PaymentEBForRecordType(const QStringList& fields, const QString& type) const;
    QVariantMap PaymentMPForRecordType(const QStringList& fields, const QString& type) const;
    QVariantMap PaymentEPMForRecordType(const QStringList& fields, const QString& type) const;

    // The line's fields: ";" separates them except inside double quotes, where "" stands for one quote.
    static QStringList fieldsOfLine(const QString& line);
    // A 16-field line without its archive column (position 3).
    static QStringList withoutArchive(const QStringList& fields);
    // Each field trimmed of the characters of quoteSet() at both ends.
    static QStringList filteredArray(const QStringList& fields);
    static const QString& quoteSet();

    // Parts of a name-and-address block "name, complement, address, zip city" (each part trimmed).
    static QString nameInString(const QString& block);
    static QString complementInString(const QString& block);
    static QString adressInString(const QString& block);
    static QString zipInString(const QString& block);
    static QString cityInString(const QString& block);
    // The leading digits of "8000 Zürich" as they stand (a foreign "01067" keeps its zero); empty when the
    // text does not start with a digit.
    static QString zipInZipCity(const QString& zipCity);
    // What follows the leading digits and one separator; the whole text when there are no leading digits.
    static QString cityInZipCity(const QString& zipCity);

    // The bank of a Swiss IBAN from the bank directory, preferring the beneficiary's postal code.
    static bool getBankNameGetClearingGetZipGetCityForIBANZip(QString* bankName, QString* clearing,
                                                            QString* zip, QString* city, const QString& iban,
                                                            const QString& zip2);

    // The text of a dropped list: UTF-16 when utf16OrderOfListData finds it (a character it cannot decode
    // becomes U+FFFD, and its line is then left out with its reason); UTF-8 when it starts with a byte-order
    // mark or is valid UTF-8 with bytes past ASCII, else Windows-1252 (Latin 1 for the five bytes that code
    // page leaves undefined).
    static QString textOfListData(const QByteArray& data);
    // Whether a list is UTF-16 and in which byte order: its byte-order mark (markSize 2) says so, or else
    // NUL bytes in the odd places only (little-endian) or the even places only (big-endian), in at least a
    // quarter of its first 4096 pairs of bytes, as UTF-16 of text mostly in Latin letters has and 8-bit text never.
    enum class UTF16Order { None, LittleEndian, BigEndian };
    static UTF16Order utf16OrderOfListData(const QByteArray& data, int* markSize = nullptr);

    // Reading a list file from outside (both list forms): a plain file of at most maximumListFileSize bytes.
    enum class ListFileFailure { None, NotAFile, TooLarge, Unreadable };
    static constexpr qint64 maximumListFileSize = 32 * 1024 * 1024;
    // The file's bytes, or none with the failure and, for an unreadable file, the system's reason.
    static std::optional<QByteArray> readListFile(const QString& path, ListFileFailure* failure,
                                                  QString* systemError);
    // BadAmount or NegativeAmount for an amount the reader refused.
    static LeftOutReason leftOutReasonOfAmount(ImportedValueFault fault);
    // The reason as the result alert words it.
    static QString reasonText(const LeftOutLine& line);
    // The user's name of a payment kind given by its class name.
    static QString kindTitle(const QString& paymentClass);

private:
    using Handler = QVariantMap (ZVNPaymentsImporter::*)(const QStringList&, const QString&) const;
    static const QMap<QString, Handler>& handlers();
    bool isServedByPostalPayments(const QString& country) const;
    QVariantMap commonRecord(const QStringList& fields, const QString& type) const;
    static void putBankBlock(QVariantMap& record, const QString& block, bool withComplementAndAdress);

    const EzagSpecsForForeignPayments& ezagSpecs_;
    QMap<QString, QVariantMap> paymentsDictionaries_;
    QList<LeftOutLine> leftOutLines_;
    int replacedLines_ = 0;
    int dataLines_ = 0;
};
