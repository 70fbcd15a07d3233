/*
 * Runs three import sheets that bring accounts and payments from PayMaker Mac, QuickPay and UBS
 * Pay into a binder. A chosen folder goes to convertFolder(), which shows the wait pane and starts
 * the reading; the end is a done pane with counts or a failure pane with the reason. The first two
 * sheets convert on a pool thread through runOffMainThread() and add the results to the binder
 * back on the main thread. The UBS Pay sheet leaves this to a UBSPayImport, whose finished signal
 * may first lead to a pane where unknown debit accounts are matched one by one.
 */
#include "paymentfiles/ui/ZVNImportProgramSheets.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "foundation/Localization.h"
#include "model/MyAccount.h"
#include "model/Payment.h"
#include "paymentfiles/import/PayMakerMacConverter.h"
#include "paymentfiles/import/QuickPayConverter.h"
#include "paymentfiles/import/UBSPayConverter.h"
#include "paymentfiles/import/UBSPayImport.h"
#include "paymentfiles/import/ZVNImportAdding.h"
#include "platform/StandardFolders.h"
#include "rules/AccountRules.h"
#include "rules/ZVNClearingsManager.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>

namespace {

// Runs `work` on a worker and `then` with its result on the main thread, unless the sheet is gone by then.
template <typename Result>
void runOffMainThread(ZVNImportSheet* sheet, std::function<Result()> work, std::function<void(Result)> then)
{
    // The guard is made here on the main thread and tested there again after the work. The worker
    // merely carries it along, since the sheet could be deleted at any moment while the work runs.
    QPointer<ZVNImportSheet> guard(sheet);
    // Everything is captured by value because this function returns at once; references to its
    // parameters would dangle before the worker starts. The result is copied into the second
    // lambda, so its type must be copyable.
    QThreadPool::globalInstance()->start([guard, work, then] {
        Result result = work();
        // The call is queued on the application object, not on the sheet, because the sheet may be
        // gone by now. Being queued, it runs in the main thread's event loop.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, then, result] {
                if (guard)
                    then(result);
            },
            Qt::QueuedConnection);
    });
}

// The start pane's text and its buttons: Cancel and the folder choice; the warning pane's Cancel, Empty
// Binder… and, where the import may join the binder's orders, Continue.
void addStartButtons(ZVNImportSheet* sheet, QWidget* startPane, QWidget* warningPane, bool warningContinues,
                     const std::function<void()>& choose, const std::function<void()>& cancel,
                     const std::function<void()>& goStart)
{
    // Puts the buttons at the bottom right of a pane: one stretch above the row, one to its left.
    // The pane must already have a QVBoxLayout, as the cast relies on it.
    auto addRow = [](QWidget* pane, const QList<QPushButton*>& buttons) {
        auto* layout = qobject_cast<QVBoxLayout*>(pane->layout());
        layout->addStretch();
        auto* row = new QHBoxLayout;
        row->addStretch();
        for (QPushButton* button : buttons)
            row->addWidget(button);
        layout->addLayout(row);
    };
    auto* cancelStart = new QPushButton(ZVNImportSheet::tr("Cancel"), startPane);
    cancelStart->setObjectName(QStringLiteral("startCancel"));
    auto* chooseButton = new QPushButton(ZVNImportSheet::tr("Choose Folder…"), startPane);
    chooseButton->setObjectName(QStringLiteral("chooseFolder"));
    // Makes Return open the folder choice.
    chooseButton->setDefault(true);
    // The sheet is the context object of these connections, so they end with it and the callbacks
    // that capture it cannot run afterwards.
    QObject::connect(cancelStart, &QPushButton::clicked, sheet, cancel);
    QObject::connect(chooseButton, &QPushButton::clicked, sheet, choose);
    addRow(startPane, {cancelStart, chooseButton});

    auto* cancelWarning = new QPushButton(ZVNImportSheet::tr("Cancel"), warningPane);
    cancelWarning->setObjectName(QStringLiteral("warningCancel"));
    QObject::connect(cancelWarning, &QPushButton::clicked, sheet, cancel);
    QList<QPushButton*> warningButtons{cancelWarning};
    // Importing into a binder emptied first keeps the old orders from mixing with the imported ones.
    auto* reset = new QPushButton(ZVNImportSheet::tr("Empty Binder…"), warningPane);
    reset->setObjectName(QStringLiteral("warningReset"));
    QObject::connect(reset, &QPushButton::clicked, sheet, [sheet] { sheet->cancelSheetAndReset(); });
    warningButtons << reset;
    // Without Continue the warning pane has no way to the start pane, and goStart is not used; the
    // UBS Pay sheet therefore passes an empty function for it.
    if (warningContinues) {
        auto* goOn = new QPushButton(ZVNImportSheet::tr("Continue"), warningPane);
        goOn->setObjectName(QStringLiteral("warningContinue"));
        QObject::connect(goOn, &QPushButton::clicked, sheet, goStart);
        warningButtons << goOn;
    }
    addRow(warningPane, warningButtons);
}

