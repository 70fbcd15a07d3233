// The toolbar's configurations per tab: missing ones filled with the defaults, the tab left saved only
// with items it allows (else reset), an emptied toolbar showing its defaults again, a configuration with a
// foreign item never shown, the label-only mode read as icon and label, the catalogue's labels and forms.
#include "TestMain.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNToolbarModel.h"
#include "preferences/PreferenceKeys.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QTemporaryDir>
#include <QTest>

using ZVNToolbarModel::Configurations;

// The tests that store something each use preferences in a temporary folder of their own, so no
// saved toolbar carries over from one test or data row to the next.
class ToolbarModel : public QObject
{
    Q_OBJECT

private slots:
    void missingConfigurationsTakeTheDefaults()
    {
        QTemporaryDir dir;
        ZVNAppsPreferences preferences(dir.path());
        // Only toolbar 2 is set beforehand, so the checks can tell filling a gap from overwriting:
        // 1 and 4 must get their defaults while 2 keeps its single item.
        preferences.setToolbar2({QStringLiteral("Search")});
        // Set to 2 so that the 1 expected below can only come from initConfigs, which resets the
        // size mode even when one is stored.
        preferences.setToolbarSizeMode(2);
        Configurations configurations(preferences);
        configurations.initConfigs();
        QCOMPARE(preferences.toolbar1(), ZVNAppsPreferences::tbDefaults(1));
        QCOMPARE(preferences.toolbar2(), QStringList{"Search"});
        QCOMPARE(preferences.toolbar4(), ZVNAppsPreferences::tbDefaults(4));
        QCOMPARE(preferences.toolbarSizeMode(), 1);
    }

