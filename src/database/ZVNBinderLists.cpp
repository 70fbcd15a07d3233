/*
 * Lists the binders in the current database folder and in the folder of hidden ones, and makes
 * from these lists the paths, menu names and popup titles of the user interface. It also searches
 * the binders themselves for accounts, payments, PDF names and IBANs, opening them one after the
 * other through binderListsVisitBinders. The folder lists all come from documentsNamesAtPath,
 * which may rename files on the way, so asking for a list can change the disk. No list is kept
 * between calls: asking twice reads the folder twice.
 */
#include "database/ZVNBinderLists.h"

#include "binder/ZVNPdfOcrManager.h"

#include "binder/ZVNData.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "foundation/StringExtensions.h"
#include "foundation/ZVNErrorsReporting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace {

QString binderListsPopupPrefix()
{
    return localizedMiscString(QStringLiteral("Document:"));
}

QStringList binderListsPathsIn(const QString& folder, const QStringList& names)
{
    QStringList paths;
    paths.reserve(names.size());
    for (const QString& name : names)
        paths << folder + QLatin1Char('/') + name;
    return paths;
}

QString binderListsWithoutExtension(const QString& name)
{
    // Only the last extension goes, so "Home.2023.ext" becomes "Home.2023"; a name whose only dot
    // comes first is kept whole.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

// Opens each binder read-only and hands its data root on; a binder that cannot be read is logged.
template <typename Visit>
void binderListsVisitBinders(const QStringList& paths, const char* context, Visit visit)
{
    for (const QString& path : paths) {
        QString error;
        const std::shared_ptr<ZVNData> data = ZVNData::zvnDataWithContentsOfFile(path, &error);
        if (!data) {
            ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
                QStringLiteral("Could not open document with error: %1").arg(error), context);
            continue;
        }
        // A visitor returns false to stop before the next binder is opened. The data root is let
        // go after each pass, so a visitor must copy or share what it wants to keep.
        if (!visit(*data))
            return;
    }
}

} // namespace

namespace ZVNBinderLists {

QStringList documentsNamesAtPath(const QString& folder)
{
    const QString extension = binderFileExtension();
    QStringList names;
    // Folders are listed as well as files, so a folder with the binder extension counts as a
    // binder. The order is whatever the file system gives; callers that show names sort them.
    const QStringList items = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                                     QDir::Unsorted);
    for (const QString& name : items) {
        if (!isVisibleFileName(name))
            continue;
        const QString suffix = QFileInfo(name).suffix();
        if (suffix == extension) {
            names << name;
            continue;
        }
        if (suffix.compare(extension, Qt::CaseInsensitive) != 0)
            continue;
        // Written in another letter case (copied from a system that ignores case): repaired in two moves,
        // as a case-insensitive file system would otherwise take the second move for no change. A binder
        // of the repaired name that already exists is never replaced.
        const QString repaired = name.left(name.size() - suffix.size()) + extension;
        const QString from = folder + QLatin1Char('/') + name;
        const QString to = folder + QLatin1Char('/') + repaired;
        // An existing target is a clash only when it resolves to a different file, as on a file
        // system that ignores case both spellings can name the same one. In a clash the wrongly
        // spelled binder is left out of the list.
        if (QFileInfo::exists(to) && QFileInfo(to).canonicalFilePath() != QFileInfo(from).canonicalFilePath())
            continue;
        const QString temporary = folder + QStringLiteral("/ZolvanTemporaryFileName-") + name;
        if (!QFile::rename(from, temporary))
            continue;
        // The binder is listed only once both moves worked. If the second fails, the file gets its
        // old name back and is left out of this list; the next listing tries again. An error is
        // reported only when the way back fails too.
        if (QFile::rename(temporary, to))
            names << repaired;
        else if (!QFile::rename(temporary, from))
            ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
                QStringLiteral("The binder \"%1\" could not be renamed back from \"%2\"").arg(name, temporary),
                "-[ZVNDocumentsManager documentsNamesAtPath:]");
    }
    return names;
}

QStringList documentsNames()
{
    return documentsNamesAtPath(currentDatabasePath());
}

QStringList hiddenDocumentsNames()
{
    return documentsNamesAtPath(hiddenBindersFolderPath());
}

QStringList allDocumentsPaths()
{
    return binderListsPathsIn(currentDatabasePath(), documentsNames());
}

QStringList hiddenDocumentsPaths()
{
    return binderListsPathsIn(hiddenBindersFolderPath(), hiddenDocumentsNames());
}

// Expects the file name with its extension, compared with regard to case. Binders in the hidden
// folder are not part of the result.
QStringList documentsPathsExcepted(const QString& currentFileName)
{
    QStringList paths;
    for (const QString& path : allDocumentsPaths()) {
        if (QFileInfo(path).fileName() != currentFileName)
            paths << path;
    }
    return paths;
}

QStringList documentsNamesForMenu()
{
    QStringList names;
    for (const QString& name : documentsNames())
        names << binderListsWithoutExtension(name);
    // Compares by character code, not by the rules of a language: "Zoo" comes before "apple".
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    return names;
}

QString popupTitleForMenuTitle(const QString& name)
{
    return binderListsPopupPrefix() + name;
}

QString menuTitleForPopupTitle(const QString& title)
{
    const qsizetype prefix = binderListsPopupPrefix().size();
    return title.size() < prefix ? QStringLiteral("???") : title.mid(prefix);
}

QStringList documentsNamesForPopup()
{
    QStringList titles;
    for (const QString& name : documentsNamesForMenu())
        titles << popupTitleForMenuTitle(name);
    return titles;
}

