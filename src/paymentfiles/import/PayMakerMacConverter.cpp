/*
 * Reads a package folder's two archives and turns their records into MyAccount and Payment
 * objects. Each archive is decoded, dumped as lines of text and parsed into records of named text
 * fields, and the conversion works on those records alone. Accounts go first: if none results, the
 * payments are not converted. Payments take their debit account from the parsed account records,
 * not from the converted accounts, so the account records must be in place before the payments are
 * converted. A payment with an unreadable amount or date is refused with a text and the others go
 * on. Orders are numbered in a second pass, once every payment has been grouped.
 */
#include "paymentfiles/import/PayMakerMacConverter.h"

#include "foundation/AmountHelpers.h"
#include "foundation/DateHelpers.h"
#include "foundation/ErrorFactory.h"
#include "foundation/ImportedValues.h"
#include "foundation/Localization.h"
#include "foundation/StringExtensions.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentBB.h"
#include "model/kinds/PaymentBP.h"
#include "model/kinds/PaymentCC.h"
#include "model/kinds/PaymentEB.h"
#include "model/kinds/PaymentEBCH.h"
#include "model/kinds/PaymentEPB.h"
#include "model/kinds/PaymentEPM.h"
#include "model/kinds/PaymentEURO.h"
#include "model/kinds/PaymentEUROVB.h"
#include "model/kinds/PaymentMP.h"
#include "model/kinds/PaymentSEPA.h"
#include "model/kinds/PaymentVB.h"
#include "model/kinds/PaymentVP.h"
#include "paymentfiles/import/PlistExplorer.h"
#include "rules/AccountRules.h"

#include <QDir>
#include <QFileInfo>
#include <map>

namespace {

// For fields set by key name rather than by a setter of Payment. A key the payment does not take
// stops a debug build with the key's name, which shows a branch below that fills a field its kind
// lacks.
void setPmmKey(Payment& payment, const char* key, const QString& value)
{
    // The call stands outside the assertion because Q_ASSERT_X does not evaluate its condition in
    // builds without debugging; moved inside, the field would not be written there.
    const bool written = payment.setValueForKey(QLatin1String(key), value);
    Q_ASSERT_X(written, "PayMakerMacConverter", key);
    Q_UNUSED(written);
}

// The kind a PayMaker Mac class becomes (see the field tables in convertPaymentsGetError).
std::shared_ptr<Payment> paymentOfRecord(const PMMRecord& r)
{
    const QString type = r.value(QStringLiteral("pmmPaymentType"));
    const bool euro = r.value(QStringLiteral("currency")) == QLatin1String("EUR");
    const bool hasPostBank = !r.value(QStringLiteral("bankPostAccount")).isEmpty();
    // The kind depends on the currency and on whether a postal account of the bank is given: EUR
    // with one becomes PaymentEUROVB, EUR without one PaymentEURO. The cast gives both sides of
    // the conditional a common type.
    if (type == QLatin1String("EZAG22Payment")) {
        if (hasPostBank)
            return euro ? std::shared_ptr<Payment>(Entry::create<PaymentEUROVB>()) : Entry::create<PaymentVB>();
        return euro ? std::shared_ptr<Payment>(Entry::create<PaymentEURO>()) : Entry::create<PaymentVP>();
    }
    if (type == QLatin1String("EZAG24Payment"))
        return Entry::create<PaymentMP>();
    // Both types follow the same rule: a record with a beneficiary name becomes PaymentBB, one
    // without PaymentBP. convertPaymentsGetError repeats this test to fill the fields, so the two
    // must change together.
    if (type == QLatin1String("EZAG28Payment") || type == QLatin1String("DTA826Payment")) {
        if (!r.value(QStringLiteral("benName")).isEmpty())
            return Entry::create<PaymentBB>();
        return Entry::create<PaymentBP>();
    }
    if (type == QLatin1String("EZAG34Payment"))
        return Entry::create<PaymentEPM>();
    if (type == QLatin1String("EZAG37Payment"))
        return Entry::create<PaymentEPB>();
    if (type == QLatin1String("DTA827BzPayment"))
        return Entry::create<PaymentCC>();
    // The currency is looked at before the bank's postal account: a EUR record becomes PaymentEBCH
    // even when bankPostAccount is filled.
    if (type == QLatin1String("DTA827PzPayment")) {
        if (euro)
            return Entry::create<PaymentEBCH>();
        return hasPostBank ? std::shared_ptr<Payment>(Entry::create<PaymentVB>()) : Entry::create<PaymentVP>();
    }
    // PaymentSEPA needs all three: EUR, a valid IBAN as account and a valid BIC in benClearing. A
    // CHF record with a valid IBAN and BIC still becomes PaymentEB.
    if (type == QLatin1String("DTA830Payment")) {
        if (euro && isValidIBAN(r.value(QStringLiteral("benAccount"))) &&
            isValidBIC(r.value(QStringLiteral("benClearing"))))
            return Entry::create<PaymentSEPA>();
        return Entry::create<PaymentEB>();
    }
    // A type not listed gives null; the caller then passes over the record without adding a
    // refusal.
    return nullptr;
}

} // namespace

