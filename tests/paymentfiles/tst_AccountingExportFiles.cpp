// The accounting export's files: delivery into the automatic folder (24-hour names, proposed names, "~"),
// the save panel and the "nothing to export" alert, the encodings read back by glibc's iconv, "csv" files
// read back by Python's csv module, the booking marks by export type set only once the file is written (a
// write made to fail marks nothing and is reported), and the VAT variant with its errors.
#include "TestMain.h"
#include "foundation/DatabaseServicesProvider.h"
#include "foundation/Localization.h"
#include "model/AllPayments.h"
#include "model/Payment.h"
#include "paymentfiles/accounting/ZVNAccountingExport.h"
#include "platform/Decimal.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

class FilesBinderName : public DatabaseServicesProvider
{
public:
    QString currentDocumentNameDefinedInMainWindowWithoutExtension() const override
    {
        return QStringLiteral("Firm");
    }
};

class FilesHostFake : public ZVNAccountingExport::Host
{
public:
    QString chooseSavePath(const QString& folder, const QString& extension, const QString& message,
                           const QString& proposedName) override
    {
        panels.append({folder, extension, message, proposedName});
        return answer;
    }
    void showAlert(const QString& title, const QString& message, bool) override
    {
        alerts.append(title + QLatin1Char('|') + message);
    }
    void beep() override { ++beeps; }

    QString answer;
    QList<QStringList> panels;
    QStringList alerts;
    int beeps = 0;
};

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

QVariantMap filesPlugin(const QVariantMap& extra = {})
{
    QVariantMap plugin{{"name", QStringLiteral("Test program")},
                       {"fields", QStringList{"beneficiary", "amount"}},
                       {"fieldSeparator", QStringLiteral(";")},
                       {"lineFeed", QStringLiteral("n")},
                       {"hasEndingCR", true},
                       {"encoding", 4}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        plugin.insert(it.key(), it.value());
    return plugin;
}

QByteArray filesRead(const QString& path)
{
    QFile file(path);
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
    if (!iconv.waitForFinished(30000) || iconv.exitCode() != 0)
        return QByteArray("iconv failed: ") + iconv.readAllStandardError();
    return iconv.readAllStandardOutput();
}

QList<PaymentList::value_type> filesPair(PaymentList* all)
{
    *all = {filesPayment(QStringLiteral("Müller & Söhne"), QStringLiteral("1234.5")),
            filesPayment(QStringLiteral("Bäckerei \"Zum Korn\""), QStringLiteral("0.05"))};
    return *all;
}

} // namespace

class AccountingExportFilesTest : public QObject
{
    Q_OBJECT

    FilesBinderName binderName_;

private slots:
    void initTestCase()
    {
        zvtest::isolatedRoot();
        DatabaseServicesProvider::install(&binderName_);
    }
    void cleanupTestCase() { DatabaseServicesProvider::install(nullptr); }

    void automaticFolderNames()
    {
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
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
        const QString expected = home.filePath(QStringLiteral("Accounting/In/Firm-20240410130507.txt"));
        QCOMPARE(exporter.lastWrittenPath(), expected);
        QCOMPARE(filesRead(expected), QByteArray("Müller & Söhne;1234.50\nBäckerei \"Zum Korn\";0.05\n"));
        // The proposed name, with the plug-in's extension, without any panel; a name with a slash stays
        // one file in the folder.
        exporter.exportPaymentsWithPluginProposedFileName({filesPayment(QStringLiteral("A"), QStringLiteral("1"))},
                                                          QStringLiteral("Auto"), QStringLiteral("../Archiv 2024"));
        QCOMPARE(exporter.lastWrittenPath(), home.filePath(QStringLiteral("Accounting/In/..-Archiv 2024.txt")));
        QVERIFY(host.panels.isEmpty());
        QVERIFY(host.alerts.isEmpty());
        qputenv("HOME", oldHome);
    }

    void folderThatCannotBeMade()
    {
        QTemporaryDir folder;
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
            QCOMPARE(payment->status().value_or(-1), 12);
            QCOMPARE(payment->isAccExported().value_or(-1), 0);
        }
    }

    void savePanelAndNothingToExport()
    {
        QTemporaryDir folder;
        ZVNAccountingExport exporter(QVariantMap{{"plugins", QVariantMap{{"P", filesPlugin()}}}});
        FilesHostFake host;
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
        host.answer = folder.filePath(QStringLiteral("chosen"));
        headed.exportPaymentsWithPlugin(booked, QStringLiteral("H"));
        QCOMPARE(filesRead(folder.filePath(QStringLiteral("chosen.txt"))), QByteArray("Who;How much\n"));
        QCOMPARE(booked.at(1)->status().value_or(-1), 13);
    }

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
        payments.first()->setBeneficiary(QStringLiteral("Müller, \"Söhne\"\nBern"));
        const QString path = folder.filePath(QStringLiteral("out.csv"));
        QVERIFY(exporter.writeFileStringForPaymentsWithPluginExportTypeAtURL(
            exporter.fileStringWithPaymentsPluginExportAll(payments, plugin, false), payments, plugin, 0, path));
        QProcess reader;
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
        QVERIFY(!exporter.forVatExportPaymentsWithPluginAtPathGetError(payments, QStringLiteral("Auto"),
                                                                       folder.filePath(QStringLiteral("Name")), &error));
        QVERIFY(!error.isNull());
        QCOMPARE(payments.first()->status().value_or(-1), 12);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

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

ZV_TEST_CLASS(AccountingExportFilesTest)

#include "tst_AccountingExportFiles.moc"