QString defaultDocumentName()
{
    // Only the names in the current database folder are handed over; those of hidden binders play
    // no part.
    return incrementedStringForStringsInArray(localizedMiscString(QStringLiteral("defaultDocumentTitle")),
                                              documentsNamesForMenu());
}

BinderMenus binderMenusForCurrentBinder(const QString& currentBinder)
{
    using Kind = BinderMenuItem::Kind;
    BinderMenus menus;
    const auto action = [](const char* titleKey, const char* selector) {
        return BinderMenuItem{Kind::Action, localizedMiscString(QString::fromLatin1(titleKey)),
                              QString::fromLatin1(selector), false};
    };
    menus.binderMenu = {action("newDocumentMenuTitle", "newDocument:"),
                        action("renameDocumentMenuTitle", "renameDocument:"),
                        action("deleteDocumentMenuTitle", "deleteDocument:"),
                        BinderMenuItem{Kind::Separator, {}, {}, false},
                        action("protectDocumentMenuTitle", "protectDocument:"),
                        BinderMenuItem{Kind::Separator, {}, {}, false}};
    const QStringList names = documentsNamesForMenu();
    for (const QString& name : names) {
        // Names carry no extension here, so currentBinder must come without one as well. When it
        // matches no name, no item is marked, selectedPopupIndex keeps its initial value and every
        // binder goes into the merge submenu.
        const bool current = name == currentBinder;
        menus.binderMenu << BinderMenuItem{Kind::Binder, name, QStringLiteral("defineCurrentDocument:"), current};
        // Taken before the title is appended, so the count so far is the index the title will get:
        // 2 for the third binder.
        if (current)
            menus.selectedPopupIndex = int(menus.popupTitles.size());
        menus.popupTitles << popupTitleForMenuTitle(name);
        if (!current)
            menus.mergeSubmenu << name;
    }
    return menus;
}

QStringList paymentsTransferTargets(const QString& mainWindowBinder)
{
    QStringList targets = documentsNamesForMenu();
    targets.removeAll(mainWindowBinder);
    return targets;
}

QList<std::shared_ptr<MyAccount>> allMyAccountsInAllDocuments()
{
    QList<std::shared_ptr<MyAccount>> accounts;
    QSet<const MyAccount*> seen;
    binderListsVisitBinders(allDocumentsPaths() + hiddenDocumentsPaths(),
                            "-[ZVNDocumentsManager allMyAccountsInAllDocuments]", [&](const ZVNData& data) {
                                for (const auto& account : data.allMyAccounts()) {
                                    // Accounts are told apart by address, not by content, so the
                                    // same account stored in two binders is listed twice. The
                                    // result list shares ownership of each account, which keeps an
                                    // address from being used again after its binder is closed.
                                    if (account && !seen.contains(account.get())) {
                                        seen.insert(account.get());
                                        accounts << account;
                                    }
                                }
                                return true;
                            });
    return accounts;
}

QList<std::shared_ptr<Payment>> allPaymentsInAllDocuments()
{
    QList<std::shared_ptr<Payment>> payments;
    binderListsVisitBinders(allDocumentsPaths() + hiddenDocumentsPaths(),
                            "-[ZVNDocumentsManager allPaymentsInAllDocuments]", [&](const ZVNData& data) {
                                // Payments are appended binder by binder, visible folder first,
                                // without looking for duplicates. A binder that cannot be read
                                // adds nothing, and the caller learns of it only through the log.
                                payments << data.allPayments();
                                return true;
                            });
    return payments;
}

QSet<QString> allPdfFileNamesNotInBinder(const QString& currentFileName)
{
    QStringList paths;
    // Both folders are filtered by file name alone, so a hidden binder named like the current one
    // is left out too.
    for (const QString& path : allDocumentsPaths() + hiddenDocumentsPaths())
        if (QFileInfo(path).fileName() != currentFileName)
            paths << path;
    QSet<QString> names;
    binderListsVisitBinders(paths, "-[ZVNDocumentsManager allPdfFileNamesNotInCurrentBinder]",
                            [&](ZVNData& data) {
                                // A binder without a manager adds no names; a PDF used by several
                                // binders appears once, as the result is a set.
                                if (const auto& manager = data.pdfOcrManager())
                                    names.unite(manager->allPdfsReferencedInBinder());
                                return true;
                            });
    return names;
}

QHash<QString, QString> foundIbansInOtherDocumentsForAccounts(const QStringList& accounts,
                                                              const QString& currentFileName)
{
    QHash<QString, QString> found;
    QStringList remaining = accounts;
    // Each account is searched for once, and with no accounts no binder is opened.
    remaining.removeDuplicates();
    if (remaining.isEmpty())
        return found;
    binderListsVisitBinders(documentsPathsExcepted(currentFileName),
                            "-[ZVNDocumentsManager foundIbansInOtherDocumentsForAccounts:]",
                            [&](const ZVNData& data) {
                                // An account leaves the list as soon as a binder knows its IBAN,
                                // so the first binder in listing order wins. For A, B, A the list
                                // starts as A, B; if the first binder knows A and the second B,
                                // the search ends there and later binders stay closed.
                                for (auto it = remaining.begin(); it != remaining.end();) {
                                    const QString iban = data.myIBANForAccountWithAnyRepresentation(*it);
                                    if (iban.isEmpty()) {
                                        ++it;
                                        continue;
                                    }
                                    // The result is stored before the erase, which destroys the
                                    // account that the iterator points to; erase then returns the
                                    // next one, so the iterator is not advanced again.
                                    found.insert(*it, iban);
                                    it = remaining.erase(it);
                                }
                                return !remaining.isEmpty();
                            });
    return found;
}

} // namespace ZVNBinderLists
