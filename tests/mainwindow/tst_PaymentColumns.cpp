/*
 * Checks how the columns of the payments table are described, restored from stored layouts,
 * extended, scaled for printing and kept in the preferences. A column travels as a dictionary of
 * identifier, width and limits: PaymentColumns turns columns into such dictionaries and back, and
 * the layout store hands lists of them to the application preferences. Restoring is tolerant, so
 * the data rows pair damaged lists with the columns and widths that must still come out, the
 * default columns being the fallback. The store's test depends on its order of steps: save, load
 * into new preferences, then restore.
 */
#include "TestMain.h"
#include "mainwindow/PaymentColumns.h"
#include "mainwindow/PaymentsTableLayoutStore.h"
#include "model/Entry.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace {

// Builds one stored column. Everything but the identifier is a QVariant so that a row can pass
// text, NaN or an out-of-range number; without limits given the column may be 30 to 1000 wide.
QVariantMap columnsTestStored(const QString& identifier, const QVariant& width, const QVariant& minWidth = 30,
                              const QVariant& maxWidth = 1000)
{
    return {{QStringLiteral("identifier"), identifier},
            {QStringLiteral("width"), width},
            {QStringLiteral("minWidth"), minWidth},
            {QStringLiteral("maxWidth"), maxWidth}};
}

QStringList columnsTestIdentifiersOf(const PaymentColumnList& columns)
{
    QStringList out;
    for (const PaymentColumn& column : columns)
        out.append(column.identifier);
    return out;
}

const QStringList columnsTestDefaultIdentifiers = {"status",      "amount", "myAccountName",
                                                   "beneficiary", "memo",   "date"};

} // namespace

class TestPaymentColumns : public QObject
{
    Q_OBJECT

private slots:
    void thirtyColumnsWithTheirGeometry()
    {
        QCOMPARE(PaymentColumns::allIdentifiers().size(), 30);
        // The names in the nib are the identifiers with tableColumn in front and a capital first
        // letter: status gives tableColumnStatus. The capitalising helper is checked further down,
        // including an empty string, which has no first letter.
        QCOMPARE(PaymentColumns::allTableColumnsNamesInNib().first(), QStringLiteral("tableColumnStatus"));
        QCOMPARE(PaymentColumns::allTableColumnsNamesInNib().last(), QStringLiteral("tableColumnSwico40"));
        const PaymentColumnList defaults = PaymentColumns::defaultTableColumns();
        QCOMPARE(columnsTestIdentifiersOf(defaults), columnsTestDefaultIdentifiers);
        QList<double> widths;
        for (const PaymentColumn& column : defaults)
            widths.append(column.width);
        QCOMPARE(widths, (QList<double>{18, 92, 120, 160, 287, 80}));
        QCOMPARE(*PaymentColumns::tableColumnConfigurationDictionaryForIdentifier("status"),
                 (PaymentColumn{"status", 18, 18, 150}));
        QVERIFY(!PaymentColumns::tableColumnConfigurationDictionaryForIdentifier("serial"));
        QCOMPARE(Entry::firstLetterCapitalizedStringWithString("benName"), QStringLiteral("BenName"));
        QCOMPARE(Entry::firstLetterCapitalizedStringWithString(""), QStringLiteral(""));
    }

