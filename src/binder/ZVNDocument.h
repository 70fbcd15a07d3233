// One open binder: the file "<name>.ZVda" in the database package, whose whole content is the keyed archive
// of its data root (ZVNData), and every edit the rest of the program makes to its payments. The document
// reads and writes its file, saves it in full (never autosaves: between saves the crash backup keeps the
// current payments), saves it under another name or as a clone that keeps only the current payments, and
// closes with the shared stores saved. Each change of payments is one command on the document's own undo
// stack and is announced by the notifications the lists observe.
//
// A save that fails keeps everything: the document stays open, still counts as to be saved on closing, and
// the user is told why; closing after such a failure tries again and refuses to close when it fails too.
//
// Owned by the documents manager (tests own theirs); main thread only. ZVNCommonInDocument6And7 finds the
// current one from anywhere.
#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class ArchiveClassSet;
class MyAccount;
class Payment;
class QImage;
class QMimeData;
class QUndoStack;
class ZVNAccountingManager;
class ZVNData;
class ZVNDocPrefs;
struct ArchiveDictionary;
struct Notification;
using PaymentList = QList<std::shared_ptr<Payment>>;

class ZVNDocument : public QObject
{
    Q_OBJECT

public:
    static QString documentTypeName() { return QStringLiteral("ZolvanXDocumentA"); }
    static QString fileExtension() { return QStringLiteral("ZVda"); }

    // An empty binder, bound to no file yet; it observes the notifications every binder document follows.
    explicit ZVNDocument(QObject* parent = nullptr);
    ~ZVNDocument() override;

    // --- Data root ---------------------------------------------------------------------------------------
    // Never null.
    ZVNData& zvnData() const { return *zvnData_; }
    const std::shared_ptr<ZVNData>& zvnDataPointer() const { return zvnData_; }
    // Replaces the data root as a whole (null gives an empty one); the undo history goes with the old one.
    void setZvnData(std::shared_ptr<ZVNData> data);
    void setupZvnData();
    QUndoStack& undoStack() const { return *undoStack_; }

    // --- File --------------------------------------------------------------------------------------------
    QString fileURL() const { return fileURL_; }
    void setFileURL(const QString& path) { fileURL_ = path; }
    // The file name without folder and extension: the binder's name.
    QString currentBinderName() const;
    QString documentNameWithoutExtension() const { return currentBinderName(); }
    // The classes a binder's archives may hold (the binder file, the crash backup of its payments).
    static const ArchiveClassSet& secureCodingClasses();
    // The binder's archive; empty (and the reason) for another type name or when it cannot be archived.
    QByteArray dataOfType(const QString& typeName, QString* error = nullptr) const;
    // Decodes a binder from the data and makes it this document's data root; false for another type name
    // or an archive that is no binder (logged once), the document then unchanged.
    bool readFromDataOfType(const QByteArray& data, const QString& typeName, QString* error = nullptr);
    // Reads the file and binds the document to it; false as above, the file untouched.
    bool readFromURL(const QString& path, QString* error = nullptr);
    // The one place a binder file is written: the archive of the data root, atomically, to the path.
    bool writeToURL(const QString& path, QString* error = nullptr) const;

    // --- Saving ------------------------------------------------------------------------------------------
    // The full save to the document's file. Does nothing (and answers true) while shouldNotSaveDocument is
    // set. A failure is shown to the user and leaves the document open, still to be saved on closing.
    bool saveDocument(QString* error = nullptr);
    // The full save inside the wait panel: what every operation that needs the file up to date calls.
    bool saveWithWaitPanel(QString* error = nullptr);
    // The same after asking the graphs to redraw (deleting orders).
    bool saveWithWaitPanelAndResetGraphs(QString* error = nullptr);
    // The full save for an operation that must not hold this thread while the file is written (a backup,
    // a move of the database): the binder is copied here, where its payments live and may change as soon
    // as this returns (what each record writes, as values); the copy is encoded and the file written,
    // flushed and renamed into place on other threads.
    // `whenWritten` is called on that thread with the outcome, once the file is in place or the write
    // failed (it must touch nothing of this thread's); then this thread does what saveDocument does after
    // a save (the crash backup, saved(), a failure shown and logged). False at once, and `whenWritten`
    // never called, when the save cannot start (no file, its folder gone), shown as saveDocument shows it.
    // Every later save, and the document's end, wait for this write first, so the saves of the file land
    // in the order they were made.
    bool saveDocumentFinishingElsewhere(std::function<void(bool ok, const QString& error)> whenWritten,
                                        QString* error = nullptr);
    // Writes the binder to another file and binds the document to it. An empty path is a cancelled
    // Save panel: nothing changes.
    bool saveDocumentAs(const QString& path, QString* error = nullptr);
    // Save As, then the clone: the binder in memory keeps only its current payments.
    bool saveAsClone(const QString& path, QString* error = nullptr);
    void clone();
    // Writes any of: a map or list (property list), a text (UTF-8) or bytes, atomically. False for a null
    // path, a value of any other type and a failed write; the failure goes to the error log.
    static bool writeObjectToFileSaveImmediately(const QVariant& object, const QString& path,
                                                 bool saveImmediately = true);

