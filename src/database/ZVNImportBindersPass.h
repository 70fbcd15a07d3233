// Bringing the binders of a second database package into this one, with what they refer to: the bill PDFs,
// the statement entries and downloaded statement files, the e-documents. Everything from the other package
// is outside input: its names are taken as one plain file-name component, links are not followed, files
// and folders are bounded in size and number, and a binder is copied only when it reads against the
// binder allow-list. Every file is written under a temporary name in its destination folder and put in
// place with a rename that never replaces anything: nothing here is overwritten, and a pass cut off at any
// moment leaves no half-written file under a final name.
//
// The pass runs on a worker thread (nothing here touches the binder shown or a widget); the statement
// entries and e-document records it reads are handed to the shared stores on the main thread, the pass
// waiting for each answer. Errors are gathered (and the shared stores' ones also logged), never stop the
// pass, and end in the desktop file "ZolvanImportingErrors.txt".
#pragma once

#include "database/ZVNEDocument.h"
#include "foundation/ZVNError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class ZVNEDocumentsManager;

class ZVNImportBindersPass
{
public:
    // Codes of the folder merge's errors (the program's error domain).
    enum ErrorCode {
        NotADirectoryError = 1012,
        DirectoryNotCopiedError = 1013,
        DirectoryNotListedError = 1014,
        FileNotCopiedError = 1015,
        // A binder of the other package that is no binder this program reads, or could not be copied.
        BinderNotImportedError = 1016,
        // The other package's statement entries or e-documents list that could not be read or taken in.
        SharedStoreNotMergedError = 1017,
    };
    // Bounds on what one pass takes from the other package.
    static constexpr qint64 maximumFileBytes = 512LL * 1024 * 1024;
    static constexpr int maximumItemsPerFolder = 100000;

    // `packagePath`: this database package; `sourcePackagePath`: the other one.
    ZVNImportBindersPass(const QString& packagePath, const QString& sourcePackagePath);

    // The binder files of a package: its "*.ZVda" items, then those of its hidden-binders folder, each
    // list in name order; links and unsafe names left out.
    static QStringList bindersInPackage(const QString& packagePath);

    // Copies the bills of the other package's "Bills-PDF" that are not here; the names that are here
    // already come back (their files here untouched), whatever else failed. A bill that cannot be copied
    // is appended to `errors` and the copy goes on with the next. Null (the error appended) only when the
    // folder cannot be listed.
    std::optional<QStringList> duplicateBillsPdfs(QList<ZVNError>& errors);
    // Copies one binder of the other package in, under its own name or a free one made from it. Its
    // payments whose bill name is in `existingBills` get the other package's bill under a new name, which
    // the copied binder refers to. `importedName` receives the binder's name here.
    bool importBinderAtPath(const QString& binderPath, const QStringList& existingBills,
                            ZVNError* error = nullptr, QString* importedName = nullptr);
    // Merges the other package's "Downloads" (statements) or "EDocuments" folder into this one's: bank and
    // account folders missing here are copied whole, files missing in an account folder are copied, what is
    // here is kept. Errors are appended and the merge goes on.
    void importAbstractsOrEdocuments(bool isAbstracts, QList<ZVNError>& errors);

    // Where the other package's shared stores go. Each is used on the main thread (the pass waits there).
    struct SharedStores
    {
        // Takes the other package's statement-entries archive in: an empty text when done, else why not.
        std::function<QString(const QByteArray&)> takeBankEntries;
        // The e-documents store the other package's records join (none: they are not listed).
        ZVNEDocumentsManager* eDocuments = nullptr;
        // The program's: the shared statement store and the shared e-documents store.
        static SharedStores program();
    };
    // The other package's statement entries into the shared statement store (main thread): an empty text
    // when taken in, else why not.
    static QString takeBankEntriesIntoSharedStore(const QByteArray& archive);
    // Lists the other package's e-documents in `store`: each record this store lacks comes in once its PDF
    // is in this package's EDocuments folder (a PDF of that name that holds another document stays, and the
    // record's PDF comes in under a free name). Errors are appended.
    void synchronizeWithSharedEDocuments(ZVNEDocumentsManager& store, QList<ZVNError>& errors);

    struct Result
    {
        QList<ZVNError> errors;
        QStringList importedBinders;
    };
    // The whole pass for the binder files given (paths inside the other package), merging the other
    // package's shared stores into `stores` (none by default).
    Result run(const QStringList& binderPaths, const SharedStores& stores);
    Result run(const QStringList& binderPaths) { return run(binderPaths, SharedStores()); }

    // The error file on the desktop folder given: name and version, then each error's description.
    static bool saveErrorsToDesktop(const QList<ZVNError>& errors, const QString& desktopFolder);
    static QString errorFileName() { return QStringLiteral("ZolvanImportingErrors.txt"); }

private:
    // The other package's file of that name when it can be read (bounded, not a link); a missing file
    // answers false with no error; an unreadable one appends it (and logs it).
    bool readSharedStoreFile(const QString& name, const QString& what, const char* context, QByteArray* bytes,
                             QList<ZVNError>& errors) const;
    // Puts the record's PDF in place here; false with the reason.
    bool bringEDocumentPdf(ZVNEDocument& record, QString* reason) const;

    QString packagePath_;
    QString sourcePackagePath_;
};
