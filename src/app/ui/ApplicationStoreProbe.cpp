/*
 * Makes one named change to the application's stored data through its own windows and managers,
 * and writes what the stores then hold as JSON. makeChange finds the shown binder and its window,
 * then chooses a probe by the text of the kind; writeReport asks one reader for each kind and
 * files the texts under the same keys. Probes that depend on later events pass their remaining
 * work to probeWaitFor, so makeChange can return before `done` has run, while the others call
 * `done` before they return. What is captured by reference for such a wait, such as the document
 * and the window, has to outlive it.
 */
#include "app/ui/ApplicationStoreProbe.h"

#include "app/ZVNAppController.h"
#include "app/ZVNHiddenBinders.h"
#include "app/ui/ZVNAppWindows.h"
#include "app/ui/ZVNPdfImportCommands.h"
#include "app/ui/ZVNPreferencesWindow.h"
#include "binder/ZVNCommonInDocument6And7.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocPrefs.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNPdfOcrManager.h"
#include "connection/ZVNPasswordManager.h"
#include "database/ZVNBankEntry.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNEDocumentsManager.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/DataTreePaths.h"
#include "foundation/PathUtilities.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNViewController.h"
#include "mainwindow/ui/ZVNEDocumentsView.h"
#include "mainwindow/ui/ZVNFileCommandsMenu.h"
#include "mainwindow/ui/ZVNMyAccountsSheet.h"
#include "mainwindow/ui/ZVNPaymentCommandsMenus.h"
#include "mainwindow/ui/ZVNPaymentsTables.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentQR.h"
#include "panes/ZVNBeneficiariesManager.h"
#include "panes/ZVNEDocumentsVC.h"
#include "paymentfiles/accounting/ZVNAccountingManager.h"
#include "paymentfiles/accounting/ZVNChartOfAccounts.h"
#include "paymentfiles/accounting/ZVNChartOfAccountsTableModel.h"
#include "paymentfiles/ui/ZVNChartOfAccountsWindowController.h"
#include "preferences/ZVNAppsPreferences.h"
#include "slips/ui/ZVNTextField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

namespace {

using Done = std::function<void(bool made, const QString& reason)>;

// What each change makes, so that the report can be read for it.
const QString probeMark = QStringLiteral("Restart");
// The bank and IBAN under which makeChange stores a login and writeReport asks for it, both times
// with the number 1. The two calls have to agree on all three values, or the report would look up
// another login than the one stored.
const QString probeLoginBank = QStringLiteral("UBS");
const QString probeLoginIban = QStringLiteral("CH9300762011623852957");

// Null when there is no main widget or it is of another class, since qobject_cast answers null in
// both cases. makeChange tests for this once, so the probes can take the window by reference.
ZVNWindowController* probeWindow(ZVNAppWindows& windows)
{
    auto* window = qobject_cast<ZVNWindow*>(windows.mainWindowWidget());
    return window ? window->controller() : nullptr;
}

// Runs `then` once `condition` holds, or `timedOut` after `milliseconds`; the event loop runs meanwhile.
void probeWaitFor(std::function<bool()> condition, int milliseconds, std::function<void()> then,
                  std::function<void()> timedOut)
{
    // The timer has no parent and owns itself: each of the two endings below releases it, and
    // until then it keeps ticking with its copies of the four arguments.
    auto* timer = new QTimer;
    // The time is counted in ticks of 20 ms, so 5000 gives 250 checks and 60000 gives 3000. The
    // count sits behind a shared pointer because the lambda's own captures are const. A time under
    // 20 gives 0, which still allows one check.
    auto left = std::make_shared<int>(milliseconds / 20);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        // The condition is tested before the tick is counted, so one that becomes true on the very
        // last tick still leads to `then` and not to `timedOut`. The first test comes after 20 ms,
        // never inside the call itself.
        if (condition()) {
            // Deferred, because the timer is still emitting the signal that runs this lambda; it
            // is deleted only after control has gone back to the event loop.
            timer->deleteLater();
            then();
        } else if (--*left <= 0) {
            timer->deleteLater();
            timedOut();
        }
    });
    timer->start(20);
}

