// The PostFinance file list and downloads against the local peer (tests/peers/pf_files.py): which files of
// the list are fetched (the contract's accounts, not stored yet, not marked not to download), how each is
// filed (camt.053 statements by their creation day in the account's download folder, status reports
// applied, PDFs into the e-documents store), what the bank's error answers give, and the package handler
// with good and hostile archives.
#include "model/ZVNAppAccountRules.h"
#include "ConnectorSheetRecorder.h"
#include "ConnectorsOwnAccounts.h"
#include "ConnectorsPeerRun.h"
#include "HttpsPeer.h"
#include "PFTestBank.h"
#include "PdfTestFiles.h"
#include "StatementTexts.h"
#include "TarTestFiles.h"
#include "TestMain.h"
#include "connection/ZVNHttpStatusTexts.h"
#include "connectors/postfinance/PFResponseParser.h"
#include "connectors/postfinance/ZVNXML2PDF.h"
#include "database/ZVNEDocumentsManager.h"
#include "database/ZVNSharedBankEntries.h"
#include "database/ZVNSharedMyAccountsManager.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "model/MyAccountBankTables.h"
#include "platform/Archive.h"
#include "platform/NotificationCenter.h"
#include "rules/AccountRules.h"
#include "statements/iso20022/ZVNISOManager.h"
#include "statements/iso20022/ZVNPain002Manager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

namespace {

// The contract account() gives to each account it makes. The one account outside it is built
// separately in freshDatabase() with 11112222, so the selection tests can tell accounts of this
// contract from those of another.
const QString pff_contract = QStringLiteral("87654321");
// A: the account of the camt.053 sample; B: a second account of the contract; C: of the contract but
// inactive in every binder; other: of another contract.
const QString pff_ibanA = QStringLiteral("CH0309000000250090342");
const QString pff_ibanB = QStringLiteral("CH5009000000300123454");
const QString pff_ibanC = QStringLiteral("CH7509000000600654321");
const QString pff_ibanOther = QStringLiteral("CH7709000000800111117");
// The postal accounts of B and of the other contract's account.
const QString pff_postalB = QStringLiteral("30-12345-4");
// The same number as the last nine digits of the IBAN above, once the middle group is padded to
// six digits: 80-11111-7 becomes 80 011111 7. A change to one needs the matching change to the
// other.
const QString pff_postalOther = QStringLiteral("80-11111-7");

// A sheet that only fetches balances, or one that uploads after them.
class pff_Sheet : public zvtest::ConnectorSheetRecorder
{
public:
    // Set this after newConnector(), which assigns a fresh sheet and so puts the flag back to
    // false.
    bool upload = false;
    bool wantsAccountsBalances() const override { return true; }
    bool wantsPaymentsDataUpload() const override { return upload; }
    // Calls are recorded as "name:argument". This gives the arguments of one name in call order;
    // the colon in the prefix keeps out longer names that begin alike, and a call recorded without
    // a colon is not found.
    QStringList argumentsOf(const QString& name) const
    {
        QStringList found;
        for (const QString& call : calls)
            if (call.startsWith(name + QLatin1Char(':')))
                found << call.mid(name.size() + 1);
        return found;
    }
};

// One entry of the bank's file list as the peer sends it, with the numbers as strings too. AUNR is
// built from the first six characters of the name, so "camt053_CH..." gives "A-camt05", which
// connectionFilesEverything() expects back in the download request.
QJsonObject pff_entry(const QString& name, int format, int type,
                      const QString& created = QStringLiteral("05.03.2024 10:11:12"))
{
    return {{QStringLiteral("FILE_NAME"), name},
            {QStringLiteral("FILETYP"), QString::number(type)},
            {QStringLiteral("FILE_FORMAT"), QString::number(format)},
            {QStringLiteral("AUNR"), QStringLiteral("A-") + name.left(6)},
            {QStringLiteral("ANZ_RECORDS"), QStringLiteral("1")},
            {QStringLiteral("FILE_STATUS"), QStringLiteral("0")},
            {QStringLiteral("ERSTELLDATUM"), created},
            {QStringLiteral("ABHOLDATUM"), QString()}};
}

// An unreadable file and an empty one both give an empty array, so a caller that must tell them
// apart has to check the path itself.
QByteArray pff_read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the missing folders first, because the stored files of selection() lie in account
// folders that a fresh database does not have yet. An existing file is replaced; a short write
// counts as failure.
bool pff_write(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// A one-page PDF with the label "IBAN" and the account to its right, as the bank prints it.
QByteArray pff_pdfNaming(const QString& iban)
{
    // The list holds one painter function, hence one page. It captures by value, so it keeps its
    // own copy of the account.
    return pdftest::drawnPdf({[=](QPainter& painter) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(9);
        painter.setFont(font);
        painter.drawText(QPointF(60, 120), QStringLiteral("Kontoauszug"));
        // With an empty account only the heading is drawn, so such a document can be assigned by
        // nothing but its file name.
        if (!iban.isEmpty()) {
            painter.drawText(QPointF(60, 150), QStringLiteral("IBAN"));
            // Drawn at the same height as the label, so that the two stand on one printed line.
            painter.drawText(QPointF(110, 150), iban);
        }
    }});
}

// Archive::gzipFile works on paths, so the bytes take a detour through two files in a temporary
// folder. An empty result means that writing or packing failed; packageHandler() checks for it.
QByteArray pff_gzip(const QByteArray& data)
{
    QTemporaryDir folder;
    const QString plain = folder.filePath(QStringLiteral("p"));
    const QString packed = folder.filePath(QStringLiteral("p.gz"));
    if (!pff_write(plain, data) || !Archive::gzipFile(plain, packed))
        return QByteArray();
    // The packed bytes are read into the result before the temporary folder goes out of scope and
    // deletes the file.
    return pff_read(packed);
}

// The download answer carrying the bytes as the bank sends them.
QByteArray pff_downloadAnswer(const QByteArray& file)
{
    // Error number 0, then the raw bytes between two marker lines. The line break before END_FILE
    // belongs to the frame and not to the file.
    return "BEGIN_ERROR_NUMB\n0\nEND_ERROR_NUMB\nBEGIN_FILE\n" + file + "\nEND_FILE\n";
}

// Paths are relative to the folder, and directories themselves are not listed. A folder that does
// not exist gives an empty list, so an empty result also holds where nothing was ever created.
QStringList pff_filesBelow(const QString& folder)
{
    QStringList files;
    // Hidden and system files are included so that a leftover whose name begins with a dot would
    // also show up in the checks that nothing was written.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // The iterator promises no order, while the tests compare whole lists; expected lists must
    // therefore be written in sorted order.
    files.sort();
    return files;
}

} // namespace

