// The orders' ISO 20022 identifiers summary: payments grouped by message and payment-information
// identifier in sorted order whatever order they come in, a missing identifier read as "NULL", the selected
// orders taken once each, and a write that fails told to the caller with the earlier file left as it was.
#include "TestMain.h"
#include "mainwindow/ZVNOrderIdentifiersSummary.h"
#include "model/kinds/PaymentCH.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

std::shared_ptr<Payment> identifiersSummaryPayment(const QString& benName, qint64 orderNumber,
                                                   const QString& msgId, const QString& pmtInfId,
                                                   const QString& endToEndId)
{
    auto p = Entry::create<PaymentCH>();
    p->setBenName(benName);
    p->setMyCurrency(QStringLiteral("CHF"));
    p->setAmount(*Decimal::fromParts(Decimal::Mantissa(1250), -2, false));
    p->setOrderNumber(orderNumber);
    p->setMsgId(msgId);
    p->setPmtInfId(pmtInfId);
    p->setEndToEndId(endToEndId);
    return p;
}

} // namespace

class OrderIdentifiersSummary : public QObject
{
    Q_OBJECT

private slots:
    void groupsSortedWithNullForMissing()
    {
        const PaymentList payments{
            identifiersSummaryPayment(QStringLiteral("Zeta"), 4, QStringLiteral("MSG-B"),
                                      QStringLiteral("PMT-2"), QStringLiteral("E2E-9")),
            identifiersSummaryPayment(QStringLiteral("Alpha"), 4, QStringLiteral("MSG-A"),
                                      QStringLiteral("PMT-1"), QStringLiteral("E2E-1")),
            identifiersSummaryPayment(QStringLiteral("Gamma"), 4, QString(), QString(), QString()),
            identifiersSummaryPayment(QStringLiteral("Beta"), 4, QStringLiteral("MSG-B"),
                                      QStringLiteral("PMT-1"), QStringLiteral("E2E-5")),
        };
        const QString text =
            ZVNOrderIdentifiersSummary::summaryStringForOrder(QStringLiteral("Order 4"), payments);
        QVERIFY(text.startsWith(QStringLiteral("Order 4\n\n\n\nMsgId: MSG-A\n\n\n\nPmtInfId: PMT-1\n\n")));
        // Sorted groups: MSG-A, MSG-B (PMT-1 before PMT-2), then NULL.
        const qsizetype a = text.indexOf(QStringLiteral("MsgId: MSG-A"));
        const qsizetype b = text.indexOf(QStringLiteral("MsgId: MSG-B"));
        const qsizetype none = text.indexOf(QStringLiteral("MsgId: NULL"));
        QVERIFY(a >= 0 && a < b && b < none);
        QVERIFY(text.indexOf(QStringLiteral("Beta")) < text.indexOf(QStringLiteral("Zeta")));
        QVERIFY(text.indexOf(QStringLiteral("PmtInfId: NULL"), none) > none);
        QVERIFY(text.indexOf(QStringLiteral("Gamma"), none) > none);
        // The same payments in another order give the same text.
        PaymentList reversed = payments;
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(ZVNOrderIdentifiersSummary::summaryStringForOrder(QStringLiteral("Order 4"), reversed),
                 text);
    }

    void selectedOrdersOnceEach()
    {
        const PaymentList selection{
            identifiersSummaryPayment(QStringLiteral("A"), 7, {}, {}, {}),
            identifiersSummaryPayment(QStringLiteral("B"), 3, {}, {}, {}),
            identifiersSummaryPayment(QStringLiteral("C"), 7, {}, {}, {}),
            identifiersSummaryPayment(QStringLiteral("D"), 0, {}, {}, {}),
        };
        QCOMPARE(ZVNOrderIdentifiersSummary::selectedOrderNumbers(selection), (QList<qint64>{7, 3}));
        QVERIFY(!ZVNOrderIdentifiersSummary::selectedOrderNumbers({selection.last()}));
        QVERIFY(!ZVNOrderIdentifiersSummary::selectedOrderNumbers({}));
    }

    void writeFailureIsTold_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("a folder stands at the path") << "folder";
        QTest::newRow("the folder is missing") << "missing/summary.txt";
        QTest::newRow("a file stands where the folder should be") << "file/summary.txt";
    }

    void writeFailureIsTold()
    {
        QFETCH(QString, target);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("kept");
        blocker.close();
        QString error;
        QVERIFY(
            !ZVNOrderIdentifiersSummary::writeSummary(QStringLiteral("text"), dir.filePath(target), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());
        QVERIFY(blocker.open(QIODevice::ReadOnly));
        QCOMPARE(blocker.readAll(), QByteArray("kept"));
    }

    void writeReplacesWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("summary.txt"));
        QVERIFY(ZVNOrderIdentifiersSummary::writeSummary(QStringLiteral("a longer first text, ä"), path));
        QVERIFY(ZVNOrderIdentifiersSummary::writeSummary(QStringLiteral("second"), path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("second"));
    }
};

ZV_TEST_CLASS(OrderIdentifiersSummary)
#include "tst_OrderIdentifiersSummary.moc"