// The own-accounts sheet of the window, as the user fills it: +, the fields, OK (which hands the account to
// the binder and saves it). The reason it was refused, or an empty text.
QString probeAddOwnAccount(ZVNWindowController& window, const QString& name, const QString& iban,
                           const QString& clearing, const QString& bankShort)
{
    ZVNMyAccountsSheet* sheet = ZVNMyAccountsSheet::openOn(window);
    if (!sheet)
        return QStringLiteral("the own-accounts sheet did not open");
    sheet->newButton().click();
    const QList<QPair<QString, QString>> typed = {
        {QStringLiteral("myAccountName"), name},
        {QStringLiteral("myAccount"), iban},
        {QStringLiteral("myClearing"), clearing},
        {QStringLiteral("myBankNameShortUserDefined"), bankShort},
        {QStringLiteral("myName"), QStringLiteral("Muster Anna")},
        {QStringLiteral("myAdress"), QStringLiteral("Bundesgasse 1")},
        {QStringLiteral("myZip"), QStringLiteral("3011")},
        {QStringLiteral("myCity"), QStringLiteral("Bern")},
        {QStringLiteral("myTelebankingContract"), QStringLiteral("K-100")}};
    // The fields are found by property name, and a name the sheet doesn't know ends the attempt
    // with that name in the reason. Text set from code doesn't count as a finished edit in Qt, so
    // the signal is emitted by hand after each text for whatever listens to it.
    for (const auto& [property, text] : typed) {
        ZVNTextField* field = sheet->field(property);
        if (!field)
            return QStringLiteral("no field %1").arg(property);
        field->setText(text);
        emit field->editingFinished();
    }
    sheet->accountsList().setCurrentRow(0);
    sheet->okButton().click();
    const QString fault = sheet->shownFault();
    // Whether the sheet is still on the window decides between refusal and success; the fault text
    // only supplies the reason. A fault shown by a sheet that did close is therefore not reported.
    if (ZVNMyAccountsSheet::of(window))
        return QStringLiteral("the own account was refused: %1").arg(fault);
    return QString();
}

// Only the beneficiary is filled in. The pointer returned is the one handed to the document, so a
// caller can look for this very payment later instead of searching by name.
std::shared_ptr<Payment> probeAddPayment(ZVNDocument& document, const QString& beneficiary)
{
    auto payment = Entry::create<PaymentQR>();
    payment->setBeneficiary(beneficiary);
    document.addPayment(payment);
    return payment;
}

// The main window's command that remembers the selected payment's beneficiary in a group (the group made
// first in the beneficiaries manager).
void probeBeneficiaries(ZVNDocument& document, ZVNWindowController& window, const Done& done)
{
    // The manager asks for the binder's data through the function given here and lives only as
    // long as this call. The groups are set up before newGroup, because the new group's row is
    // then looked up by name in that same datasource.
    ZVNBeneficiariesManager manager([&document] { return &document.zvnData(); });
    manager.setupGroupsDatasource();
    const QString made = manager.newGroup();
    const QString group = probeMark + QStringLiteral(" Group");
    // newGroup answers the name it gave the group, and the position of that name is the row to
    // rename. An empty name stops the test before any rename is tried.
    if (made.isEmpty() || !manager.renameGroupAtRow(int(manager.groupsDatasource().indexOf(made)), group))
        return done(false, QStringLiteral("the group could not be made"));
    const auto payment = probeAddPayment(document, probeMark + QStringLiteral(" Beneficiary"));
    window.selectCurrentPayments();
    window.updateTableViews();
    ZVNViewController* list = paymentsListController(window.currentPaymentsVC());
    if (!list)
        return done(false, QStringLiteral("no list of current payments"));
    // The new payment need not be in the table's model yet after the update, so its row is awaited
    // for up to 5 seconds. rowOfPayment is compared with 0 because the first row is a valid
    // answer. The lambdas hold the payment by shared pointer, which keeps it alive during the
    // wait.
    probeWaitFor([list, payment] { return list->model().rowOfPayment(payment.get()) >= 0; }, 5000,
                 [list, payment, &window, group, done] {
                     // The command works on the selection, so the payment has to be selected
                     // first. The group name passed on is the one set by the rename above.
                     list->selectPayment(payment);
                     ZVNPaymentCommandsMenus* commands = ZVNPaymentCommandsMenus::of(window);
                     if (!commands)
                         return done(false, QStringLiteral("no payment commands"));
                     commands->rememberBeneficiariesOfSelection(group);
                     done(true, QString());
                 },
                 [done] { done(false, QStringLiteral("the payment never reached the list")); });
}

