/*
 * Reads the account, archive and current payment tables of a UBS Pay folder and converts their
 * records into own accounts, payments and beneficiary groups. A run first files the archive
 * records under days, then turns each day into one numbered order, and last maps the current
 * records without an order. When a debit account cannot be resolved, the run ends with
 * AccountsToMatch and no payments; the caller then adds mappings with setMappingForAccount and
 * calls parse() again. Mappings survive between runs, while payments, beneficiaries and the
 * counter for made-up names start afresh.
 */
#include "paymentfiles/import/UBSPayConverter.h"

#include "foundation/DateHelpers.h"
#include "foundation/Localization.h"
#include "model/BenGroup.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentBB.h"
#include "model/kinds/PaymentBP.h"
#include "model/kinds/PaymentCC.h"
#include "model/kinds/PaymentEB.h"
#include "model/kinds/PaymentEBSWIFT.h"
#include "model/kinds/PaymentIPI.h"
#include "model/kinds/PaymentVB.h"
#include "model/kinds/PaymentVP.h"
#include "paymentfiles/import/UPTables.h"
#include "rules/ZVNClearingsManager.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// QDir does not expand a tilde itself. "~/export" becomes the home path plus "/export", while
// "~name/export" comes back unchanged.
QString expandedTilde(const QString& path)
{
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

// Shared by the code that makes names and the code that recognises them; if the two used different
// texts, numbers already given out would be missed and could repeat.
QString unnamedPrefix()
{
    return localizedStringFromTable(QStringLiteral("LocalizedPrinting"), QStringLiteral("benTitleForPrint"));
}

// The far past under which archive records without an archive date are filed, so that they come first.
QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0));
}

void setKey(Payment& payment, const char* key, const QVariant& value)
{
    // The call stands outside the assertion because Q_ASSERT_X drops its condition in builds
    // without assertions, and the value must be written there too.
    const bool written = payment.setValueForKey(QLatin1String(key), value);
    Q_ASSERT_X(written, "UBSPayConverter", key);
    Q_UNUSED(written);
}

// Beneficiary address lines, postal code and town as the domestic kinds take them.
void setDomesticAddress(Payment& payment, const UPPayment& record)
{
    setKey(payment, "benAdress", record.endaddr2);
    setKey(payment, "benComplement", record.endaddr3);
    payment.setBenZip(record.endplz);
    payment.setBenCity(record.endort);
}

void setPostBank(Payment& payment, const UPPayment& record)
{
    payment.setBankPostAccount(record.bankkonto);
    payment.setBankName(record.bankaddr1);
    payment.setBankZip(record.bankplz);
    payment.setBankCity(record.bankort);
}

} // namespace

UBSPayConverter::UBSPayConverter(const QString& directory) : directory_(directory) {}

UBSPayConverter::~UBSPayConverter() = default;

// Starts the numbering of made-up names above the highest one already present. It has to run
// before parse(), which copies unnamedStart_ into the counter. Names ending in -0007 and -0012
// give 12, so the next made-up name ends in -0013; without a match the start is 0.
void UBSPayConverter::setExistingBeneficiaryNames(const QStringList& names)
{
    // The prefix is escaped because it is plain text that may hold pattern characters. At least
    // four digits matches the padding used when names are made, and at most nine keeps toInt
    // within the range of an int.
    const QRegularExpression pattern(QStringLiteral("^") + QRegularExpression::escape(unnamedPrefix())
                                     + QStringLiteral("-(\\d{4,9})$"));
    int highest = 0;
    for (const QString& name : names) {
        const auto match = pattern.match(name);
        if (match.hasMatch())
            highest = std::max(highest, match.captured(1).toInt());
    }
    unnamedStart_ = highest;
}

QString UBSPayConverter::unnamedBeneficiary()
{
    ++unnamedCounter_;
    // Four is a minimum width: 13 gives 0013, while 12345 keeps its five digits.
    return QStringLiteral("%1-%2").arg(unnamedPrefix()).arg(unnamedCounter_, 4, 10, QLatin1Char('0'));
}

int UBSPayConverter::parse()
{
    upPaymentsByOrdersDates_.clear();
    zvnPayments_.clear();
    // A second run after the matches must not keep the first run's beneficiaries, nor count its made-up
    // names further: it makes the same names again.
    beneficiariesByName_.clear();
    unnamedCounter_ = unnamedStart_;
    return parseDirectory(directory_);
}

