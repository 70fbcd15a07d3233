#include "model/kinds/PaymentQR.h"

#include "foundation/StringExtensions.h"
#include "model/CreditTransferElement.h"
#include "model/kinds/PaymentKindSupport.h"
#include "rules/AccountRules.h"
#include "rules/ZVNClearingsManager.h"

#include <QBuffer>
#include <QPainter>

namespace {

QString rateKey(float rate)
{
    return QString::number(double(rate), 'g', 7);
}

} // namespace

const AttributeTable& PaymentQR::classAttributeTable()
{
    using P = PaymentQR;
    using C = AttributeComparison;
    static const AttributeTable table(
        &Payment::classAttributeTable(),
        {
            attribute<&P::benComplement, &P::setBenComplement>("benComplement"),
            attribute<&P::benAdress, &P::setBenAdress>("benAdress"),
            attribute<&P::benAdrLine1, &P::setBenAdrLine1>("benAdrLine1"),
            attribute<&P::benAdrLine2, &P::setBenAdrLine2>("benAdrLine2"),
            attribute<&P::finalBenName, &P::setFinalBenName>("finalBenName"),
            attribute<&P::finalBenAdrLine1, &P::setFinalBenAdrLine1>("finalBenAdrLine1"),
            attribute<&P::finalBenAdrLine2, &P::setFinalBenAdrLine2>("finalBenAdrLine2"),
            attribute<&P::finalBenAdress, &P::setFinalBenAdress>("finalBenAdress"),
            attribute<&P::finalBenStreetNumber, &P::setFinalBenStreetNumber>("finalBenStreetNumber"),
            attribute<&P::finalBenZip, &P::setFinalBenZip>("finalBenZip"),
            attribute<&P::finalBenCity, &P::setFinalBenCity>("finalBenCity"),
            attribute<&P::finalBenCountryISO, &P::setFinalBenCountryISO>("finalBenCountryISO"),
            attribute<&P::benReference, &P::setBenReference>("benReference"),
            attribute<&P::benReferenceQr, &P::setBenReferenceQr>("benReferenceQr"),
            attribute<&P::benIban, &P::setBenIban>("benIban"),
            attribute<&P::benIbanQr, &P::setBenIbanQr>("benIbanQr"),
            attribute<&P::benCommunications, &P::setBenCommunications>("benCommunications"),
            attribute<&P::debtorName, &P::setDebtorName>("debtorName"),
            attribute<&P::deptorAdrLine1, &P::setDeptorAdrLine1>("deptorAdrLine1"),
            attribute<&P::debtorAdrLine2, &P::setDebtorAdrLine2>("debtorAdrLine2"),
            attribute<&P::debtorAdress, &P::setDebtorAdress>("debtorAdress"),
            attribute<&P::debtorStreetNumber, &P::setDebtorStreetNumber>("debtorStreetNumber"),
            attribute<&P::debtorZip, &P::setDebtorZip>("debtorZip"),
            attribute<&P::debtorCity, &P::setDebtorCity>("debtorCity"),
            attribute<&P::debtorCountryISO, &P::setDebtorCountryISO>("debtorCountryISO"),
            attribute<&P::unstructuredCommunicationsQR, &P::setUnstructuredCommunicationsQR>(
                "unstructuredCommunicationsQR"),
            attribute<&P::additionalInfosQr, &P::setAdditionalInfosQr>("additionalInfosQr"),
            attribute<&P::alternateProcedureQr1, &P::setAlternateProcedureQr1>("alternateProcedureQr1"),
            attribute<&P::alternateProcedureQr2, &P::setAlternateProcedureQr2>("alternateProcedureQr2"),
            attribute<&P::qrCodeValue, &P::setQrCodeValue>("qrCode"),
            attribute<&P::parsedQrCode, &P::setParsedQrCode>("parsedQrCode"),
            attribute<&P::swicoVersion, &P::setSwicoVersion>("swicoVersion"),
            attribute<&P::swico10, &P::setSwico10>("swico10"),
            attribute<&P::swico11, &P::setSwico11>("swico11", Listed::Yes, C::BillDate),
            attribute<&P::swico20, &P::setSwico20>("swico20"),
            attribute<&P::swico30, &P::setSwico30>("swico30"),
            attribute<&P::swico31, &P::setSwico31>("swico31", Listed::Yes, C::BillDate),
            attribute<&P::swico31a, &P::setSwico31a>("swico31a", Listed::Yes, C::BillDate),
            attribute<&P::swico31b, &P::setSwico31b>("swico31b", Listed::Yes, C::BillDate),
            withFlattenedComparison(attribute<&P::swico32Value, &P::setSwico32Value>("swico32"),
                                    "swico32Flattened"),
            withFlattenedComparison(attribute<&P::swico33Value, &P::setSwico33Value>("swico33"),
                                    "swico33Flattened"),
            withFlattenedComparison(attribute<&P::swico40Value, &P::setSwico40Value>("swico40"),
                                    "swico40Flattened"),
            attribute<&P::qrType, &P::setQrType>("qrType"),
            // Read by name but not copied between kinds.
            attribute<&P::parsedQrType, &P::setParsedQrType>("parsedQrType", Listed::No),
            attribute<&P::dateDue, &P::setDateDue>("dateDue", Listed::No, C::Date),
            attribute<&P::swico32Flattened, &P::setSwico32Flattened>("swico32Flattened", Listed::No),
            attribute<&P::swico33Flattened, &P::setSwico33Flattened>("swico33Flattened", Listed::No),
            attribute<&P::swico40Flattened, &P::setSwico40Flattened>("swico40Flattened", Listed::No),
            attribute<&P::adrTp, &P::setAdrTp>("adrTp", Listed::No),
            attribute<&P::crefAdrTp, &P::setCrefAdrTp>("crefAdrTp", Listed::No),
            attribute<&P::dateDueString>("dateDueString", Listed::No),
            attribute<&P::qrReferenceType>("qrReferenceType", Listed::No),
        });
    return table;
}

