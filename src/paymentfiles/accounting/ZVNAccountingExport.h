// The exporter to accounting programs. No accounting program is known in code: each is a plug-in
// description, a dictionary of layout settings ("fields", "fieldSeparator", "fieldSplitter", "lineFeed", ...)
// filed by name in the plug-in table. This part holds the table's look-ups, the settings with their
// defaults, the amount and date rules, and counterpart mode: a payment whose counter account holds the
// plug-in's splitter ("6000~1020") is booked as two entries, a counterpart line and the payment line.
//
// An export never changes a payment's own fields (only the booking marks, once the file is written): an
// empty accounting date is computed in the plug-in's pattern for the file alone.
#pragma once

#include "foundation/ZVNError.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

class Payment;
class ZVNDocument;
using PaymentList = QList<std::shared_ptr<Payment>>;

class ZVNAccountingExport
{
public:
    // What an export writes and which booking marks its payments get once the file is written.
    enum ExportType {
        PlainExport = 0,                 // status 13, mark 3
        CounterpartsOnlyExport = 1,      // mark 1, status unchanged
        WithoutCounterpartsExport = 2,   // status 13, mark 2
        PaymentsAndCounterpartsExport = 3 // status 13, mark 2
    };

    // The windows a delivery needs, installed by the application. Without one no save panel opens (the
    // export is as if cancelled) and alerts only reach the error log.
    class Host
    {
    public:
        virtual ~Host() = default;
        // The file the user chose in a save panel on the main window, or a null text when he cancelled.
        virtual QString chooseSavePath(const QString& folder, const QString& extension, const QString& message,
                                       const QString& proposedName) = 0;
        // An alert on the main window (`applicationModal`: one that waits for the user wherever he is).
        virtual void showAlert(const QString& title, const QString& message, bool applicationModal) = 0;
        virtual void beep() {}
    };

    // The one exporter of the application, its plug-in table read at its first use from the application's
    // copy and the user's copy (merged by version, see loadedPluginTable).
    static ZVNAccountingExport& sharedAccountingExport();
    // The plug-in table from the application's copy and the user's copy: when the application's "version"
    // is greater, the user's own plug-ins are added to the application's and the result replaces the
    // user's copy (atomically) before it is read; otherwise the user's copy is read as it stands. A user's
    // copy that cannot be read (a hand edit gone wrong) is set aside under a free name beside it, never
    // written over, and the shipped table is used: the reason in `error`, and in `notice` the text that
    // tells the user where his file went. An unreadable or unwritable shipped table gives an empty table,
    // with the reason in `error`.
    static QVariantMap loadedPluginTable(const QString& applicationCopyPath, const QString& userCopyPath,
                                         QString* error = nullptr, QString* notice = nullptr);
    static QString applicationPluginsPath(); // ":/accounting/AccountingPlugins.plist"
    // The binder's accounting program, the plug-in its exports use ("Standard" without a binder).
    static QString accountingAppOfDocument(const ZVNDocument* document);

    // `allPlugins`: the plug-in file as a dictionary ({"version", "plugins": name -> description}).
    // `document`: the binder whose payments are exported.
    explicit ZVNAccountingExport(const QVariantMap& allPlugins = {}, ZVNDocument* document = nullptr);

    const QVariantMap& allPlugins() const { return allPlugins_; }
    QVariantMap pluginNamed(const QString& name) const;
    // A name the description is filed under (the first, in name order, whose description equals it); null
    // when none.
    QString nameOfPlugin(const QVariantMap& plugin) const;
    bool areCounterpartsCreatedWithPluginNamed(const QString& name) const;

    // The settings of a description with their defaults.
    static QString fieldSplitterInPlugin(const QVariantMap& plugin);    // "~"
    static QString fieldSeparatorInPlugin(const QVariantMap& plugin);   // a tab
    static QString recordsSeparatorInPlugin(const QVariantMap& plugin); // CR
    // "r" CR, "n" LF, "rn" CR LF, "nr" LF CR; anything else CR.
    static QString decypheredLineFeed(const QString& code);
    static QString stringToPrependInPlugin(const QVariantMap& plugin); // ""
    static QString dateFormatInPlugin(const QVariantMap& plugin);      // "dd'.'MM'.'yyyy", also for ""
    static QString commaInPlugin(const QVariantMap& plugin);           // "."
    static int accDateGapInPlugin(const QVariantMap& plugin);          // 0
    // Whether texts that a spreadsheet would take for a formula are guarded: "shouldGuardFormulas" when the
    // plug-in has it, else the "csv" plug-ins. A fixed import format of an accounting program keeps its texts.
    static bool shouldGuardFormulasInPlugin(const QVariantMap& plugin);
    // A text starting with = + - @ (or a tab or CR) behind an apostrophe, so that it stays a text.
    static QString formulaGuardedText(const QString& text);

