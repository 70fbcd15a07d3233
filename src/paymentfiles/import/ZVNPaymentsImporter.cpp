#include "ZVNPaymentsImporter.h"

#include "foundation/ImportedValues.h"
#include "foundation/Localization.h"
#include "platform/TextEncoding.h"
#include "rules/AccountRules.h"
#include "rules/CheckSum.h"
#include "rules/EzagSpecsForForeignPayments.h"
#include "rules/ZVNClearingsManager.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>

namespace {

enum Position {
    DatePos = 2,
    AmountPos = 3,
    CurrencyPos = 4,
    BeneficiaryPos = 5,
    AccountPos = 6,
    BankPostAccountPos = 8,
    BankPos = 9,
    MemoPos = 10,
    CommunicationPos = 11,
    ReferencePos = 12,
    CountryPos = 14,
    FieldsPerLine = 15,
};

QString field(const QStringList& fields, int position)
{
    return position < fields.size() ? fields.at(position) : QString();
}

QStringList blockParts(const QString& block)
{
    // Parts are trimmed first: "Firm, Street, 8000 Zürich" must give 8000, not nothing.
    QStringList parts = block.split(QLatin1Char(','));
    for (QString& part : parts)
        part = part.trimmed();
    return parts;
}

// The amount of a list: "1234.50", "1'234.50", "1 234,50"; empty stays empty (a template without amount).
ImportedAmount listAmount(const QString& text)
{
    return importedAmount(text, DecimalMark::PointOrComma, true);
}

// The execution date, empty when the line has none.
ImportedDate listDate(const QString& text)
{
    return importedDate(text,
                        {ImportedDateForm::LooseDayMonthYear, ImportedDateForm::IsoDate, ImportedDateForm::DayMonthShortYear,
                         ImportedDateForm::SlashedDayMonthYear},
                        true);
}

} // namespace

ZVNPaymentsImporter::ZVNPaymentsImporter()
    : ZVNPaymentsImporter(EzagSpecsForForeignPayments::sharedEzagSpecs())
{
}

ZVNPaymentsImporter::ZVNPaymentsImporter(const EzagSpecsForForeignPayments& ezagSpecs)
    : ezagSpecs_(ezagSpecs)
{
}

const QString& ZVNPaymentsImporter::quoteSet()
{
    static const QString set = QStringLiteral("\" \n\r");
    return set;
}

QStringList ZVNPaymentsImporter::fieldsOfLine(const QString& line)
{
    QStringList fields;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                    current += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('"') && current.trimmed().isEmpty()) {
            current.clear();
            quoted = true;
        } else if (c == QLatin1Char(';')) {
            fields.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    fields.append(current);
    return fields;
}

QStringList ZVNPaymentsImporter::withoutArchive(const QStringList& fields)
{
    QStringList result = fields;
    if (result.size() == FieldsPerLine + 1)
        result.removeAt(3);
    return result;
}

QStringList ZVNPaymentsImporter::filteredArray(const QStringList& fields)
{
    const QString& set = quoteSet();
    QStringList result;
    result.reserve(fields.size());
    for (const QString& text : fields) {
        qsizetype begin = 0;
        qsizetype end = text.size();
        while (begin < end && set.contains(text.at(begin)))
            ++begin;
        while (end > begin && set.contains(text.at(end - 1)))
            --end;
        result.append(text.mid(begin, end - begin));
    }
    return result;
}

