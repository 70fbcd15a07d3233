// The base of every slip form's logic: the object that shows one payment of one slip kind in the slip
// box under the payments list, puts each of the payment's values into the matching control of its view
// and writes a value back when the user leaves a control. It never touches a payment's fields itself: it
// reads and writes them through the shown list's ZVNSlipDataSource, addressing each by its identifier
// (the payment attribute's name) and the selected row.
//
// A control is known by its integer tag (the view's "zvnTag"); the form's field maps (ZVNSlipFieldMaps,
// chosen by setIdentifiersFileName) translate tags to identifiers and back. Values move between payment
// and controls through the pseudo accessors, one hook per identifier (pseudoSetFieldForIdentifier,
// pseudoFieldForIdentifier) that each form overrides for the identifiers its controls show in their own
// way; the base shows a value in the control of the identifier's tag.
//
// The slip container creates one controller per slip key, calls init(), hands it both lists' data
// sources and selections and its host, and keeps it. Forms are subclasses; everything is overridable
// where a form does something of its own. Main thread only.
#pragma once

#include "slips/ZVNSlipFieldMaps.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class Payment;
class ZVNSlipBox;
class ZVNSlipDataSource;
class ZVNSlipFormView;
class ZVNSlipHost;
class ZVNSlipListSelection;

class AbstractSC : public QObject
{
    Q_OBJECT

public:
    static constexpr int noTag = -1;

    explicit AbstractSC(QObject* parent = nullptr);
    ~AbstractSC() override;

    // Runs setIdentifiersFileName, then loads both maps. Called once by whoever creates the controller;
    // the maps are also loaded on first use when nobody did.
    virtual void init();

    // --- Resources -------------------------------------------------------------------------------------
    // Chooses the form's map names; the base names the empty maps. Forms call setIdentifiersFileNameSuffix.
    virtual void setIdentifiersFileName();
    void setIdentifiersFileNameSuffix(const QString& suffix);
    void setIdentifiersFileNames(const QString& identifiersFileName, const QString& tagsFileName);
    QString identifiersFileName() const { return identifiersFileName_; }
    QString tagsFileName() const { return tagsFileName_; }
    // The maps (loaded on first use): tag (decimal text) -> identifier, identifier -> tag.
    const ZVNSlipFieldMaps& fieldMaps();
    QHash<QString, QString> allIdentifiers() { return fieldMaps().identifiersForTags(); }
    QHash<QString, int> allTags() { return fieldMaps().tagsForIdentifiers(); }

    // The name of the form's view (the box makes its widgets by this name).
    virtual QString nibName() const;
    static QString missingNibName();
    virtual QString slipBackgroundImageName() const { return QString(); }
    // The suffix T of the form's default-text table "LocalizedTFDefaults<T>"; null for none.
    virtual QString defaultTextTableSuffix() const { return QString(); }
    // The placeholder of the control with the tag (decimal text): the text under that key in the form's
    // default-text table, "" when the table lacks it; null when the form has no table.
    virtual QString zvnDefaultTextForTag(const QString& tag) const;
    static QString defaultTextFromTable(const QString& tableSuffix, const QString& tag);
    static QString defaultMyAccountsPopupTitle();

    // --- Collaborators ---------------------------------------------------------------------------------
    // The form's view (not owned: the box owns the widgets). Set by showInBox, or directly (tests).
    ZVNSlipFormView* view() const { return view_; }
    void setView(ZVNSlipFormView* view);
    // The lists' data sources and selections (not owned; they outlive the controller).
    void setCurrentPaymentsDataSource(ZVNSlipDataSource* dataSource, const ZVNSlipListSelection* selection);
    void setDonePaymentsDataSource(ZVNSlipDataSource* dataSource, const ZVNSlipListSelection* selection);
    ZVNSlipDataSource* currentPaymentsDataSource() const { return currentDataSource_; }
    ZVNSlipDataSource* donePaymentsDataSource() const { return doneDataSource_; }
    // The data source and selection of the tab now shown (the archives' on any tab but current payments).
    ZVNSlipDataSource* currentDatasource() const;
    const ZVNSlipListSelection* currentSelection() const;
    bool showsCurrentPayments() const;
    void setHost(ZVNSlipHost* host) { host_ = host; }
    ZVNSlipHost* host() const { return host_; }

    // --- Showing ---------------------------------------------------------------------------------------
    // Makes the view once (through the box) and shows it in the box; then setupPopup.
    virtual void showInBox(ZVNSlipBox& box);
    // After the view is made: hides the recurrence controls (forms add their formatters).
    virtual void awakeFromNib();
    virtual void setupFormatters();
    virtual void setupPopup() {}
    // The title the container's title field shows for this form ("" for none).
    virtual QString slipSummaryTitle() const { return QStringLiteral(""); }
    virtual void updateUI() {}
    // Called each time the form is shown.
    virtual void clearCache() {}

    // --- Rows and payments -----------------------------------------------------------------------------
    // The selected row of the shown list: the row, or -1 (nothing) or -2 (several).
    int getRow() const;
    // The payment of the selected row; null for a negative row.
    virtual std::shared_ptr<Payment> selectedPayment() const;

