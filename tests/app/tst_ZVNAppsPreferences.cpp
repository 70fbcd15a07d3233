/*
 * Checks the preferences store against real files: each test points a ZVNAppsPreferences at a
 * temporary folder, sets values or writes a property list by hand, saves or loads, and then looks
 * at the getters, at the file, or at both. The helpers on top turn a row of the settings table
 * into a typed value, so that loops over preferenceKeys() can set, read and compare settings
 * without naming them. A second store on the same folder plays the next start of the application,
 * since it can know only what reached the disk. Two objects outlive the single test, the shared
 * error log and the shared preferences store, so tests compare the log by growth.
 */
#include "TestMain.h"
#include "foundation/AppPreferencesProvider.h"
#include "foundation/PathUtilities.h"
#include "foundation/ZVNErrorsReporting.h"
#include "preferences/PreferenceKeys.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

namespace {

// A value of the setting's type that no reset or first start gives, different per setting.
PlistValue distinctValue(const PreferenceKey& key, int index)
{
    // The index makes values differ between settings of one type: integer settings at index 3 and
    // 4 get 1003 and 1004. A flag has just two values, so it alternates, true for an even index
    // and false for an odd one.
    switch (key.type) {
    case PrefType::Flag:
        return PlistValue(index % 2 == 0);
    case PrefType::Integer:
        return PlistValue(int64_t(1000 + index));
    case PrefType::Double:
        return PlistValue(0.5 + index);
    case PrefType::Text:
        return PlistValue(QStringLiteral("/home/user/%1").arg(QLatin1String(key.name)));
    case PrefType::List:
        // The name in first place ties the list to its setting, and the fixed second item makes a
        // lost or reordered item show up in the comparison.
        return PlistValue::array({PlistValue(QString::fromLatin1(key.name)), PlistValue("second")});
    case PrefType::Map:
        return PlistValue::dictionary({{QStringLiteral("entry-%1").arg(index), PlistValue(int64_t(index))}});
    // The fractional width, 102.5 at index 2, would not survive being stored as a whole number.
    case PrefType::DictionaryList:
        return PlistValue::array(
            {PlistValue::dictionary({{"identifier", PlistValue(QString::fromLatin1(key.name))},
                                     {"width", PlistValue(100.5 + index)}})});
    }
    // Reached only when the type matches none of the cases above; it gives the function a result
    // on that path too.
    return PlistValue();
}

// Keeps the order of the columns and adds one entry for each of them. A column that is no map, or
// has no identifier, gives an empty string instead of being skipped, so a wrong entry still shows
// up in a comparison with the expected names.
QStringList prefsColumnIdentifiers(const QVariantList& columns)
{
    QStringList identifiers;
    for (const QVariant& column : columns)
        identifiers.append(column.toMap().value(QStringLiteral("identifier")).toString());
    return identifiers;
}

// Reads a setting through the generic getter for its type and wraps the result in a PlistValue, so
// that settings of all types can be compared with one ==. A new PrefType needs a case here, in
// setValue() and in distinctValue(); without one it would compare as an empty value in both stores
// and the round trip would prove nothing.
PlistValue valueOf(const ZVNAppsPreferences& prefs, const PreferenceKey& key)
{
    switch (key.type) {
    case PrefType::Flag:
        return PlistValue(prefs.flag(key.pref));
    case PrefType::Integer:
        return PlistValue(int64_t(prefs.integer(key.pref)));
    case PrefType::Double:
        return PlistValue(prefs.real(key.pref));
    case PrefType::Text:
        // A null text means that none is set and becomes an empty PlistValue, which keeps it apart
        // from a text that is set but has no characters.
        return prefs.text(key.pref).isNull() ? PlistValue() : PlistValue(prefs.text(key.pref));
    case PrefType::List: {
        PlistValue::Array items;
        for (const QString& item : prefs.list(key.pref))
            items.emplace_back(item);
        // An empty list becomes an empty array, not an empty PlistValue, so this helper does not
        // tell an unset list from one set to nothing.
        return PlistValue::array(std::move(items));
    }
    case PrefType::Map:
        return prefs.map(key.pref);
    case PrefType::DictionaryList:
        return PlistValue::fromVariant(prefs.dictionaryList(key.pref));
    }
    return PlistValue();
}

// The writing counterpart of valueOf(). The value must have the kind that distinctValue() makes
// for the same key, because each case converts it to the argument type of its setter without
// checking it first.
void setValue(ZVNAppsPreferences& prefs, const PreferenceKey& key, const PlistValue& value)
{
    switch (key.type) {
    case PrefType::Flag:
        prefs.setFlag(key.pref, value.toBool());
        break;
    case PrefType::Integer:
        prefs.setInteger(key.pref, value.toInt64());
        break;
    case PrefType::Double:
        prefs.setReal(key.pref, value.toDouble());
        break;
    case PrefType::Text:
        prefs.setText(key.pref, value.toString());
        break;
    case PrefType::List: {
        QStringList items;
        // Items are copied in order as texts, the form the list setter takes.
        for (const PlistValue& item : value.items())
            items.append(item.toString());
        prefs.setList(key.pref, items);
        break;
    }
    case PrefType::Map:
        prefs.setMap(key.pref, value);
        break;
    case PrefType::DictionaryList:
        prefs.setDictionaryList(key.pref, value.toVariant().toList());
        break;
    }
}

// The reason for a failed read is dropped: a missing or unreadable file comes back as an empty
// PlistValue. Tests that expect a key to be absent therefore verify first that the save succeeded,
// as an empty value would satisfy them as well.
PlistValue readFile(const QString& path)
{
    return PropertyList::readFile(path).value_or(PlistValue());
}

// Returns false when the file cannot be written. Callers wrap it in QVERIFY, since a test that
// went on without its prepared file would be checking a first start instead.
bool writeFile(const QString& path, const PlistValue& value)
{
    return PropertyList::writeFile(path, value, PropertyList::Format::Xml);
}

} // namespace