// Builds the closing message, with separate texts for exactly one: 1 and 12 give "1 own account
// and 12 payments were added…". Zero takes the plural form, "0 own accounts".
QString countsText(int accounts, int payments)
{
    const QString accountsText = accounts == 1 ? ZVNImportSheet::tr("1 own account")
                                               : ZVNImportSheet::tr("%1 own accounts").arg(accounts);
    const QString paymentsText =
        payments == 1 ? ZVNImportSheet::tr("1 payment") : ZVNImportSheet::tr("%1 payments").arg(payments);
    // Both texts go in with one arg() call, so a "%" sequence inside the first cannot be taken for
    // the second placeholder.
    return ZVNImportSheet::tr("%1 and %2 were added to the binder. Edit ▸ Undo takes the whole import back.")
        .arg(accountsText, paymentsText);
}

// The payments an import left out because their amount or date could not be read, one line each (a long
// list cut after the first ones); empty when there are none.
QString refusalsText(const QStringList& refusals, bool withCount)
{
    if (refusals.isEmpty())
        return QString();
    QStringList parts;
    // The heading with the count is optional because the QuickPay message has already named the
    // number of payments that failed.
    if (withCount)
        parts << localizedPluralStringFromTable(QStringLiteral("LocalizedImports"), QStringLiteral("refusedLeftOut"),
                                                refusals.size());
    // With 34 refusals the list shows 30 and a last line tells of the 4 left; with exactly 30 that
    // line is missing.
    constexpr int shown = 30;
    for (int i = 0; i < refusals.size() && i < shown; ++i)
        parts << QStringLiteral("• ") + refusals.at(i);
    if (refusals.size() > shown)
        parts << localizedStringFromTable(QStringLiteral("LocalizedImports"), QStringLiteral("listMoreLeftOut"))
                     .arg(refusals.size() - shown);
    // Starts with a line break so that callers can append the result directly to their own
    // sentence; an empty list adds nothing at all.
    return QStringLiteral("\n") + parts.join(QLatin1Char('\n'));
}

} // namespace

// --- PayMaker Mac -------------------------------------------------------------------------------------------

ZVNImportPayMakerMacSheet::ZVNImportPayMakerMacSheet(ZVNDocument& document, QWidget* parent)
    : ZVNImportSheet(document, QStringLiteral("PayMaker Mac"),
                     {{QStringLiteral("warning"), 217},
                      {QStringLiteral("start"), 255},
                      {QStringLiteral("wait"), 221},
                      {QStringLiteral("done"), 535},
                      {QStringLiteral("failure"), 215}},
                     parent)
{
    setObjectName(QStringLiteral("PayMakerMacImportSheet"));
    addPane(QStringLiteral("start"), tr("Import from PayMaker Mac"),
            tr("Choose the PayMaker Mac data package: the folder copied from the Mac that holds "
               "\"debitAccounts.data\" and \"payments.data\". Its debit accounts become own accounts, its payments "
               "done orders, and each beneficiary name one beneficiary. Nothing is written to the package."));
    // The start pane has to be added before this call, which fetches it by name and extends its
    // layout. Warning and wait panes are not added in this constructor and must exist by now as
    // well.
    addStartButtons(this, pane(QStringLiteral("start")), pane(QStringLiteral("warning")), true,
                    [this] { chooseAndConvert(); }, [this] { cancelSheet(); },
                    [this] { goPaneWithIdentifier(QStringLiteral("start")); });
    // Reading a package runs on a worker; a large or hostile one can take its time.
    QWidget* waitPane = pane(QStringLiteral("wait"));
    auto* cancel = new QPushButton(tr("Cancel"), waitPane);
    cancel->setObjectName(QStringLiteral("waitCancel"));
    connect(cancel, &QPushButton::clicked, this, &ZVNImportPayMakerMacSheet::cancelConversion);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cancel);
    paneLayout(QStringLiteral("wait"))->addLayout(row);
}

