/*
 * Tests that login names are kept per binder, bank, IBAN and number in the file "PWM", while
 * passwords go to the keyring alone. A manager object holds the logins and asks a provider, set in
 * init(), for the current binder; the keyring functions are static and answer through callbacks.
 * The helpers pwmStore() and pwmRead() wait for such an answer and return it as a plain value. A
 * test that touches passwords first creates a MemoryKeychain, whose items those static functions
 * then work on, so it must stay alive until the last keyring call.
 */
#include "MemoryKeychain.h"
#include "TestMain.h"
#include "binder/ZVNBankLogins.h"
#include "binder/ZVNData.h"
#include "connection/ZVNBankConnectionLog.h"
#include "connection/ZVNPasswordManager.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/Keychain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

namespace {

// A keyed archive written by Python's plistlib, as another program would write "PWM": root class `rootClass`
// with "logins" {"Home": {"ZKB": {"CH9300762011623852957": {1: "u-123", 2: "second"}}}}, or the Python
// literal given as third argument.
const char* pwmPlistlibScript = R"PY(
import plistlib, sys
objects = ["$null"]
classes = {}
def cls(name, chain):
    if name not in classes:
        objects.append({"$classname": name, "$classes": chain})
        classes[name] = plistlib.UID(len(objects) - 1)
    return classes[name]
def enc(value):
    if isinstance(value, dict):
        index = len(objects)
        objects.append(None)
        keys = [enc(k) for k in value]
        values = [enc(v) for v in value.values()]
        objects[index] = {"NS.keys": keys, "NS.objects": values,
                          "$class": cls("NSMutableDictionary", ["NSMutableDictionary", "NSDictionary", "NSObject"])}
        return plistlib.UID(index)
    objects.append(value)
    return plistlib.UID(len(objects) - 1)
root = len(objects)
objects.append(None)
import datetime
logins = enc(eval(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[3] else
             {"Home": {"ZKB": {"CH9300762011623852957": {1: "u-123", 2: "second"}}}})
objects[root] = {"$class": cls(sys.argv[2], [sys.argv[2], "NSObject"]), "logins": logins}
with open(sys.argv[1], "wb") as f:
    plistlib.dump({"$archiver": "NSKeyedArchiver", "$version": 100000, "$top": {"root": plistlib.UID(root)},
                   "$objects": objects}, f, fmt=plistlib.FMT_BINARY)
)PY";

// The default values are what the helpers return when no answer arrives in time: not succeeded,
// status 1 and a null password.
struct PwmKeyringResult
{
    bool succeeded = false;
    int status = 1;
    QString password;
};

// Stores a password, or replaces it when `replace` is set, and turns the callback into a return
// value.
PwmKeyringResult pwmStore(const QString& password, const QString& binder, const QString& bank,
                          const QString& login, bool replace = false)
{
    std::optional<PwmKeyringResult> result;
    // The empty optional means "not answered yet", which a plain result could not express, because
    // a failure is an answer too.
    auto done = [&result](bool ok, int status) { result = PwmKeyringResult{ok, status, {}}; };
    if (replace)
        ZVNPasswordManager::updateWithPasswordForBinderBankLogin(password, binder, bank, login, nullptr,
                                                                 done);
    else
        ZVNPasswordManager::storePasswordForBinderBankLogin(password, binder, bank, login, nullptr, done);
    // On failure QTRY_VERIFY returns without a value, which does not compile in a function that
    // returns one, so a lambda without a result surrounds it. It runs the event loop for up to
    // five seconds, and the answer can arrive meanwhile.
    [&] { QTRY_VERIFY(result.has_value()); }();
    return result.value_or(PwmKeyringResult{});
}

PwmKeyringResult pwmRead(const QString& binder, const QString& bank, const QString& login)
{
    std::optional<PwmKeyringResult> result;
    ZVNPasswordManager::passwordForBinderBankLogin(
        binder, bank, login, nullptr, [&result](const QString& password, int status) {
            // A null password is the sign of failure. An empty one that is not null would count as
            // found.
            result = PwmKeyringResult{!password.isNull(), status, password};
        });
    [&] { QTRY_VERIFY(result.has_value()); }();
    return result.value_or(PwmKeyringResult{});
}

// Looks for the text in three encodings, since a file could hold it in a form that a search for
// one would miss. The "ü" of the test's password is C3 BC in UTF-8 and FC in Latin-1.
bool pwmContainsBytesOf(const QByteArray& haystack, const QString& secret)
{
    // utf16() gives 16-bit units in the host's byte order, so the length in bytes is twice the
    // number of units.
    const QByteArray utf16(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2);
    return haystack.contains(secret.toUtf8()) || haystack.contains(utf16) ||
           haystack.contains(secret.toLatin1());
}

// The bank log in a temporary folder, the binder's log in memory.
class PwmLogStore : public ZVNBankConnectionLog::Store
{
public:
    // The folder is the caller's. The shared log becomes a real file in it whose bytes a test can
    // read, while the binder's log is read back through binderLog().
    explicit PwmLogStore(const QString& folder) : folder_(folder) {}
    QString binderLog() const override { return text_; }
    void setBinderLog(const QString& text) override { text_ = text; }
    QString binderName() const override { return QStringLiteral("Home"); }
    QString sharedLogPath() const override { return folder_ + QStringLiteral("/SharedBankLogs.plist"); }

private:
    QString folder_;
    QString text_;
};

} // namespace

