// The pop-over that shows the bank's status reasons of an archived payment beside its row: a frame above
// the row's top edge, as large as the text laid out in the frame's width, closed by Escape or by a click
// anywhere outside. Made once by the archived list and reused for every payment; a child of its table.
#pragma once

#include <QFrame>

class AttributedText;
class QLabel;

class ZVNIsoPopover : public QFrame
{
    Q_OBJECT

public:
    // The width the text is laid out in, and the least height of the frame's content.
    static constexpr int contentWidth = 320;
    static constexpr int contentMinimumHeight = 20;
    static constexpr int margin = 8;

    explicit ZVNIsoPopover(QWidget* parent);

    void setText(const AttributedText& text);
    QString text() const;
    QLabel* textField() const { return textField_; }
    // Shows the frame with its bottom on the top edge of `rowRect` (in `view`'s coordinates), centred on the
    // row, kept on the screen; below the row when there is no room above.
    void showRelativeToRect(const QRect& rowRect, QWidget* view);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* textField_;
};
