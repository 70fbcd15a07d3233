// The UBS Pay records and their text decoding: setter names from field names, flags, dates of eight
// characters only, clearing numbers, accounts without blanks and their IBAN match, and field bytes decoded in
// the table's own code page first, then Windows-1252, then the fallback list.
#include "TestMain.h"
#include "paymentfiles/import/UPEntry.h"
#include "paymentfiles/import/UPTables.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Checks the records of the import without table files or a binder: setters are looked up by field
// name, applied to records built on the stack, and the values read back, while the decoder gets
// raw bytes and a code page. Slots ending in _data supply the rows for the slot of the same name.
// The slots share no state, so they can run alone or in another order. Only the categories slot
// writes a file, in a temporary folder of its own.
class UPRecordsTest : public QObject
{
    Q_OBJECT

private slots:
    void setterNames_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("setter");
        // Only the first letter stays large and the underscore stays in place: EBPP_TYPE gives
        // "set" + "Ebpp_type", not setEbppType.
        QTest::newRow("underscore starts no word") << "EBPP_TYPE" << "setEbpp_type";
        QTest::newRow("digits kept") << "RESNUM1" << "setResnum1";
        QTest::newRow("empty") << "" << QString();
    }
    void setterNames()
    {
        QFETCH(QString, field);
        QFETCH(QString, setter);
        QCOMPARE(UPEntry::setterForField(field), setter);
    }

    // Every field the readers ask for has its setter in the fixed tables.
    void everyFieldHasItsSetter()
    {
        // The look-up result is tested like a pointer: a name added to fieldNames() without an
        // entry in the setter table fails here, with the field in the message.
        for (const QString& field : UPPayment::fieldNames())
            QVERIFY2(UPPayment::setterForFieldName(field), qPrintable(field));
        for (const QString& field : UPMyAccount::fieldNames())
            QVERIFY2(UPMyAccount::setterForFieldName(field), qPrintable(field));
        QVERIFY(!UPPayment::setterForFieldName(QStringLiteral("NOPE")));
    }

    void paymentFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("AUSLAND T") << "AUSLAND" << "T" << "true";
        QTest::newRow("AUSLAND F") << "AUSLAND" << "F" << "false";
        // Only T counts as true; a Y is read as false, not as another way to write yes.
        QTest::newRow("AUSLAND Y") << "AUSLAND" << "Y" << "false";
        QTest::newRow("TERMIN of eight") << "TERMIN" << "20240229" << "2024-02-29";
        // Seven digits leave the date invalid; no day is made up from 2024022.
        QTest::newRow("TERMIN of seven") << "TERMIN" << "2024022" << "none";
        QTest::newRow("LASTKONTO without blanks") << "LASTKONTO" << "12 345 6" << "123456";
        QTest::newRow("BETRAG exact") << "BETRAG" << "1234567890123.45" << "1234567890123.45";
    }
    void paymentFields()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        UPPayment payment;
        UPPayment::setterForFieldName(field)(payment, text);
        QString actual;
        // Values of different types are turned into text to fit one column. The last branch takes
        // whatever is left as BETRAG and dereferences it, so a row for another field needs its own
        // branch.
        if (field == QLatin1String("AUSLAND"))
            actual = payment.ausland ? "true" : "false";
        else if (field == QLatin1String("TERMIN"))
            actual = payment.termin.isValid() ? payment.termin.date().toString(Qt::ISODate) : "none";
        else if (field == QLatin1String("LASTKONTO"))
            actual = payment.lastkonto();
        else
            actual = payment.betrag->toString(2, Decimal::RoundingMode::Bankers);
        QCOMPARE(actual, shown);
    }

    void accounts()
    {
        UPMyAccount account;
        UPMyAccount::setterForFieldName("BC")(account, "00235");
        QCOMPARE(account.bc, QStringLiteral("235"));
        UPMyAccount::setterForFieldName("BC")(account, "abc");
        // Text that is no number ends as "0", just as 00235 loses its leading zeros: the clearing
        // number is kept as a number's text.
        QCOMPARE(account.bc, QStringLiteral("0"));
        account.kontoStored = "CH81 0023 5235 8025 1234 5";
        QCOMPARE(account.konto(), QStringLiteral("CH8100235235802512345"));
        QCOMPARE(account.iban(), account.konto());
        // The digits of 80-2-5, 8025, stand in the IBAN (5235 8025 1234); 8026 does not.
        QVERIFY(account.isKontoAnIbanOfAccount("80-2-5"));
        QVERIFY(!account.isKontoAnIbanOfAccount("80-2-6"));
        account.kontoStored = "80-2-5";
        // iban() follows kontoStored at once, with nothing left over from the IBAN set before.
        QVERIFY(account.iban().isNull());
        QVERIFY(!account.isKontoAnIbanOfAccount("80-2-5")); // no IBAN, no match there
    }

    // Identifiers are compared as values: quotes in one cannot change the look-up.
    void categories()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("categories.xml");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<CATEGORIES><CATEGORY ID=\"C1\" NAME=\"Lieferanten\"><CATEGORY ID=\"C2\" NAME=\"Essen\"/>"
                   "</CATEGORY><CATEGORY ID=\"C2\" NAME=\"Essen 2\"/><CATEGORY ID='x\"]|//*[\"' NAME=\"Trap\"/>"
                   "</CATEGORIES>");
        // Closing flushes the buffered text, so that UPGroups finds the whole file.
        file.close();
        UPGroups groups(path);
        QCOMPARE(groups.groupNameForGroupID("C1"), QStringLiteral("Lieferanten"));
        QCOMPARE(groups.groupNameForGroupID("C2"), QStringLiteral("Essen 2")); // the last of that ID
        QCOMPARE(groups.groupNameForGroupID("x\"]|//*[\""), QStringLiteral("Trap"));
        QCOMPARE(groups.groupNameForGroupID("\"] | //*[@NAME=\"Trap"), QStringLiteral(""));
        // An unknown ID gives a string that is empty but not null.
        QVERIFY(!groups.groupNameForGroupID("none").isNull());
        UPGroups missing(dir.filePath("none.xml"));
        QCOMPARE(missing.groupNameForGroupID("C1"), QStringLiteral(""));
    }

    void decoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("text");
        QTest::newRow("DOS 437") << QByteArray("M\x81ller ") << 437 << QStringLiteral("Müller");
        // The literal is split because b and e are hex digits: written in one piece, the escape
        // would swallow them.
        QTest::newRow("DOS 850") << QByteArray("\x9a" "ber") << 850 << QStringLiteral("Über");
        QTest::newRow("DOS 852") << QByteArray("\x9f" "ech") << 852 << QStringLiteral("čech");
        QTest::newRow("Windows 1250") << QByteArray("\x8a" "ek") << 1250 << QStringLiteral("Šek");
        QTest::newRow("none named: Windows-1252") << QByteArray("\tM\xfcller\t") << 0 << QStringLiteral("Müller");
        // 0x81 is undefined in Windows-1252 and no UTF-8: Mac OS Roman, the next fallback, takes it.
        QTest::newRow("fallback after Windows-1252") << QByteArray("M\x81ller") << 0 << QStringLiteral("MÅller");
        QTest::newRow("blank stays unset") << QByteArray("   ") << 850 << QString();
    }
    void decoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, codePage);
        QFETCH(QString, text);
        const QString decoded = UPTableReading::decodedField(bytes, codePage);
        QCOMPARE(decoded, text);
        // QCOMPARE takes a null and an empty QString as equal, so the blank row needs this second
        // check to show that the field stays unset.
        QCOMPARE(decoded.isNull(), text.isNull());
    }
};

ZV_TEST_CLASS(UPRecordsTest)
#include "tst_UPRecords.moc"
