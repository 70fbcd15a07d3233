// Download folders and account-matching proposals of the own-accounts registry: the account a folder's first
// statement file names (ignored files skipped, one file read), the menu infos of every account folder, the
// proposals (rows without identifier learn theirs, "PF" rows never), writing back the sheet's choices and
// the identifiers a connection to one bank covers. Statement files here are tiny texts whose ":25:" line
// names the account, read by a stand-in for the statement store.
#include "TestMain.h"
#include "database/ZVNSharedMyAccountsManager.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DatabaseServicesProvider.h"
#include "model/MyAccountBankTables.h"
#include "rules/AccountRules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString downloadFoldersTestIban = QStringLiteral("CH9300762011623852957");

// The registry answers the folder names of accounts, as it does in the application.
class DownloadFoldersTestServices : public DatabaseServicesProvider
{
public:
    ZVNSharedMyAccountsManager* registry = nullptr;
    QString myIBANForAccountWithAnyRepresentation(const QString& account, const QString& bank) const override
    {
        return registry ? registry->myIBANForAccountWithAnyRepresentationBank(account, bank) : QString();
    }
};

void downloadFoldersTestFile(const QString& relative, const QByteArray& content)
{
    const QString path = downloadsFolderPath() + QLatin1Char('/') + relative;
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QVariantMap downloadFoldersTestRow(const char* name, const char* bank, const QString& iban,
                                   const char* number, const char* identifier = nullptr)
{
    QVariantMap row{{QStringLiteral("myAccountName"), QString::fromUtf8(name)},
                    {QStringLiteral("bankID"), QString::fromLatin1(bank)},
                    {QStringLiteral("myBank"), QString::fromLatin1(bank)},
                    {QStringLiteral("myIBAN"), iban},
                    {QStringLiteral("myAccount"), QString::fromLatin1(number)},
                    {QStringLiteral("documentName"), QStringLiteral("Privat")}};
    if (identifier)
        row.insert(QStringLiteral("myAccountForBankConnection"), QString::fromLatin1(identifier));
    return row;
}

QVariantMap downloadFoldersTestRowNamed(const ZVNSharedMyAccountsManager& registry, const QString& name)
{
    for (const QVariantMap& row : registry.sharedMyAccounts()) {
        if (row.value(QStringLiteral("myAccountName")).toString() == name)
            return row;
    }
    return {};
}

} // namespace

class DownloadFolders : public QObject
{
    Q_OBJECT