    // Stored layouts, good and damaged: what is shown and whether the error log gets an entry.
    void restoredLayouts_data()
    {
        QTest::addColumn<QVariantList>("stored");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("reported");
        // The widths expected after repair. In the damaged row amount keeps its first entry, whose
        // text width gives the default 92, and the later 300 is dropped as a repeat. Date's 5000
        // is cut to its maximum of 1000, while 1e9, NaN and -5 give the defaults 160, 287 and 18.
        // Currency's 50 stays although its stored limits, 900 to 100, exclude it.
        QTest::addColumn<QList<double>>("widths");

        // An empty list is a normal first start: the defaults appear and nothing is reported. This
        // sets it apart from the rows below where a list exists but cannot be used.
        QTest::newRow("first start") << QVariantList() << columnsTestDefaultIdentifiers << false
                                     << QList<double>{18, 92, 120, 160, 287, 80};
        QTest::newRow("own order and widths")
            << QVariantList{columnsTestStored("date", 90, 80), columnsTestStored("beneficiary", 200, 70),
                            columnsTestStored("status", 18, 18, 150), columnsTestStored("amount", 100, 70),
                            columnsTestStored("currency", 55)}
            << QStringList{"date", "beneficiary", "status", "amount", "currency"} << false
            << QList<double>{90, 200, 18, 100, 55};
        // Three good columns are not enough. Without beneficiary the whole stored layout is
        // discarded for the defaults and an error is reported.
        QTest::newRow("beneficiary missing")
            << QVariantList{columnsTestStored("amount", 92, 70), columnsTestStored("status", 18, 18, 150),
                            columnsTestStored("date", 80, 80)}
            << columnsTestDefaultIdentifiers << true << QList<double>{18, 92, 120, 160, 287, 80};
        // Damaged entries: no dictionary, an unknown identifier, a number as identifier, a repeated column,
        // widths that are no numbers, negative, infinite or beyond the limits, minimum above maximum.
        QTest::newRow("damaged entries")
            << QVariantList{QStringLiteral("garbage"),
                            42,
                            columnsTestStored("nonsense", 100),
                            QVariantMap{{"identifier", 7}},
                            columnsTestStored("status", -5, 18, 150),
                            columnsTestStored("amount", "wide", 70),
                            columnsTestStored("amount", 300, 70),
                            columnsTestStored("beneficiary", 1e9, 70),
                            columnsTestStored("date", 5000, 80, 1000),
                            columnsTestStored("memo", qQNaN(), 70),
                            columnsTestStored("currency", 50, 900, 100)}
            << QStringList{"status", "amount", "beneficiary", "date", "memo", "currency"} << false
            << QList<double>{18, 92, 160, 1000, 287, 50};
        // These entries together give no usable layout, so the defaults appear as on a first
        // start, but this time with an error.
        QTest::newRow("nothing usable")
            << QVariantList{QVariant(), QStringLiteral("status"), 3.5} << columnsTestDefaultIdentifiers
            << true << QList<double>{18, 92, 120, 160, 287, 80};
    }
    void restoredLayouts()
    {
        QFETCH(QVariantList, stored);
        QFETCH(QStringList, shown);
        QFETCH(bool, reported);
        QFETCH(QList<double>, widths);
        QString error;
        const PaymentColumnList columns = PaymentColumns::restoredColumns(stored, &error);
        QCOMPARE(columnsTestIdentifiersOf(columns), shown);
        QCOMPARE(!error.isEmpty(), reported);
        if (reported)
            QVERIFY2(error.startsWith("Zolvan: requested identifiers were not a subset"), qPrintable(error));
        QList<double> restoredWidths;
        for (const PaymentColumn& column : columns) {
            // Checked against the column's own restored limits: this is what forces the currency
            // column's inverted limits to be replaced and not merely passed on.
            QVERIFY(column.width >= column.minWidth && column.width <= column.maxWidth);
            restoredWidths.append(column.width);
        }
        QCOMPARE(restoredWidths, widths);
    }

    void storedFormRoundTrips()
    {
        const PaymentColumn column{"memo", 123.5, 70, 1000};
        const QVariantMap stored = PaymentColumns::dictionaryForColumn(column);
        QCOMPARE(stored.value("identifier").toString(), QStringLiteral("memo"));
        QCOMPARE(*PaymentColumns::columnFromDictionary(stored), column);
    }

    void extraColumns_data()
    {
        QTest::addColumn<QStringList>("optional");
        QTest::addColumn<QStringList>("shown");
        // The optional list names what is wanted besides the fixed columns: status, amount,
        // beneficiary and date stay in each row, myAccountName goes because it is not listed, memo
        // keeps its place, and currency, new to the table, goes to the end.
        QTest::newRow("currency and memo")
            << QStringList{"currency", "memo"}
            << QStringList{"status", "amount", "beneficiary", "memo", "date", "currency"};
        QTest::newRow("none") << QStringList{} << QStringList{"status", "amount", "beneficiary", "date"};
        // bogus is skipped, swico10 is added once, and status, already shown, is not added again.
        QTest::newRow("unknown and repeated")
            << QStringList{"bogus", "swico10", "swico10", "status"}
            << QStringList{"status", "amount", "beneficiary", "date", "swico10"};
    }
    void extraColumns()
    {
        QFETCH(QStringList, optional);
        QFETCH(QStringList, shown);
        PaymentColumnList present = PaymentColumns::defaultTableColumns();
        // Index 4 is memo in the default order. The odd width shows further down that a column
        // already present keeps its own width, while an added one such as currency comes with its
        // configured 100.
        present[4].width = 333; // memo, resized by the user
        const PaymentColumnList columns = PaymentColumns::columnsWithExtraColumns(present, optional);
        QCOMPARE(columnsTestIdentifiersOf(columns), shown);
        for (const PaymentColumn& column : columns) {
            if (column.identifier == "memo")
                QCOMPARE(column.width, 333.0);
            if (column.identifier == "currency")
                QCOMPARE(column, (PaymentColumn{"currency", 100, 30, 1000}));
        }
    }

