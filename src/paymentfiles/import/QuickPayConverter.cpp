/*
 * Turns a folder of QuickPay XML exports into own accounts and payments. parseGetErrorMessage
 * drives the work: it finds the accounts file and the payments file by their content, keeps the
 * accounts document for lookups, and streams the payments one element at a time through
 * paymentInXMLDocument. The accounts must be loaded first, because each payment built looks for
 * its debit account there and adds a new one if none matches. Elements that give no payment are
 * collected and written to a file of rejects, whereas a broken payments file discards all results.
 * zvnMyAccounts and zvnPayments then hand out what was made.
 */
#include "paymentfiles/import/QuickPayConverter.h"

#include "foundation/AmountHelpers.h"
#include "foundation/DateHelpers.h"
#include "foundation/ImportedValues.h"
#include "foundation/Localization.h"
#include "model/CreditTransferElement.h"
#include "model/MyAccount.h"
#include "model/QRBillPayloadWriter.h"
#include "model/kinds/PaymentBB.h"
#include "model/kinds/PaymentBP.h"
#include "model/kinds/PaymentCC.h"
#include "model/kinds/PaymentCH.h"
#include "model/kinds/PaymentEB.h"
#include "model/kinds/PaymentEBSWIFT.h"
#include "model/kinds/PaymentIPI.h"
#include "model/kinds/PaymentISO.h"
#include "model/kinds/PaymentQR.h"
#include "model/kinds/PaymentSEPA.h"
#include "model/kinds/PaymentVB.h"
#include "model/kinds/PaymentVP.h"
#include "binder/ZVNBeneficiaryConversions.h"
#include "paymentfiles/import/ZVNPaymentsImporter.h"
#include "platform/AtomicFile.h"
#include "platform/StandardFolders.h"
#include "rules/AccountRules.h"
#include "rules/CheckSum.h"
#include "rules/ZVNClearingsManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtDebug>

namespace {

// Writes a field by its key. A false return counts as a programming error: debug builds stop and
// name the key, while release builds compile the assertion away, which is why the variable is
// marked as unused.
void putQuickPay(Payment& payment, const char* key, const QVariant& value)
{
    const bool written = payment.setValueForKey(QLatin1String(key), value);
    Q_ASSERT_X(written, "QuickPayConverter", key);
    Q_UNUSED(written);
}

QString withoutBlanksUpper(QString text)
{
    // Removes the plain space only, as used in grouped IBANs; tabs and other white space stay.
    text.remove(QLatin1Char(' '));
    return text.toUpper();
}

QString misc(const char* key)
{
    return localizedMiscString(QLatin1String(key));
}

// The far past stands for a date the export left out (or could not be read).
QDateTime dateOrFarPast(const ImportedDate& date)
{
    return date.date.isValid() ? date.startOfDay() : QDateTime(QDate(1, 1, 1), QTime(0, 0));
}

} // namespace

QuickPayConverter::QuickPayConverter(const QString& directoryPath)
    : directoryPath_(directoryPath), rejectsFolder_(StandardFolders::desktopPath())
{
}

QuickPayConverter::~QuickPayConverter() = default;

ImportedDate QuickPayConverter::importedQuickPayDate(const QString& text)
{
    // An empty date stays empty (the far past below), as the export leaves dates out.
    return importedDate(text, {ImportedDateForm::DayMonthYear}, true);
}

// Returns the far past for empty and for unreadable text alike. paymentInXMLDocument needs to tell
// these apart and therefore calls importedQuickPayDate itself.
QDateTime QuickPayConverter::dateWithString(const QString& text)
{
    return dateOrFarPast(importedQuickPayDate(text));
}

QString QuickPayConverter::communicationsWithLine1Line2Line3Line4(const QString& line1, const QString& line2,
                                                                  const QString& line3, const QString& line4)
{
    QStringList lines;
    // Empty lines are dropped and leave no gap: "a", "", "b", "" becomes two lines, a and b. A
    // line holding only blanks is not empty and stays.
    for (const QString& line : {line1, line2, line3, line4})
        if (!line.isEmpty())
            lines << line;
    return lines.join(QLatin1Char('\n'));
}

QString QuickPayConverter::zipCityWithZipCity(const QString& zip, const QString& city)
{
    // The separating blank appears only between two present parts, so a missing postal code or
    // town leaves no stray blank; with both missing the result is empty.
    if (!zip.isEmpty() && !city.isEmpty())
        return zip + QLatin1Char(' ') + city;
    return zip.isEmpty() ? city : zip;
}

