#include "FormatterCases.h"
#include "TestMain.h"
#include "rules/AccountRules.h"
#include "rules/CheckSum.h"
#include "rules/IbanRegistry.h"

#include <QSet>
#include <QTest>

using formattercases::kNil;
static const QString kUbs = QStringLiteral("CH9300762011623852957");
static const QString kUbsGrouped = QStringLiteral("CH93 0076 2011 6238 5295 7");
static const QString kPostFinance = QStringLiteral("CH9009000000250098767");
static const QString kLiechtenstein = QStringLiteral("LI21088100002324013AA");

class TestAccountRules : public QObject
{
    Q_OBJECT
private slots:
    void testsIbans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("swiss");
        QTest::addColumn<bool>("qr");
        QTest::addColumn<bool>("checkIbanCH");
        QTest::addColumn<bool>("maybeIbanCH");
        QTest::newRow("compact") << kUbs << true << true << false << true << true;
        QTest::newRow("grouped") << kUbsGrouped << true << true << false << true << true;
        QTest::newRow("lower case") << kUbs.toLower() << true << false << false << false << true;
        QTest::newRow("account letters lower case")
            << "LI21088100002324013aa" << true << true << false << true << true;
        QTest::newRow("dash") << "CH93-0076-2011-6238-5295-7" << false << false << false << false << false;
        QTest::newRow("full stop") << "CH93.0076201162385295 7" << false << false << false << false << false;
        QTest::newRow("tab") << "CH93\t00762011623852957" << false << false << false << false << false;
        QTest::newRow("line break") << "CH93\n00762011623852957" << false << false << false << false << false;
        QTest::newRow("one digit changed")
            << "CH9300762011623852958" << false << false << false << false << false;
        QTest::newRow("German") << "DE89 3704 0044 0532 0130 00" << true << false << false << false << true;
        QTest::newRow("French") << "FR1420041010050500013M02606" << true << false << false << false << true;
        QTest::newRow("Liechtenstein") << kLiechtenstein << true << true << false << true << true;
        QTest::newRow("CH of 22 characters")
            << "CH770076201162385295712" << true << false << false << true << false;
        QTest::newRow("QR-IBAN") << "CH1130000000000001234" << true << true << true << true << true;
        QTest::newRow("QR-IBAN at 31999")
            << "CH44 3199 9123 0008 8901 2" << true << true << true << true << true;
        // a fifth character "3" alone does not make a QR institution identifier
        QTest::newRow("institution 32000")
            << "CH0632000000000001234" << true << true << false << true << true;
        QTest::newRow("PostFinance") << kPostFinance << true << true << false << true << true;
        QTest::newRow("5 characters") << "CH930" << false << false << false << false << true;
        QTest::newRow("35 characters")
            << (kUbs + QString(14, u'0')) << false << false << false << false << false;
        // digits only: passes modulo 97 but is no IBAN
        QTest::newRow("account number of digits") << "1000000083" << false << false << false << false << true;
        // the same remainder as check digits 98, which ISO 13616 writes instead
        QTest::newRow("check digits 01")
            << "CH0100762000000000069" << false << false << false << false << false;
        QTest::newRow("check digits 98") << "CH9800762000000000069" << true << true << false << true << true;
        QTest::newRow("CH12") << "CH12" << false << false << false << false << true;
        QTest::newRow("18 characters of CH")
            << "CH12 3456 7890 1234 56" << false << false << false << false << true;
        QTest::newRow("postal account") << "12-345678-9" << false << false << false << false << true;
        QTest::newRow("empty") << "" << false << false << false << false << true;
        QTest::newRow("nil") << kNil << false << false << false << false << false;
    }
    void testsIbans()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(bool, swiss);
        QFETCH(bool, qr);
        QFETCH(bool, checkIbanCH);
        QFETCH(bool, maybeIbanCH);
        QCOMPARE(isValidIBAN(text), valid);
        QCOMPARE(CheckSum::checkIban(text), valid);
        QCOMPARE(isSwissIBAN(text), swiss);
        QCOMPARE(isQRIBAN(text), qr);
        QCOMPARE(CheckSum::checkQrIbanCH(text), qr && checkIbanCH);
        QCOMPARE(isSwissNonQRIBAN(text), swiss && !qr);
        QCOMPARE(CheckSum::checkIbanCH(text), checkIbanCH);
        QCOMPARE(CheckSum::checkIsMaybeIbanCH(text), maybeIbanCH);
        QCOMPARE(isSwissIBANWithoutSpaces(text), swiss && !text.contains(u' '));
    }

    void everyRegistryExamplePassesAndEveryDigitChangeFails()
    {
        const IbanRegistry& registry = IbanRegistry::sharedIbanRegistry();
        const QStringList codes = registry.countryCodes();
        QVERIFY(codes.size() >= 89);
        for (const QString& code : codes) {
            const QString example = registry.country(code)->example;
            QVERIFY2(isValidIBAN(example), qPrintable(example));
            QVERIFY2(registry.conformsToRegistry(example), qPrintable(example));
            QCOMPARE(isSwissIBAN(example), code == u"CH" || code == u"LI");
            for (qsizetype i = 2; i < example.size(); ++i) {
                if (!example.at(i).isDigit())
                    continue;
                QString changed = example;
                changed[i] = QChar(u'0' + (example.at(i).unicode() - u'0' + 1) % 10);
                QVERIFY2(!isValidIBAN(changed), qPrintable(changed));
            }
        }
    }

    void takesIbansApart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("institution");
        QTest::addColumn<QString>("accountPart");
        QTest::addColumn<QString>("postalAccount");
        QTest::newRow("bank") << kUbsGrouped << "762"
                              << "011623852957"
                              << "11-62385295-7";
        QTest::newRow("PostFinance") << kPostFinance << "9000"
                                     << "000250098767"
                                     << "25-9876-7";
        // prefix 01 keeps its zero
        QTest::newRow("PostFinance, orange slip") << "CH3209000000010001628"
                                                  << "9000"
                                                  << "000010001628"
                                                  << "01-162-8";
        QTest::newRow("PostFinance, number 0") << "CH3709000000250000005"
                                               << "9000"
                                               << "000250000005" << kNil;
        QTest::newRow("PostFinance, short") << "CH3909000000000000123"
                                            << "9000"
                                            << "000000000123"
                                            << "00-12-3";
        QTest::newRow("9 characters") << "CH93 0076" << kNil << kNil << kNil;
        QTest::newRow("10 characters") << "CH93007620"
                                       << "762" << kNil << kNil;
        QTest::newRow("letters in the institution") << "GB29 NWBK 6016 1331 9268 19" << kNil << "016133192681"
                                                    << "16-13319268-1";
        QTest::newRow("nil") << kNil << kNil << kNil << kNil;
    }
    void takesIbansApart()
    {
        QFETCH(QString, text);
        QFETCH(QString, institution);
        QFETCH(QString, accountPart);
        QFETCH(QString, postalAccount);
        QCOMPARE(institutionIdOfIBAN(text), institution);
        QCOMPARE(institutionIdOfIBAN(text).isNull(), institution.isNull());
        QCOMPARE(accountPartOfSwissIBAN(text), accountPart);
        QCOMPARE(accountPartOfSwissIBAN(text).isNull(), accountPart.isNull());
        QCOMPARE(postalAccountFromIBAN(text), postalAccount);
        QCOMPARE(postalAccountFromIBAN(text).isNull(), postalAccount.isNull());
    }

    void buildsIbansOfBankAccounts_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("clearing");
        QTest::addColumn<QString>("iban");
        QTest::newRow("example") << "11623852957"
                                 << "762" << kUbs;
        QTest::newRow("account with separators") << "1162-3852.957"
                                                 << "00762" << kUbs;
        QTest::newRow("letters") << "2324013aa"
                                 << "8810"
                                 << "CH08088100002324013AA";
        QTest::newRow("clearing of 6 digits") << "11623852957"
                                              << "762000" << kNil;
        QTest::newRow("account of 13 characters") << "1162385295712"
                                                  << "762" << kNil;
        QTest::newRow("clearing with a letter") << "11623852957"
                                                << "76A" << kNil;
        QTest::newRow("empty account") << ""
                                       << "762" << kNil;
        QTest::newRow("empty clearing") << "11623852957"
                                        << "" << kNil;
        QTest::newRow("nil account") << kNil << "762" << kNil;
        QTest::newRow("nil clearing") << "11623852957" << kNil << kNil;
    }
    void buildsIbansOfBankAccounts()
    {
        QFETCH(QString, account);
        QFETCH(QString, clearing);
        QFETCH(QString, iban);
        const QString built = ibanWithClearingAndAccount(account, clearing);
        QCOMPARE(built, iban);
        QCOMPARE(built.isNull(), iban.isNull());
        if (!built.isNull())
            QVERIFY(isSwissIBAN(built));
    }

    void buildsIbansOfPostalAccounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("iban");
        QTest::addColumn<bool>("validOrPostFinance");
        QTest::newRow("dashed") << "25-9876-7" << kPostFinance << true;
        QTest::newRow("dashed with zeros") << "25-009876-7" << kPostFinance << true;
        QTest::newRow("9 digits") << "250098767" << kPostFinance << true;
        QTest::newRow("odd dashes") << "250-98-767" << kPostFinance << true;
        QTest::newRow("euro account") << "03-123-9"
                                      << "CH2909000000030001239" << true;
        QTest::newRow("orange slip account") << "01-162-8" << kNil << false;
        QTest::newRow("wrong check digit") << "25-9876-8" << kNil << false;
        QTest::newRow("PostFinance IBAN upper-cased") << "CH90 0900 0000 2500 9876 7"
                                                      << "CH90 0900 0000 2500 9876 7" << true;
        QTest::newRow("other institution") << kUbs << kNil << false;
        QTest::newRow("PostFinance IBAN of an orange slip") << "CH3209000000010001628" << kNil << false;
        QTest::newRow("empty") << "" << kNil << false;
        QTest::newRow("nil") << kNil << kNil << false;
    }
    void buildsIbansOfPostalAccounts()
    {
        QFETCH(QString, text);
        QFETCH(QString, iban);
        QFETCH(bool, validOrPostFinance);
        QCOMPARE(isValidPostalAccountOrPostFinanceIBAN(text), validOrPostFinance);
        const QString built = ibanForPostalAccount(text);
        QCOMPARE(built, iban);
        QCOMPARE(built.isNull(), iban.isNull());
    }

    void makesCheckDigits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digitString");
        QTest::addColumn<QString>("checkDigits");
        QTest::newRow("BBAN and CH00") << "00762011623852957CH00"
                                       << "00762011623852957121700"
                                       << "93";
        QTest::newRow("lower case") << "ch00"
                                    << "121700"
                                    << "36";
        QTest::newRow("remainder 96 gives 02") << "96"
                                               << "96"
                                               << "02";
        QTest::newRow("long text") << QString(60, u'9') << QString(60, u'9') << "52";
        QTest::newRow("space") << "CH 00" << kNil << kNil;
        QTest::newRow("nil") << kNil << kNil << kNil;
    }
    void makesCheckDigits()
    {
        QFETCH(QString, text);
        QFETCH(QString, digitString);
        QFETCH(QString, checkDigits);
        QCOMPARE(ibanDigitString(text), digitString);
        QCOMPARE(ibanCheckDigits(ibanDigitString(text)), checkDigits);
        QCOMPARE(ibanCheckDigits(ibanDigitString(text)).isNull(), checkDigits.isNull());
    }

    void formsPostalAccounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("dashed");
        QTest::newRow("dashed") << "25-9876-7" << true << "25-9876-7";
        QTest::newRow("dashed, zeros kept") << "25-009876-7" << true << "25-009876-7";
        QTest::newRow("9 digits") << "250098767" << true << "25-009876-7";
        QTest::newRow("digits without zeros") << "2598767" << true << "25-9876-7";
        QTest::newRow("empty part") << "25--98767" << true << "25-9876-7";
        QTest::newRow("four parts") << "2-5-9876-7" << true << "25-9876-7";
        QTest::newRow("prefix of three") << "250-98-767" << true << "25-09876-7";
        QTest::newRow("orange slip") << "01-162-8" << false << kNil;
        QTest::newRow("space") << "25 9876 7" << false << kNil;
        QTest::newRow("nil") << kNil << false << kNil;
    }
    void formsPostalAccounts()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, dashed);
        QCOMPARE(isValidPostalAccount(text), valid);
        QCOMPARE(dashedPostalAccount(text), dashed);
        QCOMPARE(dashedPostalAccount(text).isNull(), dashed.isNull());
    }

    void findsPostalAccountsInFileNames()
    {
        const QStringList found = postalAccountsInString(
            QStringLiteral("statement_25-9876-7_2024_01-162-8_25-9876-7_250098767_scan.pdf"));
        QCOMPARE(QSet<QString>(found.begin(), found.end()),
                 (QSet<QString>{QStringLiteral("25-9876-7"), QStringLiteral("250098767")}));
        QVERIFY(postalAccountsInString(kNil).isEmpty());
    }

    void findsSwissIbansInText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("ibans");
        QTest::newRow("two, twice each")
            << QStringLiteral("Pay to %1 or %2; again: %1, %2.").arg(kUbsGrouped, kPostFinance)
            << QStringList{kUbs, kPostFinance};
        // the sound search finds an LI IBAN that stands before a CH one
        QTest::newRow("LI before CH")
            << QStringLiteral("%1 then %2").arg(kLiechtenstein, kUbs) << QStringList{kLiechtenstein, kUbs};
        QTest::newRow("CH inside a word") << QStringLiteral("CHF CHECK%1").arg(kUbs) << QStringList{kUbs};
        QTest::newRow("lower case is not Swiss") << kUbs.toLower() << QStringList();
        QTest::newRow("none") << QStringLiteral("no account here") << QStringList();
        QTest::newRow("nil") << kNil << QStringList();
    }
    void findsSwissIbansInText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, ibans);
        QCOMPARE(swissIBANsInString(text), ibans);
    }

    void testsBics_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("lower case with branch") << "abcdchzz123"
                                                << "ABCDCHZZ123";
        QTest::newRow("spaces removed") << "ABCD CH ZZ"
                                        << "ABCDCHZZ";
        QTest::newRow("digit location") << "UBSWCH2A"
                                        << "UBSWCH2A";
        QTest::newRow("Kosovo") << "RBKOXKPR"
                                << "RBKOXKPR";
        QTest::newRow("unknown country") << "ABCDQQZZ" << kNil;
        QTest::newRow("9 characters") << "ABCDCHZZ1" << kNil;
        QTest::newRow("10 characters") << "ABCDCHZZ12" << kNil;
        QTest::newRow("O in the eighth place") << "ABCDCHZO" << kNil;
        QTest::newRow("1 in the seventh place") << "ABCDCH1Z" << kNil;
        QTest::newRow("12 characters") << "ABCDCHZZ123X" << kNil;
        QTest::newRow("digit in the institution") << "AB1DCHZZ" << kNil;
        QTest::newRow("7 characters") << "ABCDCHZ" << kNil;
        QTest::newRow("nil") << kNil << kNil;
    }
    void testsBics()
    {
        QFETCH(QString, text);
        QFETCH(QString, cleaned);
        QString out = QStringLiteral("stale");
        QCOMPARE(isValidBIC(text, &out), !cleaned.isNull());
        QCOMPARE(out, cleaned);
        QCOMPARE(out.isNull(), cleaned.isNull());
        QCOMPARE(isValidBIC(text), !cleaned.isNull());
    }

    void formatsForDisplay_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("iban");
        QTest::addColumn<QString>("reference");
        QTest::newRow("IBAN") << "ch9300762011623852957" << kUbsGrouped << "c h9300 76201 16238 52957";
        // The letters "IBAN" inside a number are part of it; only a label in front is dropped.
        QTest::newRow("IBAN letters inside the number") << "gb13iban60161331926819"
                                                        << "GB13 IBAN 6016 1331 9268 19"
                                                        << "gb 13iba n6016 13319 26819";
        QTest::newRow("not an IBAN") << "CH9300762011623852958"
                                     << "CH9300762011623852958"
                                     << "C H9300 76201 16238 52958";
        QTest::newRow("QR reference") << "210000000003139471430009017"
                                      << "210000000003139471430009017"
                                      << "21 00000 00003 13947 14300 09017";
        QTest::newRow("15 digits") << "123451234512345"
                                   << "123451234512345"
                                   << "12345 12345 12345";
        QTest::newRow("16 digits") << "1123451234512345"
                                   << "1123451234512345"
                                   << "1 12345 12345 12345";
        QTest::newRow("five") << "12345"
                              << "12345"
                              << "12345";
        QTest::newRow("five with a space") << "12 345"
                                           << "12 345"
                                           << "12 345";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        QTest::newRow("nil") << kNil << kNil << kNil;
    }
    void formatsForDisplay()
    {
        QFETCH(QString, text);
        QFETCH(QString, iban);
        QFETCH(QString, reference);
        QCOMPARE(formattedIBAN(text), iban);
        QCOMPARE(referenceInGroupsOfFive(text), reference);
        QCOMPARE(referenceInGroupsOfFive(text).isNull(), reference.isNull());
    }

    void smallTests_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("digitsOnly");
        QTest::addColumn<bool>("nonBlank");
        QTest::addColumn<bool>("twoLetters");
        QTest::newRow("digits") << "0123" << true << true << false;
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0661\u0662") << true << true << false;
        QTest::newRow("spaces") << "   " << false << false << false;
        QTest::newRow("IBAN") << kUbs << false << true << true;
        QTest::newRow("two letters only") << "CH" << false << true << false;
        QTest::newRow("accented letters") << QStringLiteral("\u00c9\u00c9123") << false << true << false;
        QTest::newRow("empty") << "" << false << false << false;
        QTest::newRow("nil") << kNil << false << false << false;
    }
    void smallTests()
    {
        QFETCH(QString, text);
        QFETCH(bool, digitsOnly);
        QFETCH(bool, nonBlank);
        QFETCH(bool, twoLetters);
        QCOMPARE(isDigitsOnly(text), digitsOnly);
        QCOMPARE(isNonBlankString(text), nonBlank);
        QCOMPARE(startsWithTwoLetters(text), twoLetters);
    }

    void letterTables()
    {
        QCOMPARE(ibanCharacterTable().size(), 36);
        QCOMPARE(ibanLetterValues().size(), 26);
        QCOMPARE(ibanLetterValues().value(QStringLiteral("A")), 10);
        QCOMPARE(ibanLetterValues().value(QStringLiteral("Z")), 35);
    }
};

ZV_TEST_CLASS(TestAccountRules)
#include "tst_AccountRules.moc"
