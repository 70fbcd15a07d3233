/*
 * Carries values between a payment and a transfer form's own fields. updateFields() reads each one
 * from the data source at the selected row and shows it; leaving a field runs
 * textShouldEndEditing(), which writes the text back through writeValue(). Row, data source,
 * controller and editability come from the host once one is set, otherwise from the local setters.
 * A post-account swap is only noted by setRefusedPostAccountSwapping() and carried out when
 * controlTextDidEndEditing() follows.
 */
#include "slips/ZVNClearingFormLogic.h"

#include "foundation/StringExtensions.h"
#include "rules/CheckSum.h"
#include "rules/FieldFormatter.h"
#include "slips/AbstractSC.h"
#include "slips/SlipController.h"
#include "slips/ZVNSlipDataSource.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

SlipFormHost::~SlipFormHost() = default;

ZVNClearingFormView::~ZVNClearingFormView() = default;

ZVNClearingFormLogic::ZVNClearingFormLogic(ZVNClearingFormView& view, ZVNSlipDataSource* dataSource)
    : m_view(view), m_dataSource(dataSource)
{}

ZVNClearingFormLogic::~ZVNClearingFormLogic() = default;

std::unique_ptr<FieldFormatter> ZVNClearingFormLogic::formatterForIdentifier(const QString&) const
{
    return nullptr;
}

// Calls virtual methods of the derived form, so it must run after that form is fully constructed,
// not from this class's constructor. Each formatter's ownership passes to the view.
void ZVNClearingFormLogic::setupFormatters()
{
    for (const QString& identifier : identifiers()) {
        if (auto formatter = formatterForIdentifier(identifier))
            m_view.setFormatter(identifier, std::move(formatter));
    }
}

int ZVNClearingFormLogic::row() const
{
    // A host's answer stands even when it is negative; m_row is no fallback for it.
    return m_host ? m_host->selectedRow() : m_row;
}

std::shared_ptr<Payment> ZVNClearingFormLogic::shownPayment() const
{
    return m_host ? m_host->shownPayment() : nullptr;
}

bool ZVNClearingFormLogic::isEditable() const
{
    return m_host ? m_host->isShowingCurrentPayments() : m_editable;
}

ZVNSlipDataSource* ZVNClearingFormLogic::dataSource() const
{
    return m_host ? m_host->currentDatasource() : m_dataSource;
}

AbstractSC* ZVNClearingFormLogic::controller() const
{
    return m_host ? m_host->slipControllerForDataSource() : m_controller;
}

QVariant ZVNClearingFormLogic::paymentValue(const QString& identifier) const
{
    ZVNSlipDataSource* source = dataSource();
    const int selected = row();
    // The invalid value returned for no source, no selection or several payments is shown by
    // showValue() as the placeholder.
    if (!source || selected < 0)
        return {};
    return source->slipControllerObjectValueForIdentifierRow(controller(), identifier, selected);
}

bool ZVNClearingFormLogic::writeValue(const QString& identifier, const QVariant& value)
{
    // Archived payments are read-only: nothing is written while their tab is shown.
    ZVNSlipDataSource* source = dataSource();
    const int selected = row();
    if (!source || selected < 0 || !isEditable())
        return false;
    return source->slipControllerSetObjectValueForIdentifierRow(controller(), value, identifier, selected);
}

void ZVNClearingFormLogic::showValue(const QString& identifier, const QVariant& value)
{
    QString text = value.isValid() ? value.toString() : QString();
    // A stored IBAN is compact; people read it in groups of four, as they type it. Only shown so.
    if (identifier == QLatin1String("benAccount") && CheckSum::checkIban(text))
        text = ibanFormattedString(text);
    if (text.isEmpty())
        m_view.displayDefaultTitle(identifier);
    else
        m_view.setFieldText(identifier, text);
}

void ZVNClearingFormLogic::updateFields()
{
    // With none or several selected, both the texts and the enabled states stay as they were.
    if (row() < 0)
        return;
    for (const QString& identifier : identifiers())
        showValue(identifier, paymentValue(identifier));
    const bool editable = isEditable();
    for (const QString& identifier : identifiers())
        m_view.setFieldEnabled(identifier, editable);
}

