// The FINNOVA and CLIENTIS banks: their constants, the connector each bank of the connection table gets
// (and BCGE, without an address, does not), the names by language and BCVS's e-document titles.
#include "TestMain.h"
#include "connection/sheet/ZVNConnectorDelegatesManager.h"
#include "connection/sheet/ZVNConnectorTable.h"
#include "connectors/ZVNBankConnectors.h"
#include "connectors/finnova/ZVNConnectorFINNOVA.h"
#include "foundation/Localization.h"
#include "foundation/ServiceHosts.h"
#include "model/MyAccount.h"
#include "model/MyAccountBankTables.h"

#include <QFile>
#include <QTest>
#include <QUrl>

namespace {

// A Swiss IBAN of the institution with valid check digits.
QString fincore_iban(const QString& institution)
{
    // The institution number is padded to five digits, so clearing 768 becomes 00768 and 89117
    // stays as it is. With the fixed twelve-digit account number this gives the 17 digits that
    // follow the check digits of a Swiss IBAN.
    const QString bban = institution.rightJustified(5, QLatin1Char('0')) + QStringLiteral("000001234567");
    // The check is calculated over the number with the country code moved to the end as digits and
    // 00 in place of the check digits still to be found.
    const QString digits = bban + QStringLiteral("1217") + QStringLiteral("00"); // C=12, H=17
    int rest = 0;
    // The 23 digits do not fit a 64-bit integer, so the remainder is carried digit by digit; rest
    // stays below 97 and the intermediate value below 970.
    for (const QChar digit : digits)
        rest = (rest * 10 + digit.digitValue()) % 97;
    // The result lies between 2 and 98, hence the padding to two digits. For clearing 768 the
    // remainder is 64, the check digits are 34 and the IBAN is CH3400768000001234567.
    return QStringLiteral("CH%1").arg(98 - rest, 2, 10, QLatin1Char('0')) + bban;
}

} // namespace

