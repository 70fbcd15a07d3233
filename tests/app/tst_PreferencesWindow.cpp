// The preferences window over a preferences folder of its own: Cancel leaves the file byte for byte as it
// was; OK writes a file that Python's plistlib reads back with the keys, types and toolbar arrays the
// program writes; days out of range are refused beside their fields and store nothing; the date fields
// follow their choices; the binder shown cannot be hidden, and a binder that could not be hidden is told
// while the table shows the disk; closing the main window or quitting with the window open stores what it
// shows, as OK does.
#include "AppRun.h"
#include "TestMain.h"
#include "app/ApplicationShell.h"
#include "app/ui/ZVNPreferencesWindow.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "platform/PropertyList.h"
#include "platform/StandardFolders.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Gives each test its own preferences folder and a package folder with two binders, "Firma", which
// is the one shown, and "Verein". The preferences file does not exist until something saves it,
// which daysRefusedBesideTheirFields uses to tell whether OK stored anything. The callback
// captures this, so the fixture must not be copied.
struct PreferencesWindowFixture
{
    // Must come before the preferences, whose folder is derived from it, and outlives them on
    // destruction.
    QTemporaryDir dir;
    ZVNAppsPreferences preferences{dir.filePath(QStringLiteral("prefs"))};
    ZVNPreferencesContext context;
    QStringList columnsSet;

    PreferencesWindowFixture()
    {
        preferences.loadPreferences();
        context.binderDocumentsFolder = dir.filePath(QStringLiteral("Documents/Firma"));
        // The platform's own Desktop path rather than one in the temporary folder;
        // okWritesAFilePlistlibReads expects exactly this path as the export folder when no choice
        // was made.
        context.desktopFolder = StandardFolders::desktopPath();
        context.shownOptionalColumns = {QStringLiteral("memo"), QStringLiteral("currency")};
        context.setOptionalColumns = [this](const QStringList& columns) { columnsSet = columns; };
        context.packagePath = dir.filePath(QStringLiteral("package"));
        context.hiddenFolder = dir.filePath(QStringLiteral("package/Hidden Binders"));
        context.currentBinder = QStringLiteral("Firma");
        context.usedBySomebodyElse = [](const QString&) { return false; };
        write(binder(QStringLiteral("Firma")), "f");
        write(binder(QStringLiteral("Verein")), "v");
    }
    QString binder(const QString& name) const
    {
        return QDir(context.packagePath).filePath(name + QStringLiteral(".ZVda"));
    }
    // Creates the parent folders first, so a binder can be placed in a package folder that does
    // not exist yet. A failing QVERIFY returns from this function alone: the test is marked as
    // failed, but the caller runs on.
    static void write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A missing or unreadable file gives empty bytes, so a test that compares two readings has to
    // make sure that the first is not empty.
    QByteArray fileBytes() const
    {
        QFile file(preferences.preferencesFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Looks a child widget up by type and object name. The warning names the widget that is
    // missing, since callers such as cancelChangesNothing use the pointer at once and would
    // otherwise stop without a hint.
    template <typename T> static T* find(const QWidget& window, const char* name)
    {
        T* widget = window.findChild<T*>(QString::fromLatin1(name));
        if (!widget)
            qWarning("no %s", name);
        return widget;
    }
};

} // namespace

class PreferencesWindow : public QObject
{
    Q_OBJECT

private slots:
    void cancelChangesNothing()
    {
        PreferencesWindowFixture fixture;
        // Saved first so that there are bytes to compare; without a file both readings would be
        // empty and the comparison would prove nothing.
        QVERIFY(fixture.preferences.savePreferencesToDisk());
        const QByteArray before = fixture.fileBytes();
        QVERIFY(!before.isEmpty());
        ZVNPreferencesWindow window(fixture.preferences, fixture.context);
        window.show();
        PreferencesWindowFixture::find<QCheckBox>(window, "automaticMyAccountButton")->toggle();
        PreferencesWindowFixture::find<QCheckBox>(window, "column:swico10")->setChecked(true);
        PreferencesWindowFixture::find<QRadioButton>(window, "dtaEzagFilesDirectory0")->setChecked(true);
        window.cancel();
        QVERIFY(!window.isVisible());
        QCOMPARE(fixture.fileBytes(), before);
        // The list is filled only through the setOptionalColumns callback, so an empty one shows
        // that Cancel did not hand the ticked column on.
        QVERIFY(fixture.columnsSet.isEmpty());
        // The object in memory must be untouched too, not just the file: the binder's folder was
        // selected above but may not have reached the preferences.
        QVERIFY(fixture.preferences.paymentsExportDirectory() != fixture.context.binderDocumentsFolder);
    }

