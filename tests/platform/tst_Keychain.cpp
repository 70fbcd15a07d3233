/*
 * Runs a table of write, read and delete steps through Keychain and checks the status and secret
 * that each step answers with. In the ordinary test process init() makes a MemoryKeychain for each
 * row; in a child process the same steps go to a real Secret Service. KeychainSecretService starts
 * that child on a new session bus and sets the environment variable that keeps it from making the
 * memory keyring. The parent judges the child by its exit code and by one PASS line in its output.
 */
#include "MemoryKeychain.h"
#include "TestMain.h"
#include "platform/Keychain.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

namespace {

// Goes to Keychain as the service and to secret-tool as the value of the "server" attribute, so
// both clients look for the same items.
const QString keychainTestService = QStringLiteral("Zolvan+");

// Set by KeychainSecretService for the run of KeychainTable it starts on a bus and keyring of its own.
bool keychainOnPrivateSecretService()
{
    // Both must hold: the variable is exactly 1 and there is a bus address. tableOnPrivateBus
    // removes the inherited address, so the one its child sees comes from dbus-run-session.
    return qEnvironmentVariable("ZV_KEYCHAIN_PRIVATE_SECRET_SERVICE") == QLatin1String("1") &&
           !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

// Runs one operation and waits for its answer.
Keychain::Answer keychainAnswer(const QString& operation, const QString& account, const QString& secret = {})
{
    std::optional<Keychain::Answer> answer;
    auto done = [&answer](const Keychain::Answer& a) { answer = a; };
    if (operation == QLatin1String("write"))
        Keychain::writeSecret(keychainTestService, account, secret, nullptr, done);
    else if (operation == QLatin1String("read"))
        Keychain::readSecret(keychainTestService, account, nullptr, done);
    else
        Keychain::deleteSecret(keychainTestService, account, nullptr, done);
    // An answer never comes inside the call.
    if (answer)
        return {1, QStringLiteral("answered inside the call"), {}};
    // QTRY_VERIFY_WITH_TIMEOUT runs the event loop while it waits and on failure leaves its
    // function with a plain return, which fits a void lambda but not this function with its return
    // value.
    [&answer] { QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 60000); }();
    return answer.value_or(Keychain::Answer{2, {}, {}});
}

QString secretTool(const QStringList& arguments, const QByteArray& input = {}, int* exitCode = nullptr)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral("secret-tool"), arguments);
    tool.write(input);
    // secret-tool store reads the secret from its input up to the end, so without this it would
    // wait until the timeout.
    tool.closeWriteChannel();
    tool.waitForFinished(60000);
    if (exitCode)
        *exitCode = tool.exitCode();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace

using KeychainStep = QStringList; // operation, account, secret, expected status, expected secret

// One table of operations, passed by the memory keyring here and by the Secret Service on a private bus
// (KeychainSecretService runs this class again there).
class KeychainTable : public QObject
{
    Q_OBJECT

    std::unique_ptr<MemoryKeychain> memory_;

private slots:
    void init()
    {
        // On the private bus memory_ stays null and the calls reach the Secret Service there;
        // resetting the null pointer in cleanup() does nothing.
        if (!keychainOnPrivateSecretService())
            memory_ = std::make_unique<MemoryKeychain>();
    }
    void cleanup() { memory_.reset(); }

