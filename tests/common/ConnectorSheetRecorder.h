// A connection sheet for connector tests: it records every call a connector makes, in order, as
// "name" or "name:argument", keeps the alerts shown, and answers the questions with settable values.
#pragma once

#include "connection/ZVNConnectorSheet.h"
#include "paymentfiles/ZVNOrdersListSource.h"

#include <QStringList>

namespace zvtest {

// Stands in for the sheet a connector drives, so a test can run the connector without a window and
// then read back what it asked for. Overrides that show or change something end in note(), which
// appends one entry to calls; some also keep the full data in a public field, because the entry
// holds only a short argument. The const overrides answer from fixed values or from fields the
// test sets beforehand, and leave no entry. After the run, the test reads calls directly or
// through count(), argumentOf() and called(), which rely on the entry format note() writes.
class ConnectorSheetRecorder : public ZVNConnectorSheet
{
public:
    // One shown message. Entries in calls carry only an alert's title, so the text has to be
    // checked here.
    struct Alert
    {
        QString title;
        QString text;
    };

    // One entry per recorded call, oldest first, so comparing the whole list also checks the order
    // of the calls.
    QStringList calls;
    QList<Alert> alerts;
    // Whole records in the order they were added; calls holds only each record's bank.
    QList<QVariantMap> matchRecords;
    // The sets from the latest displayAccountsBalances() call; each call replaces both, so earlier
    // results do not add up.
    QSet<QString> lastSuccess, lastFailure;
    // Not owned: the test keeps the object alive while the connector may ask for it. Null stands
    // for a sheet without an orders source.
    ZVNOrdersListSource* orders = nullptr;
    // What secure() returns. It must be set before the connector asks, since reading it leaves no
    // entry to wait for.
    QString typedSecure;
    QVariantList csTokens; // the tokens of the last Credit Suisse token choice
    // Drives three answers at once: true asks for balances and no payments upload, false the
    // reverse, so the two can't contradict each other.
    bool balancesOnly = false;

    // How many calls of that name were made, and the argument of the first one of them with an argument.
    int count(const QString& name) const
    {
        int found = 0;
        // The colon is part of the match so that a name which begins another one is not counted
        // for it: "displayMessage" matches "displayMessage:Hello" but not
        // "displayMessageForInfo:x".
        for (const QString& call : calls)
            found += (call == name || call.startsWith(name + QLatin1Char(':'))) ? 1 : 0;
        return found;
    }
    QString argumentOf(const QString& name) const
    {
        // Skips entries without an argument. Only the name and its own colon are cut off, so
        // colons in the argument survive: "displayInfo:Code: 42" gives "Code: 42".
        for (const QString& call : calls)
            if (call.startsWith(name + QLatin1Char(':')))
                return call.mid(name.size() + 1);
        // An empty result can also come from an entry recorded with an empty argument ("name:");
        // called() or calls itself tells whether the call was made.
        return QString();
    }
    bool called(const QString& name) const
    {
        // Uses the same match as count(), so the two must change together if the entry format
        // does.
        for (const QString& call : calls) {
            if (call == name || call.startsWith(name + QLatin1Char(':')))
                return true;
        }
        return false;
    }

