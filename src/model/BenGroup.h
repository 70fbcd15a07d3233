// A named group of beneficiaries: each beneficiary is a template payment filed under its list name
// (Entry::beneficiary). The binder's data root keeps the groups, archives them in the binder file and moves
// beneficiaries between them; one beneficiary may stand in several groups. Belongs to the main thread.
#pragma once

#include "platform/ArchiveObject.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

class Payment;

class BenGroup : public ArchiveObject
{
public:
    // A new group: the localized default name and no beneficiary.
    BenGroup();

    static QString staticArchiveClassName() { return QStringLiteral("BenGroup"); }
    QString archiveClassName() const override { return staticArchiveClassName(); }
    // "beneficiaries" (name -> payment), then "groupName".
    void encodeWithCoder(KeyedArchiver& coder) const override;
    // Entries that are not a payment under a text name are left out; a missing name stays absent.
    bool initWithCoder(KeyedUnarchiver& coder) override;
    // The class names a group's archive may hold besides the group: every payment kind, mutable
    // dictionaries, texts and the null object.
    static const QSet<QString>& secureCodingClasses();
    // The reader's allow-list: the group, the payment kinds and the value classes of their records.
    static const ArchiveClassSet& archiveClassSet();

    QString groupName() const { return groupName_; }
    void setGroupName(const QString& value) { groupName_ = value; }
    const QHash<QString, std::shared_ptr<Payment>>& beneficiaries() const { return beneficiaries_; }
    void setBeneficiaries(const QHash<QString, std::shared_ptr<Payment>>& value) { beneficiaries_ = value; }

    // Files the payment under its list name, replacing one filed under the same name; null is ignored.
    void addBeneficiary(const std::shared_ptr<Payment>& payment);
    std::shared_ptr<Payment> beneficiaryNamed(const QString& name) const;
    void removeBeneficiaryNamed(const QString& name);
    // Removes every entry whose payment has the same list name as the given one, whatever its key.
    void removeBeneficiary(const std::shared_ptr<Payment>& payment);
    // Removes the entry of the former name, then files the payment under its present list name.
    void renameBeneficiaryPreviouslyNamed(const std::shared_ptr<Payment>& payment, const QString& formerName);
    bool containsBeneficiaryNamed(const QString& name) const;
    // The names, case ignored in the order.
    QStringList beneficiariesNames() const;
    // The payments in the order of their list names.
    QList<std::shared_ptr<Payment>> beneficiariesArray() const;
    // Groups in lists: by name, case ignored.
    int compare(const BenGroup& other) const;
    QString description() const { return groupName_; }

private:
    QString groupName_;
    QHash<QString, std::shared_ptr<Payment>> beneficiaries_;
};
