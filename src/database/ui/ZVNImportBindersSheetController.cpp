#include "database/ui/ZVNImportBindersSheetController.h"

#include "database/ZVNImportBindersPass.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QThreadPool>
#include <QVBoxLayout>

ZVNImportBindersSheetController::ZVNImportBindersSheetController(const QString& packagePath,
                                                                 const QString& desktopPath, QWidget* parent)
    : QDialog(parent), packagePath_(packagePath), desktopPath_(desktopPath)
{
    setObjectName(QStringLiteral("ZVNImportBindersSheet"));
    setWindowModality(Qt::WindowModal);
    messageField_ = new QLabel(this);
    messageField_->setWordWrap(true);
    messageField_->setMinimumWidth(445);
    tableView_ = new QTableWidget(0, 2, this);
    tableView_->setHorizontalHeaderLabels(
        {QString(), localizedMiscString(QStringLiteral("importBinderColumnBinder"))});
    tableView_->horizontalHeader()->setStretchLastSection(true);
    tableView_->verticalHeader()->setVisible(false);
    tableView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 0);
    leftButton_ = new QPushButton(localizedMiscString(QStringLiteral("importBinderCancelButtonTitle")), this);
    rightButton_ = new QPushButton(this);
    rightButton_->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addWidget(leftButton_);
    row->addStretch();
    row->addWidget(rightButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(messageField_);
    layout->addWidget(tableView_);
    layout->addWidget(progress_);
    layout->addLayout(row);
    connect(leftButton_, &QPushButton::clicked, this, &ZVNImportBindersSheetController::cancel);
    connect(rightButton_, &QPushButton::clicked, this, [this] {
        switch (step_) {
        case ChooseDatabase:
            selectDatabase();
            break;
        case ChooseBinders:
            next();
            break;
        case Done:
        case DoneWithErrors:
            done();
            break;
        default:
            break;
        }
    });
    manageUI();
}

void ZVNImportBindersSheetController::manageUI()
{
    static const char* const messages[] = {"",
                                           "importBinderSelectDatabaseMessage",
                                           "importBinderStartMessage",
                                           "importBinderInProgressMessage",
                                           "importBinderDoneMessage",
                                           "importBinderDoneMessageWithErrors"};
    messageField_->setText(localizedMiscString(QString::fromLatin1(messages[step_])));
    progress_->setVisible(step_ == Importing);
    tableView_->setVisible(step_ == ChooseBinders);
    tableView_->setEnabled(step_ == ChooseBinders);
    leftButton_->setVisible(step_ <= ChooseBinders);
    leftButton_->setEnabled(step_ <= ChooseBinders);
    rightButton_->setEnabled(step_ != Importing);
    switch (step_) {
    case ChooseDatabase:
        rightButton_->setText(localizedMiscString(QStringLiteral("importBinderSelectDatabaseButtonTitle")));
        break;
    case ChooseBinders:
        rightButton_->setText(localizedMiscString(QStringLiteral("importBinderStartButtonTitle")));
        break;
    case Importing:
        break;
    default:
        rightButton_->setText(localizedMiscString(QStringLiteral("importBinderOKButtonTitle")));
        break;
    }
}

void ZVNImportBindersSheetController::selectDatabase()
{
    // A package is a folder here: the open panel chooses folders.
    auto* panel =
        new QFileDialog(this, localizedMiscString(QStringLiteral("importBinderSelectDatabaseButtonTitle")));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setNameFilter(QStringLiteral("*.") + databasePackageExtension());
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (path.endsWith(QLatin1Char('.') + databasePackageExtension()))
            setupWithDatabase(path);
    });
    connect(panel, &QFileDialog::rejected, this, &ZVNImportBindersSheetController::cancel);
    panel->open();
}

void ZVNImportBindersSheetController::setupWithDatabase(const QString& databasePath)
{
    databasePath_ = QFileInfo(databasePath).absoluteFilePath();
    tableView_->setRowCount(0);
    setupDatasourceWithBinders(ZVNImportBindersPass::bindersInPackage(databasePath_));
    step_ = ChooseBinders;
    manageUI();
}

void ZVNImportBindersSheetController::setupDatasourceWithBinders(const QStringList& paths)
{
    for (const QString& path : paths) {
        const int row = tableView_->rowCount();
        tableView_->insertRow(row);
        auto* check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        check->setCheckState(Qt::Unchecked);
        check->setData(Qt::UserRole, path);
        tableView_->setItem(row, 0, check);
        auto* name = new QTableWidgetItem(QFileInfo(path).completeBaseName());
        name->setFlags(Qt::ItemIsEnabled);
        tableView_->setItem(row, 1, name);
    }
}

void ZVNImportBindersSheetController::setChecked(int row, bool checked)
{
    if (QTableWidgetItem* item = tableView_->item(row, 0))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

QStringList ZVNImportBindersSheetController::checkedBinders() const
{
    QStringList paths;
    for (int row = 0; row < tableView_->rowCount(); ++row) {
        const QTableWidgetItem* item = tableView_->item(row, 0);
        if (item && item->checkState() == Qt::Checked)
            paths << item->data(Qt::UserRole).toString();
    }
    return paths;
}

void ZVNImportBindersSheetController::next()
{
    step_ = Importing;
    manageUI();
    importBindersAtPaths(checkedBinders());
}

void ZVNImportBindersSheetController::importBindersAtPaths(const QStringList& paths)
{
    QPointer<ZVNImportBindersSheetController> self(this);
    const QString here = packagePath_;
    const QString there = databasePath_;
    // The shared stores are asked for here, on the main thread that owns them; the pass hands them what
    // it reads on the main thread too.
    const ZVNImportBindersPass::SharedStores stores = ZVNImportBindersPass::SharedStores::program();
    QThreadPool::globalInstance()->start([self, here, there, paths, stores] {
        ZVNImportBindersPass pass(here, there);
        const ZVNImportBindersPass::Result result = pass.run(paths, stores);
        const QList<ZVNError> errors = result.errors;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, errors] {
                if (self)
                    self->importFinishedWith(errors);
            },
            Qt::QueuedConnection);
    });
}

void ZVNImportBindersSheetController::importFinishedWith(const QList<ZVNError>& errors)
{
    errors_ = errors;
    if (!errors_.isEmpty())
        ZVNImportBindersPass::saveErrorsToDesktop(errors_, desktopPath_);
    step_ = errors_.isEmpty() ? Done : DoneWithErrors;
    manageUI();
    emit importFinished();
}

void ZVNImportBindersSheetController::done()
{
    accept();
    emit quitRequested();
}

void ZVNImportBindersSheetController::cancel()
{
    if (step_ <= ChooseBinders)
        QDialog::reject();
}

void ZVNImportBindersSheetController::reject()
{
    cancel();
}
