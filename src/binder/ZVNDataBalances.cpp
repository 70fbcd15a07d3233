// The binder's answers that need the stores shared by all binders: the rows of the balances view with each
// own account's current balance, the download folders and bank connections of the own accounts, the
// accounts with e-documents and the years the e-documents store holds.
#include "binder/BinderSharedStores.h"
#include "binder/ZVNData.h"

#include "foundation/AmountHelpers.h"
#include "foundation/AttributedStrings.h"
#include "foundation/DataTreePaths.h"
#include "model/MyAccount.h"
#include "rules/BankLogos.h"
#include "rules/ZVNClearingsManager.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>

namespace {

// Both spacings enter the heights computed in refreshAccountsInfos and are also handed out in
// accountsInfos_, so what is drawn with them and the computed heights stay in step when a value
// changes here.
constexpr int binderBalancesGap = 20;
constexpr int binderBalancesInterLinesSpacing = 14;

QString binderBalancesOrUnknown(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("?") : text;
}

// The height of a row's first line as the view draws it. Text is only measured where fonts exist (a
// process without a graphical application, such as a command-line tool, answers 0).
qreal binderBalancesLineHeight(const QString& text)
{
    // With no application object at all, instance() is null and so is the result of the cast, so
    // that case answers 0 as well.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 0;
    return boldListAttributedString(text, true).size().height();
}

// A shipped picture's own height; where none is shipped, the height of the drawn bank name.
qreal binderBalancesLogoHeight(const QString& logo)
{
    if (!logo.isEmpty()) {
        // The reader takes the size without decoding the whole picture. An unreadable picture
        // gives an invalid size and falls through to the height of the drawn name.
        const QSize size = QImageReader(logo).size();
        if (size.isValid())
            return size.height();
    }
    return ZVNBankLogos::logoHeight;
}

// Files one row under its bank and creates the bank's entry at its first row. The logo and its
// name come from that first row; those passed with later rows of the same bank are ignored.
void binderBalancesAppendRow(QVariantMap& banks, const QString& bank, const QString& logo,
                             const QString& logoName, const QVariantMap& row)
{
    auto entry = banks.find(bank);
    if (entry == banks.end()) {
        entry = banks.insert(bank, QVariantMap{{QStringLiteral("logo"), logo},
                                               {QStringLiteral("logoName"), logoName},
                                               {QStringLiteral("accounts"), QVariantList()}});
    }
    // toMap() and toList() return copies, so the longer list has to be put back into the entry and
    // the entry back through the iterator. Without both steps the new row would be lost.
    QVariantMap bankEntry = entry->toMap();
    QVariantList accounts = bankEntry.value(QStringLiteral("accounts")).toList();
    accounts.append(row);
    bankEntry.insert(QStringLiteral("accounts"), accounts);
    *entry = bankEntry;
}

// Serves both balance lookups below. Each output pointer may be null when the caller has no use
// for that value. The answer is false for a null account, for one without IBAN and where the
// shared store knows no balance.
bool binderBalancesAnswer(const std::shared_ptr<MyAccount>& account, const ZVNData& data, Decimal* balance,
                          QDateTime* date, QDateTime* dateUpdated)
{
    // The outputs are reset before the first return, so after a false answer the caller finds zero
    // and null dates, not values left from an earlier call.
    if (balance)
        *balance = Decimal::zero();
    if (date)
        *date = QDateTime();
    if (dateUpdated)
        *dateUpdated = QDateTime();
    const QString iban = account ? account->myIBAN() : QString();
    if (iban.isEmpty())
        return false;
    const auto answer = BinderSharedStores::current().currentBalanceForAccountOfData(iban, data);
    if (!answer)
        return false;
    if (balance)
        *balance = answer->balance;
    if (date)
        *date = answer->date;
    if (dateUpdated)
        *dateUpdated = answer->dateUpdated;
    return true;
}

} // namespace

// --- Balances view
// ------------------------------------------------------------------------------------------

