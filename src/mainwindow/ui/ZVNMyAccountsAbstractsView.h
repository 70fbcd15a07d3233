// The statements tab: the left pane of own accounts ("all accounts" first, then each account with its
// IBAN and current balance) and the list of statement entries of the chosen account, year and quarter,
// with a small bar above it (the drawn year and quarter bar, marks filter, one-line rows) and the summary
// line under it. The listing, the summary and the marks are ZVNMyAccountsAbstractsVC's; this view shows them
// and forwards the user's choices. It lists again when shown, when a binder opens and when the store's
// entries change. The window's interface state shows its account, period and marks filter here
// (showInterfaceState) and hears of the user's choices through the signals.
#pragma once

#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableView;
class QToolButton;
class ZVNButtonsBarView;
class ZVNData;
class ZVNDocument;
class ZVNMyAccountsAbstractsVC;
class ZVNSharedBankEntries;
class ZVNWindowController;
class ZVNMyAccountsAbstractsModel;
class ZVNBankEntriesPrintController;
class ZVNReparseBankEntriesSheetController;
class MyAccount;
class Payment;

class ZVNMyAccountsAbstractsView : public QWidget
{
    Q_OBJECT

public:
    // `store` null: the shared statement store, opened at the first listing.
    explicit ZVNMyAccountsAbstractsView(ZVNSharedBankEntries* store = nullptr, QWidget* parent = nullptr);
    ~ZVNMyAccountsAbstractsView() override;

    // The left pane; the window places it (it has no parent until then).
    QWidget* drawer() const;
    // Follows the window's binder.
    void followWindowController(ZVNWindowController& controller);
    void setData(std::shared_ptr<ZVNData> data);

    // Fills the pane and the list again (at once when shown, else at the next showing).
    void reloadEntries();
    // The period listed: a year ("all" for every year) and "Q1" to "Q4" or "all".
    void setYearQuarter(const QString& year, const QString& quarter);
    void selectAccount(const QString& name);
    // Shows the account (its name, or "all"), the period and the marks filter (0 unmarked, 1 all, 2
    // marked; another value counts as 1); lists again only when something changed. A year without
    // statements gives way to the newest year that has some (the state's year is the payments').
    void showInterfaceState(const QString& account, const QString& year, const QString& quarter, int marks);
    void setOneLine(bool oneLine);
    bool isOneLine() const;
    // The window's "Lines" item: the other row form (rows deselected, listed again); its label and icon
    // name for the present form ("tbShortLines" with "IconMoreLines" for one-line rows, else
    // "tbShortMultiLines" with "IconOneLine").
    void expandCollapseLines() { setOneLine(!isOneLine()); }
    QString labelForHasOneLine() const;
    QString imageForHasOneLine() const;
    // The window's "ToggleBullets" item: the marks filter chosen there, as in the bar above the list.
    void displayMarked(int marks);
    QString shownAccount() const { return account_; }
    QString shownYear() const { return year_; }
    QString shownQuarter() const { return quarter_; }
    int shownMarks() const;

    ZVNMyAccountsAbstractsVC& controller();
    // Whether the statements were listed in this run (their store is open).
    bool hasListed() const { return bool(vc_); }
    QTableView* entriesTableView() const { return table_; }
    QLabel* summaryField() const { return summary_; }
    // The drawn year and quarter bar ("abstracts") above the entries.
    ZVNButtonsBarView* periodBar() const { return periodBar_; }

    // --- Search (Ctrl+F while the tab is shown): text, Swiss amounts, partial dates ---
    // Opens the strip (or empties its field when open) and gives it the keyboard; all entries are listed.
    void find();
    void searchDone();
    void searchNext();
    void searchPrevious();
    QLineEdit* searchField() const { return searchField_; }
    QLabel* foundSummaryField() const { return foundSummary_; }
    bool isSearchShown() const;

    // --- Exports of the listed entries, each written whole or not at all ---
    // Where to write: the prompt, the proposed file name and the extension; an empty answer cancels.
    using SavePathChooser = std::function<QString(const QString& prompt, const QString& name, const QString& extension)>;
    void setSavePathChooser(SavePathChooser chooser) { savePathChooser_ = std::move(chooser); }
    // Messages to the user (failures, an empty list); tests collect them.
    using AlertHandler = std::function<void(const QString& message)>;
    void setAlertHandler(AlertHandler handler) { alertHandler_ = std::move(handler); }
    // The folder that receives "CAMT_053.zip" (the desktop by default).
    void setZipFolder(const QString& folder) { zipFolder_ = folder; }
    // True when a file was written.
    bool exportAbstractsToExcel();
    bool exportAbstractsToXML();
    bool exportAbstractsToCSV();
    // Asks first ("statementsZipConfirmation", window-modal) and writes the archive on its first button:
    // false here, since nothing is written yet.
    bool saveSelectedBankEntriesAndTheirCamt053Files();

