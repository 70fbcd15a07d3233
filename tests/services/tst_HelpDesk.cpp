// The help-desk request without its window: the banks, the follow-up of the last seven days, the fields a
// request needs, and the bundle, opened as the help desk opens it (Python's zipfile), holding exactly what
// the user ticked, handed to a recording xdg-email, in a private folder that goes at quit or after a crash.
#include "TestMain.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "foundation/SystemServices.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/PropertyList.h"
#include "preferences/ZVNAppsPreferences.h"
#include "services/ZVNHelpDeskBundle.h"
#include "services/ZVNHelpDeskManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

using Report = ZVNHelpDeskManager::Report;
using Field = ZVNHelpDeskManager::Field;

// A request that passes missingFields() with nothing missing, so a test changes just the field it
// is about and any difference in the outcome comes from that change.
ZVNHelpDeskManager::Request desk_completeRequest()
{
    ZVNHelpDeskManager::Request request;
    request.problemType = 2;
    request.typeTitle = QStringLiteral("Question on use");
    request.scanner = 1;
    request.scannerTitle = QStringLiteral("No scanner");
    request.name = QStringLiteral("Anna Muster");
    request.email = QStringLiteral("anna@example.ch");
    // The ampersands and the equals sign here and in the message have a meaning in a URL. The
    // xdg-email test looks for both texts unescaped, which shows that they reach the mail program
    // as plain arguments.
    request.subject = QStringLiteral("Export & balance");
    request.message = QStringLiteral("The export stops; a=b & c.");
    request.bank = QStringLiteral("PostFinance");
    // Expected again in square brackets at the end of the mail subject, as "Export & balance
    // [ZV-41217084512-ABCD]", and in the form when a follow-up is restored.
    request.reference = QStringLiteral("ZV-41217084512-ABCD");
    request.versionsStamp = QStringLiteral("Zolvan+ 1.0, Debian 12");
    return request;
}

// Creates the parent folders first, since QFile does not. An existing file is emptied and
// rewritten in place, which leaves its permissions as they were; the crash-report test relies on
// that when it replaces a script.
void desk_writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The member names of zip archives as Python's zipfile reads them (sorted, below the bundle's own folder),
// and those of the payment-file archives inside them ("<zip>#<member>"): one Python run for all of them.
QVariantMap desk_zipMembers(const QStringList& zips)
{
    QProcess python;
    // With -c, Python puts "-c" in sys.argv[0], so the zip paths begin at sys.argv[1]. testzip()
    // reads the members and checks their CRCs, so a damaged archive fails the assertion and ends
    // Python with a non-zero exit code.
    python.start(QStringLiteral("python3"),
                 QStringList{QStringLiteral("-c"),
                             QStringLiteral("import io, json, sys, zipfile\n"
                                            "out = {}\n"
                                            "for path in sys.argv[1:]:\n"
                                            "    z = zipfile.ZipFile(path)\n"
                                            "    assert z.testzip() is None\n"
                                            "    names = [n for n in z.namelist() if not n.endswith('/')]\n"
                                            "    out[path] = sorted(n.split('/', 1)[1] for n in names)\n"
                                            "    for n in names:\n"
                                            "        if n.endswith('.zip'):\n"
                                            "            inner = zipfile.ZipFile(io.BytesIO(z.read(n)))\n"
                                            "            out[path + '#' + n.split('/')[-1]] = sorted(x for x "
                                            "in inner.namelist() if not x.endswith('/'))\n"
                                            "print(json.dumps(out))\n")} +
                     zips);
    // waitForFinished() is also false when python3 could not be started or ran longer than 60
    // seconds. The error text may then be empty, but the "error" key is still present.
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {{QStringLiteral("error"), QString::fromUtf8(python.readAllStandardError())}};
    return QJsonDocument::fromJson(python.readAllStandardOutput()).toVariant().toMap();
}

// A program on PATH that records its arguments, one a line, in `record` and ends with `exitCode`.
void desk_recordingTool(const QString& folder, const QString& name, const QString& record, int exitCode,
                        const QString& output = QString())
{
    const QString path = QDir(folder).filePath(name);
    // The two-string arg() fills %1 and %2 in one pass, so a marker inside the first text is not
    // replaced by the second. The following arg() then fills %3 with the exit code. The %s of
    // printf is no Qt marker and stays as it is.
    desk_writeFile(path, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n"
                                        "printf '%s' '%2'\nexit %3\n")
                             .arg(record, output)
                             .arg(exitCode)
                             .toUtf8());
    // A newly written file has no execute permission, and without it the script could not be
    // started from PATH.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Stands in for the mail program: it reports success, starts nothing and leaves the list