ImportedDate PayMakerMacConverter::importedPmmDate(const QString& text)
{
    // The dump writes a date as the moment in UTC ("2020-05-09 22:00:00 +0000" for local midnight of 10 May
    // in summer): the payment's day is the one that moment falls on here, not the UTC text's first ten
    // characters.
    ImportedDate date = importedDate(
        text, {ImportedDateForm::UtcStamp, ImportedDateForm::IsoDate, ImportedDateForm::DayMonthYear}, true);
    // A date up to the end of 1970 counts as unreadable, not as missing: 31.12.1970 is turned into
    // a fault, which makes the payment refused, while 1.1.1971 is kept.
    if (date.date.isValid() && date.date.year() <= 1970)
        date = ImportedDate{QDate(), ImportedValueFault::NotADate};
    return date;
}

// Only the day is kept, the time in the text being dropped: with Swiss local time, "2020-05-09
// 22:00:00 +0000" gives the start of 10 May.
QDateTime PayMakerMacConverter::dateWithString(const QString& text)
{
    return importedPmmDate(text).startOfDay();
}

// Gives the archive's dump as lines. An empty list may mean a cancelled run or an archive that
// could not be read or walked; the reason for the latter two is in archiveError_, not in the
// result.
QStringList PayMakerMacConverter::dumpOf(const QString& path)
{
    QString error;
    if (isCancelled())
        return {};
    const ArchiveValue root = PlistExplorer::crackFile(path, &error);
    if (root.isNil()) {
        // The first failure is kept, so trouble with the payments archive does not hide an earlier
        // one with the accounts archive.
        if (archiveError_.isEmpty())
            archiveError_ = error;
        return {};
    }
    // The walk is bounded by the file's size: a small archive of shared arrays must not keep the import busy.
    std::optional<QStringList> dump = PlistExplorer::logYourself(
        root, &error, PlistExplorer::maximumStepsForSize(QFileInfo(path).size()), &cancelled_);
    // Here the file's name is put before the reason, whereas a failure of crackFile is taken over
    // as it was given.
    if (!dump) {
        if (archiveError_.isEmpty())
            archiveError_ = QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), error);
        return {};
    }
    return *dump;
}

// The path is that of a folder holding both archives. A failed read does not end the run at once:
// it leaves an empty dump, and the conversions then decide by the records they find.
bool PayMakerMacConverter::convertPayMakerMacFileAtPath(const QString& path, ZVNError* error)
{
    const QDir package(path);
    // Cleared before the first dump because dumpOf writes only into an empty text; otherwise the
    // reason of an earlier run would stay.
    archiveError_.clear();
    pmmMyAccounts_ = ZVNPayMakerMacImporter::parsedMyAccounts(dumpOf(package.filePath(QStringLiteral("debitAccounts.data"))));
    pmmPayments_ = ZVNPayMakerMacImporter::parsedPayments(dumpOf(package.filePath(QStringLiteral("payments.data"))));
    ZVNError failure;
    // The chain stops at the first false, so no payment is converted after the accounts failed.
    // Cancelling is asked between the steps and once more at the end, so that a run cancelled late
    // does not count as done.
    const bool ok = !isCancelled() && convertMyAccountsGetError(&failure) && !isCancelled() &&
                    convertPaymentsGetError(&failure) && !isCancelled();
    // When cancelling alone ended the run, `failure` was never filled: the caller gets false with
    // an empty error and has to tell the two cases apart by that.
    if (error)
        *error = ok ? ZVNError() : failure;
    return ok;
}

