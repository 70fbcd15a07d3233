// The checks before an export: the date status of every mix of past, moved and too-far payments (and which
// payments leave the export), transfers to a QR-IBAN turned into QR-bills in place, vanished own accounts,
// the schema preflight keeping sound payments as they were, and names from data kept to one file name.
#include "ExportTestFixture.h"
#include "TestMain.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNExportChecks.h"
#include "model/PaymentStatus.h"
#include "model/kinds/PaymentQRMANUAL.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One exportable payment per token: "bank+61" a bank payment 61 days ahead, "post-1" a post payment
// yesterday, "bank=late" yesterday at 23:59, "bank=sat14" on the Saturday two weeks ahead, "bank=ok" on a
// banking day in ten days,
// "bank=none" without date.
std::shared_ptr<Payment> exportChecksPayment(ZVNData& data, const QString& token, const QDateTime& now)
{
    auto p = exporttest::swissTransfer(token, QStringLiteral("10.00"));
    exporttest::flag(data, p, QStringLiteral("Household"));
    if (token.startsWith(QLatin1String("post")))
        p->setMyClearing(QStringLiteral("9000"));
    const QString when = token.mid(4);
    if (when == QLatin1String("=none"))
        p->setDate(QDateTime());
    else if (when == QLatin1String("=late"))
        p->setDate(QDateTime(now.date().addDays(-1), QTime(23, 59)));
    else if (when == QLatin1String("=ok"))
        p->setDate(exporttest::bankingDayFrom(now.addDays(10)));
    else if (when == QLatin1String("=sat14")) {
        QDate day = now.date().addDays(14);
        while (day.dayOfWeek() != Qt::Saturday)
            day = day.addDays(1);
        p->setDate(QDateTime(day, QTime(10, 0)));
    } else if (when.toInt() > 0) {
        // Ahead on a banking day, so that only the distance counts.
        p->setDate(exporttest::bankingDayFrom(now.addDays(when.toInt())));
    } else {
        p->setDate(now.addDays(when.toInt()));
    }
    return p;
}

} // namespace

