// The intake of the ISO 20022 files a bank delivers (or the user picks): single XML documents or archives
// (zip, tar, gzipped tar) of documents and images. Each document is recognised by its namespaces and kept
// under its message type; camt.053 statements are filed into their account's downloads folder, pain.002
// status reports are applied to the payments they answer (once for a report delivered as a single file, by
// the index of received reports) and kept when they reject something, and delivered images become one-page
// PDFs for the statement entries' attachments.
//
// Archives are opened only through the Archive layer, into a private temporary folder that is removed when
// the intake of the archive ends; a member that would leave it, a link or an oversized archive refuses the
// whole archive. Names from outside become at most one file name inside our own folders.
//
// A connector makes one intake per bank connection; the registry only grows during its life. Main thread
// only (it changes payments). Reports are applied in ZVNISOManagerPain002.cpp.
#pragma once

#include "foundation/ZVNError.h"
#include "platform/Archive.h"
#include "platform/Decimal.h"
#include "platform/XmlDocument.h"
#include "statements/Camt054References.h"
#include "statements/iso20022/Pain002Report.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class ZVNPain002Manager;

class ZVNISOManager
{
public:
    enum ISOType { NotFound = -1, Pain001 = 0, Pain002 = 1, Camt053 = 2, Camt054 = 3 };

    // One registered document.
    struct DocumentRecord
    {
        XmlDocument xmlDocument;
        QString fileName;       // null when not known
        QStringList imageNames; // the PDFs made from the images of the same delivery
    };

    // What the last reading of the registered statements gave.
    struct Camt053Reading
    {
        qsizetype entriesRead = 0; // entries of every statement read
        int entriesAdded = 0;      // of them, those the store did not hold before and keeps
        int entriesHeld = 0;       // those the store holds afterwards, new or not
        int entriesRefused = 0;    // entries the readers refused (not among those read), and why
        QStringList refusalReasons;
        QString iban; // the account of the last statement with entries
        // Each account the statements read name, in the order first met, with its entries read.
        QList<QPair<QString, qsizetype>> entriesPerAccount;
        QString currency;
        std::optional<Decimal> balance; // after its last booking
    };

    // What applying one report did.
    struct Pain002Outcome
    {
        bool changed = false; // some transaction accepted with changes or partly
        bool failed = false;  // some payment rejected
        QString logText;      // the reasons met, one a line
    };

    ZVNISOManager() = default;
    explicit ZVNISOManager(const QString& bank) : bank_(bank) {}

    // --- Message types ------------------------------------------------------------------------------------
    // The type from the namespace declarations of the root element: the first of "pain.001", "pain.002",
    // "camt.053", "camt.054" found in them.
    static int isoTypeInXMLDocumentsNamespace(const XmlDocument* document);
    static int isoTypeInXMLDocument(const XmlDocument* document)
    {
        return isoTypeInXMLDocumentsNamespace(document);
    }
    static int isoTypeInDocumentAtPath(const QString& path);
    static int isoTypeInDocumentAtURL(const QUrl& url);
    static int isoTypeInXMLData(const QByteArray& data);
    // The registry key of a type.
    static QString keyForISOType(int type);

    // The readable text of an ISO 20022 status reason code in the interface language; "" when unknown.
    static QString statusDescriptionForStatusCode(const QString& code);

    // --- Intake
    // ---------------------------------------------------------------------------------------------
    static QStringList zipExtensions();
    // Takes one delivered file: an XML document (any letter case of "xml") or an archive (extension exactly
    // "zip", "tar" or "gz"). False with an error for no data (112), a document of another type (111), a
    // statement that cannot be filed (113), a document that does not parse, a report that cannot be
    // applied, an archive that cannot be opened or is refused; false without error for another extension.
    // `writtenPath` gets the first statement file this call filed, where it really lies (the folder of the
    // statement's own account, under the free name it got, or the equal file found there), a null text
    // when it filed none; filedPaths() lists every one (a document of several accounts, an archive).
    bool addIsoDataNamedGetError(const QByteArray& data, const QString& name, ZVNError* error = nullptr,
                                 QString* writtenPath = nullptr);
    // The statement files the last addIsoDataNamedGetError() filed, in order.
    const QStringList& filedPaths() const { return filedPaths_; }
    // Registers the document under its type; false with error 111 (registered all the same) for a document
    // that is no pain.002, camt.053 or camt.054.
    bool addXmlDocumentNamedWithImagesGetTypeGetError(const XmlDocument& document, const QString& name,
                                                      const QStringList& imageNames, int* type = nullptr,
                                                      ZVNError* error = nullptr);
    // Reads a camt.053 file, registers it and hands the entries of every registered statement on.
    bool addCamt053FileAtPathGetError(const QString& path, ZVNError* error = nullptr);
    // Files the statement into the downloads folder of its account (its IBAN); a document of several
    // accounts as one document per account. A name that holds another statement is kept and the
    // statement gets a free one ("name-2.xml"); the same statement filed again is not copied. True when
    // every statement is filed; when not, filingFailure() says why.
    bool saveCAMT053XmlNamed(const XmlDocument* document, const QString& name);
    const QString& filingFailure() const { return filingFailure_; }
    // Files a statement of another family (MT940, OFX, the postal bank's XML) into the account's folder
    // below the bank, as a camt.053 statement is filed: under its own name, a free one when that name holds
    // another file, nothing new when the same file is there. The filed file's path through `filedPath`;
    // false with filingFailure() when it cannot be filed.
    bool fileStatementDataNamed(const QByteArray& data, const QString& name, const QString& bank,
                                const QString& account, QString* filedPath);
    // The bank folder a statement of the IBAN is filed in: the intake's bank, else (an intake of files the
    // user picked) the bank of the IBAN, as the data tree's repair would file it. Null when there is none.
    QString filingBankForIban(const QString& iban) const;
    // Records the report in the index and keeps it in "Pain002_Files" when it rejects something.
    bool savePAIN002XmlNamed(const XmlDocument* document, const QString& name);
    // The process-wide index of received reports, merged with its file at every call.
    static ZVNPain002Manager& pain002Manager();

