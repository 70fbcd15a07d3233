/*
 * Writes what one account's quarter needs for the VAT return into a folder on the desktop: an
 * accounting file and PDFs of payments, bills, bank entries and electronic documents.
 * exportFilesGetError makes the folder, then runs the steps one after the other; a PDF step
 * collects its data, builds the bytes and hands them to writePdf. The static methods work out
 * periods and names, and clearPreviousExportForYear relies on the same names to find earlier
 * files. Outside data comes through Services, which the constructor copies, so installServices has
 * to run before an exporter is made.
 */
#include "paymentfiles/accounting/ZVNVatExporter.h"

#include "bills/ZVNBankEntriesPrintController.h"
#include "bills/ZVNPDFDocument.h"
#include "bills/ZVNPrintController.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocPrefs.h"
#include "binder/ZVNPdfOcrManager.h"
#include "database/ZVNBankEntry.h"
#include "database/ZVNEDocument.h"
#include "database/ZVNEDocumentsManager.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/ErrorFactory.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "model/MyAccount.h"
#include "model/Payment.h"
#include "paymentfiles/accounting/ZVNAccountingExport.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/PdfPages.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>

namespace {

// The program that gets no accounting file: it books the quarter itself from the statements.
const QString vatExporterSelfBookingProgram = QStringLiteral("MacCompta Pro");

// Built at the first call, and returned by reference so that installServices can replace the set
// in place.
ZVNVatExporter::Services& vatExporterInstalledServices()
{
    static ZVNVatExporter::Services services = ZVNVatExporter::defaultServices();
    return services;
}

// Fills each "%@" of a format in turn; a value holding "%@" is never filled again.
QString vatExporterFormat(const QString& format, const QStringList& values)
{
    // Copies the format piece by piece into a separate result, so inserted text is not searched:
    // "%@ %@" with "a%@" and "b" gives "a%@ b". Missing values become empty text, surplus ones are
    // ignored.
    QString result;
    qsizetype from = 0;
    int next = 0;
    for (;;) {
        const qsizetype at = format.indexOf(QLatin1String("%@"), from);
        if (at < 0)
            break;
        result += format.mid(from, at - from);
        result += next < values.size() ? values.at(next) : QString();
        ++next;
        from = at + 2;
    }
    return result + format.mid(from);
}

// Returns false in every case, so that a caller can report and leave in one statement. The error
// pointer may be null.
bool vatExporterFail(ZVNError* error, const ZVNError& made)
{
    if (error)
        *error = made;
    return false;
}

bool vatExporterValidQuarter(const QString& quarter, int* number)
{
    static const QStringList quarters = {QStringLiteral("Q1"), QStringLiteral("Q2"), QStringLiteral("Q3"),
                                         QStringLiteral("Q4")};
    // The match is exact and case-sensitive: "Q3" is found at index 2 and gives 3, while "q3" is
    // refused and leaves the number untouched.
    const qsizetype index = quarters.indexOf(quarter);
    if (index < 0)
        return false;
    *number = int(index) + 1;
    return true;
}

} // namespace