QString QuickPayConverter::zipInPmtHolderAddressL4GetCity(const QString& line, QString* city)
{
    // The postal code as it stands, as the semicolon list reads it: a foreign "01067" keeps its zero, and
    // the town starts after all of its digits.
    const QString zip = ZVNPaymentsImporter::zipInZipCity(line);
    // Cutting by length relies on the postal code being the very start of the line. "3000 Bern"
    // gives 3000 and, after trimming, Bern; a line without a code is taken whole as the town.
    if (city)
        *city = zip.isEmpty() ? line : line.mid(zip.size()).trimmed();
    return zip;
}

// Returns an IBAN exactly as given, grouping included, and derives one from a postal account
// number. Anything else gives an empty text, so an ordinary bank account number never ends up in
// an IBAN field.
QString QuickPayConverter::ibanWithAccount(const QString& account)
{
    if (CheckSum::checkIban(account))
        return account;
    if (CheckSum::checkPAWithoutRef(account))
        return ibanForPostalAccount(account);
    return QString();
}

// Returns true even when single payments were rejected; false means that a file is missing,
// doubled or unreadable. Use a converter for one call only: the files found are remembered in
// members, so a second run would take the same files for duplicates.
bool QuickPayConverter::parseGetErrorMessage(QString* message)
{
    auto fail = [message](const QString& text) {
        if (message)
            *message = text;
        return false;
    };
    const QDir directory(directoryPath_);
    if (directoryPath_.isEmpty() || !directory.exists())
        return fail(misc("qpXmlImportStandardError"));
    const QStringList entries = directory.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    // A quick test that counts entries of any sort, folders included. Whether both needed files
    // are really there is decided after the loop.
    if (entries.size() <= 1)
        return fail(misc("qpXmlImportNotEnoughFiles"));
    bool duplicate = false;
    QString readingError;
    for (const QString& name : entries) {
        if (QFileInfo(name).suffix() != QLatin1String("xml"))
            continue;
        const QString path = directory.filePath(name);
        QString error;
        std::optional<XmlDocument> document = XmlDocument::parseFile(path, &error);
        if (!document) {
            // The search ends here, but the error is only remembered: duplicates are reported
            // ahead of it, and if both files were found earlier in name order, the import goes on
            // without it.
            readingError = error.isEmpty() ? name : error;
            break;
        }
        // Payments are looked for first, so a document containing both elements counts as the
        // payments file.
        if (!document->firstNode(QStringLiteral("//Payments")).isNull()) {
            duplicate = duplicate || !paymentsPath_.isEmpty();
            // Only the path is kept, since parsePayments streams the file again later; the
            // accounts document is kept whole because it is queried for each payment.
            if (paymentsPath_.isEmpty())
                paymentsPath_ = path;
        } else if (!document->firstNode(QStringLiteral("//Accounts")).isNull()) {
            duplicate = duplicate || myAccountsXmlDocument_.has_value();
            if (!myAccountsXmlDocument_)
                myAccountsXmlDocument_ = std::move(document);
        }
    }
    if (duplicate)
        return fail(misc("qpXmlImportDuplicateFiles"));
    if (!paymentsPath_.isEmpty() && myAccountsXmlDocument_) {
        parseAccounts();
        const QString broken = parsePayments();
        if (!broken.isEmpty()) {
            // By now accounts and a part of the payments may have been collected. All of it goes,
            // together with rejects and refusals, so that the getters cannot hand out a partial
            // import.
            zvnPaymentsByOrderDates_.clear();
            zvnMyAccounts_.clear();
            addedMyAccounts_.clear();
            addedOrder_.clear();
            rejected_.clear();
            refusals_.clear();
            return fail(misc("qpXmlImportXMLError").replace(QLatin1String("%@"), broken));
        }
        // Runs only after the payments file was read to its end. A failure to write the rejects is
        // kept in rejectsError_ and does not undo the import.
        writeRejects();
        return true;
    }
    if (!readingError.isEmpty())
        return fail(misc("qpXmlImportXMLError").replace(QLatin1String("%@"), readingError));
    return fail(misc("qpXmlImportNotEnoughFiles"));
}