    void operations_data()
    {
        QTest::addColumn<QList<KeychainStep>>("steps");
        const QString ok = QString::number(Keychain::statusSuccess);
        const QString missing = QString::number(Keychain::statusMissingArgument);
        const QString notFound = QString::number(Keychain::statusNotFound);
        QTest::newRow("store and read") << QList<KeychainStep>{{"write", "A|ZKB|u1", "pä55 wörd", ok, ""},
                                                               {"read", "A|ZKB|u1", "", ok, "pä55 wörd"}};
        // Had the second write added an item instead of replacing the first, the delete could
        // leave one behind for the last read to find.
        QTest::newRow("replace leaves one item")
            << QList<KeychainStep>{{"write", "A|UBS|u2", "first", ok, ""},
                                   {"write", "A|UBS|u2", "second", ok, ""},
                                   {"read", "A|UBS|u2", "", ok, "second"},
                                   {"delete", "A|UBS|u2", "", ok, ""},
                                   {"read", "A|UBS|u2", "", notFound, ""}};
        QTest::newRow("delete") << QList<KeychainStep>{{"write", "A|PF|u3", "secret", ok, ""},
                                                       {"delete", "A|PF|u3", "", ok, ""},
                                                       {"read", "A|PF|u3", "", notFound, ""}};
        // A refused write must leave nothing behind: after the empty secret the same account still
        // reads as not found.
        QTest::newRow("missing argument") << QList<KeychainStep>{{"write", "A|CS|u4", "", missing, ""},
                                                                 {"read", "A|CS|u4", "", notFound, ""},
                                                                 {"read", "", "", missing, ""},
                                                                 {"delete", "", "", missing, ""}};
        QTest::newRow("not found") << QList<KeychainStep>{{"read", "nobody|XX|none", "", notFound, ""}};
        QTest::newRow("one login, two banks")
            << QList<KeychainStep>{{"write", "A|ZKB|same", "for zkb", ok, ""},
                                   {"write", "A|UBS|same", "for ubs", ok, ""},
                                   {"read", "A|ZKB|same", "", ok, "for zkb"},
                                   {"read", "A|UBS|same", "", ok, "for ubs"}};
    }
    void operations()
    {
        QFETCH(QList<KeychainStep>, steps);
        // Accounts of this run only: the Secret Service keeps items between rows.
        const QString run = QString::fromLatin1(QTest::currentDataTag()) + QLatin1Char('/');
        for (const KeychainStep& step : steps) {
            // The row "delete" works on "delete/A|PF|u3", for example. An empty account stays
            // empty, since with the prefix it would no longer test the missing argument.
            const QString account = step[1].isEmpty() ? QString() : run + step[1];
            const Keychain::Answer answer = keychainAnswer(step[0], account, step[2]);
            QCOMPARE(answer.status, step[3].toInt());
            QCOMPARE(answer.secret, step[4]);
        }
    }

    // An answer whose requester is gone is dropped.
    void answerAfterContextDied()
    {
        bool called = false;
        bool fallback = false;
        {
            // Destroyed at the closing brace, before the event loop has run again, so the answer
            // comes due when its requester no longer exists.
            QObject context;
            Keychain::readSecret(keychainTestService, QStringLiteral("context/none"), &context,
                                 [&called](const Keychain::Answer&) { called = true; });
        }
        Keychain::readSecret(keychainTestService, QStringLiteral("context/none"), nullptr,
                             [&fallback](const Keychain::Answer&) { fallback = true; });
        // called would also be false if nothing had been answered yet. The answer to the second
        // read, asked later, shows that the loop has delivered answers in the meantime.
        QTRY_VERIFY_WITH_TIMEOUT(fallback, 60000);
        QVERIFY(!called);
    }

