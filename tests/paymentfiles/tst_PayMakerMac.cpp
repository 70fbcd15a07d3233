// The PayMaker Mac import: the keyed-archive explorer against an independent walk of archives that Python's
// plistlib writes (and libplist's plistutil reads), the record mapping by token positions, and the converter
// over a package with accounts and all nine payment classes.
#include "TestMain.h"
#include "model/MyAccount.h"
#include "model/Payment.h"
#include "paymentfiles/import/PayMakerMacConverter.h"
#include "paymentfiles/import/PlistExplorer.h"
#include "paymentfiles/import/ZVNPayMakerMacImporter.h"
#include "platform/KeyedUnarchiver.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <ctime>

namespace {

const char* const kPython = "/usr/bin/python3";

// n filler tokens.
QStringList pmmFiller(int n, const QString& text = QStringLiteral("x"))
{
    QStringList tokens;
    for (int i = 0; i < n; ++i)
        tokens << text;
    return tokens;
}

// A payment group of at least 98 tokens: the token before, the class name, then `body`, padded.
QStringList paymentGroup(const QString& className, const QStringList& body)
{
    QStringList group{QStringLiteral("before"), className};
    group << body;
    if (group.size() < 100)
        group << pmmFiller(int(100 - group.size()));
    return group;
}

qint64 pmmCents(const Payment& payment)
{
    return payment.amount().value_or(Decimal()).toString(2, Decimal::RoundingMode::Plain).remove('.').toLongLong();
}

} // namespace

class PayMakerMacTest : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    QJsonObject expected_;