std::shared_ptr<PaymentQR> PaymentQR::initWithQrImage(const QImage& image, const QString& qrString)
{
    auto payment = Entry::create<PaymentQR>();
    payment->setQrCode(image);
    payment->setParsedQrCode(qrString);
    return payment;
}

// --- Archive ---------------------------------------------------------------------------------------------

void PaymentQR::archiveValuesInto(KindArchive::Values& values) const
{
    Payment::archiveValuesInto(values);
    const QRRareFields& rare = qrRare_.read();
    using AttributeValue::from;
    KindArchive::put(values, "benComplement", from(benComplement_));
    KindArchive::put(values, "benAdress", from(benAdress_));
    KindArchive::put(values, "benAdrLine1", from(benAdrLine1_));
    KindArchive::put(values, "benAdrLine2", from(benAdrLine2_));
    KindArchive::put(values, "finalBenName", from(rare.finalBenName_));
    KindArchive::put(values, "finalBenAdrLine1", from(rare.finalBenAdrLine1_));
    KindArchive::put(values, "finalBenAdrLine2", from(rare.finalBenAdrLine2_));
    KindArchive::put(values, "finalBenAdress", from(rare.finalBenAdress_));
    KindArchive::put(values, "finalBenStreetNumber", from(rare.finalBenStreetNumber_));
    KindArchive::put(values, "finalBenZip", from(rare.finalBenZip_));
    KindArchive::put(values, "finalBenCity", from(rare.finalBenCity_));
    KindArchive::put(values, "finalBenCountryISO", from(rare.finalBenCountryISO_));
    if (rare.receiptCache_)
        KindArchive::put(values, "attributedBeneficiaryIbanRefAndFinalBeneficiaryFlattened",
                         rare.receiptCache_->archiveValue());
    if (rare.debtorCache_)
        KindArchive::put(values, "attributedDebtorAndInfosFlattened", rare.debtorCache_->archiveValue());
    KindArchive::put(values, "benReference", from(benReference_));
    KindArchive::put(values, "parsedQrType", from(parsedQrType_));
    KindArchive::put(values, "benCommunications", from(benCommunications_));
    // An exported payment drops its image: the order is done and the picture only costs space.
    if (!orderDate().isValid())
        KindArchive::put(values, "qrCode", qrCodeValue());
    KindArchive::put(values, "parsedQrCode", from(parsedQrCode_));
    KindArchive::put(values, "debtorName", from(rare.debtorName_));
    KindArchive::put(values, "deptorAdrLine1", from(rare.deptorAdrLine1_));
    KindArchive::put(values, "debtorAdrLine2", from(rare.debtorAdrLine2_));
    KindArchive::put(values, "debtorAdress", from(rare.debtorAdress_));
    KindArchive::put(values, "debtorStreetNumber", from(rare.debtorStreetNumber_));
    KindArchive::put(values, "debtorZip", from(rare.debtorZip_));
    KindArchive::put(values, "debtorCity", from(rare.debtorCity_));
    KindArchive::put(values, "debtorCountryISO", from(rare.debtorCountryISO_));
    KindArchive::put(values, "adrTp", from(adrTp_));
    KindArchive::put(values, "crefAdrTp", from(crefAdrTp_));
    KindArchive::put(values, "alternateProcedureQr1", from(rare.alternateProcedureQr1_));
    KindArchive::put(values, "alternateProcedureQr2", from(rare.alternateProcedureQr2_));
    KindArchive::put(values, "additionalInfosQr", from(rare.additionalInfosQr_));
    KindArchive::put(values, "unstructuredCommunicationsQR", from(unstructuredCommunicationsQR_));
    KindArchive::put(values, "swicoVersion", from(rare.swicoVersion_));
    KindArchive::put(values, "swico10", from(rare.swico10_));
    KindArchive::put(values, "swico11", from(rare.swico11_));
    KindArchive::put(values, "swico20", from(rare.swico20_));
    KindArchive::put(values, "swico30", from(rare.swico30_));
    KindArchive::put(values, "swico31", from(rare.swico31_));
    KindArchive::put(values, "swico31a", from(rare.swico31a_));
    KindArchive::put(values, "swico31b", from(rare.swico31b_));
    KindArchive::put(values, "swico32", ratesToValue(rare.swico32_));
    KindArchive::put(values, "swico32Flattened", from(rare.swico32Flattened_));
    KindArchive::put(values, "swico33", ratesToValue(rare.swico33_));
    KindArchive::put(values, "swico33Flattened", from(rare.swico33Flattened_));
    KindArchive::put(values, "swico40", conditionsToValue(rare.swico40_));
    KindArchive::put(values, "swico40Flattened", from(rare.swico40Flattened_));
    KindArchive::put(values, "dateDue", from(rare.dateDue_));
}