// The worker shares ownership of the converter, so the converter outlives the sheet if need be.
// cancel() asks it to stop, and the guard in runOffMainThread() drops whatever it still delivers.
ZVNImportPayMakerMacSheet::~ZVNImportPayMakerMacSheet()
{
    // A conversion still running has nobody left to hand its results to.
    if (running_)
        running_->cancel();
}

// Closing the sheet stops a running conversion first. The flag stays on the converter, and the
// finishing step finds it there even when the sheet object still exists.
void ZVNImportPayMakerMacSheet::reject()
{
    if (running_)
        running_->cancel();
    running_.reset();
    ZVNImportSheet::reject();
}

void ZVNImportPayMakerMacSheet::cancelConversion()
{
    if (running_)
        running_->cancel();
    // Cleared before the sheet is closed: should the closing lead through reject(), there is
    // nothing left to cancel a second time.
    running_.reset();
    cancelSheet();
}

// Checks the folder, then reads it on a worker and adds the result on the main thread. The binder
// is first changed in the finishing step, so a failed or cancelled reading leaves it as it was.
void ZVNImportPayMakerMacSheet::convertFolder(const QString& folder)
{
    const QDir package(folder);
    // isFile() is false for a missing entry and for a directory of that name. Checking here tells
    // the user of a wrong folder at once, without the wait pane or a worker.
    if (!QFileInfo(package.filePath(QStringLiteral("debitAccounts.data"))).isFile() ||
        !QFileInfo(package.filePath(QStringLiteral("payments.data"))).isFile()) {
        showFailure(tr("%1 is no PayMaker Mac data package: it must hold \"debitAccounts.data\" and "
                       "\"payments.data\".")
                        .arg(QDir::toNativeSeparators(folder)));
        return;
    }
    showWait(tr("Reading the PayMaker Mac data…"));
    // The shared bank directory (the accounts' short bank names) is made here, on the main thread; the worker
    // only reads it.
    ZVNClearingsManager::sharedClearingsManager();
    // Shared between the sheet, which may cancel it, the worker, which fills it, and the finishing
    // step, which reads it. The last one to let go deletes it.
    auto converter = std::make_shared<PayMakerMacConverter>();
    // The number comes from the binder, so it is asked for here on the main thread and before the
    // worker starts.
    converter->setFirstOrderNumber(highestOrderNumber());
    // An earlier conversion is cancelled before its pointer is replaced, as afterwards the sheet
    // could no longer reach it. Its finishing step then sees the cancellation and adds nothing.
    if (running_)
        running_->cancel();
    running_ = converter;
    // Carries plain values from the worker to the main thread; the accounts and payments
    // themselves stay in the converter.
    struct Outcome
    {
        bool ok = false;
        QString message;
    };
    // The result type is spelled out because it cannot be deduced from lambdas where the
    // parameters are std::function.
    runOffMainThread<Outcome>(
        this,
        [converter, folder] {
            ZVNError error;
            Outcome outcome;
            outcome.ok = converter->convertPayMakerMacFileAtPath(folder, &error);
            // The reason is put together on success too, but it is shown only when the conversion
            // failed. The archive's own error, if there is one, follows after a space.
            QString reason = error.localizedDescription();
            if (!converter->archiveError().isEmpty())
                reason += QLatin1Char(' ') + converter->archiveError();
            outcome.message = reason;
            return outcome;
        },
        [this, converter](Outcome outcome) {
            // Cancelled while it ran: the sheet is closed already, and the binder stays as it was.
            if (converter->isCancelled())
                return;
            // Done, so a later closing has nothing to cancel. The comparison keeps the pointer if
            // it names another converter by now, which then stays cancellable.
            if (running_ == converter)
                running_.reset();
            if (!outcome.ok) {
                // The localized text marks the place with "%@", which QString::arg() does not
                // know; hence replace().
                showFailure(localizedMiscString(QStringLiteral("payMakerMacImportFailureMessage"))
                                .replace(QLatin1String("%@"), outcome.message));
                return;
            }
            ZVNImportAdding::addImportedResults(document(), tr("Import from PayMaker Mac"),
                                                converter->convertedMyAccounts(), converter->convertedPayments());
            // The counts are those of the converter's results. Payments it refused are not among
            // them and are listed below with their own heading.
            showDone(countsText(int(converter->convertedMyAccounts().size()),
                                int(converter->convertedPayments().size())) +
                     refusalsText(converter->refusals(), true));
        });
}

