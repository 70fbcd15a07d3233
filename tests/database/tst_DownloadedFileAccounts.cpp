// The account of a downloaded file read from the file: every statement sample of the shared reference data
// against the account its own text names, statement files and postal bank folders made here, and PDFs made
// here with an IBAN and with the postal bank's account label in each language.
#include "TestMain.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DatabaseServicesProvider.h"
#include "foundation/PathUtilities.h"
#include "rules/AccountRules.h"
#include "statements/DownloadedFileAccounts.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTest>

namespace {

const QString accountsTestUbsIban = QStringLiteral("CH7600230230123456789");
const QString accountsTestZkbIban = QStringLiteral("CH6900700110001234567");

class AccountsTestRegistry : public DatabaseServicesProvider
{
public:
    QString myIBANForAccountWithAnyRepresentation(const QString& account, const QString&) const override
    {
        return account == QLatin1String("230-123456.01") ? accountsTestUbsIban : QString();
    }
};

void accountsTestWrite(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// An A4 PDF at 72 dpi without margins with lines of text at (x, baseline) in points.
QByteArray accountsTestPdf(const QList<std::tuple<double, double, QString>>& lines)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    painter.setFont(font);
    for (const auto& [x, baseline, text] : lines)
        painter.drawText(QPointF(x, baseline), text);
    painter.end();
    return bytes;
}

QByteArray accountsTestMT940(const QString& account)
{
    return (QStringLiteral(":20:STMT\r\n:25:") + account +
            QStringLiteral("\r\n:28C:1/1\r\n:60F:C240101CHF100,00\r\n:61:2401020102C10,00NTRFNONREF\r\n"
                           ":86:Test\r\n:62F:C240102CHF110,00\r\n-\r\n"))
        .toUtf8();
}

QByteArray accountsTestPostFinanceXml(const QString& iban)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<IC><KONAUS><SG2><FII><C078>"
               "<D_3194>12-345678-9</D_3194><D_3192>%1</D_3192></C078></FII></SG2></KONAUS></IC>\n")
        .arg(iban)
        .toUtf8();
}

// The account a sample names in its own text, found without the program's readers: the first ":25:" line
// of an MT940 file, the first statement account of a camt.053 file, the account of an OFX file. Only an
// IBAN counts, since no own account is registered here.
QString accountsTestExpectedIban(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QString text = QString::fromLatin1(file.readAll());
    QString account;
    const QRegularExpression mt940(QStringLiteral(":25:([^\\r\\n]*)"));
    const QRegularExpression camt(QStringLiteral("<Stmt>.*?<Acct>\\s*<Id>\\s*<IBAN>([^<]*)</IBAN>"),
                                  QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression ofx(QStringLiteral("<ACCTID>([^<\\r\\n]*)"));
    if (const auto m = mt940.match(text); m.hasMatch())
        account = m.captured(1);
    else if (const auto c = camt.match(text); c.hasMatch())
        account = c.captured(1);
    else if (const auto o = ofx.match(text); o.hasMatch())
        account = o.captured(1);
    account = account.trimmed();
    if (account.contains(QLatin1Char('/')))
        account = account.mid(account.lastIndexOf(QLatin1Char('/')) + 1);
    account = account.remove(QLatin1Char(' ')).toUpper();
    return isValidIBAN(account) ? account : QString();
}

} // namespace

class TestDownloadedFileAccounts : public QObject
{
    Q_OBJECT
    AccountsTestRegistry registry;

private slots:
    void init()
    {
        QDir(currentDatabasePath()).removeRecursively();
        DatabaseServicesProvider::install(&registry);
    }
    void cleanup()
    {
        DatabaseServicesProvider::install(nullptr);
        QDir(currentDatabasePath()).removeRecursively();
    }

    void statementSamples_data()
    {
        QTest::addColumn<QString>("path");
        const QString root = zvtest::sharedDataPath(QStringLiteral("data/samples"));
        if (root.isNull()) {
            QTest::newRow("absent") << QString();
            return;
        }
        for (const QString& folder :
             {QStringLiteral("mt940"), QStringLiteral("camt053"), QStringLiteral("ofx")}) {
            QDirIterator it(root + QLatin1Char('/') + folder, QDir::Files, QDirIterator::Subdirectories);
            QStringList files;
            while (it.hasNext())
                files << it.next();
            files.sort();
            for (const QString& file : files) {
                if (!file.endsWith(QLatin1String(".json")))
                    QTest::newRow(qPrintable(QDir(root).relativeFilePath(file))) << file;
            }
        }
    }

    // Every sample gives exactly the IBAN its own account line names, and nothing for an account that is
    // no IBAN.
    void statementSamples()
    {
        QFETCH(QString, path);
        if (path.isNull())
            QSKIP("shared reference data not found: ../shared/data/samples");
        const QString expected = accountsTestExpectedIban(path);
        QCOMPARE(ibanOfStatementFile(path), expected);
    }

