// The own-accounts sheet of the main window: the accounts list on the left with its + and − buttons and
// an actions menu (duplicate, separator, paste, import of an account file; rows are reordered by dragging),
// the fields of the selected account on the right with the connection switches and the help of its bank
// connection, OK and Cancel. An account file, a pasted account or dragged rows that cannot be read say why
// under the fields and change nothing. It edits the copies of ZVNManageMyAccounts;
// OK runs the checks and, when they pass, hands the accounts to the binder and saves it; Cancel drops the
// copies. A refused field or a failed check shows its reason under the fields; a postal account that fails
// its check, typed or found by OK, opens the correction sheet instead, whose answer goes into that account
// only. Window-modal on the main window; main thread only.
#pragma once

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QMimeData;
class QTextBrowser;
class QToolButton;
class QPushButton;
class ZVNDocument;
class ZVNManageMyAccounts;
class ZVNTextField;
class ZVNWindowController;

class ZVNMyAccountsSheet : public QDialog
{
    Q_OBJECT

public:
    // Opens the sheet on the controller's window for its binder (nothing without one); the sheet deletes
    // itself when it ends. Answers the sheet, or null.
    static ZVNMyAccountsSheet* openOn(ZVNWindowController& controller);
    // The sheet open on the controller's window, null when none is.
    static ZVNMyAccountsSheet* of(const ZVNWindowController& controller);

    ZVNMyAccountsSheet(ZVNDocument& document, QWidget* parent);
    ~ZVNMyAccountsSheet() override;

    ZVNManageMyAccounts& editor() const { return *editor_; }
    QListWidget& accountsList() const { return *list_; }
    // The field of an account property ("myAccountName", "myIBAN", …), null for another name.
    ZVNTextField* field(const QString& property) const { return fields_.value(property); }
    QToolButton& newButton() const { return *newButton_; }
    QToolButton& deleteButton() const { return *deleteButton_; }
    QToolButton& actionsButton() const { return *actionsButton_; }
    QComboBox& currenciesPopup() const { return *currencies_; }
    QComboBox& townBox() const { return *townBox_; }
    QCheckBox& businessAccountCheckBox() const { return *business_; }
    QCheckBox& uploadFilesCheckBox() const { return *upload_; }
    QCheckBox& deactivateAccountCheckBox() const { return *deactivate_; }
    QTextBrowser& helpText() const { return *help_; }

    // The list operations of the actions menu. Each that adds an account saves the shown one first and
    // selects the new one; a refused file or clipboard says why and adds nothing.
    void duplicateAccount();
    void addSeparator();
    bool pasteAccount();
    bool importAccountFile(const QString& path);
    // Dragged rows: what a drag of these rows carries, and the drop of such data before a row.
    QMimeData* mimeDataForRows(const QList<int>& rows) const;
    bool dropRows(const QMimeData& data, int beforeRow);
    QPushButton& okButton() const { return *okButton_; }
    QPushButton& cancelButton() const { return *cancelButton_; }
    // The reason shown for the last refused field or failed check (empty when none).
    QString shownFault() const;
    // The correction sheet of a postal account while it is up, else null.
    QDialog* correctionSheet() const { return correctionSheet_.data(); }

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFields(QWidget* pane);
    void reloadList(int selectRow);
    void displaySelectedAccount();
    void saveSelectedAccount();
    void nameEditingFinished();
    void fieldLeft(ZVNTextField* field);
    void showFault(const QString& message, const QString& informative);
    // Offers the correction sheet for the refused text of an account's number ("myAccount") or charges
    // account ("myTaxesDebitAccount"); `beep` for a fault found by OK.
    void raisePostalCorrection(const QString& accountName, const QString& property, const QString& refused,
                               bool beep);
    void newAccount();
    void deleteAccount();
    void addAccountRow(int row);
    void openClearingSearch();
    void bankOfClearingChanged(const QString& previousClearing);
    void displayConnectionStuff();
    void displayHelp();
    void applyPostalState(bool postal);

    ZVNDocument& document_;
    std::unique_ptr<ZVNManageMyAccounts> editor_;
    QListWidget* list_ = nullptr;
    QToolButton* newButton_ = nullptr;
    QToolButton* deleteButton_ = nullptr;
    QToolButton* actionsButton_ = nullptr;
    QComboBox* currencies_ = nullptr;
    QComboBox* townBox_ = nullptr;
    QCheckBox* business_ = nullptr;
    QCheckBox* upload_ = nullptr;
    QCheckBox* deactivate_ = nullptr;
    QTextBrowser* help_ = nullptr;
    QLabel* bankLogo_ = nullptr;
    QDialog* clearingSheet_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QLabel* faultLabel_ = nullptr;
    QLabel* emptyHint_ = nullptr; // says what fills the list while it is empty
    QHash<QString, ZVNTextField*> fields_;
    QString shownName_; // the account the fields show, empty for none
    QPointer<QDialog> correctionSheet_;
    bool correcting_ = false; // from raising the correction sheet until its answer is taken
    bool loading_ = false;
};
