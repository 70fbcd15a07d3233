// The second factor of a login (challenge, SMS, QR code, code device, mobile ID, app, device choice) and
// the confirmation of uploaded payments by a code.
#pragma once

#include <QVariantList>

class QImage;
class QString;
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
    void goPaneSecureMobileIdWithMessage(const QString& text);
    void goPaneSecureAuthentificationApp();
    void displayMobileIdMessage(const QString& text);
    void displayAuthentificationAppErrorMessage(const QString& text);
    void displayFidoKey(const QString& key);

    void okConfirmPaymentsWithSMS();
    void okConfirmPaymentsWithPhototan();
    void continueAfterDongleConfirmation();
    void cancelConfirmPayments();

private:
    void sendSecureCode(const QString& code, bool qrPane);
    // The road of a connector whose one-time code's pane waits as it stands (capabilities).
    void sendOneTimeCodeHoldingPane(const QString& code);
    // A balances connection shows its result pane, waiting for the statements; the course moves on.
    void prepareBalancesResultPane();
    void confirmPaymentsWithCode(const QString& field, const QString& okButton, const QString& progress);

    ZVNSheetCourse& course_;
    ZVNConnectorDelegatesManager& sheet_;
    ZVNSheetLogin& login_;
    QVariantList devices_;
};