void ZVNData::refreshAccountsInfos()
{
    // The order of these names decides the order of the rows inside a bank and, by first
    // appearance, the order of the banks. QVariantMap sorts its keys by itself, so the bank order
    // has to be kept in a list of its own.
    const QStringList names = allOrderedMyAccountNames();
    QVariantMap all;
    QVariantMap wantingDownload;
    QStringList banks;
    QHash<QString, int> rowsPerBank;
    qreal lineHeight = 0;
    qreal logoHeight = 0;
    for (const QString& name : names) {
        const std::shared_ptr<MyAccount> account = myAccountsByName_.value(name);
        if (!account)
            continue;
        // Accounts without a bank name share the single entry "?". The replaced clearing is also
        // the one used for the logo lookup.
        const QString bank = binderBalancesOrUnknown(account->myBank());
        const QString clearing = binderBalancesOrUnknown(account->myClearing());
        const QString currency = binderBalancesOrUnknown(account->myCurrency());
        const QString logo = logoForClearing(clearing);
        const QString logoName =
            ZVNClearingsManager::sharedClearingsManager().sharedLogoNameForClearing(clearing);
        const QString nameAndCurrency = QStringLiteral("%1 | %2").arg(name, currency);
        // An account without IBAN still gets its row (with an empty account line), so it and the accounts
        // after it all appear.
        const QString iban = account->myIBAN();
        // The total is finished text, empty where no balance is known, so a row without a balance
        // differs from one whose balance is zero.
        const QVariantMap row{{QStringLiteral("accountNameAndCurrency"), nameAndCurrency},
                              {QStringLiteral("total"), amountForAccount(name)},
                              {QStringLiteral("bank"), bank},
                              {QStringLiteral("account"), iban.isNull() ? QStringLiteral("") : iban},
                              {QStringLiteral("wantsDownload"), account->wantsDownload()},
                              {QStringLiteral("isInactive"), account->isInactive()},
                              {QStringLiteral("myAccountName"), name}};
        // The first height other than 0 is kept and used for all banks. Where text cannot be
        // measured, lineHeight stays 0 and the rows count with their spacing alone.
        if (logoHeight == 0)
            logoHeight = binderBalancesLogoHeight(logo);
        if (lineHeight == 0)
            lineHeight = binderBalancesLineHeight(nameAndCurrency);
        if (!banks.contains(bank))
            banks.append(bank);
        // The same row can stand in both maps, but rowsPerBank counts it once. The heights below
        // therefore fit the full list and not the shorter one of accounts wanting a download.
        if (account->wantsDownload())
            binderBalancesAppendRow(wantingDownload, bank, logo, logoName, row);
        binderBalancesAppendRow(all, bank, logo, logoName, row);
        ++rowsPerBank[bank];
    }

    QVariantMap heights;
    qreal frameHeight = binderBalancesGap;
    // A row takes three lines, two spacings and 1 more. With two accounts, a line height of 16 and
    // a logo height of 40, the bank needs 2 * (48 + 28 + 1) + 40 + 20 = 214, and a frame with this
    // bank alone 20 + 214 + 20 = 254.
    for (const QString& bank : std::as_const(banks)) {
        const qreal height =
            rowsPerBank.value(bank) * (3 * lineHeight + 2 * binderBalancesInterLinesSpacing + 1) +
            logoHeight + binderBalancesGap;
        heights.insert(bank, height);
        frameHeight += height + binderBalancesGap;
    }
    // The snapshot is replaced as a whole. Later changes to accounts or balances do not show in it
    // until this method runs again.
    accountsInfos_ = QVariantMap{{QStringLiteral("all"), all},
                                 {QStringLiteral("wantingDownload"), wantingDownload},
                                 {QStringLiteral("gap"), binderBalancesGap},
                                 {QStringLiteral("interLinesSpacing"), binderBalancesInterLinesSpacing},
                                 {QStringLiteral("lineHeight"), lineHeight},
                                 {QStringLiteral("logoHeight"), logoHeight},
                                 {QStringLiteral("sortedMyAccountNames"), names},
                                 {QStringLiteral("sortedBanks"), banks},
                                 {QStringLiteral("heigthForBank"), heights},
                                 {QStringLiteral("frameHeightForInfos"), frameHeight}};
}

// Reads the stored snapshot and computes nothing; without an "all" entry the answer is an empty
// map.
QVariantMap ZVNData::accountsInfosForAllAccounts() const
{
    return accountsInfos_.value(QStringLiteral("all")).toMap();
}

// An unknown balance gives an empty text, while a known balance of zero is formatted like any
// other amount.
QString ZVNData::amountForAccount(const QString& name) const
{
    Decimal balance;
    if (!getCurrentBalanceGetDateGetDateUpdatedForAccountNamed(&balance, nullptr, nullptr, name))
        return QStringLiteral("");
    return formattedAmountString(balance);
}

