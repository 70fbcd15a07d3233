#include "model/PaymentsFile.h"

#include "foundation/DataTreePaths.h"
#include "foundation/DateHelpers.h"
#include "foundation/ErrorLogBridge.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "foundation/StringExtensions.h"
#include "model/ExportServices.h"
#include "model/Pain001WriterInterface.h"
#include "platform/AtomicFile.h"
#include "platform/DateFormat.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace {

// The last UBS file name made since the application started (main thread only).
QString& lastUBSFileName()
{
    static QString name;
    return name;
}

bool isSameFolder(const QString& a, const QString& b)
{
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

} // namespace

// --- Orders -----------------------------------------------------------------------------------------------

void PaymentsFile::addOrder(const std::shared_ptr<PaymentsOrder>& order)
{
    if (!order)
        return;
    if (fileName_.isNull())
        fileName_ = fileNameWithOrder(*order);
    orders_.append(order);
    order->setFileName(fileName_);
}

void PaymentsFile::removeOrder(const std::shared_ptr<PaymentsOrder>& order)
{
    orders_.removeAll(order);
}

// --- Names and folders ------------------------------------------------------------------------------------

QString PaymentsFile::fileNameWithOrder(const PaymentsOrder& order) const
{
    const QString bankCode = order.myBank().toUpper();
    const QString bankShort = order.myBankNameShortUserDefined();
    const QString extension = order.myType();
    QString name;
    if (bankCode == QLatin1String("UBS"))
        name = ubsFileNameWithFileExtensionBankNameShort(extension, bankShort);
    else
        name = QStringLiteral("A-%1-%2%3").arg(dateStamp_, pathSavyString(bankShort), extension);
    ExportServices::current().setLastDTADateStamp(dateStamp_);
    return name;
}

QString PaymentsFile::ubsFileNameWithFileExtensionBankNameShort(const QString& extension,
                                                                const QString& bankNameShort)
{
    const QString safeShort = pathSavyString(bankNameShort);
    auto build = [&] {
        return QStringLiteral("A%1-%2%3").arg(compactTimestampString(), safeShort, extension);
    };
    QString name = build();
    // The bank tells files apart by their time stamp: wait for the next second rather than reuse a name.
    while (name == lastUBSFileName()) {
        QThread::msleep(50);
        name = build();
    }
    lastUBSFileName() = name;
    return name;
}

QString PaymentsFile::myTelebankingContractDirectoryName() const
{
    if (orders_.isEmpty()) {
        errorLogReport(QStringLiteral("[orders count] > 0"),
                       QStringLiteral("-[PaymentsFile myTelebankingContractDirectoryName]"));
        return QStringLiteral("");
    }
    const PaymentsOrder& first = *orders_.first();
    const QString bankShort = first.myBankNameShortUserDefined().toUpper();
    const QString contract = first.myTelebankingContract();
    const QString name = contract.isEmpty() ? bankShort : QStringLiteral("%1-%2").arg(bankShort, contract);
    // Both parts are typed by the user: the folder stays one component below the export folder.
    return name.isEmpty() ? QStringLiteral("") : pathSavyString(name);
}

QString PaymentsFile::fileDirectoryPath() const
{
    const QString base = paymentsExportDirectory();
    if (isSameFolder(base, desktopPath()))
        return base;
    const QString sub = myTelebankingContractDirectoryName();
    return sub.isEmpty() ? base : QDir(base).filePath(sub);
}

// --- Text -------------------------------------------------------------------------------------------------

QString PaymentsFile::iso200022String(QString* error) const
{
    const Pain001WriterInterface* writer = Pain001WriterInterface::current();
    if (!writer) {
        if (error)
            *error = QStringLiteral("No pain.001 writer is available.");
        return QString();
    }
    QString rejected;
    QString writerError;
    const QString text =
        writer->xmlStringNamed(allPaymentsForPaymentsFile(), false, fileName_, &rejected, &writerError);
    if (text.isNull() && error)
        *error = writerError.isEmpty() ? QStringLiteral("The pain.001 text could not be made.") : writerError;
    return text;
}

// --- Writing ----------------------------------------------------------------------------------------------

bool PaymentsFile::createDirectoryWithPath(const QString& path, QString* error)
{
    const QString expanded = stringByExpandingTildeInPath(path);
    if (QFileInfo(expanded).isDir())
        return true;
    if (QDir().mkpath(expanded) && QFileInfo(expanded).isDir())
        return true;
    errorLogReport(QStringLiteral("createDirectoryAtPath:attributes: failed"),
                   QStringLiteral("-[PaymentsFile createDirectoryWithPath:]"));
    if (error)
        *error = QStringLiteral("The folder %1 could not be created.").arg(expanded);
    return false;
}

