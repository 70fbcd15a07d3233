// The accounting export's files: delivery into the automatic folder (24-hour names, proposed names, "~"),
// the save panel and the "nothing to export" alert, the encodings read back by glibc's iconv, "csv" files
// read back by Python's csv module, the booking marks by export type set only once the file is written (a
// write made to fail marks nothing and is reported), and the VAT variant with its errors. Last, the files of
// the shipped plug-ins and of the payments workbook as another program reads them: Python's csv module and
// SpreadsheetML reader, one process for the whole table.
#include "TestMain.h"
#include "foundation/DatabaseServicesProvider.h"
#include "foundation/Localization.h"
#include "model/AllPayments.h"
#include "model/Payment.h"
#include "paymentfiles/ZVNExcelExportPayments.h"
#include "paymentfiles/accounting/ZVNAccountingExport.h"
#include "platform/Decimal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Supplies the leading part of the automatic file names: with this name and the clock set to
// 13:05:07 on 10 April 2024, automaticFolderNames expects "Firm-20240410130507.txt". The returned
// text is fixed, so the expected names do not depend on an open document.
class FilesBinderName : public DatabaseServicesProvider
{
public:
    QString currentDocumentNameDefinedInMainWindowWithoutExtension() const override
    {
        return QStringLiteral("Firm");
    }
};

// Stands in for the user at the save panel and the alerts. It records what the exporter asks or
// reports and shows nothing, so a test sets `answer` before the export and reads the lists
// afterwards. One fake can serve several exporters in turn; its records then add up, as nothing
// here clears them.
class FilesHostFake : public ZVNAccountingExport::Host
{
public:
    QString chooseSavePath(const QString& folder, const QString& extension, const QString& message,
                           const QString& proposedName) override
    {
        // The four texts are kept in the order of the parameters, and tests pick them by position:
        // 1 is the extension, 2 the message, 3 the proposed name. A new parameter belongs at the
        // end, or those positions shift.
        panels.append({folder, extension, message, proposedName});
        return answer;
    }
    void showAlert(const QString& title, const QString& message, bool) override
    {
        // Title and message are joined by "|", so a test can compare the whole alert or just check
        // with startsWith that it opens with the expected title.
        alerts.append(title + QLatin1Char('|') + message);
    }
    void beep() override { ++beeps; }

    // The path the panel gives back. While a test leaves it unset it is a null string, which the
    // exporter takes for a cancelled panel.
    QString answer;
    QList<QStringList> panels;
    QStringList alerts;
    int beeps = 0;
};

// Builds a payment that is ready for export: status 12 is the one an ordinary export picks up, and
// it becomes 13 once the file is written. The counter account "6000~1020" holds two accounts,
// which a plug-in that splits the field writes as the two columns 6000 and 1020. The export mark
// starts at 0, so any mark found later was set by the export under test.
std::shared_ptr<Payment> filesPayment(const QString& beneficiary, const QString& amount, int status = 12)
{
    auto payment = AllPayments::newPaymentOfClass(QStringLiteral("PaymentCH"));
    payment->setBeneficiary(beneficiary);
    payment->setDate(QDateTime(QDate(2024, 4, 10), QTime(12, 0)));
    payment->setAmount(Decimal::fromString(amount));
    payment->setAccAccountNumber(QStringLiteral("6000~1020"));
    payment->setStatus(status);
    payment->setIsAccExported(0);
    return payment;
}

// Gives a small complete plug-in: two fields, ";" between them, a line feed after each line
// including the last, and UTF-8. A payment of 1234.5 to A thus becomes "A;1234.50" and a line
// feed.
QVariantMap filesPlugin(const QVariantMap& extra = {})
{
    QVariantMap plugin{{"name", QStringLiteral("Test program")},
                       {"fields", QStringList{"beneficiary", "amount"}},
                       {"fieldSeparator", QStringLiteral(";")},
                       {"lineFeed", QStringLiteral("n")},
                       {"hasEndingCR", true},
                       {"encoding", 4}};
    // Inserting under an existing key replaces its value, so `extra` overrides the defaults as
    // well as adding to them. A default can't be taken away like this; a test that needs a key to
    // be absent removes it from the result, as encodings() does with "encoding".
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        plugin.insert(it.key(), it.value());
    return plugin;
}

QByteArray filesRead(const QString& path)
{
    QFile file(path);
    // A file that can't be opened gives an empty array, the same as an empty file. The comparisons
    // with a non-empty expected text therefore fail for a missing file too, without a separate
    // check that it exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes converted to UTF-8 by glibc's iconv (not ICU, which wrote them); null when iconv is missing or
// refuses them.
QByteArray filesIconv(const QString& path, const char* from)
{
    if (QStandardPaths::findExecutable(QStringLiteral("iconv")).isEmpty())
        return QByteArray();
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QString::fromLatin1(from), QStringLiteral("-t"),
                                          QStringLiteral("UTF-8"), path});
    // A conversion that times out or ends with an error code gives a non-null text with iconv's
    // own message. The caller skips on null alone, so a missing program skips the row, while a
    // refusal reaches the comparison and fails it with the message in view.
    if (!iconv.waitForFinished(30000) || iconv.exitCode() != 0)
        return QByteArray("iconv failed: ") + iconv.readAllStandardError();
    return iconv.readAllStandardOutput();
}

