// The payment attribute indexes: the look-ups, filing at a position, re-filing by notification and by
// direct call, the smaller indexes (order numbers per account, own accounts by name, groups per
// beneficiary), and seeded random edit sequences checked against a scan of every payment.
#include "BinderTestSupport.h"
#include "TestMain.h"
#include "TestTimeZone.h"
#include "binder/DaySortTexts.h"
#include "binder/ZVNData.h"
#include "model/BenGroup.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentQR.h"
#include "model/kinds/PaymentSEPA.h"
#include "platform/DateFormat.h"
#include "platform/LocalTimeOffsets.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <QTimeZone>
#include <algorithm>
#include <memory>
#include <thread>
#include <unicode/timezone.h>

namespace {

// The two fixed moments lie in different years, so moving a payment from one to the other also
// moves it between the year values "2024" and "2023". They are given in UTC and lie well inside
// their years, so no local zone can shift either of them into a neighbouring year.
const QDateTime kMay = QDateTime(QDate(2024, 5, 2), QTime(10, 0), Qt::UTC);
const QDateTime kJanuary = QDateTime(QDate(2023, 1, 15), QTime(9, 0), Qt::UTC);

// Kinds that are still in use: a deprecated kind's status is fixed, whatever its order.
std::shared_ptr<Payment> payment(qint64 serial, qint64 orderNumber = 0, bool foreign = false)
{
    // An order number of 0 makes a current payment and any other a done one, which decides the
    // lists the tests expect it in. Two payments made here differ only in serial, order number and
    // kind; they share beneficiary, amount, account and date, so a look-up by one of these finds
    // all of them unless a test changes the value first.
    std::shared_ptr<Payment> p;
    if (foreign)
        p = Entry::create<PaymentSEPA>();
    else
        p = Entry::create<PaymentQR>();
    p->setSerial(serial);
    p->setBeneficiary(QStringLiteral("Rent"));
    p->setAmount(Decimal(100));
    p->setMyAccountName(QStringLiteral("Main"));
    p->setOrderNumber(orderNumber);
    p->setDate(kMay);
    return p;
}

// Hands the list over in one go, so the payments are filed with the values they have at this
// moment. A test that wants other values either sets them before calling this or changes them
// later and announces or re-files the change itself.
std::shared_ptr<ZVNData> binderWith(const PaymentList& payments)
{
    auto data = std::make_shared<ZVNData>();
    data->setAllPayments(payments);
    return data;
}

// The first difference between two indexes of the same payments: the values in use, the value kept for
// each (type included), and the members of each list in their order.
QString differenceBetween(const PaymentAttributeIndex& filed, const PaymentAttributeIndex& expected)
{
    // A null string means the indexes agree, so callers test isNull() and print the text
    // otherwise. The cheap counts come first; the lists are compared only when they match.
    if (filed.memberCount() != expected.memberCount())
        return QStringLiteral("%1 members instead of %2")
            .arg(filed.memberCount())
            .arg(expected.memberCount());
    for (int i = 0; i < PaymentAttributeIndex::attributeCount; ++i) {
        const QString attribute = PaymentAttributeIndex::indexedAttributes().at(i);
        const QVariantList values = filed.values(i);
        // The loop below walks only the expected values, so a surplus value in the filed index
        // would go unnoticed there. Comparing the counts first closes that gap, and it also sets
        // the length of values() on one side against valueCount() on the other.
        if (values.size() != expected.valueCount(i))
            return QStringLiteral("%1 values under %2 instead of %3")
                .arg(values.size())
                .arg(attribute)
                .arg(expected.valueCount(i));
        for (const QVariant& value : expected.values(i)) {
            // The values may come in a different order in the two indexes, so each is found by its
            // key. A key alone is too coarse for the comparison: integer 100 and decimal 100 reach
            // the same list. That is why the kept value and its meta type are compared as well.
            const auto key = PaymentAttributeIndex::keyForValue(value);
            const auto kept = std::find_if(values.cbegin(), values.cend(), [&key](const QVariant& v) {
                return PaymentAttributeIndex::keyForValue(v) == key;
            });
            if (kept == values.cend() || *kept != value || kept->metaType() != value.metaType())
                return QStringLiteral("%1 = %2 kept differently").arg(attribute, value.toString());
            // Comparing the lists as wholes also compares the order of their members, so a payment
            // filed under the right value but in the wrong place is reported too.
            if (filed.payments(i, value) != expected.payments(i, value))
                return QStringLiteral("other members under %1 = %2").arg(attribute, value.toString());
        }
    }
    return QString();
}

// A change made as the slip forms make it: the value set, then every indexed attribute that moved is
// announced by the payment.
void editAndAnnounce(const std::shared_ptr<Payment>& p, const ZVNData& data, const QString& attribute,
                     const QVariant& value)
{
    // The former values have to be read before the set, because one edit can move several
    // attributes. Changing "date" from kMay to kJanuary, for example, also moves "paymentsYear"
    // from "2024" to "2023", and neither former value could be read from the payment afterwards.
    const PaymentAttributeIndex& index = data.allIndexedPayments();
    QVariantList before;
    for (int i = 0; i < PaymentAttributeIndex::attributeCount; ++i)
        before.append(index.valueOf(*p, i));
    p->setValueForKey(attribute, value);
    // The call goes out for each indexed attribute, with equal former and new values where the
    // edit had no effect. The index therefore also has to cope with announcements that change
    // nothing.
    for (int i = 0; i < PaymentAttributeIndex::attributeCount; ++i) {
        const QVariant after = index.valueOf(*p, i);
        p->indexWithOldValue(before.at(i), after, PaymentAttributeIndex::indexedAttributes().at(i));
    }
}

// One attribute with the values a random edit may give it; the random sequences draw an entry
// first and then one of its values.
struct Edit
{
    QString attribute;
    QVariantList values;
};

// The values per attribute are few, so payments keep meeting in the same lists and leaving them
// again. An empty QVariant takes the value away, and 12.5 and 12.50 are one number in two
// spellings. Entries are drawn by their position, so adding, removing or moving one changes what
// each seed does. The list is built on the first call and lives until the program ends, which
// makes returning a reference possible.
const QList<Edit>& edits()
{
    static const QList<Edit> list = {
        {QStringLiteral("beneficiary"), {QStringLiteral("Rent"), QStringLiteral("Gas"), QVariant()}},
        {QStringLiteral("benName"), {QStringLiteral("Immo AG"), QStringLiteral("Gaswerk"), QVariant()}},
        {QStringLiteral("amount"),
         {QVariant::fromValue(Decimal(10)), QVariant::fromValue(*Decimal::fromString(QStringLiteral("12.5"))),
          QVariant::fromValue(*Decimal::fromString(QStringLiteral("12.50"))), QVariant()}},
        {QStringLiteral("currency"), {QStringLiteral("CHF"), QStringLiteral("EUR")}},
        {QStringLiteral("myAccountName"), {QStringLiteral("Main"), QStringLiteral("Savings"), QVariant()}},
        {QStringLiteral("orderNumber"), {qlonglong(0), qlonglong(1), qlonglong(2), QVariant()}},
        {QStringLiteral("orderDate"), {kMay, kJanuary, QVariant()}},
        {QStringLiteral("status"), {qlonglong(0), qlonglong(4), qlonglong(14)}},
        {QStringLiteral("msgId"), {QStringLiteral("M1"), QStringLiteral("M2"), QVariant()}},
        {QStringLiteral("endToEndId"), {QStringLiteral("E1"), QStringLiteral("E2"), QVariant()}},
        {QStringLiteral("date"), {kMay, kJanuary, QVariant()}},
        {QStringLiteral("isAccExported"), {qlonglong(0), qlonglong(3)}},
        {QStringLiteral("eBillTransactionID"), {QStringLiteral("EB-1"), QVariant()}},
        {QStringLiteral("myIBAN"), {QStringLiteral("CH9300762011623852957"), QVariant()}},
        {QStringLiteral("benReference"), {QStringLiteral("210000000003139471430009017"), QVariant()}},
    };
    return list;
}

} // namespace

