// Recurring orders: due dates and catching up with a fixed clock, earlier types converted once when read and
// never by a question, refused intervals, the automatic debit of created payments, merging, and the timer.
#include "BinderTestSupport.h"
#include "FreshPreferencesFake.h"
#include "TestMain.h"
#include "TestTimeZone.h"
#include "binder/ZVNDocPrefs.h"
#include "binder/ZVNRecurrenceManager.h"
#include "binder/ZVNRecurrenceTimer.h"
#include "foundation/AppPreferencesProvider.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentQR.h"
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <cstdint>
#include <limits>

namespace {

using Record = ZVNRecurrenceManager::Record;

// Noon keeps these local dates well away from the night hours in which clocks usually change, so
// addDays on them moves the day and leaves the time as it is.
QDateTime recurringAt(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0));
}

// A manager read from the stored form an earlier run (or edition) wrote, with one record for "Rent".
std::shared_ptr<ZVNRecurrenceManager> recurringManagerRead(int type, std::optional<qint64> days,
                                                           std::optional<qint64> trigger,
                                                           const QDateTime& date)
{
    // The record goes in through the archive and not through the setters, so a test can hand the
    // manager values that setting would refuse, such as an interval of 0 or type 7. The archive's
    // root class name has to be the class asked for when it is read back.
    const QByteArray archive =
        bindertest::archiveOf(QStringLiteral("ZVNRecurrenceManager"), [=](KeyedArchiver& coder) {
            auto record = ArchiveDictionary::make(true);
            record->insert(ArchiveValue("type"), ArchiveValue(int64_t(type)));
            // An empty optional leaves its key out of the record instead of storing 0. The reader
            // can then tell an absent interval from an interval of 0, and the tests of earlier
            // types depend on that.
            if (days)
                record->insert(ArchiveValue("days"), ArchiveValue(int64_t(*days)));
            if (trigger)
                record->insert(ArchiveValue("trigger"), ArchiveValue(int64_t(*trigger)));
            if (date.isValid())
                record->insert(ArchiveValue("date"), ArchiveValue::fromDateTime(date));
            record->insert(ArchiveValue("beneficiary"), ArchiveValue("Rent"));
            auto all = ArchiveDictionary::make(true);
            // The key is the beneficiary's name, the same as the record's own beneficiary field
            // and as the default name of recurringTemplate. The three have to agree for a check to
            // find the payment to copy.
            all->insert(ArchiveValue("Rent"), ArchiveValue(record));
            coder.encodeObjectForKey(ArchiveValue(all), "recurringPayments");
        });
    return KeyedUnarchiver::unarchivedObjectOfClass<ZVNRecurrenceManager>(ZVNData::secureCodingClasses(),
                                                                          archive);
}

// A manager read from a stored record for "Rent" whose fields are given as stored (a null value: absent).
std::shared_ptr<ZVNRecurrenceManager> recurringManagerReadValues(const QVariant& type, const QVariant& days,
                                                                 const QVariant& trigger)
{
    // The QVariant's own type decides how the number is stored: a double becomes a real, anything
    // else a 64-bit integer. So 1e300 reaches the reader as a real, and 0x100000004 as an integer
    // with all its bits.
    const auto stored = [](const QVariant& value) {
        return value.metaType().id() == QMetaType::Double ? ArchiveValue(value.toDouble())
                                                          : ArchiveValue(int64_t(value.toLongLong()));
    };
    const QByteArray archive =
        bindertest::archiveOf(QStringLiteral("ZVNRecurrenceManager"), [=](KeyedArchiver& coder) {
            auto record = ArchiveDictionary::make(true);
            const std::pair<const char*, QVariant> fields[] = {
                {"type", type}, {"days", days}, {"trigger", trigger}};
            // An invalid QVariant leaves its field out. No date is written at all, so the record
            // read from this archive has an invalid date, which the expected record in
            // damagedNumbersReadAsAbsent states as QDateTime().
            for (const auto& [key, value] : fields)
                if (value.isValid())
                    record->insert(ArchiveValue(key), stored(value));
            record->insert(ArchiveValue("beneficiary"), ArchiveValue("Rent"));
            auto all = ArchiveDictionary::make(true);
            all->insert(ArchiveValue("Rent"), ArchiveValue(record));
            coder.encodeObjectForKey(ArchiveValue(all), "recurringPayments");
        });
    return KeyedUnarchiver::unarchivedObjectOfClass<ZVNRecurrenceManager>(ZVNData::secureCodingClasses(),
                                                                          archive);
}