// Fills the caller's list and also returns it, so one expression can hand the payments to the
// exporter while the test keeps the same shared objects and can look at their marks afterwards.
// The texts carry umlauts, "&" and double quotes, and the amounts need padding or a leading zero:
// 1234.5 is expected as 1234.50, and 0.05 stays 0.05.
QList<PaymentList::value_type> filesPair(PaymentList* all)
{
    *all = {filesPayment(QStringLiteral("Müller & Söhne"), QStringLiteral("1234.5")),
            filesPayment(QStringLiteral("Bäckerei \"Zum Korn\""), QStringLiteral("0.05"))};
    return *all;
}

// --- Files read back by other programs ------------------------------------------------------------------

// One export of the read-back table: a shipped plug-in (as the user may have changed it) and the payments
// handed to it; `before`, when set, is another shipped plug-in whose text the same payments gave first (a
// drag out of the main window). An empty plug-in name stands for the payments list's workbook.
struct FilesReadBack
{
    // Serves as the test row's name and as the key of the readBack tables, so it must be unique. A
    // plain C string is what QTest::newRow and QVERIFY2 take.
    const char* row;
    QString plugin;
    // Laid over the shipped plug-in key by key before the export; an empty map leaves it as
    // shipped.
    QVariantMap changes;
    QString before;
    QList<QStringList> payments; // counter account, accounting text, accounting date, amount ("": none)
    QList<QStringList> expected; // the rows as the reader gives them; "#1" stands for the first serial
};

// Is called twice, once to write the files and once to make the test rows, and the two runs are
// matched by row name alone. It must therefore give the same rows each time, with nothing random
// or taken from the clock; a value known only at run time goes in as a mark such as "#1".
QList<FilesReadBack> filesReadBackTable()
{
    const QString split = QStringLiteral("CSV (comma, split accounts)");
    const QString semicolon = QStringLiteral("CSV (semicolon)");
    const QString sheet = QStringLiteral("Spreadsheet (tab, Mac)");
    const QString standard = QStringLiteral("Standard");
    const QString compta = QStringLiteral("MacCompta Pro");
    const QStringList splitHeader{"Date", "Debit", "Credit", "Text", "Amount"};
    const QStringList semicolonHeader{"Date", "Account", "Own account", "Text", "Amount", "Currency", "Reference"};
    const QStringList sheetHeader{"Execution date", "Beneficiary", "Amount", "Currency", "Account", "Text"};
    const QStringList workbookHeader{"String:Date", "String:Beneficiary", "String:Booked", "String:Amount"};
    // Take "split accounts, one split": the payment with 6000~1020 fills Debit and Credit with
    // 6000 and 1020, while the one with 6100 leaves Credit empty, and its amount "3" is expected
    // as "3.00". For a plug-in with counterparts one payment gives two rows: the first has the
    // accounting date 05.04.2024 and the split account, the second the payment's own date
    // 10.04.2024 and 1020 in both account columns.
    return {
        // Header and lines have the same columns, whether or not a payment splits its counter account.
        {"split accounts, none split", split, {}, {}, {{"6100", "Rent", "05.04.2024", "12.50"}},
         {splitHeader, {"2024-04-05", "6100", "", "Rent", "12.50"}}},
        {"split accounts, one split", split, {}, {},
         {{"6000~1020", "Rent", "05.04.2024", "12.50"}, {"6100", "Shop", "05.04.2024", "3"}},
         {splitHeader, {"2024-04-05", "6000", "1020", "Rent", "12.50"}, {"2024-04-05", "6100", "", "Shop", "3.00"}}},
        // Counterpart line and payment line in the plug-in's one decimal mark.
        {"counterparts, decimal comma", compta, {{"comma", QStringLiteral(",")}}, {},
         {{"6000~1020", "Rent", "05.04.2024", "12.50"}},
         {{"05.04.2024", "6000", "1020", "Rent", "12,50"}, {"10.04.2024", "1020", "1020", "Rent", "12,50"}}},
        {"counterparts, decimal point", compta, {}, {}, {{"6000~1020", "Rent", "05.04.2024", "1234.5"}},
         {{"05.04.2024", "6000", "1020", "Rent", "1234.50"}, {"10.04.2024", "1020", "1020", "Rent", "1234.50"}}},
        // A text a spreadsheet would take for a formula stays a text where the format is read by one; a fixed
        // import format keeps the text as typed. A negative amount stays a number.
        {"formula, split accounts", split, {}, {}, {{"6000~1020", "=1+2", "05.04.2024", "12.50"}},
         {splitHeader, {"2024-04-05", "6000", "1020", "'=1+2", "12.50"}}},
        {"formula, semicolon", semicolon, {}, {}, {{"6100", "@SUM(A1)", "05.04.2024", "-12.50"}},
         {semicolonHeader, {"05.04.2024", "6100", "1020", "'@SUM(A1)", "-12.50", "CHF", "Zolvan+#1"}}},
        {"formula, spreadsheet", sheet, {}, {}, {{"6100", "-1+2", "05.04.2024", "12.50"}},
         {sheetHeader, {"10.04.2024", "Muster AG", "12,50", "CHF", "6100", "'-1+2"}}},
        {"formula, standard keeps", standard, {}, {}, {{"6100", "=1+2", "05.04.2024", "12.50"}},
         {{"05.04.2024", "6100", "1020", "=1+2", "12.50", "CHF", "Zolvan+#1"}}},
        {"formula, counterparts keep", compta, {}, {}, {{"6000~1020", "=1+2", "05.04.2024", "12.50"}},
         {{"05.04.2024", "6000", "1020", "=1+2", "12.50"}, {"10.04.2024", "1020", "1020", "=1+2", "12.50"}}},
        // A computed accounting date is the file's only: the next plug-in computes its own.
        {"no accounting date, split accounts", split, {}, {}, {{"6100", "Rent", "", "12.50"}},
         {splitHeader, {"2024-04-10", "6100", "", "Rent", "12.50"}}},
        {"no accounting date, standard after split accounts", standard, {}, split, {{"6100", "Rent", "", "12.50"}},
         {{"10.04.2024", "6100", "1020", "Rent", "12.50", "CHF", "Zolvan+#1"}}},
        {"no accounting date, semicolon after split accounts", semicolon, {}, split,
         {{"6100", "Rent", "", "12.50"}},
         {semicolonHeader, {"10.04.2024", "6100", "1020", "Rent", "12.50", "CHF", "Zolvan+#1"}}},
        {"no accounting date, counterparts after split accounts", compta, {}, split,
         {{"6000~1020", "Rent", "", "12.50"}},
         {{"10.04.2024", "6000", "1020", "Rent", "12.50"}, {"10.04.2024", "1020", "1020", "Rent", "12.50"}}},
        // The workbook leaves a cell empty where there is no date or no amount.
        {"workbook, no accounting date nor amount", {}, {}, {},
         {{"6100", "Rent", "05.04.2024", "12.50"}, {"6100", "Rent", "", ""}},
         {workbookHeader,
          {"DateTime:2024-04-10T00:00:00.000", "String:Muster AG", "DateTime:2024-04-05T00:00:00.000", "Number:12.50"},
          {"DateTime:2024-04-10T00:00:00.000", "String:Muster AG", "", ""}}},
    };
}

