#include "TestMain.h"

#include "interface/CountryPopup.h"

#include <QComboBox>
#include <QtTest>

class CountryPopup : public QObject
{
    Q_OBJECT
private slots:
    void fillsTitleSeparatorAndCountries()
    {
        qputenv("ZOLVAN_LANGUAGE", "en");
        const ZVNISOCountries countries(
            QStringLiteral(ZV_TEST_DATA_DIR "/rules/ISOCountriesAndCurrencies.json"));
        QComboBox combo;
        combo.addItem(QStringLiteral("left over"));
        populateCountryComboBox(combo, countries);
        QCOMPARE(combo.count(), 2 + countries.allCountries().size());
        QCOMPARE(combo.itemText(0), ZVNISOCountries::title());
        // The separator is a real separator, not a selectable item.
        QVERIFY(combo.itemData(1, Qt::AccessibleDescriptionRole).toString() == QStringLiteral("separator"));
        QStringList shown;
        for (int i = 2; i < combo.count(); ++i)
            shown << combo.itemText(i);
        QCOMPARE(shown, countries.allCountries());
        QCOMPARE(shown.first(), QStringLiteral("Bosnia And Herzegovina"));
    }

    void missingListLeavesTitleAndSeparator()
    {
        const ZVNISOCountries countries(zvtest::isolatedRoot() + QStringLiteral("/absent.json"));
        QComboBox combo;
        populateCountryComboBox(combo, countries);
        QCOMPARE(combo.count(), 2);
    }
};

ZV_TEST_CLASS(CountryPopup)
#include "tst_CountryPopup.moc"
