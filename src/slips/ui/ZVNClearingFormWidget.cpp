/*
 * Builds one form row per identifier of the slip's logic and serves as that logic's view. A user's
 * edit goes from the control through the identifier's formatter to the logic, which writes back
 * through setFieldText and its siblings. Controls, refusal labels and formatters share the
 * identifier as key, and an identifier without a control is passed over. While m_filling is set
 * the edit handlers do nothing, so filling the form is not taken for typing. Alerts and sheets
 * return at once and answer later, so their handlers compare the payment shown then with the one
 * that raised them.
 */
#include "slips/ui/ZVNClearingFormWidget.h"

#include "rules/TextLengthFormatter.h"

#include "foundation/Localization.h"
#include "rules/FieldFormatter.h"
#include "rules/ZVNISOCountries.h"
#include "slips/SlipControllerCH.h"
#include "slips/SlipControllerEUROVB.h"
#include "slips/SlipControllerISO.h"
#include "slips/SlipControllerVB.h"
#include "slips/ui/WindowClearingController.h"
#include "slips/ui/ZVNClearingField.h"
#include "slips/ui/ZVNFormatterCorrectionDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyle>
#include <algorithm>

namespace {
// The own fields as the slip is read: the account first, what the beneficiary is told (reference,
// message) before the bank's fields, the currency and its rate after them; the logic's order otherwise.
QStringList clearingFormReadingOrder(const QStringList& identifiers)
{
    // Lower ranks come first. The identifiers benClearing, currency, benAccount, reference get 2,
    // 3, 0, 1 and so end up as benAccount, reference, benClearing, currency.
    const auto rank = [](const QString& identifier) {
        if (identifier == QLatin1String("benAccount"))
            return 0;
        if (identifier == QLatin1String("benReference") || identifier == QLatin1String("reference") ||
            identifier == QLatin1String("benCommunications"))
            return 1;
        if (identifier == QLatin1String("currency") || identifier == QLatin1String("conversionRate"))
            return 3;
        return 2;
    };
    QStringList ordered = identifiers;
    // The sort must be stable: many identifiers share rank 2, and they have to keep the order the
    // logic gave them.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&rank](const QString& a, const QString& b) { return rank(a) < rank(b); });
    return ordered;
}

QString clearingFormTitle(const QString& identifier)
{
    return localizedStringFromTable(QStringLiteral("LocalizedSlipFieldTitles"), identifier);
}

// Decides that addControl makes a combo box, whose value is its item data. The constructor's casts
// to QComboBox rely on these identifiers being listed here.
bool clearingFormIsPopup(const QString& identifier)
{
    static const QStringList popups{QStringLiteral("currency"), QStringLiteral("benCountryISO"),
                                    QStringLiteral("bankCountryISO"), QStringLiteral("bankInstructions")};
    return popups.contains(identifier);
}

// These fields become check boxes and travel as the texts "1" and "0". The box carries its own
// title, so its row gets no label.
bool clearingFormIsBox(const QString& identifier)
{
    return identifier == QLatin1String("isSwift") || identifier == QLatin1String("isIban") ||
           identifier == QLatin1String("isBic");
}

// The charges codes each form stores, with the words the user reads.
QList<std::pair<QString, QString>> clearingFormCharges(const QString& slipKey)
{
    // The first of each pair becomes the item data and is what fieldText returns; the second is
    // the visible title. Choosing SHA on a CH form therefore yields "2", while SHAR on an ISO form
    // yields "SHAR".
    if (slipKey == QLatin1String("ISO"))
        return {{QStringLiteral("DEBT"), QStringLiteral("DEBT")},
                {QStringLiteral("CRED"), QStringLiteral("CRED")},
                {QStringLiteral("SHAR"), QStringLiteral("SHAR")}};
    return {{QStringLiteral("0"), QStringLiteral("OUR")},
            {QStringLiteral("1"), QStringLiteral("BEN")},
            {QStringLiteral("2"), QStringLiteral("SHA")}};
}

// Lets the shared country list fill a combo box without knowing about widgets. It borrows the box,
// so it must not outlive it; the constructor uses it as a local for one fill.
class ClearingFormCountryTarget : public CountryPopupTarget
{
public:
    explicit ClearingFormCountryTarget(QComboBox& box) : m_box(box) {}
    void removeAllItems() override { m_box.clear(); }
    void addItemWithTitle(const QString& title) override
    {
        // The ISO code goes into the item data, so the logic reads and writes codes while the user
        // sees names. A title without a code gets an empty text as data, which makes fieldText
        // report no choice instead of the title.
        const QString code = ZVNISOCountries::sharedZVNISOCountries().isoCodeForCountry(title);
        m_box.addItem(title, code.isNull() ? QString(QLatin1String("")) : code);
    }
    void addSeparatorItem() override { m_box.insertSeparator(m_box.count()); }

private:
    QComboBox& m_box;
};
} // namespace