// The account name is one that no test adds to its binder, so a created payment that still carries
// it must have kept the template's own. The amount 1200 likewise shows that a created payment was
// copied from here.
std::shared_ptr<Payment> recurringTemplate(const QString& name = QStringLiteral("Rent"))
{
    auto payment = Entry::create<PaymentQR>();
    payment->setBeneficiary(name);
    payment->setAmount(Decimal(1200));
    payment->setMyAccountName(QStringLiteral("Template account"));
    return payment;
}

// A binder with the template "Rent" and the manager, whose clock reads `now`.
std::shared_ptr<ZVNData> recurringBinder(const std::shared_ptr<ZVNRecurrenceManager>& manager,
                                         const QDateTime* now)
{
    // The clock keeps the pointer and not a copy of the time, so the caller's QDateTime has to
    // live for as long as the manager may read its clock. The tests pass a local variable that
    // lasts to the end of the test.
    auto data = std::make_shared<ZVNData>();
    data->addImportedBeneficiary(recurringTemplate());
    data->setRecurrenceManager(manager);
    manager->setClock([now] { return *now; });
    return data;
}

// The order of the payments is kept, so one comparison with the expected list checks the dates,
// their number and the order in which they were caught up.
QList<QDateTime> recurringDates(const PaymentList& payments)
{
    QList<QDateTime> dates;
    for (const auto& payment : payments)
        dates.append(payment->date());
    return dates;
}

// Only the automatic debit is decided here; the other answers come from the base class. The flag
// is read at each call, so a test may set it before or after installing the object.
class RecurringPreferences : public FreshPreferencesFake
{
public:
    bool debit = true;
    bool doesAutomaticallyDebitPayment() const override { return debit; }
};

} // namespace