    // --- Printing: the listed entries of the first entry's account, oldest first ---
    // Null without entries.
    std::unique_ptr<ZVNBankEntriesPrintController> printController();

    // --- The downloaded statements of the own account chosen in the pane ---
    // Each command is also an action of the view ("reparseEntriesForSelectedAccountAction", ...), enabled
    // while the pane's account has a bank connection; the pane's context menu offers them for the account
    // under the pointer.
    // The own account chosen in the pane; null for "all" or an account without a bank connection.
    std::shared_ptr<MyAccount> selectedConnectedAccount() const;
    // "Read Again": the re-read sheet for the account, over the window.
    void reparseEntriesForSelectedAccount();
    // After a confirmation: the files still on the bank's server are offered again at the next download.
    void discardAvailabeFilesOnServerForSelectedAccount();
    // After a confirmation: the account's downloaded files are discarded (a copy stays in the cache).
    void discardFilesForSelectedAccount();
    // After a confirmation: the account forgets its bank-side account, and the matching sheet is raised.
    void resetAccountForBankConnection();
    // Made at the first "Read Again", then kept.
    ZVNReparseBankEntriesSheetController* reparseBankEntriesSheetController() const;
    // Asks the user (title, text, the cancelling button, the confirming button); true to go on.
    using ConfirmHandler = std::function<bool(const QString& title, const QString& text, const QString& cancel,
                                              const QString& confirm)>;
    void setConfirmHandler(ConfirmHandler handler) { confirmHandler_ = std::move(handler); }

signals:
    // "Show Order": the selected entry's matched order should be shown in the archives; `payment` is the
    // entry's one matched payment (null when it matched several).
    void showOrderRequested(qint64 orderNumber, const std::shared_ptr<Payment>& payment);
    // The user chose an account (a name, or "all"), a period, a marks filter.
    void accountChosen(const QString& account);
    void periodChosen(const QString& year, const QString& quarter);
    void marksChosen(int marks);
    // The row form or the marks filter shown changed (the toolbar's items follow).
    void displayChoicesChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The selected entries and their statement files as "CAMT_053.zip"; true when written.
    bool writeSelectedBankEntriesZip();
    void buildBar(class QVBoxLayout* layout);
    void reloadNow();
    void fillDrawer(const ZVNData* data);
    void fillPeriodChoices();
    void displayDataForCurrentInterface();
    void selectionChanged();
    void flagSelected(bool flag);
    void applyRowHeights();
    QString selectedAccountName() const;
    void buildSearchStrip(class QVBoxLayout* layout);
    void searchTextChanged(const QString& text);
    void showSearchPosition(int row);
    void alert(const QString& message);
    QString chooseSavePath(const QString& promptKey, const QString& name, const QString& extension);
    bool writeExport(const QString& path, const QByteArray& data);
    QString proposedName(bool byBookingDate) const;
    QStringList columnTitles() const;
    QList<QStringList> listedCells() const;
    void buildAccountCommands();
    void validateAccountCommands();
    // The alert's buttons: "c" cancels and "d" confirms, or the other way round.
    bool confirm(const QString& key, bool confirmIsC = false);
    QVariantMap bankAndAccountOfSelected() const;

    ZVNSharedBankEntries* store_ = nullptr;
    std::unique_ptr<ZVNMyAccountsAbstractsVC> vc_;
    std::weak_ptr<ZVNData> data_;
    QPointer<QWidget> drawerWidget_;
    QListWidget* accounts_ = nullptr;
    ZVNButtonsBarView* periodBar_ = nullptr;
    QButtonGroup* marks_ = nullptr;
    QToolButton* oneLine_ = nullptr;
    QTableView* table_ = nullptr;
    ZVNMyAccountsAbstractsModel* model_ = nullptr;
    QLabel* summary_ = nullptr;
    QWidget* searchStrip_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QLabel* foundSummary_ = nullptr;
    QToolButton* exportButton_ = nullptr;
    QPointer<ZVNReparseBankEntriesSheetController> reparseSheet_;
    ConfirmHandler confirmHandler_;
    SavePathChooser savePathChooser_;
    AlertHandler alertHandler_;
    QString zipFolder_;
    QString year_;
    QString suggestedYear_; // the interface state's year, as last shown here
    bool yearSuggested_ = false;
    QString quarter_ = QStringLiteral("all");
    QString account_ = QStringLiteral("all");
    bool needsReload_ = true;
    bool filling_ = false;
};