// Qt Test runs the private slots in the order of their declaration and feeds a slot from the one
// of the same name ending in _data, once per row. Every test makes its own temporary folder, so no
// file passes from one to another. The shared store does stay alive between tests, which matters
// to the two that change it.
class TestZVNAppsPreferences : public QObject
{
    Q_OBJECT
private slots:
    // Walks the settings table once and checks the rules that the other loops here rest on: rows
    // in enum order, unique names and unique file keys.
    void tableHasOneRowPerSettingWithUniqueKeys()
    {
        QSet<QString> names, fileKeys;
        int index = 0;
        for (const PreferenceKey& key : preferenceKeys()) {
            // Row 0 must hold the setting with number 0, row 1 the one with number 1, and so on.
            // Together with the length check after the loop, this proves that each number from 0
            // to prefCount - 1 has exactly one row. A setting inserted in the enum must go to the
            // same place in the table.
            QCOMPARE(int(key.pref), index++);
            QVERIFY2(!names.contains(QLatin1String(key.name)), key.name);
            names.insert(QLatin1String(key.name));
            // A null file key marks a setting that lives in memory only, so it takes no part in
            // the uniqueness check.
            if (key.fileKey) {
                QVERIFY2(!fileKeys.contains(QLatin1String(key.fileKey)), key.fileKey);
                fileKeys.insert(QLatin1String(key.fileKey));
            }
        }
        QCOMPARE(index, prefCount);
        // The layout marker is stored beside the settings in the same dictionary. A setting with
        // the same key would collide with it, and the layout of the file could no longer be told.
        QVERIFY(!fileKeys.contains(QLatin1String(PreferenceKeys::currentLayoutKey)));
    }

    // Every stored setting written by one store is read back equal by another; memory-only ones are not
    // written at all.
    void everySettingRoundTripsThroughTheFile()
    {
        QTemporaryDir dir;
        ZVNAppsPreferences written(dir.path());
        int index = 0;
        // The beta updates setting is left alone here, so the check after the loop sees the value
        // it has when nobody set it. The index advances only for settings that are written.
        for (const PreferenceKey& key : preferenceKeys())
            if (key.pref != Pref::wantsBetaUpdates)
                setValue(written, key, distinctValue(key, index++));
        QVERIFY(written.savePreferencesToDisk());

        ZVNAppsPreferences read(dir.path());
        read.loadPreferences();
        QVERIFY(read.loadError().isEmpty());
        for (const PreferenceKey& key : preferenceKeys()) {
            // The expectation is read back from the writing store instead of being built again, so
            // whatever its setters did to a value counts as correct. A setting without a file key
            // must read as the integer 0 in the new store; a memory-only setting of another type
            // would need an expectation of its own here.
            const PlistValue expected = key.fileKey ? valueOf(written, key) : PlistValue(int64_t(0));
            QVERIFY2(valueOf(read, key) == expected, key.name);
        }
        QVERIFY(!read.flag(Pref::wantsBetaUpdates));
        // Looks at the raw file as well, because two stores that agree with each other could both
        // miss the layout marker or write a key that should stay in memory.
        const PlistValue file = readFile(written.preferencesFilePath());
        QVERIFY(file.value(PreferenceKeys::currentLayoutKey).toBool());
        QVERIFY(!file.contains("archiveType"));
    }

    // Loads from a folder that holds no file. That is a normal start and no failure, so the
    // defaults are in place and loadError() stays empty.
    void firstStartGetsTheResetValues()
    {
        QTemporaryDir dir;
        ZVNAppsPreferences prefs(dir.path());
        prefs.loadPreferences();
        QVERIFY(prefs.doesAutomaticallyDebitPayment());
        QVERIFY(prefs.wantsNewPaymentsSavedAsBeneficiaries());
        QVERIFY(!prefs.wantsOneLinePrinting());
        // Unchanged by a reset, and newest first while the user has not chosen.
        QVERIFY(!prefs.hasValue(Pref::wantsAbstractsListInverted));
        QVERIFY(prefs.wantsAbstractsListInverted());
        // These settings differ from the zero or null that an untouched field would give, so they
        // show that the defaults were really applied.
        QCOMPARE(prefs.pdfScaleFactor(), 0.25);
        QCOMPARE(prefs.automaticUpdateChoice(), 1);
        QCOMPARE(prefs.eDocumentType(), 100);
        QCOMPARE(prefs.selectedTab(), QStringLiteral("currentPayments"));
        QCOMPARE(prefs.paymentsExportDirectory(), desktopPath());
        // Null, not an empty text: no accounting program has been chosen.
        QVERIFY(prefs.accountingApp().isNull());
        QVERIFY(!prefs.wantsCustomDatabaseLocation());
        QCOMPARE(prefs.toolbar1(), PreferenceKeys::toolbarDefaults(1));
        // The map holds an entry for each overlay key, set to true, so a first start shows every
        // overlay.
        for (const QString& overlay : PreferenceKeys::overlayKeys())
            QVERIFY(prefs.overlays().value(overlay).toBool());
        QVERIFY(!prefs.hasAutomaticDate());
        QVERIFY(ZVNAppsPreferences::classWantsOrderNumbersShownInDrawer());
        QVERIFY(prefs.loadError().isEmpty());
        // Saved and read again (the next start), the statements list still shows the newest entry first;
        // a file of an earlier edition that never held the choice reads the same.
        QVERIFY(prefs.savePreferencesToDisk());
        ZVNAppsPreferences again(dir.path());
        again.loadPreferences();
        QVERIFY(again.wantsAbstractsListInverted());
        PlistValue earlier = readFile(prefs.preferencesFilePath());
        earlier.remove("ZVNInvertAbstractsListSortOrderUDKey");
        QVERIFY(writeFile(prefs.preferencesFilePath(), earlier));
        ZVNAppsPreferences older(dir.path());
        older.loadPreferences();
        QVERIFY(older.wantsAbstractsListInverted());
    }