    // The table above must not pass on nothing but absent accounts: some samples of each format name an IBAN.
    void samplesIncludeIbans()
    {
        ZV_REQUIRE_SHARED(root, QStringLiteral("data/samples"));
        for (const QString& folder : {QStringLiteral("mt940"), QStringLiteral("camt053")}) {
            int found = 0;
            QDirIterator it(root + QLatin1Char('/') + folder, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                found += ibanOfStatementFile(it.next()).isEmpty() ? 0 : 1;
            QVERIFY2(found >= 2, qPrintable(folder));
        }
    }

    void statementFilesMadeHere_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        QTest::newRow("MT940 own account by number")
            << "a.sta" << accountsTestMT940("230-123456.01") << accountsTestUbsIban;
        QTest::newRow("MT940 with IBAN in groups")
            << "b.sta" << accountsTestMT940("CH69 0070 0110 0012 3456 7") << accountsTestZkbIban;
        QTest::newRow("MT940 bank code before the IBAN")
            << "c.sta" << accountsTestMT940("00700/CH6900700110001234567") << accountsTestZkbIban;
        QTest::newRow("MT940 unknown account number") << "d.sta" << accountsTestMT940("999-111") << QString();
        QTest::newRow("MT940 IBAN with wrong check")
            << "e.sta" << accountsTestMT940("CH6800700110001234567") << QString();
        QTest::newRow("MT940 account line as a path")
            << "f.sta" << accountsTestMT940("../../etc") << QString();
        QTest::newRow("postal bank XML")
            << "g.xml" << accountsTestPostFinanceXml("ch76 0023 0230 1234 5678 9") << accountsTestUbsIban;
        QTest::newRow("postal bank XML, path for IBAN")
            << "h.xml" << accountsTestPostFinanceXml("../UBS") << QString();
        QTest::newRow("not a statement") << "i.txt" << QByteArray("hello") << QString();
        QTest::newRow("binary") << "j.bin" << QByteArray("\xff\xfe\x00\x01 :25:CH6900700110001234567", 31)
                                << QString();
    }

