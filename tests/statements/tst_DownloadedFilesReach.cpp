// How far a downloaded statement reaches: a FIFO under a statement's name is never opened as one, and
// re-reading an account's statements follows no link out of its folder (nothing outside is read,
// expanded, written or deleted).
#include "FifoFeeder.h"
#include "StatementFixtures.h"
#include "TestMain.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DatabaseServicesProvider.h"
#include "platform/Archive.h"
#include "statements/DownloadedFileAccounts.h"
#include "statements/ZVNBankFilesToBankEntriesConverter.h"
#include "statements/mt940/MT940Utilities.h"
#include "statements/ofx/MT940SwiftFileParserUBS.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray reachFixture(const QString& relative)
{
    QFile file(QStringLiteral(ZV_TEST_DATA_DIR "/") + relative);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QByteArray reachMT940 = ":20:A\n:25:CH93\n:28C:1\n:60F:C210104CHF0,00\n:61:2101050105C1,00NTRF\n:86:a\n"
                              ":62F:C210105CHF1,00\n";

class ReachReceiver : public BankEntriesReceiver
{
public:
    void addBankEntry(BankEntryRecord entry) override { added.append(std::move(entry)); }
    bool couldFindBankConnectionAccount(const QString&) const override { return true; }
    BankEntryRecords added;
};

class ReachAccounts : public DatabaseServicesProvider
{
public:
    QStringList myAccountsForBankConnectionForAnyRepresentation(const QString& account) const override
    {
        return account.isEmpty() ? QStringList() : QStringList{account};
    }
    QString myIBANForAccountWithAnyRepresentation(const QString& account, const QString&) const override
    {
        return account;
    }
};

QStringList reachNames(const QStringList& paths)
{
    QStringList names;
    for (const QString& path : paths)
        names << QFileInfo(path).fileName();
    names.sort();
    return names;
}

} // namespace

class DownloadedFilesReach : public QObject
{
    Q_OBJECT

private slots:
    // A writer stands behind each FIFO and hands it a whole statement: a FIFO read as a file would give
    // entries; refused, it gives none (and nothing waits on it).
    void fifoIsNoStatement_data()
    {
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("OFX") << "UBS" << reachFixture(QStringLiteral("ofx/sgml_two_statements.ofx"));
        QTest::newRow("MT940") << "BCGE" << reachMT940;
        QTest::newRow("MT940 of its own bank") << "ZKB" << reachMT940;
    }
    void fifoIsNoStatement()
    {
        QFETCH(QString, bank);
        QFETCH(QByteArray, bytes);
        QVERIFY(!bytes.isEmpty());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Downloads/%1/CH93/statement.sta").arg(bank));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        FifoFeeder fifo(path, bytes);
        QVERIFY(fifo.made());

        QVERIFY(
            !ZVNBankFilesToBankEntriesConverter::parserForFileAtPath(path, bank, QStringLiteral("german")));
        ReachReceiver receiver;
        ZVNBankFilesToBankEntriesConverter converter(&receiver, bank);
        converter.convertFileAtPath(path);
        QCOMPARE(receiver.added.size(), 0);

        // The OFX reader made directly reads without waiting as well.
        MT940SwiftFileParserUBS reader(path, QStringLiteral("german"));
        reader.setReportsToErrorLog(false);
        QVERIFY(!reader.parse());
        QVERIFY(reader.bankEntries().isEmpty());
        QCOMPARE(reader.reports().size(), 1);
        QVERIFY2(reader.reports()[0].contains(QLatin1String("not a regular file")),
                 qPrintable(reader.reports()[0]));
    }

