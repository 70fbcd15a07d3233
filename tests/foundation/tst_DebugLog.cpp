/*
 * Checks that the debug log drops the text and path handed to it and creates no file, and that
 * calling an unimplemented method warns with its name and class.
 */
#include "TestMain.h"
#include "foundation/ZVNDebugLogManager.h"

#include <QDir>
#include <QTest>

class TestDebugLog : public QObject
{
    Q_OBJECT
private slots:
    // Nothing handed to the debug log may be kept or written anywhere.
    void keepsNothing()
    {
        ZVNDebugLogManager& log = ZVNDebugLogManager::sharedDebugLogManager();
        log.setZolvanDebugLogPath(zvtest::isolatedRoot() + QStringLiteral("/debug.log"));
        log.addToFileLog(QStringLiteral("password=secret"), this);
        QCOMPARE(log.fileLog(), QStringLiteral(""));
        QVERIFY(!QFile::exists(zvtest::isolatedRoot() + QStringLiteral("/debug.log")));
        log.clearZolvanDebugLog();
        QVERIFY(log.zolVanDebugLogPath().isNull());
    }

    void warnsOfMissingOverride()
    {
        // Must precede the call: QTest then expects exactly this warning and fails the test if it
        // does not come.
        QTest::ignoreMessage(QtWarningMsg,
                             "\n\nZolvan\nMethod <logout> in class <ZVNConnector> has not been implemented but called\n\n");
        logEmptyImplementation("logout", "ZVNConnector");
    }
};

ZV_TEST_CLASS(TestDebugLog)
#include "tst_DebugLog.moc"
