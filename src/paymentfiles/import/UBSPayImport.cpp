#include "paymentfiles/import/UBSPayImport.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNDocumentCommands.h"
#include "model/BenGroup.h"
#include "model/MyAccount.h"
#include "model/Payment.h"
#include "paymentfiles/import/UBSPayConverter.h"
#include "rules/ZVNClearingsManager.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QUndoStack>

namespace {

// Everything one import adds, added and taken away as one step.
class UBSPayImportCommand : public ZVNDocumentCommand
{
public:
    UBSPayImportCommand(ZVNDocument& document, const UBSPayConverter& converter)
        : ZVNDocumentCommand(document, QObject::tr("Import from UBS Pay"), Announce::Batch),
          accounts_(converter.myAccounts()), payments_(converter.zvnPayments()),
          beneficiaries_(converter.beneficiariesByName()), groups_(converter.zvnBenGroups()),
          members_(converter.zvnGroupNamesDictionary())
    {
    }

protected:
    void apply() override
    {
        ZVNData& binder = data();
        if (!named_) {
            for (const auto& account : std::as_const(accounts_))
                account->setMyAccountName(uniqueName(binder, account->myAccountName()));
            named_ = true;
        }
        for (const auto& account : std::as_const(accounts_))
            if (!account->myAccountName().isEmpty())
                binder.addAMyAccount(account);
        for (const auto& payment : std::as_const(payments_))
            binder.addPayment(payment);
        formerBeneficiaries_.clear();
        for (auto it = beneficiaries_.begin(); it != beneficiaries_.end(); ++it) {
            formerBeneficiaries_.insert(it.key(), binder.beneficiaryWithName(it.key()));
            binder.addToBeneficiaries(it.value());
        }
        addedGroups_.clear();
        for (const auto& group : std::as_const(groups_))
            if (binder.addBenGroup(group))
                addedGroups_.append(group);
        for (auto it = members_.begin(); it != members_.end(); ++it)
            for (const QString& name : it.value())
                if (const auto stored = binder.beneficiaryWithName(name))
                    binder.addToBeneficiariesToBenGroup(stored, it.key());
    }

    void revert() override
    {
        ZVNData& binder = data();
        for (auto it = members_.begin(); it != members_.end(); ++it)
            if (const auto group = binder.groupNamed(it.key()))
                for (const QString& name : it.value())
                    if (const auto stored = binder.beneficiaryWithName(name))
                        binder.removeBeneficiaryFromGroup(stored, group);
        for (const auto& group : std::as_const(addedGroups_))
            binder.removeBenGroup(group);
        // A template the import replaced comes back through the same filing, so the groups that held it
        // hold it again; one the import made goes.
        for (auto it = formerBeneficiaries_.begin(); it != formerBeneficiaries_.end(); ++it) {
            if (it.value())
                binder.addToBeneficiaries(it.value());
            else if (const auto stored = binder.beneficiaryWithName(it.key()))
                binder.deleteBeneficiary(stored);
        }
        for (auto it = payments_.crbegin(); it != payments_.crend(); ++it)
            binder.deletePayment(*it);
        for (const auto& account : std::as_const(accounts_))
            binder.removeAMyAccount(account);
    }

private:
    // The name, or "<name>-n" with the smallest n no own account bears.
    static QString uniqueName(const ZVNData& binder, const QString& name)
    {
        if (name.isEmpty() || !binder.myAccountWithName(name))
            return name;
        for (qint64 n = 1;; ++n) {
            const QString candidate = QStringLiteral("%1-%2").arg(name).arg(n);
            if (!binder.myAccountWithName(candidate))
                return candidate;
        }
    }

    QList<std::shared_ptr<MyAccount>> accounts_;
    QList<std::shared_ptr<Payment>> payments_;
    QMap<QString, std::shared_ptr<Payment>> beneficiaries_;
    QList<std::shared_ptr<BenGroup>> groups_;
    QMap<QString, QSet<QString>> members_;
    QMap<QString, std::shared_ptr<Payment>> formerBeneficiaries_;
    QList<std::shared_ptr<BenGroup>> addedGroups_;
    bool named_ = false;
};

} // namespace

UBSPayImport::UBSPayImport(ZVNDocument& document, QObject* parent) : QObject(parent), document_(document) {}

UBSPayImport::~UBSPayImport()
{
    // A conversion still running keeps its converter alive through its own reference.
}

bool UBSPayImport::binderHoldsDonePayments() const
{
    return document_.zvnData().highestOrderNumber().value_or(0) != 0;
}

bool UBSPayImport::start(const QString& folder)
{
    if (busy_)
        return false;
    converter_ = std::make_shared<UBSPayConverter>(folder);
    // The shared directory is made on the main thread; the worker only reads it.
    converter_->setClearingsManager(&ZVNClearingsManager::sharedClearingsManager());
    QStringList names = document_.zvnData().allBeneficiariesNames();
    for (const auto& payment : document_.zvnData().allPayments())
        names << payment->benName();
    converter_->setExistingBeneficiaryNames(names);
    matchIndex_ = 0;
    runConversion();
    return true;
}

void UBSPayImport::runConversion()
{
    busy_ = true;
    QPointer<UBSPayImport> self(this);
    std::shared_ptr<UBSPayConverter> converter = converter_;
    QThreadPool::globalInstance()->start([self, converter] {
        const int status = converter->parse();
        // The status is handled on the main thread, where the sheet and the binder live.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, converter, status] {
                if (!self || self->converter_ != converter)
                    return;
                self->busy_ = false;
                self->matchIndex_ = 0;
                emit self->conversionFinished(status);
            },
            Qt::QueuedConnection);
    });
}

QString UBSPayImport::accountToMatch() const
{
    return converter_ ? converter_->upMyAccountNumberToMapAtIndex(matchIndex_) : QString();
}

int UBSPayImport::matchCount() const
{
    return converter_ ? converter_->upMyAccountsToMapCount() : 0;
}

bool UBSPayImport::mapCurrentKnown(const QString& upAccountNumber)
{
    if (busy_ || !converter_)
        return false;
    QString number = upAccountNumber;
    number.remove(QLatin1Char(' '));
    const auto account = converter_->upMyAccountForAccount(number);
    if (!account)
        return false;
    converter_->setMappingForAccount(accountToMatch(), account);
    matched();
    return true;
}

void UBSPayImport::mapCurrentUnknown()
{
    if (busy_ || !converter_)
        return;
    const QString text = accountToMatch();
    auto account = std::make_shared<UPMyAccount>();
    account->kontoStored = text;
    account->bezeichner = QStringLiteral("UBSPay: %1").arg(text);
    converter_->setMappingForAccount(text, account);
    matched();
}

void UBSPayImport::matched()
{
    if (++matchIndex_ < matchCount())
        return;
    runConversion();
}

bool UBSPayImport::addResults(QString* error)
{
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (busy_ || !converter_ || converter_->lastStatus() != UBSPayConverter::Done)
        return fail(tr("The UBS Pay data are not converted yet."));
    if (binderHoldsDonePayments())
        return fail(tr("This binder holds done payments already: UBS Pay data go into an empty binder."));
    document_.undoStack().push(new UBSPayImportCommand(document_, *converter_));
    return true;
}
