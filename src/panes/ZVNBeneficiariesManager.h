// The logic of the beneficiaries manager window: which beneficiaries it lists for the groups rows chosen
// (the three pseudo-rows "all groups", "selection" and "recurring payments", then the binder's groups), the
// search, the editing of a field in place with the carrying of a new name over to the payment orders, the
// merging of beneficiaries, deletion by row, groups, drops, the recurrence set from a row and the
// conversions of old slip kinds. The window (ZVNBeneficiariesManagerWindow) only shows this state and
// forwards the user's actions; every change goes to the current binder's data root.
//
// The manager keeps only the lists it shows (the stored records themselves, so an edit of a listed record
// is an edit of the stored beneficiary). Main thread only.
#pragma once

#include "binder/ZVNBeneficiaryConversions.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class Payment;
class QMimeData;
class ZVNBankInfoClient;
class ZVNData;
class ZVNRecurrenceManager;
struct ZVNBankInfo;
using PaymentList = QList<std::shared_ptr<Payment>>;

class ZVNBeneficiariesManager
{
public:
    // The current binder's data root, or null when none is open.
    using DataProvider = std::function<ZVNData*()>;
    explicit ZVNBeneficiariesManager(DataProvider data);

    ZVNData* zvnData() const { return data_ ? data_() : nullptr; }
    ZVNRecurrenceManager* recurrenceManager() const;

    // --- Pseudo-groups ---------------------------------------------------------------------------------
    static QString allGroupsTitle();
    static QString selectionTitle();
    static QString recurringPaymentsTitle();
    static bool isPseudoGroupTitle(const QString& title);

    // --- Lists -----------------------------------------------------------------------------------------
    const PaymentList& datasource() const { return datasource_; }
    const QStringList& groupsDatasource() const { return groupsDatasource_; }
    const PaymentList& selectedPayments() const { return selectedPayments_; }
    // The groups rows selected, in row order; the window reports every change with setSelectedGroupRows.
    const QList<int>& selectedGroupRows() const { return selectedGroupRows_; }
    // The all-groups row, the selection row while selectedPayments is not empty, the recurring row, then
    // the binder's groups by name. The selected rows stay selected by index.
    void setupGroupsDatasource();
    // Converts the postal beneficiaries, lists every beneficiary and rebuilds the groups rows.
    void setupDatasource();
    // The opening: "beneficiaries" (names) make the selection row when no "groups" are named.
    void setupDatasourceWithInfo(const QVariantMap& info);
    // The groups rows the opening selects (after the window is shown).
    QList<int> groupRowsToSelectForInfo(const QVariantMap& info);
    // The beneficiaries the selected groups rows list, once each, by list name.
    PaymentList beneficiariesToDisplay() const;
    // A change of the groups selection: lists what those rows hold and clears the search. Answers the
    // beneficiary rows to select (the same indexes, as the groups rows were).
    QList<int> setSelectedGroupRows(const QList<int>& rows);
    // The titles of the selected groups rows; empty when only the all-groups row is selected.
    QStringList selectedGroupeNamesIsAllSelected(bool* isAllSelected = nullptr) const;
    QList<int> rowsOfGroupsNamed(const QStringList& titles) const;
    // Keeps the beneficiaries whose list name contains the text, any letter case.
    void search(const QString& text);
    std::shared_ptr<Payment> beneficiaryAtRow(int row) const;
    int rowOfBeneficiaryNamed(const QString& name) const;
    // The recurring beneficiaries, in list-name order.
    PaymentList recurringPayments() const;

    // --- Editing ---------------------------------------------------------------------------------------
    enum class EditOutcome { Nothing, Stored, Merge, Propagate };
    // The end of editing a field: compares with the row info, then stores, or asks for a merge (a list
    // name taken by another beneficiary) or for the propagation sheet (list name, benName).
    EditOutcome endEditing(int row, int tag, const QString& text);
    // Stores one attribute of the row's beneficiary (not the two names, which propagate).
    bool updatePaymentAtRow(int row, const QString& identifier, const QVariant& value);
    enum class PropagationAnswer { Propagate = 1000, DoNotPropagate = 1001, Cancel = 1002 };
    // The propagation sheet's answer for the row: the new list name (isListName) or benName, carried over
    // to the payment orders when asked. With alsoListName a benName edit renames the beneficiary too.
    void propagate(int row, bool isListName, const QString& oldValue, const QString& newValue,
                   PropagationAnswer answer, bool alsoListName);