// Makes one own account of each Account element. The document is used without a test, so the
// caller must have loaded it.
void QuickPayConverter::parseAccounts()
{
    const QList<XmlNode> accounts = myAccountsXmlDocument_->nodes(QStringLiteral("//Account"));
    for (const XmlNode& node : accounts) {
        auto text = [&node](const char* name) { return node.lastText(QLatin1String(name)); };
        auto account = MyAccount::create();
        const QString number = text("Acc_Number");
        account->setMyClearing(text("Acc_Clearing"));
        account->setMyCurrency(text("Acc_Currency"));
        account->setMyName(text("Acc_HolderAddressL1"));
        account->setMyAdress(text("Acc_HolderAddressL2"));
        account->setMyZip(text("Acc_HolderZipCode"));
        account->setMyCity(text("Acc_HolderCity"));
        account->setMyAccountName(text("Acc_Name"));
        account->setMyAccount(number);
        account->setAccMyAccountNumber(text("Acc_Imputation"));
        account->setMyIBAN(ibanWithAccount(number));
        // A number that passes as a postal account makes the account an ".ezag" one; all others,
        // IBANs among them, become ".dta".
        account->setMyType(CheckSum::checkPAWithoutRef(number) ? QStringLiteral(".ezag") : QStringLiteral(".dta"));
        // Asked of the account itself, and therefore only after the fields above have been filled
        // in.
        account->setMyBankNameShortUserDefined(account->myBankShortComputed());
        zvnMyAccounts_ << account;
    }
}

// Returns an empty text on success, otherwise a description of where the file broke. Because the
// file is streamed, only one Payment element at a time is built as a document; rejected ones are
// kept as bytes.
QString QuickPayConverter::parsePayments()
{
    const QString fileName = QFileInfo(paymentsPath_).fileName();
    QFile file(paymentsPath_);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: %2").arg(fileName, file.errorString());
    QXmlStreamReader reader(&file);
    int started = 0;      // Payment elements begun
    bool inside = false;  // the reader stopped within one
    // Each Payment element is copied token by token (re-escaped by the writer, so "&" and "<" survive) and
    // read back as a document of its own.
    while (!reader.atEnd()) {
        reader.readNext();
        // The whole local name is compared, so the enclosing Payments element does not match.
        if (!reader.isStartElement() || reader.name() != QLatin1String("Payment"))
            continue;
        // Counts rejected payments too, so that the number in a message is the position of the
        // element in the file.
        ++started;
        inside = true;
        QByteArray element;
        QXmlStreamWriter writer(&element);
        // The first token is the start of Payment itself and raises the depth to 1. For a payment
        // with one text field the depth runs 1, 2, 2, 1, 0, and 0 marks the matching end.
        int depth = 0;
        do {
            if (reader.isStartElement())
                ++depth;
            else if (reader.isEndElement())
                --depth;
            // The copy carries no DTD, so an entity reference in it would have no declaration to
            // resolve it.
            if (!reader.isDTD() && !reader.isEntityReference())
                writer.writeCurrentToken(reader);
            // Leaves before the next read, so the reader still stands on the end tag and the outer
            // loop moves on from there without skipping a following Payment.
            if (depth == 0)
                break;
            reader.readNext();
        } while (!reader.atEnd() && !reader.hasError());
        // Either the XML is faulty or the file ended with elements still open. The flag inside
        // stays set, which makes the code after the loop report a failure.
        if (reader.hasError() || depth != 0)
            break;
        inside = false;
        QString error;
        const std::optional<XmlDocument> document = XmlDocument::parse(element, &error);
        std::shared_ptr<Payment> payment = document ? paymentInXMLDocument(*document) : nullptr;
        if (payment) {
            // Groups by the day of the order date; zvnPayments later gives each group one order
            // number.
            zvnPaymentsByOrderDates_[payment->orderDate().date()] << payment;
        } else {
            rejected_ << element;
            // lastRefusal_ is reset only within paymentInXMLDocument. If the copy could not be
            // parsed, it would still describe an earlier payment, hence the test of document.
            // Payments of an unsupported type are rejected without a text here.
            if (document && lastRefusal_.fault != ImportedValueFault::None) {
                const QString where = localizedStringFromTable(QStringLiteral("LocalizedImports"),
                                                               QStringLiteral("refusedWherePayment"))
                                          .arg(started);
                refusals_ << importedValueRefusalText(lastRefusal_.fault, where, lastRefusal_.field,
                                                      lastRefusal_.text);
            }
        }
    }
    if (!reader.hasError() && !inside)
        return QString();
    // The reader stops at the first fault; what it read before may be a fraction of the user's payments,
    // so the caller keeps none of it and says where to look.
    const QString reason = reader.hasError() ? reader.errorString()
                                             : QCoreApplication::translate("QuickPayConverter",
                                                                           "the file ends within it");
    // Names the place as closely as is known: within payment n, before the first one, or after the
    // last complete one. Line and column are those at which the reader stopped.
    const QString where =
        inside ? QCoreApplication::translate("QuickPayConverter", "payment %1 (line %2, column %3)")
                     .arg(started)
                     .arg(reader.lineNumber())
                     .arg(reader.columnNumber())
        : started == 0
            ? QCoreApplication::translate("QuickPayConverter", "before the first payment (line %1, column %2)")
                  .arg(reader.lineNumber())
                  .arg(reader.columnNumber())
            : QCoreApplication::translate("QuickPayConverter", "after payment %1 (line %2, column %3)")
                  .arg(started)
                  .arg(reader.lineNumber())
                  .arg(reader.columnNumber());
    return QStringLiteral("%1, %2: %3").arg(fileName, where, reason);
}