    // --- Registered documents
    // ------------------------------------------------------------------------------- Applies every
    // registered report in order; stops at the first that cannot be read.
    bool parsePAIN002GetError(ZVNError* error = nullptr);
    // Applies one report; false with the reader's error when it cannot be read (no payment changed).
    bool parsePAIN002GetError(const XmlDocument& document, ZVNError* error = nullptr);
    // Applies what a report says to the current binder's payments, tells the user and handles the waiting
    // copy of the sent file.
    Pain002Outcome applyPain002Report(const Pain002Report& report);
    // Reads every registered statement and hands all entries to the statement store; the accounts named.
    bool parseCAMT053GetDebitedAccountsGetError(QStringList* accounts = nullptr, ZVNError* error = nullptr);
    const Camt053Reading& lastCamt053Reading() const { return lastCamt053Reading_; }
    // Reads the references of every registered notification (camt.054); false with the first one's error
    // when one cannot be read (the others are read all the same).
    bool parseCAMT054GetError(ZVNError* error = nullptr);
    // Reads the references of one notification into those this intake lends; false with a clear error for
    // a document that is no readable notification (it then lends nothing).
    bool parseCAMT054GetError(const XmlDocument& document, ZVNError* error = nullptr);
    // Hands the references read to the statement store, which lends them to the statement entries of the
    // same account and account servicer's reference, now or when their statement comes.
    bool aggregateCAMT053AndCAMT054GetError(ZVNError* error = nullptr);
    const Camt054ReferencesList& camt054References() const { return camt054References_; }
    // The entries that took references at the last hand-over.
    int lastCamt054Lending() const { return lastCamt054Lending_; }
    void refreshAbstracts();

    // --- Manual imports (after the user picked the files)
    // --------------------------------------------------- Applies the report without registering it or using
    // the index; failures go to the error log.
    void importPAIN002ManuallyFromPath(const QString& path);
    // Takes the files and reads the statements; the text of the alert to show, or a null text when none.
    // `read` tells whether the statements were read and handed to the store (the alert may then still name
    // accounts that are no active own account of the binder).
    QString importCAMT053ManuallyFromPaths(const QStringList& paths, bool* read = nullptr);

    // --- Reports and the waiting copies
    // ---------------------------------------------------------------------
    static QString reasonForLogWithReasons(const QVariantList& reasons);
    void reportChanged(const QString& logText) const;
    void reportFailed(const QString& logText) const;
    void reportChangedAndFailed(const QString& logText) const;
    // Removes the waiting copy of the sent file of that message identification.
    void dealAcceptedFileWithMessageID(const QString& msgId) const;
    // Moves it to "Rejected_Payments_Files".
    void dealRejectedFile(const QString& msgId) const;
    // The text of a code in "ISO20022ErrorStrings"; the code itself when missing, "" for a null code.
    static QString errorStringForCode(const QString& code);

    const QString& bank() const { return bank_; }
    const QHash<QString, QList<DocumentRecord>>& isoXmlDocuments() const { return isoXmlDocuments_; }

    // Where the private folders of archives are made (the system's temporary folder unless set), and the
    // limits their extraction keeps.
    void setTemporaryFolder(const QString& folder) { temporaryFolder_ = folder; }
    QString temporaryFolder() const;
    void setArchiveLimits(const Archive::Limits& limits) { archiveLimits_ = limits; }
    static Archive::Limits defaultArchiveLimits();

    // An outside file name as one component of our own folders: its last path component, made safe; a null
    // text when nothing usable is left.
    static QString fileNameFromOutside(const QString& name);

private:
    // Files the document (see saveCAMT053XmlNamed); the filed statements, each with the name it was filed
    // under, through `filed`.
    bool fileCamt053DocumentNamed(const XmlDocument& document, const QString& name,
                                  QList<DocumentRecord>* filed);
    bool fileCamt053Statement(const XmlDocument& document, const QByteArray& xml, const QString& name,
                              QString* filedName);
    // The file's bytes into the folder under `fileName` or a free name beside it (see above).
    bool fileDataInFolder(const QString& folder, const QString& fileName, const QByteArray& data,
                          QString* filedName);
    // Files the statement registered last and registers it as filed; error 113 when it cannot be filed.
    bool fileLastCamt053GetError(ZVNError* error);
    // Error 113 with the reason the statement was not filed, when there is one.
    static ZVNError camt053FilingError(const QString& reason);
    bool addXmlDataNamedGetError(const QByteArray& data, const QString& name, ZVNError* error);
    bool addArchiveDataNamedGetError(const QByteArray& data, const QString& name, ZVNError* error);
    bool takeExtractedFolderGetError(const QString& folder, ZVNError* error);
    // The image as a one-page PDF in "CAMT-PDF"; the PDF's name, or a null text when it is no image.
    static QString pdfFromImageAtPath(const QString& path);
    static QString waitingCopyName(const QString& msgId);
    void tellUser(const char* titleKey, const char* messageKey, const QString& logText) const;

    QString bank_;
    QHash<QString, QList<DocumentRecord>> isoXmlDocuments_;
    QString temporaryFolder_;
    QString filingFailure_;
    QStringList filedPaths_;
    Camt053Reading lastCamt053Reading_;
    Camt054ReferencesList camt054References_;
    int lastCamt054Lending_ = 0;
    Archive::Limits archiveLimits_ = defaultArchiveLimits();
};
