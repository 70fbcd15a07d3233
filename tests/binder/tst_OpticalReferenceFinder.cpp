// From a read code line to the optical payment: the look-ups per type, one candidate per name, bank or
// post, and the fields each kind of optical payment receives.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNOpticalReferenceFinder.h"
#include "model/AllPayments.h"
#include "model/kinds/PaymentOpticalBP.h"
#include "model/kinds/PaymentOpticalVB.h"
#include "rules/AccountRules.h"
#include "rules/ZVNClearingsManager.h"

#include <QTest>

namespace {

// A directory of two banks: one with a post account for red slips, one reached by its clearing.
std::unique_ptr<ZVNClearingsManager> finderDirectory()
{
    // Only the first entry carries a post account; the second has an empty one and can be matched
    // by its clearing alone. The tests on red slips rely on that split, so giving "Bank Eight" a
    // post account would blur which look-up found it.
    ClearingEntries entries;
    entries << ClearingEntry{{ClearingKeys::clearing, QStringLiteral("788")},
                             {ClearingKeys::bank, QStringLiteral("Bank Seven")},
                             {ClearingKeys::postAccount, QStringLiteral("80-939-3")}}
            << ClearingEntry{{ClearingKeys::clearing, QStringLiteral("8888")},
                             {ClearingKeys::bank, QStringLiteral("Bank Eight")},
                             {ClearingKeys::postAccount, QStringLiteral("")}};
    // The two hash arguments stay empty, so the entries above are all the bank data these tests
    // supply.
    return std::make_unique<ZVNClearingsManager>(entries, QHash<QString, ClearingEntry>(),
                                                 QHash<QString, QString>());
}

std::shared_ptr<Payment> finderTemplate(const QString& kind, const QString& name, const QString& account,
                                        const QString& clearing = QString())
{
    // The kind is a class name handed to the factory, so one helper can store templates of
    // different slip types. The tests depend on this, because the stored kind influences which
    // optical payment comes out.
    auto payment = AllPayments::newPaymentOfClass(kind);
    payment->setBeneficiary(name);
    payment->setBenAccount(account);
    // The default argument is a null string and leaves the template's clearing untouched; an empty
    // but non-null string would still be set.
    if (!clearing.isNull())
        payment->setBenClearing(clearing);
    return payment;
}

// Keeps order and repeats as they are, so a comparison with a literal list checks the sorting and
// the single entry per name at once.
QStringList finderNames(const PaymentList& payments)
{
    QStringList names;
    for (const auto& payment : payments)
        names << payment->beneficiary();
    return names;
}

// Traced through the expectations below: 0000012345 after the leading 01 is the amount in
// hundredths, 123.45; the digits between > and + are the reference; 010001628 is the account
// 01-162-8, that is 01, then 000162 without its leading zeros, then 8.
const QString kOrangeLine = QStringLiteral("0100000123454>210000000003139471430009017+ 010001628>");

} // namespace

class TestOpticalReferenceFinder : public QObject
{
    Q_OBJECT

private slots:
    void noCodeLineNoPayment()
    {
        ZVNData data;
        const auto directory = finderDirectory();
        // A line without any > or + gives the finder nothing to work on. The result is a null
        // payment and two empty candidate lists, so a caller has to test the pointer before using
        // it.
        const ZVNOpticalReferenceFinder finder(ZVNOpticalReader::withCodingLine(QStringLiteral("12345")),
                                               data, *directory);
        QVERIFY(!finder.paymentOptical());
        QVERIFY(finder.foundBanks().isEmpty() && finder.foundBeneficiaries().isEmpty());
    }

