// The forms of a bill that could not be read: the list holds a placeholder payment whose bill is in the
// binder's bills index, and each way out of the form puts a real payment in its place (at its row, with its
// bill):
//   - SlipControllerOpticalScanFailed, the base: a stored beneficiary dropped on the form becomes a new
//     payment copied from it; the bill can go to the Desktop, the placeholder to the Trash.
//   - SlipControllerOCRFailed5: the slip's code line typed (cleaned of blanks and line breaks as typed)
//     becomes a read payment (alert "82a"/"82b" for a text that is no code line or a placeholder without
//     bill); a slip type chosen in the pop-up gives an empty payment of that type.
//   - SlipControllerOCRFailed6, the form shown: adds the QR pane, where a new hand-entered QR payment is
//     made, empty or from a dropped beneficiary.
// Drops are read only through the dragged-payments reader, with its allow-list and limits. Owned by the
// slip container; main thread only.
#pragma once

#include "slips/SlipController.h"

#include <QByteArray>
#include <QPair>

class SlipControllerOpticalServices;

// What the failed-scan views show beyond their tagged fields: the QR pane and the pop-up of slip types.
class SlipControllerOCRFailedView
{
public:
    virtual ~SlipControllerOCRFailedView();
    virtual bool isQrPaneShown() const = 0;
    // The tag of the pop-up's chosen item: a slip type 1 to 21, or 0 for its title.
    virtual int selectedSlipTypeTag() const = 0;
    virtual void selectSlipTypeTitle() = 0;
    // The pop-up's items after its title: one per slip type, the first for tag 1.
    virtual void setSlipTypes(const QStringList& titles) = 0;
};

class SlipControllerOpticalScanFailed : public SlipController
{
    Q_OBJECT
public:
    explicit SlipControllerOpticalScanFailed(QObject* parent = nullptr);

    void setOpticalServices(SlipControllerOpticalServices* services) { opticalServices_ = services; }
    SlipControllerOpticalServices* opticalServices() const { return opticalServices_; }
    SlipControllerOCRFailedView* failedScanView() const;

    QString slipBackgroundImageName() const override { return QStringLiteral("FondsBulletinOCR5"); }
    QList<int> allFields() const override { return {}; }
    void displayMyAccountSummary() override {}
    // The pop-up of slip types.
    void setupPopup() override;

    // The data of a drop ("ZVNPaymentPBType"): accepted when it holds exactly one payment.
    virtual bool performDragOperation(const QByteArray& data);
    // The placeholder's bill is moved to the Desktop under its own name.
    void savePDFToDesktop();
    virtual void validateWithSlip() {}
    void sendToTrash();

protected:
    void setupFormatters() override {}
    // The one payment of a drop; null (the drop refused) otherwise. An unreadable drop goes to the error
    // log with the context.
    std::shared_ptr<Payment> droppedPayment(const QByteArray& data, const char* context) const;
    // The placeholder's bill, read before the placeholder goes; null for none.
    QString placeholderPdfPath() const;
    // Puts the payment in the placeholder's place; when it stands there, the bill follows it (brought in
    // again only when the replacement did not hand it over). False when it did not take the place.
    bool replacePlaceholderWithPayment(const std::shared_ptr<Payment>& payment, const QString& pdfPath);

private:
    SlipControllerOpticalServices* opticalServices_ = nullptr;
};

class SlipControllerOCRFailed5 : public SlipControllerOpticalScanFailed
{
    Q_OBJECT
public:
    enum OCRFailedTag { TagCodingLine = 60 };

    explicit SlipControllerOCRFailed5(QObject* parent = nullptr);

    void setIdentifiersFileName() override;
    QString nibName() const override { return QStringLiteral("SlipOCRFailed5"); }
    QString defaultTextTableSuffix() const override { return QStringLiteral("MP"); }
    QString slipSummaryTitle() const override;
    QList<int> allFields() const override { return {TagCodingLine}; }
    void clearAllFields() override;

    bool isCodingLineValid() const;
    bool controlTextShouldEndEditing(int tag) override;
    // The code line as typed so far: blanks and line breaks fall away at once.
    void codingLineTextDidChange();
    void validateWithCodingLine();
    void validateWithSlip() override;
};

class SlipControllerOCRFailed6 : public SlipControllerOCRFailed5
{
    Q_OBJECT
public:
    explicit SlipControllerOCRFailed6(QObject* parent = nullptr);

    QString nibName() const override { return QStringLiteral("SlipOCRFailed6"); }
    void newPaymentQR();
    // The attributes a dropped beneficiary gives a new hand-entered QR payment, in order: (setter, getter)
    // by attribute name.
    static QList<QPair<QString, QString>> qrSelectors();
    static std::shared_ptr<Payment>
    paymentWithAdressConversionFromQRPaymentBeneficiary(const std::shared_ptr<Payment>& qrPayment,
                                                        const Payment& beneficiary);
    static std::shared_ptr<Payment> paymentQrFromBeneficiary(const std::shared_ptr<Payment>& beneficiary);
    void addNewPayment(const std::shared_ptr<Payment>& payment);
    bool performDragOperation(const QByteArray& data) override;
    bool isQrPane() const;
};
