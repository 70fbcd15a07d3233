// The export sheet: the orders of the export (the export's orders list: one row per own account, with its
// contract, payments, totals, file and pain.001 options), the PDF and show-folder options, Export and
// Cancel. Export writes through ZVNExportController the files of exactly the orders listed; the sheet ends
// with 1 once everything was written and 0 when cancelled, and stays open while files wait for an upload.
//
// Made by the window's export command for one showing, window-modal on the main window. Main thread.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;
class ZVNAppsPreferences;
class ZVNDocument;
class ZVNExportController;
class ZVNOrdersDatasourceController;
class ZVNOrdersListView;

class ZVNWindowExportPaymentsController : public QDialog
{
    Q_OBJECT

public:
    ZVNWindowExportPaymentsController(ZVNDocument& document, ZVNAppsPreferences& preferences,
                                      QWidget* parent);
    ~ZVNWindowExportPaymentsController() override;

    // Groups the exportable payments and fills the list.
    void setupWithZvnDataOverridesWantsUpload(bool overridesWantsUpload);
    ZVNExportController& controller() const { return *controller_; }
    bool aFileHasSuccessfullyBeenExported() const;
    // The notice of the last export to disk, null when nothing was written.
    QString lastResultMessage() const { return lastResultMessage_; }

    ZVNOrdersDatasourceController& ordersDatasourceController() const;
    QTableView& ordersTableView() const;
    QPushButton& exportButton() const { return *exportButton_; }
    QPushButton& cancelButton() const { return *cancelButton_; }
    QCheckBox& createPDFsCheckBox() const { return *createPdfs_; }
    // The marked payments this export leaves out, with their reasons; empty when there are none.
    QString leftOutText() const;
    // Why an account set to send its payment files to the bank has its file written instead (this edition
    // has no connection to its bank); empty when none.
    QString noConnectionText() const;

    // Shows the orders list's "Preview Order…" once something shows the previews it asks for.
    void setOrderPreviewAvailable(bool available);

    void validateExport();
    void cancelExport();

    // "Send to Bank": the connection sheet for the selected order, opened over this sheet by the opener
    // the application installs (the button is hidden while none is). The opener calls uploadSheetEnded
    // when the connection sheet has gone.
    using UploadSheetOpener = std::function<void(ZVNWindowExportPaymentsController& sheet)>;
    static void setUploadSheetOpener(UploadSheetOpener opener);
    QPushButton& sendToBankButton() const { return *sendButton_; }
    // The row the connection is for: the selected one when it is meant for upload, else the first that is
    // (selected then); -1 when no order waits for an upload.
    int uploadRow();
    void sendToBank();
    // Orders the bank took are gone from the list: the binder is saved; the sheet ends once none is left.
    void uploadSheetEnded();

private:
    void ordersChanged();
    void saveCheckBoxStateToPreferences(QCheckBox* box);

    ZVNAppsPreferences& preferences_;
    std::unique_ptr<ZVNExportController> controller_;
    ZVNOrdersListView* orders_ = nullptr;
    QLabel* folderLabel_ = nullptr;
    QLabel* leftOutLabel_ = nullptr;
    QLabel* noConnectionLabel_ = nullptr;
    QLabel* messageLabel_ = nullptr;
    QCheckBox* createPdfs_ = nullptr;
    QCheckBox* revealFolder_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QPushButton* sendButton_ = nullptr;
    int rowsBeforeUpload_ = 0;
    QPushButton* cancelButton_ = nullptr;
    QString lastResultMessage_;
};