    void widthsForPrinting()
    {
        const QVariantMap layout = {{"identifiers", QVariantList{"status", "amount", "memo", "date"}},
                                    {"columnWidth", QVariantList{18.0, 92.0, 287.0, 80.0}}};
        // Four columns with 3 taken off for each leave 800 - 12 = 788. Amount and date have fixed
        // widths of 60 and 50 in print, leaving 678 for status and memo, whose stored widths add
        // up to 18 + 287 = 305. Each is scaled by 678 / 305, so status gets about 40 and memo
        // about 638, which fills the 788 again.
        const QList<double> widths = PaymentColumns::columnWidthsWithRepresentation(layout, 800, 3);
        QCOMPARE(widths.size(), 4);
        QVERIFY(qFuzzyCompare(widths[0], 18.0 * 678 / 305));
        QCOMPARE(widths[1], 60.0);
        QVERIFY(qFuzzyCompare(widths[2], 287.0 * 678 / 305));
        QCOMPARE(widths[3], 50.0);

        // A width list shorter than the identifiers, and a table with no room: never past the list, never
        // a division by zero.
        const QVariantMap shortList = {{"identifiers", QVariantList{"status", "amount", "memo"}},
                                       {"columnWidth", QVariantList{18.0}}};
        const QList<double> shortWidths = PaymentColumns::columnWidthsWithRepresentation(shortList, 100, 3);
        // Memo has no entry in the width list, and 287, its default width, stands in. Amount keeps
        // its fixed 60, and the two others stay unscaled here.
        QCOMPARE(shortWidths, (QList<double>{18, 60, 287}));
        const QVariantMap onlyFixed = {{"identifiers", QVariantList{"amount", "date"}},
                                       {"columnWidth", QVariantList{92.0, 80.0}}};
        // With no scalable column the stored widths to divide by add up to zero; the fixed widths
        // come out as they are.
        QCOMPARE(PaymentColumns::columnWidthsWithRepresentation(onlyFixed, 800, 3), (QList<double>{60, 50}));
        for (const double width : PaymentColumns::columnWidthsWithRepresentation(layout, 0, 3))
            QVERIFY(std::isfinite(width));
        QVERIFY(PaymentColumns::columnWidthsWithRepresentation({}, 800, 3).isEmpty());
    }
};

ZV_TEST_CLASS(TestPaymentColumns)

// The layouts and the sort descriptor kept in the application preferences, across a save and a new load.
class TestPaymentsTableLayoutStore : public QObject
{
    Q_OBJECT

private slots:
    void layoutsSurviveTheSavedFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const PaymentColumnList shown = {{"date", 90, 80, 1000},
                                         {"status", 18, 18, 150},
                                         {"amount", 120.5, 70, 1000},
                                         {"beneficiary", 200, 70, 1000}};
        {
            ZVNAppsPreferences preferences(dir.path());
            PaymentsTablePreferencesStore store(preferences);
            QVERIFY(store.wantedTableColumns(PaymentsTableLayoutStore::Table::CurrentPayments).isEmpty());
            store.setWantedTableColumns(PaymentsTableLayoutStore::Table::CurrentPayments,
                                        PaymentColumns::dictionariesForColumns(shown));
            store.setWantedTableColumns(
                PaymentsTableLayoutStore::Table::ArchivedPayments,
                PaymentColumns::dictionariesForColumns(PaymentColumns::defaultTableColumns()));
            store.setColumnsSort({{"identifier", "amount"}, {"isDescendingSort", true}});
            // Saving has to come before the scope ends: the second part builds its own preferences
            // from the same folder, and the saved file is the link between the two.
            QVERIFY(preferences.savePreferencesToDisk());
        }
        ZVNAppsPreferences preferences(dir.path());
        preferences.loadPreferences();
        PaymentsTablePreferencesStore store(preferences);
        QString error;
        QCOMPARE(PaymentColumns::restoredColumns(
                     store.wantedTableColumns(PaymentsTableLayoutStore::Table::CurrentPayments), &error),
                 shown);
        QVERIFY(error.isEmpty());
        // The archive's layout was stored second and differs from the first, so a mix-up of the
        // two tables would show here.
        QCOMPARE(PaymentColumns::restoredColumns(
                     store.wantedTableColumns(PaymentsTableLayoutStore::Table::ArchivedPayments)),
                 PaymentColumns::defaultTableColumns());
        QCOMPARE(store.columnsSort().value("identifier").toString(), QStringLiteral("amount"));
        QCOMPARE(store.columnsSort().value("isDescendingSort").toBool(), true);

        // A hand-edited list of bare identifiers or broken texts still restores.
        preferences.setWantedTableColumnsInInput(
            {"status", "amount", "{broken", "beneficiary", "date", "memo"});
        // The broken text drops out and the five bare names keep their order, with beneficiary
        // among them, so the layout is accepted and not swapped for the defaults.
        QCOMPARE(columnsTestIdentifiersOf(PaymentColumns::restoredColumns(
                     store.wantedTableColumns(PaymentsTableLayoutStore::Table::CurrentPayments))),
                 (QStringList{"status", "amount", "beneficiary", "date", "memo"}));
    }
};

ZV_TEST_CLASS(TestPaymentsTableLayoutStore)
#include "tst_PaymentColumns.moc"