// Turns one payment of the table into an object; `spec` must have four entries, since at() does
// not accept an index past the end. What the table does not vary is fixed here and comes back in
// the expected rows: Muster AG, CHF, own account 1020 and the payment date 10 April 2024, which
// the export files use where the accounting date is empty.
std::shared_ptr<Payment> filesReadBackPayment(const QStringList& spec)
{
    auto payment = AllPayments::newPaymentOfClass(QStringLiteral("PaymentCH"));
    payment->setBeneficiary(QStringLiteral("Muster AG"));
    payment->setDate(QDateTime(QDate(2024, 4, 10), QTime(12, 0)));
    payment->setCurrency(QStringLiteral("CHF"));
    payment->setAccMyAccountNumber(QStringLiteral("1020"));
    payment->setAccAccountNumber(spec.at(0));
    payment->setAccText(spec.at(1));
    payment->setAccDate(spec.at(2));
    // With an empty text the setter is not called at all, so the payment has no amount rather than
    // an amount of 0. The workbook row depends on this difference, as it expects an empty cell.
    if (!spec.at(3).isEmpty())
        payment->setAmount(Decimal::fromString(spec.at(3)));
    payment->setStatus(12);
    payment->setIsAccExported(0);
    return payment;
}

// Every field of the payments but the booking marks, which an export is there to set.
QStringList filesOwnFields(const PaymentList& payments)
{
    QStringList lines;
    for (const auto& payment : payments)
        for (const QString& line : payment->description().split(QLatin1Char('\n')))
            if (!line.startsWith(QLatin1String("status:")) && !line.startsWith(QLatin1String("isAccExported:")))
                lines.append(line);
    return lines;
}

// The Python codec of an encoding number the plug-ins use.
QString filesCodec(int encodingNumber)
{
    // A number without a case gives a name Python has no codec for, so such a file can't be read
    // with a wrong encoding unnoticed. A shipped plug-in that uses a further encoding needs its
    // case here before it can join the table.
    switch (encodingNumber) {
    case 4: return QStringLiteral("utf-8");
    case 12: return QStringLiteral("cp1252");
    case 30: return QStringLiteral("mac_roman");
    default: return QStringLiteral("unknown-%1").arg(encodingNumber);
    }
}

} // namespace

// The read-back files are prepared once: initTestCase writes them all and has them read by Python,
// and the rows of readBack only compare the stored results. The other tests stand apart from this,
// each with its own exporter, payments and, where it writes files, temporary folder, so their
// order does not matter.
class AccountingExportFilesTest : public QObject
{
    Q_OBJECT

    FilesBinderName binderName_;
    // A member rather than a local, so the written files stay on disk until the test object is
    // destroyed, when QTemporaryDir removes them.
    QTemporaryDir readBackFolder_;
    QString readBackSkip_;
    QJsonObject readBack_;                         // file name -> rows, as Python read them
    QHash<QString, QString> readBackFiles_;        // row -> file name
    QHash<QString, QString> readBackSerials_;      // row -> serial of its first payment
    QHash<QString, QStringList> readBackChanged_;  // row -> fields of its payments the export changed

