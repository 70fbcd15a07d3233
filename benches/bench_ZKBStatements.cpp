// links: zv_connectors
// A ZKB statement download's answer carrying 100,000 MT940 entries (100 daily messages of 1,000 entries, zipped
// and in Base64 inside the SOAP answer) handed to the connector's answer handler: read, decoded, unpacked and
// split into its messages on a worker, then each message filed on the main thread, one per turn of its event
// loop. Goals: the whole within 1 s, the main thread never held up for more than 100 ms. Counters:
// "answer_MB", "total_ms" (from handing the answer over to the last message filed), "longest_pause_ms" (the
// main thread's longest gap between two turns of its event loop meanwhile), "handover_ms" (of that, the
// answer's handler before the work goes to the worker) and "files" (messages filed).
//
// Run: scripts/bench ZKBStatements (or build-bench/benches/bench_ZKBStatements).
#include "ConnectorBenchMain.h"
#include "BenchPauses.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connection/ZVNDatesForRequests.h"
#include "connectors/zkb/ZVNConnectorZKB.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNSharedMyAccountsManager.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/DataTreePaths.h"
#include "model/MyAccount.h"
#include "model/MyAccountBankTables.h"
#include "model/ZVNAppAccountRules.h"
#include "platform/Archive.h"
#include "platform/HttpSession.h"
#include "rules/AccountRules.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

constexpr int kMessages = 100;
constexpr int kEntriesPerMessage = 1000;

QString zkbBenchIban()
{
    return ibanWithClearingAndAccount(QStringLiteral("1100-1234.567"), QStringLiteral("700"));
}

qint64 zkbBenchConnectionInterface()
{
    for (qint64 id = 0; id < 100; ++id)
        if (MyAccountBankTables::shortNameOfConnectionInterfaceID(id) == QLatin1String("ZKB"))
            return id;
    return -1;
}

QByteArray zkbBenchAmount(qint64 cents)
{
    return QByteArray::number(cents / 100) + ',' + QByteArray::number(cents % 100).rightJustified(2, '0');
}

// One statement file of kMessages daily messages, each with kEntriesPerMessage credits.
QByteArray zkbBenchStatement()
{
    QByteArray text;
    qint64 balance = 100000;
    const QByteArray account = zkbBenchIban().toLatin1();
    for (int message = 0; message < kMessages; ++message) {
        const QByteArray day = QDate(2024, 1, 1).addDays(message).toString(QStringLiteral("yyMMdd")).toLatin1();
        text += "{1:F01ZKBKCHZZ80A0000000000}{2:I940ZKBKCHZZ80AN}{4:\r\n:20:STMT" + QByteArray::number(message) +
                "\r\n:25:" + account + "\r\n:28C:" + QByteArray::number(message + 1) + "/1\r\n:60F:C" + day +
                "CHF" + zkbBenchAmount(balance) + "\r\n";
        for (int entry = 0; entry < kEntriesPerMessage; ++entry) {
            const qint64 cents = 100 + entry;
            balance += cents;
            text += ":61:" + day + day.mid(2) + "C" + zkbBenchAmount(cents) + "NTRFNONREF//" +
                    QByteArray::number(message * kEntriesPerMessage + entry) + "\r\n:86:Gutschrift Muster AG " +
                    QByteArray::number(entry) + "\r\n";
        }
        text += ":62F:C" + day + "CHF" + zkbBenchAmount(balance) + "\r\n-}";
    }
    return text;
}

QByteArray zkbBenchAnswer(const QString& name)
{
    const std::optional<QByteArray> zip = Archive::zipData(zkbBenchStatement(), name);
    if (!zip)
        return QByteArray();
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope "
           "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Header/><soapenv:Body>"
           "<ns2:DownloadDateienResponse xmlns:ns2=\"http://zkb.elink.invalid/v3_0/xsd\"><datei><name>" +
           name.toLatin1() + "</name><groesse>" + QByteArray::number(zip->size()) + "</groesse><inhalt>" +
           zip->toBase64() + "</inhalt></datei></ns2:DownloadDateienResponse></soapenv:Body></soapenv:Envelope>";
}