ZVNVatExporter::Services ZVNVatExporter::defaultServices()
{
    Services services;
    services.desktopPath = desktopPath();
    services.bankEntries = [](const QString& year, const QString& quarter, const QString& iban) {
        return ZVNSharedBankEntries::sharedBankEntries().bankEntriesForYearQuarterAccount(year, quarter, iban);
    };
    services.accounting = [](const PaymentList& payments, const QString& plugin, const QString& pathWithoutExtension,
                             QString* writtenPath, ZVNError* error) {
        ZVNAccountingExport& exporter = ZVNAccountingExport::sharedAccountingExport();
        if (!exporter.forVatExportPaymentsWithPluginAtPathGetError(payments, plugin, pathWithoutExtension, error))
            return false;
        // The path was handed over without an extension, so the caller learns the finished file
        // name only from here. It is read directly after the export because the exporter is
        // shared.
        if (writtenPath)
            *writtenPath = exporter.lastWrittenPath();
        return true;
    };
    services.eDocuments = [](const QString& bank, const QString& iban, const QString& year, const QString& quarter,
                             EDocumentKind kind) {
        const ZVNEDocumentsManager& store = ZVNEDocumentsManager::sharedEDocumentsManager();
        // The store's own bank name for the IBAN takes precedence; the caller's bank name is used
        // only when the store has none.
        const QString filedUnder = store.bankForAccount(iban);
        const QString storeBank = filedUnder.isEmpty() ? bank : filedUnder;
        // Every type of the quarter; the statements are those of the quarter and the following one.
        ZVNEDocumentsManager::EDocumentList documents =
            kind == EDocumentKind::All
                ? store.eDocumentsForBankAccountYearQuarterType(storeBank, iban, year, quarter, 100)
                : store.extractsForBankAccountYearQuarter(storeBank, iban, year, quarter);
        // The store answers in no particular order: the joined document reads from the oldest on.
        std::stable_sort(documents.begin(), documents.end(),
                         [](const auto& a, const auto& b) { return a->date() < b->date(); });
        // Documents without a PDF path are left out, so the list can be empty even though the
        // store has documents for the quarter.
        QStringList paths;
        for (const auto& document : documents)
            if (document && !document->pdfPath().isEmpty())
                paths << document->pdfPath();
        return paths;
    };
    return services;
}

void ZVNVatExporter::installServices(const Services& services)
{
    // Starts from the defaults, not from the set installed now: a field left empty goes back to
    // its default, and installing an empty Services resets them all. Exporters already made keep
    // the copy they took.
    Services merged = defaultServices();
    if (!services.desktopPath.isEmpty())
        merged.desktopPath = services.desktopPath;
    if (services.accounting)
        merged.accounting = services.accounting;
    if (services.eDocuments)
        merged.eDocuments = services.eDocuments;
    if (services.bankEntries)
        merged.bankEntries = services.bankEntries;
    vatExporterInstalledServices() = merged;
}

// --- The menu and the period ---------------------------------------------------------------------------------

QList<ZVNVatExporter::MenuEntry> ZVNVatExporter::vatExportMenuTitles(const QDate& today)
{
    QList<MenuEntry> entries;
    // The current quarter is only the starting point, since the loop steps back before it makes an
    // entry. For a day in May 2024 the quarter is (5 - 1) / 3 + 1 = 2, and the entries are Q1
    // 2024, Q4 2023, Q3 2023 and Q2 2023.
    int quarter = (today.month() - 1) / 3 + 1;
    int year = today.year();
    for (int i = 0; i < 4; ++i) {
        if (--quarter == 0) {
            quarter = 4;
            --year;
        }
        MenuEntry entry;
        entry.title = vatExporterFormat(localizedMiscString(QStringLiteral("vatMenuQuarterName%1").arg(quarter)),
                                        {QString::number(year)});
        entry.quarter = QStringLiteral("Q%1").arg(quarter);
        entry.year = QString::number(year);
        entries << entry;
    }
    return entries;
}

QString ZVNVatExporter::vatMenuTitleForTag(int tag, const QDate& today)
{
    const QList<MenuEntry> entries = vatExportMenuTitles(today);
    // Tags count from 1, the quarter that ended last, to 4, the oldest. Any other tag gives an
    // empty text.
    return tag >= 1 && tag <= entries.size() ? entries.at(tag - 1).title : QString();
}

QString ZVNVatExporter::quarterForTag(int tag, const QDate& today)
{
    const QList<MenuEntry> entries = vatExportMenuTitles(today);
    return tag >= 1 && tag <= entries.size() ? entries.at(tag - 1).quarter : QString();
}

QString ZVNVatExporter::yearForTag(int tag, const QDate& today)
{
    // Title, quarter and year are worked out separately from the day given, so the three calls for
    // one tag need the same day; across a quarter's end the tag would mean another period.
    const QList<MenuEntry> entries = vatExportMenuTitles(today);
    return tag >= 1 && tag <= entries.size() ? entries.at(tag - 1).year : QString();
}

