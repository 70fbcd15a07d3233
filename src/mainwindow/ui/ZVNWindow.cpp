#include "mainwindow/ui/ZVNWindow.h"

#include "mainwindow/ui/ZVNWindowController.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

ZVNWindow::ZVNWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    // Keys go to the focused widget first; the window looks at them on their way there.
    qApp->installEventFilter(this);
}

ZVNWindow::~ZVNWindow()
{
    qApp->removeEventFilter(this);
    // Left now, a field writes into the lists still standing; left while the window's children are torn
    // down, it would write through the controller's lists after they are gone.
    endEditing();
    // The controller goes first, while the window and its widgets are still whole.
    delete controller_;
}

void ZVNWindow::endEditing()
{
    if (QWidget* focus = focusWidget(); focus && focus->hasFocus())
        focus->clearFocus();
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

bool ZVNWindow::isTextField(const QWidget* widget)
{
    if (!widget)
        return false;
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
        qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    const auto* combo = qobject_cast<const QComboBox*>(widget);
    return combo && combo->isEditable();
}

bool ZVNWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !controller_ || !watched->isWidgetType())
        return QMainWindow::eventFilter(watched, event);
    // A key a widget leaves to its parents passes here again: only its first receiver counts.
    QWidget* focus = QApplication::focusWidget();
    auto* receiver = static_cast<QWidget*>(watched);
    if (receiver->window() != this || receiver != (focus ? focus : this))
        return QMainWindow::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier)
        controller_->deselectAllInPaymentsTableView();
    else if (key->text() == QLatin1String(" ") && !isTextField(receiver))
        controller_->toggleBillsWindow();
    return QMainWindow::eventFilter(watched, event);
}
