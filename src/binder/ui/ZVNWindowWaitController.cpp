#include "binder/ui/ZVNWindowWaitController.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

ZVNWindowWaitController::ZVNWindowWaitController(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), label_(new QLabel(this))
{
    setObjectName(QStringLiteral("waitPanel"));
    // The panel has nothing to type into and is often gone within the same moment (a save). It never takes
    // the keyboard: a window that took it there would be kept by the window manager as the active window
    // after it is hidden, and what the user types next would go nowhere. So it is no modal window either
    // (the desktop activates a modal window when it appears); the input it holds back while it shows is
    // filtered out instead (eventFilter).
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(8);
    label_->setAlignment(Qt::AlignCenter);
    label_->setObjectName(QStringLiteral("waitMessage"));
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 0); // busy: the length of a save is not known beforehand
    bar->setTextVisible(false);
    bar->setMinimumWidth(280);
    layout->addWidget(label_);
    layout->addWidget(bar);
}

void ZVNWindowWaitController::startWithMessage(const QString& message)
{
    label_->setText(message);
    if (!isVisible()) {
        activeBefore_ = QApplication::activeWindow();
        qApp->installEventFilter(this);
    }
    show();
    raise();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ZVNWindowWaitController::closePanel()
{
    qApp->removeEventFilter(this);
    hide();
    // The window that had the keyboard gets it back, should the desktop have handed it elsewhere meanwhile.
    QWidget* active = QApplication::activeWindow();
    if (activeBefore_ && activeBefore_ != this && activeBefore_->isVisible() && (!active || active == this))
        activeBefore_->activateWindow();
    activeBefore_.clear();
}

// While the panel shows, the user's clicks, keys and chords reach none of the application's windows (its
// own window, or every window for a panel without one), as they would not past a modal panel.
bool ZVNWindowWaitController::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::ContextMenu: {
        if (!isVisible())
            break;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) // a chord's action or shortcut
            return event->type() == QEvent::Shortcut;
        if (widget->window() == this)
            break;
        if (!parentWidget() || widget->window() == parentWidget()->window())
            return true;
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

QString ZVNWindowWaitController::message() const
{
    return label_->text();
}
