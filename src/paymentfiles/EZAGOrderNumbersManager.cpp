#include "paymentfiles/EZAGOrderNumbersManager.h"

#include "foundation/ErrorLogBridge.h"
#include "foundation/PathUtilities.h"
#include "platform/DateFormat.h"
#include "platform/FileSystem.h"
#include "platform/PropertyList.h"
#include "platform/SharedFileGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kEZAGNumbersContext = QStringLiteral("-[EZAGOrderNumbersManager saveNumbersToDisk]");

QString ezagDayString(const QDate& day)
{
    return DateFormat::format(QDateTime(day, QTime(12, 0)), QStringLiteral("yyyyMMdd"));
}

// Only the shape the manager writes is taken; anything else in the file is left out.
EZAGOrderNumbersManager::Table ezagTableFromPlist(const PlistValue& root)
{
    EZAGOrderNumbersManager::Table table;
    for (const auto& [day, accounts] : root.entries()) {
        if (!accounts.isDictionary())
            continue;
        EZAGOrderNumbersManager::Accounts byAccount;
        for (const auto& [account, currencies] : accounts.entries()) {
            if (!currencies.isDictionary())
                continue;
            EZAGOrderNumbersManager::Currencies byCurrency;
            for (const auto& [currency, number] : currencies.entries()) {
                if (number.isInteger() && number.toInt64(-1) >= 0)
                    byCurrency.insert(currency, number.toInt64());
            }
            byAccount.insert(account, byCurrency);
        }
        table.insert(day, byAccount);
    }
    return table;
}

PlistValue ezagPlistFromTable(const EZAGOrderNumbersManager::Table& table)
{
    PlistValue root = PlistValue::dictionary();
    for (auto day = table.cbegin(); day != table.cend(); ++day) {
        PlistValue accounts = PlistValue::dictionary();
        for (auto account = day->cbegin(); account != day->cend(); ++account) {
            PlistValue currencies = PlistValue::dictionary();
            for (auto currency = account->cbegin(); currency != account->cend(); ++currency)
                currencies.insert(currency.key(), PlistValue(int64_t(currency.value())));
            accounts.insert(account.key(), currencies);
        }
        root.insert(day.key(), accounts);
    }
    return root;
}

} // namespace

EZAGOrderNumbersManager::EZAGOrderNumbersManager() : today_([] { return QDate::currentDate(); }) {}

EZAGOrderNumbersManager::EZAGOrderNumbersManager(const QString& path, std::function<QDate()> today)
    : path_(path), today_(std::move(today))
{}

EZAGOrderNumbersManager::~EZAGOrderNumbersManager() = default;

QString EZAGOrderNumbersManager::path() const
{
    // Asked anew each time, so that a moved database takes its counters along.
    return path_.isEmpty() ? QDir(currentDatabasePath()).filePath(QStringLiteral("EZAGOrderNumbers")) : path_;
}

qint64 EZAGOrderNumbersManager::today() const
{
    return ezagDayString(today_()).toLongLong();
}

QString EZAGOrderNumbersManager::normalizedDateStringFromString(const QString& text) const
{
    if (text.size() == 8)
        return text;
    const QString todayText = ezagDayString(today_());
    if (text.size() == 6)
        return todayText.left(2) + text;
    return todayText;
}

const EZAGOrderNumbersManager::Table& EZAGOrderNumbersManager::allOrderNumbers()
{
    if (!allOrderNumbers_)
        loadNumbersFromDisk();
    return *allOrderNumbers_;
}

void EZAGOrderNumbersManager::loadNumbersFromDisk()
{
    const QString file = path();
    allOrderNumbers_ = Table();
    if (QFileInfo::exists(file)) {
        QString error;
        const std::optional<PlistValue> contents = PropertyList::readFile(file, &error);
        if (contents && contents->isDictionary()) {
            allOrderNumbers_ = ezagTableFromPlist(*contents);
        } else {
            // Kept for a look by support instead of being overwritten by the next raise.
            const QString aside = file + QStringLiteral(".unreadable");
            QFile::remove(aside);
            const bool movedAside = QFile::rename(file, aside);
            errorLogReport(QStringLiteral("The EZAG order numbers could not be read (%1); %2")
                               .arg(error.isEmpty() ? QStringLiteral("not a dictionary") : error,
                                    movedAside ? QStringLiteral("the file was moved to %1").arg(aside)
                                               : QStringLiteral("the file could not be moved aside")),
                           QStringLiteral("-[EZAGOrderNumbersManager loadNumbersFromDisk]"));
        }
    }
    removeOutDatedNumbers();
}

void EZAGOrderNumbersManager::removeOutDatedNumbers()
{
    if (!allOrderNumbers_)
        return;
    const qint64 limit = today();
    for (auto it = allOrderNumbers_->begin(); it != allOrderNumbers_->end();) {
        bool isNumber = false;
        const qint64 day = it.key().toLongLong(&isNumber);
        if (!isNumber || day < limit)
            it = allOrderNumbers_->erase(it);
        else
            ++it;
    }
}

qint64 EZAGOrderNumbersManager::lastEZAGOrderNumberForDateAccountCurrency(const QString& day,
                                                                          const QString& account,
                                                                          const QString& currency)
{
    return allOrderNumbers().value(normalizedDateStringFromString(day)).value(account).value(currency, 0);
}

bool EZAGOrderNumbersManager::incrementEZAGOrderNumberForDateAccountCurrency(const QString& day,
                                                                             const QString& account,
                                                                             const QString& currency)
{
    // Other copies of the program, of this user or another, raise the same counters: the raise starts from
    // what the file holds now, under the file's guard, so no two orders of a day get one number.
    const QString file = path();
    FileSystem::makePath(QFileInfo(file).absolutePath());
    const SharedFileGuard guard(file);
    if (!guard.held()) {
        // A number raised blind could be one another copy hands out too: refused instead.
        errorLogReport(
            QStringLiteral("The EZAG order numbers could not be raised: %1").arg(guard.errorString()),
            kEZAGNumbersContext);
        return false;
    }
    loadNumbersFromDisk();
    qint64& number = (*allOrderNumbers_)[normalizedDateStringFromString(day)][account][currency];
    ++number;
    return saveNumbersToDisk();
}

bool EZAGOrderNumbersManager::saveNumbersToDisk()
{
    QString error;
    const QString file = path();
    FileSystem::makePath(QFileInfo(file).absolutePath());
    if (PropertyList::writeFile(file, ezagPlistFromTable(allOrderNumbers()), PropertyList::Format::Xml,
                                &error))
        return true;
    errorLogReport(QStringLiteral("Zolvan could not save EZAG order numbers to disk: %1").arg(error),
                   kEZAGNumbersContext);
    return false;
}