bool ZVNPaymentsImporter::parseString(const QString& text)
{
    paymentsDictionaries_.clear();
    leftOutLines_.clear();
    replacedLines_ = 0;
    dataLines_ = 0;
    // Line numbers the user can find in an editor: CR LF, LF and CR each end one line.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(lineEnd);
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    if (lines.size() <= 1)
        return true;
    for (int index = 1; index < lines.size(); ++index) {
        const QString& line = lines.at(index);
        if (line.trimmed().isEmpty())
            continue;
        ++dataLines_;
        const int lineNumber = index + 1;
        const QStringList fields = withoutArchive(filteredArray(fieldsOfLine(line)));
        if (fields.size() != FieldsPerLine) {
            // The count as the file has it, archive column included.
            leftOutLines_.append({lineNumber, LeftOutReason::FieldCount,
                                  QString::number(fieldsOfLine(line).size())});
            continue;
        }
        const QString type = typeForRecord(fields);
        if (type.isNull()) {
            leftOutLines_.append({lineNumber, LeftOutReason::NoKind, field(fields, AccountPos)});
            continue;
        }
        std::optional<QVariantMap> record = paymentForRecord(fields);
        if (!record) {
            leftOutLines_.append({lineNumber, LeftOutReason::KindWithoutForm, type});
            continue;
        }
        const QString beneficiary = record->value(QStringLiteral("beneficiary")).toString();
        if (beneficiary.isEmpty()) {
            leftOutLines_.append({lineNumber, LeftOutReason::NoBeneficiary, QString()});
            continue;
        }
        const ImportedAmount amount = listAmount(field(fields, AmountPos));
        if (amount.isRefused()) {
            leftOutLines_.append({lineNumber, leftOutReasonOfAmount(amount.fault), field(fields, AmountPos)});
            continue;
        }
        const ImportedDate date = listDate(field(fields, DatePos));
        if (date.isRefused()) {
            leftOutLines_.append({lineNumber, LeftOutReason::BadDate, field(fields, DatePos)});
            continue;
        }
        // The forms the payments read: "1234.5" and "dd.MM.yyyy".
        record->insert(QStringLiteral("amount"), amount.amount ? amount.amount->toString() : QString());
        record->insert(QStringLiteral("date"),
                       date.date.isValid() ? date.date.toString(QStringLiteral("dd.MM.yyyy")) : QString());
        if (paymentsDictionaries_.contains(beneficiary))
            ++replacedLines_;
        paymentsDictionaries_.insert(beneficiary, *record);
    }
    return true;
}

QString ZVNPaymentsImporter::typeForRecord(const QStringList& fields) const
{
    const QString account = field(fields, AccountPos);
    const QString bankPostAccount = field(fields, BankPostAccountPos);
    const QString country = field(fields, CountryPos);
    if (country.isEmpty()) {
        if (account.isEmpty())
            return QStringLiteral("PaymentMP");
        if (CheckSum::checkPAWithoutRef(account))
            return QStringLiteral("PaymentVP");
        if (CheckSum::checkPAWithRef(account))
            return field(fields, BankPos).isEmpty() ? QStringLiteral("PaymentBP") : QStringLiteral("PaymentBB");
        if (!bankPostAccount.isEmpty())
            return QStringLiteral("PaymentVB");
        if (account.size() < 3)
            return QString();
        if (account.left(2).toUpper() == QLatin1String("CH"))
            return QStringLiteral("PaymentCC");
        return QStringLiteral("PaymentEB");
    }
    const QString currency = field(fields, CurrencyPos).toUpper();
    if (isServedByPostalPayments(country)) {
        if (account.isEmpty())
            return QStringLiteral("PaymentEPM");
        if (!bankPostAccount.isEmpty())
            return QStringLiteral("PaymentEPP");
        return currency == QLatin1String("EUR") ? QStringLiteral("PaymentGIP") : QStringLiteral("PaymentEPB");
    }
    if (ezagSpecs_.isBIC(field(fields, BankPos)) && currency == QLatin1String("EUR"))
        return QStringLiteral("PaymentSEPA");
    return QStringLiteral("PaymentIPI");
}

// Countries the foreign postal products list. The country-name look-up alone knows every country, which
// would type every foreign line as a postal payment and drop SEPA and SWIFT payments with it.
bool ZVNPaymentsImporter::isServedByPostalPayments(const QString& country) const
{
    if (ezagSpecs_.countryNameForIsoCode(country).isEmpty())
        return false;
    static const char* const products[] = {"epp", "epm", "epb", "gip"};
    static const char* const types[] = {"swiss", "foreign"};
    for (const char* product : products)
        for (const char* type : types)
            if (ezagSpecs_.countriesISOForProductKeyTypeKey(QString::fromLatin1(product), QString::fromLatin1(type))
                    .contains(country))
                return true;
    return false;
}

const QMap<QString, ZVNPaymentsImporter::Handler>& ZVNPaymentsImporter::handlers()
{
    static const QMap<QString, Handler> table{
        {QStringLiteral("PaymentVP"), &ZVNPaymentsImporter::PaymentVPForRecordType},
        {QStringLiteral("PaymentVB"), &ZVNPaymentsImporter::PaymentVBForRecordType},
        {QStringLiteral("PaymentBP"), &ZVNPaymentsImporter::PaymentBPForRecordType},
        {QStringLiteral("PaymentBB"), &ZVNPaymentsImporter::PaymentBBForRecordType},
        {QStringLiteral("PaymentCC"), &ZVNPaymentsImporter::PaymentCCForRecordType},
        {QStringLiteral("PaymentSEPA"), &ZVNPaymentsImporter::PaymentSEPAForRecordType},
        {QStringLiteral("PaymentIPI"), &ZVNPaymentsImporter::PaymentIPIForRecordType},
        {QStringLiteral("PaymentEB"), &ZVNPaymentsImporter::PaymentEBForRecordType},
        {QStringLiteral("PaymentMP"), &ZVNPaymentsImporter::PaymentMPForRecordType},
        {QStringLiteral("PaymentEPM"), &ZVNPaymentsImporter::PaymentEPMForRecordType},
    };
    return table;
}

