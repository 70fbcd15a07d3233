// links: zv_connectors
// The UBS statement answer split and stored: one answer holding the statements of 10 own accounts with
// 10,000 transactions each, handed to the connector's answer handler, which reads it in one pass and stores
// one OFX file per account in its download folder. Goals: <= 1 s, and a peak memory of at most 4 times the
// answer's size. Counters: "answer_MB", "files", "peak_MB" (the rise of the resident set's peak during the
// handling) and "peak_per_answer" (that rise divided by the answer's size).
//
// Run: scripts/bench UBSStatements (or build-bench/benches/bench_UBSStatements).
#include "ConnectorBenchMain.h"
#include "BenchMemory.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connectors/ubs/ZVNConnectorUBS.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNSharedMyAccountsManager.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/DataTreePaths.h"
#include "model/MyAccount.h"
#include "model/MyAccountBankTables.h"
#include "model/ZVNAppAccountRules.h"
#include "platform/HttpSession.h"
#include "rules/AccountRules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The database and the answer are built apart and meet only in ubsBenchIban(): the same account
// number gives the same IBAN in both, so each statement in the answer belongs to an own account.
// The connector is set up from that database, and the rounds then hand it one and the same answer.
// Only the handler call is timed; clearing the folders and reading the memory happen with the
// timer paused.
constexpr int kAccounts = 10;
constexpr int kTransactions = 10000;
const QString ubsBenchContract = QStringLiteral("12345678");

// A UBS IBAN (clearing 230).
QString ubsBenchIban(int account)
{
    // Account 3 gives the number 12345603. The number keeps its eight digits only for accounts 0
    // to 9, so a larger kAccounts would change its length.
    return ibanWithClearingAndAccount(QStringLiteral("1234560%1").arg(account), QStringLiteral("230"));
}

// Finds the number by searching the bank tables for the short name, so none is fixed here; -1
// means that no ID below 100 carries it.
qint64 ubsBenchConnectionInterface()
{
    for (qint64 id = 0; id < 100; ++id)
        if (MyAccountBankTables::shortNameOfConnectionInterfaceID(id) == QLatin1String("UBS"))
            return id;
    return -1;
}

QByteArray ubsBenchAnswer()
{
    QByteArray answer =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<OFX><SIGNONMSGSRSV1><SONRS>"
        "<STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS><DTSERVER>20240201120000"
        "</DTSERVER><LANGUAGE>GER</LANGUAGE></SONRS></SIGNONMSGSRSV1><BANKMSGSRSV1>\n";
    for (int account = 0; account < kAccounts; ++account) {
        answer +=
            "<STMTTRNRS><TRNUID>ZLV-" + QByteArray::number(account) +
            "</TRNUID><STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS><STMTRS><CURDEF>CHF</CURDEF>"
            "<BANKACCTFROM><BANKID>230</BANKID><ACCTID>" +
            ubsBenchIban(account).toLatin1() +
            "</ACCTID><ACCTTYPE>CHECKING</ACCTTYPE></BANKACCTFROM><BANKTRANLIST><DTSTART>20230101"
            "</DTSTART><DTEND>20240131</DTEND>\n";
        // The FITID joins account and running number, such as "3-17", so none occurs twice in the
        // answer. The amounts repeat after 997 transactions: i = 0 gives -0.35 and i = 1000 gives
        // -3.35.
        for (int i = 0; i < kTransactions; ++i)
            answer += "<STMTTRN><TRNTYPE>DEBIT</TRNTYPE><DTPOSTED>20230615</DTPOSTED><TRNAMT>-" +
                      QByteArray::number(i % 997) + ".35</TRNAMT><FITID>" + QByteArray::number(account) +
                      "-" + QByteArray::number(i) + "</FITID><NAME>Muster AG</NAME><MEMO>Rechnung " +
                      QByteArray::number(i) + "</MEMO></STMTTRN>\n";
        answer += "</BANKTRANLIST><LEDGERBAL><BALAMT>1234.50</BALAMT><DTASOF>20240131</DTASOF></LEDGERBAL>"
                  "</STMTRS></STMTTRNRS>\n";
    }
    return answer + "</BANKMSGSRSV1></OFX>\n";
}