    // "amount": the amount in cents with the comma before the last two digits; "date": the execution date
    // in the pattern; "accDate": the accounting date in the pattern (the execution date's when empty, for
    // the file only: the payment keeps its own). Anything else, or no value: "".
    QString stringValueForDatesAndAmountInPaymentWithCommaDateFormat(const QString& field, Payment& payment,
                                                                     const QString& comma,
                                                                     const QString& dateFormat) const;

    // --- Counterpart mode ----------------------------------------------------------------------------
    bool shouldCounterpartBeCreatedForPaymentPlugin(const Payment& payment, const QVariantMap& plugin) const;
    // Split at the first splitter into the part before and the part after it; without it, the text twice.
    static QStringList splittedStringWithSplitter(const QString& text, const QString& splitter);
    // The accounting dates of the counterpart and of the payment line.
    QStringList splittedAccDateStringInPaymentWithPlugin(Payment& payment, const QVariantMap& plugin) const;
    // Null when the payment gets no counterpart.
    QString accExportCounterpartValueOfPaymentWithPlugin(Payment& payment, const QVariantMap& plugin) const;
    QString accExportValueOfPaymentWithoutCounterpartWithPlugin(Payment& payment,
                                                                const QVariantMap& plugin) const;
    QString accExportValueOfPaymentAndCounterpartWithPlugin(Payment& payment,
                                                            const QVariantMap& plugin) const;
    QString fileStringWithCounterpartsOnlyPlugin(const PaymentList& payments,
                                                 const QVariantMap& plugin) const;
    QString fileStringWithPaymentsWithoutCounterpartsPlugin(const PaymentList& payments,
                                                            const QVariantMap& plugin) const;
    QString fileStringWithPaymentsAndCounterpartsPlugin(const PaymentList& payments,
                                                        const QVariantMap& plugin) const;

    // --- Plain mode ------------------------------------------------------------------------------------
    // The text of one field (rules: "+literal", "-operation", the payment's property, the special names,
    // quoting for "csv"). Only a fixed table of operations can be called by name: the plug-in file is the
    // user's to edit, so an unknown name gives an empty field rather than reaching arbitrary code.
    QString stringValueOfPaymentForAttributePlugin(Payment& payment, const QString& field,
                                                   const QVariantMap& plugin) const;
    // The fields of "fields" whose value holds the splitter for at least one payment, and those of
    // "alwaysSplitFields" (written as two columns in any batch); empty for none.
    QSet<QString> splittedFieldsForPaymentsWithPlugin(const PaymentList& payments,
                                                      const QVariantMap& plugin) const;
    QString accExportValueOfPaymentWithPluginSplittedFields(Payment& payment, const QVariantMap& plugin,
                                                            const QSet<QString>& splittedFields) const;
    static QString emptyLineWithElementsFieldSeparator(qsizetype count, const QString& separator);
    // The whole text; without `exportAll` only payments of status 12 (sent, not booked) give lines.
    QString fileStringWithPaymentsPluginExportAll(const PaymentList& payments, const QVariantMap& plugin,
                                                  bool exportAll) const;
    static QString zolVanReferenceForPayment(const Payment& payment);
    static bool canSwapWithAttributes(const QStringList& fields);
    static bool shouldFieldsBeSplitForPlugin(const QVariantMap& plugin);
    bool isEntryDoubledForPaymentPlugin(Payment& payment, const QVariantMap& plugin) const;

