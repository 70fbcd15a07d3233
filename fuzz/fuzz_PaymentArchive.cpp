// links: zv_model
// Decodes arbitrary bytes as an archive of payments against the allow-list binders use (the kinds that are
// built, the records' value classes) plus the base payment class, so that every archive key and legacy
// value of the records is reached. A payment that decodes must answer every attribute by name, compute its
// status, archive again and decode again.
#include "model/AllPayments.h"
#include "model/Payment.h"

#include <QDir>
#include <QFile>
#include <cstdlib>

namespace {

const ArchiveClassSet& classes()
{
    static const ArchiveClassSet set = [] {
        ArchiveClassSet s = AllPayments::archiveClassSet();
        s.add(QStringLiteral("Payment"), &Payment::classArchiveInstance);
        return s;
    }();
    return set;
}

} // namespace

// With ZV_FUZZ_SEEDS set to the corpus folder, writes one archive of every payment kind there first, so the
// fuzzer starts from real archives instead of discovering the format byte by byte.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const QString folder = qEnvironmentVariable("ZV_FUZZ_SEEDS");
    if (folder.isEmpty())
        return 0;
    for (const QString& className : AllPayments::allPaymentsClasses()) {
        const std::shared_ptr<Payment> payment = AllPayments::newPaymentOfClass(className);
        QFile file(QDir(folder).filePath(QStringLiteral("seed-%1.archive").arg(className)));
        if (payment && !file.exists() && file.open(QIODevice::WriteOnly))
            file.write(payment->archivedData());
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const std::shared_ptr<Entry> entry = Entry::entryWithArchivedData(bytes, classes(), &error);
    auto payment = std::dynamic_pointer_cast<Payment>(entry);
    if (!payment)
        return 0;
    for (const QString& name : payment->attributeTable().allNames())
        (void)payment->valueForKey(name);
    (void)payment->calculatedStatus();
    (void)payment->description();
    const QByteArray again = payment->archivedData(&error);
    if (again.isEmpty() || !Entry::entryWithArchivedData(again, classes(), &error))
        std::abort();
    return 0;
}