    void statementFilesMadeHere()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        const QString path = downloadsFolderPath() + QStringLiteral("/UBS/x/") + name;
        accountsTestWrite(path, content);
        QCOMPARE(ibanOfStatementFile(path), expected);
    }

    void postalBankFolder()
    {
        const QString folder = downloadsFolderPath() + QStringLiteral("/PF/CH4209000000250000012/2024-01");
        QVERIFY(ibanOfStatementFile(folder).isNull()); // absent
        // The signature file sorts first and names another account: it is skipped.
        accountsTestWrite(folder + QStringLiteral("/digitalSignature.xml"),
                          accountsTestPostFinanceXml(accountsTestZkbIban));
        accountsTestWrite(folder + QStringLiteral("/statement.XML"),
                          accountsTestPostFinanceXml(accountsTestUbsIban));
        QCOMPARE(ibanOfStatementFile(folder), accountsTestUbsIban);
    }

    void accountFolderTriesGreatestNameFirst()
    {
        const QString folder = downloadsFolderPath() + QStringLiteral("/ZKB/123");
        accountsTestWrite(folder + QStringLiteral("/2024-01.sta"), accountsTestMT940(accountsTestUbsIban));
        accountsTestWrite(folder + QStringLiteral("/2024-02.sta"), accountsTestMT940(accountsTestZkbIban));
        accountsTestWrite(folder + QStringLiteral("/2024-03.txt"), "no statement");
        QCOMPARE(ibanFromAccountFolderFiles(folder), accountsTestZkbIban);

        // Outside Downloads and EDocuments nothing is read.
        const QString elsewhere = currentDatabasePath() + QStringLiteral("/Other/ZKB/123");
        accountsTestWrite(elsewhere + QStringLiteral("/2024-01.sta"), accountsTestMT940(accountsTestUbsIban));
        QVERIFY(ibanFromAccountFolderFiles(elsewhere).isNull());

        const QString eDocuments = currentDatabasePath() + QStringLiteral("/EDocuments/UBS/123");
        accountsTestWrite(eDocuments + QStringLiteral("/a.pdf"),
                          accountsTestPdf({{50, 100, QStringLiteral("IBAN ") + accountsTestUbsIban}}));
        accountsTestWrite(eDocuments + QStringLiteral("/b.pdf"),
                          accountsTestPdf({{50, 100, QStringLiteral("Notice")}}));
        QCOMPARE(ibanFromAccountFolderFiles(eDocuments), accountsTestUbsIban);
    }

    void ibanNextToLabel_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("expectedBank");
        QTest::newRow("label, colon, groups")
            << accountsTestPdf({{50, 100, QStringLiteral("Statement")},
                                {50, 140, QStringLiteral("IBAN: CH76 0023 0230 1234 5678 9")},
                                {50, 180, QStringLiteral("Total 100.00")}})
            << accountsTestUbsIban << "UBS";
        QTest::newRow("value further right")
            << accountsTestPdf({{40, 300, QStringLiteral("IBAN")},
                                {300, 300, QStringLiteral("CH69 0070 0110 0012 3456 7")}})
            << accountsTestZkbIban << "ZKB";
        QTest::newRow("wrong check number")
            << accountsTestPdf({{50, 140, QStringLiteral("IBAN: CH77 0023 0230 1234 5678 9")}}) << QString()
            << QString();
        QTest::newRow("no label") << accountsTestPdf(
                                         {{50, 140, QStringLiteral("CH76 0023 0230 1234 5678 9")}})
                                  << QString() << QString();
        QTest::newRow("value on the next line")
            << accountsTestPdf({{50, 140, QStringLiteral("IBAN")},
                                {50, 170, QStringLiteral("CH76 0023 0230 1234 5678 9")}})
            << QString() << QString();
        QTest::newRow("not a PDF") << QByteArray("IBAN CH7600230230123456789") << QString() << QString();
    }

    void ibanNextToLabel()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(QString, expected);
        QFETCH(QString, expectedBank);
        const QString path = currentDatabasePath() + QStringLiteral("/EDocuments/UBS/") +
                             accountsTestUbsIban + QStringLiteral("/doc.pdf");
        accountsTestWrite(path, pdf);
        QCOMPARE(ibanInPDF(path), expected);
        QCOMPARE(ibanInEDocumentPDF(path), expected);
        QString bank;
        QCOMPARE(ibanAndBankInPDF(path, &bank), expected);
        QCOMPARE(bank, expectedBank);
    }

    void postFinanceLabels_data()
    {
        QTest::addColumn<QString>("accountLabel");
        QTest::addColumn<QString>("dateLabel");
        const auto& labels = postFinanceEDocumentsLabels();
        QCOMPARE(labels.size(), 4);
        const char* languages[] = {"German", "English", "French", "Italian"};
        for (int i = 0; i < 4; ++i)
            QTest::newRow(languages[i]) << labels.at(i).first << labels.at(i).second;
    }

    // A postal bank document without "IBAN" names its postal account between the account and the date
    // label; the result is that account's IBAN.
    void postFinanceLabels()
    {
        QFETCH(QString, accountLabel);
        QFETCH(QString, dateLabel);
        const QString postal = QStringLiteral("30-38151-2");
        const QString iban = QString(ibanForPostalAccount(postal)).remove(QLatin1Char(' ')).toUpper();
        QVERIFY2(isSwissIBAN(iban), qPrintable(iban));
        const QString path =
            currentDatabasePath() + QStringLiteral("/EDocuments/PF/") + iban + QStringLiteral("/doc.pdf");
        accountsTestWrite(path, accountsTestPdf({{50, 80, QStringLiteral("PostFinance")},
                                                 {50, 120, accountLabel},
                                                 {150, 120, postal},
                                                 {350, 120, dateLabel},
                                                 {420, 120, QStringLiteral("31.01.2026")}}));
        QCOMPARE(ibanInPostFinancePDF(path), iban);
        QCOMPARE(ibanInEDocumentPDF(path), iban);
        // Read as any other bank's document, the same file gives nothing: it has no "IBAN".
        QVERIFY(ibanInPDF(path).isNull());
    }

    void postFinanceIbanAndBrokenLabels()
    {
        const QString folder = currentDatabasePath() + QStringLiteral("/EDocuments/PF/x");
        // "IBAN" wins over the labels.
        accountsTestWrite(folder + QStringLiteral("/a.pdf"),
                          accountsTestPdf({{50, 120, QStringLiteral("IBAN ") + accountsTestUbsIban},
                                           {50, 160, QStringLiteral("Konto 30-38151-2 Datum")}}));
        QCOMPARE(ibanInPostFinancePDF(folder + QStringLiteral("/a.pdf")), accountsTestUbsIban);
        // An invalid postal account between the labels, and labels in the wrong order, give nothing.
        accountsTestWrite(folder + QStringLiteral("/b.pdf"),
                          accountsTestPdf({{50, 120, QStringLiteral("Konto 30-38151-3 Datum 31.01.2026")}}));
        QVERIFY(ibanInPostFinancePDF(folder + QStringLiteral("/b.pdf")).isNull());
        accountsTestWrite(folder + QStringLiteral("/c.pdf"),
                          accountsTestPdf({{50, 120, QStringLiteral("Datum 31.01.2026 Konto 30-38151-2")}}));
        QVERIFY(ibanInPostFinancePDF(folder + QStringLiteral("/c.pdf")).isNull());
        QVERIFY(ibanInEDocumentPDF(folder + QStringLiteral("/absent.pdf")).isNull());
    }
};

ZV_TEST_CLASS(TestDownloadedFileAccounts)
#include "tst_DownloadedFileAccounts.moc"