// The order of the steps matters: the logic comes first because it names the fields, then the
// controls are made, then the popups get their items, and the formatters follow last. A slip key
// that is not listed gets a SlipControllerCC.
ZVNClearingFormWidget::ZVNClearingFormWidget(const QString& slipKey, ZVNSlipDataSource* dataSource,
                                             QWidget* parent, const ZVNClearingsManager* directory)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Slip") + slipKey);
    ZVNClearingFormView& view = *this;
    if (slipKey == QLatin1String("VB"))
        m_logic = std::make_unique<SlipControllerVB>(view, dataSource, directory);
    else if (slipKey == QLatin1String("EUROVB"))
        m_logic = std::make_unique<SlipControllerEUROVB>(view, dataSource, directory);
    else if (slipKey == QLatin1String("CH"))
        m_logic = std::make_unique<SlipControllerCH>(view, dataSource, directory);
    else if (slipKey == QLatin1String("IPI"))
        m_logic = std::make_unique<SlipControllerIPI>(view, dataSource);
    else if (slipKey == QLatin1String("ISO"))
        m_logic = std::make_unique<SlipControllerISO>(view, dataSource);
    else
        m_logic = std::make_unique<SlipControllerCC>(view, dataSource, directory);

    m_layout = new QFormLayout(this);
    m_layout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_layout->setHorizontalSpacing(8);
    m_layout->setVerticalSpacing(4);
    m_layout->setContentsMargins(8, 8, 8, 8);
    m_fieldOrder = clearingFormReadingOrder(m_logic->identifiers());
    for (const QString& identifier : std::as_const(m_fieldOrder))
        addControl(identifier);

    // A form without this field yields a null control, and the cast of null stays null, so the
    // block is skipped. The same holds for the country and currency lookups below.
    if (auto* charges = qobject_cast<QComboBox*>(m_controls.value(QStringLiteral("bankInstructions")))) {
        for (const auto& [code, title] : clearingFormCharges(slipKey))
            charges->addItem(title, code);
    }
    for (const QString& country : {QStringLiteral("benCountryISO"), QStringLiteral("bankCountryISO")}) {
        if (auto* box = qobject_cast<QComboBox*>(m_controls.value(country))) {
            ClearingFormCountryTarget target(*box);
            ZVNISOCountries::sharedZVNISOCountries().populateCountryPopup(target);
        }
    }
    // Title and data are both the currency code, so setFieldText finds a stored code by its data.
    if (slipKey == QLatin1String("ISO") || slipKey == QLatin1String("IPI")) {
        if (auto* currency = qobject_cast<QComboBox*>(m_controls.value(QStringLiteral("currency"))))
            for (const QString& code : ZVNClearingFormLogic::isoCurrencies())
                currency->addItem(code, code);
    }
    // Wired after the loop, when both controls exist. The clearing field needs the account to
    // compare its number with the IBAN's institution; the cast gives null, and nothing is
    // observed, when the logic is no SlipControllerCC.
    if (m_clearingField) {
        m_clearingField->setBenAccountField(
            qobject_cast<QLineEdit*>(m_controls.value(QStringLiteral("benAccount"))));
        if (auto* cc = dynamic_cast<SlipControllerCC*>(m_logic.get()))
            cc->observeClearingField(m_clearingField);
    }
    // Comes after the controls because setFormatter looks its field up to bound the typed length;
    // for a field that did not exist yet that bound would be lost.
    m_logic->setupFormatters();
}