// Makes one account per parsed record and fails with code 120 when there is none. The records
// themselves are left unchanged, since the payments read them afterwards.
bool PayMakerMacConverter::convertMyAccountsGetError(ZVNError* error)
{
    convertedMyAccounts_.clear();
    for (const PMMRecord& r : std::as_const(pmmMyAccounts_)) {
        auto account = MyAccount::create();
        const QString number = r.value(QStringLiteral("myAccount"));
        account->setMyAccountName(r.value(QStringLiteral("myAccountName")));
        account->setMyClearing(r.value(QStringLiteral("myClearing")));
        account->setMyAccount(number);
        account->setMyCurrency(r.value(QStringLiteral("myCurrency")));
        account->setMyName(r.value(QStringLiteral("myName")));
        account->setMyZip(r.value(QStringLiteral("myZip")));
        account->setMyCity(r.value(QStringLiteral("myCity")));
        const QString address = r.value(QStringLiteral("myAddress"));
        const QString complement = r.value(QStringLiteral("myComplement"));
        // A complement without an address moves up into the address: with myAddress empty and
        // myComplement "Postfach 12", the address becomes "Postfach 12" and the complement is not
        // set.
        if (!address.isEmpty()) {
            account->setMyAdress(address);
            account->setMyComplement(complement);
        } else if (!complement.isEmpty()) {
            account->setMyAdress(complement);
        }
        // Both conditions are needed: a number valid for PostFinance with another clearing than
        // 9000 is treated as a bank account.
        const bool postal = isValidPostalAccountOrPostFinanceIBAN(number) &&
                            r.value(QStringLiteral("myClearing")) == QLatin1String("9000");
        // A Swiss IBAN is taken as it stands, even for a postal account; a postal number has its
        // IBAN computed. For any other number the IBAN is emptied and the number remains in
        // myAccount only.
        if (isSwissIBAN(number))
            account->setMyIBAN(number);
        else if (postal)
            account->setMyIBAN(ibanForPostalAccount(number));
        else
            account->setMyIBAN(QString());
        if (postal) {
            account->setMyTaxesDebitAccount(number);
            account->setMyClearing(QStringLiteral("9000"));
        } else {
            account->setMyTaxesDebitAccount(QString());
        }
        // Computed after the number, clearing and IBAN are set; further up, it would be asked of
        // an account still lacking them.
        account->setMyBankNameShortUserDefined(account->myBankShortComputed());
        convertedMyAccounts_ << account;
    }
    if (convertedMyAccounts_.isEmpty()) {
        if (error)
            *error = localizedErrorWithCode(120);
        return false;
    }
    return true;
}

