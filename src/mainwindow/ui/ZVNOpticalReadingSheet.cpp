#include "mainwindow/ui/ZVNOpticalReadingSheet.h"

#include "bills/ui/ZVNManualOpticalReaderWindowController.h"
#include "binder/ZVNDocument.h"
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
    if (!controller.document() || sheet->isVisible())
        return;
    sheet->open();
    sheet->input()->setFocus();
}
