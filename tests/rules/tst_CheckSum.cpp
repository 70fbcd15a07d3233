#include "FormatterCases.h"
#include "TestMain.h"
#include "rules/CheckSum.h"

#include <QTest>

// A null text in a data row: QTest columns keep nulls apart from "".
using formattercases::kNil;

class TestCheckSum : public QObject
{
    Q_OBJECT
private slots:
    void computesRecursiveModulo10_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -1: no check digit (nil)
        // The check digit is over all characters but the last, so each text ends with a placeholder.
        QTest::newRow("12345") << "12345x" << 7;
        QTest::newRow("01000162") << "010001620" << 8;
        QTest::newRow("25009876") << "250098760" << 7;
        QTest::newRow("03000123") << "030001230" << 9;
        QTest::newRow("one character") << "5" << 0;
        QTest::newRow("all zeros") << "0000" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("nil") << kNil << -1;
        QTest::newRow("not starting with a digit") << "x123" << -1;
        // the 27-digit QR reference of the standard's example, tested over its first 26 digits
        QTest::newRow("27 digits") << "210000000003139471430009017" << 7;
    }
    void computesRecursiveModulo10()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        const std::optional<int> check = CheckSum::computeCheckSumModulo10(text);
        QCOMPARE(check.value_or(-1), expected);
    }

    void checksModulo10_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("123457") << "123457" << true;
        QTest::newRow("123456") << "123456" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("0000") << "0000" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("nil") << kNil << false;
        QTest::newRow("QR reference") << "210000000003139471430009017" << true;
        QTest::newRow("QR reference, last digit changed") << "210000000003139471430009018" << false;
        QTest::newRow("QR reference, inner digit changed") << "210000000003139471430009117" << false;
        // a letter counts as 0 in the arithmetic; it must not pass as a check digit of 0
        QTest::newRow("letter as check digit") << "1234a" << false;
    }
    void checksModulo10()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(CheckSum::checkSumModulo10(text), valid);
    }

    void checksReferences_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<bool>("valid");
        QTest::newRow("spaces removed") << "12 345 7" << true;
        QTest::newRow("dash refused") << "12-3457" << false;
        QTest::newRow("letter refused") << "12a3457" << false;
        QTest::newRow("three digits") << "457" << false;
        QTest::newRow("four digits") << "1236" << true;
        QTest::newRow("QR reference, grouped") << "21 00000 00003 13947 14300 09017" << true;
        QTest::newRow("QR reference of zeros") << QString(27, u'0') << false;
        QTest::newRow("28 digits") << "0210000000003139471430009017" << false;
        QTest::newRow("27 digits, leading zeros") << "000000000000000000000001236" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("nil") << kNil << false;
    }
    void checksReferences()
    {
        QFETCH(QString, reference);
        QFETCH(bool, valid);
        QCOMPARE(CheckSum::checkRef(reference), valid);
    }

    void checksReferenceForPostalAccount_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("valid");
        QTest::newRow("orange slip account") << "123457"
                                             << "01-162-8" << true;
        QTest::newRow("euro slip account") << "123457"
                                           << "03-123-9" << true;
        QTest::newRow("other characters dropped") << "12.34-57"
                                                  << "01-162-8" << true;
        QTest::newRow("two digits") << "11"
                                    << "01-162-8" << true;
        QTest::newRow("wrong check digit") << "123456"
                                           << "01-162-8" << false;
        QTest::newRow("account without reference") << "123457"
                                                   << "25-9876-7" << false;
        QTest::newRow("empty account") << "123457"
                                       << "" << false;
        QTest::newRow("nil account") << "123457" << kNil << false;
        QTest::newRow("zeros") << "0000"
                               << "01-162-8" << false;
        QTest::newRow("no digits") << "abc"
                                   << "01-162-8" << false;
        QTest::newRow("28 digits") << "0210000000003139471430009017"
                                   << "01-162-8" << false;
    }
    void checksReferenceForPostalAccount()
    {
        QFETCH(QString, reference);
        QFETCH(QString, account);
        QFETCH(bool, valid);
        QCOMPARE(CheckSum::checkRefForPA(reference, account), valid);
    }

    void checksPostalAccounts_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("withoutRef");
        QTest::addColumn<bool>("withRef");
        QTest::addColumn<bool>("withEuroRef");
        QTest::newRow("dashed") << "25-9876-7" << true << false << false;
        QTest::newRow("dashed with zeros") << "25-009876-7" << true << false << false;
        QTest::newRow("9 digits") << "250098767" << true << false << false;
        QTest::newRow("letter") << "25-9876-7x" << false << false << false;
        QTest::newRow("spaces") << "25 9876 7" << false << false << false;
        QTest::newRow("10 digits") << "25-0009876-7" << false << false << false;
        QTest::newRow("wrong check digit") << "25-9876-8" << false << false << false;
        QTest::newRow("orange slip") << "01-162-8" << false << true << false;
        QTest::newRow("orange slip with zeros") << "01-000162-8" << false << true << false;
        QTest::newRow("orange slip 9 digits") << "010001628" << false << true << false;
        QTest::newRow("orange slip, wrong check") << "01-162-9" << false << false << false;
        QTest::newRow("orange slip, spaces dropped") << "01 162 8" << false << true << false;
        // "03" is only refused by the test against "01"
        QTest::newRow("euro slip") << "03-123-9" << true << false << true;
        QTest::newRow("euro slip, 10 digits") << "03-1234567-8" << false << false << false;
        QTest::newRow("two characters") << "25" << false << false << false;
        QTest::newRow("empty") << "" << false << false << false;
        QTest::newRow("nil") << kNil << false << false << false;
    }
    void checksPostalAccounts()
    {
        QFETCH(QString, account);
        QFETCH(bool, withoutRef);
        QFETCH(bool, withRef);
        QFETCH(bool, withEuroRef);
        QCOMPARE(CheckSum::checkPAWithoutRef(account), withoutRef);
        QCOMPARE(CheckSum::checkPAWithRef(account), withRef);
        QCOMPARE(CheckSum::checkPAWithEuroRef(account), withEuroRef);
    }

    void euroAccountIsNotCutToAnotherAccount()
    {
        // 03-1234563-8 cut to 9 digits is 031234563, itself a valid account: the typed text is not.
        QVERIFY(CheckSum::checkPAWithEuroRef(QStringLiteral("031234563")));
        QVERIFY(!CheckSum::checkPAWithEuroRef(QStringLiteral("03-1234563-8")));
    }

    void screensPostAccountCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("forbidden");
        QTest::addColumn<bool>("prefixWithoutRef");
        QTest::addColumn<bool>("alpha");
        QTest::newRow("dashed") << "25-9876-7" << false << true << true;
        QTest::newRow("digits") << "250098767" << false << true << false;
        QTest::newRow("spaced digits") << "25 98767" << true << true << false;
        QTest::newRow("dot") << "25.9876" << true << true << true;
        QTest::newRow("prefix 01") << "01-162-8" << false << false << true;
        QTest::newRow("short") << "25" << false << false << false;
        QTest::newRow("nil") << kNil << false << false << false;
    }
    void screensPostAccountCharacters()
    {
        QFETCH(QString, text);
        QFETCH(bool, forbidden);
        QFETCH(bool, prefixWithoutRef);
        QFETCH(bool, alpha);
        QCOMPARE(CheckSum::postAccountContainsForbiddenCharacters(text), forbidden);
        QCOMPARE(CheckSum::isPrefixPAWithoutRefValid(text), prefixWithoutRef);
        QCOMPARE(CheckSum::hasAlphaCharacters(text), alpha);
    }

    void formsPostalAccounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("nineDigits");
        QTest::addColumn<QString>("dashed");
        QTest::addColumn<QString>("onSlip");
        QTest::newRow("orange slip") << "01-162-8"
                                     << "010001628"
                                     << "01-162-8"
                                     << "01-162-8";
        QTest::newRow("nine digits") << "250098767"
                                     << "250098767"
                                     << "25-009876-7"
                                     << "25-9876-7";
        QTest::newRow("orange nine digits") << "010001628"
                                            << "010001628"
                                            << "01-000162-8"
                                            << "01-162-8";
        QTest::newRow("one digit") << "7"
                                   << "70" << kNil << "7";
        QTest::newRow("no digits") << "--"
                                   << "00" << kNil << "--";
        QTest::newRow("long number cut") << "25-12345678-9"
                                         << "251234567"
                                         << "25-12345678-9"
                                         << "25-12345678-9";
        QTest::newRow("short, unchanged") << "0100"
                                          << "010000000"
                                          << "01-0-0"
                                          << "0100";
        QTest::newRow("wrong check, unchanged") << "990000000"
                                                << "990000000"
                                                << "99-000000-0"
                                                << "990000000";
        QTest::newRow("nil") << kNil << kNil << kNil << kNil;
    }
    void formsPostalAccounts()
    {
        QFETCH(QString, text);
        QFETCH(QString, nineDigits);
        QFETCH(QString, dashed);
        QFETCH(QString, onSlip);
        QString mutableText = text;
        QString& returned = CheckSum::formatPA9(mutableText);
        QCOMPARE(&returned, &mutableText);
        QCOMPARE(mutableText, nineDigits);
        QCOMPARE(mutableText.isNull(), nineDigits.isNull());
        QCOMPARE(CheckSum::formattedPostAccount(text), dashed);
        QCOMPARE(CheckSum::formattedPostAccount(text).isNull(), dashed.isNull());
        QCOMPARE(CheckSum::postAccountAsFormattedOnSlip(text), onSlip);
    }

    void formsTheSlipFormFromTheTestedDigits()
    {
        // A dashed text keeps no dashes inside the number.
        QCOMPARE(CheckSum::postAccountAsFormattedOnSlip(QStringLiteral("01-000162-8")),
                 QStringLiteral("01-162-8"));
        QCOMPARE(CheckSum::postAccountAsFormattedOnSlip(QStringLiteral("25-9876-7")),
                 QStringLiteral("25-9876-7"));
    }

    void formsTheOpticalLine_data()
    {
        QTest::addColumn<QString>("clearing");
        QTest::addColumn<QString>("postAccount");
        QTest::addColumn<QString>("bankAccount");
        QTest::addColumn<QString>("opticalClearing");
        QTest::addColumn<QString>("opticalPostAccount");
        QTest::addColumn<QString>("opticalBankAccount");
        QTest::newRow("short") << "762"
                               << "25-9876-7"
                               << "1234-56"
                               << "00762"
                               << "250098767"
                               << "000000000000000000000123456";
        QTest::newRow("long") << "1234567"
                              << "01-162-8" << QString(30, u'1') << "12345"
                              << "010001628" << QString(27, u'1');
        QTest::newRow("euro account") << ""
                                      << "03-123-9"
                                      << ""
                                      << "00000"
                                      << "030001239" << QString(27, u'0');
        QTest::newRow("invalid account unchanged") << "x"
                                                   << "25-9876-8"
                                                   << "x"
                                                   << "00000"
                                                   << "25-9876-8" << QString(27, u'0');
        QTest::newRow("nil") << kNil << kNil << kNil << kNil << kNil << kNil;
    }
    void formsTheOpticalLine()
    {
        QFETCH(QString, clearing);
        QFETCH(QString, postAccount);
        QFETCH(QString, bankAccount);
        QFETCH(QString, opticalClearing);
        QFETCH(QString, opticalPostAccount);
        QFETCH(QString, opticalBankAccount);
        QCOMPARE(CheckSum::opticalFormattedClearing(clearing), opticalClearing);
        QCOMPARE(CheckSum::opticalFormattedPostAccount(postAccount), opticalPostAccount);
        QCOMPARE(CheckSum::opticalFormattedBankAccount(bankAccount), opticalBankAccount);
        QCOMPARE(CheckSum::opticalFormattedBankAccount(bankAccount).isNull(), bankAccount.isNull());
    }

    void convertsLetters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("lower case upper-cased") << "a35"
                                                << "1035";
        QTest::newRow("Z") << "Z"
                           << "35";
        QTest::newRow("digit stays") << "7"
                                     << "7";
        QTest::newRow("space") << "CH93 0076" << kNil;
        QTest::newRow("dash") << "CH-93" << kNil;
        QTest::newRow("accented letter") << QStringLiteral("\u00c9") << kNil;
        QTest::newRow("sharp s is not SS") << QStringLiteral("\u00df") << kNil;
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("nil") << kNil << kNil;
    }
    void convertsLetters()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(CheckSum::IbanLetterConverter(text), expected);
        QCOMPARE(CheckSum::IbanLetterConverter(text).isNull(), expected.isNull());
        QCOMPARE(CheckSum::scorConvertedReference(text), expected);
        QCOMPARE(CheckSum::scorConvertedReference(text).isNull(), expected.isNull());
    }

    void valuesOneCharacter_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("expected");
        QTest::newRow("digit") << "0"
                               << "0";
        QTest::newRow("A") << "A"
                           << "10";
        QTest::newRow("z") << "z"
                           << "35";
        QTest::newRow("space") << " " << kNil;
        QTest::newRow("two characters") << "AB" << kNil;
        QTest::newRow("nil") << kNil << kNil;
    }
    void valuesOneCharacter()
    {
        QFETCH(QString, character);
        QFETCH(QString, expected);
        QCOMPARE(CheckSum::scorNumberForLetter(character), expected);
        QCOMPARE(CheckSum::scorNumberForLetter(character).isNull(), expected.isNull());
    }

    void referenceAlphabet()
    {
        const QStringList& alphabet = CheckSum::referenceArray();
        QCOMPARE(alphabet.size(), 36);
        QCOMPARE(alphabet.first(), QStringLiteral("0"));
        QCOMPARE(alphabet.at(10), QStringLiteral("A"));
        QCOMPARE(alphabet.last(), QStringLiteral("Z"));
        QCOMPARE(&CheckSum::referenceArray(), &alphabet);
    }

    void dividesModulo97_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<qint64>("remainder");
        QTest::newRow("short") << "100" << qint64(3);
        QTest::newRow("nine digits") << "999999999" << qint64(999999999 % 97);
        // CH93 0076 2011 6238 5295 7 rearranged and converted
        QTest::newRow("IBAN") << "00762011623852957121793" << qint64(1);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("nil") << kNil << qint64(0);
        QTest::newRow("not digits") << "12a4" << qint64(-1);
        // 10^46 = 3^23 = 32 (mod 97), as 100 = 3 (mod 97)
        QTest::newRow("47 digits") << (QStringLiteral("1") + QString(46, u'0')) << qint64(32);
        // 10^80 + 1 = 3^40 + 1 = 36 + 1 (mod 97)
        QTest::newRow("81 digits") << (QStringLiteral("1") + QString(79, u'0') + QStringLiteral("1"))
                                   << qint64(37);
    }
    void dividesModulo97()
    {
        QFETCH(QString, digits);
        QFETCH(qint64, remainder);
        QCOMPARE(CheckSum::divideMod97(digits), remainder);
    }

    void dividesLongTextsExactly()
    {
        // Compared with schoolbook long division on texts far beyond 46 digits.
        QString digits;
        for (int i = 0; i < 200; ++i) {
            digits.append(QChar(u'0' + (i * 7 + 3) % 10));
            int expected = 0;
            for (QChar c : digits)
                expected = (expected * 10 + (c.unicode() - u'0')) % 97;
            QCOMPARE(CheckSum::divideMod97(digits), qint64(expected));
        }
    }

    void checksCreditorReferences_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("scor");
        QTest::addColumn<bool>("refScor");
        QTest::newRow("valid, grouped") << "RF18 5390 0754 7034" << true << true;
        QTest::newRow("valid, compact") << "RF18539007547034" << true << true;
        QTest::newRow("wrong check digits") << "RF19 5390 0754 7034" << false << false;
        QTest::newRow("lower-case prefix") << "rf18539007547034" << true << false;
        QTest::newRow("letters in the reference") << "RF71 ABC" << false << false;
        QTest::newRow("letters, valid") << "RF45 G72U UR" << true << true;
        QTest::newRow("21 characters after RF") << "RF40 1234 5678 9012 3456 7890 1" << true << true;
        QTest::newRow("26 characters") << "RF19 1234 5678 9012 3456 7890 12" << true << false;
        QTest::newRow("line breaks removed") << "RF18\n5390\r0754 7034" << false << true;
        QTest::newRow("only RF18") << "RF18" << false << false;
        QTest::newRow("RF18 and a space") << "RF18 " << false << false;
        QTest::newRow("letters as check digits") << "RFAB 5390" << false << false;
        QTest::newRow("other prefix") << "XX18 5390 0754 7034" << false << false;
        QTest::newRow("accented letter") << QStringLiteral("RF18 \u00c9390") << false << false;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("nil") << kNil << false << false;
    }
    void checksCreditorReferences()
    {
        QFETCH(QString, text);
        QFETCH(bool, scor);
        QFETCH(bool, refScor);
        QCOMPARE(CheckSum::checkSumSCOR(text), scor);
        QCOMPARE(CheckSum::checkRefScor(text), refScor);
    }

    void checksEveryCreditorCheckDigit()
    {
        // Exactly one pair of check digits makes a reference valid, and it is never 00, 01 or 99.
        const QString reference = QStringLiteral("539007547034");
        int validPairs = 0;
        for (int check = 0; check < 100; ++check) {
            const QString text = QStringLiteral("RF%1").arg(check, 2, 10, QLatin1Char('0')) + reference;
            if (CheckSum::checkRefScor(text)) {
                ++validPairs;
                QCOMPARE(check, 18);
            }
        }
        QCOMPARE(validPairs, 1);
    }
};

ZV_TEST_CLASS(TestCheckSum)
#include "tst_CheckSum.moc"