// The test object has no fields. What its tests share lies outside it: the registration made in
// initTestCase, and the saved host addresses, which configuredHost must remove again because the
// other tests expect the default ones.
class TestFINNOVABanks : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test, so the manager's lookups in
    // everyBankOfTheTableGetsItsConnector come after the registration.
    void initTestCase()
    {
        registerBankConnectors();
    }

    // The rows the spelling of the platform depends on.
    void constants_data()
    {
        // The order and types of the columns must match the values streamed into each row and the
        // QFETCH lines in constants. Qt Test stores a plain literal as a QString, so the rows need
        // no wrapping.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("bankName");
        QTest::addColumn<QString>("clearing");
        QTest::addColumn<QString>("infoKey");
        QTest::addColumn<bool>("wantsInfos");
        QTest::newRow("BCF sent as FRKB") << "BCF" << "FRKB" << "768" << "ZVNBCFInfoNumbersUDKey" << true;
        QTest::newRow("BCJ sent as BCJU") << "BCJ" << "BCJU" << "789" << "ZVNBCJInfoNumbersUDKey" << true;
        QTest::newRow("GRKB keeps the GKB key") << "GRKB" << "GRKB" << "774" << "ZVNGKBInfoNumbersUDKey" << true;
        QTest::newRow("MB") << "MB" << "MB" << "8401" << "ZVNMBInfoNumbersUDKey" << true;
        QTest::newRow("CLIENTIS SSB") << "SSB" << "SSB" << "6186" << "ZVNSSBInfoNumbersUDKey" << true;
        QTest::newRow("CLIENTIS VLH") << "VLH" << "VLH" << "89117" << "ZVNVLHInfoNumbersUDKey" << true;
        // The one row without an address: it takes the else branch of constants, and its empty
        // bank name stands for none.
        QTest::newRow("BCGE") << "BCGE" << "" << "788" << "ZVNFINNOVAInfoNumbersUDKey" << false;
    }
    void constants()
    {
        QFETCH(QString, code);
        QFETCH(QString, bankName);
        QFETCH(QString, clearing);
        QFETCH(QString, infoKey);
        QFETCH(bool, wantsInfos);
        const ZVNFINNOVABank* row = ZVNFINNOVABanks::bankForCode(code);
        // A failed QVERIFY returns from the test function, so a code without a row ends here,
        // before the pointer is dereferenced.
        QVERIFY(row);
        QCOMPARE(row->clearing, clearing);
        const ZVNConnectorFINNOVA connector(*row);
        QCOMPARE(connector.bankName(), bankName.isEmpty() ? QString() : bankName);
        QCOMPARE(connector.infoNumbersKey(), infoKey);
        QCOMPARE(connector.wantsInfos(), wantsInfos);
        QVERIFY(!connector.mayLog());
        QVERIFY(!connector.wantsCamt053Downloads());
        // Of the banks in these rows, MB alone lets the user change the password; a new row for
        // another bank that does so needs this condition widened.
        QCOMPARE(connector.enablesPasswordChange(), code == QLatin1String("MB"));
        if (row->hasAddress) {
            // The download folders use the system's code, whatever the bank is sent as.
            QCOMPARE(connector.bank(), code);
            // The default host begins with the bank's own code in lower case, so BCF gives bcf
            // although the bank is sent as FRKB.
            QCOMPARE(connector.baseURLString(), QStringLiteral("https://%1.ebanking.invalid/").arg(code.toLower()));
            QCOMPARE(connector.cookiesDomains(), QStringList{connector.domain()});
        } else {
            // A null QString compares equal to an empty one, so only isNull can show that these
            // values are absent and not merely empty.
            QVERIFY(connector.bank().isNull());
            QVERIFY(connector.baseURLString().isNull());
            QVERIFY(connector.bankLong().isNull());
        }
    }

    // A bank's host is configured under its own code ("bank.BCF"), not under what it is sent as.
    void configuredHost()
    {
        ServiceHosts hosts;
        QVERIFY(hosts.setAddress(QStringLiteral("bank.BCF"), QUrl(QStringLiteral("https://ebanking.example.ch/fr"))));
        // A decoy: BCJ is sent as BCJU, so a lookup by the sent name would pick up this address
        // and the last comparison would fail.
        QVERIFY(hosts.setAddress(QStringLiteral("bank.BCJU"), QUrl(QStringLiteral("https://wrong.example.ch"))));
        // The addresses must be saved before the connectors below are built and asked, since the
        // connectors are not handed the hosts object.
        QVERIFY(hosts.save());
        const ZVNConnectorFINNOVA bcf(*ZVNFINNOVABanks::bankForCode(QStringLiteral("BCF")));
        const ZVNConnectorFINNOVA bcj(*ZVNFINNOVABanks::bankForCode(QStringLiteral("BCJ")));
        // The values are copied out before the file is removed, and the comparisons come last: a
        // failed QCOMPARE leaves the function at once and would otherwise leave the configured
        // hosts behind for the following tests.
        const QString bcfAddress = bcf.baseURLString();
        const QString bcjAddress = bcj.baseURLString();
        const QStringList bcfCookies = bcf.cookiesDomains();
        QFile::remove(ServiceHosts::filePath());
        QCOMPARE(bcfAddress, QStringLiteral("https://ebanking.example.ch/fr"));
        // The configured address keeps its path, but the cookie domain is the host alone.
        QCOMPARE(bcfCookies, QStringList{QStringLiteral("ebanking.example.ch")});
        // Nothing was saved under BCJ itself, so its default address stands.
        QCOMPARE(bcjAddress, QStringLiteral("https://bcj.ebanking.invalid/"));
    }

    // The 32 banks: each code once, each clearing the connection table's for its class, and every bank
    // with an address a connector of its own through the sheet's manager; BCGE none, so its accounts are
    // offered no connection.
    void everyBankOfTheTableGetsItsConnector()
    {
        const QList<ZVNFINNOVABank>& banks = ZVNFINNOVABanks::banks();
        QCOMPARE(banks.size(), 32);
        int clientis = 0;
        QSet<QString> codes;
        ZVNConnectorDelegatesManager manager;
        // Deviations are collected, not failed on the spot, so that the loop reaches every bank
        // and one comparison at the end shows the whole list.
        QStringList withoutInterface;
        for (const ZVNFINNOVABank& bank : banks) {
            QVERIFY2(!codes.contains(bank.code), qPrintable(bank.code));
            codes.insert(bank.code);
            clientis += bank.group == ZVNFINNOVABank::Group::Clientis ? 1 : 0;
            const QString className = QStringLiteral("ZVNConnector") + bank.code;
            QCOMPARE(ZVNConnectorTable::classNameForClearingHead(bank.clearing), className);
            // The class must be found both from the bare clearing and from a full IBAN, where the
            // same number stands padded to five digits.
            QCOMPARE(ZVNConnectorTable::connectorClassNameForIBAN(fincore_iban(bank.clearing)), className);
            MyAccount account;
            account.setMyIBAN(fincore_iban(bank.clearing));
            const bool served = bank.code != QLatin1String("BCGE");
            QCOMPARE(bank.hasAddress, served);
            QCOMPARE(ZVNConnectorDelegatesManager::hasConnectorFactory(className), served);
            QCOMPARE(ZVNConnectorDelegatesManager::canConnectForMyAccount(account), served);
            // The bank table gives the bank's accounts its connection interface.
            const int interface = MyAccountBankTables::bankConnectionInterfaceForClearing(bank.clearing);
            // An interface of 0 or less counts as no name. ZRB with 0 therefore yields an empty
            // text where "ZRB" is expected and is noted as ZRB=0, while a bank that is not served
            // matches with an empty text and is not noted.
            if ((interface > 0 ? MyAccountBankTables::shortNameOfConnectionInterfaceID(interface) : QString()) !=
                (served ? bank.code : QString()))
                withoutInterface << bank.code + QLatin1Char('=') + QString::number(interface);
            ZVNConnector* connector = manager.connectorForClassName(className);
            QCOMPARE(connector != nullptr, served);
            // Only the bank without a connector gets this far with a null pointer; for a served
            // bank the comparison above has already ended the test.
            if (!connector)
                continue;
            auto* finnova = qobject_cast<ZVNConnectorFINNOVA*>(connector);
            QVERIFY2(finnova, qPrintable(className));
            QCOMPARE(finnova->bank(), bank.code);
            QCOMPARE(finnova->bankName(), bank.bankName);
            // Only in this group do the name and the key follow from the code, as with SSB and
            // ZVNSSBInfoNumbersUDKey. Outside it they can differ: BCF is sent as FRKB, and GRKB
            // uses the GKB key.
            if (bank.group == ZVNFINNOVABank::Group::Clientis) {
                QCOMPARE(finnova->bankName(), bank.code);
                QCOMPARE(finnova->infoNumbersKey(), QStringLiteral("ZVN%1InfoNumbersUDKey").arg(bank.code));
            }
        }
        QCOMPARE(clientis, 25);
        // The bank table gives ZRB (6850) and ZLB (6877) no bank group yet, as the README says: their
        // accounts are offered no upload to the bank, though the connector is there.
        QCOMPARE(withoutInterface.join(QLatin1Char(',')), QStringLiteral("ZRB=0,ZLB=0"));
    }

    void longNames_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("name");
        QTest::newRow("BCF french") << "BCF" << "french" << "Banque Cantonale de Fribourg";
        QTest::newRow("BCF german") << "BCF" << "german" << "Freiburger Kantonalbank";
        // There is no common fallback language: BCF answers Italian with its German name, while MB
        // has an Italian name and answers English with the German one.
        QTest::newRow("BCF italian") << "BCF" << "italian" << "Freiburger Kantonalbank";
        QTest::newRow("MB french") << "MB" << "french" << "Banque Migros";
        QTest::newRow("MB italian") << "MB" << "italian" << "Banca Migros";
        QTest::newRow("MB german") << "MB" << "german" << "Migros Bank";
        QTest::newRow("MB english") << "MB" << "english" << "Migros Bank";
        QTest::newRow("BCVS english") << "BCVS" << "english" << "Banque Cantonale du Valais";
        QTest::newRow("BCVS german") << "BCVS" << "german" << "Banque Cantonale du Valais";
        QTest::newRow("BCVS italian") << "BCVS" << "italian" << "Walliser Kantonalbank";
        QTest::newRow("BCN any") << "BCN" << "german" << QString::fromUtf8("Banque Cantonale de Neuchâtel");
        QTest::newRow("GRKB") << "GRKB" << "french" << QString::fromUtf8("Graubündner Kantonalbank");
        QTest::newRow("CLIENTIS CEC") << "CEC" << "italian" << QString::fromUtf8("Clientis Caisse d´Epargne CEC SA");
    }
    void longNames()
    {
        QFETCH(QString, code);
        QFETCH(QString, language);
        QFETCH(QString, name);
        QCOMPARE(ZVNFINNOVABanks::bankForCode(code)->longNameForLanguage(language), name);
    }

    // BCVS's e-document titles from their file names.
    void valaisTitles_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("title");
        // A name of up to ten characters without its extension is the title as it stands, even
        // when it is only the date.
        QTest::newRow("ten characters") << "2024-03-31.pdf" << "2024-03-31";
        QTest::newRow("fewer") << "Auszug.pdf" << "Auszug";
        // Dashes are counted only after the first ten characters, so those inside the date do not
        // matter. What remains here is "_EXT-0042-Kontoauszug März", and the title starts after
        // its second dash.
        QTest::newRow("after the second dash") << "2024-03-31_EXT-0042-Kontoauszug März.pdf"
                                              << QString::fromUtf8("Kontoauszug März");
        QTest::newRow("dashes in the title kept") << "2024-03-31_A-1-Zins-Abschluss.pdf" << "Zins-Abschluss";
        // With fewer than two dashes after the date, everything behind the tenth character is the
        // title, including the underscore.
        QTest::newRow("no dash after ten") << "2024-03-31_Kontoauszug.pdf" << "_Kontoauszug";
        QTest::newRow("one dash only") << "2024-03-31_Konto-auszug.pdf" << "_Konto-auszug";
        // Cutting after the second dash would leave nothing, so the whole remainder is kept
        // instead of an empty title.
        QTest::newRow("second dash at the end") << "2024-03-31_K-1-.pdf" << "_K-1-";
        QTest::newRow("no extension") << "2024-03-31_K-1-Titel" << "Titel";
    }
    void valaisTitles()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, title);
        QCOMPARE(ZVNFINNOVABanks::valaisTitleWithFileName(fileName), title);
        // The title function is static and knows no bank; this checks that the table assigns its
        // rule to BCVS.
        QCOMPARE(ZVNFINNOVABanks::bankForCode(QStringLiteral("BCVS"))->titleRule, ZVNFINNOVABank::TitleRule::Valais);
    }

    // BCN keeps its hardware key's constants but offers and wants no key: it logs in like the others.
    void bcnKeyConstants()
    {
        const ZVNConnectorFINNOVA bcn(*ZVNFINNOVABanks::bankForCode(QStringLiteral("BCN")));
        QCOMPARE(bcn.dongleName(), QStringLiteral("BCN-NETKEY"));
        QCOMPARE(bcn.donglePath(), QStringLiteral("/Volumes/BCN-NETKEY/mac.app"));
        QVERIFY(!bcn.hasDongle());
        QVERIFY(!bcn.wantsDongle());
        QVERIFY(bcn.needsPasswordField());
        const QList<QPair<QString, QString>> texts = {
            {bcn.noDongleMessage(), localizedMiscString(QStringLiteral("BCNNetKeyNotConnectedMessage"))},
            {bcn.connectsWithDongleCheckboxLabel(), localizedMiscString(QStringLiteral("dongleCheckboxLabelBCN"))},
            {bcn.launchDongleErrorTitle(), localizedAlertString(QStringLiteral("536a"))},
            {bcn.launchDongleErrorMessage(), localizedAlertString(QStringLiteral("536b"))},
            {bcn.enterPinInDongleTitle(), localizedAlertString(QStringLiteral("317a"))},
            {bcn.enterPinInDongleMessage(), localizedAlertString(QStringLiteral("317b"))},
        };
        for (const auto& [text, expected] : texts) {
            QCOMPARE(text, expected);
            // Both sides of the comparison come from the same string tables, so a missing text
            // could match itself. This check also rejects an empty text and one that merely
            // repeats an alert key such as 536a.
            QVERIFY2(!text.isEmpty() && !text.startsWith(QLatin1String("536")) && !text.startsWith(QLatin1String("317")),
                     qPrintable(text));
        }
        // The counterpart: a bank without a hardware key returns empty texts, so the constants
        // above belong to BCN and are not defaults of the shared class.
        const ZVNConnectorFINNOVA mb(*ZVNFINNOVABanks::bankForCode(QStringLiteral("MB")));
        QVERIFY(mb.dongleName().isEmpty());
        QVERIFY(mb.noDongleMessage().isEmpty());
    }
};

ZV_TEST_CLASS(TestFINNOVABanks)
#include "tst_FINNOVABanks.moc"
