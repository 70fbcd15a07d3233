// links: zv_statements zv_binder Qt6::Gui
// Hands arbitrary bytes to the ISO 20022 intake as one delivery: an archive when the bytes look like one
// (zip, gzip, tar), else an XML document. A binder with sent payments takes whatever status reports come.
// Whatever the input, the intake must not crash, must leave nothing in its temporary folder, and must
// write nothing outside its database folder.
#include "../tests/common/FreshPreferencesFake.h"
#include "binder/ZVNData.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/AppPreferencesProvider.h"
#include "model/PaymentStatus.h"
#include "model/kinds/PaymentCH.h"
#include "statements/iso20022/ISOIntakeServices.h"
#include "statements/iso20022/ZVNISOManager.h"

#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

class FuzzPreferences : public FreshPreferencesFake
{
public:
    QString database;
    QString customDatabaseLocation() const override { return database; }
};

class FuzzRules : public AccountRulesProvider
{
public:
    bool isSwissIBAN(const QString& text) const override
    {
        const QString compact = QString(text).remove(QLatin1Char(' ')).toUpper();
        return compact.size() == 21 && compact.startsWith(QLatin1String("CH"));
    }
};

class FuzzServices : public ISOIntakeServices
{
public:
    ZVNData data;
    PaymentList paymentsWithMsgId(const QString& id) const override { return data.paymentsWithMsgId(id); }
    PaymentList paymentsWithPmtInfId(const QString& id) const override
    {
        return data.paymentsWithPmtInfId(id);
    }
    std::shared_ptr<Payment> paymentWithEndToEndId(const QString& id) const override
    {
        return data.paymentWithEndToEndId(id);
    }
};

struct FuzzWorld
{
    QTemporaryDir work;
    FuzzPreferences preferences;
    FuzzRules rules;
    FuzzServices services;
    QString temporary;
};

FuzzWorld* fuzzWorld = nullptr;

QString fuzzNameFor(const QByteArray& data)
{
    if (data.startsWith("PK"))
        return QStringLiteral("delivery.zip");
    if (data.startsWith("\x1f\x8b"))
        return QStringLiteral("delivery.tar.gz");
    if (data.size() > 262 && data.mid(257, 5) == "ustar")
        return QStringLiteral("delivery.tar");
    return QStringLiteral("delivery.xml");
}

QStringList fuzzEntries(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext())
        entries << it.next();
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_ISOIntake";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
    fuzzWorld = new FuzzWorld;
    fuzzWorld->preferences.database = fuzzWorld->work.filePath(QStringLiteral("DB.ZVdc"));
    fuzzWorld->temporary = fuzzWorld->work.filePath(QStringLiteral("tmp"));
    QDir().mkpath(fuzzWorld->preferences.database);
    QDir().mkpath(fuzzWorld->temporary);
    AppPreferencesProvider::install(&fuzzWorld->preferences);
    AccountRulesProvider::install(&fuzzWorld->rules);
    ISOIntakeServices::install(&fuzzWorld->services);
    for (int i = 1; i <= 3; ++i) {
        auto payment = Entry::create<PaymentCH>();
        payment->setOrderNumber(1);
        payment->setMsgId(QStringLiteral("M1"));
        payment->setPmtInfId(QStringLiteral("P%1").arg(i % 2));
        payment->setEndToEndId(QStringLiteral("E%1").arg(i));
        payment->setStatus(PaymentStatus::Exported);
        fuzzWorld->services.data.addPayment(payment);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const QByteArray data(reinterpret_cast<const char*>(bytes), qsizetype(size));
    {
        ZVNISOManager intake(QStringLiteral("ZKB"));
        intake.setTemporaryFolder(fuzzWorld->temporary);
        Archive::Limits limits = ZVNISOManager::defaultArchiveLimits();
        limits.maxMemberSize = 4 << 20;
        limits.maxTotalSize = 8 << 20;
        limits.maxMembers = 200;
        intake.setArchiveLimits(limits);
        ZVNError error;
        const bool taken = intake.addIsoDataNamedGetError(data, fuzzNameFor(data), &error);
        Q_UNUSED(taken);
    }
    if (!fuzzEntries(fuzzWorld->temporary).isEmpty())
        abort(); // something of the delivery stayed in the temporary folder
    const QStringList inWork = fuzzEntries(fuzzWorld->work.path());
    if (inWork.size() != 2)
        abort(); // something landed beside the database and the temporary folder
    // Keep the database small between runs: what was filed is checked above, not kept.
    for (const QString& entry : fuzzEntries(fuzzWorld->preferences.database))
        QDir(entry).removeRecursively() || QFile::remove(entry);
    return 0;
}