    // The account's statements are listed (archives expanded in place) without following any link out
    // of the database: a linked account or bank folder is not read at all, a link inside the folder is
    // no statement, and what lies outside keeps its contents.
    void rereadingFollowsNoLink_data()
    {
        QTest::addColumn<QString>("linked");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("account folder is a link") << "account" << QStringList();
        QTest::newRow("bank folder is a link") << "bank" << QStringList();
        QTest::newRow("Downloads is a link") << "Downloads" << QStringList();
        QTest::newRow("links inside the account folder") << "files" << QStringList{"2021013120210101.sta"};
    }
    void rereadingFollowsNoLink()
    {
        QFETCH(QString, linked);
        QFETCH(QStringList, listed);
        QTemporaryDir outside;
        QVERIFY(outside.isValid());
        ReachAccounts accounts;
        DatabaseServicesProvider::install(&accounts);
        const auto uninstall = qScopeGuard([] { DatabaseServicesProvider::install(nullptr); });

        // Outside the database: a statement, a zip of one, and a file a gunzip could be pointed at.
        const QString foreign = outside.filePath(QStringLiteral("foreign"));
        StatementFixtures::write(foreign + QStringLiteral("/2021022820210201.sta"), reachMT940);
        const auto zipped = Archive::zipData(reachMT940, QStringLiteral("2021033120210301.sta"));
        QVERIFY(zipped);
        StatementFixtures::write(foreign + QStringLiteral("/statements.zip"), *zipped);
        StatementFixtures::write(outside.filePath(QStringLiteral("precious")), "keep me");

        const QString accountFolder =
            accountDownloadsFolderPath(QStringLiteral("BCGE"), QStringLiteral("CH93"));
        const QString bankFolder = QFileInfo(accountFolder).path();
        const QString downloads = downloadsFolderPath();
        QCOMPARE(QFileInfo(bankFolder).path(), downloads);
        reachRemove(downloads);
        const auto cleanUp = qScopeGuard([downloads] { reachRemove(downloads); });
        const auto link = [](const QString& target, const QString& at) {
            QDir().mkpath(QFileInfo(at).path());
            QVERIFY2(QFile::link(target, at), qPrintable(at));
        };
        if (linked == QLatin1String("account")) {
            link(foreign, accountFolder);
        } else if (linked == QLatin1String("bank")) {
            QVERIFY(QDir().mkpath(outside.filePath(QStringLiteral("bank"))));
            link(foreign, outside.filePath(QStringLiteral("bank/") + QFileInfo(accountFolder).fileName()));
            link(outside.filePath(QStringLiteral("bank")), bankFolder);
        } else if (linked == QLatin1String("Downloads")) {
            const QString dl =
                outside.filePath(QStringLiteral("dl/")) + QDir(downloads).relativeFilePath(accountFolder);
            QVERIFY(QDir().mkpath(QFileInfo(dl).path()));
            link(foreign, dl);
            link(outside.filePath(QStringLiteral("dl")), downloads);
        } else {
            StatementFixtures::write(accountFolder + QStringLiteral("/2021013120210101.sta"), reachMT940);
            link(foreign + QStringLiteral("/2021022820210201.sta"),
                 accountFolder + QStringLiteral("/linked.sta"));
            link(foreign + QStringLiteral("/statements.zip"), accountFolder + QStringLiteral("/linked.zip"));
            // A gzip of our own whose expanded name is a link to a file outside: not written through.
            const QString plain = outside.filePath(QStringLiteral("plain"));
            StatementFixtures::write(plain, reachMT940);
            QVERIFY(Archive::gzipFile(plain, accountFolder + QStringLiteral("/own.sta.gz")));
            link(outside.filePath(QStringLiteral("precious")), accountFolder + QStringLiteral("/own.sta"));
        }

        MT940Utilities utilities;
        const QStringList paths =
            utilities.fixedMT940PathsForBankAccount(QStringLiteral("BCGE"), QStringLiteral("CH93"));
        QCOMPARE(reachNames(paths), listed);
        for (const QString& path : paths)
            QVERIFY2(!QFileInfo(path).isSymLink(), qPrintable(path));

        // Outside, everything is as it was: the zip is neither expanded there nor deleted, nothing was
        // written through a link.
        QCOMPARE(reachNames(QDir(foreign).entryList(QDir::Files)),
                 (QStringList{"2021022820210201.sta", "statements.zip"}));
        QCOMPARE(reachRead(outside.filePath(QStringLiteral("precious"))), QByteArray("keep me"));
        // Nor was the outside zip expanded into the account's folder.
        QVERIFY(!QFileInfo::exists(accountFolder + QStringLiteral("/2021033120210301.sta")));
    }

    // The account of a folder found from its files (the data-tree repair moves folders by it) is never
    // read from a file behind a link; the same file in the folder itself is read.
    void folderAccountIsNotReadThroughALink_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("iban");
        QTest::newRow("statement in the folder") << false << "CH9300762011623852957";
        QTest::newRow("statement behind a link") << true << "";
    }
    void folderAccountIsNotReadThroughALink()
    {
        QFETCH(bool, linked);
        QFETCH(QString, iban);
        QTemporaryDir outside;
        const QString folder = downloadsFolderPath() + QStringLiteral("/BCGE/unknown");
        reachRemove(folder);
        QVERIFY(QDir().mkpath(folder));
        const auto cleanUp = qScopeGuard([folder] { reachRemove(folder); });
        const QByteArray statement = ":20:A\n:25:CH9300762011623852957\n:28C:1\n:60F:C210104CHF0,00\n"
                                     ":61:2101050105C1,00NTRF\n:86:a\n:62F:C210105CHF1,00\n";
        const QString name = QStringLiteral("/2021013120210101.sta");
        if (linked) {
            StatementFixtures::write(outside.path() + name, statement);
            QVERIFY(QFile::link(outside.path() + name, folder + name));
        } else {
            StatementFixtures::write(folder + name, statement);
        }
        QCOMPARE(ibanFromAccountFolderFiles(folder), iban.isEmpty() ? QString() : iban);
    }

private:
    static QByteArray reachRead(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A link is removed as a link: what it points to is not the test's to delete.
    static void reachRemove(const QString& path)
    {
        if (QFileInfo(path).isSymLink())
            QFile::remove(path);
        else
            QDir(path).removeRecursively();
    }
};

ZV_TEST_CLASS(DownloadedFilesReach)
#include "tst_DownloadedFilesReach.moc"
