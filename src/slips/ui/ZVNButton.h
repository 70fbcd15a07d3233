// A button whose click opens its menu at the button's own place (below it), whatever point was clicked,
// unless doesNotOverrideMouseDown is set: then it is a plain button. A button without menu only shows
// that it was pressed.
#pragma once

#include <QPushButton>

class QMenu;

class ZVNButton : public QPushButton
{
    Q_OBJECT

public:
    using QPushButton::QPushButton;

    bool doesNotOverrideMouseDown() const { return doesNotOverrideMouseDown_; }
    void setDoesNotOverrideMouseDown(bool value) { doesNotOverrideMouseDown_ = value; }
    // The menu a click opens (not owned).
    void setClickMenu(QMenu* menu) { clickMenu_ = menu; }
    QMenu* clickMenu() const { return clickMenu_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool doesNotOverrideMouseDown_ = false;
    QMenu* clickMenu_ = nullptr;
};
