#include "TestMain.h"
#include "FreshPreferencesFake.h"
#include "foundation/AppPreferencesProvider.h"
#include "foundation/PathUtilities.h"

#include <QDir>
#include <QTest>

namespace {
class FixedPreferences : public FreshPreferencesFake
{
public:
    QString location;
    QString customDatabaseLocation() const override { return location; }
};
}  // namespace

class TestPathUtilities : public QObject
{
    Q_OBJECT
private slots:
    void rootsLieUnderTheOverriddenHome()
    {
        const QString root = zvtest::isolatedRoot();
        QVERIFY(!root.isEmpty());
        for (const QString& path : {userLibraryPath(), applicationSupportPath(), trashPath(), desktopPath(),
                                    temporaryDirectoryPath(), applicationSupportFolderPath(), currentDatabasePath(),
                                    preferencesFilePath(), edition4DatabasePath()})
            QVERIFY2(path.startsWith(root + QLatin1Char('/')), qPrintable(path));
    }

    void namesOfTheDataTree()
    {
        const QString support = applicationSupportPath();
        QCOMPARE(applicationSupportFolderPath(), support + QStringLiteral("/Zolvan+"));
        QCOMPARE(defaultDatabasePath(), support + QStringLiteral("/Zolvan+/Zolvan+_DB.ZVdc"));
        QCOMPARE(preferencesFilePath(), support + QStringLiteral("/Zolvan+/ZolvanPreferences.ZVPrefs"));
        QCOMPARE(accountingPluginsFilePath(), support + QStringLiteral("/Zolvan+/AccountingPlugins.plist"));
        QCOMPARE(edition4DatabasePath(), support + QStringLiteral("/Zolvan 4/Zolvan4_DB.ZVdb"));
        QCOMPARE(databasePackageName(), QStringLiteral("Zolvan+_DB.ZVdc"));
        QCOMPARE(binderExtension(), binderFileExtension());
        QCOMPARE(desktopPathForFileName(QStringLiteral("a.xml")), desktopPath() + QStringLiteral("/a.xml"));
        QVERIFY(desktopURL().isLocalFile());
    }

    void databaseLocation_data()
    {
        QTest::addColumn<QString>("custom");
        QTest::addColumn<QString>("expected");
        const QString root = zvtest::isolatedRoot();
        QTest::newRow("none") << QString() << defaultDatabasePath();
        QTest::newRow("default counts as none") << defaultDatabasePath() << defaultDatabasePath();
        QTest::newRow("custom") << root + QStringLiteral("/elsewhere/My.ZVdc") << root + QStringLiteral("/elsewhere/My.ZVdc");
        QTest::newRow("tilde") << QStringLiteral("~/Data/My.ZVdc") << root + QStringLiteral("/Data/My.ZVdc");
    }
    void databaseLocation()
    {
        QFETCH(QString, custom);
        QFETCH(QString, expected);
        FixedPreferences preferences;
        preferences.location = custom;
        AppPreferencesProvider::install(&preferences);
        QCOMPARE(currentDatabasePath(), expected);
        QCOMPARE(databaseFolderPath(), expected);
        QCOMPARE(databaseURL().toLocalFile(), expected);
        AppPreferencesProvider::install(nullptr);
    }

    void createsNothing()
    {
        (void)currentDatabasePath();
        (void)applicationSupportFolderPath();
        QVERIFY(!QDir(applicationSupportFolderPath()).exists());
    }
};

ZV_TEST_CLASS(TestPathUtilities)
#include "tst_PathUtilities.moc"