// untouched. Tests that look at the bundle alone use it, so no mail window opens.
bool desk_recordingOpener(const QString&, const QString&, const QString&, const QString&, QStringList*)
{
    return true;
}

} // namespace

// The tests share one work folder, a changed PATH and the application's shared preferences.
// initTestCase() sets these up once and cleanupTestCase() puts them back. Qt Test runs the slots
// in the order of their declaration, and the zip check depends on that order.
class HelpDesk : public QObject
{
    Q_OBJECT

    QTemporaryDir work_;
    // PATH as raw bytes, so that it goes back exactly as it was, without a conversion through
    // QString.
    QByteArray savedPath_;
    QList<std::pair<QString, QStringList>> bundles_; // zip, the names it must hold

    // Builds a new value at each call, so a test can spoil one source, as
    // messageCarriesTheRequest() does, without touching the others. The paths under "sources" must
    // match the files that initTestCase() writes.
    ZVNHelpDeskBundle::Sources sources() const
    {
        ZVNHelpDeskBundle::Sources sources;
        sources.accountsSummary = QStringLiteral("CH93 0076 2011 6238 5295 7: 1200.00");
        sources.bankLogPath = QDir(work_.path()).filePath(QStringLiteral("sources/SharedBankLogs.plist"));
        sources.preferencesText = QStringLiteral("Automatic date: yes");
        sources.errorsText = QStringLiteral("ALL ERRORS\nsomething failed");
        sources.lastPaymentFilesFolder = QDir(work_.path()).filePath(QStringLiteral("sources/last"));
        sources.schemaRejectedFolder = QDir(work_.path()).filePath(QStringLiteral("sources/schema"));
        sources.bankRejectedFolder = QDir(work_.path()).filePath(QStringLiteral("sources/rejected"));
        // The crash-report test expects exactly this path as the last argument of coredumpctl.
        sources.executable = QStringLiteral("/usr/bin/zolvan");
        sources.systemVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
        return sources;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(work_.isValid());
        savedPath_ = qgetenv("PATH");
        // Tools on PATH are the test's own: nothing real answers.
        QDir(work_.path()).mkpath(QStringLiteral("bin"));
        // The test's folder goes first, so a script there wins over an installed program of the
        // same name. The old PATH stays behind it because python3 and sh are still needed.
        qputenv("PATH",
                QFile::encodeName(QDir(work_.path()).filePath(QStringLiteral("bin"))) + ':' + savedPath_);
        // Has to happen before the first bundle is made, so that the private folders land in the
        // work folder and not among the user's temporary files.
        ZVNHelpDeskBundle::setTemporaryRoot(QDir(work_.path()).filePath(QStringLiteral("tmp")));
        QDir(work_.path()).mkpath(QStringLiteral("tmp"));
        const QString sourcesFolder = QDir(work_.path()).filePath(QStringLiteral("sources"));
        desk_writeFile(QDir(sourcesFolder).filePath(QStringLiteral("SharedBankLogs.plist")), "<plist/>");
        desk_writeFile(QDir(sourcesFolder).filePath(QStringLiteral("last/2024/pain001-1.xml")),
                       "<Document/>");
        // A hidden file beside a real payment file: the inner archive must leave it out, which
        // bundlesOpenWithPythonZipfile() checks.
        desk_writeFile(QDir(sourcesFolder).filePath(QStringLiteral("last/.DS_Store")), "hidden");
        desk_writeFile(QDir(sourcesFolder).filePath(QStringLiteral("schema/refused.xml")), "<Document/>");
        // Left empty on purpose: ticking the bank-rejected files must then add no archive and
        // report no failure.
        QDir(sourcesFolder).mkpath(QStringLiteral("rejected"));
        // The capital extension shows that images are recognised whatever the case, while the
        // bundle keeps the extension as it was: "shot.JPG" is expected as "Screenshot.JPG".
        desk_writeFile(QDir(sourcesFolder).filePath(QStringLiteral("user/shot.JPG")), "jpeg");
        desk_writeFile(QDir(sourcesFolder).filePath(QStringLiteral("user/notes.rtf")), "{\\rtf1}");
        desk_writeFile(QDir(sourcesFolder).filePath(QStringLiteral("user/second.png")), "png");
        desk_writeFile(QDir(sourcesFolder).filePath(QStringLiteral("user/third.png")), "png 3");
    }
    void cleanupTestCase()
    {
        qputenv("PATH", savedPath_);
        ZVNHelpDeskBundle::removeTemporaryFolders();
        ZVNHelpDeskBundle::setTemporaryRoot(QString());
        // The managers of the tests write into the shared preferences, which outlive them.
        // Clearing the ticket and the banks here also covers a test that stopped halfway at a
        // failed check.
        ZVNAppsPreferences::sharedAppsPreferences().setLiveAgentLastTicketInfo(PlistValue::dictionary());
        ZVNAppsPreferences::sharedAppsPreferences().setHelpdeskCustomBanks({});
    }

