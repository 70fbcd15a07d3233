/*
 * Builds the stacked panes of an import dialog and steers it from one to the next. start() opens
 * the first pane, chooseAndConvert() picks a folder and hands it to the subclass's
 * convertFolder(), and showDone() or showFailure() ends the run and emits finished(). The
 * constructor makes "warning", "wait", "done" and "failure"; "start" has to be added with
 * addPane() before start() is called, or "failure" appears in its place. A pane's identifier is
 * both its key in panes_ and its widget's object name.
 */
#include "paymentfiles/ui/ZVNImportSheet.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "foundation/ApplicationIcon.h"
#include "paymentfiles/import/ZVNImportAdding.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kSheetWidth = 560;

} // namespace

// `heights` should hold an entry for "failure", because goPaneWithIdentifier() falls back on it
// for a pane without a height of its own; with neither entry the height would be 0. The body texts
// are left empty here and filled just before their pane is shown.
ZVNImportSheet::ZVNImportSheet(ZVNDocument& document, const QString& programName,
                               const QHash<QString, int>& heights, QWidget* parent)
    : QDialog(parent), document_(&document), heights_(heights)
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Import from %1").arg(programName));
    auto* layout = new QVBoxLayout(this);
    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_);

    chooseFolder = [this, programName] {
        return QFileDialog::getExistingDirectory(this, tr("Choose the %1 data").arg(programName),
                                                 QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    };
    quitApplication = [] { QApplication::quit(); };
    // Cancel is the default button, so pressing Return keeps the binder. Only a click on Empty
    // Binder gives true; closing the box in another way counts as a refusal.
    confirmReset = [this](const QString& question) {
        QMessageBox box(QMessageBox::Warning, tr("Empty the binder?"), question, QMessageBox::NoButton, this);
        box.setWindowModality(Qt::WindowModal);
        QPushButton* empty = box.addButton(tr("Empty Binder"), QMessageBox::DestructiveRole);
        QPushButton* keep = box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(keep);
        box.exec();
        return box.clickedButton() == empty;
    };

    addPane(QStringLiteral("warning"), tr("This binder holds done payments"), QString());
    // The label is found by the object name that addPane() gives each body text, so that name has
    // to stay the same in both places.
    warningText_ = pane(QStringLiteral("warning"))->findChild<QLabel*>(QStringLiteral("paneText"));

    addPane(QStringLiteral("wait"), tr("Importing…"), QString());
    waitText_ = pane(QStringLiteral("wait"))->findChild<QLabel*>(QStringLiteral("paneText"));
    progress_ = new QProgressBar(pane(QStringLiteral("wait")));
    // A range of 0 to 0 makes the bar a busy indicator: the sheet shows that work goes on, not how
    // far it is.
    progress_->setRange(0, 0);
    progress_->setObjectName(QStringLiteral("progress"));
    paneLayout(QStringLiteral("wait"))->addWidget(progress_);
    paneLayout(QStringLiteral("wait"))->addStretch();

    addPane(QStringLiteral("done"), tr("The import is done"), QString());
    doneText_ = pane(QStringLiteral("done"))->findChild<QLabel*>(QStringLiteral("paneText"));
    paneLayout(QStringLiteral("done"))->addStretch();
    auto* doneButtons = new QHBoxLayout;
    auto* quit = new QPushButton(tr("Import and Quit"), pane(QStringLiteral("done")));
    quit->setObjectName(QStringLiteral("importAndQuit"));
    connect(quit, &QPushButton::clicked, this, &ZVNImportSheet::importAndQuit);
    auto* close = new QPushButton(tr("Close"), pane(QStringLiteral("done")));
    close->setObjectName(QStringLiteral("doneClose"));
    // Return closes the sheet and leaves the application running; quitting takes a deliberate
    // click on the other button.
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &ZVNImportSheet::cancelSheet);
    doneButtons->addWidget(quit);
    doneButtons->addStretch();
    doneButtons->addWidget(close);
    paneLayout(QStringLiteral("done"))->addLayout(doneButtons);

    addPane(QStringLiteral("failure"), tr("The import failed"), QString());
    errorMessageField_ = pane(QStringLiteral("failure"))->findChild<QLabel*>(QStringLiteral("paneText"));
    paneLayout(QStringLiteral("failure"))->addStretch();
    auto* failClose = new QPushButton(tr("Close"), pane(QStringLiteral("failure")));
    failClose->setObjectName(QStringLiteral("failureClose"));
    connect(failClose, &QPushButton::clicked, this, &ZVNImportSheet::cancelSheet);
    auto* failButtons = new QHBoxLayout;
    failButtons->addStretch();
    failButtons->addWidget(failClose);
    paneLayout(QStringLiteral("failure"))->addLayout(failButtons);
}

ZVNImportSheet::~ZVNImportSheet() = default;

// Adds a pane with icon, bold title and body text on top; callers append their own widgets below
// through paneLayout(). Each identifier should be added once: a second pane under the same one
// would take over the entry in panes_ while the first stayed in the stack.
void ZVNImportSheet::addPane(const QString& identifier, const QString& title, const QString& text)
{
    auto* widget = new QWidget(stack_);
    widget->setObjectName(identifier);
    auto* layout = new QVBoxLayout(widget);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(widget);
    icon->setPixmap(QPixmap::fromImage(applicationIcon(64)));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    auto* texts = new QVBoxLayout;
    auto* heading = new QLabel(title, widget);
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    heading->setFont(font);
    heading->setWordWrap(true);
    texts->addWidget(heading);
    auto* body = new QLabel(text, widget);
    body->setObjectName(QStringLiteral("paneText"));
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(body);
    top->addLayout(texts, 1);
    layout->addLayout(top);
    stack_->addWidget(widget);
    panes_.insert(identifier, widget);
}

