// Applying status reports to the sent payments of a binder: the statuses and reasons each level gives, the
// refused status of rejected payments, what the user is told, the waiting copy of the sent file, and a
// report applied twice.
#include "ISOTestSupport.h"
#include "Pain002Builder.h"
#include "TestMain.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "statements/iso20022/ZVNISOManager.h"

#include <QTest>

using namespace pain002build;

namespace {

// Builds a reason as a payment is expected to hold it. Maps compare equal only when their keys
// match too, so a reason without information must lack the additionalInfo key altogether. An empty
// but non-null info would still be inserted.
QVariantMap pain002ApplyReason(const QString& code, const QString& info = QString())
{
    QVariantMap reason{{QStringLiteral("reasonCode"), code}};
    if (!info.isNull())
        reason.insert(QStringLiteral("additionalInfo"), info);
    return reason;
}

} // namespace

// Each test builds an XML report, hands it to ZVNISOManager through apply(), and reads the outcome
// back from the payments, the notifications, the bank log and the two folders of copies. The
// manager reaches the payments through env.services.data, while sent and unsent hold the same
// objects, so states() sees its changes without a lookup.
class TestPain002Apply : public QObject
{
    Q_OBJECT
    isotest::Environment env;
    // Owned here, while env.services holds only a raw pointer to it. Whoever replaces this object
    // must set that pointer again.
    std::unique_ptr<ZVNData> data;
    PaymentList sent; // E1, E2, E3 in block P1 and E4 in block P2 of message M1
    std::shared_ptr<Payment> unsent;

    QString waitingCopy() const
    {
        return env.database(QStringLiteral("Payments_Uploaded_Not_Validated/M1.xml"));
    }
    QString rejectedCopy() const { return env.database(QStringLiteral("Rejected_Payments_Files/M1.xml")); }

    // "<isoStatus>/<status>" of E1 to E4 and the unsent payment.
    QString states() const
    {
        // A payment without a status shows as -9, a value no expected string contains, so a lost
        // status fails the comparison and cannot pass for 0.
        QStringList parts;
        for (const auto& payment : sent)
            parts << QStringLiteral("%1/%2").arg(payment->isoStatus()).arg(payment->status().value_or(-9));
        parts << QStringLiteral("%1/%2").arg(unsent->isoStatus()).arg(unsent->status().value_or(-9));
        return parts.join(QLatin1Char(' '));
    }

    // False means either that the XML did not parse or that the manager failed. The document is
    // tested first because the manager call dereferences it.
    bool apply(const QByteArray& xml, ZVNISOManager& manager)
    {
        const std::optional<XmlDocument> document = XmlDocument::parse(xml);
        ZVNError error;
        return document && manager.parsePAIN002GetError(*document, &error);
    }

private slots:
    void initTestCase() { env.install(); }
    void cleanupTestCase() { env.uninstall(); }

    // Qt Test runs this before each test function and before each data row, so a row starts from
    // untouched payments, empty logs and a waiting copy for M1, whatever the row before did.
    void init()
    {
        data = std::make_unique<ZVNData>();
        env.services.data = data.get();
        // The order is relied on: states() prints in this order, and the tests take E2 as
        // sent.at(1) and E4 as sent.at(3).
        sent = {isotest::sentPayment("M1", "P1", "E1"), isotest::sentPayment("M1", "P1", "E2"),
                isotest::sentPayment("M1", "P1", "E3"), isotest::sentPayment("M1", "P2", "E4")};
        for (const auto& payment : sent)
            data->addPayment(payment);
        // This payment takes part in every case as a control: it has to stay at 0/0 even when the
        // whole group is accepted or rejected.
        unsent = Entry::create<PaymentCH>();
        unsent->setBeneficiary(QStringLiteral("Not sent"));
        data->addPayment(unsent);
        env.services.bankLog.clear();
        env.services.notifications.clear();
        QFile::remove(rejectedCopy());
        isotest::writeFile(waitingCopy(), "<Document/>");
    }

    void levels_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("states");
        QTest::addColumn<QString>("titleKey"); // empty: nothing told
        QTest::addColumn<QString>("copy");     // "removed", "moved" or "kept"

