#include "model/BenGroup.h"

#include "foundation/Localization.h"
#include "model/AllPayments.h"
#include "model/AttributeOrder.h"
#include "model/Payment.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <algorithm>

BenGroup::BenGroup() : groupName_(localizedMiscString(QStringLiteral("defaultGroupName"))) {}

void BenGroup::encodeWithCoder(KeyedArchiver& coder) const
{
    auto dictionary = ArchiveDictionary::make(true);
    // Written in name order so that the same group always gives the same archive.
    QStringList names = beneficiaries_.keys();
    names.sort();
    for (const QString& name : names)
        dictionary->insert(ArchiveValue(name), ArchiveValue(beneficiaries_.value(name)));
    coder.encodeObjectForKey(ArchiveValue(dictionary), QStringLiteral("beneficiaries"));
    coder.encodeStringForKey(groupName_, QStringLiteral("groupName"));
}

bool BenGroup::initWithCoder(KeyedUnarchiver& coder)
{
    beneficiaries_.clear();
    if (const auto dictionary = coder.decodeObjectForKey(QStringLiteral("beneficiaries")).toDictionary()) {
        for (const auto& [key, value] : dictionary->entries) {
            const QString name = key.toString();
            auto payment = value.toObjectOfClass<Payment>();
            if (!name.isNull() && payment)
                beneficiaries_.insert(name, payment);
        }
    }
    groupName_ = coder.decodeStringForKey(QStringLiteral("groupName"));
    return true;
}

const QSet<QString>& BenGroup::secureCodingClasses()
{
    static const QSet<QString> classes = [] {
        QSet<QString> set = AllPayments::secureCodingClasses();
        set.insert(QStringLiteral("NSMutableDictionary"));
        set.insert(QStringLiteral("NSString"));
        set.insert(QStringLiteral("NSNull"));
        return set;
    }();
    return classes;
}

const ArchiveClassSet& BenGroup::archiveClassSet()
{
    static const ArchiveClassSet classes = [] {
        ArchiveClassSet set;
        set.unite(AllPayments::archiveClassSet());
        set.addFoundation(
            {QStringLiteral("NSMutableDictionary"), QStringLiteral("NSString"), QStringLiteral("NSNull")});
        set.add<BenGroup>();
        return set;
    }();
    return classes;
}

void BenGroup::addBeneficiary(const std::shared_ptr<Payment>& payment)
{
    if (payment)
        beneficiaries_.insert(payment->beneficiary(), payment);
}

std::shared_ptr<Payment> BenGroup::beneficiaryNamed(const QString& name) const
{
    return beneficiaries_.value(name);
}

void BenGroup::removeBeneficiaryNamed(const QString& name)
{
    beneficiaries_.remove(name);
}

void BenGroup::removeBeneficiary(const std::shared_ptr<Payment>& payment)
{
    if (!payment)
        return;
    const QString name = payment->beneficiary();
    QStringList keys;
    for (auto it = beneficiaries_.cbegin(); it != beneficiaries_.cend(); ++it) {
        if (it.value() && it.value()->beneficiary() == name)
            keys.append(it.key());
    }
    for (const QString& key : keys)
        beneficiaries_.remove(key);
}

void BenGroup::renameBeneficiaryPreviouslyNamed(const std::shared_ptr<Payment>& payment,
                                                const QString& formerName)
{
    beneficiaries_.remove(formerName);
    addBeneficiary(payment);
}

bool BenGroup::containsBeneficiaryNamed(const QString& name) const
{
    return beneficiaries_.contains(name);
}

QStringList BenGroup::beneficiariesNames() const
{
    QStringList names = beneficiaries_.keys();
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = QString::compare(a, b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

QList<std::shared_ptr<Payment>> BenGroup::beneficiariesArray() const
{
    QList<std::shared_ptr<Payment>> payments;
    for (const auto& payment : beneficiaries_) {
        if (payment)
            payments.append(payment);
    }
    AttributeOrder(QStringLiteral("beneficiary")).sort(payments);
    return payments;
}

int BenGroup::compare(const BenGroup& other) const
{
    const int order = QString::compare(groupName_, other.groupName_, Qt::CaseInsensitive);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}