    // --- Closing -----------------------------------------------------------------------------------------
    // Saves the binder (unless saving is skipped or the database is being restored) and the shared stores,
    // then closes. False when the save failed: the document then stays open, nothing is lost.
    bool close();
    // The same when switching binders: the shared stores are saved after the binder (on the main thread
    // too, which owns them).
    bool closeInThread();
    // Closes without saving anything.
    void closeSuper();
    bool isClosed() const { return closed_; }

    // --- Flags -------------------------------------------------------------------------------------------
    // Whether the binder is saved when closed: set once the window shows it and after each save.
    bool didCancelNewDocument() const { return didCancelNewDocument_; }
    void setDidCancelNewDocument(bool value) { didCancelNewDocument_ = value; }
    bool shouldCloneDocument() const { return shouldCloneDocument_; }
    void setShouldCloneDocument(bool value) { shouldCloneDocument_ = value; }
    // Set around operations that move or replace the binder's file: every save does nothing meanwhile.
    bool shouldNotSaveDocument() const { return shouldNotSaveDocument_; }
    void setShouldNotSaveDocument(bool value) { shouldNotSaveDocument_ = value; }
    // The window shows the binder: from now on it is saved when closed.
    void makeWindowControllers() { didCancelNewDocument_ = true; }
    QTimer* recurrentPaymentsTimer() const { return recurrentPaymentsTimer_; }
    void setRecurrentPaymentsTimer(QTimer* timer) { recurrentPaymentsTimer_ = timer; }
    void killRecurrentPaymentsTimer();
    QStringList& pdfQueueToConvert() { return pdfQueueToConvert_; }
    bool autosavesInPlace() const { return false; }
    bool isDocumentEdited() const { return false; }
    QString displayName() const { return QStringLiteral(""); }

    // --- PDF bills: handed on to the bills queue (ZVNCommonInDocument6And7) --------------------------------
    // Bills taken in and payments made through a document go into that document, whatever binder is shown.
    void importPDFsAtPaths(const QStringList& paths);
    bool importPDFAtPath(const QString& path);
    void addPdfPathToQueue(const QString& path);
    void removeFirstPdfFromQueue();
    void displayPdfConversionProgress();
    void handleConvertedPDFWithInfo(const QString& path, const QString& qrString, const QImage& qrImage);
    void handleFailedSwissQrAtPath(const QString& path);
    void handleMissingSwissQrAtPath(const QString& path);
    std::shared_ptr<Payment> newOpticalPaymentWithQRDecodedStringFromPDFAtPath(const QImage& image,
                                                                              const QString& text,
                                                                              const QString& path);
    std::shared_ptr<Payment> newQRCodeFailedPaymentFromPDFAtPath(const QString& path);
    std::shared_ptr<Payment> newOCRFailedPaymentFromPDFAtPath(const QString& path);
    bool isAllOcrActivityFinished();
    void displayNoWritePermissionAlert();
    // This binder's bills index.
    std::shared_ptr<ArchiveDictionary> pdfBillsIndexes() const;

    // --- Forwarded to the data root ----------------------------------------------------------------------
    const PaymentList& allPayments() const;
    const PaymentList& currentPaymentsArray() const;
    std::shared_ptr<ZVNDocPrefs> docPrefs() const;
    QString lastDebitedMyAccount() const;
    void setLastDebitedMyAccount(const QString& name);
    QStringList allMyIbans() const;
    bool isDocumentProtected() const;

