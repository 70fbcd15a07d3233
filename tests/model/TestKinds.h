// Small payment kinds made for the tests: what a real kind declares (its own attribute with getter and
// setter, requested fields, a default currency, a rule), nothing more.
#pragma once

#include "ExportServicesFake.h"
#include "EmptyBinderServicesFake.h"
#include "model/BinderData.h"
#include "model/ExportServices.h"
#include "model/KindArchive.h"
#include "model/ModelServices.h"
#include "model/MyAccount.h"
#include "model/Payment.h"

// A kind with a reference field of its own, requested fields and a currency of its own.
class PaymentTestKind : public Payment
{
    ZVN_RECORD_CLASS(PaymentTestKind, Payment)

public:
    QString defaultCurrency() const override { return QStringLiteral("EUR"); }
    QString benReference() const { return benReference_; }
    void setBenReference(const QString& value) { benReference_ = value; }
    void archiveValuesInto(KindArchive::Values& values) const override
    {
        Payment::archiveValuesInto(values);
        if (!benReference_.isNull())
            values.insert(QStringLiteral("benReference"), benReference_);
    }
    void initWithArchiveValues(const QVariantMap& values) override
    {
        Payment::initWithArchiveValues(values);
        setBenReference(values.value(QStringLiteral("benReference")).toString());
    }

protected:
    PaymentTestKind() = default;

private:
    QString benReference_;
};

inline const AttributeTable& PaymentTestKind::classAttributeTable()
{
    static const AttributeTable table(
        &Payment::classAttributeTable(),
        {attribute<&PaymentTestKind::benReference, &PaymentTestKind::setBenReference>("benReference")},
        QStringList{QStringLiteral("benName"), QStringLiteral("amount"), QStringLiteral("benClearing")});
    return table;
}

// A kind that can no longer be used.
class PaymentTestDeprecated : public PaymentTestKind
{
    ZVN_RECORD_CLASS(PaymentTestDeprecated, PaymentTestKind)

public:
    bool isDeprecated() const override { return true; }

protected:
    PaymentTestDeprecated() = default;
};

inline const AttributeTable& PaymentTestDeprecated::classAttributeTable()
{
    static const AttributeTable table(&PaymentTestKind::classAttributeTable(), {});
    return table;
}

// Services of a binder, installed by the tests that need them.
class FakeModelServices : public EmptyBinderServicesFake
{
public:
    QHash<QString, int> adviceTypes;
    int pain001AdviceTypeDefinedInAccountWithAnyAccountRepresentation(const QString& account) const override
    {
        return adviceTypes.value(account, 0);
    }
    QString statusDescriptionForStatusCode(const QString& code) const override
    {
        return code == QLatin1String("AC01") ? QStringLiteral("Account number invalid") : QStringLiteral("");
    }
};

struct ScopedModelServices
{
    explicit ScopedModelServices(const ModelServices* services) { ModelServices::install(services); }
    ~ScopedModelServices() { ModelServices::install(nullptr); }
};

// A current binder with a few own accounts, installed as the application's current binder by the tests that
// debit payments by account name.
class FakeCurrentBinder : public BinderData, public ExportServicesFake
{
public:
    QHash<QString, std::shared_ptr<MyAccount>> accounts;
    std::shared_ptr<MyAccount> myAccountWithName(const QString& name) const override
    {
        return accounts.value(name);
    }
    BinderData* currentBinderData() const override { return const_cast<FakeCurrentBinder*>(this); }

    // Files a new account under its name: a postal account unless a bank clearing is given.
    std::shared_ptr<MyAccount> add(const QString& name, const QString& clearing, const QString& account)
    {
        auto own = MyAccount::create();
        own->setMyAccountName(name);
        own->setMyClearing(clearing);
        own->setMyAccount(account);
        accounts.insert(name, own);
        return own;
    }
};

struct ScopedCurrentBinder
{
    explicit ScopedCurrentBinder(const FakeCurrentBinder* binder) { ExportServices::install(binder); }
    ~ScopedCurrentBinder() { ExportServices::install(nullptr); }
};
