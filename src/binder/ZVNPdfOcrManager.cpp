#include "binder/ZVNPdfOcrManager.h"

#include "foundation/DataTreePaths.h"
#include "foundation/PathUtilities.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/Payment.h"
#include "platform/ArchiveValue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString pdfOcrIndexKey = QStringLiteral("indexedPDFs");

ArchiveValue pdfOcrSerialKey(const Payment& payment)
{
    return ArchiveValue(int64_t(payment.serial()));
}

} // namespace

std::shared_ptr<ZVNPdfOcrManager> ZVNPdfOcrManager::makeNew()
{
    auto manager = std::make_shared<ZVNPdfOcrManager>();
    auto index = ArchiveDictionary::make(true);
    index->insert(ArchiveValue("withPDF"), ArchiveValue(ArchiveDictionary::make(true)));
    index->insert(ArchiveValue("withoutPDF"), ArchiveValue(ArchiveSet::make({}, true)));
    manager->setValue(pdfOcrIndexKey, ArchiveValue(index));
    manager->setValue(QStringLiteral("version"), ArchiveValue(1), true);
    return manager;
}

std::shared_ptr<ArchiveDictionary> ZVNPdfOcrManager::index() const
{
    return value(pdfOcrIndexKey).toDictionary();
}

std::shared_ptr<ArchiveDictionary> ZVNPdfOcrManager::withPDF() const
{
    const auto table = index();
    return table ? table->value(ArchiveValue("withPDF")).toDictionary() : nullptr;
}

std::shared_ptr<ArchiveSet> ZVNPdfOcrManager::withoutPDF() const
{
    const auto table = index();
    return table ? table->value(ArchiveValue("withoutPDF")).toSet() : nullptr;
}

QString ZVNPdfOcrManager::pdfFileNameForPayment(const Payment* payment) const
{
    const auto bills = withPDF();
    if (!payment || !bills)
        return QString();
    const QString name = bills->value(pdfOcrSerialKey(*payment)).toString();
    return isPlainFileName(name) ? name : QString();
}

QString ZVNPdfOcrManager::pdfPathForPayment(const Payment* payment) const
{
    const QString name = pdfFileNameForPayment(payment);
    if (name.isNull())
        return QString();
    const QString folder = billsPDFFolderPath();
    return folder.isNull() ? QString() : QDir(folder).filePath(name);
}

bool ZVNPdfOcrManager::hasPaymentAPdfAttached(const Payment* payment) const
{
    return !pdfFileNameForPayment(payment).isNull();
}

void ZVNPdfOcrManager::indexPaymentWithPdfFileName(const Payment& payment, const QString& fileName)
{
    const auto bills = withPDF();
    if (!bills || !isPlainFileName(fileName))
        return;
    const ArchiveValue serial = pdfOcrSerialKey(payment);
    bills->insert(serial, ArchiveValue(fileName, true));
    bills->insert(ArchiveValue(fileName, true), serial);
    if (const auto needless = withoutPDF()) {
        auto& items = needless->items;
        items.erase(std::remove(items.begin(), items.end(), serial), items.end());
    }
}

void ZVNPdfOcrManager::mapOpticalPaymentToPayment(const Payment& old, const Payment& replacement)
{
    const QString name = pdfFileNameForPayment(&old);
    const auto bills = withPDF();
    if (name.isNull() || !bills)
        return;
    bills->remove(pdfOcrSerialKey(old));
    indexPaymentWithPdfFileName(replacement, name);
}

bool ZVNPdfOcrManager::addPDFAtPathForPayment(const QString& path, const Payment* payment)
{
    if (path.isEmpty() || !payment)
        return false;
    QString finalName;
    if (!copyOriginalPDFAtPathGetFinalName(path, &finalName) || finalName.isEmpty())
        return false;
    indexPaymentWithPdfFileName(*payment, finalName);
    return true;
}

bool ZVNPdfOcrManager::copyOriginalPDFAtPathGetFinalName(const QString& path, QString* finalName)
{
    const QString sourceName = plainLastPathComponent(path);
    const QString staging = temporaryBillsFolderPath();
    if (sourceName.isNull() || staging.isNull() || !QFileInfo(path).isFile())
        return false;
    const QString stagingPath = QDir(staging).filePath(sourceName);
    if (QFileInfo::exists(stagingPath) && !QFile::remove(stagingPath))
        return false;
    if (!QFile::copy(path, stagingPath)) {
        if (finalName)
            *finalName = QString();
        return false;
    }
    const QString billPath = newBillFilePath();
    if (billPath.isNull() || !QFile::rename(stagingPath, billPath)) {
        QFile::remove(stagingPath);
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("The bill %1 could not be moved into the bills folder").arg(sourceName),
            "-[ZVNPdfOcrManager copyOriginalPDFAtPath:getFinalName:]");
        return false;
    }
    if (finalName)
        *finalName = QFileInfo(billPath).fileName();
    return true;
}
