// Own accounts carried through a Desktop file: written atomically and read back into another binder
// without ever replacing an account it has; a file that is no list of own accounts, too large or too deep
// is refused whole and leaves the binder as it was.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentQRMANUAL.h"
#include "platform/KeyedArchiver.h"
#include "platform/NotificationCenter.h"
#include "platform/StandardFolders.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

std::shared_ptr<MyAccount> desktopAccount(const QString& name, const QString& iban)
{
    auto a = MyAccount::create();
    a->setMyAccountName(name);
    a->setMyClearing(QStringLiteral("762"));
    a->setMyIBAN(iban);
    return a;
}

// The tests delete this folder with all its contents, so the path must lead to a folder that holds
// nothing but test files.
QString desktopFolder()
{
    return StandardFolders::desktopPath();
}

// QVERIFY and QCOMPARE leave only this helper when they fail: the failure is recorded, but the
// calling test goes on. The file is closed as the function returns, so its data is complete before
// an import reads it.
void writeDesktopFile(const QString& name, const QByteArray& data)
{
    QDir().mkpath(desktopFolder());
    QFile file(desktopFolder() + QLatin1Char('/') + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), data.size());
}

// Puts the items into one array as the root of the archive. On failure the result is empty and
// callers write it out unchecked, so the warning is the only trace of the cause.
QByteArray archiveOf(std::vector<ArchiveValue> items)
{
    QString error;
    const QByteArray data =
        KeyedArchiver::archivedDataWithRootObject(ArchiveValue(ArchiveArray::make(std::move(items))), &error);
    if (data.isEmpty())
        qWarning("%s", qPrintable(error));
    return data;
}

// Keeps the order of the list, so comparing the names checks the order of the accounts too.
QStringList desktopTestNames(const QList<std::shared_ptr<MyAccount>>& accounts)
{
    QStringList names;
    for (const auto& a : accounts)
        names << a->myAccountName();
    return names;
}

} // namespace

// Each test builds its binders in memory and lets loadMyAccountsFromDesktop find the file by
// itself; no name is passed in. What lies in the Desktop folder therefore decides the result, and
// each test and data row has to start without that folder.
class BinderDesktopAccounts : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before each test function and each data row, so a file from one row cannot
    // be picked up by the next.
    void init() { QDir(desktopFolder()).removeRecursively(); }
    // Runs once after the last test, whose files init would otherwise leave behind.
    void cleanupTestCase() { QDir(desktopFolder()).removeRecursively(); }
    void exportThenImport();
    void firstFileInNameOrder();
    void refusedFiles_data();
    void refusedFiles();
};

void BinderDesktopAccounts::exportThenImport()
{
    ZVNData source;
    source.allMyAccounts() = {desktopAccount("Main", "CH9300762011623852957"),
                              desktopAccount("Savings", "CH5604835012345678009"),
                              desktopAccount("Travel", "CH0200762000000000077")};
    // The index is built from the list, so the list has to be filled first.
    source.indexMyAccounts(source.allMyAccounts());
    QString error;
    QVERIFY2(source.saveAllMyAccountsToDesktop(&error), qPrintable(error));
    // Written again over the first file; no temporary is left beside it.
    QVERIFY2(source.saveAllMyAccountsToDesktop(&error), qPrintable(error));
    // Hidden entries are listed too, so a temporary file whose name starts with a dot would also
    // fail the comparison.
    QCOMPARE(QDir(desktopFolder()).entryList(QDir::Files | QDir::Hidden),
             QStringList{ZVNData::myAccountsDesktopFileName()});

    // The target has Main already, and another account named Savings: neither is replaced.
    ZVNData target;
    // Shares only its name with the Savings in the file, the IBAN differs; Main agrees in both.
    // The pointer is kept to check later that the binder still holds this very object and not an
    // equal copy.
    const auto ownSavings = desktopAccount("Savings", "CH1800762000000000005");
    target.allMyAccounts() = {desktopAccount("Main", "CH9300762011623852957"), ownSavings};
    target.indexMyAccounts(target.allMyAccounts());
    target.setAllMyAccountsMenuItems(ZVNData::menuItemsForMenuItemsTitles({"Main", "Savings"}));
    int windowRequests = 0;
    QObject context;
    // The lambda counts through a reference, and the count is compared right after the load, so
    // the request has to arrive before that call returns.
    NotificationCenter::defaultCenter().addObserver(QStringLiteral("ZVNMyAccountsWindowShouldBeOpenedNotification"),
                                                    nullptr, &context,
                                                    [&windowRequests](const Notification&) { ++windowRequests; });

    const auto result = target.loadMyAccountsFromDesktop();
    QVERIFY2(result.read, qPrintable(result.error));
    QCOMPARE(result.fileName, ZVNData::myAccountsDesktopFileName());
    QCOMPARE(result.added, QStringList{"Travel"});
    QCOMPARE(result.skipped, (QStringList{"Main", "Savings"}));
    QCOMPARE(windowRequests, 1);
    QCOMPARE(target.myAccountWithName("Savings"), ownSavings);
    QCOMPARE(desktopTestNames(target.allMyAccounts()), (QStringList{"Main", "Savings", "Travel"}));
    QCOMPARE(target.allOrderedMyAccountNames(), (QStringList{"Main", "Savings", "Travel"}));
    // The IBAN is given in groups of four while the account stores it without spaces, so the
    // lookup has to find the new account whatever the spacing.
    QCOMPARE(target.myAccountNameWithAnyAccountRepresentation("CH02 0076 2000 0000 0007 7"),
             QStringLiteral("Travel"));

    // Saved and read back, the imported account stays.
    const auto read = ZVNData::zvnDataWithArchivedData(target.archivedData(&error), &error);
    QVERIFY2(read, qPrintable(error));
    QVERIFY(read->myAccountWithName("Travel"));

    // A second import adds nothing and asks for no window.
    const auto again = target.loadMyAccountsFromDesktop();
    // By now the target has all three names. A file with nothing new still counts as read, it just
    // adds no account.
    QVERIFY(again.read);
    QVERIFY(again.added.isEmpty());
    QCOMPARE(windowRequests, 1);
}