    void banksListedAndOwnSortedWithoutDuplicates()
    {
        ZVNAppsPreferences& preferences = ZVNAppsPreferences::sharedAppsPreferences();
        ZVNHelpDeskManager manager(preferences);
        // Starts from a known state, since the counts below hold only without banks of the user's
        // own.
        manager.removeCustomBanks();
        // A change to the built-in list must be followed here: 43 appears three times, and the 45
        // below is 43 plus the two added banks.
        QCOMPARE(ZVNHelpDeskManager::listedBanks().size(), 43);
        QCOMPARE(manager.banks().size(), 43);
        QVERIFY(manager.addCustomBank(QStringLiteral("Zebra")));
        // The name is trimmed before it is stored, so this and the next call mean the same bank.
        // The second one still returns true although it adds nothing; false is kept for a name
        // that is blank after trimming.
        QVERIFY(manager.addCustomBank(QStringLiteral(" Alpha ")));
        QVERIFY(manager.addCustomBank(QStringLiteral("Alpha")));
        QVERIFY(!manager.addCustomBank(QStringLiteral("  ")));
        QCOMPARE(preferences.helpdeskCustomBanks(),
                 (QStringList{QStringLiteral("Alpha"), QStringLiteral("Zebra")}));
        const QStringList banks = manager.banks();
        QCOMPARE(banks.size(), 45);
        // QString's own comparison goes by character code and not by the rules of a language. The
        // merged list must be in that order as a whole, not as two sorted lists one after the
        // other.
        QVERIFY(std::is_sorted(banks.begin(), banks.end()));
        QCOMPARE(banks.count(QStringLiteral("Alpha")), 1);
        manager.removeCustomBanks();
        QCOMPARE(manager.banks().size(), 43);
    }

    // The limit is seven days, or 604800 seconds, in both directions. Six days are 518400 seconds
    // and lie inside; eight days are 691200 and lie outside. A negative value puts the saved time
    // in the future.
    void followUpWithinSevenDays_data()
    {
        QTest::addColumn<qint64>("savedSecondsAgo");
        QTest::addColumn<bool>("wantsNew");
        QTest::addColumn<bool>("followUp");
        QTest::newRow("six days ago") << qint64(6 * 86400) << false << true;
        QTest::newRow("eight days ago") << qint64(8 * 86400) << false << false;
        QTest::newRow("six days ahead (clock set back)") << qint64(-6 * 86400) << false << true;
        QTest::newRow("eight days ahead") << qint64(-8 * 86400) << false << false;
        // One hour is well inside the limit, so this row shows that the wish for a new ticket
        // outweighs the age of the old one.
        QTest::newRow("one hour ago, new ticket asked") << qint64(3600) << true << false;
    }
    void followUpWithinSevenDays()
    {
        QFETCH(qint64, savedSecondsAgo);
        QFETCH(bool, wantsNew);
        QFETCH(bool, followUp);
        ZVNHelpDeskManager manager(ZVNAppsPreferences::sharedAppsPreferences());
        // The same moment serves for saving and for setup(), so the age is exactly the one in the
        // row and does not depend on how long the test takes.
        const QDateTime now = QDateTime::currentDateTime();
        // For the row "six days ahead" the value is -518400, so addSecs() receives +518400 and the
        // request is saved six days after `now`.
        manager.saveTicketInfo(desk_completeRequest(), now.addSecs(-savedSecondsAgo));
        manager.setWantsNewTicket(wantsNew);
        const ZVNHelpDeskManager::FormState state = manager.setup(now, QStringLiteral("Local User"));
        QCOMPARE(state.followUp, followUp);
        if (followUp) {
            QCOMPARE(state.request.subject, QStringLiteral("Export & balance"));
            QCOMPARE(state.request.bank, QStringLiteral("PostFinance"));
            QCOMPARE(state.request.email, QStringLiteral("anna@example.ch"));
            QCOMPARE(state.request.problemType, 2);
            QCOMPARE(state.request.reference, QStringLiteral("ZV-41217084512-ABCD"));
        } else {
            // Without a follow-up the name comes from the user name handed to setup(), not from
            // the saved request, which had "Anna Muster".
            QCOMPARE(state.request.name, QStringLiteral("Local User"));
            QVERIFY(state.request.subject.isEmpty());
            // isNull() asks for more than isEmpty(): the bank must be a string that was never set,
            // not merely one without characters.
            QVERIFY(state.request.bank.isNull());
            // A request that no longer counts is forgotten.
            QVERIFY(!manager.previousTicketInfo(now));
        }
    }