// Qt Test runs the private slots by itself. A slot whose name ends in _data fills a table first,
// and the slot of the same name without that ending then runs once per row and fetches its columns
// by name. A failing QCOMPARE or QVERIFY returns from the function it stands in, so nothing after
// it in that slot is run.
class TestPaymentIndexes : public QObject
{
    Q_OBJECT

private slots:
    // An attribute's place in this list is the number by which the index is addressed in the other
    // tests, so the ends and the length are pinned here. A name outside the list gives -1, which
    // must not be used as a number.
    void attributesAreTheFixedList()
    {
        const QStringList names = ZVNData::indexedAttributes();
        QCOMPARE(names.size(), 28);
        QCOMPARE(names.first(), QStringLiteral("serial"));
        QCOMPARE(names.last(), QStringLiteral("benIbanQr"));
        QCOMPARE(PaymentAttributeIndex::attributeNumber(QStringLiteral("benAccount")), -1);
    }

    void lookUps()
    {
        // One current payment and two done ones of the same order. The two done ones share the
        // message id but have different debit IBANs, so the look-up of an IBAN by message id has
        // to choose between them.
        auto current = payment(1);
        auto done = payment(2, 7, true);
        done->setMsgId(QStringLiteral("MSG"));
        done->setPmtInfId(QStringLiteral("PMT"));
        done->setEndToEndId(QStringLiteral("E2E"));
        done->setMyIBAN(QStringLiteral("CH9300762011623852957"));
        done->setBenName(QStringLiteral("Gaswerk"));
        auto later = payment(3, 7);
        later->setMsgId(QStringLiteral("MSG"));
        later->setMyIBAN(QStringLiteral("CH5604835012345678009"));
        const auto data = binderWith({current, done, later});
        QCOMPARE(data->currentPaymentsArray(), PaymentList{current});
        QCOMPARE(data->donePaymentsArray(), (PaymentList{done, later}));
        QCOMPARE(data->paymentWithSerial(2), done);
        QVERIFY(!data->paymentWithSerial(99));
        QCOMPARE(data->paymentsWithMsgId(QStringLiteral("MSG")), (PaymentList{done, later}));
        // With several payments under one message id, the one filed last decides: the result is
        // the IBAN of the third payment, not that of the second. An unknown id gives a null
        // string, which the next check tells apart from an empty one.
        QCOMPARE(data->myIBANForMsgId(QStringLiteral("MSG")), QStringLiteral("CH5604835012345678009"));
        QVERIFY(data->myIBANForMsgId(QStringLiteral("none")).isNull());
        QCOMPARE(data->paymentsWithPmtInfId(QStringLiteral("PMT")), PaymentList{done});
        QCOMPARE(data->paymentWithEndToEndId(QStringLiteral("E2E")), done);
        QCOMPARE(data->paymentsDebitedFromMyAccount(QStringLiteral("Main")).size(), 3);
        QVERIFY(data->paymentsDebitedFromMyAccount(QStringLiteral("Other")).isEmpty());
        QCOMPARE(data->allPaymentsWithBeneficiary(QStringLiteral("Rent")).size(), 3);
        QCOMPARE(data->allPaymentsWithBenName(QStringLiteral("Gaswerk")), PaymentList{done});
        // Not indexed: nothing, although the payments have the attribute.
        current->setBenAccount(QStringLiteral("CH9300762011623852957"));
        QVERIFY(data->paymentsForAttributeValue(QStringLiteral("benAccount"),
                                                QStringLiteral("CH9300762011623852957"))
                    .isEmpty());
        // Without a reference (or a kind without one) a payment stands under "".
        QCOMPARE(data->paymentsForAttributeValue(QStringLiteral("benReference"), QStringLiteral("")).size(),
                 3);
    }