    // Every file of the read-back table is written by the exporter (or the workbook), then read by one Python
    // process; the rows compare what Python read, so a file another program misreads fails its row.
    void writeAndReadBackFiles()
    {
        // A missing Python or folder is noted in readBackSkip_ and skips the readBack rows alone.
        // The QVERIFY checks further down are stricter: they leave this function, but count as a
        // failure of initTestCase, and Qt Test then runs none of the test functions.
        const QString python = QStringLiteral("/usr/bin/python3");
        if (!QFileInfo::exists(python)) {
            readBackSkip_ = QStringLiteral("/usr/bin/python3 is missing: the exports are not read back");
            return;
        }
        if (!readBackFolder_.isValid()) {
            readBackSkip_ = QStringLiteral("no temporary folder");
            return;
        }
        // The second path lies in the new temporary folder, where nothing has been put, so the
        // table holds the shipped plug-ins and not changes that the person running the tests has
        // made to theirs.
        const QVariantMap shipped = ZVNAccountingExport::loadedPluginTable(
            ZVNAccountingExport::applicationPluginsPath(),
            readBackFolder_.filePath(QStringLiteral("user/AccountingPlugins.plist")));
        QJsonArray manifest;
        // Numbers the files across both branches, which keeps the names apart whatever the
        // extension. The workbook row is the fourteenth, so it becomes "13.xls" and its converted
        // copy "13.xls.csv".
        int index = 0;
        for (const FilesReadBack& row : filesReadBackTable()) {
            PaymentList payments;
            for (const QStringList& spec : row.payments)
                payments.append(filesReadBackPayment(spec));
            QString serial = payments.first()->serialAsString();
            readBackSerials_.insert(QString::fromLatin1(row.row), serial);
            // Must be taken before any exporter sees the payments, including the earlier export
            // that `before` asks for, or a field changed by that first step would pass for an
            // original one.
            const QStringList fieldsBefore = filesOwnFields(payments);
            QJsonObject entry;
            QString path;
            if (row.plugin.isEmpty()) {
                path = readBackFolder_.filePath(QStringLiteral("%1.xls").arg(index++));
                const ZVNExcelExportPayments workbook(
                    {{QStringLiteral("date"), QStringLiteral("Date")},
                     {QStringLiteral("beneficiary"), QStringLiteral("Beneficiary")},
                     {QStringLiteral("accDate"), QStringLiteral("Booked")},
                     {QStringLiteral("amount"), QStringLiteral("Amount")}},
                    payments);
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(workbook.excelData());
                // ssconvert opens this file while `file` is still in scope, so it must be closed
                // here; otherwise part of the data could still be in the buffer and the other
                // program would read a cut-off workbook.
                file.close();
                entry.insert(QStringLiteral("kind"), QStringLiteral("workbook"));
                // Gnumeric's reader too, its CSV then read by Python like the others.
                const QString ssconvert = QStandardPaths::findExecutable(QStringLiteral("ssconvert"));
                if (!ssconvert.isEmpty()) {
                    const QString csv = path + QStringLiteral(".csv");
                    QProcess process;
                    // The reader is named outright because the file is XML under the extension
                    // "xls", so the name alone would not point to the right format.
                    process.start(ssconvert, {QStringLiteral("-I"), QStringLiteral("Gnumeric_Excel:excel_xml"),
                                              QStringLiteral("-T"), QStringLiteral("Gnumeric_stf:stf_csv"), path,
                                              csv});
                    QVERIFY(process.waitForFinished(60000));
                    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
                    manifest.append(QJsonObject{{"kind", "text"}, {"file", csv}, {"delimiter", ","},
                                                {"encoding", "utf-8"}, {"quoted", true}});
                    // The converted copy gets a row name of its own, which readBack_data adds to
                    // the table's rows. Without ssconvert the name is not entered here, and
                    // readBack sees from that gap that it has to skip the row.
                    readBackFiles_.insert(QString::fromLatin1(row.row) + QStringLiteral(", by ssconvert"),
                                          QFileInfo(csv).fileName());
                }
            } else {
                // Nested QVariantMaps are taken out as copies, so the changed plug-in must be put
                // back into the plug-ins, and those into the table, before the exporter is made.
                // As `table` is itself a copy, `shipped` stays as loaded and one row's changes
                // don't reach the next.
                QVariantMap table = shipped;
                QVariantMap plugins = table.value(QStringLiteral("plugins")).toMap();
                QVariantMap plugin = plugins.value(row.plugin).toMap();
                // An unknown name gives an empty map. The check stops here with the row's name,
                // before an export is tried with a plug-in that does not exist.
                QVERIFY2(!plugin.isEmpty(), row.row);
                for (auto it = row.changes.cbegin(); it != row.changes.cend(); ++it)
                    plugin.insert(it.key(), it.value());
                plugins.insert(row.plugin, plugin);
                table.insert(QStringLiteral("plugins"), plugins);
                ZVNAccountingExport exporter(table);
                FilesHostFake host;
                exporter.setHost(&host);
                // The text is thrown away; what counts is any trace this first export leaves in
                // the payments. If it stored its computed date, the split accounts plug-in's
                // "2024-04-10" would turn up in the next file, where "10.04.2024" is expected.
                if (!row.before.isEmpty())
                    exporter.fileStringWithPaymentsPluginExportAll(payments, exporter.pluginNamed(row.before), true);
                const QString extension = plugin.value(QStringLiteral("pathExtension")).toString();
                path = readBackFolder_.filePath(QStringLiteral("%1.%2").arg(index++).arg(extension));
                // The answer already ends in the plug-in's extension, and lastWrittenPath must
                // then equal it exactly. That also shows that the exporter does not add the
                // extension a second time.
                host.answer = path;
                if (exporter.areCounterpartsCreatedWithPluginNamed(row.plugin))
                    exporter.exportPaymentsAndCounterpartsWithPlugin(payments, row.plugin);
                else
                    exporter.exportPaymentsWithPlugin(payments, row.plugin);
                QVERIFY2(exporter.lastWrittenPath() == path, row.row);
                entry.insert(QStringLiteral("kind"), QStringLiteral("text"));
                entry.insert(QStringLiteral("delimiter"), ZVNAccountingExport::fieldSeparatorInPlugin(plugin));
                entry.insert(QStringLiteral("encoding"),
                             filesCodec(ZVNAccountingExport::stringEncodingWithNumber(
                                 plugin.value(QStringLiteral("encoding")))));
                // Tells the reader whether fields are quoted. The exporter quotes for the
                // extension "csv", as vatVariant shows, while in other files a double quote is
                // plain text: the "txt" tests expect Bäckerei "Zum Korn" with its quotes as typed.
                entry.insert(QStringLiteral("quoted"), extension == QLatin1String("csv"));
            }
            entry.insert(QStringLiteral("file"), path);
            manifest.append(entry);
            readBackFiles_.insert(QString::fromLatin1(row.row), QFileInfo(path).fileName());
            // The export changes nothing of the payments but their booking marks.
            const QStringList fieldsAfter = filesOwnFields(payments);
            QStringList changed;
            for (const QString& line : fieldsAfter)
                if (!fieldsBefore.contains(line))
                    changed.append(line);
            readBackChanged_.insert(QString::fromLatin1(row.row), changed);
        }
        const QString manifestPath = readBackFolder_.filePath(QStringLiteral("manifest.json"));
        QFile manifestFile(manifestPath);
        QVERIFY(manifestFile.open(QIODevice::WriteOnly));
        manifestFile.write(QJsonDocument(manifest).toJson());
        manifestFile.close();
        QProcess reader;
        reader.start(python, {QStringLiteral(ZV_SOURCE_DIR "/tests/paymentfiles/read_accounting_exports.py"),
                              manifestPath});
        QVERIFY(reader.waitForFinished(30000));
        QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
        // The result is one object with the bare file names as keys, which is why readBackFiles_
        // stores fileName() and not the path. Output that isn't valid JSON gives an empty object,
        // which the next check turns into a failure.
        readBack_ = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
        QVERIFY(!readBack_.isEmpty());
    }

private slots:
    // The provider must be in place before writeAndReadBackFiles runs, as that already exports. It
    // is installed as a pointer to a member of this object, and cleanupTestCase takes it out again
    // while that member still exists.
    void initTestCase()
    {
        zvtest::isolatedRoot();
        DatabaseServicesProvider::install(&binderName_);
        writeAndReadBackFiles();
    }
    void cleanupTestCase() { DatabaseServicesProvider::install(nullptr); }

