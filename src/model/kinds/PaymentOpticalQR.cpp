#include "model/kinds/PaymentOpticalQR.h"

const AttributeTable& PaymentOpticalQR::classAttributeTable()
{
    using P = PaymentOpticalQR;
    static const AttributeTable table(&PaymentOptical::classAttributeTable(),
                                      {
                                          attribute<&P::benIban>("benIban", Listed::No),
                                          attribute<&P::benIbanQr>("benIbanQr", Listed::No),
                                          attribute<&P::iban>("iban", Listed::No),
                                      },
                                      QStringList());
    return table;
}

std::shared_ptr<PaymentOpticalQR> PaymentOpticalQR::initWithQrCodeDecodedString(const QImage& image,
                                                                                const QString& decoded)
{
    auto optical = Entry::create<PaymentOpticalQR>();
    auto read = PaymentQR::initWithQrImage(image, decoded);
    read->parse();
    optical->setPaymentQr(read);
    return optical;
}

void PaymentOpticalQR::archiveValuesInto(KindArchive::Values& values) const
{
    PaymentOptical::archiveValuesInto(values);
    // Stored as a list of one payment: the archive form of records holds payments inside collections.
    if (paymentQr_)
        KindArchive::insert(values, "paymentQr", QVariant::fromValue(PaymentList{paymentQr_}));
}

void PaymentOpticalQR::initWithArchiveValues(const QVariantMap& values)
{
    PaymentOptical::initWithArchiveValues(values);
    const QVariant stored = KindArchive::value(values, "paymentQr");
    paymentQr_.reset();
    if (stored.canConvert<PaymentList>()) {
        const PaymentList list = stored.value<PaymentList>();
        if (!list.isEmpty())
            paymentQr_ = std::dynamic_pointer_cast<PaymentQR>(list.first());
    }
}

std::optional<Decimal> PaymentOpticalQR::amount() const
{
    return paymentQr_ ? paymentQr_->amount() : std::nullopt;
}

QString PaymentOpticalQR::currency() const
{
    return paymentQr_ ? paymentQr_->currency() : PaymentOptical::currency();
}

QDateTime PaymentOpticalQR::date() const
{
    return paymentQr_ ? paymentQr_->date() : QDateTime();
}

QString PaymentOpticalQR::benName() const
{
    return paymentQr_ ? paymentQr_->benName() : QString();
}

QString PaymentOpticalQR::beneficiary() const
{
    return paymentQr_ ? paymentQr_->beneficiary() : QString();
}

QString PaymentOpticalQR::benIban() const
{
    return paymentQr_ ? paymentQr_->benIban() : QString();
}

QString PaymentOpticalQR::benIbanQr() const
{
    return paymentQr_ ? paymentQr_->benIbanQr() : QString();
}

QString PaymentOpticalQR::iban() const
{
    const QString qr = benIbanQr();
    return qr.isNull() ? benIban() : qr;
}

QRBillText PaymentOpticalQR::attributedBeneficiaryIbanRefAndFinalBeneficiary() const
{
    return paymentQr_ ? paymentQr_->attributedBeneficiaryIbanRefAndFinalBeneficiary() : QRBillText();
}
