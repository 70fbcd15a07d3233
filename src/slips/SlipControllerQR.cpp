#include "slips/SlipControllerQR.h"

#include "foundation/Localization.h"
#include "model/AttributeTable.h"
#include "model/QRBillDisplayTexts.h"
#include "model/kinds/PaymentQR.h"
#include "rules/TextLengthFormatter.h"
#include "rules/ZVNNumberFormatter.h"

namespace {

// The amount of a QR-bill: what any amount field takes, up to the largest amount the bill's code carries.
class SlipControllerQRAmountFormatter : public ZVNNumberFormatter
{
public:
    bool getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                 QString* errorDescription) const override
    {
        QVariant read;
        if (!ZVNNumberFormatter::getObjectValueForStringErrorDescription(&read, string, errorDescription))
            return false;
        const std::optional<Decimal> amount = amountFromTypedString(string);
        static const Decimal highest = *Decimal::fromString(SlipControllerQR::maximumQRBillAmount());
        if (amount && highest < *amount) {
            if (errorDescription)
                *errorDescription = localizedMiscString(QStringLiteral("slipAmountTooLargeForQRBillMessage"));
            return false;
        }
        *object = read;
        return true;
    }
};

} // namespace

SlipControllerQR::SlipControllerQR(SlipFormHost& host, QObject* parent) : SlipController(host, parent)
{
    loadFieldMaps();
}

SlipControllerQR::SlipControllerQR(SlipFormHost& host, QObject* parent, ForSubclass) : SlipController(host, parent)
{
}

void SlipControllerQR::setQRView(SlipControllerQRView* view)
{
    qrView_ = view;
    setView(view);
}

void SlipControllerQR::setupFormatters()
{
    SlipController::setupFormatters();
    setFormatter(TagAmount, std::make_shared<SlipControllerQRAmountFormatter>());
    auto message = std::make_shared<TextLengthFormatter>();
    message->setTextLength(100);
    setFormatter(TagBenCommunications, message);
}

bool SlipControllerQR::isTagReadOnly(int tag) const
{
    return tag >= TagBenNameAccRef && tag <= TagQrCode;
}

void SlipControllerQR::showQrImage()
{
    if (!qrView_)
        return;
    QImage image;
    const QVariant stored = objectValueForIdentifier(QStringLiteral("qrCode"));
    if (stored.metaType().id() == QMetaType::QImage)
        image = stored.value<QImage>();
    else if (stored.metaType().id() == QMetaType::QString)
        image.loadFromData(QByteArray::fromBase64(stored.toString().toLatin1()), "PNG");
    qrView_->setQrImage(image.isNull() ? PaymentQR::placeHolderQR() : image);
}

void SlipControllerQR::showQrBillTexts()
{
    if (!qrView_)
        return;
    // The texts are composed on a copy: composing fills display caches that must not be written into the
    // payment only because it is shown.
    const std::shared_ptr<PaymentQR> copy = Entry::create<PaymentQR>();
    const AttributeTable& table = PaymentQR::classAttributeTable();
    for (const QString& name : table.allNames()) {
        const AttributeSpec* spec = table.find(name);
        if (!spec || !spec->set)
            continue;
        const QVariant value = objectValueForIdentifier(name);
        if (value.isValid())
            copy->setValueForKey(name, value);
    }
    qrView_->setQrBillTexts(copy->attributedBeneficiaryIbanRefAndFinalBeneficiary(),
                            copy->attributedDebtorAndInfos(), copy->attributedDateDue());
}

void SlipControllerQR::updateFields()
{
    if (!qrView_ || getRow() < 0)
        return;
    FillGuard guard(*this);
    qrView_->clearAllFields();
    bool texts = false;
    for (const QString& identifier : identifiersInTagOrder()) {
        const int tag = tagForIdentifier(identifier);
        if (tag >= TagBenNameAccRef && tag <= TagDateDue) {
            texts = true;
            continue;
        }
        if (tag == TagQrCode) {
            showQrImage();
            continue;
        }
        pseudoSetterWithIdentifier(identifier, objectValueForIdentifier(identifier));
    }
    if (texts)
        showQrBillTexts();
    checkFieldsEnabled();
}