// Null for an unknown identifier, so a pane has to be added before its layout is used.
QVBoxLayout* ZVNImportSheet::paneLayout(const QString& identifier) const
{
    QWidget* widget = pane(identifier);
    return widget ? qobject_cast<QVBoxLayout*>(widget->layout()) : nullptr;
}

void ZVNImportSheet::goPaneWithIdentifier(const QString& identifier)
{
    const QString shown = panes_.contains(identifier) ? identifier : QStringLiteral("failure");
    stack_->setCurrentWidget(panes_.value(shown));
    // The size is fixed anew for each pane, so the window changes height as the panes change and
    // the user cannot resize it.
    setFixedSize(kSheetWidth, heights_.value(shown, heights_.value(QStringLiteral("failure"))));
}

// Before the first goPaneWithIdentifier() this names the pane that was added first, since a
// stacked widget makes its first page current.
QString ZVNImportSheet::currentPaneIdentifier() const
{
    return stack_->currentWidget() ? stack_->currentWidget()->objectName() : QString();
}

// 0 stands for a binder without numbered orders, which start() relies on.
qint64 ZVNImportSheet::highestOrderNumber() const
{
    return document_ ? document_->zvnData().highestOrderNumber().value_or(0) : 0;
}

void ZVNImportSheet::start()
{
    // With a highest number of 41 the warning speaks of orders up to 41 and of imported ones from
    // 42 on; with 0 the sheet goes straight to "start".
    const qint64 highest = highestOrderNumber();
    if (highest > 0) {
        warningText_->setText(tr("This binder already holds orders up to number %1. The imported payments "
                                 "become done orders numbered from %2 on, beside those already here. Empty Binder… removes its "
                                 "payments, beneficiaries and groups first, and closes this sheet.")
                                  .arg(highest)
                                  .arg(highest + 1));
        goPaneWithIdentifier(QStringLiteral("warning"));
    } else {
        goPaneWithIdentifier(QStringLiteral("start"));
    }
}

void ZVNImportSheet::chooseAndConvert()
{
    const QString folder = chooseFolder ? chooseFolder() : QString();
    // An empty path means the user backed out of the chooser. That closes the whole sheet rather
    // than returning to the pane before.
    if (folder.isEmpty()) {
        cancelSheet();
        return;
    }
    convertFolder(folder);
}

void ZVNImportSheet::showWait(const QString& text)
{
    waitText_->setText(text);
    goPaneWithIdentifier(QStringLiteral("wait"));
}

void ZVNImportSheet::showFailure(const QString& message)
{
    QApplication::beep();
    errorMessageField_->setText(message);
    goPaneWithIdentifier(QStringLiteral("failure"));
    // Emitted last, so that a receiver already finds the failure pane current and its text in
    // errorMessage().
    emit finished(false);
}

void ZVNImportSheet::showDone(const QString& message)
{
    doneText_->setText(message);
    goPaneWithIdentifier(QStringLiteral("done"));
    emit finished(true);
}

QString ZVNImportSheet::errorMessage() const
{
    return errorMessageField_->text();
}

QString ZVNImportSheet::doneMessage() const
{
    return doneText_->text();
}

void ZVNImportSheet::cancelSheet()
{
    // Goes to done() directly, so an override of reject() is not run. The result 1 equals
    // QDialog::Accepted whatever happened before; finished(bool) tells whether an import
    // succeeded.
    done(1);
}

bool ZVNImportSheet::cancelSheetAndReset()
{
    // Counted before the question, so the user sees what would go. With 3 payments, 1 done order,
    // 1 beneficiary and no group it reads "its 3 payments (1 of them in a done order), 1
    // beneficiary and 0 groups".
    const ZVNImportAdding::ResetContents contents = ZVNImportAdding::contentsOfReset(*document_);
    const QString payments = contents.payments == 1 ? tr("its 1 payment")
                                                    : tr("its %1 payments").arg(contents.payments);
    const QString orders = contents.doneOrders == 1 ? tr("1 of them in a done order")
                                                    : tr("%1 of them in done orders").arg(contents.doneOrders);
    const QString beneficiaries = contents.beneficiaries == 1
                                      ? tr("1 beneficiary")
                                      : tr("%1 beneficiaries").arg(contents.beneficiaries);
    const QString groups = contents.groups == 1 ? tr("1 group") : tr("%1 groups").arg(contents.groups);
    const QString question =
        tr("Emptying the binder removes %1 (%2), %3 and %4. Its own accounts and preferences stay. "
           "Edit ▸ Undo brings everything back.")
            .arg(payments, orders, beneficiaries, groups);
    // Without a confirmReset function the answer is taken as no, so nothing is emptied unasked.
    if (!confirmReset || !confirmReset(question))
        return false;
    ZVNImportAdding::resetBinder(*document_, tr("Empty Binder"));
    cancelSheet();
    return true;
}

void ZVNImportSheet::importAndQuit()
{
    cancelSheet();
    // The function is copied and the timer tied to the application, not to the sheet, so the quit
    // still happens if the sheet is destroyed within the half second.
    auto quit = quitApplication;
    QTimer::singleShot(500, qApp, [quit] {
        if (quit)
            quit();
    });
}