    // Leaving a tab keeps its items there only when it allows them; the new tab shows its own.
    void switchingTabs_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("keptForTheTabLeft");
        const QStringList customised{"QRMANUAL", "EPM", "NSToolbarFlexibleSpaceItem", "Print"};
        QTest::newRow("allowed items are kept") << "currentPayments" << customised << customised;
        QTest::newRow("an emptied toolbar is kept empty")
            << "currentPayments" << QStringList{} << QStringList{};
        QTest::newRow("items the tab does not allow reset it")
            << "currentPayments" << QStringList{"QRMANUAL", "Search"} << ZVNAppsPreferences::tbDefaults(1);
    }

    void switchingTabs()
    {
        QFETCH(QString, from);
        QFETCH(QStringList, present);
        QFETCH(QStringList, keptForTheTabLeft);
        QTemporaryDir dir;
        ZVNAppsPreferences preferences(dir.path());
        Configurations configurations(preferences);
        configurations.initConfigs();
        // One call does both halves of a switch: it stores the present items for the tab left and
        // returns those to show on the new one. The result can be empty, as for the empty tab, so
        // it is checked before it is dereferenced.
        const auto shown = configurations.switchTab(QStringLiteral("donePayments"), from, present);
        QVERIFY(shown);
        QCOMPARE(*shown, ZVNAppsPreferences::tbDefaults(2));
        QCOMPARE(preferences.toolbar1(), keptForTheTabLeft);
        // Back to the tab left: an empty configuration shows the defaults again.
        QCOMPARE(*configurations.switchTab(from, QStringLiteral("donePayments"), *shown),
                 keptForTheTabLeft.isEmpty() ? ZVNAppsPreferences::tbDefaults(1) : keptForTheTabLeft);
        // The way back has stored the items shown on "donePayments" in turn. They were that tab's
        // defaults, so its configuration reads the same as before.
        QCOMPARE(preferences.toolbar2(), ZVNAppsPreferences::tbDefaults(2));
    }

    void foreignItemsNeverShownNorSaved()
    {
        QTemporaryDir dir;
        ZVNAppsPreferences preferences(dir.path());
        // This pair holds an item that toolbar 4 does not allow. It is written straight to the
        // preferences, past the checks made when a toolbar is saved.
        preferences.setToolbar4({QStringLiteral("SelectBinder"), QStringLiteral("NSToolbarSpaceItem")});
        Configurations configurations(preferences);
        // Only what is shown changes to the defaults. The stored list stays as it is, which the
        // next comparison of toolbar4 relies on.
        QCOMPARE(configurations.itemsToShow(4), ZVNAppsPreferences::tbDefaults(4));
        // An item that is not allowed makes this call do nothing, whereas switchTab resets the tab
        // left to its defaults in that case.
        configurations.saveToolbarForIdentifier(QStringLiteral("eDocuments"), {QStringLiteral("QRMANUAL")},
                                                false, QStringLiteral("eDocuments"));
        QCOMPARE(preferences.toolbar4(), (QStringList{"SelectBinder", "NSToolbarSpaceItem"}));
        // Nothing is saved while the window is set up or the empty tab is shown, nor for another tab.
        const QStringList allowed{QStringLiteral("pdfPdfToDesktop")};
        configurations.saveToolbarForIdentifier(QStringLiteral("eDocuments"), allowed, true,
                                                QStringLiteral("eDocuments"));
        configurations.saveToolbarForIdentifier(QStringLiteral("eDocuments"), allowed, false,
                                                QStringLiteral("empty"));
        // A switch to the empty tab returns no items and does not store the toolbar of the tab
        // left either, even though the items given are allowed there.
        QVERIFY(!configurations.switchTab(QStringLiteral("empty"), QStringLiteral("eDocuments"), allowed));
        QCOMPARE(preferences.toolbar4(), (QStringList{"SelectBinder", "NSToolbarSpaceItem"}));
        // The same items as in the refused calls, now with the set-up flag off and the tab itself
        // shown. That they are stored shows that those two conditions stopped the earlier calls,
        // not the items.
        configurations.saveToolbarForIdentifier(QStringLiteral("eDocuments"), allowed, false,
                                                QStringLiteral("eDocuments"));
        QCOMPARE(preferences.toolbar4(), allowed);
    }

    void storedWhenTheWindowCloses()
    {
        QTemporaryDir dir;
        ZVNAppsPreferences preferences(dir.path());
        Configurations configurations(preferences);
        configurations.initConfigs();
        // With the empty tab shown nothing is stored, so the display mode still reads 0 although 2
        // was passed.
        configurations.storeToolbarPreferences(QStringLiteral("empty"), {QStringLiteral("Print")}, 2, 2);
        QCOMPARE(preferences.toolbarDisplayMode(), 0);
        configurations.storeToolbarPreferences(QStringLiteral("accountsAbstracts"), {QStringLiteral("Print")},
                                               2, 2);
        QCOMPARE(preferences.toolbar3(), QStringList{"Print"});
        QCOMPARE(preferences.toolbarDisplayMode(), 2);
        QCOMPARE(preferences.toolbarSizeMode(), 2);
        QCOMPARE(preferences.toolbar1(), ZVNAppsPreferences::tbDefaults(1));
        // Mode 3 is turned into 1 when shown, while 2 passes through unchanged.
        QCOMPARE(ZVNToolbarModel::displayModeShown(3), 1);
        QCOMPARE(ZVNToolbarModel::displayModeShown(2), 2);
    }

    // Which items a tab's toolbar may hold is the catalogue's: every tab's defaults are among them.
    void toolbarItemsAllowed_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<bool>("allowed");
        const QString space = QString::fromLatin1(PreferenceKeys::spaceItem);
        // Tags outside 1 to 4 are refused even with an empty list, which tag 1 accepts two rows
        // down. The tag is thus judged apart from the items.
        QTest::newRow("tag 0") << 0 << QStringList() << false;
        QTest::newRow("tag 5") << 5 << QStringList() << false;
        QTest::newRow("empty list") << 1 << QStringList() << true;
        for (int tag = 1; tag <= 4; ++tag)
            QTest::addRow("defaults of %d", tag) << tag << PreferenceKeys::toolbarDefaults(tag) << true;
        QTest::newRow("space on toolbar 4") << 4 << QStringList{"SelectBinder", space} << false;
        QTest::newRow("search on toolbar 1") << 1 << QStringList{"Search"} << false;
        // Each item is judged by itself and repeats are not counted, so "Print" twice is as good
        // as once.
        QTest::newRow("repeated items") << 2 << QStringList{"Print", "Print", "Search"} << true;
        QTest::newRow("one flexible space is allowed on toolbar 4")
            << 4 << QStringList{QString::fromLatin1(PreferenceKeys::flexibleSpaceItem)} << true;
        QTest::newRow("an item of no tab") << 1 << QStringList{"BP"} << false;
    }
    void toolbarItemsAllowed()
    {
        QFETCH(int, tag);
        QFETCH(QStringList, items);
        QFETCH(bool, allowed);
        QCOMPARE(ZVNToolbarModel::areItemsAllowedInTab(items, tag), allowed);
    }

    void catalogue()
    {
        // Every allowed item of every tab is known, and a label key names a text.
        for (int tag = 1; tag <= 4; ++tag)
            for (const QString& identifier : ZVNToolbarModel::allowedItemIdentifiers(tag)) {
                // Spaces are allowed in toolbars but are no entries to look up, so they are passed
                // over before the catalogue is asked.
                if (ZVNToolbarModel::isSpace(identifier))
                    continue;
                const auto* item = ZVNToolbarModel::catalogueItem(identifier);
                QVERIFY2(item, qPrintable(identifier));
                // An empty key means an item without a label text and is skipped. For the others,
                // getting the key itself back is taken as a sign that no text exists for it.
                if (*item->labelKey)
                    QVERIFY2(localizedToolbarString(QString::fromLatin1(item->labelKey)) !=
                                 QLatin1String(item->labelKey),
                             item->labelKey);
            }
        QVERIFY(!ZVNToolbarModel::catalogueItem(QStringLiteral("NoSuchItem")));
        QCOMPARE(ZVNToolbarModel::catalogueItem(QStringLiteral("CorrectPayments"))->menuTag, 777);
        QCOMPARE(ZVNToolbarModel::catalogueItem(QStringLiteral("pdfPdfToDesktop"))->menuTag, 777);
        QVERIFY(!*ZVNToolbarModel::catalogueItem(QStringLiteral("Print"))->tooltipKey);
        QCOMPARE(ZVNToolbarModel::tagForTab(QStringLiteral("eDocuments")), 4);
        // The toolbar side gives the empty tab 0, the tag of no toolbar, where
        // ZVNTabViewController5::tagForIdentifier gives it -1. The two numberings must not be
        // mixed.
        QCOMPARE(ZVNToolbarModel::tagForTab(QStringLiteral("empty")), 0);
    }
};

ZV_TEST_CLASS(ToolbarModel)
#include "tst_ToolbarModel.moc"
