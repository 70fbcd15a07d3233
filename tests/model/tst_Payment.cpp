/*
 * Exercises the payment model through its attribute tables, its archive form, its account debiting
 * and its derived texts. Payments are filled by typed setters or by attribute name and then read
 * back the other way, so the tables and the accessors are checked against each other. For
 * archives, a payment or a hand-written record is encoded to bytes and decoded through a class set
 * that also knows the test kind. The slots build the payments they need themselves and pass
 * nothing on to one another; what they share is the constant class set, and one slot installs a
 * current binder for its own duration.
 */
#include "TestKinds.h"
#include "TestMain.h"
#include "foundation/DateHelpers.h"
#include "foundation/Localization.h"
#include "model/AllPayments.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <QTest>

namespace {

// The result is in local time at a fixed 9:30, so date() returns exactly the day passed in and two
// calls with the same arguments compare equal.
QDateTime day(int year, int month, int dayOfMonth)
{
    return QDateTime(QDate(year, month, dayOfMonth), QTime(9, 30));
}

// A payment with a value in every archived field.
std::shared_ptr<PaymentTestKind> filledPayment()
{
    // Matched beneficiaries and the pain.001 export options are not set here; a test that needs
    // them adds them to the returned payment. Each call makes a new object, so a caller may change
    // it freely.
    auto p = Entry::create<PaymentTestKind>();
    p->setBeneficiary(QStringLiteral("Muster"));
    p->setMemo(QStringLiteral("memo"));
    p->setAmount(Decimal::fromString(QStringLiteral("99.95")));
    p->setAccMyAccountNumber(QStringLiteral("1020"));
    p->setAccAccountNumber(QStringLiteral("4000"));
    p->setAccDate(QStringLiteral("01.02.2026"));
    p->setAccText(QStringLiteral("text"));
    p->setAccAnything(QStringLiteral("VAT8"));
    p->setStatus(12);
    p->setOReaderPostAccount(QStringLiteral("01-1234-5"));
    p->setOReaderBankAccount(QStringLiteral("123"));
    p->setOReaderLine(QStringLiteral("0100000099950>"));
    p->setDtaPaymentType(QStringLiteral("827"));
    p->setEzagPaymentType(QStringLiteral("22"));
    p->setOrderDate(day(2026, 2, 3));
    p->setOrderNumber(7);
    p->setDate(day(2026, 2, 4));
    p->setBenAccount(QStringLiteral("CH9300762011623852957"));
    p->setBenClearing(QStringLiteral("762"));
    p->setBenName(QStringLiteral("Muster AG"));
    p->setBenStreet(QStringLiteral("Bahnhofstrasse"));
    p->setBenStreetNumber(QStringLiteral("1"));
    p->setBenZip(QStringLiteral("8001"));
    p->setBenCity(QStringLiteral("Zürich"));
    // LI, like EUR for myCurrency below, differs from what a new payment starts with (CH and CHF).
    // A decoder that dropped the key and left the default in place would therefore be noticed in
    // the round trip.
    p->setBenCountryISO(QStringLiteral("LI"));
    p->setMyAccountName(QStringLiteral("Main"));
    p->setMyClearing(QStringLiteral("9000"));
    p->setMyBIC(QStringLiteral("POFICHBEXXX"));
    p->setMyAccount(QStringLiteral("80-2-2"));
    p->setMyCurrency(QStringLiteral("EUR"));
    p->setMyTaxesDebitAccount(QStringLiteral("80-5-5"));
    p->setMyName(QStringLiteral("Me"));
    p->setMyComplement(QStringLiteral("c/o"));
    p->setMyAdress(QStringLiteral("Weg 2"));
    p->setMyZip(QStringLiteral("3000"));
    p->setMyCity(QStringLiteral("Bern"));
    p->setMyType(QStringLiteral("1"));
    p->setMyBankNameShortUserDefined(QStringLiteral("PF"));
    p->setIsAccExported(3);
    p->setIsSalary(true);
    p->setIsExportable(true);
    p->setEBillTransactionID(QStringLiteral("EB1"));
    p->setIsUnseen(true);
    // Written in lower case: set by name, this attribute reads back in capitals, as the
    // normalisingAccessors rows show.
    p->setMyIBAN(QStringLiteral("ch5604835012345678009"));
    p->setMsgId(QStringLiteral("M1"));
    p->setPmtInfId(QStringLiteral("P1"));
    p->setEndToEndId(QStringLiteral("E1"));
    p->setInstrId(QStringLiteral("I1"));
    p->setIsoStatus(4);
    p->setBenBIC(QStringLiteral("UBSWCHZH80A"));
    // A list holding a map, so the archive has to carry nested containers and not just plain
    // values.
    p->setIsoReasons(QVariantList{QVariantMap{{QStringLiteral("reasonCode"), QStringLiteral("AC01")}}});
    // This attribute belongs to PaymentTestKind and not to Payment, which
    // valuesCopyBetweenKindsByCommonAttributes relies on.
    p->setBenReference(QStringLiteral("REF"));
    return p;
}

// A record as an earlier edition wrote it: legacy keys and a text where an amount and a date belong.
class LegacyRecord : public ArchiveObject
{
public:
    // The record is stored under the test kind's name. The decoder looks that name up in
    // testClasses() and so builds a real PaymentTestKind from the keys written below.
    QString archiveClassName() const override { return QStringLiteral("PaymentTestKind"); }
    // The chain runs from the class itself up to the root and has to begin with the name given by
    // archiveClassName.
    QStringList archiveClassChain() const override
    {
        return {QStringLiteral("PaymentTestKind"), QStringLiteral("Payment"), QStringLiteral("Entry"),
                QStringLiteral("NSObject")};
    }
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        // The serial has 19 digits and needs a 64-bit integer; a double could not hold it exactly,
        // and the test compares it to the last digit.
        coder.encodeObjectForKey(ArchiveValue(int64_t(2011010212000000001)), QStringLiteral("serial"));
        // This key is read into myBankNameShortUserDefined, but only when that newer key is not in
        // the archive.
        coder.encodeStringForKey(QStringLiteral("UBS"), QStringLiteral("myBankNameShort"));
        coder.encodeStringForKey(QStringLiteral("250.5"), QStringLiteral("amount"));
        // Day and month come without leading zeros, so the reader must accept 15.3.2024 as well as
        // the padded form 15.03.2024.
        coder.encodeStringForKey(QStringLiteral("15.3.2024"), QStringLiteral("date"));
        coder.encodeStringForKey(QStringLiteral("ch5604835012345678009"), QStringLiteral("myIBAN"));
        // A number where the payment keeps a text: 230 has to come back as the string "230".
        coder.encodeObjectForKey(ArchiveValue(int64_t(230)), QStringLiteral("benClearing"));
        coder.encodeBoolForKey(true, QStringLiteral("isSalary"));
        coder.encodeObjectForKey(ArchiveValue(int64_t(12)), QStringLiteral("status"));
    }
    // Records of this type are only written. Decoding goes through the factory registered for
    // PaymentTestKind, so this override has nothing to read.
    bool initWithCoder(KeyedUnarchiver&) override { return false; }
};

