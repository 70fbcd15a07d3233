// Downloaded statement files read into the statement store off the main thread, and what the connection
// sheet makes of them: a file that gives nothing is named as a failure and is not recorded as read; the
// result waits for the files; a connection ended while its files were read is not moved by their result.
#include "ConnectionSheetFakeView.h"
#include "TestMain.h"
#include "connection/ZVNConnector.h"
#include "connection/ZVNDownloadsReader.h"
#include "connection/sheet/ZVNConnectionPaneState.h"
#include "connection/sheet/ZVNConnectorDelegatesManager.h"
#include "connection/sheet/ZVNConnectorTable.h"
#include "database/ZVNBankEntry.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <optional>

namespace {

const QString readingClass = QStringLiteral("ZVNConnectorReadingTest");
const QString readingBank = QStringLiteral("TSR");
// The camt.053 sample's account.
const QString readingIban = QStringLiteral("CH0309000000250090342");

class ReadingTestConnector : public ZVNConnector
{
public:
    QString bank() const override { return readingBank; }
    QString bankLong() const override { return QStringLiteral("Reading Test Bank"); }
    QString baseURLString() const override { return QStringLiteral("https://ebanking.readingbank.ch"); }
};

QString readingPlace(const QString& account, const QString& name, const QByteArray& bytes)
{
    const QString folder = downloadsFolderPath() + QLatin1Char('/') + readingBank + QLatin1Char('/') + account;
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return file.fileName();
}

QByteArray readingBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool readingStoreHolds(const ZVNSharedBankEntries::EntryList& entries)
{
    const ZVNSharedBankEntries& store = ZVNSharedBankEntries::sharedBankEntries();
    for (const ZVNBankEntryPtr& entry : entries)
        if (!store.containsBankEntry(entry))
            return false;
    return !entries.isEmpty();
}

} // namespace

class DownloadsReading : public QObject
{
    Q_OBJECT

    zvtest::ConnectionSheetFakeView view_;
    std::unique_ptr<ZVNConnectorDelegatesManager> manager_;

    void balancesConnectionAtItsResult()
    {
        manager_->setIsGetBalancesOnly(true);
        manager_->setCurrentConnector(manager_->connectorForClassName(readingClass));
        QVERIFY(manager_->currentConnector());
        manager_->goPaneLoginAndPassword();
        manager_->goPaneBalancesDownloadResult();
        QCOMPARE(manager_->currentPane(), ZVNConnectionPanes::downloadResult);
    }

private slots:
    void initTestCase()
    {
        ZVNConnectorTableRow row;
        row.className = readingClass;
        row.shortName = QStringLiteral("TSR");
        row.clearingHeads = {QStringLiteral("89999")};
        row.tab = 62;
        ZVNConnectorTable::addRow(row);
        ZVNConnectorDelegatesManager::registerConnectorFactory(readingClass,
                                                               [] { return std::make_unique<ReadingTestConnector>(); });
    }
    void cleanupTestCase()
    {
        ZVNConnectorDelegatesManager::unregisterConnectorFactory(readingClass);
        ZVNConnectorTable::removeAddedRows();
        ZVNConnectorDelegatesManager::installServices({});
    }
    void init()
    {
        ZVNSharedBankEntries::sharedBankEntries().resetAllBankEntries();
        ZVNSharedBankEntries::sharedBankEntries().clearParsedFilesIndex();
        QDir(downloadsFolderPath()).removeRecursively();
        view_ = zvtest::ConnectionSheetFakeView();
        manager_ = std::make_unique<ZVNConnectorDelegatesManager>();
        manager_->setView(&view_);
        manager_->setInternetReachable([] { return true; });
    }
    void cleanup() { manager_.reset(); }

