#include "TestMain.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QtConcurrent>

class TestNotificationCenter : public QObject
{
    Q_OBJECT
private slots:
    void deliversByNameAndObject()
    {
        NotificationCenter center;
        QObject context;
        int sender1 = 0, sender2 = 0;
        QStringList seen;
        center.addObserver(QStringLiteral("ZVNPaymentAddedNotification"), &sender1, &context,
                           [&](const Notification& n) { seen << n.userInfo.value(QStringLiteral("k")).toString(); });
        center.post(QStringLiteral("ZVNPaymentAddedNotification"), &sender1, {{QStringLiteral("k"), QStringLiteral("a")}});
        center.post(QStringLiteral("ZVNPaymentAddedNotification"), &sender2, {{QStringLiteral("k"), QStringLiteral("b")}});
        center.post(QStringLiteral("OtherNotification"), &sender1, {{QStringLiteral("k"), QStringLiteral("c")}});
        QCOMPARE(seen, QStringList{QStringLiteral("a")});
    }

    void removesObservers()
    {
        NotificationCenter center;
        int calls = 0;
        auto token = center.addObserver(QStringLiteral("N"), nullptr, nullptr, [&](const Notification&) { ++calls; });
        {
            QObject shortLived;
            center.addObserver(QStringLiteral("N"), nullptr, &shortLived, [&](const Notification&) { ++calls; });
            center.post(QStringLiteral("N"));
            QCOMPARE(calls, 2);
        }
        center.post(QStringLiteral("N"));  // the dead context's observer must not run
        QCOMPARE(calls, 3);
        center.removeObserver(token);
        center.post(QStringLiteral("N"));
        QCOMPARE(calls, 3);
    }

    // A handler that removes another observer during delivery must not see it called afterwards.
    void handlerMayRemoveObservers()
    {
        NotificationCenter center;
        int secondCalls = 0;
        NotificationCenter::Token second = 0;
        center.addObserver(QStringLiteral("N"), nullptr, nullptr, [&](const Notification&) { center.removeObserver(second); });
        second = center.addObserver(QStringLiteral("N"), nullptr, nullptr, [&](const Notification&) { ++secondCalls; });
        center.post(QStringLiteral("N"));
        QCOMPARE(secondCalls, 0);
    }

    void workerPostsArriveOnMainThread()
    {
        NotificationCenter center;
        QObject context;
        QList<bool> onMain;
        center.addObserver(QStringLiteral("N"), nullptr, &context,
                           [&](const Notification&) { onMain << (QThread::currentThread() == qApp->thread()); });
        QFuture<void> posting = QtConcurrent::run([&] {
            QVERIFY(!MainThread::isMainThread());
            for (int i = 0; i < 5; ++i)
                center.post(QStringLiteral("N"));
        });
        posting.waitForFinished();
        QTRY_COMPARE(onMain.size(), 5);
        QVERIFY(!onMain.contains(false));
    }

    void runAndWaitFromWorker()
    {
        bool ranOnMain = false;
        QFuture<void> work = QtConcurrent::run([&] {
            MainThread::runAndWait([&] { ranOnMain = MainThread::isMainThread(); });
        });
        while (!work.isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QVERIFY(ranOnMain);
    }
};

ZV_TEST_CLASS(TestNotificationCenter)
#include "tst_NotificationCenter.moc"
