// The child process of the two-process tests of this folder (not a test of its own: it does nothing
// unless ZV_CONNECTION_CHILD says what to do). It works in the parent's folders (ZV_CONNECTION_CHILD_ROOT).
//   names: takes 50 statement file names of one day and prints each as "NAME:<name>".
//   kill:  logs bank messages and stores downloads without end, printing "READY" once started.
//   shared: loads the shared file ZV_CONNECTION_CHILD_KIND at ZV_CONNECTION_CHILD_PATH, prints "READY",
//           waits for a line on its input, then makes ZV_CONNECTION_CHILD_COUNT changes of its own.
#include "ConnectionChildWork.h"
#include "SharedFilesWork.h"
#include "TestMain.h"
#include "connection/ZVNBankConnectionLog.h"
#include "connection/ZVNDatesForRequests.h"
#include "connection/ZVNDownloadedFiles.h"

#include <QTest>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

class ChildLogStore : public ZVNBankConnectionLog::Store
{
public:
    QString text;
    QString binderLog() const override { return text; }
    void setBinderLog(const QString& value) override { text = value.right(4096); }
    QString binderName() const override { return QStringLiteral("Household"); }
};

} // namespace

class TestConnectionChild : public QObject
{
    Q_OBJECT
private slots:
    void run()
    {
        const QByteArray work = qgetenv("ZV_CONNECTION_CHILD");
        if (work.isEmpty())
            QSKIP("run by the two-process tests only");
        qputenv("ZOLVAN_ROOT", qgetenv("ZV_CONNECTION_CHILD_ROOT"));
        if (work == "names") {
            for (int i = 0; i < 50; ++i) {
                ZVNDatesForRequests dates(QStringLiteral("BKB"), {}, QStringLiteral("C"));
                const QString name = dates.filenameWithFromDateForRequest(
                    QStringLiteral("01.01.2024"), QStringLiteral("31.01.2024"), false);
                std::printf("NAME:%s\n", qPrintable(name));
                std::fflush(stdout);
            }
            return;
        }
        if (work == "shared") {
            SharedFilesWork store(qEnvironmentVariable("ZV_CONNECTION_CHILD_KIND"),
                                  qEnvironmentVariable("ZV_CONNECTION_CHILD_PATH"));
            std::printf("READY\n");
            std::fflush(stdout);
            std::string go;
            std::getline(std::cin, go);
            const int count = qEnvironmentVariableIntValue("ZV_CONNECTION_CHILD_COUNT");
            for (int n = 0; n < count; ++n)
                store.change(QStringLiteral("child"), n);
            return;
        }
        if (work == "kill") {
            ChildLogStore store;
            ZVNBankConnectionLog log(&store);
            const QByteArray statement = connectionChildStatement();
            bool ready = false;
            for (int i = 0;; ++i) {
                log.logBankMessageOfTypeForBank(QStringLiteral("statement %1 stored").arg(i), 3,
                                                QStringLiteral("TST"));
                ZVNDownloadedFiles::store(statement, connectionChildFolder(),
                                          QStringLiteral("2024013120240101.STA"));
                QCoreApplication::processEvents(); // the shared log is saved on the turn of the loop
                if (!ready) {
                    std::printf("READY\n");
                    std::fflush(stdout);
                    ready = true;
                }
            }
        }
    }
};

ZV_TEST_CLASS(TestConnectionChild)
#include "tst_ConnectionChild.moc"
