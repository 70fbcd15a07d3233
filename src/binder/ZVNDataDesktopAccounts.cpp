// The own accounts as a file on the user's Desktop: a maintenance path to carry accounts from one binder
// (or installation) to another. The file is a keyed archive whose root is the list of accounts; what is
// read back comes from outside, so it is read against its own allow-list and within limits.
#include "binder/ZVNData.h"

#include "model/MyAccount.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/NotificationCenter.h"
#include "platform/StandardFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

const QString& desktopAccountsExtension()
{
    static const QString extension = QStringLiteral("zvmyaccounts");
    return extension;
}

const ArchiveClassSet& desktopAccountsClasses()
{
    static const ArchiveClassSet classes = [] {
        ArchiveClassSet set;
        set.unite(MyAccount::secureCodingClasses());
        set.addFoundation({QStringLiteral("NSArray"), QStringLiteral("NSMutableArray")});
        return set;
    }();
    return classes;
}

const ArchiveLimits& desktopAccountsLimits()
{
    // A user has tens of accounts, each a few kilobytes of some sixty values nested a few levels deep.
    static const ArchiveLimits limits{4 * 1024 * 1024, 200 * 1000, 16};
    return limits;
}

ZVNData::DesktopAccountsImport desktopAccountsRefused(ZVNData::DesktopAccountsImport result, const QString& why)
{
    result.read = false;
    result.error = why;
    qWarning("%s", qPrintable(why));
    return result;
}

} // namespace

bool ZVNData::saveAllMyAccountsToDesktop(QString* error) const
{
    std::vector<ArchiveValue> accounts;
    for (const auto& account : allMyAccounts_) {
        if (account)
            accounts.emplace_back(account);
    }
    const QString folder = StandardFolders::desktopPath();
    QString why;
    bool written = false;
    if (!QDir().mkpath(folder))
        why = QStringLiteral("%1: the folder could not be made.").arg(folder);
    else
        written = KeyedArchiver::archiveRootObjectToFile(ArchiveValue(ArchiveArray::make(std::move(accounts))),
                                                         folder + QLatin1Char('/') + myAccountsDesktopFileName(),
                                                         &why);
    if (written)
        return true;
    why = QStringLiteral("MyAccounts could not be archived with error: %1").arg(why);
    qWarning("%s", qPrintable(why));
    if (error)
        *error = why;
    return false;
}

ZVNData::DesktopAccountsImport ZVNData::loadMyAccountsFromDesktop()
{
    DesktopAccountsImport result;
    const QDir desktop(StandardFolders::desktopPath());
    if (!desktop.exists() || !desktop.isReadable())
        return desktopAccountsRefused(result, QStringLiteral("Desktop could not be read with error: %1 is not a "
                                                             "readable folder.")
                                                  .arg(desktop.path()));
    // Only names the listing gives, of plain (not hidden) files directly on the Desktop: nothing read
    // from a file or typed becomes part of the path.
    const QStringList names =
        desktop.entryList({QStringLiteral("*.") + desktopAccountsExtension()}, QDir::Files, QDir::Name);
    QString fileName;
    for (const QString& name : names) {
        if (QFileInfo(name).suffix() == desktopAccountsExtension()) {
            fileName = name;
            break;
        }
    }
    if (fileName.isEmpty())
        return desktopAccountsRefused(result, QStringLiteral("No file of own accounts (\"*.%1\") is on the Desktop.")
                                                  .arg(desktopAccountsExtension()));
    result.fileName = fileName;

    QString readError;
    const ArchiveValue root = KeyedUnarchiver::unarchivedObjectFromFile(
        desktopAccountsClasses(), desktop.filePath(fileName), &readError, desktopAccountsLimits());
    if (root.isNil())
        return desktopAccountsRefused(result, readError.isEmpty()
                                                  ? QStringLiteral("%1: the file is empty.").arg(fileName)
                                                  : readError);
    if (!root.toArray())
        return desktopAccountsRefused(result, QStringLiteral("%1: the file holds a %2, not a list of own accounts.")
                                                  .arg(fileName, root.archiveClassName()));
    QList<std::shared_ptr<MyAccount>> read;
    for (const ArchiveValue& element : root.elements()) {
        auto account = element.toObjectOfClass<MyAccount>();
        if (!account)
            return desktopAccountsRefused(result, QStringLiteral("%1: the list holds a %2, not an own account.")
                                                      .arg(fileName, element.archiveClassName()));
        read.append(std::move(account));
    }
    result.read = true;

    // Two accounts of one name would leave one of them unreachable by name, and payments debited from
    // the one here could be taken for the one read: a name the binder has is never taken over.
    QSet<QString> namesHere;
    for (const auto& account : std::as_const(allMyAccounts_)) {
        if (account)
            namesHere.insert(account->myAccountName());
    }
    for (auto it = myAccountsByName_.cbegin(); it != myAccountsByName_.cend(); ++it)
        namesHere.insert(it.key());
    for (const auto& account : std::as_const(read)) {
        const QString name = account->myAccountName();
        if (name.isEmpty() || namesHere.contains(name)) {
            result.skipped.append(name);
            continue;
        }
        namesHere.insert(name);
        // In the list as well as in the index and the menu, so a save keeps it.
        allMyAccounts_.append(account);
        addAMyAccount(account);
        result.added.append(name);
    }
    if (!result.added.isEmpty())
        NotificationCenter::defaultCenter().post(QStringLiteral("ZVNMyAccountsWindowShouldBeOpenedNotification"));
    return result;
}
