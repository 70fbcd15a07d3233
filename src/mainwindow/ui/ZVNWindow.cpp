#include "mainwindow/ui/ZVNWindow.h"

#include "mainwindow/ui/ZVNWindowController.h"

#include <QCloseEvent>

ZVNWindow::ZVNWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
}

ZVNWindow::~ZVNWindow()
{
    // The controller goes first, while the window and its widgets are still whole.
    delete controller_;
}

void ZVNWindow::closeEvent(QCloseEvent* event)
{
    if (!controller_) {
        QMainWindow::closeEvent(event);
        return;
    }
    const bool wasVisible = isVisible();
    if (!controller_->windowShouldClose()) {
        event->ignore();
        return;
    }
    event->accept();
    controller_->windowWillClose(wasVisible);
}
