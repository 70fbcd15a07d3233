/*
 * Exports archived or current payments to the binder's accounting program and provides the panels
 * and alerts of the shared exporter. registerWithWindow installs those dialogs and a menu item,
 * whose handler reaches exportForAccounting; that chooses the archived or the counterparts path by
 * the selected view. Both paths give the exporter the window's document, ask for the plugin's name
 * and collect payments from the list before they export. The dialogs and the save panel's observer
 * are static and thus common to all main windows.
 */
#include "app/ui/ZVNAccountingExportCommands.h"

#include "foundation/Localization.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNDonePVC.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ZVNViewController.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNPaymentsTables.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/Payment.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

namespace {

// Returned by reference, so that setSavePanelObserver can replace the function in place. An empty
// function means that nobody observes the panel.
std::function<void(QWidget*)>& accountingSavePanelObserver()
{
    static std::function<void(QWidget*)> observer;
    return observer;
}

// The one set of windows of the shared exporter; it follows the last main window that registered.
ZVNAccountingExportDialogs*& accountingDialogs()
{
    static ZVNAccountingExportDialogs* dialogs = nullptr;
    return dialogs;
}

} // namespace

// Blocks until the panel is closed and answers an empty text when it was cancelled.
QString ZVNAccountingExportDialogs::chooseSavePath(const QString& folder, const QString& extension,
                                                   const QString& message, const QString& proposedName)
{
    QFileDialog panel(window_, message, folder);
    panel.setObjectName(QStringLiteral("accountingSavePanel"));
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setNameFilter(QStringLiteral("*.%1").arg(extension));
    // Completes a name typed without an ending. For the extension "csv", the filter is "*.csv", a
    // proposed "May" is shown as "May.csv", and a typed "June" becomes "June.csv".
    panel.setDefaultSuffix(extension);
    panel.setLabelText(QFileDialog::LookIn, message);
    // The same panel on every desktop, so that the message stays in sight.
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setWindowModality(Qt::WindowModal);
    if (!proposedName.isEmpty())
        panel.selectFile(proposedName + QLatin1Char('.') + extension);
    // exec() below blocks, so the observer is called by a zero timer that fires once the panel's
    // own event loop runs. With the panel as its context, the call is dropped if the panel goes
    // first. The observer is tested again inside because it may have been cleared meanwhile.
    if (accountingSavePanelObserver())
        QTimer::singleShot(0, &panel, [&panel] {
            if (accountingSavePanelObserver())
                accountingSavePanelObserver()(&panel);
        });
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return QString();
    return panel.selectedFiles().constFirst();
}

