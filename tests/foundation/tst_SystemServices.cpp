#include "FreshPreferencesFake.h"
#include "TestMain.h"
#include "foundation/AppPreferencesProvider.h"
#include "foundation/ErrorFactory.h"
#include "foundation/PathUtilities.h"
#include "foundation/SystemServices.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/StandardFolders.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

namespace {

// True when the error log received a report matching the pattern since the last look.
bool errorLogReported(const QString& pattern)
{
    const QString reports = ZVNErrorsReporting::sharedErrorsReporting().lastReportForHelpDesk();
    return QRegularExpression(pattern).match(reports).hasMatch();
}

class DatabaseIn : public FreshPreferencesFake
{
public:
    QString root;
    QString customDatabaseLocation() const override { return root; }
};

QByteArray readFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void touch(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("x");
}

} // namespace

class MailCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void handle(const QUrl& url) { urls << url; }
};

class TestSystemServices : public QObject
{
    Q_OBJECT
    QTemporaryDir work;
    DatabaseIn preferences;

private slots:
    void initTestCase()
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(StandardFolders::userDataPath()));
        QDir().mkpath(StandardFolders::userDataPath());
        preferences.root = work.filePath(QStringLiteral("Test_DB.ZVdc"));
        AppPreferencesProvider::install(&preferences);
    }
    void cleanupTestCase() { AppPreferencesProvider::install(nullptr); }

    void errors()
    {
        const ZVNError bare = errorWithCodeAndDescription(1001);
        QCOMPARE(bare.domain(), zvnErrorDomain());
        QCOMPARE(bare.code(), 1001);
        QVERIFY(bare.userInfo().isEmpty());
        const ZVNError described = errorWithCodeAndDescription(170, QStringLiteral("corrupt archive"));
        QCOMPARE(described.localizedDescription(), QStringLiteral("corrupt archive"));
        QCOMPARE(localizedErrorWithCode(112).localizedDescription(), QStringLiteral("No data was received."));
        QCOMPARE(localizedErrorWithCode(112).code(), 112);
        QCOMPARE(localizedErrorWithCode(999).localizedDescription(), QStringLiteral("999"));
        setErrorWithCodeAndDescription(nullptr, 1, QStringLiteral("ignored"));

        // Without a connection layer installed a request fails clearly instead of hanging.
        ZVNError error;
        SynchronousResponse response;
        QVERIFY(!sendSynchronousRequest({QNetworkRequest(QUrl("https://127.0.0.1/"))}, &response, &error));
        QVERIFY(!error.isNull());
    }

    void mailLinksCannotGainParameters_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::newRow("plain") << "help@example.ch"
                               << "Question"
                               << "Hello";
        QTest::newRow("separators in values") << "help@example.ch"
                                              << "a&cc=evil@example.com"
                                              << "x=1&bcc=evil?y#z";
        QTest::newRow("address with query") << "help@example.ch?cc=evil@example.com"
                                            << "s"
                                            << "b";
        QTest::newRow("non-ascii and lines")
            << "help@example.ch" << QString::fromUtf8("Grüezi 100%") << "a\r\nb+c";
    }
    void mailLinksCannotGainParameters()
    {
        QFETCH(QString, address);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        const QUrl url = mailtoLinkURL(address, subject, body);
        QVERIFY(url.isValid());
        QCOMPARE(url.scheme(), QStringLiteral("mailto"));
        QCOMPARE(url.path(QUrl::FullyDecoded), address);
        const QUrlQuery query(url);
        QCOMPARE(query.queryItems().size(), 2);
        QCOMPARE(query.queryItemValue("subject", QUrl::FullyDecoded), subject);
        QCOMPARE(query.queryItemValue("body", QUrl::FullyDecoded), body);
        QVERIFY(!url.hasFragment());

        MailCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "handle");
        QVERIFY(openMailtoLink(address, subject, body));
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        QCOMPARE(catcher.urls, QList<QUrl>{url});
    }

    void trashDesktopAndRemoval()
    {
        const QString item = work.filePath(QStringLiteral("old.xml"));
        touch(item);
        QVERIFY(moveFileToTrash(item));
        QVERIFY(!QFile::exists(item));
        QVERIFY(QFile::exists(StandardFolders::trashPath() + QStringLiteral("/old.xml")));

        const QString report = work.filePath(QStringLiteral("report.pdf"));
        touch(report);
        QVERIFY(moveFileToDesktop(report));
        QVERIFY(QFile::exists(desktopPathForFileName(QStringLiteral("report.pdf"))));
        touch(report);
        QVERIFY(!moveFileToDesktop(report));
        QVERIFY(errorLogReported("Could not move the file report.pdf to the desktop"));
        QVERIFY(QFile::exists(report));

        QVERIFY(removeFileIfExists(report));
        QVERIFY(!QFile::exists(report));
        QVERIFY(removeFileIfExists(report));
    }

    void caseAwareExistence()
    {
        QDir().mkpath(work.filePath(QStringLiteral("db/downloads")));
        bool isDirectory = false;
        bool wrongCase = false;
        QString found;
        QVERIFY(fileExistsAtPathIsDirectoryHasWrongCaseGetFoundPath(work.filePath("db/Downloads"),
                                                                    &isDirectory, &wrongCase, &found));
        QVERIFY(isDirectory);
        QVERIFY(wrongCase);
        QVERIFY(found.endsWith(QStringLiteral("/downloads")));
        QVERIFY(!fileExistsAtPathIsDirectoryHasWrongCaseGetFoundPath(work.filePath("db/None"), nullptr,
                                                                     &wrongCase, &found));
        QVERIFY(!wrongCase);
        QCOMPARE(found, work.filePath("db/None"));
        QCOMPARE(firstCaseInsensitiveItemFoundInArray("A", {"b", "a"}), QStringLiteral("a"));
    }

    void systemAndGeometry()
    {
        QCOMPARE(systemVersionMinor("10.15.7"), 15);
        QCOMPARE(systemVersionMinor("12"), 0);
        QCOMPARE(systemVersionMinor("22.04"), 4);
        QCOMPARE(rectCenteredInRect(QSizeF(3, 3), QRectF(0, 0, 10, 10)), QRectF(3, 3, 3, 3));
        QCOMPARE(rectCenteredInRect(QSizeF(4, 2), QRectF(1, 1, 9, 9)), QRectF(3, 4, 4, 2));
        QCOMPARE(rectExpandedBy(2, QRectF(0, 0, 10, 10)), QRectF(-1, -1, 12, 12));
        QCOMPARE(timeIntervalForDays(1.5), 129600.0);
        const QPageLayout a4 = a4PrintInfo();
        QCOMPARE(a4.pageSize().id(), QPageSize::A4);
        QCOMPARE(a4.orientation(), QPageLayout::Portrait);
        QCOMPARE(a4.margins(), QMarginsF(0, 0, 0, 0));
        waitSeconds(-1);
        waitSeconds(0.01);
        isInternetReachable(); // whatever the machine's network, it answers without an error
    }

    // Diagnostics never reach the Desktop and never show account numbers, names or amounts.
    void diagnosticsAreMaskedAndKeptInTheDatabase()
    {
        const QByteArray answer = "<Ntry><IBAN>CH9300762011623852957</IBAN><Nm>Muster AG</Nm>"
                                  "<Amt Ccy=\"CHF\">1234.50</Amt></Ntry>";
        const QString first = dumpObjectToDesktopFile(answer, QStringLiteral("Zolvan+(err 1).data"));
        QCOMPARE(first, preferences.root + QStringLiteral("/Diagnostics/Zolvan+(err 1).data"));
        const QByteArray written = readFileBytes(first);
        for (const char* secret : {"CH93", "762011623852957", "Muster", "1234", "CHF"})
            QVERIFY2(!written.contains(secret), secret);
        QVERIFY(written.contains("<Ntry><IBAN>xx9999999999999999999</IBAN><Nm>xxxxxx xx</Nm>"));
        QVERIFY(written.contains("<Amt Ccy=\"xxx\">9999.99</Amt>"));
        QVERIFY(written.contains(QByteArray::number(answer.size()) + " bytes"));
        QVERIFY(!QDir(desktopPath()).exists(QStringLiteral("Zolvan+(err 1).data")));

        const QVariantMap row{{"iban", "CH9300762011623852957"}, {"amount", 12.5}, {"express", true}};
        const QString table = dumpObjectToDesktopFile(row, QStringLiteral("row"));
        const QByteArray json = readFileBytes(table);
        QVERIFY(json.contains("\"iban\": \"xx9999999999999999999\""));
        QVERIFY(json.contains("\"amount\": \"99.9\""));
        QVERIFY(json.contains("\"express\": true"));
    }

    void diagnosticsNamesAreNumbered()
    {
        const QString folder = preferences.root + QStringLiteral("/Diagnostics/");
        QCOMPARE(dumpObjectToDesktopFile(QStringLiteral("a"), QStringLiteral("report")), folder + "report");
        QCOMPARE(dumpObjectToDesktopFile(QStringLiteral("b"), QStringLiteral("report")),
                 folder + "report 1.txt");
        QCOMPARE(dumpObjectToDesktopFile(QStringLiteral("c"), QStringLiteral("report")),
                 folder + "report 2.txt");
        QCOMPARE(dumpObjectToDesktopFile(QStringLiteral("d"), QStringLiteral("log.txt")), folder + "log.txt");
        QCOMPARE(dumpObjectToDesktopFile(QStringLiteral("e"), QStringLiteral("log.txt")),
                 folder + "log 1.txt");
        QCOMPARE(dumpObjectToDesktopFile(QStringLiteral("f"), QString()), folder + "???");
        QCOMPARE(dumpObjectToDesktopFile(QStringLiteral("g"), QStringLiteral("../../escape")),
                 folder + "__|..|escape");
        QVERIFY(dumpObjectToDesktopFile(QVariant(QSize(1, 1)), QStringLiteral("size")).isNull());
        QVERIFY(errorLogReported("could not be written"));
    }
};

ZV_TEST_CLASS(TestSystemServices)
#include "tst_SystemServices.moc"
