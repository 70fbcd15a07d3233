// The form of a QR-bill read from a bill: the creditor, account, reference, debtor, bill information and
// due date are shown as the bill's composed texts beside its QR code and are never committed; the user edits
// the debit account, the message, the amount, the date and the accounting fields.
// Owned by the slip container (slip key "QR"); main thread only.
#pragma once

#include "slips/SlipController.h"

#include <QImage>

class QRBillText;

// The form's widgets: the common ones plus the bill's composed texts and its code.
class SlipControllerQRView : public SlipFormView
{
public:
    virtual void setQrBillTexts(const QRBillText& beneficiaryIbanRefAndFinalBeneficiary,
                                const QRBillText& debtorAndInfos, const QRBillText& dateDue) = 0;
    virtual void setQrImage(const QImage& image) = 0;
};

class SlipControllerQR : public SlipController
{
    Q_OBJECT
public:
    enum QRTag {
        TagCurrency = 40,
        TagBenCommunications = 41,
        TagBenNameAccRef = 200,
        TagAdditionalInformations = 201,
        TagDateDue = 202,
        TagQrCode = 203,
    };
    // The largest amount a QR-bill carries.
    static QString maximumQRBillAmount() { return QStringLiteral("999999999.99"); }

    explicit SlipControllerQR(SlipFormHost& host, QObject* parent = nullptr);

    void setQRView(SlipControllerQRView* view);
    SlipControllerQRView* qrView() const { return qrView_; }

    QString formKey() const override { return QStringLiteral("QR"); }
    void updateFields() override;
    bool isTagReadOnly(int tag) const override;

protected:
    // For the hand-entered form, whose key differs.
    struct ForSubclass {};
    SlipControllerQR(SlipFormHost& host, QObject* parent, ForSubclass);

    void setupFormatters() override;
    void showQrImage();
    // The bill's three composed texts, from a copy of the payment's fields read through the data source.
    void showQrBillTexts();

private:
    SlipControllerQRView* qrView_ = nullptr;
};