ZVNClearingFormWidget::~ZVNClearingFormWidget()
{
    // The sheet's parent is the window and not this form, so Qt would not destroy it along with
    // the form.
    delete m_sheet.data();
}

// Picks the control by identifier and connects the signal that reports a user's change. Boxes and
// popups use clicked and activated, which setChecked and setCurrentIndex do not emit, so a fill
// from the logic does not come back as a choice.
void ZVNClearingFormWidget::addControl(const QString& identifier)
{
    QWidget* control = nullptr;
    if (identifier == QLatin1String("benClearing")) {
        m_clearingField = new ZVNClearingField(this);
        m_clearingField->setDefaultTitle(clearingFormTitle(identifier));
        // ZVNClearingField connected its own handler to this signal in its constructor, and Qt
        // calls slots in the order of connection. The number has thus been through the field's
        // logic before the form's logic is asked. This field does not pass through textFieldLeft.
        connect(m_clearingField, &QLineEdit::editingFinished, this, [this, identifier] {
            if (!m_filling)
                m_logic->textShouldEndEditing(identifier);
        });
        control = m_clearingField;
    } else if (clearingFormIsBox(identifier)) {
        auto* box = new QCheckBox(clearingFormTitle(identifier), this);
        connect(box, &QCheckBox::clicked, this, [this, identifier] { choiceMade(identifier); });
        control = box;
    } else if (clearingFormIsPopup(identifier) || (identifier == QLatin1String("currency"))) {
        auto* popup = new QComboBox(this);
        connect(popup, &QComboBox::activated, this, [this, identifier] { choiceMade(identifier); });
        control = popup;
    } else {
        auto* field = new QLineEdit(this);
        field->setPlaceholderText(clearingFormTitle(identifier));
        if (identifier == QLatin1String("benAccount")) {
            // A Swiss IBAN shown in its groups must be read whole, without scrolling the field.
            const int text =
                field->fontMetrics().horizontalAdvance(QStringLiteral("CH00 0000 0000 0000 0000 0"));
            field->setMinimumWidth(text + 2 * field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 12);
        }
        connect(field, &QLineEdit::editingFinished, this, [this, identifier] { textFieldLeft(identifier); });
        control = field;
    }
    control->setObjectName(identifier);
    control->setProperty("zvnIdentifier", identifier);
    auto* refusal = new QLabel(this);
    refusal->setForegroundRole(QPalette::BrightText);
    refusal->setWordWrap(true);
    refusal->hide();
    // Control and refusal label share a wrapper widget, and the layout knows only that wrapper.
    // Code that looks for a row must therefore ask for control->parentWidget(), as setFieldHidden
    // and insertLeadingRow do.
    auto* row = new QWidget(this);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(8);
    control->setParent(row);
    rowLayout->addWidget(control, 1);
    rowLayout->addWidget(refusal);
    m_layout->addRow(clearingFormIsBox(identifier) ? QString() : clearingFormTitle(identifier), row);
    m_controls.insert(identifier, control);
    m_refusals.insert(identifier, refusal);
}

// Fills the form for one payment. The row is set before updateFields so that the logic reads the
// right payment, and refusals left from the payment shown before are hidden.
void ZVNClearingFormWidget::showRow(int row)
{
    m_filling = true;
    m_logic->setRow(row);
    m_logic->updateFields();
    if (auto* iso = dynamic_cast<SlipControllerISO*>(m_logic.get()))
        iso->clearCache();
    for (QLabel* refusal : std::as_const(m_refusals))
        refusal->hide();
    // Remembers what the fill put into each text field. It has to run after updateFields, since
    // textFieldLeft compares against these texts to tell an untouched field from an edited one.
    m_shownTexts.clear();
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it)
        if (auto* field = qobject_cast<QLineEdit*>(it.value()))
            m_shownTexts.insert(it.key(), field->text());
    m_filling = false;
}

QDialog* ZVNClearingFormWidget::correctionSheet() const
{
    return m_correctionSheet.data();
}

