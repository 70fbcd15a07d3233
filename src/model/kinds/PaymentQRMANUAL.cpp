#include "model/kinds/PaymentQRMANUAL.h"

namespace {

// "Bahnhofstrasse 12a" -> "Bahnhofstrasse" and "12a"; the typed text is kept as it is (the pain.001 filter
// applies only when the file is written).
QString splitTrailingNumber(const QString& line, QString* number)
{
    const QString trimmed = line.trimmed();
    const qsizetype space = trimmed.lastIndexOf(QLatin1Char(' '));
    if (space > 0 && trimmed.at(space + 1).isDigit()) {
        *number = trimmed.mid(space + 1);
        return trimmed.left(space).trimmed();
    }
    *number = QString();
    return trimmed;
}

// "8001 Zürich" -> "Zürich" and "8001".
QString splitLeadingZip(const QString& line, QString* zip)
{
    const QString trimmed = line.trimmed();
    const qsizetype space = trimmed.indexOf(QLatin1Char(' '));
    if (space > 0 && trimmed.at(0).isDigit()) {
        *zip = trimmed.left(space);
        return trimmed.mid(space + 1).trimmed();
    }
    *zip = QString();
    return trimmed;
}

} // namespace

const AttributeTable& PaymentQRMANUAL::classAttributeTable()
{
    static const AttributeTable table(&PaymentQR::classAttributeTable(), {});
    return table;
}

std::shared_ptr<PaymentQRMANUAL> PaymentQRMANUAL::initWithQrImage(const QImage& image,
                                                                  const QString& qrString)
{
    Q_UNUSED(image);
    auto payment = Entry::create<PaymentQRMANUAL>();
    payment->setParsedQrCode(qrString);
    return payment;
}

std::shared_ptr<PaymentQRMANUAL> PaymentQRMANUAL::initWithPaymentQR(const std::shared_ptr<Payment>& payment)
{
    if (!payment)
        return nullptr;
    if (payment->className() == QLatin1String("PaymentQRMANUAL"))
        return std::static_pointer_cast<PaymentQRMANUAL>(payment);
    if (payment->className() != QLatin1String("PaymentQR"))
        return nullptr;
    const auto& source = static_cast<const PaymentQR&>(*payment);
    auto manual = initWithQrImage(QImage(), source.parsedQrCode());
    manual->parse();
    manual->setQrCode(QImage());
    manual->setBeneficiary(source.beneficiary());
    manual->setMemo(source.memo());
    manual->setAccText(source.accText());
    manual->setAccAccountNumber(source.accAccountNumber());
    manual->setAccAnything(source.accAnything());
    return manual;
}

bool PaymentQRMANUAL::parse()
{
    const bool accepted = PaymentQR::parse();
    if (!accepted)
        return accepted;
    if (benStreet().isNull()) {
        const QString line = !benAdrLine1().isEmpty() ? benAdrLine1() : benAdress();
        if (!line.isEmpty()) {
            QString number;
            const QString street = splitTrailingNumber(line, &number);
            setBenStreet(street);
            setBenStreetNumber(number);
        }
    }
    if (benZip().isNull() && benCity().isNull() && !benAdrLine2().isEmpty()) {
        QString zip;
        const QString city = splitLeadingZip(benAdrLine2(), &zip);
        setBenZip(zip);
        setBenCity(city);
    }
    return accepted;
}

int PaymentQRMANUAL::qrType() const
{
    return qrTypeForAccount(false);
}

QStringList PaymentQRMANUAL::requestedFields() const
{
    return requestedFieldsForQrType(qrType());
}
