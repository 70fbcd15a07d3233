#include "ConnectionClock.h"
#include "TestMain.h"
#include "connection/ZVNBankConnectionLog.h"
#include "connection/ui/ZVNLogWindow.h"
#include "foundation/Localization.h"
#include "platform/PropertyList.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

class BankLogMemoryStore : public ZVNBankConnectionLog::Store
{
public:
    QString text;
    QString shared;
    QString name = QStringLiteral("Household");
    QString binderLog() const override { return text; }
    void setBinderLog(const QString& value) override { text = value; }
    QString binderName() const override { return name; }
    QString sharedLogPath() const override { return shared; }
};

const QDateTime bankLogNow(QDate(2024, 1, 31), QTime(14, 5, 9));

} // namespace

class TestBankConnectionLog : public QObject
{
    Q_OBJECT

    QTemporaryDir folder_;
    std::unique_ptr<BankLogMemoryStore> store_;
    std::unique_ptr<ZVNBankConnectionLog> log_;

private slots:
    void init()
    {
        store_ = std::make_unique<BankLogMemoryStore>();
        store_->shared =
            folder_.filePath(QStringLiteral("SharedBankLogs-%1.plist").arg(QTest::currentTestFunction()));
        QFile::remove(store_->shared);
        log_ = std::make_unique<ZVNBankConnectionLog>(store_.get());
        log_->setApplicationVersion(QStringLiteral("5.2"));
    }

    // The message stays on the header line for the types 29 to 31 and goes below it otherwise; the first
    // entry after an update names the new version.
    void entries_data()
    {
        QTest::addColumn<qint64>("type");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("entry");
        const QString head = QStringLiteral("-   BKB  [31.01.2024 14:05:09]  ");
        QTest::newRow("type 30 same line")
            << qint64(30) << "file written"
            << head + localizedMiscString(QStringLiteral("logType30")) + QStringLiteral(" file written");
        QTest::newRow("type 2 next line")
            << qint64(2) << "login refused"
            << head + localizedMiscString(QStringLiteral("logType2")) + QStringLiteral("\nlogin refused");
        QTest::newRow("no message") << qint64(3) << QString()
                                    << head + localizedMiscString(QStringLiteral("logType3"));
        QTest::newRow("secret masked")
            << qint64(2) << "password=Sommer24"
            << head + localizedMiscString(QStringLiteral("logType2")) + QStringLiteral("\npassword=***");
    }
    void entries()
    {
        QFETCH(qint64, type);
        QFETCH(QString, message);
        QFETCH(QString, entry);
        zvtest::ConnectionClock clock(bankLogNow);
        store_->text = QStringLiteral("-   X  [30.01.2024 10:00:00]  y\nZolvan+ 5.2\n");
        log_->logBankMessageOfTypeForBank(message, type, QStringLiteral("BKB"));
        QVERIFY2(store_->text.endsWith(entry + QLatin1Char('\n')), qPrintable(store_->text));
        const QMap<QString, QString> shared = ZVNBankConnectionLog::readSharedLog(store_->shared);
        QCOMPARE(shared.value(QStringLiteral("Household")), QStringLiteral("\n\n") + entry);
    }

    void versionHeader()
    {
        zvtest::ConnectionClock clock(bankLogNow);
        store_->text = QStringLiteral("-   X  [30.01.2024 10:00:00]  y\nZolvan+ 5.1\n");
        log_->logBankMessageOfTypeForBank(QString(), 3, QStringLiteral("ZKB"));
        QVERIFY2(store_->text.endsWith(QStringLiteral("\nZolvan+ 5.2\n\n-   ZKB  [31.01.2024 14:05:09]  ") +
                                       localizedMiscString(QStringLiteral("logType3")) + QLatin1Char('\n')),
                 qPrintable(store_->text));
    }

