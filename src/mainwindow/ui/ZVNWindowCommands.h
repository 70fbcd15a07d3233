// The main window's other commands: the orders preview (Payments menu), "Paste as Bill" (Edit menu: a PDF or
// an image on the clipboard read as a bill), and the commands of the other tabs
// handed to the view that carries them out (ZVNWindowForwarding's table): the statements' marks in the
// Statements menu, and whatever other item or key names one of those commands.
//
// Installed once per main window by its controller, which owns it. Main thread.
#pragma once

#include <QObject>
#include <functional>

class ZVNWindowController;

class ZVNWindowCommands : public QObject
{
    Q_OBJECT

public:
    static ZVNWindowCommands& install(ZVNWindowController& controller);
    static ZVNWindowCommands* of(const ZVNWindowController& controller);

    // Hands the command on as the table says; false when its condition fails or nothing in the window
    // carries it out yet (nothing happens then).
    bool forwardCommand(const QString& action);
    // The orders as the export would make them, in the preview window, after the export's date check.
    void displayAllOrdersPreview();
    // The clipboard's PDF or image as a bill file to read; false (with a beep) when there is none or no
    // binder to read it into. The file is handed to the bills reader unless another importer is set.
    bool pasteAsBill();
    using BillImporter = std::function<void(const QString& path, bool fromImage)>;
    void setBillImporter(BillImporter importer) { billImporter_ = std::move(importer); }

private:
    explicit ZVNWindowCommands(ZVNWindowController& controller);
    void registerItems();

    ZVNWindowController& controller_;
    BillImporter billImporter_;
};
