#include "paymentfiles/accounting/ZVNAccountingAccount.h"

#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

void ZVNAccountingAccount::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeStringForKey(name_, "name");
    coder.encodeStringForKey(number_, "number");
    coder.encodeNumberForKey(ArchiveValue(int64_t(level_)), "level");
}

bool ZVNAccountingAccount::initWithCoder(KeyedUnarchiver& coder)
{
    name_ = coder.decodeStringForKey("name");
    number_ = coder.decodeStringForKey("number");
    // The level is an object (a number) in the earlier editions' files, not a plain integer of the object.
    const ArchiveValue level = coder.decodeObjectForKey("level");
    const int64_t value = level.toInt64();
    level_ = value >= INT32_MIN && value <= INT32_MAX ? int(value) : 0;
    return !coder.hasFailed();
}

const ArchiveClassSet& ZVNAccountingAccount::secureCodingClasses()
{
    static const ArchiveClassSet classes =
        ArchiveClassSet().addFoundation({QStringLiteral("NSNumber"), QStringLiteral("NSString")});
    return classes;
}

std::shared_ptr<ZVNAccountingAccount>
ZVNAccountingAccount::accountingAccountWithNameNumber(const QString& name, const QString& number)
{
    auto account = std::make_shared<ZVNAccountingAccount>();
    account->name_ = name;
    account->number_ = number;
    account->level_ = 1;
    return account;
}
