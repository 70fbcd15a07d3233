/*
 * Connects the order deletion and the beneficiary updates to the main window. install makes both
 * objects as children of the controller and gives the deletion its hooks for alerts and for the
 * current payments tab. When orderDeleted arrives, the tables are updated and their selections
 * cleared. The lookup functions find the objects again by parent and name, and return null before
 * install has run.
 */
#include "mainwindow/ui/ZVNOrdersWindowCommands.h"

#include "foundation/Localization.h"
#include "mainwindow/ZVNBeneficiaryUpdates.h"
#include "mainwindow/ZVNOrderDeletion.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

// A two-button confirmation on the window: "<prefix>a" title, "b" message, "c" and "d" buttons; only the
// second one confirms, and the first is the default so that Return never deletes.
bool ordersWindowCommandsConfirm(QWidget* window, const QString& prefix)
{
    QMessageBox box(QMessageBox::Warning, localizedAlertString(prefix + QLatin1Char('a')),
                    localizedAlertString(prefix + QLatin1Char('b')), QMessageBox::NoButton, window);
    box.setWindowModality(Qt::WindowModal);
    QPushButton* cancel =
        box.addButton(localizedAlertString(prefix + QLatin1Char('c')), QMessageBox::RejectRole);
    QPushButton* confirm =
        box.addButton(localizedAlertString(prefix + QLatin1Char('d')), QMessageBox::DestructiveRole);
    box.setDefaultButton(cancel);
    // Escape, or closing the box, counts as the cancel button, so it returns false.
    box.setEscapeButton(cancel);
    box.exec();
    // The buttons are custom ones, for which the result of exec is no standard button code; the
    // clicked button itself is compared instead.
    return box.clickedButton() == confirm;
}

// Uses the same key scheme with "a" and "b" only, and returns once the user has dismissed the box.
void ordersWindowCommandsInform(QWidget* window, const QString& prefix)
{
    QApplication::beep();
    QMessageBox box(QMessageBox::Information, localizedAlertString(prefix + QLatin1Char('a')),
                    localizedAlertString(prefix + QLatin1Char('b')), QMessageBox::Ok, window);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
}

} // namespace

namespace ZVNOrdersWindowCommands {

// Call this once per controller: a second call would add another pair under the same names, and
// the lookups below return just one of each.
void install(ZVNWindowController& controller)
{
    // Asks the controller at each call instead of keeping a document, so a binder change needs no
    // new setup here.
    auto document = [&controller] { return controller.document(); };
    auto* deletion = new ZVNOrderDeletion(document, &controller);
    deletion->setObjectName(QStringLiteral("orderDeletion"));
    QWidget* window = &controller.window();
    ZVNOrderDeletion::Hooks hooks;
    hooks.confirm = [window](const QString& prefix) { return ordersWindowCommandsConfirm(window, prefix); };
    hooks.inform = [window](const QString& prefix) { ordersWindowCommandsInform(window, prefix); };
    hooks.isCurrentPaymentsViewSelected = [&controller] {
        return controller.isCurrentPaymentsViewSelected();
    };
    hooks.selectCurrentPayments = [&controller] { controller.selectCurrentPayments(); };
    deletion->setHooks(std::move(hooks));
    QObject::connect(deletion, &ZVNOrderDeletion::orderDeleted, &controller, [&controller] {
        controller.updateTableViews();
        controller.deselectAllPaymentsTables();
    });

    auto* beneficiaries = new ZVNBeneficiaryUpdates(document, &controller);
    beneficiaries->setObjectName(QStringLiteral("beneficiaryUpdates"));
}

// The name and the direct parent must both match what install sets; a change to either there makes
// this return null.
ZVNOrderDeletion* orderDeletion(const ZVNWindowController& controller)
{
    return controller.findChild<ZVNOrderDeletion*>(QStringLiteral("orderDeletion"),
                                                   Qt::FindDirectChildrenOnly);
}

ZVNBeneficiaryUpdates* beneficiaryUpdates(const ZVNWindowController& controller)
{
    return controller.findChild<ZVNBeneficiaryUpdates*>(QStringLiteral("beneficiaryUpdates"),
                                                        Qt::FindDirectChildrenOnly);
}

} // namespace ZVNOrdersWindowCommands
