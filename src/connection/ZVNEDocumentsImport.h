// Turning PDF files into e-document records of the shared store: the ones the user drops on or picks in the
// e-documents tab, the ones a connector finds in its download folder, and those that binders of edition 4
// kept. Bank, account, date, title, type and the bank's document id are read from the file name (the
// banks' rules objects), from the PDF's keywords (UBS, ZKB) and from the PDF's text (German date after
// "Zürich,", type words, the IBAN).
//
// These are operations of the store that need the banks' rules, which live with the connectors above the
// database; they work on the store given (the shared one in the program). Main thread, but for the
// edition-4 import, which reads the binders on a worker.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

class MyAccount;
class PdfDocument;
class ZVNEDocumentsManager;

class ZVNEDocumentsImport
{
public:
    explicit ZVNEDocumentsImport(ZVNEDocumentsManager& store);

    // --- Accepted banks (decided anew at every call)
    // ----------------------------------------------------------- "BCV", "UBS"; with the Ctrl key held "ZKB",
    // "PF", "KBTG" before them.
    static QStringList banksImplementedForDraggedEDocumentsShortNames();
    static QStringList banksImplementedForDraggedEDocumentsShortNamesIsCommandKeyDown(bool commandKeyDown);
    static bool acceptsDraggedEDocuments(const MyAccount& account);

    // --- One file
    // -------------------------------------------------------------------------------------------- Imports
    // the file for any bank with rules: false, the file left where it was, when it is no PDF, the bank has no
    // rules, its id is known (then `alreadyKnown` says so), or its PDF could not be stored. The source is a
    // connector's own download: on success it is deleted, never put in the Trash, where a bank's document
    // would outlive the database.
    bool addEDocumentFromPDFDataAtPathIbanBank(const QString& path, const QString& iban, const QString& bank,
                                               bool* alreadyKnown = nullptr);
    // The same, only for a bank of the current accepted list.
    bool addEDocumentFromDraggedPDFDataAtPathIbanBank(const QString& path, const QString& iban,
                                                      const QString& bank);
    // A PDF whose attributes the caller read: false unless all are given and the bank is accepted.
    bool addEDocumentFromPDFDocumentAtUrlBankAccountDateTitleType(const PdfDocument& document,
                                                                  const QString& path, const QString& bank,
                                                                  const QString& account,
                                                                  const QDateTime& date, const QString& title,
                                                                  std::optional<int> type);
    // The tab's import of one dropped or picked file (IBAN from the name, else from the text; UBS by its
    // keywords); `acceptingIBANs` are the current binder's own accounts that accept imported e-documents.
    bool importFileFromTab(const QString& path, const QStringList& acceptingIBANs);
    // Import by UBS keywords (the tab's didAddPdfAtURL).
    bool didAddPdfAtURL(const QString& path, const QStringList& acceptingIBANs);

    // --- Reading
    // --------------------------------------------------------------------------------------------- Keys
    // "accountForBankConnectionAsDirectory", "title", "date", "type", "uniqueIDFromBank" (missing: unknown);
    // an empty map for a bank without rules (`known` false).
    static QVariantMap infoFromPDFDocumentFileNameIbanBank(const PdfDocument& document,
                                                           const QString& fileName, const QString& iban,
                                                           const QString& bank, bool* known = nullptr);
    static QString ibanInImportedEDocumentsFilename(const QString& fileName, QString* bank = nullptr);
    struct Keywords
    {
        QString account;
        QDateTime date;
        QString title;
        int type = 0;
    };
    // The UBS keywords of the PDF; none when it has no keywords or the bank has no keyword reader.
    static std::optional<Keywords> hasDocumentAttributesInPDFDocument(const PdfDocument& document,
                                                                      const QString& bank);
    static QString eDocumentTitleInKeywordsUBS(const QString& keywords);
    static QString eDocumentAccountInKeywordsUBS(const QString& keywords);
    static QDateTime eDocumentDateInKeywordsUBS(const QString& keywords);
    static int eDocumentTypeInKeywordsUBS(const QString& keywords);
    // The type of a UBS title ("EDocumentTypesForUBSTitles"); 0 when unknown.
    static int typeForUBSTitle(const QString& title);
    static QString eDocumentsTitleInEDocumentsFileName(const QString& fileName); // BCV
    // "date", "type" and "iban" read from the PDF's text.
    static QVariantMap infosInPDFDocument(const PdfDocument& document);
    static QDateTime dateInPDFDocument(const PdfDocument& document);
    static int eDocumentTypeInPDFDocument(const PdfDocument& document);
    static QString ibanInPDFDocument(const PdfDocument& document);
    static QDateTime dateWithGermanDateString(const QString& text);

    // --- Edition 4
    // ------------------------------------------------------------------------------------------- Reads the
    // e-documents that the binders at `binderPaths` kept (on a worker), adds them to the store on the main
    // thread, saves it and calls `done` there. A binder that cannot be read is skipped and named in the
    // outcome. Records are merged by bank document id: one the store holds already stays as it is, so an
    // import run again adds nothing twice.
    struct Edition4Outcome
    {
        int added = 0;
        QStringList unreadBinders; // "<file>: <reason>"
        QString saveError;         // the store took the records but could not be written
        bool whole() const { return unreadBinders.isEmpty() && saveError.isEmpty(); }
    };
    static void importZV4EDocumentsInThread(ZVNEDocumentsManager& store, const QStringList& binderPaths,
                                            std::function<void(const Edition4Outcome&)> done);

private:
    bool importFile(const QString& path, const QString& iban, const QString& bank, bool dragged,
                    bool* alreadyKnown = nullptr);
    ZVNEDocumentsManager& store_;
};
