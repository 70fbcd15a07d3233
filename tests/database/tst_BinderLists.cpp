// The package's binder files as the menus list them: extensions in another letter case repaired (never
// over another binder), folders named like binders listed but not entered, the order, the pop-up titles,
// the binder menu with its tick, the merge and transfer submenus, and questions that open every binder.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "database/ZVNBinderLists.h"
#include "foundation/DataTreePaths.h"
#include "foundation/PathUtilities.h"
#include "model/MyAccount.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Runs before every test function and every data row, so the lists see only what that test wrote.
// The folder is made again at once because the file helper below creates no folders.
void binderListsTestPackage()
{
    QDir(currentDatabasePath()).removeRecursively();
    QDir().mkpath(currentDatabasePath());
}

// Only the file is created, so a subfolder named in the path must exist already. A failed check
// leaves just this helper; the test records the failure and runs on.
void binderListsTestFile(const QString& relative, const QByteArray& content = QByteArray("x"))
{
    QFile file(currentDatabasePath() + QLatin1Char('/') + relative);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A missing file and an empty one both come back as an empty array, which is why the tests compare
// with content that is not empty.
QByteArray binderListsTestRead(const QString& relative)
{
    QFile file(currentDatabasePath() + QLatin1Char('/') + relative);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sorts its own copy by character code, so a check that uses it does not depend on the order the
// listing returned.
QStringList binderListsSorted(QStringList names)
{
    names.sort();
    return names;
}

} // namespace

using namespace ZVNBinderLists;

class BinderLists : public QObject
{
    Q_OBJECT

private slots:
    void init() { binderListsTestPackage(); }

    void listingRepairsTheExtensionsCase()
    {
        binderListsTestFile(QStringLiteral("Privat.zvda"), "privat");
        binderListsTestFile(QStringLiteral("Firma.ZvDa"), "firma");
        binderListsTestFile(QStringLiteral("Verein.ZVda"));
        // A name with a leading dot and a file with another extension must both be missing from
        // the list below.
        binderListsTestFile(QStringLiteral(".Versteckt.ZVda"));
        binderListsTestFile(QStringLiteral("Notizen.txt"));
        // Creates both levels at once. The outer folder counts as a binder by its name; the inner
        // one must not show up, which proves that the listing does not descend.
        QVERIFY(QDir().mkpath(currentDatabasePath() + QStringLiteral("/Ordner.ZVda/Innen.ZVda")));
        // This call does the renaming as well as the listing, so the checks of the files on disk
        // have to come after it.
        QCOMPARE(binderListsSorted(documentsNames()),
                 (QStringList{QStringLiteral("Firma.ZVda"), QStringLiteral("Ordner.ZVda"),
                              QStringLiteral("Privat.ZVda"), QStringLiteral("Verein.ZVda")}));
        QCOMPARE(binderListsTestRead(QStringLiteral("Privat.ZVda")), QByteArray("privat"));
        QCOMPARE(binderListsTestRead(QStringLiteral("Firma.ZVda")), QByteArray("firma"));
        // Holds only where the file system tells letter case apart; elsewhere the old spelling
        // would still find the renamed file.
        QVERIFY(!QFile::exists(currentDatabasePath() + QStringLiteral("/Privat.zvda")));
    }

    void repairNeverReplacesAnotherBinder()
    {
        // Two names that differ only in case can exist side by side on a case-sensitive file
        // system alone. The repaired name is taken here, so the stray file keeps its own name and
        // stays out of the list.
        binderListsTestFile(QStringLiteral("Privat.ZVda"), "the real one");
        binderListsTestFile(QStringLiteral("Privat.zvda"), "a stray copy");
        QCOMPARE(documentsNames(), QStringList{QStringLiteral("Privat.ZVda")});
        QCOMPARE(binderListsTestRead(QStringLiteral("Privat.ZVda")), QByteArray("the real one"));
        QCOMPARE(binderListsTestRead(QStringLiteral("Privat.zvda")), QByteArray("a stray copy"));
    }

    void hiddenBindersAreListedApart()
    {
        binderListsTestFile(QStringLiteral("Privat.ZVda"));
        QVERIFY(QDir().mkpath(hiddenBindersFolderPath()));
        binderListsTestFile(QStringLiteral("Hidden Binders/Alt.zvda"));
        QCOMPARE(documentsNames(), QStringList{QStringLiteral("Privat.ZVda")});
        // The extension is repaired in the hidden folder too: the file was written as Alt.zvda.
        QCOMPARE(hiddenDocumentsNames(), QStringList{QStringLiteral("Alt.ZVda")});
        // Leaving out the only visible binder leaves nothing, so the hidden one is not counted
        // among the other paths.
        QCOMPARE(documentsPathsExcepted(QStringLiteral("Privat.ZVda")), QStringList());
    }

    void menuNamesAndPopupTitles()
    {
        // Written in an order unlike the expected one, so the lists cannot pass by keeping the
        // order of creation.
        for (const char* name : {"b", "A", "Archiv 10", "Archiv 9"})
            binderListsTestFile(QString::fromLatin1(name) + QStringLiteral(".ZVda"));
        // Digits are compared as characters, not as numbers: "Archiv 10" stands before "Archiv 9"
        // because '1' sorts before '9'.
        QCOMPARE(documentsNamesForMenu(), (QStringList{QStringLiteral("A"), QStringLiteral("Archiv 10"),
                                                       QStringLiteral("Archiv 9"), QStringLiteral("b")}));
        // A pop-up title is the menu name with something put in front, so it has to be longer than
        // the single letter and turn back into it.
        const QString title = popupTitleForMenuTitle(QStringLiteral("b"));
        QVERIFY(title.endsWith(QLatin1String("b")) && title.size() > 1);
        QCOMPARE(menuTitleForPopupTitle(title), QStringLiteral("b"));
        // A text that is no pop-up title gives this marker, not an empty string or the text
        // itself.
        QCOMPARE(menuTitleForPopupTitle(QStringLiteral("B")), QStringLiteral("???"));
        QCOMPARE(documentsNamesForPopup().size(), 4);
    }

    void defaultNameIsUnique()
    {
        const QString first = defaultDocumentName();
        QVERIFY(!first.isEmpty());
        // Takes the proposed name, so the next proposal has to avoid it; the proposal depends on
        // the files in the package at the time of the call.
        binderListsTestFile(first + QStringLiteral(".ZVda"));
        const QString second = defaultDocumentName();
        QVERIFY(second != first && second.startsWith(first));
    }

    void binderMenuTicksTheCurrentBinder()
    {
        for (const char* name : {"Privat", "Firma", "Verein"})
            binderListsTestFile(QString::fromLatin1(name) + QStringLiteral(".ZVda"));
        const BinderMenus menus = binderMenusForCurrentBinder(QStringLiteral("Privat"));
        using Kind = BinderMenuItem::Kind;
        // Six fixed entries and one for each of the three binders. The fixed positions checked
        // below, 0 and 3 to 5, shift if a command is added in front of them.
        QCOMPARE(menus.binderMenu.size(), 6 + 3);
        QCOMPARE(menus.binderMenu.at(0).action, QStringLiteral("newDocument:"));
        QCOMPARE(menus.binderMenu.at(3).kind, Kind::Separator);
        QCOMPARE(menus.binderMenu.at(4).action, QStringLiteral("protectDocument:"));
        QCOMPARE(menus.binderMenu.at(5).kind, Kind::Separator);
        QStringList ticked;
        for (const BinderMenuItem& item : menus.binderMenu) {
            if (item.checked)
                ticked << item.title;
            // Checked for each entry, so a tick on a command or separator fails even if its title
            // happened to match.
            QVERIFY(item.kind == Kind::Binder || !item.checked);
        }
        QCOMPARE(ticked, QStringList{QStringLiteral("Privat")});
        // The index is checked through the title it points to, so the test does not fix a position
        // in the pop-up list.
        QCOMPARE(menus.popupTitles.at(menus.selectedPopupIndex), popupTitleForMenuTitle(QStringLiteral("Privat")));
        // The current binder is left out, since it cannot be merged into itself, and the others
        // are sorted although "Privat" was written first.
        QCOMPARE(menus.mergeSubmenu, (QStringList{QStringLiteral("Firma"), QStringLiteral("Verein")}));
        // A name that is not in the package selects nothing. Callers have to test for -1 before
        // they use the value as an index.
        QCOMPARE(binderMenusForCurrentBinder(QStringLiteral("Gone")).selectedPopupIndex, -1);
    }

    void transferTargets_data()
    {
        QTest::addColumn<QStringList>("binders");
        QTest::addColumn<QStringList>("targets");
        // With no second binder there is nowhere to send payments, so the list is empty and does
        // not offer the binder itself.
        QTest::newRow("one binder") << QStringList{QStringLiteral("Privat")} << QStringList();
        QTest::newRow("three binders") << QStringList{QStringLiteral("Privat"), QStringLiteral("Firma"), QStringLiteral("Verein")}
                                       << QStringList{QStringLiteral("Firma"), QStringLiteral("Verein")};
    }
    void transferTargets()
    {
        QFETCH(QStringList, binders);
        QFETCH(QStringList, targets);
        for (const QString& binder : binders)
            binderListsTestFile(binder + QStringLiteral(".ZVda"));
        QCOMPARE(paymentsTransferTargets(QStringLiteral("Privat")), targets);
    }

    // Queries over every binder read the files and skip what is no binder.
    void questionsOpenEveryBinder()
    {
        auto privat = std::make_shared<ZVNData>();
        auto account = std::make_shared<MyAccount>();
        account->setMyAccountName(QStringLiteral("Haushalt"));
        account->setMyIBAN(QStringLiteral("CH9300762011623852957"));
        privat->allMyAccounts() << account;
        QString error;
        QVERIFY2(privat->writeToFile(currentDatabasePath() + QStringLiteral("/Privat.ZVda"), &error), qPrintable(error));
        // A valid binder without accounts: it is opened like the others and must add nothing to
        // the answers.
        QVERIFY(ZVNData().writeToFile(currentDatabasePath() + QStringLiteral("/Firma.ZVda"), &error));
        binderListsTestFile(QStringLiteral("Kaputt.ZVda"), "no binder");

        const auto accounts = allMyAccountsInAllDocuments();
        QCOMPARE(accounts.size(), 1);
        QCOMPARE(accounts.first()->myIBAN(), QStringLiteral("CH9300762011623852957"));
        QVERIFY(allPaymentsInAllDocuments().isEmpty());
        // The second argument is the binder to leave out, given with its extension. With "Firma"
        // left out, "Privat" is still searched and supplies the IBAN.
        const auto found = foundIbansInOtherDocumentsForAccounts(
            {QStringLiteral("Haushalt"), QStringLiteral("Unbekannt")}, QStringLiteral("Firma.ZVda"));
        QCOMPARE(found.value(QStringLiteral("Haushalt")), QStringLiteral("CH9300762011623852957"));
        // A name found nowhere has no entry at all, which differs from an entry with an empty
        // IBAN.
        QVERIFY(!found.contains(QStringLiteral("Unbekannt")));
        // Now the only binder that holds the account is left out, so even a known name finds
        // nothing.
        QVERIFY(foundIbansInOtherDocumentsForAccounts({QStringLiteral("Haushalt")}, QStringLiteral("Privat.ZVda"))
                    .isEmpty());
    }
};

ZV_TEST_CLASS(BinderLists)
#include "tst_BinderLists.moc"