// The preferences window opened as its menu item opens it, changed by `edit` (which answers why it could
// not), then OK. Why nothing was changed, or an empty text.
QString probeInPreferencesWindow(ZVNWindowController& window,
                                 const std::function<QString(ZVNPreferencesWindow&)>& edit)
{
    auto* preferences =
        new ZVNPreferencesWindow(ZVNAppsPreferences::sharedAppsPreferences(),
                                 ZVNPreferencesWindow::applicationContext(window), &window.window());
    // Once closed, the window deletes itself, so `edit` must not keep a pointer to it or to its
    // controls.
    preferences->setAttribute(Qt::WA_DeleteOnClose);
    preferences->show();
    // A refused edit closes the window without going through OK, and its reason is handed on
    // unchanged. After an accepted edit, the answer of ok() decides the outcome.
    if (const QString refused = edit(*preferences); !refused.isEmpty()) {
        preferences->close();
        return refused;
    }
    return preferences->ok() ? QString() : QStringLiteral("the preferences window refused OK");
}

// Turns the box over instead of setting a fixed state, so that OK carries a difference whatever
// was stored before: a report with ordersInverted=0 should be followed by one with 1, and the
// reverse.
QString probeAppPreferences(ZVNPreferencesWindow& preferences)
{
    auto* box = preferences.findChild<QCheckBox*>(QStringLiteral("wantsOrdersInvertedSortOrder"));
    if (!box)
        return QStringLiteral("no box for the orders' sort order");
    box->setChecked(!box->isChecked());
    return QString();
}

QString probeBinderPreferences(ZVNPreferencesWindow& preferences)
{
    auto* programs = preferences.findChild<QComboBox*>(QStringLiteral("accountingExportPopup"));
    // Two entries are the least with which another choice exists; with one, the index computed
    // below would be the current one again.
    if (!programs || programs->count() < 2)
        return QStringLiteral("no second accounting program to choose");
    // Goes to the last entry, or to the first when the last is already chosen, so the index always
    // changes. With 5 entries, 2 becomes 4 and 4 becomes 0; with nothing chosen, -1 becomes 4.
    programs->setCurrentIndex(programs->currentIndex() == programs->count() - 1 ? 0 : programs->count() - 1);
    return QString();
}

// The own account is entered first, and the file is read only if the sheet accepted it. `done`
// then says that the command ran; how many entries came from the file is seen in the report's list
// of statements.
void probeStatements(ZVNWindowController& window, const QString& input, const Done& done)
{
    const QString refused =
        probeAddOwnAccount(window, QStringLiteral("Household"), QStringLiteral("CH5604835012345678009"),
                           QStringLiteral("4835"), QStringLiteral("CS"));
    if (!refused.isEmpty())
        return done(false, refused);
    ZVNFileCommandsMenu* menu = ZVNFileCommandsMenu::of(window);
    if (!menu)
        return done(false, QStringLiteral("no File menu"));
    // The chooser has to be in place before the action is triggered, as it answers with the input
    // path where a user would pick files.
    menu->setFilesChooser([input] { return QStringList{input}; });
    menu->actionNamed(QStringLiteral("readBankFilesAction"))->trigger();
    if (QMessageBox* alert = menu->lastAlert())
        alert->close();
    done(true, QString());
}

// Adds the own account before the import, as probeStatements does, but with another bank's
// details. Success needs exactly one imported document, so an input that yields none or several is
// reported as a failure.
void probeEDocuments(ZVNWindowController& window, const QString& input, const Done& done)
{
    const QString refused =
        probeAddOwnAccount(window, QStringLiteral("Compte courant"), QStringLiteral("CH7500767000123456789"),
                           QStringLiteral("767"), QStringLiteral("BCV"));
    if (!refused.isEmpty())
        return done(false, refused);
    auto* tab = qobject_cast<ZVNEDocumentsView*>(window.eDocumentsVC());
    if (!tab)
        return done(false, QStringLiteral("no e-documents tab"));
    const ZVNEDocumentsVC::ImportOutcome outcome =
        tab->controller().dealImportedEDocuments({input}, QString());
    if (outcome.imported != 1)
        return done(false, QStringLiteral("the e-document was not imported"));
    done(true, QString());
}

