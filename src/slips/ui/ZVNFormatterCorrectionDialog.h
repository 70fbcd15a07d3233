// A correction sheet on the main window: the application's icon, the explanation of what the field
// expects, the refused text in a field (and, for a QR reference typed without a valid account, a second
// field for the IBAN), "Clear" and "OK". OK ends the sheet only on a text the kind's rule accepts (else a
// beep, the sheet stays); Clear empties the field and ends it; Escape cancels, and the form keeps what it
// had. The rules are ZVNFormatterCorrectionController's; this view shows its state and forwards the buttons.
//
// A form raises a sheet with raise() (or has one raised on every refusal of a field's validator with
// raiseOnRefusal()) and gets the result through its completion. While the sheet is up the main window takes
// no other command; when it ends the completion runs, then the sheet's notification is posted (object: the
// raising form; user info "correctedValue", "returnCode", "pa", "tag", "iban") unless the user cancelled.
// The sheet deletes itself once it has ended. Main thread only.
#pragma once

#include "slips/ZVNFormatterCorrectionController.h"

#include <QDialog>
#include <functional>

class FormatterValidator;
class QLabel;
class QLineEdit;
class QPushButton;

class ZVNFormatterCorrectionDialog : public QDialog
{
    Q_OBJECT

public:
    using Completion = std::function<void(const ZVNFormatterCorrectionController::Result&)>;

    struct Request
    {
        ZVNFormatterCorrectionController::Kind kind = ZVNFormatterCorrectionController::Kind::CorrIBAN;
        QString refusedText;
        QString postAccount;        // the reference sheet: the account the reference must fit
        int ibanType = 0;           // the QR reference sheet: 1 IBAN, 2 QR-IBAN, else unknown
        bool gip = false;           // the IBAN sheet's explanation of giro payments
        bool chli = false;          // the SEPA sheet's explanation of Swiss and Liechtenstein IBANs
        const void* form = nullptr; // the notification's object
        int fieldTag = 0;           // the tag of the form's control ("tag" in the user info)
        // Called with false when the sheet opens and with true when it has ended.
        std::function<void(bool)> setMainWindowEnabled;
    };

    // Opens the sheet window-modal on the window of `parent` with the refused text.
    static ZVNFormatterCorrectionDialog* raise(QWidget* parent, const Request& request,
                                               Completion completion);
    // Raises the sheet with the refused text each time the validator refuses one.
    static QMetaObject::Connection raiseOnRefusal(FormatterValidator& validator, QWidget* parent,
                                                  const Request& request, Completion completion);

    ZVNFormatterCorrectionDialog(const Request& request, QWidget* parent = nullptr);
    ~ZVNFormatterCorrectionDialog() override;

    ZVNFormatterCorrectionController& logic() { return logic_; }
    QLineEdit* textField() const { return textField_; }
    QLineEdit* ibanField() const { return ibanField_; }
    QLabel* explanationLabel() const { return explanation_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* clearButton() const { return clearButton_; }

    void setCompletion(Completion completion) { completion_ = std::move(completion); }

public slots:
    void correct();
    void clear();
    void reject() override;

private:
    void showState();
    void end(const ZVNFormatterCorrectionController::Result& result);

    Request request_;
    ZVNFormatterCorrectionController logic_;
    Completion completion_;
    bool ended_ = false;
    QLabel* explanation_ = nullptr;
    QLineEdit* textField_ = nullptr;
    QLineEdit* ibanField_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
};
