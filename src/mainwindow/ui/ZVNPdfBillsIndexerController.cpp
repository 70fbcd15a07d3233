/*
 * Finds the PDF in the bills folder that belongs to each archived payment lacking one, and lets
 * the user confirm the matches. A static opener builds the sheet, gathers the payments into
 * toVerify_, and OK leads through ok() and verify() to a scan on a pool thread. The scan only
 * reads files; its readings return to the main thread in scanFinished(), which turns them into
 * proposals. Those end in a closing message or in a review, where a table of payments drives a
 * second window showing the candidate PDFs. canceled_ is shared with the worker so that a closed
 * sheet can stop it.
 */
#include "mainwindow/ui/ZVNPdfBillsIndexerController.h"

#include "bills/ZVNBillQrSearch.h"
#include "bills/ZVNPDFDocument.h"
#include "bills/ui/ZVNPDFView.h"
#include "bills/ui/ZVNPdfOcrPreviewWindow.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNPdfOcrManager.h"
#include "database/ZVNDocumentsManager.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "mainwindow/PaymentColumns.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNBillsWindowCommands.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/ZVNOpticalReader.h"
#include "platform/PdfDocument.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Keys are plain Latin-1 literals; the lookup itself is left to the application's table of
// miscellaneous strings.
QString checkPdfsText(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

// "%li" formats of the string tables, filled in order.
QString checkPdfsFilled(const char* key, std::initializer_list<qint64> numbers)
{
    // Each number takes the first "%li" still left, so "%li of %li" with {2, 5} becomes "2 of %li"
    // and then "2 of 5". Inserted digits can never form a new placeholder. Surplus numbers are
    // dropped, and surplus placeholders stay in the text.
    QString text = checkPdfsText(key);
    for (qint64 number : numbers) {
        const qsizetype at = text.indexOf(QLatin1String("%li"));
        if (at < 0)
            break;
        // 3 is the length of "%li".
        text.replace(at, 3, QString::number(number));
    }
    return text;
}

} // namespace

ZVNPdfBillsIndexerController::ZVNPdfBillsIndexerController(ZVNWindowController& controller)
    : QDialog(&controller.window()), controller_(controller)
{
    setObjectName(QStringLiteral("ZVNPdfBillsIndexerController"));
    // Closing deletes the sheet, so a pointer returned by the openers must not be kept beyond
    // that, and work that may outlive the sheet has to guard its access to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(checkPdfsText("checkPdfsTitle"));
    // This runs on the scan's pool thread, which is why it captures nothing of the sheet. A name
    // that is not a plain file name, or a missing bills folder, gives an empty reading instead of
    // a path outside the folder.
    reader_ = [](const QString& name) {
        const QString folder = billsPDFFolderPath();
        return isPlainFileName(name) && !folder.isNull() ? readBillFile(QDir(folder).filePath(name))
                                                         : ZVNPdfBillsIndexer::Reading();
    };
    buildSheet();
}

ZVNPdfBillsIndexerController::~ZVNPdfBillsIndexerController()
{
    // A close that does not pass through cancel(), such as Escape, ends here, so the running scan
    // is told to stop here as well. The worker holds its own copy of canceled_, which therefore
    // stays valid after the sheet is gone.
    canceled_->store(true);
    // The PDF window has no parent to delete it. The pointer is null when no review was ever
    // shown, and deleting null does nothing.
    delete pdfWindow_.data();
}