// A record whose pain.002 reasons are a list of 15 times one list of 15 times ... 30 levels deep: a small
// archive whose values would be copied out 15^29 times.
class SharedListsRecord : public ArchiveObject
{
public:
    // As with LegacyRecord, the borrowed name makes the decoder create a PaymentTestKind from this
    // hand-made content.
    QString archiveClassName() const override { return QStringLiteral("PaymentTestKind"); }
    QStringList archiveClassChain() const override
    {
        return {QStringLiteral("PaymentTestKind"), QStringLiteral("Payment"), QStringLiteral("Entry"),
                QStringLiteral("NSObject")};
    }
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        // The innermost list has a single text. Each of the 29 rounds then wraps the previous
        // level in a list that refers to it 15 times: after one round there are 15 paths to the
        // text, after two 225, after all of them 15^29, roughly 10^34. Only 30 different lists
        // exist, provided that the archiver writes a shared list once.
        ArchiveValue level(ArchiveArray::make({ArchiveValue("AC01")}));
        for (int i = 1; i < 30; ++i)
            level = ArchiveValue(ArchiveArray::make(std::vector<ArchiveValue>(15, level)));
        // A plain field beside the nested lists, so the test can tell that the rest of the record
        // was read even though the reasons were dropped.
        coder.encodeStringForKey(QStringLiteral("Muster AG"), QStringLiteral("benName"));
        coder.encodeObjectForKey(level, QStringLiteral("isoReasons"));
    }
    // Not used for reading, for the same reason as in LegacyRecord.
    bool initWithCoder(KeyedUnarchiver&) override { return false; }
};

// Gives the classes an archive may contain when these tests decode it. The reference stays valid
// for the whole run because the set is a function-local static.
const ArchiveClassSet& testClasses()
{
    // Built once, on the first call: the regular set is copied and the test kind added to the
    // copy, so AllPayments::archiveClassSet() itself still refuses PaymentTestKind.
    // archiveOfAnUnknownKindIsRefused depends on that difference.
    static const ArchiveClassSet classes = [] {
        ArchiveClassSet set = AllPayments::archiveClassSet();
        set.add(QStringLiteral("PaymentTestKind"), &PaymentTestKind::classArchiveInstance);
        return set;
    }();
    return classes;
}

} // namespace