    // Values compare as values: numbers numerically, dates by instant, texts by characters.
    void valuesCompareAsValues_data()
    {
        // The binder holds a single payment of amount 100 dated kMay, so each row finds either
        // exactly that payment or nothing.
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("found");
        QTest::newRow("amount as decimal")
            << QStringLiteral("amount") << QVariant::fromValue(Decimal(100)) << true;
        QTest::newRow("amount as 100.00")
            << QStringLiteral("amount") << QVariant::fromValue(*Decimal::fromString(QStringLiteral("100.00")))
            << true;
        QTest::newRow("amount as integer") << QStringLiteral("amount") << QVariant(qlonglong(100)) << true;
        QTest::newRow("amount as real") << QStringLiteral("amount") << QVariant(100.0) << true;
        // Only numbers match numbers. The text "100" does not find the amount 100, while the
        // integer, the real number and the decimal with two more digits do.
        QTest::newRow("amount as text")
            << QStringLiteral("amount") << QVariant(QStringLiteral("100")) << false;
        // 10:00 UTC on this day is 12:00 in Zurich. The clock texts differ, but the instant is the
        // same, so the payment is found; one second more is a different instant and finds nothing.
        QTest::newRow("date in another zone")
            << QStringLiteral("date")
            << QVariant(kMay.toTimeZone(QTimeZone(QByteArrayLiteral("Europe/Zurich")))) << true;
        QTest::newRow("date a second later") << QStringLiteral("date") << QVariant(kMay.addSecs(1)) << false;
        QTest::newRow("serial") << QStringLiteral("serial") << QVariant(qlonglong(1)) << true;
        QTest::newRow("text case matters")
            << QStringLiteral("beneficiary") << QVariant(QStringLiteral("rent")) << false;
    }
    void valuesCompareAsValues()
    {
        QFETCH(QString, attribute);
        QFETCH(QVariant, value);
        QFETCH(bool, found);
        const auto data = binderWith({payment(1)});
        QCOMPARE(data->paymentsForAttributeValue(attribute, value).size(), found ? 1 : 0);
    }

    void filingAtAPosition_data()
    {
        // The binder holds five current payments and one done payment of order 4. Position 2 is
        // used as given, 5 equals the length and appends, and -1 appends as well, so both end at
        // place 5. For the done payment the position 0 is ignored: it goes behind the one already
        // in order 4, at place 1.
        QTest::addColumn<qint64>("orderNumber");
        QTest::addColumn<qsizetype>("position");
        QTest::addColumn<qsizetype>("expectedPlace");
        QTest::newRow("inside the current list") << qint64(0) << qsizetype(2) << qsizetype(2);
        QTest::newRow("at the length: appended") << qint64(0) << qsizetype(5) << qsizetype(5);
        QTest::newRow("negative: appended") << qint64(0) << qsizetype(-1) << qsizetype(5);
        QTest::newRow("done payment: appended to its order") << qint64(4) << qsizetype(0) << qsizetype(1);
    }
    void filingAtAPosition()
    {
        QFETCH(qint64, orderNumber);
        QFETCH(qsizetype, position);
        QFETCH(qsizetype, expectedPlace);
        PaymentList payments;
        for (int i = 0; i < 5; ++i)
            payments.append(payment(i + 1));
        // This done payment gives the last row a list that already has a member, and it is the
        // only payment counted for the graphs.
        payments.append(payment(10, 4));
        const auto data = binderWith(payments);
        const auto added = payment(20, orderNumber);
        data->indexPaymentForAllAttributesAtIndex(added, position);
        const PaymentList& list = data->paymentsForAttributeValue(QStringLiteral("orderNumber"), orderNumber);
        QCOMPARE(list.indexOf(added), expectedPlace);
        // Filed at a position, a payment is not counted for the graphs nor for its account's order numbers.
        QVERIFY(!data->allIndexedPaymentsByMyAccountNamesForOrderNumbers()
                     .value(QStringLiteral("Main"))
                     .contains(0));
        // The one payment counted is the done one that was there from the start. In the last row
        // the added payment is done and of the same year, so a count of 2 would show that filing
        // at a position had counted it.
        QCOMPARE(data->itemsForGraphs().paymentsYear.value(QStringLiteral("2024")), 1);
    }

