// What the logic of the bank-transfer forms (domestic, Swiss IBAN, international and ISO 20022
// transfers) asks of the widgets that show it. Every control is addressed by its field identifier (the
// payment attribute's name, as the form's identifier maps name it): a text field by its text, a pop-up by
// its selected title, a check box by "1" or "0", a choice matrix or the charges pop-up by the code it stands
// for. The forms' widgets implement it; the tests implement it with a table of texts.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class FieldFormatter;
class ZVNClearingSearch;

class ZVNClearingFormView
{
public:
    // The correction sheets a bank-transfer form raises.
    enum class CorrectionSheet { PaWithoutRef, IbanCH, Iban, IbanInSEPA, Bic };
    // Ends with whether the user confirmed, and the corrected text.
    using CorrectionCompletion = std::function<void(bool confirmed, const QString& correctedValue)>;

    virtual ~ZVNClearingFormView();

    virtual QString fieldText(const QString& identifier) const = 0;
    virtual void setFieldText(const QString& identifier, const QString& text) = 0;
    // Whether the control shows nothing or its placeholder (default title).
    virtual bool isDefaultTitleOrEmpty(const QString& identifier) const = 0;
    virtual void displayDefaultTitle(const QString& identifier) = 0;
    virtual void setFieldEnabled(const QString& identifier, bool enabled) = 0;
    virtual void setFieldHidden(const QString& identifier, bool hidden) = 0;
    // The items of a pop-up, or the list of a combo box.
    virtual void setChoices(const QString& identifier, const QStringList& titles) = 0;
    // A new formatter for a text control (the logic keeps none).
    virtual void setFormatter(const QString& identifier, std::unique_ptr<FieldFormatter> formatter) = 0;
    virtual void focusField(const QString& identifier) = 0;
    // The keyboard order of the visible fields, from the first to the last (which leads back to the first).
    virtual void setTabOrder(const QStringList& identifiers) = 0;
    virtual void beep() = 0;
    // An alert sheet with the texts of two keys of the alert table; `completion` runs when it ends.
    virtual void showAlert(const QString& titleKey, const QString& messageKey,
                           std::function<void()> completion) = 0;
    // The clearing search sheet over the given search state; ends with whether the user chose an entry.
    virtual void openClearingSearch(ZVNClearingSearch& search,
                                    std::function<void(bool chosen)> completion) = 0;
    virtual void openCorrectionSheet(CorrectionSheet sheet, const QString& text,
                                     bool swissOrLiechtensteinMessage, CorrectionCompletion completion) = 0;
    // While a sheet is up the main window takes no other command.
    virtual void setMainWindowEnabled(bool enabled) = 0;
    // The clearing field keeps the number it holds as unchanged (no new announcement when left as is).
    virtual void setClearingPreviousValue(const QString& text) = 0;
    // The payment on screen is replaced by one of another kind with the same values ("PaymentQRMANUAL"
    // after a QR-IBAN), or by the kind a refused post account asks for.
    virtual void swapSelectedPaymentToKind(const QString& className, const QString& postAccount) = 0;
    // The payments table shows the changed row again, keeping its selection.
    virtual void reloadDataOfCurrentTableview() = 0;
};
