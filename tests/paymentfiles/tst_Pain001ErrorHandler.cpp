// The support hand-off of a refused payment file: the bundle is private, complete and reads back (also with
// the system's unzip), the mail program gets an argument list that no text of the mail can turn into a
// command, and a bundle that cannot be made still opens the mail with what failed.
#include "TestMain.h"
#include "foundation/Localization.h"
#include "model/AllPayments.h"
#include "paymentfiles/ZVNPain001ErrorHandler.h"
#include "platform/Archive.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Hands refused payment files to ZVNPain001ErrorHandler and checks the bundle on disk against the
// mail that announces it. The handler gets the payments, the refused XML and the reason when it is
// built; the target folder and the mail opener must be set before sendStuff(), which returns the
// failures, the zip path and the bundle folder. RecordedMail takes the place of the mail program
// in those tests and must outlive the handler's use of the opener. The argument test skips the
// handler object and calls the static openMailWithAttachment() with a stub script found through
// PATH.
struct RecordedMail
{
    QStringList fields; // address, subject, body, attachment
    // Counted apart from the fields, which hold just the latest mail, so that a second mail for
    // the same refusal would be noticed.
    int calls = 0;
};

// The returned lambda keeps a reference to the caller's record, overwrites its fields on each call
// and reports success, so the handler carries on as if a mail program had opened. The unnamed last
// parameter is ignored.
ZVNPain001ErrorHandler::MailOpener recordingOpener(RecordedMail& mail)
{
    return [&mail](const QString& address, const QString& subject, const QString& body, const QString& attachment,
                   QStringList*) {
        ++mail.calls;
        mail.fields = {address, subject, body, attachment};
        return true;
    };
}

// Sets nothing but the beneficiary. The refused XML is passed to the handler separately, so these
// payments needn't match it.
PaymentList twoPayments()
{
    PaymentList payments;
    for (const char* name : {"Muster AG", "Beta GmbH"}) {
        auto payment = AllPayments::newPaymentOfClass(QStringLiteral("PaymentVP"));
        payment->setValueForKey(QStringLiteral("beneficiary"), QString::fromLatin1(name));
        payments.append(payment);
    }
    return payments;
}