    // --- Merge -----------------------------------------------------------------------------------------
    struct MergeProposal
    {
        PaymentList beneficiaries; // in row order
        QStringList names;         // sorted
        bool accountsDiffer = false;
        QString messageKey;      // LocalizedMiscs key of the sheet's message
        QString editedName;      // the list name being edited, when started by an edit
        QStringList groupTitles; // the groups rows selected when the merge started, selected again after
    };
    // Null proposal (a beep) with fewer than two rows.
    std::optional<MergeProposal> mergeProposal(const QList<int>& rows,
                                               const QString& editedName = QString()) const;
    // A list name edited into another beneficiary's: the all-groups row is selected, so both are listed
    // whatever group the edit was made in, and their merge is proposed with the edited (old) name. Null
    // when either is not stored or both are one.
    std::optional<MergeProposal> mergeProposalForListNameEdit(const QString& oldName, const QString& newName);
    // Keeps the record named keptName; every other's orders move to it and the other records go.
    void merge(const MergeProposal& proposal, const QString& keptName);
    // The merge sheet cancelled: no beneficiary and no order changes, the groups rows of the start are
    // selected again. Answers the row of the beneficiary whose list name was being edited, whose field shows
    // its stored name again (-1 when the merge was not started by an edit).
    int cancelMerge(const MergeProposal& proposal);

    // --- Deletion --------------------------------------------------------------------------------------
    // Deletes the beneficiary rows as the selected groups rows say: the all-groups row alone deletes them
    // from the binder; the selection row deletes those of the selection; the recurring row ends the
    // recurrence of those that recur; a group takes them out of that group only.
    void deleteBeneficiaryRows(const QList<int>& rows);
    // Deletes the selected groups rows (never row 0): the selection row deletes the selection's
    // beneficiaries, the recurring row ends every recurrence, a group is removed (its members stay). False
    // when only row 0 was selected.
    bool deleteGroupRows(const QList<int>& rows);

    // --- Groups ----------------------------------------------------------------------------------------
    // A new group of a unique default name; its name.
    QString newGroup();
    // False, nothing changed, when the data root refuses the name (another group's, the unfiled group's).
    bool renameGroupAtRow(int row, const QString& newName);
    void moveBeneficiaryRowsToGroup(const QList<int>& rows, const QString& groupName);

    // --- Drag and drop ---------------------------------------------------------------------------------
    // The dragged rows' records as the dragged-payments form ("ZVNPaymentPBType"); null when none.
    QMimeData* mimeDataForRows(const QList<int>& rows) const;
    // Dropped payments onto the beneficiaries table (filed into the selected real groups) or onto a groups
    // row (filed into it; never row 0). False, nothing changed, with the reason for data of another form.
    bool acceptDropOnBeneficiaries(const QMimeData& data, QString* reason = nullptr);
    bool acceptDropOnGroupRow(const QMimeData& data, int row, QString* reason = nullptr);
    // Where a drop goes in either table: above row R onto R - 1 (row 1 at least), never onto row 0.
    static int retargetedDropRow(int row, bool above);

    // --- Recurrence ------------------------------------------------------------------------------------
    struct RecurrenceControls
    {
        int type = 0;
        qint64 days = 60;
        qint64 trigger = 5;
        bool daysEnabled = false;
        bool triggerEnabled = false;
    };
    // What the radio button (41, 42, 43) sets with the fields' present values.
    static RecurrenceControls recurrenceControlsForTag(int tag, qint64 daysField, qint64 triggerField);
    // The radio button of a row: stores the recurrence (type 0 removes it).
    bool setRecurrenceFromRow(int row, int tag, qint64 daysField, qint64 triggerField);

    // --- Conversions -----------------------------------------------------------------------------------
    bool convertToISOAtRow(int row);
    // Starts the look-up for the row's beneficiary; the completion stores the conversion (true) or gives
    // the reason the "557" alert shows.
    using ConversionCompletion = std::function<void(bool converted, const QString& reason)>;
    void convertWithLookUpAtRow(int row, ZVNBeneficiaryConversions::Action action,
                                const ZVNBankInfoClient& client, ConversionCompletion completion);
    // The look-up's answer applied to the beneficiary that was listed when the button was pressed.
    bool applyLookUp(const std::shared_ptr<Payment>& beneficiary, ZVNBeneficiaryConversions::Action action,
                     const ZVNBankInfo& info, QString* reason = nullptr);

    // Re-indexes the beneficiaries for the code-line reader (the window is closing).
    void windowWillClose();

    void postBensAndGroupsShouldBeRefreshedNotification() const;
    void postPaymentsTableViewsShouldBeRefreshedNotification() const;

private:
    void reloadDatasource();
    void renameBeneficiary(const std::shared_ptr<Payment>& beneficiary, const QString& newName);
    void renameOrders(const QString& attribute, const QString& oldValue, const QString& newValue);
    void removeFromSelection(const std::shared_ptr<Payment>& beneficiary);
    bool fileDropped(const PaymentList& payments, const QStringList& groupTitles);

    DataProvider data_;
    PaymentList datasource_;
    QStringList groupsDatasource_;
    PaymentList selectedPayments_;
    QList<int> selectedGroupRows_;
};