class ExportChecks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    void dateStatus_data()
    {
        QTest::addColumn<QStringList>("payments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("unflagged");
        QTest::addColumn<bool>("stops");
        QTest::newRow("nothing exportable") << QStringList{} << 0 << QStringList{} << false;
        QTest::newRow("banking day kept") << QStringList{"bank=ok"} << 0 << QStringList{} << false;
        QTest::newRow("no date alone") << QStringList{"bank=none"} << 0 << QStringList{} << false;
        QTest::newRow("saturday moved") << QStringList{"bank=sat14"} << 1 << QStringList{} << false;
        QTest::newRow("bank too far") << QStringList{"bank+61"} << 2 << QStringList{"bank+61"} << true;
        QTest::newRow("post too far") << QStringList{"post+373"} << 3 << QStringList{"post+373"} << true;
        QTest::newRow("post far is fine for bank rules")
            << QStringList{"post+90"} << 0 << QStringList{} << false;
        QTest::newRow("bank and post too far")
            << QStringList{"post+373", "bank+61"} << 4 << QStringList{"post+373", "bank+61"} << true;
        // A past date a day or more before the next valid date counts as moved, which comes first.
        QTest::newRow("past a day ago") << QStringList{"bank-1"} << 1 << QStringList{} << false;
        const QDateTime now = QDateTime::currentDateTime();
        const bool todayIsBankingDay = Payment::firstValidPaymentsDate(now).date() == now.date();
        QTest::newRow("past by hours")
            << QStringList{"bank=late"} << (todayIsBankingDay ? 5 : 1) << QStringList{} << false;
        QTest::newRow("past then bank too far")
            << QStringList{"bank-1", "bank+90"} << 6 << QStringList{"bank+90"} << false;
        QTest::newRow("past and post too far")
            << QStringList{"post+400", "post-3"} << 7 << QStringList{"post+400"} << false;
        QTest::newRow("past, bank and post too far") << QStringList{"bank+61", "bank-2", "post+373"} << 8
                                                     << QStringList{"bank+61", "post+373"} << false;
    }

    void dateStatus()
    {
        QFETCH(QStringList, payments);
        QFETCH(int, status);
        QFETCH(QStringList, unflagged);
        QFETCH(bool, stops);
        const QDateTime now = QDateTime::currentDateTime();
        ZVNData data;
        data.allMyAccounts().append(exporttest::account(QStringLiteral("Household"), QStringLiteral("4835"),
                                                        QStringLiteral("CH5604835012345678009"),
                                                        QStringLiteral("K-100"), QStringLiteral("CS")));
        data.indexMyAccounts(data.allMyAccounts());
        QHash<QString, std::shared_ptr<Payment>> byToken;
        for (const QString& token : payments) {
            auto p = exportChecksPayment(data, token, now);
            QVERIFY(p->isStatusExportable());
            byToken.insert(token, p);
            data.addPayment(p);
        }
        ZVNExportChecks checks(data);
        QCOMPARE(checks.checkDatesOfPaymentsToUploadAreCorrect(now), status);
        QCOMPARE(ZVNExportChecks::forDateStatus(status).shouldAbort, stops);
        for (auto it = byToken.cbegin(); it != byToken.cend(); ++it) {
            const bool out = unflagged.contains(it.key());
            QCOMPARE(it.value()->isExportable(), !out);
            if (out)
                QVERIFY(!it.value()->isStatusExportable());
            else
                QVERIFY(it.value()->date().date() >= now.date()); // nothing left in the past
        }
        if (byToken.contains(QStringLiteral("bank=sat14")))
            QVERIFY(byToken.value(QStringLiteral("bank=sat14"))->date().date().dayOfWeek() < Qt::Saturday);
        if (byToken.contains(QStringLiteral("bank=none")))
            QVERIFY(byToken.value(QStringLiteral("bank=none"))->date().isValid());
    }

    void dateAlerts()
    {
        QCOMPARE(ZVNExportChecks::forDateStatus(4).titleKey, QStringLiteral("546a"));
        QCOMPARE(ZVNExportChecks::forDateStatus(7).messageKey, QStringLiteral("553b"));
        QVERIFY(ZVNExportChecks::forDateStatus(9).titleKey.isNull());
        QVERIFY(!ZVNExportChecks::forDateStatus(-1).shouldAbort);
    }

    // A bank transfer to a QR-IBAN is found (a QR-bill to one is not) and becomes a QR-bill with manual
    // entry in the same place, with its values.
    void qrIBANTransfersBecomeQRBills()
    {
        ZVNData data;
        exporttest::fill(data);
        auto wrong = exporttest::swissTransfer(QStringLiteral("Wrong"), QStringLiteral("42.00"),
                                               QStringLiteral("CH4431999123000889012"));
        exporttest::flag(data, wrong, QStringLiteral("Household"));
        data.addPayment(wrong);
        QVERIFY(wrong->isStatusExportable());
        ZVNExportChecks checks(data);
        const PaymentList found = checks.qrIBANPaymentsToBeExported();
        QCOMPARE(found, PaymentList{wrong});
        const qsizetype place = data.allPayments().indexOf(wrong);
        const PaymentList made = checks.convertToQRBills(found);
        QCOMPARE(made.size(), 1);
        QVERIFY(dynamic_cast<PaymentQRMANUAL*>(made[0].get()));
        QCOMPARE(data.allPayments().indexOf(made[0]), place);
        QVERIFY(!data.allPayments().contains(wrong));
        QCOMPARE(made[0]->beneficiary(), QStringLiteral("Wrong"));
        QCOMPARE(made[0]->benAccount(), QStringLiteral("CH4431999123000889012"));
        QVERIFY(checks.qrIBANPaymentsToBeExported().isEmpty());
    }

    void ownAccountsMustExist()
    {
        ZVNData data;
        exporttest::fill(data);
        ZVNExportChecks checks(data);
        QVERIFY(checks.doExportStatusExist());
        QVERIFY(checks.doExportedMyAccountsExist());
        data.paymentsWithStatusExportable().last()->setMyAccountName(QStringLiteral("Closed account"));
        QVERIFY(!checks.doExportedMyAccountsExist());
        ZVNData empty;
        QVERIFY(!ZVNExportChecks(empty).doExportStatusExist());
        QVERIFY(ZVNExportChecks(empty).doExportedMyAccountsExist());
    }

    // The marked payments the export leaves out are listed with their reasons; exportable, unmarked and
    // exported payments are not.
    void flaggedPaymentsLeftOutAreListed_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("mentions");
        // The clearing emptied after marking: the completeness test keeps the mark, the status drops.
        QTest::newRow("clearing emptied after marking") << "clearing" << true << "IBAN";
        QTest::newRow("clearing typed as 0 after marking") << "clearing0" << true << "IBAN";
        QTest::newRow("exportable") << "exportable" << false << "";
        QTest::newRow("not marked, incomplete") << "unmarked" << false << "";
        QTest::newRow("exported") << "exported" << false << "";
    }
    void flaggedPaymentsLeftOutAreListed()
    {
        QFETCH(QString, state);
        QFETCH(bool, listed);
        QFETCH(QString, mentions);
        ZVNData data;
        exporttest::fill(data);
        const auto payment =
            exporttest::swissTransfer(QStringLiteral("Garage Beispiel"), QStringLiteral("42.00"));
        exporttest::flag(data, payment, QStringLiteral("Household"));
        data.addPayment(payment);
        QVERIFY(payment->isStatusExportable());
        if (state == QLatin1String("clearing")) {
            payment->setBenClearing(QString());
            payment->updateStatus();
            QVERIFY(payment->isExportable());
        } else if (state == QLatin1String("clearing0")) {
            payment->setValueForKey(QStringLiteral("benClearing"), QStringLiteral("0"));
            payment->updateStatus();
            QVERIFY(payment->isExportable());
        } else if (state == QLatin1String("unmarked")) {
            payment->setBenClearing(QString());
            payment->setIsExportable(false);
            payment->updateStatus();
        } else if (state == QLatin1String("exported")) {
            payment->setBenName(QString());
            payment->setOrderNumber(3);
            payment->setStatus(PaymentStatus::Exported);
        }
        // Filed anew under the status it has now, as the binder does when a payment changes.
        data.indexPaymentWithOldValueAndNewValueForAttribute(
            payment, QVariant(qlonglong(PaymentStatus::Exportable)),
            payment->valueForKey(QStringLiteral("status")), QStringLiteral("status"));
        ZVNExportChecks checks(data);
        const QList<ZVNExportChecks::LeftOut> leftOut = checks.flaggedPaymentsLeftOut();
        QCOMPARE(leftOut.size(), listed ? 1 : 0);
        const QString description = ZVNExportChecks::leftOutDescription(leftOut);
        QCOMPARE(description.isNull(), !listed);
        // What the sheet lists is exactly what the export does not take.
        for (const auto& entry : leftOut)
            QVERIFY(!data.paymentsWithStatusExportable().contains(entry.payment));
        if (!listed)
            return;
        QCOMPARE(leftOut.first().payment, payment);
        QVERIFY(!leftOut.first().reason.isEmpty());
        QVERIFY2(description.contains(leftOut.first().reason), qPrintable(description));
        QVERIFY2(description.contains(mentions), qPrintable(description));
        QVERIFY2(description.contains(QStringLiteral("42.00")), qPrintable(description));
        QVERIFY2(description.contains(QStringLiteral("Garage Beispiel")), qPrintable(description));
    }

    // The schema refuses the document because of one payment: that payment loses its debit account, the
    // others keep theirs; the payments, the rejected text and the reason are kept for support.
    void preflightMarksOnlyTheFailingPayments()
    {
        exporttest::IsoModelServices iso;
        ModelServices::install(&iso);
        ZVNData data;
        exporttest::fill(data);
        const PaymentList exportable = data.paymentsWithStatusExportable();
        QCOMPARE(exportable.size(), 5);
        QTemporaryDir folder;
        ZVNExportChecks checks(data);
        checks.setFailedValidationFolder(folder.path());
        QCOMPARE(checks.preflightPAIN001SchemaValidationForPayments(exportable),
                 ZVNExportChecks::Preflight::Passed);

        auto broken = exportable[2];
        broken->setAmount(Decimal());
        PaymentList failed;
        QString reason;
        QCOMPARE(checks.preflightPAIN001SchemaValidationForPayments(exportable, &failed, &reason),
                 ZVNExportChecks::Preflight::Refused);
        ModelServices::install(nullptr);
        QCOMPARE(failed, PaymentList{broken});
        QVERIFY(!reason.isEmpty());
        QVERIFY(broken->myAccountName().isEmpty());
        for (const auto& p : exportable)
            if (p != broken) {
                QVERIFY(!p->myAccountName().isEmpty());
                QVERIFY(p->isStatusExportable());
            }
        const QStringList kept = QDir(folder.path()).entryList(QDir::Files);
        QVERIFY2(kept.contains(QStringLiteral("Payments.ZVDrag")), qPrintable(kept.join(',')));
        QVERIFY(kept.contains(QStringLiteral("???.xml")));
        QVERIFY(kept.contains(QStringLiteral("???.txt")));
    }

    void namesFromDataStayOneFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "MSG-20261214-1"
                               << "MSG-20261214-1";
        QTest::newRow("climbing out") << "../../.config/autostart/x"
                                      << "x";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "passwd";
        QTest::newRow("backslashes") << "..\\..\\evil.xml"
                                     << "evil.xml";
        QTest::newRow("only dots") << ".."
                                   << "???";
        QTest::newRow("trailing slash") << "folder/"
                                        << "???";
        QTest::newRow("empty") << ""
                               << "???";
    }

    void namesFromDataStayOneFileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(ZVNExportChecks::exportSafeFileName(name), expected);
    }

    void messageIdentifier()
    {
        QCOMPARE(ZVNExportChecks::msgIdInXml(QStringLiteral(
                     "<Document "
                     "xmlns=\"urn:x\"><GrpHdr><MsgId>M-1</MsgId></GrpHdr><MsgId>M-2</MsgId></Document>")),
                 QStringLiteral("M-1"));
        QVERIFY(ZVNExportChecks::msgIdInXml(QStringLiteral("<Document/>")).isNull());
        QVERIFY(ZVNExportChecks::msgIdInXml(QStringLiteral("not xml at all")).isNull());
    }
};

ZV_TEST_CLASS(ExportChecks)
#include "tst_ExportChecks.moc"
