// What the bills window and its commands change in a payment's bill: removal to the Trash and its undo,
// joined and appended files, turned and removed pages, pasted bytes, and the "needs no bill" flag.
#include "binder/ZVNPdfOcrManager.h"

#include "foundation/DataTreePaths.h"
#include "foundation/PathUtilities.h"
#include "foundation/SystemServices.h"
#include "model/Payment.h"
#include "platform/ArchiveValue.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/PdfPages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace {

// The `withPDF` table holds both directions in one place: a serial goes in as a 64-bit integer and
// a file name as a string, so the two kinds of key stay apart.
ArchiveValue billsWindowSerialKey(const Payment& payment)
{
    return ArchiveValue(int64_t(payment.serial()));
}

// A failed open or a short write returns before `commit()`, so an incomplete file is never put in
// place of the one at `path`.
bool billsWindowWriteAtomically(const QString& path, const QByteArray& data)
{
    AtomicFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(data) != data.size())
        return false;
    return file.commit();
}

} // namespace

qint64 ZVNPdfOcrManager::paymentSerialForPDFFileName(const QString& fileName) const
{
    const auto bills = withPDF();
    if (!bills || !isPlainFileName(fileName))
        return 0;
    const ArchiveValue serial = bills->value(ArchiveValue(fileName));
    return serial.isNilOrNull() ? 0 : qint64(serial.toInt64());
}

bool ZVNPdfOcrManager::trashPDFForPayment(const Payment* payment)
{
    // Name and path are both looked up through the index, so they are read before the entries are
    // removed.
    const QString name = pdfFileNameForPayment(payment);
    const QString path = pdfPathForPayment(payment);
    const auto bills = withPDF();
    if (name.isNull() || path.isNull() || !bills)
        return false;
    // A file that is already gone counts as moved, so its leftover entries can still be cleared. A
    // move that fails returns before the index changes, and the payment keeps its bill.
    if (QFileInfo::exists(path) && !moveFileToTrash(path))
        return false;
    bills->remove(billsWindowSerialKey(*payment));
    bills->remove(ArchiveValue(name));
    return true;
}

bool ZVNPdfOcrManager::restorePDFDataWithFileNameForPayment(const QByteArray& data, const QString& fileName,
                                                            const Payment* payment)
{
    const QString folder = billsPDFFolderPath();
    if (!payment || !isPlainFileName(fileName) || folder.isNull() || !PdfPages::fromData(data))
        return false;
    // The bytes are on disk before the name is indexed; a failed write leaves the index as it was.
    if (!billsWindowWriteAtomically(QDir(folder).filePath(fileName), data))
        return false;
    indexPaymentWithPdfFileName(*payment, fileName);
    return true;
}

bool ZVNPdfOcrManager::removePageOfPayment(const Payment* payment, int page)
{
    const QString path = pdfPathForPayment(payment);
    if (path.isNull())
        return false;
    const auto bill = PdfPages::open(path);
    // Pages run from 0, so a bill of three pages accepts 0 to 2. The file is written only once the
    // page has been taken out.
    if (!bill || bill->pageCount() < 2 || page < 0 || page >= bill->pageCount())
        return false;
    return bill->removePage(page) && bill->write(path);
}

bool ZVNPdfOcrManager::replacePDFDataForPayment(const QByteArray& data, const Payment* payment)
{
    const QString path = pdfPathForPayment(payment);
    // The path comes from the index and the new bytes go to that same path, so no index entry has
    // to change.
    if (path.isNull() || !PdfPages::fromData(data))
        return false;
    return billsWindowWriteAtomically(path, data);
}

QString ZVNPdfOcrManager::writePastedPdfDataGetPath(const QByteArray& data)
{
    // Not the bills' own staging folder: the copy into the bills folder passes there under the same name.
    const QString staging = temporaryDirectoryPath();
    // The folder is made last, after the bytes have opened as a PDF: refused data leaves nothing
    // behind.
    if (staging.isEmpty() || data.isEmpty() || !PdfPages::fromData(data) || !FileSystem::makePath(staging))
        return QString();
    const QString path = QDir(staging).filePath(
        QStringLiteral("Pasted-%1.pdf").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    return billsWindowWriteAtomically(path, data) ? path : QString();
}

void ZVNPdfOcrManager::setShouldPaymentHaveAPdfAttached(const Payment& payment, bool flag)
{
    // With a bill attached, `false` turns into `false || true`, so the request is overruled
    // without the caller being told.
    setShouldPaymentHaveAPdfAttachedFlag(&payment, flag || hasPaymentAPdfAttached(&payment));
}
