// The bank log of a running application: the export's and the ISO intake's entries reach the binder shown
// and the shared file through the services the application installs, and "Show bank log" shows them.
#include "AppRun.h"
#include "TestMain.h"
#include "app/ApplicationShell.h"
#include "app/ZVNAppController.h"
#include "app/ZVNAppServices.h"
#include "app/ui/ZVNAppWindows.h"
#include "app/ui/ZVNBinderManagementWindows.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connection/ZVNBankConnectionLog.h"
#include "connection/ZVNURLConnection.h"
#include "connection/ui/ZVNLogWindow.h"
#include "database/ZVNDocumentsManager.h"
#include "foundation/DataTreePaths.h"
#include "foundation/PathUtilities.h"
#include "foundation/SynchronousRequestSender.h"
#include "model/ExportServices.h"
#include "preferences/ZVNAppsPreferences.h"
#include "statements/iso20022/ISOIntakeServices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

using AppBankLogRun = AppRun;

} // namespace

class AppBankLog : public QObject
{
    Q_OBJECT
private slots:
    void init() { appRunRemoveEverything(); }
    void cleanupTestCase() { appRunRemoveEverything(); }

    void exportAndIntakeEntriesReachTheLog()
    {
        AppBankLogRun run;
        ZVNDocument* document = run.startWithFirstBinder(QStringLiteral("Household"));
        QVERIFY(document);
        QVERIFY(ZVNBankConnectionLog::installed());
        QVERIFY(dynamic_cast<const ZVNURLConnection*>(&SynchronousRequestSender::current()));

        ExportServices::current().logBankMessageOfTypeForBank(QStringLiteral("pain001 file written"), 30,
                                                              QStringLiteral("BKB"));
        ISOIntakeServices::current().logBankMessageOfTypeForBank(QStringLiteral("2 payments rejected"), 38,
                                                                 QStringLiteral("ZKB"));
        const QString log = document->zvnData().log();
        QVERIFY2(log.contains(QStringLiteral("pain001 file written")) &&
                     log.contains(QStringLiteral("2 payments rejected")),
                 qPrintable(log));
        // The shared file is saved on the next turn of the event loop.
        QTRY_VERIFY2(ZVNBankConnectionLog::readSharedLog(sharedBankLogsPath())
                         .value(QStringLiteral("Household"))
                         .contains(QStringLiteral("2 payments rejected")),
                     qPrintable(ZVNBankConnectionLog::readSharedLog(sharedBankLogsPath()).keys().join(u',')));

        ZVNLogWindow* window = showBankLogWindow();
        QVERIFY(window);
        QVERIFY(window->textView()->toPlainText().contains(QStringLiteral("pain001 file written")));
        window->close();
        // An entry logged just before the program quits is in the file the next start reads.
        ExportServices::current().logBankMessageOfTypeForBank(QStringLiteral("last words"), 30,
                                                              QStringLiteral("BKB"));
        run.controller.applicationWillTerminate();
        QVERIFY(ZVNBankConnectionLog::readSharedLog(sharedBankLogsPath())
                    .value(QStringLiteral("Household"))
                    .contains(QStringLiteral("last words")));
    }
};

ZV_TEST_CLASS(AppBankLog)
#include "tst_AppBankLog.moc"