// One peer serves the whole class, while database, log, sheet and connector are renewed around the
// tests. A network test sets the peer's routes, makes a connector, runs a list with runList() and
// then compares three sides: the requests the peer received, the calls the sheet recorded and the
// files on disk. The selection and package tests call the connector's methods directly and need no
// routes.
class TestPFFiles : public QObject
{
    Q_OBJECT

    zvtest::HttpsPeer peer_;
    // Installed as the global provider by address in initTestCase(), so it has to live until
    // cleanupTestCase() has taken it out again.
    ZVNAppAccountRules rules_;
    // The connector holds the address of this sheet. It is declared before connector_ and so
    // destroyed after it, and newConnector() assigns a new value to the same object instead of
    // replacing it.
    pff_Sheet sheet_;
    zvtest::ConnectorsPeerRun run_;
    // At most one connector is kept at a time; cleanup() drops it, so each test that needs one
    // calls newConnector() itself.
    std::unique_ptr<zvtest::PFTestBank> connector_;
    // Holds the files the peer serves by path. They stay until the class is destroyed, and a
    // fixture written again under the same name replaces the earlier one.
    QTemporaryDir fixtures_;

    ZVNEDocumentsManager& store() { return ZVNEDocumentsManager::sharedEDocumentsManager(); }

    // The contract is fixed to pff_contract, so an account of another contract cannot come from
    // here and is built with ownAccountAtBank() directly.
    static std::shared_ptr<MyAccount> account(const QString& iban, bool inactive = false)
    {
        auto own = zvtest::ownAccountAtBank(QStringLiteral("PF"), QStringLiteral("9000"), iban, pff_contract);
        own->setIsInactive(inactive);
        return own;
    }

    // A fresh database whose binder holds A, B and the inactive C of the contract; the registry of all
    // binders knows them and the other contract's account.
    void freshDatabase()
    {
        // Only the third account is inactive. It belongs to the contract like the others, so a
        // test that leaves out its files shows the effect of the inactive flag and not of the
        // contract.
        const QList<std::shared_ptr<MyAccount>> accounts{account(pff_ibanA), account(pff_ibanB),
                                                         account(pff_ibanC, true)};
        // A failed check returns from this helper only, but as it runs within init(), Qt Test then
        // does not run the test function.
        QVERIFY(zvtest::freshBinderWithAccounts(QStringLiteral("PFFiles"), accounts));
        auto other = zvtest::ownAccountAtBank(QStringLiteral("PF"), QStringLiteral("9000"), pff_ibanOther,
                                              QStringLiteral("11112222"));
        QList<ZVNSharedMyAccountsManager::BinderAccount> rows;
        for (const auto& own : accounts)
            rows << ZVNSharedMyAccountsManager::BinderAccount(QStringLiteral("PFFiles"), own);
        // This account is in the registry but not in the open binder, so its IBAN is known to the
        // program although it belongs to another binder and another contract.
        rows << ZVNSharedMyAccountsManager::BinderAccount(QStringLiteral("Other"), other);
        ZVNSharedMyAccountsManager::sharedMyAccountsManager().resetWithAllMyAccounts(rows);
    }

    // Builds the connector on account A and attaches the recording sheet. Every call starts with
    // an empty record, so positions in sheet_.calls taken earlier are no longer valid afterwards.
    zvtest::PFTestBank& newConnector(bool downloadOnly)
    {
        connector_ = std::make_unique<zvtest::PFTestBank>();
        // The former connector is already gone at this point, so nothing it did while being
        // destroyed can appear in the new record.
        sheet_ = pff_Sheet();
        connector_->setConnectorDelegatesManager(&sheet_);
        connector_->setupWithMyAccount(account(pff_ibanA), downloadOnly);
        return *connector_;
    }

    // Each element of lists answers one list request, in turn: connectionFilesEverything() passes
    // two for its two runs. An element carries either "files" or the keys of an error answer.
    static QJsonObject listRoute(const QJsonArray& lists)
    {
        return {{QStringLiteral("path"),
                 zvtest::PFTestBank::routePath(QStringLiteral("onl_kdl_file.sw_file_list_get"))},
                {QStringLiteral("method"), QStringLiteral("POST")},
                {QStringLiteral("handler"), QStringLiteral("pf_files:file_list")},
                {QStringLiteral("lists"), lists}};
    }

    // Maps the bank's file name to the answer for it; the key "*" stands for any name, as
    // errorAnswers() uses it. Tests that expect no download pass an empty map.
    static QJsonObject downloadRoute(const QJsonObject& files)
    {
        return {{QStringLiteral("path"), zvtest::PFTestBank::routePath(QStringLiteral("appl/download/file"))},
                {QStringLiteral("method"), QStringLiteral("POST")},
                {QStringLiteral("handler"), QStringLiteral("pf_files:download")},
                {QStringLiteral("files"), files}};
    }

    // One file list with its downloads, up to the balances or back to the login pane.
    bool runList()
    {
        // Only calls from this position on count. Without it the second run on one connector would
        // end at once, on the displayAccountsBalances left by the first.
        const qsizetype before = sheet_.calls.size();
        connector_->mt940GetFileListRequest();
        // Both ends of a connection give true, the balances and the login pane, so the caller
        // still has to check which one was reached. False means that neither came within 20
        // seconds.
        return QTest::qWaitFor(
            [this, before] {
                for (qsizetype i = before; i < sheet_.calls.size(); ++i)
                    if (sheet_.calls.at(i) == QLatin1String("displayAccountsBalances") ||
                        sheet_.calls.at(i) == QLatin1String("goPaneLoginAndPassword"))
                        return true;
                return false;
            },
            20000);
    }

    // The forms of the requests of one procedure, in order.
    QList<QUrlQuery> formsOf(const QString& procedure)
    {
        // Requests are matched by the end of their path and collected since the last
        // clearRequests(). init() clears them for each test; a test with two lists clears them
        // again in between.
        QList<QUrlQuery> forms;
        for (const zvtest::RecordedRequest& request : peer_.requests())
            if (QString::fromLatin1(request.path).endsWith(procedure))
                forms << QUrlQuery(QString::fromLatin1(request.body));
        return forms;
    }

    // The names the connector asked for, in order, whatever the peer answered: a name here does
    // not mean that the file was filed.
    QStringList fetchedNames()
    {
        QStringList names;
        for (const QUrlQuery& form : formsOf(QStringLiteral("appl/download/file")))
            names << form.queryItemValue(QStringLiteral("p_filename"), QUrl::FullyDecoded);
        // Names hold blanks and other characters that are percent-encoded in the form; full
        // decoding makes them comparable with the names in the list.
        return names;
    }