// --- QuickPay -----------------------------------------------------------------------------------------------

ZVNImportQuickPaySheet::ZVNImportQuickPaySheet(ZVNDocument& document, QWidget* parent)
    : ZVNImportSheet(document, QStringLiteral("QuickPay"),
                     {{QStringLiteral("warning"), 217},
                      {QStringLiteral("start"), 555},
                      {QStringLiteral("wait"), 221},
                      {QStringLiteral("done"), 535},
                      {QStringLiteral("failure"), 215}},
                     parent),
      rejectsFolder(StandardFolders::desktopPath())
{
    // The folder for rejected payments is set to the desktop in the initializer list.
    // convertFolder() passes it on when it starts, so a change has to be made before that.
    setObjectName(QStringLiteral("QuickPayImportSheet"));
    addPane(QStringLiteral("start"), tr("Import from QuickPay"),
            tr("In QuickPay, export your accounts and your payments as XML into one folder, then choose that "
               "folder here. The accounts become own accounts, the payments done orders (one per execution "
               "date), and each beneficiary name one beneficiary.\n\nPayments that cannot be converted are "
               "listed in a file \"QuickPay payments not imported.xml\" on your desktop; an earlier file of "
               "that name is kept and the new one numbered."));
    addStartButtons(this, pane(QStringLiteral("start")), pane(QStringLiteral("warning")), true,
                    [this] { chooseAndConvert(); }, [this] { cancelSheet(); },
                    [this] { goPaneWithIdentifier(QStringLiteral("start")); });
}

// Hands the folder to a converter and shows what comes of it. Unlike the PayMaker Mac sheet it
// does not check the folder first: a wrong one comes back as the converter's error message. The
// sheet keeps no pointer to the converter, so a started reading runs to its end; if the sheet is
// destroyed meanwhile, the result is dropped.
void ZVNImportQuickPaySheet::convertFolder(const QString& folder)
{
    showWait(tr("Reading the QuickPay files…"));
    // The shared directory is made here, on the main thread; the worker only reads it.
    const ZVNClearingsManager* clearings = &ZVNClearingsManager::sharedClearingsManager();
    // Owned by the two lambdas below, which keep it alive from the reading to the final message.
    auto converter = std::make_shared<QuickPayConverter>(folder);
    converter->setClearingsManager(clearings);
    // All settings are made before the worker starts, because from then on the converter is used
    // there until the finishing step runs.
    converter->setRejectsFolder(rejectsFolder);
    converter->setFirstOrderNumber(highestOrderNumber());
    struct Outcome
    {
        bool ok = false;
        QString message;
    };
    runOffMainThread<Outcome>(
        this,
        [converter] {
            Outcome outcome;
            // The converter writes its message straight into the outcome, which is then copied to
            // the main thread.
            outcome.ok = converter->parseGetErrorMessage(&outcome.message);
            return outcome;
        },
        [this, converter](Outcome outcome) {
            if (!outcome.ok) {
                showFailure(outcome.message);
                return;
            }
            const auto accounts = converter->zvnMyAccounts();
            const auto payments = converter->zvnPayments();
            // With neither accounts nor payments the binder is left alone, and the message reads
            // "0 own accounts and 0 payments…". Accounts without payments, or the reverse, are
            // still added.
            if (!payments.isEmpty() || !accounts.isEmpty())
                ZVNImportAdding::addImportedResults(document(), tr("Import from QuickPay"), accounts, payments);
            QString message = countsText(int(accounts.size()), int(payments.size()));
            // A folder can be converted in part: what could be read has been added above, and this
            // appends what was left out.
            if (converter->rejectedCount() > 0) {
                message += QStringLiteral("\n\n");
                const int refused = converter->rejectedCount();
                const QString count = refused == 1 ? tr("1 payment could not be converted")
                                                   : tr("%1 payments could not be converted").arg(refused);
                // An empty path means that the list of rejected payments was not written; the
                // message then gives the error in its place. Path and count go in with one arg()
                // call, so a "%" in a folder name does no harm.
                if (!converter->rejectsFilePath().isEmpty())
                    message += tr("%1; the file %2 lists them.")
                                   .arg(count, QDir::toNativeSeparators(converter->rejectsFilePath()));
                else
                    message += tr("%1, and their list could not be written: %2").arg(count, converter->rejectsError());
                // Without the heading, as the sentence before has just given the number.
                message += refusalsText(converter->refusals(), false);
            }
            showDone(message);
        });
}