void PaymentQR::initWithArchiveValues(const QVariantMap& values)
{
    Payment::initWithArchiveValues(values);
    setBenComplement(KindArchive::text(values, "benComplement"));
    setBenAdress(KindArchive::text(values, "benAdress"));
    setBenAdrLine1(KindArchive::text(values, "benAdrLine1"));
    setBenAdrLine2(KindArchive::text(values, "benAdrLine2"));
    setFinalBenName(KindArchive::text(values, "finalBenName"));
    setFinalBenAdrLine1(KindArchive::text(values, "finalBenAdrLine1"));
    setFinalBenAdrLine2(KindArchive::text(values, "finalBenAdrLine2"));
    setFinalBenAdress(KindArchive::text(values, "finalBenAdress"));
    setFinalBenStreetNumber(KindArchive::text(values, "finalBenStreetNumber"));
    setFinalBenZip(KindArchive::text(values, "finalBenZip"));
    setFinalBenCity(KindArchive::text(values, "finalBenCity"));
    setFinalBenCountryISO(KindArchive::text(values, "finalBenCountryISO"));
    setAttributedBeneficiaryIbanRefAndFinalBeneficiaryFlattened(QRBillText::fromArchiveValue(
        KindArchive::value(values, "attributedBeneficiaryIbanRefAndFinalBeneficiaryFlattened")));
    setAttributedDebtorAndInfosFlattened(
        QRBillText::fromArchiveValue(KindArchive::value(values, "attributedDebtorAndInfosFlattened")));
    setBenReference(KindArchive::text(values, "benReference"));
    setParsedQrType(KindArchive::text(values, "parsedQrType"));
    setBenCommunications(KindArchive::text(values, "benCommunications"));
    setQrCodeValue(KindArchive::value(values, "qrCode"));
    setParsedQrCode(KindArchive::text(values, "parsedQrCode"));
    setDebtorName(KindArchive::text(values, "debtorName"));
    setDeptorAdrLine1(KindArchive::text(values, "deptorAdrLine1"));
    setDebtorAdrLine2(KindArchive::text(values, "debtorAdrLine2"));
    setDebtorAdress(KindArchive::text(values, "debtorAdress"));
    setDebtorStreetNumber(KindArchive::text(values, "debtorStreetNumber"));
    setDebtorZip(KindArchive::text(values, "debtorZip"));
    setDebtorCity(KindArchive::text(values, "debtorCity"));
    setDebtorCountryISO(KindArchive::text(values, "debtorCountryISO"));
    setAdrTp(KindArchive::text(values, "adrTp"));
    setCrefAdrTp(KindArchive::text(values, "crefAdrTp"));
    setAlternateProcedureQr1(KindArchive::text(values, "alternateProcedureQr1"));
    setAlternateProcedureQr2(KindArchive::text(values, "alternateProcedureQr2"));
    setAdditionalInfosQr(KindArchive::text(values, "additionalInfosQr"));
    setUnstructuredCommunicationsQR(KindArchive::text(values, "unstructuredCommunicationsQR"));
    setSwicoVersion(KindArchive::text(values, "swicoVersion"));
    setSwico10(KindArchive::text(values, "swico10"));
    setSwico11(KindArchive::read<QDateTime>(values, "swico11"));
    setSwico20(KindArchive::text(values, "swico20"));
    setSwico30(KindArchive::text(values, "swico30"));
    setSwico31(KindArchive::read<QDateTime>(values, "swico31"));
    setSwico31a(KindArchive::read<QDateTime>(values, "swico31a"));
    setSwico31b(KindArchive::read<QDateTime>(values, "swico31b"));
    // Stored one-line texts first, so that setting the collections keeps them.
    setSwico32Flattened(KindArchive::text(values, "swico32Flattened"));
    setSwico33Flattened(KindArchive::text(values, "swico33Flattened"));
    setSwico40Flattened(KindArchive::text(values, "swico40Flattened"));
    setSwico32(ratesFromValue(KindArchive::value(values, "swico32")));
    setSwico33(ratesFromValue(KindArchive::value(values, "swico33")));
    setSwico40(conditionsFromValue(KindArchive::value(values, "swico40")));
    setDateDue(KindArchive::read<QDateTime>(values, "dateDue"));
    // Keys of older editions.
    if (KindArchive::contains(values, "benReferenceQr"))
        setBenReference(KindArchive::text(values, "benReferenceQr"));
    if (KindArchive::contains(values, "benIban"))
        setBenAccount(KindArchive::text(values, "benIban"));
    if (KindArchive::contains(values, "benIbanQr"))
        setBenAccount(KindArchive::text(values, "benIbanQr"));
}