bool PaymentsFile::writePaymentsFile(QString* error) const
{
    QString textError;
    const QString text = fileString(&textError);
    const QString folder = fileDirectoryPath();
    const QString bankName = bank();
    QString folderError;
    const bool folderReady = directoryExists(folder) || createDirectoryWithPath(folder, &folderError);
    if (text.isEmpty()) {
        // Nothing to write is not an entry for the bank log, but the caller learns that no file was made.
        if (error)
            *error = textError.isEmpty() ? QStringLiteral("The pain.001 text is empty.") : textError;
        return false;
    }
    if (fileName_.isEmpty() || fileName_ != pathSavyString(fileName_)) {
        if (error)
            *error = QStringLiteral("The file name \"%1\" is not a single file name.").arg(fileName_);
        return false;
    }
    const QString path = stringByExpandingTildeInPath(QDir(folder).filePath(fileName_));
    QString writeError = folderError;
    bool written = false;
    if (folderReady) {
        AtomicFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            const QByteArray bytes = text.toUtf8();
            written = file.write(bytes) == bytes.size() && file.commit();
        }
        if (!written)
            writeError = file.errorString();
    }
    ExportServices::current().noteFileSystemChanged(path);
    if (written) {
        ExportServices::current().logBankMessageOfTypeForBank(
            QStringLiteral("%1 -%2- (%3)\n%4 %5")
                .arg(fileName_, adviceTypes(), orderNames(),
                     localizedMiscString(QStringLiteral("labelDirectoryPath")), folder),
            31, bankName);
        return true;
    }
    ExportServices::current().logBankMessageOfTypeForBank(QString(), 6, bankName);
    errorLogReport(QStringLiteral("writeToFile:atomically: failed"),
                   QStringLiteral("-[PaymentsFile writePaymentsFile]"));
    if (error)
        *error = QStringLiteral("The payment file %1 could not be written: %2").arg(path, writeError);
    return false;
}

bool PaymentsFile::writePaymentsFileAndFinalizeOrders(QString* error)
{
    if (!writePaymentsFile(error))
        return false;
    for (const std::shared_ptr<PaymentsOrder>& order : orders_)
        order->finalizeExport();
    return true;
}

// --- Lists ------------------------------------------------------------------------------------------------

QString PaymentsFile::adviceTypeForCode(int code)
{
    switch (code) {
    case 3:
        return QStringLiteral("NOA");
    case 4:
        return QStringLiteral("SIA");
    case 5:
        return QStringLiteral("CND");
    case 6:
        return QStringLiteral("CWD");
    default:
        return QStringLiteral("???");
    }
}

QString PaymentsFile::adviceTypes() const
{
    QStringList names;
    for (const std::shared_ptr<PaymentsOrder>& order : orders_)
        names.append(adviceTypeForCode(order->pain001AdviceType()));
    return names.join(QLatin1Char(','));
}

QString PaymentsFile::orderNames() const
{
    QStringList names;
    for (const std::shared_ptr<PaymentsOrder>& order : orders_)
        names.append(order->orderName());
    return names.join(QLatin1Char(','));
}

QString PaymentsFile::bank() const
{
    const std::shared_ptr<MyAccount> account = orders_.isEmpty() ? nullptr : orders_.last()->aMyAccount();
    const QString name = account ? account->firstSixBankNameForClearing() : QString();
    return name.isNull() ? QStringLiteral("???") : name;
}

PaymentList PaymentsFile::allPaymentsForPaymentsFile() const
{
    PaymentList payments;
    for (const std::shared_ptr<PaymentsOrder>& order : orders_)
        payments.append(order->payments());
    return payments;
}

QStringList PaymentsFile::myAccounts() const
{
    QStringList accounts;
    for (const std::shared_ptr<PaymentsOrder>& order : orders_) {
        const QString account = order->myAccount();
        if (!account.isNull())
            accounts.append(account);
    }
    return accounts;
}

// --- Date stamps ------------------------------------------------------------------------------------------

QString PaymentsFile::firstDateStamp(const QDateTime& now)
{
    return DateFormat::format(now, QStringLiteral("yyMMddHHmmss"));
}

QString PaymentsFile::nextDateStamp(const QString& previous)
{
    const qint64 counter = previous.mid(6).toLongLong() + 1;
    return previous.left(6) + QStringLiteral("%1").arg(counter, 6, 10, QLatin1Char('0'));
}