// Most tests here bring a manager into being from an archive or with makeNew, put it into a
// binder, fix its clock, and then compare the stored record and the payments. Nothing waits for
// real time except the timer test.
class RecurringOrders : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, failed ones included.
    // automaticDebit installs a pointer to a local object, which would otherwise stay installed
    // after that object is gone.
    void cleanup() { AppPreferencesProvider::install(nullptr); }

    // The check with a fixed clock: what is created, dated when, and where the record ends.
    void dueOccurrences_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<qint64>("days");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QList<QDateTime>>("created");

        // Dates in the rows of type 5 are counted from 10 January 2024, so plus(60) is 10 March
        // 2024. The test gives every record a trigger of 5 days.
        const QDateTime d = recurringAt(2024, 1, 10);
        auto plus = [&](int n) { return d.addDays(n); };
        // The first occurrence is day 60, and a trigger of 5 opens it on day 55. Day 54 is
        // therefore the last day with nothing to create, and the next row takes the day after it.
        QTest::newRow("every 60 days: nothing before the trigger")
            << 5 << qint64(60) << d << plus(54) << QList<QDateTime>{};
        QTest::newRow("every 60 days: due from five days before")
            << 5 << qint64(60) << d << plus(55) << QList<QDateTime>{plus(60)};
        // Days 60 and 120 have both passed by day 130. The following occurrence, day 180, opens
        // only on day 175, so catching up stops after two payments.
        QTest::newRow("every 60 days: 130 days missed, both caught up in order")
            << 5 << qint64(60) << d << plus(130) << QList<QDateTime>{plus(60), plus(120)};
        // The trigger alone would hold 31 March back until 26 March. A month-end record whose date
        // is not itself a month end gets the end of that month without waiting for the trigger.
        QTest::newRow("month end, set on the 15th: that month's end at once")
            << 4 << qint64(0) << recurringAt(2024, 3, 15) << recurringAt(2024, 3, 15)
            << QList<QDateTime>{recurringAt(2024, 3, 31)};
        // A record already standing at a month end does wait for the trigger: 30 April opens on 25
        // April, and the 24th is one day too early.
        QTest::newRow("month end: next one not six days before")
            << 4 << qint64(0) << recurringAt(2024, 3, 31) << recurringAt(2024, 4, 24) << QList<QDateTime>{};
        QTest::newRow("month end: next one five days before")
            << 4 << qint64(0) << recurringAt(2024, 3, 31) << recurringAt(2024, 4, 25)
            << QList<QDateTime>{recurringAt(2024, 4, 30)};
        // The next month end comes from the calendar and not from the day number 31: February ends
        // on the 29th in 2024, so it opens on the 24th. The common year below ends and opens one
        // day earlier.
        QTest::newRow("month end after 31 January, leap year")
            << 4 << qint64(0) << recurringAt(2024, 1, 31) << recurringAt(2024, 2, 24)
            << QList<QDateTime>{recurringAt(2024, 2, 29)};
        QTest::newRow("month end after 31 January, common year")
            << 4 << qint64(0) << recurringAt(2023, 1, 31) << recurringAt(2023, 2, 23)
            << QList<QDateTime>{recurringAt(2023, 2, 28)};
        // Each month end is found from the one before, and the short February does not pull the
        // later ones down: 29 February is followed by 31 March, not by 29 March. The next, 31 May,
        // opens only on 26 May.
        QTest::newRow("month end: three missed months caught up")
            << 4 << qint64(0) << recurringAt(2024, 1, 31) << recurringAt(2024, 4, 30)
            << QList<QDateTime>{recurringAt(2024, 2, 29), recurringAt(2024, 3, 31), recurringAt(2024, 4, 30)};
        // A step of 0 days never gets past the clock, so a loop that catches up on such a record
        // would not end. The row asks for no payment and for the check to return.
        QTest::newRow("interval 0 read from a file: never due, the check ends")
            << 5 << qint64(0) << d << plus(1000) << QList<QDateTime>{};
        QTest::newRow("negative interval read from a file: never due")
            << 5 << qint64(-3) << d << plus(1000) << QList<QDateTime>{};
        // The interval of 30 days would be sound with type 5, so it is the type alone that keeps
        // this record from coming due.
        QTest::newRow("unknown type: never due") << 7 << qint64(30) << d << plus(1000) << QList<QDateTime>{};
    }
    void dueOccurrences()
    {
        QFETCH(int, type);
        QFETCH(qint64, days);
        QFETCH(QDateTime, date);
        QFETCH(QDateTime, now);
        QFETCH(QList<QDateTime>, created);
        const auto manager = recurringManagerRead(type, days, 5, date);
        QVERIFY(manager);
        const auto data = recurringBinder(manager, &now);
        int announced = 0;
        const auto token = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("ZVNPaymentAddedNotification"), manager.get(), nullptr,
            [&](const Notification&) { ++announced; });

        const PaymentList added = manager->checkRecurrencies();
        // The observer is removed before the first comparison. A failing QCOMPARE leaves the
        // function at once, and the callback would then hold a reference to a counter that no
        // longer exists.
        NotificationCenter::defaultCenter().removeObserver(token);

        QCOMPARE(recurringDates(added), created);
        // The payments returned must also be in the binder, among the current ones, and there too
        // in the order of their due dates.
        QCOMPARE(recurringDates(data->currentPaymentsArray()), created);
        // The record moves on to the last occurrence created, and this is what keeps a second
        // check from creating the same ones again: after 130 missed days it stands at day 120.
        // When nothing was created it keeps its date.
        QCOMPARE(manager->recurringPayments().value("Rent").date, created.isEmpty() ? date : created.last());
        // One notification covers the whole check, however many payments it creates: the row with
        // two missed occurrences still expects 1. A check that creates nothing announces nothing.
        QCOMPARE(announced, created.isEmpty() ? 0 : 1);
        for (const auto& payment : added) {
            QCOMPARE(payment->beneficiary(), QStringLiteral("Rent"));
            QCOMPARE(payment->amount(), Decimal(1200));
            // An absent order number and 0 mean the same here: the payment has not been ordered
            // yet.
            QCOMPARE(payment->orderNumber().value_or(0), 0);
            // A created payment has to be an object of its own. If the template itself were handed
            // out, dating the second occurrence would also change the first one and the stored
            // template.
            QVERIFY(payment != data->beneficiaryWithName("Rent"));
        }
        // A second check at the same moment finds nothing more to do.
        QVERIFY(manager->checkRecurrencies().isEmpty());
    }

    // Due dates are days: a record whose time of day falls into the hour the clocks skip in spring (in
    // Zurich 02:00 to 03:00 on the last Sunday of March) or repeat in autumn still comes due on every due
    // day, and the series goes on after it. Dates and times are local to Zurich.
    void dueDaysAcrossDaylightSaving_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<qint64>("days");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QList<QDate>>("created");

        // In Zurich this time does not exist on 29 March 2026 or 31 March 2024, and exists twice
        // on 25 October 2026. The rows place a due day on, before or after such a day.
        const QTime gap(2, 30);
        QTest::newRow("weekly at 02:30, over the spring gap and on")
            << 5 << qint64(7) << QDate(2026, 3, 15) << gap << QDate(2026, 4, 12)
            << QList<QDate>{{2026, 3, 22}, {2026, 3, 29}, {2026, 4, 5}, {2026, 4, 12}};
        // There is no 29 February between the two days, so 365 days after 29 March 2025 is 29
        // March 2026. The clocks changed on the 30th in 2025, so the starting time itself exists.
        QTest::newRow("every 365 days, due on the day of the spring gap")
            << 5 << qint64(365) << QDate(2025, 3, 29) << gap << QDate(2026, 4, 1)
            << QList<QDate>{{2026, 3, 29}};
        // The due day is 3 April, and five days before it is 29 March. Here the changing day is
        // the one on which the payment is created, not the one on which it is due.
        QTest::newRow("weekly, created five days before: that day is the gap's")
            << 5 << qint64(7) << QDate(2026, 3, 27) << gap << QDate(2026, 3, 29)
            << QList<QDate>{{2026, 4, 3}};
        QTest::newRow("month end at 02:30, March's end the day of the gap")
            << 4 << qint64(0) << QDate(2024, 2, 29) << gap << QDate(2024, 5, 31)
            << QList<QDate>{{2024, 3, 31}, {2024, 4, 30}, {2024, 5, 31}};
        QTest::newRow("month end at 02:30, over the spring gap")
            << 4 << qint64(0) << QDate(2026, 2, 28) << gap << QDate(2026, 4, 30)
            << QList<QDate>{{2026, 3, 31}, {2026, 4, 30}};
        // September has 30 days, so the first step lands on 25 October, when 02:30 comes twice.
        // The second step, to 24 November, shows that the series did not stop or slip by a day
        // there.
        QTest::newRow("every 30 days at 02:30, over the hour repeated in autumn")
            << 5 << qint64(30) << QDate(2026, 9, 25) << gap << QDate(2026, 11, 24)
            << QList<QDate>{{2026, 10, 25}, {2026, 11, 24}};
        QTest::newRow("month end at 02:30, over the hour repeated in autumn")
            << 4 << qint64(0) << QDate(2026, 9, 30) << gap << QDate(2026, 11, 30)
            << QList<QDate>{{2026, 10, 31}, {2026, 11, 30}};
    }
    void dueDaysAcrossDaylightSaving()
    {
        QFETCH(int, type);
        QFETCH(qint64, days);
        QFETCH(QDate, day);
        QFETCH(QTime, time);
        QFETCH(QDate, today);
        QFETCH(QList<QDate>, created);
        // The zone has to be set before the dates below are built, because they are local times.
        // With the machine's own zone, 02:30 might be an ordinary time on all these days and the
        // rows would prove nothing.
        const zvtest::TimeZoneScope zurich("Europe/Zurich");
        const QDateTime date(day, time);
        // This checks the row and not the manager: a series needs a starting time that exists.
        QVERIFY(date.isValid());
        const QDateTime now(today, QTime(12, 0));
        const auto manager = recurringManagerRead(type, days, 5, date);
        QVERIFY(manager);
        const auto data = recurringBinder(manager, &now);

        const PaymentList added = manager->checkRecurrencies();

        QList<QDate> createdDays;
        for (const auto& payment : added) {
            // A date made from the day of the spring change and 02:30 may be invalid or moved to
            // another hour. The payment must be valid, but only its day is compared, since the
            // time cannot be kept on that day.
            QVERIFY(payment->date().isValid());
            createdDays.append(payment->date().date());
        }
        QCOMPARE(createdDays, created);
        const QDateTime last = manager->recurringPayments().value("Rent").date;
        QVERIFY(last.isValid());
        // Taking the last element needs a list that is not empty, so a new row must expect at
        // least one payment.
        QCOMPARE(last.date(), created.last());
        // The series goes on: nothing more today, the next occurrence once its day comes near.
        QVERIFY(manager->checkRecurrencies().isEmpty());
        // No value means that the next occurrence is still further off than the trigger. It agrees
        // with the empty check just before, which worked from the same stored record.
        QVERIFY(manager->nextDateForInfo(manager->recurringPayments().value("Rent")) == std::nullopt);
        // One interval further, or 31 days for month ends, brings exactly one more occurrence
        // within reach. From 31 May 2024 this gives 1 July: 30 June has passed, and 31 July opens
        // only on 26 July.
        const QDateTime later = now.addDays(type == 5 ? days : 31);
        manager->setClock([later] { return later; });
        QCOMPARE(manager->checkRecurrencies().size(), 1);
    }

    // Earlier types become type 5 once, when read; asking changes neither the record nor the payment.
    void earlierTypesConvertedWhenRead_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<qint64>("days");
        QTest::newRow("weekly") << 1 << qint64(7);
        QTest::newRow("fortnightly") << 2 << qint64(14);
        QTest::newRow("thirty days") << 3 << qint64(30);
    }
    void earlierTypesConvertedWhenRead()
    {
        QFETCH(int, type);
        QFETCH(qint64, days);
        const QDateTime date = recurringAt(2024, 5, 1);
        // Neither interval nor trigger is stored, so both must come from the conversion: the
        // interval from the earlier type, 14 days for type 2 for instance, and the trigger as 5.
        const auto manager = recurringManagerRead(type, std::nullopt, std::nullopt, date);
        QVERIFY(manager);
        const Record expected{5, days, 5, date, QStringLiteral("Rent")};
        QCOMPARE(manager->recurringPayments().value("Rent"), expected);

        auto payment = recurringTemplate();
        const QDateTime paymentDate = recurringAt(2024, 6, 30);
        // The payment's date differs from the record's on purpose. A question that copied the
        // record's date, 1 May, onto the payment would show in the comparison below.
        payment->setDate(paymentDate);
        qint64 readDays = 0;
        qint64 readTrigger = 0;
        QCOMPARE(manager->recurrenceTypeForPayment(*payment), 5);
        QCOMPARE(manager->recurrenceTypeForPaymentGetDaysGetTrigger(*payment, &readDays, &readTrigger), 5);
        QCOMPARE(readDays, days);
        QCOMPARE(readTrigger, qint64(5));
        QCOMPARE(payment->date(), paymentDate);
        // The record is compared again after both forms of the question, because asking must leave
        // it as it was read.
        QCOMPARE(manager->recurringPayments().value("Rent"), expected);
    }

    // A number of a damaged binder beyond 32 bits, or a real that is no number, reads as absent: never a
    // conversion (undefined for reals beyond 64 bits), nor the low bits of a larger number taken for a type.
    void damagedNumbersReadAsAbsent_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("stored");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        for (const QString& field :
             {QStringLiteral("type"), QStringLiteral("days"), QStringLiteral("trigger")}) {
            // The bytes are kept in a variable because addRow takes a plain character pointer,
            // which must stay valid through the six calls.
            const QByteArray name = field.toLatin1();
            QTest::addRow("%s 1e300", name.constData()) << field << QVariant(1e300);
            QTest::addRow("%s -1e300", name.constData()) << field << QVariant(-1e300);
            QTest::addRow("%s NaN", name.constData()) << field << QVariant(nan);
            // 2^63 is one more than the largest signed 64-bit integer, so it is the smallest
            // positive real that can no longer be converted.
            QTest::addRow("%s 2^63 as a real", name.constData()) << field << QVariant(0x1p63);
            // The low 32 bits of this number are 4. Cutting it down to 32 bits would turn a
            // damaged type into a valid month-end record.
            QTest::addRow("%s 2^32 + 4", name.constData()) << field << QVariant(qlonglong(0x100000004));
            QTest::addRow("%s lowest 64-bit", name.constData()) << field << QVariant(qlonglong(INT64_MIN));
        }
    }
    void damagedNumbersReadAsAbsent()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, stored);
        // One field per row is damaged and the other two must come through unharmed. The sound
        // trigger is 3 and not 5, so that a trigger read from the file cannot be confused with the
        // one the conversion of earlier types fills in.
        const QVariant sound[] = {QVariant(qlonglong(5)), QVariant(qlonglong(30)), QVariant(qlonglong(3))};
        const auto manager =
            recurringManagerReadValues(field == QLatin1String("type") ? stored : sound[0],
                                       field == QLatin1String("days") ? stored : sound[1],
                                       field == QLatin1String("trigger") ? stored : sound[2]);
        QVERIFY(manager);
        const Record read = manager->recurringPayments().value("Rent");
        // A damaged type reads as 0, while a damaged interval or trigger reads as absent. The
        // record itself stays, and with type 5 an absent trigger is not replaced by 5 as it is for
        // the earlier types.
        const Record expected{field == QLatin1String("type") ? 0 : 5,
                              field == QLatin1String("days") ? std::nullopt : std::optional<qint64>(30),
                              field == QLatin1String("trigger") ? std::nullopt : std::optional<qint64>(3),
                              QDateTime(), QStringLiteral("Rent")};
        QCOMPARE(read, expected);
    }

    void noRecordAnswersNone()
    {
        ZVNRecurrenceManager manager;
        auto payment = recurringTemplate();
        // Both start at -1, so the zeros below show that the question writes its results even when
        // there is no record.
        qint64 days = -1;
        qint64 trigger = -1;
        QCOMPARE(manager.recurrenceTypeForPaymentGetDaysGetTrigger(*payment, &days, &trigger), 0);
        QCOMPARE(days, qint64(0));
        QCOMPARE(trigger, qint64(0));
        // A payment without a beneficiary has no name to look up, and the answer is again 0.
        payment->setBeneficiary(QString());
        QCOMPARE(manager.recurrenceTypeForPayment(*payment), 0);
    }

    // Stored and read back with the binder, absent fields staying absent; the reference binder's record.
    void storedWithTheBinder()
    {
        const QDateTime now = recurringAt(2024, 2, 1);
        const auto manager = recurringManagerRead(4, std::nullopt, 5, recurringAt(2030, 1, 15));
        const auto data = recurringBinder(manager, &now);
        const auto read = ZVNData::zvnDataWithArchivedData(data->archivedData());
        QVERIFY(read && read->recurrenceManager());
        QVERIFY(read->recurrenceManager()->hasSameContents(*manager));
        // The manager that was read must point to the binder it was read with, and not to the one
        // it was written from.
        QCOMPARE(read->recurrenceManager()->zvnData(), read.get());
        QVERIFY(!read->recurrenceManager()->recurringPayments().value("Rent").days);

        const auto reference = ZVNData::zvnDataWithContentsOfFile(bindertest::referenceBinderPath(4));
        QVERIFY(reference);
        const Record rent = reference->recurrenceManager()->recurringPayments().value("Rent");
        QCOMPARE(rent.type, 4);
        QCOMPARE(rent.trigger, std::optional<qint64>(5));
        QCOMPARE(rent.beneficiary, QStringLiteral("Rent"));
        QVERIFY(rent.date.isValid());
    }

    // Setting: refused without beneficiary, for unknown types and for intervals below a day.
    void setRecurrence_data()
    {
        // The last two columns are what the manager answers afterwards. A refused row expects 0
        // and 0, the answer for no record, so a refusal must not leave half a record behind.
        QTest::addColumn<int>("type");
        QTest::addColumn<qint64>("days");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("storedType");
        QTest::addColumn<qint64>("storedDays");
        QTest::newRow("every day") << 5 << qint64(1) << true << 5 << qint64(1);
        QTest::newRow("every 0 days refused") << 5 << qint64(0) << false << 0 << qint64(0);
        QTest::newRow("negative interval refused") << 5 << qint64(-7) << false << 0 << qint64(0);
        QTest::newRow("unknown type refused") << 9 << qint64(30) << false << 0 << qint64(0);
        // The interval of 99 days passed along is ignored, because type 2 stands for 14 days by
        // itself.
        QTest::newRow("earlier type stored converted") << 2 << qint64(99) << true << 5 << qint64(14);
        // An interval of 0 is refused for type 5 only; month ends follow the calendar and need
        // none.
        QTest::newRow("month end") << 4 << qint64(0) << true << 4 << qint64(0);
    }
    void setRecurrence()
    {
        QFETCH(int, type);
        QFETCH(qint64, days);
        QFETCH(bool, accepted);
        QFETCH(int, storedType);
        QFETCH(qint64, storedDays);
        QDateTime now = recurringAt(2024, 7, 10);
        const auto manager = ZVNRecurrenceManager::makeNew();
        const auto data = recurringBinder(manager, &now);
        auto payment = recurringTemplate();
        // The date lies years before the clock, so it can be seen whether the call moved it: an
        // accepted setting gives the payment the clock's time, a refused one leaves 2020.
        payment->setDate(recurringAt(2020, 1, 1));
        int updates = 0;
        const auto token = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("ZVNPaymentUpdatedNotification"), manager.get(), nullptr,
            [&](const Notification&) { ++updates; });
        // Trigger 0: a new record of type 5 is not due at once, so its date stays the moment it was set.
        const bool result = manager->setRecurrenceDaysTriggerForPayment(type, days, 0, *payment);
        NotificationCenter::defaultCenter().removeObserver(token);

        QCOMPARE(result, accepted);
        QCOMPARE(updates, accepted ? 1 : 0);
        qint64 readDays = 0;
        // The results are optional: a caller who does not want the trigger passes a null pointer.
        QCOMPARE(manager->recurrenceTypeForPaymentGetDaysGetTrigger(*payment, &readDays, nullptr),
                 storedType);
        QCOMPARE(readDays, storedDays);
        QCOMPARE(payment->date(), accepted ? now : recurringAt(2020, 1, 1));
        // A month-end record set on 10 July stands at 31 July afterwards, since the end of the
        // current month is due at once. The payment itself still gets the moment of setting.
        if (accepted)
            QCOMPARE(manager->recurringPayments().value("Rent").date,
                     type == 4 ? recurringAt(2024, 7, 31) : now);

        // Type, interval and trigger are sound here, so only the empty beneficiary can be the
        // reason for the refusal.
        auto nameless = recurringTemplate(QString());
        QVERIFY(!manager->setRecurrenceDaysTriggerForPayment(5, 30, 5, *nameless));
    }

    void typeZeroRemovesTheRecord()
    {
        QDateTime now = recurringAt(2024, 7, 10);
        const auto manager = ZVNRecurrenceManager::makeNew();
        const auto data = recurringBinder(manager, &now);
        auto payment = recurringTemplate();
        QVERIFY(manager->setRecurrenceDaysTriggerForPayment(5, 30, 5, *payment));
        QCOMPARE(manager->recurrenceTypeForPayment(*payment), 5);
        // Removing is a successful setting and returns true. The record is taken out of the
        // dictionary and not kept with type 0.
        QVERIFY(manager->setRecurrenceForPayment(0, *payment));
        QCOMPARE(manager->recurrenceTypeForPayment(*payment), 0);
        QVERIFY(manager->recurringPayments().isEmpty());
    }

    // The short form keeps the payment's date and has no interval: type 5 is refused there.
    void setRecurrenceWithoutInterval()
    {
        QDateTime now = recurringAt(2024, 7, 10);
        const auto manager = ZVNRecurrenceManager::makeNew();
        const auto data = recurringBinder(manager, &now);
        auto payment = recurringTemplate();
        payment->setDate(recurringAt(2024, 7, 31));
        QVERIFY(!manager->setRecurrenceForPayment(5, *payment));
        // Type 3 is accepted without an interval because it brings its own 30 days. It is stored
        // converted, with trigger 5, and with the payment's date instead of the clock's.
        QVERIFY(manager->setRecurrenceForPayment(3, *payment));
        const Record record = manager->recurringPayments().value("Rent");
        // The parentheses around the record are needed: without them the macro would take the
        // commas inside the braces as separators of its own arguments.
        QCOMPARE(record, (Record{5, 30, 5, recurringAt(2024, 7, 31), QStringLiteral("Rent")}));
        QCOMPARE(payment->date(), recurringAt(2024, 7, 31));

        // Advancing the date keeps type, interval and trigger.
        payment->setDate(recurringAt(2024, 8, 30));
        manager->updateRecurrenceDateForPayment(*payment);
        QCOMPARE(manager->recurringPayments().value("Rent"),
                 (Record{5, 30, 5, recurringAt(2024, 8, 30), QStringLiteral("Rent")}));
    }

    // The created payment's debit account, by the preference and the binder's last debited account.
    void automaticDebit_data()
    {
        QTest::addColumn<bool>("preference");
        QTest::addColumn<bool>("accountExists");
        QTest::addColumn<QString>("debitedFrom");
        QTest::newRow("on, account exists") << true << true << "Main";
        // An account name that no account bears any more is not passed on; the created payment has
        // no debit account instead.
        QTest::newRow("on, account deleted") << true << false << "";
        // With the preference off the name is copied as it stands, although the binder holds no
        // account of that name.
        QTest::newRow("off: the template's own") << false << false << "Template account";
    }
    void automaticDebit()
    {
        QFETCH(bool, preference);
        QFETCH(bool, accountExists);
        QFETCH(QString, debitedFrom);
        RecurringPreferences preferences;
        preferences.debit = preference;
        AppPreferencesProvider::install(&preferences);
        QDateTime now = recurringAt(2024, 3, 31);
        // From 15 March the end of March is due, and on 31 March the end of April is still 30 days
        // away, so the check creates exactly one payment.
        const auto manager = recurringManagerRead(4, std::nullopt, 5, recurringAt(2024, 3, 15));
        const auto data = recurringBinder(manager, &now);
        // The name is remembered whether or not the account is added below, and this gives the row
        // with the deleted account its state.
        data->docPrefs()->setLastDebitedMyAccount(QStringLiteral("Main"));
        if (accountExists) {
            auto account = MyAccount::create();
            account->setMyAccountName(QStringLiteral("Main"));
            account->setMyClearing(QStringLiteral("700"));
            account->setMyIBAN(QStringLiteral("CH9300762011623852957"));
            data->addAMyAccount(account);
        }
        const PaymentList added = manager->checkRecurrencies();
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.first()->myAccountName(), debitedFrom);
        QCOMPARE(added.first()->date(), recurringAt(2024, 3, 31));
        // The created payment is filed under its debit account like any other (no account: under "").
        QVERIFY(data->paymentsDebitedFromMyAccount(debitedFrom).contains(added.first()));
    }

    // A record whose beneficiary has no stored payment any more stays, creates nothing, and is still due.
    void recordWithoutTemplate()
    {
        QDateTime now = recurringAt(2024, 3, 31);
        const auto manager = recurringManagerRead(4, std::nullopt, 5, recurringAt(2024, 3, 15));
        // The binder is built by hand because recurringBinder would add the template whose absence
        // is tested.
        auto data = std::make_shared<ZVNData>();
        data->setRecurrenceManager(manager);
        manager->setClock([&] { return now; });
        QVERIFY(manager->checkRecurrencies().isEmpty());
        QVERIFY(data->currentPaymentsArray().isEmpty());
        // The date does not move on when nothing could be created, so the missed occurrence is not
        // lost: it stays due for a later check.
        QCOMPARE(manager->recurringPayments().value("Rent").date, recurringAt(2024, 3, 15));
    }

    void mergeKeepsExistingRecords()
    {
        ZVNRecurrenceManager manager;
        manager.mergeRecurringPaymentsWithImportedDictionary(
            {{QStringLiteral("Rent"),
              Record{4, std::nullopt, 5, recurringAt(2024, 1, 31), QStringLiteral("Rent")}}});
        // Rent is already there with type 4, so the incoming type 5 record for it is dropped
        // whole. Gas is new and goes through the same conversion as a record read from a file:
        // type 1 without interval or trigger becomes type 5 with 7 and 5.
        manager.mergeRecurringPaymentsWithImportedDictionary(
            {{QStringLiteral("Rent"), Record{5, 30, 5, recurringAt(2023, 1, 1), QStringLiteral("Rent")}},
             {QStringLiteral("Gas"),
              Record{1, std::nullopt, std::nullopt, recurringAt(2023, 1, 1), QStringLiteral("Gas")}}});
        QCOMPARE(manager.recurringPayments().value("Rent").type, 4);
        QCOMPARE(manager.recurringPayments().value("Gas"),
                 (Record{5, 7, 5, recurringAt(2023, 1, 1), QStringLiteral("Gas")}));
    }

    // The timer checks at once, then on the main thread at every interval, until it is invalidated or its
    // manager is gone.
    void timer()
    {
        // The default interval is 21600 seconds, which is six hours.
        QCOMPARE(ZVNRecurrenceTimer().interval(), std::chrono::milliseconds(21600 * 1000));
        const QDateTime now = recurringAt(2024, 1, 10);
        // The record is dated now and comes due in 30 days. The checks therefore read the clock
        // but create nothing, however often the timer fires.
        auto manager = recurringManagerRead(5, 30, 0, now);
        const auto data = recurringBinder(manager, &now);
        ZVNRecurrenceTimer timer(std::chrono::milliseconds(20));
        int checks = 0; // each check reads the clock once for the one record
        bool onMainThread = true;
        // This replaces the clock set by recurringBinder, and must do so before the timer is
        // scheduled, because scheduling already makes the first check. The callback refers to
        // local variables.
        manager->setClock([&] {
            ++checks;
            onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
            return now;
        });
        timer.scheduleForManager(manager);
        // No event loop has run since scheduling, so this check was made within the call itself.
        QVERIFY(checks > 0);
        QVERIFY(timer.isActive());
        const int atOnce = checks;
        // The macro keeps the event loop running while it waits, which lets the timer fire. At
        // least three further checks must come, so a timer that fires only once fails.
        QTRY_VERIFY(checks > atOnce + 2);
        QVERIFY(onMainThread);

        timer.invalidate();
        QVERIFY(!timer.isActive());
        const int stopped = checks;
        // With an interval of 20 milliseconds this leaves room for about five checks, and none may
        // come.
        QTest::qWait(100);
        QCOMPARE(checks, stopped);

        timer.scheduleForManager(manager);
        // The binder and the local variable both hold the manager, so both have to let go before
        // it is destroyed. The timer must not keep it alive, and has to stop by itself once it
        // finds it gone.
        data->setRecurrenceManager(nullptr);
        manager.reset();
        QTRY_VERIFY(!timer.isActive());
    }
};

ZV_TEST_CLASS(RecurringOrders)
#include "tst_RecurringOrders.moc"