void probeBills(ZVNDocument& document, ZVNWindowController& window, const QString& input, const Done& done)
{
    ZVNPdfImportCommands* commands = ZVNPdfImportCommands::of(&window.window());
    if (!commands)
        return done(false, QStringLiteral("no PDF import commands"));
    commands->choosePDFFiles = [input] { return QStringList{input}; };
    // Counted before the import starts; taken later, the number could already include the new
    // payment and the wait would run to its end.
    const qsizetype before = document.allPayments().size();
    commands->importPDFBills();
    auto& reading = ZVNCommonInDocument6And7::sharedCommonInDocument6And7();
    // Both halves are needed: the reader can be idle before it has begun, and a payment can appear
    // while reading still goes on. With 12 payments before, the wait ends at 13 or more once all
    // reading has stopped, or fails after 60 seconds.
    probeWaitFor(
        [&document, &reading, before] {
            return reading.isAllOcrActivityFinished() && document.allPayments().size() > before;
        },
        60000, [done] { done(true, QString()); },
        [done] { done(false, QStringLiteral("the bill was never read")); });
}

void probeAccounting(ZVNDocument& document, ZVNWindowController& window, const Done& done)
{
    auto* chart = ZVNChartOfAccountsWindowController::raise(&window.window(), document);
    ZVNChartOfAccountsTableModel& model = chart->model();
    // A negative row means that the model added nothing. Otherwise the row addresses both cells
    // below, and after OK the account should appear in the report as "6570 Restart IT".
    const int row = model.addAccount();
    if (row < 0)
        return done(false, QStringLiteral("no account could be added to the chart"));
    model.setData(model.index(row, ZVNChartOfAccountsTableModel::NumberColumn), QStringLiteral("6570"));
    model.setData(model.index(row, ZVNChartOfAccountsTableModel::NameColumn),
                  probeMark + QStringLiteral(" IT"));
    chart->ok();
    done(true, QString());
}

// A second binder made (it is shown), then the first hidden in the preferences window.
void probeHiddenBinders(ZVNWindowController& window, const Done& done)
{
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    // Read before the second binder is made, because showing that one changes the current name,
    // and this is the name to look for in the preferences table.
    const QString first = manager.currentBinderName();
    QString other;
    // The manager writes the name it really used into `other`, and the wait compares with that,
    // not with the text asked for.
    if (!manager.createDocumentNamed(QStringLiteral("Other"), &other))
        return done(false, QStringLiteral("no second binder"));
    // The first binder is hidden only after the second has become the current one, so the binder
    // being hidden is no longer the one shown.
    probeWaitFor([&manager, other] { return manager.currentBinderName() == other; }, 5000,
                 [&window, first, done] {
                     const QString refused =
                         probeInPreferencesWindow(window, [first](ZVNPreferencesWindow& preferences) {
                             auto* table =
                                 preferences.findChild<QTableWidget*>(QStringLiteral("bindersTableView"));
                             // Column 0 holds the binder's name and column 1 its check mark. A
                             // missing table skips the loop and ends in the same refusal as a
                             // missing name.
                             for (int row = 0; table && row < table->rowCount(); ++row)
                                 if (table->item(row, 0)->text() == first) {
                                     table->item(row, 1)->setCheckState(Qt::Unchecked);
                                     return QString();
                                 }
                             return QStringLiteral("no row of %1 in the table of binders").arg(first);
                         });
                     done(refused.isEmpty(), refused);
                 },
                 [done] { done(false, QStringLiteral("the second binder was not shown")); });
}

// Works on its own copy and keeps duplicates. Sorting makes two reports comparable even when a
// store hands out the same items in another order.
QStringList probeSorted(QStringList texts)
{
    texts.sort();
    return texts;
}

// Lists the current payments only, whereas probeBillsOnDisk goes through all payments. Two
// payments to one beneficiary give two equal texts, and no document gives an empty list.
QStringList probePayments(const ZVNDocument* document)
{
    QStringList texts;
    if (document)
        for (const auto& payment : document->currentPaymentsArray())
            texts << payment->beneficiary();
    return probeSorted(texts);
}