void BinderDesktopAccounts::firstFileInNameOrder()
{
    // B is written before A, so taking the file created first would give Beta and fail.
    writeDesktopFile("B.zvmyaccounts", archiveOf({ArchiveValue(desktopAccount("Beta", "CH5604835012345678009"))}));
    writeDesktopFile("A.zvmyaccounts", archiveOf({ArchiveValue(desktopAccount("Alpha", "CH9300762011623852957"))}));
    // This name and the folder below both sort before A, but one ends in .txt and the other is no
    // file, so neither may be chosen.
    writeDesktopFile("0.zvmyaccounts.txt", QByteArray("not this one"));
    QDir().mkpath(desktopFolder() + QStringLiteral("/.zvmyaccounts"));
    ZVNData data;
    const auto result = data.loadMyAccountsFromDesktop();
    QVERIFY2(result.read, qPrintable(result.error));
    QCOMPARE(result.fileName, QStringLiteral("A.zvmyaccounts"));
    // Beta is absent: one import reads one file and does not go on to the next.
    QCOMPARE(desktopTestNames(data.allMyAccounts()), QStringList{"Alpha"});
}

void BinderDesktopAccounts::refusedFiles_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");

    // Stands first in the mixed lists below, so an import that added accounts one by one before
    // meeting the bad item would be caught with Good in the binder.
    const ArchiveValue good(desktopAccount("Good", "CH9300762011623852957"));
    QTest::newRow("no such file") << "MyAccounts.txt" << QByteArray("x") << "No file of own accounts";
    QTest::newRow("a folder named like the file") << "" << QByteArray() << "No file of own accounts";
    QTest::newRow("not an archive") << "MyAccounts.zvmyaccounts" << QByteArray("hello") << "not";
    QTest::newRow("empty file") << "MyAccounts.zvmyaccounts" << QByteArray() << "";
    QTest::newRow("a payment among the accounts")
        << "MyAccounts.zvmyaccounts"
        << archiveOf({good, ArchiveValue(std::shared_ptr<Payment>(Entry::create<PaymentQRMANUAL>()))})
        << "not allowed here";
    QTest::newRow("a text among the accounts")
        << "MyAccounts.zvmyaccounts" << archiveOf({good, ArchiveValue(QStringLiteral("Evil"))})
        << "not an own account";
    // Each pass wraps the list in one more array, and archiveOf adds the outermost, so the account
    // ends up inside 41 arrays.
    std::vector<ArchiveValue> nested{good};
    for (int level = 0; level < 40; ++level)
        nested = {ArchiveValue(ArchiveArray::make(std::move(nested)))};
    QTest::newRow("nested too deep") << "MyAccounts.zvmyaccounts" << archiveOf(std::move(nested)) << "deeper";
    // Five MiB of zero bytes are no archive either; expecting "larger" shows that the size is what
    // gets reported, not the format.
    QTest::newRow("larger than the limit")
        << "MyAccounts.zvmyaccounts" << QByteArray(5 * 1024 * 1024, '\0') << "larger";
}

void BinderDesktopAccounts::refusedFiles()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    // With an empty file name, a folder is made whose name ends like that of an accounts file.
    if (fileName.isEmpty())
        QVERIFY(QDir().mkpath(desktopFolder() + QStringLiteral("/Folder.zvmyaccounts")));
    else
        writeDesktopFile(fileName, content);

    ZVNData data;
    data.allMyAccounts() = {desktopAccount("Main", "CH9300762011623852957")};
    data.indexMyAccounts(data.allMyAccounts());
    data.setAllMyAccountsMenuItems(ZVNData::menuItemsForMenuItemsTitles({"Main"}));
    const auto result = data.loadMyAccountsFromDesktop();
    QVERIFY(!result.read);
    QVERIFY(!result.error.isEmpty());
    QVERIFY2(result.error.contains(reason), qPrintable(result.error));
    QVERIFY(result.added.isEmpty());
    // The list, the index by name and the ordered names are each compared, since a refused file
    // must change none of them.
    QCOMPARE(desktopTestNames(data.allMyAccounts()), QStringList{"Main"});
    QCOMPARE(data.allIndexedMyAccounts().keys(), QStringList{"Main"});
    QCOMPARE(data.allOrderedMyAccountNames(), QStringList{"Main"});
}

ZV_TEST_CLASS(BinderDesktopAccounts)
#include "tst_BinderDesktopAccounts.moc"
