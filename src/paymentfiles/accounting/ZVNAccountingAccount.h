// One account of a binder's chart of accounts: a number of digits, a name and a level. Held by
// std::shared_ptr: the chart's set and its look-ups share the same account objects.
#pragma once

#include "platform/ArchiveObject.h"

#include <QString>
#include <memory>

class ZVNAccountingAccount : public ArchiveObject
{
public:
    static QString staticArchiveClassName() { return QStringLiteral("ZVNAccountingAccount"); }
    QString archiveClassName() const override { return staticArchiveClassName(); }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;
    // The classes an account's keys may hold: number and text.
    static const ArchiveClassSet& secureCodingClasses();

    // A new account of level 1.
    static std::shared_ptr<ZVNAccountingAccount> accountingAccountWithNameNumber(const QString& name,
                                                                                 const QString& number);

    QString name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    QString number() const { return number_; }
    void setNumber(const QString& number) { number_ = number; }
    int level() const { return level_; }
    void setLevel(int level) { level_ = level; }

private:
    QString name_;
    QString number_;
    int level_ = 0; // an archived account without a level reads as 0
};