    // Both binders exist while the payment announces its change, but only the one that has it as a
    // member may act on it. Membership is also what ends with the removal further down, after
    // which announcements of the same payment have no effect.
    void notificationRefilesOnlyTheBindersOwnPayments()
    {
        auto mine = payment(1);
        auto theirs = payment(2);
        const auto data = binderWith({mine});
        const auto other = binderWith({theirs});
        mine->setEBillTransactionID(QStringLiteral("EB-1"));
        // The payment's own value is set first and announced second. The former value given here
        // is a null pointer, not a text; the later check under "" makes sure that the payment did
        // not stay behind in the list for absent values.
        mine->indexWithOldValue(QVariant::fromValue(nullptr), QStringLiteral("EB-1"),
                                QStringLiteral("eBillTransactionID"));
        QCOMPARE(
            data->paymentsForAttributeValue(QStringLiteral("eBillTransactionID"), QStringLiteral("EB-1")),
            PaymentList{mine});
        QVERIFY(data->paymentsForAttributeValue(QStringLiteral("eBillTransactionID"), QStringLiteral(""))
                    .isEmpty());
        QVERIFY(other->paymentsForAttributeValue(QStringLiteral("eBillTransactionID"), QStringLiteral("EB-1"))
                    .isEmpty());
        // The look-up above covers one value only; the scan compares the whole of the other binder
        // with its single payment.
        QCOMPARE(bindertest::differenceFromScan(*other, {theirs}), QString());

        // A payment that left the binder is not filed again by its own announcements.
        data->removePaymentFromIndexes(mine);
        mine->setMsgId(QStringLiteral("M"));
        mine->indexWithOldValue(QVariant(), QStringLiteral("M"), QStringLiteral("msgId"));
        QVERIFY(data->paymentsWithMsgId(QStringLiteral("M")).isEmpty());
        QVERIFY(data->paymentsForAttributeValue(QStringLiteral("eBillTransactionID"), QStringLiteral("EB-1"))
                    .isEmpty());
        QCOMPARE(data->allIndexedPayments().memberCount(), 0);
    }

    // A caller that names the wrong former value still leaves the payment under the new value only.
    void refilingWithAWrongFormerValue()
    {
        // The payment is taken out of the list it really stands in, not out of the one the caller
        // names. Were the former value relied on, "Nonsense" would match no list, and the payment
        // would stand under "Main" and "Savings" at once.
        auto p = payment(1);
        const auto data = binderWith({p});
        p->setMyAccountName(QStringLiteral("Savings"));
        data->indexPaymentWithOldValueAndNewValueForAttribute(
            p, QStringLiteral("Nonsense"), QStringLiteral("Savings"), QStringLiteral("myAccountName"));
        QVERIFY(data->paymentsDebitedFromMyAccount(QStringLiteral("Main")).isEmpty());
        QCOMPARE(data->paymentsDebitedFromMyAccount(QStringLiteral("Savings")), PaymentList{p});
        // An attribute outside the list changes nothing.
        data->indexPaymentWithOldValueAndNewValueForAttribute(p, QStringLiteral("a"), QStringLiteral("b"),
                                                              QStringLiteral("benAccount"));
        QCOMPARE(bindertest::differenceFromScan(*data, {p}), QString());
    }

    // The year is derived from the payment's date. When the last payment of a year goes, its value
    // has to go with the emptied list, or values() would still offer 2023 as a year in use.
    void lastPaymentOfAYearLeavesNoYear()
    {
        auto old = payment(1);
        old->setDate(kJanuary);
        const auto data = binderWith({old, payment(2)});
        const int year = PaymentAttributeIndex::attributeNumber(QStringLiteral("paymentsYear"));
        QVERIFY(data->allIndexedPayments().values(year).contains(QStringLiteral("2023")));
        data->removePaymentFromIndexes(old);
        QCOMPARE(data->allIndexedPayments().values(year), QVariantList{QStringLiteral("2024")});
    }

    void renamingADebitAccount()
    {
        // Renaming changes the index and the payments themselves, which is why both are checked
        // afterwards. The order numbers kept for "Main" are just {3}, because two of the three
        // payments are current and an order number of 0 is not recorded there.
        const auto data = binderWith({payment(1), payment(2, 3), payment(3)});
        data->reindexAllPaymentsWithOldMyAccountNameNewMyAccountName(QStringLiteral("Main"),
                                                                     QStringLiteral("Business"));
        QCOMPARE(data->paymentsDebitedFromMyAccount(QStringLiteral("Business")).size(), 3);
        QVERIFY(data->paymentsDebitedFromMyAccount(QStringLiteral("Main")).isEmpty());
        for (const auto& p : data->allPayments())
            QCOMPARE(p->myAccountName(), QStringLiteral("Business"));
        // The order numbers per account keep the old name.
        QCOMPARE(data->allIndexedPaymentsByMyAccountNamesForOrderNumbers().value(QStringLiteral("Main")),
                 QSet<qint64>{3});
        // A null former name changes nothing. It must not be taken for a name that fits, or the
        // three payments now under "Business" would move to "X".
        data->reindexAllPaymentsWithOldMyAccountNameNewMyAccountName(QString(), QStringLiteral("X"));
        QCOMPARE(data->paymentsDebitedFromMyAccount(QStringLiteral("Business")).size(), 3);
    }

    // Only done payments with a named account count. The first has order number 0 and the one with
    // order 5 has an empty account name, so both drop out; the two payments of order 4 give one
    // entry in the set, which leaves {4, 6} for "Main" and no entry for "".
    void orderNumbersPerAccount()
    {
        auto unnamed = payment(3, 5);
        unnamed->setMyAccountName(QStringLiteral(""));
        const auto data = binderWith({payment(1), payment(2, 4), unnamed, payment(4, 4), payment(5, 6)});
        QCOMPARE(data->allIndexedPaymentsByMyAccountNamesForOrderNumbers(),
                 (QHash<QString, QSet<qint64>>{{QStringLiteral("Main"), {4, 6}}}));
    }

    // A name holds one account, so the second "Main" replaces the first. An account without a name
    // is kept under "?", which makes two entries out of three accounts.
    void ownAccountsByName()
    {
        ZVNData data;
        auto first = MyAccount::create();
        first->setMyAccountName(QStringLiteral("Main"));
        auto second = MyAccount::create();
        second->setMyAccountName(QStringLiteral("Main"));
        auto nameless = MyAccount::create();
        data.indexMyAccounts({first, second, nameless});
        QCOMPARE(data.allIndexedMyAccounts().size(), 2);
        QCOMPARE(data.myAccountWithName(QStringLiteral("Main")), second);
        QCOMPARE(data.myAccountWithName(QStringLiteral("?")), nameless);
    }

