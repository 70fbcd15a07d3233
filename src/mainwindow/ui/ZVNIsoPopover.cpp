/*
 * Fits a status text into a label of measured size and places the frame around it against a row of
 * a list. setText() comes before showRelativeToRect(), because the placement is worked out from
 * the frame's size, and that follows from the label size fixed by setText(). The popup window flag
 * closes the frame on a click outside, and the key handler adds Escape.
 */
#include "mainwindow/ui/ZVNIsoPopover.h"

#include "foundation/AttributedText.h"
#include "mainwindow/ZVNDonePVC.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

ZVNIsoPopover::ZVNIsoPopover(QWidget* parent) : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("isoPopover"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    textField_ = new QLabel(this);
    textField_->setObjectName(QStringLiteral("isoPopoverText"));
    textField_->setWordWrap(true);
    // Plain text keeps characters such as < and & in a reason from being read as markup.
    textField_->setTextFormat(Qt::PlainText);
    textField_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    textField_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(textField_);
}

void ZVNIsoPopover::setText(const AttributedText& text)
{
    // The label has one font for its whole text, so the first run decides it; an empty text leaves
    // the previous font in place.
    if (!text.runs().isEmpty())
        textField_->setFont(text.runs().first().attributes.font);
    QPalette palette = textField_->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    textField_->setPalette(palette);
    textField_->setText(text.string());
    const QRectF content = ZVNDonePVC::contentRectWithAttributedStringRect(
        text, QRectF(0, 0, contentWidth, contentMinimumHeight));
    // A line the label wraps a little differently than measured still fits: one spare pixel each way.
    textField_->setFixedSize(int(content.width()) + 1, int(content.height()) + 1);
    adjustSize();
}

QString ZVNIsoPopover::text() const
{
    return textField_->text();
}

void ZVNIsoPopover::showRelativeToRect(const QRect& rowRect, QWidget* view)
{
    // Placed again once shown: the style's frame and the layout settle only then, and a frame measured
    // before would end inside the row.
    const auto place = [this, &rowRect, view] {
        const QSize size = frameGeometry().size();
        const QPoint top = view->mapToGlobal(QPoint(rowRect.center().x(), rowRect.top()));
        QPoint origin(top.x() - size.width() / 2, top.y() - size.height());
        if (const QScreen* screen = view->screen()) {
            const QRect available = screen->availableGeometry();
            // QRect's bottom is its last row of pixels, so 1 is added: a row at 0 with height 20
            // ends at 19 and the frame starts at 20.
            if (origin.y() < available.top())
                origin.setY(view->mapToGlobal(rowRect.bottomLeft()).y() + 1);
            // The inner maximum keeps the upper bound from falling below the lower one, which
            // std::clamp requires. A frame wider than the screen thus starts at the left edge.
            origin.setX(std::clamp(origin.x(), available.left(),
                                   std::max(available.left(), available.right() - size.width())));
        }
        move(origin);
    };
    adjustSize();
    place();
    show();
    place();
    raise();
}

void ZVNIsoPopover::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}
