// Protected binders: the Argon2id digests (checked by an independent implementation too), the growing wait
// after wrong passwords, the prompt's check on a worker with the digest upgraded on a right entry, the
// protection sheet's rules on the users record, and the check after every opening, which only the binder
// reopened by its own rename skips.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNBinderUsers.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNLock.h"
#include "database/ZVNPasswordBackoff.h"
#include "database/ZVNPasswordDigest.h"
#include "database/ZVNPasswordPrompt.h"
#include "foundation/PathUtilities.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTest>

// Tests the password code from the bottom up: the digest on its own, then the backoff and the
// prompt over a ZVNData in memory, then the sheet's model, and last the documents manager with
// binders on disk. The clock handed to the backoff is a lambda, mostly over a local variable, so
// waits pass without sleeping. The prompt answers either at once, by what ok() returns, or later
// by its finished signal, so a spy is attached before ok() is called. Those spies hold an Outcome
// in a QVariant, which is why it is made a metatype here.
Q_DECLARE_METATYPE(ZVNPasswordPrompt::Outcome)

namespace {

// The minimum cost keeps the many digests of these tests quick. It is also below the default cost,
// and the upgrade tests rely on that: such a digest counts as one to be made anew. The password
// goes in as a local byte copy because digest() empties the buffer it is given.
QString protectionTestDigest(const QString& password,
                             const ZVNPasswordDigest::Cost& cost = ZVNPasswordDigest::minimumCost())
{
    QByteArray bytes = password.toUtf8();
    return ZVNPasswordDigest::digest(bytes, cost);
}

// Works on its own copy of the bytes, since verify() empties its buffer just as digest() does; the
// caller can use the same password again.
ZVNPasswordDigest::Check protectionTestVerify(const QString& stored, const QString& password)
{
    QByteArray bytes = password.toUtf8();
    return ZVNPasswordDigest::verify(stored, bytes);
}

// Builds the users record in the shape ZVNData and the sheet's model take. The rows keep the order
// given, so the sheet tests can select "anna" as row 0 and "ben" as row 1. The administrator is
// also made the current user; a test that needs the two to differ changes "currentUser"
// afterwards.
QVariantMap protectionTestUsers(const QList<std::pair<QString, QString>>& namesAndDigests,
                                const QString& admin)
{
    QVariantList rows;
    for (const auto& [name, digest] : namesAndDigests)
        rows.append(QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("password"), digest}});
    return {{QStringLiteral("users"), rows},
            {QStringLiteral("admin"), admin},
            {QStringLiteral("currentUser"), admin}};
}

// Python's argon2-cffi, on the reference libargon2 (not the library the program hashes with).
QString protectionTestPythonVerify(const QString& stored, const QString& password)
{
    // The full path goes first, so the python3 that PATH finds is used only where that file does
    // not exist.
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
                               ? QStringLiteral("/usr/bin/python3")
                               : QStringLiteral("python3");
    QProcess process;
    // The script takes everything up to the first line break as the digest and the rest as the
    // password, so a line break within the password would survive. Only a mismatch is caught: a
    // missing module or an unreadable digest ends in a traceback on the error channel and prints
    // neither word.
    process.start(python,
                  {QStringLiteral("-c"), QStringLiteral("import sys, argon2\n"
                                                        "h = argon2.PasswordHasher()\n"
                                                        "s, p = sys.stdin.read().split('\\n', 1)\n"
                                                        "try:\n"
                                                        "    h.verify(s, p)\n"
                                                        "    print('match')\n"
                                                        "except argon2.exceptions.VerifyMismatchError:\n"
                                                        "    print('mismatch')\n")});
    // This text equals neither expected answer, so a machine without Python fails the comparison
    // instead of passing unnoticed.
    if (!process.waitForStarted())
        return QStringLiteral("no python");
    // No line break follows the password, because the script would take it as part of the
    // password.
    process.write((stored + QLatin1Char('\n') + password).toUtf8());
    // The script reads to the end of its input, so it would wait forever if the channel stayed
    // open.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    const QString out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    // With nothing printed, the error text is returned instead, and the failed comparison then
    // shows the reason.
    return out.isEmpty() ? QString::fromUtf8(process.readAllStandardError()).trimmed() : out;
}

