// The main window's side of the PDF bill import: "Import PDF Bills…" in the File menu (several files at
// once), the busy panel that counts the bills still to read ("ocrBusyOne", "ocrBusySeveral"), and the host
// the import queue asks (a binder opening or a field not valid holds bills back, the locked binder's empty
// tab passes them over, the current payments are shown and sorted newest first, alerts, the crash backup
// written before a printed bill leaves the inbox). Owned by the main window; main thread. The file dialog
// is replaceable (tests answer it).
#pragma once

#include "binder/ZVNPdfImportHost.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QDialog;
class QLabel;
class QWidget;
class ZVNWindowController;

class ZVNPdfImportCommands : public QObject, public ZVNPdfImportHost
{
    Q_OBJECT

public:
    explicit ZVNPdfImportCommands(ZVNWindowController& controller);
    ~ZVNPdfImportCommands() override;

    // Adds the menu item to the main window, installs the host and keeps both with the window.
    static ZVNPdfImportCommands* registerMenuItems(ZVNWindowController& controller);
    static ZVNPdfImportCommands* of(const QWidget* window);

    // The open panel: PDF files, several at once; empty cancels.
    std::function<QStringList()> choosePDFFiles;
    void importPDFBills();

    // The busy panel ("ocrBusyPanel") while it shows, else null; its message.
    QDialog* busyPanel() const;
    QString busyMessage() const;

    // ZVNPdfImportHost
    bool refusesBillsNow() override;
    bool showsLockedBinder() override;
    void selectCurrentPayments() override;
    void showBusySheet(int count) override;
    void showAlert(const QString& title, const QString& message) override;
    void beep() override;
    void sortNewestFirst() override;
    bool persistCurrentPayments() override;

private:
    ZVNWindowController& controller_;
    QPointer<QDialog> busyPanel_;
    QPointer<QLabel> busyMessage_;
};