QDate ZVNVatExporter::firstDayOfQuarter(const QString& year, const QString& quarter)
{
    int number = 0;
    bool yearOk = false;
    const int y = year.toInt(&yearOk);
    // An unknown quarter or a year that is no number gives today's date, not an invalid one, so a
    // caller cannot recognise bad input by the result.
    if (!vatExporterValidQuarter(quarter, &number) || !yearOk)
        return QDate::currentDate();
    // Q3 gives month (3 - 1) * 3 + 1 = 7, so the first of July.
    return QDate(y, (number - 1) * 3 + 1, 1);
}

QDate ZVNVatExporter::lastDayOfQuarter(const QString& year, const QString& quarter)
{
    int number = 0;
    bool yearOk = false;
    const int y = year.toInt(&yearOk);
    if (!vatExporterValidQuarter(quarter, &number) || !yearOk)
        return QDate::currentDate();
    // Goes to the first day of the quarter's last month, a month on and a day back, which spares a
    // table of month lengths: Q2 goes from 1 June to 1 July to 30 June.
    return QDate(y, number * 3, 1).addMonths(1).addDays(-1);
}

QString ZVNVatExporter::rangeTextForQuarter(const QString& year, const QString& quarter)
{
    int number = 0;
    if (!vatExporterValidQuarter(quarter, &number))
        return QString();
    // The last days can be fixed text because no quarter ends in February. The year is inserted
    // unchecked, and the result becomes part of the file names.
    static const char* const ranges[] = {"01.01 \u2026 31.03 %1", "01.04 \u2026 30.06 %1", "01.07 \u2026 30.09 %1",
                                         "01.10 \u2026 31.12 %1"};
    return QString::fromUtf8(ranges[number - 1]).arg(year);
}

QString ZVNVatExporter::safeFileName(const QString& name)
{
    // Makes one path component of any text: separators, colons and control characters become
    // hyphens, so "a/b:c" turns into "a-b-c" and cannot lead into another folder.
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control)
            safe += u'-';
        else
            safe += c;
    }
    // Trimmed before the dots are removed, as a space in front would otherwise hide a leading dot
    // from the loop below.
    safe = safe.trimmed();
    // A leading dot would hide the folder, and "." or ".." would name another one.
    while (safe.startsWith(u'.'))
        safe.remove(0, 1);
    // A name made up of dots or spaces alone ends up empty here. Joined to a path, an empty name
    // would mean the parent folder itself, hence the hyphen.
    return safe.isEmpty() ? QStringLiteral("-") : safe;
}

QString ZVNVatExporter::vatDirectoryFor(const QString& desktop, const QString& binderName, const QString& year,
                                        const QString& quarter)
{
    // The binder name is cleaned by itself first, so that a name of dots alone still leaves a
    // hyphen in the middle. The quarter text serves as its own localization key. As the words are
    // localized, the folder's name depends on the interface language.
    const QString name = safeFileName(vatExporterFormat(
        QStringLiteral("%@ %@ %@ %@"), {localizedMiscString(QStringLiteral("vatDirectoryName")), safeFileName(binderName),
                                        localizedMiscString(quarter), year}));
    return QDir(desktop).filePath(name);
}

