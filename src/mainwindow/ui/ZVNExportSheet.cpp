#include "mainwindow/ui/ZVNExportSheet.h"

#include "foundation/AmountHelpers.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNExportController.h"
#include "model/Payment.h"
#include "model/PaymentsFile.h"
#include "model/PaymentsOrder.h"
#include "platform/Decimal.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString exportSheetText(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

// An order may pay in several currencies (a euro transfer from a franc account): its amounts are shown per
// currency, never added across them.
QString exportSheetTotals(const PaymentsOrder& order)
{
    QMap<QString, Decimal> cents;
    for (const auto& payment : order.payments()) {
        const QString currency = payment->currency().isEmpty() ? QStringLiteral("?") : payment->currency();
        cents[currency] = cents.value(currency) + payment->amountAsDecimal();
    }
    static const Decimal hundredth = *Decimal::fromString(QStringLiteral("0.01"));
    QStringList totals;
    for (auto sum = cents.cbegin(); sum != cents.cend(); ++sum)
        totals << sum.key() + QLatin1Char(' ') + formattedAmountString(sum.value() * hundredth);
    return totals.join(QStringLiteral(", "));
}

} // namespace

ZVNExportSheet::ZVNExportSheet(ZVNDocument& document, ZVNAppsPreferences& preferences, QWidget* parent)
    : QDialog(parent), preferences_(preferences), controller_(std::make_unique<ZVNExportController>(document))
{
    setObjectName(QStringLiteral("exportSheet"));
    setWindowTitle(exportSheetText("exportSheetTitle"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(720, 380);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);

    auto* title = new QLabel(exportSheetText("exportSheetTitle"), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    title->setFont(titleFont);
    layout->addWidget(title);
    auto* intro = new QLabel(exportSheetText("exportSheetIntro"), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    orders_ = new QTableWidget(0, 6, this);
    orders_->setObjectName(QStringLiteral("ordersTableView"));
    orders_->setHorizontalHeaderLabels(
        {exportSheetText("exportColumnAccount"), exportSheetText("exportColumnBank"),
         exportSheetText("exportColumnFile"), exportSheetText("exportColumnPayments"),
         exportSheetText("exportColumnTotal"), exportSheetText("exportColumnUpload")});
    orders_->setAlternatingRowColors(true);
    orders_->setSelectionBehavior(QAbstractItemView::SelectRows);
    orders_->setSelectionMode(QAbstractItemView::SingleSelection);
    orders_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    orders_->verticalHeader()->setVisible(false);
    orders_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    orders_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    layout->addWidget(orders_, 1);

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
    layout->addWidget(buttons);
    // The buttons act themselves: a plain accept or reject would close the sheet without the export's steps.
    connect(exportButton_, &QPushButton::clicked, this, &ZVNExportSheet::validateExport);
    connect(cancelButton_, &QPushButton::clicked, this, &ZVNExportSheet::cancelExport);
}

ZVNExportSheet::~ZVNExportSheet() = default;

bool ZVNExportSheet::aFileHasSuccessfullyBeenExported() const
{
    return controller_->aFileHasSuccessfullyBeenExported();
}

void ZVNExportSheet::setupWithZvnDataOverridesWantsUpload(bool overridesWantsUpload)
{
    controller_->setupWithZvnDataOverridesWantsUpload(overridesWantsUpload);
    folderLabel_->setText(
        exportSheetText("exportFolder").arg(QDir::toNativeSeparators(paymentsExportDirectory())));
    reloadOrders();
}

void ZVNExportSheet::reloadOrders()
{
    const auto files = controller_->parser().PaymentsFiles();
    orders_->setRowCount(0);
    for (const auto& file : files) {
        for (const auto& order : file->orders()) {
            const int row = orders_->rowCount();
            orders_->insertRow(row);
            const QString total = exportSheetTotals(*order);
            const QStringList cells{order->myAccountName(),
                                    file->myTelebankingContractDirectoryName(),
                                    file->fileName(),
                                    QString::number(order->numberOfPayments()),
                                    total,
                                    file->wantsUpload() ? exportSheetText("exportUploadYes")
                                                        : exportSheetText("exportUploadNo")};
            for (int column = 0; column < cells.size(); ++column) {
                auto* item = new QTableWidgetItem(cells[column]);
                if (column == 3 || column == 4)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                orders_->setItem(row, column, item);
            }
        }
    }
    if (orders_->rowCount() > 0)
        orders_->selectRow(0);
    exportButton_->setEnabled(orders_->rowCount() > 0);
}

void ZVNExportSheet::saveCheckBoxStateToPreferences(QCheckBox* box)
{
    if (box == createPdfs_)
        preferences_.setCreatesPdfsForOrders(box->isChecked());
    else if (box == revealFolder_)
        preferences_.setRevealExportDirectoryInFinder(box->isChecked());
}

void ZVNExportSheet::validateExport()
{
    controller_->setCreatesPdfsForOrders(createPdfs_->isChecked());
    const ZVNExportController::Result result = controller_->validateExport();
    const QString folder = paymentsExportDirectory();
    lastResultMessage_ = ZVNExportController::exportResultMessage(result.filesWritten, result.pdfsWritten,
                                                                  QFileInfo(folder).fileName());
    if (result.filesWritten > 0 && revealFolder_->isChecked())
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    if (!result.errors.isEmpty()) {
        // What could not be written stays in the list; the user sees why and may try again or cancel.
        messageLabel_->setText(
            exportSheetText("exportWriteErrors").arg(result.errors.join(QLatin1Char('\n'))));
        messageLabel_->setVisible(true);
        reloadOrders();
        return;
    }
    if (result.uploadsPending) {
        reloadOrders();
        return;
    }
    done(QDialog::Accepted);
}

void ZVNExportSheet::cancelExport()
{
    controller_->cancelExport();
    done(QDialog::Rejected);
}