    // Saves without loading first, so toolbar 2 is set to empty and the other three were never
    // set. Both count as empty, and the save puts the defaults into the file in their place.
    void emptyToolbarsAreSavedAsTheirDefaults()
    {
        QTemporaryDir dir;
        ZVNAppsPreferences prefs(dir.path());
        prefs.setToolbar2({});
        QVERIFY(prefs.savePreferencesToDisk());
        const PlistValue file = readFile(prefs.preferencesFilePath());
        for (int tag = 1; tag <= 4; ++tag) {
            // Tags run from 1 to 4 and the array from 0 to 3, hence tag - 1: tag 2 picks
            // ZVNToolbar260UDKey.
            const char* keys[] = {"ZVNToolbar160UDKey", "ZVNToolbar260UDKey", "ZVNToolbar360UDKey",
                                  "ZVNToolbar460UDKey"};
            QCOMPARE(file.value(keys[tag - 1]).size(), PreferenceKeys::toolbarDefaults(tag).size());
        }
        QVERIFY(prefs.toolbar2().isEmpty()); // the stored field itself stays as it was
    }

    // The table layouts are lists of column dictionaries: what is set comes back after a save and a load,
    // kept as dictionaries in the file; the compact JSON texts and bare identifiers of before still read.
    void tableLayoutsKeepTheirColumnDictionaries()
    {
        QTemporaryDir dir;
        // The two columns differ on purpose: one has a fractional width, a whole minimum width and
        // a flag, the other a whole width and a nested list under a key of its own. All of it has
        // to come back equal, so the store may not reduce a column to a fixed set of keys.
        const QVariantList columns = {
            QVariantMap{
                {"identifier", "amount"}, {"width", 120.5}, {"minWidth", qlonglong(70)}, {"isHidden", false}},
            QVariantMap{{"identifier", "beneficiary"},
                        {"width", qlonglong(200)},
                        {"extra", QVariantList{QString("a"), qlonglong(2)}}},
        };
        {
            // The inner block ends the life of the writing store before the file is read, which
            // leaves the disk as the only source for what follows.
            ZVNAppsPreferences prefs(dir.path());
            prefs.setWantedTableColumnsInInput(columns);
            // The number 3 is no dictionary and cannot describe a column. It is dropped, and one
            // of the two entries reaches the file.
            prefs.setWantedTableColumnsInArchives({QVariantMap{{"identifier", "date"}}, QVariant(3)});
            QCOMPARE(prefs.wantedTableColumnsInInput(), columns);
            QVERIFY(prefs.savePreferencesToDisk());
        }
        // This store is made for its path alone and loads nothing.
        const PlistValue file = readFile(ZVNAppsPreferences(dir.path()).preferencesFilePath());
        const PlistValue input = file.value("ZVNDefaultTableColumnsOrder56UDKey");
        QCOMPARE(input.size(), 2);
        QVERIFY(input.at(0).isDictionary());
        QCOMPARE(input.at(0).value("width").toDouble(), 120.5);
        QCOMPARE(file.value("ZVNDefaultTableColumnsOrder5UDKeyInArchives").size(),
                 1); // the number is left out

        ZVNAppsPreferences prefs(dir.path());
        prefs.loadPreferences();
        QCOMPARE(prefs.wantedTableColumnsInInput(), columns);
        QCOMPARE(prefsColumnIdentifiers(prefs.wantedTableColumnsInArchives()), QStringList{"date"});

        // The form written before: one compact JSON text per column, or a bare identifier.
        QTemporaryDir earlier;
        ZVNAppsPreferences older(earlier.path());
        QVERIFY(writeFile(older.preferencesFilePath(),
                          PlistValue::dictionary(
                              {{"ZVNloaded56PreferencesUDKey", PlistValue(true)},
                               {"ZVNDefaultTableColumnsOrder56UDKey",
                                PlistValue::array({PlistValue(R"({"identifier":"amount","width":120.5})"),
                                                   PlistValue("memo"), PlistValue(int64_t(4))})}})));
        // Of the three stored entries, the JSON text and the bare identifier become columns. The
        // number 4 is neither and is left out, which gives the size of 2 below.
        older.loadPreferences();
        const QVariantList read = older.wantedTableColumnsInInput();
        QCOMPARE(read.size(), 2);
        QCOMPARE(read.at(0).toMap().value("width").toDouble(), 120.5);
        // A bare identifier turns into a dictionary with that one key; no width is made up for it.
        QCOMPARE(read.at(1).toMap(), (QVariantMap{{"identifier", "memo"}}));
        // Saving and loading again in the same store must still give 2 columns. A load that added
        // to the columns already in memory would give 4.
        QVERIFY(older.savePreferencesToDisk());
        older.loadPreferences();
        QCOMPARE(older.wantedTableColumnsInInput().size(), 2);
    }

    // The archives columns come from the input columns when their own entry is absent or an empty
    // array. As soon as there is an entry of their own, in the old bare form or as dictionaries,
    // it wins and the input columns are not mixed in.
    void archivesColumnsFallBackToInputColumns_data()
    {
        QTest::addColumn<PlistValue>("archives");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("absent") << PlistValue() << QStringList{"amount", "date"};
        QTest::newRow("empty") << PlistValue::array() << QStringList{"amount", "date"};
        QTest::newRow("own") << PlistValue::array({PlistValue("memo")}) << QStringList{"memo"};
        QTest::newRow("own dictionaries")
            << PlistValue::array({PlistValue::dictionary({{"identifier", PlistValue("memo")}})})
            << QStringList{"memo"};
    }
    void archivesColumnsFallBackToInputColumns()
    {
        QFETCH(PlistValue, archives);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        PlistValue file =
            PlistValue::dictionary({{"ZVNloaded56PreferencesUDKey", PlistValue(true)},
                                    {"ZVNDefaultTableColumnsOrder56UDKey",
                                     PlistValue::array({PlistValue("amount"), PlistValue("date")})}});
        // An empty PlistValue stands for "absent" and leaves the key out, while the empty array is
        // written. The first two rows thus give different files with the same expected result.
        if (!archives.isNone())
            file.insert(QStringLiteral("ZVNDefaultTableColumnsOrder5UDKeyInArchives"), archives);
        // The store comes first because it knows the path of the file; nothing is read until
        // loadPreferences().
        ZVNAppsPreferences prefs(dir.path());
        QVERIFY(writeFile(prefs.preferencesFilePath(), file));
        prefs.loadPreferences();
        QCOMPARE(prefsColumnIdentifiers(prefs.wantedTableColumnsInArchives()), expected);
    }