    void automaticFolderNames()
    {
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        // HOME points to the temporary folder before the exporter is used, so "~/Accounting/In"
        // ends up there and not in the real home folder. The old value is put back at the end for
        // the tests that follow.
        qputenv("HOME", QFile::encodeName(home.path()));
        const QVariantMap plugin = filesPlugin({{"automaticExportDirectory", QStringLiteral("~/Accounting/In")}});
        ZVNAccountingExport exporter(QVariantMap{{"plugins", QVariantMap{{"Auto", plugin}}}});
        FilesHostFake host;
        exporter.setHost(&host);
        QVERIFY(exporter.exportsAutomaticallyWithPlugin(QStringLiteral("Auto")));
        QVERIFY(!exporter.exportsAutomaticallyWithPlugin(QStringLiteral("Nothing")));
        // 13:05 is written 130507, not 010507: the afternoon's export must not replace the night's.
        exporter.setNow(QDateTime(QDate(2024, 4, 10), QTime(13, 5, 7)));
        PaymentList payments;
        exporter.exportPaymentsWithPlugin(filesPair(&payments), QStringLiteral("Auto"));
        // Neither Accounting nor In exists beforehand, so the exporter has to create both levels.
        // The name is made of the provider's "Firm", a hyphen, the date and time as 14 digits, and
        // "txt", as the plug-in names no extension.
        const QString expected = home.filePath(QStringLiteral("Accounting/In/Firm-20240410130507.txt"));
        QCOMPARE(exporter.lastWrittenPath(), expected);
        QCOMPARE(filesRead(expected), QByteArray("Müller & Söhne;1234.50\nBäckerei \"Zum Korn\";0.05\n"));
        // The proposed name, with the plug-in's extension, without any panel; a name with a slash stays
        // one file in the folder.
        exporter.exportPaymentsWithPluginProposedFileName({filesPayment(QStringLiteral("A"), QStringLiteral("1"))},
                                                          QStringLiteral("Auto"), QStringLiteral("../Archiv 2024"));
        // The slash has become a hyphen and the dots have stayed: "../Archiv 2024" gives
        // "..-Archiv 2024.txt" inside the folder, not a file one level above it.
        QCOMPARE(exporter.lastWrittenPath(), home.filePath(QStringLiteral("Accounting/In/..-Archiv 2024.txt")));
        QVERIFY(host.panels.isEmpty());
        QVERIFY(host.alerts.isEmpty());
        qputenv("HOME", oldHome);
    }

