/*
 * Builds and drives the export sheet on top of a ZVNExportController that it owns. The constructor
 * creates the widgets, but the list and the notes stay unfilled until
 * setupWithZvnDataOverridesWantsUpload runs. From there control leaves by three routes:
 * validateExport writes files through the controller, sendToBank hands the sheet to an installed
 * opener and uploadSheetEnded takes it back, and cancelExport gives up. The row count of the
 * shared orders list decides which buttons are usable and, after an upload, whether the sheet can
 * close. The opener is shared by all sheets of the process, while everything else belongs to one
 * showing.
 */
#include "mainwindow/ui/ZVNWindowExportPaymentsController.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connection/sheet/ZVNConnectorDelegatesManager.h"
#include "connection/sheet/ZVNConnectorTable.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNExportChecks.h"
#include "mainwindow/ZVNExportController.h"
#include "mainwindow/ZVNOrdersDatasourceController.h"
#include "mainwindow/ui/ZVNOrdersListView.h"
#include "model/MyAccount.h"
#include "model/PaymentsOrder.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The key is passed as Latin-1 and looked up among the misc strings; every caption and message
// template of the sheet goes through here.
QString exportSheetText(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

// A function-local static holds the single opener, so it is created empty on first use whichever
// of the setter and a sheet comes first. Returning a reference lets setUploadSheetOpener assign to
// it, and an empty function means that no upload is offered.
ZVNWindowExportPaymentsController::UploadSheetOpener& exportSheetUploadOpener()
{
    static ZVNWindowExportPaymentsController::UploadSheetOpener opener;
    return opener;
}

// A note below the orders, shown only when it has something to say; its text can be copied.
QLabel* exportSheetNote(const char* name, QVBoxLayout& layout, QWidget* parent)
{
    auto* note = new QLabel(parent);
    note->setObjectName(QString::fromLatin1(name));
    note->setWordWrap(true);
    note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Plain text keeps account names or reasons containing characters such as < from being read as
    // rich text.
    note->setTextFormat(Qt::PlainText);
    note->setVisible(false);
    layout.addWidget(note);
    return note;
}

} // namespace

