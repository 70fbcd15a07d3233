// The VAT export in the File menu: a submenu of the four quarters before today's. Choosing one clears what
// an earlier export of that period wrote, writes the VAT folder of every own account of the binder, and
// tells in an alert on the main window, account by account, which files were written and which were not
// and why.
//
// Installed once per main window by its controller, which owns it. Main thread.
#pragma once

#include <QObject>
#include <QString>

class QMenu;
class ZVNWindowController;

class ZVNVatCommands : public QObject
{
    Q_OBJECT

public:
    static ZVNVatCommands& install(ZVNWindowController& controller);
    static ZVNVatCommands* of(const ZVNWindowController& controller);

    explicit ZVNVatCommands(ZVNWindowController& controller);
    ~ZVNVatCommands() override;

    // The export of the menu entry with the tag (1 to 4): the alert's message, also shown on the window.
    QString exportVat(int tag);
    QMenu* quartersMenu() const { return quarters_; }

private:
    void registerItems();
    void refreshQuarters();

    ZVNWindowController& controller_;
    QMenu* quarters_ = nullptr;
};
