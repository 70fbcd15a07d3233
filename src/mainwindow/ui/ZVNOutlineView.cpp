/*
 * Turns the rename and code-line keys into signals, then passes every key press on to QTreeView.
 */
#include "mainwindow/ui/ZVNOutlineView.h"

#include <QKeyEvent>

ZVNOutlineView::ZVNOutlineView(QWidget* parent) : QTreeView(parent) {}

void ZVNOutlineView::keyPressEvent(QKeyEvent* event)
{
    // Enter on the keypad carries KeypadModifier, which would otherwise fail the comparison with
    // NoModifier below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_L && (modifiers == Qt::ControlModifier || modifiers == Qt::AltModifier))
        emit codeLineRequested();
    else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier)
        emit renameBeneficiaryOrGroup(currentIndex());
    QTreeView::keyPressEvent(event);
}
