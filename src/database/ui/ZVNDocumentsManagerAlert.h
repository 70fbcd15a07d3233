// The documents manager's alerts on screen, and the menu actions that need one: each alert is a
// window-modal sheet on the main window built from ZVNDocumentsManagerAlerts; the delete action asks before
// the binder goes to the Trash; a binder that could not be opened is explained. Owned by the main window.
#pragma once

#include "database/ZVNDocumentsManagerAlerts.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QMessageBox;
class QWidget;
class ZVNDocumentsManager;
class ZVNError;

class ZVNDocumentsManagerAlert : public QObject
{
    Q_OBJECT

public:
    // Shows the manager's failures on `window` from now on.
    ZVNDocumentsManagerAlert(ZVNDocumentsManager& manager, QWidget* window);

    // Opens the alert as a sheet on `window` (application-modal without one); `done` learns whether the
    // confirming button was chosen. The box deletes itself when closed.
    static QMessageBox* show(const ZVNAlertContent& content, QWidget* window,
                             std::function<void(bool confirmed)> done = {});

    // The "Delete Binder" menu item: the locked-database alert, or the confirmation then the deletion.
    void deleteDocument();
    // The "Rename" sheet's move failed.
    void raiseRenameErrorSheet();
    // The alert shown last, while it is open.
    QMessageBox* currentAlert() const;

private:
    void showOpeningFailed(const ZVNError& error);
    void present(const ZVNAlertContent& content, std::function<void(bool)> done = {});

    ZVNDocumentsManager& manager_;
    QPointer<QWidget> window_;
    QPointer<QMessageBox> alert_;
};
