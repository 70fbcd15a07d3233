// The widgets of the bank-transfer forms' own fields (domestic, red bank slips, Swiss IBAN,
// international and ISO 20022 transfers): one labelled control per field of the form's
// logic, laid out in reading order, implementing ZVNClearingFormView. Text fields run their formatter when
// left (a refusal is shown beside the field and handed to the logic), pop-ups and boxes call the logic's
// actions at once, the clearing field is a ZVNClearingField whose announcements only this form hears, and
// the clearing search opens as a window-modal WindowClearingController. The common fields of every slip
// (debit account, amount, date, ...) belong to the common form's view.
#pragma once

#include "slips/ZVNClearingFormView.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QDialog;
class QFormLayout;
class QLabel;
class QLineEdit;
class ZVNClearingField;
class ZVNClearingFormLogic;
class WindowClearingController;
class ZVNClearingsManager;
class ZVNSlipDataSource;

class ZVNClearingFormWidget : public QWidget, public ZVNClearingFormView
{
    Q_OBJECT

public:
    // The slip key ("CC", "VB", "EUROVB", "CH", "IPI", "ISO") chooses the logic.
    ZVNClearingFormWidget(const QString& slipKey, ZVNSlipDataSource* dataSource, QWidget* parent = nullptr,
                          const ZVNClearingsManager* directory = nullptr);
    ~ZVNClearingFormWidget() override;

    ZVNClearingFormLogic& logic() const { return *m_logic; }
    QWidget* control(const QString& identifier) const { return m_controls.value(identifier); }
    QLabel* refusalLabel(const QString& identifier) const { return m_refusals.value(identifier); }
    WindowClearingController* clearingSheet() const { return m_sheet.data(); }
    // The fields in keyboard order as last set (identifiers).
    QStringList tabOrder() const { return m_tabOrder; }
    // The own fields in the order they are laid out: as the slip is read.
    QStringList fieldOrder() const { return m_fieldOrder; }
    // Fills the form from the payment at the row.
    void showRow(int row);
    // A row of another form's control among the own fields (in the order of the calls): under the
    // account's row when it leads the form, else above the own fields; both share one label edge. The
    // identifiers are the fields the row shows: the logic hides the row by any of them.
    void insertLeadingRow(const QString& label, QWidget* field, const QStringList& identifiers = {});
    // The correction sheet last raised while it is up (tests).
    QDialog* correctionSheet() const;

    // ZVNClearingFormView
    QString fieldText(const QString& identifier) const override;
    void setFieldText(const QString& identifier, const QString& text) override;
    bool isDefaultTitleOrEmpty(const QString& identifier) const override;
    void displayDefaultTitle(const QString& identifier) override;
    void setFieldEnabled(const QString& identifier, bool enabled) override;
    void setFieldHidden(const QString& identifier, bool hidden) override;
    void setChoices(const QString& identifier, const QStringList& titles) override;
    void setFormatter(const QString& identifier, std::unique_ptr<FieldFormatter> formatter) override;
    void focusField(const QString& identifier) override;
    void setTabOrder(const QStringList& identifiers) override;
    void beep() override;
    void showAlert(const QString& titleKey, const QString& messageKey,
                   std::function<void()> completion) override;
    void openClearingSearch(ZVNClearingSearch& search, std::function<void(bool chosen)> completion) override;
    void openCorrectionSheet(CorrectionSheet sheet, const QString& text, bool swissOrLiechtensteinMessage,
                             CorrectionCompletion completion) override;
    void setMainWindowEnabled(bool enabled) override;
    void setClearingPreviousValue(const QString& text) override;
    void swapSelectedPaymentToKind(const QString& className, const QString& postAccount) override;
    void reloadDataOfCurrentTableview() override;

signals:
    // The window's part: enabling while a sheet is up, replacing the payment, reloading the row.
    void mainWindowEnabledChanged(bool enabled);
    void swapRequested(const QString& className, const QString& postAccount);
    void reloadRequested();

private:
    void addControl(const QString& identifier);
    void textFieldLeft(const QString& identifier);
    void choiceMade(const QString& identifier);

    std::unique_ptr<ZVNClearingFormLogic> m_logic;
    QFormLayout* m_layout;
    QHash<QString, QWidget*> m_controls;
    QHash<QString, QLabel*> m_refusals;
    QHash<QString, std::shared_ptr<FieldFormatter>> m_formatters;
    ZVNClearingField* m_clearingField = nullptr;
    // Parented to the window (a sheet), but it shows the logic's search state: deleted with the form.
    QPointer<WindowClearingController> m_sheet;
    ZVNClearingSearch* m_sheetSearch = nullptr;
    QStringList m_tabOrder;
    QStringList m_fieldOrder;
    // The texts the last fill showed: a field left unchanged commits nothing.
    QHash<QString, QString> m_shownTexts;
    int m_leadingRows = 0;
    // The rows of another form's controls, by the identifiers they show.
    QHash<QString, QWidget*> m_leadingFields;
    QPointer<QDialog> m_correctionSheet;
    bool m_filling = false;
};