// The reading counterpart of the function with the same name above; the argument types choose
// between them. The change made there reads "Restart Beneficiary in Restart Group", several groups
// are joined with "+", and a name without a group ends after " in ".
QStringList probeBeneficiaries(const ZVNDocument* document)
{
    QStringList texts;
    if (document)
        for (const QString& name : document->zvnData().allBeneficiariesNames())
            texts << name + QStringLiteral(" in ") +
                         document->zvnData().groupNamesForBeneficiary(name).join('+');
    return probeSorted(texts);
}

QStringList probeOwnAccounts(const ZVNDocument* document)
{
    QStringList texts;
    if (document)
        for (const auto& account : document->zvnData().allMyAccounts())
            if (account)
                texts << account->myAccountName() + QLatin1Char(' ') + account->myIBAN();
    return probeSorted(texts);
}

// Counts the entries by file name across the shared store, not for one binder. The map starts a
// new name at 0 before the increment, so three entries from a.xml give "a.xml: 3". Its keys are
// already in order, which is why no sort follows.
QStringList probeStatementFiles()
{
    QMap<QString, int> counts;
    for (const auto& entry : ZVNSharedBankEntries::sharedBankEntries().allBankEntries())
        if (entry)
            ++counts[entry->fileName()];
    QStringList texts;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        texts << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
    return texts;
}

QStringList probeBillsOnDisk(ZVNDocument* document)
{
    QStringList texts;
    if (!document)
        return texts;
    const auto& bills = document->zvnData().pdfOcrManager();
    for (const auto& payment : document->allPayments())
        if (bills && bills->hasPaymentAPdfAttached(payment.get())) {
            // The size is that of the file on disk, and -1 stands for an attachment whose path
            // leads to no file. This keeps a missing PDF, "bill.pdf -1", apart from an empty one,
            // "bill.pdf 0".
            const QFileInfo pdf(bills->pdfPathForPayment(payment.get()));
            texts << QStringLiteral("%1 %2").arg(pdf.fileName()).arg(pdf.isFile() ? pdf.size() : -1);
        }
    return probeSorted(texts);
}

QStringList probeChartOfAccounts(ZVNDocument* document)
{
    QStringList texts;
    // No document and no chart both end in an empty list, so the report doesn't tell them apart.
    const auto chart = document ? document->accountingManager()->chartOfAccountsOfCurrentBinder() : nullptr;
    if (chart)
        for (const auto& account : chart->allAccounts())
            if (account)
                texts << account->number() + QLatin1Char(' ') + account->name();
    return probeSorted(texts);
}

// Asks for the rows by the database and hidden-binders paths and needs no document. Visible
// binders are dropped; the rest keep the order in which they were answered.
QStringList probeHiddenBinderNames()
{
    QStringList texts;
    for (const ZVNHiddenBinders::Row& row :
         ZVNHiddenBinders::rowsOnDisk(currentDatabasePath(), hiddenBindersFolderPath()))
        if (!row.visible)
            texts << row.binder;
    return texts;
}

} // namespace