bool zkbBenchDatabase()
{
    auto own = MyAccount::create();
    own->setMyAccountName(QStringLiteral("Konto"));
    own->setMyIBAN(zkbBenchIban());
    own->setMyAccount(zkbBenchIban());
    own->setMyClearing(QStringLiteral("700"));
    own->setConnectionInterfaceIdentifier(zkbBenchConnectionInterface());
    own->setMyTelebankingContract(QStringLiteral("1234-5678"));
    own->setWantsDownload(true);
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    if (!manager.createEmptyDatabase(QStringLiteral("Bench")))
        return false;
    ZVNData& data = manager.currentDocument()->zvnData();
    data.allMyAccounts() = {own};
    data.indexMyAccounts(data.allMyAccounts());
    ZVNSharedMyAccountsManager::sharedMyAccountsManager().resetWithAllMyAccounts(
        {ZVNSharedMyAccountsManager::BinderAccount(QStringLiteral("Bench"), own)});
    return true;
}

// The loop's end (no account left) is the logoff: it ends the measured run.
class ZKBBenchConnector : public ZVNConnectorZKB
{
public:
    QEventLoop* loop = nullptr;
    void logoff() override
    {
        if (loop)
            loop->quit();
    }
};

void BM_ZKBStatementAnswerFiled(benchmark::State& state)
{
    if (!zkbBenchDatabase()) {
        state.SkipWithError("the database could not be made");
        return;
    }
    const QString name = QStringLiteral("2024041020240101-1B.STA");
    HttpResponse response;
    response.status = 200;
    response.body = zkbBenchAnswer(name);
    if (response.body.isEmpty()) {
        state.SkipWithError("the answer could not be made");
        return;
    }
    const QVariantMap info{{QStringLiteral("account"), zkbBenchIban()},
                           {QStringLiteral("dateiname"), name},
                           {QStringLiteral("fileName"), QStringLiteral("2024041020240101-1")},
                           {QStringLiteral("auftragId"), QStringLiteral("A1")}};
    const QString folder = downloadsFolderPath() + QStringLiteral("/ZKB/") + zkbBenchIban();
    double longestPause = 0;
    double total = 0;
    double handOver = 0;
    qsizetype files = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(folder).removeRecursively();
        ZKBBenchConnector connector;
        connector.setupWithMyAccount(
            ZVNDocumentsManager::sharedDocumentsManager().currentDocument()->zvnData().allMyAccounts().first(),
            false);
        // No account left to fetch after this answer: its filing ends the loop.
        connector.setDatesForRequestsManager(nullptr);
        QEventLoop loop;
        connector.loop = &loop;
        state.ResumeTiming();

        BenchMainThreadPauses pauses;
        QElapsedTimer clock;
        pauses.start();
        clock.start();
        // The second download of the account: its filing ends the loop.
        connector.dealMt940DownloadFileResponseRetrievedInfo(response, false, info);
        handOver = std::max(handOver, double(clock.nsecsElapsed()) / 1e6);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        total = double(clock.nsecsElapsed()) / 1e6;
        longestPause = std::max(longestPause, pauses.stop());

        state.PauseTiming();
        files = connector.mt940Successes().size();
        state.ResumeTiming();
    }
    state.counters["answer_MB"] = double(response.body.size()) / (1024.0 * 1024.0);
    state.counters["total_ms"] = total;
    state.counters["longest_pause_ms"] = longestPause;
    state.counters["files"] = double(files);
    state.counters["handover_ms"] = handOver;
    if (files != kMessages)
        state.SkipWithError("not every message was filed");
}
BENCHMARK(BM_ZKBStatementAnswerFiled)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return runConnectorBenchmarks(argc, argv);
}
