// The beneficiaries manager: a window of its own (not modal) with the groups rows on the left and one tall
// row per beneficiary on the right, every field of the current row edited in place. It shows the state of
// ZVNBeneficiariesManager and forwards the user's actions; the sheets (propagation, merge, deletion,
// conversion alerts) are window-modal dialogs on it.
//
// The rows are painted from their row info; the editing widgets are made only for the current row, so a
// binder of thousands of beneficiaries costs one set of fields, not thousands. The window closes when the
// current binder changes ("ZVNBeneficiariesManagerWindowShouldBeClosedNotification") and re-indexes the
// beneficiaries for the code-line reader when it closes.
#pragma once

#include "panes/ZVNBeneficiariesManager.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <memory>

class HttpSession;
class QLineEdit;
class QListWidget;
class QTableView;
class ZVNBeneficiariesTableModel;

class ZVNBeneficiariesManagerWindow : public QWidget
{
    Q_OBJECT

public:
    explicit ZVNBeneficiariesManagerWindow(ZVNBeneficiariesManager::DataProvider data,
                                           QWidget* parent = nullptr);
    ~ZVNBeneficiariesManagerWindow() override;

    ZVNBeneficiariesManager& manager() { return manager_; }
    QListWidget* groupsTable() const { return groups_; }
    QTableView* beneficiariesTable() const { return table_; }
    QLineEdit* searchField() const { return search_; }
    // The fields made for the current row (by tag), empty without a current row.
    QList<QWidget*> rowFields() const;
    // The session the look-ups use (tests trust their own authority in it); none makes one per look-up.
    void setLookUpSession(HttpSession* session, const QUrl& baseAddress);

public slots:
    // The opening from the application: lists the binder, shows and raises the window, selects.
    void openWithSelection(const QVariantMap& info);
    void refresh();
    void mergeSelected();
    void deleteSelected();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuildGroups();
    void reloadTable();
    void groupsSelectionChanged();
    void makeRowFields(int row);
    // Takes the current row's fields out of the view (which deletes them).
    void releaseRowFields();
    void fieldEdited(int row, int tag, const QString& text);
    void askPropagation(int row, bool isListName, const QString& oldValue, const QString& newValue);
    void mergeAfterListNameEdit(const QString& oldName, const QString& newName);
    void showMergeSheet(const ZVNBeneficiariesManager::MergeProposal& proposal);
    // Makes the row current with fresh fields, which show what is stored.
    void showStoredRow(int row);
    void showAlert(const QString& message, const QString& information);
    void convertRow(int row);
    QList<int> selectedRows() const;

    ZVNBeneficiariesManager manager_;
    QListWidget* groups_ = nullptr;
    QTableView* table_ = nullptr;
    ZVNBeneficiariesTableModel* model_ = nullptr;
    QLineEdit* search_ = nullptr;
    QList<QPointer<QWidget>> rowWidgets_;
    QList<QPersistentModelIndex> rowIndexes_;
    int fieldsRow_ = -1;
    bool rebuilding_ = false;
    QPointer<HttpSession> lookUpSession_;
    QUrl lookUpBase_;
};