    // --- Filling ---------------------------------------------------------------------------------------
    // Fills the form from the selected payment, field by field through the maps and the data source. A
    // negative row leaves the form as it is. Reads only: no field of the payment is written.
    void updateFieldsBase();
    virtual void updateFields() { updateFieldsBase(); }
    virtual void reloadData() { updateFields(); }
    virtual void clearAllFields();
    void clearFields(const QList<int>& tags);
    // The form's controls (tags), in the order they are enabled, cleared and coloured: the view's.
    virtual QList<int> allFields() const;
    virtual void setAllFieldsEnabled(bool enabled);
    void checkFieldsEnabled();
    void checkFieldsColor();
    void checkRecurrenceIconHidden();
    void dealRecurrenciesInterface();
    void defineRecurrence();

    // --- Committing ------------------------------------------------------------------------------------
    // The control being edited when it is one of the form's, else noTag.
    int firstResponderField() const;
    // Whether the field being edited may be left (YES when none is); forms test their fields.
    virtual bool isSelectedFieldValid();
    // Commits the field being edited, if any.
    virtual void validateSelectedField();
    // Gives the focus back to the field left with a text its formatter refuses (the one that made
    // isSelectedFieldValid answer NO); nothing when none holds such a text.
    void focusRefusedField();
    virtual bool checkField(int tag);
    // Commits one control's value into the selected payment through the shown data source; a negative
    // row or a control without identifier commits nothing. Answers what the data source answered.
    virtual bool validateField(int tag);
    // The value a control commits under an identifier (the rules of "myAccountName", "date", "benZip",
    // "amount", and the text of any other; its default title or "" commits no value).
    virtual QVariant valueToCommitForField(int tag, const QString& identifier);
    // The view's end of editing of a control: checkField, then validateField. Forms that decide more
    // override it. Answers whether the control may be left.
    virtual bool controlTextShouldEndEditing(int tag);
    // A control's formatter refused the text typed so far: a console line, then the editing ends.
    void controlDidFailToValidatePartialString(int tag, const QString& partialString, const QString& error);

    // --- Tags and identifiers --------------------------------------------------------------------------
    QString identifierForTag(int tag);
    int tagForIdentifier(const QString& identifier);
    // The control of an identifier in the view: its tag, or noTag when the view has none.
    int objectForIdentifier(const QString& identifier);

    // --- Pseudo accessors --------------------------------------------------------------------------------
    // "pseudoSet" + identifier with its first character upper-cased + "Field:" / "pseudo" + ... + "Field".
    static QString pseudoSetterNameForIdentifier(const QString& identifier);
    static QString pseudoGetterNameForIdentifier(const QString& identifier);
    // The per-identifier hooks. The base shows (reads) the value in the control of the identifier's tag
    // when the view has it, and answers false (nullopt) otherwise: the form has no accessor for it.
    virtual bool pseudoSetFieldForIdentifier(const QString& identifier, const QVariant& value);
    virtual std::optional<QVariant> pseudoFieldForIdentifier(const QString& identifier);
    // Shows a payment value: an empty identifier or a form without accessor goes to the error log; no
    // value shows nothing, but "myAccountName" still refreshes the account summary.
    void pseudoSetterWithIdentifierAndValue(const QString& identifier, const QVariant& value);
    QVariant pseudoGetterWithIdentifier(const QString& identifier);
    virtual void displayMyAccountSummary();

    // --- Post accounts and swaps -------------------------------------------------------------------------
    // The payment class name a post account asks for ("PaymentVP", "PaymentVB", "PaymentBP",
    // "PaymentBB", "PaymentEUROREF"), null when none.
    QString paymentTypeForPostAccount(const QString& account) const;
    // The same for a payment paid through a bank or not.
    static QString paymentTypeForPostAccount(const QString& account, bool throughBank);
    virtual int postAccountField() const { return noTag; }
    virtual void openClearingWindowWithClearing(const QString& clearing);
    // Converts the selected payment to the kind a post account asks for (ZVNPaymentsConverter) and has
    // the host put the new payment in its place; nothing when no conversion applies.
    void swapPaymentsWithAccount(const QString& account);
    // Puts `payment` in place of the selected payment through the host.
    virtual void swapSelectedPaymentWithPayment(const std::shared_ptr<Payment>& payment);

    // --- Calendar ------------------------------------------------------------------------------------------
    // Forms with a date picker answer these; the base has none.
    virtual bool calendarIsHidden() const { return true; }
    virtual void hideCalendarWithoutValidating() {}

    // --- Window ----------------------------------------------------------------------------------------
    void setMainWindowEnabled(bool enabled);
    void raiseSimpleLocalizedSlipAlertWithTitleAndMessage(const QString& title, const QString& message);
    // Reloads the shown list keeping its selection.
    void reloadDataOfCurrentTableview();

private:
    void ensureMaps();

    ZVNSlipFormView* view_ = nullptr;
    ZVNSlipDataSource* currentDataSource_ = nullptr;
    ZVNSlipDataSource* doneDataSource_ = nullptr;
    const ZVNSlipListSelection* currentSelection_ = nullptr;
    const ZVNSlipListSelection* doneSelection_ = nullptr;
    ZVNSlipHost* host_ = nullptr;
    QString identifiersFileName_;
    QString tagsFileName_;
    const ZVNSlipFieldMaps* maps_ = nullptr;
    bool initialised_ = false;
};