    // The reader on its own: it answers later, on the main thread, with what each file gave; the entries
    // are those the landed reader gives for the same file read directly, and only read files are recorded.
    void filesAreReadOffTheCallAndRecordedOnlyWhenRead()
    {
        ZV_REQUIRE_SHARED(camt, "data/samples/camt053/sepa_file_parser/valid_example_v4.xml");
        const QString good = readingPlace(readingIban, QStringLiteral("camt.xml"), readingBytes(camt));
        const QString page = readingPlace(QStringLiteral("CH5604835012345678009"), QStringLiteral("statement.xml"),
                                          "<html><body>Session expired</body></html>");
        const QString empty = readingPlace(QStringLiteral("CH5604835012345678009"), QStringLiteral("empty.sta"), "");
        // A statement its reader takes, without a single booking in it.
        QByteArray bare = readingBytes(camt);
        bare.replace(QRegularExpression(QStringLiteral("<Ntry>.*</Ntry>"), QRegularExpression::DotMatchesEverythingOption)
                         .match(QString::fromUtf8(bare)).captured(0).toUtf8(), QByteArray());
        QVERIFY(!bare.contains("<Ntry>"));
        const QString noBookings = readingPlace(QStringLiteral("CH9300762011623852957"), QStringLiteral("camt.xml"), bare);
        const QString missing = downloadsFolderPath() + QStringLiteral("/TSR/CH5604835012345678009/gone.sta");
        QVERIFY(!good.isEmpty() && !page.isEmpty() && !empty.isEmpty());
        const ZVNSharedBankEntries::EntryList direct = ZVNSharedBankEntries::parsedEntriesAtPathNoIndex(good);
        QVERIFY(!direct.isEmpty());

        QObject context;
        std::optional<ZVNDownloadsReader::Result> result;
        ZVNDownloadsReader::readFiles({good, page, empty, missing, noBookings}, readingBank, &context,
                                      [&](const ZVNDownloadsReader::Result& r) { result = r; });
        // Nothing is read within the call: the window goes on meanwhile.
        QVERIFY(!result);
        QVERIFY(!readingStoreHolds(direct));
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20000);
        QCOMPARE(result->read, QSet<QString>{good});
        QCOMPARE(result->unread, (QSet<QString>{page, empty, missing, noBookings}));
        QCOMPARE(result->entries, direct.size());
        QCOMPARE(result->added, int(direct.size()));
        QVERIFY(readingStoreHolds(direct));
        const auto& parsed = ZVNSharedBankEntries::sharedBankEntries().parsedFiles().value(readingBank);
        QCOMPARE(parsed.value(readingIban), QSet<QString>{QStringLiteral("camt.xml")});
        QVERIFY(!parsed.contains(QStringLiteral("CH5604835012345678009")));
        QVERIFY(!parsed.contains(QStringLiteral("CH9300762011623852957")));

