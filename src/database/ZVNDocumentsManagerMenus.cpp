// The documents manager's menus and forwards: which of its items are enabled, the binder and transfer menus
// of the binder shown, and the refresh of every own-account menu after a binder change.
#include "database/ZVNDocumentsManager.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "foundation/PathUtilities.h"
#include "platform/NotificationCenter.h"

#include <QFileInfo>

namespace {

// Items that act on the binder shown, and so need one.
bool documentsMenusNeedShownBinder(const QString& action)
{
    static const QStringList actions{QStringLiteral("renameDocument:"), QStringLiteral("deleteDocument:"),
                                     QStringLiteral("protectDocument:"), QStringLiteral("mergeBinder:"),
                                     QStringLiteral("setCurrentUser:")};
    return actions.contains(action);
}

} // namespace

bool ZVNDocumentsManager::validateMenuItem(const QString& action, bool mainWindowIsKey) const
{
    if (!mainWindowIsKey)
        return false;
    if (documentsMenusNeedShownBinder(action) && !current_)
        return false;
    if (action == QLatin1String("renameDocument:") || action == QLatin1String("deleteDocument:")) {
        const ZVNData& data = current_->zvnData();
        return !data.isDocumentProtected() || data.isUserAdmin();
    }
    return true;
}

ZVNBinderLists::BinderMenus ZVNDocumentsManager::binderMenus() const
{
    return ZVNBinderLists::binderMenusForCurrentBinder(currentBinderName_);
}

QStringList ZVNDocumentsManager::paymentsTransferTargets() const
{
    return ZVNBinderLists::paymentsTransferTargets(currentBinderName_);
}

void ZVNDocumentsManager::refreshDocumentsMenus()
{
    emit documentsMenusChanged();
}

void ZVNDocumentsManager::updateMyAccountsMenus()
{
    // Observers compare the sender by identity only: the empty set of changed accounts is "no sender".
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNMyAccountsListHasChangedNotification"));
}

void ZVNDocumentsManager::setCurrentUser(const QString& user)
{
    if (current_)
        current_->zvnData().setCurrentUser(user);
}

bool ZVNDocumentsManager::isAtDefaultLocation()
{
    return QFileInfo(currentDatabasePath()).absoluteFilePath() ==
           QFileInfo(defaultDatabasePath()).absoluteFilePath();
}