void ZVNVatExporter::clearPreviousExportForYear(const QString& binderName, const QString& year,
                                                const QString& quarter, QStringList* left)
{
    const QString folder = vatDirectoryFor(vatExporterInstalledServices().desktopPath, binderName, year, quarter);
    const QFileInfo folderInfo(folder);
    // isDir() follows links, so a linked folder needs its own test; otherwise files would be
    // deleted wherever the link leads.
    if (!folderInfo.isDir() || folderInfo.isSymLink())
        return;
    const QString range = rangeTextForQuarter(year, quarter);
    QStringList names;
    // These names have to match what fileNameForKey and writePdf produce, including the cleaning
    // before ".pdf" is appended. A new PDF step needs its key here too, or its old file stays
    // behind and keeps the folder from being removed.
    for (const char* key : {"vatPaymentsPDFFileName", "vatPaymentsBillsPDFFileName", "vatAbstractsPDFFileName",
                            "vatEDocumentsPDFFileName", "vatEDocumentsAbstractsPDFFileName"})
        names << safeFileName(vatExporterFormat(QStringLiteral("%@ %@"),
                                                {localizedMiscString(QString::fromLatin1(key)), range})) +
                     QStringLiteral(".pdf");
    // The accounting file of whichever program wrote it, with that program's extension.
    const QString marker = QStringLiteral("\x01");
    // The program's name is not known here, so a control character holds its place while the rest
    // is escaped, and is then swapped for ".+". The text must not pass through safeFileName, which
    // would turn the placeholder into a hyphen. Escaping keeps the dots of the date range literal.
    const QString accountingPattern =
        QRegularExpression::escape(
            vatExporterFormat(localizedMiscString(QStringLiteral("vatAccountingFileName")), {marker, range}))
            .replace(QRegularExpression::escape(marker), QStringLiteral(".+")) +
        QStringLiteral("\\.[A-Za-z0-9]{1,8}");
    // Anchored at both ends, so a file that merely contains such a name is kept.
    const QRegularExpression accounting(QRegularExpression::anchoredPattern(accountingPattern));

    // A file that cannot be deleted is noted for the caller, if a list was given, and the clearing
    // goes on.
    const auto remove = [left](const QString& path) {
        if (!QFile::remove(path) && left)
            *left << path;
    };
    const QDir dir(folder);
    for (const QFileInfo& account : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // A link is the user's, and what it points to is not this export's.
        if (account.isSymLink())
            continue;
        const QDir accountDir(account.filePath());
        // Looks only at files directly inside the account's folder; whatever does not bear one of
        // the export's names stays.
        for (const QFileInfo& file : accountDir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (file.isSymLink())
                continue;
            if (names.contains(file.fileName()) || accounting.match(file.fileName()).hasMatch())
                remove(file.filePath());
        }
        // Hidden and system entries count as content, so a folder the user has put something into
        // survives even if it looks empty.
        if (accountDir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            QDir(folder).rmdir(account.fileName());
    }
    if (dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        QDir(vatExporterInstalledServices().desktopPath).rmdir(QFileInfo(folder).fileName());
}

// --- One account's export ------------------------------------------------------------------------------------

ZVNVatExporter::ZVNVatExporter(ZVNData& data, const QString& binderName, const QString& myIBAN, const QString& year,
                               const QString& quarter)
    : data_(data), binderName_(binderName), myIBAN_(myIBAN), year_(year), quarter_(quarter),
      services_(vatExporterInstalledServices())
{}

bool ZVNVatExporter::shouldBeExportedForAccounting() const
{
    // Without preferences the accounting step still runs, with an empty program name.
    const auto& prefs = data_.docPrefs();
    return !prefs || prefs->accountingApp() != vatExporterSelfBookingProgram;
}

QString ZVNVatExporter::localizedQuarter() const
{
    return localizedMiscString(quarter_);
}

QString ZVNVatExporter::vatDirectory() const
{
    return vatDirectoryFor(services_.desktopPath, binderName_, year_, quarter_);
}

QString ZVNVatExporter::IBANPath() const
{
    // Each account has its own folder inside the quarter's, so several accounts can be exported
    // for one quarter without overwriting each other's files.
    return QDir(vatDirectory()).filePath(safeFileName(myIBAN_));
}

bool ZVNVatExporter::createDirectoriesGetError(ZVNError* error)
{
    if (FileSystem::makePath(IBANPath()))
        return true;
    return vatExporterFail(error, errorWithCodeAndDescription(
                                      2, QStringLiteral("The folder %1 cannot be made.").arg(IBANPath())));
}

QString ZVNVatExporter::fileNameForKey(const QString& key) const
{
    // clearPreviousExportForYear composes the same name to find old files, so a change here has to
    // be made there as well.
    return safeFileName(vatExporterFormat(QStringLiteral("%@ %@"), {localizedMiscString(key), dateRange()}));
}

QString ZVNVatExporter::accountingFileBaseName() const
{
    const QString program = data_.docPrefs() ? data_.docPrefs()->accountingApp() : QString();
    // The program name is cleaned separately, so an empty one becomes "-". The pattern used for
    // clearing expects at least one character in that place.
    return safeFileName(vatExporterFormat(localizedMiscString(QStringLiteral("vatAccountingFileName")),
                                          {safeFileName(program), dateRange()}));
}

bool ZVNVatExporter::exportFilesGetError(ZVNError* error)
{
    // Both lists describe the latest run only, so the same exporter can be run again.
    writtenFiles_.clear();
    failures_.clear();
    // Without the folder no step could write, so the run ends here, with no entry in failures_.
    if (!createDirectoriesGetError(error))
        return false;
    using Step = bool (ZVNVatExporter::*)(ZVNError*);
    QList<Step> steps;
    if (shouldBeExportedForAccounting())
        steps << &ZVNVatExporter::exportForAccountingGetError;
    steps << &ZVNVatExporter::exportPaymentsGetError << &ZVNVatExporter::exportBillsGetError
          << &ZVNVatExporter::exportAbstractsGetError << &ZVNVatExporter::exportEDocumentsGetError
          << &ZVNVatExporter::exportAdvicesGetError;
    bool failed = false;
    QString message;
    for (const Step step : steps) {
        // Each step gets a fresh error, so that a message from an earlier step is not reported
        // again for a later one.
        ZVNError stepError;
        if ((this->*step)(&stepError))
            continue;
        failed = true;
        const QString description = stepError.isNull() ? QString() : stepError.localizedDescription();
        // An entry is added even without a description, so the length of failures_ is the number
        // of failed steps; the joined message leaves empty ones out.
        failures_ << description;
        if (!description.isEmpty())
            message += description + QLatin1Char('\n');
    }
    // One failed step makes the whole result false although the other steps ran. Their files
    // remain and are listed in writtenFiles_, so false does not mean that nothing was written.
    if (failed)
        return vatExporterFail(error, errorWithCodeAndDescription(2, message));
    return true;
}

PaymentList ZVNVatExporter::paymentsOfQuarter() const
{
    // An IBAN the binder does not know selects nothing (never every account's payments).
    if (data_.myAccountNameWithAnyAccountRepresentation(myIBAN_).isEmpty())
        return {};
    return data_.paymentsInYearQuarterWithCurrencyForMyAccount(year_, quarter_, QStringLiteral("all"), myIBAN_);
}

bool ZVNVatExporter::exportForAccountingGetError(ZVNError* error)
{
    const QString program = data_.docPrefs() ? data_.docPrefs()->accountingApp() : QString();
    // Code 101 means that there is no accounting service at all; 100 stands in below when the
    // service fails without giving a reason.
    if (!services_.accounting)
        return vatExporterFail(error, localizedErrorWithCode(101));
    QString written;
    ZVNError made;
    // The payments are passed on even when there are none; unlike the PDF steps, this one leaves
    // that case to the service.
    const bool ok = services_.accounting(paymentsOfQuarter(), program,
                                         QDir(IBANPath()).filePath(accountingFileBaseName()), &written, &made);
    if (!ok)
        return vatExporterFail(error, made.isNull() ? localizedErrorWithCode(100) : made);
    writtenFiles_ << written;
    return true;
}

bool ZVNVatExporter::writePdf(const QByteArray& pdf, const QString& key, ZVNError* error)
{
    const QString path = QDir(IBANPath()).filePath(fileNameForKey(key) + QStringLiteral(".pdf"));
    AtomicFile file(path);
    // A short write counts as a failure like a failed open or commit, and the path enters
    // writtenFiles_ only after the commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit()) {
        // The reason is fetched before cancelWriting, while it still describes the failure.
        const QString reason = file.errorString();
        file.cancelWriting();
        return vatExporterFail(error, errorWithCodeAndDescription(
                                          2, QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), reason)));
    }
    writtenFiles_ << path;
    return true;
}