int UBSPayConverter::parseDirectory(const QString& directory)
{
    const QDir folder(expandedTilde(directory));
    const QString categories = folder.filePath(QStringLiteral("categories.xml"));
    const QString accounts = folder.filePath(QStringLiteral("eplast.dbf"));
    const QString archive = folder.filePath(QStringLiteral("eparchiv.dbf"));
    const QString current = folder.filePath(QStringLiteral("epopen.dbf"));
    // Without categories.xml the pointer is null, and mapUPPayment then puts no names into groups.
    upGroups_.reset(QFileInfo::exists(categories) ? new UPGroups(categories) : nullptr);
    // Made even when the table is absent, because resolvedAccount uses the pointer without a
    // check.
    upMyAccounts_ = std::make_unique<UPMyAccounts>(accounts);
    upPaymentsCurrent_.clear();
    refusals_.clear();
    lastError_.clear();
    // A table that is there but cannot be read would leave its records out without a word: the import
    // stops instead and says which table it is.
    auto unreadable = [this](const QString& error) {
        lastError_ = error;
        upPaymentsByOrdersDates_.clear();
        upPaymentsCurrent_.clear();
        zvnPayments_.clear();
        lastStatus_ = Unreadable;
        return Unreadable;
    };
    QString error;
    // An absent table is no error and just contributes no records; only one that exists and fails
    // to parse ends the run.
    if (QFileInfo::exists(accounts) && !upMyAccounts_->parse(&error))
        return unreadable(error);
    if (QFileInfo::exists(archive)) {
        UPPayments reader(archive);
        if (!reader.parse(&error))
            return unreadable(error);
        for (const auto& record : reader.upPayments()) {
            if (refused(*record, archive))
                continue;
            QDateTime date = record->archiv;
            if (!date.isValid())
                date = distantPast();
            else if (record->termin.isValid() && record->termin < date)
                date = record->termin;
            DayOrders& day = upPaymentsByOrdersDates_[date.date()];
            // The key holds the day alone, so the first record filed under it gives the order its
            // full date and time.
            if (day.records.isEmpty())
                day.orderDate = date;
            day.records.append(record);
        }
    }
    if (QFileInfo::exists(current)) {
        UPPayments reader(current);
        if (!reader.parse(&error))
            return unreadable(error);
        for (const auto& record : reader.upPayments())
            if (!refused(*record, current))
                upPaymentsCurrent_.append(record);
    }
    const int status = convertUPPaymentsIntoZVNPayments();
    // Current records wait for a complete archive conversion; after AccountsToMatch the payment
    // list has to stay empty until the next run.
    if (status == Done)
        convertCurrentUPPaymentsIntoZVNPayments();
    return status;
}

// A refused record is left out and adds one text to refusals_, naming the record number and the
// table's file name, while the remaining records are still read.
bool UBSPayConverter::refused(UPPayment& record, const QString& table)
{
    // A record without an amount field is refused like one whose amount is empty.
    if (!record.betrag)
        record.refuse(ImportedValueFault::Missing, QStringLiteral("BETRAG"), QString());
    if (record.refusal == ImportedValueFault::None)
        return false;
    const QString where =
        localizedStringFromTable(QStringLiteral("LocalizedImports"), QStringLiteral("refusedWhereRecord"))
            .arg(QString::number(record.recordNumber), QFileInfo(table).fileName());
    refusals_ << importedValueRefusalText(record.refusal, where, record.refusalField, record.refusalText);
    return true;
}

// Tries the account table first, then the mappings, and last a search for the account inside the
// IBANs. An exact table match therefore beats a mapping for the same text.
std::shared_ptr<UPMyAccount> UBSPayConverter::resolvedAccount(const QString& account)
{
    if (auto found = upMyAccounts_->upMyAccountForAccount(account))
        return found;
    if (auto mapped = mappings_.value(account))
        return mapped;
    if (auto inIban = upMyAccounts_->upMyAccountForAccountInIban(account)) {
        // Stored not just to save the search: mapUPPayment looks up the account name in the table
        // and in mappings_ but does not search IBANs, so it finds this match only here.
        mappings_.insert(account, inIban);
        return inIban;
    }
    return nullptr;
}

