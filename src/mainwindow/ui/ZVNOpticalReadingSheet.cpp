/*
 * Finds or builds the window's sheet, opens it, and turns each text it hands back into a payment.
 * The sheet is kept as a direct child of the window, so no pointer to it is stored here. Opening
 * returns at once; the payment is made later, in the handler set when the sheet is built.
 */
#include "mainwindow/ui/ZVNOpticalReadingSheet.h"

#include "bills/ui/ZVNManualOpticalReaderWindowController.h"
#include "binder/ZVNDocument.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ZVNTabViewController5.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>

void raiseManualOpticalReadingSheet(ZVNWindowController& controller)
{
    ZVNWindow& window = controller.window();
    auto* sheet = window.findChild<ZVNManualOpticalReaderWindowController*>(
        QStringLiteral("ZVNManualOpticalReaderSheet"), Qt::FindDirectChildrenOnly);
    if (!sheet) {
        sheet = new ZVNManualOpticalReaderWindowController(&window);
        // The handler lives as long as the sheet, so it holds the controller weakly and asks for
        // the document on each call: the payment goes to the binder shown at that moment, and
        // without one the text is dropped.
        QPointer<ZVNWindowController> guard(&controller);
        sheet->setHandler([guard](ZVNOpticalPayments::TextKind kind, const QString& text) {
            ZVNDocument* document = guard ? guard->document() : nullptr;
            if (!document)
                return;
            if (kind == ZVNOpticalPayments::TextKind::SwissQR) {
                if (!ZVNOpticalPayments::addNewOpticalPaymentWithQRString(*document, text))
                    QApplication::beep();
            } else {
                ZVNOpticalPayments::newOpticalPaymentWithCodingLine(*document, text);
            }
        });
    }
    // A sheet already up keeps its state, since a second call stops here.
    if (!controller.document() || sheet->isVisible())
        return;
    sheet->open();
    sheet->input()->setFocus();
}

void registerManualOpticalReadingMenuItem(ZVNWindowController& controller, ZVNMenuRegistry& registry)
{
    ZVNMenuRegistry::Item item;
    item.menu = ZVNMenuRegistry::paymentsMenu;
    item.action = QStringLiteral("raiseManualOpticalReadingSheet:");
    item.title = localizedMiscString(QStringLiteral("menuTitleTypeCodeLine"));
    item.shortcut = QKeySequence(Qt::CTRL | Qt::Key_L);
    // The window's own chord opens the sheet; the menu only shows it.
    item.shortcutShownOnly = true;
    item.group = 95;
    // The controller is captured by reference, here and in enabledWhen, so it must outlive the
    // registered item.
    item.handler = [&controller] {
        if (!controller.isCurrentPaymentsViewSelected())
            controller.tabsController().selectTabWithIdentifier(
                ZVNTabViewController5::currentPaymentsIdentifier());
        raiseManualOpticalReadingSheet(controller);
    };
    item.enabledWhen = [&controller] { return controller.document() && !controller.isBinderLocked(); };
    registry.registerItem(std::move(item));
}
