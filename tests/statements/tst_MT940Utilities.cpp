#include "TestMain.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DatabaseServicesProvider.h"
#include "platform/Archive.h"
#include "statements/mt940/MT940SwiftFileParser.h"
#include "statements/mt940/MT940Utilities.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray raifStatement(const QByteArray& opening, const QList<QByteArray>& entries,
                         const QByteArray& closing)
{
    QByteArray text = ":20:STARTUMS\n:25:CH9300762011623852957\n:28C:1/1\n:60F:" + opening + "\n";
    for (const QByteArray& entry : entries)
        text += ":61:" + entry + "\n:86:text\n";
    return text + ":62F:" + closing + "\n";
}

class BankConnectionAccounts : public DatabaseServicesProvider
{
public:
    QStringList myAccountsForBankConnectionForAnyRepresentation(const QString& account) const override
    {
        if (account == QLatin1String("two"))
            return {QStringLiteral("A"), QStringLiteral("B")};
        return account.isEmpty() ? QStringList() : QStringList{account};
    }
    QString myIBANForAccountWithAnyRepresentation(const QString& account, const QString&) const override
    {
        return account;
    }
};

} // namespace

class MT940UtilitiesTest : public QObject
{
    Q_OBJECT

private slots:
    void textsAreReadInTheirEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-8") << QByteArray("M\xc3\xbcller") << QString::fromUtf8("Müller");
        QTest::newRow("UTF-8 with byte-order mark")
            << QByteArray("\xef\xbb\xbfM\xc3\xbcller") << QString::fromUtf8("Müller");
        // Not UTF-8: Mac OS Roman comes first and reads every byte (0xFC is a cedilla there).
        QTest::newRow("Windows-1252") << QByteArray("M\xfcller") << QString::fromUtf8("M¸ller");
    }
    void textsAreReadInTheirEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.sta"));
        write(path, bytes);
        QCOMPARE(MT940Utilities::stringToParseAtPath(path), text);
        MT940Utilities utilities;
        QCOMPARE(utilities.fixedStringToParseAtPath(path), text);
    }

    void compressedFilesAreToldByTheirContent()
    {
        QTemporaryDir dir;
        const QByteArray text = ":20:A\n:61:x\n";
        const QString plain = dir.filePath(QStringLiteral("plain"));
        write(plain, text);
        // A gzip file named like a statement, and a zip holding one statement.
        const QString gzip = dir.filePath(QStringLiteral("statement.sta"));
        QVERIFY(Archive::gzipFile(plain, gzip));
        const QString zip = dir.filePath(QStringLiteral("statement.gz"));
        const auto zipped = Archive::zipData(text, QStringLiteral("inner.sta"));
        QVERIFY(zipped);
        write(zip, *zipped);
        const QByteArray gzipBytes = readAll(gzip);
        QCOMPARE(MT940Utilities::stringToParseAtPath(gzip), QString::fromLatin1(text));
        QCOMPARE(MT940Utilities::stringToParseAtPath(zip), QString::fromLatin1(text));
        QCOMPARE(readAll(gzip), gzipBytes); // the stored file stays as it is
        QVERIFY(QFile::exists(zip));
        // A broken archive reads as nothing.
        write(dir.filePath(QStringLiteral("broken")), QByteArray("\x1f\x8b\x08garbage"));
        QVERIFY(MT940Utilities::stringToParseAtPath(dir.filePath(QStringLiteral("broken"))).isNull());
        QVERIFY(MT940Utilities::stringToParseAtPath(dir.filePath(QStringLiteral("missing"))).isNull());
    }

    void datesInFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QDate>("from");
        QTest::newRow("both") << "2021013120210101.STA" << QDate(2021, 1, 31) << QDate(2021, 1, 1);
        QTest::newRow("too short for the from-date") << "2021013120210101" << QDate(2021, 1, 31) << QDate();
        QTest::newRow("too short") << "20210131.STA" << QDate() << QDate();
        QTest::newRow("no date") << "statement-2021.STA" << QDate() << QDate();
        QTest::newRow("impossible day") << "2021023120210101.STA" << QDate() << QDate(2021, 1, 1);
    }
    void datesInFileNames()
    {
        QFETCH(QString, name);
        QFETCH(QDate, to);
        QFETCH(QDate, from);
        QCOMPARE(MT940Utilities::toDateInFileName(name).date(), to);
        QCOMPARE(MT940Utilities::fromDateFromFileName(name).date(), to);
        QCOMPARE(MT940Utilities::fromDateInFileName(name).date(), from);
    }

    void balancesAreWrittenInTheirField_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("field");
        QTest::newRow("negative") << "-0.29"
                                  << "D210105CHF000000000000,29 ";
        QTest::newRow("positive") << "1234.5"
                                  << "C210105CHF000000001234,50 ";
        QTest::newRow("zero") << "0"
                              << "C210105CHF000000000000,00 ";
        QTest::newRow("rounded to the cent") << "1.005"
                                             << "C210105CHF000000000001,01 ";
    }
    void balancesAreWrittenInTheirField()
    {
        QFETCH(QString, amount);
        QFETCH(QString, field);
        const QDateTime date(QDate(2021, 1, 5), QTime(12, 0));
        QCOMPARE(MT940Utilities::mt940AmountWithAmountDateCurrency(*Decimal::fromString(amount), date,
                                                                   QStringLiteral("CHF")),
                 field);
        const QString footer = MT940Utilities::updatedFooterWithOldFooter(
            QStringLiteral(":62F:C210105CHF1,00"), *Decimal::fromString(amount));
        QCOMPARE(footer, QStringLiteral(":62F:") + field);
        QCOMPARE(MT940Utilities::closingBalanceInFooter(footer)->toString(2, Decimal::RoundingMode::Plain),
                 Decimal::fromString(amount)->toString(2, Decimal::RoundingMode::Plain));
    }

    void amountsOfEntryLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("amount");
        QTest::newRow("debit") << "2101050105D12,50NTRF"
                               << "-12.50";
        QTest::newRow("RC debit") << "2101050105RC12,5NTRF"
                                  << "-12.50";
        QTest::newRow("RD credit") << "2101050105RD12,NTRF"
                                   << "12.00";
        QTest::newRow("without booking date") << "210105C7,NTRF"
                                              << "7.00";
        QTest::newRow("malformed") << "2101050105D1x,00NTRF"
                                   << "";
    }
    void amountsOfEntryLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, amount);
        const auto read = MT940Utilities::amountInStatement(line);
        QCOMPARE(read ? read->toString() : QString(), amount);
    }

    void raifDownloadsLoseWhatThePreviousFileHeld()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Downloads/RAIF/CH9300762011623852957"));
        write(folder + "/2021011020210101.sta",
              raifStatement("C210101CHF100,00", {"2101080108C10,00NTRF"}, "C210108CHF110,00"));
        const QString current = folder + "/2021012020210108.sta";
        write(current, raifStatement("C210101CHF100,00",
                                     {"2101050105D1,00NTRF", "2101060106D2,00NTRF", "2101080108C10,00NTRF",
                                      "2101120112C5,00NTRF"},
                                     "C210112CHF112,00"));
        MT940Utilities utilities;
        const QString fixed = utilities.fixedStringToParseAtPath(current);
        // The entries of the 5th and 6th lie two days and more before the previous file's last entry (the
        // 8th): dropped, and the statement now opens after them, on the date of the first kept entry.
        QVERIFY2(fixed.contains(QStringLiteral(":60F:C210108CHF000000000097,00 ")), qPrintable(fixed));
        QVERIFY(!fixed.contains(QStringLiteral("2101050105")));
        QVERIFY(!fixed.contains(QStringLiteral("2101060106")));
        MT940SwiftFileParser reader(current, QString());
        reader.setReportsToErrorLog(false);
        QVERIFY(reader.parse());
        QCOMPARE(reader.bankEntries().size(), 2);
        QCOMPARE(reader.wrongBalanceCount(), 0);
        QCOMPARE(reader.bankEntries().last().balance->toString(), QStringLiteral("112.00"));
        // The first file of the account is never corrected.
        QCOMPARE(utilities.fixedStringToParseAtPath(folder + "/2021011020210101.sta"),
                 QString::fromLatin1(readAll(folder + "/2021011020210101.sta")));
    }

    void fileListsOfAnAccount()
    {
        QTemporaryDir dir;
        BankConnectionAccounts accounts;
        DatabaseServicesProvider::install(&accounts);
        MT940Utilities utilities;
        const QString folder = accountDownloadsFolderPath(QStringLiteral("BCGE"), QStringLiteral("CH93"));
        write(folder + "/2021013120210101.sta", ":20:A\n");
        write(folder + "/bad.gz", QByteArray("\x1f\x8b\x08garbage"));
        const QString plain = dir.filePath(QStringLiteral("plain"));
        write(plain, ":20:B\n");
        QVERIFY(Archive::gzipFile(plain, folder + "/2021022820210201.sta.gz"));
        const QStringList paths =
            utilities.fixedMT940PathsForBankAccount(QStringLiteral("BCGE"), QStringLiteral("CH93"));
        QStringList names;
        for (const QString& path : paths)
            names << QFileInfo(path).fileName();
        // The broken archive stays out of the list without emptying it; the good one is expanded.
        QCOMPARE(names, (QStringList{"2021013120210101.sta", "2021022820210201.sta"}));
        QVERIFY(
            utilities.fixedMT940PathsForBankAccount(QStringLiteral("BCGE"), QStringLiteral("two")).isEmpty());
        // An account with "/" never leaves the Downloads folder.
        const QStringList slashed =
            utilities.unfixedMT940PathsForBankAccount(QStringLiteral("BCGE"), QStringLiteral("../../x/y"));
        QVERIFY(slashed.isEmpty());
        const QString slashedFolder =
            accountDownloadsFolderPath(QStringLiteral("BCGE"), QStringLiteral("../../x/y"));
        QVERIFY2(QFileInfo(slashedFolder)
                     .absoluteFilePath()
                     .startsWith(QDir(downloadsFolderPath()).absolutePath() + "/"),
                 qPrintable(slashedFolder));
        DatabaseServicesProvider::install(nullptr);
    }

    void postFinanceFilesAreNamedByTheirCreationDate()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("CH93"));
        write(folder + "/statement.xml", "<Document><BkToCstmrStmt><GrpHdr><CreDtTm>2021-01-05T10:00:00</"
                                         "CreDtTm></GrpHdr></BkToCstmrStmt></Document>");
        write(folder + "/20210101-dated.xml", "<x/>");
        write(folder + "/short", "<x/>");
        write(folder + "/notxml.xml", "not xml at all");
        const QStringList paths = MT940Utilities::postFinanceRenamedPaths(
            {folder + "/statement.xml", folder + "/20210101-dated.xml", folder + "/short",
             folder + "/notxml.xml", dir.filePath("elsewhere.xml")},
            folder);
        QCOMPARE(paths, (QStringList{folder + "/20210105-statement.xml", folder + "/20210101-dated.xml",
                                     dir.filePath("elsewhere.xml")}));
        QVERIFY(QFile::exists(folder + "/20210105-statement.xml"));
    }
};

ZV_TEST_CLASS(MT940UtilitiesTest)
#include "tst_MT940Utilities.moc"