QVariant PaymentQR::qrCodeValue() const
{
    const QString& png = qrRare_.read().qrCodePng_;
    return png.isEmpty() ? QVariant() : QVariant(png);
}

void PaymentQR::setQrCode(const QImage& value)
{
    QString png;
    if (!value.isNull()) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (value.save(&buffer, "PNG"))
            png = QString::fromLatin1(bytes.toBase64());
    }
    qrRare_.set(&QRRareFields::qrCode_, value);
    qrRare_.set(&QRRareFields::qrCodePng_, png);
}

void PaymentQR::setQrCodeValue(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QImage) {
        setQrCode(value.value<QImage>());
        return;
    }
    QImage image;
    QByteArray png;
    if (value.metaType().id() == QMetaType::QString) {
        png = QByteArray::fromBase64(value.toString().toLatin1());
        image.loadFromData(png, "PNG");
    }
    // The PNG read is written back as it was, in plain base64; text that holds no image is dropped.
    qrRare_.set(&QRRareFields::qrCode_, image);
    qrRare_.set(&QRRareFields::qrCodePng_, image.isNull() ? QString() : QString::fromLatin1(png.toBase64()));
}

// --- Bill information collections -------------------------------------------------------------------------

void PaymentQR::setSwico32(const std::optional<SwicoRates>& value)
{
    qrRare_.set(&QRRareFields::swico32_, value);
    if (value && qrRare_.read().swico32Flattened_.isNull())
        qrRare_.set(&QRRareFields::swico32Flattened_, flattenedSwico32(*value));
}