    // The groups by name are the source and the groups per beneficiary are derived from them.
    // Re-indexing rebuilds the second from the first: the entry "Stale", which no group's members
    // support, disappears, and "Rent" gets both groups it belongs to.
    void groupsPerBeneficiary()
    {
        ZVNData data;
        auto rent = payment(1);
        auto a = std::make_shared<BenGroup>();
        a->setGroupName(QStringLiteral("A"));
        a->addBeneficiary(rent);
        auto b = std::make_shared<BenGroup>();
        b->setGroupName(QStringLiteral("B"));
        b->addBeneficiary(rent);
        data.allBenGroups().byBenGroup.insert(QStringLiteral("A"), a);
        data.allBenGroups().byBenGroup.insert(QStringLiteral("B"), b);
        data.allBenGroups().byBeneficiary.insert(QStringLiteral("Stale"), {a});
        data.reindexGroups();
        QCOMPARE(data.allBenGroups().byBeneficiary.keys(), QStringList{QStringLiteral("Rent")});
        QCOMPARE(data.allBenGroups().byBeneficiary.value(QStringLiteral("Rent")).size(), 2);
    }

    // Of the four payments two are counted: the current one and the refused one are left out. The
    // payment without a currency counts as CHF, so both the year and the currency come to 2.
    // Taking the same two payments out again brings the counts to zero, and an entry at zero is
    // removed instead of staying with the value 0.
    void countsForTheGraphs()
    {
        // Refused by the bank: the status a done payment keeps.
        auto refused = payment(3, 2, true);
        refused->setIsoStatus(4);
        refused->setStatus(14);
        auto noCurrency = payment(4, 2);
        noCurrency->setCurrency(QString());
        const auto data = binderWith({payment(1), payment(2, 2), refused, noCurrency});
        QCOMPARE(data->itemsForGraphs().paymentsYear.value(QStringLiteral("2024")), 2);
        QCOMPARE(data->itemsForGraphs().currency.value(QStringLiteral("CHF")), 2);
        data->setAllPayments(data->allPayments()); // counted anew, not twice
        QCOMPARE(data->itemsForGraphs().currency.value(QStringLiteral("CHF")), 2);
        data->removePaymentFromYearsAndCurrenciesIndex(noCurrency);
        data->removePaymentFromYearsAndCurrenciesIndex(data->allPayments().at(1));
        QVERIFY(data->itemsForGraphs().currency.isEmpty());
        QVERIFY(data->itemsForGraphs().paymentsYear.isEmpty());
    }