// --- UBS Pay ------------------------------------------------------------------------------------------------

ZVNImportUBSPaySheet::ZVNImportUBSPaySheet(ZVNDocument& document, QWidget* parent)
    : ZVNImportSheet(document, QStringLiteral("UBS Pay"),
                     {{QStringLiteral("warning"), 217},
                      {QStringLiteral("start"), 427},
                      {QStringLiteral("wait"), 221},
                      {QStringLiteral("match"), 423},
                      {QStringLiteral("done"), 535},
                      {QStringLiteral("failure"), 169}},
                     parent),
      import_(std::make_unique<UBSPayImport>(document))
{
    setObjectName(QStringLiteral("UBSPayImportSheet"));
    addPane(QStringLiteral("start"), tr("Import from UBS Pay"),
            tr("Choose UBS Pay's data folder (the one holding \"eplast.dbf\"). Its accounts become own accounts, "
               "its beneficiaries and groups yours, its open payments current payments and its archive done "
               "orders. Debit accounts the data do not describe are matched one by one. The folder is only "
               "read, never written."));
    // No Continue here: a binder that already holds done payments must be emptied, or another one
    // used, so the last callback has nothing to do.
    addStartButtons(this, pane(QStringLiteral("start")), pane(QStringLiteral("warning")), false,
                    [this] { chooseAndConvert(); }, [this] { cancelSheet(); }, [] {});

    // This pane is visited only when the conversion reports unknown debit accounts. setupPopup()
    // fills it once, and okMapping() then steps through the accounts on the same pane.
    addPane(QStringLiteral("match"), tr("Which account is this?"),
            tr("UBS Pay's payments name a debit account its accounts table lacks. Choose the UBS Pay account it "
               "is, or keep it as a new account."));
    QVBoxLayout* layout = paneLayout(QStringLiteral("match"));
    QWidget* matchPane = pane(QStringLiteral("match"));
    accountToMatchField_ = new QLabel(matchPane);
    accountToMatchField_->setObjectName(QStringLiteral("accountToMatchField"));
    QFont font = accountToMatchField_->font();
    font.setBold(true);
    accountToMatchField_->setFont(font);
    matchCountField_ = new QLabel(matchPane);
    matchCountField_->setObjectName(QStringLiteral("matchCountField"));
    auto* row = new QHBoxLayout;
    row->addWidget(accountToMatchField_, 1);
    row->addWidget(matchCountField_);
    layout->addLayout(row);
    matchPopup_ = new QComboBox(matchPane);
    matchPopup_->setObjectName(QStringLiteral("matchPopup"));
    layout->addWidget(matchPopup_);
    // Stays empty until a match fails; okMapping() writes the reason here and clears it after the
    // next success.
    matchProblemField_ = new QLabel(matchPane);
    matchProblemField_->setObjectName(QStringLiteral("matchProblemField"));
    matchProblemField_->setWordWrap(true);
    layout->addWidget(matchProblemField_);
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(tr("Cancel"), matchPane);
    cancel->setObjectName(QStringLiteral("matchCancel"));
    matchOK_ = new QPushButton(tr("OK"), matchPane);
    matchOK_->setObjectName(QStringLiteral("matchOK"));
    matchOK_->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(matchOK_);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &ZVNImportUBSPaySheet::cancelSheet);
    connect(matchOK_, &QPushButton::clicked, this, &ZVNImportUBSPaySheet::okMapping);
    // Connected after the OK button exists, because updateUI() uses it and every change of the
    // popup's index calls it, the filling included.
    connect(matchPopup_, &QComboBox::currentIndexChanged, this, &ZVNImportUBSPaySheet::updateUI);
    // The signal can arrive twice for one import: first with accounts to match, then again when
    // the matching is done and the conversion has run once more.
    connect(import_.get(), &UBSPayImport::conversionFinished, this, &ZVNImportUBSPaySheet::conversionFinished);
}

