// The checks a binder's exportable payments pass before the export sheet opens: execution dates (past ones
// corrected, non-banking days moved, payments too far ahead taken out of the export), bank transfers to a
// QR-IBAN, own accounts that no longer exist or lack their IBAN, foreign postal products, and the pain.001
// schema. Each check answers what the window tells the user; corrections stay in the binder, except the
// dates of an export the user cancels (restoreGivenDates).
//
// Made by the window's export command for one run, over the shown binder's data (not owned). Main thread.
#pragma once

#include "model/Payment.h"

#include <QString>
#include <QStringList>

class XmlSchema;
class ZVNData;

class ZVNExportChecks
{
public:
    explicit ZVNExportChecks(ZVNData& data) : data_(data) {}

    // The alert of a date status: keys of the alert table, and whether the export stops.
    struct DateAlert
    {
        QString titleKey;
        QString messageKey;
        bool shouldAbort = false;
    };

    // Corrects dates in the past or on non-banking days and unflags payments too far ahead (60 days for
    // bank, 372 for post payments); answers the date status 0 to 8. `now` is taken once for the pass.
    int checkDatesOfPaymentsToUploadAreCorrect(const QDateTime& now = QDateTime::currentDateTime());
    // The alert keys for a status; 0 and unknown statuses give null keys (the window then shows "?" for
    // unknown ones) and never stop.
    static DateAlert forDateStatus(int status);
    // The dates the last date check changed, each with the date the user had given.
    struct DateChange
    {
        std::shared_ptr<Payment> payment;
        QDateTime given;
        QDateTime corrected;
    };
    const QList<DateChange>& dateChanges() const { return dateChanges_; }
    // An export the user cancels changes nothing: each payment still current and still on its corrected
    // date gets its given date back. Answers whether one did.
    static bool restoreGivenDates(ZVNData& data, const QList<DateChange>& changes);

    // The exportable bank transfers (Swiss IBAN, domestic and foreign bank kinds) to a QR-IBAN; the export
    // may go on only when there are none.
    PaymentList qrIBANPaymentsToBeExported() const;
    // Replaces each with a QR-bill payment with manual entry holding all its values, in the same place of
    // the binder's list. Answers the new payments.
    PaymentList convertToQRBills(const PaymentList& wrong);

    bool doExportStatusExist() const;

    // A current payment marked for export that the export leaves out (its status is not exportable), with
    // why: its completeness test's reason, null when it gives none.
    struct LeftOut
    {
        std::shared_ptr<Payment> payment;
        QString reason;
    };
    // Every such payment of the binder, in the binder's order: what the export sheet lists, so that no
    // marked payment stays behind without a word.
    QList<LeftOut> flaggedPaymentsLeftOut() const;
    // One line per payment: who it goes to, its amount and the reason.
    static QString leftOutLine(const LeftOut& leftOut);
    // The heading and the lines, null when nothing is left out.
    static QString leftOutDescription(const QList<LeftOut>& leftOut);
    // False at the first exportable payment whose own account is gone; incomplete copies of an existing
    // account are refreshed on the way.
    bool doExportedMyAccountsExist();
    // False when a foreign postal payment does not fit the product table; every such payment has its
    // foreign data reset.
    bool areEzagSpecsForForeignPaymentsToBeExportedValid();
    // The names of own bank accounts without IBAN (those whose number is a Swiss IBAN get it first).
    QStringList myAccountsWithoutIBANs();

    // A payment from an earlier edition whose copy of the debit account lacks IBAN or BIC is debited again.
    std::shared_ptr<Payment> zv4ImportedPaymentChecked(const std::shared_ptr<Payment>& payment);

    // The schema preflight. The payments that go out as ISO 20022 are written by a validating writer; when
    // the schema refuses the document, the payments, the rejected text and the reason are kept in the
    // failed-validation folder, and only the payments the schema refuses on their own lose their debit
    // account (the others stay as they were). `failed` receives those payments.
    // Without a usable schema nothing can be judged: the answer is SchemaUnavailable and no payment is
    // touched (a missing schema is the application's fault, never the payments').
    enum class Preflight { Passed, Refused, SchemaUnavailable };
    // On a refusal, `rejectedText` and `documentPayments` receive the refused document and its payments
    // (what the support hand-off bundles).
    Preflight preflightPAIN001SchemaValidationForPayments(const PaymentList& payments,
                                                          PaymentList* failed = nullptr,
                                                          QString* reason = nullptr,
                                                          QString* rejectedText = nullptr,
                                                          PaymentList* documentPayments = nullptr);
    // The schema the preflight validates against: the built-in one unless set (tests give another).
    void setSchema(const XmlSchema* schema) { schema_ = schema; }
    // Where the failed-validation files go (the database's folder by default; tests point elsewhere).
    void setFailedValidationFolder(const QString& folder) { failedFolder_ = folder; }

    // The message identifier of a pain.001 text: the first "MsgId" element, null when there is none or
    // the text is no XML.
    static QString msgIdInXml(const QString& xml);
    // A name taken from data as one harmless file name: its last path component, "???" when nothing is left.
    static QString exportSafeFileName(const QString& name);

private:
    void unflagPayments(const PaymentList& payments);
    void writeFailedValidationFiles(const PaymentList& payments, const QString& rejected,
                                    const QString& error);

    ZVNData& data_;
    QList<DateChange> dateChanges_;
    QString failedFolder_;
    const XmlSchema* schema_ = nullptr;
};