// The handlers keep a reference to the controller, so it must outlive the menu items. Without a
// menu bar nothing is registered.
void ZVNPdfBillsIndexerController::registerMenuItems(ZVNWindowController& controller)
{
    ZVNMainMenuBar* bar = ZVNMainMenuBar::of(controller);
    if (!bar)
        return;
    ZVNMenuRegistry::Item all;
    all.menu = ZVNMenuRegistry::fileMenu;
    all.action = QStringLiteral("rebuildPdfBills:");
    all.title = checkPdfsText("menuTitleRebuildPdfBills");
    all.group = 46;
    all.handler = [&controller] { openOnAllPayments(controller); };
    all.enabledWhen = [&controller] { return controller.document() != nullptr; };
    bar->registry().registerItem(std::move(all));
    ZVNMenuRegistry::Item selected;
    selected.menu = ZVNMenuRegistry::archivesMenu;
    selected.action = QStringLiteral("rebuildPdfBillForSelectedPayments:");
    selected.title = checkPdfsText("menuTitleRebuildPdfBillForSelectedPayments");
    selected.group = 70;
    selected.handler = [&controller] {
        // The keys are queried at the moment the command runs, because Shift and Ctrl held
        // together choose the check without a scan.
        openOnSelectedPayments(controller, QGuiApplication::queryKeyboardModifiers());
    };
    // Evaluated when the menu asks, so the item follows the current binder and the selection in
    // the archived list.
    selected.enabledWhen = [&controller] {
        auto* list = qobject_cast<PaymentsTableView*>(controller.donePaymentsVC());
        return controller.document() && list && !list->selectedPayments().isEmpty();
    };
    bar->registry().registerItem(std::move(selected));
}

// Null means that no sheet was opened, because there is no binder or it is locked. Setup comes
// before open(), so the sheet appears already in its right state, which may be just a closing
// message.
ZVNPdfBillsIndexerController* ZVNPdfBillsIndexerController::openOnAllPayments(ZVNWindowController& controller)
{
    if (!controller.document() || controller.isBinderLocked())
        return nullptr;
    auto* sheet = new ZVNPdfBillsIndexerController(controller);
    sheet->setupWithAllPayments();
    sheet->open();
    return sheet;
}

ZVNPdfBillsIndexerController* ZVNPdfBillsIndexerController::openOnSelectedPayments(ZVNWindowController& controller,
                                                                                   Qt::KeyboardModifiers held)
{
    if (!controller.document() || controller.isBinderLocked())
        return nullptr;
    auto* sheet = new ZVNPdfBillsIndexerController(controller);
    // When the sheet ends the bills window shows the archived list's bills again.
    connect(sheet, &QDialog::finished, &controller, [&controller] {
        if (ZVNBillsWindowCommands* bills = ZVNBillsWindowCommands::of(controller))
            bills->refreshPdf();
    });
    // The finished connection above is made first and captures the controller, not the sheet,
    // since the sheet deletes itself on closing.
    sheet->setupWithSelectedPayments(held);
    sheet->open();
    return sheet;
}

// --- Layout ----------------------------------------------------------------------------------------------------