QByteArray ZVNVatExporter::pdfByDatesForPayments(const PaymentList& payments, QString* error) const
{
    // QMap keeps its keys sorted, and for "yyyyMMdd" text order is date order. Payments of
    // 20240105, 20240103 and 20240105 give two groups: the third of January first, then both
    // payments of the fifth. dayTexts keeps the readable date for each title.
    QMap<QString, PaymentList> byDay; // "yyyyMMdd" -> the day's payments in list order
    QMap<QString, QString> dayTexts;
    for (const auto& payment : payments) {
        if (!payment || payment->barred())
            continue;
        const QString day = payment->dateStringForSort();
        byDay[day] << payment;
        dayTexts.insert(day, payment->dateString());
    }
    std::unique_ptr<PdfPages> joined;
    for (auto it = byDay.cbegin(); it != byDay.cend(); ++it) {
        const QString title = vatExporterFormat(localizedMiscString(QStringLiteral("vatPaymentsPrintTitle")),
                                                {myIBAN_, dayTexts.value(it.key())});
        const ZVNPrintController print(it.value(), binderName_, title, true);
        const QByteArray bytes = print.pdfDocument(error);
        // One day that cannot be printed or read back gives up the whole document, so that no PDF
        // with a missing day is returned.
        if (bytes.isEmpty())
            return {};
        std::unique_ptr<PdfPages> pages = PdfPages::fromData(bytes, error);
        if (!pages)
            return {};
        if (!joined)
            joined = std::move(pages);
        else if (!joined->append(*pages, error))
            return {};
    }
    // Reached without pages when the list holds only barred payments, which the caller's test for
    // an empty list does not notice.
    if (!joined) {
        if (error)
            *error = localizedErrorWithCode(102).localizedDescription();
        return {};
    }
    return joined->toData(error);
}

