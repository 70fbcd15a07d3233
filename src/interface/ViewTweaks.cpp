/*
 * Resizes child widgets by springs and struts: a bit mask kept as a dynamic property on each child
 * says which margins and sizes may stretch. An event filter installed on the parent hands a resize
 * to resizedFrame, which shares the change out per axis and yields the child's new geometry. Masks
 * are read afresh at each resize, so they may be set before or after the filter is installed. Two
 * independent helpers scroll the enclosing scroll area to its start and shorten a field's text.
 */
#include "interface/ViewTweaks.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWidget>

namespace {

const char* const maskProperty = "zvnAutoresizingMask";

// Shares `delta` among the flexible parts of one direction: leading margin, size, trailing margin.
void resizeAxis(int& origin, int& length, int delta, bool leadingFlexible, bool sizeFlexible,
                bool trailingFlexible)
{
    // The trailing margin counts as a part but is not adjusted: it takes its share by being left
    // over. With all three flexible and delta 30, origin and length grow by 10 each and 10 remain
    // behind the widget.
    const int parts = int(leadingFlexible) + int(sizeFlexible) + int(trailingFlexible);
    if (parts == 0 || delta == 0)
        return;
    const double share = double(delta) / parts;
    if (leadingFlexible)
        origin += qRound(share);
    if (sizeFlexible)
        length = qMax(0, length + qRound(share));
}

// Applies the children's masks when the watched parent is resized.
class AutoresizingFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            auto* resize = static_cast<QResizeEvent*>(event);
            // Without a valid old size there is no difference to share out, so the children stay
            // where they are.
            if (resize->oldSize().isValid()) {
                for (QWidget* child :
                     static_cast<QWidget*>(watched)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                    const unsigned mask = ZVNView::autoresizingMask(*child);
                    if (mask != ZVNViewNotSizable)
                        child->setGeometry(ZVNView::resizedFrame(child->geometry(), mask, resize->oldSize(),
                                                                 resize->size()));
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

unsigned ZVNView::autoresizingMask(const QWidget& view)
{
    return view.property(maskProperty).toUInt();
}

void ZVNView::setAutoresizingMask(QWidget& view, unsigned mask)
{
    view.setProperty(maskProperty, mask);
}

void ZVNView::setAutoresizingBitToValue(QWidget& view, unsigned bit, bool value)
{
    const unsigned mask = autoresizingMask(view);
    setAutoresizingMask(view, value ? (mask | bit) : (mask & ~bit));
}

void ZVNView::fixLeftEdge(QWidget& view, bool fixed)
{
    // The mask stores flexibility, hence the negation.
    setAutoresizingBitToValue(view, ZVNViewMinXMargin, !fixed);
}

void ZVNView::fixRightEdge(QWidget& view, bool fixed)
{
    setAutoresizingBitToValue(view, ZVNViewMaxXMargin, !fixed);
}

void ZVNView::fixWidth(QWidget& view, bool fixed)
{
    setAutoresizingBitToValue(view, ZVNViewWidthSizable, !fixed);
}

QRect ZVNView::resizedFrame(const QRect& frame, unsigned mask, const QSize& oldParent, const QSize& newParent)
{
    int x = frame.x(), width = frame.width(), y = frame.y(), height = frame.height();
    resizeAxis(x, width, newParent.width() - oldParent.width(), mask & ZVNViewMinXMargin,
               mask & ZVNViewWidthSizable, mask & ZVNViewMaxXMargin);
    // Widgets count y downwards, so the margin above (the layouts' maximum-y margin) leads.
    resizeAxis(y, height, newParent.height() - oldParent.height(), mask & ZVNViewMaxYMargin,
               mask & ZVNViewHeightSizable, mask & ZVNViewMinYMargin);
    return QRect(x, y, width, height);
}

void ZVNView::followAutoresizingMasks(QWidget& parent)
{
    const QString name = QStringLiteral("zvnAutoresizingFilter");
    // The object name marks a parent that already has its filter; a second one would apply each
    // change twice.
    if (parent.findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* filter = new AutoresizingFilter(&parent);
    filter->setObjectName(name);
    parent.installEventFilter(filter);
}

void ZVNView::scrollToTop(QWidget& view)
{
    for (QWidget* ancestor = view.parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        // Stops at the nearest scroll area; outer ones keep their position.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(ancestor)) {
            // Widgets count y downwards: the top of the content is where both scroll bars start.
            area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->minimum());
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->minimum());
            return;
        }
    }
}

void ZVNTextField::keepFirstLetters(QLineEdit& field, int count)
{
    // A negative count leaves the text alone, 0 empties it.
    if (count >= 0 && field.text().size() > count)
        field.setText(field.text().left(count));
}