void ZVNPdfBillsIndexerController::buildSheet()
{
    auto* layout = new QVBoxLayout(this);
    // The page order matters: the other methods switch by index, 0 for progress and 1 for the
    // payments.
    tabs_ = new QStackedWidget(this);
    auto* progressPage = new QWidget(tabs_);
    progressPage->setObjectName(QStringLiteral("progress"));
    auto* progressLayout = new QVBoxLayout(progressPage);
    auto* intro = new QLabel(checkPdfsText("checkPdfsIntro"), progressPage);
    intro->setWordWrap(true);
    textField_ = new QLabel(progressPage);
    textField_->setObjectName(QStringLiteral("textField"));
    textField_->setWordWrap(true);
    progress_ = new QProgressBar(progressPage);
    progress_->setObjectName(QStringLiteral("progress"));
    spinner_ = new QProgressBar(progressPage);
    spinner_->setObjectName(QStringLiteral("spinner"));
    // A range of 0 to 0 makes Qt draw a busy bar without a percentage.
    spinner_->setRange(0, 0);
    spinner_->setMaximumWidth(60);
    spinner_->setTextVisible(false);
    progressLayout->addWidget(intro);
    progressLayout->addStretch();
    progressLayout->addWidget(textField_);
    auto* bars = new QHBoxLayout;
    bars->addWidget(progress_, 1);
    bars->addWidget(spinner_);
    progressLayout->addLayout(bars);
    tabs_->addWidget(progressPage);

    auto* paymentsPage = new QWidget(tabs_);
    paymentsPage->setObjectName(QStringLiteral("payments"));
    auto* paymentsLayout = new QVBoxLayout(paymentsPage);
    paymentsLayout->setContentsMargins(0, 0, 0, 0);
    table_ = new QTableView(paymentsPage);
    table_->setObjectName(QStringLiteral("paymentsTableView"));
    model_ = new PaymentsTableModel(PaymentsTableModel::Kind::ArchivedPayments, this);
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionsClickable(true);
    // The model sorts first, then rows_ takes over its new order. leaveRow() hands rows_ back to
    // the model, so without this copy the next answered payment would bring the old order back.
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section < 0 || section >= model_->columns().size())
            return;
        model_->didClickColumnWithIdentifier(model_->columns().at(section).identifier);
        table_->clearSelection();
        rows_ = model_->paymentsDatasourceArray();
        table_->selectRow(0);
    });
    // Connected after setModel(), because that call gives the view a new selection model and a
    // connection to an earlier one would be lost.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ZVNPdfBillsIndexerController::selectionChanged);
    paymentsLayout->addWidget(table_);
    tabs_->addWidget(paymentsPage);
    layout->addWidget(tabs_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancelButton_ = new QPushButton(checkPdfsText("cancelCheckPdfsButtonTitle"), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    okButton_ = new QPushButton(checkPdfsText("okCheckPdfsButtonTitle"), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    okButton_->setDefault(true);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(okButton_);
    layout->addLayout(buttons);
    connect(cancelButton_, &QPushButton::clicked, this, &ZVNPdfBillsIndexerController::cancel);
    // One button has two roles: with no message set it starts the scan, and once messageState()
    // has stored a key it closes the sheet.
    connect(okButton_, &QPushButton::clicked, this, [this] {
        if (messageKey_.isEmpty())
            ok();
        else
            cancel();
    });
    resize(560, 260);
}

// Built on the first review and kept afterwards; pdfView_ and pdfCount_ exist only from then on.
void ZVNPdfBillsIndexerController::buildPdfWindow()
{
    if (pdfWindow_)
        return;
    // Without a parent this is an independent top-level window, so the window-modal sheet does not
    // block it and the user can work in both. The destructor has to delete it.
    pdfWindow_ = new QWidget(nullptr, Qt::Window);
    pdfWindow_->setObjectName(QStringLiteral("checkPdfsWindow"));
    pdfWindow_->setWindowTitle(checkPdfsText("checkPdfsWindowTitle"));
    auto* layout = new QVBoxLayout(pdfWindow_);
    pdfView_ = new ZVNPDFView(pdfWindow_);
    pdfView_->fitToWidth();
    layout->addWidget(pdfView_, 1);
    auto* row = new QHBoxLayout;
    auto* previous = new QPushButton(checkPdfsText("checkPdfsPrevious"), pdfWindow_);
    previous->setObjectName(QStringLiteral("previousPdfButton"));
    pdfCount_ = new QLabel(pdfWindow_);
    pdfCount_->setObjectName(QStringLiteral("pdfCount"));
    pdfCount_->setAlignment(Qt::AlignCenter);
    auto* next = new QPushButton(checkPdfsText("checkPdfsNext"), pdfWindow_);
    next->setObjectName(QStringLiteral("nextPdfButton"));
    auto* wrong = new QPushButton(checkPdfsText("checkPdfsWrong"), pdfWindow_);
    wrong->setObjectName(QStringLiteral("wrongPdfButton"));
    auto* none = new QPushButton(checkPdfsText("checkPdfsNoBill"), pdfWindow_);
    none->setObjectName(QStringLiteral("noAttachedPdfButton"));
    validateButton_ = new QPushButton(checkPdfsText("checkPdfsValidate"), pdfWindow_);
    validateButton_->setObjectName(QStringLiteral("validatePdfButton"));
    validateButton_->setDefault(true);
    row->addWidget(previous);
    row->addWidget(pdfCount_, 1);
    row->addWidget(next);
    layout->addLayout(row);
    auto* answers = new QHBoxLayout;
    answers->addWidget(none);
    answers->addStretch();
    answers->addWidget(wrong);
    answers->addWidget(validateButton_);
    layout->addLayout(answers);
    connect(previous, &QPushButton::clicked, this, &ZVNPdfBillsIndexerController::previousPdf);
    connect(next, &QPushButton::clicked, this, &ZVNPdfBillsIndexerController::nextPdf);
    connect(wrong, &QPushButton::clicked, this, &ZVNPdfBillsIndexerController::wrongPdf);
    connect(none, &QPushButton::clicked, this, &ZVNPdfBillsIndexerController::noAttachedPdf);
    connect(validateButton_, &QPushButton::clicked, this, &ZVNPdfBillsIndexerController::validate);
}

// The archived list's columns in its order.
void ZVNPdfBillsIndexerController::setupColumns()
{
    PaymentColumnList columns;
    if (auto* list = qobject_cast<PaymentsTableView*>(controller_.donePaymentsVC()))
        columns = list->currentColumns();
    // Covers both a missing archived list and a list that reports no columns.
    if (columns.isEmpty())
        columns = PaymentColumns::defaultTableColumns();
    // The model needs its columns before the loop, since a width can only be set on a section the
    // header already has.
    model_->setColumns(columns);
    for (int i = 0; i < columns.size(); ++i)
        table_->setColumnWidth(i, int(columns.at(i).width));
}

// --- Opening ---------------------------------------------------------------------------------------------------

void ZVNPdfBillsIndexerController::setupWithAllPayments()
{
    // Every payment that should have a PDF is taken, even one that already has one attached; the
    // selected-payments setup leaves those out.
    ZVNDocument* binder = controller_.document();
    const ZVNPdfOcrManager* manager = binder ? binder->zvnData().pdfOcrManager().get() : nullptr;
    toVerify_.clear();
    if (manager)
        for (const auto& payment : binder->allPayments())
            if (payment && manager->shouldPaymentHaveAPdfAttached(payment.get()))
                toVerify_ << payment;
    if (toVerify_.isEmpty()) {
        messageState(QStringLiteral("checkPdfsIndexOk"));
        return;
    }
    setupColumns();
    tabs_->setCurrentIndex(0);
    textField_->clear();
    // Shown as busy for now, because the number of steps is known only once verify() has made the
    // scan plan.
    progress_->setRange(0, 0);
    spinner_->hide();
    okButton_->setEnabled(true);
}

// Empty when the archived tab does not show a PaymentsTableView, which callers treat like an empty
// selection.
PaymentList ZVNPdfBillsIndexerController::selectedArchivedPayments() const
{
    auto* list = qobject_cast<PaymentsTableView*>(controller_.donePaymentsVC());
    return list ? list->selectedPayments() : PaymentList();
}

void ZVNPdfBillsIndexerController::setupWithSelectedPayments(Qt::KeyboardModifiers held)
{
    ZVNDocument* binder = controller_.document();
    const ZVNPdfOcrManager* manager = binder ? binder->zvnData().pdfOcrManager().get() : nullptr;
    toVerify_.clear();
    // Only payments that should have a PDF and still lack one remain. Selecting five payments of
    // which three are already attached leaves two to check.
    if (manager)
        for (const auto& payment : selectedArchivedPayments())
            if (payment && !manager->hasPaymentAPdfAttached(payment.get()) &&
                manager->shouldPaymentHaveAPdfAttached(payment.get()))
                toVerify_ << payment;
    if (toVerify_.isEmpty()) {
        messageState(QStringLiteral("checkPdfsIndexAlreadyMapped"));
        return;
    }
    setupColumns();
    // Control, Option and Command of the original keyboard are Shift and Ctrl here.
    if (held.testFlag(Qt::ShiftModifier) && held.testFlag(Qt::ControlModifier)) {
        const QString folder = billsPDFFolderPath();
        const QStringList names = folder.isNull() ? QStringList() : QDir(folder).entryList(QDir::Files, QDir::Name);
        // messageKey_ is still empty here, so an enabled OK would start a scan during the review.
        // If the proposals end in a message instead, messageState() enables the button again.
        okButton_->setEnabled(false);
        // Proposals come straight from the file names and the index, skipping ok(), verify() and
        // the worker.
        showProposals(ZVNPdfBillsIndexer::proposalsWithoutScan(toVerify_, *manager, names));
        return;
    }
    tabs_->setCurrentIndex(0);
    textField_->clear();
    progress_->setRange(0, int(toVerify_.size()));
    progress_->setValue(0);
    spinner_->hide();
    okButton_->setEnabled(true);
}

// --- The check -------------------------------------------------------------------------------------------------

void ZVNPdfBillsIndexerController::ok()
{
    textField_->setText(checkPdfsText("checkPdfsAnalysingMessage"));
    spinner_->show();
    // Prevents a second click from starting a second scan.
    okButton_->setEnabled(false);
    // verify() opens PDFs on the main thread before the worker starts, so the short delay lets the
    // event loop paint the message and the spinner first. With the sheet as context, the timer
    // does not fire once the sheet is deleted.
    QTimer::singleShot(100, this, &ZVNPdfBillsIndexerController::verify);
}

void ZVNPdfBillsIndexerController::verify()
{
    ZVNDocument* binder = controller_.document();
    const ZVNPdfOcrManager* manager = binder ? binder->zvnData().pdfOcrManager().get() : nullptr;
    const QString folder = billsPDFFolderPath();
    // The user may have canceled during the delay, and the binder is looked up afresh for the same
    // reason.
    if (canceled_->load() || !manager || folder.isNull())
        return;
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    // The bills folder is the whole database's: a file another binder indexes is that binder's bill.
    const QSet<QString> usedElsewhere =
        usedElsewhere_ + ZVNDocumentsManager::sharedDocumentsManager().allPdfFileNamesNotInCurrentBinder();
    // The snapshot: the index and the folder as they are now; the worker reads only files.
    const auto inventory = ZVNPdfBillsIndexer::inventory(toVerify_, *manager, names, usedElsewhere,
                                                         [&folder](const QString& name) {
                                                             // A file that cannot be opened as a PDF gives an
                                                             // invalid date. The inventory is taken here,
                                                             // synchronously, so capturing the local folder by
                                                             // reference holds.
                                                             const auto pdf = PdfDocument::open(QDir(folder).filePath(name));
                                                             return pdf ? pdf->metadata().creationDate : QDateTime();
                                                         });
    const QList<QStringList> plan = ZVNPdfBillsIndexer::scanPlan(inventory);
    // At least 1, since an empty plan would give the range 0 to 0 and turn the bar into a busy
    // indicator.
    progress_->setRange(0, std::max(1, int(plan.size())));
    progress_->setValue(0);
    scanning_ = true;
    // The worker only passes this pointer along; it is tested and used on the main thread, where
    // the sheet is deleted, so the sheet cannot vanish between test and use.
    QPointer<ZVNPdfBillsIndexerController> self(this);
    const auto reader = reader_;
    const auto canceled = canceled_;
    // Reader, cancel flag and plan are captured as copies, so the scan needs nothing from the
    // sheet and can outlive it.
    QThreadPool::globalInstance()->start([self, reader, canceled, plan] {
        const auto readings = ZVNPdfBillsIndexer::scan(plan, reader, *canceled, [self](int n, int total) {
            // Posted to the application object rather than the sheet, because the sheet may be
            // gone by the time the worker posts.
            QMetaObject::invokeMethod(qApp, [self, n, total] {
                if (!self)
                    return;
                self->progress_->setValue(n);
                self->textField_->setText(checkPdfsFilled("checkPdfsDoneMessage", {n, total}));
            }, Qt::QueuedConnection);
        });
        QMetaObject::invokeMethod(qApp, [self, readings] {
            if (self)
                self->scanFinished(readings);
        }, Qt::QueuedConnection);
    });
}

void ZVNPdfBillsIndexerController::scanFinished(
    const std::optional<QHash<QString, ZVNPdfBillsIndexer::Reading>>& readings)
{
    scanning_ = false;
    ZVNDocument* binder = controller_.document();
    ZVNPdfOcrManager* manager = binder ? binder->zvnData().pdfOcrManager().get() : nullptr;
    // No value in readings means there is no result to use. Cancel is tested again because it can
    // arrive after the scan ended but before this queued call ran.
    if (!readings || canceled_->load() || !manager)
        return;
    // Matching and filing on the main thread, where the index and the payments live.
    ZVNPdfBillsIndexer::Results results;
    // A hash has no fixed order and the results build up file by file, so sorting the names makes
    // the same folder give the same proposals each time.
    QStringList names = readings->keys();
    names.sort();
    // Files whose reading leads to no payment are skipped and add nothing to the results.
    for (const QString& name : std::as_const(names))
        if (auto read = ZVNPdfBillsIndexer::paymentForReading(readings->value(name), binder->zvnData()))
            ZVNPdfBillsIndexer::dealScannedPayment(*read, name, binder->zvnData(), results);
    showProposals(ZVNPdfBillsIndexer::dealProposals(results, toVerify_, *manager));
}

void ZVNPdfBillsIndexerController::showProposals(const ZVNPdfBillsIndexer::Proposals& proposals)
{
    // Stored before anything is shown, because each selection change in the review looks up its
    // candidate files in proposals_.
    proposals_ = proposals;
    switch (proposals.outcome) {
    case ZVNPdfBillsIndexer::Outcome::IndexOk:
        messageState(QStringLiteral("checkPdfsIndexOk"));
        return;
    case ZVNPdfBillsIndexer::Outcome::NoneFound:
        messageState(QStringLiteral("checkPdfsNoneFound"));
        return;
    case ZVNPdfBillsIndexer::Outcome::IndexDone:
        messageState(QStringLiteral("checkPdfsIndexDone"));
        return;
    case ZVNPdfBillsIndexer::Outcome::Review:
        break;
    }
    // rows_ holds the payments still to be answered; toVerify_ keeps the full list the check began
    // with.
    rows_ = proposals.toVerify;
    showReview();
}

void ZVNPdfBillsIndexerController::messageState(const QString& key)
{
    // A non-empty key is what makes OK close the sheet. Cancel is hidden below because both
    // buttons would now do the same.
    messageKey_ = key;
    tabs_->setCurrentIndex(0);
    textField_->setText(localizedMiscString(key));
    okButton_->setEnabled(true);
    okButton_->setText(checkPdfsText("okCheckPdfsButtonTitleOk"));
    cancelButton_->hide();
    progress_->hide();
    spinner_->hide();
    if (pdfWindow_)
        pdfWindow_->hide();
}

// --- Review ----------------------------------------------------------------------------------------------------

void ZVNPdfBillsIndexerController::showReview()
{
    // The window must exist before a row is selected, or displayShownPdf() would have no view to
    // fill.
    buildPdfWindow();
    tabs_->setCurrentIndex(1);
    // Follows the main window with a lower limit: 1200 by 800 gives 1180 by 720, while 500 by 300
    // gives 560 by 260.
    if (QWidget* main = &controller_.window())
        resize(std::max(560, main->width() - 20), std::max(260, main->height() - 80));
    // Where the bills window stands, or where it stood last.
    ZVNBillsWindowCommands* bills = ZVNBillsWindowCommands::of(controller_);
    const auto* billsWindow = bills ? bills->pdfOcrWindowController().window() : nullptr;
    if (billsWindow)
        pdfWindow_->setGeometry(billsWindow->geometry());
    else
        pdfWindow_->resize(700, 760);
    pdfWindow_->show();
    pdfWindow_->raise();
    model_->setPaymentsDatasourceArray(rows_);
    table_->selectRow(0);
    // Called directly too, so the first PDF appears even if selecting row 0 changed nothing and
    // sent no signal.
    selectionChanged();
}

std::shared_ptr<Payment> ZVNPdfBillsIndexerController::selectedPayment() const
{
    const QModelIndexList rows = table_->selectionModel() ? table_->selectionModel()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? nullptr : model_->paymentAtRow(rows.first().row());
}

QStringList ZVNPdfBillsIndexerController::candidatesOfSelectedPayment() const
{
    const auto payment = selectedPayment();
    // A payment without proposals gives an empty list, and the PDF window is then blank.
    return payment ? proposals_.filesForSerial.value(payment->serial()) : QStringList();
}

// Starts over at the first candidate of the new row. Files that fail to open are left out, so
// documents_ can be shorter than the candidate list, and index_ counts positions in documents_.
// With no row selected both the list and the view are emptied.
void ZVNPdfBillsIndexerController::selectionChanged()
{
    index_ = 0;
    documents_.clear();
    const QString folder = billsPDFFolderPath();
    for (const QString& name : candidatesOfSelectedPayment())
        if (auto document = ZVNPDFDocument::open(QDir(folder).filePath(name)))
            documents_ << std::shared_ptr<ZVNPDFDocument>(std::move(document));
    displayShownPdf();
}

void ZVNPdfBillsIndexerController::displayShownPdf()
{
    if (!pdfView_)
        return;
    // Also the case of no documents: index_ is 0 and the size is 0, so the view and the count are
    // cleared.
    if (index_ < 0 || index_ >= documents_.size()) {
        pdfView_->setDocument(nullptr);
        pdfCount_->clear();
        return;
    }
    pdfView_->setDocument(documents_.at(index_));
    pdfView_->fitToWidth();
    pdfCount_->setText(pdfCountText());
}

QString ZVNPdfBillsIndexerController::pdfCountText() const
{
    // The position is counted from one for the reader: index_ 0 among three documents fills in 1
    // and 3.
    return checkPdfsFilled("checkPdfsSelectTheGoodPdf", {index_ + 1, documents_.size()});
}

void ZVNPdfBillsIndexerController::nextPdf()
{
    if (documents_.isEmpty())
        return;
    // Wraps at the end: from index 2 of three, 3 % 3 gives 0. The check above keeps the divisor
    // from being zero.
    index_ = (index_ + 1) % int(documents_.size());
    displayShownPdf();
}

void ZVNPdfBillsIndexerController::previousPdf()
{
    if (documents_.isEmpty())
        return;
    // The size is added first because % keeps a negative sign in C++: from index 0 of three, -1 %
    // 3 would be -1, whereas (0 - 1 + 3) % 3 is 2.
    index_ = (index_ - 1 + int(documents_.size())) % int(documents_.size());
    displayShownPdf();
}

// Every answer ends here and the row leaves the table whichever it was. Once the last payment is
// answered the sheet closes through cancel().
void ZVNPdfBillsIndexerController::leaveRow(bool)
{
    const auto payment = selectedPayment();
    if (payment)
        rows_.removeAll(payment);
    if (rows_.isEmpty()) {
        cancel();
        return;
    }
    model_->setPaymentsDatasourceArray(rows_);
    // Clearing first makes row 0 a fresh selection even when it was the selected one, so
    // selectionChanged() runs and loads the next payment's PDFs.
    table_->clearSelection();
    table_->selectRow(0);
}

void ZVNPdfBillsIndexerController::validate()
{
    const auto payment = selectedPayment();
    // The file at the position among the payment's candidates (the names that opened come in their order).
    QStringList names;
    const QString folder = billsPDFFolderPath();
    // index_ skips files that did not open, so the names are filtered by opening as well. If the
    // first of three candidates is unreadable, index_ 0 means the second name.
    for (const QString& name : candidatesOfSelectedPayment())
        if (PdfDocument::open(QDir(folder).filePath(name)))
            names << name;
    ZVNDocument* binder = controller_.document();
    if (!payment || !binder || index_ < 0 || index_ >= names.size())
        return;
    // Indexed before leaveRow(), which selects the next payment and thereby resets index_.
    binder->zvnData().pdfOcrManager()->indexPaymentWithPdfFileName(*payment, names.at(index_));
    leaveRow(true);
}

void ZVNPdfBillsIndexerController::wrongPdf()
{
    // Nothing is written to the index; the payment just leaves this review.
    leaveRow(false);
}

void ZVNPdfBillsIndexerController::noAttachedPdf()
{
    const auto payment = selectedPayment();
    ZVNDocument* binder = controller_.document();
    // Only the user says a payment needs no bill.
    if (payment && binder)
        binder->zvnData().pdfOcrManager()->setShouldPaymentHaveAPdfAttached(*payment, false);
    leaveRow(false);
}

void ZVNPdfBillsIndexerController::cancel()
{
    // Serves as the normal end after the last answer as well as the Cancel button. Setting the
    // flag makes scanFinished() drop a result that is still on its way.
    canceled_->store(true);
    if (pdfWindow_)
        pdfWindow_->hide();
    // Emits finished, on which the opener for selected payments refreshes the bills window, and
    // then deletes the sheet because of its delete-on-close attribute.
    done(1);
}

// --- State -----------------------------------------------------------------------------------------------------

QString ZVNPdfBillsIndexerController::message() const
{
    return textField_->text();
}

QString ZVNPdfBillsIndexerController::shownPage() const
{
    // The pages are told apart by object name, "progress" or "payments".
    return tabs_->currentWidget()->objectName();
}

// --- Reading ---------------------------------------------------------------------------------------------------

ZVNPdfBillsIndexer::Reading ZVNPdfBillsIndexerController::readBillFile(const QString& path)
{
    // Called on the pool thread through reader_, so it must not touch widgets or the binder. At
    // most one of qrPayload and codingLine is filled; both stay empty when the file does not open
    // or holds neither.
    ZVNPdfBillsIndexer::Reading reading;
    const auto pdf = PdfDocument::open(path);
    if (!pdf)
        return reading;
    // A QR code wins over a code line: once one is found the text is not searched.
    if (const auto found = ZVNBillQrSearch::firstSwissQr(*pdf)) {
        reading.qrPayload = found->payload;
        return reading;
    }
    // A slip's code line in the text layer: one line of digits and the signs of a code line.
    for (int page = 0; page < std::min(pdf->pageCount(), 3); ++page)
        for (const QString& line : pdf->pageText(page).split(QLatin1Char('\n'))) {
            QString candidate = line.trimmed();
            // Text layers may split the digits with spaces; "12 345 6789" becomes "123456789",
            // whose 9 characters just meet the minimum length below.
            candidate.remove(QLatin1Char(' '));
            if (candidate.size() >= 9 && ZVNOpticalReader::isCodingLine(candidate) != 0) {
                // The first matching line ends the search, and it is kept without its spaces.
                reading.codingLine = candidate;
                return reading;
            }
        }
    return reading;
}
