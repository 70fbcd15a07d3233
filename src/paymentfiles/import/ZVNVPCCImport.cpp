/*
 * Turns a tab-separated list of payments into payment objects, one for each usable line. The first
 * request for the payments reads the file, settles its encoding, decodes it and hands the text to
 * parseText, which a caller may also use directly. A file that cannot be read or decoded leaves
 * the payment list empty and sets the failure and its text, while a line refused for its content
 * is noted with its number and reason and the rest goes on. The failure, the left-out lines and
 * the line count mean something only once payments or parseText has run.
 */
#include "ZVNVPCCImport.h"

#include "foundation/ImportedValues.h"
#include "model/AllPayments.h"
#include "platform/Decimal.h"
#include "platform/TextEncoding.h"
#include "rules/AccountRules.h"
#include "rules/CheckSum.h"
#include "rules/ZVNClearingsManager.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// Fields 0 to 17 are read by position, so a line needs at least 17 tabs; further fields are
// ignored.
constexpr int vpccFieldsPerLine = 18;

// An empty text leaves the key untouched, so the payment keeps whatever it started with. Blanks
// count as a value.
void setIfNotEmpty(Payment& payment, const char* key, const QString& value)
{
    if (!value.isEmpty())
        payment.setValueForKey(QString::fromLatin1(key), value);
}

} // namespace

ZVNVPCCImport::ZVNVPCCImport(const QString& path)
    : file_(path)
{
}

// parseText marks the text as read too, so after it this returns that text's payments and the file
// is not opened. The reference shows the object's own list, which a later parseText empties and
// refills.
const PaymentList& ZVNVPCCImport::payments()
{
    // Read once: a second call must not append the file's payments a second time.
    if (!parsed_)
        parse();
    return payments_;
}

QDateTime ZVNVPCCImport::dateWithString(const QString& text)
{
    return importedDate(text, {ImportedDateForm::LooseDayMonthYear}).startOfDay();
}

void ZVNVPCCImport::parse()
{
    // Set before reading, so a file that failed is not tried again at the next call.
    parsed_ = true;
    using ListFileFailure = ZVNPaymentsImporter::ListFileFailure;
    ListFileFailure readFailure = ListFileFailure::None;
    // The system's reason goes straight into error_; the first two cases below replace it with a
    // fixed text, the unreadable case keeps it.
    auto bytes = ZVNPaymentsImporter::readListFile(file_, &readFailure, &error_);
    if (!bytes) {
        switch (readFailure) {
        case ListFileFailure::NotAFile:
            failure_ = Failure::NotAFile;
            error_ = QStringLiteral("not a file");
            break;
        case ListFileFailure::TooLarge:
            failure_ = Failure::TooLarge;
            error_ = QStringLiteral("too large");
            break;
        case ListFileFailure::Unreadable:
        case ListFileFailure::None:
            failure_ = Failure::Unreadable;
            break;
        }
        return;
    }
    QByteArray data = std::move(*bytes);
    // UTF-8, or UTF-16 where its mark or its NUL bytes say so (as lists saved as "Unicode" are).
    int markSize = 0;
    // Asked before the UTF-8 mark is looked for. markSize stays 0 when only the NUL bytes gave
    // UTF-16 away, and then the remove below takes nothing off.
    const auto order = ZVNPaymentsImporter::utf16OrderOfListData(data, &markSize);
    TextEncoding::Encoding encoding = TextEncoding::Encoding::UTF8;
    if (order != ZVNPaymentsImporter::UTF16Order::None) {
        encoding = order == ZVNPaymentsImporter::UTF16Order::LittleEndian ? TextEncoding::Encoding::UTF16LE
                                                                          : TextEncoding::Encoding::UTF16BE;
        data.remove(0, markSize);
    } else if (data.startsWith("\xEF\xBB\xBF")) {
        data.remove(0, 3);
    }
    QString problem;
    // Text that does not decode refuses the whole file; there is no fallback to Windows-1252 as in
    // textOfListData. NotUTF8 also stands for damaged UTF-16, and only the error text tells the
    // two apart.
    const auto text = TextEncoding::decode(data, encoding, &problem);
    if (!text) {
        failure_ = Failure::NotUTF8;
        error_ = (encoding == TextEncoding::Encoding::UTF8 ? QStringLiteral("not UTF-8: ")
                                                           : QStringLiteral("damaged UTF-16: ")) +
                 problem;
        return;
    }
    parseText(*text);
}