// Defined here because deleting the object held by the unique_ptr needs the full UBSPayImport
// type, which this file includes.
ZVNImportUBSPaySheet::~ZVNImportUBSPaySheet() = default;

// Picks the first pane. A binder with done payments gets the warning, from which the user can
// cancel or empty the binder; any other goes to the folder choice.
void ZVNImportUBSPaySheet::start()
{
    if (import_->binderHoldsDonePayments()) {
        // UBS Pay's archive brings orders of its own: they go into a binder without any.
        warningText_->setText(tr("UBS Pay data go into a binder without done payments, and this one holds "
                                 "orders up to number %1. Open or make an empty binder and import there, or "
                                 "empty this one with Empty Binder… and import again.")
                                  .arg(highestOrderNumber()));
        goPaneWithIdentifier(QStringLiteral("warning"));
        return;
    }
    goPaneWithIdentifier(QStringLiteral("start"));
}

void ZVNImportUBSPaySheet::convertFolder(const QString& folder)
{
    // Shown before the start, so that it cannot cover a pane which the end of the conversion
    // brings up.
    showWait(tr("Reading the UBS Pay tables…"));
    // start() only begins the work; the result comes through conversionFinished(). False means
    // that this import object is still busy with an earlier run.
    if (!import_->start(folder))
        showFailure(tr("An import is running already."));
}

// Takes one of three ways: accounts to match open the match pane, any other status but Done shows
// a failure, and Done adds the results. Nothing is added to the binder before that last step.
void ZVNImportUBSPaySheet::conversionFinished(int status)
{
    if (status == UBSPayConverter::AccountsToMatch) {
        setupPopup();
        updateMatchCount();
        goPaneWithIdentifier(QStringLiteral("match"));
        return;
    }
    if (status != UBSPayConverter::Done) {
        // There may be no converter, or one without an error text; both cases fall back to a
        // general sentence, so the failure pane is not left blank.
        const QString reason = import_->converter() ? import_->converter()->lastError() : QString();
        showFailure(reason.isEmpty() ? tr("The folder holds no UBS Pay data that could be read.") : reason);
        return;
    }
    QString error;
    // Adding can fail even though the reading went well. The counts are therefore composed only
    // afterwards, when they are true.
    if (!import_->addResults(&error)) {
        showFailure(error);
        return;
    }
    const UBSPayConverter* converter = import_->converter();
    showDone(countsText(int(converter->myAccounts().size()), int(converter->zvnPayments().size())) +
             refusalsText(converter->refusals(), true));
}