// A database whose binder holds the ten own accounts of the contract.
bool ubsBenchDatabase()
{
    QList<std::shared_ptr<MyAccount>> accounts;
    QList<ZVNSharedMyAccountsManager::BinderAccount> rows;
    for (int i = 0; i < kAccounts; ++i) {
        auto own = MyAccount::create();
        own->setMyAccountName(QStringLiteral("Konto %1").arg(i));
        own->setMyIBAN(ubsBenchIban(i));
        own->setMyAccount(ubsBenchIban(i));
        own->setMyClearing(QStringLiteral("230"));
        own->setConnectionInterfaceIdentifier(ubsBenchConnectionInterface());
        own->setMyTelebankingContract(ubsBenchContract);
        own->setWantsDownload(true);
        accounts << own;
        // Both lists hold the same MyAccount object, so the binder and the shared accounts manager
        // see one account and not two copies.
        rows << ZVNSharedMyAccountsManager::BinderAccount(QStringLiteral("Bench"), own);
    }
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    if (!manager.createEmptyDatabase(QStringLiteral("Bench")))
        return false;
    ZVNData& data = manager.currentDocument()->zvnData();
    // The list is replaced through the reference, so the index has to be built again right after
    // it.
    data.allMyAccounts() = accounts;
    data.indexMyAccounts(data.allMyAccounts());
    ZVNSharedMyAccountsManager::sharedMyAccountsManager().resetWithAllMyAccounts(rows);
    return true;
}

void BM_UBSStatementAnswerSplitAndStored(benchmark::State& state)
{
    if (!ubsBenchDatabase()) {
        state.SkipWithError("the database could not be made");
        return;
    }
    ZVNConnectorUBS connector;
    connector.setupWithMyAccount(
        ZVNDocumentsManager::sharedDocumentsManager().currentDocument()->zvnData().allMyAccounts().first(),
        false);
    // Built once before the loop, so the answer's own bytes are already in the resident set when a
    // round reads its starting value and do not count in the rise.
    HttpResponse response;
    response.status = 200;
    response.body = ubsBenchAnswer();
    const QString bankFolder = downloadsFolderPath() + QStringLiteral("/UBS");
    qint64 peakRise = 0;
    qsizetype files = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Removes what the round before stored, so every round writes its files anew. In the first
        // round a folder may not exist yet; entryList() is then empty.
        for (int i = 0; i < kAccounts; ++i)
            for (const QString& name :
                 QDir(bankFolder + QLatin1Char('/') + ubsBenchIban(i)).entryList(QDir::Files))
                QFile::remove(bankFolder + QLatin1Char('/') + ubsBenchIban(i) + QLatin1Char('/') + name);
        // The peak is reset before the starting value is read, otherwise a higher peak from
        // building the answer or from an earlier round would be counted as this one's.
        BenchMemory::resetPeakRss();
        const qint64 before = BenchMemory::procStatusKb("VmRSS:");
        state.ResumeTiming();
        connector.dealMT940DownloadFileResponsePacked(response);
        state.PauseTiming();
        // The worst round is kept, not the last.
        peakRise = std::max(peakRise, BenchMemory::procStatusKb("VmHWM:") - before);
        files = connector.mt940Successes().size();
        state.ResumeTiming();
    }
    const double answerMB = double(response.body.size()) / (1024.0 * 1024.0);
    state.counters["answer_MB"] = answerMB;
    state.counters["files"] = double(files);
    // The rise is in kB and the answer's size in units of 1024 * 1024 bytes, so both end up in the
    // same MB: a rise of 40960 is 40 MB, and with an answer of 20 MB the ratio is 2.
    state.counters["peak_MB"] = double(peakRise) / 1024.0;
    state.counters["peak_per_answer"] = double(peakRise) / 1024.0 / answerMB;
    // Looks at the count after the last round, which must be that of one answer and not a sum over
    // the rounds.
    if (files != kAccounts)
        state.SkipWithError("not every statement was stored");
}
BENCHMARK(BM_UBSStatementAnswerSplitAndStored)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return runConnectorBenchmarks(argc, argv);
}