bool ZVNVatExporter::exportPaymentsGetError(ZVNError* error)
{
    const PaymentList payments = paymentsOfQuarter();
    if (payments.isEmpty())
        return vatExporterFail(error, localizedErrorWithCode(102));
    QString reason;
    const QByteArray pdf = pdfByDatesForPayments(payments, &reason);
    if (pdf.isEmpty())
        return vatExporterFail(error, reason.isEmpty() ? localizedErrorWithCode(102)
                                                       : errorWithCodeAndDescription(102, reason));
    return writePdf(pdf, QStringLiteral("vatPaymentsPDFFileName"), error);
}

QByteArray ZVNVatExporter::pdfBillsByDatesForPayments(const PaymentList& payments, QString* error) const
{
    PaymentList ordered;
    for (const auto& payment : payments)
        if (payment && !payment->barred())
            ordered << payment;
    // A stable sort keeps payments of the same day in list order, so the bills follow the same
    // order as the payments PDF.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        return a->dateStringForSort() < b->dateStringForSort();
    });
    const auto& manager = data_.pdfOcrManager();
    const std::unique_ptr<ZVNPDFDocument> document = manager ? manager->pdfDocumentForPayments(ordered) : nullptr;
    // Without a manager or a document no reason is given, and exportBillsGetError falls back to
    // the text of code 103.
    if (!document)
        return {};
    return document->dataWithStamps(error);
}

bool ZVNVatExporter::exportBillsGetError(ZVNError* error)
{
    const PaymentList payments = paymentsOfQuarter();
    if (payments.isEmpty())
        return vatExporterFail(error, localizedErrorWithCode(103));
    QString reason;
    const QByteArray pdf = pdfBillsByDatesForPayments(payments, &reason);
    // No payment with a bill: nothing to show the tax office, told like no payments at all.
    if (pdf.isEmpty())
        return vatExporterFail(error, reason.isEmpty() ? localizedErrorWithCode(103)
                                                       : errorWithCodeAndDescription(103, reason));
    return writePdf(pdf, QStringLiteral("vatPaymentsBillsPDFFileName"), error);
}

