/*
 * Answers from the live keyboard state, except for the L shortcut, which is judged by its event.
 */
#include "foundation/ModifierKeys.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace {
bool isHeld(Qt::KeyboardModifier modifier)
{
    // Without a GUI application there is no keyboard to query.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::queryKeyboardModifiers().testFlag(modifier);
}
} // namespace

bool isOptionKeyDown()
{
    return isHeld(Qt::AltModifier);
}

// On macOS, Qt reports Command as ControlModifier and Control as MetaModifier.
bool isCommandKeyDown()
{
    return isHeld(Qt::ControlModifier);
}

bool isControlKeyDown()
{
    return isHeld(Qt::MetaModifier);
}

bool isOptionOrCommandLEvent(const QKeyEvent& event)
{
    const bool modified = event.modifiers() & (Qt::AltModifier | Qt::ControlModifier);
    return modified && event.key() == Qt::Key_L;
}