    // A whole binder filed at once stands as when its payments are filed one by one: same values kept, same
    // members in the same order; a list with a null or a repeated payment is left to the one-by-one filing.
    void filingInBulk_data()
    {
        QTest::addColumn<PaymentList>("payments");
        QTest::addColumn<bool>("inBulk");
        // The remainders have different periods, so absent and shared values fall together in
        // changing combinations. Payment i = 9, for example, is a SEPA payment of order 2 with
        // beneficiary "Ben 3", amount 9.50, message id "MSG-1" and no date.
        PaymentList mixed;
        for (int i = 0; i < 40; ++i) {
            auto p = payment(i + 1, i % 4 == 0 ? 0 : i / 8 + 1, i % 3 == 0);
            p->setBeneficiary(i % 5 == 0 ? QString() : QStringLiteral("Ben %1").arg(i % 6));
            p->setAmount(i % 7 == 0 ? Decimal(100) : *Decimal::fromString(QStringLiteral("%1.50").arg(i)));
            p->setDate(i % 9 == 0 ? QDateTime() : kMay.addDays(i * 11));
            p->setMsgId(i % 4 == 0 ? QString() : QStringLiteral("MSG-%1").arg(i / 8));
            if (i % 10 == 3)
                p->setOrderDate(kJanuary.addDays(i));
            mixed.append(p);
        }
        QTest::newRow("mixed kinds, shared and absent values") << mixed << true;
        // Enough payments for the attributes to be filed side by side, each list in the payments' order.
        PaymentList many;
        // The fixed seed makes a failure repeatable. The numbers are drawn in sequence, so an
        // additional draw in the loop changes all the payments after it.
        QRandomGenerator random(19);
        for (int i = 0; i < 400; ++i) {
            auto p = payment(i + 1, random.bounded(4) == 0 ? 0 : random.bounded(60) + 1, i % 3 == 0);
            p->setBeneficiary(QStringLiteral("Ben %1").arg(random.bounded(40)));
            // The product is taken from left to right, so i % 4 * 25 gives 0, 25, 50 or 75 as the
            // digits after the point; i = 3 ends in .75.
            p->setAmount(
                *Decimal::fromString(QStringLiteral("%1.%2").arg(random.bounded(500)).arg(i % 4 * 25)));
            // Dates alternate between UTC and local time, so the index meets both forms while
            // comparing instants. Every fiftieth payment has none.
            p->setDate(i % 50 == 0
                           ? QDateTime()
                           : QDateTime(QDate(2023, 1, 1).addDays(random.bounded(700)),
                                       QTime(random.bounded(24), 0), i % 2 ? Qt::UTC : Qt::LocalTime));
            if (random.bounded(3) != 0)
                p->setMsgId(QStringLiteral("MSG-%1").arg(random.bounded(80)));
            if (i % 7 == 0)
                p->setEndToEndId(QStringLiteral("E2E-%1").arg(i));
            many.append(p);
        }
        QTest::newRow("many payments") << many << true;
        // Payments side by side whose texts are equal, differ only slightly, are empty or absent: each is
        // tried against its neighbour's list first, and only an equal text (or an absent one against "")
        // may stand in it.
        const QString texts[] = {QString(),           QStringLiteral(""),  QStringLiteral("A"),
                                 QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("A "),
                                 QString(),           QString(),           QStringLiteral(""),
                                 QStringLiteral("0"), QStringLiteral("0")};
        PaymentList runs;
        for (int i = 0; i < 330; ++i) {
            // Beneficiary and message id keep a text for three payments before moving on, and the
            // benName changes with each payment. Payments 6 to 11 thus form a run of six with "A",
            // because that text stands twice in the array, and payment 12 starts "a". The table of
            // eleven texts is gone through once per 33 payments, ten times in all.
            const QString& text = texts[size_t(i / 3) % std::size(texts)];
            auto p = payment(i + 1, i % 5 == 0 ? 0 : i / 30 + 1, i % 4 == 0);
            p->setBeneficiary(text);
            p->setBenName(texts[size_t(i) % std::size(texts)]);
            p->setMsgId(text);
            p->setCurrency(i % 2 ? text : QStringLiteral("CHF"));
            runs.append(p);
        }
        QTest::newRow("runs of equal, near, empty and absent texts") << runs << true;
        QTest::newRow("one payment") << PaymentList{payment(5, 2)} << true;
        QTest::newRow("none") << PaymentList{} << true;
        // The same object stands in the list twice, which is different from two payments with
        // equal values: an index has one membership per payment. The last column says whether the
        // bulk filing is expected to accept the list.
        const auto twice = payment(7, 1);
        QTest::newRow("a payment listed twice")
            << PaymentList{payment(6), twice, payment(8, 1, true), twice} << false;
        QTest::newRow("a null payment") << PaymentList{payment(9), nullptr, payment(10, 3)} << false;
    }
    void filingInBulk()
    {
        QFETCH(PaymentList, payments);
        QFETCH(bool, inBulk);
        // Filing one by one is the yardstick here: both the bulk index and the binder are measured
        // against it. It is given the list as it is, including the null or repeated payment.
        PaymentAttributeIndex oneByOne;
        for (const auto& p : payments)
            oneByOne.fileAll(p);
        PaymentAttributeIndex bulk;
        QCOMPARE(bulk.fileAllInBulk(payments), inBulk);
        // A refused list must leave nothing behind, because the one-by-one filing that follows
        // needs an index without half of the payments already in it.
        if (!inBulk) {
            QCOMPARE(bulk.memberCount(), 0);
            // The binder files such a list one by one.
            const auto data = binderWith(payments);
            const QString difference = differenceBetween(data->allIndexedPayments(), oneByOne);
            QVERIFY2(difference.isNull(), qPrintable(difference));
            return;
        }
        QString difference = differenceBetween(bulk, oneByOne);
        QVERIFY2(difference.isNull(), qPrintable(difference));
        // Only into an empty index: a second time changes nothing.
        if (!payments.isEmpty()) {
            // The index has members now, so the call has to be refused. The row without payments
            // is left out because its index is still empty and would accept the new payment.
            QVERIFY(!bulk.fileAllInBulk({payment(99)}));
            difference = differenceBetween(bulk, oneByOne);
            QVERIFY2(difference.isNull(), qPrintable(difference));
        }
        // Later changes re-file a payment filed in bulk like any other.
        if (payments.size() > 2) {
            // The message id is changed in the index only, not in the payment, and in both indexes
            // alike, so they stay comparable. The second and third payments are used, hence the
            // limit on the size above.
            bulk.file(payments.at(1), PaymentAttributeIndex::attributeNumber(QStringLiteral("msgId")),
                      QStringLiteral("MSG-X"));
            oneByOne.file(payments.at(1), PaymentAttributeIndex::attributeNumber(QStringLiteral("msgId")),
                          QStringLiteral("MSG-X"));
            // Members are identified by the address of the payment, so removal needs no value and
            // no former list to be named.
            bulk.removeAll(PaymentAttributeIndex::addressOf(payments.at(2).get()));
            oneByOne.removeAll(PaymentAttributeIndex::addressOf(payments.at(2).get()));
            difference = differenceBetween(bulk, oneByOne);
            QVERIFY2(difference.isNull(), qPrintable(difference));
        }
    }