void PaymentQR::setSwico33(const std::optional<SwicoRates>& value)
{
    qrRare_.set(&QRRareFields::swico33_, value);
    if (value && qrRare_.read().swico33Flattened_.isNull())
        qrRare_.set(&QRRareFields::swico33Flattened_, flattenedSwico33(*value));
}

void PaymentQR::setSwico40(const std::optional<SwicoConditions>& value)
{
    qrRare_.set(&QRRareFields::swico40_, value);
    if (value && qrRare_.read().swico40Flattened_.isNull())
        qrRare_.set(&QRRareFields::swico40Flattened_, flattenedSwico40(*value));
}

QVariant PaymentQR::ratesToValue(const std::optional<SwicoRates>& rates)
{
    if (!rates)
        return QVariant();
    QVariantMap map;
    for (const SwicoRate& rate : *rates)
        map.insert(rateKey(rate.rate),
                   rate.amount ? QVariant(double(*rate.amount)) : QVariant(QStringLiteral("")));
    return map;
}

std::optional<PaymentQR::SwicoRates> PaymentQR::ratesFromValue(const QVariant& value)
{
    if (value.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = value.toMap();
    SwicoRates rates;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        bool ok = false;
        const float rate = it.key().toFloat(&ok);
        if (!ok)
            continue;
        SwicoRate entry{rate, std::nullopt};
        if (it.value().metaType().id() != QMetaType::QString) {
            bool number = false;
            const float amount = it.value().toFloat(&number);
            if (number)
                entry.amount = amount;
        }
        rates.append(entry);
    }
    return rates;
}

QVariant PaymentQR::conditionsToValue(const std::optional<SwicoConditions>& conditions)
{
    if (!conditions)
        return QVariant();
    QVariantList list;
    for (const SwicoCondition& condition : *conditions)
        list.append(QVariant(QVariantList{double(condition.discount), qlonglong(condition.days)}));
    return list;
}

std::optional<PaymentQR::SwicoConditions> PaymentQR::conditionsFromValue(const QVariant& value)
{
    if (value.metaType().id() != QMetaType::QVariantList)
        return std::nullopt;
    SwicoConditions conditions;
    for (const QVariant& item : value.toList()) {
        const QVariantList pair = item.toList();
        if (pair.size() != 2)
            continue;
        conditions.append({pair.at(0).toFloat(), pair.at(1).toInt()});
    }
    return conditions;
}

QVariant PaymentQR::swico32Value() const
{
    return ratesToValue(qrRare_.read().swico32_);
}
void PaymentQR::setSwico32Value(const QVariant& value)
{
    setSwico32(ratesFromValue(value));
}
QVariant PaymentQR::swico33Value() const
{
    return ratesToValue(qrRare_.read().swico33_);
}
void PaymentQR::setSwico33Value(const QVariant& value)
{
    setSwico33(ratesFromValue(value));
}
QVariant PaymentQR::swico40Value() const
{
    return conditionsToValue(qrRare_.read().swico40_);
}
void PaymentQR::setSwico40Value(const QVariant& value)
{
    setSwico40(conditionsFromValue(value));
}

// --- Kind rules -------------------------------------------------------------------------------------------

bool PaymentQR::isAccountQrIban(const QString& account)
{
    return isQRIBAN(account);
}

bool PaymentQR::isAccountSwissIban(const QString& account)
{
    return isSwissIBAN(account);
}

int PaymentQR::qrTypeForAccount(bool requireSwissIban) const
{
    const QString account = benAccount();
    if (requireSwissIban ? !isAccountSwissIban(account) : account.isNull())
        return 3;
    if (isAccountQrIban(account))
        return 2;
    return benReference().isEmpty() ? 0 : 1;
}

int PaymentQR::qrType() const
{
    return qrTypeForAccount(true);
}

