#include "paymentfiles/ZVNPaymentsParser.h"

#include "binder/ZVNData.h"
#include "foundation/DatabaseServicesProvider.h"
#include "foundation/Localization.h"
#include "model/MyAccount.h"

#include <QDateTime>

ZVNPaymentsParser::ZVNPaymentsParser() = default;
ZVNPaymentsParser::~ZVNPaymentsParser() = default;

// --- Set-ups ----------------------------------------------------------------------------------------------

void ZVNPaymentsParser::clearTables()
{
    orderKeys_.clear();
    ordersByAccountName_.clear();
    contractKeys_.clear();
    filesByContract_.clear();
    accountsWithoutUpload_.clear();
}

void ZVNPaymentsParser::setupWithZvnDataOverridesWantsUpload(ZVNData* zvnData, bool overridesWantsUpload)
{
    zvnData_ = zvnData;
    clearTables();
    parsePaymentsIntoOrdersOverridesWantsUpload(overridesWantsUpload);
    parseOrdersIntoFiles();
}

void ZVNPaymentsParser::setupWithZVNDataForPrintingOrdersNotDoneYet(ZVNData* zvnData)
{
    zvnData_ = zvnData;
    clearTables();
    parseCurrentPaymentsIntoOrdersForPrinting();
}

PaymentList ZVNPaymentsParser::payments() const
{
    return zvnData_ ? zvnData_->paymentsWithStatusExportable() : PaymentList();
}

PaymentList ZVNPaymentsParser::allCurrentPayments() const
{
    return zvnData_ ? zvnData_->currentPaymentsArray() : PaymentList();
}

qint64 ZVNPaymentsParser::nextOrderNumber() const
{
    return (zvnData_ ? zvnData_->highestOrderNumber().value_or(0) : 0) + 1;
}

ZVNPaymentsParser::OrderPtr ZVNPaymentsParser::newOrder(const QString& key,
                                                        const std::shared_ptr<MyAccount>& account,
                                                        const QString& documentsName, qint64 number,
                                                        bool overridesWantsUpload)
{
    auto order = std::make_shared<PaymentsOrder>();
    order->setUpWithMyAccountZvnDataCurrentDocumentsNameOrderNumberOverridesWantsUpload(
        account, zvnData_, documentsName, number, overridesWantsUpload);
    orderKeys_.append(key);
    ordersByAccountName_.insert(key, order);
    return order;
}

void ZVNPaymentsParser::parsePaymentsIntoOrdersOverridesWantsUpload(bool overridesWantsUpload)
{
    qint64 number = nextOrderNumber();
    const QString documentsName =
        !documentsName_.isNull()
            ? documentsName_
            : DatabaseServicesProvider::current().currentDocumentNameDefinedInMainWindowWithoutExtension();
    for (const std::shared_ptr<Payment>& payment : payments()) {
        const QString name = payment->myAccountName();
        const std::shared_ptr<MyAccount> account = zvnData_->myAccountWithName(name);
        OrderPtr order = ordersByAccountName_.value(name);
        if (!order) {
            // Files for a bank this edition cannot reach are written, rather than kept for a sending that
            // can never happen.
            const bool unreachable = !overridesWantsUpload && account && account->wantsUpload() &&
                                     uploadPossible_ && !uploadPossible_(*account);
            if (unreachable)
                accountsWithoutUpload_.append(name);
            order = newOrder(name, account, documentsName, number++, overridesWantsUpload || unreachable);
        }
        order->setPain001AdviceType(account ? account->pain001AdviceType() : 0);
        order->addPayment(payment);
    }
}

void ZVNPaymentsParser::parseCurrentPaymentsIntoOrdersForPrinting()
{
    qint64 number = nextOrderNumber();
    const QString documentsName =
        !documentsName_.isNull()
            ? documentsName_
            : DatabaseServicesProvider::current().currentDocumentNameDefinedInMainWindowWithoutExtension();
    const QString notValidated = localizedMiscString(QStringLiteral("notValidatedPaymentsTitelForPrint"));
    for (const std::shared_ptr<Payment>& payment : allCurrentPayments()) {
        const bool exportable = payment->isStatusExportable();
        const QString key = exportable ? payment->myAccountName() : notValidated;
        OrderPtr order = ordersByAccountName_.value(key);
        if (!order) {
            if (exportable)
                order = newOrder(key, zvnData_->myAccountWithName(key), documentsName, number++, false);
            else
                order = newOrder(key, nullptr, documentsName, 0, false);
        }
        order->addPayment(payment);
    }
}

QString ZVNPaymentsParser::contractKey(const QString& contract)
{
    return contract.isEmpty() ? QStringLiteral("") : contract.toUpper();
}

void ZVNPaymentsParser::parseOrdersIntoFiles()
{
    for (const QString& name : std::as_const(orderKeys_)) {
        const OrderPtr& order = ordersByAccountName_[name];
        const bool upload = order->wantsUpload();
        const QString key = contractKey(order->myTelebankingContract());
        if (!filesByContract_.contains(key))
            contractKeys_.append(key);
        FilePtr& file = filesByContract_[key].file(upload);
        if (!file)
            file = std::make_shared<PaymentsFile>();
        file->setWantsUpload(upload);
        file->setDateStamp(incrementedDateStamp());
        file->addOrder(order);
        order->setExportDirectory(file->fileDirectoryPath());
    }
}

