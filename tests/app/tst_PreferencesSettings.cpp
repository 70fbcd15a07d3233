// The preferences window's settings apart from its widgets: which export choice a stored folder shows
// (the Desktop however it is written, the binder's folder, another folder) and what OK stores back for
// it; OK without a change stores what was there and tells the lists, and nothing of the database.
#include "TestMain.h"
#include "app/ZVNPreferencesSettings.h"
#include "platform/NotificationCenter.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Preferences and context built inside one temporary folder, so that no test touches the user's
// own settings. The context's callback captures this, so the fixture must stay where it was
// constructed and not be copied.
struct PreferencesSettingsFixture
{
    // Declared first because the preferences take their path from it during construction; it is
    // also destroyed last, after the objects that use the folder.
    QTemporaryDir dir;
    ZVNAppsPreferences preferences{dir.filePath(QStringLiteral("prefs"))};
    ZVNPreferencesContext context;
    QStringList columnsSet;
    PreferencesSettingsFixture()
    {
        preferences.loadPreferences();
        context.binderDocumentsFolder = dir.filePath(QStringLiteral("Documents/Firma"));
        context.desktopFolder = dir.filePath(QStringLiteral("home/Desktop"));
        // Deliberately not in the order of the window's boxes: okWithoutChangeStoresWhatWasThere
        // expects them back as memo, swico10.
        context.shownOptionalColumns = {QStringLiteral("swico10"), QStringLiteral("memo")};
        context.setOptionalColumns = [this](const QStringList& columns) { columnsSet = columns; };
        context.packagePath = dir.filePath(QStringLiteral("package"));
        context.hiddenFolder = dir.filePath(QStringLiteral("package/Hidden Binders"));
        context.currentBinder = QStringLiteral("Firma");
        context.usedBySomebodyElse = [](const QString&) { return false; };
    }
};

} // namespace

class PreferencesSettings : public QObject
{
    Q_OBJECT

private slots:
    // Choice 0 is the binder's folder, 1 the Desktop and 2 another folder, the only one that fills
    // the chosen path. Whatever spelling of the Desktop was stored, OK writes the full path
    // without a trailing slash.
    void exportFolderChoice_data()
    {
        QTest::addColumn<QString>("stored"); // "<desktop>", "<binder>" stand for the context's folders
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("storedByOk");
        QTest::newRow("none stored") << QString() << 1 << QString() << "<desktop>";
        // The context's Desktop lies in the temporary folder, so the short name has to be taken as
        // that Desktop and not expanded to a path in the real home.
        QTest::newRow("the Desktop by its short name") << "~/Desktop" << 1 << QString() << "<desktop>";
        QTest::newRow("the Desktop spelled out") << "<desktop>" << 1 << QString() << "<desktop>";
        QTest::newRow("the Desktop with a trailing slash") << "<desktop>/" << 1 << QString() << "<desktop>";
        QTest::newRow("the binder's folder") << "<binder>" << 0 << QString() << "<binder>";
        QTest::newRow("another folder") << "/srv/exports" << 2 << "/srv/exports"
                                        << "/srv/exports";
        // Begins with the Desktop's path but is a different folder, so comparing by prefix would
        // choose wrongly.
        QTest::newRow("beside the Desktop") << "<desktop>2" << 2 << "<desktop>2"
                                            << "<desktop>2";
    }

    void exportFolderChoice()
    {
        QFETCH(QString, stored);
        QFETCH(int, choice);
        QFETCH(QString, chosen);
        QFETCH(QString, storedByOk);
        PreferencesSettingsFixture fixture;
        // Takes its argument by value because replace() changes the string in place. "<desktop>2"
        // becomes the Desktop's full path followed by 2, and a null string stays empty.
        const auto spelled = [&fixture](QString path) {
            return path.replace(QLatin1String("<desktop>"), fixture.context.desktopFolder)
                .replace(QLatin1String("<binder>"), fixture.context.binderDocumentsFolder);
        };
        fixture.preferences.setPaymentsExportDirectory(spelled(stored));
        const ZVNPreferencesForm form = ZVNPreferencesSettings::setup(fixture.preferences, fixture.context);
        QCOMPARE(form.exportChoice, choice);
        QCOMPARE(form.chosenExportDirectory, spelled(chosen));
        // validate() writes the form into the same preferences object that setup() read, so the
        // next line sees what OK stored.
        QVERIFY(ZVNPreferencesSettings::validate(form, fixture.preferences, fixture.context).stored);
        QCOMPARE(fixture.preferences.paymentsExportDirectory(), spelled(storedByOk));
    }

    // OK on the window as it opened: every setting as it was, the lists told to follow, the shown columns
    // handed back in their boxes' order, no database operation.
    void okWithoutChangeStoresWhatWasThere()
    {
        PreferencesSettingsFixture fixture;
        fixture.preferences.setDoesAutomaticallyDebitPayment(true);
        fixture.preferences.setWantsInvertedSortForOrdersList(true);
        fixture.preferences.setInterfaceLanguages({QStringLiteral("it")});
        // An explicit folder is needed for the byte comparison at the end: with none stored, OK
        // would write the Desktop's path, as the first row of exportFolderChoice shows, and the
        // file would differ.
        fixture.preferences.setPaymentsExportDirectory(fixture.context.binderDocumentsFolder);
        QVERIFY(fixture.preferences.savePreferencesToDisk());
        QFile file(fixture.preferences.preferencesFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        // The same QFile is opened again after the second save, and open() fails on a file that is
        // still open.
        file.close();

        QStringList posted;
        QObject observer;
        // The database notification is observed although it is not expected: were it posted, it
        // would show up in the list compared below. That comparison also fixes the order of the
        // other three.
        for (const char* name :
             {"ZVNDocumentsMenusShouldBeRefreshedNotification", "ZVNOrdersListShouldBeSortedNotification",
              "ZVNMyAccountsListHasChangedNotification", "ZVNDatabaseShouldBeMovedNotification"})
            NotificationCenter::defaultCenter().addObserver(
                QString::fromLatin1(name), nullptr, &observer,
                [&posted, name](const Notification&) { posted << QString::fromLatin1(name); });
        const ZVNPreferencesForm form = ZVNPreferencesSettings::setup(fixture.preferences, fixture.context);
        // 3 is the tag of Italian, the language stored above.
        QCOMPARE(form.languageTag, 3);
        QVERIFY(ZVNPreferencesSettings::validate(form, fixture.preferences, fixture.context).stored);
        QCOMPARE(posted, (QStringList{"ZVNDocumentsMenusShouldBeRefreshedNotification",
                                      "ZVNOrdersListShouldBeSortedNotification",
                                      "ZVNMyAccountsListHasChangedNotification"}));
        QCOMPARE(fixture.columnsSet, (QStringList{"memo", "swico10"}));
        QVERIFY(fixture.preferences.savePreferencesToDisk());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }
};

ZV_TEST_CLASS(PreferencesSettings)
#include "tst_PreferencesSettings.moc"