    // --- Operations on payments (ZVNDocumentPayments.cpp) ------------------------------------------------
    // Each change is one undoable command; "ZVNPaymentAddedNotification" is posted where said.
    void addPayment(const std::shared_ptr<Payment>& payment);
    void addPaymentNoTableViewUpdate(const std::shared_ptr<Payment>& payment) { addPayment(payment); }
    void addPaymentAtIndex(const std::shared_ptr<Payment>& payment, qsizetype position); // announced
    void addPaymentNoTableViewUpdateAtIndex(const std::shared_ptr<Payment>& payment, qsizetype position);
    void addPaymentWithAutomaticItems(const std::shared_ptr<Payment>& payment);
    // A new payment of the kind with its automatic items, added and announced; null for an unknown kind.
    std::shared_ptr<Payment> newPaymentForClassNamed(const QString& className);
    void replacePaymentWithPayment(const std::shared_ptr<Payment>& old,
                                   const std::shared_ptr<Payment>& replacement); // announced
    void deletePayment(const std::shared_ptr<Payment>& payment);
    void deletePaymentKeepingPDF(const std::shared_ptr<Payment>& payment) { deletePayment(payment); }
    // Debits the payments that the account's kind may debit, clears the others (then an alert and
    // "ZVNPaymentIsNotDebitedNotification"); the account becomes the last debited one.
    void debitPaymentsWithAccount(const PaymentList& payments, const QString& myAccountName);
    void doNotDebitPayments(const PaymentList& payments);
    void doNotDebitAPayment(const std::shared_ptr<Payment>& payment);
    // The automatic date and debit account of the preferences, on a payment of this binder or one about
    // to be added.
    void setAutomaticItemsInPayment(const std::shared_ptr<Payment>& payment);
    // The automatic date of a choice (0 the month's last day, 1 the day `dayInMonth` of the month, 2 today
    // plus `daysAdded` days, each a month later when it falls before today; 3 the last date typed); invalid
    // for no date.
    static QDateTime automaticDateForChoice(qint64 choice, qint64 dayInMonth, qint64 daysAdded,
                                            const QDateTime& now, const QDateTime& lastDateUsed);
    // Copies added to the binder, as the payment kinds reset a pasted payment; the copy is returned, null
    // for a null payment.
    std::shared_ptr<Payment> copyAndAddAPayment(const std::shared_ptr<Payment>& payment);
    std::shared_ptr<Payment> copyAndAddDraggedPayment(const std::shared_ptr<Payment>& payment);
    std::shared_ptr<Payment> copyAndAddDraggedPaymentFromFinder(const std::shared_ptr<Payment>& payment);
    std::shared_ptr<Payment> addDuplicatedPayment(const std::shared_ptr<Payment>& payment);
    std::shared_ptr<Payment> addDuplicatedPaymentKeepingDates(const std::shared_ptr<Payment>& payment);
    std::shared_ptr<Payment>
    addDuplicatedPaymentKeepingDatesAndMyAccount(const std::shared_ptr<Payment>& payment);
    // Files dropped on the lists: dragged-payments files are imported; PDF bills and payment lists wait
    // for their readers; anything else is passed over.
    void addDraggedPaymentsAtPaths(const QStringList& paths);
    // The payments of a dragged-payments file, each added as a copy with a new serial, its dates and the
    // automatic items; an empty list for another extension, null (and the reason) for a refused file.
    std::optional<PaymentList> importDraggedPaymentsAtPath(const QString& path, QString* error = nullptr);
    // The payments of several dragged-payments files of one drop, added in one step with at most one alert
    // about deprecated slip types; a refused file says why and the others still come in.
    PaymentList importDraggedPaymentsAtPaths(const QStringList& paths);
    // The same from the clipboard's payments ("ZVNPaymentPBType"); null when it holds none or they are
    // refused.
    std::optional<PaymentList> importPaymentsFromMimeData(const QMimeData& mimeData,
                                                          QString* error = nullptr);
    std::optional<PaymentList> importPaymentsFromClipboard(QString* error = nullptr);

    // Beneficiaries from the records of a payments list: each record's "ZolvanPaymentType" must name one of
    // the payment kinds; the other keys set that kind's attributes. Records of any other class are passed
    // over. Answers how many were added.
    int addImportedPaymentsDictionaries(const QList<QVariantMap>& records);