    // A file of the earlier layout: frames under "NSWindow Frame …", the overlays as top-level flags, the
    // earlier keys; the next save writes the current layout.
    void earlierLayoutIsReadAndWrittenBackInTheCurrentOne()
    {
        QTemporaryDir dir;
        ZVNAppsPreferences prefs(dir.path());
        // The dictionary has no ZVNloaded56PreferencesUDKey entry, which the current layout
        // carries and which the save further down adds.
        const PlistValue earlier = PlistValue::dictionary({
            {"NSWindow Frame ZVNMainWindow5ASN", PlistValue("10 20 800 600 0 0 1920 1080 ")},
            {"ZVNMainwindow-DonepaymentsDisplaysOverlay", PlistValue(false)},
            {"ZVNCustomBanks", PlistValue::array({PlistValue("Bank Nord")})},
            {"ZVNDefaultTableColumnsOrder5UDKey", PlistValue::array({PlistValue("amount")})},
            {"ZVNBatchBookingForIBANUDKey",
             PlistValue::dictionary({{"CH9300762011623852957", PlistValue(true)}})},
            {"ZVNDebitMyAccountAutomaticallyUDKey", PlistValue(true)},
            {"ZVNPDFScaleFactorUDKey", PlistValue(int64_t(2))},
        });
        QVERIFY(writeFile(prefs.preferencesFilePath(), earlier));
        prefs.loadPreferences();
        // The trailing space belongs to the stored frame and must not be trimmed, as the text is
        // handed on as it is.
        QCOMPARE(prefs.mainWindowFrame(), QStringLiteral("10 20 800 600 0 0 1920 1080 "));
        // The file holds a flag for the done payments only. An overlay without a flag of its own
        // counts as shown, as the next check expects.
        QVERIFY(!prefs.shouldDisplayOverlayForIdentifier(QStringLiteral("mainWindow-donePayments")));
        QVERIFY(prefs.shouldDisplayOverlayForIdentifier(QStringLiteral("mainWindow-currentPayments")));
        QCOMPARE(prefs.helpdeskCustomBanks(), QStringList{"Bank Nord"});
        // The file has no archives columns, so the fallback to the input columns must work with
        // the earlier input key too.
        QCOMPARE(prefsColumnIdentifiers(prefs.wantedTableColumnsInArchives()), QStringList{"amount"});
        QVERIFY(prefs.wantsBatchBookingForIban(QStringLiteral("CH9300762011623852957")));
        QVERIFY(prefs.doesAutomaticallyDebitPayment());
        // Stored as the whole number 2; a real setting accepts it and reads 2.0.
        QCOMPARE(prefs.pdfScaleFactor(), 2.0);
        QVERIFY(!prefs.wantsOneLinePrinting()); // absent: NO, not the reset value

        QVERIFY(prefs.savePreferencesToDisk());
        const PlistValue file = readFile(prefs.preferencesFilePath());
        QVERIFY(file.value("ZVNloaded56PreferencesUDKey").toBool());
        QCOMPARE(file.value("ZVNMainWindow5ASN").toString(), prefs.mainWindowFrame());
        // The fallback of true makes the check fail when the flag is missing from the file, so it
        // passes only for a stored false.
        QVERIFY(!file.value("ZVNOverlays56UDKey")
                     .value("ZVNMainwindow-DonepaymentsDisplaysOverlay")
                     .toBool(true));
        QCOMPARE(file.value("ZVNCustomBanks56UDKey").size(), 1);
    }

