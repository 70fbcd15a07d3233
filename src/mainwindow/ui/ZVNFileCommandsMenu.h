// The main window's "File" menu: saving the binder now (Ctrl+S), reading bank files the user picks
// (status reports and statements, ZVNBankFileImport) and quitting (Ctrl+Q, the same way as closing the
// window, so the application's own closing steps run). Made by the window controller, a child of it; main
// thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QAction;
class QMenu;
class QMessageBox;
class ZVNWindowController;

class ZVNFileCommandsMenu : public QObject
{
    Q_OBJECT

public:
    static ZVNFileCommandsMenu& install(ZVNWindowController& controller);
    // The one of the window, null when none was installed.
    static ZVNFileCommandsMenu* of(const ZVNWindowController& controller);

    explicit ZVNFileCommandsMenu(ZVNWindowController& controller);

    QMenu* fileMenu() const { return fileMenu_; }
    QAction* actionNamed(const QString& objectName) const;

    // Asks which files to read (a file dialog unless set otherwise; an empty answer reads nothing).
    void setFilesChooser(std::function<QStringList()> chooser) { chooseFiles_ = std::move(chooser); }
    // Reads the files into the shown binder and shows what became of each in an alert on the window.
    void readBankFiles(const QStringList& paths);
    // The alert of the last read, while it is open.
    QMessageBox* lastAlert() const;

private:
    void buildMenu();
    void validateMenu();
    void saveBinder();
    QStringList askForBankFiles();

    ZVNWindowController& controller_;
    QMenu* fileMenu_ = nullptr;
    std::function<QStringList()> chooseFiles_;
    QPointer<QMessageBox> lastAlert_;
};