std::optional<QVariantMap> ZVNPaymentsImporter::paymentForRecord(const QStringList& fields) const
{
    const QString type = typeForRecord(fields);
    const auto handler = handlers().find(type);
    if (type.isNull() || handler == handlers().cend())
        return std::nullopt;
    return (this->*handler.value())(fields, type);
}

QVariantMap ZVNPaymentsImporter::commonRecord(const QStringList& fields, const QString& type) const
{
    const QString block = field(fields, BeneficiaryPos);
    const QString name = nameInString(block);
    return {
        {QStringLiteral("ZolvanPaymentType"), type},
        {QStringLiteral("beneficiary"), name},
        {QStringLiteral("benName"), name},
        {QStringLiteral("benComplement"), complementInString(block)},
        {QStringLiteral("benAdress"), adressInString(block)},
        {QStringLiteral("benZip"), zipInString(block)},
        {QStringLiteral("benCity"), cityInString(block)},
        {QStringLiteral("memo"), field(fields, MemoPos)},
        {QStringLiteral("amount"), field(fields, AmountPos)},
        {QStringLiteral("date"), field(fields, DatePos)},
    };
}

void ZVNPaymentsImporter::putBankBlock(QVariantMap& record, const QString& block, bool withComplementAndAdress)
{
    record.insert(QStringLiteral("bankName"), nameInString(block));
    if (withComplementAndAdress) {
        record.insert(QStringLiteral("bankComplement"), complementInString(block));
        record.insert(QStringLiteral("bankAdress"), adressInString(block));
    }
    record.insert(QStringLiteral("bankZip"), zipInString(block));
    record.insert(QStringLiteral("bankCity"), cityInString(block));
}

QVariantMap ZVNPaymentsImporter::PaymentVPForRecordType(const QStringList& fields, const QString& type) const
{
    QVariantMap record = commonRecord(fields, type);
    record.insert(QStringLiteral("currency"), field(fields, CurrencyPos));
    record.insert(QStringLiteral("benAccount"), field(fields, AccountPos));
    record.insert(QStringLiteral("benCommunications"), field(fields, CommunicationPos));
    return record;
}

QVariantMap ZVNPaymentsImporter::PaymentVBForRecordType(const QStringList& fields, const QString& type) const
{
    QVariantMap record = PaymentVPForRecordType(fields, type);
    record.insert(QStringLiteral("bankPostAccount"), field(fields, BankPostAccountPos));
    putBankBlock(record, field(fields, BankPos), true);
    return record;
}

QVariantMap ZVNPaymentsImporter::PaymentBPForRecordType(const QStringList& fields, const QString& type) const
{
    QVariantMap record = commonRecord(fields, type);
    record.insert(QStringLiteral("currency"), field(fields, CurrencyPos));
    record.insert(QStringLiteral("benAccount"), field(fields, AccountPos));
    record.insert(QStringLiteral("benReference"), field(fields, ReferencePos));
    return record;
}

QVariantMap ZVNPaymentsImporter::PaymentBBForRecordType(const QStringList& fields, const QString& type) const
{
    QVariantMap record = PaymentBPForRecordType(fields, type);
    putBankBlock(record, field(fields, BankPos), false);
    return record;
}

QVariantMap ZVNPaymentsImporter::PaymentCCForRecordType(const QStringList& fields, const QString& type) const
{
    QVariantMap record = PaymentVPForRecordType(fields, type);
    QString bankName, clearing, zip, city;
    if (getBankNameGetClearingGetZipGetCityForIBANZip(&bankName, &clearing, &zip, &city,
                                                      field(fields, AccountPos),
                                                      record.value(QStringLiteral("benZip")).toString())) {
        record.insert(QStringLiteral("bankName"), bankName);
        record.insert(QStringLiteral("bankZip"), zip);
        record.insert(QStringLiteral("benClearing"), clearing);
        record.insert(QStringLiteral("bankCity"), city);
    }
    return record;
}