// Wraps the rejected elements in a QuickPay document of their own and records either its path or
// the error. Without rejects no file is made.
void QuickPayConverter::writeRejects()
{
    if (rejected_.isEmpty())
        return;
    QByteArray text("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                    "<QuickPay xmlns=\"http://www.quickpay.ch/schema/export\">\n<Payments>\n");
    for (const QByteArray& element : std::as_const(rejected_))
        text += element + '\n';
    text += "</Payments>\n</QuickPay>\n";
    // A new name each time: an earlier file of rejects is the user's and stays as it is.
    const QDir folder(rejectsFolder_);
    QString path = folder.filePath(QStringLiteral("QuickPay payments not imported.xml"));
    // Tries the plain name first, then the same name with 2, 3 and so on, until one is free.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder.filePath(QStringLiteral("QuickPay payments not imported %1.xml").arg(n));
    AtomicFile out(path);
    // A short write counts as a failure as well, and commit is reached only when all bytes were
    // accepted.
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit()) {
        rejectsError_ = out.errorString();
        qWarning("%s", qPrintable(rejectsError_));
        return;
    }
    // Set after the commit only, so a path in this member stands for a completed file.
    rejectsFilePath_ = path;
}

// Looks at the accounts added during this run before those of the file. This is what keeps a
// second payment from the same unlisted account from adding that account again.
bool QuickPayConverter::myAccountNameIsDefined(const QString& name) const
{
    if (addedMyAccounts_.contains(name))
        return true;
    // The name comes from the export and may contain quotes; xpathLiteral turns it into a literal
    // so that the expression stays well formed.
    return myAccountsXmlDocument_ &&
           !myAccountsXmlDocument_
                ->firstNode(QStringLiteral("//Account[Acc_Name=%1]").arg(XmlDocument::xpathLiteral(name)))
                .isNull();
}

// Finds an account of the file by its number, compared as exact text, so a different grouping does
// not match. The name is written only when the account exists.
bool QuickPayConverter::myAccountNumberExistsGetMyAccountName(const QString& number, QString* name) const
{
    if (!myAccountsXmlDocument_)
        return false;
    const QString literal = XmlDocument::xpathLiteral(number);
    if (myAccountsXmlDocument_->firstNode(QStringLiteral("//Account[Acc_Number=%1]").arg(literal)).isNull())
        return false;
    if (name)
        *name = myAccountsXmlDocument_->lastText(QStringLiteral("//Account[Acc_Number=%1]/Acc_Name").arg(literal));
    return true;
}