QString ZVNClearingFormLogic::committedText(const QString& identifier) const
{
    if (m_view.isDefaultTitleOrEmpty(identifier))
        return QString();
    return m_view.fieldText(identifier);
}

bool ZVNClearingFormLogic::validateField(const QString& identifier)
{
    // A null text is still wrapped in a valid QVariant and sent on, so emptying a field is a write
    // like any other, not a skipped one.
    return writeValue(identifier, QVariant(committedText(identifier)));
}

bool ZVNClearingFormLogic::textShouldEndEditing(const QString& identifier)
{
    // The result is dropped on purpose of the return below: the focus may leave even when the data
    // source refuses the value or the payment is read-only.
    validateField(identifier);
    return true;
}

void ZVNClearingFormLogic::controlTextDidEndEditing(const QString&)
{
    if (!m_isSwapping)
        return;
    // The account is copied and the pending state cleared before the view is called, so if the
    // swap itself ends editing again, this method returns at once instead of swapping twice.
    const QString account = m_refusedPostAccount;
    m_isSwapping = false;
    m_refusedPostAccount = QString();
    const QString kind = paymentTypeForPostAccount(account, true);
    // An account that asks for no other kind ends the pending swap without replacing the payment.
    if (!kind.isNull())
        m_view.swapSelectedPaymentToKind(kind, account);
}

bool ZVNClearingFormLogic::didFailToFormatString(const QString&, const QString&, const QString&)
{
    return false;
}

bool ZVNClearingFormLogic::checkField(const QString&)
{
    return true;
}

void ZVNClearingFormLogic::setRefusedPostAccountSwapping(const QString& account)
{
    m_refusedPostAccount = account;
    m_isSwapping = true;
}

QStringList ZVNClearingFormLogic::townsForZip(const QString& zip)
{
    return SlipController::townsForPostalCode(zip);
}

void ZVNClearingFormLogic::fillTownForZip(const QString& zipIdentifier, const QString& cityIdentifier)
{
    const QStringList towns = townsForZip(m_view.fieldText(zipIdentifier));
    if (towns.isEmpty())
        m_view.displayDefaultTitle(cityIdentifier);
    else
        m_view.setFieldText(cityIdentifier, towns.first());
    m_view.setChoices(cityIdentifier, towns);
    // Must come last, since the commit reads the town back from the view. For a code with towns A
    // and B, A is shown and committed while both are offered; for an unknown code the placeholder
    // makes it commit a null text. The postal code itself is not committed here.
    validateField(cityIdentifier);
}

// For example, "12.50 CHF" reads as 12.5 and passes, "1'234" reads as 1 and passes, while "0.00"
// and "-5" fail.
bool ZVNClearingFormLogic::checkAmountText(const QString& text) const
{
    // The number the text starts with: digits and one decimal point; thousands separators end it.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        negative = text.at(i++) == u'-';
    QString digits;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isDigit())
            digits.append(c);
        else if (c == u'.' && !point) {
            // A second point ends the number, so "1.2.3" reads as 1.2.
            point = true;
            digits.append(c);
        } else
            break;
    }
    bool ok = false;
    const double value = digits.toDouble(&ok);
    return ok && !negative && value > 0;
}

QString ZVNClearingFormLogic::paymentTypeForPostAccount(const QString& account, bool throughBank)
{
    return AbstractSC::paymentTypeForPostAccount(account, throughBank);
}

QStringList ZVNClearingFormLogic::isoCurrencies()
{
    // The table is read on the first call and kept for the life of the process; if the resource
    // can't be opened, the list stays empty from then on.
    static const QStringList currencies = [] {
        QStringList list;
        QFile file(QStringLiteral(":/ISO.json"));
        if (!file.open(QIODevice::ReadOnly))
            return list;
        for (const QJsonValue& item : QJsonDocument::fromJson(file.readAll()).array()) {
            const QString code = item.toObject().value(QStringLiteral("currencyISO")).toString();
            // Rows that share a currency add it once: EUR, CHF, EUR ends up as CHF, EUR after
            // sorting. A missing code reads as an empty string and is dropped by the length test.
            if (code.size() == 3 && !list.contains(code))
                list.append(code);
        }
        list.sort();
        return list;
    }();
    return currencies;
}