// Fills the popup with two fixed entries and the known accounts. The number stored with an entry
// tells its kind: 1 is the title and no choice, 2 keeps the account as a new one, 0 is a known
// account whose number is the entry's text.
void ZVNImportUBSPaySheet::setupPopup()
{
    matchPopup_->clear();
    matchPopup_->addItem(localizedMiscString(QStringLiteral("matchMenuTitle")), 1);
    matchPopup_->addItem(localizedMiscString(QStringLiteral("noMatchFound")), 2);
    // Index 2 is the place right after the two fixed entries, so the line divides them from the
    // accounts added below.
    matchPopup_->insertSeparator(2);
    QList<std::shared_ptr<UPMyAccount>> accounts = import_->converter()->upMyAccounts();
    // Sorts a copy of the list, so the converter's own order stays. The order follows bezeichner
    // while the entries show numbers, so the numbers need not look sorted.
    std::sort(accounts.begin(), accounts.end(),
              [](const auto& a, const auto& b) { return a->bezeichner.localeAwareCompare(b->bezeichner) < 0; });
    for (const auto& account : std::as_const(accounts)) {
        const QString number = account->konto();
        // The entry's text is what okMapping() looks the account up by, so an account without a
        // number could not be matched.
        if (number.isEmpty())
            continue;
        // A valid IBAN is shown grouped for reading. okMapping() removes the spaces before
        // matching; any other number is shown as it is.
        const QString shown = isValidIBAN(number) ? formattedIBAN(number) : number;
        matchPopup_->addItem(shown, 0);
    }
    const QString text = import_->accountToMatch();
    accountToMatchField_->setText(text.isEmpty() ? QStringLiteral("?") : text);
    matchProblemField_->clear();
    matchPopup_->setCurrentIndex(0);
    // Called by hand because setCurrentIndex(0) emits no signal when the index is 0 already, as it
    // is after filling an emptied popup.
    updateUI();
}

// Shows the position and the total, such as "2 / 5" for the second of five accounts.
void ZVNImportUBSPaySheet::updateMatchCount()
{
    matchCountField_->setText(QStringLiteral("%1 / %2").arg(import_->matchPosition()).arg(import_->matchCount()));
}

// OK is disabled on the title entry, so the user has to make a choice. Keeping the account as new
// counts as one.
void ZVNImportUBSPaySheet::updateUI()
{
    matchOK_->setEnabled(matchPopup_->currentData().toInt() != 1);
}

// Applies the choice to the current account and moves on to the next. Keeping it as new needs no
// check, while a known account may be refused; the pane then stays on the same account. After the
// last one the import is busy again, and conversionFinished() takes over.
void ZVNImportUBSPaySheet::okMapping()
{
    const int tag = matchPopup_->currentData().toInt();
    // The disabled button already prevents this in normal use; the check covers a direct call.
    if (tag == 1) {
        updateUI();
        return;
    }
    // Kept before the popup is set back to its title, since the failure message names the entry
    // that was chosen.
    const QString chosen = matchPopup_->currentText();
    bool mapped = true;
    if (tag == 2)
        import_->mapCurrentUnknown();
    else
        mapped = import_->mapCurrentKnown(QString(chosen).remove(QLatin1Char(' ')));
    if (!mapped) {
        // Nothing was matched: the same account stays to be matched, and the user hears why.
        QApplication::beep();
        matchProblemField_->setText(tr("%1 could not be matched to %2. Choose another UBS Pay account, or keep "
                                       "it as a new account.")
                                        .arg(accountToMatchField_->text(), chosen));
        // Back to the title, so that a second press of OK cannot repeat the refused choice.
        matchPopup_->setCurrentIndex(0);
        updateUI();
        return;
    }
    matchProblemField_->clear();
    // The last match starts the conversion again; its end shows "done" or "failure".
    if (import_->busy()) {
        // No next account is shown: the wait pane stays until the conversion reports its end.
        showWait(tr("Adding the UBS Pay data…"));
        return;
    }
    // The popup is not filled again, since the known accounts are the same for every match. An
    // account chosen before therefore remains on offer.
    accountToMatchField_->setText(import_->accountToMatch());
    updateMatchCount();
    // Each account starts from the title entry, so the last choice is not carried over by a quick
    // second OK.
    matchPopup_->setCurrentIndex(0);
    updateUI();
}

// Answers the text as the pane shows it, which is "?" when setupPopup() found no account text.
QString ZVNImportUBSPaySheet::accountToMatch() const
{
    return accountToMatchField_->text();
}

// Answers the whole label, position and total together as in "2 / 5", and an empty text before the
// first match.
QString ZVNImportUBSPaySheet::matchCount() const
{
    return matchCountField_->text();
}
