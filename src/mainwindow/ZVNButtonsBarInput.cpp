/*
 * Keeps the state behind four fixed filter buttons: which one is selected, which one is marked
 * dark under the mouse, and what a click reports. A click is turned into an index by the fixed
 * geometry, that index is selected and the view asked to redraw, and only then is the choice sent
 * on. While a binder opens, a flag set by notification stops that last step, so the bar still
 * changes but nobody is told.
 */
#include "mainwindow/ZVNButtonsBarInput.h"

#include "platform/NotificationCenter.h"

ZVNButtonsBarInput::ZVNButtonsBarInput(QObject* parent) : QObject(parent)
{
    NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("ZVNShouldSetDocumentIsOpeningNotification"), nullptr, this,
        [this](const Notification& notification) {
            documentIsOpening_ = notification.userInfo.value(QStringLiteral("value")).toBool();
        });
    // Fills the list at once with untitled buttons, because selectButtonAtIndex indexes into it
    // without checking.
    setup({}, std::nullopt);
}

ZVNButtonsBarInput::~ZVNButtonsBarInput() = default;

QString ZVNButtonsBarInput::selectorStringAtIndex(int index)
{
    static const char* const selectors[] = {
        "displayAllCurrentPayments", "displayCurrentPaymentsDueWithinThirtyDays",
        "displayCurrentPaymentsDueWithinSixtyDays", "displayCurrentPaymentsDueWithinNinetyDays"};
    return index >= 0 && index < 4 ? QString::fromLatin1(selectors[index]) : QString();
}

void ZVNButtonsBarInput::setup(const QStringList& titles, std::optional<int> selectedRange)
{
    buttons_.clear();
    for (int index = 0; index < 4; ++index) {
        Button button;
        button.title = index < titles.size() ? titles.at(index) : QString();
        button.selectorString = selectorStringAtIndex(index);
        button.index = index;
        buttons_ << button;
    }
    hiliteButtonForRangeType(selectedRange.value_or(0));
}

// Expects 0 to 3: callers bring a foreign range down to 0 or pass an index already found by hit
// testing.
void ZVNButtonsBarInput::selectButtonAtIndex(int index)
{
    for (Button& button : buttons_) {
        button.selected = false;
        button.dark = false;
    }
    buttons_[index].selected = true;
    emit needsDisplay();
}

void ZVNButtonsBarInput::hiliteButtonForRangeType(int range)
{
    selectButtonAtIndex(range >= 0 && range < 4 ? range : 0);
}

void ZVNButtonsBarInput::selectRangeType(int range)
{
    const int index = range >= 0 && range < 4 ? range : 0;
    selectButtonAtIndex(index);
    sendClickToDelegate(index);
}

int ZVNButtonsBarInput::selectedIndex() const
{
    for (const Button& button : buttons_)
        if (button.selected)
            return button.index;
    return 0;
}

QRectF ZVNButtonsBarInput::rectOfButtonAtIndex(int index)
{
    // Buttons are 150 wide with gaps of 20: index 2 starts at 20 + 340 = 360 and ends at 510.
    return QRectF(double(float(20 + 170 * index)), 7, 150, 15);
}

int ZVNButtonsBarInput::indexForMouseLocation(const QPointF& location)
{
    for (int index = 0; index < 4; ++index) {
        // Right and bottom edges are excluded: x = 169.9 hits button 0, while 170 falls into the
        // gap before button 1 at 190.
        const QRectF rect = rectOfButtonAtIndex(index);
        if (location.x() >= rect.left() && location.x() < rect.right() && location.y() >= rect.top() &&
            location.y() < rect.bottom())
            return index;
    }
    return -1;
}

void ZVNButtonsBarInput::mouseDown(const QPointF& location)
{
    const int index = indexForMouseLocation(location);
    if (index < 0)
        return;
    selectButtonAtIndex(index);
    sendClickToDelegate(index);
}

void ZVNButtonsBarInput::sendClickToDelegate(int index)
{
    if (documentIsOpening_)
        return;
    emit userClickedDateFilter(index, buttons_.at(index).selectorString);
}

void ZVNButtonsBarInput::resetAllButtons()
{
    // The selected button is passed over, so a dark mark it got from the mouse stays until the
    // next selection.
    for (Button& button : buttons_)
        if (!button.selected)
            button.dark = false;
}

void ZVNButtonsBarInput::mouseEntered(int index)
{
    if (index < 0 || index >= buttons_.size())
        return;
    resetAllButtons();
    buttons_[index].dark = true;
    emit needsDisplay();
}

void ZVNButtonsBarInput::mouseExited()
{
    resetAllButtons();
    emit needsDisplay();
}
