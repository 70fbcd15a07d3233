// A menu item as the model describes it for a window: its title, the action the window performs when it is
// chosen (the name of the window's operation, "debitSelectedPayments"), its key equivalent, or a separator.
// The window turns it into a QAction; the model never builds widgets.
#pragma once

#include <QString>

struct MenuItemModel
{
    QString title;
    QString action;
    QString keyEquivalent;
    bool isSeparator = false;

    static MenuItemModel separator()
    {
        MenuItemModel item;
        item.isSeparator = true;
        return item;
    }
    bool operator==(const MenuItemModel& other) const = default;
};