// QtTest runs each private slot as a test. A slot with a twin ending in _data runs once for each
// row of that twin, and QFETCH names must match the column names given there.
class TestPayment : public QObject
{
    Q_OBJECT

private slots:
    // Each row names an attribute and gives the value expected from a new Payment (base) and from
    // a new PaymentTestKind (kind). An invalid QVariant means that the attribute is absent, which
    // is not the same as zero or an empty text.
    void newPaymentDefaults_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QVariant>("base");
        QTest::addColumn<QVariant>("kind");
        const QVariant chf(QStringLiteral("CHF"));
        // The one row where the two expectations differ: the test kind starts in EUR, while its
        // account currency in the next row stays CHF.
        QTest::newRow("currency") << "currency" << chf << QVariant(QStringLiteral("EUR"));
        QTest::newRow("myCurrency") << "myCurrency" << chf << chf;
        QTest::newRow("benCountryISO")
            << "benCountryISO" << QVariant(QStringLiteral("CH")) << QVariant(QStringLiteral("CH"));
        QTest::newRow("status") << "status" << QVariant(qlonglong(0)) << QVariant(qlonglong(0));
        QTest::newRow("orderNumber") << "orderNumber" << QVariant(qlonglong(0)) << QVariant(qlonglong(0));
        QTest::newRow("isAccExported") << "isAccExported" << QVariant(qlonglong(0)) << QVariant(qlonglong(0));
        QTest::newRow("isoStatus") << "isoStatus" << QVariant(qlonglong(0)) << QVariant(qlonglong(0));
        QTest::newRow("isSalary") << "isSalary" << QVariant(false) << QVariant(false);
        QTest::newRow("isExportable") << "isExportable" << QVariant(false) << QVariant(false);
        // The row label is shorter than the attribute name; the lookup uses the name in the first
        // column.
        QTest::newRow("express") << "wantsPain001ExpressHandling" << QVariant(false) << QVariant(false);
        QTest::newRow("batch") << "wantsPain001BatchBooking" << QVariant(false) << QVariant(false);
        QTest::newRow("amount") << "amount" << QVariant() << QVariant();
        QTest::newRow("benName") << "benName" << QVariant() << QVariant();
        QTest::newRow("date") << "date" << QVariant() << QVariant();
        // An empty text, not an absent value, in contrast to benName above.
        QTest::newRow("bankZip") << "bankZip" << QVariant(QStringLiteral("")) << QVariant(QStringLiteral(""));
        QTest::newRow("bankCountryISO")
            << "bankCountryISO" << QVariant(QStringLiteral("CH")) << QVariant(QStringLiteral("CH"));
    }
    void newPaymentDefaults()
    {
        QFETCH(QString, attribute);
        QFETCH(QVariant, base);
        QFETCH(QVariant, kind);
        QCOMPARE(Entry::create<Payment>()->valueForKey(attribute), base);
        QCOMPARE(Entry::create<PaymentTestKind>()->valueForKey(attribute), kind);
        auto payment = Entry::create<Payment>();
        // The serial and the creation time are given at creation and differ from run to run, so
        // they are checked by range and not by a fixed value in the rows.
        QVERIFY(payment->serial() > 0);
        QVERIFY(payment->createdRecently());
        QCOMPARE(payment->storedPain001AdviceType(), 0);
    }

    void attributeNamesAndRequestedFieldsComeFromTheTables()
    {
        auto base = Entry::create<Payment>();
        auto kind = Entry::create<PaymentTestKind>();
        const QStringList names = base->attributesNames();
        // The order of the names is part of what is checked, not just their presence: the first
        // three, the one at index 10 and the last are pinned. A new attribute changes the count of
        // 45 and, depending on its place, these positions too.
        QCOMPARE(names.mid(0, 3), (QStringList{"serial", "beneficiary", "memo"}));
        QCOMPARE(names.at(10), QStringLiteral("status"));
        QCOMPARE(names.last(), QStringLiteral("isExportable"));
        QCOMPARE(names.size(), 45);
        // myAccount is left out of the list although it can be set and read by name. Whatever
        // walks attributesNames(), such as copying between kinds, therefore passes over it.
        QVERIFY(!names.contains(QStringLiteral("myAccount")));
        // A kind's own attributes come after the inherited ones, so positions in the base list
        // hold for the kind as well.
        QCOMPARE(kind->attributesNames(), names + QStringList{QStringLiteral("benReference")});
        QVERIFY(base->requestedFields().isEmpty());
        QCOMPARE(kind->requestedFields(), (QStringList{"benName", "amount", "benClearing"}));
        // Both test kinds must ask for the same fields in the same order, since the lists are
        // compared element by element.
        QCOMPARE(Entry::create<PaymentTestDeprecated>()->requestedFields(), kind->requestedFields());
    }

    // Every listed attribute and a few unlisted ones: set by name, read by name, ordered by its comparator.
    void everyAttributeThroughTheTable_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QVariant>("low");
        QTest::addColumn<QVariant>("high");
        // The literals are read as UTF-8 because some rows hold umlauts, such as Zürich; reading
        // them as Latin-1 would turn each umlaut into two wrong characters.
        const auto text = [](const char* a, const char* b) {
            return std::pair(QVariant(QString::fromUtf8(a)), QVariant(QString::fromUtf8(b)));
        };
        const auto number = [](qlonglong a, qlonglong b) { return std::pair(QVariant(a), QVariant(b)); };
        // In each pair the first value must sort strictly before the second, and several pairs are
        // picked so that plain text order would fail: "Beta" precedes "alpha" by character code,
        // "10" precedes "9.95", "12" precedes "3", and "01.01.2026" precedes "31.12.2025". The
        // rows up to isExportable match the 45 listed names of Payment; those after it are
        // unlisted there.
        const QList<std::pair<const char*, std::pair<QVariant, QVariant>>> rows = {
            {"serial", number(2026010100000000001, 2026010100000000002)},
            {"beneficiary", text("alpha", "Beta")},
            {"memo", text("a", "b")},
            {"amount", {QVariant::fromValue(*Decimal::fromString("9.95")), QVariant::fromValue(Decimal(10))}},
            {"currency", text("CHF", "EUR")},
            {"accMyAccountNumber", text("1000", "1020")},
            {"accAccountNumber", text("4000", "4400")},
            {"accDate", text("31.12.2025", "01.01.2026")},
            {"accText", text("a", "z")},
            {"accAnything", text("V1", "V2")},
            {"status", number(1, 2)},
            {"oReaderPostAccount", text("01-1-1", "01-2-2")},
            {"oReaderBankAccount", text("1", "2")},
            {"oReaderLine", text("1", "2")},
            {"dtaPaymentType", text("826", "827")},
            {"ezagPaymentType", text("21", "22")},
            {"orderDate", {QVariant(day(2026, 1, 1)), QVariant(day(2026, 1, 2))}},
            {"orderNumber", number(3, 12)},
            {"date", {QVariant(day(2025, 12, 31)), QVariant(day(2026, 1, 2))}},
            {"benAccount", text("CH9300762011623852957", "CH9300762011623852958X")},
            {"benClearing", text("762", "8390")},
            {"benName", text("Ärzte", "Ötzi")},
            {"benZip", text("3000", "8001")},
            {"benCity", text("Bern", "Zürich")},
            {"benCountryISO", text("CH", "LI")},
            {"isSalary", {QVariant(false), QVariant(true)}},
            {"myAccountName", text("A", "B")},
            {"myIBAN", text("CH1", "CH2")},
            {"myClearing", text("700", "9000")},
            {"myBIC", text("A", "B")},
            {"myCurrency", text("CHF", "EUR")},
            {"myTaxesDebitAccount", text("1", "2")},
            {"myName", text("A", "B")},
            {"myComplement", text("A", "B")},
            {"myAdress", text("A", "B")},
            {"myZip", text("1000", "2000")},
            {"myCity", text("A", "B")},
            {"myType", text("1", "2")},
            {"msgId", text("1", "2")},
            {"pmtInfId", text("1", "2")},
            {"endToEndId", text("1", "2")},
            {"instrId", text("1", "2")},
            {"myBankNameShortUserDefined", text("A", "B")},
            {"isAccExported", number(0, 3)},
            {"isExportable", {QVariant(false), QVariant(true)}},
            {"myAccount", text("80-1-1", "80-2-2")},
            {"benStreet", text("A", "B")},
            {"eBillTransactionID", text("1", "2")},
            {"isoStatus", number(0, 4)},
            {"benBIC", text("A", "B")},
            {"benReference", text("1", "2")},
        };
        for (const auto& [name, values] : rows)
            QTest::newRow(name) << QString::fromLatin1(name) << values.first << values.second;
    }
    void everyAttributeThroughTheTable()
    {
        QFETCH(QString, attribute);
        QFETCH(QVariant, low);
        QFETCH(QVariant, high);
        auto a = Entry::create<PaymentTestKind>();
        auto b = Entry::create<PaymentTestKind>();
        // Setting alone would not show that the attribute is readable: write-only names are
        // accepted by setValueForKey too, yet respondsToAttribute says no to them.
        QVERIFY(a->respondsToAttribute(attribute));
        QVERIFY(a->setValueForKey(attribute, low));
        QVERIFY(b->setValueForKey(attribute, high));
        QCOMPARE(a->valueForKey(attribute), low);
        QCOMPARE(b->valueForKey(attribute), high);
        // The result must be exactly -1, 0 or 1, not merely negative or positive, and swapping the
        // two payments must flip the sign.
        QCOMPARE(a->compareForAttribute(*b, attribute), -1);
        QCOMPARE(b->compareForAttribute(*a, attribute), 1);
        QCOMPARE(a->compareForAttribute(*a, attribute), 0);
        // Not every attribute needs a comparator of its own, so a null result skips the direct
        // call. Status is also left out here, which means nothing in this test fixes the order its
        // own comparator gives. The raw pointer is needed because a shared pointer has no ->*
        // operator.
        if (const Entry::Comparator comparator = Entry::comparatorForAttribute(attribute);
            comparator && attribute != QLatin1String("status"))
            QCOMPARE((a.get()->*comparator)(*b), -1);
        // Clearing by name gives the absent value (or the plain default for flags and numbers).
        a->setValueForKey(attribute, QVariant());
        const QVariant cleared = a->valueForKey(attribute);
        QVERIFY(!cleared.isValid() || cleared == QVariant(false) || cleared == QVariant(qlonglong(0)));
    }

    void writeOnlyAttributesAreAcceptedAndDropped()
    {
        auto payment = Entry::create<Payment>();
        // The setter returns true for these names, so a caller feeding in old data sees no
        // failure, but the value cannot be read back.
        for (const char* name :
             {"benCommunications", "finalBenZip", "bankPostAccount", "isUrgent", "isHanded"}) {
            QVERIFY2(payment->setValueForKey(QString::fromLatin1(name), QStringLiteral("1")), name);
            QVERIFY(!payment->respondsToAttribute(QString::fromLatin1(name)));
        }
        // A computed attribute is refused with false, the same answer as for a name that does not
        // exist.
        QVERIFY(!payment->setValueForKey(QStringLiteral("calculatedStatus"), 3));
        QVERIFY(!payment->setValueForKey(QStringLiteral("noSuchAttribute"), 3));
    }

    void normalisingAccessors_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QVariant>("expected");
        // Leading zeros go, so "00762" and "762" become the same clearing number.
        QTest::newRow("clearing zeros")
            << "benClearing" << QVariant(QStringLiteral("00762")) << QVariant(QStringLiteral("762"));
        // Text without digits ends up as "0" and not as an absent value; only a missing input, as
        // in the next row, stays absent.
        QTest::newRow("clearing letters")
            << "benClearing" << QVariant(QStringLiteral("abc")) << QVariant(QStringLiteral("0"));
        QTest::newRow("clearing nil") << "benClearing" << QVariant() << QVariant();
        // A number is accepted by name and kept as text.
        QTest::newRow("clearing number")
            << "benClearing" << QVariant(qlonglong(8390)) << QVariant(QStringLiteral("8390"));
        // Grouping spaces are removed and letters turned into capitals, so the same IBAN compares
        // equal however it was typed.
        QTest::newRow("iban grouped")
            << "benAccount" << QVariant(QStringLiteral("ch93 0076 2011 6238 5295 7"))
            << QVariant(QStringLiteral("CH9300762011623852957"));
        // A postal account is left alone: its hyphens must survive the clean-up that IBANs get in
        // the same field.
        QTest::newRow("postal account") << "benAccount" << QVariant(QStringLiteral("01-12345-6"))
                                        << QVariant(QStringLiteral("01-12345-6"));
        QTest::newRow("my iban") << "myIBAN" << QVariant(QStringLiteral("ch5604835012345678009"))
                                 << QVariant(QStringLiteral("CH5604835012345678009"));
    }
    void normalisingAccessors()
    {
        QFETCH(QString, attribute);
        QFETCH(QVariant, input);
        QFETCH(QVariant, expected);
        auto payment = Entry::create<Payment>();
        payment->setValueForKey(attribute, input);
        QCOMPARE(payment->valueForKey(attribute), expected);
    }

    void archiveRoundTripIsEqualFieldByField()
    {
        const auto original = filledPayment();
        auto matched = filledPayment();
        // The same object is entered twice on purpose, so that the identity check after decoding
        // has something shared to find.
        original->setMatchedBeneficiaries({matched, matched});
        // The three export options get values other than their defaults; otherwise the checks at
        // the end could not tell "not archived" from "archived and restored".
        original->setWantsPain001BatchBooking(true);
        original->setWantsPain001ExpressHandling(true);
        original->setPain001AdviceType(6);
        QString error;
        const QByteArray data = original->archivedData(&error);
        QVERIFY2(!data.isEmpty(), qPrintable(error));
        // The cast yields null both when decoding failed and when the result is of another class,
        // so a single check covers the two cases.
        const auto decoded = std::dynamic_pointer_cast<PaymentTestKind>(
            Entry::entryWithArchivedData(data, testClasses(), &error));
        QVERIFY2(decoded, qPrintable(error));
        // allNames() goes beyond attributesNames() and includes unlisted names. The two export
        // options are skipped because they are not archived and must differ here; createdRecently
        // is not compared either.
        for (const QString& name : original->attributeTable().allNames()) {
            if (name == QLatin1String("wantsPain001ExpressHandling") ||
                name == QLatin1String("wantsPain001BatchBooking") || name == QLatin1String("createdRecently"))
                continue;
            QVERIFY2(decoded->valueForKey(name) == original->valueForKey(name), qPrintable(name));
        }
        QCOMPARE(decoded->serial(), original->serial());
        QCOMPARE(decoded->creationDate(), original->creationDate());
        QCOMPARE(decoded->benStreet(), original->benStreet());
        QCOMPARE(decoded->isUnseen(), true);
        // The matched beneficiaries come back as payments, shared as they were.
        QCOMPARE(decoded->matchedBeneficiaries().size(), 2);
        // Compares pointers, not contents: the object that was listed twice must be decoded as one
        // object, not as two equal copies.
        QCOMPARE(decoded->matchedBeneficiaries()[0], decoded->matchedBeneficiaries()[1]);
        QCOMPARE(decoded->matchedBeneficiaries()[0]->benName(), matched->benName());
        // The export options are not archived.
        QVERIFY(!decoded->wantsPain001BatchBooking());
        QVERIFY(!decoded->wantsPain001ExpressHandling());
        QCOMPARE(decoded->storedPain001AdviceType(), 0);
    }

    // Each record hands the archiver lists and maps built for the occasion (reasons, matched beneficiaries);
    // many records of one shape in one archive keep their own.
    void archiveOfManyPaymentsKeepsEachOnesValues()
    {
        auto root = ArchiveArray::make({}, true);
        const int count = 60;
        for (int i = 0; i < count; ++i) {
            auto payment = filledPayment();
            // The index goes into both the reason code and the matched name, so a record that came
            // back with a neighbour's list would show it: payment 7 must return R7 and "Matched
            // 7".
            payment->setIsoReasons(
                QVariantList{QVariantMap{{QStringLiteral("reasonCode"), QStringLiteral("R%1").arg(i)}}});
            auto matched = filledPayment();
            matched->setBenName(QStringLiteral("Matched %1").arg(i));
            payment->setMatchedBeneficiaries({matched});
            root->items.emplace_back(payment);
        }
        QString error;
        const QByteArray data = KeyedArchiver::archivedDataWithRootObject(ArchiveValue(root), &error);
        QVERIFY2(!data.isEmpty(), qPrintable(error));
        const ArchiveValue back = KeyedUnarchiver::unarchivedObjectOfClasses(testClasses(), data, &error);
        QVERIFY2(!back.isNil(), qPrintable(error));
        // The list size is cast to int because QCOMPARE expects both sides to have the same type.
        QCOMPARE(int(back.elements().size()), count);
        for (int i = 0; i < count; ++i) {
            const auto payment = back.elements()[size_t(i)].toObjectOfClass<PaymentTestKind>();
            QVERIFY(payment);
            // The reasons are optional, so their presence is checked before they are dereferenced
            // in the next lines.
            QVERIFY(payment->isoReasons());
            QCOMPARE(payment->isoReasons()->size(), 1);
            QCOMPARE(payment->isoReasons()->at(0).toMap().value(QStringLiteral("reasonCode")).toString(),
                     QStringLiteral("R%1").arg(i));
            QCOMPARE(payment->matchedBeneficiaries().size(), 1);
            QCOMPARE(payment->matchedBeneficiaries()[0]->benName(), QStringLiteral("Matched %1").arg(i));
        }
    }

    // Lists shared many times over are read once; copied out for the record they are dropped, not expanded.
    void sharedListsDoNotExpandWhenRead()
    {
        QString error;
        const QByteArray data = KeyedArchiver::archivedDataWithRootObject(
            ArchiveValue(std::make_shared<SharedListsRecord>()), &error);
        // The limit of 4000 bytes shows that the shared lists were written as references; written
        // out in full, they would not fit in any memory.
        QVERIFY2(!data.isEmpty() && data.size() < 4000, qPrintable(error));
        const auto payment = std::dynamic_pointer_cast<PaymentTestKind>(
            Entry::entryWithArchivedData(data, testClasses(), &error));
        QVERIFY2(payment, qPrintable(error));
        QCOMPARE(payment->benName(), QStringLiteral("Muster AG"));
        // Absent and empty reasons are both accepted; what matters is that decoding finishes and
        // that the rest of the record is kept.
        QVERIFY(!payment->isoReasons() || payment->isoReasons()->isEmpty());
    }

    void archiveOfAnUnknownKindIsRefused()
    {
        const QByteArray data = filledPayment()->archivedData();
        QString error;
        // The regular class set lacks the test kind, so the result is null, and the error must
        // name the refused class so that the cause can be found.
        QVERIFY(!Entry::entryWithArchivedData(data, AllPayments::archiveClassSet(), &error));
        QVERIFY(error.contains(QLatin1String("PaymentTestKind")));
        // The bytes start with the binary property list signature, so the refusal has to come from
        // reading the content behind it and not from a missing header.
        QVERIFY(!Entry::entryWithArchivedData(QByteArray("bplist00garbage"), testClasses(), &error));
        QVERIFY(!error.isEmpty());
    }

    void legacyArchiveKeysAndValues()
    {
        QString error;
        const QByteArray data =
            KeyedArchiver::archivedDataWithRootObject(ArchiveValue(std::make_shared<LegacyRecord>()), &error);
        QVERIFY2(!data.isEmpty(), qPrintable(error));
        const auto payment = std::dynamic_pointer_cast<PaymentTestKind>(
            Entry::entryWithArchivedData(data, testClasses(), &error));
        QVERIFY2(payment, qPrintable(error));
        QCOMPARE(payment->serial(), Q_INT64_C(2011010212000000001));
        QCOMPARE(payment->myBankNameShortUserDefined(), QStringLiteral("UBS"));
        // The archive held the text "250.5"; two decimals are requested, hence the added zero.
        QCOMPARE(payment->amount()->toString(2, Decimal::RoundingMode::Bankers), QStringLiteral("250.50"));
        QCOMPARE(payment->date().date(), QDate(2024, 3, 15));
        QCOMPARE(payment->myIBAN(), QStringLiteral("CH5604835012345678009"));
        QCOMPARE(payment->benClearing(), QStringLiteral("230"));
        QVERIFY(payment->isSalary());
        // The status is optional, and an archived 12 has to come back as a present value, unlike
        // the order number below.
        QCOMPARE(payment->status(), std::optional<int>(12));
        // Missing keys leave the fields absent, not at the defaults of a new payment.
        QVERIFY(payment->currency().isNull());
        // A new payment would have CHF here, so this shows that decoding does not start from the
        // defaults.
        QVERIFY(payment->myCurrency().isNull());
        QVERIFY(!payment->orderNumber());
        QVERIFY(payment->benCountryISO().isNull());
        // The current key wins over the legacy one.
        payment->initWithArchiveValues(
            {{QStringLiteral("myBankNameShort"), QStringLiteral("UBS")},
             {QStringLiteral("myBankNameShortUserDefined"), QStringLiteral("Mine")}});
        QCOMPARE(payment->myBankNameShortUserDefined(), QStringLiteral("Mine"));
    }

    void valuesCopyBetweenKindsByCommonAttributes()
    {
        const auto source = filledPayment();
        // Makes the target in two steps, a blank instance followed by init(), where other tests
        // use Entry::create. The static cast is needed because the blank instance comes back as a
        // more general pointer.
        auto target = std::static_pointer_cast<Payment>(Payment::classBlankInstance());
        target->init();
        auto result = Payment::paymentWithAllValuesOfPaymentMappedToPayment(*source, target);
        // The target is filled in place and returned; no new payment is made.
        QCOMPARE(result, target);
        // The names come from the target, since the source has one attribute more. They include
        // serial, so after the copy the target has the source's serial number and no longer its
        // own.
        for (const QString& name : target->attributesNames())
            QVERIFY2(target->valueForKey(name) == source->valueForKey(name), qPrintable(name));
        QVERIFY(!target->respondsToAttribute(QStringLiteral("benReference")));
        QVERIFY(target->myAccount().isNull()); // not a listed attribute
        // Back into a kind: its own field stays as it was.
        auto kind = Entry::create<PaymentTestKind>();
        // The base payment has no benReference to offer, so the new kind keeps its own, still
        // absent, value while the common fields are overwritten.
        Payment::paymentWithAllValuesOfPaymentMappedToPayment(*target, kind);
        QVERIFY(kind->benReference().isNull());
        QCOMPARE(kind->benName(), source->benName());
    }

    void resetsForPasting()
    {
        auto payment = filledPayment();
        // filledPayment sets this to 4; the reset is tried here on a payment whose ISO status is
        // 0, while the second payment below goes in with the 4.
        payment->setIsoStatus(0);
        payment->resetPastedPayment();
        // The order number becomes 0 and is not removed, whereas the dates and message ids do
        // become absent.
        QCOMPARE(payment->orderNumber(), std::optional<qint64>(0));
        QVERIFY(!payment->orderDate().isValid());
        QVERIFY(!payment->date().isValid());
        QVERIFY(payment->accDate().isNull());
        QVERIFY(payment->msgId().isNull() && payment->eBillTransactionID().isNull());
        QVERIFY(!payment->isoReasons());
        QVERIFY(payment->myAccountName().isNull());
        QCOMPARE(payment->myCurrency(), QStringLiteral("EUR")); // kept when detached
        QCOMPARE(payment->isAccExported(), std::optional<int>(0));
        QVERIFY(!payment->isExportable());
        QCOMPARE(payment->status(), std::optional<int>(7)); // salary, complete, not marked

        auto keeping = filledPayment();
        // The gentler reset leaves the account name and the payment date in place, both of which
        // the full reset above clears.
        keeping->resetPastedPaymentButDatesAndMyAccount();
        QCOMPARE(keeping->myAccountName(), QStringLiteral("Main"));
        QVERIFY(keeping->date().isValid());
    }

    void debitFromOwnAccounts()
    {
        // Must be declared before the scope object below: locals are destroyed in reverse order,
        // so the binder is still alive when the scope ends.
        FakeCurrentBinder binder;
        const auto main =
            binder.add(QStringLiteral("Main"), QStringLiteral("9000"), QStringLiteral("80-2-2"));
        main->setMyIBAN(QStringLiteral("ch5604835012345678009"));
        main->setMyName(QStringLiteral("Me"));
        main->setMyAdress(QStringLiteral("Weg 2"));
        main->setMyZip(QStringLiteral("3000"));
        main->setMyCity(QStringLiteral("Bern"));
        ScopedCurrentBinder scope(&binder);
        auto payment = Entry::create<Payment>();
        // The account is looked up by name in the current binder, so the scope above has to be in
        // place first.
        payment->debitPaymentWithMyAccountNamed(QStringLiteral("Main"));
        QCOMPARE(payment->myAccount(), QStringLiteral("80-2-2"));
        QCOMPARE(payment->myIBAN(), QStringLiteral("CH5604835012345678009"));
        QCOMPARE(payment->myType(), main->myType()); // the account's answer, not its stored value
        QVERIFY(payment->isPostPayment());
        QVERIFY(payment->areMyAccountFieldsCompleted());
        // An unknown name detaches the payment: account name and number are cleared, but the IBAN
        // of the earlier debit stays. A remaining IBAN is thus no sign that an account is
        // attached; areMyAccountFieldsCompleted() has to be asked.
        payment->debitPaymentWithMyAccountNamed(QStringLiteral("Unknown"));
        QVERIFY(payment->myAccountName().isNull());
        QVERIFY(payment->myAccount().isNull());
        QCOMPARE(payment->myCurrency(), QStringLiteral("CHF"));
        QCOMPARE(payment->myIBAN(), QStringLiteral("CH5604835012345678009"));
        QVERIFY(!payment->areMyAccountFieldsCompleted());
        // A null name is treated as no account and leaves the payment detached.
        payment->debitPaymentWithMyAccountNamed(QString());
        QVERIFY(payment->myAccountName().isNull());
    }

    // The binder debits a payment that has no account name with the account itself: the same fields but
    // the IBAN, the account number in its display form.
    void debitWithTheAccountItself()
    {
        auto account = MyAccount::create();
        account->setMyAccountName(QStringLiteral("Firm"));
        account->setMyClearing(QStringLiteral("700"));
        // Entered in lower case without spaces; the payment receives it in capitals and in groups
        // of four.
        account->setMyAccount(QStringLiteral("ch9300762011623852957"));
        account->setMyCurrency(QStringLiteral("EUR"));
        account->setMyBankNameShortUserDefined(QStringLiteral("zkb"));
        auto payment = Entry::create<Payment>();
        // Set beforehand to a different IBAN from the account's number, so the check below can see
        // that the debit leaves it alone.
        payment->setMyIBAN(QStringLiteral("CH5604835012345678009"));
        payment->debitPaymentWithMyAccount(account.get());
        QCOMPARE(payment->myAccountName(), QStringLiteral("Firm"));
        QCOMPARE(payment->myClearing(), QStringLiteral("700"));
        QCOMPARE(payment->myAccount(), QStringLiteral("CH93 0076 2011 6238 5295 7"));
        QCOMPARE(payment->myCurrency(), QStringLiteral("EUR"));
        QCOMPARE(payment->myBankNameShortUserDefined(), QStringLiteral("zkb"));
        QCOMPARE(payment->myIBAN(), QStringLiteral("CH5604835012345678009")); // not copied by this form
        // A null account is allowed and detaches the payment. The name and clearing go, but the
        // currency stays at EUR and does not fall back to CHF.
        payment->debitPaymentWithMyAccount(nullptr);
        QVERIFY(payment->myAccountName().isNull());
        QVERIFY(payment->myClearing().isNull());
        QCOMPARE(payment->myCurrency(), QStringLiteral("EUR"));
    }

    void amountsInCentsAgreeWithTotals_data()
    {
        QTest::addColumn<QVariant>("amount");
        QTest::addColumn<QString>("comma");
        QTest::addColumn<QString>("cents");
        // 0.05 has no exact binary form, yet the amount has to give exactly 5 cents, without a
        // trace of the double's error.
        QTest::newRow("five cents") << QVariant(0.05) << QStringLiteral("0,05") << QStringLiteral("5");
        QTest::newRow("half") << QVariant(1234.5) << QStringLiteral("1234,50") << QStringLiteral("123450");
        // A payment without an amount counts as zero in both forms, so totals need no special case
        // for it.
        QTest::newRow("none") << QVariant() << QStringLiteral("0,00") << QStringLiteral("0");
        // The amount may also arrive as text when it is set by name.
        QTest::newRow("tenths") << QVariant(QStringLiteral("0.1")) << QStringLiteral("0,10")
                                << QStringLiteral("10");
    }
    void amountsInCentsAgreeWithTotals()
    {
        QFETCH(QVariant, amount);
        QFETCH(QString, comma);
        QFETCH(QString, cents);
        auto payment = Entry::create<Payment>();
        payment->setValueForKey(QStringLiteral("amount"), amount);
        QCOMPARE(payment->amountStringWithComma(QStringLiteral(",")), comma);
        QCOMPARE(payment->amountAsDecimal().toString(0, Decimal::RoundingMode::Bankers), cents);
    }

    void totalOfManyAmountsEqualsSumOfWrittenAmounts()
    {
        Decimal totalCents;
        Decimal writtenSum;
        for (int i = 0; i < 1000; ++i) {
            auto payment = Entry::create<Payment>();
            // The amounts run 0.105, 0.115, 0.125 and so on, so each lies about half a cent
            // between two whole cents, where rounding matters most.
            payment->setValueForKey(QStringLiteral("amount"), 0.005 + i * 0.01 + 0.1);
            totalCents = totalCents + payment->amountAsDecimal();
            writtenSum =
                writtenSum + *Decimal::fromString(payment->amountStringWithComma(QStringLiteral(".")));
        }
        // Holds only if amountAsDecimal() and the written text round each payment alike. If one of
        // them kept the fraction and rounded just the total, differences of up to half a cent per
        // payment could add up over 1000 payments. The written sum is in whole units, hence the
        // factor of 100.
        QCOMPARE(totalCents.toString(0, Decimal::RoundingMode::Bankers),
                 (writtenSum * Decimal(100)).toString(0, Decimal::RoundingMode::Bankers));
    }

    // The year, month and quarter of the payment's date and of its order's date are those of the local day,
    // whatever the date's time spec; without a date, today's.
    void periodTexts_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::newRow("local time") << QDateTime(QDate(2026, 8, 14), QTime(12, 0));
        QTest::newRow("local, last minute of the year") << QDateTime(QDate(2025, 12, 31), QTime(23, 59));
        // In a zone east of UTC by an hour, this moment is already 1 April, so the expected
        // quarter is Q2 there and Q1 in UTC itself.
        QTest::newRow("UTC, end of a quarter") << QDateTime(QDate(2025, 3, 31), QTime(23, 30), Qt::UTC);
        // 23:30 at two hours west is 01:30 UTC on 1 January 2024, so for a local zone of UTC the
        // year must be 2024 although the stored date says 2023.
        QTest::newRow("two hours west of UTC, on new year's eve")
            << QDateTime(QDate(2023, 12, 31), QTime(23, 30), Qt::OffsetFromUTC, -7200);
        // The opposite case: 00:30 at five hours east is 19:30 UTC on 31 December 2023, which
        // makes the year 2023 for a local zone of UTC.
        QTest::newRow("east of UTC, just after new year")
            << QDateTime(QDate(2024, 1, 1), QTime(0, 30), Qt::OffsetFromUTC, 5 * 3600);
        // An invalid date; the payment and the date helpers must then agree on the same fallback.
        QTest::newRow("none") << QDateTime();
    }
    void periodTexts()
    {
        QFETCH(QDateTime, date);
        auto payment = Entry::create<Payment>();
        payment->setDate(date);
        payment->setOrderDate(date);
        QCOMPARE(payment->paymentsYear(), yearString(date));
        QCOMPARE(payment->paymentsMonth(), monthString(date));
        QCOMPARE(payment->paymentsQuarter(), quarterString(date));
        QCOMPARE(payment->ordersYear(), yearString(date));
        QCOMPARE(payment->ordersMonth(), monthString(date));
        QCOMPARE(payment->ordersQuarter(), quarterString(date));
        // A second check that does not use the date helpers, so an error shared by them and the
        // payment would still show. It covers year and month, and the month has no leading zero.
        // An invalid date has no local day to compare with.
        if (date.isValid()) {
            const QDate local = date.toLocalTime().date();
            QCOMPARE(payment->paymentsYear(), QString::number(local.year()));
            QCOMPARE(payment->paymentsMonth(), QString::number(local.month()));
        }
    }

    // The amount in cents, negated, as the binder files it: whole cents are written directly, zero, finer
    // fractions (rounded half to even), huge amounts and not-a-number by decimal arithmetic; each row's text
    // is also what that arithmetic gives.
    void amountAsDecimalString_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cents") << QStringLiteral("12.34") << QStringLiteral("-1234");
        QTest::newRow("trailing zero kept in the amount")
            << QStringLiteral("12.30") << QStringLiteral("-1230");
        QTest::newRow("one decimal") << QStringLiteral("0.5") << QStringLiteral("-50");
        QTest::newRow("whole francs") << QStringLiteral("7") << QStringLiteral("-700");
        // The sign is turned round: a negative amount gives a plain 305, without a plus sign.
        QTest::newRow("negative amount") << QStringLiteral("-3.05") << QStringLiteral("305");
        // 1e2 is 100 units, hence 10000 cents; the exponent has to be applied before the digits
        // are written.
        QTest::newRow("positive exponent") << QStringLiteral("1e2") << QStringLiteral("-10000");
        // This row and the next lie one cent apart, on either side of the limit between direct
        // writing and decimal arithmetic, so a slip at the border would show.
        QTest::newRow("largest direct mantissa")
            << QStringLiteral("999999999999.99") << QStringLiteral("-99999999999999");
        QTest::newRow("past the direct mantissa")
            << QStringLiteral("1000000000000.00") << QStringLiteral("-100000000000000");
        QTest::newRow("exponent past the direct range") << QStringLiteral("1e3") << QStringLiteral("-100000");
        QTest::newRow("zero") << QStringLiteral("0.00") << QStringLiteral("0");
        // Neither form of zero may come out as "-0".
        QTest::newRow("negative zero") << QStringLiteral("-0") << QStringLiteral("0");
        // 0.005 is half a cent and goes to the even 0; 0.015 in the next row is one and a half
        // cents and goes to the even 2, so rounding half down would fail there.
        QTest::newRow("half cent to even, down") << QStringLiteral("0.005") << QStringLiteral("0");
        QTest::newRow("half cent to even, up") << QStringLiteral("0.015") << QStringLiteral("-2");
        QTest::newRow("none") << QString() << QStringLiteral("0");
    }
    void amountAsDecimalString()
    {
        QFETCH(QString, amount);
        QFETCH(QString, expected);
        auto payment = Entry::create<Payment>();
        // A null text stands for a payment without an amount and must not reach fromString, whose
        // result would then decide the row.
        payment->setAmount(amount.isNull() ? std::nullopt : Decimal::fromString(amount));
        QCOMPARE(payment->amountAsDecimalString(), expected);
        // Calculates the same text by plain decimal arithmetic, so the direct way of writing it
        // cannot drift from the general one.
        QCOMPARE(payment->amountAsDecimalString(),
                 (payment->amountAsDecimal() * Decimal(-1)).toString(0, Decimal::RoundingMode::Bankers));
    }

    void derivedValues()
    {
        auto payment = Entry::create<Payment>();
        // Without bank data the separating space is still there, while the beneficiary's line
        // below is null when nothing is set.
        QCOMPARE(payment->printedBankZipCityString(), QStringLiteral(" "));
        QVERIFY(payment->printedBenZipCityString().isNull());
        QVERIFY(payment->dateString().isNull());
        payment->setDateAndAccDate(day(2026, 3, 5));
        QCOMPARE(payment->dateString(), QStringLiteral("05.03.2026"));
        QCOMPARE(payment->accDate(), QStringLiteral("05.03.2026"));
        // The accounting date is filled only while it is absent: this second call moves the
        // payment date to 1 April but leaves accDate at 05.03.2026. The forced form below
        // overwrites it.
        payment->setDateAndAccDate(day(2026, 4, 1));
        QCOMPARE(payment->accDate(), QStringLiteral("05.03.2026"));
        payment->setDateAndAccDateForced(day(2026, 4, 1));
        QCOMPARE(payment->accDate(), QStringLiteral("01.04.2026"));
        QCOMPARE(payment->paymentsQuarter(), QStringLiteral("Q2"));
        // Year, month and day in this order make text order the same as date order.
        QCOMPARE(payment->valueForKey(QStringLiteral("dateStringForSort")),
                 QVariant(QStringLiteral("20260401")));
        payment->setAmount(Decimal::fromString(QStringLiteral("12.30")));
        QCOMPARE(payment->amountAsDecimalString(), QStringLiteral("-1230"));
        QVERIFY(!payment->isEBill());
        payment->setEBillTransactionID(QStringLiteral("x"));
        QVERIFY(payment->isEBill());
        QCOMPARE(payment->privateReference(), QStringLiteral(""));
        QCOMPARE(payment->printedAmountString(), QStringLiteral("12.30"));
        QCOMPARE(payment->printedDateString(), QStringLiteral("01.04.26"));
        // The payment has no order number and no account yet, so the stamp is a single space and
        // not an empty text.
        QCOMPARE(payment->stampText(), QStringLiteral(" "));
        payment->setOrderNumber(4);
        payment->setMyAccount(QStringLiteral("80-2-2"));
        // Either a finished text with the account number in it or the bare key stampTextBase
        // passes, so the test does not depend on the translation being available.
        QVERIFY(payment->stampText().contains(QLatin1String("80-2-2")) ||
                payment->stampText() == QLatin1String("stampTextBase"));
        // Status 14 overrides what was set before: the stamp is blank again, and the printed date
        // gives way to the localized word for refused although the payment still has its date.
        payment->setStatus(14);
        QCOMPARE(payment->stampText(), QStringLiteral(" "));
        QCOMPARE(payment->printedDateString(), localizedMiscString(QStringLiteral("refused")));
        QCOMPARE(payment->recurrenceType(), 0);
        QVERIFY(payment->groupNames().isEmpty());
    }

    void kindsTable()
    {
        const QStringList& kinds = AllPayments::allPaymentsClasses();
        QCOMPARE(kinds.size(), 30);
        // Putting the names in a set removes repeats, so an unchanged count of 30 proves that no
        // kind is listed twice. A new kind means changing all three counts in this test.
        QCOMPARE(QSet<QString>(kinds.begin(), kinds.end()).size(), 30);
        QVERIFY(!kinds.contains(QStringLiteral("Payment")) && !kinds.contains(QStringLiteral("Entry")));
        QCOMPARE(AllPayments::secureCodingClasses().size(), 30);
        QVERIFY(!AllPayments::newPaymentOfClass(QStringLiteral("NoSuchKind")));
        // Payment can be created directly in code, but by class name it is refused like an unknown
        // one, with a null result the caller has to check.
        QVERIFY(!AllPayments::newPaymentOfClass(QStringLiteral("Payment")));
    }
};

// The tst_Payment.moc include has to stay below the class: Q_OBJECT is used in a source file here,
// and the generated meta-object code needs the full class declaration before it.
ZV_TEST_CLASS(TestPayment)
#include "tst_Payment.moc"