    void folderThatCannotBeMade()
    {
        QTemporaryDir folder;
        // An ordinary file stands where the path needs a folder, so "blocker/sub" can't be
        // created, whatever rights the user running the test has.
        QFile blocker(folder.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QVariantMap plugin = filesPlugin({{"automaticExportDirectory", folder.filePath(QStringLiteral("blocker/sub"))}});
        ZVNAccountingExport exporter(QVariantMap{{"plugins", QVariantMap{{"Auto", plugin}}}});
        FilesHostFake host;
        exporter.setHost(&host);
        PaymentList payments;
        exporter.exportPaymentsWithPlugin(filesPair(&payments), QStringLiteral("Auto"));
        QCOMPARE(host.alerts.size(), 1);
        QVERIFY(host.alerts.first().startsWith(localizedAlertString(QStringLiteral("332a"))));
        QCOMPARE(host.beeps, 1);
        for (const auto& payment : payments) {
            // An unset status or mark is read as -1, which no test expects, so a lost value fails
            // the comparison just as a wrong one does.
            QCOMPARE(payment->status().value_or(-1), 12);
            QCOMPARE(payment->isAccExported().value_or(-1), 0);
        }
    }

    void savePanelAndNothingToExport()
    {
        QTemporaryDir folder;
        ZVNAccountingExport exporter(QVariantMap{{"plugins", QVariantMap{{"P", filesPlugin()}}}});
        FilesHostFake host;
        // Statuses 13 and 2 are both passed over by an ordinary export. The plug-in has no header
        // line either, so the text is empty and the alert comes before any panel is opened.
        exporter.setHost(&host);
        // Nothing of status 12 and no header: the alert, no panel, no mark.
        const PaymentList booked{filesPayment(QStringLiteral("A"), QStringLiteral("1"), 13),
                                 filesPayment(QStringLiteral("B"), QStringLiteral("2"), 2)};
        exporter.exportPaymentsWithPlugin(booked, QStringLiteral("P"));
        QCOMPARE(host.alerts, QStringList{localizedAlertString(QStringLiteral("35a")) + QLatin1Char('|') +
                                          localizedAlertString(QStringLiteral("35b"))});
        QVERIFY(host.panels.isEmpty());
        QCOMPARE(booked.at(1)->status().value_or(-1), 2);

        // A cancelled panel writes and marks nothing.
        PaymentList payments;
        exporter.exportPaymentsWithPluginProposedFileName(filesPair(&payments), QStringLiteral("P"),
                                                          QStringLiteral("Archived 2024"));
        QCOMPARE(host.panels.size(), 1);
        QCOMPARE(host.panels.first().at(1), QStringLiteral("txt"));
        QCOMPARE(host.panels.first().at(2),
                 localizedMiscString(QStringLiteral("exportedToAccounting")).arg(QStringLiteral("Test program")));
        QCOMPARE(host.panels.first().at(3), QStringLiteral("Archived 2024"));
        QCOMPARE(payments.first()->status().value_or(-1), 12);

        // With a header the text is never empty: the panel opens and the header alone is written, marking
        // the payments handed in.
        ZVNAccountingExport headed(
            QVariantMap{{"plugins", QVariantMap{{"H", filesPlugin({{"headerLine", QStringList{"Who", "How much"}}})}}}});
        headed.setHost(&host);
        // The name is given without an extension and the file is expected as "chosen.txt", so here
        // the exporter adds it. No payment has status 12, yet once the header is written the one
        // with status 2 is expected at 13.
        host.answer = folder.filePath(QStringLiteral("chosen"));
        headed.exportPaymentsWithPlugin(booked, QStringLiteral("H"));
        QCOMPARE(filesRead(folder.filePath(QStringLiteral("chosen.txt"))), QByteArray("Who;How much\n"));
        QCOMPARE(booked.at(1)->status().value_or(-1), 13);
    }

    // `number` is what stringEncodingWithNumber must return, which need not be the encoding of the
    // bytes: 2 comes back as 2 although the file is written in UTF-8. An invalid QVariant stands
    // for a plug-in without the key.
    void encodings_data()
    {
        QTest::addColumn<QVariant>("encoding");
        QTest::addColumn<int>("number");
        QTest::addColumn<QByteArray>("iconvName"); // empty: compared as UTF-8 bytes
        QTest::newRow("absent: Mac Roman") << QVariant() << 30 << QByteArray("MACINTOSH");
        QTest::newRow("12: Windows-1252") << QVariant(12) << 12 << QByteArray("CP1252");
        QTest::newRow("99: UTF-8") << QVariant(99) << 4 << QByteArray();
        QTest::newRow("11: Windows-1251") << QVariant(11) << 11 << QByteArray("CP1251");
        QTest::newRow("8: Shift-JIS") << QVariant(8) << 8 << QByteArray("SHIFT_JIS");
        QTest::newRow("21: ISO-2022-JP") << QVariant(21) << 21 << QByteArray("ISO-2022-JP");
        QTest::newRow("2: NEXTSTEP, none here: UTF-8") << QVariant(2) << 2 << QByteArray();
    }

    void encodings()
    {
        QFETCH(QVariant, encoding);
        QFETCH(int, number);
        QFETCH(QByteArray, iconvName);
        QCOMPARE(ZVNAccountingExport::stringEncodingWithNumber(encoding), number);
        QTemporaryDir folder;
        QVariantMap plugin = filesPlugin();
        // filesPlugin sets encoding 4, so the key has to go first. For the "absent" row it is then
        // not inserted again, since a key with an invalid value would not be the same as no key.
        plugin.remove(QStringLiteral("encoding"));
        if (encoding.isValid())
            plugin.insert(QStringLiteral("encoding"), encoding);
        ZVNAccountingExport exporter(QVariantMap{{"plugins", QVariantMap{{"P", plugin}}}});
        PaymentList payments;
        const QString path = folder.filePath(QStringLiteral("out.txt"));
        QVERIFY(exporter.writeFileStringForPaymentsWithPluginExportTypeAtURL(
            exporter.fileStringWithPaymentsPluginExportAll(filesPair(&payments), plugin, false), payments, plugin,
            ZVNAccountingExport::PlainExport, path));
        const QByteArray expected("Müller & Söhne;1234.50\nBäckerei \"Zum Korn\";0.05\n");
        if (iconvName.isEmpty()) {
            QCOMPARE(filesRead(path), expected);
            return;
        }
        // Shows that the bytes really are in another encoding before iconv is asked. Had the
        // exporter written UTF-8, the file would equal `expected`; in Mac Roman, for instance, "ü"
        // takes one byte and not two.
        QVERIFY(filesRead(path) != expected || number == 4);
        const QByteArray back = filesIconv(path, iconvName.constData());
        if (back.isNull())
            QSKIP("iconv is not installed");
        if (number == 11 || number == 8 || number == 21) // no umlauts there: replaced, never refused
            QCOMPARE(back, QByteArray("M?ller & S?hne;1234.50\nB?ckerei \"Zum Korn\";0.05\n"));
        else
            QCOMPARE(back, expected);
    }

    void csvReadBackByPython()
    {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            QSKIP("python3 is not installed");
        QTemporaryDir folder;
        const QVariantMap plugin = filesPlugin({{"pathExtension", QStringLiteral("csv")},
                                                {"fields", QStringList{"beneficiary", "accAccountNumber", "amount"}},
                                                {"shouldEntryFieldBeSplit", true},
                                                {"fieldSeparator", QStringLiteral(",")},
                                                {"lineFeed", QStringLiteral("rn")}});
        ZVNAccountingExport exporter(QVariantMap{{"plugins", QVariantMap{{"P", plugin}}}});
        PaymentList payments;
        filesPair(&payments);
        // One field now holds the three things that can break a line of CSV apart: the separator,
        // double quotes and a line break. Python must give it back as a single value.
        payments.first()->setBeneficiary(QStringLiteral("Müller, \"Söhne\"\nBern"));
        const QString path = folder.filePath(QStringLiteral("out.csv"));
        QVERIFY(exporter.writeFileStringForPaymentsWithPluginExportTypeAtURL(
            exporter.fileStringWithPaymentsPluginExportAll(payments, plugin, false), payments, plugin, 0, path));
        QProcess reader;
        // newline='' hands the line ends to the csv module untouched, so the break inside the
        // quoted field and the "rn" ends of the lines are told apart by the module and not
        // translated on opening.
        reader.start(python, {QStringLiteral("-c"),
                              QStringLiteral("import csv,json,sys\n"
                                             "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8')))\n"
                                             "print(json.dumps(rows))"),
                              path});
        QVERIFY(reader.waitForFinished(30000));
        QCOMPARE(reader.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()).trimmed(),
                 QStringLiteral("[[\"M\\u00fcller, \\\"S\\u00f6hne\\\"\\nBern\", \"6000\", \"1020\", \"1234.50\"], "
                                "[\"B\\u00e4ckerei \\\"Zum Korn\\\"\", \"6000\", \"1020\", \"0.05\"]]"));
    }