// Works in two passes: the first makes the payments and sorts them into orders, the second numbers
// the orders and fills convertedPayments_. Numbers cannot be given in the first, as a later record
// may belong to an earlier day.
bool PayMakerMacConverter::convertPaymentsGetError(ZVNError* error)
{
    convertedPayments_.clear();
    refusals_.clear();
    if (pmmPayments_.isEmpty()) {
        if (error)
            *error = localizedErrorWithCode(121);
        return false;
    }
    // Taken once for the whole run, so that payments without a modification date share one order
    // day even if midnight passes meanwhile. A valid now_ replaces the clock.
    const QDateTime now = now_.isValid() ? now_ : QDateTime::currentDateTime();
    // Order date (by calendar day, as orders are dated) -> debit account name -> payments.
    std::map<QDate, std::map<QString, QList<std::shared_ptr<Payment>>>> orders;
    int position = 0;
    for (const PMMRecord& r : std::as_const(pmmPayments_)) {
        // Counted before anything is skipped, so the number in a refusal is the record's place
        // among all parsed payments, starting at 1, including those of unlisted types.
        ++position;
        std::shared_ptr<Payment> payment = paymentOfRecord(r);
        if (!payment)
            continue;
        // A payment whose amount or dates cannot be read is left out with its reason, never made with a
        // guessed value; a missing date is now's.
        const ImportedAmount amount = importedAmount(r.value(QStringLiteral("amount")), DecimalMark::Point);
        const ImportedDate due = importedPmmDate(r.value(QStringLiteral("date")));
        const ImportedDate modified = importedPmmDate(r.value(QStringLiteral("modificationDate")));
        // One fault is reported per payment, in the order amount, date, modification date: if
        // amount and date are both unreadable, the text names the amount. The last pair also
        // carries the case without a fault.
        const auto [fault, field] = amount.isRefused() ? std::pair(amount.fault, "amount")
                                    : due.isRefused()  ? std::pair(due.fault, "date")
                                                       : std::pair(modified.fault, "modificationDate");
        if (fault != ImportedValueFault::None) {
            const QString where =
                localizedStringFromTable(QStringLiteral("LocalizedImports"), QStringLiteral("refusedWherePayment"))
                    .arg(position);
            refusals_ << importedValueRefusalText(fault, where, QLatin1String(field), r.value(QLatin1String(field)));
            continue;
        }
        Payment& p = *payment;
        auto v = [&r](const char* key) { return r.value(QLatin1String(key)); };
        const QString type = v("pmmPaymentType");
        QString beneficiary = v("benName");
        // The first address line goes to the complement and the second to the address itself.
        auto setAddress = [&] {
            setPmmKey(p, "benComplement", v("benAddress1"));
            setPmmKey(p, "benAdress", v("benAddress2"));
            p.setBenZip(v("benZip"));
            p.setBenCity(v("benCity"));
        };
        auto setBank = [&] {
            p.setBankName(v("bankName"));
            p.setBankZip(v("bankZip"));
            p.setBankCity(v("bankCity"));
        };
        if (type == QLatin1String("EZAG22Payment")) {
            setAddress();
            p.setBenAccount(v("benAccount"));
            // The same test by which paymentOfRecord chose a kind with a bank; without a postal
            // account of the bank, the bank fields are not touched.
            if (!v("bankPostAccount").isEmpty()) {
                p.setBenClearing(v("benClearing"));
                p.setBankPostAccount(v("bankPostAccount"));
                setBank();
                setPmmKey(p, "bankComplement", QString());
                setPmmKey(p, "bankAdress", QString());
            }
            p.setBenCommunications(v("benCommunication"));
        } else if (type == QLatin1String("EZAG24Payment")) {
            setAddress();
            p.setBenCommunications(v("benCommunication"));
        } else if (type == QLatin1String("EZAG28Payment") || type == QLatin1String("DTA826Payment")) {
            const bool bb = !v("benName").isEmpty();
            if (bb) {
                setAddress();
                // The two types keep the beneficiary's account in different fields: DTA826Payment
                // in bankPostAccount, EZAG28Payment in benAccount.
                p.setBenAccount(type == QLatin1String("DTA826Payment") ? v("bankPostAccount") : v("benAccount"));
                setBank();
                p.setBankPostAccount(v("bankPostAccount"));
            } else {
                // Without a beneficiary name the bank itself is the beneficiary, so its address
                // fills the beneficiary's fields and its name is used for the payment's name
                // further down.
                setPmmKey(p, "benComplement", v("bankComplement"));
                setPmmKey(p, "benAdress", v("bankAddress"));
                p.setBenZip(v("bankZip"));
                p.setBenCity(v("bankCity"));
                p.setBenAccount(v("benAccount"));
                beneficiary = v("bankName");
            }
            setPmmKey(p, "benReference", v("benReference"));
        } else if (type == QLatin1String("EZAG34Payment")) {
            setAddress();
            setPmmKey(p, "benCountryISO", v("benCountryISO"));
            p.setBenCommunications(v("benCommunication"));
        } else if (type == QLatin1String("EZAG37Payment")) {
            setAddress();
            p.setBenAccount(v("benAccount"));
            setPmmKey(p, "benCountryISO", v("benCountryISO"));
            setPmmKey(p, "benBIC", v("benClearing"));
            p.setBenCommunications(v("benCommunication"));
            setBank();
            // Two fields have to fit into one of 35 characters. Empty ones are left out so that no
            // stray comma remains: "Postfach 12" and "Bahnhofstrasse 1" give "Postfach 12,
            // Bahnhofstrasse 1", 29 characters, which is not cut.
            QStringList parts;
            for (const char* key : {"bankComplement", "bankAddress"})
                if (!v(key).isEmpty())
                    parts << v(key);
            setPmmKey(p, "bankAdress", stringTruncatedToLength(parts.join(QLatin1String(", ")), 35));
        } else if (type == QLatin1String("DTA827BzPayment")) {
            setAddress();
            p.setBenAccount(v("benAccount"));
            p.setBenClearing(v("benClearing"));
            p.setBenCommunications(v("benCommunication"));
            setBank();
            setPmmKey(p, "bankComplement", QString());
            setPmmKey(p, "bankAdress", QString());
        } else if (type == QLatin1String("DTA827PzPayment")) {
            QString account = v("benAccount");
            const bool hasPostBank = !v("bankPostAccount").isEmpty();
            // For EUR without a postal account of the bank, a postal number is replaced by its
            // IBAN. If no IBAN can be made from it, the account stays as it was. The communication
            // goes into the reference here and into the communications below.
            if (v("currency") == QLatin1String("EUR") && !hasPostBank) {
                if (!isSwissIBAN(account) && !ibanForPostalAccount(account).isEmpty())
                    account = ibanForPostalAccount(account);
                setPmmKey(p, "reference", v("benCommunication"));
            }
            setAddress();
            p.setBenAccount(account);
            p.setBenClearing(v("benClearing"));
            p.setBenCommunications(v("benCommunication"));
            if (hasPostBank) {
                setBank();
                setPmmKey(p, "bankComplement", v("bankComplement"));
                setPmmKey(p, "bankAdress", v("bankAddress"));
                p.setBankPostAccount(v("bankPostAccount"));
            }
        } else if (type == QLatin1String("DTA830Payment")) {
            p.setBenZip(v("benZip"));
            p.setBenCity(v("benCity"));
            p.setBenAccount(v("benAccount"));
            // Asks for the kind already chosen instead of testing IBAN and BIC again. For
            // PaymentSEPA the country comes from the bank's field, the BIC in benClearing is
            // stored as the bank's name, and the address lines are not carried over.
            if (payment->className() == QLatin1String("PaymentSEPA")) {
                setPmmKey(p, "benCountryISO", v("bankCountryISO"));
                p.setBankName(v("benClearing"));
                setPmmKey(p, "reference", v("benCommunication"));
            } else {
                setPmmKey(p, "benCountryISO", v("benCountryISO"));
                setPmmKey(p, "benComplement", v("benAddress1"));
                setPmmKey(p, "benAdress", v("benAddress2"));
                p.setBenCommunications(v("benCommunication"));
                setBank();
                // The bank's country goes into the complement, the bank's address into the
                // address.
                setPmmKey(p, "bankComplement", v("bankCountryISO"));
                setPmmKey(p, "bankAdress", v("bankAddress"));
            }
        }

        p.setAccAccountNumber(v("accAccountNumber"));
        p.setAccText(v("accText"));
        // An invalid date here can only be a missing one, since unreadable dates were refused
        // above.
        const QDateTime date = due.date.isValid() ? due.startOfDay() : now;
        p.setDate(date);
        p.setAccDate(dottedDateString(date));
        const QDateTime orderDate = modified.date.isValid() ? modified.startOfDay() : now;
        p.setOrderDate(orderDate);
        p.setBenName(beneficiary);
        p.setBeneficiary(beneficiary);
        p.setAmount(amount.amount);
        p.setCurrency(v("currency"));
        // Looked up among the parsed records by the payment's account ID, so the values are those
        // of the archive, without the changes convertMyAccountsGetError makes to address and IBAN.
        const PMMRecord account = pmmMyAccounts_.value(v("myAccountID"));
        QString accountName = account.value(QStringLiteral("myAccountName"));
        // An account without a name goes by its number, so that unnamed accounts with different
        // numbers do not fall into one order.
        if (accountName.isEmpty())
            accountName = account.value(QStringLiteral("myAccount"));
        p.setMyAccountName(accountName);
        p.setMyClearing(account.value(QStringLiteral("myClearing")));
        p.setMyAccount(account.value(QStringLiteral("myAccount")));
        p.setMyCurrency(account.value(QStringLiteral("myCurrency")));
        p.setMyName(account.value(QStringLiteral("myName")));
        p.setMyComplement(account.value(QStringLiteral("myComplement")));
        p.setMyZip(account.value(QStringLiteral("myZip")));
        p.setMyCity(account.value(QStringLiteral("myCity")));
        p.setMyAdress(account.value(QStringLiteral("myAddress")));
        // The name is the key, not the account ID: payments of the same day from two accounts of
        // equal name share an order. Within an order they keep the sequence of the records.
        orders[orderDate.date()][accountName] << payment;
    }
    // The number is raised before use, so firstOrderNumber_ itself is not given out. From 100,
    // accounts A and B on 3 May get 101 and 102, and A on 4 May gets 103, because the maps run by
    // day and then by name.
    qint64 orderNumber = firstOrderNumber_;
    for (auto& [day, byAccount] : orders) {
        for (auto& [name, payments] : byAccount) {
            ++orderNumber;
            for (const auto& payment : std::as_const(payments)) {
                payment->setOrderNumber(orderNumber);
                payment->setStatus(12);
                convertedPayments_ << payment;
            }
        }
    }
    // Fails only when nothing at all was converted. If some payments were refused and others made,
    // the result is true and the reasons are found in refusals_ alone.
    if (convertedPayments_.isEmpty()) {
        // When every payment was refused, the message says why for each.
        if (error) {
            *error = localizedErrorWithCode(121);
            if (!refusals_.isEmpty())
                *error = errorWithCodeAndDescription(
                    121, error->localizedDescription() + QStringLiteral("\n• ") + refusals_.join(QStringLiteral("\n• ")));
        }
        return false;
    }
    return true;
}