    // Many distinct values coming and going under one attribute (lists made, emptied and their places
    // given out again, the look-up table growing and filling with emptied places): each value finds
    // exactly its payment, a value given up finds none, and the counts agree.
    void manyValuesComingAndGoing_data()
    {
        // Few payments over many rounds use the same places again and again, while many payments
        // over few rounds make the table grow.
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<int>("payments");
        QTest::addColumn<int>("rounds");
        QTest::newRow("texts, few") << "benName" << 3 << 40;
        QTest::newRow("texts, many") << "benName" << 700 << 6;
        QTest::newRow("amounts, many") << "amount" << 500 << 5;
        QTest::newRow("serials, many") << "serial" << 600 << 4;
    }
    void manyValuesComingAndGoing()
    {
        QFETCH(QString, attribute);
        QFETCH(int, payments);
        QFETCH(int, rounds);
        const int number = PaymentAttributeIndex::attributeNumber(attribute);
        QVERIFY(number >= 0);
        // Since p stays far below 100000, each pair of round and payment gives a different number:
        // round 1, payment 2 gives 100002 and "Name 100002". No value comes back in a later round,
        // and the serials start at 5000000, well away from the serials the payments are made with.
        const auto valueFor = [&attribute](int p, int round) -> QVariant {
            const qint64 n = qint64(round) * 100000 + p;
            if (attribute == QLatin1String("amount"))
                return QVariant::fromValue(*Decimal::fromParts(Decimal::Mantissa(n * 7 + 1), -2, false));
            if (attribute == QLatin1String("serial"))
                return QVariant(qlonglong(5000000 + n));
            return QVariant(QStringLiteral("Name %1").arg(n));
        };
        PaymentAttributeIndex index;
        PaymentList members;
        for (int p = 0; p < payments; ++p) {
            members.append(payment(p + 1));
            index.fileAll(members.last());
        }
        for (int round = 0; round < rounds; ++round) {
            // Every other payment in one direction, then the rest, so emptied places and new values mix.
            for (int pass = 0; pass < 2; ++pass) {
                // Pass 0 takes payments 0, 2, 4 and so on, pass 1 takes 1, 3, 5. Between the
                // passes, half of the payments have the new round's value and the rest still the
                // former one.
                for (int p = pass; p < payments; p += 2) {
                    const QVariant value = valueFor(p, round);
                    // The payment and the index are changed separately: file() is told the value
                    // and files the payment under it, leaving whatever list it was in.
                    members.at(p)->setValueForKey(attribute, value);
                    index.file(members.at(p), number, value);
                }
            }
            // As many values as payments means that each has its own and that none of the former
            // round is left. Setting valueCount() and values() against the same number shows that
            // the two agree.
            QCOMPARE(index.valueCount(number), qsizetype(payments));
            QCOMPARE(index.values(number).size(), qsizetype(payments));
            for (int p = 0; p < payments; ++p) {
                const PaymentList& found = index.payments(number, valueFor(p, round));
                QVERIFY2(found.size() == 1 && found.first() == members.at(p),
                         qPrintable(QStringLiteral("round %1, payment %2").arg(round).arg(p)));
                if (round > 0)
                    QVERIFY(index.payments(number, valueFor(p, round - 1)).isEmpty());
                // This asks the opposite question, from the payment to the key it is filed under.
                // The result is tested before it is read, because a payment that is not filed has
                // no key.
                const auto key =
                    index.filedKey(PaymentAttributeIndex::addressOf(members.at(p).get()), number);
                QVERIFY(key && *key == PaymentAttributeIndex::keyForValue(valueFor(p, round)));
            }
        }
        // Taken out one by one, the last leaves no value behind.
        for (const auto& member : std::as_const(members))
            index.removeAll(PaymentAttributeIndex::addressOf(member.get()));
        QCOMPARE(index.valueCount(number), qsizetype(0));
        QVERIFY(index.values(number).isEmpty());
        QCOMPARE(index.memberCount(), qsizetype(0));
    }

