// Records whose values are gathered on other threads are archived byte for byte as on one thread: in their
// order, with records archived inside others before their turn (and so taken out of order), a record listed
// twice, few records for many threads. What is taken is the record's own values, once.
#include "TestMain.h"
#include "TestTimeZone.h"
#include "VariedRecords.h"
#include "model/PreparedArchiveValues.h"
#include "platform/ArchiveValue.h"
#include "platform/KeyedArchiver.h"

#include <QTest>

namespace {

ArchiveValue preparedTestArray(const PaymentList& payments)
{
    std::vector<ArchiveValue> items;
    for (const auto& payment : payments)
        items.emplace_back(payment);
    return ArchiveValue(ArchiveArray::make(std::move(items)));
}

} // namespace

class TestPreparedArchiveValues : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    void archiveIsTheSameAsOnOneThread_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<unsigned>("threads");
        QTest::addColumn<bool>("linked");
        QTest::newRow("one helper") << 3000 << 1u << false;
        QTest::newRow("seven helpers") << 3000 << 7u << false;
        QTest::newRow("fewer runs than helpers") << 100 << 7u << false;
        QTest::newRow("records inside others, one listed twice") << 3000 << 3u << true;
    }
    void archiveIsTheSameAsOnOneThread()
    {
        QFETCH(int, records);
        QFETCH(unsigned, threads);
        QFETCH(bool, linked);
        const zvtest::TimeZoneScope zone("Europe/Zurich");
        PaymentList payments = zvtest::variedPayments(records);
        if (linked) {
            // Matched records far ahead in the list are written inside the one that names them.
            for (int i = 0; i < records; i += 40)
                payments.at(i)->setMatchedBeneficiaries(
                    {payments.at((i + records / 2) % records), payments.at((i + 3) % records)});
            payments.append(payments.at(5));
        }
        const ArchiveValue root = preparedTestArray(payments);
        QString error;
        const QByteArray alone = KeyedArchiver::archivedDataWithRootObject(root, &error);
        QVERIFY2(!alone.isEmpty(), qPrintable(error));
        QByteArray prepared;
        {
            const PreparedArchiveValues gathering(payments, threads);
            prepared = KeyedArchiver::archivedDataWithRootObject(root, &error);
        }
        QVERIFY(prepared == alone);
    }

    void aRecordsOwnValuesAreTakenOnce()
    {
        const PaymentList payments = zvtest::variedPayments(2000);
        const PaymentList others = zvtest::variedPayments(1, 9000);
        const PreparedArchiveValues gathering(payments, 2);
        for (const int i : {1999, 0, 777}) {
            const std::optional<KindArchive::Values> values = PreparedArchiveValues::take(*payments.at(i));
            QVERIFY(values);
            QCOMPARE(values->toMap(), payments.at(i)->archiveValues());
            QVERIFY(!PreparedArchiveValues::take(*payments.at(i)));
        }
        QVERIFY(!PreparedArchiveValues::take(*others.first()));
    }
};

ZV_TEST_CLASS(TestPreparedArchiveValues)
#include "tst_PreparedArchiveValues.moc"