// Adds a row that the form's owner supplies. Its widget is registered under the given identifiers,
// so that setFieldHidden can hide the row even though the form has no control of that name.
void ZVNClearingFormWidget::insertLeadingRow(const QString& label, QWidget* field,
                                             const QStringList& identifiers)
{
    field->setParent(this);
    for (const QString& identifier : identifiers)
        m_leadingFields.insert(identifier, field);
    // The slip is read account first: the rows go under the account's row when the form has one.
    int first = 0;
    if (QWidget* account = m_controls.value(QStringLiteral("benAccount"))) {
        int row = -1;
        QFormLayout::ItemRole role = QFormLayout::FieldRole;
        m_layout->getWidgetPosition(account->parentWidget(), &row, &role);
        if (row == 0)
            first = 1;
    }
    // The running count keeps the rows in call order. With the account in row 0, the first call
    // inserts at 1 and the second at 2; without an account they go to 0 and 1.
    m_layout->insertRow(first + m_leadingRows++, label, field);
}

// Takes over an edited text in stages: skip if untouched, parse with the formatter, ask the logic
// for its consent, then record and announce. A refusal at either check puts the focus back and
// leaves the text unannounced.
void ZVNClearingFormWidget::textFieldLeft(const QString& identifier)
{
    if (m_filling)
        return;
    auto* field = qobject_cast<QLineEdit*>(m_controls.value(identifier));
    if (!field)
        return;
    // Moving through the form writes nothing: a field still showing what the fill put there is left alone.
    if (!field->isModified() && m_shownTexts.contains(identifier) &&
        m_shownTexts.value(identifier) == field->text())
        return;
    QLabel* refusal = m_refusals.value(identifier);
    refusal->hide();
    // An empty text skips the formatter, so clearing a field is decided by the logic alone.
    if (const auto formatter = m_formatters.value(identifier); formatter && !field->text().isEmpty()) {
        QVariant object;
        QString description;
        if (!formatter->getObjectValueForStringErrorDescription(&object, field->text(), &description)) {
            // The logic has the last word on a text the formatter rejects. False means refused;
            // true lets the text go on as typed to the checks below, unless a swap to another slip
            // kind is under way.
            if (!m_logic->didFailToFormatString(identifier, field->text(), description)) {
                // A refused text stays for the user to mend; the reason shows beside the field.
                refusal->setText(description.isEmpty()
                                     ? localizedMiscString(QStringLiteral("clearingFormFieldRefused"))
                                     : description);
                refusal->show();
                // The modified flag and the remembered text are left as they were, so leaving the
                // field again runs the check again.
                field->setFocus();
                return;
            }
            if (m_logic->isSwapping()) {
                // An account of another slip kind: the payment becomes that kind with it; this one keeps
                // what it had (an undo brings it back as it was).
                field->setModified(false);
                m_logic->controlTextDidEndEditing(identifier);
                return;
            }
        } else {
            // An accepted text is written back from the parsed object, so the field shows the
            // formatter's own spelling and fieldText returns that to the logic.
            m_filling = true;
            field->setText(formatter->stringForObjectValue(object));
            m_filling = false;
        }
    }
    if (!m_logic->textShouldEndEditing(identifier)) {
        field->setFocus();
        return;
    }
    // Recorded before the logic is told, so a second editingFinished for the same text, such as a
    // loss of focus after Return, ends at the comparison above instead of announcing it twice.
    field->setModified(false);
    m_shownTexts.insert(identifier, field->text());
    m_logic->controlTextDidEndEditing(identifier);
}

// Sends a user's choice to the logic. Some choices have a saving method of their own; the others
// go to validateField under their identifier.
void ZVNClearingFormWidget::choiceMade(const QString& identifier)
{
    if (m_filling)
        return;
    const QString value = fieldText(identifier);
    if (auto* ipi = dynamic_cast<SlipControllerIPI*>(m_logic.get())) {
        // The ISO case is tested inside the IPI one because it handles other fields: isIban and
        // isBic here, isSwift and bankInstructions for a plain IPI logic. On an ISO form a charges
        // choice therefore reaches validateField and not saveBankInstructionField.
        if (auto* iso = dynamic_cast<SlipControllerISO*>(ipi)) {
            if (identifier == QLatin1String("isIban"))
                return iso->dealIban(value == QLatin1String("1"));
            if (identifier == QLatin1String("isBic"))
                return iso->dealBic(value == QLatin1String("1"));
        } else if (identifier == QLatin1String("isSwift")) {
            return ipi->saveIsSwiftField(value == QLatin1String("1"));
        } else if (identifier == QLatin1String("bankInstructions")) {
            return ipi->saveBankInstructionField(value);
        }
    }
    m_logic->validateField(identifier);
}