    void pruning_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("kept");
        QTest::newRow("old and new")
            << "-   A  [10.01.2022 09:00:00]  t\nold line\n-   B  [30.01.2024 09:00:00]  t\nnew line"
            << "old line\n-   B  [30.01.2024 09:00:00]  t\nnew line";
        QTest::newRow("only dated line old") << "-   A  [10.01.2022 09:00:00]  t\nold line"
                                             << "-   A  [10.01.2022 09:00:00]  t\nold line";
        QTest::newRow("all old") << "-   A  [10.01.2021 09:00:00]  t\na\n-   B  [10.01.2022 09:00:00]  t\nb"
                                 << "b";
        QTest::newRow("undated") << "no dates\nat all"
                                 << "no dates\nat all";
        QTest::newRow("all young") << "-   A  [10.01.2024 09:00:00]  t\n-   B  [11.01.2024 09:00:00]  t"
                                   << "-   A  [10.01.2024 09:00:00]  t\n-   B  [11.01.2024 09:00:00]  t";
        QTest::newRow("bad date") << "-   A  [99.99.2022 09:00:00]  t\n-   B  [30.01.2024 09:00:00]  t"
                                  << "-   A  [99.99.2022 09:00:00]  t\n-   B  [30.01.2024 09:00:00]  t";
    }
    void pruning()
    {
        QFETCH(QString, log);
        QFETCH(QString, kept);
        zvtest::ConnectionClock clock(bankLogNow);
        store_->text = log;
        QCOMPARE(log_->logStringLessThanAYearOld(), kept);
        QCOMPARE(store_->text, kept);
    }

    // Clearing empties the binder's log only; an unreadable shared file is moved aside, never replaced.
    void clearKeepsSharedAndUnreadableMovedAside()
    {
        zvtest::ConnectionClock clock(bankLogNow);
        log_->logBankMessageOfTypeForBank(QStringLiteral("one"), 2, QStringLiteral("BKB"));
        log_->clearLog();
        QCOMPARE(store_->text, QString());
        QVERIFY(ZVNBankConnectionLog::readSharedLog(store_->shared)
                    .value(QStringLiteral("Household"))
                    .contains(QStringLiteral("one")));

        QFile broken(store_->shared);
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("<?xml version=\"1.0\"?><plist><dict><key>Hou");
        broken.close();
        log_->logBankMessageOfTypeForBank(QStringLiteral("two"), 2, QStringLiteral("BKB"));
        QVERIFY(!log_->movedAsidePath().isEmpty());
        QFile aside(log_->movedAsidePath());
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), QByteArray("<?xml version=\"1.0\"?><plist><dict><key>Hou"));
        const QString text =
            ZVNBankConnectionLog::readSharedLog(store_->shared).value(QStringLiteral("Household"));
        QVERIFY(text.contains(QStringLiteral("two")));
    }

    // Through the window: the log shown, "Clear" empties it, a failed "Save As" tells the user.
    void window()
    {
        zvtest::ConnectionClock clock(bankLogNow);
        ZVNBankConnectionLog::install(log_.get());
        ZVNLogWindow* window = showBankLogWindow();
        QVERIFY(window);
        log_->logBankMessageOfTypeForBank(QStringLiteral("downloaded"), 3, QStringLiteral("BKB"));
        QVERIFY(window->textView()->toPlainText().contains(QStringLiteral("downloaded")));
        // For a look at the window (xvfb-run with ZV_SCREENSHOT_DIR set): a few entries of several kinds.
        if (qEnvironmentVariableIsSet("ZV_SCREENSHOT_DIR")) {
            log_->logBankMessageOfTypeForBank(QStringLiteral("The bank refused the login: contract blocked"),
                                              2, QStringLiteral("ZKB"));
            log_->logBankMessageOfTypeForBank(QStringLiteral("pain001-BKB-4711.xml -NOA- (Rent)"), 30,
                                              QStringLiteral("BKB"));
            log_->logBankMessageOfTypeForBank(QStringLiteral("2 orders accepted"), 6, QStringLiteral("BKB"));
            window->resize(720, 420);
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            window->grab().save(qEnvironmentVariable("ZV_SCREENSHOT_DIR") +
                                QStringLiteral("/bank-log-window.png"));
        }

        QVERIFY(window->saveToPath(folder_.filePath(QStringLiteral("log.txt"))));
        QFile saved(folder_.filePath(QStringLiteral("log.txt")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(saved.readAll()), window->textView()->toPlainText());

        QVERIFY(!window->saveToPath(folder_.filePath(QStringLiteral("no/such/folder/log.txt"))));
        auto* alert = window->findChild<QMessageBox*>(QStringLiteral("saveFailedAlert"));
        QVERIFY(alert);
        QVERIFY(alert->text().contains(QStringLiteral("no/such/folder")));
        alert->close();

        window->findChild<QAction*>(QStringLiteral("clearLog"))->trigger();
        QVERIFY(window->isEmpty());
        QCOMPARE(store_->text, QString());
        ZVNBankConnectionLog::install(nullptr);
        log_.reset(); // the window goes with its log
        QCoreApplication::processEvents();
    }
};

ZV_TEST_CLASS(TestBankConnectionLog)
#include "tst_BankConnectionLog.moc"