// Maps the archive day by day, or collects the account texts that still need a match. Both
// outcomes come from one pass, so the user can be asked for all missing accounts at once.
int UBSPayConverter::convertUPPaymentsIntoZVNPayments()
{
    zvnGroups_.clear();
    toMap_.clear();
    QSet<QString> missing;
    // Starts at 1 because 0 marks a payment without an order in mapUPPayment.
    qint64 orderNumber = 1;
    for (const auto& [day, orders] : upPaymentsByOrdersDates_) {
        const auto& records = orders.records;
        QMap<QString, QList<std::shared_ptr<UPPayment>>> byAccount;
        for (const auto& record : records) {
            const auto account = resolvedAccount(record->lastkonto());
            if (!account) {
                missing.insert(record->lastkonto());
                continue;
            }
            // Different spellings of one account, such as a number and its IBAN, fall into one
            // group when they resolve to the same bezeichner. The map's key order then places an
            // order's payments account by account.
            const QString key = account->bezeichner.isEmpty() ? record->lastkonto() : account->bezeichner;
            byAccount[key].append(record);
        }
        // Once an account is missing, later days are only searched for further missing ones.
        // Payments mapped from earlier days are discarded after the loop.
        if (!missing.isEmpty())
            continue;
        for (const auto& group : std::as_const(byAccount))
            for (const auto& record : group)
                mapUPPayment(*record, orders.orderDate, orderNumber);
        ++orderNumber;
    }
    int status = Done;
    if (!missing.isEmpty()) {
        zvnPayments_.clear();
        toMap_ = QStringList(missing.begin(), missing.end());
        // A QSet has no dependable order, so sorting keeps the list the same from run to run.
        toMap_.sort();
        status = AccountsToMatch;
    }
    lastStatus_ = status;
    return status;
}

void UBSPayConverter::convertCurrentUPPaymentsIntoZVNPayments()
{
    // The invalid date and order number 0 make mapUPPayment give these payments status 0 instead
    // of 12.
    for (const auto& record : std::as_const(upPaymentsCurrent_))
        mapUPPayment(*record, QDateTime(), 0);
}

// The record's za chooses the payment kind and the fields particular to it; the shared fields
// follow for all kinds. Any other za returns before a made-up name is used up or a list is
// changed.
void UBSPayConverter::mapUPPayment(const UPPayment& record, const QDateTime& orderDate, qint64 orderNumber)
{
    std::shared_ptr<Payment> payment;
    const QString& za = record.za;
    if (za == QLatin1String("R") || za == QLatin1String("G")) {
        // A filled bankkonto selects the kind that also carries the bank's postal account and
        // address; the same test decides for za B.
        if (!record.bankkonto.isEmpty()) {
            payment = Entry::create<PaymentVB>();
            setPostBank(*payment, record);
        } else {
            payment = Entry::create<PaymentVP>();
        }
        setDomesticAddress(*payment, record);
        payment->setBenCommunications(record.grund);
    } else if (za == QLatin1String("B")) {
        if (!record.bankkonto.isEmpty()) {
            payment = Entry::create<PaymentBB>();
            setPostBank(*payment, record);
        } else {
            payment = Entry::create<PaymentBP>();
        }
        setDomesticAddress(*payment, record);
        setKey(*payment, "benReference", record.refnum);
    } else if (za == QLatin1String("U") || za == QLatin1String("K")) {
        if (!record.ausland) {
            payment = Entry::create<PaymentCC>();
            setDomesticAddress(*payment, record);
            payment->setBenCommunications(record.grund);
            if (clearings_) {
                // The clearing number and the beneficiary's postal code together pick the bank.
                // Without a directory or a hit the payment is kept and its bank fields are not set
                // here.
                if (const auto bank = clearings_->firstFoundForClearingZip(record.anbc, record.endplz)) {
                    payment->setBankName(bank->value(QStringLiteral("bank")));
                    setKey(*payment, "bankAdress", bank->value(QStringLiteral("address")));
                    payment->setBankZip(bank->value(QStringLiteral("zip")));
                    payment->setBankCity(bank->value(QStringLiteral("city")));
                }
            }
        } else if (record.swift) {
            payment = Entry::create<PaymentEBSWIFT>();
            // Joining only the filled parts avoids a blank line when either text is empty.
            QStringList lines;
            if (!record.grund.isEmpty())
                lines << record.grund;
            if (!record.instrukt.isEmpty())
                lines << record.instrukt;
            payment->setBenCommunications(lines.join(QLatin1Char('\n')));
            setKey(*payment, "benAdress", record.endaddr2);
            // Foreign records are laid out differently from domestic ones: the third address line
            // becomes the town and endort the complement, and no postal code is set.
            payment->setBenCity(record.endaddr3);
            setKey(*payment, "benComplement", record.endort);
            payment->setBankName(record.bankswift);
        } else {
            payment = Entry::create<PaymentEB>();
            setKey(*payment, "benAdress", record.endaddr2);
            payment->setBenCity(record.endaddr3);
            setKey(*payment, "benComplement", record.endort);
            payment->setBankName(record.bankaddr1);
            setKey(*payment, "bankAdress", record.bankaddr2);
            payment->setBankCity(record.bankaddr3);
            setKey(*payment, "bankComplement", record.bankort);
        }
    } else if (za == QLatin1String("I")) {
        auto ipi = Entry::create<PaymentIPI>();
        ipi->setBankInstructions(record.instrukt);
        ipi->setIsSwift(record.swift);
        // This kind takes grund as its reference, not as communications, and sets no beneficiary
        // address lines.
        ipi->setReference(record.grund);
        ipi->setBankName(record.bankaddr1);
        payment = ipi;
    } else {
        return;
    }

    const QString debitAccount = record.lastkonto();
    QString accountName;
    // Follows the order of resolvedAccount, table before mappings, so the name belongs to the
    // account the record was resolved to.
    if (const auto own = upMyAccounts_ ? upMyAccounts_->upMyAccountForAccount(debitAccount) : nullptr)
        accountName = own->bezeichner;
    if (accountName.isEmpty())
        if (const auto mapped = mappings_.value(debitAccount))
            accountName = mapped->bezeichner;
    payment->setMyAccountName(accountName);
    // Keeps the account text of the record even when a mapping supplied the name.
    payment->setMyAccount(debitAccount);
    payment->setDate(record.termin);
    payment->setAmount(record.betrag);
    payment->setAccDate(record.termin.isValid() ? dottedDateString(record.termin) : QString());
    QString name = record.endaddr1;
    // Each nameless record gets a number of its own, so that two of them do not share one
    // beneficiary name.
    if (name.isEmpty())
        name = unnamedBeneficiary();
    payment->setBenName(name);
    payment->setBeneficiary(name);
    payment->setBenAccount(record.endkonto);
    payment->setBenClearing(record.anbc);
    payment->setAccText(record.buchung);
    payment->setCurrency(record.waehrung);
    payment->setOrderDate(orderDate);
    payment->setOrderNumber(orderNumber);
    payment->setStatus(orderNumber != 0 ? 12 : 0);
    if (upGroups_) {
        const QString group = upGroups_->groupNameForGroupID(record.kategorie);
        if (!group.isEmpty())
            zvnGroups_[group].insert(name);
    }
    beneficiariesByName_.insert(name, payment);
    zvnPayments_.append(payment);
}