// Gives the value of any kind of control as one text. An unknown identifier gives an empty one, so
// callers cannot tell a missing field from an empty field.
QString ZVNClearingFormWidget::fieldText(const QString& identifier) const
{
    QWidget* control = m_controls.value(identifier);
    if (auto* field = qobject_cast<QLineEdit*>(control))
        return field->text();
    if (auto* box = qobject_cast<QCheckBox*>(control))
        return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto* popup = qobject_cast<QComboBox*>(control)) {
        // Item data wins over the title. With no item selected the data is invalid and currentText
        // is used, which is empty for a popup that cannot be edited.
        const QVariant data = popup->currentData();
        return data.isValid() ? data.toString() : popup->currentText();
    }
    return QString();
}

void ZVNClearingFormWidget::setFieldText(const QString& identifier, const QString& text)
{
    QWidget* control = m_controls.value(identifier);
    // The old flag is restored rather than set to false, because this also runs inside showRow's
    // fill, where the handlers must stay silent until the whole form is done.
    const bool filling = m_filling;
    m_filling = true;
    if (auto* field = qobject_cast<QLineEdit*>(control)) {
        field->setText(text);
        if (field == m_clearingField)
            m_clearingField->setCorrectColor();
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
        // Anything but "1" unchecks the box, an empty text included.
        box->setChecked(text == QLatin1String("1"));
    } else if (auto* popup = qobject_cast<QComboBox*>(control)) {
        // Codes are tried before titles. On a CH form "2" finds the SHA item by its data, and
        // "SHA" finds the same item by its title. A text that matches neither gives -1, which
        // leaves nothing selected.
        int index = popup->findData(text);
        if (index < 0)
            index = popup->findText(text);
        popup->setCurrentIndex(index);
    }
    m_filling = filling;
}

bool ZVNClearingFormWidget::isDefaultTitleOrEmpty(const QString& identifier) const
{
    QWidget* control = m_controls.value(identifier);
    // A popup counts as empty with nothing selected or with an empty first item. A check box does
    // not count as empty, since its text is "0" or "1".
    if (auto* popup = qobject_cast<QComboBox*>(control))
        return popup->currentIndex() <= 0 && fieldText(identifier).isEmpty();
    return fieldText(identifier).isEmpty();
}

void ZVNClearingFormWidget::displayDefaultTitle(const QString& identifier)
{
    QWidget* control = m_controls.value(identifier);
    const bool filling = m_filling;
    m_filling = true;
    // Clearing a line edit brings its placeholder back. A popup returns to its first item if that
    // one carries no value; if the first item carries a code, index 0 would mean a real choice, so
    // the selection is removed instead. Check boxes are left alone.
    if (auto* field = qobject_cast<QLineEdit*>(control))
        field->clear();
    else if (auto* popup = qobject_cast<QComboBox*>(control))
        popup->setCurrentIndex(popup->count() > 0 && popup->itemData(0).toString().isEmpty() ? 0 : -1);
    m_filling = filling;
}

void ZVNClearingFormWidget::setFieldEnabled(const QString& identifier, bool enabled)
{
    if (QWidget* control = m_controls.value(identifier))
        control->setEnabled(enabled);
}

void ZVNClearingFormWidget::setFieldHidden(const QString& identifier, bool hidden)
{
    // The form's own control is looked up first and its wrapper row hidden; a leading field sits
    // in the layout directly, so it is passed as it is. Either way the label goes with the row.
    if (QWidget* control = m_controls.value(identifier))
        m_layout->setRowVisible(control->parentWidget(), !hidden);
    else if (QWidget* row = m_leadingFields.value(identifier))
        m_layout->setRowVisible(row, !hidden);
}