QVariantMap ZVNPaymentsImporter::PaymentSEPAForRecordType(const QStringList& fields, const QString& type) const
{
    QVariantMap record = commonRecord(fields, type);
    record.insert(QStringLiteral("benAccount"), field(fields, AccountPos));
    record.insert(QStringLiteral("reference"), field(fields, CommunicationPos));
    record.insert(QStringLiteral("bankName"), field(fields, BankPos));
    return record;
}

QVariantMap ZVNPaymentsImporter::PaymentIPIForRecordType(const QStringList& fields, const QString& type) const
{
    QVariantMap record = commonRecord(fields, type);
    record.insert(QStringLiteral("currency"), field(fields, CurrencyPos));
    record.insert(QStringLiteral("benAccount"), field(fields, AccountPos));
    record.insert(QStringLiteral("reference"), field(fields, CommunicationPos));
    record.insert(QStringLiteral("bankName"), field(fields, BankPos));
    if (ezagSpecs_.isBIC(field(fields, BankPos)))
        record.insert(QStringLiteral("isSwift"), true);
    return record;
}

QVariantMap ZVNPaymentsImporter::PaymentEBForRecordType(const QStringList& fields, const QString& type) const
{
    return PaymentVBForRecordType(fields, type);
}

QVariantMap ZVNPaymentsImporter::PaymentMPForRecordType(const QStringList& fields, const QString& type) const
{
    QVariantMap record = commonRecord(fields, type);
    record.insert(QStringLiteral("currency"), field(fields, CurrencyPos));
    record.insert(QStringLiteral("benCommunications"), field(fields, CommunicationPos));
    return record;
}

QVariantMap ZVNPaymentsImporter::PaymentEPMForRecordType(const QStringList& fields, const QString& type) const
{
    return PaymentMPForRecordType(fields, type);
}

QString ZVNPaymentsImporter::nameInString(const QString& block)
{
    return block.isEmpty() ? QString(QLatin1String("")) : blockParts(block).constFirst();
}

QString ZVNPaymentsImporter::complementInString(const QString& block)
{
    const QStringList parts = blockParts(block);
    return parts.size() >= 4 ? parts.at(1) : QString(QLatin1String(""));
}

QString ZVNPaymentsImporter::adressInString(const QString& block)
{
    const QStringList parts = blockParts(block);
    if (parts.size() >= 4)
        return parts.at(2);
    return parts.size() == 3 ? parts.at(1) : QString(QLatin1String(""));
}

QString ZVNPaymentsImporter::zipInString(const QString& block)
{
    const QStringList parts = blockParts(block);
    return parts.size() < 2 ? QString(QLatin1String("")) : zipInZipCity(parts.constLast());
}

QString ZVNPaymentsImporter::cityInString(const QString& block)
{
    const QStringList parts = blockParts(block);
    return parts.size() < 2 ? QString(QLatin1String("")) : cityInZipCity(parts.constLast());
}

QString ZVNPaymentsImporter::zipInZipCity(const QString& zipCity)
{
    qsizetype digits = 0;
    while (digits < zipCity.size() && zipCity.at(digits).isDigit() && zipCity.at(digits).unicode() < 128)
        ++digits;
    return zipCity.left(digits);
}

QString ZVNPaymentsImporter::cityInZipCity(const QString& zipCity)
{
    const qsizetype digits = zipInZipCity(zipCity).size();
    if (digits == 0)
        return zipCity; // a town without postal code keeps its first letter
    return zipCity.mid(digits + 1).trimmed();
}

bool ZVNPaymentsImporter::getBankNameGetClearingGetZipGetCityForIBANZip(QString* bankName, QString* clearing,
                                                                      QString* zip, QString* city,
                                                                      const QString& iban, const QString& zip2)
{
    const QString institution = institutionIdOfIBAN(iban);
    if (institution.isEmpty())
        return false;
    const ClearingEntries found =
        ZVNClearingsManager::sharedClearingsManager().foundForClearingInIBANZip(institution, zip2);
    if (found.isEmpty())
        return false;
    const ClearingEntry& entry = found.constFirst();
    if (bankName)
        *bankName = entry.value(ClearingKeys::bank);
    if (clearing)
        *clearing = institution;
    if (zip)
        *zip = entry.value(ClearingKeys::zip);
    if (city)
        *city = entry.value(ClearingKeys::city);
    return true;
}