void ZVNAccountingExportDialogs::showAlert(const QString& title, const QString& message, bool applicationModal)
{
    auto* alert = new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::Ok, window_);
    alert->setObjectName(QStringLiteral("accountingExportAlert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // Without a window there is nothing to be modal to, so the alert blocks the whole application
    // and this call waits for the answer. The alert deletes itself on closing and must not be
    // touched after exec(). In the other case open() returns at once and the alert stays up.
    if (applicationModal || !window_) {
        alert->setWindowModality(Qt::ApplicationModal);
        alert->exec();
        return;
    }
    alert->setWindowModality(Qt::WindowModal);
    alert->open();
}

void ZVNAccountingExportDialogs::beep()
{
    QApplication::beep();
}

void ZVNAccountingExportDialogs::setSavePanelObserver(std::function<void(QWidget*)> observer)
{
    accountingSavePanelObserver() = std::move(observer);
}

namespace ZVNAccountingExportCommands {

void registerWithWindow(ZVNWindowController& controller)
{
    // The exporter can still hold the old dialogs until setHost gives it the new ones, so nothing
    // may use it between these lines. This comes before the menu bar is looked for, so a window
    // without one still receives the panels.
    delete accountingDialogs();
    accountingDialogs() = new ZVNAccountingExportDialogs(&controller.window());
    ZVNAccountingExport::sharedAccountingExport().setHost(accountingDialogs());
    ZVNMainMenuBar* bar = ZVNMainMenuBar::of(controller);
    if (!bar)
        return;
    // The menu item can outlive the controller. The guarded pointer then becomes null, which
    // disables the item and makes its handler do nothing.
    QPointer<ZVNWindowController> guard(&controller);
    ZVNMenuRegistry::Item item;
    item.menu = ZVNMenuRegistry::archivesMenu;
    item.action = QStringLiteral("exportForAccounting:");
    item.title = localizedMiscString(QStringLiteral("menuExportForAccounting"));
    item.group = 70;
    item.handler = [guard] {
        if (guard)
            exportForAccounting(*guard);
    };
    item.enabledWhen = [guard] { return guard && guard->document(); };
    bar->registry().registerItem(std::move(item));
}

void exportForAccounting(ZVNWindowController& controller)
{
    if (controller.isArchivesPaymentsViewSelected())
        exportArchivedForAccounting(controller);
    else
        exportCounterpartsForAccounting(controller);
}

void exportArchivedForAccounting(ZVNWindowController& controller)
{
    ZVNViewController* list = paymentsListController(controller.donePaymentsVC());
    if (!list || !controller.document())
        return;
    auto& exporter = ZVNAccountingExport::sharedAccountingExport();
    exporter.setDocument(controller.document());
    const QString plugin = ZVNAccountingExport::accountingAppOfDocument(controller.document());
    PaymentList exportable;
    for (const auto& payment : list->model().paymentsDatasourceArray())
        if (payment && payment->isAccExportable())
            exportable.append(payment);
    // A plugin that makes no counterparts gets all exportable payments in one call. The proposed
    // file name comes from the archive list and is empty for a list of another class.
    if (!exporter.areCounterpartsCreatedWithPluginNamed(plugin)) {
        list->deselectAll();
        const auto* done = qobject_cast<ZVNDonePVC*>(list);
        exporter.exportPaymentsWithPluginProposedFileName(exportable, plugin,
                                                          done ? done->excelExportFileName() : QString());
    } else {
        // Payments whose counterparts were exported earlier go out alone, the others together with
        // theirs. Of 5 exportable payments with 2 in the first group, 2 are exported without
        // counterparts and then 3 with them; an empty group causes no call.
        const ZVNViewController::AccountingSplit split =
            ZVNViewController::accExportablePaymentsWithCounterpartsForPayments(exportable);
        if (!split.counterpartAccExported.isEmpty()) {
            list->deselectAll();
            exporter.exportPaymentsWithoutCounterpartsWithPlugin(split.counterpartAccExported, plugin);
        }
        if (!split.counterpartAccNotExported.isEmpty()) {
            list->deselectAll();
            exporter.exportPaymentsAndCounterpartsWithPlugin(split.counterpartAccNotExported, plugin);
        }
    }
    controller.updateTableViews();
}

void exportCounterpartsForAccounting(ZVNWindowController& controller)
{
    ZVNViewController* list = paymentsListController(controller.currentPaymentsVC());
    if (!list || !controller.document())
        return;
    auto& exporter = ZVNAccountingExport::sharedAccountingExport();
    exporter.setDocument(controller.document());
    const QString plugin = ZVNAccountingExport::accountingAppOfDocument(controller.document());
    PaymentList payments;
    // With a plugin that makes no counterparts the list stays empty and leads to the same alert as
    // a lack of suitable payments. An unset export mark counts as 0, so such a payment is still
    // taken.
    if (exporter.areCounterpartsCreatedWithPluginNamed(plugin))
        for (const auto& payment : list->model().paymentsDatasourceArray())
            if (payment && payment->isExportable() && payment->isAccExported().value_or(0) == 0)
                payments.append(payment);
    if (payments.isEmpty()) {
        // The dialogs are null until a window has registered. The alert is asked for as
        // window-modal, so with a window it doesn't block and the selection is cleared while it is
        // still showing.
        if (accountingDialogs())
            accountingDialogs()->showAlert(localizedAlertString(QStringLiteral("35a")),
                                           localizedAlertString(QStringLiteral("35b")), false);
        list->deselectAll();
        return;
    }
    exporter.exportCounterpartsWithPlugin(payments, plugin);
    list->deselectAll();
    controller.updateTableViews();
}

} // namespace ZVNAccountingExportCommands
