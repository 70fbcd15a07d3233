// The statements exports as other programs read them: the comma-separated text (Windows-1252, quotes
// doubled, formulas neutralised) through Python's csv module, the accounting property list with the
// matched order's fields through plistlib, the zip of selected entries and their statement files through
// zipfile; and the failures that must be reported (an unwritable place, an empty selection).
#include "StatementBookingFixture.h"
#include "TestMain.h"
#include "foundation/PathUtilities.h"
#include "foundation/AccountRulesProvider.h"
#include "rules/AccountRules.h"
#include "panes/ZVNStatementsExport.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The rules the statement folders are named by (the application installs its own).
class ExportTestRules : public AccountRulesProvider
{
public:
    // The leading :: reaches the free function from the rules; without it the method would call
    // itself without end.
    bool isSwissIBAN(const QString& text) const override { return ::isSwissIBAN(text); }
};

// Python's answer to a short script reading `path`, or a skip when there is no Python.
QString exportTestPython(const QString& script, const QString& path)
{
    // QSKIP leaves only the function it stands in, so a missing Python is handed back as the word
    // "SKIP" and each caller has to skip for itself.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return QStringLiteral("SKIP");
    QProcess process;
    process.start(python, {QStringLiteral("-c"), script, path});
    process.waitForFinished(30000);
    // Error output is appended to the answer, so a Python traceback shows up in the failed
    // comparison. Trimming drops the line end that print adds.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed() +
           QString::fromUtf8(process.readAllStandardError()).trimmed();
}

// One day serves for creation, booking and value date, one text for both text fields, and one
// number for account and IBAN. The amount keeps the sign it is given; without a fileName the entry
// names no statement file.
ZVNBankEntryPtr exportTestEntry(const QString& iban, const QString& amount, QDate day, const QString& text,
                                const QString& fileName = QString())
{
    BankEntryRecord r;
    r.creationDate = day.startOfDay();
    r.date = day.startOfDay();
    r.dateValue = day.startOfDay();
    r.amount = Decimal::fromString(amount);
    r.currency = QStringLiteral("CHF");
    r.text = text;
    r.detailedText = text;
    r.account = iban;
    r.iban = iban;
    r.bank = QStringLiteral("UBS");
    r.fileName = fileName;
    return ZVNBankEntry::bankEntryWithRecord(r);
}

} // namespace

class StatementsExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    void csvFields_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "Miete" << "\"Miete\"";
        QTest::newRow("quotes doubled") << "Say \"hi\"" << "\"Say \"\"hi\"\"\"";
        // Two rules meet here: the apostrophe goes in front of the equals sign, the inner quotes
        // are doubled, and the whole is then put in quotes.
        QTest::newRow("formula") << "=HYPERLINK(\"x\")" << "\"'=HYPERLINK(\"\"x\"\")\"";
        QTest::newRow("plus") << "+41 44" << "\"'+41 44\"";
        QTest::newRow("at") << "@SUM(A1)" << "\"'@SUM(A1)\"";
        QTest::newRow("control character") << "\tcmd" << "\"'\tcmd\"";
        // A leading minus on an amount gets no apostrophe, or debits would reach the spreadsheet
        // as text.
        QTest::newRow("a debit stays a number") << "-1'250.50" << "\"-1'250.50\"";
        QTest::newRow("empty") << "" << "\"\"";
    }
    void csvFields()
    {
        QFETCH(QString, cell);
        QFETCH(QString, field);
        QCOMPARE(ZVNStatementsExport::csvStringForValue(cell), field);
    }

    void csvReadBackInWindows1252()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("s.xls"));
        const QByteArray data = ZVNStatementsExport::csvData(
            {QStringLiteral("Date"), QStringLiteral("Text"), QStringLiteral("Amount")},
            {{QStringLiteral("05.03.2026\n\u25CB"), QStringLiteral("Zürich \"Bäckerei\""), QStringLiteral("-1'250.50")},
             {QStringLiteral("06.03.2026"), QStringLiteral("=1+1"), QStringLiteral("3.00")}});
        // Line ends separate the rows and do not close the last one; a line break inside a cell
        // stays a plain \n.
        QVERIFY(!data.endsWith("\r\n"));
        QVERIFY(data.contains("\r\n"));
        QString error;
        QVERIFY2(ZVNStatementsExport::writeFileAtomically(path, data, &error), qPrintable(error));
        // newline='' hands the line breaks to the csv module untouched, which it needs to keep the
        // one inside the quoted date cell.
        const QString read = exportTestPython(
            QStringLiteral("import csv,sys\nrows=list(csv.reader(open(sys.argv[1],encoding='cp1252',newline='')))\n"
                           "print(repr(rows))"),
            path);
        if (read == QLatin1String("SKIP"))
            QSKIP("python3 not installed");
        // The circle U+25CB has no place in Windows-1252 and arrives as "?", while the umlauts
        // survive. The apostrophe before =1+1 is part of the cell, and the doubled quotes are
        // single again.
        QCOMPARE(read, QStringLiteral("[['Date', 'Text', 'Amount'], ['05.03.2026\\n?', 'Zürich \"Bäckerei\"', "
                                      "\"-1'250.50\"], ['06.03.2026', \"'=1+1\", '3.00']]"));
    }

    void plistCarriesTheMatchedOrdersFields()
    {
        auto data = bookingtest::binder();
        auto rent = bookingtest::transfer(*data, QStringLiteral("Household"), QStringLiteral("Rent"),
                                          QStringLiteral("1850.00"), QDate(2026, 3, 2), QStringLiteral("4200"),
                                          QStringLiteral("Office rent"));
        // Only a payment in an order can be matched; without the stamp the first record would lack
        // its accounting fields.
        bookingtest::stampOrder(*data, {rent}, 1);
        // One entry per case: a debit that fits the rent by account, amount and day, a debit with
        // no order but an identifier in its text, and a credit.
        const QList<ZVNBankEntryPtr> entries{
            exportTestEntry(bookingtest::household, "-1850.00", QDate(2026, 3, 2), "Miete"),
            exportTestEntry(bookingtest::household, "-20.00", QDate(2026, 3, 3),
                            "Card /ROC/ENDTOENDID20260303101010123 kiosk"),
            exportTestEntry(bookingtest::household, "500.00", QDate(2026, 3, 4), "Lohn")};
        const PlistValue records = ZVNStatementsExport::selectedAbstractsAsDictionaries(entries, data.get());
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("s.plist"));
        QString error;
        QVERIFY2(PropertyList::writeFile(path, records, PropertyList::Format::Xml, &error), qPrintable(error));
        // r.get prints None for a key that is absent, so the expected lines tell a field left out
        // from one written empty. Amounts print as -1850.0 because they are stored as numbers, not
        // as text.
        const QString read = exportTestPython(
            QStringLiteral("import plistlib,sys\nfor r in plistlib.load(open(sys.argv[1],'rb')):\n"
                           " print(r.get('amount'),r.get('myIBAN'),r.get('accAccountNumber'),r.get('accText'),"
                           "r.get('endToEndId'),r['date'].strftime('%Y-%m-%d') if 'date' in r else None)"),
            path);
        if (read == QLatin1String("SKIP"))
            QSKIP("python3 not installed");
        QCOMPARE(read.split(QLatin1Char('\n')),
                 (QStringList{"-1850.0 CH5604835012345678009 4200 Office rent None 2026-03-02",
                              "-20.0 CH5604835012345678009 None None EndToEndID20260303101010123 2026-03-03",
                              "500.0 CH5604835012345678009 None None None 2026-03-04"}));
    }

    void zipKeepsEveryFileOnce()
    {
        const QString other = QStringLiteral("CH9300762011623852957");
        // Three entries but two files: the first two share one, and the third has a file of the
        // same name under another account.
        const QList<ZVNBankEntryPtr> entries{
            exportTestEntry(bookingtest::household, "-1.00", QDate(2026, 3, 2), "a", "2026-03.xml"),
            exportTestEntry(bookingtest::household, "-2.00", QDate(2026, 3, 3), "b", "2026-03.xml"),
            exportTestEntry(other, "-3.00", QDate(2026, 3, 4), "c", "2026-03.xml")};
        QVERIFY(QDir().mkpath(currentDatabasePath()));
        ExportTestRules rules;
        AccountRulesProvider::install(&rules);
        // Declared after rules, so it runs before rules is destroyed, also when a failed check
        // leaves the test early; the provider never keeps a pointer to a dead object.
        const auto uninstall = qScopeGuard([] { AccountRulesProvider::install(nullptr); });
        for (const ZVNBankEntryPtr& entry : entries) {
            const QString path = entry->filePath();
            QVERIFY2(!path.isEmpty(), "the entry names its statement file");
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The account number as content shows later whose file each zip member is. The file
            // closes at the end of each pass and is thus complete before the export reads it.
            file.write(entry->account().toUtf8());
        }
        QTemporaryDir desktop;
        // An older file already lies in the target folder; the export has to succeed all the same,
        // and Python opens the path it reports in zip.
        QFile stale(desktop.filePath(QStringLiteral("CAMT_053.zip")));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("old");
        stale.close();
        QString zip, error;
        QStringList skipped;
        QVERIFY2(ZVNStatementsExport::saveEntriesAndTheirFiles(entries, desktop.path(), &zip, &skipped, &error),
                 qPrintable(error));
        QVERIFY(skipped.isEmpty());
        // Prints the first 21 characters of each statement file, the length of a Swiss IBAN, and
        // for the property list its number of records.
        const QString read = exportTestPython(
            QStringLiteral("import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1])\n"
                           "for n in sorted(z.namelist()):\n if not n.endswith('/'): print(n, z.read(n).decode()[:21] "
                           "if n.endswith('.xml') else len(__import__('plistlib').loads(z.read(n))))"),
            zip);
        if (read == QLatin1String("SKIP"))
            QSKIP("python3 not installed");
        // The shared file is packed once, and the second of the same name gets "-2" before its
        // extension. It sorts first because "-" comes before "." in the character order. All three
        // entries are still in the list.
        QCOMPARE(read.split(QLatin1Char('\n')),
                 (QStringList{"ZolvanCamtExport/2026-03-2.xml " + other,
                              "ZolvanCamtExport/2026-03.xml " + bookingtest::household,
                              "ZolvanCamtExport/BankEntries.plist 3"}));
    }

    void failuresAreReported()
    {
        QString error;
        QVERIFY(!ZVNStatementsExport::saveEntriesAndTheirFiles({}, QDir::tempPath(), nullptr, nullptr, &error));
        QVERIFY(!error.isEmpty());
        // Emptied so that the message of the first failure cannot pass for one from the second.
        error.clear();
        QTemporaryDir folder;
        QVERIFY(!ZVNStatementsExport::writeFileAtomically(folder.filePath(QStringLiteral("missing/s.xls")), "x",
                                                          &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(ZVNStatementsExport::pathWithExtension(QStringLiteral("/a/b.csv"), QStringLiteral("xls")),
                 QStringLiteral("/a/b.xls"));
        // The dot belongs to the folder name, so the extension is appended and "/a.d" stays whole.
        QCOMPARE(ZVNStatementsExport::pathWithExtension(QStringLiteral("/a.d/b"), QStringLiteral("plist")),
                 QStringLiteral("/a.d/b.plist"));
    }
};

ZV_TEST_CLASS(StatementsExport)
#include "tst_StatementsExport.moc"