void ZVNClearingFormWidget::setChoices(const QString& identifier, const QStringList& titles)
{
    auto* popup = qobject_cast<QComboBox*>(m_controls.value(identifier));
    if (!popup) {
        // A town field offers its towns as completions.
        return;
    }
    // Kept because clear() drops the selection and the first item added afterwards becomes current
    // by itself. Setting the old value again undoes that: it is selected if it is still offered,
    // otherwise nothing is.
    const QString current = fieldText(identifier);
    popup->clear();
    for (const QString& title : titles)
        popup->addItem(title, title);
    setFieldText(identifier, current);
}

void ZVNClearingFormWidget::setFormatter(const QString& identifier, std::unique_ptr<FieldFormatter> formatter)
{
    // A bounded text stops at its length as it is typed or pasted.
    if (auto* field = qobject_cast<QLineEdit*>(m_controls.value(identifier))) {
        // Read while the formatter is still held here, since the insert below moves it away.
        // Without a positive limit the field gets 32767, the line edit's own default, so a bound
        // from an earlier formatter does not linger.
        const qsizetype limit = TextLengthFormatter::limitOf(formatter.get());
        field->setMaxLength(limit > 0 ? int(limit) : 32767);
    }
    // Replaces an earlier formatter for the field. Shared ownership lets textFieldLeft go on using
    // the one it fetched even if the logic sets a new one during the call.
    m_formatters.insert(identifier, std::shared_ptr<FieldFormatter>(std::move(formatter)));
}

void ZVNClearingFormWidget::focusField(const QString& identifier)
{
    if (QWidget* control = m_controls.value(identifier))
        control->setFocus();
}