QStringList PaymentQR::requestedFieldsForQrType(int type) const
{
    switch (type) {
    case 2:
        return {QStringLiteral("benName"),       QStringLiteral("beneficiary"),
                QStringLiteral("amount"),        QStringLiteral("benReferenceQr"),
                QStringLiteral("myAccountName"), QStringLiteral("benIbanQr")};
    case 1:
        return {QStringLiteral("benName"),      QStringLiteral("beneficiary"),   QStringLiteral("amount"),
                QStringLiteral("benReference"), QStringLiteral("myAccountName"), QStringLiteral("benIban")};
    default:
        return {QStringLiteral("benName"), QStringLiteral("beneficiary"), QStringLiteral("amount"),
                QStringLiteral("myAccountName"), QStringLiteral("benIban")};
    }
}

QStringList PaymentQR::requestedFields() const
{
    return requestedFieldsForQrType(qrType());
}

bool PaymentQR::hasFaultyQRCode() const
{
    return receiptLacksRequiredData();
}

QString PaymentQR::qrReferenceType() const
{
    switch (qrType()) {
    case 2:
        return QStringLiteral("QRR");
    case 1:
        return QStringLiteral("SCOR");
    default:
        return QString();
    }
}

QString PaymentQR::isoFilteredReference() const
{
    const int type = qrType();
    QString reference = swiftFilteredStringNoSpaceNoCRNoDot(type == 2 ? benReferenceQr() : benReference());
    if (type == 2 && reference.size() != 27)
        reference = stuffStringWithStringLengthAtBeginning(reference, QStringLiteral("0"), 27, true);
    return reference;
}

QString PaymentQR::qrCommunications() const
{
    const QString q = swiftFilteredString(unstructuredCommunicationsQR());
    const QString u = swiftFilteredString(benCommunications());
    if (q.isEmpty() && u.isEmpty())
        return QString();
    QString text = q.isNull() ? QStringLiteral("") : q;
    if (!u.isEmpty()) {
        if (!q.isEmpty())
            text += QLatin1Char(' ');
        text += u;
    }
    if (text.size() > 137)
        text = text.left(137);
    return swiftFilteredString(text);
}

QString PaymentQR::bankName() const
{
    QString account = benIban();
    if (account.isNull())
        account = benIbanQr();
    const QString name = ZVNClearingsManager::sharedClearingsManager().bankNameShortInIBAN(account);
    return name.isEmpty() ? QStringLiteral("?") : name;
}

QString PaymentQR::vat() const
{
    const QString inherited = Payment::vat();
    if (!inherited.isEmpty())
        return inherited;
    if (qrRare_.read().swico32_ && !qrRare_.read().swico32_->isEmpty())
        return rateKey(qrRare_.read().swico32_->first().rate);
    if (qrRare_.read().swico33_ && !qrRare_.read().swico33_->isEmpty())
        return rateKey(qrRare_.read().swico33_->first().rate);
    return inherited;
}

void PaymentQR::resetPastedPayment()
{
    resetCore();
    resetISO();
    qrRare_.set(&QRRareFields::receiptCache_, {});
    qrRare_.set(&QRRareFields::debtorCache_, {});
    qrRare_.set(&QRRareFields::swico32Flattened_, QString());
    qrRare_.set(&QRRareFields::swico33Flattened_, QString());
    qrRare_.set(&QRRareFields::swico40Flattened_, QString());
    Payment::resetPastedPayment();
}

const QImage& PaymentQR::placeHolderQR()
{
    // Drawn once: a light grey square with the Swiss cross the QR-bill code carries in its centre.
    static const QImage image = [] {
        QImage square(166, 166, QImage::Format_RGB32);
        square.fill(QColor(0xE6, 0xE6, 0xE6));
        QPainter painter(&square);
        painter.fillRect(QRect(64, 64, 38, 38), Qt::black);
        painter.fillRect(QRect(80, 71, 6, 24), Qt::white);
        painter.fillRect(QRect(71, 80, 24, 6), Qt::white);
        return square;
    }();
    return image;
}

// --- pain.001 ---------------------------------------------------------------------------------------------

QString PaymentQR::pain01FormattedBenAccount() const
{
    return stringWithoutCarriageReturns(qrType() == 2 ? benIbanQr() : benIban()).toUpper();
}