    // The request saved 60 seconds earlier would count as a follow-up in setup(). setupWithTopic()
    // must ignore it, fill in the given type, subject and message, and forget the saved request as
    // well.
    void topicIsAlwaysNewRequest()
    {
        ZVNHelpDeskManager manager(ZVNAppsPreferences::sharedAppsPreferences());
        const QDateTime now = QDateTime::currentDateTime();
        manager.saveTicketInfo(desk_completeRequest(), now.addSecs(-60));
        const ZVNHelpDeskManager::FormState state = manager.setupWithTopic(
            3, QStringLiteral("Refused file"), QStringLiteral("Body"), now, QStringLiteral("U"));
        QVERIFY(!state.followUp);
        QCOMPARE(state.request.problemType, 3);
        QCOMPARE(state.request.subject, QStringLiteral("Refused file"));
        QCOMPARE(state.request.message, QStringLiteral("Body"));
        QVERIFY(!manager.previousTicketInfo(now));
    }

    // The refused rows fall into two groups: addresses of a wrong form, and texts that hold a
    // valid address plus something more. A comma, a question mark or a line break could bring a
    // further recipient or header into a mail, so the whole text must match, not a part of it.
    void emailAddressChecked_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << QStringLiteral("anna.muster@example.ch") << true;
        QTest::newRow("plus and sub-domain") << QStringLiteral("a+b@mail.example.co.uk") << true;
        QTest::newRow("no at") << QStringLiteral("anna.example.ch") << false;
        QTest::newRow("two ats") << QStringLiteral("a@b@example.ch") << false;
        QTest::newRow("no top-level domain") << QStringLiteral("anna@localhost") << false;
        QTest::newRow("space") << QStringLiteral("anna muster@example.ch") << false;
        QTest::newRow("second recipient") << QStringLiteral("anna@example.ch,eve@evil.example") << false;
        QTest::newRow("query smuggled") << QStringLiteral("anna@example.ch?cc=eve@evil.example") << false;
        QTest::newRow("header smuggled") << QStringLiteral("anna@example.ch\nBcc: eve@evil.example") << false;
        // In a regular expression a closing $ also matches before a final line break. This row
        // fails if the check is ever written that way.
        QTest::newRow("trailing line break") << QStringLiteral("anna@example.ch\n") << false;
        QTest::newRow("angle brackets") << QStringLiteral("Anna <anna@example.ch>") << false;
        QTest::newRow("leading dot") << QStringLiteral(".anna@example.ch") << false;
        QTest::newRow("double dot") << QStringLiteral("an..na@example.ch") << false;
        QTest::newRow("hyphen at label end") << QStringLiteral("anna@example-.ch") << false;
        // 250 letters and the 11 characters of "@example.ch" make 261 characters, in an otherwise
        // well-formed address.
        QTest::newRow("too long") << QString(250, QLatin1Char('a')) + QStringLiteral("@example.ch") << false;
    }
    void emailAddressChecked()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        QCOMPARE(ZVNHelpDeskManager::isValidEmail(address), valid);
    }

    // `cleared` holds code words that the test turns into changes of the complete request, `keys`
    // the expected message keys in their order, and `focus` the field where the cursor should go,
    // stored as an int.
    void missingFieldsAndFocus_data()
    {
        QTest::addColumn<QStringList>("cleared");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("focus");
        QTest::newRow("complete") << QStringList() << QStringList() << int(Field::None);
        QTest::newRow("name") << QStringList{QStringLiteral("name")}
                              << QStringList{QStringLiteral("liveAgentNoName")} << int(Field::Name);
        QTest::newRow("bad e-mail") << QStringList{QStringLiteral("badmail")}
                                    << QStringList{QStringLiteral("liveAgentBadEmail")} << int(Field::Email);
        // The keys and the focus follow different orders. The name is reported first, but the
        // focus goes to the problem type whenever that is missing too.
        QTest::newRow("type goes first")
            << QStringList{QStringLiteral("name"), QStringLiteral("type"), QStringLiteral("scanner")}
            << QStringList{QStringLiteral("liveAgentNoName"), QStringLiteral("liveAgentNoType"),
                           QStringLiteral("liveAgentNoScanner")}
            << int(Field::ProblemType);
        // The fields are named here in reverse, to show that the keys come in the form's order and
        // not in the order of clearing.
        QTest::newRow("subject, message, scanner")
            << QStringList{QStringLiteral("scanner"), QStringLiteral("message"), QStringLiteral("subject")}
            << QStringList{QStringLiteral("liveAgentNoSubject"), QStringLiteral("liveAgentNoDescription"),
                           QStringLiteral("liveAgentNoScanner")}
            << int(Field::Subject);
        // Blanks, a tab and a line break count as no message at all.
        QTest::newRow("blank message")
            << QStringList{QStringLiteral("blankmessage")}
            << QStringList{QStringLiteral("liveAgentNoDescription")} << int(Field::Message);
        QTest::newRow("everything")
            << QStringList{QStringLiteral("name"),    QStringLiteral("mail"),    QStringLiteral("type"),
                           QStringLiteral("subject"), QStringLiteral("message"), QStringLiteral("scanner")}
            << QStringList{QStringLiteral("liveAgentNoName"),        QStringLiteral("liveAgentNoEmail"),
                           QStringLiteral("liveAgentNoType"),        QStringLiteral("liveAgentNoSubject"),
                           QStringLiteral("liveAgentNoDescription"), QStringLiteral("liveAgentNoScanner")}
            << int(Field::ProblemType);
    }
    void missingFieldsAndFocus()
    {
        QFETCH(QStringList, cleared);
        QFETCH(QStringList, keys);
        QFETCH(int, focus);
        ZVNHelpDeskManager::Request request = desk_completeRequest();
        // "mail" empties the address and "badmail" leaves one without an @ sign, because the two
        // cases have different keys. For the problem type and the scanner, 0 means that nothing is
        // chosen.
        for (const QString& field : cleared) {
            if (field == u"name")
                request.name.clear();
            else if (field == u"mail")
                request.email.clear();
            else if (field == u"badmail")
                request.email = QStringLiteral("anna at example.ch");
            else if (field == u"type")
                request.problemType = 0;
            else if (field == u"subject")
                request.subject.clear();
            else if (field == u"message")
                request.message.clear();
            else if (field == u"blankmessage")
                request.message = QStringLiteral(" \n\t");
            else if (field == u"scanner")
                request.scanner = 0;
        }
        const ZVNHelpDeskManager::Missing missing = ZVNHelpDeskManager::missingFields(request);
        QCOMPARE(missing.keys, keys);
        QCOMPARE(int(missing.focus), focus);
        // One line for each key, without a line break at the end: six missing fields give five
        // breaks. max() covers the complete request, where 0 - 1 would give -1. The localized
        // texts must therefore be single lines.
        QCOMPARE(missing.text().count(QLatin1Char('\n')), std::max<qsizetype>(0, keys.size() - 1));
    }

    // `members` must be written in character-code order, because it is compared with sorted lists
    // from both Qt and Python. So "Screenshot-2.png" precedes "Screenshot.JPG" ('-' is below '.'),
    // and "JPG" precedes "png". Message.txt belongs to every bundle, even with nothing ticked.
    void bundleHoldsExactlyTheTickedReports_data()
    {
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<bool>("userFiles");
        QTest::addColumn<QStringList>("members");
        const QString m = QStringLiteral("Message.txt");
        QTest::newRow("nothing ticked") << QList<int>() << false << QStringList{m};
        QTest::newRow("accounts and preferences")
            << QList<int>{int(Report::Accounts), int(Report::Preferences)} << false
            << QStringList{QStringLiteral("Accounts.txt"), m, QStringLiteral("Zolvan_preferences.txt")};
        QTest::newRow("bank log and the error log")
            << QList<int>{int(Report::BankLog), int(Report::AllErrors)} << false
            << QStringList{QStringLiteral("All_Zolvan_errors.txt"), QStringLiteral("Bank_log_database.zvlog"),
                           m};
        QTest::newRow("payment files; the empty folder gives nothing")
            << QList<int>{int(Report::LastPaymentFiles), int(Report::SchemaRejectedFiles),
                          int(Report::BankRejectedFiles)}
            << false
            << QStringList{QStringLiteral("Last_Five_Payments_Files.zip"), m,
                           QStringLiteral("Schema_Validation_Rejected_Payments_Files.zip")};
        // Files added by hand get a name by their kind: notes.rtf becomes "Attachement.rtf",
        // second.png "Screenshot.png", and third.png "Screenshot-2.png" because the name is taken.
        // "Screenshot.JPG" does not clash, as its extension differs.
        QTest::newRow("profile and documents added by hand")
            << QList<int>{int(Report::Profile)} << true
            << QStringList{QStringLiteral("Attachement.rtf"),  m,
                           QStringLiteral("Screenshot-2.png"), QStringLiteral("Screenshot.JPG"),
                           QStringLiteral("Screenshot.png"),   QStringLiteral("System_profile.txt")};
    }
    void bundleHoldsExactlyTheTickedReports()
    {
        QFETCH(QList<int>, ticked);
        QFETCH(bool, userFiles);
        QFETCH(QStringList, members);
        ZVNHelpDeskManager::Request request = desk_completeRequest();
        for (int report : ticked)
            request.setTicked(Report(report), true);
        if (userFiles) {
            const QDir user(QDir(work_.path()).filePath(QStringLiteral("sources/user")));
            request.userFiles = QStringList{
                user.filePath(QStringLiteral("shot.JPG")), user.filePath(QStringLiteral("notes.rtf")),
                user.filePath(QStringLiteral("second.png")), user.filePath(QStringLiteral("third.png"))};
        }
        ZVNHelpDeskBundle bundle;
        bundle.setMailOpener(&desk_recordingOpener);
        const ZVNHelpDeskBundle::Result result = bundle.send(request, sources());
        // Holds for the row with the empty folder as well: a ticked report with nothing to send is
        // not a failure.
        QVERIFY2(result.failures.isEmpty(), qPrintable(result.failures.join(u'\n')));
        QVERIFY(!result.zipPath.isEmpty());
        QStringList claimed = result.members;
        claimed.sort();
        QCOMPARE(claimed, members);
        // What the zip really holds is read by Python at the end, for all rows at once.
        bundles_.append({result.zipPath, members});
        // The private folder: a name nobody guesses, only its owner enters.
        QVERIFY(QFileInfo(result.folder).fileName().startsWith(QStringLiteral("zolvan-helpdesk-")));
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(result.folder).constData(), &info), 0);
        // The mask drops the file-type bits of st_mode. What remains must be exactly 0700, with no
        // rights for group or others.
        QCOMPARE(int(info.st_mode & 0777), 0700);
    }

    // The bundles of the rows above as the help desk opens them: exactly the ticked reports, and a
    // payment-file archive with the visible files only.
    void bundlesOpenWithPythonZipfile()
    {
        QVERIFY(!bundles_.isEmpty());
        QStringList zips;
        for (const auto& bundle : std::as_const(bundles_))
            zips << bundle.first;
        const QVariantMap found = desk_zipMembers(zips);
        QVERIFY2(!found.contains(QStringLiteral("error")),
                 qPrintable(found.value(QStringLiteral("error")).toString()));
        for (const auto& bundle : std::as_const(bundles_)) {
            // A zip that is absent from the map gives an empty list, which cannot pass, as the
            // expected names include at least Message.txt.
            QCOMPARE(found.value(bundle.first).toStringList(), bundle.second);
            // The inner archive keeps its own top folder and the sub-folder "2024" below it. An
            // equal list also proves that .DS_Store was left out.
            if (bundle.second.contains(QStringLiteral("Last_Five_Payments_Files.zip")))
                QCOMPARE(found.value(bundle.first + QStringLiteral("#Last_Five_Payments_Files.zip"))
                             .toStringList(),
                         QStringList{QStringLiteral("Last_Five_Payments_Files/2024/pain001-1.xml")});
        }
    }

    // A report that cannot be made must not hold up the request: the bundle is still written, the
    // failure is named in the result and in the message, and the file is missing from the members.
    void messageCarriesTheRequest()
    {
        ZVNHelpDeskManager::Request request = desk_completeRequest();
        request.setTicked(Report::BankLog, true);
        ZVNHelpDeskBundle::Sources broken = sources();
        // A folder where the log should be: the report cannot be made, and the message says so.
        broken.bankLogPath = work_.path();
        ZVNHelpDeskBundle bundle;
        bundle.setMailOpener(&desk_recordingOpener);
        const ZVNHelpDeskBundle::Result result = bundle.send(request, broken);
        QCOMPARE(result.failedReports,
                 QStringList{localizedMiscString(QStringLiteral("liveAgentErrorLogBankLog"))});
        // The files of the bundle stay beside the zip after send(), in a folder with the zip's
        // name less ".zip", so the message can be read without unpacking.
        QFile message(
            QDir(result.folder)
                .filePath(QFileInfo(result.zipPath).completeBaseName() + QStringLiteral("/Message.txt")));
        QVERIFY(message.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(message.readAll());
        for (const QString& part :
             {request.message, request.subject, request.name, request.email, request.versionsStamp,
              QStringLiteral("Tags: PF, Help"), QStringLiteral("\"code\":\"scanner\""), request.reference,
              localizedMiscString(QStringLiteral("liveAgentErrorLogTitle")) +
                  localizedMiscString(QStringLiteral("liveAgentErrorLogBankLog"))})
            QVERIFY2(text.contains(part), qPrintable(part + QStringLiteral(" not in:\n") + text));
        QVERIFY(!result.members.contains(QStringLiteral("Bank_log_database.zvlog")));
    }

    void recordingXdgEmailGetsItsArguments()
    {
        const QString bin = QDir(work_.path()).filePath(QStringLiteral("bin"));
        const QString record = QDir(work_.path()).filePath(QStringLiteral("xdg-email.args"));
        // Exit code 0 makes the script look like an xdg-email that did its work.
        desk_recordingTool(bin, QStringLiteral("xdg-email"), record, 0);
        // The mailbox of the interface language comes from the configuration; a bad address there is not
        // used.
        const QString configuration =
            QDir(applicationSupportFolderPath()).filePath(ZVNHelpDeskBundle::mailboxConfigurationFileName());
        // The configuration is a JSON object from language code to address. The entry "xx" has an
        // invalid address, so a lookup for it must fall back to helpDeskEmailAddress().
        desk_writeFile(configuration,
                       QJsonDocument::fromVariant(
                           QVariantMap{{interfaceLanguageCode(), QStringLiteral("support-lang@example.ch")},
                                       {QStringLiteral("xx"), QStringLiteral("bad address")}})
                           .toJson());
        QCOMPARE(ZVNHelpDeskBundle::mailboxForLanguage(QStringLiteral("xx")), helpDeskEmailAddress());
        ZVNHelpDeskManager::Request request = desk_completeRequest();
        // Differs from the address of the complete request, so that the search for "anna.private"
        // below cannot hit some other text.
        request.email = QStringLiteral("anna.private@example.ch");
        request.setTicked(Report::Accounts, true);
        ZVNHelpDeskBundle bundle; // the application's own opener: xdg-email from PATH
        const ZVNHelpDeskBundle::Result result = bundle.send(request, sources());
        // Removed before the checks that follow, because a failed check returns at once and would
        // leave the test's mailbox behind for later runs.
        QFile::remove(configuration);
        QVERIFY(result.mailOpened);
        // The script may still be running when send() returns, so the test polls. The size matters
        // as well: the shell creates the record empty before it writes the first argument.
        QTRY_VERIFY(QFileInfo::exists(record) && QFileInfo(record).size() > 0);
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The record has one argument a line, but the body has line breaks of its own and spreads
        // over several entries. Positions up to 3 are therefore fixed, while the rest is counted
        // from "--attach".
        const QStringList arguments = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        QCOMPARE(arguments.value(0), QStringLiteral("--utf8"));
        QCOMPARE(arguments.value(1), QStringLiteral("--subject"));
        QCOMPARE(arguments.value(2), QStringLiteral("Export & balance [ZV-41217084512-ABCD]"));
        QCOMPARE(arguments.value(3), QStringLiteral("--body"));
        const int attach = arguments.indexOf(QStringLiteral("--attach"));
        // Index 4 is the first line of the body, so "--attach" can come at 5 at the earliest. A
        // missing option gives -1 and fails here too.
        QVERIFY(attach > 4);
        QCOMPARE(arguments.value(attach + 1), result.zipPath);
        QCOMPARE(arguments.value(attach + 2), QStringLiteral("support-lang@example.ch"));
        QCOMPARE(result.mailbox, QStringLiteral("support-lang@example.ch"));
        // The address the user typed travels inside the bundle only.
        QVERIFY(
            !QStringList(arguments.mid(0, attach + 3)).join(u'\n').contains(QStringLiteral("anna.private")));
        QVERIFY(arguments.join(u'\n').contains(QStringLiteral("The export stops; a=b & c.")));
        QFile::remove(QDir(bin).filePath(QStringLiteral("xdg-email")));
    }

    // Exit code 0 attaches the output, 1 means there is nothing to attach and is no failure, and a
    // killed collector counts as one failed report.
    void crashReportsFromTheCollector_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("attached");
        QTest::newRow("a dump kept") << 0 << true;
        QTest::newRow("no dump of the program") << 1 << false;
        // Killed by a signal before it answered (exit code -1 stands for that here): the crash reports are
        // missing, and named so, not taken for "no dump".
        QTest::newRow("collector killed") << -1 << false;
    }
    void crashReportsFromTheCollector()
    {
        QFETCH(int, exitCode);
        QFETCH(bool, attached);
        const QString bin = QDir(work_.path()).filePath(QStringLiteral("bin"));
        const QString record = QDir(work_.path()).filePath(QStringLiteral("coredumpctl.args"));
        desk_recordingTool(bin, QStringLiteral("coredumpctl"), record, exitCode,
                           exitCode == 0 ? QStringLiteral("PID: 4242 (zolvan)\nSignal: 11 (SEGV)")
                                         : QStringLiteral("No coredumps found."));
        if (exitCode < 0) {
            QFile tool(QDir(bin).filePath(QStringLiteral("coredumpctl")));
            QVERIFY(tool.open(QIODevice::ReadOnly));
            // Makes the shell kill itself in place of exiting. The arguments are recorded by then,
            // so the check on them holds for this row too. The searched text must match the last
            // line of the script in desk_recordingTool(); with other wording nothing would be
            // replaced.
            const QByteArray script = tool.readAll().replace("exit -1", "kill -KILL $$");
            tool.close();
            // The rewritten file keeps the execute permission that desk_recordingTool() gave it.
            desk_writeFile(tool.fileName(), script);
        }
        ZVNHelpDeskManager::Request request = desk_completeRequest();
        request.setTicked(Report::CrashLogs, true);
        ZVNHelpDeskBundle bundle;
        bundle.setMailOpener(&desk_recordingOpener);
        const ZVNHelpDeskBundle::Result result = bundle.send(request, sources());
        // Done before the checks, so that a failing row does not leave its collector on PATH for
        // the next tests.
        QFile::remove(QDir(bin).filePath(QStringLiteral("coredumpctl")));
        QCOMPARE(result.failures.isEmpty(), exitCode >= 0);
        QCOMPARE(result.failedReports.size(), exitCode >= 0 ? 0 : 1);
        QCOMPARE(result.members.contains(QStringLiteral("Crash_log.txt")), attached);
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The record ends with a line break, which would give an empty last entry; SkipEmptyParts
        // drops it.
        QCOMPARE(QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{QStringLiteral("--no-pager"), QStringLiteral("info"),
                              QStringLiteral("/usr/bin/zolvan")}));
        if (attached) {
            QFile log(QDir(result.folder)
                          .filePath(QFileInfo(result.zipPath).completeBaseName() +
                                    QStringLiteral("/Crash_log.txt")));
            QVERIFY(log.open(QIODevice::ReadOnly));
            QVERIFY(log.readAll().contains("Signal: 11"));
        }
    }

    // The profile goes to the help desk, so it must describe the system without the home folder,
    // whose path usually contains the user's name, and without the host name.
    void profileNamesNoUserAndNoHost()
    {
        const QString profile = ZVNHelpDeskBundle::systemProfile(QStringLiteral("Debian GNU/Linux 12"));
        QVERIFY(profile.contains(QStringLiteral("Qt: ")));
        QVERIFY(profile.contains(QStringLiteral("Locale: ")));
        QVERIFY(profile.contains(QStringLiteral("Screen 1: ")) || QGuiApplication::screens().isEmpty());
        QVERIFY2(!profile.contains(QDir::homePath()), qPrintable(profile));
        const QString host = QHostInfo::localHostName();
        // A host name of one or two letters could turn up by chance inside an ordinary word of the
        // profile, so it is not searched for.
        if (host.size() > 2)
            QVERIFY2(!profile.contains(host), qPrintable(profile));
    }

    void foldersGoAtQuitAndAfterACrash()
    {
        QString error;
        const QString mine = ZVNHelpDeskBundle::makePrivateTemporaryFolder(&error);
        QVERIFY2(!mine.isEmpty(), qPrintable(error));
        // A run that ended without quitting: a process that is gone.
        QProcess gone;
        gone.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")});
        QVERIFY(gone.waitForStarted(5000));
        // To be read while QProcess still holds the process, since processId() returns 0 once it
        // has finished. The number then belongs to a process that really existed and is gone.
        const qint64 gonePid = gone.processId();
        QVERIFY(gone.waitForFinished(5000));
        const QDir root(ZVNHelpDeskBundle::temporaryRoot());
        // The name has the form of a private folder, with the number of the ended process in the
        // middle. The sub-folder made in it shows that a folder with contents is removed too.
        const QString crashed = root.filePath(QStringLiteral("zolvan-helpdesk-%1-aB3xYz").arg(gonePid));
        QVERIFY(QDir().mkpath(crashed + QStringLiteral("/HelpDesk-1/")));
        const QString other = root.filePath(QStringLiteral("something-else"));
        QVERIFY(QDir().mkpath(other));
        // At least one and not exactly one, as the root may hold other leftovers. The checks below
        // decide which folders had to go: the one of the ended process, but neither this run's own
        // nor one with a foreign name.
        QVERIFY(ZVNHelpDeskBundle::removeLeftoverTemporaryFolders() >= 1);
        QVERIFY(!QFileInfo::exists(crashed));
        QVERIFY(QFileInfo::exists(mine)); // this run still lives
        QVERIFY(QFileInfo::exists(other));
        ZVNHelpDeskBundle::removeTemporaryFolders();
        QVERIFY(!QFileInfo::exists(mine));
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so the code that moc generates for it has
// to be included below, after the class definition.
ZV_TEST_CLASS(HelpDesk)
#include "tst_HelpDesk.moc"