ZVNPaymentsImporter::UTF16Order ZVNPaymentsImporter::utf16OrderOfListData(const QByteArray& data, int* markSize)
{
    if (markSize)
        *markSize = 0;
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        if (markSize)
            *markSize = 2;
        return data.startsWith("\xFF") ? UTF16Order::LittleEndian : UTF16Order::BigEndian;
    }
    const qsizetype pairs = std::min<qsizetype>(data.size() / 2, 4096);
    qsizetype evenNuls = 0;
    qsizetype oddNuls = 0;
    for (qsizetype i = 0; i < pairs; ++i) {
        evenNuls += data.at(2 * i) == '\0';
        oddNuls += data.at(2 * i + 1) == '\0';
    }
    if (pairs == 0 || (evenNuls > 0 && oddNuls > 0))
        return UTF16Order::None;
    if (oddNuls * 4 >= pairs && oddNuls > 0)
        return UTF16Order::LittleEndian;
    if (evenNuls * 4 >= pairs && evenNuls > 0)
        return UTF16Order::BigEndian;
    return UTF16Order::None;
}

QString ZVNPaymentsImporter::textOfListData(const QByteArray& data)
{
    int markSize = 0;
    const UTF16Order order = utf16OrderOfListData(data, &markSize);
    if (order != UTF16Order::None) {
        QStringDecoder decoder(order == UTF16Order::LittleEndian ? QStringConverter::Utf16LE
                                                                 : QStringConverter::Utf16BE,
                               QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(QByteArrayView(data).sliced(markSize));
    }
    if (data.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(data.mid(3));
    bool beyondAscii = false;
    for (const char byte : data)
        if (static_cast<unsigned char>(byte) >= 0x80) {
            beyondAscii = true;
            break;
        }
    if (beyondAscii) {
        if (const auto utf8 = TextEncoding::decode(data, TextEncoding::Encoding::UTF8))
            return *utf8;
    }
    if (const auto western = TextEncoding::decode(data, TextEncoding::Encoding::Windows1252))
        return *western;
    return QString::fromLatin1(data);
}

// The kind as the user knows it from its form's title ("PaymentGIP" -> "International giro"); the class
// name only where no title exists.
QString ZVNPaymentsImporter::kindTitle(const QString& paymentClass)
{
    const QLatin1String prefix("Payment");
    const QString key = QStringLiteral("slipKind") +
                        (paymentClass.startsWith(prefix) ? paymentClass.mid(prefix.size()) : paymentClass);
    const QString title = localizedStringFromTable(QStringLiteral("LocalizedSlipFieldTitles"), key);
    return title == key ? paymentClass : title;
}

QString ZVNPaymentsImporter::reasonText(const LeftOutLine& line)
{
    static const char* const keys[] = {"leftOutFieldCount", "leftOutNoKind",     "leftOutKindWithoutForm",
                                       "leftOutNoBeneficiary", "leftOutBadAmount", "leftOutBadDate",
                                       "leftOutNegativeAmount"};
    const QString text = localizedStringFromTable(QStringLiteral("LocalizedImports"),
                                                  QString::fromLatin1(keys[static_cast<int>(line.reason)]));
    switch (line.reason) {
    case LeftOutReason::FieldCount:
        return text.arg(line.lineNumber).arg(line.detail).arg(line.expectedFields);
    case LeftOutReason::NoBeneficiary:
        return text.arg(line.lineNumber);
    case LeftOutReason::KindWithoutForm:
        return text.arg(line.lineNumber).arg(kindTitle(line.detail));
    default:
        return text.arg(line.lineNumber).arg(line.detail);
    }
}

std::optional<QByteArray> ZVNPaymentsImporter::readListFile(const QString& path, ListFileFailure* failure,
                                                            QString* systemError)
{
    *failure = ListFileFailure::None;
    const QFileInfo info(path);
    if (!info.isFile()) {
        *failure = ListFileFailure::NotAFile;
        return std::nullopt;
    }
    if (info.size() > maximumListFileSize) {
        *failure = ListFileFailure::TooLarge;
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *failure = ListFileFailure::Unreadable;
        if (systemError)
            *systemError = file.errorString();
        return std::nullopt;
    }
    // A file that grew since it was measured is still read only up to the limit and then refused.
    QByteArray data = file.read(maximumListFileSize + 1);
    if (data.size() > maximumListFileSize) {
        *failure = ListFileFailure::TooLarge;
        return std::nullopt;
    }
    return data;
}

ZVNPaymentsImporter::LeftOutReason ZVNPaymentsImporter::leftOutReasonOfAmount(ImportedValueFault fault)
{
    return fault == ImportedValueFault::Negative ? LeftOutReason::NegativeAmount : LeftOutReason::BadAmount;
}