// Each call replaces the results of the one before instead of adding to them.
void ZVNVPCCImport::parseText(const QString& text)
{
    parsed_ = true;
    payments_.clear();
    leftOutLines_.clear();
    dataLines_ = 0;
    using Reason = ZVNPaymentsImporter::LeftOutReason;
    // The pair \r\n comes first so that it counts as one line end; otherwise each such line would
    // be followed by an empty one and the reported line numbers would run ahead.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|[\n\r\v\f\u0085\u2028\u2029]"));
    const QStringList lines = text.split(lineEnd);
    const ZVNClearingsManager& clearings = ZVNClearingsManager::sharedClearingsManager();
    for (int index = 0; index < lines.size(); ++index) {
        const QString& line = lines.at(index);
        if (line.trimmed().isEmpty())
            continue;
        ++dataLines_;
        const int lineNumber = index + 1;
        // The untrimmed line is split, because tabs at its end stand for empty last fields and are
        // needed to reach the field count.
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() < vpccFieldsPerLine) {
            leftOutLines_.append({lineNumber, Reason::FieldCount, QString::number(fields.size()), vpccFieldsPerLine});
            continue;
        }
        // The list writes amounts with "."; a line may leave amount and date for the user to fill in.
        const QString amountText = fields.at(8).trimmed();
        const ImportedAmount amountRead = importedAmount(amountText, DecimalMark::Point, true);
        if (amountRead.isRefused()) {
            leftOutLines_.append({lineNumber, ZVNPaymentsImporter::leftOutReasonOfAmount(amountRead.fault), amountText});
            continue;
        }
        const std::optional<Decimal>& amount = amountRead.amount;
        const QString dateText = fields.at(9).trimmed();
        const ImportedDate dateRead = importedDate(dateText, {ImportedDateForm::LooseDayMonthYear}, true);
        if (dateRead.isRefused()) {
            leftOutLines_.append({lineNumber, Reason::BadDate, dateText});
            continue;
        }
        const QDateTime date = dateRead.startOfDay();
        // Field 1 goes before field 0: "A" in field 0 and "B" in field 1 give "B A". Field 2, when
        // filled, becomes the beneficiary instead, and this name is still kept as benName.
        const QString fullName = fields.at(1).isEmpty() ? fields.at(0)
                                                        : QStringLiteral("%1 %2").arg(fields.at(1), fields.at(0));
        const QString beneficiary = fields.at(2).isEmpty() ? fullName : fields.at(2);
        if (beneficiary.trimmed().isEmpty()) {
            leftOutLines_.append({lineNumber, Reason::NoBeneficiary, QString()});
            continue;
        }
        const QString account = fields.at(5);
        std::shared_ptr<Payment> payment;
        // A postal account needs no bank, so on this path the clearing and bank columns (6 and 10
        // to 12) are not used.
        if (CheckSum::checkPAWithoutRef(account)) {
            payment = AllPayments::newPaymentOfClass(QStringLiteral("PaymentVP"));
        } else {
            payment = AllPayments::newPaymentOfClass(QStringLiteral("PaymentCC"));
            QString clearing = fields.at(6);
            // The line's own clearing wins over the one taken from a Swiss IBAN. With neither it
            // stays empty and the directory is not asked.
            if (clearing.isEmpty() && isSwissIBAN(account))
                clearing = institutionIdOfIBAN(account);
            // Zip, city and name are each completed separately: a line that gives only the city
            // keeps it and takes zip and name from the directory.
            const QString bankZip =
                !fields.at(11).isEmpty() ? fields.at(11)
                                         : (clearing.isEmpty() ? QString() : clearings.bankZipForClearing(clearing));
            const QString bankCity =
                !fields.at(12).isEmpty() ? fields.at(12)
                                         : (clearing.isEmpty() ? QString() : clearings.bankCityForClearing(clearing));
            const QString bankName =
                !fields.at(10).isEmpty()
                    ? fields.at(10)
                    : (clearing.isEmpty() ? QString() : clearings.bankNameShortForClearing(clearing));
            setIfNotEmpty(*payment, "bankZip", bankZip);
            setIfNotEmpty(*payment, "bankCity", bankCity);
            setIfNotEmpty(*payment, "benClearing", clearing);
            setIfNotEmpty(*payment, "bankName", bankName);
        }
        if (!payment)
            continue;
        setIfNotEmpty(*payment, "beneficiary", beneficiary);
        setIfNotEmpty(*payment, "benName", fullName);
        setIfNotEmpty(*payment, "benZip", fields.at(3));
        setIfNotEmpty(*payment, "benCity", fields.at(4));
        setIfNotEmpty(*payment, "benCommunications", fields.at(7));
        if (amount)
            payment->setValueForKey(QStringLiteral("amount"), QVariant::fromValue(*amount));
        if (date.isValid())
            payment->setValueForKey(QStringLiteral("date"), date);
        setIfNotEmpty(*payment, "memo", fields.at(13));
        setIfNotEmpty(*payment, "accText", fields.at(14));
        // Passed on as the text of the list, not as the parsed date; when field 15 is empty, the
        // payment date's text from field 9 serves.
        setIfNotEmpty(*payment, "accDate", fields.at(15).isEmpty() ? fields.at(9) : fields.at(15));
        setIfNotEmpty(*payment, "accAccountNumber", fields.at(16));
        setIfNotEmpty(*payment, "accAnything", fields.at(17));
        setIfNotEmpty(*payment, "benAccount", account);
        // Payments keep the order of the lines, and two lines for the same beneficiary give two
        // payments.
        payments_.append(payment);
    }
}
