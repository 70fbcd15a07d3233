// The e-documents menu's removal of one own account's e-documents, an expert item shown while Shift is
// held: its submenu lists the binder's active own accounts that have e-documents. The account chosen with
// Shift held is rebuilt: its records and PDFs are put aside in the cache and deleted, so that the next
// download brings them again and the cache gives back what it does not. With Shift and Ctrl held every
// record and PDF of the account is deleted for good. Either asks first, as a sheet on the main window;
// chosen without Shift, nothing happens but a beep. A deletion that fails says why.
//
// Registered once by the window's commands; main thread only.
#pragma once

#include <QString>

class QMessageBox;
class ZVNWindowController;

namespace ZVNEDocumentsAccountDeletion {

enum class Kind { Rebuild, Complete };

void registerMenuItem(ZVNWindowController& controller);
// The question for the account (its name in the binder), opened as a sheet; the first button deletes.
QMessageBox* askToDelete(ZVNWindowController& controller, const QString& accountName, Kind kind);
// The deletion itself, once answered; false with the reason (nothing deleted) when it could not be done.
bool deleteEDocumentsForAccount(const ZVNWindowController& controller, const QString& accountName, Kind kind,
                                QString* error = nullptr);

} // namespace ZVNEDocumentsAccountDeletion
