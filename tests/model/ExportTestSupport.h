// What the own-account, order and payment-file tests share: a small clearing directory made from the
// bank-master fixture, a binder's data root that records what it is told, application services that record
// the bank log, and a pain.001 writer that answers a fixed text or fails.
#pragma once

#include "ExportServicesFake.h"
#include "TestMain.h"
#include "model/BinderData.h"
#include "model/ExportServices.h"
#include "model/MyAccount.h"
#include "model/Pain001WriterInterface.h"
#include "model/Payment.h"
#include "rules/ClearingsConverter.h"
#include "rules/ZVNClearingsManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <memory>

namespace exporttest {

// The fixture directory: 700 ZKB, 762 Beispielbank, 781 SG KB, 790 BEKB, 9000 the postal bank, ...
inline std::unique_ptr<ZVNClearingsManager> installFixtureDirectory()
{
    // Reads the master file, converts it, writes the result to a folder and opens a manager on
    // that folder. Any step that fails returns null before setClearingsManager() is reached, so
    // MyAccount keeps the manager it had.
    QFile master(QStringLiteral(ZV_TEST_DATA_DIR "/bankmaster/master_fixture.txt"));
    if (!master.open(QIODevice::ReadOnly))
        return nullptr;
    ClearingsConverter converter;
    if (!converter.readMasterFile(master.readAll()))
        return nullptr;
    const QString folder = zvtest::isolatedRoot() + QStringLiteral("/export-tests-directory");
    if (!converter.writeToFolder(folder))
        return nullptr;
    auto directory = std::make_unique<ZVNClearingsManager>(folder);
    // MyAccount is given a bare pointer while the caller receives the ownership. The caller must
    // hold the result for as long as accounts look up clearings; dropping it at once would leave
    // the pointer dangling.
    MyAccount::setClearingsManager(directory.get());
    return directory;
}

struct IndexCall
{
    QString attribute;
    QVariant oldValue;
    QVariant newValue;
    // True if the call came in on the thread the application object belongs to, which lets a test
    // tell calls made from a worker thread.
    bool onMainThread;
};

class RecordingBinderData : public BinderData
{
public:
    // Filled by the test. A name that is not in it gives a null account, as for an unknown one.
    QHash<QString, std::shared_ptr<MyAccount>> accounts;
    mutable QList<IndexCall> indexCalls;
    int yearsIndexed = 0;

    std::shared_ptr<MyAccount> myAccountWithName(const QString& name) const override
    {
        return accounts.value(name);
    }
    // The payment itself is not kept, only the attribute with its old and new value, in the order
    // of the calls. An application object must exist, since its thread is compared with the
    // caller's.
    void indexPaymentWithOldValueAndNewValueForAttribute(const std::shared_ptr<Payment>&,
                                                         const QVariant& oldValue, const QVariant& newValue,
                                                         const QString& attribute) override
    {
        indexCalls.append({attribute, oldValue, newValue,
                           QThread::currentThread() == QCoreApplication::instance()->thread()});
    }
    void addPaymentToYearsAndCurrenciesIndex(const std::shared_ptr<Payment>&) override { ++yearsIndexed; }
};

struct BankLogEntry
{
    QString message;
    int type;
    QString bank;
};

// The overrides are const, so the records they append to are mutable. Tests read the lists and
// counters afterwards; showsOrderNumbers is the one value they set beforehand to steer an answer.
class RecordingServices : public ExportServicesFake
{
public:
    mutable QList<BankLogEntry> bankLog;
    mutable QStringList dateStamps;
    mutable int buttonBarUpdates = 0;
    mutable int accountingExports = 0;
    bool showsOrderNumbers = false;

    bool wantsOrderNumbersShownInDrawer() const override { return showsOrderNumbers; }
    void setLastDTADateStamp(const QString& stamp) const override { dateStamps.append(stamp); }
    void logBankMessageOfTypeForBank(const QString& message, int type, const QString& bank) const override
    {
        bankLog.append({message, type, bank});
    }
    void updateButtonBars() const override { ++buttonBarUpdates; }
    void exportAccountingData(const QList<std::shared_ptr<Payment>>&) const override { ++accountingExports; }
    // A stand-in document naming what the print controller was given.
    mutable QStringList pdfTitles;
    QByteArray paymentsAsPdfDocument(const QList<std::shared_ptr<Payment>>& payments,
                                     const QString& documentsName, const QString& title,
                                     QString*) const override
    {
        pdfTitles.append(title);
        // The two names are put in by one arg() call and the count by the next: "Orders", "Week
        // 51" and 3 payments give "%PDF-1.4 Orders Week 51 3". The leading %P is no placeholder,
        // as no digit follows it.
        return QStringLiteral("%PDF-1.4 %1 %2 %3").arg(documentsName, title).arg(payments.size()).toUtf8();
    }
};

// Installs the services for the length of a scope. The end of the scope installs null and not what
// was there before, so scopes must not be nested. The services object is not owned and has to
// outlive the scope.
struct ScopedExportServices
{
    explicit ScopedExportServices(const ExportServices* services) { ExportServices::install(services); }
    ~ScopedExportServices() { ExportServices::install(nullptr); }
};

// Answers a small document holding the file name and the number of payments, or fails when told to.
class FakePain001Writer : public Pain001WriterInterface
{
public:
    bool fails = false;
    mutable int calls = 0;
    QString xmlStringNamed(const QList<std::shared_ptr<Payment>>& payments, bool isValidating,
                           const QString& name, QString* rejectedXMLString, QString* error) const override
    {
        // Counted before the failure is decided, so calls includes the failed ones.
        ++calls;
        Q_UNUSED(isValidating);
        Q_UNUSED(rejectedXMLString);
        // A failure returns a null string and fills in the error only if the caller passed a place
        // for it; rejectedXMLString stays untouched either way.
        if (fails) {
            if (error)
                *error = QStringLiteral("A payment has no valid beneficiary account.");
            return QString();
        }
        return QStringLiteral("<Document name=\"%1\" payments=\"%2\"/>\n").arg(name).arg(payments.size());
    }
};

// Does for the pain.001 writer what ScopedExportServices does for the services, with the same
// limits on nesting and lifetime.
struct ScopedWriter
{
    explicit ScopedWriter(const Pain001WriterInterface* writer) { Pain001WriterInterface::install(writer); }
    ~ScopedWriter() { Pain001WriterInterface::install(nullptr); }
};

} // namespace exporttest