        // The state that init() leaves: no status from a report yet, the four sent payments at 12
        // and the unsent one at 0.
        const QString before = QStringLiteral("0/12 0/12 0/12 0/12 0/0");
        // Acceptance changes only the first number, 0 to 1, and leaves the payment's own status at
        // 12. A rejection changes both, giving 4/14.
        QTest::newRow("group accepted") << document(group("M1", "ACCP")) << "1/12 1/12 1/12 1/12 0/0"
                                        << ""
                                        << "removed";
        QTest::newRow("group rejected without blocks")
            << document(group("M1", "RJCT", reason("FF01"))) << "4/14 4/14 4/14 4/14 0/0"
            << "pain002PaymentsRejectedTitle"
            << "moved";
        // Transactions decide here because group and block are only PART. E4 stays at 0/12, as its
        // block P2 is not in the report. A single rejected transaction is enough to move the copy
        // of the whole file.
        QTest::newRow("partly: accepted, rejected, changed")
            << document(group("M1", "PART"), block("P1", "PART", {},
                                                   transaction("E1", "ACCP") + transaction("E2", "RJCT") +
                                                       transaction("E3", "ACWC")))
            << "1/12 4/14 3/12 0/12 0/0"
            << "pain002PaymentsRejectedAndModifiedTitle"
            << "moved";
        // The reader has a code for ACTC, 5, but it is not written to the payments. The waiting
        // copy goes all the same.
        QTest::newRow("technically accepted, no transactions")
            << document(group("M1", "ACTC"), block("P1", "ACTC")) << before << ""
            << "removed";
        // An accepted block settles all its payments: E1 becomes 1/12 although its own transaction
        // says RJCT, and no rejection is told. E4 lies in the other block and keeps 0/12.
        QTest::newRow("accepted block under a partial group")
            << document(group("M1", "PART"), block("P1", "ACCP", {}, transaction("E1", "RJCT")))
            << "1/12 1/12 1/12 0/12 0/0"
            << ""
            << "removed";
        QTest::newRow("block rejected as a whole")
            << document(group("M1", "PART"), block("P2", "RJCT")) << "0/12 0/12 0/12 4/14 0/0"
            << "pain002PaymentsRejectedTitle"
            << "moved";
        QTest::newRow("changed only")
            << document(group("M1", "PART"), block("P1", "PART", {}, transaction("E3", "ACWC")))
            << "0/12 0/12 3/12 0/12 0/0"
            << "pain002PaymentsModifiedTitle"
            << "removed";
        // An unknown status is stored as -1 and an empty one as -2. The PDNG of the block is not
        // passed down, so E3, which the report does not list, stays at 0.
        QTest::newRow("other statuses are set as they come")
            << document(group("M1", "PDNG"),
                        block("P1", "PDNG", {}, transaction("E1", "PDNG") + transaction("E2", "")))
            << "-1/12 -2/12 0/12 0/12 0/0"
            << ""
            << "removed";
        // Payments never sent carry no identifiers; empty or missing ones in a report find none of them.
        QTest::newRow("empty message identification") << document(group("", "ACCP")) << before << ""
                                                      << "kept";
        // The notice depends on the report's statuses and not on payments found: the user is told
        // of a rejection although no payment changes. The copy stays, since no identification
        // leads to it.
        QTest::newRow("no message identification, transaction without identification")
            << document(group(QString(), "RJCT"),
                        block("", "RJCT") + block("P1", "PART", {}, transaction("", "RJCT")))
            << before << "pain002PaymentsRejectedTitle"
            << "kept";
    }
    void levels()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, states);
        QFETCH(QString, titleKey);
        QFETCH(QString, copy);
        ZVNISOManager manager(QStringLiteral("ZKB"));
        QVERIFY(apply(xml, manager));
        // The fetched column hides the method of the same name, hence the explicit this.
        QCOMPARE(this->states(), states);
        // Comparing the whole list also catches a second notice, as when a report has both
        // rejected and changed payments and should give one combined title.
        QCOMPARE(env.services.notifications,
                 titleKey.isEmpty() ? QStringList() : QStringList{localizedMiscString(titleKey)});
        QCOMPARE(env.services.bankLog.size(), titleKey.isEmpty() ? 0 : 1);
        // Each word is checked against both folders: "moved" needs the file gone here and present
        // there, "removed" needs it in neither.
        QCOMPARE(QFile::exists(waitingCopy()), copy == QLatin1String("kept"));
        QCOMPARE(QFile::exists(rejectedCopy()), copy == QLatin1String("moved"));
    }

    // Reasons: the group's, then the block's, then the transaction's, on the payment and in the bank log.
    void reasons()
    {
        const QByteArray xml = document(
            group("M1", "PART", reason("G1", "Group info")),
            block("P1", "PART", reason("B1"), transaction("E2", "RJCT", reason("AC01", "Account closed"))) +
                block("P2", "ACCP", reason(QString(), "Block info")));
        ZVNISOManager manager(QStringLiteral("ZKB"));
        QVERIFY(apply(xml, manager));
        // E2 collects one reason from each level, outermost first. The fallback to an empty list
        // turns missing reasons into a failed comparison.
        QCOMPARE(sent.at(1)->isoReasons().value_or(QVariantList()),
                 (QVariantList{pain002ApplyReason("G1", "Group info"), pain002ApplyReason("B1"),
                               pain002ApplyReason("AC01", "Account closed")}));
        QVariantMap blockInfo{{QStringLiteral("additionalInfo"), QStringLiteral("Block info")}};
        // Accepted payments get reasons too. E4 has no transaction in the report, so its list ends
        // with the block's reason, which has information but no code.
        QCOMPARE(sent.at(3)->isoReasons().value_or(QVariantList()),
                 (QVariantList{pain002ApplyReason("G1", "Group info"), blockInfo}));
        QVERIFY(!sent.at(0)->isoReasons()); // not in the report
        // Only the rejected E2 reaches the log, so "Block info" of the accepted E4 is absent. Code
        // and information are joined without a separator, one reason to a line.
        QCOMPARE(env.services.bankLog,
                 QStringList{QStringLiteral("38|ZKB|") + localizedMiscString("pain002PaymentsRejectedTitle") +
                             QStringLiteral("\nG1Group info\nB1\nAC01Account closed")});
        QCOMPARE(ZVNISOManager::reasonForLogWithReasons(
                     {pain002ApplyReason("AC01", "Closed"), blockInfo, pain002ApplyReason("AM04")}),
                 QStringLiteral("AC01Closed\nBlock info\nAM04"));
    }

    // A report applied again sets the same statuses: nothing changes the second time.
    void appliedTwice()
    {
        // Expected after the first pass: E1 1/12, E2 4/14, E3 0/12 and E4 4/14, the last through
        // its block.
        const QByteArray xml = document(
            group("M1", "PART", reason("G1")),
            block("P1", "PART", {}, transaction("E1", "ACCP") + transaction("E2", "RJCT", reason("AC01"))) +
                block("P2", "RJCT"));
        ZVNISOManager manager;
        QVERIFY(apply(xml, manager));
        const QString first = states();
        // The optionals are kept as they are, so reasons that turn from absent into an empty list
        // would count as a change.
        QList<std::optional<QVariantList>> reasonsFirst;
        for (const auto& payment : sent)
            reasonsFirst << payment->isoReasons();
        // The first pass has already moved the waiting copy away, so this one must succeed without
        // it.
        QVERIFY(apply(xml, manager));
        QCOMPARE(states(), first);
        for (qsizetype i = 0; i < sent.size(); ++i)
            QCOMPARE(sent.at(i)->isoReasons(), reasonsFirst.at(i));
        QCOMPARE(data->paymentsWithMsgId(QStringLiteral("M1")).size(), 4);
    }

    // A message identification from a report never names a file outside the folder of waiting copies.
    void hostileMessageIdentification_data()
    {
        QTest::addColumn<QString>("msgId");
        QTest::addColumn<QString>("status");
        // With ".xml" appended, this name would lead from the folder of waiting copies to
        // victim.xml one level up.
        QTest::newRow("climbing, accepted") << "../victim"
                                            << "ACCP";
        QTest::newRow("climbing, rejected") << "../victim"
                                            << "RJCT";
        QTest::newRow("absolute, rejected") << QString() << "RJCT"; // filled in below
        QTest::newRow("hidden name, accepted") << ".victim"
                                               << "ACCP";
    }
    void hostileMessageIdentification()
    {
        QFETCH(QString, msgId);
        QFETCH(QString, status);
        const QString victim = env.database(QStringLiteral("victim.xml"));
        isotest::writeFile(victim, "keep me");
        isotest::writeFile(env.database(QStringLiteral("Payments_Uploaded_Not_Validated/.victim.xml")),
                           "keep");
        // A null identification marks the absolute row, whose path is known only at run time.
        // Dropping the last four characters turns "victim.xml" into "victim", so appending the
        // extension again would hit the file exactly.
        if (msgId.isNull())
            msgId = QFileInfo(victim).absoluteFilePath().chopped(4);
        ZVNISOManager manager;
        // Such a report still counts as applied; only the handling of files is withheld.
        QVERIFY(apply(document(group(msgId, status)), manager));
        QCOMPARE(isotest::readFile(victim), QByteArray("keep me"));
        QVERIFY(QFile::exists(env.database(QStringLiteral("Payments_Uploaded_Not_Validated/.victim.xml"))));
        // Hidden files are listed explicitly, or a moved ".victim.xml" could go unnoticed. The
        // check for an empty folder relies on init() having removed the M1.xml of earlier tests.
        QVERIFY(QDir(env.database(QStringLiteral("Rejected_Payments_Files")))
                    .entryList(QDir::Files | QDir::Hidden)
                    .isEmpty());
    }

    void unreadableReportChangesNothing()
    {
        ZVNISOManager manager;
        const std::optional<XmlDocument> notAReport = XmlDocument::parse("<Document><Other/></Document>");
        QVERIFY(notAReport);
        QVERIFY(manager.parsePAIN002GetError(*notAReport)); // no identification: nothing to apply
        QCOMPARE(states(), QStringLiteral("0/12 0/12 0/12 0/12 0/0"));
        QVERIFY(QFile::exists(waitingCopy()));
    }
};

ZV_TEST_CLASS(TestPain002Apply)
#include "tst_Pain002Apply.moc"
