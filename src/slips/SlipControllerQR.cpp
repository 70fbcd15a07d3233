/*
 * Fills the form of a read QR-bill and limits what can be typed into it. updateFields passes over
 * the mapped tags and sends each to one of three routes: the composed bill texts, the code image,
 * or the common setter for ordinary fields. Values are read through objectValueForIdentifier, and
 * the composed texts are made on a temporary payment. The hand-entered form reuses the image
 * display and the formatters, but fills its fields by its own loop.
 */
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
        // Read into a local first, so that the caller's object stays untouched when the amount
        // turns out too large.
        QVariant read;
        if (!ZVNNumberFormatter::getObjectValueForStringErrorDescription(&read, string, errorDescription))
            return false;
        // The text is parsed again as a Decimal to compare exactly. The limit itself passes:
        // 999999999.99 is accepted, 1000000000.00 is refused. A text that gives no Decimal here is
        // left to the base formatter's verdict.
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

SlipControllerQR::SlipControllerQR(QObject* parent) : SlipController(parent)
{
}

SlipControllerQRView* SlipControllerQR::qrView() const
{
    return dynamic_cast<SlipControllerQRView*>(view());
}

QString SlipControllerQR::slipSummaryTitle() const
{
    return localizedStringFromTable(QStringLiteral("LocalizedSlipFieldTitles"), QStringLiteral("slipKindQR"));
}

void SlipControllerQR::setIdentifiersFileName()
{
    setIdentifiersFileNameSuffix(QStringLiteral("QR"));
}

void SlipControllerQR::setupFormatters()
{
    // The common formatters go in first; the two set after them replace the common ones for their
    // tags.
    SlipController::setupFormatters();
    setFormatter(TagAmount, std::make_shared<SlipControllerQRAmountFormatter>());
    setFormatter(TagBenCommunications, textOfLength(100));
}

bool SlipControllerQR::isTagReadOnly(int tag) const
{
    return tag >= TagBenNameAccRef && tag <= TagQrCode;
}

void SlipControllerQR::showQrImage()
{
    SlipControllerQRView* view = qrView();
    if (!view)
        return;
    QImage image;
    const QVariant stored = objectValueForIdentifier(QStringLiteral("qrCode"));
    // The code may be stored as an image or as Base64 text of a PNG. Any other type, or data that
    // does not decode, leaves the image null, and the placeholder is shown instead.
    if (stored.metaType().id() == QMetaType::QImage)
        image = stored.value<QImage>();
    else if (stored.metaType().id() == QMetaType::QString)
        image.loadFromData(QByteArray::fromBase64(stored.toString().toLatin1()), "PNG");
    view->setQrImage(image.isNull() ? PaymentQR::placeHolderQR() : image);
}

void SlipControllerQR::showQrBillTexts()
{
    SlipControllerQRView* view = qrView();
    if (!view)
        return;
    // Composed on a copy: composing fills display caches, and a payment is never written only because it
    // is shown.
    const std::shared_ptr<PaymentQR> copy = Entry::create<PaymentQR>();
    const AttributeTable& table = PaymentQR::classAttributeTable();
    for (const QString& name : table.allNames()) {
        const AttributeSpec* spec = table.find(name);
        // Attributes without a setter cannot be put into the copy. Invalid values are skipped too,
        // so the copy keeps its initial value for them.
        if (!spec || !spec->set)
            continue;
        const QVariant value = objectValueForIdentifier(name);
        if (value.isValid())
            copy->setValueForKey(name, value);
    }
    view->setQrBillTexts(copy->attributedBeneficiaryIbanRefAndFinalBeneficiary(), copy->attributedDebtorAndInfos(),
                         copy->attributedDateDue());
}

void SlipControllerQR::updateFields()
{
    if (!view() || getRow() < 0)
        return;
    FillGuard guard(*this);
    clearAllFields();
    bool texts = false;
    for (int tag : fieldMaps().tags()) {
        // Tags 200 to 202 share one composition, so the loop only notes that one of them is
        // mapped; showQrBillTexts then runs once after it rather than up to three times.
        if (tag >= TagBenNameAccRef && tag <= TagDateDue) {
            texts = true;
            continue;
        }
        if (tag == TagQrCode) {
            showQrImage();
            continue;
        }
        const QString identifier = identifierForTag(tag);
        pseudoSetterWithIdentifierAndValue(identifier, objectValueForIdentifier(identifier));
    }
    if (texts)
        showQrBillTexts();
    checkFieldsColor();
    checkFieldsEnabled();
}