// The tests switch binders by assigning binder_ between two calls; the manager sees the change
// because the provider reads the member each time it is asked.
class PasswordManager : public QObject
{
    Q_OBJECT

    QString binder_ = QStringLiteral("Home");

private slots:
    void init()
    {
        // Set again before each test because some leave another name here, such as "Firm" or
        // "Household".
        binder_ = QStringLiteral("Home");
        ZVNPasswordManager::setCurrentBinderNameProvider([this] { return binder_; });
    }
    // The provider captures this object, so it is taken away after each test and cannot be called
    // once the object is gone.
    void cleanup() { ZVNPasswordManager::setCurrentBinderNameProvider({}); }

    void loginsPerBinderBankAndIban()
    {
        ZVNPasswordManager manager;
        // Spaces in the IBAN make no difference: number 1 is stored with them and read without,
        // number 2 the other way round. The two numbers are separate entries of one account.
        manager.storeLoginForBankIbanLoginNumber("u-1", "ZKB", "CH93 0076 2011 6238 5295 7", 1);
        manager.storeLoginForBankIbanLoginNumber("second", "ZKB", "CH9300762011623852957", 2);
        QCOMPARE(manager.loginForBankIbanLoginNumber("ZKB", "CH9300762011623852957", 1),
                 QStringLiteral("u-1"));
        QCOMPARE(manager.loginForBankIbanLoginNumber("ZKB", "CH93 0076 2011 6238 5295 7", 2),
                 QStringLiteral("second"));
        // Another bank or a null bank answers a null string, not the login stored under ZKB.
        QVERIFY(manager.loginForBankIbanLoginNumber("UBS", "CH9300762011623852957", 1).isNull());
        QVERIFY(manager.loginForBankIbanLoginNumber(QString(), "CH9300762011623852957", 1).isNull());
        binder_ = QStringLiteral("Firm");
        // The login stored under "Home" is not visible from another binder, even for the same bank
        // and account.
        QVERIFY(manager.loginForBankIbanLoginNumber("ZKB", "CH9300762011623852957", 1).isNull());
        manager.storeLoginForBankIbanLoginNumber("firm-user", "ZKB", "CH9300762011623852957", 1);
        // Without a current binder, storing has no effect and reading answers null. If "nobody"
        // had been kept under some other binder, the checks below for "Home" or "Firm" would show
        // it.
        binder_ = QString();
        manager.storeLoginForBankIbanLoginNumber("nobody", "ZKB", "CH9300762011623852957", 1);
        QVERIFY(manager.loginForBankIbanLoginNumber("ZKB", "CH9300762011623852957", 1).isNull());
        binder_ = QStringLiteral("Home");
        // The removal takes one number of one account in the current binder. Number 2 and the
        // login of "Firm" must survive it.
        manager.removeLoginForBankIbanLoginNumber("ZKB", "CH93 0076 2011 6238 5295 7", 1);
        QVERIFY(manager.loginForBankIbanLoginNumber("ZKB", "CH9300762011623852957", 1).isNull());
        QCOMPARE(manager.loginForBankIbanLoginNumber("ZKB", "CH9300762011623852957", 2),
                 QStringLiteral("second"));
        binder_ = QStringLiteral("Firm");
        QCOMPARE(manager.loginForBankIbanLoginNumber("ZKB", "CH9300762011623852957", 1),
                 QStringLiteral("firm-user"));
    }