    // An independent Secret Service client finds what we wrote and we read what it stored.
    void secretToolSeesTheSameItems()
    {
        if (!keychainOnPrivateSecretService())
            QSKIP("runs on the private Secret Service only (KeychainSecretService)");
        const QString account = QStringLiteral("Binder A|ZKB|user 7");
        QCOMPARE(keychainAnswer("write", account, "old").status, Keychain::statusSuccess);
        QCOMPARE(keychainAnswer("write", account, "Grüezi 42").status, Keychain::statusSuccess);
        // secret-tool finds an item by its attributes, so the service must be stored as "server"
        // and the account as "user".
        QCOMPARE(secretTool({"lookup", "server", keychainTestService, "user", account}),
                 QStringLiteral("Grüezi 42"));
        // Replacing left one item.
        const QString found = secretTool({"search", "--all", "server", keychainTestService, "user", account});
        // The search prints one such line for each item it finds, so a second item left by the
        // earlier write would make the count 2.
        QCOMPARE(found.count(QStringLiteral("attribute.user = ")), 1);

        int exitCode = -1;
        const QString other = QStringLiteral("Binder A|UBS|user 7");
        secretTool({"store", "--label=stored elsewhere", "server", keychainTestService, "user", other, "type",
                    "plaintext"},
                   "from secret-tool", &exitCode);
        QCOMPARE(exitCode, 0);
        const Keychain::Answer read = keychainAnswer("read", other);
        QCOMPARE(read.status, Keychain::statusSuccess);
        QCOMPARE(read.secret, QStringLiteral("from secret-tool"));
        QCOMPARE(keychainAnswer("delete", other).status, Keychain::statusSuccess);
        // exitCode still holds 0 from the store above, so the failing lookup has to overwrite it
        // to prove that the item is gone.
        secretTool({"lookup", "server", keychainTestService, "user", other}, {}, &exitCode);
        QVERIFY(exitCode != 0);
    }
};

// The table against a real Secret Service: gnome-keyring on a session bus, home and keyring folders of its
// own, unlocked with a throwaway password. The user's own keyring is never reached.
class KeychainSecretService : public QObject
{
    Q_OBJECT

private slots:
    void tableOnPrivateBus()
    {
        for (const char* tool : {"dbus-run-session", "gnome-keyring-daemon", "secret-tool"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed (packages gnome-keyring, "
                                                "libsecret-tools, dbus-daemon): no Secret Service to test")
                                     .arg(QLatin1String(tool))));
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        // No desktop: the keyring library then goes to the Secret Service, whatever desktop runs the tests.
        for (const char* name : {"GNOME_KEYRING_CONTROL", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                                 "KDE_FULL_SESSION", "KDE_SESSION_VERSION"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), home.path());
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString folder = home.path() + QLatin1Char('/') + QString::fromLatin1(name).toLower();
            QVERIFY(QDir().mkpath(folder));
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            env.insert(QString::fromLatin1(name), folder);
        }
        env.insert(QStringLiteral("ZV_KEYCHAIN_PRIVATE_SECRET_SERVICE"), QStringLiteral("1"));
        // An empty password would leave no keyring to store into.
        env.insert(QStringLiteral("ZV_THROWAWAY_KEYRING_PASSWORD"), QStringLiteral("throwaway-keyring-pw"));
        QProcess run;
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        // The text after -c is the script, the second "sh" becomes its $0, and the program with
        // "KeychainTable" becomes "$@". printf adds no line break to the password, && keeps the
        // tests from running if the daemon fails, and exec puts the test program in the shell's
        // place, so that its exit code is the one passed on.
        run.start(QStringLiteral("dbus-run-session"),
                  {"--", "sh", "-c",
                   "printf %s \"$ZV_THROWAWAY_KEYRING_PASSWORD\" | gnome-keyring-daemon --unlock "
                   "--components=secrets >/dev/null && exec \"$@\"",
                   "sh", QCoreApplication::applicationFilePath(), "KeychainTable"});
        QVERIFY(run.waitForStarted());
        QVERIFY(run.waitForFinished(240000));
        const QString output = QString::fromUtf8(run.readAll());
        if (run.exitCode() != 0)
            qWarning().noquote() << output;
        QCOMPARE(run.exitCode(), 0);
        // A child that skipped the method would also exit with 0, so the PASS line is needed to
        // show that it really ran.
        QVERIFY2(output.contains(QStringLiteral("PASS   : KeychainTable::secretToolSeesTheSameItems")),
                 qPrintable(output));
    }
};

// The name is also the argument tableOnPrivateBus passes and the start of the PASS line it looks
// for, so a new name has to go into all three places.
ZV_TEST_CLASS(KeychainTable)
ZV_TEST_CLASS(KeychainSecretService)
#include "tst_Keychain.moc"