    // The rows cover text that is no property list, a binary one that breaks off, a readable one
    // with the wrong root, and no bytes at all. An empty file thus counts as damaged, unlike a
    // missing one, which is a first start.
    void damagedFileIsMovedAsideAndDefaultsUsed_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("not a property list") << QByteArray("this is no property list\n");
        // The length is given explicitly: 8 characters of header plus 2 bytes make 10, so the last
        // byte of the literal is left out.
        QTest::newRow("cut-off binary") << QByteArray("bplist00\xd1\x01\x02", 10);
        QTest::newRow("an array, no dictionary")
            << PropertyList::write(PlistValue::array({PlistValue("x")}), PropertyList::Format::Xml);
        QTest::newRow("empty file") << QByteArray();
    }
    void damagedFileIsMovedAsideAndDefaultsUsed()
    {
        QFETCH(QByteArray, contents);
        QTemporaryDir dir;
        ZVNAppsPreferences prefs(dir.path());
        {
            // The inner scope closes the file, which flushes the contents before the store reads
            // them.
            QFile file(prefs.preferencesFilePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
        // The error log is shared by the whole test run and may already hold entries, so the test
        // compares its size before and after instead of expecting a fixed number.
        const qsizetype entriesBefore =
            ZVNErrorsReporting::sharedErrorsReporting().allReportsForHelpDesk().size();
        // Has to come before the load that prints the warning. Qt Test also fails the test if the
        // announced message never arrives, so this line checks the warning as well as hiding it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be read")));
        prefs.loadPreferences();
        QVERIFY(!prefs.loadError().isEmpty());
        // The user is told where the damaged file went, so the message has to contain the new
        // path.
        QVERIFY(prefs.loadError().contains(prefs.movedAsidePath()));
        QVERIFY(!QFile::exists(prefs.preferencesFilePath()));
        QFile aside(prefs.movedAsidePath());
        QVERIFY(aside.open(QIODevice::ReadOnly));
        // Compared byte by byte: moving the file aside must not alter it, or it would be of no use
        // for a later rescue.
        QCOMPARE(aside.readAll(), contents);
        QVERIFY(prefs.doesAutomaticallyDebitPayment()); // the defaults
        QVERIFY(ZVNErrorsReporting::sharedErrorsReporting().allReportsForHelpDesk().size() > entriesBefore);

        // Saving writes a new file and leaves the damaged one where it was put.
        QVERIFY(prefs.savePreferencesToDisk());
        QVERIFY(QFile::exists(prefs.preferencesFilePath()));
        QVERIFY(QFile::exists(prefs.movedAsidePath()));
    }

    // Places where no file can be written, even by root: the folder is a file, the file is a folder.
    void failedSaveIsReportedAndKeepsTheSettings_data()
    {
        QTest::addColumn<bool>("folderIsAFile");
        QTest::newRow("folder is a file") << true;
        QTest::newRow("file is a folder") << false;
    }
    void failedSaveIsReportedAndKeepsTheSettings()
    {
        QFETCH(bool, folderIsAFile);
        QTemporaryDir dir;
        // The folder does not exist yet; each row puts its own obstacle in place.
        const QString folder = dir.filePath(QStringLiteral("support"));
        ZVNAppsPreferences prefs(folder);
        if (folderIsAFile) {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            // Creates a folder with the name of the preferences file, so the path is taken and
            // cannot be opened for writing as a file.
            QVERIFY(QDir().mkpath(prefs.preferencesFilePath()));
        }
        // Set before the save that fails, to show afterwards that the failure did not clear or
        // replace what is in memory.
        prefs.setAccountingApp(QStringLiteral("Ledger"));
        const qsizetype logBefore =
            ZVNErrorsReporting::sharedErrorsReporting().allReportsForHelpDesk().size();
        QVERIFY(!prefs.savePreferencesToDisk());
        QVERIFY(ZVNErrorsReporting::sharedErrorsReporting().allReportsForHelpDesk().size() > logBefore);
        QCOMPARE(prefs.accountingApp(), QStringLiteral("Ledger"));
        // Asks for a regular file, not for mere existence: in the second row a folder does exist
        // at this path.
        QVERIFY(!QFileInfo(prefs.preferencesFilePath()).isFile());
    }

    // The default path counts as no custom location, with or without a slash at its end. Otherwise
    // the default would be stored as if the user had chosen it.
    void defaultPackagePathIsNoCustomLocation()
    {
        QTemporaryDir dir;
        ZVNAppsPreferences prefs(dir.path());
        prefs.setCustomDatabaseLocation(defaultDatabasePath());
        QVERIFY(!prefs.wantsCustomDatabaseLocation());
        prefs.setCustomDatabaseLocation(defaultDatabasePath() + QLatin1Char('/'));
        QVERIFY(!prefs.wantsCustomDatabaseLocation());
        prefs.setCustomDatabaseLocation(QStringLiteral("/srv/shared/Zolvan+_DB.zvdb"));
        QVERIFY(prefs.wantsCustomDatabaseLocation());
        // A stored default path (an older file) reads as none and is not written again.
        prefs.setText(Pref::customDatabaseLocation, defaultDatabasePath());
        // The generic setText() stores the path without the filter that the named setter showed
        // above, so it is the getter that turns the default into null here, and the save leaves
        // the key out.
        QVERIFY(prefs.customDatabaseLocation().isNull());
        QVERIFY(prefs.savePreferencesToDisk());
        QVERIFY(!readFile(prefs.preferencesFilePath()).contains("ZVNCustomLocationOfDatabaseUDKey"));
    }

    // The second row passes a null text, which means that the database stays at its default
    // location.
    void resetKeepsOnlyTheCustomLocation_data()
    {
        QTest::addColumn<QString>("custom");
        QTest::newRow("custom location") << QStringLiteral("/srv/shared/Zolvan+_DB.zvdb");
        QTest::newRow("default location") << QString();
    }
    void resetKeepsOnlyTheCustomLocation()
    {
        QFETCH(QString, custom);
        QTemporaryDir dir;
        {
            ZVNAppsPreferences prefs(dir.path());
            prefs.loadPreferences();
            prefs.setCustomDatabaseLocation(custom);
            prefs.setAccountingApp(QStringLiteral("Ledger"));
            prefs.setWantsBatchBookingForIban(true, QStringLiteral("CH9300762011623852957"));
            prefs.setDoesAutomaticallyDebitPayment(false);
            QVERIFY(prefs.savePreferencesToDisk());
            // Removes the preferences file and leaves a marker file at another path. From here on
            // a save by this store still returns true but brings no preferences file back;
            // otherwise the settings in memory would undo the reset.
            prefs.prepareReset();
            QVERIFY(!QFile::exists(prefs.preferencesFilePath()));
            QVERIFY(prefs.savePreferencesToDisk()); // the main window's save at quitting: the marker only
            QVERIFY(!QFile::exists(prefs.preferencesFilePath()));
            const PlistValue marker = readFile(prefs.customDatabaseLocationUrlAfterReset());
            // The marker always says whether there was a custom location, and holds the path
            // itself only if there was one.
            QCOMPARE(marker.value("hadCustomDatabasePathBeforeReset").toBool(), !custom.isEmpty());
            QCOMPARE(marker.contains("customDatabaseLocation"), !custom.isEmpty());
        }
        // The next start, as the start-up drives it.
        ZVNAppsPreferences next(dir.path());
        next.loadPreferences();
        QCOMPARE(next.hasCustomDatabaseLocationAfterRest(), !custom.isEmpty());
        QVERIFY(next.accountingApp().isNull());
        QVERIFY(!next.wantsBatchBookingForIban(QStringLiteral("CH9300762011623852957")));
        // Without a custom location there is nothing to carry over, and the rest of the test
        // applies only to the other row.
        if (custom.isEmpty()) {
            QVERIFY(QFile::exists(next.customDatabaseLocationUrlAfterReset())); // stays in place
            return;
        }
        // The order counts: the defaults come first, then the path is taken from the marker, and
        // only then is the marker deleted, because by now it is the one place that holds the path.
        next.setupDefaultValues();
        next.setCustomDatabaseLocation(next.customDatabasePathInPreferencesSemaphore());
        next.deletePreferencesSemaphore();
        QCOMPARE(next.customDatabaseLocation(), custom);
        QVERIFY(next.doesAutomaticallyDebitPayment());
        QVERIFY(!QFile::exists(next.customDatabaseLocationUrlAfterReset()));
    }

    // The start after a reset reads the settings a first start gets, whether or not the reset kept a custom
    // database location; nothing of what was set before the reset comes back.
    void startAfterAResetGetsTheFirstStartValues_data()
    {
        QTest::addColumn<QString>("custom");
        QTest::newRow("without custom location") << QString();
        QTest::newRow("with custom location") << QStringLiteral("/srv/shared/Zolvan+_DB.zvdb");
    }
    void startAfterAResetGetsTheFirstStartValues()
    {
        QFETCH(QString, custom);
        // A second, untouched folder supplies the reference, so the test follows a change of the
        // defaults without being edited.
        QTemporaryDir firstStart;
        ZVNAppsPreferences fresh(firstStart.path());
        fresh.loadPreferences();

        QTemporaryDir dir;
        {
            ZVNAppsPreferences prefs(dir.path());
            prefs.loadPreferences();
            int index = 0;
            // Gives every setting but the database location a value that stands out, so anything
            // that leaks through the reset differs from the reference.
            for (const PreferenceKey& key : preferenceKeys())
                if (key.pref != Pref::customDatabaseLocation)
                    setValue(prefs, key, distinctValue(key, index++));
            prefs.setCustomDatabaseLocation(custom);
            QVERIFY(prefs.savePreferencesToDisk());
            prefs.prepareReset();
            QVERIFY(prefs.savePreferencesToDisk());
        }
        ZVNAppsPreferences next(dir.path());
        next.loadPreferences();
        // The loop includes the database location: even in the row with a custom one, the new
        // store reads it as unset, because the path waits in the marker until the start-up hands
        // it over.
        for (const PreferenceKey& key : preferenceKeys())
            QVERIFY2(valueOf(next, key) == valueOf(fresh, key), key.name);
        QCOMPARE(next.customDatabasePathInPreferencesSemaphore(), custom.isEmpty() ? QString() : custom);
        // What the next save writes is what a first start writes.
        QVERIFY(next.savePreferencesToDisk());
        QVERIFY(fresh.savePreferencesToDisk());
        // Compares the whole dictionaries, so a key too many or too few fails the test as well as
        // a wrong value.
        QVERIFY(readFile(next.preferencesFilePath()) == readFile(fresh.preferencesFilePath()));
    }

    // Numbers of a damaged file that fit no whole number of the setting's size read as absent (0): never a
    // conversion (undefined for reals beyond 64 bits), nor the low 32 bits of a larger number taken for a
    // code. Whole numbers that fit stay as stored.
    void outOfRangeNumbersReadAsAbsent_data()
    {
        // Each row has two expectations because the same number may fit a 64-bit setting and still
        // be too large for a 32-bit code.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<qint64>("asSetting"); // an integer setting
        QTest::addColumn<int>("asCode");       // a 32-bit code: the advice type, the accounting-text field
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("1e300") << QVariant(1e300) << qint64(0) << 0;
        QTest::newRow("-1e300") << QVariant(-1e300) << qint64(0) << 0;
        QTest::newRow("NaN") << QVariant(nan) << qint64(0) << 0;
        // 2^63 is 9223372036854775808, one more than the largest signed 64-bit number, so it is
        // the smallest positive real that no longer fits.
        QTest::newRow("2^63 as a real") << QVariant(0x1p63) << qint64(0) << 0;
        QTest::newRow("lowest 64-bit") << QVariant(qlonglong(std::numeric_limits<qint64>::min()))
                                       << std::numeric_limits<qint64>::min() << 0;
        // A real that is whole and fits 64 bits is taken over as 10000000000, but it lies beyond
        // 32 bits and gives no code.
        QTest::newRow("1e10 as a real") << QVariant(1e10) << qint64(10000000000) << 0;
        // 0x100000001 is 4294967297. Cutting it to its low 32 bits would give 1, which looks like
        // a proper code; the expected 0 catches that.
        QTest::newRow("2^32 + 1") << QVariant(qlonglong(0x100000001)) << qint64(0x100000001) << 0;
        QTest::newRow("negative") << QVariant(qlonglong(-2)) << qint64(-2) << -2;
        QTest::newRow("real in range") << QVariant(3.0) << qint64(3) << 3;
    }
    void outOfRangeNumbersReadAsAbsent()
    {
        QFETCH(QVariant, stored);
        QFETCH(qint64, asSetting);
        QFETCH(int, asCode);
        const QString iban = QStringLiteral("CH9300762011623852957");
        const PlistValue number = PlistValue::fromVariant(stored);
        QTemporaryDir dir;
        ZVNAppsPreferences written(dir.path());
        // The file is built by hand, since the typed setters could not store NaN or 1e300 in an
        // integer setting. The same number goes into two plain settings and into the per-IBAN map.
        PlistValue file = PlistValue::dictionary();
        file.insert(PreferenceKeys::currentLayoutKey, PlistValue(true));
        file.insert(preferenceKey(Pref::ivarTagForAccountingTextInBP).fileKey, number);
        file.insert(preferenceKey(Pref::lastPerformedLiveUpdate).fileKey, number);
        file.insert(preferenceKey(Pref::pain001AdviceTypeForIban).fileKey,
                    PlistValue::dictionary({{QStringLiteral("zvnPain001AdviceType-") + iban, number}}));
        QVERIFY(writeFile(written.preferencesFilePath(), file));

        ZVNAppsPreferences read(dir.path());
        read.loadPreferences();
        QVERIFY(read.loadError().isEmpty());
        QCOMPARE(read.ivarTagForAccountingTextInBP(), asSetting);
        QCOMPARE(read.pain001AdviceTypeForIban(iban), asCode);
        // None of them is a yyyyMMdd stamp: no last update, so one is due.
        QVERIFY(!ZVNAppsPreferences::dateFromStamp(read.lastPerformedLiveUpdate()).isValid());
        QVERIFY(read.isLiveUpdateDue(QDate(2026, 3, 1)));

        // What the payments read through the installed preferences is a code of 32 bits or none.
        ZVNAppsPreferences& shared = ZVNAppsPreferences::sharedAppsPreferences();
        // The shared store outlives this test, so its old value is put back. The guard does it on
        // leaving the function, even when a failed QCOMPARE returns early.
        const qint64 before = shared.ivarTagForAccountingTextInBP();
        const auto restore = qScopeGuard([&] { shared.setIvarTagForAccountingTextInBP(before); });
        shared.setIvarTagForAccountingTextInBP(read.ivarTagForAccountingTextInBP());
        QCOMPARE(AppPreferencesProvider::current().ivarTagForAccountingTextInBP(), asCode);
    }

    // Each call returns the stamp stored before and puts the given day in its place. That is why
    // the same call gives two different answers in a row. With nothing stored it answers with the
    // day before.
    void lastUpdateCheckedStampsToday()
    {
        QTemporaryDir dir;
        ZVNAppsPreferences prefs(dir.path());
        const QDate today(2026, 3, 1);
        // The day before 1 March 2026 comes from the calendar; plain subtraction on the stamp
        // would give 20260300, which is no date.
        QCOMPARE(prefs.lastUpdateChecked(today), 20260228); // none stored: yesterday, a real date
        QCOMPARE(prefs.lastUpdateChecked(today), 20260301);
        prefs.setInteger(Pref::lastUpdateChecked, 20260110);
        QCOMPARE(prefs.lastUpdateChecked(today), 20260110);
        QCOMPARE(prefs.lastUpdateChecked(today), 20260301);
    }

    // The stamps are yyyyMMdd numbers and must be turned into dates before the days are counted.
    // From 20260128 to 20260201 there are 4 days, while the numbers differ by 73, which would
    // wrongly make a weekly update due.
    void liveUpdateIsDueAfterCalendarDays_data()
    {
        QTest::addColumn<qint64>("choice");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<bool>("due");
        QTest::newRow("weekly, 3 days later") << qint64(2) << qint64(20260128) << QDate(2026, 1, 31) << false;
        QTest::newRow("weekly, across the month end")
            << qint64(2) << qint64(20260128) << QDate(2026, 2, 1) << false;
        QTest::newRow("weekly, 7 days later") << qint64(2) << qint64(20260128) << QDate(2026, 2, 4) << true;
        // From 15 December to 13 January there are 16 + 13 = 29 days, one too few. The next row
        // adds a day and reaches the 30 that count as a month.
        QTest::newRow("monthly, 29 days later")
            << qint64(3) << qint64(20251215) << QDate(2026, 1, 13) << false;
        QTest::newRow("monthly, across the year end")
            << qint64(3) << qint64(20251215) << QDate(2026, 1, 14) << true;
        // A daily update is due again on the very day it was performed, so the choice 1 asks for
        // no waiting time.
        QTest::newRow("daily, same day") << qint64(1) << qint64(20260128) << QDate(2026, 1, 28) << true;
        QTest::newRow("never performed") << qint64(3) << qint64(0) << QDate(2026, 1, 28) << true;
        // Month 13 does not exist. A stamp that is no date counts as never performed, so a broken
        // entry cannot block updates.
        QTest::newRow("no date stored") << qint64(2) << qint64(20261399) << QDate(2026, 1, 28) << true;
    }
    void liveUpdateIsDueAfterCalendarDays()
    {
        QFETCH(qint64, choice);
        QFETCH(qint64, last);
        QFETCH(QDate, today);
        QFETCH(bool, due);
        QTemporaryDir dir;
        ZVNAppsPreferences prefs(dir.path());
        // The day is passed in as an argument, so the result does not depend on the clock of the
        // machine.
        prefs.setAutomaticUpdateChoice(choice);
        prefs.setLastPerformedLiveUpdate(last);
        QCOMPARE(prefs.isLiveUpdateDue(today), due);
    }

    // Spacers may occur more than once in a toolbar, so the lists are counted, not just searched.
    // Turning them into sets would lose the second flexible space.
    void toolbarDefaultsHoldTheirSpacers()
    {
        const QStringList one = PreferenceKeys::toolbarDefaults(1);
        QCOMPARE(one.count(QString::fromLatin1(PreferenceKeys::spaceItem)), 1);
        QCOMPARE(one.count(QString::fromLatin1(PreferenceKeys::flexibleSpaceItem)), 2);
        QCOMPARE(
            PreferenceKeys::toolbarDefaults(4).count(QString::fromLatin1(PreferenceKeys::flexibleSpaceItem)),
            2);
    }

    // The tab name decides which toolbar receives the items: accountsAbstracts stands for toolbar
    // 3. A name that matches no tab must not end up in the first toolbar by default.
    void currentToolbarGoesToItsTab()
    {
        QTemporaryDir dir;
        ZVNAppsPreferences prefs(dir.path());
        prefs.saveCurrentToolbar({"SelectBinder", "Lines"}, QStringLiteral("accountsAbstracts"));
        prefs.saveCurrentToolbar({"Print"}, QStringLiteral("somethingElse"));
        QCOMPARE(prefs.toolbar3(), (QStringList{"SelectBinder", "Lines"}));
        QVERIFY(prefs.toolbar1().isEmpty());
    }

    // Covers the settings that are looked up by a key inside a map: by IBAN, by overlay identifier
    // and by the name of an info set.
    void perIbanOverlayAndInfoSettingsSurviveASave()
    {
        QTemporaryDir dir;
        ZVNAppsPreferences prefs(dir.path());
        const QString iban = QStringLiteral("CH9300762011623852957");
        QVERIFY(!prefs.wantsBatchBookingForIban(QString()));
        prefs.setWantsBatchBookingForIban(true, QString()); // ignored
        QCOMPARE(prefs.batchBookingForIBAN().size(), 0);
        // An IBAN without an entry reads as 0, the same value that an unusable number gives.
        QCOMPARE(prefs.pain001AdviceTypeForIban(iban), 0);
        prefs.setWantsBatchBookingForIban(true, iban);
        prefs.setPain001AdviceTypeForIban(3, iban);
        // The map keys carry a prefix before the IBAN. Files already written depend on it, so it
        // must stay as it is.
        QVERIFY(prefs.pain001AdviceTypeForIban().contains(QStringLiteral("zvnPain001AdviceType-") + iban));
        // Each part around the hyphen gets a capital first letter and small letters after it:
        // mainWindow becomes Mainwindow and currentPayments becomes Currentpayments. A fixed text
        // then goes before and after them.
        QCOMPARE(ZVNAppsPreferences::overlayKeyForIdentifier(QStringLiteral("mainWindow-currentPayments")),
                 QStringLiteral("ZVNMainwindow-CurrentpaymentsDisplaysOverlay"));
        QVERIFY(prefs.shouldDisplayOverlayForIdentifier(QStringLiteral("pdfBillWindow-eDocuments")));
        prefs.storeShouldDisplayOverlayForIdentifier(false, QStringLiteral("pdfBillWindow-eDocuments"));
        QVERIFY(prefs.infosNumbersForKey(QStringLiteral("ZVNCBOInfoNumbersUDKey")).isEmpty());
        // Handed over out of order and compared as a set after loading, as only membership counts.
        // The property list has no set type, so the file holds an array.
        prefs.setInfosNumbersForKey({7, 3, 12}, QStringLiteral("ZVNCBOInfoNumbersUDKey"));
        QVERIFY(prefs.savePreferencesToDisk());

        ZVNAppsPreferences read(dir.path());
        read.loadPreferences();
        QVERIFY(read.wantsBatchBookingForIban(iban));
        QCOMPARE(read.pain001AdviceTypeForIban(iban), 3);
        QVERIFY(!read.shouldDisplayOverlayForIdentifier(QStringLiteral("pdfBillWindow-eDocuments")));
        QCOMPARE(read.infosNumbersForKey(QStringLiteral("ZVNCBOInfoNumbersUDKey")), (QSet<qint64>{3, 7, 12}));
        const PlistValue sets = readFile(prefs.preferencesFilePath()).value("ZVNInfosDatabaseUDKey");
        QVERIFY(sets.value("ZVNCBOInfoNumbersUDKey").isArray());
    }

    void accountingPluginsPerBinder()
    {
        QTemporaryDir dir;
        ZVNAppsPreferences prefs(dir.path());
        prefs.setAccountingPluginForBinder(QStringLiteral("Ledger"), QStringLiteral("Zeta.zvbinder"));
        prefs.setAccountingPluginForBinder(QString(), QStringLiteral("Alpha.zvbinder"));
        prefs.setAccountingPluginForBinder(QStringLiteral("Books"), QString());
        // The entries come sorted by binder name, not in the order they were set, and lose their
        // file ending. NONE stands in for whichever side is missing: Alpha has no program, and
        // Books has no binder.
        QCOMPARE(prefs.accountingPluginsInfosForHelpdesk(),
                 QStringLiteral("\nAccounting programs per binder:\nAlpha: NONE\nNONE: Books\nZeta: Ledger"));
        // Keeps only the entries whose binder is in the given list, so one of three is left. The
        // names in that list come without the file ending.
        prefs.repareAccountingPlugisForBinders({QStringLiteral("Zeta")});
        QCOMPARE(prefs.accountingPluginsForBinders().size(), 1);
        QVERIFY(prefs.accountingPluginsForBinders().contains("Zeta"));
    }

    // From start-up on, the helpers below the application read the real store.
    void sharedStoreServesTheProvider()
    {
        // Works on the one store that the application shares, not on a temporary one, and checks
        // both directions: what is set here is seen through the provider, and what the provider
        // sets is seen here.
        ZVNAppsPreferences& shared = ZVNAppsPreferences::sharedAppsPreferences();
        QCOMPARE(shared.preferencesFilePath(), preferencesFilePath());
        shared.setCustomDatabaseLocation(QStringLiteral("/srv/shared/Zolvan+_DB.zvdb"));
        shared.setIvarTagForAccountingTextInBP(2);
        QCOMPARE(currentDatabasePath(), QStringLiteral("/srv/shared/Zolvan+_DB.zvdb"));
        QCOMPARE(AppPreferencesProvider::current().ivarTagForAccountingTextInBP(), 2);
        AppPreferencesProvider::current().setPaymentsExportDirectory(QStringLiteral("/tmp/exports"));
        QCOMPARE(shared.paymentsExportDirectory(), QStringLiteral("/tmp/exports"));
        // A null location takes the custom path back, and the database path falls back to the
        // default.
        shared.setCustomDatabaseLocation(QString());
        QCOMPARE(currentDatabasePath(), defaultDatabasePath());
        // Takes the provider out again at the end of the last test. A new test that reads through
        // AppPreferencesProvider::current() belongs above this one, where the shared store is
        // still expected to answer.
        AppPreferencesProvider::install(nullptr);
    }
};

// The class is declared in a source file, so the code that moc generates for Q_OBJECT has to be
// included below it, after the full declaration.
ZV_TEST_CLASS(TestZVNAppsPreferences)
#include "tst_ZVNAppsPreferences.moc"