    // Follows one payment through two partial exports. The counterparts alone set the mark to 1
    // and leave the status at 12, so the payment is still open for the second step, which sets 2
    // and status 13. The marks are not added up: 1 and then 2 gives 2, while 3 comes from
    // exporting both at once. The automatic folder means no host is needed.
    void marksByExportType()
    {
        QTemporaryDir folder;
        const QVariantMap plugin = filesPlugin({{"shouldCreateCounterpartEntry", true},
                                                {"automaticExportDirectory", folder.path()}});
        ZVNAccountingExport exporter(QVariantMap{{"plugins", QVariantMap{{"C", plugin}}}});
        const auto payment = filesPayment(QStringLiteral("A"), QStringLiteral("1"));
        exporter.exportCounterpartsWithPlugin({payment}, QStringLiteral("C"));
        QCOMPARE(payment->status().value_or(-1), 12);
        QCOMPARE(payment->isAccExported().value_or(-1), 1);
        exporter.exportPaymentsWithoutCounterpartsWithPlugin({payment}, QStringLiteral("C"));
        QCOMPARE(payment->status().value_or(-1), 13);
        QCOMPARE(payment->isAccExported().value_or(-1), 2);
        const auto plain = filesPayment(QStringLiteral("B"), QStringLiteral("2"));
        exporter.exportPaymentsWithPlugin({plain}, QStringLiteral("C"));
        QCOMPARE(plain->status().value_or(-1), 13);
        QCOMPARE(plain->isAccExported().value_or(-1), 3);
    }

