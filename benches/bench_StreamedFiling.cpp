// links: zv_connection
// The filing at the end of a first connection of three years: five accounts, each delivering one zip of
// 1,100 daily camt.053 statements, unpacked by Archive::extractToNewFolder into the connection's private
// folder and filed by the ISO intake into the accounts' download folders, all in one piece of work of the
// connector's runOnWorker(), whose result hops back to the main thread. Goal: everything filed within 10 s,
// the main thread never held up for more than 100 ms. Counters: "total_ms" (from handing the work over to
// its result on the main thread), "longest_pause_ms" (the main thread's longest gap between two turns of
// its event loop meanwhile), "unpack_ms" (of the total, unpacking the zips), "filed" (statement files filed)
// and "refused".
//
// Run: scripts/bench StreamedFiling (or build-bench/benches/bench_StreamedFiling).
#include "BenchMain.h"
#include "BenchPauses.h"
#include "connection/ZVNConnector.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/DataTreePaths.h"
#include "platform/Archive.h"
#include "platform/AtomicFile.h"
#include "rules/AccountRules.h"
#include "statements/iso20022/ZVNISOManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>

namespace {

constexpr int kFilingAccounts = 5;
constexpr int kFilingDays = 1100;
const QString filingBank = QStringLiteral("KBTG");

class FilingBenchConnector : public ZVNConnector
{
public:
    QString bank() const override { return filingBank; }
};

// The account rules the application installs, as far as the download folders ask them.
class FilingBenchAccountRules : public AccountRulesProvider
{
public:
    bool isSwissIBAN(const QString& text) const override { return ::isSwissIBAN(text); }
};

// A Swiss IBAN of the clearing 784 with its check digits.
QString filingIban(int account)
{
    const QString bban = QStringLiteral("00784%1").arg(account, 12, 10, QLatin1Char('0'));
    // "CH" is 12 17; the check digits are 98 less the remainder of BBAN + "121700" by 97.
    const QString digits = bban + QStringLiteral("121700");
    int remainder = 0;
    for (const QChar c : digits)
        remainder = (remainder * 10 + c.digitValue()) % 97;
    return QStringLiteral("CH%1%2").arg(98 - remainder, 2, 10, QLatin1Char('0')).arg(bban);
}

// One day's statement with three movements, the balance carried from day to day.
QByteArray filingDailyCamt053(const QString& iban, int day, qint64* balanceCents)
{
    const QDate date = QDate(2023, 1, 1).addDays(day);
    const QByteArray when = date.toString(Qt::ISODate).toLatin1();
    const QByteArray id = iban.toLatin1() + '-' + QByteArray::number(day);
    auto amount = [](qint64 cents) {
        return QByteArray::number(cents / 100) + '.' + QByteArray::number(cents % 100).rightJustified(2, '0');
    };
    const QByteArray opening = amount(*balanceCents);
    QByteArray entries;
    for (int i = 0; i < 3; ++i) {
        const qint64 cents = 1000 + day * 7 + i * 113;
        const bool credit = i != 1;
        *balanceCents += credit ? cents : -cents;
        entries += "<Ntry><Amt Ccy=\"CHF\">" + amount(cents) + "</Amt><CdtDbtInd>" +
                   (credit ? "CRDT" : "DBIT") + "</CdtDbtInd><Sts>BOOK</Sts><BookgDt><Dt>" + when +
                   "</Dt></BookgDt><ValDt><Dt>" + when + "</Dt></ValDt><AcctSvcrRef>" + id + '-' +
                   QByteArray::number(i) + "</AcctSvcrRef><AddtlNtryInf>Movement " + QByteArray::number(i) +
                   "</AddtlNtryInf></Ntry>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Document "
           "xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.04\"><BkToCstmrStmt><GrpHdr><MsgId>" +
           id + "</MsgId><CreDtTm>" + when + "T20:00:00</CreDtTm></GrpHdr><Stmt><Id>" + id +
           "</Id><ElctrncSeqNb>" + QByteArray::number(day + 1) + "</ElctrncSeqNb><CreDtTm>" + when +
           "T20:00:00</CreDtTm><Acct><Id><IBAN>" + iban.toLatin1() +
           "</IBAN></Id><Ccy>CHF</Ccy></Acct><Bal><Tp><CdOrPrtry><Cd>OPBD</Cd></CdOrPrtry></Tp><Amt "
           "Ccy=\"CHF\">" +
           opening + "</Amt><CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>" + when +
           "</Dt></Dt></Bal><Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"CHF\">" +
           amount(*balanceCents) + "</Amt><CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>" + when + "</Dt></Dt></Bal>" +
           entries + "</Stmt></BkToCstmrStmt></Document>\n";
}

// The five zips, made once outside the data root.
QStringList filingZips(const QString& folder)
{
    QStringList zips;
    for (int account = 1; account <= kFilingAccounts; ++account) {
        const QString iban = filingIban(account);
        const QString members = folder + QLatin1Char('/') + iban;
        QDir().mkpath(members);
        qint64 balance = 500000;
        for (int day = 0; day < kFilingDays; ++day) {
            QFile file(members + QStringLiteral("/camt053-%1.xml").arg(day, 4, 10, QLatin1Char('0')));
            const QByteArray bytes = filingDailyCamt053(iban, day, &balance);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                return {};
        }
        const QString zip = members + QStringLiteral(".zip");
        if (!Archive::createZip(members, zip))
            return {};
        zips << zip;
    }
    return zips;
}

struct FilingCount
{
    int filed = 0;
    int refused = 0;
    QString firstRefusal;
    double unpackMs = 0; // of the work's time, unpacking the zips

    void refuse(const QString& why)
    {
        if (refused++ == 0)
            firstRefusal = why;
    }
};

// What the connector's work does with the downloaded zips: each unpacked into a folder of its own in the
// private folder, its statements handed one by one to the intake.
FilingCount fileZips(const QStringList& zips, const QString& privateFolder)
{
    FilingCount count;
    ZVNISOManager intake(filingBank);
    for (const QString& zip : zips) {
        QString reason;
        QElapsedTimer unpacking;
        unpacking.start();
        const std::optional<QString> unpacked = Archive::extractToNewFolder(zip, privateFolder, &reason);
        count.unpackMs += double(unpacking.nsecsElapsed()) / 1e6;
        if (!unpacked) {
            count.refuse(zip + QStringLiteral(": ") + reason);
            continue;
        }
        QStringList files;
        QDirIterator walk(*unpacked, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (walk.hasNext())
            files << walk.next();
        std::sort(files.begin(), files.end());
        for (const QString& path : std::as_const(files)) {
            QFile file(path);
            QString written;
            ZVNError error;
            if (file.open(QIODevice::ReadOnly) &&
                intake.addIsoDataNamedGetError(file.readAll(), QFileInfo(path).fileName(), &error,
                                               &written) &&
                !written.isEmpty())
                ++count.filed;
            else
                count.refuse(path + QStringLiteral(": ") + error.localizedDescription());
        }
        QDir(*unpacked).removeRecursively();
    }
    return count;
}

void BM_StreamedFiling(benchmark::State& state)
{
    static QTemporaryDir source;
    static const QStringList zips = filingZips(source.path());
    if (zips.size() != kFilingAccounts) {
        state.SkipWithError("the zips could not be made");
        return;
    }
    double longestPause = 0;
    double total = 0;
    FilingCount last;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(downloadsFolderPath()).removeRecursively();
        FilingBenchConnector connector;
        const QString privateFolder = connector.privateTemporaryDirectoryPath();
        state.ResumeTiming();

        QEventLoop loop;
        QElapsedTimer clock;
        BenchMainThreadPauses pauses;
        pauses.start();
        clock.start();
        FilingCount result;
        connector.runOnWorker([&connector, &result, &loop, privateFolder] {
            FilingCount count;
            {
                // As the connector files: the folders' syncs once per folder, before the result is told.
                const AtomicFile::FolderSyncBatch folderSyncs;
                count = fileZips(zips, privateFolder);
            }
            connector.onMainThread([&result, &loop, count] {
                result = count;
                loop.quit();
            });
        });
        loop.exec();
        total = double(clock.nsecsElapsed()) / 1e6;
        longestPause = std::max(longestPause, pauses.stop());
        last = result;
        if (result.filed != kFilingAccounts * kFilingDays) {
            state.SkipWithError(qPrintable(QStringLiteral("%1 statements filed, %2 refused: %3")
                                               .arg(result.filed)
                                               .arg(result.refused)
                                               .arg(result.firstRefusal)));
            break;
        }
    }
    state.counters["total_ms"] = total;
    state.counters["longest_pause_ms"] = longestPause;
    state.counters["unpack_ms"] = last.unpackMs;
    state.counters["filed"] = last.filed;
    state.counters["refused"] = last.refused;
}
BENCHMARK(BM_StreamedFiling)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir root;
    qputenv("ZOLVAN_ROOT", QFile::encodeName(root.path()));
    QCoreApplication app(argc, argv);
    FilingBenchAccountRules rules;
    AccountRulesProvider::install(&rules);
    const int result = runBenchmarksAsTheApplicationStarts(argc, argv);
    AccountRulesProvider::install(nullptr);
    return result;
}