// --- Answers ----------------------------------------------------------------------------------------------

QVariantList ZVNPaymentsParser::ordersSummary() const
{
    QVariantList summaries;
    for (const QString& name : orderKeys_) {
        const QVariantMap summary = ordersByAccountName_.value(name)->paymentsSummary();
        if (!summary.isEmpty())
            summaries.append(summary);
    }
    return summaries;
}

QVariantList ZVNPaymentsParser::ordersSummaryForPrinting() const
{
    QVariantList summaries;
    for (const QString& name : orderKeys_) {
        const QVariantMap summary = ordersByAccountName_.value(name)->paymentsSummaryForPrinting();
        if (!summary.isEmpty())
            summaries.append(summary);
    }
    return summaries;
}

// An order is listed under the name it was grouped by: an order whose account vanished from the binder
// answers an empty account name, and would otherwise drop out of the export unseen.
QList<ZVNPaymentsParser::OrderPtr> ZVNPaymentsParser::orders() const
{
    QList<OrderPtr> list;
    for (const QString& name : orderKeys_) {
        const OrderPtr& order = ordersByAccountName_.value(name);
        if (!order->paymentsSummary().isEmpty())
            list.append(order);
    }
    return list;
}

QList<ZVNPaymentsParser::OrderPtr> ZVNPaymentsParser::ordersForPrinting() const
{
    QList<OrderPtr> list;
    for (const QString& name : orderKeys_) {
        const OrderPtr& order = ordersByAccountName_.value(name);
        if (!order->paymentsSummaryForPrinting().isEmpty())
            list.append(order);
    }
    return list;
}

ZVNPaymentsParser::OrderPtr ZVNPaymentsParser::orderForAccountName(const QString& name) const
{
    return ordersByAccountName_.value(name);
}

void ZVNPaymentsParser::removeDataForAccount(const QString& name)
{
    if (ordersByAccountName_.remove(name))
        orderKeys_.removeOne(name);
}

QList<ZVNPaymentsParser::FilePtr> ZVNPaymentsParser::PaymentsFiles() const
{
    QList<FilePtr> files;
    for (const QString& key : contractKeys_) {
        const ContractFiles& entry = filesByContract_[key];
        if (entry.notForUpload)
            files.append(entry.notForUpload);
        if (entry.forUpload)
            files.append(entry.forUpload);
    }
    return files;
}

const ZVNPaymentsParser::ContractFiles*
ZVNPaymentsParser::filesDictionaryForTelebankingContract(const QString& contract) const
{
    const auto it = filesByContract_.constFind(contractKey(contract));
    return it == filesByContract_.cend() ? nullptr : &it.value();
}

const ZVNPaymentsParser::ContractFiles*
ZVNPaymentsParser::paymentsFileForContract(const QString& contract) const
{
    return contract.isNull() ? nullptr : filesDictionaryForTelebankingContract(contract);
}

ZVNPaymentsParser::FilePtr ZVNPaymentsParser::paymentsFileForContractWantsUpload(const QString& contract,
                                                                                 bool wantsUpload) const
{
    const ContractFiles* files = paymentsFileForContract(contract);
    return files ? files->file(wantsUpload) : nullptr;
}

void ZVNPaymentsParser::removeOrderFromFilesDictionary(const OrderPtr& order)
{
    if (!order)
        return;
    const QString key = contractKey(order->myTelebankingContract());
    const auto it = filesByContract_.find(key);
    if (it == filesByContract_.end())
        return;
    // The order is looked for in both files: its account's upload choice may have changed since grouping.
    for (const bool upload : {order->wantsUpload(), !order->wantsUpload()}) {
        FilePtr& file = it->file(upload);
        if (!file || !file->orders().contains(order))
            continue;
        file->removeOrder(order);
        // Only the emptied file goes: the contract's other file still holds orders the list shows.
        if (!file->hasOrders())
            file.reset();
        break;
    }
    if (it->isEmpty()) {
        filesByContract_.erase(it);
        contractKeys_.removeOne(key);
    }
}

QList<ZVNPaymentsParser::OrderPtr>
ZVNPaymentsParser::ordersWantingDownloadInContract(const QString& contract) const
{
    QList<OrderPtr> wanting;
    const ContractFiles* files = filesDictionaryForTelebankingContract(contract);
    if (!files)
        return wanting;
    for (const FilePtr& file : {files->notForUpload, files->forUpload}) {
        if (!file)
            continue;
        for (const OrderPtr& order : file->orders()) {
            if (order->wantsDownload())
                wanting.append(order);
        }
    }
    return wanting;
}

QString ZVNPaymentsParser::incrementedDateStamp()
{
    dateStamp_ = dateStamp_.isEmpty() ? PaymentsFile::firstDateStamp(QDateTime::currentDateTime())
                                      : PaymentsFile::nextDateStamp(dateStamp_);
    return dateStamp_;
}