// Answers a path inside the program's own Qt resources, or an empty string where no picture
// exists; binderBalancesLogoHeight relies on that to choose its fallback.
QString ZVNData::logoForClearing(const QString& clearing)
{
    // Where ZVNBankLogos looks for a shipped picture before it draws the bank's name.
    const QString name = ZVNClearingsManager::sharedClearingsManager().sharedLogoNameForClearing(clearing);
    const QString resource = QStringLiteral(":/bankLogos/%1.png").arg(name);
    return !name.isEmpty() && QFile::exists(resource) ? resource : QStringLiteral("");
}

bool ZVNData::getCurrentBalanceGetDateGetDateUpdatedForAccountNamed(Decimal* balance, QDateTime* date,
                                                                    QDateTime* dateUpdated,
                                                                    const QString& name) const
{
    return binderBalancesAnswer(myAccountWithName(name), *this, balance, date, dateUpdated);
}

bool ZVNData::getCurrentBalanceGetDateGetDateUpdatedForAccount(Decimal* balance, QDateTime* date,
                                                               QDateTime* dateUpdated,
                                                               const QString& representation) const
{
    return binderBalancesAnswer(myAccountWithAnyAccountRepresentation(representation), *this, balance, date,
                                dateUpdated);
}

// --- Downloads, bank connections and e-documents
// -------------------------------------------------------------

QStringList ZVNData::bankDownloadsDirectories() const
{
    // An account counts only if it wants downloads and has both an IBAN and a bank connection
    // name. A folder shared by several accounts is listed once.
    QStringList folders;
    for (const auto& account : allMyAccounts_) {
        if (!account || !account->wantsDownload())
            continue;
        const QString iban = account->myIBAN();
        const QString bank = account->shortNameOfConnectionInterfaceIDIfImplemented();
        if (iban.isEmpty() || bank.isEmpty())
            continue;
        // The path is made of checked folder names: an account that cannot give one has no folder.
        const QString folder = accountDownloadsFolderPath(bank, iban);
        if (!folder.isEmpty() && !folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

QString ZVNData::shortNameOfConnectionInterfaceIDIfImplementedOfMyaccountNamed(const QString& name) const
{
    const std::shared_ptr<MyAccount> account = myAccountWithName(name);
    const QString bank = account ? account->shortNameOfConnectionInterfaceIDIfImplemented() : QString();
    // An unknown account and an account without a connection name both give a null string, so
    // callers need not tell null from empty.
    return bank.isEmpty() ? QString() : bank;
}

ZVNData::MyAccountList ZVNData::allCurrentMyAccountsHavingEDocuments() const
{
    MyAccountList accounts;
    for (const QString& name : allOrderedMyAccountNames()) {
        const std::shared_ptr<MyAccount> account = myAccountsByName_.value(name);
        // Accounts are compared as objects, so one filed under two names is listed once, at its
        // first name.
        if (account && !accounts.contains(account) &&
            (account->hasEDocuments() || account->supportsImportedEDocuments()))
            accounts.append(account);
    }
    return accounts;
}

QStringList ZVNData::allYearsInEDocuments() const
{
    // The years come from the store shared by the binders, so they are not limited to the accounts
    // of this one.
    return BinderSharedStores::current().allYearsInEDocuments();
}

QStringList ZVNData::myAccountsForBankConnectionForBankContract(const QString& bank,
                                                                const QString& contract) const
{
    // Holds one entry for each active account, in the order of the contract's accounts. Equal
    // identifiers are not merged.
    QStringList identifiers;
    for (const auto& account : myAccountsForBankContract(bank, contract)) {
        if (account->isInactive())
            continue;
        // An identifier already known (also the bank's "no such account") stands; only a missing one is
        // taken from another binder that holds the same IBAN.
        QString identifier = account->myAccountForBankConnection();
        if (identifier.isEmpty())
            identifier = BinderSharedStores::current().myAccountForBankConnectionForIBAN(account->myIBAN());
        // The placeholder keeps an account without identifier in the list: of three active
        // accounts with one unknown, the answer still has three entries.
        identifiers.append(identifier.isEmpty() ? QStringLiteral("ZVN_NOT_FOUND") : identifier);
    }
    return identifiers;
}
