// A postal account that fails its check is offered for correction rather than reported: the checks on OK
// name the account, the field (its number before its charges account) and the refused text; the corrected
// text goes into that account only, checked once more, and a refused text, another field or an account no
// longer there change nothing. Two accounts bear the same wrong number here, so a correction that reached
// the wrong one would show. Beside the fields, the help of each connection in every interface language.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "model/MyAccount.h"
#include "panes/ZVNManageMyAccounts.h"
#include "rules/AccountRules.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTest>

namespace {

using CorrectionField = ZVNManageMyAccounts::Field;

const QString ownCorrectionWrong = QStringLiteral("25-9876-8"); // check digit off by one
const QString ownCorrectionRight = QStringLiteral("25-9876-7");
const QString ownCorrectionRightIban = QStringLiteral("CH9009000000250098767");

std::shared_ptr<MyAccount> ownCorrectionPostal(const QString& name)
{
    auto account = MyAccount::create();
    account->setMyAccountName(name);
    account->setMyClearing(QStringLiteral("9000"));
    account->setMyAccount(ownCorrectionWrong);
    account->setMyBankNameShortUserDefined(QStringLiteral("PF"));
    account->setMyName(QStringLiteral("Muster Anna"));
    account->setMyAdress(QStringLiteral("Bundesgasse 1"));
    account->setMyZip(QStringLiteral("3011"));
    account->setMyCity(QStringLiteral("Bern"));
    account->setMyTelebankingContract(QStringLiteral("E-100"));
    return account;
}

void ownCorrectionFill(ZVNData& data)
{
    const QList<std::shared_ptr<MyAccount>> accounts{ownCorrectionPostal(QStringLiteral("Post")),
                                                     ownCorrectionPostal(QStringLiteral("Savings"))};
    data.allMyAccounts() = accounts;
    data.indexMyAccounts(accounts);
    data.setAllMyAccountsMenuItems(
        ZVNData::menuItemsForMenuItemsTitles({QStringLiteral("Post"), QStringLiteral("Savings")}));
}

} // namespace

