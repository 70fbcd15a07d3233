/*
 * Runs a converter on a pool thread and brings its status back to the main thread, where
 * conversionFinished is emitted. When accounts need matching, the two map methods answer them in
 * list order, and the last answer starts another run on the same converter, which still holds the
 * earlier answers. busy_ is set for the length of a run; starting, matching and adding are refused
 * while it holds, because the worker is using the converter.
 */
#include "paymentfiles/import/UBSPayImport.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNDocumentCommands.h"
#include "model/BenGroup.h"
#include "model/MyAccount.h"
#include "model/Payment.h"
#include "paymentfiles/import/UBSPayConverter.h"
#include "paymentfiles/import/ZVNImportAdding.h"
#include "rules/ZVNClearingsManager.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QUndoStack>

UBSPayImport::UBSPayImport(ZVNDocument& document, QObject* parent) : QObject(parent), document_(document) {}

UBSPayImport::~UBSPayImport()
{
    // A conversion still running keeps its converter alive through its own reference.
}

bool UBSPayImport::binderHoldsDonePayments() const
{
    // A missing highest order number counts as 0, so such a binder passes as one without orders.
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
    // Names carried by payments join the list, so the numbering of made-up names continues after
    // those too.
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
    // Weak, so the import may be deleted during parse; self is read only in the queued call on the
    // main thread.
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
                // Cleared before the signal, so a slot may match or add at once.
                self->busy_ = false;
                self->matchIndex_ = 0;
                emit self->conversionFinished(status);
            },
            Qt::QueuedConnection);
    });
}

QString UBSPayImport::accountToMatch() const
{
    // After the last match the index equals the count, and the text is empty.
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
    // With three accounts the index goes to 1, then 2, and returns; the third answer makes it 3
    // and the conversion runs again.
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
    // busy_ is tested first, so the status is not read while the worker may be writing it.
    if (busy_ || !converter_ || converter_->lastStatus() != UBSPayConverter::Done)
        return fail(tr("The UBS Pay data are not converted yet."));
    // Tested here because start takes a binder with orders too.
    if (binderHoldsDonePayments())
        return fail(tr("This binder holds done payments already: UBS Pay data go into an empty binder."));
    ZVNImportAdding::Results results;
    results.accounts = converter_->myAccounts();
    results.payments = converter_->zvnPayments();
    results.beneficiaries = converter_->beneficiariesByName();
    results.groups = converter_->zvnBenGroups();
    results.groupMembers = converter_->zvnGroupNamesDictionary();
    ZVNImportAdding::addImportedResults(document_, tr("Import from UBS Pay"), std::move(results));
    return true;
}
