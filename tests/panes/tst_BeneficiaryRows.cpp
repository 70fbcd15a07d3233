// Beneficiary rows of the manager: what the columns show per kind, which fields are shown and editable,
// the attribute each tag edits, the kind icons, and that building a row writes nothing into the record.
#include "PanesTestSupport.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNRecurrenceManager.h"
#include "model/Entry.h"
#include "panes/ZVNBeneficiaryRows.h"
#include "platform/KeyedArchiver.h"

#include <QTest>

using namespace panestest;
namespace Rows = ZVNBeneficiaryRows;
using FieldState = ZVNBeneficiaryRows::FieldState;
using FieldStates = QMap<int, FieldState>;

namespace {

QByteArray rowsArchiveOf(const std::shared_ptr<Payment>& payment)
{
    return KeyedArchiver::archivedDataWithRootObject(ArchiveValue(payment));
}

} // namespace

class BeneficiaryRows : public QObject
{
    Q_OBJECT

private slots:
    void columnsShowPerKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariantMap>("expected");
        QTest::newRow("orange slip shows the postal bank whatever it stores")
            << "PaymentBP" << QVariantMap{{"benBIC", "UBSWCHZH80A"}, {"benClearing", "230"}}
            << Rows::bankColumn() << QVariantMap{{"benClearing", "9000"}, {"benBIC", "POFICHBEXXX"}};
        QTest::newRow("no country shows CH")
            << "PaymentCH" << QVariantMap{} << Rows::benColumn() << QVariantMap{{"benCountryISO", "CH"}};
        QTest::newRow("one address line split for the row")
            << "PaymentVP" << QVariantMap{{"benAdress", "Bahnhofstrasse 12a"}} << Rows::benColumn()
            << QVariantMap{{"benStreet", "Bahnhofstrasse"}, {"benStreetNumber", "12a"}};
        QTest::newRow("SEPA keeps its BIC in the bank name")
            << "PaymentSEPA"
            << QVariantMap{{"bankName", "COBADEFFXXX"}, {"benAccount", "DE89370400440532013000"}}
            << Rows::bankColumn()
            << QVariantMap{{"bankName", ""},
                           {"benBIC", "COBADEFFXXX"},
                           {"benClearing", ""},
                           {"bankCountryISO", "DE"}};
        QTest::newRow("accounting fields")
            << "PaymentCH" << QVariantMap{{"memo", "Rent"}, {"accText", "6000"}} << Rows::accountingColumn()
            << QVariantMap{{"memo", "Rent"}, {"accText", "6000"}, {"accAnything", ""}};
        QTest::newRow("QR bill offers no conversion")
            << "PaymentQRMANUAL" << QVariantMap{} << Rows::typeColumn()
            << QVariantMap{{"paymentsClassName", "PaymentQRMANUAL"}};
    }
    void columnsShowPerKind()
    {
        QFETCH(QString, kind);
        QFETCH(QVariantMap, fields);
        QFETCH(QString, column);
        QFETCH(QVariantMap, expected);
        const auto record = beneficiary(kind, QStringLiteral("Row"), fields);
        const QVariantMap info = Rows::rowInfo(*record, column);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(info.value(it.key()).toString(), it.value().toString());
        if (column == Rows::typeColumn())
            QVERIFY(!info.contains(QStringLiteral("action")));
    }

    // Building the row of a record whose bank town holds its postal code, or whose bank line holds the
    // house number, shows them split and leaves the stored record exactly as it was.
    void buildingRowsWritesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<QVariantMap>("shown");
        QTest::newRow("foreign IBAN payment, town with postal code")
            << "PaymentISO"
            << QVariantMap{{"bankName", "Bank"},
                           {"bankCity", "3011 Bern"},
                           {"isBic", false},
                           {"bankCountryISO", "DE"}}
            << QVariantMap{{"bankZip", "3011"}, {"bankCity", "Bern"}};
        QTest::newRow("bank transfer, bank line with number")
            << "PaymentCC" << QVariantMap{{"bankAdress", "Paradeplatz 8"}, {"bankCountryISO", "CH"}}
            << QVariantMap{{"bankStreet", "Paradeplatz"}, {"bankStreetNumber", "8"}};
    }
    void buildingRowsWritesNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QVariantMap, fields);
        QFETCH(QVariantMap, shown);
        const auto record = beneficiary(kind, QStringLiteral("Row"), fields);
        const QByteArray before = rowsArchiveOf(record);
        ZVNData data;
        data.recurrenceManager()->setRecurrenceDaysTriggerForPayment(ZVNRecurrenceManager::monthly, 60, 5,
                                                                     *record);
        const QByteArray dated = rowsArchiveOf(record);
        QVariantMap info;
        for (const QString& column : {Rows::typeColumn(), Rows::benColumn(), Rows::bankColumn(),
                                      Rows::accountingColumn(), Rows::recurrenceColumn()})
            info.insert(Rows::rowInfo(*record, column, data.recurrenceManager().get()));
        for (auto it = shown.cbegin(); it != shown.cend(); ++it)
            QCOMPARE(info.value(it.key()).toString(), it.value().toString());
        QCOMPARE(rowsArchiveOf(record), dated);
        QVERIFY(!before.isEmpty());
    }

    void fieldStates_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<QString>("column");
        QTest::addColumn<FieldStates>("expected");
        using Map = FieldStates;
        QTest::newRow("ISO with IBAN hides the address")
            << "PaymentISO" << QVariantMap{{"isIban", true}} << Rows::benColumn()
            << Map{{23, {true, false}},
                   {24, {true, false}},
                   {25, {true, false}},
                   {26, {true, false}},
                   {27, {true, false}}};
        QTest::newRow("ISO without IBAN shows and edits the address")
            << "PaymentISO" << QVariantMap{{"isIban", false}} << Rows::benColumn()
            << Map{{23, {false, true}}, {26, {false, true}}, {27, {false, true}}};
        QTest::newRow("ISO paid by BIC")
            << "PaymentISO" << QVariantMap{{"isIban", true}, {"isBic", true}, {"bankName", "X"}}
            << Rows::bankColumn()
            << Map{{33, {false, true}}, {31, {false, false}}, {34, {true, false}}, {35, {true, false}}};
        QTest::newRow("bank transfer at the postal bank is read-only")
            << "PaymentCC" << QVariantMap{{"benClearing", "9000"}} << Rows::bankColumn()
            << Map{{31, {false, false}}, {32, {false, false}}, {37, {false, false}}, {38, {false, false}}};
        QTest::newRow("kind outside the tables shows everything, edits nothing")
            << "PaymentMP" << QVariantMap{} << Rows::benColumn()
            << Map{{21, {false, false}}, {28, {false, false}}};
    }
    void fieldStates()
    {
        QFETCH(QString, kind);
        QFETCH(QVariantMap, fields);
        QFETCH(QString, column);
        QFETCH(FieldStates, expected);
        const auto record = beneficiary(kind, QStringLiteral("Row"), fields);
        const auto states = Rows::fieldStatesForColumn(column, Rows::rowInfo(*record, column));
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QVERIFY2(states.contains(it.key()), qPrintable(QString::number(it.key())));
            QVERIFY2(states.value(it.key()) == it.value(), qPrintable(QString::number(it.key())));
        }
    }

    void tagsNameAttributesAndKindsTheirIcons()
    {
        const auto ipi = beneficiary(QStringLiteral("PaymentIPI"), QStringLiteral("I"));
        const auto ch = beneficiary(QStringLiteral("PaymentCH"), QStringLiteral("C"));
        QCOMPARE(Rows::identifierForTag(*ipi, 14), QStringLiteral("reference"));
        QCOMPARE(Rows::identifierForTag(*ch, 14), QStringLiteral("benCommunications"));
        QCOMPARE(Rows::identifierForTag(*ch, 28), QStringLiteral("beneficiary"));
        QCOMPARE(Rows::identifierForTag(*ch, 44), QStringLiteral("recurrenceDays"));
        QVERIFY(Rows::identifierForTag(*ch, 38).isNull());
        QString label;
        QCOMPARE(Rows::iconNameForPaymentsClassName(QStringLiteral("PaymentEUROVB"), &label),
                 QStringLiteral("IconEUROREF"));
        QCOMPARE(label, QStringLiteral("tbShortEUROVB"));
        QVERIFY(Rows::iconNameForPaymentsClassName(QStringLiteral("PaymentGIP"), &label).isNull());
        QVERIFY(label.isNull());
        QVERIFY(Rows::isTagHiddenForPaymentsClassName(21, QStringLiteral("PaymentVP")));
        QVERIFY(Rows::isTagEnabledForPaymentsClassName(28, QStringLiteral("PaymentQR")));
        QVERIFY(!Rows::isTagEnabledForPaymentsClassName(21, QStringLiteral("PaymentQR")));
    }
};

ZV_TEST_CLASS(BeneficiaryRows)
#include "tst_BeneficiaryRows.moc"