namespace ApplicationStoreProbe {

// These texts have to match the branches of makeChange and the keys in writeReport. A new kind
// needs an entry in all three places: without a branch it is refused as unknown, and without a key
// it is absent from the report.
QStringList kinds()
{
    return {QStringLiteral("payments"),           QStringLiteral("beneficiaries"),
            QStringLiteral("own-accounts"),       QStringLiteral("app-preferences"),
            QStringLiteral("binder-preferences"), QStringLiteral("statements"),
            QStringLiteral("e-documents"),        QStringLiteral("bills"),
            QStringLiteral("bank-logins"),        QStringLiteral("accounting"),
            QStringLiteral("hidden-binders")};
}

// Each branch either calls `done` itself or passes it to the probe that will. `input` is used by
// the statements, e-documents and bills branches and ignored by the others.
void makeChange(const QString& kind, const QString& input, ZVNAppController& controller,
                ZVNAppWindows& windows, Done done)
{
    ZVNDocument* document = controller.currentDocument();
    ZVNWindowController* window = probeWindow(windows);
    if (!document || !window)
        return done(false, QStringLiteral("no binder shown"));
    if (kind == QLatin1String("payments")) {
        probeAddPayment(*document, probeMark + QStringLiteral(" Payee"));
        done(true, QString());
    } else if (kind == QLatin1String("beneficiaries")) {
        probeBeneficiaries(*document, *window, done);
    } else if (kind == QLatin1String("own-accounts")) {
        const QString refused = probeAddOwnAccount(*window, probeMark + QStringLiteral(" Account"),
                                                   QStringLiteral("CH5604835012345678009"),
                                                   QStringLiteral("4835"), QStringLiteral("CS"));
        done(refused.isEmpty(), refused);
    } else if (kind == QLatin1String("app-preferences") || kind == QLatin1String("binder-preferences")) {
        // Both edits have the same signature, so the two kinds share one passage through the
        // preferences window and differ only in the control they change.
        const QString refused = probeInPreferencesWindow(
            *window, kind == QLatin1String("app-preferences") ? probeAppPreferences : probeBinderPreferences);
        done(refused.isEmpty(), refused);
    } else if (kind == QLatin1String("statements")) {
        probeStatements(*window, input, done);
    } else if (kind == QLatin1String("e-documents")) {
        probeEDocuments(*window, input, done);
    } else if (kind == QLatin1String("bills")) {
        probeBills(*document, *window, input, done);
    } else if (kind == QLatin1String("bank-logins")) {
        // What the connection sheet does with a login the user asked it to remember.
        controller.passwordManager().storeLoginForBankIbanLoginNumber(probeMark + QStringLiteral("-login"),
                                                                      probeLoginBank, probeLoginIban, 1);
        done(true, QString());
    } else if (kind == QLatin1String("accounting")) {
        probeAccounting(*document, *window, done);
    } else if (kind == QLatin1String("hidden-binders")) {
        probeHiddenBinders(*window, done);
    } else {
        done(false, QStringLiteral("unknown change %1").arg(kind));
    }
}

bool writeReport(const QString& path, ZVNAppController& controller)
{
    ZVNDocument* document = controller.currentDocument();
    const ZVNAppsPreferences& preferences = ZVNAppsPreferences::sharedAppsPreferences();
    // Stays null without a document, and the entry below then reads "accountingApp=" with nothing
    // after it.
    const std::shared_ptr<ZVNDocPrefs> binderPreferences = document ? document->docPrefs() : nullptr;
    QStringList eDocuments =
        ZVNEDocumentsManager::sharedEDocumentsManager().allEdocumentsUniqueIDs().values();
    // All stores are read before the file is opened. Single values are wrapped in a list of one
    // text, so that every kind has the same shape in the JSON: an array of strings.
    const QMap<QString, QStringList> held = {
        {QStringLiteral("payments"), probePayments(document)},
        {QStringLiteral("beneficiaries"), probeBeneficiaries(document)},
        {QStringLiteral("own-accounts"), probeOwnAccounts(document)},
        {QStringLiteral("app-preferences"),
         {QStringLiteral("ordersInverted=%1").arg(int(preferences.wantsInvertedSortForOrdersList()))}},
        {QStringLiteral("binder-preferences"),
         {QStringLiteral("accountingApp=%1")
              .arg(binderPreferences ? binderPreferences->accountingApp() : QString())}},
        {QStringLiteral("statements"), probeStatementFiles()},
        {QStringLiteral("e-documents"), probeSorted(eDocuments)},
        {QStringLiteral("bills"), probeBillsOnDisk(document)},
        {QStringLiteral("bank-logins"),
         {controller.passwordManager().loginForBankIbanLoginNumber(probeLoginBank, probeLoginIban, 1)}},
        {QStringLiteral("accounting"), probeChartOfAccounts(document)},
        {QStringLiteral("hidden-binders"), probeHiddenBinderNames()}};
    QJsonObject report;
    report.insert(QStringLiteral("binder"),
                  ZVNDocumentsManager::sharedDocumentsManager().currentBinderName());
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        report.insert(it.key(), QJsonArray::fromStringList(it.value()));
    // QSaveFile writes to a temporary file and replaces `path` only on commit, so a reader never
    // meets half a report. The tests stop at the first failure, before commit, and a report
    // already at `path` then stays as it was.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(report).toJson()) >= 0 &&
           file.commit();
}

} // namespace ApplicationStoreProbe