private slots:
    void initTestCase()
    {
        if (!QFile::exists(QLatin1String(kPython)))
            QSKIP("/usr/bin/python3 is missing");
        QProcess process;
        process.start(QLatin1String(kPython),
                      {QStringLiteral(ZV_TEST_DATA_DIR "/paymaker/write_package.py"), dir_.path()});
        QVERIFY(process.waitForFinished(120000));
        QCOMPARE(process.exitCode(), 0);
        expected_ = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        QCOMPARE(expected_.size(), 5);
    }

    // Every fixture dumps as the independent walk of its "$objects" says, token for token; another reader of
    // the format reads each of them.
    void explorerMatchesAnIndependentWalk_data()
    {
        QTest::addColumn<QString>("file");
        for (const QString& name : expected_.keys())
            QTest::newRow(qPrintable(name)) << name;
    }
    void explorerMatchesAnIndependentWalk()
    {
        QFETCH(QString, file);
        const QString path = QDir(dir_.path()).filePath(file);
        QString error;
        const ArchiveValue root = PlistExplorer::crackFile(path, &error);
        QVERIFY2(!root.isNil(), qPrintable(error));
        const std::optional<QStringList> dump = PlistExplorer::logYourself(root, &error);
        QVERIFY2(dump, qPrintable(error));
        QStringList want;
        for (const QJsonValue& token : expected_.value(file).toArray())
            want << token.toString();
        QCOMPARE(*dump, want);

        const QString plistutil = QStandardPaths::findExecutable(QStringLiteral("plistutil"));
        if (plistutil.isEmpty())
            QSKIP("plistutil (libplist-utils) is not installed");
        QProcess process;
        process.start(plistutil, {QStringLiteral("-i"), path, QStringLiteral("-o"), QStringLiteral("/dev/null")});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
    }

    // The shapes the dump has to get right, read from the small fixtures.
    void explorerShapes()
    {
        auto dumpOf = [this](const char* name) {
            QString error;
            return PlistExplorer::logYourself(PlistExplorer::crackFile(QDir(dir_.path()).filePath(name), &error))
                .value_or(QStringList{error});
        };
        // A cycle through an object, direct and through an array: "(recursion)", and the dump goes on.
        const QStringList cycle = dumpOf("cases/cycle.data");
        QCOMPARE(cycle.count(QStringLiteral("(recursion)")), 2);
        QCOMPARE(cycle.last(), QStringLiteral("B"));
        // Dictionary keys in code-point order, capitals first; a nil value stands as "nil".
        QCOMPARE(cycle.mid(3, 7), (QStringList{"Alpha", "B", "1.5", "a", "nil", "b", "2"}));
        // A known root of texts, a number and 12 bytes: no placeholder at all.
        QCOMPARE(dumpOf("cases/plain.data"), (QStringList{"one", "two", "3", "NSData with: 12 Bytes"}));
        // Several top-level keys: only the first as stored.
        QCOMPARE(dumpOf("cases/twotop.data"), (QStringList{"Second", "$class", "Second", "v", "2"}));
    }

    // What cannot be read is refused with a message, and a dump that would run away stops.
    void explorerRefusals()
    {
        QString error;
        QVERIFY(PlistExplorer::crackData(QByteArray("not an archive")).isNil());
        QVERIFY(PlistExplorer::crackFile(QDir(dir_.path()).filePath("missing.data"), &error).isNil());
        QVERIFY(!error.isEmpty());
        QFile big(QDir(dir_.path()).filePath("big.data"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(PlistExplorer::limits().maxBytes + 1));
        big.close();
        error.clear();
        QVERIFY(PlistExplorer::crackFile(big.fileName(), &error).isNil());
        QVERIFY2(error.contains(QStringLiteral("larger")), qPrintable(error));
        error.clear();
        QVERIFY(PlistExplorer::crackFile(QDir(dir_.path()).filePath("refused/deep.data"), &error).isNil());
        QVERIFY2(error.contains(QStringLiteral("deeper than 32")), qPrintable(error));
        const ArchiveValue root = PlistExplorer::crackFile(QDir(dir_.path()).filePath("package/payments.data"));
        error.clear();
        QVERIFY(!PlistExplorer::logYourself(root, &error, 100));
        QVERIFY(!error.isEmpty());
        // A reading cancelled from another thread stops.
        const std::atomic<bool> cancelled{true};
        error.clear();
        QVERIFY(!PlistExplorer::logYourself(root, &error, PlistExplorer::kMaximumSteps, &cancelled));
        QVERIFY2(error.contains(QStringLiteral("cancelled")), qPrintable(error));
    }

    // Small archives whose arrays refer again and again to the next array down: walking them would take
    // billions of steps (with no token at all, or with an account's texts at the bottom). Either file is
    // refused, naming itself, within the bound its size sets, and the package fails as having no accounts
    // or no payments; a conversion cancelled before it starts makes nothing.
    void hostileArchivesAreRefused_data()
    {
        QTest::addColumn<QString>("hostile"); // under refused/
        QTest::addColumn<QString>("as");      // which archive of the package it replaces
        QTest::addColumn<int>("code");
        QTest::newRow("shared arrays without a token as accounts") << "shared.data" << "debitAccounts.data" << 120;
        QTest::newRow("shared arrays without a token as payments") << "shared.data" << "payments.data" << 121;
        QTest::newRow("shared arrays of account texts") << "sharedtexts.data" << "debitAccounts.data" << 120;
        QTest::newRow("cancelled") << "" << "" << 0;
    }
    void hostileArchivesAreRefused()
    {
        QFETCH(QString, hostile);
        QFETCH(QString, as);
        QFETCH(int, code);
        QTemporaryDir package;
        for (const char* name : {"debitAccounts.data", "payments.data"}) {
            const QString from = QLatin1String(name) == as ? QDir(dir_.path()).filePath("refused/" + hostile)
                                                           : QDir(dir_.path()).filePath("package/" + QLatin1String(name));
            QVERIFY(QFile::copy(from, package.filePath(QLatin1String(name))));
        }
        PayMakerMacConverter converter;
        if (hostile.isEmpty())
            converter.cancel();
        ZVNError error;
        QVERIFY(!converter.convertPayMakerMacFileAtPath(package.path(), &error));
        QVERIFY(converter.convertedPayments().isEmpty());
        if (hostile.isEmpty())
            return;
        QCOMPARE(error.code(), qint64(code));
        QVERIFY2(converter.archiveError().startsWith(as + QStringLiteral(": ")), qPrintable(converter.archiveError()));
        QVERIFY2(converter.archiveError().contains(QStringLiteral("expand past")), qPrintable(converter.archiveError()));
    }

    void accountGroups_data()
    {
        QTest::addColumn<QStringList>("dump");
        QTest::addColumn<QStringList>("ids");    // the keys of the result, in order
        QTest::addColumn<QStringList>("names");  // their account names

        auto account = [](const QString& id, const QString& name, int length) {
            QStringList group{QStringLiteral("DebitAccount")};
            group << pmmFiller(length - 1);
            group[34] = id;
            group[58] = name;
            group[8] = QStringLiteral("17-123456-6");
            return group;
        };
        QTest::newRow("70 tokens") << account("4", "Main", 70) << QStringList{"4"} << QStringList{"Main"};
        QTest::newRow("59 tokens is too short") << account("4", "Main", 59) << QStringList{} << QStringList{};
        QTest::newRow("tokens before the first are dropped")
            << (QStringList{"junk", "more"} + account("1", "A", 60)) << QStringList{"1"} << QStringList{"A"};
        QTest::newRow("a taken id moves to n + 1")
            << (account("7", "A", 60) + account("7", "B", 60)) << QStringList{"7", "8"} << QStringList{"A", "B"};
        QTest::newRow("and to n + 2 when n + 1 is taken")
            << (account("7", "A", 60) + account("8", "B", 60) + account("7", "C", 60))
            << QStringList{"7", "8", "9"} << QStringList{"A", "B", "C"};
        // Identifiers at and past the ends of 64 bits move on as numbers, with nothing cut or wrapped.
        QTest::newRow("2^63 - 1 taken")
            << (account("9223372036854775807", "A", 60) + account("9223372036854775807", "B", 60) +
                account("9223372036854775807", "C", 60))
            << QStringList{"9223372036854775807", "9223372036854775808", "9223372036854775809"}
            << QStringList{"A", "B", "C"};
        QTest::newRow("-2^63 taken")
            << (account("-9223372036854775808", "A", 60) + account("-9223372036854775808", "B", 60))
            << QStringList{"-9223372036854775807", "-9223372036854775808"} << QStringList{"B", "A"};
        QTest::newRow("-1 taken") << (account("-1", "A", 60) + account("-1", "B", 60)) << QStringList{"-1", "0"}
                                  << QStringList{"A", "B"};
        QTest::newRow("2^64 - 1 taken")
            << (account("18446744073709551615", "A", 60) + account("18446744073709551615", "B", 60))
            << QStringList{"18446744073709551615", "18446744073709551616"} << QStringList{"A", "B"};
    }
    void accountGroups()
    {
        QFETCH(QStringList, dump);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, names);
        const auto accounts = ZVNPayMakerMacImporter::parsedMyAccounts(dump);
        QCOMPARE(accounts.keys(), ids);
        QStringList gotNames;
        for (const QString& id : ids) {
            gotNames << accounts.value(id).value("myAccountName");
            QCOMPARE(accounts.value(id).value("myAccountID"), id);
            QCOMPARE(accounts.value(id).value("myAccount"), QStringLiteral("17-123456-6"));
        }
        QCOMPARE(gotNames, names);
    }

    void attributes_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QStringList>("group");
        QTest::addColumn<QString>("value");
        const QStringList message{"BKStringList", "$class", "BKStringList", "Lines"};
        QTest::newRow("salary 1") << "salary" << QStringList{"IsSalaryPayment", "0", "IsSalaryPaymentValue", "1"}
                                  << "SALA";
        QTest::newRow("salary other") << "salary" << QStringList{"IsSalaryPayment", "1", "k", "0"} << "";
        QTest::newRow("salary past the end") << "salary" << QStringList{"IsSalaryPayment", "1"} << "";
        QTest::newRow("three lines, then MaxLines")
            << "benCommunication" << (message + QStringList{"a", "b", "c", "MaxLines", "4"}) << "a\nb\nc";
        QTest::newRow("empty first line") << "benCommunication" << (message + QStringList{"", "b", "MaxLines"})
                                          << "";
        QTest::newRow("five lines give four")
            << "benCommunication" << (message + QStringList{"1", "2", "3", "4", "5"}) << "1\n2\n3\n4";
        QTest::newRow("no lines at all") << "benCommunication" << (message + QStringList{"MaxLines", "4"}) << "";
        QTest::newRow("message cut off by the group's end")
            << "benCommunication" << QStringList{"x", "BKStringList", "$class", "BKStringList"} << "";
        QTest::newRow("SEPA message after Message")
            << "benCommunicationSEPA" << (QStringList{"Message"} + message + QStringList{"ref", ""}) << "ref";
        QTest::newRow("address name at +11")
            << "benName"
            << QStringList{"BeneficiaryAddress", "BKAddress", "$class", "BKAddress", "AddressLine1", "a1",
                           "AddressLine2", "a2", "CountryCode", "CH", "Name", "Peter", "PostalCode", "6000"}
            << "Peter";
        QTest::newRow("first marker decides") << "amount" << QStringList{"Amount", "1.5", "Amount", "9"} << "1.5";
        QTest::newRow("marker at the end") << "amount" << QStringList{"Amount"} << "";
        QTest::newRow("no marker") << "amount" << QStringList{"Total", "1"} << "";
        QTest::newRow("unknown attribute") << "colour" << QStringList{"colour", "red"} << "";
    }
    void attributes()
    {
        QFETCH(QString, attribute);
        QFETCH(QStringList, group);
        QFETCH(QString, value);
        QCOMPARE(ZVNPayMakerMacImporter::valueForAttribute(attribute, group), value);
    }

    void paymentGroups()
    {
        const QStringList message{"BKStringList", "$class", "BKStringList", "Lines", "one", "two", "MaxLines"};
        QStringList dump{"PaymentDocument", "Payments"};
        dump << paymentGroup("EZAG24Payment", QStringList{"RecipientAddress", "BKAddress", "$class", "BKAddress",
                                                          "k", "c/o", "k", "Dorf 2", "k", "", "k", "Eva", "k",
                                                          "3600", "k", "Thun", "Currency", "CHF"})
                    .mid(1);
        dump << paymentGroup("DTA827PzPayment", QStringList{"Currency", "EUR"} + message).mid(1);
        dump << paymentGroup("DTA827PzPayment", QStringList{"Currency", "CHF"} + message).mid(1);
        dump << QStringList{"x", "EZAG28Payment", "too", "short"};
        const QList<PMMRecord> payments = ZVNPayMakerMacImporter::parsedPayments(dump);
        QCOMPARE(payments.size(), 3);
        QCOMPARE(payments[0].value("pmmPaymentType"), QStringLiteral("EZAG24Payment"));
        QCOMPARE(payments[0].value("benName"), QStringLiteral("Eva"));
        QCOMPARE(payments[0].value("benAddress1"), QStringLiteral("c/o"));
        QCOMPARE(payments[0].value("benCountryISO"), QStringLiteral("CH"));
        QCOMPARE(payments[0].value("benAccount"), QString());
        QCOMPARE(payments[1].value("benCommunication"), QStringLiteral("one, two"));
        QCOMPARE(payments[2].value("benCommunication"), QStringLiteral("one\ntwo"));
        QVERIFY(payments[2].contains("bankCountryISO"));
    }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("year first with a time") << "2020-05-10 00:00:00 +0000" << QDate(2020, 5, 10);
        QTest::newRow("day first") << "10.05.2020" << QDate(2020, 5, 10);
        QTest::newRow("one-digit month") << "10.5.2020" << QDate();
        QTest::newRow("month 13") << "2020-13-01" << QDate();
        QTest::newRow("1970 refused") << "01.01.1970" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(PayMakerMacConverter::dateWithString(text).date(), date);
    }

    // The package: three accounts (a postal account, a bank account with its IBAN, a duplicated id), ten
    // payments of the nine classes on two dates from three accounts.
    void packageConverts()
    {
        PayMakerMacConverter converter;
        converter.setFirstOrderNumber(5);
        ZVNError error;
        QVERIFY2(converter.convertPayMakerMacFileAtPath(QDir(dir_.path()).filePath("package"), &error),
                 qPrintable(error.localizedDescription()));
        QVERIFY(error.isNull());

        const auto& accounts = converter.convertedMyAccounts();
        QCOMPARE(accounts.size(), 3);
        QMap<QString, std::shared_ptr<MyAccount>> byName;
        for (const auto& a : accounts)
            byName.insert(a->myAccountName(), a);
        QCOMPARE(byName.keys(), (QStringList{"Bank", "Euro", "Postal"}));
        QCOMPARE(byName["Postal"]->myIBAN(), QStringLiteral("CH9009000000250098767"));
        QCOMPARE(byName["Postal"]->myTaxesDebitAccount(), QStringLiteral("25-9876-7"));
        QCOMPARE(byName["Postal"]->myClearing(), QStringLiteral("9000"));
        QCOMPARE(byName["Postal"]->myAdress(), QStringLiteral("Bahnhofstrasse 1"));
        QCOMPARE(byName["Postal"]->myComplement(), QStringLiteral("c/o Firma"));
        QCOMPARE(byName["Bank"]->myIBAN().remove(QLatin1Char(' ')), QStringLiteral("CH9300762011623852957"));
        QVERIFY(byName["Bank"]->myTaxesDebitAccount().isEmpty());
        QCOMPARE(byName["Bank"]->myAdress(), QStringLiteral("Postfach"));
        QCOMPARE(converter.pmmMyAccounts().value("3").value("myAccountName"), QStringLiteral("Euro"));

        const auto& payments = converter.convertedPayments();
        QCOMPARE(payments.size(), 10);
        QStringList kinds;
        qint64 total = 0;
        for (const auto& p : payments) {
            kinds << p->className();
            total += pmmCents(*p);
            QCOMPARE(p->status().value_or(0), 12);
        }
        // 100.25 + 55 + 20.5 + 1234.55 + 80 + 300 + 410.10 + 75.35 + 60 + 99.99
        QCOMPARE(total, qint64(243574));
        // Orders: 4 May from Postal (6); 1 June from Bank (7), Euro (8) and Postal (9), accounts by name.
        QStringList orders;
        for (const auto& p : payments)
            orders << QStringLiteral("%1 %2 %3").arg(p->orderNumber().value_or(0)).arg(p->className(), p->myAccountName());
        QCOMPARE(orders, (QStringList{"6 PaymentVB Postal", "6 PaymentVP Postal", "6 PaymentMP Postal",
                                      "6 PaymentBB Postal", "7 PaymentEPM Bank", "7 PaymentEPB Bank",
                                      "7 PaymentCC Bank", "7 PaymentVB Bank", "8 PaymentSEPA Euro",
                                      "9 PaymentBB Postal"}));
        const auto& vb = payments[0];
        QCOMPARE(vb->benName(), QStringLiteral("Peter Frei"));
        QCOMPARE(vb->valueForKey("benCommunications").toString(), QStringLiteral("Rent May\nFlat 3"));
        QCOMPARE(vb->valueForKey("bankPostAccount").toString(), QStringLiteral("80-2-2"));
        QCOMPARE(vb->date().date(), QDate(2020, 5, 10));
        QCOMPARE(vb->accDate(), QStringLiteral("10.05.2020"));
        QCOMPARE(payments[1]->benName(), QStringLiteral("Verein Ost"));
        QCOMPARE(payments[1]->benAccount(), QStringLiteral("90-1234-5"));
        const auto& epb = payments[5];
        QCOMPARE(epb->valueForKey("bankAdress").toString().size(), 35);
        QCOMPARE(epb->valueForKey("benBIC").toString(), QStringLiteral("COBADEFFXXX"));
        QCOMPARE(payments[8]->benAccount(), QStringLiteral("DE89370400440532013000"));
        QCOMPARE(payments[8]->valueForKey("bankName").toString(), QStringLiteral("COBADEFFXXX"));
        QCOMPARE(payments[7]->benClearing(), QStringLiteral("762"));
    }

    // Dates stand in the archive as moments; the dump writes them in UTC. A payment due at local midnight is
    // due that day here, not the UTC day before. An amount or due date that cannot be read leaves the payment
    // out with its number and text, never made with 0.00 or today.
    void localDaysAndRefusals_data()
    {
        QTest::addColumn<QString>("amount");   // the payment's amount, or empty for a refused payment
        QTest::addColumn<QDate>("date");        // its due date in Zurich
        QTest::addColumn<QString>("refusal");   // a part of the reason of a refused payment
        QTest::newRow("midnight in summer") << "20.50" << QDate(2020, 5, 10) << "";
        QTest::newRow("midnight in winter") << "1234.50" << QDate(2020, 1, 15) << "";
        // A real's description has no exponent below 10^16: "1234567.5", never "1.2345675e+06".
        QTest::newRow("a million and more") << "1234567.50" << QDate(2020, 5, 10) << "";
        QTest::newRow("a whole million") << "2000000.00" << QDate(2020, 5, 10) << "";
        QTest::newRow("amount that is no number") << "" << QDate() << "Payment 2: the amount “abc” (amount)";
        QTest::newRow("negative amount") << "" << QDate() << "Payment 3: the amount “-5” (amount) is negative";
        QTest::newRow("day no calendar has") << "" << QDate() << "Payment 4: the date “31.02.2020” (date)";
    }
    void localDaysAndRefusals()
    {
        QFETCH(QString, amount);
        QFETCH(QDate, date);
        QFETCH(QString, refusal);
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "Europe/Zurich");
        tzset();
        PayMakerMacConverter converter;
        ZVNError error;
        const bool converted = converter.convertPayMakerMacFileAtPath(QDir(dir_.path()).filePath("refusals"), &error);
        QList<std::shared_ptr<Payment>> payments = converter.convertedPayments();
        if (zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        tzset();
        QVERIFY2(converted, qPrintable(error.localizedDescription()));
        if (!amount.isEmpty()) {
            std::shared_ptr<Payment> found;
            for (const auto& p : payments)
                if (p->amount().value_or(Decimal()).toString(2, Decimal::RoundingMode::Plain) == amount)
                    found = p;
            QVERIFY(found);
            QCOMPARE(found->date().date(), date);
            // Modified at local midnight of 1 June: the order of that day.
            QCOMPARE(found->orderDate().date(), QDate(2020, 6, 1));
        } else {
            QVERIFY2(converter.refusals().join('\n').contains(refusal), qPrintable(converter.refusals().join('\n')));
        }
        QCOMPARE(payments.size(), 4);
        QCOMPARE(converter.refusals().size(), 3);
    }

    // A package whose every payment is refused fails with "no payment", and says why for each.
    void everyPaymentRefusedSaysWhy()
    {
        PayMakerMacConverter converter;
        ZVNError error;
        QVERIFY(!converter.convertPayMakerMacFileAtPath(QDir(dir_.path()).filePath("refusals-all"), &error));
        QCOMPARE(error.code(), 121);
        QVERIFY2(error.localizedDescription().contains(QStringLiteral("Payment 1: the amount “abc” (amount)")),
                 qPrintable(error.localizedDescription()));
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("files"); // which archives the package holds
        QTest::addColumn<int>("code");
        QTest::newRow("empty folder") << QStringList{} << 120;
        QTest::newRow("accounts only") << QStringList{"debitAccounts.data"} << 121;
        QTest::newRow("payments only") << QStringList{"payments.data"} << 120;
    }
    void failures()
    {
        QFETCH(QStringList, files);
        QFETCH(int, code);
        QTemporaryDir package;
        for (const QString& name : files)
            QVERIFY(QFile::copy(QDir(dir_.path()).filePath("package/" + name), package.filePath(name)));
        PayMakerMacConverter converter;
        ZVNError error;
        QVERIFY(!converter.convertPayMakerMacFileAtPath(package.path(), &error));
        QCOMPARE(error.code(), qint64(code));
        QVERIFY(converter.convertedPayments().isEmpty());
    }
};

ZV_TEST_CLASS(PayMakerMacTest)
#include "tst_PayMakerMac.moc"
