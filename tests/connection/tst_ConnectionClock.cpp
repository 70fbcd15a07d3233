// The connection clock's one-shot timers: real timers in the application (fired, canceled, gone with their
// context), and the test clock that fires them, in the order they fall due, as a test advances it.
#include "ConnectionClock.h"
#include "TestMain.h"
#include "connection/ZVNConnectionClock.h"

#include <QTest>
#include <memory>

class TestConnectionClock : public QObject
{
    Q_OBJECT
private slots:
    // Without a test clock a timer runs on a real timer: once, unless canceled or its context went.
    void realTimers_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<int>("runs");
        QTest::newRow("left to fire") << "none" << 1;
        QTest::newRow("canceled") << "cancel" << 0;
        QTest::newRow("context gone") << "context" << 0;
        QTest::newRow("handle dropped") << "drop" << 1;
    }
    void realTimers()
    {
        QFETCH(QString, ending);
        QFETCH(int, runs);
        auto context = std::make_unique<QObject>();
        int ran = 0;
        ZVNConnectionClock::TimerHandle timer =
            ZVNConnectionClock::singleShot(20, context.get(), [&] { ++ran; });
        QVERIFY(timer.isActive());
        if (ending == QLatin1String("cancel"))
            timer.cancel();
        else if (ending == QLatin1String("context"))
            context.reset();
        else if (ending == QLatin1String("drop"))
            timer = ZVNConnectionClock::TimerHandle();
        QTest::qWait(150);
        QCOMPARE(ran, runs);
        QVERIFY(!timer.isActive());
    }

    // The test clock holds the timers until it is advanced; each fires with the clock at its due time, in
    // the order they fall due; one armed by a firing timer fires in the same advance when due within it.
    void aTestClockFiresTimersAsItAdvances()
    {
        const QDateTime start(QDate(2025, 1, 1), QTime(8, 0));
        zvtest::ConnectionClock clock(start);
        QObject context;
        QStringList fired;
        auto note = [&](const QString& name) {
            fired << name + QLatin1Char('@') + QString::number(start.msecsTo(ZVNConnectionClock::now()));
        };
        ZVNConnectionClock::singleShot(3000, &context, [&] {
            note(QStringLiteral("a"));
            ZVNConnectionClock::singleShot(3000, &context, [&] { note(QStringLiteral("c")); });
        });
        ZVNConnectionClock::singleShot(1000, &context, [&] { note(QStringLiteral("b")); });
        auto canceled = ZVNConnectionClock::singleShot(2000, &context, [&] { note(QStringLiteral("x")); });
        canceled.cancel();
        QTest::qWait(50);
        QVERIFY(fired.isEmpty());
        clock.advanceMs(5999);
        QCOMPARE(fired, (QStringList{QStringLiteral("b@1000"), QStringLiteral("a@3000")}));
        QCOMPARE(clock.activeTimers(), 1);
        clock.advanceMs(1);
        QCOMPARE(fired.last(), QStringLiteral("c@6000"));
        QCOMPARE(clock.now(), start.addSecs(6));
        QCOMPARE(clock.activeTimers(), 0);
    }
};

ZV_TEST_CLASS(TestConnectionClock)
#include "tst_ConnectionClock.moc"