    DownloadFoldersTestServices services_;
    std::unique_ptr<ZVNSharedMyAccountsManager> registry_;

private slots:
    void init()
    {
        QDir(downloadsFolderPath()).removeRecursively();
        registry_ = std::make_unique<ZVNSharedMyAccountsManager>();
        ZVNSharedMyAccountsManager::StatementFilesAccess access;
        access.accountInStatementFile = [](const QString&, const QString& path) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return QString();
            for (const QByteArray& line : file.readAll().split('\n')) {
                if (line.startsWith(":25:"))
                    return QString::fromLatin1(line.mid(4)).trimmed();
            }
            return QString();
        };
        access.isFileBlackListed = [](const QString& name) { return name.endsWith(QLatin1String(".pdf")); };
        access.accountsInFilesForBank = [](const QString& bank) {
            return bank == QLatin1String("CS") || bank == QLatin1String("UBS")
                       ? QStringList{QStringLiteral("0835-999999-01"), QStringLiteral("0835-123456-71")}
                       : QStringList();
        };
        registry_->setStatementFilesAccess(access);
        registry_->setSharedMyAccounts(
            {downloadFoldersTestRow("Haushalt", "UBS", downloadFoldersTestIban, "0116-238529-57"),
             downloadFoldersTestRow(
                 "Firma", "UBS",
                 ibanWithClearingAndAccount(QStringLiteral("0230778899"), QStringLiteral("230")),
                 "0230-778899", "ZVN_NOT_FOUND"),
             downloadFoldersTestRow("Post", "PF", ibanForPostalAccount(QStringLiteral("25-9876-7")),
                                    "25-9876-7"),
             downloadFoldersTestRow("Depot", "CS", QStringLiteral("CH5604835012345678009"), "0835-123456-71",
                                    "0835-123456-71")});
        services_.registry = registry_.get();
        DatabaseServicesProvider::install(&services_);
    }

    void cleanup()
    {
        DatabaseServicesProvider::install(nullptr);
        registry_.reset();
    }

    void accountOfAFolder_data()
    {
        QTest::addColumn<QStringList>("files"); // name=content
        QTest::addColumn<QString>("account");
        QTest::newRow("first statement file") << QStringList{"a.sta=:25:111", "b.sta=:25:222"} << "111";
        QTest::newRow("ignored files skipped") << QStringList{"a.pdf=:25:111", "b.sta=:25:222"} << "222";
        QTest::newRow("hidden files skipped") << QStringList{".DS_Store=:25:111", "b.sta=:25:222"} << "222";
        QTest::newRow("only ignored files") << QStringList{"a.pdf=:25:111"} << QString();
        QTest::newRow("only the first file is read")
            << QStringList{"a.sta=nothing", "b.sta=:25:222"} << QString();
        QTest::newRow("empty folder") << QStringList() << QString();
    }

    void accountOfAFolder()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, account);
        const QString folder = downloadsFolderPath() + QStringLiteral("/UBS/") + downloadFoldersTestIban;
        QVERIFY(QDir().mkpath(folder));
        for (const QString& file : files) {
            const qsizetype equals = file.indexOf(u'=');
            downloadFoldersTestFile(QStringLiteral("UBS/") + downloadFoldersTestIban + u'/' +
                                        file.left(equals),
                                    file.mid(equals + 1).toUtf8());
        }
        QCOMPARE(registry_->myAccountForBankConnectionDownloadedAtAccountPath(folder), account);
        QCOMPARE(registry_->myAccountForBankConnectionForSharedMyAccount(
                     downloadFoldersTestRowNamed(*registry_, QStringLiteral("Haushalt"))),
                 account);
        QVERIFY(
            registry_->myAccountForBankConnectionDownloadedAtAccountPath(folder + QStringLiteral("-missing"))
                .isNull());
    }

    // Links in the Downloads tree are not followed: neither a statement file nor an account folder that
    // points outside the database is read.
    void linksAreNotRead()
    {
        QTemporaryDir outside;
        QVERIFY(outside.isValid());
        QVERIFY(QDir().mkpath(outside.filePath(QStringLiteral("folder"))));
        QFile foreign(outside.filePath(QStringLiteral("folder/a.sta")));
        QVERIFY(foreign.open(QIODevice::WriteOnly));
        foreign.write(":25:333");
        foreign.close();
        const QString folder = downloadsFolderPath() + QStringLiteral("/UBS/") + downloadFoldersTestIban;
        downloadFoldersTestFile(QStringLiteral("UBS/") + downloadFoldersTestIban + QStringLiteral("/b.sta"),
                                ":25:222");
        QVERIFY(QFile::link(foreign.fileName(), folder + QStringLiteral("/a.sta")));
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("folder")),
                            downloadsFolderPath() + QStringLiteral("/UBS/CH-linked")));
        QCOMPARE(registry_->myAccountForBankConnectionDownloadedAtAccountPath(folder), QStringLiteral("222"));
        QStringList accounts;
        for (const QVariantMap& info : registry_->allAccountsDirectoriesAsMenuInfos())
            accounts << info.value(QStringLiteral("account")).toString();
        QCOMPARE(accounts, QStringList{QStringLiteral("222")});
        QFile::remove(downloadsFolderPath() + QStringLiteral("/UBS/CH-linked"));
    }

    void menuInfosOfEveryAccountFolder()
    {
        downloadFoldersTestFile(QStringLiteral("UBS/") + downloadFoldersTestIban + QStringLiteral("/a.sta"),
                                ":25:011623852957");
        // A second folder whose statements name the same account at the same bank.
        downloadFoldersTestFile(QStringLiteral("UBS/CH-old/a.sta"), ":25:011623852957");
        downloadFoldersTestFile(QStringLiteral("PF/CH9009000000250098767/a.sta"), ":25:25-9876-7");
        downloadFoldersTestFile(QStringLiteral("PF/empty/a.pdf"), ":25:1");
        const QList<QVariantMap> infos = registry_->allAccountsDirectoriesAsMenuInfos();
        QCOMPARE(infos.size(), 2);
        QStringList accounts;
        for (const QVariantMap& info : infos) {
            accounts << info.value(QStringLiteral("account")).toString();
            QVERIFY(!info.contains(QStringLiteral("bank")));
            QVERIFY(info.value(QStringLiteral("title")).toString().endsWith(accounts.last()));
        }
        accounts.sort();
        QCOMPARE(accounts, (QStringList{QStringLiteral("011623852957"), QStringLiteral("25-9876-7")}));
    }

    void proposalsFillRowsWithoutIdentifier()
    {
        downloadFoldersTestFile(QStringLiteral("UBS/") + downloadFoldersTestIban + QStringLiteral("/a.sta"),
                                ":25:011623852957");
        const QString firmIban = downloadFoldersTestRowNamed(*registry_, QStringLiteral("Firma"))
                                     .value(QStringLiteral("myIBAN"))
                                     .toString();
        downloadFoldersTestFile(QStringLiteral("UBS/") + firmIban + QStringLiteral("/a.sta"),
                                ":25:0230778899");
        downloadFoldersTestFile(QStringLiteral("PF/CH9009000000250098767/a.sta"), ":25:25-9876-7");

        const QList<QVariantMap> proposals =
            registry_->accountsInfosWithDirectoryRepresentationForMatchProposal();
        QStringList accounts;
        for (const QVariantMap& info : proposals)
            accounts << info.value(QStringLiteral("account")).toString();
        // One proposal per account: the UBS folders are not proposed again beside their rows.
        QCOMPARE(accounts.size(), 4);
        QCOMPARE(accounts.count(QStringLiteral("011623852957")), 1);
        QVERIFY(accounts.contains(QStringLiteral("0230778899")));
        QVERIFY(accounts.contains(QStringLiteral("0835-123456-71")));
        QVERIFY(accounts.contains(QStringLiteral("25-9876-7"))); // the PF folder, without a row's proposal
        for (qsizetype i = 1; i < proposals.size(); ++i)
            QVERIFY(proposals.at(i - 1).value(QStringLiteral("title")).toString() <=
                    proposals.at(i).value(QStringLiteral("title")).toString());

        // Rows without identifier ("ZVN_NOT_FOUND" counts as none) learned theirs; the PF row did not.
        const QVariantMap household = downloadFoldersTestRowNamed(*registry_, QStringLiteral("Haushalt"));
        QCOMPARE(household.value(QStringLiteral("myAccountForBankConnection")).toString(),
                 QStringLiteral("011623852957"));
        QCOMPARE(household.value(QStringLiteral("myAccountForBankConnectionAsDirectory")).toString(),
                 downloadFoldersTestIban);
        const QVariantMap firm = downloadFoldersTestRowNamed(*registry_, QStringLiteral("Firma"));
        QCOMPARE(firm.value(QStringLiteral("myAccountForBankConnection")).toString(),
                 QStringLiteral("0230778899"));
        QVERIFY(!downloadFoldersTestRowNamed(*registry_, QStringLiteral("Post"))
                     .contains(QStringLiteral("myAccountForBankConnection")));
    }

    void choicesAreWrittenBack_data()
    {
        QTest::addColumn<QVariantList>("matches");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("directory");
        const auto match = [](const char* number, const char* identifier) {
            QVariantMap m{{QStringLiteral("myAccount"), QString::fromLatin1(number)}};
            if (identifier)
                m.insert(QStringLiteral("myAccountForBankConnection"), QString::fromLatin1(identifier));
            return QVariant(m);
        };
        QTest::newRow("chosen") << QVariantList{match("0116-238529-57", "011623852957")} << "011623852957"
                                << downloadFoldersTestIban;
        QTest::newRow("no choice changes nothing")
            << QVariantList{match("0116-238529-57", nullptr)} << QString() << QString();
        QTest::newRow("another account")
            << QVariantList{match("0230-778899", "0230778899")} << QString() << QString();
        QTest::newRow("the later choice wins")
            << QVariantList{match("0116-238529-57", "first"), match("0116-238529-57", "011623852957")}
            << "011623852957" << downloadFoldersTestIban;
    }

    void choicesAreWrittenBack()
    {
        QFETCH(QVariantList, matches);
        QFETCH(QString, identifier);
        QFETCH(QString, directory);
        QList<QVariantMap> dictionaries;
        for (const QVariant& m : matches)
            dictionaries << m.toMap();
        registry_->updateSharedMyAccountsWithMatchDictionaries(dictionaries);
        const QVariantMap row = downloadFoldersTestRowNamed(*registry_, QStringLiteral("Haushalt"));
        QCOMPARE(row.value(QStringLiteral("myAccountForBankConnection")).toString(), identifier);
        QCOMPARE(row.value(QStringLiteral("myAccountForBankConnectionAsDirectory")).toString(), directory);
    }

    void identifiersAConnectionCovers()
    {
        QCOMPARE(ZVNSharedMyAccountsManager::banksUsingAccountInAbstractForBankConnection(),
                 QStringList{QStringLiteral("CS")});
        // CS names accounts in its statements by the identifier: those join the rows' identifiers.
        QCOMPARE(registry_->allAccountsForBankConnectionForBank(QStringLiteral("CS")),
                 (QStringList{QStringLiteral("0835-123456-71"), QStringLiteral("0835-999999-01")}));
        // "ZVN_NOT_FOUND" is no identifier to fetch.
        QVERIFY(registry_->allAccountsForBankConnectionForBank(QStringLiteral("UBS")).isEmpty());
        QCOMPARE(registry_->allAccountsForBankConnectionForBankCheckingAbstracts(QStringLiteral("UBS")),
                 (QStringList{QStringLiteral("0835-999999-01"), QStringLiteral("0835-123456-71")}));
    }
};

ZV_TEST_CLASS(DownloadFolders)
#include "tst_DownloadFolders.moc"
