/*
 * Links payments to their PDF bills and reads payment data out of those bills. The links live in
 * an archived index with two parts: "withPDF", one table that maps serial to file name and file
 * name back to serial, and "withoutPDF", a set of serials that need no bill. Queries and edits
 * reach both through withPDF() and withoutPDF() and change the tables in place. Methods that add a
 * bill put the file into the bills folder first and index it last, so a failed copy or write
 * leaves no new link. Reading a bill looks for a Swiss QR code or for a coding line in the PDF's
 * text. A separate property list holds deleted e-bill payments.
 */
#include "binder/ZVNPdfOcrManager.h"

#include "bills/ZVNBillReading.h"
#include "bills/ZVNPDFDocument.h"
#include "binder/DraggedPayments.h"
#include "binder/ZVNData.h"
#include "binder/ZVNOpticalReferenceFinder.h"
#include "foundation/DataTreePaths.h"
#include "foundation/PathUtilities.h"
#include "foundation/StringExtensions.h"
#include "foundation/SystemServices.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/Payment.h"
#include "model/ZVNOpticalReader.h"
#include "model/kinds/PaymentOptical.h"
#include "model/kinds/PaymentOpticalQR.h"
#include "model/kinds/PaymentQR.h"
#include "platform/ArchiveValue.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/PdfDocument.h"
#include "platform/PdfPages.h"
#include "platform/StandardFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace {

const QString pdfOcrIndexKey = QStringLiteral("indexedPDFs");
const QString pdfOcrVersionKey = QStringLiteral("version");

// Serials are stored as 64-bit integers, so one payment gives an equal key in the table and in the
// set. paymentForPDFFileName relies on that integer kind when it reads a serial back.
ArchiveValue pdfOcrSerialKey(const Payment& payment)
{
    return ArchiveValue(int64_t(payment.serial()));
}

std::shared_ptr<ArchiveDictionary> pdfOcrEmptyIndex()
{
    auto index = ArchiveDictionary::make(true);
    index->insert(ArchiveValue("withPDF"), ArchiveValue(ArchiveDictionary::make(true)));
    index->insert(ArchiveValue("withoutPDF"), ArchiveValue(ArchiveSet::make({}, true)));
    return index;
}

// Removes every item equal to the value. Callers run it before adding a serial, which keeps the
// list behind the set free of duplicates.
void pdfOcrEraseFromSet(ArchiveSet& set, const ArchiveValue& value)
{
    auto& items = set.items;
    items.erase(std::remove(items.begin(), items.end(), value), items.end());
}