QList<std::shared_ptr<MyAccount>> UBSPayConverter::myAccounts() const
{
    if (!upMyAccounts_)
        return {};
    // Accounts made for texts the user matched to no UBS Pay account become own accounts too.
    QList<std::shared_ptr<UPMyAccount>> extra;
    QSet<const UPMyAccount*> seen;
    for (const auto& account : upMyAccounts_->upMyAccounts())
        seen.insert(account.get());
    // Adds a mapped account only if the table has none under its konto. The seen set keeps an
    // account that several texts map to from being added twice, and null mappings are skipped.
    for (auto it = mappings_.begin(); it != mappings_.end(); ++it)
        if (it.value() && !upMyAccounts_->upMyAccountForAccount(it.value()->konto())
            && !seen.contains(it.value().get())) {
            seen.insert(it.value().get());
            extra.append(it.value());
        }
    return upMyAccounts_->myAccounts(extra);
}

// The groups returned carry names only; the beneficiaries belonging to them stay in zvnGroups_.
QList<std::shared_ptr<BenGroup>> UBSPayConverter::zvnBenGroups() const
{
    QList<std::shared_ptr<BenGroup>> groups;
    for (auto it = zvnGroups_.begin(); it != zvnGroups_.end(); ++it) {
        auto group = std::make_shared<BenGroup>();
        group->setGroupName(it.key());
        groups.append(group);
    }
    return groups;
}

QList<std::shared_ptr<UPMyAccount>> UBSPayConverter::upMyAccounts() const
{
    // Before the first parse() there is no account table, and the list is empty.
    return upMyAccounts_ ? upMyAccounts_->upMyAccounts() : QList<std::shared_ptr<UPMyAccount>>();
}

std::shared_ptr<UPMyAccount> UBSPayConverter::upMyAccountForAccount(const QString& account) const
{
    return upMyAccounts_ ? upMyAccounts_->upMyAccountForAccount(account) : nullptr;
}

// The account must be spelled exactly as listed in toMap_, since resolvedAccount looks it up by
// that text. The mapping takes effect with the next parse().
void UBSPayConverter::setMappingForAccount(const QString& account, std::shared_ptr<UPMyAccount> upAccount)
{
    mappings_.insert(account, std::move(upAccount));
}
