/*
 * Tests the bank connection log against two places of storage: the binder's text, kept in memory
 * by a fake store, and the shared property list on disk, which holds one text per binder name. An
 * entry goes into the binder's text at once and into the shared file later, on a turn of the event
 * loop, on an explicit saveSharedLog() or when the log object is destroyed. Tests therefore either
 * wait with the QTRY macros or save directly before they read the file. Each test runs under a
 * fixed clock, because expected entries and age limits are computed from it.
 */
#include "ConnectionClock.h"
#include "TestMain.h"
#include "connection/ZVNBankConnectionLog.h"
#include "connection/ui/ZVNLogWindow.h"
#include "foundation/Localization.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/PropertyList.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Holds the binder's side as plain public fields, so a test can plant a log text before a call and
// compare it afterwards without going through the log.
class BankLogMemoryStore : public ZVNBankConnectionLog::Store
{
public:
    QString text;
    // Path of the shared property list; the log reads and writes a real file there.
    QString shared;
    // Key of this binder's text in the shared file. Two stores with the same path and different
    // names stand for two binders sharing one file.
    QString name = QStringLiteral("Household");
    QString binderLog() const override { return text; }
    void setBinderLog(const QString& value) override { text = value; }
    QString binderName() const override { return name; }
    QString sharedLogPath() const override { return shared; }
};

// Puts the one-year limit at 31.01.2023: an entry of 30.01.2023 is too old by a day, one of
// 01.02.2023 just stays. The single-digit minutes and seconds also show the zero padding, as in
// 14:05:09.
const QDateTime bankLogNow(QDate(2024, 1, 31), QTime(14, 5, 9));

} // namespace