QByteArray pdfOcrReadBill(const QString& path)
{
    // The size is checked before the file is read, so an oversized bill is never loaded into
    // memory. An empty path, a file over the limit and one that does not open all give an empty
    // array, which callers take as no bill.
    QFile file(path);
    if (path.isEmpty() || QFileInfo(path).size() > PdfDocument::maximumFileSize() ||
        !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void pdfOcrReport(const QString& description, const char* context)
{
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(description, context);
}

// The original place recorded for an item of the freedesktop Trash, or null.
QString pdfOcrTrashOrigin(const QString& name)
{
    const QString files = trashPath();
    if (files.isEmpty())
        return QString();
    // The record sits in an "info" folder beside the folder of trashed files: for "a.pdf" it is
    // ../info/a.pdf.trashinfo.
    const QString info = QDir(files).absoluteFilePath(QStringLiteral("../info/%1.trashinfo").arg(name));
    QFile file(info);
    // Such a record is a few lines of text, so one above 64 KiB is refused rather than read.
    if (QFileInfo(info).size() > 64 * 1024 || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString& line : lines) {
        // The path is percent-encoded after the five characters of "Path=": the line
        // "Path=/b/my%20bill.pdf" gives "/b/my bill.pdf". The first such line wins, and a record
        // without one gives a null string.
        if (line.startsWith(QLatin1String("Path=")))
            return QUrl::fromPercentEncoding(line.mid(5).toUtf8());
    }
    return QString();
}

} // namespace

std::shared_ptr<ZVNPdfOcrManager> ZVNPdfOcrManager::makeNew()
{
    auto manager = std::make_shared<ZVNPdfOcrManager>();
    manager->setValue(pdfOcrIndexKey, ArchiveValue(pdfOcrEmptyIndex()));
    // A new index already has the two-part layout and bare file names, so it starts at version 1
    // and initWithCoder will not run the path conversion on it.
    manager->setValue(pdfOcrVersionKey, ArchiveValue(1), true);
    return manager;
}

bool ZVNPdfOcrManager::initWithCoder(KeyedUnarchiver& coder)
{
    if (!RetainedArchiveRecord::initWithCoder(coder))
        return false;
    const ArchiveValue stored = value(pdfOcrIndexKey);
    // An archive without an index gets an empty one. Its version is filled in only when that is
    // absent too, so a stored number is kept.
    if (stored.isNil()) {
        setValue(pdfOcrIndexKey, ArchiveValue(pdfOcrEmptyIndex()));
        if (value(pdfOcrVersionKey).isNil())
            setValue(pdfOcrVersionKey, ArchiveValue(1), true);
        return true;
    }
    const auto table = stored.toDictionary();
    if (!table)
        return true; // kept as stored: it answers no bill
    // Even a current index goes through updatedIndex, because the "withPDF" table may come back
    // immutable and later edits insert into it directly.
    if (version() >= 1) {
        setValue(pdfOcrIndexKey, ArchiveValue(updatedIndex(table)));
        return true;
    }
    // The first edition indexed full paths; only the names in the bills folder count now.
    const auto fixed = fixedPathsInIndexes(*table);
    if (!fixed || fixed->entries.empty())
        return true;
    // The paths are shortened first, then updatedIndex wraps the flat table into the two-part
    // layout. Version 1 is set last, so the next load takes the branch above and skips the
    // conversion.
    setValue(pdfOcrIndexKey, ArchiveValue(updatedIndex(fixed)));
    setValue(pdfOcrVersionKey, ArchiveValue(1), true);
    return true;
}

// Shortens paths on whichever side of an entry holds them, since the table maps both ways. The
// pair 12 to "/x/a.pdf" becomes 12 to "a.pdf", and "/x/a.pdf" to 12 becomes "a.pdf" to 12. An
// entry with no string on either side is dropped.
std::shared_ptr<ArchiveDictionary> ZVNPdfOcrManager::fixedPathsInIndexes(const ArchiveDictionary& index)
{
    auto fixed = ArchiveDictionary::make(true);
    for (const auto& [key, value] : index.entries) {
        if (value.kind() == ArchiveValue::Kind::String)
            fixed->insert(key, ArchiveValue(QFileInfo(value.toString()).fileName(), true));
        if (key.kind() == ArchiveValue::Kind::String)
            fixed->insert(ArchiveValue(QFileInfo(key.toString()).fileName(), true), value);
    }
    return fixed;
}

// Returns an index in the two-part layout whose "withPDF" table can be edited. The result is a new
// dictionary, and the entries of the one passed in are not altered.
std::shared_ptr<ArchiveDictionary> ZVNPdfOcrManager::updatedIndex(const std::shared_ptr<ArchiveDictionary>& index)
{
    if (!index)
        return pdfOcrEmptyIndex();
    const ArchiveValue bills = index->value(ArchiveValue("withPDF"));
    // Without a "withPDF" key the whole dictionary is itself the flat table of links, so a copy of
    // it becomes "withPDF" and the set of payments without a bill starts empty.
    if (bills.isNil()) {
        auto upgraded = ArchiveDictionary::make(true);
        auto flat = std::make_shared<ArchiveDictionary>(*index);
        flat->isMutable = true;
        upgraded->insert(ArchiveValue("withPDF"), ArchiveValue(flat));
        upgraded->insert(ArchiveValue("withoutPDF"), ArchiveValue(ArchiveSet::make({}, true)));
        return upgraded;
    }
    auto copy = std::make_shared<ArchiveDictionary>(*index);
    copy->isMutable = true;
    // Only an immutable table is copied; one that is already mutable goes into the result as it
    // is.
    if (const auto table = bills.toDictionary(); table && !table->isMutable) {
        auto mutableTable = std::make_shared<ArchiveDictionary>(*table);
        mutableTable->isMutable = true;
        copy->insert(ArchiveValue("withPDF"), ArchiveValue(mutableTable));
    }
    return copy;
}

int64_t ZVNPdfOcrManager::version() const
{
    return value(pdfOcrVersionKey).toInt64();
}

// --- Reading ---------------------------------------------------------------------------------------------

void ZVNPdfOcrManager::convertPDFAtPath(const QString& path)
{
    // One bill is read at a time. While a reading runs, a further path is handed to the delegate
    // to queue, and with no delegate set it is dropped.
    if (isQRCodeThreadRunning_) {
        if (delegate_)
            delegate_->addPdfPathToQueue(path);
        return;
    }
    isQRCodeThreadRunning_ = true;
    if (delegate_)
        delegate_->displayPdfConversionProgress();
    ZVNBillReading::readBillInBackground(path, readingOwner_, [this](const ZVNBillReport& report) {
        // The flag is cleared before the report is handed on, so the delegate can start the next bill.
        isQRCodeThreadRunning_ = false;
        if (!delegate_)
            return;
        // This note does not replace the outcome: one of the three calls below still follows it,
        // so a delegate can receive two calls for one bill.
        if (report.leftPagesUnsearched())
            delegate_->noteUnsearchedPagesAtPath(report.path, report.searchedPages, report.pageCount);
        // A complete Swiss QR code is tried first, then one that was found but is malformed, and
        // whatever is left counts as missing. Exactly one of the three is reported.
        if (report.hasSwissQr())
            delegate_->handleConvertedPDFWithInfo(report.path, report.qrString, report.qrImage);
        else if (report.misformedSwissQr)
            delegate_->handleFailedSwissQrAtPath(report.path);
        else
            delegate_->handleMissingSwissQrAtPath(report.path);
    });
}

std::shared_ptr<PaymentOpticalQR> ZVNPdfOcrManager::paymentDecodedFromQrCodeInPDFPathVision(const QString& path)
{
    // Reads the bill within the call and returns the result directly, without the delegate or the
    // running flag that convertPDFAtPath uses.
    const ZVNBillReport report = ZVNBillReading::readBill(path);
    if (!report.hasSwissQr())
        return nullptr;
    return PaymentOpticalQR::initWithQrCodeDecodedString(report.qrImage, report.qrString);
}

std::shared_ptr<Payment> ZVNPdfOcrManager::opticalPaymentWithCodingLineFromPdfAtPath(const QString& path,
                                                                                     ZVNData& data)
{
    const QString line = codingLineInPdfWithOcrAtPath(path);
    if (line.isNull())
        return nullptr;
    // The reader classifies the line, and type 0 means no known kind of coding line, so no payment
    // is built from it.
    const ZVNOpticalReader reader = ZVNOpticalReader::withCodingLine(line);
    if (reader.codingLineType() == 0)
        return nullptr;
    const ZVNOpticalReferenceFinder finder(reader, data);
    auto payment = finder.paymentOptical();
    // The finder may return a payment of another kind, or none. The coding line is stored only on
    // an optical payment, and the other results are returned unchanged.
    if (auto optical = std::dynamic_pointer_cast<PaymentOptical>(payment))
        optical->setCodingLine(reader.codingLine());
    return payment;
}

QString ZVNPdfOcrManager::codingLineInPdfWithOcrAtPath(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const auto document = ZVNPDFDocument::open(path);
    if (!document)
        return QString();
    const PdfDocument& pdf = document->pdf();
    // The character ">" occurs in a coding line, so each one found in the text marks a candidate.
    // The strip around it is read and filtered, and the first strip that passes as a coding line
    // ends the search. A ">" in ordinary text fails the filter and the loop moves on.
    for (const PdfDocument::Match& match : pdf.find(QStringLiteral(">"))) {
        if (match.page < 0 || match.page >= document->pageCount())
            continue;
        const QRectF strip = document->page(match.page).firstCodingLineRectInPageWithPDFSelection(match.bounds);
        const QString line = garbageFilteredCodingLine(pdf.textInRect(match.page, strip));
        if (!line.isNull())
            return line;
    }
    return QString();
}

QString ZVNPdfOcrManager::garbageFilteredCodingLine(const QString& text)
{
    if (text.isEmpty())
        return QString();
    // Composed and decomposed accents count as the same letter, as the text layer may give either.
    QString filtered = text.normalized(QString::NormalizationForm_C);
    // Letters and signs that resemble a digit are turned into it before the digits are picked out.
    // The pairs run in this order, so line breaks and tabs go first and a pair such as "rr" split
    // by a break is joined before it is matched. For example "lO2S" becomes "l02S", then "102S",
    // then "1028".
    static const std::pair<QString, QString> replacements[] = {
        {QStringLiteral("\n"), QString()},       {QStringLiteral("\r"), QString()},
        {QStringLiteral("\t"), QString()},       {QStringLiteral("O"), QStringLiteral("0")},
        {QStringLiteral("Q"), QStringLiteral("0")}, {QStringLiteral("o"), QStringLiteral("0")},
        {QString(QChar(0x00CE)), QStringLiteral("1")}, {QString(QChar(0x00EE)), QStringLiteral("1")},
        {QStringLiteral("^|"), QStringLiteral("1")}, {QStringLiteral("l"), QStringLiteral("1")},
        {QStringLiteral("s"), QStringLiteral("8")}, {QStringLiteral("S"), QStringLiteral("8")},
        {QStringLiteral("?"), QStringLiteral("2")}, {QStringLiteral("L"), QStringLiteral("4")},
        {QStringLiteral("rr"), QStringLiteral("4")},
    };
    for (const auto& [found, replacement] : replacements)
        filtered.replace(found, replacement);
    const QString digits = justIntsFromString(filtered);
    // Text that does not form a coding line gives a null string, which is what
    // codingLineInPdfWithOcrAtPath tests before it tries the next match.
    return ZVNOpticalReader::isCodingLine(digits) != 0 ? digits : QString();
}

bool ZVNPdfOcrManager::isCodingLine(const QString& text)
{
    return ZVNOpticalReader::isCodingLine(text) != 0;
}

bool ZVNPdfOcrManager::isSwissQR(const QString& text)
{
    return PaymentQR::isSwissQR(text);
}

// --- Index queries ---------------------------------------------------------------------------------------

std::shared_ptr<ArchiveDictionary> ZVNPdfOcrManager::index() const
{
    return value(pdfOcrIndexKey).toDictionary();
}

std::shared_ptr<ArchiveDictionary> ZVNPdfOcrManager::indexedPDFs() const
{
    return index();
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

// A stored name that is not a plain file name counts as no bill, because pdfPathForPayment joins
// the result to the bills folder and a path in its place could lead elsewhere.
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

bool ZVNPdfOcrManager::shouldPaymentHaveAPdfAttached(const Payment* payment) const
{
    if (!payment)
        return false;
    // A payment is expected to have a bill unless its serial is in the set, so one the index has
    // never seen gives true. A null payment gives false.
    const auto needless = withoutPDF();
    return !(needless && needless->contains(pdfOcrSerialKey(*payment)));
}

std::shared_ptr<Payment> ZVNPdfOcrManager::paymentForPDFFileName(const QString& fileName, const ZVNData& data) const
{
    const auto bills = withPDF();
    if (!bills || fileName.isEmpty())
        return nullptr;
    // The same table holds serial keys and name keys. Looking up a name must give an integer, and
    // a value of any other kind means there is no usable link.
    const ArchiveValue serial = bills->value(ArchiveValue(fileName));
    if (serial.kind() != ArchiveValue::Kind::Integer)
        return nullptr;
    return data.paymentWithSerial(serial.toInt64());
}

QSet<QString> ZVNPdfOcrManager::allPdfsReferencedInBinder() const
{
    QSet<QString> names;
    if (const auto bills = withPDF()) {
        for (const auto& [key, value] : bills->entries) {
            const QString name = key.toString();
            // The table also has serial keys, which must not end up among the names. The suffix is
            // compared in lower case, so "A.PDF" counts, and the name is returned in its stored
            // spelling.
            if (!name.isNull() && QFileInfo(name).suffix().toLower() == QLatin1String("pdf"))
                names.insert(name);
        }
    }
    return names;
}

QByteArray ZVNPdfOcrManager::pdfDataForPayment(const Payment* payment) const
{
    return pdfOcrReadBill(pdfPathForPayment(payment));
}

std::unique_ptr<ZVNPDFDocument> ZVNPdfOcrManager::pdfDocumentForPayment(const Payment* payment) const
{
    const QByteArray bytes = pdfDataForPayment(payment);
    // A null payment has no path and so no bytes, which means this return is taken before the
    // payment is dereferenced below.
    if (bytes.isEmpty())
        return nullptr;
    auto document = ZVNPDFDocument::fromData(bytes);
    if (document && payment->arePaymentsExported()) {
        // An exported payment without a stamp text gets a single space, so a stamp text that is
        // not null is still set on its pages.
        const QString stamp = payment->stampText();
        document->setStampTextOnEveryPage(stamp.isNull() ? QStringLiteral(" ") : stamp);
    }
    return document;
}

// Joins the bills of several payments into one document and stamps each page for the payment it
// came from. Payments without a readable bill are skipped, and if none has one the result is null.
std::unique_ptr<ZVNPDFDocument> ZVNPdfOcrManager::pdfDocumentForPayments(const PaymentList& payments) const
{
    std::unique_ptr<PdfPages> joined;
    QStringList stamps; // one per page of the result
    for (const auto& payment : payments) {
        const QByteArray bytes = pdfDataForPayment(payment.get());
        auto pages = bytes.isEmpty() ? nullptr : PdfPages::fromData(bytes);
        if (!pages)
            continue;
        QString stamp;
        if (payment->arePaymentsExported()) {
            stamp = payment->stampText();
            if (stamp.isNull())
                stamp = QStringLiteral(" ");
        }
        if (!joined)
            joined = std::move(pages);
        else if (!joined->append(*pages))
            continue;
        // Fills the list up to the new page count, which gives every page just added the stamp of
        // this payment. With an exported bill of two pages and then an unexported one of three,
        // the list holds two stamps followed by three null strings.
        while (stamps.size() < joined->pageCount())
            stamps << stamp;
    }
    if (!joined)
        return nullptr;
    // The stamps are set on the document rebuilt from the joined bytes, and they match its pages
    // by position.
    auto document = ZVNPDFDocument::fromData(joined->toData());
    if (!document)
        return nullptr;
    for (int page = 0; page < document->pageCount() && page < stamps.size(); ++page)
        document->page(page).setStampText(stamps.at(page));
    return document;
}

// --- Index edits -----------------------------------------------------------------------------------------

void ZVNPdfOcrManager::setShouldPaymentHaveAPdfAttachedFlag(const Payment* payment, bool flag)
{
    const auto needless = withoutPDF();
    if (!payment || !needless)
        return;
    const ArchiveValue serial = pdfOcrSerialKey(*payment);
    // The serial is taken out first in either case, so setting false twice still leaves one entry.
    pdfOcrEraseFromSet(*needless, serial);
    if (!flag)
        needless->items.push_back(serial);
}

// Links a payment and a bill in both directions and clears the payment's mark of needing none.
// Suppose 7 is linked to "a.pdf" and 9 to "b.pdf": indexing 7 with "b.pdf" removes the keys
// "a.pdf" and 9, then stores 7 to "b.pdf" and "b.pdf" to 7. With a name that is not plain nothing
// changes.
void ZVNPdfOcrManager::indexPaymentWithPdfFileName(const Payment& payment, const QString& fileName)
{
    const auto bills = withPDF();
    if (!bills || !isPlainFileName(fileName))
        return;
    const ArchiveValue serial = pdfOcrSerialKey(payment);
    // A payment has one bill and a bill one payment: the links it replaces go both ways.
    const ArchiveValue oldName = bills->value(serial);
    if (!oldName.isNil() && oldName.toString() != fileName)
        bills->remove(oldName);
    const ArchiveValue oldSerial = bills->value(ArchiveValue(fileName));
    if (!oldSerial.isNil() && !(oldSerial == serial))
        bills->remove(oldSerial);
    bills->insert(serial, ArchiveValue(fileName, true));
    bills->insert(ArchiveValue(fileName, true), serial);
    if (const auto needless = withoutPDF())
        pdfOcrEraseFromSet(*needless, serial);
}

void ZVNPdfOcrManager::mapOpticalPaymentToPayment(const Payment& old, const Payment& replacement)
{
    // The name has to be read before the old serial is removed, since it is found through that
    // serial. indexPaymentWithPdfFileName then points the name at the replacement.
    const QString name = pdfFileNameForPayment(&old);
    const auto bills = withPDF();
    if (name.isNull() || !bills)
        return;
    bills->remove(pdfOcrSerialKey(old));
    indexPaymentWithPdfFileName(replacement, name);
}

void ZVNPdfOcrManager::removeIndexOfSerial(const ArchiveValue& serial)
{
    if (const auto bills = withPDF()) {
        const ArchiveValue name = bills->value(serial);
        bills->remove(serial);
        // The name key is removed only if it points back to this serial, so a bill that now
        // belongs to another payment keeps its link.
        if (!name.isNil() && bills->value(name) == serial)
            bills->remove(name);
    }
}

// Leaves the payments with neither a link nor a mark, as if they had never been indexed. The bill
// files stay where they are.
void ZVNPdfOcrManager::resetIndexOfPayments(const PaymentList& payments)
{
    const auto needless = withoutPDF();
    for (const auto& payment : payments) {
        if (!payment)
            continue;
        const ArchiveValue serial = pdfOcrSerialKey(*payment);
        removeIndexOfSerial(serial);
        if (needless)
            pdfOcrEraseFromSet(*needless, serial);
    }
}

// Empties both parts of the index, the links to bills as well as the set of payments that need
// none. No file is touched.
void ZVNPdfOcrManager::clearWithoutPdfIndex()
{
    if (const auto bills = withPDF())
        bills->entries.clear();
    if (const auto needless = withoutPDF())
        needless->items.clear();
}

bool ZVNPdfOcrManager::setIndexedPDFs(const std::shared_ptr<ArchiveDictionary>& replacement)
{
    // Both parts of the replacement must be present and of the right kind before anything is
    // assigned, so a refused replacement leaves the current index as it was.
    const auto table = index();
    if (!table || !replacement || !replacement->value(ArchiveValue("withPDF")).toDictionary() ||
        !replacement->value(ArchiveValue("withoutPDF")).toSet())
        return false;
    // The index object stays the same one: holders of it see the new contents.
    const auto upgraded = updatedIndex(replacement);
    table->entries = upgraded->entries;
    return true;
}

// --- Bill files --------------------------------------------------------------------------------------------

bool ZVNPdfOcrManager::addPDFAtPathForPayment(const QString& path, const Payment* payment)
{
    // withPDF() is checked before the copy because indexPaymentWithPdfFileName does nothing
    // without that table, and the copied file would be left with no payment. Paths listed in
    // continuityPhotoPaths_ are refused.
    if (path.isEmpty() || !payment || continuityPhotoPaths_.contains(path) || !withPDF())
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
    // QFile::copy does not overwrite, so a file left in the staging folder under this name has to
    // go first.
    if (QFileInfo::exists(stagingPath) && !QFile::remove(stagingPath))
        return false;
    if (!QFile::copy(path, stagingPath)) {
        if (finalName)
            *finalName = QString();
        return false;
    }
    const QString billPath = newBillFilePath();
    // The bill takes its name from newBillFilePath, not from the source. The rename comes after
    // the copy is complete, so a copy that breaks off never shows up in the bills folder, and on
    // failure the staged file is removed.
    if (billPath.isNull() || QFileInfo::exists(billPath) || !QFile::rename(stagingPath, billPath)) {
        QFile::remove(stagingPath);
        pdfOcrReport(QStringLiteral("The bill %1 could not be moved into the bills folder").arg(sourceName),
                     "-[ZVNPdfOcrManager copyOriginalPDFAtPath:getFinalName:]");
        return false;
    }
    if (finalName)
        *finalName = QFileInfo(billPath).fileName();
    return true;
}

QString ZVNPdfOcrManager::uniqueFilePath()
{
    return newBillFilePath();
}

bool ZVNPdfOcrManager::writePdfDataGetPath(const QByteArray& data, QString* path)
{
    if (data.isEmpty()) {
        if (path)
            *path = QString();
        return false;
    }
    const QString target = uniqueFilePath();
    // The target is handed back before the write, so a caller can clean up at that path when the
    // write fails. Empty data or no free path gives a null string instead.
    if (path)
        *path = target;
    if (target.isNull())
        return false;
    QSaveFile file(target);
    // QSaveFile writes to a temporary file and puts it at the target only on commit, which is
    // reached only when every byte was accepted.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

QByteArray ZVNPdfOcrManager::pdfDataAtPaths(const QStringList& paths)
{
    const auto joined = PdfPages::join(paths);
    return joined ? joined->toData() : QByteArray();
}

bool ZVNPdfOcrManager::addPDFsAtPathsForPayment(const QStringList& paths, const Payment* payment)
{
    if (!payment || !withPDF())
        return false;
    QString written;
    // Paths that cannot be joined give empty data, which writePdfDataGetPath refuses, so that case
    // also ends here with nothing indexed.
    if (!writePdfDataGetPath(pdfDataAtPaths(paths), &written)) {
        if (!written.isNull())
            QFile::remove(written);
        return false;
    }
    indexPaymentWithPdfFileName(*payment, QFileInfo(written).fileName());
    return true;
}

bool ZVNPdfOcrManager::appendPDFsAtPathsForPayment(const QStringList& paths, const Payment* payment)
{
    const QString billPath = pdfPathForPayment(payment);
    if (billPath.isNull() || paths.isEmpty())
        return false;
    auto bill = PdfPages::open(billPath);
    const auto added = PdfPages::join(paths);
    QString error;
    // The checks run from left to right, so the bill file is written only after the new pages have
    // been appended in memory. A file that does not open leaves the error text empty and is not
    // reported.
    if (!bill || !added || !bill->append(*added, &error) || !bill->write(billPath, &error)) {
        if (!error.isEmpty())
            pdfOcrReport(error, "-[ZVNPdfOcrManager appendPDFsAtPaths:forPayment:]");
        return false;
    }
    // The file name stays the same; indexing it again restores the link from name to serial and
    // clears any mark that the payment needs no bill.
    indexPaymentWithPdfFileName(*payment, QFileInfo(billPath).fileName());
    return true;
}

bool ZVNPdfOcrManager::rotatePageOfPaymentBy(const Payment* payment, int page, int degrees)
{
    const QString billPath = pdfPathForPayment(payment);
    if (billPath.isNull())
        return false;
    auto bill = PdfPages::open(billPath);
    QString error;
    // Pages count from zero. The degrees are added to the rotation the page already has, so a page
    // at 90 turned by 90 is set to 180.
    if (!bill || page < 0 || page >= bill->pageCount() ||
        !bill->setRotation(page, bill->rotation(page) + degrees, &error) || !bill->write(billPath, &error)) {
        if (!error.isEmpty())
            pdfOcrReport(error, "-[ZVNPdfOcrManager rotatePageOfPayment:]");
        return false;
    }
    return true;
}

// Gives a payment its own copy of a bill known by name, taken from the bills folder or, failing
// that, from the Trash. The source is copied rather than moved, so a bill that another payment
// uses keeps its file and its link.
bool ZVNPdfOcrManager::addExistingPDFNamedForPayment(const QString& fileName, const Payment* payment)
{
    const QString folder = billsPDFFolderPath();
    if (!payment || !isPlainFileName(fileName) || folder.isNull() || !withPDF())
        return false;
    QString source = QDir(folder).filePath(fileName);
    if (!QFileInfo(source).isFile()) {
        // Only a bill that was moved to the Trash from the bills folder: another file of that name there
        // is someone else's.
        const QString trashed = QDir(trashPath()).filePath(fileName);
        // Canonical paths are compared, so a bills folder reached through a symbolic link still
        // matches. An item whose origin is not recorded is refused.
        const QString origin = pdfOcrTrashOrigin(fileName);
        if (origin.isNull() || QFileInfo(QFileInfo(origin).absolutePath()).canonicalFilePath() !=
                                   QFileInfo(folder).canonicalFilePath() ||
            !QFileInfo(trashed).isFile())
            return false;
        source = trashed;
    }
    const QString freeName = uniqueFileNameInFolder(fileName, folder);
    const QString staging = temporaryBillsFolderPath();
    if (freeName.isNull() || staging.isNull())
        return false;
    // Through the staging folder, so that a bill of that name is whole or absent.
    const QString stagingPath = QDir(staging).filePath(freeName);
    // A leftover under this name would make the copy below fail, as QFile::copy does not
    // overwrite.
    QFile::remove(stagingPath);
    const QString target = QDir(folder).filePath(freeName);
    if (!QFile::copy(source, stagingPath) || QFileInfo::exists(target) || !QFile::rename(stagingPath, target)) {
        QFile::remove(stagingPath);
        return false;
    }
    indexPaymentWithPdfFileName(*payment, freeName);
    return true;
}

void ZVNPdfOcrManager::removePDFForPayment(const Payment* payment)
{
    // The link is dropped first and the file moved afterwards, so the index no longer names the
    // bill even if the file is already gone.
    const QString path = detachPDFForPayment(payment);
    if (!path.isNull() && QFileInfo::exists(path))
        moveFileToTrash(path);
}

// Unlinks the bill, marks the payment as needing none and returns the path, leaving the file to
// the caller. A payment without a linked bill gives a null string and changes nothing.
QString ZVNPdfOcrManager::detachPDFForPayment(const Payment* payment)
{
    // The path must be worked out while the link still exists. It is also null for a null payment,
    // so the dereference below is not reached in that case.
    const QString path = pdfPathForPayment(payment);
    if (path.isNull())
        return QString();
    const ArchiveValue serial = pdfOcrSerialKey(*payment);
    removeIndexOfSerial(serial);
    if (const auto needless = withoutPDF()) {
        pdfOcrEraseFromSet(*needless, serial);
        needless->items.push_back(serial);
    }
    return path;
}

// --- Deleted e-bill payments -----------------------------------------------------------------------------

namespace {

// A folder where the list belongs is someone's: it goes aside under a free name, nothing in it is lost.
bool pdfOcrSetAsideFolderAtDeletedEBills(const QString& path)
{
    const QFileInfo info(path);
    // A symbolic link is left in place, even one that leads to a folder. True means that no real
    // folder is in the way, whether or not the list exists yet.
    if (!info.isDir() || info.isSymLink())
        return true;
    const QString folder = info.absolutePath();
    const QString aside = uniqueFileNameInFolder(info.fileName() + QStringLiteral(" (folder)"), folder);
    if (aside.isNull() || !QDir(folder).rename(info.fileName(), aside)) {
        pdfOcrReport(QStringLiteral("A folder stands where the deleted e-bills list belongs: %1").arg(path),
                     "-[ZVNPdfOcrManager allDeletedEBillPayments]");
        return false;
    }
    return true;
}

} // namespace

PlistValue::Array ZVNPdfOcrManager::allDeletedEBillPayments()
{
    const QString path = deletedEBillsFolderPath();
    // No list file yet simply means no deleted payments, so it gives an empty array without a
    // report. A file that exists but is not a readable array is reported.
    if (path.isNull() || !pdfOcrSetAsideFolderAtDeletedEBills(path) || !QFileInfo(path).isFile())
        return {};
    QString error;
    const auto list = PropertyList::readFile(path, &error);
    if (!list || !list->isArray()) {
        pdfOcrReport(QStringLiteral("The deleted e-bills list cannot be read: %1").arg(error),
                     "-[ZVNPdfOcrManager allDeletedEBillPayments]");
        return {};
    }
    return list->items();
}

bool ZVNPdfOcrManager::saveAllDeletedEBillPayments(const PlistValue::Array& entries)
{
    const QString path = deletedEBillsFolderPath();
    if (path.isNull() || !pdfOcrSetAsideFolderAtDeletedEBills(path))
        return false;
    QString error;
    if (!PropertyList::writeFile(path, PlistValue::array(entries), PropertyList::Format::Xml, &error)) {
        pdfOcrReport(QStringLiteral("The deleted e-bills list cannot be written: %1").arg(error),
                     "-[ZVNPdfOcrManager saveAllDeletedEBillPayments:]");
        return false;
    }
    return true;
}

std::shared_ptr<Payment> ZVNPdfOcrManager::paymentOfDeletedEBillEntry(const PlistValue& entry)
{
    if (!entry.isDictionary())
        return nullptr;
    const QByteArray data = entry.value(QStringLiteral("payment")).toData();
    if (data.isEmpty())
        return nullptr;
    // Unarchiving is limited to the classes and sizes that DraggedPayments sets for dragged
    // payments. Data that does not decode to a payment gives null.
    const ArchiveValue root = KeyedUnarchiver::unarchivedObjectOfClasses(
        DraggedPayments::draggedPaymentsSecureCodingClasses(), data, nullptr,
        DraggedPayments::draggedPaymentsLimits());
    return root.toObjectOfClass<Payment>();
}

void ZVNPdfOcrManager::removeUndonePayments(const PaymentList& payments)
{
    // Serials are gathered into a set first, so each entry of the list is unarchived once and then
    // checked with a single lookup.
    QSet<qint64> serials;
    for (const auto& payment : payments)
        if (payment)
            serials.insert(qint64(payment->serial()));
    PlistValue::Array kept;
    for (const PlistValue& entry : allDeletedEBillPayments()) {
        const auto payment = paymentOfDeletedEBillEntry(entry);
        // An entry whose payment cannot be decoded matches no serial and is kept, so only entries
        // known to belong to the given payments leave the list.
        if (payment && serials.contains(qint64(payment->serial())))
            continue;
        kept.push_back(entry);
    }
    saveAllDeletedEBillPayments(kept);
}