class OwnAccountsCorrection : public QObject
{
    Q_OBJECT

private slots:
    // What OK finds: the account nearest the top, its number before its charges account, the refused text.
    void checksOfferTheCorrection_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("charges");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("refused");
        QTest::newRow("wrong number, charges copied from it")
            << ownCorrectionWrong << "" << int(CorrectionField::Account) << ownCorrectionWrong;
        QTest::newRow("wrong number and wrong charges account")
            << ownCorrectionWrong << "01-162-8" << int(CorrectionField::Account) << ownCorrectionWrong;
        QTest::newRow("wrong charges account only")
            << ownCorrectionRight << "01-162-8" << int(CorrectionField::TaxesDebitAccount) << "01-162-8";
    }
    void checksOfferTheCorrection()
    {
        QFETCH(QString, number);
        QFETCH(QString, charges);
        QFETCH(int, field);
        QFETCH(QString, refused);
        ZVNDocument document;
        ownCorrectionFill(document.zvnData());
        ZVNManageMyAccounts editor(document.zvnData());
        for (const auto& account : editor.tempMyAccounts()) {
            account->setMyAccount(number);
            account->setMyTaxesDebitAccount(charges);
        }
        const ZVNManageMyAccounts::Fault fault = editor.check();
        QVERIFY(fault.wantsPostalCorrection);
        QCOMPARE(fault.accountName, QStringLiteral("Post"));
        QCOMPARE(int(fault.field), field);
        QCOMPARE(fault.refusedText, refused);
        QCOMPARE(fault.messageKey, QStringLiteral("myAccountsPostAccountA"));
    }

    // The sheet's answer, written into "Post" only.
    void correctionGoesIntoThatAccountOnly_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("corrected");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("iban");
        QTest::addColumn<QString>("charges");
        const int number = int(CorrectionField::Account);
        const int charges = int(CorrectionField::TaxesDebitAccount);
        // The charges account was copied from the wrong number by the checks: it follows the correction.
        QTest::newRow("postal account") << number << ownCorrectionRight << true << ownCorrectionRight
                                        << ownCorrectionRightIban << ownCorrectionRight;
        QTest::newRow("PostFinance IBAN, blanks and all")
            << number << "CH90 0900 0000 2500 9876 7" << true << formattedIBAN(ownCorrectionRightIban)
            << ownCorrectionRightIban << formattedIBAN(ownCorrectionRightIban);
        QTest::newRow("the same number is taken again")
            << number << ownCorrectionWrong << false << ownCorrectionWrong << "" << ownCorrectionWrong;
        QTest::newRow("no postal account at all")
            << number << "hello" << false << ownCorrectionWrong << "" << ownCorrectionWrong;
        QTest::newRow("cleared") << number << "" << true << ""
                                 << ""
                                 << "";
        QTest::newRow("charges account")
            << charges << ownCorrectionRight << true << ownCorrectionWrong << "" << ownCorrectionRight;
        QTest::newRow("refused charges account")
            << charges << "01-162-8" << false << ownCorrectionWrong << "" << ownCorrectionWrong;
        QTest::newRow("another field") << int(CorrectionField::IBAN) << ownCorrectionRight << false
                                       << ownCorrectionWrong << "" << ownCorrectionWrong;
    }
    void correctionGoesIntoThatAccountOnly()
    {
        QFETCH(int, field);
        QFETCH(QString, corrected);
        QFETCH(bool, taken);
        QFETCH(QString, number);
        QFETCH(QString, iban);
        QFETCH(QString, charges);
        ZVNDocument document;
        ownCorrectionFill(document.zvnData());
        ZVNManageMyAccounts editor(document.zvnData());
        // As OK leaves them: the charges accounts copied from the numbers.
        QVERIFY(editor.check().wantsPostalCorrection);
        QCOMPARE(editor.takeCorrectedPostalAccount(QStringLiteral("Post"), CorrectionField(field), corrected),
                 taken);
        const auto post = editor.tempMyAccounts().value(QStringLiteral("Post"));
        QCOMPARE(post->storedMyAccount(), number);
        QCOMPARE(post->storedMyIBAN(), iban);
        QCOMPARE(post->myTaxesDebitAccount(), charges);
        // The other account with the same wrong number, and the binder itself, keep what they had.
        for (const auto& untouched : {editor.tempMyAccounts().value(QStringLiteral("Savings")),
                                      document.zvnData().myAccountWithName(QStringLiteral("Post"))}) {
            QCOMPARE(untouched->storedMyAccount(), ownCorrectionWrong);
        }
        QCOMPARE(editor.tempMyAccounts().value(QStringLiteral("Savings"))->myTaxesDebitAccount(),
                 ownCorrectionWrong);
        QVERIFY(!editor.takeCorrectedPostalAccount(QStringLiteral("Gone"), CorrectionField::Account,
                                                   ownCorrectionRight));
    }

    // Corrected one after the other, each to a postal account of its own (two own accounts never share an
    // IBAN), both accounts pass OK's checks with the IBANs of their numbers.
    void correctedAccountsPassTheChecks()
    {
        ZVNDocument document;
        ownCorrectionFill(document.zvnData());
        ZVNManageMyAccounts editor(document.zvnData());
        const QHash<QString, QPair<QString, QString>> corrections = {
            {QStringLiteral("Post"), {ownCorrectionRight, ownCorrectionRightIban}},
            {QStringLiteral("Savings"),
             {QStringLiteral("30-38657-3"), QStringLiteral("CH2009000000300386573")}}};
        for (const QString& name : {QStringLiteral("Post"), QStringLiteral("Savings")}) {
            const ZVNManageMyAccounts::Fault fault = editor.check();
            QCOMPARE(fault.accountName, name);
            QVERIFY(fault.wantsPostalCorrection);
            QVERIFY(editor.takeCorrectedPostalAccount(name, fault.field, corrections.value(name).first));
        }
        const ZVNManageMyAccounts::Fault fault = editor.check();
        QVERIFY2(!fault.isFault(), qPrintable(fault.message + QLatin1Char(' ') + fault.informative));
        for (auto it = editor.tempMyAccounts().cbegin(); it != editor.tempMyAccounts().cend(); ++it)
            QCOMPARE(it.value()->myIBAN(), corrections.value(it.key()).second);
    }

    // The help beside the fields: every interface language has a text of its own for every connection, the
    // same set of texts in each, each with its heading and in the language chosen.
    void helpInEveryLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("word"); // a word of the postal accounts' text in that language
        QTest::newRow("de") << "de"
                            << "Postkonto";
        QTest::newRow("en") << "en"
                            << "postal account";
        QTest::newRow("fr") << "fr"
                            << "compte postal";
        QTest::newRow("it") << "it"
                            << "conto postale";
    }
    void helpInEveryLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, word);
        const QStringList english = QDir(QStringLiteral(":/help/en")).entryList(QDir::Files, QDir::Name);
        QVERIFY(english.contains(QStringLiteral("Help-PF.html")));
        QCOMPARE(QDir(QStringLiteral(":/help/") + language).entryList(QDir::Files, QDir::Name), english);
        const QByteArray before = qgetenv("ZOLVAN_LANGUAGE");
        qputenv("ZOLVAN_LANGUAGE", language.toLatin1());
        auto postal = ownCorrectionPostal(QStringLiteral("Post"));
        postal->setMyAccount(ownCorrectionRight);
        postal->setupConnectionInterfaceIdentifier();
        const QString resource = ZVNManageMyAccounts::helpResourceFor(postal.get());
        const QString text = ZVNManageMyAccounts::helpTextFor(postal.get());
        const QString none = ZVNManageMyAccounts::helpTextFor(nullptr);
        qputenv("ZOLVAN_LANGUAGE", before);
        QCOMPARE(resource, QStringLiteral(":/help/%1/Help-PF.html").arg(language));
        QVERIFY2(text.contains(word), qPrintable(text));
        QVERIFY(text.startsWith(QStringLiteral("<h3>")));
        QVERIFY(none.startsWith(QStringLiteral("<h3>")));
        for (const QString& file : english) {
            QFile help(QStringLiteral(":/help/%1/%2").arg(language, file));
            QVERIFY(help.open(QIODevice::ReadOnly));
            const QString html = QString::fromUtf8(help.readAll());
            // Well formed enough for the help view: what opens, closes.
            for (const char* tag : {"h3", "p", "b", "i", "ul", "li"})
                QCOMPARE(html.count(QStringLiteral("<%1>").arg(QLatin1String(tag))),
                         html.count(QStringLiteral("</%1>").arg(QLatin1String(tag))));
        }
    }
};

ZV_TEST_CLASS(OwnAccountsCorrection)
#include "tst_OwnAccountsCorrection.moc"