ZVNWindowExportPaymentsController::ZVNWindowExportPaymentsController(ZVNDocument& document,
                                                                     ZVNAppsPreferences& preferences,
                                                                     QWidget* parent)
    : QDialog(parent), preferences_(preferences),
      controller_(std::make_unique<ZVNExportController>(document, &preferences))
{
    setObjectName(QStringLiteral("exportSheet"));
    setWindowTitle(exportSheetText("exportSheetTitle"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(980, 400);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);

    auto* title = new QLabel(exportSheetText("exportSheetTitle"), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    // The size is relative to the label's own font, so a 10 pt font gives a 12 pt title.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    title->setFont(titleFont);
    layout->addWidget(title);
    auto* intro = new QLabel(exportSheetText("exportSheetIntro"), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    // The view shows the controller's own list, so the controller must exist before this point and
    // must outlive the view.
    orders_ = new ZVNOrdersListView(controller_->ordersDatasourceController(), this);
    // Offered once the window hands the previews to its preview window (setOrderPreviewAvailable).
    orders_->displayOrderButton()->setVisible(false);
    orders_->ordersTableView()->setMinimumHeight(120);
    // Only the list has a stretch factor, so extra height goes to the orders and not to the notes.
    layout->addWidget(orders_, 1);
    // Only a full model reset refreshes the buttons by itself; setup and uploadSheetEnded
    // therefore call ordersChanged directly as well.
    connect(&controller_->ordersDatasourceController(), &QAbstractItemModel::modelReset, this,
            &ZVNWindowExportPaymentsController::ordersChanged);

    leftOutLabel_ = exportSheetNote("exportLeftOutLabel", *layout, this);
    noConnectionLabel_ = exportSheetNote("exportNoConnectionLabel", *layout, this);

    folderLabel_ = new QLabel(this);
    folderLabel_->setObjectName(QStringLiteral("exportFolderLabel"));
    folderLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(folderLabel_);

    createPdfs_ = new QCheckBox(exportSheetText("exportCreatePdfs"), this);
    createPdfs_->setObjectName(QStringLiteral("createPDFsCheckBox"));
    createPdfs_->setChecked(preferences_.createsPdfsForOrders());
    revealFolder_ = new QCheckBox(exportSheetText("exportRevealFolder"), this);
    revealFolder_->setObjectName(QStringLiteral("revealExportDirectoryInFinderCheckBoxMisc"));
    revealFolder_->setChecked(preferences_.revealExportDirectoryInFinder());
    layout->addWidget(createPdfs_);
    layout->addWidget(revealFolder_);
    // Connected after both boxes have taken their state from the preferences, so loading that
    // state does not write it back.
    for (QCheckBox* box : {createPdfs_, revealFolder_})
        connect(box, &QCheckBox::toggled, this, [this, box] { saveCheckBoxStateToPreferences(box); });

    messageLabel_ = new QLabel(this);
    messageLabel_->setObjectName(QStringLiteral("exportMessageLabel"));
    messageLabel_->setWordWrap(true);
    messageLabel_->setVisible(false);
    layout->addWidget(messageLabel_);

    auto* buttons = new QDialogButtonBox(this);
    cancelButton_ = buttons->addButton(exportSheetText("exportCancelButton"), QDialogButtonBox::RejectRole);
    cancelButton_->setObjectName(QStringLiteral("cancelExportButton"));
    exportButton_ = buttons->addButton(exportSheetText("exportButton"), QDialogButtonBox::AcceptRole);
    exportButton_->setObjectName(QStringLiteral("validateExportButton"));
    exportButton_->setDefault(true);
    sendButton_ = buttons->addButton(exportSheetText("sendToBank"), QDialogButtonBox::ActionRole);
    sendButton_->setObjectName(QStringLiteral("sendToBankButton"));
    // Visibility is settled here once: an opener installed later does not reveal the button on a
    // sheet that already exists. Whether it is enabled is worked out again in each ordersChanged.
    sendButton_->setVisible(bool(exportSheetUploadOpener()));
    connect(sendButton_, &QPushButton::clicked, this, &ZVNWindowExportPaymentsController::sendToBank);
    layout->addWidget(buttons);
    // The buttons act themselves: a plain accept or reject would close the sheet without the export's steps.
    connect(exportButton_, &QPushButton::clicked, this, &ZVNWindowExportPaymentsController::validateExport);
    connect(cancelButton_, &QPushButton::clicked, this, &ZVNWindowExportPaymentsController::cancelExport);
}

// The list view goes before the orders list it shows, which the controller owns.
ZVNWindowExportPaymentsController::~ZVNWindowExportPaymentsController()
{
    // Members are destroyed before the QWidget base deletes its children, so without this line the
    // view would still exist after controller_ had taken the list away. Deleting a child also
    // detaches it from its parent, so it is not deleted twice.
    delete orders_;
}

bool ZVNWindowExportPaymentsController::aFileHasSuccessfullyBeenExported() const
{
    return controller_->aFileHasSuccessfullyBeenExported();
}

void ZVNWindowExportPaymentsController::setOrderPreviewAvailable(bool available)
{
    orders_->displayOrderButton()->setVisible(available);
}

ZVNOrdersDatasourceController& ZVNWindowExportPaymentsController::ordersDatasourceController() const
{
    return controller_->ordersDatasourceController();
}

QTableView& ZVNWindowExportPaymentsController::ordersTableView() const
{
    return *orders_->ordersTableView();
}

void ZVNWindowExportPaymentsController::setupWithZvnDataOverridesWantsUpload(bool overridesWantsUpload)
{
    ZVNPaymentsParser& parser = controller_->parser();
    // The test for a possible connection is installed before the controller's setup runs, and the
    // accounts that failed it are read from the parser afterwards. Keep this order.
    parser.setUploadPossible(
        [](const MyAccount& account) { return ZVNConnectorDelegatesManager::canConnectForMyAccount(account); });
    controller_->setupWithZvnDataOverridesWantsUpload(overridesWantsUpload);
    QStringList unreachable;
    ZVNData& data = controller_->document().zvnData();
    for (const QString& name : parser.accountsWithoutUploadConnection()) {
        // The parser reports names only, so the account is looked up again. It may be null, which
        // leaves row null too.
        const std::shared_ptr<MyAccount> account = data.myAccountWithName(name);
        const ZVNConnectorTableRow* row = account ? ZVNConnectorTable::rowForClassName(
                                                        ZVNConnectorDelegatesManager::connectorClassNameForMyAccount(*account))
                                                  : nullptr;
        // The bank's name is taken from the first source that has one: the connector table's short
        // name, then the account's own computed short name, then the account name. With neither
        // short name, an account called Household appears in both places of the message.
        QString bank = row ? localizedMiscString(row->shortName) : QString();
        if (bank.isEmpty() && account)
            bank = account->myBankShortComputed();
        // Both values go into one arg call, which fills the places in a single pass; chained calls
        // would also replace a %1 or %2 occurring inside an account name.
        unreachable << exportSheetText("exportNoConnectionForUpload").arg(name, bank.isEmpty() ? name : bank);
    }
    noConnectionLabel_->setText(unreachable.join(QLatin1Char('\n')));
    noConnectionLabel_->setVisible(!unreachable.isEmpty());
    folderLabel_->setText(
        exportSheetText("exportFolder").arg(QDir::toNativeSeparators(paymentsExportDirectory())));
    const QString leftOut = ZVNExportChecks::leftOutDescription(
        ZVNExportChecks(controller_->document().zvnData()).flaggedPaymentsLeftOut());
    leftOutLabel_->setText(leftOut);
    leftOutLabel_->setVisible(!leftOut.isEmpty());
    // Called after the list is filled so that the buttons match it even if no reset was signalled.
    ordersChanged();
    ordersDatasourceController().selectFirstOrder();
}

QString ZVNWindowExportPaymentsController::leftOutText() const
{
    return leftOutLabel_->text();
}

QString ZVNWindowExportPaymentsController::noConnectionText() const
{
    return noConnectionLabel_->text();
}

// Export needs at least one row, Send to Bank at least one order meant for upload plus an opener.
// The loop stops at the first such order: with three rows where only row 1 wants an upload, row 2
// is not looked at.
void ZVNWindowExportPaymentsController::ordersChanged()
{
    exportButton_->setEnabled(ordersDatasourceController().rowCount() > 0);
    bool uploads = false;
    for (int row = 0; row < ordersDatasourceController().rowCount() && !uploads; ++row) {
        const auto order = ordersDatasourceController().orderAtRow(row);
        uploads = order && order->wantsUpload();
    }
    sendButton_->setEnabled(uploads && exportSheetUploadOpener());
}

// Replaces the opener for every sheet, open ones included. Passing an empty function makes
// sendToBank do nothing.
void ZVNWindowExportPaymentsController::setUploadSheetOpener(UploadSheetOpener opener)
{
    exportSheetUploadOpener() = std::move(opener);
}

// This can change the selection. If row 0 is selected but only rows 2 and 3 want an upload, row 2
// becomes selected and 2 is returned; if row 3 was selected, it stays so and 3 is returned.
int ZVNWindowExportPaymentsController::uploadRow()
{
    ZVNOrdersDatasourceController& orders = ordersDatasourceController();
    auto wantsUpload = [&orders](int row) {
        const auto order = orders.orderAtRow(row);
        return order && order->wantsUpload();
    };
    if (wantsUpload(orders.selectedRow()))
        return orders.selectedRow();
    for (int row = 0; row < orders.rowCount(); ++row) {
        if (wantsUpload(row)) {
            orders.setSelectedRow(row);
            return row;
        }
    }
    return -1;
}

void ZVNWindowExportPaymentsController::sendToBank()
{
    // The uploadRow call is more than a test: it also leaves the order to be sent selected before
    // the opener receives the sheet.
    if (!exportSheetUploadOpener() || uploadRow() < 0)
        return;
    // Must be stored before the opener runs, because the opener may call uploadSheetEnded before
    // it returns.
    rowsBeforeUpload_ = ordersDatasourceController().rowCount();
    exportSheetUploadOpener()(*this);
}

// Compares the rows left with the count stored by sendToBank. From 3 rows, 3 left means nothing
// was taken and nothing is saved; 1 left saves and keeps the sheet open; 0 left saves and ends it
// as accepted.
void ZVNWindowExportPaymentsController::uploadSheetEnded()
{
    const int remaining = ordersDatasourceController().rowCount();
    ordersChanged();
    if (remaining >= rowsBeforeUpload_)
        return;
    // The bank took orders: they are done payments now, and the binder says so at once.
    QString error;
    // A failed save keeps the sheet open with the reason, even when no row is left, and leaves the
    // stored count as it was.
    if (!controller_->saveAfterUpload(&error)) {
        messageLabel_->setText(exportSheetText("exportWriteErrors").arg(error));
        messageLabel_->setVisible(true);
        return;
    }
    rowsBeforeUpload_ = remaining;
    if (remaining == 0)
        done(QDialog::Accepted);
}

void ZVNWindowExportPaymentsController::saveCheckBoxStateToPreferences(QCheckBox* box)
{
    // The sender is recognised by pointer, so a further check box needs its own branch here as
    // well as a connection.
    if (box == createPdfs_)
        preferences_.setCreatesPdfsForOrders(box->isChecked());
    else if (box == revealFolder_)
        preferences_.setRevealExportDirectoryInFinder(box->isChecked());
}

void ZVNWindowExportPaymentsController::validateExport()
{
    // The controller is given the box's present state just before writing, so the export follows
    // what the sheet shows.
    controller_->setCreatesPdfsForOrders(createPdfs_->isChecked());
    const ZVNExportController::Result result = controller_->validateExport();
    const QString folder = paymentsExportDirectory();
    // Set before any of the returns below, so a partly failed export leaves its message too. Only
    // the last part of the folder path is passed on: /data/Exports gives Exports.
    lastResultMessage_ = ZVNExportController::exportResultMessage(result.filesWritten, result.pdfsWritten,
                                                                  QFileInfo(folder).fileName());
    // One written file is enough to open the folder, even if others failed.
    if (result.filesWritten > 0 && revealFolder_->isChecked())
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    // Errors are handled before pending uploads, so when both occur the user sees the errors.
    if (!result.errors.isEmpty()) {
        // What could not be written stays in the list; the user sees why and may try again or cancel.
        messageLabel_->setText(
            exportSheetText("exportWriteErrors").arg(result.errors.join(QLatin1Char('\n'))));
        messageLabel_->setVisible(true);
        return;
    }
    // Orders still waiting for the bank keep the sheet open, which leaves Send to Bank within
    // reach; uploadSheetEnded then ends the sheet.
    if (result.uploadsPending)
        return;
    done(QDialog::Accepted);
}

void ZVNWindowExportPaymentsController::cancelExport()
{
    controller_->cancelExport();
    done(QDialog::Rejected);
}
