/*
 * Turns the account typed on the form into a clearing and a bank. When the account field is left,
 * a valid Swiss IBAN is first written through the abstract base; dealIbanForAccountField then
 * looks up its institution in the directory kept by SlipControllerCC and fills the bank fields or
 * opens the search sheet. A QR-IBAN swaps the selected payment for a PaymentQRMANUAL one, and
 * other text waits for the correction sheet. The pop-up's currencies are read from a resource once
 * and then shared.
 */
#include "slips/SlipControllerCH.h"

#include "foundation/StringExtensions.h"
#include "model/AllPayments.h"
#include "model/Payment.h"
#include "rules/AccountRules.h"
#include "rules/CheckSum.h"
#include "rules/ZVNClearingsManager.h"
#include "slips/SlipControllerCorrections.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

SlipControllerCH::SlipControllerCH(QObject* parent) : SlipControllerCC(parent) {}

QList<int> SlipControllerCH::readingOrder() const
{
    return SlipControllerCC::readingOrder() + QList<int>{TagCurrency};
}

QStringList SlipControllerCH::isoCurrencies()
{
    // Read on the first call and kept for the whole run. A resource that cannot be opened leaves
    // the list empty, and it is not tried again.
    static const QStringList currencies = [] {
        QStringList list;
        QFile file(QStringLiteral(":/ISO.json"));
        if (!file.open(QIODevice::ReadOnly))
            return list;
        for (const QJsonValue& item : QJsonDocument::fromJson(file.readAll()).array()) {
            const QString code = item.toObject().value(QStringLiteral("currencyISO")).toString();
            if (code.size() == 3 && !list.contains(code))
                list.append(code);
        }
        list.sort();
        return list;
    }();
    return currencies;
}

QStringList SlipControllerCH::currenciesForPopup()
{
    const QStringList first{QStringLiteral("CHF"), QStringLiteral("EUR"), QStringLiteral("USD"),
                            QStringLiteral("GBP")};
    // The four usual codes do not depend on the resource, so the pop-up offers them even when
    // isoCurrencies is empty. The test below keeps them from appearing a second time further down.
    QStringList list = first;
    for (const QString& code : isoCurrencies())
        if (!first.contains(code))
            list.append(code);
    return list;
}

void SlipControllerCH::awakeFromNib()
{
    if (SlipControllerView* view = slipView())
        view->setPopupItems(TagCurrency, QString(), currenciesForPopup());
    SlipControllerCC::awakeFromNib();
}

bool SlipControllerCH::checkField(int tag)
{
    if (tag == TagBenAccount)
        return checkSwissIbanField(tag);
    return SlipControllerCC::checkField(tag);
}

bool SlipControllerCH::controlTextShouldEndEditing(int tag)
{
    if (isFilling())
        return true;
    // Calls the abstract base by name, so SlipControllerCC's own handling of a field that is left
    // does not run for the postal code.
    if (tag == TagBankZip) {
        fillTownOfPostalCode(TagBankZip, TagBankCity);
        return SlipControllerVAbstract::controlTextShouldEndEditing(tag);
    }
    if (tag != TagBenAccount || isEmptyField(tag))
        return SlipControllerVAbstract::controlTextShouldEndEditing(tag);
    if (SlipControllerView* view = slipView())
        view->showFieldRefusal(tag, QString());
    // An account that is no Swiss IBAN is not written: the correction sheet decides what the payment gets.
    if (CheckSum::checkIbanCH(text(tag).toUpper().remove(u' ')))
        SlipControllerVAbstract::controlTextShouldEndEditing(tag);
    return dealIbanForAccountField();
}

bool SlipControllerCH::dealIbanForAccountField()
{
    const QString typed = text(TagBenAccount);
    const QString compact = typed.toUpper().remove(u' ');
    const bool swiss = CheckSum::checkIbanCH(compact);
    if (swiss && isSwissNonQRIBAN(compact)) {
        const QString clearing = institutionIdOfIBAN(compact);
        const QString shown = text(TagBenClearing);
        setText(TagBenAccount, ibanFormattedString(compact));
        // The same institution as before: the bank fields stay as they are, with no new search and
        // no sheet.
        if (clearing == shown)
            return true;
        QString name, zip, city;
        bool found = false;
        // Three outcomes: one bank fills name, postal code and town; several banks sharing the
        // clearing open the search sheet; none leaves just the clearing set. The BIC is not asked
        // for.
        const bool unique =
            directory().forUniqueClearingGetFoundClearingGetBankNameGetBankZipGetBankCityGetBic(
                clearing, &found, &name, &zip, &city, nullptr);
        setText(TagBenClearing, clearing);
        validateField(TagBenClearing);
        if (unique) {
            setText(TagBankName, name);
            validateField(TagBankName);
            setText(TagBankZip, zip);
            validateField(TagBankZip);
            setText(TagBankCity, city);
            validateField(TagBankCity);
        } else if (found) {
            openClearingWindowWithClearing(clearing);
        }
        return true;
    }
    if (swiss) {
        // A QR-IBAN belongs on a QR-bill: the payment becomes one typed by hand, keeping its values.
        raiseAlert(QStringLiteral("563"), [this] {
            // The selection is read when the alert ends, not when it is raised; with nothing
            // selected by then, nothing is swapped.
            if (const std::shared_ptr<Payment> selected = selectedPayment())
                swapSelectedPaymentWithPayment(qrBillPaymentForPayment(*selected));
        });
        return true;
    }
    // Nothing is written before the sheet is answered; cancelled, the refused text stays in the field as
    // typed, unwritten.
    raiseCorrectionSheet(TagBenAccount, int(ZVNFormatterCorrectionController::Kind::CorrIbanCH), QString(),
                         QStringLiteral("slipSwissIbanRefusedMessage"), false, [this, typed](bool confirmed) {
                             if (!confirmed)
                                 setText(TagBenAccount, typed);
                         });
    // With sheets available the field may be left, as the sheet now holds the decision. Without
    // them the answer is false.
    return corrections() != nullptr;
}

void SlipControllerCH::openClearingWindowWithClearing(const QString& clearing)
{
    // Stops a null text only; an empty but non-null one goes on to the base.
    if (clearing.isNull())
        return;
    SlipControllerCC::openClearingWindowWithClearing(clearing);
}

std::shared_ptr<Payment> SlipControllerCH::qrBillPaymentForPayment(const Payment& payment)
{
    auto target = AllPayments::newPaymentOfClass(QStringLiteral("PaymentQRMANUAL"));
    if (!target)
        return nullptr;
    return Payment::paymentWithAllValuesOfPaymentMappedToPayment(payment, target);
}