// Chains the controls pairwise. An identifier without a control is skipped and the previous one
// kept, so for A, a missing B and C the tab goes from A to C.
void ZVNClearingFormWidget::setTabOrder(const QStringList& identifiers)
{
    m_tabOrder = identifiers;
    QWidget* previous = nullptr;
    for (const QString& identifier : identifiers) {
        QWidget* control = m_controls.value(identifier);
        if (!control)
            continue;
        // The class name is needed because this class's own setTabOrder hides the QWidget one.
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

void ZVNClearingFormWidget::beep()
{
    QApplication::beep();
}

// Returns as soon as the box is open; the completion runs when it is closed. The box deletes
// itself then, and with this form as the connection's context nothing is called once the form is
// gone.
void ZVNClearingFormWidget::showAlert(const QString& titleKey, const QString& messageKey,
                                      std::function<void()> completion)
{
    auto* box = new QMessageBox(QMessageBox::Warning, localizedAlertString(titleKey),
                                localizedAlertString(messageKey), QMessageBox::Ok, window());
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this,
            [this, raisedFor = m_logic->shownPayment(), completion = std::move(completion)] {
                // What follows the alert is for the payment it was raised for, and only while it is shown.
                if (completion && m_logic->shownPayment() == raisedFor)
                    completion();
            });
    box->open();
}

void ZVNClearingFormWidget::openClearingSearch(ZVNClearingSearch& search,
                                               std::function<void(bool)> completion)
{
    // The sheet is reused while the logic passes the same search object. It holds a reference to
    // that object, so another search needs a new sheet.
    if (!m_sheet || m_sheetSearch != &search) {
        delete m_sheet.data();
        m_sheet = new WindowClearingController(search, window());
        m_sheetSearch = &search;
    }
    m_sheet->refreshFromSearch();
    // Removes the handler of the previous opening. The sheet lives on between searches, so without
    // this the older completions would run again as well.
    m_sheet->disconnect(this);
    // The completion is called on Cancel too, with false. It gets true only for code 1 with the
    // same payment still shown.
    connect(m_sheet, &QDialog::finished, this,
            [this, raisedFor = m_logic->shownPayment(), completion = std::move(completion)](int code) {
                // A bank chosen for another payment than the one shown now is not taken.
                completion(code == 1 && m_logic->shownPayment() == raisedFor);
            });
    m_sheet->open();
}

namespace {
// Iban leaves the switch and takes the return after it, which also covers a value outside the
// enumeration. Having no default lets compilers that check enum switches report an enumerator that
// is not handled.
ZVNFormatterCorrectionController::Kind clearingFormSheetKind(ZVNClearingFormView::CorrectionSheet sheet)
{
    switch (sheet) {
    case ZVNClearingFormView::CorrectionSheet::PaWithoutRef:
        return ZVNFormatterCorrectionController::Kind::CorrPaWithoutRef;
    case ZVNClearingFormView::CorrectionSheet::IbanCH:
        return ZVNFormatterCorrectionController::Kind::CorrIbanCH;
    case ZVNClearingFormView::CorrectionSheet::IbanInSEPA:
        return ZVNFormatterCorrectionController::Kind::CorrIBANInSEPA;
    case ZVNClearingFormView::CorrectionSheet::Bic:
        return ZVNFormatterCorrectionController::Kind::CorrBic;
    case ZVNClearingFormView::CorrectionSheet::Iban:
        break;
    }
    return ZVNFormatterCorrectionController::Kind::CorrIBAN;
}
} // namespace

// Asks for a corrected text without waiting for it. The answer has three outcomes: the payment has
// changed and the text is dropped, a value goes to the completion, or the sheet was cancelled. The
// first and last skip the completion, so they must enable the window themselves.
void ZVNClearingFormWidget::openCorrectionSheet(CorrectionSheet sheet, const QString& text,
                                                bool swissOrLiechtensteinMessage,
                                                CorrectionCompletion completion)
{
    ZVNFormatterCorrectionDialog::Request request;
    request.kind = clearingFormSheetKind(sheet);
    request.refusedText = text;
    // The Swiss or Liechtenstein wording applies to the SEPA sheet alone; for the other kinds the
    // flag is ignored.
    request.chli = sheet == CorrectionSheet::IbanInSEPA && swissOrLiechtensteinMessage;
    request.form = this;
    // The logic disables the window before it asks for the sheet and enables it again in its completion.
    QWidget* focused = focusWidget();
    // The focused widget is held in a QPointer because it may be destroyed while the sheet is
    // open; the focus is then not restored.
    m_correctionSheet = ZVNFormatterCorrectionDialog::raise(
        this, request,
        [this, focused = QPointer<QWidget>(focused), raisedFor = m_logic->shownPayment(),
         completion = std::move(completion)](const ZVNFormatterCorrectionController::Result& result) {
            if (m_logic->shownPayment() != raisedFor) {
                // The answer belongs to the payment the sheet was raised for, which is no longer shown:
                // it goes into no other one.
                setMainWindowEnabled(true);
                return;
            }
            // A value is present after OK and after Clear. OK with a text calls the completion
            // with true and that text, Clear with false; an empty text counts as false even
            // without Clear.
            if (result.correctedValue) {
                // OK hands over the accepted text; Clear an empty one, which the logic takes as cleared.
                completion(!result.cleared && !result.correctedValue->isEmpty(), *result.correctedValue);
                // The sheet settled the refused field: its reason no longer applies.
                for (QLabel* refusal : std::as_const(m_refusals))
                    refusal->hide();
                return;
            }
            // Cancelled: the form stays as it was (the refused text stays in its field, unwritten), only
            // the window takes commands again.
            setMainWindowEnabled(true);
            if (focused)
                focused->setFocus(Qt::OtherFocusReason);
        });
}

// The form does not touch the window itself; it only announces the wish, and whoever is connected
// to the signal acts on it.
void ZVNClearingFormWidget::setMainWindowEnabled(bool enabled)
{
    emit mainWindowEnabledChanged(enabled);
}

// Does nothing on a form without a benClearing field, where m_clearingField stays unset.
void ZVNClearingFormWidget::setClearingPreviousValue(const QString& text)
{
    if (m_clearingField)
        m_clearingField->logic().setPreviousStringValue(text);
}

// Passed on as a signal, since replacing this form by another slip kind is not something the form
// can do to itself.
void ZVNClearingFormWidget::swapSelectedPaymentToKind(const QString& className, const QString& postAccount)
{
    emit swapRequested(className, postAccount);
}

void ZVNClearingFormWidget::reloadDataOfCurrentTableview()
{
    emit reloadRequested();
}