// Builds the payment for a single Payment element, or returns null when it cannot. The transaction
// type chooses the kind, the fields common to all kinds follow, and the debit account is matched
// last. Only an unreadable amount or date fills lastRefusal_; other null results leave it empty.
std::shared_ptr<Payment> QuickPayConverter::paymentInXMLDocument(const XmlDocument& document)
{
    auto t = [&document](const char* name) { return document.firstText(QStringLiteral("//") + QLatin1String(name)); };
    const QString type = t("Pmt_TransactionType").trimmed();
    const QString type3 = t("Pmt_TransactionType3").trimmed();
    const QString amountText = t("Pmt_Amount");
    const QString currency = t("Pmt_Currency");
    // Keep the spelling of these names: elements are looked up by their exact name, and a
    // corrected one would no longer match.
    const QString benL1 = t("Pmt_BeneficiaryAddessL1");
    const QString benL2 = t("Pmt_BeneficiaryAddessL2");
    const QString benZip = t("Pmt_BeneficiaryZipCode");
    const QString benCity = t("Pmt_BeneficiaryCity");
    const QString benCountry = t("Pmt_BeneficiaryCountryCode");
    const QString benBankAccount = t("Pmt_BeneficiaryBankAccount");
    const QString benIban = withoutBlanksUpper(t("Pmt_BeneficiaryIban"));
    const QString recL1 = t("Pmt_RecipientAddessL1");
    const QString recL2 = t("Pmt_RecipientAddessL2");
    const QString recL3 = t("Pmt_RecipientAddessL3");
    const QString recZip = t("Pmt_RecipientZipCode");
    const QString recCity = t("Pmt_RecipientCity");
    const QString recCountry = t("Pmt_RecipientCountryCode");
    const QString recPostal = t("Pmt_RecipientPostalAccount");
    const QString recClearing = t("Pmt_RecipientClearing");
    const QString recBankCode = t("Pmt_RecipientBankCode");
    const QString recSwift = t("Pmt_RecipientSwift");
    const QString bvrReference = t("Pmt_BvrReference");
    const QString ibanReference = t("Pmt_IbanReference");
    const QString message = communicationsWithLine1Line2Line3Line4(t("Pmt_CommunicationL1"), t("Pmt_CommunicationL2"),
                                                                   t("Pmt_CommunicationL3"), t("Pmt_CommunicationL4"));
    const QString costs = t("Pmt_CostsSharing").trimmed();
    // 2 charges the beneficiary and 3 the payer; any other value, or none, leaves the instruction
    // empty.
    const QString charges = costs == QLatin1String("2")   ? QStringLiteral("CHG/BEN")
                            : costs == QLatin1String("3") ? QStringLiteral("CHG/OUR")
                                                          : QString();
    // The export writes amounts as XML decimals ("1234.50") and dates as "dd.MM.yyyy"; a payment whose
    // amount or dates cannot be read so is refused, never made with a guessed value.
    lastRefusal_ = Refusal();
    // Amount and dates are checked before anything is built, so a refusal leaves neither a
    // half-filled payment nor an added account behind.
    const ImportedAmount amount = importedAmount(amountText, DecimalMark::Point);
    if (amount.isRefused()) {
        lastRefusal_ = {amount.fault, QStringLiteral("Pmt_Amount"), amountText};
        return nullptr;
    }
    ImportedDate dates[2];
    // The first entry becomes the order date, the second the payment's own date. When both are
    // unreadable, only the first is reported.
    const char* const dateFields[2] = {"Pmt_DtaDate", "Pmt_DueDate"};
    for (int i = 0; i < 2; ++i) {
        const QString text = t(dateFields[i]);
        dates[i] = importedQuickPayDate(text);
        if (dates[i].isRefused()) {
            lastRefusal_ = {dates[i].fault, QString::fromLatin1(dateFields[i]), text};
            return nullptr;
        }
    }
    // With both names present the recipient is the bank and the beneficiary is paid through it.
    // With one missing, types 1 and 2 can treat the recipient fields as those of the payee.
    const bool bothFirstLines = !benL1.isEmpty() && !recL1.isEmpty();
    const QString name = benL1;
    // Used by the kinds paid straight to a postal account, where the payee's name may stand in the
    // recipient line only. The last resort is a localized placeholder text.
    const QString nameWithFallBack = !benL1.isEmpty()   ? benL1
                                     : !recL1.isEmpty() ? recL1
                                                        : misc("qpMissingBeneficiary");
    auto bankOfClearing = [this](const QString& clearing, QString* bankName, QString* bankZip, QString* bankCity,
                                 QString* bic) {
        bool found = false;
        // Also false when no clearings manager was set, in which case the bank fields stay as the
        // export gave them or empty.
        return clearings_ && clearings_->forUniqueClearingGetFoundClearingGetBankNameGetBankZipGetBankCityGetBic(
                                 clearing, &found, bankName, bankZip, bankCity, bic);
    };

    std::shared_ptr<Payment> payment;
    QString beneficiary = name;
    auto benPlace = [&](Payment& p) {
        p.setBenZip(benZip);
        p.setBenCity(benCity);
    };
    auto recipientBank = [&](Payment& p) {
        p.setBankName(recL1);
        p.setBankZip(recZip);
        p.setBankCity(recCity);
    };
    if (type == QLatin1String("1")) {
        if (bothFirstLines) {
            payment = Entry::create<PaymentBB>();
            putQuickPay(*payment, "benAdress", benL2);
            benPlace(*payment);
            recipientBank(*payment);
            payment->setBankPostAccount(recPostal);
        } else {
            payment = Entry::create<PaymentBP>();
            beneficiary = nameWithFallBack;
            payment->setBenZip(recZip);
            payment->setBenCity(recCity);
            payment->setBenAccount(recPostal);
        }
        // Both kinds of type 1 carry the slip reference, so it is set once after the choice.
        putQuickPay(*payment, "benReference", bvrReference);
    } else if (type == QLatin1String("2")) {
        QString iban;
        // A Swiss IBAN is taken as it is and a postal account is converted to one; either way the
        // payment becomes a PaymentCH. An account that is neither leaves iban empty and leads to
        // the older kinds below.
        if (isSwissIBAN(benBankAccount))
            iban = benBankAccount;
        else if (isValidPostalAccount(benBankAccount))
            iban = ibanForPostalAccount(benBankAccount);
        if (!iban.isEmpty()) {
            iban = withoutBlanksUpper(iban);
            payment = Entry::create<PaymentCH>();
            payment->setBenAccount(iban);
            // An explicit clearing number wins; without one the institution is read from the IBAN.
            payment->setBenClearing(recClearing.isEmpty() ? institutionIdOfIBAN(iban) : recClearing);
            recipientBank(*payment);
            benPlace(*payment);
        } else if (bothFirstLines) {
            payment = Entry::create<PaymentVB>();
            putQuickPay(*payment, "benAdress", benL2);
            benPlace(*payment);
            payment->setBenAccount(benBankAccount);
            recipientBank(*payment);
            payment->setBankPostAccount(recPostal);
            payment->setBenClearing(recClearing);
        } else {
            payment = Entry::create<PaymentVP>();
            beneficiary = nameWithFallBack;
            putQuickPay(*payment, "benComplement", recL2);
            putQuickPay(*payment, "benAdress", recL3);
            payment->setBenZip(recZip);
            payment->setBenCity(recCity);
            payment->setBenAccount(recPostal);
        }
        // Tries to turn a PaymentVB into a PaymentCH. The names are set here already because the
        // common assignments near the end come too late for the conversion; if it yields nothing,
        // the PaymentVB stays.
        if (payment->className() == QLatin1String("PaymentVB")) {
            payment->setBenName(beneficiary);
            payment->setBeneficiary(beneficiary);
            if (auto converted = ZVNBeneficiaryConversions::paymentCHWithPaymentVB(*payment))
                payment = converted;
        }
        // Set after the conversion, so the message lands on whichever object is kept.
        payment->setBenCommunications(message);
    } else if (type == QLatin1String("3")) {
        // Shared by the two kinds paid by clearing number. Name and place of the bank come from
        // the clearings directory, and only when the number is found there.
        auto clearingFields = [&](Payment& p) {
            p.setBenCommunications(message);
            putQuickPay(p, "benAdress", benL2);
            p.setBenAccount(benBankAccount);
            benPlace(p);
            p.setBenClearing(recClearing);
            QString bankName, bankZip, bankCity, bic;
            if (bankOfClearing(recClearing, &bankName, &bankZip, &bankCity, &bic)) {
                p.setBankName(bankName);
                p.setBankZip(bankZip);
                p.setBankCity(bankCity);
            }
        };
        if (type3 == QLatin1String("SWIFT")) {
            auto p = Entry::create<PaymentEBSWIFT>();
            p->setBenCommunications(message);
            putQuickPay(*p, "benAdress", benL2);
            p->setBenAccount(benBankAccount);
            benPlace(*p);
            p->setBankInstructions(charges);
            p->setBenClearing(recBankCode);
            // For this kind, as for PaymentSEPA below, the bank name field receives the
            // recipient's SWIFT code.
            p->setBankName(recSwift);
            putQuickPay(*p, "benComplement", benCountry);
            payment = p;
        } else if (type3 == QLatin1String("IBAN")) {
            // The order of these tests decides the kind. Euros give a PaymentSEPA even to a Swiss
            // IBAN; other currencies give a PaymentCH for a Swiss IBAN with country CH or LI, then
            // a PaymentISO if a SWIFT code is present, and a PaymentIPI otherwise. Dollars to a
            // German IBAN with a SWIFT code thus become a PaymentISO.
            if (currency == QLatin1String("EUR")) {
                auto p = Entry::create<PaymentSEPA>();
                p->setBenAccount(benIban);
                p->setReference(ibanReference);
                p->setBankName(recSwift);
                benPlace(*p);
                payment = p;
            } else if (isSwissIBAN(benIban) &&
                       (benCountry == QLatin1String("CH") || benCountry == QLatin1String("LI"))) {
                payment = Entry::create<PaymentCH>();
                payment->setBenAccount(benIban);
                payment->setBenClearing(recClearing.isEmpty() ? institutionIdOfIBAN(benIban) : recClearing);
                benPlace(*payment);
                QString bankName, bankZip, bankCity, bic;
                // Asks with the payment's clearing, not the exported one, so that a number derived
                // from the IBAN is looked up as well.
                if (bankOfClearing(payment->benClearing(), &bankName, &bankZip, &bankCity, &bic)) {
                    payment->setBankName(bankName);
                    payment->setBankZip(bankZip);
                    payment->setBankCity(bankCity);
                    putQuickPay(*payment, "benBIC", bic);
                }
            } else if (!recSwift.isEmpty()) {
                auto p = Entry::create<PaymentISO>();
                p->setBenAccount(benIban);
                p->setIsIban(true);
                p->setIsBic(true);
                putQuickPay(*p, "benBIC", recSwift);
                benPlace(*p);
                p->setBankInstructions(charges);
                payment = p;
            } else {
                auto p = Entry::create<PaymentIPI>();
                p->setBenAccount(benIban);
                p->setReference(ibanReference);
                p->setBankName(recSwift);
                benPlace(*p);
                putQuickPay(*p, "bankInstructions", charges);
                payment = p;
            }
        } else if (type3 == QLatin1String("Clearing")) {
            // Only francs to a beneficiary in CH count as domestic. All other cases become a
            // PaymentEB, which also takes the cost sharing and the country.
            if (currency == QLatin1String("CHF") && benCountry == QLatin1String("CH")) {
                payment = Entry::create<PaymentCC>();
            } else {
                auto p = Entry::create<PaymentEB>();
                putQuickPay(*p, "bankInstructions", charges);
                putQuickPay(*p, "benComplement", benCountry);
                payment = p;
            }
            clearingFields(*payment);
        } else if (type3 == QLatin1String("Other")) {
            auto p = Entry::create<PaymentEB>();
            putQuickPay(*p, "bankInstructions", charges);
            p->setBenCommunications(message);
            putQuickPay(*p, "benAdress", benL2);
            // Postal code and town share one field here, unlike in the branches that call
            // benPlace.
            p->setBenCity(zipCityWithZipCity(benZip, benCity));
            putQuickPay(*p, "benComplement", benCountry);
            p->setBenAccount(benBankAccount);
            p->setBankName(recL1);
            putQuickPay(*p, "bankAdress", recL2);
            p->setBankZip(recZip);
            p->setBankCity(recCity);
            putQuickPay(*p, "bankComplement", recCountry);
            payment = p;
        } else {
            // An unknown subtype is not forced into a similar kind: null sends the element to the
            // rejects.
            return nullptr;
        }
        putQuickPay(*payment, "benCountryISO", benCountry);
    } else if (type == QLatin1String("4")) {
        if (!isValidIBAN(benIban))
            return nullptr;
        // The writer makes a creditor reference of the text it is given: one that already is one (RF and its
        // check digits) goes in without them, or it would come out wrapped twice ("RF41RF18...").
        QString reference = withoutBlanksUpper(bvrReference);
        // Dropping four characters removes RF and the two check digits. RF18539007547034 leaves
        // 539007547034; if the reference computed from that equals the original, the short form is
        // used. With wrong check digits the text stays whole.
        if (reference.startsWith(QLatin1String("RF")) && ZVNQRSlipInfo::scorForReference(reference.mid(4)) == reference)
            reference = reference.mid(4);
        QString number;
        const QString street = CreditTransferElement::streetInAddressGetStreetNumber(benL2, &number);
        const auto info = ZVNQRSlipInfo::
            qrSlipInfoWithCdtrFirstNameAndNameCdtrIBANCdtrReferenceCdtrCommunicationsCdtrStreetCdtrStreetNumberCdtrZipCdtrCityCdtrCountryISOAmountCurrencyPrintedOnPunchedPaperWantsAddressPrintedIsGenericAdditionalInfo(
                name, benIban, reference, message, street, number, benZip, benCity,
                benCountry, plainAmountString(*amount.amount), currency, false, false, false, QString());
        ZVNError error;
        // A missing info object and a failed payload both end as an empty text, so one test covers
        // them.
        const QString payload = info ? info->qrStringGetError(&error) : QString();
        if (payload.isEmpty()) {
            qWarning("QR error: %s", qPrintable(error.localizedDescription()));
            return nullptr;
        }
        // There is no picture to read, so the payment is made from the generated payload text and
        // filled by parsing it.
        auto qr = PaymentQR::initWithQrImage(QImage(), payload);
        if (!qr || !qr->parse())
            return nullptr;
        payment = qr;
        // Puts the export's message in place after parsing, so that it has the last word over what
        // the payload gave.
        payment->setBenCommunications(message);
    } else {
        return nullptr;
    }
    if (!payment)
        return nullptr;

    Payment& p = *payment;
    // From here on the fields are the same for each kind and replace whatever a branch, a
    // conversion or the QR parsing set before.
    p.setBenName(beneficiary);
    p.setBeneficiary(beneficiary);
    p.setAmount(*amount.amount);
    const QString imputation = t("Pmt_BookingImputation");
    // With a booking account the text belongs to the booking; without one it is kept as the
    // payment's memo.
    if (!imputation.isEmpty()) {
        p.setAccAccountNumber(imputation);
        p.setAccText(t("Pmt_BookingText"));
    } else {
        putQuickPay(p, "memo", t("Pmt_BookingText"));
    }
    p.setCurrency(currency);
    p.setOrderDate(dateOrFarPast(dates[0]));
    p.setDate(dateOrFarPast(dates[1]));
    const QString holderAccount = t("Pmt_HolderBankAccount");
    // Stays empty unless the debit account is a Swiss IBAN, whereas the account field below keeps
    // the exported text with its grouping.
    const QString holderIban = isSwissIBAN(holderAccount) ? withoutBlanksUpper(holderAccount) : QString();
    const QString holderClearing = t("Pmt_HolderClearing");
    p.setMyClearing(holderClearing.isEmpty() ? institutionIdOfIBAN(holderIban) : holderClearing);
    p.setMyAccount(holderAccount);
    // This is the currency of the debit account and is fixed; the currency of the payment itself
    // was set above.
    p.setMyCurrency(QStringLiteral("CHF"));
    p.setMyName(t("Pmt_HolderAddessL1"));
    p.setMyAdress(t("Pmt_HolderAddessL2"));
    QString holderCity;
    p.setMyZip(zipInPmtHolderAddressL4GetCity(t("Pmt_HolderAddessL4"), &holderCity));
    p.setMyCity(holderCity);
    p.setMyIBAN(holderIban);

    const QString accountName = t("Pmt_HolderBankAccountName");
    QString knownName;
    // The debit account is sought by name, then by number, and is created only if both fail. A
    // match by number takes over the name from the accounts file, so that the payment refers to
    // the account by the name it has there.
    if (myAccountNameIsDefined(accountName)) {
        p.setMyAccountName(accountName);
    } else if (myAccountNumberExistsGetMyAccountName(holderAccount, &knownName)) {
        p.setMyAccountName(knownName);
    } else {
        auto account = MyAccount::create();
        account->setMyClearing(holderClearing);
        account->setMyName(p.myName());
        account->setMyAdress(p.myAdress());
        account->setMyZip(p.myZip());
        account->setMyCity(p.myCity());
        account->setMyAccountName(accountName);
        account->setMyAccount(holderAccount);
        account->setAccMyAccountNumber(t("Pmt_HolderBankAccountImputation"));
        account->setMyIBAN(CheckSum::checkIban(holderAccount) ? holderAccount : QString());
        if (clearings_)
            account->setMyBankNameShortUserDefined(clearings_->bankNameShortForClearing(holderClearing));
        account->setMyType(QStringLiteral(".dta"));
        account->setMyCurrency(QStringLiteral("CHF"));
        // The map serves the lookup by name and the list keeps the order of first appearance; the
        // two must be changed together. The next payment with this account name then finds it as
        // defined.
        addedMyAccounts_.insert(accountName, account);
        addedOrder_ << accountName;
        p.setMyAccountName(accountName);
    }
    return payment;
}

// Lists the accounts of the file first, then those added for payments in the order they were first
// met.
QList<std::shared_ptr<MyAccount>> QuickPayConverter::zvnMyAccounts() const
{
    QList<std::shared_ptr<MyAccount>> accounts = zvnMyAccounts_;
    for (const QString& name : addedOrder_)
        accounts << addedMyAccounts_.value(name);
    return accounts;
}

// Numbers the groups while collecting them. Starting from 40, a day with three payments followed
// by a day with one gives 41, 41, 41 and 42. The numbers are written into the shared payment
// objects even though the method is const; calling it again with the same data and start gives the
// same numbers.
QList<std::shared_ptr<Payment>> QuickPayConverter::zvnPayments() const
{
    QList<std::shared_ptr<Payment>> payments;
    qint64 orderNumber = firstOrderNumber_;
    for (auto it = zvnPaymentsByOrderDates_.begin(); it != zvnPaymentsByOrderDates_.end(); ++it) {
        ++orderNumber;
        for (const auto& payment : it.value()) {
            payment->setOrderNumber(orderNumber);
            payments << payment;
        }
    }
    return payments;
}
