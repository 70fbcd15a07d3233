// The QR-bill's payment part as a slip form: white paper, black text, bold headings, the QR code with its
// Swiss cross on the left with currency and amount under it, and on the right either the bill's composed
// texts (a bill read from its code: read-only) or the fields of a bill typed by hand (account, creditor and
// address, reference, message). Under the paper: the debit account, the execution date with its calendar,
// the accounting fields, the beneficiary label and the memo. Thin: every rule is the form logic's.
#pragma once

#include "slips/SlipControllerQR.h"
#include "slips/ui/ZVNSlipFormWidget.h"

class QCalendarWidget;
class QComboBox;
class QLabel;
class QRBillTextsView;
class ZVNComboBox;

class SlipControllerQRFormView : public ZVNSlipFormWidget, public SlipControllerQRView
{
    Q_OBJECT
public:
    // `handEntered`: the fields of a bill typed by hand instead of the bill's texts.
    SlipControllerQRFormView(SlipControllerQR& controller, bool handEntered, QWidget* parent = nullptr);

    // SlipControllerView
    void setTownChoices(const QStringList& towns) override;
    void setMyAccountItems(const QString& defaultTitle, const QStringList& accountNames) override;
    void selectMyAccountIndex(int index) override;
    void setMyAccountDetails(const QString& summary) override;
    void showFieldRefusal(int tag, const QString& reason) override;
    void showCalendar(const QDate& date) override;
    void hideCalendar() override;
    bool calendarIsHidden() const override;
    QDate calendarDate() const override;

    // SlipControllerQRView
    void setQrBillTexts(const QRBillText& beneficiaryIbanRefAndFinalBeneficiary,
                        const QRBillText& debtorAndInfos, const QRBillText& dateDue) override;
    void setQrImage(const QImage& image) override;

    void clearField(int tag) override;
    // The reason shown for a refused field (tests).
    QString refusalText() const;

protected:
    // Leaving a field (focus out, Return) with a text its formatter refuses says why.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makePaper(bool handEntered);
    QWidget* makeBookkeeping();
    void linkFieldsForTheKeyboard();
    void showFormatterRefusal(int tag);

    SlipControllerQR& form_;
    QRBillTextsView* texts_ = nullptr;
    QLabel* qrImage_ = nullptr;
    QComboBox* myAccounts_ = nullptr;
    QLabel* myAccountDetails_ = nullptr;
    ZVNComboBox* towns_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
};
