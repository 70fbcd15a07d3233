// Binders read on other threads than the main one, as the database copy's check and the import read them:
// such a binder belongs to the thread that read it. The main thread never files into its indexes, and its
// payments announce nothing to the main thread, also while that thread keeps changing its own binder.
#include "BinderTestSupport.h"
#include "TestMain.h"
#include "VariedRecords.h"
#include "binder/ZVNData.h"
#include "model/kinds/PaymentVP.h"
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

const QString kReadOnThreadsIndexNotification = QStringLiteral("ZVNPaymentShouldBeIndexedNotification");

// Enough payments to be filed on several threads: payments of one kind, or of every kind with every field
// set (`varied`). Their stored status is not the one they compute, as in a binder of an earlier edition:
// filing them when read changes and announces each status.
QByteArray readOnThreadsArchive(int count, bool varied = false)
{
    ZVNData data;
    PaymentList payments;
    if (varied)
        payments = zvtest::variedPayments(count);
    for (int i = 1; !varied && i <= count; ++i) {
        auto p = Entry::create<PaymentVP>();
        p->setSerial(i);
        p->setBeneficiary(QStringLiteral("Beneficiary %1").arg(i % 37));
        p->setAmount(Decimal(i % 100 + 1));
        p->setMyAccountName(QStringLiteral("Main"));
        p->setDate(QDateTime(QDate(2024, 5, 2), QTime(10, 0), Qt::UTC));
        payments.append(p);
    }
    data.setAllPayments(payments);
    for (const auto& p : payments)
        p->setStatus(std::nullopt);
    QString error;
    return data.archivedData(&error);
}

// Reads the archive on a thread of its own and hands the binder back; the binder must also be freed on a
// thread other than the main one (readOnThreadsFree).
std::shared_ptr<ZVNData> readOnThreadsRead(const QByteArray& archive)
{
    std::shared_ptr<ZVNData> read;
    std::thread([&] { read = ZVNData::zvnDataWithArchivedData(archive); }).join();
    return read;
}

void readOnThreadsFree(std::shared_ptr<ZVNData>& data)
{
    std::thread([&] { data.reset(); }).join();
}

} // namespace

class TestBinderReadOnThreads : public QObject
{
    Q_OBJECT

private slots:
    // Filing a binder read on another thread changes statuses; nothing of it is queued to the main thread,
    // where the payments' addresses may by then be other payments'.
    void bindersReadElsewhereAnnounceNothing()
    {
        const QByteArray archive = readOnThreadsArchive(300);
        std::atomic<int> heard{0};
        const auto token = NotificationCenter::defaultCenter().addObserver(
            kReadOnThreadsIndexNotification, nullptr, nullptr, [&heard](const Notification&) { ++heard; });
        std::shared_ptr<ZVNData> read = readOnThreadsRead(archive);
        QVERIFY(read);
        // The same archive read on the main thread does announce: the statuses do change.
        auto here = ZVNData::zvnDataWithArchivedData(archive);
        QVERIFY(here);
        const int heardFromMainThread = heard.exchange(0);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        readOnThreadsFree(read);
        NotificationCenter::defaultCenter().removeObserver(token);
        QVERIFY(heardFromMainThread > 0);
        QCOMPARE(heard.load(), 0);
    }

    // Several binders read and freed on worker threads at once, while the main thread changes the payments
    // of its own binder (each change announced to every binder observing) and delivers what is queued.
    // Under the sanitizers a binder freed on its thread while the main thread filed into it was a
    // use-after-free, and the filing itself a race.
    void severalBindersReadOnWorkersAtOnce()
    {
        const QByteArray archive = readOnThreadsArchive(400, true);
        auto shown = ZVNData::zvnDataWithArchivedData(archive);
        QVERIFY(shown);
        constexpr int kReaders = 4;
        constexpr int kRounds = 3;
        std::atomic<int> running{kReaders};
        std::atomic<int> failures{0};
        std::vector<std::thread> readers;
        for (int r = 0; r < kReaders; ++r) {
            readers.emplace_back([&] {
                for (int round = 0; round < kRounds; ++round) {
                    auto read = ZVNData::zvnDataWithArchivedData(archive);
                    if (!read || read->allPayments().size() != 400 ||
                        read->allIndexedPayments().memberCount() != 400)
                        ++failures;
                }
                --running;
            });
        }
        int changes = 0;
        while (running.load() > 0) {
            for (const auto& payment : shown->allPayments().mid(0, 50)) {
                const QString before = payment->beneficiary();
                payment->setBeneficiary(QStringLiteral("Changed %1").arg(++changes));
                payment->indexWithOldValue(before, payment->beneficiary(), QStringLiteral("beneficiary"));
            }
            QCoreApplication::processEvents();
        }
        for (std::thread& reader : readers)
            reader.join();
        QCoreApplication::processEvents();
        QCOMPARE(failures.load(), 0);
        QCOMPARE(bindertest::differenceFromScan(*shown, shown->allPayments()), QString());
    }
};

ZV_TEST_CLASS(TestBinderReadOnThreads)
#include "tst_BinderReadOnThreads.moc"