// One object serves all tests, so the folder lives through the whole run, while init() replaces
// store and log before each test function and each data row.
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
        // The file is named after the test function, for example SharedBankLogs-pruning.plist, so
        // functions do not see each other's entries.
        store_->shared =
            folder_.filePath(QStringLiteral("SharedBankLogs-%1.plist").arg(QTest::currentTestFunction()));
        // The rows of one data-driven function share a file name. Without the removal the second
        // row of entries() would find the first row's entry in the file and its exact comparison
        // would fail.
        QFile::remove(store_->shared);
        log_ = std::make_unique<ZVNBankConnectionLog>(store_.get());
        // Must equal the version in the text planted by entries() and differ from the 5.1 planted
        // by versionHeader().
        log_->setApplicationVersion(QStringLiteral("5.2"));
    }

    // The message stays on the header line for the types 29 to 31 and goes below it otherwise; the first
    // entry after an update names the new version.
    void entries_data()
    {
        QTest::addColumn<qint64>("type");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("entry");
        // The date comes from bankLogNow and BKB from the call in entries(); a change to either
        // has to be repeated here.
        const QString head = QStringLiteral("-   BKB  [31.01.2024 14:05:09]  ");
        QTest::newRow("type 30 same line")
            << qint64(30) << "file written"
            << head + localizedMiscString(QStringLiteral("logType30")) + QStringLiteral(" file written");
        QTest::newRow("type 2 next line")
            << qint64(2) << "login refused"
            << head + localizedMiscString(QStringLiteral("logType2")) + QStringLiteral("\nlogin refused");
        // With a null message the entry ends after the type's text, with no trailing blank or
        // empty line.
        QTest::newRow("no message") << qint64(3) << QString()
                                    << head + localizedMiscString(QStringLiteral("logType3"));
        // Only the value is replaced, the word before the equals sign stays. As entries() compares
        // both texts with this entry, the masking is checked for the binder's log and for the
        // shared file.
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
        // The planted entry is one day old and its version line already names 5.2, so neither age
        // nor version gives a reason to change the text.
        store_->text = QStringLiteral("-   X  [30.01.2024 10:00:00]  y\nZolvan+ 5.2\n");
        log_->logBankMessageOfTypeForBank(message, type, QStringLiteral("BKB"));
        // Only the end is compared here; the version line in front of an entry is the matter of
        // versionHeader(). The binder's text closes the entry with a line break, whereas the
        // shared text puts two in front and none behind.
        QVERIFY2(store_->text.endsWith(entry + QLatin1Char('\n')), qPrintable(store_->text));
        // Saved on the next turn of the event loop.
        QTRY_COMPARE(ZVNBankConnectionLog::readSharedLog(store_->shared).value(QStringLiteral("Household")),
                     QStringLiteral("\n\n") + entry);
    }

    void versionHeader()
    {
        zvtest::ConnectionClock clock(bankLogNow);
        store_->text = QStringLiteral("-   X  [30.01.2024 10:00:00]  y\nZolvan+ 5.1\n");
        log_->logBankMessageOfTypeForBank(QString(), 3, QStringLiteral("ZKB"));
        // The last version line in the text says 5.1 and the log runs as 5.2, so a new version
        // line and an empty line must come before the entry.
        QVERIFY2(store_->text.endsWith(QStringLiteral("\nZolvan+ 5.2\n\n-   ZKB  [31.01.2024 14:05:09]  ") +
                                       localizedMiscString(QStringLiteral("logType3")) + QLatin1Char('\n')),
                 qPrintable(store_->text));
    }

    // The expected cut falls right after the last dated line older than a year. In the first row
    // this removes the line of A but leaves its message "old line"; with two old entries,
    // everything up to and including the line of B goes and "b" remains.
    void pruning_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("kept");
        QTest::newRow("old and new")
            << "-   A  [10.01.2022 09:00:00]  t\nold line\n-   B  [30.01.2024 09:00:00]  t\nnew line"
            << "old line\n-   B  [30.01.2024 09:00:00]  t\nnew line";
        // A single dated line is left alone even when it is too old, so the log does not lose its
        // only date.
        QTest::newRow("only dated line old") << "-   A  [10.01.2022 09:00:00]  t\nold line"
                                             << "-   A  [10.01.2022 09:00:00]  t\nold line";
        QTest::newRow("all old") << "-   A  [10.01.2021 09:00:00]  t\na\n-   B  [10.01.2022 09:00:00]  t\nb"
                                 << "b";
        QTest::newRow("undated") << "no dates\nat all"
                                 << "no dates\nat all";
        QTest::newRow("all young") << "-   A  [10.01.2024 09:00:00]  t\n-   B  [11.01.2024 09:00:00]  t"
                                   << "-   A  [10.01.2024 09:00:00]  t\n-   B  [11.01.2024 09:00:00]  t";
        // A date that cannot be parsed does not count as old, although its year reads 2022, and
        // nothing is cut.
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
        // The pruned text is not just returned: the store must hold the same text after the call.
        QCOMPARE(store_->text, kept);
    }

    // Clearing empties the binder's log only; an unreadable shared file is moved aside, never replaced.
    void clearKeepsSharedAndUnreadableMovedAside()
    {
        zvtest::ConnectionClock clock(bankLogNow);
        log_->logBankMessageOfTypeForBank(QStringLiteral("one"), 2, QStringLiteral("BKB"));
        // The shared save of "one" is still pending here, so clearing must not drop entries
        // waiting for the shared file.
        log_->clearLog();
        QCOMPARE(store_->text, QString());
        // Waiting here also makes sure the first save is over before the file is overwritten
        // below; a later save would otherwise mix with the planted damage.
        QTRY_VERIFY(ZVNBankConnectionLog::readSharedLog(store_->shared)
                        .value(QStringLiteral("Household"))
                        .contains(QStringLiteral("one")));

        QFile broken(store_->shared);
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Cut in the middle of a key, so there is no complete text to recover and the bytes set
        // aside are easy to compare.
        broken.write("<?xml version=\"1.0\"?><plist><dict><key>Hou");
        broken.close();
        log_->logBankMessageOfTypeForBank(QStringLiteral("two"), 2, QStringLiteral("BKB"));
        // The path is empty until a save meets the unreadable file, which makes it the sign that
        // the second save has run.
        QTRY_VERIFY(!log_->movedAsidePath().isEmpty());
        QFile aside(log_->movedAsidePath());
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), QByteArray("<?xml version=\"1.0\"?><plist><dict><key>Hou"));
        const QString text =
            ZVNBankConnectionLog::readSharedLog(store_->shared).value(QStringLiteral("Household"));
        QVERIFY(text.contains(QStringLiteral("two")));
    }

    // The shared file holds every entry for the next start of the program, however this copy ended: after a
    // turn of the event loop, or closed before the loop turned.
    void sharedEntriesSurviveRestart_data()
    {
        QTest::addColumn<bool>("turnOfTheLoop");
        QTest::newRow("saved on the next turn") << true;
        QTest::newRow("closed before the turn") << false;
    }
    void sharedEntriesSurviveRestart()
    {
        QFETCH(bool, turnOfTheLoop);
        zvtest::ConnectionClock clock(bankLogNow);
        for (int n = 0; n < 3; ++n)
            log_->logBankMessageOfTypeForBank(QStringLiteral("first run %1").arg(n), 2,
                                              QStringLiteral("BKB"));
        if (turnOfTheLoop)
            QTRY_VERIFY(!log_->hasUnsavedSharedEntries());
        // In the second row the three entries are still unsaved at this point, so destroying the
        // log has to write them.
        log_.reset();

        // A different binder on the same file: its save must add the Office text and carry over
        // the Household text it did not write itself.
        BankLogMemoryStore otherBinder;
        otherBinder.shared = store_->shared;
        otherBinder.name = QStringLiteral("Office");
        ZVNBankConnectionLog restarted(&otherBinder);
        restarted.logBankMessageOfTypeForBank(QStringLiteral("second run"), 2, QStringLiteral("ZKB"));
        // Saves directly, so the file can be read on the next line without a turn of the event
        // loop.
        QVERIFY(restarted.saveSharedLog());
        const QMap<QString, QString> texts = ZVNBankConnectionLog::readSharedLog(store_->shared);
        for (int n = 0; n < 3; ++n)
            QVERIFY2(texts.value(QStringLiteral("Household")).contains(QStringLiteral("first run %1").arg(n)),
                     qPrintable(texts.value(QStringLiteral("Household"))));
        QVERIFY(texts.value(QStringLiteral("Office")).contains(QStringLiteral("second run")));
    }

    // The shared texts keep one year of entries, as the binder's log does, and a bounded size: the oldest
    // entries of all binders go first. (An entry is "-   BKB  [date]  t" with its marker on the next line.)
    void sharedLogPruned_data()
    {
        QTest::addColumn<QString>("household");
        QTest::addColumn<QString>("office");
        QTest::addColumn<qsizetype>("maximum");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QStringList>("gone");
        // The padding sets an entry's size. The marker stands below the dated line, so a marker
        // that is gone proves the message went together with its header, unlike in the binder's
        // log.
        const auto entry = [](const QString& date, const QString& marker, int padding = 0) {
            return QStringLiteral("\n\n-   BKB  [%1]  t\n%2%3")
                .arg(date, marker, QString(padding, QLatin1Char('.')));
        };
        // 8,388,608 characters, far above the planted texts, so that in the first row age alone
        // decides.
        const qsizetype roomy = qsizetype(8) << 20;
        QTest::newRow("older than a year")
            << entry(QStringLiteral("10.01.2022 09:00:00"), QStringLiteral("H-2022")) +
                   entry(QStringLiteral("30.01.2023 09:00:00"), QStringLiteral("H-2023-01")) +
                   entry(QStringLiteral("15.06.2023 09:00:00"), QStringLiteral("H-2023-06"))
            << entry(QStringLiteral("01.01.2021 09:00:00"), QStringLiteral("O-2021")) +
                   entry(QStringLiteral("02.01.2021 09:00:00"), QStringLiteral("O-2021b"))
            << roomy << QStringList{QStringLiteral("H-2023-06"), QStringLiteral("new entry")}
            << QStringList{QStringLiteral("H-2022"), QStringLiteral("H-2023-01"), QStringLiteral("O-2021"),
                           QStringLiteral("O-2021b")};
        // Four entries of 1,000 characters in each binder, the months interleaved: pruned to three quarters
        // of 6,500 characters, the new entry and the four newest of both binders stay.
        QString household;
        QString office;
        // Even months go to Household, odd ones to Office, and all lie within the year, so only
        // size removes them. An entry has 1,039 characters: eight make 8,312, above 6,500. Three
        // quarters of that limit is 4,875, which holds four entries (4,156) but not five (5,195).
        for (int month = 2; month <= 9; ++month) {
            const QString date = QStringLiteral("01.%1.2023 09:00:00").arg(month, 2, 10, QLatin1Char('0'));
            (month % 2 ? office : household) += entry(date, QStringLiteral("M%1-").arg(month), 1000);
        }
        QTest::newRow("too large, oldest of all binders first")
            << household << office << qsizetype(6500)
            << QStringList{QStringLiteral("M6-"), QStringLiteral("M7-"), QStringLiteral("M8-"),
                           QStringLiteral("M9-"), QStringLiteral("new entry")}
            << QStringList{QStringLiteral("M2-"), QStringLiteral("M3-"), QStringLiteral("M4-"),
                           QStringLiteral("M5-")};
        // The planted text has 6,026 characters and no date to order it by, so it is shortened
        // from the front: the head goes and the tail stays.
        QTest::newRow("too large without dates: the ends stay")
            << QStringLiteral("undated head\n") + QString(6000, QLatin1Char('x')) +
                   QStringLiteral("\nundated tail")
            << QString() << qsizetype(3000)
            << QStringList{QStringLiteral("undated tail"), QStringLiteral("new entry")}
            << QStringList{QStringLiteral("undated head")};
    }
    void sharedLogPruned()
    {
        QFETCH(QString, household);
        QFETCH(QString, office);
        QFETCH(qsizetype, maximum);
        QFETCH(QStringList, kept);
        QFETCH(QStringList, gone);
        zvtest::ConnectionClock clock(bankLogNow);
        std::vector<PlistValue::Entry> texts{{QStringLiteral("Household"), household}};
        // An empty text means the row has no second binder, so its key is left out of the file.
        if (!office.isEmpty())
            texts.emplace_back(QStringLiteral("Office"), office);
        QVERIFY(PropertyList::writeFile(store_->shared, PlistValue::dictionary(texts),
                                        PropertyList::Format::Xml));
        log_->setSharedLogMaximumCharacters(maximum);
        log_->logBankMessageOfTypeForBank(QStringLiteral("new entry"), 2, QStringLiteral("BKB"));
        QVERIFY(log_->saveSharedLog());
        const QMap<QString, QString> saved = ZVNBankConnectionLog::readSharedLog(store_->shared);
        // The separator keeps a marker from matching across the border of two binders' texts.
        const QString all = saved.values().join(QStringLiteral("\n|\n"));
        // The maximum applies to the sum of all binders' texts, not to each one.
        qsizetype total = 0;
        for (const QString& text : saved)
            total += text.size();
        QVERIFY2(total <= maximum, qPrintable(QString::number(total)));
        for (const QString& marker : kept)
            QVERIFY2(all.contains(marker), qPrintable(marker + QStringLiteral(" lost")));
        for (const QString& marker : gone)
            QVERIFY2(!all.contains(marker), qPrintable(marker + QStringLiteral(" kept")));
    }

    // A shared file that cannot be read whole is set aside as it is; what can be recovered of it stays in
    // the log, and the error log names the file set aside.
    void unreadableSharedLogKeepsWhatItCan_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QStringList>("gone");
        // The ampersand and angle brackets are escaped in the XML, so the expected "& <" appears
        // only if recovered text is unescaped as well.
        const auto entry = [](int day, const QString& marker, int padding) {
            return QStringLiteral("\n\n-   BKB  [%1.01.2024 09:00:00]  t\n%2 & <%3>")
                .arg(day, 2, 10, QLatin1Char('0'))
                .arg(marker, QString(padding, QLatin1Char('.')));
        };
        const auto plist = [](const QString& household, const QString& office) {
            return PropertyList::write(PlistValue::dictionary({{QStringLiteral("Household"), household},
                                                               {QStringLiteral("Office"), office}}),
                                       PropertyList::Format::Xml);
        };
        const QByteArray whole =
            plist(entry(2, QStringLiteral("H-whole"), 10),
                  entry(3, QStringLiteral("O-before-cut"), 10) + entry(4, QStringLiteral("O-cut-off"), 10));
        // The file ends after "O-cu". Household is complete, while the Office text has no closing
        // tag; its first entry is still whole and has to be recovered, the second marker is broken
        // off.
        QTest::newRow("cut off") << whole.left(whole.indexOf("O-cut-off") + 4)
                                 << QStringList{QStringLiteral("H-whole & <"),
                                                QStringLiteral("O-before-cut & <"),
                                                QStringLiteral("new entry")}
                                 << QStringList{QStringLiteral("O-cut-off")};
        // The length is passed because the first byte is zero and a plain C string would end
        // there; the 1 taken off is the terminator.
        QTest::newRow("not a property list")
            << QByteArray("\x00\x01 not a log at all", sizeof("\x00\x01 not a log at all") - 1)
            << QStringList{QStringLiteral("new entry")} << QStringList();
        // Larger than any log is read whole (written here as the program writes it): the newest entries of
        // each text stay.
        QByteArray large = whole.left(whole.indexOf("<key>"));
        large.reserve(70 << 20);
        large += "\t<key>Household</key>\n\t<string>";
        // 2,300 entries of a little over 30,000 bytes make about 69 million bytes, which fits the
        // 70 MiB reserved above, so appending does not have to reallocate.
        const QByteArray padding(30000, '.');
        for (int n = 0; n < 2300; ++n) {
            // The day rises by one every 100 entries, from 1 for B0 to 23 for B2299, so the order
            // in the text is also the order of the dates.
            large += QStringLiteral("\n\n-   BKB  [%1.01.2024 09:00:00]  t\nB%2- &amp; &lt;")
                         .arg(1 + n / 100, 2, 10, QLatin1Char('0'))
                         .arg(n)
                         .toUtf8() +
                     padding + "&gt;";
        }
        // Office follows the huge text, so recovery that stopped after the first text, or looked
        // only at the start of the file, would lose O-small.
        large += "</string>\n\t<key>Office</key>\n\t<string>\n\n-   BKB  [31.01.2024 09:00:00]  t\nO-small"
                 "</string>\n</dict>\n</plist>\n";
        // At most six of the large entries fit into the 200,000 characters set by the test, so
        // B1000 must be gone as surely as B0. The dash ends the number: "B100" alone would also
        // match B1000.
        QTest::newRow("too large to read")
            << large
            << QStringList{QStringLiteral("B2299- & <"), QStringLiteral("O-small"),
                           QStringLiteral("new entry")}
            << QStringList{QStringLiteral("B0-"), QStringLiteral("B1000-")};
    }
    void unreadableSharedLogKeepsWhatItCan()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, kept);
        QFETCH(QStringList, gone);
        zvtest::ConnectionClock clock(bankLogNow);
        QFile planted(store_->shared);
        QVERIFY(planted.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Makes sure the whole file was written; a short write would turn the row into a different
        // kind of damage.
        QCOMPARE(planted.write(file), file.size());
        planted.close();
        log_->setSharedLogMaximumCharacters(200000);
        log_->logBankMessageOfTypeForBank(QStringLiteral("new entry"), 2, QStringLiteral("BKB"));
        // The save has to succeed although the old file could not be read.
        QVERIFY(log_->saveSharedLog());

        QFile aside(log_->movedAsidePath());
        QVERIFY2(aside.open(QIODevice::ReadOnly), qPrintable(log_->movedAsidePath()));
        // The file set aside must equal the planted one byte for byte, including the large one of
        // which only a part is recovered.
        QVERIFY(aside.readAll() == file);
        QString error;
        const QString all = ZVNBankConnectionLog::readSharedLog(store_->shared, &error)
                                .values()
                                .join(QStringLiteral("\n|\n"));
        // An empty error shows that the file written in place of the damaged one can be read
        // whole.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        for (const QString& marker : kept)
            QVERIFY2(all.contains(marker), qPrintable(marker + QStringLiteral(" lost")));
        for (const QString& marker : gone)
            QVERIFY2(!all.contains(marker), qPrintable(marker + QStringLiteral(" kept")));
        QVERIFY(ZVNErrorsReporting::sharedErrorsReporting().allReportsForHelpDesk().contains(
            log_->movedAsidePath()));
    }

    // Through the window: the log shown, "Clear" empties it, a failed "Save As" tells the user.
    void window()
    {
        zvtest::ConnectionClock clock(bankLogNow);
        // showBankLogWindow() takes no argument, so the log has to be installed before the window
        // is asked for.
        ZVNBankConnectionLog::install(log_.get());
        ZVNLogWindow* window = showBankLogWindow();
        QVERIFY(window);
        log_->logBankMessageOfTypeForBank(QStringLiteral("downloaded"), 3, QStringLiteral("BKB"));
        // Checked without waiting: the open window must show a new entry by the time the log call
        // returns.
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

        // The parent folder does not exist and is not created, so the save must return false. The
        // message box is still open when the call returns, which lets the test find and close it.
        QVERIFY(!window->saveToPath(folder_.filePath(QStringLiteral("no/such/folder/log.txt"))));
        auto* alert = window->findChild<QMessageBox*>(QStringLiteral("saveFailedAlert"));
        QVERIFY(alert);
        QVERIFY(alert->text().contains(QStringLiteral("no/such/folder")));
        alert->close();

        // Triggers the action as the user would; the view and the binder's text must both be empty
        // afterwards.
        window->findChild<QAction*>(QStringLiteral("clearLog"))->trigger();
        QVERIFY(window->isEmpty());
        QCOMPARE(store_->text, QString());
        // Uninstalled before the log is destroyed, so that no pointer to a dead log stays
        // installed for later tests. The local window pointer must not be used after the reset
        // below.
        ZVNBankConnectionLog::install(nullptr);
        log_.reset(); // the window goes with its log
        QCoreApplication::processEvents();
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
ZV_TEST_CLASS(TestBankConnectionLog)
#include "tst_BankConnectionLog.moc"