// A file that can't be opened gives an empty array, which fails the comparison made by the caller.
QByteArray handlerFileBytes(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

// Each test works in a temporary folder of its own, which is deleted with its content when the
// test returns.
class Pain001ErrorHandlerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    void bundleIsPrivateCompleteAndReadsBack()
    {
        QTemporaryDir dir;
        // The umlaut is there for the encoding: "ü" is one character in the string but two bytes
        // in UTF-8, so a file written in Latin-1 would fail the byte comparison below.
        const QString refused = QStringLiteral("<Document>Zürich</Document>");
        ZVNPain001ErrorHandler handler(twoPayments(), refused, QStringLiteral("element 'Cdtr': missing 'Nm'"));
        handler.setFailedValidationFolder(dir.path());
        RecordedMail mail;
        handler.setMailOpener(recordingOpener(mail));
        const auto sent = handler.sendStuff();
        QVERIFY2(sent.failures.isEmpty(), qPrintable(sent.failures.join(QLatin1Char('\n'))));
        QCOMPARE(mail.calls, 1);
        QCOMPARE(mail.fields.at(1), QStringLiteral("XML schema validation error:"));
        QCOMPARE(mail.fields.at(3), sent.zipPath);
        // The mail names the bundle by file name alone, without its folder. The labels are looked
        // up through the same localisation, so the check doesn't depend on the language in use.
        const QString zipName = QFileInfo(sent.zipPath).fileName();
        QVERIFY(mail.fields.at(2).contains(localizedMiscString(QStringLiteral("mailReferenceLabel")) + zipName));
        QVERIFY(mail.fields.at(2).contains(localizedMiscString(QStringLiteral("mailXMLValidationError"))));
        // Only the user may enter the support folder and read what it holds.
        const QFileInfo support(QFileInfo(sent.zipPath).absolutePath());
        // The mask keeps just the bits that must be off, so equality with an empty set means that
        // none of them is set; a folder with mode 0700 passes. On a folder the execute bit is the
        // right to enter it.
        QCOMPARE(support.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
        QCOMPARE(QFileInfo(sent.zipPath).permissions() & QFileDevice::ReadOther, QFileDevice::Permissions());

        const QString bundle = QFileInfo(sent.bundleFolder).fileName();
        // Runs only where unzip is installed; the extraction further down checks the content in
        // any case.
        if (const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip")); !unzip.isEmpty()) {
            QProcess list;
            list.start(unzip, {QStringLiteral("-Z1"), sent.zipPath});
            QVERIFY(list.waitForFinished(30000));
            QStringList members = QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'),
                                                                                        Qt::SkipEmptyParts);
            // The folder's own entry is dropped, so the list matches whether or not the archive
            // stores one.
            members.removeAll(bundle + QLatin1Char('/'));
            // Sorting makes the order inside the archive irrelevant. Capitals come before small
            // letters, so "Error.txt" and "Payments.ZVDrag" stand before "pain.001.xml".
            members.sort();
            QCOMPARE(members, (QStringList{bundle + QStringLiteral("/Error.txt"),
                                           bundle + QStringLiteral("/Payments.ZVDrag"),
                                           bundle + QStringLiteral("/pain.001.xml")}));
        }
        QString error;
        const auto extracted = Archive::extractToNewFolder(sent.zipPath, dir.path(), &error);
        QVERIFY2(extracted, qPrintable(error));
        const QDir back(QDir(*extracted).filePath(bundle));
        QCOMPARE(handlerFileBytes(back.filePath(QStringLiteral("pain.001.xml"))), refused.toUtf8());
        QCOMPARE(handlerFileBytes(back.filePath(QStringLiteral("Error.txt"))), QByteArray("element 'Cdtr': missing 'Nm'"));
        // The payments archive is checked by size alone; its content isn't decoded here.
        QVERIFY(handlerFileBytes(back.filePath(QStringLiteral("Payments.ZVDrag"))).size() > 100);
    }

    // Whatever the subject and body hold, xdg-email receives them as arguments, one each.
    void mailProgramGetsAnArgumentList()
    {
        QTemporaryDir dir;
        const QString record = dir.filePath(QStringLiteral("arguments"));
        const QString stub = dir.filePath(QStringLiteral("xdg-email"));
        QFile script(stub);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The stub writes a zero byte after each argument. An argument can't contain one, so the
        // line break inside the body doesn't split it in the record.
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$ZV_XDG_EMAIL_RECORD\"\n");
        // Closed before it is run: the text must be on disk, and Linux refuses to execute a file
        // that is still open for writing.
        script.close();
        QFile::setPermissions(stub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        // The stub's folder goes in front, so that it is found before an installed xdg-email,
        // while the rest of PATH still serves the shell.
        qputenv("PATH", dir.path().toUtf8() + ':' + path);
        qputenv("ZV_XDG_EMAIL_RECORD", record.toUtf8());
        // A shell that got to see this text would run the touch command and leave a file "pwned"
        // in the folder; the last check looks for it.
        const QString body = QStringLiteral("line 1\n$(touch %1/pwned); `id` \"q\" 'r' & more").arg(dir.path());
        QStringList arguments;
        const bool opened = ZVNPain001ErrorHandler::openMailWithAttachment(
            QStringLiteral("help@example.org"), QStringLiteral("XML schema validation error:"), body,
            dir.filePath(QStringLiteral("a b.zip")), &arguments);
        // Restored before the first check, because a failed QVERIFY leaves the test at once and
        // later tests would still find the stub.
        qputenv("PATH", path);
        QVERIFY(opened);
        // The call may return before the stub has finished. The shell creates the record empty
        // before it writes, so the test waits for content, not for the file, and then a little
        // longer for the remaining arguments.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(record).size() > 0, 10000);
        QTest::qWait(200);
        QStringList received = QString::fromUtf8(handlerFileBytes(record)).split(QChar(0));
        // Each argument ends with a zero byte, so splitting leaves an empty piece at the end: "a",
        // zero, "b", zero gives "a", "b" and "".
        received.removeLast();
        QCOMPARE(received, arguments);
        // Body and attachment path must each arrive as one element, in spite of the line break in
        // the one and the space in the other.
        QCOMPARE(received, (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"),
                                        QStringLiteral("XML schema validation error:"), QStringLiteral("--body"), body,
                                        QStringLiteral("--attach"), dir.filePath(QStringLiteral("a b.zip")),
                                        QStringLiteral("help@example.org")}));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("pwned"))));
    }

    // A bundle that cannot be written still opens the mail, which says what failed; nothing lands in the
    // shared temporary folder instead.
    void failedBundleStillOpensTheMail()
    {
        QTemporaryDir dir;
        // A plain file stands where the handler needs a folder, so "blocker/failed" can't be
        // created, whatever rights the user running the test has.
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Taken after the test's own folder exists, so that one is already part of the snapshot.
        const QStringList tempBefore = QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        ZVNPain001ErrorHandler handler(twoPayments(), QStringLiteral("<Document/>"), QStringLiteral("reason"));
        handler.setFailedValidationFolder(dir.filePath(QStringLiteral("blocker/failed")));
        RecordedMail mail;
        handler.setMailOpener(recordingOpener(mail));
        const auto sent = handler.sendStuff();
        QVERIFY(!sent.failures.isEmpty());
        QVERIFY(sent.zipPath.isEmpty());
        QCOMPARE(mail.calls, 1);
        QVERIFY(mail.fields.at(3).isEmpty());
        QVERIFY(mail.fields.at(2).contains(
            localizedMiscString(QStringLiteral("alertXMLValidationContactSupportBodyFailure"))));
        // The mail carries the text of the first failure; the earlier check that the list isn't
        // empty makes constFirst() valid here.
        QVERIFY(mail.fields.at(2).contains(sent.failures.constFirst()));
        const QStringList tempAfter = QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // Other programs may use the temporary folder meanwhile, so just new entries ending in
        // ".zip" count as a bundle gone astray.
        for (const QString& entry : tempAfter)
            QVERIFY2(tempBefore.contains(entry) || !entry.endsWith(QLatin1String(".zip")), qPrintable(entry));
    }
};

ZV_TEST_CLASS(Pain001ErrorHandlerTest)
#include "tst_Pain001ErrorHandler.moc"