    // "PWM" is written at each change, not only at quit: a crash after remembering keeps the login.
    void savedAtEachChange()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("PWM");
        // A missing file is no error: loading gives an empty manager that can be used at once, and
        // does not create the file.
        auto manager = ZVNPasswordManager::loadFromFile(path);
        QVERIFY(manager && manager->logins()->entries.empty());
        QVERIFY(!QFile::exists(path));
        manager->storeLoginForBankIbanLoginNumber("u-9", "UBS", "CH9300762011623852957", 1);
        // A second manager reads the file while the first is still alive, so the login must
        // already be on disk.
        auto again = ZVNPasswordManager::loadFromFile(path);
        QCOMPARE(again->loginForBankIbanLoginNumber("UBS", "CH9300762011623852957", 1),
                 QStringLiteral("u-9"));
        // A removal has to be written as well, or the login would come back at the next start.
        manager->removeLoginForBankIbanLoginNumber("UBS", "CH9300762011623852957", 1);
        again = ZVNPasswordManager::loadFromFile(path);
        QVERIFY(again->loginForBankIbanLoginNumber("UBS", "CH9300762011623852957", 1).isNull());
    }

    void fileOfAnotherProgram_data()
    {
        // The logins are a Python literal that the script evaluates; an empty string makes it use
        // its default, with the logins "u-123" and "second".
        QTest::addColumn<QString>("rootClass");
        QTest::addColumn<QString>("logins");
        QTest::addColumn<bool>("readable");
        QTest::newRow("a password manager") << "ZVNPasswordManager"
                                            << "" << true;
        // The content is the same as in the first row and only the name of the root class differs,
        // so the class alone must lead to the refusal.
        QTest::newRow("another class") << "ZVNBankLogins"
                                       << "" << false;
        QTest::newRow("an unknown class") << "NSURLSessionConfiguration"
                                          << "" << false;
        // Values "PWM" could not write back: read, the next save would make a file refused at the next start.
        const QString manager = QStringLiteral("ZVNPasswordManager");
        QTest::newRow("a login as bytes")
            << manager << R"({"Home": {"ZKB": {"CH9300762011623852957": {1: b"u-123"}}}})" << false;
        QTest::newRow("a date as key")
            << manager << R"({"Home": {datetime.datetime(2024, 1, 2): {"x": {1: "u-123"}}}})" << false;
        // The levels are binder, bank, IBAN and number, each a dictionary. Here a list stands
        // where the banks should be, and in the next row a dictionary where the login text should
        // be.
        QTest::newRow("a list of banks") << manager << R"({"Home": ["ZKB", "UBS"]})" << false;
        QTest::newRow("a level below the logins")
            << manager << R"({"Home": {"ZKB": {"CH9300762011623852957": {1: {"u": "v"}}}}})" << false;
    }
    void fileOfAnotherProgram()
    {
        QFETCH(QString, rootClass);
        QFETCH(QString, logins);
        QFETCH(bool, readable);
        if (QStandardPaths::findExecutable("python3").isEmpty())
            QSKIP("python3 is not installed");
        QTemporaryDir dir;
        const QString path = dir.filePath("PWM");
        // With "-c" Python counts the arguments after the script from 1, so the path is argv[1],
        // the class argv[2] and the logins argv[3]. An exit code of 0 means that the script ran to
        // its end.
        QCOMPARE(QProcess::execute("python3", {"-c", pwmPlistlibScript, path, rootClass, logins}), 0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Kept from before the load, so that a refused file can be compared byte for byte with the
        // copy moved aside.
        const QByteArray written = file.readAll();
        file.close();
        QString report;
        auto manager = ZVNPasswordManager::loadFromFile(path, &report);
        QVERIFY(manager);
        // A readable file gives no report, and the rest of the test is about refusals. A manager
        // is returned in both cases, so a caller learns of a refusal from the report.
        if (readable) {
            QVERIFY(report.isEmpty());
            QCOMPARE(manager->loginForBankIbanLoginNumber("ZKB", "CH9300762011623852957", 1),
                     QStringLiteral("u-123"));
            QCOMPARE(manager->loginForBankIbanLoginNumber("ZKB", "CH9300762011623852957", 2),
                     QStringLiteral("second"));
            return;
        }
        // Refused, kept aside whole, reported; the manager starts empty and saves a new file.
        QVERIFY(manager->logins()->entries.empty());
        QVERIFY2(report.contains("moved to"), qPrintable(report));
        // The end of the name varies, hence the pattern. Exactly one such file may appear.
        const QStringList aside = QDir(dir.path()).entryList({"PWM.unreadable-*"});
        QCOMPARE(aside.size(), 1);
        QFile kept(dir.filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), written);
        // The old path is free after the move, so the save that follows creates a new file and
        // cannot overwrite the refused one.
        QVERIFY(!QFile::exists(path));
        manager->storeLoginForBankIbanLoginNumber("new", "ZKB", "CH9300762011623852957", 1);
        QCOMPARE(ZVNPasswordManager::loadFromFile(path)->loginForBankIbanLoginNumber(
                     "ZKB", "CH9300762011623852957", 1),
                 QStringLiteral("new"));
    }

    // Inputs the fuzzer found faults with: each is read and then saved into a file that reads again, or it
    // is moved aside and the manager starts empty; never a manager whose next save is refused later.
    void fuzzedFilesReadAndSaveAgainOrAreMovedAside()
    {
        const QDir folder(QStringLiteral(ZV_TEST_DATA_DIR "/connection/pwm/regressions"));
        const QStringList files = folder.entryList(QDir::Files);
        // An empty or missing folder would let the loop below run zero times and the test pass
        // without checking anything.
        QVERIFY(!files.isEmpty());
        binder_ = QStringLiteral("Household"); // the binder the fuzzer stored into
        for (const QString& name : files) {
            QTemporaryDir dir;
            const QString path = dir.filePath("PWM");
            // Works on a copy, because loading may move the file aside and storing rewrites it;
            // the test data must stay as it is.
            QVERIFY(QFile::copy(folder.filePath(name), path));
            QString report;
            auto manager = ZVNPasswordManager::loadFromFile(path, &report);
            QVERIFY2(manager, qPrintable(name));
            // Storing makes the manager save, so whatever it took over from the input is written
            // out here. The second load then shows whether that file is accepted, and it must give
            // no report.
            manager->storeLoginForBankIbanLoginNumber("u-1", "UBS", "CH9300762011623852957", 1);
            QString reread;
            auto again = ZVNPasswordManager::loadFromFile(path, &reread);
            QVERIFY2(reread.isEmpty(), qPrintable(name + QStringLiteral(": ") + reread));
            QCOMPARE(again->loginForBankIbanLoginNumber("UBS", "CH9300762011623852957", 1),
                     QStringLiteral("u-1"));
        }
    }

    void keyringKeyHoldsBinderBankAndLogin()
    {
        QCOMPARE(ZVNPasswordManager::keychainKeyForBinderBankLogin("Home", "ZKB", "u-1"),
                 QStringLiteral("Home|ZKB|u-1"));
        // Separators inside a part cannot make two triples meet.
        QVERIFY(ZVNPasswordManager::keychainKeyForBinderBankLogin("A|B", "ZKB", "u") !=
                ZVNPasswordManager::keychainKeyForBinderBankLogin("A", "B|ZKB", "u"));
        // An empty part gives a null key, so an incomplete triple cannot address an item.
        QVERIFY(ZVNPasswordManager::keychainKeyForBinderBankLogin("Home", "", "u").isNull());
    }

    // One login at two banks keeps two passwords: replacing one leaves the other.
    void oneLoginAtTwoBanks()
    {
        MemoryKeychain keyring;
        QVERIFY(pwmStore("zkb-secret", "Home", "ZKB", "same-user").succeeded);
        QVERIFY(pwmStore("ubs-secret", "Home", "UBS", "same-user").succeeded);
        // Replaces the password of one bank. The reads below must find it changed there and
        // untouched at the other bank.
        QVERIFY(pwmStore("ubs-new", "Home", "UBS", "same-user", true).succeeded);
        QCOMPARE(pwmRead("Home", "ZKB", "same-user").password, QStringLiteral("zkb-secret"));
        QCOMPARE(pwmRead("Home", "UBS", "same-user").password, QStringLiteral("ubs-new"));
        // Two items after three writes: the replacement overwrote its item instead of adding one.
        QCOMPARE(keyring.items().size(), 2);
        QVERIFY(keyring.items().contains({"Zolvan+", "Home|UBS|same-user"}));
    }

    // Replacing a password is one write: a keyring that refuses the write keeps the old password, and the
    // failure reaches the error log with the status's text; a removal that finds nothing is no failure.
    void failedKeyringChangesKeepThePasswordAndReachTheErrorLog_data()
    {
        // `failure` is the status the keyring is told to answer, `remembered` the password
        // expected afterwards, and a null `logged` means that no keychain error may appear in the
        // log.
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("logged");
        // The enumeration values travel through the table as int and are cast back in the test.
        const int write = int(KeychainBackend::Operation::Write);
        const int remove = int(KeychainBackend::Operation::Delete);
        QTest::newRow("replace refused") << write << int(Keychain::statusRefused) << "old-secret"
                                         << "couldn't replace the password with status ";
        QTest::newRow("replace without keyring") << write << int(Keychain::statusNoKeyring) << "old-secret"
                                                 << "couldn't replace the password with status ";
        // Success as the forced status leaves the operation working, so this row checks an
        // ordinary replacement with the same steps.
        QTest::newRow("replace written")
            << write << int(Keychain::statusSuccess) << "new-secret" << QString();
        QTest::newRow("remove refused") << remove << int(Keychain::statusRefused) << "old-secret"
                                        << "couldn't remove the password with status ";
        // The keyring answers "not found" although the item is there, so the old password still
        // reads back. What counts is that this status is not logged.
        QTest::newRow("remove finds nothing")
            << remove << int(Keychain::statusNotFound) << "old-secret" << QString();
    }
    void failedKeyringChangesKeepThePasswordAndReachTheErrorLog()
    {
        QFETCH(int, operation);
        QFETCH(int, failure);
        QFETCH(QString, remembered);
        QFETCH(QString, logged);
        MemoryKeychain keyring;
        // Stored before the failure is set, because in the replace rows writing is the very
        // operation made to fail.
        QVERIFY(pwmStore("old-secret", "Home", "ZKB", "u-1").succeeded);
        ZVNErrorsReporting& errors = ZVNErrorsReporting::sharedErrorsReporting();
        errors.lastReportForHelpDesk(); // what earlier cases reported is read out
        keyring.failOperationWith(KeychainBackend::Operation(operation), failure);
        const char* context = "-[PasswordTest change]";
        std::optional<int> status;
        // The returned function takes the same arguments as a keyring callback and holds the
        // operation's name and the context for the log entry.
        const auto report = ZVNPasswordManager::reportingFailureToErrorLog(
            operation == int(KeychainBackend::Operation::Write) ? "replace" : "remove", context);
        // Reports first and sets the status afterwards. The wait below ends when the status is
        // there, so by then the report has been made and the log can be read.
        const auto done = [&status, report](bool succeeded, int answered) {
            report(succeeded, answered);
            status = answered;
        };
        if (operation == int(KeychainBackend::Operation::Write))
            ZVNPasswordManager::updateWithPasswordForBinderBankLogin("new-secret", "Home", "ZKB", "u-1",
                                                                     nullptr, done);
        else
            ZVNPasswordManager::deletePasswordForBinderBankLogin("Home", "ZKB", "u-1", nullptr, done);
        QTRY_VERIFY(status.has_value());
        QCOMPARE(*status, failure);
        // Ends the forced failure before the password is read back.
        keyring.failOperationWith(KeychainBackend::Operation(operation), Keychain::statusSuccess);
        QCOMPARE(pwmRead("Home", "ZKB", "u-1").password, remembered);
        // One item in each row: a replacement adds none, and a refused change loses none.
        QCOMPARE(keyring.items().size(), 1);

        const QString log = errors.lastReportForHelpDesk();
        // Other entries may stand in the log, so the check is for the keychain text and not for an
        // empty log.
        if (logged.isNull()) {
            QVERIFY2(!log.contains(QStringLiteral("Keychain error")), qPrintable(log));
            return;
        }
        // The entry is the fixed beginning, the words for the operation and the text of the
        // status, so a person reading the log sees what was tried and why it failed.
        QVERIFY2(log.contains(QStringLiteral("Keychain error: ") + logged +
                              ZVNPasswordManager::keychainStatusAsString(failure)),
                 qPrintable(log));
        QVERIFY2(log.contains(QLatin1String(context)), qPrintable(log));
    }

    // Each row leaves exactly one argument empty and the others valid, so each check is tested by
    // itself.
    void missingArgumentsReachNoKeyring_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("binder");
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QString>("login");
        QTest::newRow("password") << ""
                                  << "Home"
                                  << "ZKB"
                                  << "u";
        QTest::newRow("binder") << "pw"
                                << ""
                                << "ZKB"
                                << "u";
        QTest::newRow("bank") << "pw"
                              << "Home"
                              << ""
                              << "u";
        QTest::newRow("login") << "pw"
                               << "Home"
                               << "ZKB"
                               << "";
    }
    void missingArgumentsReachNoKeyring()
    {
        QFETCH(QString, password);
        QFETCH(QString, binder);
        QFETCH(QString, bank);
        QFETCH(QString, login);
        MemoryKeychain keyring;
        // Placed under the key that the complete arguments "Home", "ZKB" and "u" would give, so a
        // call that went through in spite of the gap could show up as a changed value.
        keyring.items().insert({"Zolvan+", "Home|ZKB|u"}, "kept");
        for (const bool replace : {false, true}) {
            const PwmKeyringResult result = pwmStore(password, binder, bank, login, replace);
            QVERIFY(!result.succeeded);
            QCOMPARE(result.status, Keychain::statusMissingArgument);
        }
        // Counts the calls that reached the keyring. Zero shows that the arguments are checked
        // beforehand and that the status does not come from the keyring.
        QCOMPARE(keyring.operations(), 0);
        QCOMPARE(keyring.items().value({"Zolvan+", "Home|ZKB|u"}), QStringLiteral("kept"));
    }

    void statusTextsInFourLanguages()
    {
        // The last number has no text of its own and must get a general text that contains the
        // number.
        const QList<int> statuses{Keychain::statusSuccess,  Keychain::statusMissingArgument,
                                  Keychain::statusNotFound, Keychain::statusNoKeyring,
                                  Keychain::statusRefused,  -4711};
        const QByteArray before = qgetenv("ZOLVAN_LANGUAGE");
        // A set keeps equal texts once. Four languages with six statuses must give 24 different
        // texts; one left untranslated, or shared by two statuses, makes the count smaller.
        QSet<QString> all;
        for (const char* language : {"en", "de", "fr", "it"}) {
            qputenv("ZOLVAN_LANGUAGE", language);
            for (const int status : statuses) {
                const QString text = ZVNPasswordManager::keychainStatusAsString(status);
                // Rejects a missing text, a bare number and a text whose "%1" was not filled in.
                QVERIFY2(!text.isEmpty() && text != QString::number(status) && !text.contains("%1"),
                         qPrintable(QStringLiteral("%1 %2: %3").arg(language).arg(status).arg(text)));
                all.insert(text);
            }
        }
        qputenv("ZOLVAN_LANGUAGE", before);
        QCOMPARE(all.size(), 4 * statuses.size());
        QVERIFY(ZVNPasswordManager::keychainStatusAsString(-4711).contains("-4711"));
    }

    // Without a keyring the remember box is off, with the reason; nothing goes anywhere else.
    void keyringReachability_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("keyring answers") << int(Keychain::statusSuccess) << true;
        QTest::newRow("no keyring") << int(Keychain::statusNoKeyring) << false;
        QTest::newRow("refused") << int(Keychain::statusRefused) << false;
    }
    void keyringReachability()
    {
        QFETCH(int, failure);
        QFETCH(bool, reachable);
        MemoryKeychain keyring;
        // Names no operation, unlike failOperationWith(), since both the probe and the later store
        // must meet the failure.
        keyring.failWith(failure);
        std::optional<std::pair<bool, QString>> answer;
        ZVNPasswordManager::probeKeyring(nullptr, [&answer](bool ok, const QString& reason) {
            answer = std::pair<bool, QString>(ok, reason);
        });
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(answer->first, reachable);
        // The reason is empty exactly when the keyring is reachable; otherwise it must contain the
        // text of the status.
        QCOMPARE(answer->second.isEmpty(), reachable);
        if (!reachable)
            QVERIFY(answer->second.contains(ZVNPasswordManager::keychainStatusAsString(failure)));
        // An unreachable keyring must refuse the store. The reachable case is settled by the next
        // line, which finds an item exactly when the keyring could be reached.
        QVERIFY(!pwmStore("pw", "Home", "ZKB", "u").succeeded || reachable);
        QCOMPARE(keyring.items().isEmpty(), !reachable);
    }

    // After a remembered login the password is in the keyring only: not in "PWM", the binder file or the
    // bank log.
    void passwordOnlyInTheKeyring()
    {
        MemoryKeychain keyring;
        QTemporaryDir dir;
        // Contains a letter outside ASCII on purpose, since its bytes differ between the encodings
        // that pwmContainsBytesOf() searches for.
        const QString password = QStringLiteral("Zürich-Geheim-2024!");
        const QString iban = QStringLiteral("CH9300762011623852957");
        auto manager = ZVNPasswordManager::loadFromFile(dir.filePath("PWM"));
        // The same login goes into "PWM", the keyring's key, the binder's data and the log
        // message, so each place has a reason to hold something about this user.
        manager->storeLoginForBankIbanLoginNumber("user-77", "ZKB", iban, 1);
        QVERIFY(pwmStore(password, "Home", "ZKB", "user-77").succeeded);
        auto data = std::make_shared<ZVNData>();
        data->bankLogins()->storeLoginForBankAccountLoginNumber("user-77", "ZKB", iban, 1);
        QString error;
        const QByteArray binder = data->archivedData(&error);
        QVERIFY2(!binder.isEmpty(), qPrintable(error));
        // Declared before the log, which keeps using it through the pointer and so has to be
        // destroyed first.
        PwmLogStore store(dir.path());
        ZVNBankConnectionLog log(&store);
        log.logBankMessageOfTypeForBank(QStringLiteral("Logged in as user-77"), 2, QStringLiteral("ZKB"));

        QFile pwm(dir.filePath("PWM"));
        QVERIFY(pwm.open(QIODevice::ReadOnly));
        const QByteArray pwmBytes = pwm.readAll();
        // Finding the login shows that the file has content in a searchable form. Without this the
        // search for the password would also pass on an empty file.
        QVERIFY(pwmBytes.contains("user-77"));
        QFile shared(store.sharedLogPath());
        QTRY_VERIFY(shared.exists()); // saved on the next turn of the event loop
        QVERIFY(shared.open(QIODevice::ReadOnly));
        const QByteArray sharedBytes = shared.readAll();
        QVERIFY(sharedBytes.contains("user-77") || QString::fromUtf8(sharedBytes).contains("user-77"));
        // Searches the two files, the archived binder and the binder's own log, each in all three
        // encodings.
        for (const QByteArray& bytes : {pwmBytes, binder, sharedBytes, store.binderLog().toUtf8()})
            QVERIFY(!pwmContainsBytesOf(bytes, password));
        // The password must still be readable from the keyring, otherwise its absence elsewhere
        // could simply mean that it was lost.
        QCOMPARE(pwmRead("Home", "ZKB", "user-77").password, password);
    }
};

ZV_TEST_CLASS(PasswordManager)
#include "tst_PasswordManager.moc"
