/*
 * Checks who receives a posted notification, when an observation ends, and on which thread
 * handlers run. Handlers record what reached them in locals captured by reference, and the tests
 * compare those locals after posting. A post made on the test's own thread is expected to have run
 * its handlers by the time it returns, while posts from a worker arrive only once this thread
 * processes events. The threaded tests therefore either pump the event loop while they wait or use
 * atomics to fix the order of registration, delivery and destruction.
 */
#include "TestMain.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QtConcurrent>
#include <atomic>
#include <memory>
#include <vector>

class TestNotificationCenter : public QObject
{
    Q_OBJECT
private slots:
    void deliversByNameAndObject()
    {
        NotificationCenter center;
        QObject context;
        // Only the addresses of these two matter, as the identity of the sender; their values are
        // not read.
        int sender1 = 0, sender2 = 0;
        QStringList seen;
        center.addObserver(QStringLiteral("ZVNPaymentAddedNotification"), &sender1, &context,
                           [&](const Notification& n) { seen << n.userInfo.value(QStringLiteral("k")).toString(); });
        center.post(QStringLiteral("ZVNPaymentAddedNotification"), &sender1, {{QStringLiteral("k"), QStringLiteral("a")}});
        // This post has the right name but the wrong sender, and the next one the right sender but
        // the wrong name, so only "a" may be recorded.
        center.post(QStringLiteral("ZVNPaymentAddedNotification"), &sender2, {{QStringLiteral("k"), QStringLiteral("b")}});
        center.post(QStringLiteral("OtherNotification"), &sender1, {{QStringLiteral("k"), QStringLiteral("c")}});
        QCOMPARE(seen, QStringList{QStringLiteral("a")});
    }

    void removesObservers()
    {
        NotificationCenter center;
        int calls = 0;
        // With no context object, this observer lasts until its token is removed.
        auto token = center.addObserver(QStringLiteral("N"), nullptr, nullptr, [&](const Notification&) { ++calls; });
        {
            QObject shortLived;
            center.addObserver(QStringLiteral("N"), nullptr, &shortLived, [&](const Notification&) { ++calls; });
            center.post(QStringLiteral("N"));
            QCOMPARE(calls, 2);
        }
        center.post(QStringLiteral("N"));  // the dead context's observer must not run
        // Two calls came from the first post and one from the second, which only the token's
        // observer received.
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
        // The token is captured by reference because it is assigned only after this handler is
        // registered; the handler reads it when the post runs.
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
        // A thread of its own: waiting for a pool's task that has not started runs it on the waiting
        // thread, which happens when earlier work keeps the pool busy.
        bool onWorker = false;
        std::unique_ptr<QThread> posting(QThread::create([&] {
            onWorker = !MainThread::isMainThread();
            for (int i = 0; i < 5; ++i)
                center.post(QStringLiteral("N"));
        }));
        posting->start();
        // This thread blocks here without processing events, so the posts must return without
        // waiting for their handlers.
        QVERIFY(posting->wait(30000));
        QVERIFY(onWorker);
        // Retrying runs the event loop, which is what lets the five queued deliveries happen.
        QTRY_COMPARE(onMain.size(), 5);
        QVERIFY(!onMain.contains(false));
    }

    // An observer that lives on a worker and ends its observation in its destructor may be destroyed there
    // while the main thread delivers to it: the destruction waits for the handler instead of freeing what
    // the handler reads (the sanitizers see a use-after-free otherwise). The handler waits (bounded) for
    // the destructor to have finished, which it does at once unless the removal waits.
    void observerDestroyedOnAnotherThreadDuringDelivery_data()
    {
        QTest::addColumn<bool>("withContext");
        QTest::newRow("token") << false;
        QTest::newRow("context") << true;
    }
    void observerDestroyedOnAnotherThreadDuringDelivery()
    {
        QFETCH(bool, withContext);
        NotificationCenter center;
        struct Victim : QObject {
            explicit Victim(NotificationCenter& c) : center(c) {}
            ~Victim() override
            {
                // Removal comes first in the destructor body, while the members still exist; the
                // flag is set only after removal has returned.
                if (context)
                    center.removeObserver(static_cast<QObject*>(this));
                else
                    center.removeObserver(token);
                finished->store(true);
            }
            NotificationCenter& center;
            NotificationCenter::Token token = 0;
            bool context = false;
            std::vector<int> values = std::vector<int>(64, 1);
            // Shared, so that the handler can still read the flag after the victim has been
            // deleted.
            std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
        };
        for (int round = 0; round < 8; ++round) {
            std::atomic<Victim*> made{nullptr};
            std::atomic<bool> entered{false};
            QFuture<void> worker = QtConcurrent::run([&] {
                auto* victim = new Victim(center);  // lives on the worker's thread
                victim->context = withContext;
                std::shared_ptr<std::atomic<bool>> gone = victim->finished;
                victim->token = center.addObserver(
                    QStringLiteral("N"), nullptr, withContext ? victim : nullptr,
                    [victim, gone, &entered](const Notification&) {
                        entered = true;
                        // If removal waits for the handler, the flag stays false and the loop
                        // gives up after 30 ms, with the victim still intact for the sum of its 64
                        // ones.
                        QDeadlineTimer patience(30);
                        while (!gone->load() && !patience.hasExpired())
                            QThread::yieldCurrentThread();
                        int sum = 0;
                        for (int value : victim->values)
                            sum += value;
                        QCOMPARE(sum, 64);
                    });
                // Published only after registration, so the main thread cannot post before the
                // observer is in place.
                made = victim;
                // Deletion starts only once the handler is running, which makes the two overlap in
                // every round.
                while (!entered)
                    QThread::yieldCurrentThread();
                delete victim;
            });
            QVERIFY(QTest::qWaitFor([&] { return made.load() != nullptr; }, 5000));
            center.post(QStringLiteral("N"));
            // Waiting here does not run the event loop, so the handler must already have run
            // inside the post for the worker to get past its loop.
            worker.waitForFinished();
            QVERIFY(entered);
        }
        // Many quick rounds without the handshake: removal and delivery in every order.
        for (int round = 0; round < 200; ++round) {
            std::atomic<bool> ready{false};
            QFuture<void> worker = QtConcurrent::run([&] {
                auto* victim = new Victim(center);
                victim->context = withContext;
                // The handler writes to the victim's memory, so a delivery that outlives the
                // removal touches freed storage; no count is checked, as the victim may be gone
                // before the post.
                victim->token = center.addObserver(QStringLiteral("N"), nullptr, withContext ? victim : nullptr,
                                                   [victim](const Notification&) { ++victim->values[0]; });
                ready = true;
                QThread::yieldCurrentThread();
                delete victim;
            });
            while (!ready)
                QThread::yieldCurrentThread();
            center.post(QStringLiteral("N"));
            worker.waitForFinished();
        }
    }

    void runAndWaitFromWorker()
    {
        bool ranOnMain = false;
        QFuture<void> work = QtConcurrent::run([&] {
            MainThread::runAndWait([&] { ranOnMain = MainThread::isMainThread(); });
        });
        // The worker is blocked until its function has run on this thread, so events must be
        // processed here; a plain wait for the future would leave both threads waiting for each
        // other.
        while (!work.isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QVERIFY(ranOnMain);
    }
};

ZV_TEST_CLASS(TestNotificationCenter)
#include "tst_NotificationCenter.moc"