std::optional<XmlElement> PaymentQR::benPstlAdr()
{
    const QString type = adrTp().toUpper();
    if (type == QLatin1String("S")) {
        const QString street = CreditTransferElement::filtered(benAdress());
        const QString number = CreditTransferElement::filtered(benStreetNumber());
        const QString zip = CreditTransferElement::filtered(benZip());
        const QString city = CreditTransferElement::filtered(benCity());
        const QString country = CreditTransferElement::filtered(benCountryISO());
        const QString confirmed = CreditTransferElement::cityForZipProposal(zip, city, country);
        if (city.isEmpty() && !confirmed.isEmpty())
            setBenCity(confirmed);
        if (zip.isEmpty() || confirmed.isEmpty())
            return std::nullopt;
        return CreditTransferElement::benPstlAdrWithStreetStreetNumberZipCityCountry(street, number, zip,
                                                                                     confirmed, country);
    }
    if (type == QLatin1String("K")) {
        XmlElement address(QStringLiteral("PstlAdr"));
        const QString line1 = CreditTransferElement::filtered(benAdrLine1());
        const QString line2 = CreditTransferElement::filtered(benAdrLine2());
        if (!line1.isEmpty())
            address.add(QStringLiteral("AdrLine"), line1.left(70));
        if (!line2.isEmpty())
            address.add(QStringLiteral("AdrLine"), line2.left(70));
        return address;
    }
    // A bill typed into the slip has no address type: its street, house number, postal code and town are
    // the separate fields the receipt shows, and they are written as such.
    const QString street = CreditTransferElement::filtered(!benStreet().isEmpty() ? benStreet() : benAdress());
    const QString number = CreditTransferElement::filtered(benStreetNumber());
    const QString zip = CreditTransferElement::filtered(benZip());
    const QString country = CreditTransferElement::filtered(benCountryISO());
    const QString town = CreditTransferElement::cityForZipProposal(zip, benCity(), country);
    return CreditTransferElement::separatePstlAdrWithStreetStreetNumberZipCityCountry(street, number, zip,
                                                                                      town, country);
}

std::optional<XmlElement> PaymentQR::rmtInf()
{
    XmlElement remittance(QStringLiteral("RmtInf"));
    const QString message = qrCommunications();
    const int type = qrType();
    if (type == 1 || type == 2) {
        XmlElement& structured = remittance.addElement(QStringLiteral("Strd"));
        XmlElement& reference = structured.addElement(QStringLiteral("CdtrRefInf"));
        XmlElement& kind = reference.addElement(QStringLiteral("Tp/CdOrPrtry"));
        if (type == 2)
            kind.add(QStringLiteral("Prtry"), QStringLiteral("QRR"));
        else
            kind.add(QStringLiteral("Cd"), QStringLiteral("SCOR"));
        reference.add(QStringLiteral("Ref"), isoFilteredReference());
        if (!message.isEmpty())
            structured.add(QStringLiteral("AddtlRmtInf"), message);
    } else if (!message.isEmpty()) {
        remittance.add(QStringLiteral("Ustrd"), message);
    }
    return remittance;
}

// --- Printing ---------------------------------------------------------------------------------------------

std::optional<QStringList> PaymentQR::communicationsLineForPrinting() const
{
    return KindPrinting::communicationsLine(benCommunications());
}

QList<QStringList> PaymentQR::oneLineForPrinting() const
{
    return {
        KindPrinting::row(printedDateString(), beneficiary(), bankName(), QString(), printedAmountString())};
}

QList<QStringList> PaymentQR::severalLinesForPrinting() const
{
    QList<QStringList> lines = oneLineForPrinting();
    lines.append(KindPrinting::row(QString(), printedBenZipCityString(), printedBankZipCityString(),
                                   QString(), QString()));
    lines.append(KindPrinting::row(QString(), printedAccountString(), QString(), QString(), QString()));
    KindPrinting::finish(lines, *this, communicationsLineForPrinting());
    return lines;
}

QList<QStringList> PaymentQR::severalLinesForPrintingForVAT() const
{
    QList<QStringList> lines = severalLinesForPrinting();
    KindPrinting::putSerial(lines, *this);
    return lines;
}