// Starts from an empty database folder that holds one binder, "Private". The documents are closed
// before their folder is removed, and the lock identity is set before the new package is created.
void protectionTestFreshPackage()
{
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    manager.closeAllDocuments();
    ZVNLock::setProcessIdentity({QStringLiteral("me"), QStringLiteral("here"), QStringLiteral("1")});
    QDir(currentDatabasePath()).removeRecursively();
    QVERIFY(manager.createEmptyDatabase(QStringLiteral("Private")));
}

// Protects whichever binder is current, with "anna" and the password "pw". It is saved at once
// because the caller goes on to open other binders, and the protection has to be in the file when
// this one is opened again.
void protectionTestProtectCurrent()
{
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    manager.currentDocument()->zvnData().setUsers(protectionTestUsers(
        {{QStringLiteral("anna"), protectionTestDigest(QStringLiteral("pw"))}}, QStringLiteral("anna")));
    QVERIFY(manager.currentDocument()->saveDocument());
}

} // namespace

class BinderProtection : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy stores signal arguments as QVariants, so the type is registered before any test
    // attaches a spy.
    void initTestCase() { qRegisterMetaType<ZVNPasswordPrompt::Outcome>(); }

    void digestChecksOnlyItsPassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        // The umlaut takes two bytes in UTF-8, so this row also shows that the program and Python
        // hash the same bytes for text beyond ASCII.
        QTest::newRow("right") << QStringLiteral("Zürich 2025!") << QStringLiteral("Zürich 2025!") << true;
        QTest::newRow("other case") << QStringLiteral("Secret") << QStringLiteral("secret") << false;
        QTest::newRow("trailing blank") << QStringLiteral("Secret") << QStringLiteral("Secret ") << false;
        QTest::newRow("empty typed") << QStringLiteral("Secret") << QString() << false;
    }
    void digestChecksOnlyItsPassword()
    {
        QFETCH(QString, password);
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        const QString stored = protectionTestDigest(password);
        QVERIFY(stored.startsWith(QStringLiteral("$argon2id$v=19$")));
        // The stored text goes into the binder file, so the password must not be readable in it.
        QVERIFY(!stored.contains(password));
        // Only Match against everything else is compared here; which refusal came back does not
        // matter to these rows.
        QCOMPARE(protectionTestVerify(stored, typed) == ZVNPasswordDigest::Check::Match, matches);
        // The reference implementation agrees on the stored text.
        QCOMPARE(protectionTestPythonVerify(stored, typed),
                 matches ? QStringLiteral("match") : QStringLiteral("mismatch"));
    }

    void digestsAreSaltedAndUpgradable()
    {
        // The same password gives another digest every time (a user named otherwise included).
        const QString first = protectionTestDigest(QStringLiteral("same"));
        const QString second = protectionTestDigest(QStringLiteral("same"));
        // Each digest carries its own fresh salt, so two stored texts can't be compared to learn
        // whether the passwords are equal. Only verify() can tell, as the next line does with the
        // second one.
        QVERIFY(first != second);
        QCOMPARE(protectionTestVerify(second, QStringLiteral("same")), ZVNPasswordDigest::Check::Match);
        // A digest of a lower cost than today's is made anew; today's is not.
        QVERIFY(ZVNPasswordDigest::needsRehash(first));
        // needsRehash() measures against the cost it is given, or today's default if none is
        // given. The same digest is therefore outdated in the line above and up to date here.
        QVERIFY(!ZVNPasswordDigest::needsRehash(first, ZVNPasswordDigest::minimumCost()));
        // The default cost is what it claims to be in the stored text, and the reference reads it.
        const QString today = protectionTestDigest(QStringLiteral("today"), ZVNPasswordDigest::defaultCost());
        QVERIFY(!ZVNPasswordDigest::needsRehash(today));
        QCOMPARE(protectionTestPythonVerify(today, QStringLiteral("today")), QStringLiteral("match"));
    }

    void earlierAndEmptyDigestsLetNobodyIn_data()
    {
        QTest::addColumn<QString>("stored");
        // The expected check is passed as an int, so this enum needs no metatype of its own for
        // the data table.
        QTest::addColumn<int>("check");
        QTest::newRow("earlier edition")
            << QStringLiteral("3735928559") << int(ZVNPasswordDigest::Check::EarlierDigest);
        QTest::newRow("empty") << QStringLiteral("") << int(ZVNPasswordDigest::Check::Mismatch);
        // Being in the Argon2 text form is not enough: only the argon2id variant is checked, and
        // argon2i is sorted with the earlier digests.
        QTest::newRow("argon2i, not ours")
            << QStringLiteral("$argon2i$v=19$m=4096,t=3,p=1$c2FsdHNhbHQ$aGFzaA")
            << int(ZVNPasswordDigest::Check::EarlierDigest);
    }
    void earlierAndEmptyDigestsLetNobodyIn()
    {
        QFETCH(QString, stored);
        QFETCH(int, check);
        // The typed text is the very text stored in the first row, so a check that fell back to
        // comparing the two as plain text would let it in.
        QCOMPARE(int(protectionTestVerify(stored, QStringLiteral("3735928559"))), check);
        // An empty digest with an empty password is still a mismatch; an empty field never means
        // that no password is needed.
        QCOMPARE(int(protectionTestVerify(stored, QString())), check);
    }

    // The cost of a stored digest is the binder file's word. Costs up to a bound well above the program's
    // own are run; above it (or unreadable) the digest is refused without running, by the check and by the
    // prompt, so a crafted file (1 GiB, 20 passes: seconds and a gigabyte per try) costs nothing.
    void digestCostsAboveTheBoundAreRefusedUnrun_data()
    {
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<bool>("accepted");
        const auto today = ZVNPasswordDigest::defaultCost();
        const auto bound = ZVNPasswordDigest::maximumAcceptedCost();
        QTest::newRow("least cost") << QStringLiteral("m=8,t=1,p=1") << true;
        // memLimit is in bytes while m in the stored text is in KiB, hence the division by 1024:
        // 64 MiB would be 67108864 bytes and m=65536.
        QTest::newRow("today's cost")
            << QStringLiteral("m=%1,t=%2,p=1").arg(today.memLimit / 1024).arg(today.opsLimit) << true;
        // The bound itself is still accepted; the row with one KiB more is the first that is not.
        QTest::newRow("at the bound")
            << QStringLiteral("m=%1,t=%2,p=1").arg(bound.memLimit / 1024).arg(bound.opsLimit) << true;
        // m=1048576 KiB is 1 GiB. The next two rows raise memory and passes one at a time, as each
        // limit has to refuse without the other.
        QTest::newRow("1 GiB, 20 passes") << QStringLiteral("m=1048576,t=20,p=1") << false;
        QTest::newRow("1 GiB") << QStringLiteral("m=1048576,t=2,p=1") << false;
        QTest::newRow("20 passes") << QStringLiteral("m=65536,t=20,p=1") << false;
        // With a single pass, only the memory can be the reason for the refusal.
        QTest::newRow("one KiB above the bound")
            << QStringLiteral("m=%1,t=1,p=1").arg(bound.memLimit / 1024 + 1) << false;
        // 4294967296 is 2 to the power of 32 and would become 0 in a 32-bit number, so the values
        // must not be cut down before they are compared.
        QTest::newRow("past 32 bits") << QStringLiteral("m=4294967296,t=4294967296,p=1") << false;
        QTest::newRow("no memory given") << QStringLiteral("m=,t=2,p=1") << false;
        QTest::newRow("no passes") << QStringLiteral("m=65536,t=0,p=1") << false;
    }
    void digestCostsAboveTheBoundAreRefusedUnrun()
    {
        QFETCH(QString, parameters);
        QFETCH(bool, accepted);
        // Both limits must lie above the default, or there would be no room between the program's
        // own digests and the refused ones.
        QVERIFY(ZVNPasswordDigest::maximumAcceptedCost().memLimit > ZVNPasswordDigest::defaultCost().memLimit);
        QVERIFY(ZVNPasswordDigest::maximumAcceptedCost().opsLimit > ZVNPasswordDigest::defaultCost().opsLimit);
        QString stored = protectionTestDigest(QStringLiteral("pw"));
        // Only the cost is rewritten; salt and hash stay as they were, so the digest is well
        // formed apart from its numbers. The hash no longer belongs to the new cost, which is fine
        // because no row goes on to expect a match.
        stored.replace(QRegularExpression(QStringLiteral("m=\\d+,t=\\d+,p=\\d+")), parameters);
        // The text still counts as an argon2id digest even with "m=" left empty. The refusal thus
        // comes from the cost check and is reported as CostRefused, not as EarlierDigest.
        QVERIFY(ZVNPasswordDigest::isOurDigest(stored));
        QCOMPARE(ZVNPasswordDigest::isCostAccepted(stored), accepted);
        if (accepted)
            return; // running the bound's cost is what the bound allows; not worth the test's time
        QCOMPARE(protectionTestVerify(stored, QStringLiteral("pw")), ZVNPasswordDigest::Check::CostRefused);

        ZVNPasswordBackoff backoff([] { return qint64(0); });
        ZVNData data;
        data.setUsers(protectionTestUsers({{QStringLiteral("anna"), stored}}, QStringLiteral("anna")));
        ZVNPasswordPrompt prompt(backoff);
        prompt.setBinder(QStringLiteral("Private"), &data);
        QString typed = QStringLiteral("pw");
        // The answer comes straight from ok(), without a worker and without a finished signal. The
        // typed password is wiped all the same, as the next line checks.
        QCOMPARE(prompt.ok(QStringLiteral("anna"), typed), ZVNPasswordPrompt::Outcome::DigestCostRefused);
        QVERIFY(typed.isEmpty());
        QVERIFY(!prompt.isChecking());
        // Not counted as a wrong password: nothing was tried.
        QCOMPARE(prompt.remainingMs(QStringLiteral("anna")), qint64(0));
    }

    void passwordBuffersAreWiped()
    {
        QString typed = QStringLiteral("typed secret");
        // takeUtf8() hands over the bytes and empties the string in one step, so the caller does
        // not keep the password in two places.
        QByteArray bytes = ZVNPasswordDigest::takeUtf8(typed);
        QVERIFY(typed.isEmpty());
        QCOMPARE(bytes, QByteArray("typed secret"));
        const QString stored = ZVNPasswordDigest::digest(bytes, ZVNPasswordDigest::minimumCost());
        // digest() has consumed the buffer, so the verification below needs the password in a new
        // one.
        QVERIFY(bytes.isEmpty());
        QByteArray again("typed secret");
        QCOMPARE(ZVNPasswordDigest::verify(stored, again), ZVNPasswordDigest::Check::Match);
        QVERIFY(again.isEmpty());
    }

    void wrongPasswordsMakeTheNextTryWait_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<qint64>("wait");
        // The wait is 1000 ms after the first failure and doubles with each further one: 5
        // failures give 1000 * 16 = 16000. The sixth would give 32000 and is capped at 30000.
        QTest::newRow("none") << 0 << qint64(0);
        QTest::newRow("1") << 1 << qint64(1000);
        QTest::newRow("2") << 2 << qint64(2000);
        QTest::newRow("3") << 3 << qint64(4000);
        QTest::newRow("5") << 5 << qint64(16000);
        QTest::newRow("6 capped") << 6 << qint64(30000);
        // Doubling without a stop would give 1000 times 2 to the power of 39 here, far past 32
        // bits; the result must still be the cap.
        QTest::newRow("40 capped") << 40 << qint64(30000);
    }
    void wrongPasswordsMakeTheNextTryWait()
    {
        QFETCH(int, failures);
        QFETCH(qint64, wait);
        qint64 now = 5000;
        ZVNPasswordBackoff backoff([&now] { return now; });
        // All failures fall at the same moment of the test clock. The wait follows from their
        // number and is not added up: 3 failures give 4000 ms, not 1000 + 2000 + 4000.
        for (int i = 0; i < failures; ++i)
            backoff.recordFailure(QStringLiteral("Private"), QStringLiteral("anna"));
        QCOMPARE(backoff.remainingMs(QStringLiteral("Private"), QStringLiteral("anna")), wait);
        // Another user and the same user of another binder are not held up.
        QCOMPARE(backoff.remainingMs(QStringLiteral("Private"), QStringLiteral("ben")), qint64(0));
        QCOMPARE(backoff.remainingMs(QStringLiteral("Business"), QStringLiteral("anna")), qint64(0));
        now += wait / 2;
        // Written as a difference so that it also holds for an odd wait and for 0. After one
        // failure, 500 of the 1000 ms are left.
        QCOMPARE(backoff.remainingMs(QStringLiteral("Private"), QStringLiteral("anna")), wait - wait / 2);
        now += wait;
        // The clock now stands half a wait past the end, and the remainder stops at 0 instead of
        // turning negative.
        QCOMPARE(backoff.remainingMs(QStringLiteral("Private"), QStringLiteral("anna")), qint64(0));
        // The wait keeps growing until a right password clears it.
        backoff.recordFailure(QStringLiteral("Private"), QStringLiteral("anna"));
        // A wait that has run out does not reset the count. The row with 3 failures now waits 8000
        // ms for its fourth, and the row with none starts at 1000 ms.
        QCOMPARE(backoff.remainingMs(QStringLiteral("Private"), QStringLiteral("anna")),
                 ZVNPasswordBackoff::delayAfterFailures(failures + 1));
        backoff.recordSuccess(QStringLiteral("Private"), QStringLiteral("anna"));
        QCOMPARE(backoff.remainingMs(QStringLiteral("Private"), QStringLiteral("anna")), qint64(0));
    }

    // Takes one prompt through its outcomes in a fixed order. Each step builds on the one before:
    // the first failure starts the wait, the clock ends it, and the success clears the count and
    // replaces the digest.
    void promptUnlocksRefusesAndUpgrades()
    {
        qint64 now = 0;
        ZVNPasswordBackoff backoff([&now] { return now; });
        ZVNData data;
        const QString weak = protectionTestDigest(QStringLiteral("right"));
        // Ben is both administrator and current user, so it shows when Anna's unlocking changes
        // the one and leaves the other. Carl's digest is not an argon2id text.
        data.setUsers(
            protectionTestUsers({{QStringLiteral("anna"), weak},
                                 {QStringLiteral("ben"), protectionTestDigest(QStringLiteral("his"))},
                                 {QStringLiteral("carl"), QStringLiteral("1234567")}},
                                QStringLiteral("ben")));
        ZVNPasswordPrompt prompt(backoff);
        prompt.setBinder(QStringLiteral("Private"), &data);
        QCOMPARE(prompt.users(),
                 (QStringList{QStringLiteral("anna"), QStringLiteral("ben"), QStringLiteral("carl")}));
        QSignalSpy finished(&prompt, &ZVNPasswordPrompt::finished);

        // A wrong password: refused after the check, and the next try at once is refused unchecked.
        QString typed = QStringLiteral("wrong");
        // Checking only says that the worker has started; the verdict arrives through finished.
        // The typed text is already empty when ok() returns, not just when the check ends.
        QCOMPARE(prompt.ok(QStringLiteral("anna"), typed), ZVNPasswordPrompt::Outcome::Checking);
        QVERIFY(typed.isEmpty());
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.last().at(0).value<ZVNPasswordPrompt::Outcome>(),
                 ZVNPasswordPrompt::Outcome::WrongPassword);
        // The second argument of the signal is the wait that this failure has brought, here the
        // 1000 ms of a first one.
        QCOMPARE(finished.last().at(1).toLongLong(), qint64(1000));
        typed = QStringLiteral("right");
        // Even the right password is turned away during the wait, and the answer comes directly.
        // Nothing was verified, so the weak digest is still the stored one.
        QCOMPARE(prompt.ok(QStringLiteral("anna"), typed), ZVNPasswordPrompt::Outcome::Waiting);
        QCOMPARE(ZVNBinderUsers::pwOfU(data.users(), QStringLiteral("anna")), weak);

        // Once the wait is over the right password unlocks, makes her the current user and stores a digest
        // of today's cost.
        now += 1000;
        // The earlier call emptied the string although it refused the try, so the password has to
        // be entered again.
        typed = QStringLiteral("right");
        QCOMPARE(prompt.ok(QStringLiteral("anna"), typed), ZVNPasswordPrompt::Outcome::Checking);
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.last().at(0).value<ZVNPasswordPrompt::Outcome>(),
                 ZVNPasswordPrompt::Outcome::Unlocked);
        QCOMPARE(data.users()->value(QStringLiteral("currentUser")).toString(), QStringLiteral("anna"));
        const QString upgraded = ZVNBinderUsers::pwOfU(data.users(), QStringLiteral("anna"));
        // The prompt can make the new digest only now, while it holds the right password: the old
        // digest does not reveal it.
        QVERIFY(upgraded != weak);
        QVERIFY(!ZVNPasswordDigest::needsRehash(upgraded));
        QCOMPARE(protectionTestPythonVerify(upgraded, QStringLiteral("right")), QStringLiteral("match"));
        QCOMPARE(data.users()->value(QStringLiteral("admin")).toString(), QStringLiteral("ben"));

        // Another user's password does not open her name; an earlier edition's digest is never checked.
        typed = QStringLiteral("his");
        // Checking and not Waiting shows that the successful entry cleared Anna's earlier failure.
        QCOMPARE(prompt.ok(QStringLiteral("anna"), typed), ZVNPasswordPrompt::Outcome::Checking);
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.last().at(0).value<ZVNPasswordPrompt::Outcome>(),
                 ZVNPasswordPrompt::Outcome::WrongPassword);
        typed = QStringLiteral("1234567");
        // This is answered at once, without a worker, although the typed text equals the stored
        // one.
        QCOMPARE(prompt.ok(QStringLiteral("carl"), typed), ZVNPasswordPrompt::Outcome::EarlierDigest);
        typed = QStringLiteral("x");
        // A name that isn't in the record takes the same path as a wrong password, through
        // Checking to WrongPassword, so the outcome does not reveal which users exist.
        QCOMPARE(prompt.ok(QStringLiteral("nobody"), typed), ZVNPasswordPrompt::Outcome::Checking);
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.last().at(0).value<ZVNPasswordPrompt::Outcome>(),
                 ZVNPasswordPrompt::Outcome::WrongPassword);
    }

    void answerForALeftBinderChangesNothing()
    {
        ZVNPasswordBackoff backoff([] { return qint64(0); });
        ZVNData first;
        first.setUsers(protectionTestUsers(
            {{QStringLiteral("anna"), protectionTestDigest(QStringLiteral("pw"))}}, QStringLiteral("anna")));
        ZVNData second;
        // The second binder has the same user with the same password, so a late answer applied to
        // it would look valid. Its current user is "bob", and an unlock by mistake would turn that
        // into "anna".
        second.setUsers(protectionTestUsers(
            {{QStringLiteral("anna"), protectionTestDigest(QStringLiteral("pw"))}}, QStringLiteral("anna")));
        second.setCurrentUser(QStringLiteral("bob"));
        ZVNPasswordPrompt prompt(backoff);
        QSignalSpy finished(&prompt, &ZVNPasswordPrompt::finished);
        QSignalSpy checking(&prompt, &ZVNPasswordPrompt::checkingChanged);
        prompt.setBinder(QStringLiteral("First"), &first);
        QString typed = QStringLiteral("pw");
        QCOMPARE(prompt.ok(QStringLiteral("anna"), typed), ZVNPasswordPrompt::Outcome::Checking);
        // The user switches binder while the check runs: the right password of the first opens nothing.
        prompt.setBinder(QStringLiteral("Second"), &second);
        // checkingChanged comes once when the check starts and once when it is over. The test
        // waits for the second one because finished, which must stay silent here, gives nothing to
        // wait for.
        QTRY_COMPARE_WITH_TIMEOUT(checking.size(), 2, 20000);
        QCOMPARE(finished.size(), 0);
        QCOMPARE(second.users()->value(QStringLiteral("currentUser")).toString(), QStringLiteral("bob"));
    }

    void protectionSheetRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        // The alert is the text checkPasswordGetInfo() returns; an empty one means the entry is
        // accepted.
        QTest::addColumn<QString>("alert");
        QTest::newRow("valid") << QStringLiteral("cleo") << QStringLiteral("a") << QStringLiteral("a")
                               << QString();
        QTest::newRow("empty name") << QString() << QStringLiteral("a") << QStringLiteral("a")
                                    << QStringLiteral("18");
        // Password and confirmation differ here as well, yet the alert is that of an empty field:
        // empty fields are checked before the comparison.
        QTest::newRow("empty password")
            << QStringLiteral("cleo") << QString() << QStringLiteral("a") << QStringLiteral("18");
        QTest::newRow("empty confirmation")
            << QStringLiteral("cleo") << QStringLiteral("a") << QString() << QStringLiteral("18");
        QTest::newRow("passwords differ")
            << QStringLiteral("cleo") << QStringLiteral("a") << QStringLiteral("b") << QStringLiteral("63");
        QTest::newRow("name of another row")
            << QStringLiteral("ben") << QStringLiteral("a") << QStringLiteral("a") << QStringLiteral("64");
        // The selected row is left out of the search for duplicates; otherwise a user could not
        // change the password and keep the name.
        QTest::newRow("own name again")
            << QStringLiteral("anna") << QStringLiteral("a") << QStringLiteral("a") << QString();
    }
    void protectionSheetRules()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, alert);
        ZVNProtectDocumentModel model;
        // These rules don't look into the digests, so short texts stand in for them.
        model.setupWithUsers(protectionTestUsers(
            {{QStringLiteral("anna"), QStringLiteral("d1")}, {QStringLiteral("ben"), QStringLiteral("d2")}},
            QStringLiteral("anna")));
        // The selection tells the model which row is being edited. With row 0, "anna" is her own
        // name and "ben" belongs to another row.
        model.select(0);
        QCOMPARE(model.checkPasswordGetInfo(name, password, confirmation), alert);
    }

    void firstUserBecomesAdministratorAndOthersAreLimited()
    {
        ZVNProtectDocumentModel model;
        // No users record at all is how an unprotected binder is given to the model.
        model.setupWithUsers(std::nullopt);
        QVERIFY(model.noProtection());
        QVERIFY(!model.updateUI().plus);
        // False switches protection on; until then no user can be added, as the disabled plus
        // button above shows.
        model.removeProtection(false);
        QVERIFY(model.add());
        // Fills the row that add() has just made. As the first user, "anna" becomes administrator
        // and current user at once.
        model.saveSelection(QStringLiteral("anna"), QStringLiteral("d1"));
        QCOMPARE(model.allUsersDict().value(QStringLiteral("admin")).toString(), QStringLiteral("anna"));
        QCOMPARE(model.allUsersDict().value(QStringLiteral("currentUser")).toString(),
                 QStringLiteral("anna"));
        QVERIFY(model.result().has_value());
        // Her own row cannot go; the check box empties everything and OK then stores no protection.
        model.select(0);
        QVERIFY(!model.remove());
        model.removeProtection(true);
        // An empty optional, not a record without users, stands for no protection.
        QVERIFY(!model.result().has_value());

        // Ben, not the administrator, changes only his own row.
        QVariantMap users = protectionTestUsers(
            {{QStringLiteral("anna"), QStringLiteral("d1")}, {QStringLiteral("ben"), QStringLiteral("d2")}},
            QStringLiteral("anna"));
        // The helper made "anna" the current user too, so this is what turns Ben into a user
        // without the administrator's rights.
        users.insert(QStringLiteral("currentUser"), QStringLiteral("ben"));
        // Setting up again replaces everything the model held from the first half of the test.
        model.setupWithUsers(users);
        QVERIFY(!model.updateUI().checkBoxEnabled);
        QVERIFY(!model.add());
        model.select(0);
        QVERIFY(!model.canModify());
        QVERIFY(!model.remove());
        model.select(1);
        QVERIFY(model.canModify());
        model.saveSelection(QStringLiteral("benjamin"), QStringLiteral("d3"));
        // The current user is recorded by name, so it has to follow the rename, or it would point
        // to a row that no longer exists. The administrator is another user and stays as she was.
        QCOMPARE(model.allUsersDict().value(QStringLiteral("currentUser")).toString(),
                 QStringLiteral("benjamin"));
        QCOMPARE(model.allUsersDict().value(QStringLiteral("admin")).toString(), QStringLiteral("anna"));
        QCOMPARE(ZVNBinderUsers::pwOfU(model.result(), QStringLiteral("benjamin")), QStringLiteral("d3"));
        // A cancelled new row leaves nothing behind; the binder's own record was never touched.
        QCOMPARE(users.value(QStringLiteral("currentUser")).toString(), QStringLiteral("ben"));
    }

    void onlyTheRenamedBinderSkipsThePassword()
    {
        protectionTestFreshPackage();
        auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
        QVERIFY(manager.createDocumentNamed(QStringLiteral("Business")));
        protectionTestProtectCurrent();
        // "Private" has no users yet when it is opened here. Both binders are protected before the
        // spies are attached, so the counts below start from zero.
        QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Private")));
        protectionTestProtectCurrent();
        QSignalSpy asked(&manager, &ZVNDocumentsManager::protectionCheckRequested);
        QSignalSpy kept(&manager, &ZVNDocumentsManager::protectedBinderStaysUnlocked);

        // The rename reopens the unlocked binder without a prompt.
        QVERIFY(manager.renameCurrentDocument(QStringLiteral("Home")));
        QCOMPARE(manager.currentBinderName(), QStringLiteral("Home"));
        QCOMPARE(asked.size(), 0);
        // The manager reports the skipped check with a signal of its own, so exactly one of the
        // two spies moves at each opening of a protected binder.
        QCOMPARE(kept.size(), 1);
        // Every later opening asks, the renamed binder's included.
        QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Business")));
        QCOMPARE(asked.size(), 1);
        QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Home")));
        // "Home" is the renamed binder; leaving it for "Business" has ended its exemption.
        QCOMPARE(asked.size(), 2);
        QCOMPARE(kept.size(), 1);
        // Asked directly, with "Home" still open, the manager again wants the password: the
        // exemption covered a single reopening.
        QCOMPARE(manager.checkProtection(), ZVNDocumentsManager::ProtectionCheck::PasswordAsked);
        // The manager is shared by the whole process, so no protected binder is left open in it.
        manager.closeAllDocuments();
    }
};

ZV_TEST_CLASS(BinderProtection)
#include "tst_BinderProtection.moc"