QByteArray ZVNVatExporter::pdfAbstractsForEntries(const QList<std::shared_ptr<ZVNBankEntry>>& entries,
                                                  QString* error) const
{
    QList<std::shared_ptr<ZVNBankEntry>> sorted;
    for (const auto& entry : entries)
        if (entry)
            sorted << entry;
    // Entries that compare as equal keep the order in which the service delivered them.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a->compare(*b) < 0; });
    QList<ZVNBankEntriesPrintController::Row> rows;
    rows.reserve(sorted.size());
    for (const auto& entry : sorted)
        rows.append({entry->date(), entry->dateValue(), entry->detailedText(), entry->amount(), entry->balance()});
    const std::shared_ptr<MyAccount> account = data_.myAccountWithAnyAccountRepresentation(myIBAN_);
    // An account the binder does not know leaves the bank and account names empty; the entries are
    // printed all the same, under the IBAN.
    const ZVNBankEntriesPrintController print(
        rows, account ? account->localizedNameOfConnectionInterfaceIDIfImplemented() : QString(),
        account ? account->myName() : QString(), myIBAN_, QDateTime(dateFrom(), QTime(0, 0)),
        QDateTime(dateTo(), QTime(0, 0)));
    return print.pdfDocument(error);
}

bool ZVNVatExporter::exportAbstractsGetError(ZVNError* error)
{
    const QList<std::shared_ptr<ZVNBankEntry>> entries =
        services_.bankEntries ? services_.bankEntries(year_, quarter_, myIBAN_) : QList<std::shared_ptr<ZVNBankEntry>>();
    if (entries.isEmpty())
        return vatExporterFail(error, localizedErrorWithCode(104));
    QString reason;
    const QByteArray pdf = pdfAbstractsForEntries(entries, &reason);
    if (pdf.isEmpty())
        return vatExporterFail(error, errorWithCodeAndDescription(104, reason));
    return writePdf(pdf, QStringLiteral("vatAbstractsPDFFileName"), error);
}

QByteArray ZVNVatExporter::pdfEDocumentsForEDocuments(const QStringList& paths, QString* error)
{
    std::unique_ptr<PdfPages> joined;
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        std::unique_ptr<PdfPages> pages = PdfPages::open(path);
        // A file that cannot be opened is passed over, so the result holds the documents that
        // could be read. This differs from pdfByDatesForPayments, where one bad part stops
        // everything.
        if (!pages)
            continue;
        if (!joined)
            joined = std::move(pages);
        else
            joined->append(*pages);
    }
    // Leaves the error text untouched, which makes the caller use the general message of code 105.
    if (!joined)
        return {};
    return joined->toData(error);
}

bool ZVNVatExporter::exportEDocumentsOfKind(EDocumentKind kind, const QString& key, ZVNError* error)
{
    const std::shared_ptr<MyAccount> account = data_.myAccountWithAnyAccountRepresentation(myIBAN_);
    // The bank's name is empty for an unknown account; the default service can still find the
    // documents, as it asks the store by IBAN first.
    const QStringList paths = services_.eDocuments
                                  ? services_.eDocuments(account ? account->myBank() : QString(), myIBAN_, year_,
                                                         quarter_, kind)
                                  : QStringList();
    QString reason;
    const QByteArray pdf = paths.isEmpty() ? QByteArray() : pdfEDocumentsForEDocuments(paths, &reason);
    if (pdf.isEmpty())
        return vatExporterFail(error, reason.isEmpty() ? localizedErrorWithCode(105)
                                                       : errorWithCodeAndDescription(105, reason));
    return writePdf(pdf, key, error);
}

bool ZVNVatExporter::exportEDocumentsGetError(ZVNError* error)
{
    // This step and exportAdvicesGetError fail separately, so a quarter without any documents adds
    // two entries to failures_.
    return exportEDocumentsOfKind(EDocumentKind::All, QStringLiteral("vatEDocumentsPDFFileName"), error);
}

bool ZVNVatExporter::exportAdvicesGetError(ZVNError* error)
{
    // Despite the method's name, the kind asked for is the statements, which the default service
    // also takes from the following quarter.
    return exportEDocumentsOfKind(EDocumentKind::Statements, QStringLiteral("vatEDocumentsAbstractsPDFFileName"),
                                  error);
}
