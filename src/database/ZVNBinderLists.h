// The binder files of the database package and what the binder menus show of them: the listing (visible
// binders at the top of the package, hidden ones in "Hidden Binders", an extension written in another
// letter case repaired on the way), the names for menus and for the main window's pop-up, the content of
// the binder menu, the merge submenu and the transfer submenus, and the questions that open every binder.
// Widgets build their menus from BinderMenus; nothing here knows a widget.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

class MyAccount;
class Payment;

namespace ZVNBinderLists {

// File names (with extension) of the binders directly in the folder, in the folder's order. An item whose
// extension is "zvda" in another letter case is renamed to "ZVda" first (never over an existing file);
// hidden names are skipped; a folder named like a binder is listed, not entered.
QStringList documentsNamesAtPath(const QString& folder);
QStringList documentsNames();       // in the package
QStringList hiddenDocumentsNames(); // in "Hidden Binders"
QStringList allDocumentsPaths();
QStringList hiddenDocumentsPaths();
// Every binder path except the one whose file name is `currentFileName`.
QStringList documentsPathsExcepted(const QString& currentFileName);

// Names without extension, sorted by code point (upper-case letters before lower-case ones).
QStringList documentsNamesForMenu();
QString popupTitleForMenuTitle(const QString& name); // "Document:" + name
// The name back from a pop-up title; "???" for a title shorter than the prefix.
QString menuTitleForPopupTitle(const QString& title);
QStringList documentsNamesForPopup();
// The name proposed for a new binder: "defaultDocumentTitle", made unique against the binders.
QString defaultDocumentName();

struct BinderMenuItem
{
    enum class Kind { Action, Separator, Binder };
    Kind kind = Kind::Action;
    QString title;
    QString action; // "newDocument:", "defineCurrentDocument:", "mergeBinder:", ...
    bool checked = false;
};

struct BinderMenus
{
    QList<BinderMenuItem> binderMenu; // new, rename, delete, -, protect, -, then every binder
    QStringList popupTitles;
    int selectedPopupIndex = -1; // the current binder's pop-up item, -1 when it is not listed
    QStringList mergeSubmenu;    // every binder but the current one
};
// The binder menu, the pop-up and the merge submenu for `currentBinder` (name without extension).
BinderMenus binderMenusForCurrentBinder(const QString& currentBinder);
// The binders payments can be transferred to from `mainWindowBinder` (both transfer submenus).
QStringList paymentsTransferTargets(const QString& mainWindowBinder);

// Queries that open every binder, visible and hidden, read-only. A binder that cannot be opened is
// skipped and logged.
QList<std::shared_ptr<MyAccount>> allMyAccountsInAllDocuments();
QList<std::shared_ptr<Payment>> allPaymentsInAllDocuments();
// The bill file names indexed by every binder, visible and hidden, but the one whose file name is
// `currentFileName`: the files of the shared bills folder that belong to other binders.
QSet<QString> allPdfFileNamesNotInBinder(const QString& currentFileName);
// Account text -> IBAN for the accounts found in the visible binders other than `currentFileName`.
QHash<QString, QString> foundIbansInOtherDocumentsForAccounts(const QStringList& accounts,
                                                              const QString& currentFileName);

} // namespace ZVNBinderLists