    // Qt Test runs the slot of the same name without _data once for each row here. The part after
    // the first > is identical in all rows, so only the amount differs; an empty amount column
    // means the payment must have none.
    void unknownOrangeSlipBecomesAPostalOne_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("amount");
        QTest::newRow("with amount") << kOrangeLine << "123.45";
        // An amount of zero in the line must leave the payment's amount unset, not set to 0.
        QTest::newRow("zero amount") << "0100000000005>210000000003139471430009017+ 010001628>"
                                     << "";
        QTest::newRow("without amount") << "042>210000000003139471430009017+ 010001628>"
                                        << "";
    }
    void unknownOrangeSlipBecomesAPostalOne()
    {
        QFETCH(QString, line);
        QFETCH(QString, amount);
        ZVNData data;
        const auto directory = finderDirectory();
        const ZVNOpticalReferenceFinder finder(ZVNOpticalReader::withCodingLine(line), data, *directory);
        // The cast yields null for any other kind of payment, so the check after it also guards
        // the field comparisons that follow.
        const auto payment = std::dynamic_pointer_cast<PaymentOpticalBP>(finder.paymentOptical());
        QVERIFY(payment);
        QCOMPARE(payment->className(), QStringLiteral("PaymentOpticalBP"));
        QCOMPARE(payment->benAccount(), QStringLiteral("01-162-8"));
        QCOMPARE(payment->benReference(), QStringLiteral("210000000003139471430009017"));
        QCOMPARE(payment->amount().has_value(), !amount.isEmpty());
        if (!amount.isEmpty())
            QCOMPARE(*payment->amount(), *Decimal::fromString(amount));
        // The binder is empty and neither directory entry has the account 01-162-8, so there are
        // no candidates and the slip stays a postal one.
        QVERIFY(payment->foundBanks().isEmpty() && payment->foundBeneficiaries().isEmpty());
    }

    // Stored beneficiaries of the account are the candidates, once per name and sorted; a bank among them
    // makes the orange slip a bank's.
    void orangeSlipCandidates()
    {
        ZVNData data;
        // Zeta is stored before Alpha on purpose for the check: the expected order can then come
        // only from sorting, not from insertion.
        data.addToBeneficiaries(finderTemplate(QStringLiteral("PaymentBP"), QStringLiteral("Zeta Club"),
                                               QStringLiteral("01-162-8")));
        data.addToBeneficiaries(finderTemplate(QStringLiteral("PaymentBP"), QStringLiteral("Alpha Club"),
                                               QStringLiteral("01-162-8")));
        // A third template with another account shows that candidates are filtered by the account
        // read from the line.
        data.addToBeneficiaries(finderTemplate(QStringLiteral("PaymentBP"), QStringLiteral("Other"),
                                               QStringLiteral("01-4040-6")));
        const auto directory = finderDirectory();
        const ZVNOpticalReferenceFinder finder(ZVNOpticalReader::withCodingLine(kOrangeLine), data,
                                               *directory);
        QCOMPARE(finderNames(finder.foundBeneficiaries()), QStringList({"Alpha Club", "Zeta Club"}));
        QVERIFY(!finder.isBank());
        QCOMPARE(finder.paymentOptical()->className(), QStringLiteral("PaymentOpticalBP"));

        // A second binder with the same line and the same directory: only the kind of the stored
        // template differs, so it alone turns the result from PaymentOpticalBP into
        // PaymentOpticalBB.
        ZVNData bankData;
        bankData.addToBeneficiaries(finderTemplate(QStringLiteral("PaymentBB"), QStringLiteral("Bank Slip"),
                                                   QStringLiteral("01-162-8")));
        const ZVNOpticalReferenceFinder bankFinder(ZVNOpticalReader::withCodingLine(kOrangeLine), bankData,
                                                   *directory);
        QVERIFY(bankFinder.isBank());
        QCOMPARE(bankFinder.paymentOptical()->className(), QStringLiteral("PaymentOpticalBB"));
    }

    // The post account of a bank in the directory makes a red slip the bank's, without stored beneficiary.
    void redSlipOfABankByItsPostAccount()
    {
        ZVNData data;
        const auto directory = finderDirectory();
        // 800009393 reads as 80, 000939 and 3, which gives 80-939-3, the post account of "Bank
        // Seven". The binder is empty, so the match can come only from the directory.
        const ZVNOpticalReferenceFinder finder(ZVNOpticalReader::withCodingLine(QStringLiteral("800009393>")),
                                               data, *directory);
        QCOMPARE(finder.foundBanks().size(), 1);
        const auto payment = std::dynamic_pointer_cast<PaymentOpticalVB>(finder.paymentOptical());
        QVERIFY(payment);
        QCOMPARE(payment->bankPostAccount(), QStringLiteral("80-939-3"));
        QCOMPARE(payment->codingLineType(), std::optional<int>(7));
        // Each found bank travels as a variant holding a map, with the bank's name under the key
        // "bank".
        QCOMPARE(payment->foundBanks().first().toMap().value(QStringLiteral("bank")).toString(),
                 QStringLiteral("Bank Seven"));
    }

    // The same code line is used for both rows; the kind of the first stored beneficiary decides
    // which optical payment is expected.
    void redSlipToAPostAccount_data()
    {
        QTest::addColumn<QString>("firstKind");
        QTest::addColumn<QString>("payment");
        QTest::newRow("post office slip") << "PaymentVP"
                                          << "PaymentOpticalVP";
        QTest::newRow("domestic IBAN payment") << "PaymentCH"
                                               << "PaymentOpticalVB";
    }
    void redSlipToAPostAccount()
    {
        QFETCH(QString, firstKind);
        QFETCH(QString, payment);
        ZVNData data;
        auto first = finderTemplate(firstKind, QStringLiteral("Ant"), QStringLiteral("30-38112-0"));
        if (firstKind == QLatin1String("PaymentCH")) {
            // Found through the IBAN of the post account.
            first->setBenAccount(ibanForPostalAccount(QStringLiteral("30-38112-0")));
        } else {
            // Bee is stored before Ant, so Ant coming first in the result again proves the
            // sorting. In the PaymentCH row Ant is the only beneficiary.
            data.addToBeneficiaries(finderTemplate(QStringLiteral("PaymentVP"), QStringLiteral("Bee"),
                                                   QStringLiteral("30-38112-0")));
        }
        data.addToBeneficiaries(first);
        const auto directory = finderDirectory();
        // 300381120 reads as 30, 038112 and 0, hence 30-38112-0. No bank in the directory has this
        // post account, which leaves the decision to the stored beneficiaries.
        const ZVNOpticalReferenceFinder finder(ZVNOpticalReader::withCodingLine(QStringLiteral("300381120>")),
                                               data, *directory);
        QCOMPARE(finderNames(finder.foundBeneficiaries()).first(), QStringLiteral("Ant"));
        const auto made = finder.paymentOptical();
        QCOMPARE(made->className(), payment);
        if (payment == QLatin1String("PaymentOpticalVP"))
            QCOMPARE(made->benAccount(), QStringLiteral("30-38112-0"));
    }

    // Two beneficiaries of one name found through different look-ups appear once.
    void oneCandidatePerName()
    {
        ZVNData data;
        data.addToBeneficiaries(
            finderTemplate(QStringLiteral("PaymentVP"), QStringLiteral("Twice"), QStringLiteral("80-939-3")));
        const auto directory = finderDirectory();
        const auto reader = ZVNOpticalReader::withCodingLine(QStringLiteral("800009393>"));
        const ZVNOpticalReferenceFinder finder(reader, data, *directory);
        // The results of both look-ups are simply joined here, without merging by name. At least
        // one hit is required, while the finder must list the name exactly once however many hits
        // there are.
        const PaymentList direct = data.beneficiariesWithOpticalPostAccount(reader.benAccount()) +
                                   data.beneficiariesWithSameIbanForPostAccount(reader.benAccount());
        QVERIFY(direct.size() >= 1);
        QCOMPARE(finderNames(finder.foundBeneficiaries()), QStringList({"Twice"}));
    }

    // A red bank slip looks for the account first, then for the clearing.
    void redBankSlipFallsBackToTheClearing()
    {
        ZVNData data;
        // The stored account 99-1-1 does not occur in the code line, so this template can be found
        // only through its clearing, 8888.
        data.addToBeneficiaries(finderTemplate(QStringLiteral("PaymentCH"), QStringLiteral("By clearing"),
                                               QStringLiteral("99-1-1"), QStringLiteral("8888")));
        const auto directory = finderDirectory();
        const ZVNOpticalReferenceFinder finder(
            ZVNOpticalReader::withCodingLine(QStringLiteral("000000000000001234567890128+ 070888854>")), data,
            *directory);
        QCOMPARE(finderNames(finder.foundBeneficiaries()), QStringList({"By clearing"}));
        // The digits 08888 inside 070888854 give the clearing 8888. It also leads to "Bank Eight",
        // which has no post account to be found by.
        QCOMPARE(finder.foundBanks().size(), 1);
        const auto payment = finder.paymentOptical();
        QCOMPARE(payment->className(), QStringLiteral("PaymentOpticalVB"));
        QCOMPARE(payment->benClearing(), QStringLiteral("8888"));
    }
};

ZV_TEST_CLASS(TestOpticalReferenceFinder)
#include "tst_OpticalReferenceFinder.moc"
