// The copying wait sheet: a window-modal sheet on the main window with a moving bar while the database
// package is copied (backup, restore, edition-4 import). raiseCopyDatabaseSheet and dismissCopyDatabaseSheet
// may be called from any thread; off the main thread the work is queued to it.
#pragma once

#include <QDialog>

class QProgressBar;

class ZVNCopyDatabaseSheet : public QDialog
{
    Q_OBJECT

public:
    explicit ZVNCopyDatabaseSheet(QWidget* window);

    void raiseCopyDatabaseSheet();
    void dismissCopyDatabaseSheet();

protected:
    // Escape does not end a copy: the sheet stays until the copy ends.
    void reject() override {}

private:
    QProgressBar* progress_ = nullptr;
};
