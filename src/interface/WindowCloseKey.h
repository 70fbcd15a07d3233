// Ctrl+W closes the application's own windows other than a binder's window (the beneficiaries, the bills,
// an editor): on Linux they carry no menu bar with a Close item, and a window manager may give them no
// close button. A dialog takes it as its Cancel.
#pragma once

#include <QObject>

class QApplication;
class QWidget;

class WindowCloseKey : public QObject
{
public:
    // Once per application.
    static void install(QApplication& app);
    // The binder's window keeps the key: closing it closes the binder, which its menus do.
    static void keepKeyFor(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
