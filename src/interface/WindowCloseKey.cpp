#include "interface/WindowCloseKey.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>

namespace {
const char* const keepsKeyProperty = "zvnKeepsCloseKey";
}

void WindowCloseKey::keepKeyFor(QWidget& window)
{
    window.setProperty(keepsKeyProperty, true);
}

void WindowCloseKey::install(QApplication& app)
{
    const QString name = QStringLiteral("zvnWindowCloseKey");
    if (app.findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* filter = new WindowCloseKey(&app);
    filter->setObjectName(name);
    app.installEventFilter(filter);
}

bool WindowCloseKey::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    // The event passes every widget on its way up: it is taken where it is sent (the focus widget, or the
    // window itself when nothing in it has the focus), so the window closes once.
    auto* widget = static_cast<QWidget*>(watched);
    if (widget != QApplication::focusWidget() && !widget->isWindow())
        return false;
    // Ctrl+W whatever keyboard scheme the platform's theme reports (a bare X session reports one without it).
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool ctrlW = key->key() == Qt::Key_W && key->modifiers() == Qt::ControlModifier;
    if (!ctrlW && !key->matches(QKeySequence::Close))
        return false;
    QWidget* window = widget->window();
    if (!window || !window->isWindow() || window->property(keepsKeyProperty).toBool() ||
        window->windowType() == Qt::Popup || QApplication::activePopupWidget())
        return false;
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
    return true;
}