    // Seeded random edits, additions and removals; after each step every list matches a scan.
    void randomEditSequencesMatchAScan_data()
    {
        QTest::addColumn<quint32>("seed");
        // Each seed is a row of its own, so a failure names the sequence that has to be repeated.
        for (quint32 seed : {1u, 7u, 42u, 2024u, 31337u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void randomEditSequencesMatchAScan()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        PaymentList members;
        // The twelve payments are spread over the order numbers 0, 1 and 2 and over both kinds, so
        // current and done lists have members before the first edit.
        for (int i = 0; i < 12; ++i)
            members.append(payment(i + 1, i % 3, i % 2 == 1));
        const auto data = binderWith(members);
        PaymentList gone;
        // New payments start at serial 100, clear of the serials 1 to 12 given above.
        qint64 nextSerial = 100;
        for (int step = 0; step < 300; ++step) {
            // Of ten equally likely numbers, 0 to 5 edit a payment, 6 re-files one directly, 7
            // removes one, 8 lets a removed one announce a change, and 9 adds one. When the list
            // an action needs is empty, the step adds a payment instead, so the sequence recovers
            // from an empty binder.
            const quint32 action = random.bounded(10);
            if (action < 6 && !members.isEmpty()) {
                const auto p = members.at(random.bounded(int(members.size())));
                const Edit& edit = edits().at(random.bounded(int(edits().size())));
                const QVariant value = edit.values.at(random.bounded(int(edit.values.size())));
                editAndAnnounce(p, *data, edit.attribute, value);
            } else if (action == 6 && !members.isEmpty()) {
                // A direct re-filing that names a wrong former value.
                const auto p = members.at(random.bounded(int(members.size())));
                p->setBeneficiary(QStringLiteral("Direct"));
                data->indexPaymentWithOldValueAndNewValueForAttribute(
                    p, QStringLiteral("wrong"), QStringLiteral("Direct"), QStringLiteral("beneficiary"));
            } else if (action == 7 && !members.isEmpty()) {
                // The payment leaves the expected members together with the index, but is kept in
                // the list of gone ones so that later steps can let it announce changes.
                const auto p = members.takeAt(random.bounded(int(members.size())));
                data->removePaymentFromIndexes(p);
                gone.append(p);
            } else if (action == 8 && !gone.isEmpty()) {
                // A payment that left still announces changes: nothing of it comes back.
                const auto p = gone.at(random.bounded(int(gone.size())));
                editAndAnnounce(p, *data, QStringLiteral("msgId"), QStringLiteral("M1"));
            } else {
                const auto p = payment(nextSerial++, random.bounded(3), random.bounded(2) == 1);
                members.append(p);
                data->indexPaymentForAllAttributes(p);
            }
            // Scanning after each step and not just at the end ties a difference to the edit that
            // caused it; step and seed together name it.
            const QString difference = bindertest::differenceFromScan(*data, members);
            QVERIFY2(difference.isNull(),
                     qPrintable(QStringLiteral("step %1: %2").arg(step).arg(difference)));
        }
    }
    // The sort text of a date made once per day is the formatter's text of that very instant: in the
    // process's own zone, around the changes to and from summer time (the hour that does not exist, the
    // hour that occurs twice), far before 1970 and far after today, with the formatter in the same zone (the
    // day's text serves) and in another (each moment is formatted). One cache for all moments of a row,
    // asked in two orders.
    void daySortTextsEqualTheFormatter_data()
    {
        QTest::addColumn<QByteArray>("zone"); // empty: the process's own
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("formatterInZone");
        QTest::newRow("own zone") << QByteArray() << QDate(2024, 3, 31) << true;
        QTest::newRow("own zone, turn of the year") << QByteArray() << QDate(2023, 12, 31) << true;
        const QList<std::pair<const char*, QDate>> days = {
            {"Europe/Zurich", QDate(2024, 3, 31)},    {"Europe/Zurich", QDate(2024, 10, 27)},
            {"Europe/Zurich", QDate(1981, 3, 29)},    {"Europe/Zurich", QDate(1955, 7, 1)},
            {"Europe/Zurich", QDate(2150, 10, 26)},   {"Europe/Zurich", QDate(2025, 1, 15)},
            {"America/New_York", QDate(2024, 11, 3)}, {"Australia/Lord_Howe", QDate(2024, 4, 7)}};
        // Each day gives two rows that differ only in the formatter's zone. The half-hour change
        // on Lord Howe Island is among the days, so a shift is not always a full hour.
        for (const auto& [zone, day] : days) {
            for (const bool inZone : {true, false})
                QTest::addRow("%s %s, formatter %s", zone, qPrintable(day.toString(Qt::ISODate)),
                              inZone ? "in that zone" : "in the process's")
                    << QByteArray(zone) << day << inZone;
        }
    }
    void daySortTextsEqualTheFormatter()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        QFETCH(bool, formatterInZone);
        // The rows in the process's own zone need no zone file and run in any case; the named
        // zones are skipped where the system lacks them.
        if (!zone.isEmpty() &&
            !QFile::exists(QStringLiteral("/usr/share/zoneinfo/") + QString::fromLatin1(zone)))
            QSKIP("The system's time-zone data (tzdata) is not installed.");
        // The scope is held at function level, so the zone is still in force when the moments are
        // made and while the worker runs. Without a zone name it stays empty and nothing is
        // changed.
        std::optional<zvtest::TimeZoneScope> inZone;
        if (!zone.isEmpty())
            inZone.emplace(zone);
        // Formatters are made per thread with the zone that is the default then: a fresh thread sees it.
        const std::unique_ptr<icu::TimeZone> previous(icu::TimeZone::createDefault());
        if (!zone.isEmpty() && formatterInZone)
            icu::TimeZone::adoptDefault(
                icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.constData())));
        // These are local times, so they have to be made after the zone was switched. Each of the
        // three days gives 48 half hours and two moments a millisecond away from midnight, where a
        // day's text would first be wrong.
        QList<QDateTime> moments;
        for (int d = -1; d <= 1; ++d) {
            for (int minutes = 0; minutes < 24 * 60; minutes += 30)
                moments.append(QDateTime(day.addDays(d), QTime(0, 0).addSecs(minutes * 60)));
            moments.append(QDateTime(day.addDays(d), QTime(23, 59, 59, 999)));
            moments.append(QDateTime(day.addDays(d), QTime(0, 0, 0, 1)));
        }
        // For these two the date they carry need not be the local one. On 31 March 2024, 23:30 UTC
        // is already 01:30 on 1 April in Zurich, and 00:30 at five hours ahead of UTC is still
        // 20:30 on 30 March.
        moments.append(QDateTime(day, QTime(23, 30), Qt::UTC));
        moments.append(QDateTime(day, QTime(0, 30), Qt::OffsetFromUTC, 5 * 3600));
        moments.append(QDateTime());
        QStringList differences;
        // The worker collects texts instead of checking, since a failing check macro would only
        // return from the lambda. The list is written by this thread alone and read after the
        // join, so it needs no lock.
        std::thread worker([&moments, &differences] {
            LocalTimeOffsets offsets;
            DaySortTexts days;
            const auto check = [&](const QDateTime& moment) {
                const QString expected =
                    moment.isValid() ? DateFormat::formatYyyyMMdd(moment.toMSecsSinceEpoch()) : QString();
                const QString text = days.sortText(moment, offsets);
                // Qt treats a null and an empty string as equal, so the null state is compared
                // separately: an invalid moment must give a null text. Five differences are enough
                // for a readable message.
                if ((text != expected || text.isNull() != expected.isNull()) && differences.size() < 5)
                    differences << moment.toString(Qt::ISODateWithMs) + QStringLiteral(": ") + text +
                                       QStringLiteral(" instead of ") + expected;
            };
            for (const QDateTime& moment : moments)
                check(moment);
            // Going backwards, each day is entered from its end and after the day that follows it.
            // A day's text that was right only for rising moments would show here.
            for (auto it = moments.crbegin(); it != moments.crend(); ++it)
                check(*it);
        });
        worker.join();
        // The default is put back before the check, because a failing QVERIFY2 returns at once and
        // would leave the changed zone to the tests that follow.
        icu::TimeZone::setDefault(*previous);
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1String("; "))));
    }
};

ZV_TEST_CLASS(TestPaymentIndexes)
#include "tst_PaymentIndexes.moc"