        // Read again: nothing new is added, and a context gone before the answer gets none.
        std::optional<ZVNDownloadsReader::Result> again;
        ZVNDownloadsReader::readFiles({good}, readingBank, &context,
                                      [&](const ZVNDownloadsReader::Result& r) { again = r; });
        QTRY_VERIFY_WITH_TIMEOUT(again.has_value(), 20000);
        QCOMPARE(again->added, 0);
        bool answered = false;
        {
            QObject gone;
            ZVNDownloadsReader::readFiles({good}, readingBank, &gone,
                                          [&](const ZVNDownloadsReader::Result&) { answered = true; });
        }
        QTest::qWait(300);
        QVERIFY(!answered);
    }

    // Through the sheet with the reader the application installs: the result waits for the files, the
    // account of a file that gave nothing is named as a failure, the other as a success.
    void theSheetNamesAFileThatGaveNothing()
    {
        ZV_REQUIRE_SHARED(camt, "data/samples/camt053/sepa_file_parser/valid_example_v4.xml");
        const QString good = readingPlace(readingIban, QStringLiteral("camt.xml"), readingBytes(camt));
        const QString page = readingPlace(QStringLiteral("CH5604835012345678009"), QStringLiteral("statement.xml"),
                                          "<html><body>Session expired</body></html>");
        ZVNConnectionSheetServices services;
        services.readFiles = [](const QStringList& paths, const QString& bank, QObject* context,
                                std::function<void(const QSet<QString>&)> done) {
            ZVNDownloadsReader::readFiles(paths, bank, context,
                                          [done](const ZVNDownloadsReader::Result& r) { done(r.unread); });
        };
        ZVNConnectorDelegatesManager::installServices(services);
        manager_->useInstalledServices();
        balancesConnectionAtItsResult();

        manager_->displayAccountsBalances({good, page}, {});
        QVERIFY(manager_->isReadingFiles());
        QVERIFY(!view_.isControlEnabled(QStringLiteral("paneBalanceResultOKButton")));
        QTRY_VERIFY_WITH_TIMEOUT(view_.isControlEnabled(QStringLiteral("paneBalanceResultOKButton")), 20000);
        QVERIFY(!manager_->isReadingFiles());
        const QStringList lines =
            view_.controlText(QStringLiteral("paneBalanceResultMessageView")).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.at(0).contains(readingIban) && !lines.at(0).contains(QLatin1String("CH5604835012345678009")),
                 qPrintable(lines.at(0)));
        QVERIFY2(lines.at(1).contains(QLatin1String("CH5604835012345678009")), qPrintable(lines.at(1)));
        QVERIFY(readingStoreHolds(ZVNSharedBankEntries::parsedEntriesAtPathNoIndex(good)));
        manager_->okPaneBalanceResult();
        QCOMPARE(view_.endedWith, 1);
    }

    // A connector that ends its own work (its messages filed) while the statements are still being read
    // must not open the way out: OK before the entries are in the store would let the sheet end (and the
    // binder close) without them. Once all is in, OK alone is offered: there is nothing left to cancel.
    void theConnectorsOKWaitsForTheFilesBeingRead()
    {
        std::function<void(const QSet<QString>&)> pending;
        manager_->setFilesReader([&](const QStringList&, const QString&, QObject*,
                                     std::function<void(const QSet<QString>&)> done) { pending = std::move(done); });
        balancesConnectionAtItsResult();
        QVERIFY(view_.isControlVisible(QStringLiteral("paneBalanceResultCancelButton")));
        manager_->displayAccountsBalances({QStringLiteral("/d/TSR/ACC1/a.sta")}, {});
        QVERIFY(pending);
        manager_->enablePaneBalanceResultOKButton();
        QVERIFY(!view_.isControlEnabled(QStringLiteral("paneBalanceResultOKButton")));
        QVERIFY(view_.isControlVisible(QStringLiteral("paneBalanceResultCancelButton")));
        pending({});
        QVERIFY(view_.isControlEnabled(QStringLiteral("paneBalanceResultOKButton")));
        QVERIFY(!view_.isControlVisible(QStringLiteral("paneBalanceResultCancelButton")));
        manager_->okPaneBalanceResult();
        QCOMPARE(view_.endedWith, 1);
    }

    // The user cancels while the files are read: their answer comes later and moves nothing.
    void aConnectionEndedWhileItsFilesAreReadStaysEnded()
    {
        std::function<void(const QSet<QString>&)> pending;
        manager_->setFilesReader([&](const QStringList&, const QString&, QObject*,
                                     std::function<void(const QSet<QString>&)> done) { pending = std::move(done); });
        balancesConnectionAtItsResult();
        manager_->displayAccountsBalances({QStringLiteral("/d/TSR/ACC1/a.sta")}, {});
        QVERIFY(pending);
        QVERIFY(!view_.isControlEnabled(QStringLiteral("paneBalanceResultOKButton")));
        manager_->cancelPaneBalanceResult();
        QCOMPARE(view_.endedWith, 0);
        const QString shown = view_.controlText(QStringLiteral("paneBalanceResultMessageView"));
        const int dropped = manager_->droppedLateCallbacks();
        pending({});
        QCOMPARE(manager_->droppedLateCallbacks(), dropped + 1);
        QCOMPARE(view_.controlText(QStringLiteral("paneBalanceResultMessageView")), shown);
        QVERIFY(!manager_->isReadingFiles());
    }
};

ZV_TEST_CLASS(DownloadsReading)
#include "tst_DownloadsReading.moc"