    void showConnectorAlert(const QString& title, const QString& text) override
    {
        alerts.append({title, text});
        note(QStringLiteral("showConnectorAlert"), title);
    }
    // Recorded as an alert the user closes at once.
    void showConnectorAlertThen(const QString& title, const QString& text, std::function<void()> closed) override
    {
        // Goes through the plain alert, so the entry reads "showConnectorAlert:title" and a search
        // for "showConnectorAlertThen" finds nothing. Recording comes first, which puts the alert
        // ahead of whatever the closed handler makes the connector call.
        showConnectorAlert(title, text);
        // Calling an empty std::function throws, so a missing handler is skipped. A present one
        // runs before this method returns.
        if (closed)
            closed();
    }
    void displayErrorMessageWithTitle(const QString& message, const QString& title) override
    {
        // The parameters come as message, then title, the reverse of Alert's fields, hence the
        // swap.
        alerts.append({title, message});
        note(QStringLiteral("displayErrorMessageWithTitle"), title);
    }
    void displayMessage(const QString& text) override { note(QStringLiteral("displayMessage"), text); }
    void displayInfo(const QString& text) override { note(QStringLiteral("displayInfo"), text); }
    void displayMessageForInfo(const QVariantMap& info) override
    {
        // A map without "type" yields a null string, and the entry is then the bare name.
        note(QStringLiteral("displayMessageForInfo"), info.value(QStringLiteral("type")).toString());
    }
    void goPaneLoginAndPassword() override { note(QStringLiteral("goPaneLoginAndPassword")); }
    void refreshPaneLoginAndPassword() override { note(QStringLiteral("refreshPaneLoginAndPassword")); }
    void enableLoginAndPasswordOKButton() override { note(QStringLiteral("enableLoginAndPasswordOKButton")); }
    void animatePaneLoginAndPasswordProgress(bool animate) override
    {
        note(QStringLiteral("animatePaneLoginAndPasswordProgress"), flag(animate));
    }
    void cancelPaneLoginAndPassword() override { note(QStringLiteral("cancelPaneLoginAndPassword")); }
    void handleAuthRequestFailureWithInfo(const QVariantMap& info) override
    {
        note(QStringLiteral("handleAuthRequestFailureWithInfo"),
             info.value(QStringLiteral("type")).toString());
    }
    void handleLoginRequestFailureWithInfo(const QVariantMap& info) override
    {
        note(QStringLiteral("handleLoginRequestFailureWithInfo"),
             info.value(QStringLiteral("type")).toString());
    }
    bool wantsMobileID() const override { return false; }
    bool wantsAuthentificationApp() const override { return false; }
    void checkDongleAndDisplayMessage(const QString& text) override
    {
        note(QStringLiteral("checkDongleAndDisplayMessage"), text);
    }
    void raiseTokenChoiceSheetWithTokens(const QVariantList& tokens) override
    {
        // Only the number of tokens is kept here, unlike the Credit Suisse variant below, which
        // also stores the list.
        note(QStringLiteral("raiseTokenChoiceSheetWithTokens"), QString::number(tokens.size()));
    }
    // Recorded with the number of tokens; the tokens are kept for the test to choose from.
    void raiseCSTokenChoiceSheetWithTokens(const QVariantList& tokens) override
    {
        csTokens = tokens;
        note(QStringLiteral("raiseCSTokenChoiceSheetWithTokens"), QString::number(tokens.size()));
    }
    void goPaneSecureWithChallenge(const QString& challenge) override
    {
        note(QStringLiteral("goPaneSecureWithChallenge"), challenge);
    }
    void goPaneSecureWithChallengeLastLogin(const QString& challenge, const QString&) override
    {
        note(QStringLiteral("goPaneSecureWithChallengeLastLogin"), challenge);
    }
    void goPaneSecureWithChallengeForAuthType(const QString& challenge, qint64 kind) override
    {
        // Challenge and kind share one argument: challenge "1234" with kind 2 is recorded as
        // "goPaneSecureWithChallengeForAuthType:1234/2".
        note(QStringLiteral("goPaneSecureWithChallengeForAuthType"),
             challenge + QLatin1Char('/') + QString::number(kind));
    }
    void goPaneSecureSMS() override { note(QStringLiteral("goPaneSecureSMS")); }
    void goPaneSecureIdentyKey() override { note(QStringLiteral("goPaneSecureIdentyKey")); }
    void goPaneSecureOTP() override { note(QStringLiteral("goPaneSecureOTP")); }
    void goPaneConfirmPaymentsWithSMS() override { note(QStringLiteral("goPaneConfirmPaymentsWithSMS")); }
    void goPaneConfirmPaymentsWithIdentykey() override
    {
        note(QStringLiteral("goPaneConfirmPaymentsWithIdentykey"));
    }
    // Recorded with the image's size ("WxH"), so a test sees that an image, and not an empty one, came.
    void goPaneConfirmPaymentsWithPhototan(const QImage& image) override
    {
        // A null image has no width or height and is recorded as "0x0".
        note(QStringLiteral("goPaneConfirmPaymentsWithPhototan"),
             QString::number(image.width()) + QLatin1Char('x') + QString::number(image.height()));
    }
    void goPaneSecureQRCodeWithImage(const QImage&) override
    {
        note(QStringLiteral("goPaneSecureQRCodeWithImage"));
    }
    void goPaneSecureKeyFileWithChallenge(const QString& challenge) override
    {
        note(QStringLiteral("goPaneSecureKeyFileWithChallenge"), challenge);
    }
    void goPaneSecureChoicesWithItems(const QVariantList& items) override
    {
        note(QStringLiteral("goPaneSecureChoicesWithItems"), QString::number(items.size()));
    }
    QString secure() const override { return typedSecure; }
    void cancelPaneSecure() override { note(QStringLiteral("cancelPaneSecure")); }
    void animatePaneSecureProgress(bool animate) override
    {
        note(QStringLiteral("animatePaneSecureProgress"), flag(animate));
    }
    void goPaneSecureMobileIdWithMessage(const QString& text) override
    {
        note(QStringLiteral("goPaneSecureMobileIdWithMessage"), text);
    }
    void goPaneSecureAuthentificationApp() override { note(QStringLiteral("goPaneSecureAuthentificationApp")); }
    void displayMobileIdMessage(const QString& text) override
    {
        note(QStringLiteral("displayMobileIdMessage"), text);
    }
    void displayAuthentificationAppErrorMessage(const QString& text) override
    {
        note(QStringLiteral("displayAuthentificationAppErrorMessage"), text);
    }
    void displayFidoKey(const QString& key) override { note(QStringLiteral("displayFidoKey"), key); }
    void goPaneNewPassword() override { note(QStringLiteral("goPaneNewPassword")); }
    void refreshPaneNewPassword() override { note(QStringLiteral("refreshPaneNewPassword")); }
    // The entry shows that the password was handed over, but not its value.
    void putNewPasswordInPasswordField(const QString&) override { note(QStringLiteral("putNewPasswordInPasswordField")); }
    bool isGetBalancesOnly() const override { return balancesOnly; }
    bool wantsAccountsBalances() const override { return balancesOnly; }
    bool wantsPaymentsDataUpload() const override { return !balancesOnly; }
    bool isIso() const override { return false; }
    void updateGetBalancesInProgressWithMessage(const QString& text) override
    {
        note(QStringLiteral("updateGetBalancesInProgressWithMessage"), text);
    }
    void goPaneBalancesDownloadResult() override { note(QStringLiteral("goPaneBalancesDownloadResult")); }
    void goPaneAccountsBalancesBeforeUpload() override
    {
        note(QStringLiteral("goPaneAccountsBalancesBeforeUpload"));
    }
    void goPanePaymentsUploadResult() override { note(QStringLiteral("goPanePaymentsUploadResult")); }
    void goPaneOrdersSummary() override { note(QStringLiteral("goPaneOrdersSummary")); }
    void enablePaneBalanceResultOKButton() override
    {
        note(QStringLiteral("enablePaneBalanceResultOKButton"));
    }
    void disablePaneBalanceResultOKButton() override
    {
        note(QStringLiteral("disablePaneBalanceResultOKButton"));
    }
    void animatePaneDtaExportResultProgress(bool animate) override
    {
        note(QStringLiteral("animatePaneDtaExportResultProgress"), flag(animate));
    }
    void displayAccountsBalances(const QSet<QString>& success, const QSet<QString>& failure) override
    {
        lastSuccess = success;
        lastFailure = failure;
        note(QStringLiteral("displayAccountsBalances"));
    }
    void displayEDocumentsDownloadResultMessage(const QString& text) override
    {
        note(QStringLiteral("displayEDocumentsDownloadResultMessage"), text);
    }
    void displayFileUploadInProgress() override { note(QStringLiteral("displayFileUploadInProgress")); }
    void displayPaymentsUploadResultMessageSuccess(const QString& text, bool success) override
    {
        // The flag follows the last slash, so a text with slashes of its own stays readable: "a/b"
        // with success gives "a/b/YES".
        note(QStringLiteral("displayPaymentsUploadResultMessageSuccess"),
             text + QLatin1Char('/') + flag(success));
    }
    void displayPaymentsUploadResultMessage(const QString& text) override
    {
        note(QStringLiteral("displayPaymentsUploadResultMessage"), text);
    }
    void displayPaymentsUploadResultRichMessageSuccess(const QString& html, bool success) override
    {
        note(QStringLiteral("displayPaymentsUploadResultRichMessageSuccess"),
             html + QLatin1Char('/') + flag(success));
    }
    void addAccountForBankInterfaceMatch(const QVariantMap& record) override
    {
        matchRecords.append(record);
        note(QStringLiteral("addAccountForBankInterfaceMatch"),
             record.value(QStringLiteral("bank")).toString());
    }
    ZVNOrdersListSource* ordersDatasourceController() const override { return orders; }
    QVariantMap filesDictionaryForTelebankingContract(const QString& contract) const override
    {
        // Without an orders source each contract gets an empty map, so a test that doesn't deal
        // with orders can leave the pointer null.
        return orders ? orders->filesDictionaryForTelebankingContract(contract) : QVariantMap();
    }

private:
    // Spells the flags as they appear in the entries; tests compare with "YES" and "NO", not
    // "true" and "false".
    static QString flag(bool value) { return value ? QStringLiteral("YES") : QStringLiteral("NO"); }
    void note(const QString& name, const QString& argument = QString())
    {
        // Tests for null, not for empty: a call without an argument gives "name", while an empty
        // but non-null text gives "name:", so the two stay distinct in calls.
        calls << (argument.isNull() ? name : name + QLatin1Char(':') + argument);
    }
};

} // namespace zvtest