    // Only composes the path; the folder need not exist.
    static QString downloadsOf(const QString& iban)
    {
        return downloadsFolderPath() + QStringLiteral("/PF/") + iban;
    }

    // Gives the path for the peer to serve, or a null string when the file could not be written.
    QString fixture(const QString& name, const QByteArray& data)
    {
        const QString path = fixtures_.filePath(name);
        return pff_write(path, data) ? path : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fixtures_.isValid());
        AccountRulesProvider::install(&rules_);
        // A mistyped constant would let the rows that expect nothing to be fetched succeed for the
        // wrong reason, so the accounts are checked before any test relies on them.
        for (const QString& iban : {pff_ibanA, pff_ibanB, pff_ibanC, pff_ibanOther})
            QVERIFY2(isSwissIBAN(iban), qPrintable(iban));
        // 30-12345-4 is padded to 30 012345 4, the last nine digits of B's IBAN. The selection row
        // with this postal account in a file name depends on that match.
        QCOMPARE(ibanForPostalAccount(pff_postalB), pff_ibanB);
        zvtest::ConnectorsPeerRun::startPeer(peer_, zvtest::PFTestBank::hostNames());
    }

    // The order matters: the connector goes before the network and the documents it works with,
    // and the provider is cleared last, while rules_ still exists.
    void cleanupTestCase()
    {
        connector_.reset();
        zvtest::ConnectorsPeerRun::leaveNetwork();
        ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments();
        AccountRulesProvider::install(nullptr);
    }

    // Runs before each data row as well, so no row sees files, marks or requests of another. The
    // log is named after the test function, hence the rows of one function use the same name.
    void init()
    {
        run_.startLog(QString::fromLatin1(QTest::currentTestFunction()));
        peer_.clearRequests();
        freshDatabase();
    }

    // Also runs after a failed test. The connector is destroyed first, so that it can no longer
    // write once the log has ended.
    void cleanup()
    {
        connector_.reset();
        run_.endLog();
    }

    // Which entries of a list are fetched: statements (formats 7 and 8, type 2) naming an IBAN of the
    // contract, PDFs (format 3, types 2 to 5) of the contract's accounts or of no account told by their
    // name; nothing stored already (under the day and the bank's name, or as the store writes the name),
    // nothing marked not to download, no package, no name that is no plain file name.
    void selection_data()
    {
        QTest::addColumn<QJsonArray>("entries");
        QTest::addColumn<QStringList>("stored"); // paths below the database
        // Compared as a list, so the order counts too: the filters have to keep the order of the
        // bank's list.
        QTest::addColumn<QStringList>("fetched");
        const QString camtA = QStringLiteral("camt053_") + pff_ibanA + QStringLiteral("_1.xml");
        // Of four statements two remain: A's, and B's with the IBAN written in groups of four. The
        // third account is left out because it is inactive, the other one because its contract
        // differs.
        QTest::newRow("statements of the contract's accounts, not of another contract")
            << QJsonArray{pff_entry(camtA, 8, 2),
                          pff_entry(QStringLiteral("camt053_") + pff_ibanOther + QStringLiteral("_1.xml"), 8,
                                    2),
                          pff_entry(QStringLiteral("camt_CH50 0900 0000 3001 2345 4_2.xml"), 7, 2),
                          pff_entry(QStringLiteral("camt053_") + pff_ibanC + QStringLiteral("_1.xml"), 8, 2)}
            << QStringList() << QStringList{camtA, QStringLiteral("camt_CH50 0900 0000 3001 2345 4_2.xml")};
        // B is recognised by its IBAN in one name and by its postal account in another. The two
        // names with the foreign account are left out, while info_march_x.pdf, which names no
        // account, is fetched.
        QTest::newRow("PDFs by IBAN, postal account or none")
            << QJsonArray{pff_entry(QStringLiteral("rep_") + pff_ibanB + QStringLiteral("_20240305.pdf"), 3,
                                    2),
                          pff_entry(QStringLiteral("deb_") + pff_postalB + QStringLiteral("_20240305.pdf"), 3,
                                    4),
                          pff_entry(QStringLiteral("deb_") + pff_postalOther +
                                        QStringLiteral("_20240305.pdf"),
                                    3, 4),
                          pff_entry(QStringLiteral("tax_") + pff_ibanOther + QStringLiteral("_2024.pdf"), 3,
                                    5),
                          pff_entry(QStringLiteral("info_march_x.pdf"), 3, 3)}
            << QStringList()
            << QStringList{QStringLiteral("rep_") + pff_ibanB + QStringLiteral("_20240305.pdf"),
                           QStringLiteral("deb_") + pff_postalB + QStringLiteral("_20240305.pdf"),
                           QStringLiteral("info_march_x.pdf")};
        // All four names carry A's IBAN, so only format and type can exclude them: a package of
        // format 4, a statement of type 1, and PDFs of types 1 and 6, just outside the range 2 to
        // 5.
        QTest::newRow("kinds the connection does not fetch")
            << QJsonArray{pff_entry(QStringLiteral("pkg_") + pff_ibanA + QStringLiteral(".tar.gz"), 4, 2),
                          pff_entry(QStringLiteral("camt_") + pff_ibanA + QStringLiteral("_t1.xml"), 8, 1),
                          pff_entry(QStringLiteral("rep_") + pff_ibanA + QStringLiteral("_t1.pdf"), 3, 1),
                          pff_entry(QStringLiteral("rep_") + pff_ibanA + QStringLiteral("_t6.pdf"), 3, 6)}
            << QStringList() << QStringList();
        // Three of the four are on disk already. The second has a trailing blank in the bank's
        // name but not in the stored one, and the PDF lies in the documents' folder without a day
        // in front. Only the file ending in _3.xml is left to fetch.
        QTest::newRow("stored under the day and the bank's name, or as the store writes it")
            << QJsonArray{pff_entry(camtA, 8, 2),
                          pff_entry(QStringLiteral("camt053_") + pff_ibanA + QStringLiteral("_2.xml "), 7, 2),
                          pff_entry(QStringLiteral("rep_") + pff_ibanA + QStringLiteral("_20240101.pdf"), 3,
                                    2),
                          pff_entry(QStringLiteral("camt053_") + pff_ibanA + QStringLiteral("_3.xml"), 8, 2)}
            << QStringList{QStringLiteral("Downloads/PF/") + pff_ibanA + QStringLiteral("/20160430-") + camtA,
                           QStringLiteral("Downloads/PF/") + pff_ibanA +
                               QStringLiteral("/20160501-camt053_") + pff_ibanA + QStringLiteral("_2.xml"),
                           QStringLiteral("EDocuments/PF/") + pff_ibanA + QStringLiteral("/rep_") +
                               pff_ibanA + QStringLiteral("_20240101.pdf")}
            << QStringList{QStringLiteral("camt053_") + pff_ibanA + QStringLiteral("_3.xml")};
        // Account, format and type would all be accepted here, so the name alone decides: a parent
        // folder, a subfolder, a control character and a double dot. The escape \x01 ends at the
        // dot; a hexadecimal digit placed right after it would become part of it.
        QTest::newRow("names that are no plain file name")
            << QJsonArray{pff_entry(QStringLiteral("../camt_") + pff_ibanA + QStringLiteral(".xml"), 8, 2),
                          pff_entry(QStringLiteral("sub/camt_") + pff_ibanA + QStringLiteral(".xml"), 8, 2),
                          pff_entry(QStringLiteral("camt_") + pff_ibanA + QStringLiteral("\x01.xml"), 8, 2),
                          pff_entry(QStringLiteral("rep_") + pff_ibanA + QStringLiteral("..pdf"), 3, 2)}
            << QStringList() << QStringList();
    }
    void selection()
    {
        QFETCH(QJsonArray, entries);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, fetched);
        // The content is a dummy, even for the stored PDF: what is already there is recognised by
        // its name and place, not by its bytes.
        for (const QString& path : stored)
            QVERIFY(pff_write(currentDatabasePath() + QLatin1Char('/') + path, "<Document/>"));
        newConnector(true);
        // Turns the entries into the variant maps the connector's filters take, so this test calls
        // the filters without asking the peer.
        const QVariantList listed = [&] {
            QVariantList list;
            for (const QJsonValue& entry : entries)
                list << entry.toObject().toVariantMap();
            return list;
        }();
        // Two filters in a row: first what is stored, marked or badly named is removed, then what
        // belongs to no account that is to be fetched. The test looks only at what both leave.
        QStringList selected;
        for (const QVariant& entry :
             connector_->toDownloadForAccountsDefinedInZolvan(connector_->notDownloadedFilesInList(listed)))
            selected << entry.toMap().value(QStringLiteral("FILE_NAME")).toString();
        QCOMPARE(selected, fetched);
    }

    // A name that would climb out of its folder is never asked for; the bank log says which one, readably.
    void unsafeNameLoggedNotFetched()
    {
        // A's IBAN with format 8 and type 2 would be fetched under a proper name, so only the path
        // parts and the control character can be the reason for the refusal.
        const QString climbing = QStringLiteral("../../camt_") + pff_ibanA + QStringLiteral("\x07.xml");
        QVERIFY(peer_.setRoutes(
            {listRoute({QJsonObject{{QStringLiteral("files"), QJsonArray{pff_entry(climbing, 8, 2)}}}}),
             downloadRoute({})}));
        newConnector(true);
        QVERIFY(runList());
        // A refused name is no error of the connection: the list still ends with the balances and
        // not at the login pane.
        QVERIFY(sheet_.called(QStringLiteral("displayAccountsBalances")));
        QVERIFY(fetchedNames().isEmpty());
        // The control character appears as a question mark in the log, while the path parts stay
        // as the bank sent them.
        const QString logged = localizedMiscString(QStringLiteral("pfFileNameRefusedMessage"))
                                   .arg(QStringLiteral("../../camt_") + pff_ibanA + QStringLiteral("?.xml"));
        QVERIFY(QTest::qWaitFor([&] { return run_.logText().contains(logged); }, 5000));
    }

    // A document marked not to download for an account (inactive when it came) is left out of later lists.
    void markedNotToDownload()
    {
        newConnector(true);
        // The name contains no IBAN, so the mark set below is all that can keep it out of the
        // list.
        const QString name = QStringLiteral("rep_20240305_marked.pdf");
        store().toEDocumentsNotToDownloadAddIBANForBankID(pff_ibanC, name);
        QCOMPARE(connector_->notDownloadedFilesInList({pff_entry(name, 3, 2).toVariantMap()}).size(), 0);
        // The counterpart: a name of the same form without a mark passes the same filter.
        QCOMPARE(connector_
                     ->notDownloadedFilesInList(
                         {pff_entry(QStringLiteral("rep_20240305_new.pdf"), 3, 2).toVariantMap()})
                     .size(),
                 1);
    }

    // A download-only connection: the list asked with the documents' flags; the statement of A (format 8)
    // and of B (format 7) filed under their creation day in their folders, read back as the bank's reader
    // reads them; a status report applied; a camt.054 in format 7 skipped without an outcome; PDFs filed
    // by the IBAN in their name or printed on them, one of an inactive account marked not to download;
    // the progress counted; the e-documents list told with the account. A second list of the same
    // connection fetches only what is new and keeps counting.
    void connectionFilesEverything()
    {
        const QString camt = zvtest::sharedDataPath(
            QStringLiteral("data/samples/camt053/sepa_file_parser/valid_example_v4.xml"));
        const QString pain = zvtest::sharedDataPath(
            QStringLiteral("data/samples/pain002/sepa_file_parser/valid_example_001.03.xml"));
        const QString camt054 =
            zvtest::sharedDataPath(QStringLiteral("data/samples/camt054/genkgo/camt054.v4.xml"));
        // The samples are shared reference data outside the test's own files; without them the
        // test is skipped instead of failing.
        if (camt.isNull() || pain.isNull() || camt054.isNull())
            QSKIP("shared reference data not found: ../shared/data/samples (camt053, pain002, camt054)");
        const QByteArray camtA = pff_read(camt);
        // Without A's IBAN in the sample the replacement below would change nothing, and B's file
        // would be a second statement of A.
        QVERIFY(camtA.contains(pff_ibanA.toLatin1()));
        // Only the IBAN differs from A's file, so creation day and entries are the same; that is
        // why both stored statements can be compared with one reference later.
        const QString camtB = fixture(QStringLiteral("camtB.xml"),
                                      QByteArray(camtA).replace(pff_ibanA.toLatin1(), pff_ibanB.toLatin1()));
        // Prints no account, so this document can reach A only through the IBAN in its name. The
        // next two are the reverse: their names say nothing and the account is printed, once in
        // groups and once without blanks.
        const QString pdfA = fixture(QStringLiteral("a.pdf"), pff_pdfNaming(QString()));
        const QString pdfPrinted =
            fixture(QStringLiteral("b.pdf"), pff_pdfNaming(QStringLiteral("CH50 0900 0000 3001 2345 4")));
        const QString pdfInactive = fixture(QStringLiteral("c.pdf"), pff_pdfNaming(pff_ibanC));

        const QString nameA = QStringLiteral("camt053_") + pff_ibanA + QStringLiteral("_0430.xml");
        const QString nameB = QStringLiteral("camt_") + pff_ibanB + QStringLiteral("_0430.xml");
        const QString nameReport = QStringLiteral("pain002_") + pff_ibanA + QStringLiteral("_1.xml");
        const QString nameNotice = QStringLiteral("camt054_") + pff_ibanA + QStringLiteral("_1.xml");
        const QString namePdfA = QStringLiteral("rep_") + pff_ibanA + QStringLiteral("_20240305.pdf");
        const QString namePrinted = QStringLiteral("cre_advice_x.pdf");
        const QString nameInactive = QStringLiteral("deb_advice_y.pdf");
        const QJsonArray first{
            pff_entry(nameA, 8, 2),       pff_entry(nameB, 7, 2),
            pff_entry(nameReport, 7, 2),  pff_entry(nameNotice, 7, 2),
            pff_entry(namePdfA, 3, 2),    pff_entry(namePrinted, 3, 4, QStringLiteral("06.03.2024 08:00:00")),
            pff_entry(nameInactive, 3, 3)};
        const QString nameLater = QStringLiteral("rep_") + pff_ibanB + QStringLiteral("_20240401.pdf");
        // The second list repeats the first and adds one document, so whatever is fetched again
        // shows what the connector does not recognise.
        QJsonArray second = first;
        second.append(pff_entry(nameLater, 3, 2));
        const auto served = [](const QString& path) { return QJsonObject{{QStringLiteral("path"), path}}; };
        QVERIFY(peer_.setRoutes({listRoute({QJsonObject{{QStringLiteral("files"), first}},
                                            QJsonObject{{QStringLiteral("files"), second}}}),
                                 downloadRoute({{nameA, served(camt)},
                                                {nameB, served(camtB)},
                                                {nameReport, served(pain)},
                                                {nameNotice, served(camt054)},
                                                {namePdfA, served(pdfA)},
                                                {namePrinted, served(pdfPrinted)},
                                                {nameInactive, served(pdfInactive)},
                                                {nameLater, served(pdfA)}})}));
        // The handler writes to this list by reference, so it is declared before the observer and
        // outlives it.
        QStringList changedAccounts;
        QObject observer;
        NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("ZVNEDocumentsListDidChangeNotification"), nullptr, &observer,
            [&changedAccounts](const Notification& note) {
                changedAccounts << note.userInfo.value(QStringLiteral("account")).toString();
            });
        // The register may already hold reports, so the checks below compare with this count and
        // not with a fixed number.
        const qsizetype reportsBefore = ZVNISOManager::pain002Manager().msgIdsDateStamped().size();

        newConnector(true);
        QVERIFY(runList());
        const QList<QUrlQuery> lists = formsOf(QStringLiteral("onl_kdl_file.sw_file_list_get"));
        QCOMPARE(lists.size(), 1);
        // Compare balancesBeforeUploadAskNoDocuments(), which expects 0011000000: the fifth and
        // sixth digits are set only when documents are asked for.
        QCOMPARE(lists.first().queryItemValue(QStringLiteral("p_file_type")), QStringLiteral("0011110000"));
        QCOMPARE(lists.first().queryItemValue(QStringLiteral("p_file_status")), QStringLiteral("0"));
        QCOMPARE(fetchedNames(),
                 (QStringList{nameA, nameB, nameReport, nameNotice, namePdfA, namePrinted, nameInactive}));
        const QUrlQuery firstDownload = formsOf(QStringLiteral("appl/download/file")).first();
        // Made by pff_entry() from the first six characters of nameA, so the number of the list
        // entry is shown to travel on into the download request.
        QCOMPARE(firstDownload.queryItemValue(QStringLiteral("p_aunr")), QStringLiteral("A-camt05"));
        QCOMPARE(firstDownload.queryItemValue(QStringLiteral("p_file_typ")), QStringLiteral("2"));

        // Statements: under the message's creation day, in their accounts' folders, read as the reader reads
        // the bank's own file; the status report and the camt.054 leave no outcome.
        const QString storedA = downloadsOf(pff_ibanA) + QStringLiteral("/20160430-") + nameA;
        const QString storedB = downloadsOf(pff_ibanB) + QStringLiteral("/20160430-") + nameB;
        QCOMPARE(sheet_.lastSuccess, (QSet<QString>{storedA, storedB}));
        QVERIFY(sheet_.lastFailure.isEmpty());
        const QStringList direct = zvtest::statementEntries(camt, QStringLiteral("PF"));
        // Guards the two comparisons below, which would also hold if the reader found nothing in
        // any of the files.
        QVERIFY(direct.size() > 2);
        QCOMPARE(zvtest::statementEntries(storedA, QStringLiteral("PF")), direct);
        QCOMPARE(zvtest::statementEntries(storedB, QStringLiteral("PF")), direct);
        // Compares the whole folder, which also shows that neither the status report nor the
        // camt.054 left a file there.
        QCOMPARE(pff_filesBelow(downloadsFolderPath() + QStringLiteral("/PF")),
                 (QStringList{pff_ibanA + QStringLiteral("/20160430-") + nameA,
                              pff_ibanB + QStringLiteral("/20160430-") + nameB}));
        QCOMPARE(ZVNISOManager::pain002Manager().msgIdsDateStamped().size(), reportsBefore + 1);

        // Documents: by the name's IBAN with the list's day and kind, by the IBAN printed on it; the
        // inactive account's one not stored and marked.
        const ZVNEDocumentPtr byName = store().eDocumentForUniqueID(namePdfA);
        QVERIFY(byName);
        QCOMPARE(byName->accountForBankConnectionAsDirectory(), pff_ibanA);
        // The kind comes out as 3 for the list's type 2, and as 2 for the type 4 of the printed
        // document below; fileNameOperations() checks the whole mapping.
        QCOMPARE(byName->type(), 3);
        QCOMPARE(byName->date().date(), QDate(2024, 3, 5));
        QCOMPARE(byName->bank(), QStringLiteral("PF"));
        const ZVNEDocumentPtr printed = store().eDocumentForUniqueID(namePrinted);
        QVERIFY(printed);
        QCOMPARE(printed->accountForBankConnectionAsDirectory(), pff_ibanB);
        QCOMPARE(printed->type(), 2);
        QVERIFY(!store().eDocumentForUniqueID(nameInactive));
        // The mark is what keeps this document out of the second list, as no stored file exists to
        // recognise it by.
        QVERIFY(store().allEDocumentsNotToDownload().contains(nameInactive));
        QVERIFY(changedAccounts.contains(connector_->account()));

        QStringList progress = sheet_.argumentsOf(QStringLiteral("updateGetBalancesInProgressWithMessage"));
        QCOMPARE(progress.first(), localizedMiscString(QStringLiteral("getAccountsInfosInProgressMessage")));
        QCOMPARE(progress.last(),
                 localizedMiscString(QStringLiteral("getFileDataInProgressMessage")).arg(nameInactive) +
                     QLatin1Char('\n') +
                     localizedMiscString(QStringLiteral("documentsInProgressCountedMessage")).arg(7).arg(7));

        // The next list of the same connection: what is stored or marked is not fetched again (the status
        // report and the camt.054 leave nothing to recognise them by), the counter goes on.
        peer_.clearRequests();
        QVERIFY(runList());
        // Four of the eight entries are stored and one is marked, which leaves these three.
        QCOMPARE(fetchedNames(), (QStringList{nameReport, nameNotice, nameLater}));
        progress = sheet_.argumentsOf(QStringLiteral("updateGetBalancesInProgressWithMessage"));
        // The first number runs on over the connection, 7 + 3 = 10, while the second is the size
        // of the current list, 3.
        QVERIFY2(progress.last().endsWith(
                     localizedMiscString(QStringLiteral("documentsInProgressCountedMessage")).arg(10).arg(3)),
                 qPrintable(progress.last()));
        // The report was fetched a second time, but it has the same message, so the register does
        // not grow again.
        QCOMPARE(ZVNISOManager::pain002Manager().msgIdsDateStamped().size(), reportsBefore + 1);
        QVERIFY(store().eDocumentForUniqueID(nameLater));
    }

    // A connection that also uploads asks for no documents and does not end the session after the list.
    void balancesBeforeUploadAskNoDocuments()
    {
        QVERIFY(peer_.setRoutes({listRoute({QJsonObject{{QStringLiteral("files"), QJsonArray{}}}})}));
        newConnector(false);
        // Has to follow newConnector(), which resets the sheet, and precede runList(), which
        // starts the connection.
        sheet_.upload = true;
        QVERIFY(runList());
        QCOMPARE(formsOf(QStringLiteral("onl_kdl_file.sw_file_list_get"))
                     .first()
                     .queryItemValue(QStringLiteral("p_file_type")),
                 QStringLiteral("0011000000"));
        QVERIFY(sheet_.called(QStringLiteral("displayAccountsBalances")));
        QVERIFY(!sheet_.called(QStringLiteral("goPaneLoginAndPassword")));
    }

    // The bank's error answers: the alert's title and text, the bank log, the login pane.
    void errorAnswers_data()
    {
        // The complete route, not just its answer, because one row replaces the list handler by a
        // plain status 500.
        QTest::addColumn<QJsonObject>("listRoute");
        QTest::addColumn<QJsonObject>("downloadAnswer");
        QTest::addColumn<QString>("alertText");
        // Empty means that the row makes no demand on the log's wording; the entry's type is
        // checked in any case.
        QTest::addColumn<QString>("logged");
        // Empty means that the connector must have recorded no failure at all.
        QTest::addColumn<QString>("failure");
        const QString name = QStringLiteral("camt053_") + pff_ibanA + QStringLiteral("_9.xml");
        const QJsonObject oneFile{{QStringLiteral("files"), QJsonArray{pff_entry(name, 8, 2)}}};
        const QString postprocessing = localizedMiscString(QStringLiteral("mt940FilePostprocessingError"));
        // The bank's message arrives with an HTML entity, and both alert and log must show the
        // plain character.
        QTest::newRow("list refused with a message")
            << listRoute({QJsonObject{
                   {QStringLiteral("error"), 9001},
                   {QStringLiteral("errorMsg"), QStringLiteral("Sitzung abgelaufen &amp; beendet")}}})
            << QJsonObject() << QStringLiteral("Sitzung abgelaufen & beendet")
            << QStringLiteral("Sitzung abgelaufen & beendet") << QString();
        QTest::newRow("list without error number")
            << listRoute({QJsonObject{{QStringLiteral("raw"), QString()}}}) << QJsonObject()
            << QStringLiteral("Error message is missing") << QStringLiteral("Error message is missing")
            << QString();
        QTest::newRow("list answered with status 500")
            << QJsonObject{{QStringLiteral("path"),
                            zvtest::PFTestBank::routePath(QStringLiteral("onl_kdl_file.sw_file_list_get"))},
                           {QStringLiteral("status"), 500},
                           {QStringLiteral("body"), QStringLiteral("down")}}
            << QJsonObject() << ZVNHttpStatusTexts::localizedStringForStatusCode(500) << QString()
            << QString();
        // The user sees the general postprocessing text, the bank's own message goes to the log,
        // and a failure is recorded.
        QTest::newRow("download without file, with the bank's message")
            << listRoute({oneFile})
            << QJsonObject{{QStringLiteral("error"), 17},
                           {QStringLiteral("errorMsg"), QStringLiteral("Datei gesperrt")},
                           {QStringLiteral("noFile"), true}}
            << postprocessing << QStringLiteral("Datei gesperrt") << QStringLiteral("No file path found");
        QTest::newRow("empty download answer")
            << listRoute({oneFile}) << QJsonObject{{QStringLiteral("raw"), QString()}} << postprocessing
            << QString() << QStringLiteral("No file path found");
        // A file comes along, but the error number wins: the bank's message is shown, no failure
        // is recorded and nothing is filed.
        QTest::newRow("download with file and an error number")
            << listRoute({oneFile})
            << QJsonObject{{QStringLiteral("error"), 12},
                           {QStringLiteral("errorMsg"), QStringLiteral("Nicht erlaubt")},
                           {QStringLiteral("base64"), QStringLiteral("PERvY3VtZW50Lz4=")}}
            << QStringLiteral("Nicht erlaubt") << QStringLiteral("Nicht erlaubt") << QString();
    }
    void errorAnswers()
    {
        // Within this function the fetched value hides the member function listRoute(), so the
        // function cannot be called here by its bare name.
        QFETCH(QJsonObject, listRoute);
        QFETCH(QJsonObject, downloadAnswer);
        QFETCH(QString, alertText);
        QFETCH(QString, logged);
        QFETCH(QString, failure);
        QVERIFY(peer_.setRoutes({listRoute, downloadRoute({{QStringLiteral("*"), downloadAnswer}})}));
        newConnector(true);
        QVERIFY(runList());
        QVERIFY(QTest::qWaitFor([this] { return !sheet_.alerts.isEmpty(); }, 5000));
        // One error must give one alert, even where list, download and filing could each report
        // it.
        QCOMPARE(sheet_.alerts.size(), 1);
        QCOMPARE(sheet_.alerts.first().title, localizedAlertString(QStringLiteral("58a")));
        QVERIFY2(sheet_.alerts.first().text.contains(alertText), qPrintable(sheet_.alerts.first().text));
        QVERIFY(sheet_.called(QStringLiteral("goPaneLoginAndPassword")));
        QVERIFY(!sheet_.called(QStringLiteral("displayAccountsBalances")));
        QVERIFY(QTest::qWaitFor(
            [this] { return run_.logText().contains(localizedMiscString(QStringLiteral("logType4"))); },
            5000));
        if (!logged.isEmpty())
            QVERIFY2(run_.logText().contains(logged), qPrintable(run_.logText()));
        // An answer without a file counts as a failure; an error the bank reported for the list,
        // or beside a file, does not.
        QCOMPARE(connector_->mt940Failures(), failure.isEmpty() ? QSet<QString>() : QSet<QString>{failure});
        QVERIFY(pff_filesBelow(downloadsFolderPath() + QStringLiteral("/PF")).isEmpty());
    }

    // A transport failure stops the downloads with its description.
    void downloadDropped()
    {
        const QString name = QStringLiteral("camt053_") + pff_ibanA + QStringLiteral("_9.xml");
        // An ordinary download route with "drop" added: the list itself is answered, and the
        // connection breaks only at the file.
        QJsonObject dropped = downloadRoute({});
        dropped.insert(QStringLiteral("drop"), true);
        QVERIFY(peer_.setRoutes(
            {listRoute({QJsonObject{{QStringLiteral("files"), QJsonArray{pff_entry(name, 8, 2)}}}}),
             dropped}));
        newConnector(true);
        QVERIFY(runList());
        QVERIFY(QTest::qWaitFor([this] { return !sheet_.alerts.isEmpty(); }, 5000));
        QCOMPARE(sheet_.alerts.first().title, localizedAlertString(QStringLiteral("58a")));
        // The description depends on the network layer, so the test asks only for some text.
        QVERIFY(!sheet_.alerts.first().text.isEmpty());
        QVERIFY(connector_->mt940Failures().isEmpty());
    }

    // Packages through their handler: a good one files its statement (its folder, with the signature, under
    // the statement's day) and its notice (rendered, else a failure); a hostile or broken one is a clear
    // failure that ends the session, and nothing of it is written anywhere.
    void packageHandler_data()
    {
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<bool>("good");
        // The template's postal account and its IBAN in groups of four are replaced by B's, so
        // that the statement belongs to an account of the binder and is filed in B's folder.
        const QByteArray statement = pff_read(QStringLiteral(ZV_TEST_DATA_DIR "/postfinance/statement.xml"))
                                         .replace("12-345678-9", pff_postalB.toLatin1())
                                         .replace("CH12 0900 0000 1234 5678 9", "CH50 0900 0000 3001 2345 4");
        const QByteArray signature = "<Signature/>";
        QTest::newRow("statement with signature")
            << pff_gzip(tartest::archive({{"statement.xml", statement}, {"digitalSignature.xml", signature}}))
            << true;
        // A proper statement precedes the climbing member, so the row also shows that the good
        // part of such a package is not filed either.
        QTest::newRow("member climbing out")
            << pff_gzip(tartest::archive({{"statement.xml", statement}, {"../../evil.xml", statement}}))
            << false;
        // The header announces 2 × 2^30 = 2147483648 bytes, but only 1024 zero bytes follow: the
        // size is refused without a large file in the test. The shift is done in 64 bits because
        // the result does not fit into a 32-bit int.
        QTest::newRow("member beyond the size limit")
            << pff_gzip(tartest::header("big.xml", qint64(2) << 30) + QByteArray(1024, '\0')) << false;
        QTest::newRow("no archive") << QByteArray("<IC/>") << false;
        QTest::newRow("no XML inside") << pff_gzip(tartest::archive({{"readme.txt", "x"}})) << false;
    }
    void packageHandler()
    {
        QFETCH(QByteArray, package);
        QFETCH(bool, good);
        // Packing gives an empty array when it fails; without this check a hostile row could
        // succeed with no package at all.
        QVERIFY(!package.isEmpty());
        newConnector(true);
        const QString privateFolder = connector_->privateTemporaryDirectoryPath();
        QVERIFY(!privateFolder.isNull());
        const QString name = QStringLiteral("pkg_20240131.tar.gz");
        PFResponseParser parser(pff_downloadAnswer(package), PFResponseParser::mt940DownloadFileResponse());
        QVERIFY(parser.parse());
        // Called directly with a parsed answer, because the list's selection leaves out format 4
        // and would never reach this handler.
        connector_->dealMT940DownloadFileResponseWithParserFileDictionary(
            parser, pff_entry(name, 4, 2).toVariantMap());

        const QStringList filed = pff_filesBelow(downloadsFolderPath() + QStringLiteral("/PF"));
        if (good) {
            // The day, a hyphen and the package's name without .tar.gz: 20240131-pkg_20240131. The
            // account's folder comes from the statement, since the package name contains no IBAN.
            const QString folder = pff_ibanB + QStringLiteral("/20240131-pkg_20240131");
            QCOMPARE(filed, (QStringList{folder + QStringLiteral("/digitalSignature.xml"),
                                         folder + QStringLiteral("/statement.xml")}));
            // Only the statement counts as a success; the signature is stored beside it but not
            // reported.
            QCOMPARE(connector_->mt940Successes(),
                     QSet<QString>{downloadsFolderPath() + QStringLiteral("/PF/") + folder +
                                   QStringLiteral("/statement.xml")});
            QVERIFY(sheet_.called(QStringLiteral("displayAccountsBalances")));
            // The stored package is recognised by its name in the next list.
            QVERIFY(connector_->alreadyDownloadedFiles().contains(name));
        } else {
            QVERIFY(filed.isEmpty());
            // The failure bears the name of the package, not that of the member that caused it.
            QCOMPARE(connector_->mt940Failures(), QSet<QString>{name});
            QVERIFY(sheet_.called(QStringLiteral("goPaneLoginAndPassword")));
            QVERIFY(QTest::qWaitFor([this] { return !sheet_.alerts.isEmpty(); }, 5000));
            QCOMPARE(sheet_.alerts.first().title, localizedAlertString(QStringLiteral("58a")));
            QVERIFY(sheet_.alerts.first().text.contains(
                localizedMiscString(QStringLiteral("mt940FilePostprocessingError"))));
        }
        // Nothing of the package is left in the private folder, nor beside it.
        QCOMPARE(pff_filesBelow(privateFolder), QStringList());
        // The member's path begins with two steps up, so the folder above the private one is
        // checked as well, and then the whole database folder for any trace of the name.
        QVERIFY(!QFileInfo::exists(QFileInfo(privateFolder).absolutePath() + QStringLiteral("/evil.xml")));
        QVERIFY(pff_filesBelow(currentDatabasePath()).filter(QStringLiteral("evil")).isEmpty());
    }

    // A notice of a package: filed with its rendered PDF, or, when no PDF comes of it, a failure that
    // stores nothing.
    void packageNotice()
    {
        const QByteArray notice = pff_read(QStringLiteral(ZV_TEST_DATA_DIR "/postfinance/notice.xml"))
                                      .replace("CH12^0900^0000^1234^5678^9", "CH50^0900^0000^3001^2345^4");
        const QString noticePath = fixture(QStringLiteral("notice.xml"), notice);
        // Tries the rendering beforehand on the same notice, since it may give no PDF in some
        // environments. The result decides which of the two outcomes below is expected.
        const bool renders = !ZVNXML2PDF::pdfDataFromXMLPath(noticePath).isEmpty();
        newConnector(true);
        PFResponseParser parser(pff_downloadAnswer(pff_gzip(tartest::archive({{"notice.xml", notice}}))),
                                PFResponseParser::mt940DownloadFileResponse());
        QVERIFY(parser.parse());
        connector_->dealMT940DownloadFileResponseWithParserFileDictionary(
            parser, pff_entry(QStringLiteral("avis.tar.gz"), 4, 2).toVariantMap());
        // The document is looked up by the identifier of the notice; the package's own name,
        // avis.tar.gz, does not lead to it.
        const ZVNEDocumentPtr filed = store().eDocumentForUniqueID(QStringLiteral("PF 2024 000815"));
        if (renders) {
            QVERIFY(filed);
            QCOMPARE(filed->accountForBankConnectionAsDirectory(), pff_ibanB);
            QCOMPARE(filed->date().date(), QDate(2024, 2, 1));
            QVERIFY(filed->file().endsWith(QLatin1String(".pdf")));
            QVERIFY(connector_->mt940Failures().isEmpty());
        } else {
            QVERIFY(!filed);
            // Here the failure names package and member, "avis.tar.gz/notice.xml", unlike a
            // package that is refused as a whole.
            QCOMPARE(connector_->mt940Failures(), QSet<QString>{QStringLiteral("avis.tar.gz/notice.xml")});
            QVERIFY(sheet_.called(QStringLiteral("goPaneLoginAndPassword")));
        }
        // Holds for both outcomes: the XML source must never stay in the documents' folder,
        // whether or not a PDF was made from it.
        QVERIFY(pff_filesBelow(eDocumentsFolderPath()).filter(QStringLiteral(".xml")).isEmpty());
    }

    // The class operations on the bank's file names and list values.
    void fileNameOperations()
    {
        // The prefix counts regardless of case, but "rep" with nothing after it is not enough and
        // gives 0.
        QCOMPARE(zvtest::PFTestBank::eDocumentsTypeInFileName(QStringLiteral("Rep_x.pdf")), 3);
        QCOMPARE(zvtest::PFTestBank::eDocumentsTypeInFileName(QStringLiteral("rep")), 0);
        QCOMPARE(zvtest::PFTestBank::dateInEDocumentsFileName(QStringLiteral("rep_20240305_x.pdf")).date(),
                 QDate(2024, 3, 5));
        // The date may also stand in the last of six parts; 29 February is valid because 2024 is a
        // leap year.
        QCOMPARE(
            zvtest::PFTestBank::dateInEDocumentsFileName(QStringLiteral("a_b_c_d_e_20240229.pdf")).date(),
            QDate(2024, 2, 29));
        // Eight digits alone are not enough: this name gives an invalid date, which callers have
        // to test for.
        QVERIFY(!zvtest::PFTestBank::dateInEDocumentsFileName(QStringLiteral("a_20240305.pdf")).isValid());
        QCOMPARE(zvtest::PFTestBank::uniqueIDFromBankInEDocumentsFileName(QStringLiteral("rep_1.pdf")),
                 QStringLiteral("rep_1"));
        // Without an extension there is no identifier to take, and the placeholder is returned in
        // place of an empty string.
        QCOMPARE(zvtest::PFTestBank::uniqueIDFromBankInEDocumentsFileName(QStringLiteral("rep_1")),
                 QStringLiteral("???"));
        QCOMPARE(zvtest::PFTestBank::ibanInEDocumentsFileName(QStringLiteral("rep_") + pff_ibanB +
                                                              QStringLiteral("_1.pdf")),
                 pff_ibanB);
        QCOMPARE(zvtest::PFTestBank::eDocumentDateWithString(QStringLiteral("05.03.2024 10:11:12")).date(),
                 QDate(2024, 3, 5));
        // The time is required: the day alone gives an invalid date.
        QVERIFY(!zvtest::PFTestBank::eDocumentDateWithString(QStringLiteral("05.03.2024")).isValid());
        // Removes all extensions of the last part, .gz as well as .tar, but leaves the dot in the
        // folder name b.c.
        QCOMPARE(zvtest::PFTestBank::pathByRemovingPathExtensions(QStringLiteral("/a/b.c/pkg.tar.gz")),
                 QStringLiteral("/a/b.c/pkg"));
        // Several file types share one kind: 1 and 3 give 1, 2 and 5 give 3, and 4 gives 2. Type
        // 0, the unknown 9 and text that is no number all give 0.
        const QList<QPair<QString, int>> types{{QStringLiteral("0"), 0}, {QStringLiteral("1"), 1},
                                               {QStringLiteral("2"), 3}, {QStringLiteral("3"), 1},
                                               {QStringLiteral("4"), 2}, {QStringLiteral("5"), 3},
                                               {QStringLiteral("9"), 0}, {QStringLiteral("x"), 0}};
        for (const auto& [type, kind] : types)
            QCOMPARE(zvtest::PFTestBank::eDocumentTypeForFileType(type), kind);
    }
};

ZV_TEST_CLASS(TestPFFiles)
#include "tst_PFFiles.moc"