    // The record of an export, kept so that it can be undone: per folder, the files written into it and
    // each exported payment with the status it had before.
    struct ExportedPayment
    {
        std::shared_ptr<Payment> payment;
        int previousStatus = 0;
    };
    struct ExportUndoRecord
    {
        QStringList allFileNames;
        QList<ExportedPayment> paymentsAndStatuses;
    };
    using ExportUndoRecords = QMap<QString, ExportUndoRecord>;
    // Removes the exported files and makes the payments current again with their earlier statuses; an
    // undo of this puts files and orders back.
    void undoPaymentsExports(const ExportUndoRecords& records);
    // The distinct order numbers of the payments (none counts as 0), ascending.
    static QList<qint64> orderNumbersForPayments(const PaymentList& payments);

    // Own accounts.
    bool isMyAccountABankAccount(const QString& name) const;
    void copyAMyAccountToClipboard(const std::shared_ptr<MyAccount>& account);
    // The own account a menu item's title names, in any of its forms.
    void copyMyAccountToClipboard(const QString& menuItemTitle);
    void flagMyAccountAsExported(const Notification& notification);
    QString myPostAccountNameForEBills() const;
    void resetMyAccountsBalances();

    // --- Accounting manager ------------------------------------------------------------------------------
    // The binder's one accounting manager (chart of accounts, accounting entries). It is kept inside the
    // binder file, as its own keyed archive under a key of the data root (ZVNData::accountingManagerArchive),
    // so it goes wherever the file goes: save, Save As, clone, rename, copies of the database. It is read on
    // first use (or made empty) and written into the file again at each save, filed under the name the file
    // is written with. A stored manager that cannot be read is set aside unchanged in the file, the user is
    // told, and the binder opens all the same with an empty one.
    // Defined with the accounting classes (paymentfiles/accounting), which stand above the binder; only code
    // that links them calls it.
    std::shared_ptr<ZVNAccountingManager> accountingManager();
    // The stored manager is out of date: the next save writes it again, and closing saves the binder.
    void accountingManagerFileWrapperShouldBeRemoved(const void* unused = nullptr);
    // What the document asks of the manager it keeps, whose class it cannot see.
    class StoredAccountingManager
    {
    public:
        virtual ~StoredAccountingManager() = default;
        // Files what is filed under the binder's one earlier name under this one instead.
        virtual void fileUnderBinderName(const QString& binderName) = 0;
        virtual QByteArray archivedManagerData(QString* error) const = 0;
    };

signals:
    // After every change of the binder's payments, its undo and redo: the crash backup and the lists
    // follow it.
    void changed();
    // After each full save, with its outcome.
    void saved(bool ok, const QString& error);

private:
    // Makes a decoded data root this document's; logs and answers false when there is none.
    bool adoptReadData(std::shared_ptr<ZVNData> read, const QString& reason, QString* error);
    friend class ZVNDocumentCommand;
    bool saveWithWaitPanelResettingGraphs(bool resetGraphs, QString* error);
    bool closeSaving(bool storesAfterBinder, bool honourSkipSaving);
    void reportSaveFailure(const QString& error);
    // Waits for the write of saveDocumentFinishingElsewhere and concludes it; nothing when none is running.
    void concludeSaveFinishingElsewhere();
    struct SaveFinishingElsewhere;
    std::shared_ptr<Payment> copyAndAdd(const std::shared_ptr<Payment>& payment, int reset,
                                        bool automaticItems);
    void applyAutomaticItems(const std::shared_ptr<Payment>& payment, bool inBinder);
    PaymentList addDecodedPayments(const PaymentList& decoded, const QString& label);
    void pushAdd(const PaymentList& payments, qsizetype position, bool announce, const QString& label);

    // Puts the manager made by accountingManager() into the data root, filed under the binder name of the
    // file about to be written; nothing when none was made (the stored bytes then go on unchanged).
    bool storeAccountingManagerForPath(const QString& path, QString* error) const;
    std::shared_ptr<StoredAccountingManager> storedAccountingManager_;
    std::shared_ptr<ZVNAccountingManager> accountingManager_;
    std::shared_ptr<ZVNData> zvnData_;
    std::unique_ptr<SaveFinishingElsewhere> saveFinishingElsewhere_;
    QUndoStack* undoStack_ = nullptr;
    QString fileURL_;
    QPointer<QTimer> recurrentPaymentsTimer_;
    QStringList pdfQueueToConvert_;
    bool didCancelNewDocument_ = false;
    bool shouldCloneDocument_ = false;
    bool shouldNotSaveDocument_ = false;
    bool closed_ = false;
};
