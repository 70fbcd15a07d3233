#include "TestMain.h"
#include "binder/ZVNBankLogins.h"
#include "binder/ZVNData.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <QTest>

namespace {

std::shared_ptr<ZVNBankLogins> bankLoginsRoundTrip(const ZVNBankLogins& logins)
{
    static const ArchiveClassSet classes = ArchiveClassSet().add<ZVNBankLogins>().addFoundation(
        {"NSDictionary", "NSMutableDictionary", "NSString", "NSMutableString", "NSNumber", "NSArray",
         "NSData"});
    QString error;
    auto copy = std::make_shared<ZVNBankLogins>(logins);
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(ArchiveValue(copy), &error);
    if (data.isEmpty())
        qWarning() << error;
    return KeyedUnarchiver::unarchivedObjectOfClass<ZVNBankLogins>(classes, data, &error);
}

} // namespace

class BankLogins : public QObject
{
    Q_OBJECT

private slots:
    void loginNumbers_data()
    {
        QTest::addColumn<QString>("bank");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("read");
        QTest::addColumn<bool>("found");
        QTest::newRow("0 reads as 1") << "ZKB" << 0 << 1 << true;
        QTest::newRow("negative reads as 1") << "ZKB" << -3 << 1 << true;
        QTest::newRow("1 read with 0") << "ZKB" << 1 << 0 << true;
        QTest::newRow("2 is its own") << "ZKB" << 2 << 2 << true;
        QTest::newRow("2 is not 1") << "ZKB" << 2 << 1 << false;
        QTest::newRow("3 kept") << "UBS" << 3 << 3 << true;
        QTest::newRow("no bank") << QString() << 1 << 1 << true;
    }
    void loginNumbers()
    {
        QFETCH(QString, bank);
        QFETCH(int, stored);
        QFETCH(int, read);
        QFETCH(bool, found);
        const auto logins = ZVNBankLogins::makeNew();
        logins->storeLoginForBankAccountLoginNumber("user", bank, "CH1", stored);
        QCOMPARE(logins->loginForBankAccountLoginNumber(bank, "CH1", read).isNull(), !found);
        // Through the archive, now in a table that takes changes.
        const auto back = bankLoginsRoundTrip(*logins);
        QVERIFY(back);
        QCOMPARE(back->loginForBankAccountLoginNumber(bank, "CH1", read).isNull(), !found);
        back->storeLoginForBankAccountLoginNumber("other", bank, "CH2", read);
        QCOMPARE(back->loginForBankAccountLoginNumber(bank, "CH2", read), QStringLiteral("other"));
        back->removeLoginForBankAccountLoginNumber(bank, "CH1", stored);
        QVERIFY(back->loginForBankAccountLoginNumber(bank, "CH1", read).isNull());
        QVERIFY(back->loginForBankAccountLoginNumber(bank, QString(), read).isNull());
    }

    void mergeKeepsOwnLogins()
    {
        ZVNData current;
        current.bankLogins()->storeLoginForBankAccountLoginNumber("mine", "UBS", "CH1", 1);
        current.bankLogins()->storeLoginForBankAccountLoginNumber("only-second", "UBS", "CH4", 2);
        ZVNData merged;
        merged.bankLogins()->storeLoginForBankAccountLoginNumber("theirs", "UBS", "CH1", 1);
        merged.bankLogins()->storeLoginForBankAccountLoginNumber("theirs-2", "UBS", "CH1", 2);
        merged.bankLogins()->storeLoginForBankAccountLoginNumber("new-1", "ZKB", "CH3", 1);
        merged.bankLogins()->storeLoginForBankAccountLoginNumber("new-2", "ZKB", "CH3", 2);
        merged.bankLogins()->storeLoginForBankAccountLoginNumber("their-1", "UBS", "CH4", 1);
        merged.bankLogins()->storeLoginForBankAccountLoginNumber("their-2", "UBS", "CH4", 2);
        current.bankLogins()->mergeLoginsFromOtherDocument(*merged.bankLogins());
        const auto& logins = *current.bankLogins();
        QCOMPARE(logins.loginForBankAccountLoginNumber("UBS", "CH1", 1), QStringLiteral("mine"));
        QVERIFY(logins.loginForBankAccountLoginNumber("UBS", "CH1", 2).isNull());
        QCOMPARE(logins.loginForBankAccountLoginNumber("ZKB", "CH3", 1), QStringLiteral("new-1"));
        QCOMPARE(logins.loginForBankAccountLoginNumber("ZKB", "CH3", 2), QStringLiteral("new-2"));
        // Without a number 1 here the account takes the other's 1 and 2.
        QCOMPARE(logins.loginForBankAccountLoginNumber("UBS", "CH4", 1), QStringLiteral("their-1"));
        QCOMPARE(logins.loginForBankAccountLoginNumber("UBS", "CH4", 2), QStringLiteral("their-2"));
    }

    // An earlier edition's other keys stay; a "logins" that is not a table is kept as stored and gives none.
    void storedFormKept_data()
    {
        QTest::addColumn<bool>("malformed");
        QTest::newRow("table") << false;
        QTest::newRow("logins not a table") << true;
    }
    void storedFormKept()
    {
        QFETCH(bool, malformed);
        auto logins = std::make_shared<ZVNBankLogins>();
        if (malformed)
            logins->setValue("logins", ArchiveValue(ArchiveArray::make({ArchiveValue("odd")})));
        else
            logins->storeLoginForBankAccountLoginNumber("u", "ZKB", "CH1", 1);
        logins->setValue("lastBank", ArchiveValue("ZKB"));
        logins->setValue("version", ArchiveValue(3), true);
        const auto back = bankLoginsRoundTrip(*logins);
        QVERIFY(back);
        QVERIFY(back->hasSameContents(*logins));
        QCOMPARE(back->value("lastBank").toString(), QStringLiteral("ZKB"));
        QCOMPARE(back->loginForBankAccountLoginNumber("ZKB", "CH1", 1).isNull(), malformed);
        back->storeLoginForBankAccountLoginNumber("new", "UBS", "CH2", 1);
        QCOMPARE(back->loginForBankAccountLoginNumber("UBS", "CH2", 1).isNull(), malformed);
        if (malformed) {
            QVERIFY(!back->logins());
            QCOMPARE(back->value("logins").elements().size(), size_t(1));
            back->mergeLoginsFromOtherDocument(*logins);
            ZVNBankLogins sound;
            sound.storeLoginForBankAccountLoginNumber("x", "ZKB", "CH1", 1);
            sound.mergeLoginsFromOtherDocument(*back);
            QCOMPARE(sound.loginForBankAccountLoginNumber("ZKB", "CH1", 1), QStringLiteral("x"));
        }
    }
};

ZV_TEST_CLASS(BankLogins)
#include "tst_BankLogins.moc"