    // On a first start the statements list shows the newest entry first: the window shows the box ticked,
    // and OK keeps that order for the next start.
    void statementsNewestFirstUntilChosen()
    {
        PreferencesWindowFixture fixture;
        ZVNPreferencesWindow window(fixture.preferences, fixture.context);
        window.show();
        auto* newestFirst =
            PreferencesWindowFixture::find<QCheckBox>(window, "wantsAbstractsInvertedSortOrder");
        QVERIFY(newestFirst);
        QVERIFY(newestFirst->isChecked());
        QVERIFY(window.ok());
        // A second preferences object on the same folder stands for the next start; it knows
        // nothing but what OK wrote to disk.
        ZVNAppsPreferences next(fixture.dir.filePath(QStringLiteral("prefs")));
        next.loadPreferences();
        QVERIFY(next.loadError().isEmpty());
        QVERIFY(next.wantsAbstractsListInverted());
    }

    // What OK writes is a property list another program reads: the keys, their types, the toolbars.
    void okWritesAFilePlistlibReads()
    {
        // The check needs a reader independent of the program's own property-list code, so without
        // Python it is skipped rather than failed.
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
            QSKIP("python3 is not installed");
        PreferencesWindowFixture fixture;
        ZVNPreferencesWindow window(fixture.preferences, fixture.context);
        window.show();
        PreferencesWindowFixture::find<QCheckBox>(window, "automaticMyAccountButton")->setChecked(true);
        PreferencesWindowFixture::find<QCheckBox>(window, "automaticDateButton")->setChecked(true);
        PreferencesWindowFixture::find<QRadioButton>(window, "automaticDateChoice2")->setChecked(true);
        PreferencesWindowFixture::find<QLineEdit>(window, "todayPlusNDays")->setText(QStringLiteral("10"));
        PreferencesWindowFixture::find<QCheckBox>(window, "column:swico10")->setChecked(true);
        PreferencesWindowFixture::find<QCheckBox>(window, "wantsOrdersInvertedSortOrder")->setChecked(true);
        QVERIFY(window.ok());
        QVERIFY(!window.isVisible());
        // The box ticked here joins the two columns already shown, which keep their places.
        QCOMPARE(fixture.columnsSet, (QStringList{"memo", "currency", "swico10"}));

        // Prints one JSON object with the type of each top-level key, the types inside the date
        // dictionary and a few values. The types are looked up by type(v) rather than isinstance,
        // because Python's bool is a subclass of int and a flag could otherwise pass for a number.
        // The toolbar keys are built from n, so 1 gives ZVNToolbar160UDKey and 4 gives
        // ZVNToolbar460UDKey.
        const char* script = R"(
import json, plistlib, sys
with open(sys.argv[1], 'rb') as f:
    p = plistlib.load(f)
def kind(v):
    return {bool: 'bool', int: 'int', float: 'real', str: 'text', list: 'list', dict: 'map'}.get(type(v), type(v).__name__)
print(json.dumps({'types': {k: kind(v) for k, v in p.items()},
                  'dateTypes': {k: kind(v) for k, v in p.get('ZVNDatePaymentAutomatically56UDKey', {}).items()},
                  'dates': p.get('ZVNDatePaymentAutomatically56UDKey'),
                  'toolbars': [p.get('ZVNToolbar%d60UDKey' % n) for n in range(1, 5)],
                  'debit': p.get('ZVNDebitMyAccountAutomaticallyUDKey'),
                  'inverted': p.get('ZVNInvertOrdersListSortOrderUDKey'),
                  'export': p.get('ZVNDtaEzagExportDirectoryUDKey')}))
)";
        QProcess python;
        // With -c, sys.argv[0] is "-c" itself, so the path passed after the script arrives as
        // sys.argv[1].
        python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script),
                                                 fixture.preferences.preferencesFilePath()});
        QVERIFY(python.waitForFinished(30000));
        QCOMPARE(python.exitCode(), 0);
        // Output that is no JSON object yields an empty one here, and the comparisons below then
        // fail on missing values.
        const QJsonObject read = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
        const QJsonObject types = read.value(QStringLiteral("types")).toObject();
        QCOMPARE(types.value(QStringLiteral("ZVNDebitMyAccountAutomaticallyUDKey")).toString(),
                 QStringLiteral("bool"));
        QCOMPARE(types.value(QStringLiteral("ZVNSelectedInputDateRange")).toString(), QStringLiteral("int"));
        QCOMPARE(types.value(QStringLiteral("ZVNPDFScaleFactorUDKey")).toString(), QStringLiteral("real"));
        QCOMPARE(types.value(QStringLiteral("ZVNDatePaymentAutomatically56UDKey")).toString(),
                 QStringLiteral("map"));
        QVERIFY(read.value(QStringLiteral("debit")).toBool());
        QVERIFY(read.value(QStringLiteral("inverted")).toBool());
        // No export choice was clicked, so OK stored the Desktop that the window shows when
        // nothing is set.
        QCOMPARE(read.value(QStringLiteral("export")).toString(), fixture.context.desktopFolder);
        const QJsonObject dates = read.value(QStringLiteral("dates")).toObject();
        QCOMPARE(dates.value(QStringLiteral("hasAutomaticDate")).toBool(), true);
        QCOMPARE(dates.value(QStringLiteral("selectedRadio")).toInt(), 2);
        QCOMPARE(dates.value(QStringLiteral("todayPlusNDays")).toInt(), 10);
        const QJsonArray toolbars = read.value(QStringLiteral("toolbars")).toArray();
        // Toolbar tags count from 1 and the JSON array from 0. Since no toolbar was changed, the
        // defaults must come back complete and in order.
        for (int tag = 1; tag <= 4; ++tag)
            QCOMPARE(toolbars.at(tag - 1).toVariant().toStringList(), ZVNAppsPreferences::tbDefaults(tag));
        // Every setting the pages store, of the type the property-list vocabulary gives it.
        const std::pair<const char*, const char*> written[] = {
            {"ZVNDebitMyAccountAutomaticallyUDKey", "bool"},
            {"ZVNAccTextMenuTagUDKey", "int"},
            {"ZVNWantsNewPaymentsSavedAsBeneficiariesInPrefsUDKey", "bool"},
            {"ZVNDtaEzagExportDirectoryUDKey", "text"},
            {"ZVNDontDisplayOrdersPreviewBeforeExport", "bool"},
            {"ZVNWantsOneLinePrintingUDKey", "bool"},
            {"ZVNInvertOrdersListSortOrderUDKey", "bool"},
            {"ZVNInvertAbstractsListSortOrderUDKey", "bool"},
            {"ZVNWantsOnlyUsedAccountsShownUDKey", "bool"},
            {"ZVNToolbarDisplayMode", "int"},
            {"ZVNToolbarSizeMode", "int"},
            {"ZVNToolbar160UDKey", "list"},
            {"ZVNToolbar260UDKey", "list"},
            {"ZVNToolbar360UDKey", "list"},
            {"ZVNToolbar460UDKey", "list"}};
        // A key that is missing from the file has an empty type, so it fails here as well; the
        // message then shows the key with nothing after the colon.
        for (const auto& [key, type] : written)
            QVERIFY2(types.value(QLatin1String(key)).toString() == QLatin1String(type),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(key),
                                                             types.value(QLatin1String(key)).toString())));
        // The top-level types say no more than "map" for this dictionary, so the types of its
        // members are compared separately.
        const QJsonObject dateTypes = read.value(QStringLiteral("dateTypes")).toObject();
        QCOMPARE(dateTypes.value(QStringLiteral("hasAutomaticDate")).toString(), QStringLiteral("bool"));
        for (const char* number : {"selectedRadio", "everyNOfMonth", "todayPlusNDays"})
            QVERIFY2(dateTypes.value(QLatin1String(number)).toString() == QLatin1String("int"), number);
    }

    // Choice 1 is a day of the month, accepted from 1 to 31, and choice 2 a number of days after
    // today, accepted up to 365. An empty field is not refused but stored as 1 for the day and 0
    // for the days. In the refused rows the stored column is a filler that is not compared.
    void daysRefusedBesideTheirFields_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("stored");
        QTest::newRow("day 0") << 1 << "0" << true << 0;
        QTest::newRow("day 32") << 1 << "32" << true << 0;
        QTest::newRow("day with a letter") << 1 << "1a" << true << 0;
        QTest::newRow("day 31") << 1 << "31" << false << 31;
        QTest::newRow("empty day") << 1 << "" << false << 1;
        QTest::newRow("366 days") << 2 << "366" << true << 0;
        QTest::newRow("negative days") << 2 << "-1" << true << 0;
        QTest::newRow("empty days") << 2 << "" << false << 0;
        QTest::newRow("365 days") << 2 << "365" << false << 365;
    }

    void daysRefusedBesideTheirFields()
    {
        QFETCH(int, choice);
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        QFETCH(int, stored);
        PreferencesWindowFixture fixture;
        ZVNPreferencesWindow window(fixture.preferences, fixture.context);
        window.show();
        PreferencesWindowFixture::find<QCheckBox>(window, "automaticDateButton")->setChecked(true);
        PreferencesWindowFixture::find<QRadioButton>(window, choice == 1 ? "automaticDateChoice1"
                                                                         : "automaticDateChoice2")
            ->setChecked(true);
        PreferencesWindowFixture::find<QLineEdit>(window, choice == 1 ? "everyNOfMonth" : "todayPlusNDays")
            ->setText(typed);
        // A refusal has to show in four places at once: ok() returns false, the label beside the
        // field appears, the window stays open and no file is written. The fixture never saves by
        // itself, so the existence of the file is proof enough.
        QCOMPARE(window.ok(), !refused);
        QLabel* refusal = PreferencesWindowFixture::find<QLabel>(
            window, choice == 1 ? "everyNOfMonthRefusal" : "todayPlusNDaysRefusal");
        QCOMPARE(refusal->isVisible(), refused);
        QCOMPARE(window.isVisible(), refused);
        QCOMPARE(QFile::exists(fixture.preferences.preferencesFilePath()), !refused);
        // After a refusal there is no new value to compare. "day 31" checks dayInMonth() for 31,
        // "365 days" checks numberOfDaysAddedToDate() for 365.
        if (!refused)
            QCOMPARE(choice == 1 ? fixture.preferences.dayInMonth()
                                 : fixture.preferences.numberOfDaysAddedToDate(),
                     qint64(stored));
    }

    // The window is never shown here: isEnabled() does not depend on that, whereas isVisible(),
    // used in other tests, would be false.
    void dateFieldsFollowTheirChoice()
    {
        PreferencesWindowFixture fixture;
        ZVNPreferencesWindow window(fixture.preferences, fixture.context);
        auto* automatic = PreferencesWindowFixture::find<QCheckBox>(window, "automaticDateButton");
        auto* day = PreferencesWindowFixture::find<QLineEdit>(window, "everyNOfMonth");
        auto* days = PreferencesWindowFixture::find<QLineEdit>(window, "todayPlusNDays");
        automatic->setChecked(true);
        PreferencesWindowFixture::find<QRadioButton>(window, "automaticDateChoice2")->setChecked(true);
        QVERIFY(!day->isEnabled());
        QVERIFY(days->isEnabled());
        // Switching the automatic date off disables both fields and the choices themselves, not
        // just the field of the current choice.
        automatic->setChecked(false);
        QVERIFY(!day->isEnabled());
        QVERIFY(!days->isEnabled());
        QVERIFY(!PreferencesWindowFixture::find<QRadioButton>(window, "automaticDateChoice1")->isEnabled());
        // Switching it on again brings back the field of choice 2, so the choice must survive
        // being disabled.
        automatic->setChecked(true);
        QVERIFY(days->isEnabled());
    }

    // The language chosen is stored under "AppleLanguages" (the desktop's: no entry) and applies at the
    // next start, as the window says beside it: this run's texts stay in their language.
    void languageAppliesAtTheNextStart_data()
    {
        // The tags are 0 for the desktop's language, 1 German, 2 French, 3 Italian and 4 English.
        // A stored language that the window does not offer, "rm", is shown as 0. Choosing 0
        // removes the entry, and the next start then gives "en", because the desktop's language of
        // a test run counts as English.
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<int>("shownTag");
        QTest::addColumn<int>("chosenTag");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QString>("nextLanguage");
        QTest::newRow("French chosen") << QStringList{} << 0 << 2 << QStringList{"fr"} << "fr";
        QTest::newRow("German kept") << QStringList{"de"} << 1 << 1 << QStringList{"de"} << "de";
        QTest::newRow("back to the desktop's") << QStringList{"it"} << 3 << 0 << QStringList{} << "en";
        QTest::newRow("unknown stored") << QStringList{"rm"} << 0 << 4 << QStringList{"en"} << "en";
    }
    void languageAppliesAtTheNextStart()
    {
        QFETCH(QStringList, stored);
        QFETCH(int, shownTag);
        QFETCH(int, chosenTag);
        QFETCH(QStringList, written);
        QFETCH(QString, nextLanguage);
        // The test runs force English through the environment; here the preferences decide (the desktop's
        // language of a test run, C, counts as English).
        const QByteArray forced = qgetenv("ZOLVAN_LANGUAGE");
        // Removed rather than emptied, so that the variable has no say in which language is used.
        qunsetenv("ZOLVAN_LANGUAGE");
        // A failing QCOMPARE returns from the test early; the guard still resets the language and
        // the variable, which would otherwise carry over into later rows and tests.
        const auto restore = qScopeGuard([forced] {
            setChosenInterfaceLanguage(QString());
            qputenv("ZOLVAN_LANGUAGE", forced);
        });
        // The chosen language belongs to the process, not to the fixture, so it is cleared before
        // the first text is read.
        setChosenInterfaceLanguage(QString());
        // Read before the window exists, as the text to compare with after OK: the same key must
        // still give the same words.
        const QString label = localizedMiscString(QStringLiteral("preferencesLanguage"));

        PreferencesWindowFixture fixture;
        // An empty list means that nothing was stored, so the setter is not called and the window
        // must show tag 0.
        if (!stored.isEmpty())
            fixture.preferences.setInterfaceLanguages(stored);
        ZVNPreferencesWindow window(fixture.preferences, fixture.context);
        window.show();
        auto* languages = PreferencesWindowFixture::find<QComboBox>(window, "languagesPopup");
        QCOMPARE(languages->count(), 5);
        QCOMPARE(languages->currentData().toInt(), shownTag);
        QVERIFY(PreferencesWindowFixture::find<QLabel>(window, "languageNextStartNote")->isVisible());
        // The entry is found by its tag and not by its position in the list, so the order of the
        // entries does not matter to the test.
        languages->setCurrentIndex(languages->findData(chosenTag));
        QVERIFY(window.ok());

        // The file is read directly, because the preferences object could hold the right value
        // without having written it.
        const std::optional<PlistValue> file =
            PropertyList::readFile(fixture.preferences.preferencesFilePath());
        QVERIFY(file);
        // For the desktop's language the key has to be absent, not present with an empty list; the
        // loop below could not tell these two apart.
        QCOMPARE(file->contains("AppleLanguages"), !written.isEmpty());
        QStringList inFile;
        for (const PlistValue& item : file->value("AppleLanguages").items())
            inFile << item.toString();
        QCOMPARE(inFile, written);
        // Still English even in the row that has just stored "fr": OK must not switch the running
        // program.
        QCOMPARE(interfaceLanguageCode(), QStringLiteral("en"));
        QCOMPARE(localizedMiscString(QStringLiteral("preferencesLanguage")), label);

        // The next start reads the file and speaks the language chosen.
        ZVNAppsPreferences next(QFileInfo(fixture.preferences.preferencesFilePath()).absolutePath());
        next.loadPreferences();
        // This call is what changes the language of the process, from preferences that were read
        // from disk; the guard above undoes it.
        QCOMPARE(ApplicationShell::applyInterfaceLanguage(next), nextLanguage);
        QCOMPARE(interfaceLanguageCode(), nextLanguage);
        if (nextLanguage == QLatin1String("fr"))
            QCOMPARE(localizedMiscString(QStringLiteral("preferencesLanguage")), QStringLiteral("Langue :"));
    }

    void openWindowStoredWhenTheApplicationEnds_data()
    {
        QTest::addColumn<bool>("closeMainWindow");
        QTest::newRow("main window closed") << true;
        QTest::newRow("quit") << false;
    }
    // Runs the whole application on the shared preferences instead of a fixture, since what counts
    // is what happens when the application ends while the window is open. Leftovers are removed
    // before and after, and the shared setting is put back at the end. The guards run in reverse
    // order, so the setting is restored before the files are removed.
    void openWindowStoredWhenTheApplicationEnds()
    {
        QFETCH(bool, closeMainWindow);
        appRunRemoveEverything();
        const auto removeRun = qScopeGuard([] { appRunRemoveEverything(); });
        ZVNAppsPreferences& shared = ZVNAppsPreferences::sharedAppsPreferences();
        // The test toggles the box instead of ticking it, so whatever value it starts from, the
        // stored result must be the opposite.
        const bool before = shared.doesAutomaticallyDebitPayment();
        const auto restore = qScopeGuard([&shared, before] { shared.setDoesAutomaticallyDebitPayment(before); });
        {
            // The block ends the run before the results are checked, so the comparisons below see
            // what remains once the application object is gone.
            AppRun run;
            QVERIFY(run.startWithFirstBinder(QStringLiteral("Firma")));
            ZVNWindowController* controller = run.windowController();
            QVERIFY(controller);
            // Opened through the registered menu action, so the window is created by the
            // application itself and becomes a child of the main window, where it is then looked
            // up.
            QAction* open = ZVNMainMenuBar::of(*controller)->registry().action(QStringLiteral("openPreferencesWindow:"));
            QVERIFY(open);
            open->trigger();
            auto* window = run.windows.mainWindowWidget()->findChild<ZVNPreferencesWindow*>();
            QVERIFY(window && window->isVisible());
            // Changed without pressing OK: the value can reach the preferences only through the
            // closing or quitting that follows.
            PreferencesWindowFixture::find<QCheckBox>(*window, "automaticMyAccountButton")->toggle();
            if (closeMainWindow)
                run.windows.mainWindowWidget()->close();
            else // what the application does as it quits
                controller->storeToolbarAndTableViewPreferencesOnce();
            QVERIFY(run.quit());
        }
        // Checked twice: first in the shared object in memory, then in a fresh one that reads the
        // file, because a value that was set but never saved would pass the first check alone.
        QCOMPARE(shared.doesAutomaticallyDebitPayment(), !before);
        ZVNAppsPreferences next(QFileInfo(shared.preferencesFilePath()).absolutePath());
        next.loadPreferences();
        QCOMPARE(next.doesAutomaticallyDebitPayment(), !before);
    }

    void hiddenBindersInTheWindow()
    {
        PreferencesWindowFixture fixture;
        // Placed before the window is constructed, so that its table lists a hidden binder with
        // the same name as a visible one.
        PreferencesWindowFixture::write(
            QDir(fixture.context.hiddenFolder).filePath(QStringLiteral("Verein.ZVda")), "other");
        ZVNPreferencesWindow window(fixture.preferences, fixture.context);
        window.show();
        auto* table = PreferencesWindowFixture::find<QTableWidget>(window, "bindersTableView");
        QCOMPARE(table->rowCount(), 3); // Firma, Verein; Verein hidden
        // The binder shown stays shown.
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Firma"));
        // The flag stops a click, but setCheckState() from code ignores it. The next two lines
        // therefore check that the window itself ticks the box again for the binder shown.
        QVERIFY(!(table->item(0, 1)->flags() & Qt::ItemIsUserCheckable));
        table->item(0, 1)->setCheckState(Qt::Unchecked);
        QCOMPARE(table->item(0, 1)->checkState(), Qt::Checked);
        // Hiding the visible "Verein" over the hidden one of the same name is refused and told.
        table->item(1, 1)->setCheckState(Qt::Unchecked);
        // Hiding would have to put a file where one of the same name already lies. ok() returns
        // false, and the alert is then found as a child of the window.
        QVERIFY(!window.ok());
        auto* alert = window.findChild<QMessageBox*>(QStringLiteral("preferencesFailuresAlert"));
        QVERIFY(alert);
        QVERIFY(alert->informativeText().contains(QStringLiteral("Verein")));
        // After the refusal the table follows the disk and not the click: still three rows,
        // "Verein" ticked again and its file still in the package folder.
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->item(1, 1)->checkState(), Qt::Checked);
        QVERIFY(QFile::exists(fixture.binder(QStringLiteral("Verein"))));
    }
};

ZV_TEST_CLASS(PreferencesWindow)
#include "tst_PreferencesWindow.moc"
