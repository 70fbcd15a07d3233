// What the tax office or the fiduciary may ask for a quarter's VAT return, gathered per own account into a
// folder on the Desktop: "<VAT> <binder> <quarter> <year>/<IBAN>/" holding the accounting file of the
// quarter's done payments, their printed list (one print per execution day), their bills, the account's
// statement entries printed, the e-documents the bank sent and the statements received as e-documents.
//
// One exporter per account and period; the class functions give the VAT menu's four periods (the quarters
// before today's) and clear an earlier export of a period. Clearing takes away only the files an export
// writes, then the folders it left empty: whatever the user put into the folder stays.
//
// The accounting file, the statement entries and the e-documents come through function objects (the shared
// exporter and stores by default), so that each can be given in place for a test. Main thread.
#pragma once

#include "foundation/ZVNError.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Payment;
class ZVNBankEntry;
class ZVNData;
using PaymentList = QList<std::shared_ptr<Payment>>;

class ZVNVatExporter
{
public:
    // One period of the VAT menu.
    struct MenuEntry
    {
        QString title;
        QString quarter; // "Q1" … "Q4"
        QString year;    // decimal, "2024"
    };

    // Writes the plain accounting text of the payments (all of them, booked afterwards) with the plug-in
    // named to `pathWithoutExtension` plus the plug-in's extension; the path written in `writtenPath`.
    // False with error 100 (nothing to write), 101 (no such plug-in) or the write's own error.
    using AccountingWriter =
        std::function<bool(const PaymentList& payments, const QString& plugin, const QString& pathWithoutExtension,
                           QString* writtenPath, ZVNError* error)>;
    // The PDF files of the e-documents of the bank and IBAN in the period, in their order: every type, or
    // only the statements received as e-documents.
    enum class EDocumentKind { All, Statements };
    using EDocumentsFinder = std::function<QStringList(const QString& bank, const QString& iban, const QString& year,
                                                       const QString& quarter, EDocumentKind kind)>;
    // The statement entries of the IBAN in the period.
    using BankEntriesFinder = std::function<QList<std::shared_ptr<ZVNBankEntry>>(
        const QString& year, const QString& quarter, const QString& iban)>;

    // Where an export goes and what it draws on; the defaults are the user's Desktop, the shared statement
    // store, the shared accounting exporter (the binder's accounting program) and the shared e-documents
    // store.
    struct Services
    {
        QString desktopPath;
        AccountingWriter accounting;
        EDocumentsFinder eDocuments;
        BankEntriesFinder bankEntries;
    };
    // The services every exporter starts with; the application installs its own (null members keep the
    // defaults).
    static Services defaultServices();
    static void installServices(const Services& services);

    // --- The menu and the period -------------------------------------------------------------------------
    // The four quarters before today's, the latest first (in May 2024: Q1 2024, Q4 2023, Q3 2023, Q2 2023).
    static QList<MenuEntry> vatExportMenuTitles(const QDate& today = QDate::currentDate());
    // Of the entry `tag` − 1 (tags 1 to 4); empty texts for another tag.
    static QString vatMenuTitleForTag(int tag, const QDate& today = QDate::currentDate());
    static QString quarterForTag(int tag, const QDate& today = QDate::currentDate());
    static QString yearForTag(int tag, const QDate& today = QDate::currentDate());
    // The quarter's first and last day, and "01.01 … 31.03 2024"; for a quarter other than "Q1" … "Q4",
    // today as both days and an empty range.
    static QDate firstDayOfQuarter(const QString& year, const QString& quarter);
    static QDate lastDayOfQuarter(const QString& year, const QString& quarter);
    static QString rangeTextForQuarter(const QString& year, const QString& quarter);
    // The binder's name as one file name: no folder separators, no control characters, no leading dot.
    static QString safeFileName(const QString& name);
    // The export folder of a binder and period on the Desktop given.
    static QString vatDirectoryFor(const QString& desktop, const QString& binderName, const QString& year,
                                   const QString& quarter);
    // Removes what an export of this binder and period wrote (the six files of each account folder) and
    // then the folders that are left empty; the user's own files and their folders stay. The paths that
    // could not be removed go to `left`.
    static void clearPreviousExportForYear(const QString& binderName, const QString& year, const QString& quarter,
                                           QStringList* left = nullptr);

    // --- One account's export ----------------------------------------------------------------------------
    ZVNVatExporter(ZVNData& data, const QString& binderName, const QString& myIBAN, const QString& year,
                   const QString& quarter);

    // Every file of the account folder, each step whatever became of the others. False when the folder
    // cannot be made (its reason) or any step failed (code 2, the failed steps' descriptions one a line).
    bool exportFilesGetError(ZVNError* error = nullptr);
    // The files written by the last export, and the descriptions of its failed steps.
    const QStringList& writtenFiles() const { return writtenFiles_; }
    const QStringList& failures() const { return failures_; }

    bool shouldBeExportedForAccounting() const;
    QDate dateFrom() const { return firstDayOfQuarter(year_, quarter_); }
    QDate dateTo() const { return lastDayOfQuarter(year_, quarter_); }
    QString dateRange() const { return rangeTextForQuarter(year_, quarter_); }
    QString localizedQuarter() const;
    QString vatDirectory() const;
    QString IBANPath() const;
    bool createDirectoriesGetError(ZVNError* error);

    bool exportForAccountingGetError(ZVNError* error);
    bool exportPaymentsGetError(ZVNError* error);
    bool exportBillsGetError(ZVNError* error);
    bool exportAbstractsGetError(ZVNError* error);
    bool exportEDocumentsGetError(ZVNError* error);
    bool exportAdvicesGetError(ZVNError* error);

    // The done payments of the period debited from this IBAN, in any currency.
    PaymentList paymentsOfQuarter() const;
    // The payments printed, one print per execution day in ascending order, refused payments left out;
    // empty with the reason when nothing can be made.
    QByteArray pdfByDatesForPayments(const PaymentList& payments, QString* error = nullptr) const;
    // The bills of the payments by ascending execution day, refused payments left out; empty when none
    // has a bill.
    QByteArray pdfBillsByDatesForPayments(const PaymentList& payments, QString* error = nullptr) const;
    QByteArray pdfAbstractsForEntries(const QList<std::shared_ptr<ZVNBankEntry>>& entries,
                                      QString* error = nullptr) const;
    // The PDFs joined in order; a file that cannot be read is passed over. Empty when none can be read.
    static QByteArray pdfEDocumentsForEDocuments(const QStringList& paths, QString* error = nullptr);

    // The file names of the account folder (without the accounting file's extension).
    QString accountingFileBaseName() const;
    QString fileNameForKey(const QString& key) const;

    const QString& myIBAN() const { return myIBAN_; }
    const QString& year() const { return year_; }
    const QString& quarter() const { return quarter_; }

private:
    bool writePdf(const QByteArray& pdf, const QString& key, ZVNError* error);
    bool exportEDocumentsOfKind(EDocumentKind kind, const QString& key, ZVNError* error);

    ZVNData& data_;
    QString binderName_;
    QString myIBAN_;
    QString year_;
    QString quarter_;
    Services services_;
    QStringList writtenFiles_;
    QStringList failures_;
};