    void failedWriteMarksNothing()
    {
        QTemporaryDir folder;
        // A folder stands at the file's name: the write fails whatever the rights of the user running this.
        QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("blocked.txt"))));
        // Blocks the second attempt in the same way: the VAT export gets the path "Name" and adds
        // the extension "txt" itself.
        QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("Name.txt"))));
        const QVariantMap plugin = filesPlugin({{"automaticExportDirectory", folder.path()}});
        ZVNAccountingExport exporter(QVariantMap{{"plugins", QVariantMap{{"Auto", plugin}}}});
        FilesHostFake host;
        exporter.setHost(&host);
        PaymentList payments;
        exporter.exportPaymentsWithPluginProposedFileName(filesPair(&payments), QStringLiteral("Auto"),
                                                          QStringLiteral("blocked"));
        QVERIFY(exporter.lastWrittenPath().isEmpty());
        QCOMPARE(host.alerts.size(), 1);
        QVERIFY(host.alerts.first().startsWith(localizedAlertString(QStringLiteral("332a"))));
        QCOMPARE(host.beeps, 1);
        for (const auto& payment : payments) {
            QCOMPARE(payment->status().value_or(-1), 12);
            QCOMPARE(payment->isAccExported().value_or(-1), 0);
        }
        ZVNError error;
        // This variant reports through `error` and its return value. The payments still have
        // status 12 from the first failed export, so the check below covers both attempts.
        QVERIFY(!exporter.forVatExportPaymentsWithPluginAtPathGetError(payments, QStringLiteral("Auto"),
                                                                       folder.filePath(QStringLiteral("Name")), &error));
        QVERIFY(!error.isNull());
        QCOMPARE(payments.first()->status().value_or(-1), 12);
        // The filter leaves out folders, so the two that block the names don't count, while hidden
        // files do. An empty list therefore means that no half-written or temporary file was left
        // behind.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // The column "file" carries the row's name, not a file name; readBack uses it as the key to
    // the stored file name, serial and changed fields. The row for ssconvert is added whether or
    // not the program is installed, so that its absence shows up as a skipped row.
    void readBack_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QList<QStringList>>("expected");
        for (const FilesReadBack& row : filesReadBackTable())
            QTest::newRow(row.row) << QString::fromLatin1(row.row) << row.expected;
        // Gnumeric reads a number cell without a value as 0: an absent amount must stay an empty cell.
        QTest::newRow("workbook, no accounting date nor amount, by ssconvert")
            << "workbook, no accounting date nor amount, by ssconvert"
            << QList<QStringList>{{"Date", "Beneficiary", "Booked", "Amount"},
                                  {"2024/04/10", "Muster AG", "2024/04/05", "12.5"},
                                  {"2024/04/10", "Muster AG", "", ""}};
    }
    void readBack()
    {
        if (!readBackSkip_.isEmpty())
            QSKIP(qPrintable(readBackSkip_));
        QFETCH(QString, file);
        QFETCH(QList<QStringList>, expected);
        if (!readBackFiles_.contains(file))
            QSKIP("ssconvert (Debian package gnumeric) is not installed: the workbook is read by Python only");
        const QJsonValue read = readBack_.value(readBackFiles_.value(file));
        // A file that was read is an array of rows. Anything else fails here, with the entry's
        // object, if it is one, printed as the message.
        QVERIFY2(read.isArray(), QJsonDocument(read.toObject()).toJson().constData());
        QList<QStringList> rows;
        for (const QJsonValue& row : read.toArray())
            rows.append(row.toVariant().toStringList());
        // The payments are new in each run, so the serial is put in only now. Just the first
        // payment's serial is stored for each row, which is why the table has no mark for a second
        // one.
        for (QStringList& row : expected)
            row.replaceInStrings(QStringLiteral("Zolvan+#1"), QStringLiteral("Zolvan+") + readBackSerials_.value(file));
        QCOMPARE(rows, expected);
        // The list was filled while the files were written, and a name in it is a field the export
        // has altered. The ssconvert row has no entry of its own here and compares as empty; the
        // workbook's own row checks the same payments.
        QCOMPARE(readBackChanged_.value(file), QStringList());
    }

    // The two refusals have different codes: 101 for a name that is not in the table, 100 for a
    // plug-in that is there but has a name and nothing else. In the export that succeeds, a
    // payment already at status 13 is written all the same, and the extension "csv" puts both
    // values in quotes although the separator is still ";".
    void vatVariant()
    {
        QTemporaryDir folder;
        const QVariantMap plugin = filesPlugin({{"pathExtension", QStringLiteral("csv")}});
        ZVNAccountingExport exporter(QVariantMap{{"plugins", QVariantMap{{"P", plugin}, {"Empty", QVariantMap{{"name", QStringLiteral("E")}}}}}});
        ZVNError error;
        const PaymentList booked{filesPayment(QStringLiteral("A"), QStringLiteral("10.10"), 13)};
        QVERIFY(!exporter.forVatExportPaymentsWithPluginAtPathGetError(booked, QStringLiteral("Nobody"),
                                                                       folder.filePath(QStringLiteral("x")), &error));
        QCOMPARE(error.code(), 101);
        QVERIFY(!exporter.forVatExportPaymentsWithPluginAtPathGetError(booked, QStringLiteral("Empty"),
                                                                       folder.filePath(QStringLiteral("x")), &error));
        QCOMPARE(error.code(), 100);
        // Every payment handed in, booked or not.
        QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("y"))));
        QVERIFY(exporter.forVatExportPaymentsWithPluginAtPathGetError(booked, QStringLiteral("P"),
                                                                      folder.filePath(QStringLiteral("y/Name")), &error));
        QCOMPARE(filesRead(folder.filePath(QStringLiteral("y/Name.csv"))), QByteArray("\"A\";\"10.10\"\n"));
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so the moc output
// has to be included below it; without that, its meta-object code would be undefined when linking.
ZV_TEST_CLASS(AccountingExportFilesTest)

#include "tst_AccountingExportFiles.moc"