    // --- Exports and delivery ----------------------------------------------------------------------------
    // The plug-in names, sorted, for the accounting pop-ups.
    QStringList allPluginsMenu() const;
    void exportPaymentsWithPluginProposedFileName(const PaymentList& payments, const QString& pluginName,
                                                  const QString& proposedFileName);
    void exportPaymentsWithPlugin(const PaymentList& payments, const QString& pluginName);
    void exportCounterpartsWithPlugin(const PaymentList& payments, const QString& pluginName);
    void exportPaymentsWithoutCounterpartsWithPlugin(const PaymentList& payments, const QString& pluginName);
    void exportPaymentsAndCounterpartsWithPlugin(const PaymentList& payments, const QString& pluginName);
    bool exportsAutomaticallyWithPlugin(const QString& pluginName) const;
    // Delivery: into the plug-in's "automaticExportDirectory", else through a save panel on the Desktop.
    // True when a file was written (and its payments marked).
    bool exportFileStringForPaymentsPluginExportTypeProposedFileName(const QString& text,
                                                                     const PaymentList& payments,
                                                                     const QVariantMap& plugin, int type,
                                                                     const QString& proposedFileName);
    bool exportFileStringForPaymentsPluginExportType(const QString& text, const PaymentList& payments,
                                                     const QVariantMap& plugin, int type);
    // Writes the text atomically in the plug-in's encoding, then marks the payments by the export type and
    // asks the lists to reload. A failed write marks nothing; false with the reason in `error`.
    bool writeFileStringForPaymentsWithPluginExportTypeAtURL(const QString& text, const PaymentList& payments,
                                                             const QVariantMap& plugin, int type,
                                                             const QString& path, QString* error = nullptr);
    // The encoding number a plug-in's "encoding" stands for: an accepted number as it is, any other 4
    // (UTF-8), an absent one 30 (Mac OS Roman).
    static int stringEncodingWithNumber(const QVariant& number);
    // The bytes of the text in the encoding of that number, characters it lacks replaced. An encoding this
    // system cannot write gives UTF-8, with the reason in `note`.
    static QByteArray encodedText(const QString& text, int encodingNumber, QString* note = nullptr);

    // --- For the quarterly VAT folder ------------------------------------------------------------------------
    // The plain text of all the payments (no status filter) written to the path with the plug-in's
    // extension added. False with error 101 for an unknown plug-in, 100 for an empty text, or the write's
    // error; the payments are marked only when the file was written.
    bool forVatExportPaymentsWithPluginAtPathGetError(const PaymentList& payments, const QString& pluginName,
                                                      const QString& pathWithoutExtension, ZVNError* error);
    bool forVatExportFileStringForPaymentsPluginExportTypeToPathGetError(const QString& text,
                                                                          const PaymentList& payments,
                                                                          const QVariantMap& plugin, int type,
                                                                          const QString& pathWithoutExtension,
                                                                          ZVNError* error);

    // The written file's path of the last delivery (empty when none was written).
    const QString& lastWrittenPath() const { return lastWrittenPath_; }

    void setHost(Host* host) { host_ = host; }
    // A text the user is shown once, through the host, when he next exports (the plug-in file set aside).
    void setPendingNotice(const QString& notice) { pendingNotice_ = notice; }
    const QString& pendingNotice() const { return pendingNotice_; }
    // The binder whose payments are exported.
    void setDocument(ZVNDocument* document) { document_ = document; }
    ZVNDocument* document() const { return document_; }
    void setAllPlugins(const QVariantMap& allPlugins) { allPlugins_ = allPlugins; }
    // Today, for the accounting date of a payment without any date; the clock unless a test sets it.
    void setToday(const QDate& today) { today_ = today; }
    // The moment automatic file names are stamped with; the clock unless a test sets it.
    void setNow(const QDateTime& now) { now_ = now; }

    // A value of a payment as an accounting program reads it: a text as it stands, a number in plain decimals
    // (no grouping, no trailing zeros), a flag as 1 or 0; empty for anything else.
    static QString plainTextOfValue(const QVariant& value);

private:
    void tellPendingNotice();
    QString plainFieldValue(Payment& payment, const QString& field, const QVariantMap& plugin, bool* quotable,
                            bool* guarded) const;
    QString concatenatedFieldsValue(Payment& payment, const QVariantMap& plugin) const;
    QString propertyText(Payment& payment, const QString& field, const QVariantMap& plugin) const;
    bool deliver(const QString& text, const PaymentList& payments, const QVariantMap& plugin, int type,
                 const QString& proposedFileName, const char* context);
    void reportWriteFailure(const QString& reason);
    static void markPayments(const PaymentList& payments, int type);

    QString counterpartFieldValue(Payment& payment, const QString& field, const QVariantMap& plugin) const;
    static QString joinedRecords(const QStringList& records, const QVariantMap& plugin);

    QVariantMap allPlugins_;
    ZVNDocument* document_ = nullptr;
    QDate today_;
    QDateTime now_;
    Host* host_ = nullptr;
    QString pendingNotice_;
    QString lastWrittenPath_;
};
