// The second factor of a login (challenge, SMS, QR code, code device, mobile ID, app, device choice) and
// the confirmation of uploaded payments by a code.
#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class QImage;
class ZVNConnectorDelegatesManager;
class ZVNSheetCourse;
class ZVNSheetLogin;

class ZVNSheetSecondFactor
{
public:
    ZVNSheetSecondFactor(ZVNSheetCourse& course, ZVNConnectorDelegatesManager& sheet, ZVNSheetLogin& login)
        : course_(course), sheet_(sheet), login_(login)
    {}

    void goPaneSecureWithChallenge(const QString& challenge);
    void goPaneSecureWithChallengeLastLogin(const QString& challenge, const QString& lastLogin);
    void goPaneSecureWithChallengeForAuthType(const QString& challenge, qint64 kind);
    void goPaneSecureSMS();
    void goPaneSecureIdentyKey();
    void goPaneSecureOTP();
    void goPaneSecureQRCodeWithImage(const QImage& image);
    void goPaneSecureKeyFileWithChallenge(const QString& challenge);
    void goPaneSecureChoicesWithItems(const QVariantList& items);
    QString secure() const;
    void cancelPaneSecure();
    void animatePaneSecureProgress(bool animate);
    void enableSecureOKButton();
    void clearSecureField();
    void okPaneSecureChallenge();
    void okPaneSecureSMS();
    void okPaneSecureQRCode();
    void okPaneSecureIdentyKey();
    void cancelPaneSecureChallenge();
    void cancelPaneSecureQRCode();
    void cancelPaneSecureMobileId();
    void cancelPaneSecureAuthentificationApp();
    void okPaneTokenChoice();
    void raiseTokenChoiceSheetWithTokens(const QVariantList& tokens);
    void raiseCSTokenChoiceSheetWithTokens(const QVariantList& tokens);
    void requestNewSMS();
    void requestNewSMSConfirmUpload();
    void goPaneSecureMobileIdWithMessage(const QString& text);
    void goPaneSecureAuthentificationApp();
    void displayMobileIdMessage(const QString& text);
    void displayAuthentificationAppErrorMessage(const QString& text);
    void displayFidoKey(const QString& key);

    void goPaneConfirmPaymentsWithSMS();
    void goPaneConfirmPaymentsWithIdentykey();
    void goPaneConfirmPaymentsWithPhototan(const QImage& image);
    void okConfirmPaymentsWithSMS();
    void okConfirmPaymentsWithPhototan();
    void continueAfterDongleConfirmation();
    void cancelConfirmPayments();

private:
    // `tanUsed` (when not empty) tells the connector which kind of code the user confirmed, before the code.
    void sendSecureCode(const QString& code, bool qrPane, const QString& tanUsed = QString());
    // The road of a connector whose one-time code's pane waits as it stands (capabilities).
    void sendOneTimeCodeHoldingPane(const QString& code, const QString& tanUsed);
    // A balances connection shows its result pane, waiting for the statements; the course moves on.
    void prepareBalancesResultPane();
    void confirmPaymentsWithCode(const QString& field);
    // A confirmation pane's buttons, all off while its confirmation is on its way to the bank: a cancel then
    // would drop the payments file of orders the bank may be confirming.
    void enableConfirmPaymentsButtons(bool enabled);

    ZVNSheetCourse& course_;
    ZVNConnectorDelegatesManager& sheet_;
    ZVNSheetLogin& login_;
    // The device table's rows: a device, or an empty map for a group's title row.
    QList<QVariantMap> deviceRows_;
    // The kind of code the key-code pane asks for now: "ZTAN" for an identity key, none for a one-time code.
    QString identyCodeTanUsed_;
};
