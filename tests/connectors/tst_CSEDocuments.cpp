// The Credit Suisse e-documents against the local peer (tests/peers/cs_edocuments.py): the list, the new
// documents of own accounts fetched one by one, each filed byte for byte under the entry it was asked for
// (kind, account, date, the bank's id), documents already known skipped, answers whose content is no PDF
// logged and not filed, and every end going on to the statements.
#include "CSTestBank.h"
#include "ConnectorSheetRecorder.h"
#include "ConnectorsOwnAccounts.h"
#include "ConnectorsPeerRun.h"
#include "HttpsPeer.h"
#include "PdfTestFiles.h"
#include "TestMain.h"
#include "database/ZVNEDocument.h"
#include "database/ZVNEDocumentsManager.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/Localization.h"
#include "model/ZVNAppAccountRules.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

// The two own accounts that init() puts into the binder, both under csed_contract. fetch() sets
// the connector up with the first one, yet documents of the second are expected as well, so the
// own accounts are matched by contract and not by the account the connection was opened for.
const QString csed_ibanA = QStringLiteral("CH9300762011623852957");
const QString csed_ibanB = QStringLiteral("CH5604835012345678009");
// The contract of both own accounts and the default login contract of fetch(). listFailures passes
// "9999" instead, which no account in the binder carries.
const QString csed_contract = QStringLiteral("4711");

// The bank writes an account as a four-character prefix and the account.
QString csed_account(const QString& iban)
{
    // "CH93..." goes out as "0835CH93...", while the tests expect the bare IBAN as the account of
    // the stored record. The prefix therefore has to be dropped before an entry is matched to an
    // own account.
    return QStringLiteral("0835") + iban;
}

// The end of the e-documents is the step to the statements: counted here.
class csed_Bank : public zvtest::CSTestBank
{
public:
    // Starts at 0 with every connector made by fetch(), which waits for the first end and then
    // insists that there was exactly one.
    int phaseEnds = 0;
    // Does not call the base class, so the connection stops here and no statement requests follow
    // the e-documents ones.
    void dealGetFileListRequestAfterContractsChoice() override { ++phaseEnds; }
};

// A PDF with the given text drawn on it. Tests give each document its own text, so that contents
// filed under the wrong entry show up when the bytes are compared.
QByteArray csed_pdf(const QString& text)
{
    return pdftest::drawnPdf({[text](QPainter& painter) { painter.drawText(QPointF(60, 100), text); }});
}

// One list entry of the peer, with the document's bytes.
QJsonObject csed_document(const QString& id, const QString& iban, const QString& fileName,
                          const QByteArray& pdf, const QString& title = QStringLiteral("Account statement"),
                          const QString& date = QStringLiteral("2024-03-15"))
{
    // The other identifiers are built from the id: "D-1" gives "CIF-D-1", "C-D-1" and "T-D-1". The
    // PDF travels to the peer in Base64 because a JSON string cannot hold raw bytes.
    return {{QStringLiteral("AccountNumber"), csed_account(iban)},
            {QStringLiteral("DocumentID"), id},
            {QStringLiteral("RecipientCif"), QStringLiteral("CIF-") + id},
            {QStringLiteral("DocIdChar"), QStringLiteral("C-") + id},
            {QStringLiteral("ModifyTicket"), QStringLiteral("T-") + id},
            {QStringLiteral("Filename"), fileName},
            {QStringLiteral("DocumentType"), title},
            {QStringLiteral("DateofIssue"), date},
            {QStringLiteral("pdfBase64"), QString::fromLatin1(pdf.toBase64())}};
}

// The expected texts come from the same localisation table as the application's messages, so the
// comparisons do not depend on one language's wording.
QString csed_misc(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

} // namespace

// Each test describes the bank's list to the peer, runs one connection through fetch(), and then
// compares three things: the requests the peer recorded, the records in the store, and the message
// or log text. Qt Test calls init() and cleanup() around every test function and every data row,
// but the store's memory of ids outlasts them, so document ids must not be reused between tests.
class TestCSEDocuments : public QObject
{
    Q_OBJECT

    zvtest::HttpsPeer peer_;
    zvtest::ConnectorsPeerRun run_;
    // The connector is handed this object's address. fetch() resets it by assignment, which keeps
    // the address valid, and it is declared before bank_ so that it is destroyed after it.
    zvtest::ConnectorSheetRecorder sheet_;
    // Installed by address in initTestCase(). The provider has to be cleared again before this
    // object goes away.
    ZVNAppAccountRules rules_;
    // Stays alive after fetch() returns, until the next fetch() replaces it or cleanup() drops it.
    std::unique_ptr<csed_Bank> bank_;

    ZVNEDocumentsManager& store() { return ZVNEDocumentsManager::sharedEDocumentsManager(); }

    // One download-only connection's e-documents: true when they ended (went on to the statements).
    bool fetch(const QJsonArray& documents, const QJsonObject& extra = {},
               const QString& contract = csed_contract)
    {
        // The fixed keys are inserted after the caller's extra ones, so an extra key of the same
        // name cannot redirect the route.
        QJsonObject route = extra;
        route.insert(QStringLiteral("path"), zvtest::CSTestBank::servicePath());
        route.insert(QStringLiteral("method"), QStringLiteral("POST"));
        route.insert(QStringLiteral("handler"), QStringLiteral("cs_edocuments:service"));
        route.insert(QStringLiteral("documents"), documents);
        // Clearing the recorded requests makes downloadedIDs() and listRequests() speak of this
        // connection alone, even when a test connects twice.
        if (!peer_.setRoutes(QJsonArray{route}) || !peer_.clearRequests())
            return false;
        // An earlier connection's result message would otherwise be the first one resultMessage()
        // finds.
        sheet_ = zvtest::ConnectorSheetRecorder();
        bank_ = std::make_unique<csed_Bank>();
        bank_->setConnectorDelegatesManager(&sheet_);
        bank_->setupWithMyAccount(
            zvtest::ownAccountAtBank(QStringLiteral("CS"), QStringLiteral("4835"), csed_ibanA, csed_contract),
            true);
        // No login runs here, so the contract is set by hand. It has to be in place before the
        // list is requested: with a contract of no own account the request is not sent at all.
        bank_->setCurrentLoginContract(contract);
        bank_->getInitialEDocumentsRequest();
        // Runs the event loop while waiting, which the network answers need in order to arrive,
        // and gives up after 20 seconds.
        const bool ended = QTest::qWaitFor([this] { return bank_->phaseEnds > 0; }, 20000);
        // The bank-log entries hop to the main thread: they are written once the queued work has run.
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
        // Checked again after the queued work has run, so a second end that arrives late makes the
        // fetch fail too.
        return ended && bank_->phaseEnds == 1;
    }

    // The DocumentIDs of the download requests the peer received, in order.
    QStringList downloadedIDs()
    {
        QStringList ids;
        for (const zvtest::RecordedRequest& request : peer_.requests()) {
            // The request is posted percent-encoded, so the XML tags can be searched for only
            // after decoding.
            const QByteArray body = QByteArray::fromPercentEncoding(request.body);
            if (!body.contains("EDocsDownloadFileRequest"))
                continue;
            // 12 is the length of "<DocumentID>". With the tag at position 100 the id starts at
            // 112 and runs up to the closing tag. The tag must be present, since a failed search
            // is not handled.
            const qsizetype from = body.indexOf("<DocumentID>") + 12;
            ids << QString::fromUtf8(body.mid(from, body.indexOf("</DocumentID>") - from));
        }
        return ids;
    }

    // How often the list was asked for. A count of 1 after an unreadable list also shows that the
    // request was not repeated.
    int listRequests()
    {
        int count = 0;
        for (const zvtest::RecordedRequest& request : peer_.requests())
            count +=
                QByteArray::fromPercentEncoding(request.body).contains("EDocsGetFilelistRequest") ? 1 : 0;
        return count;
    }

    // The argument of the first recorded result message, or a null string when none was shown.
    // listFailures relies on that null.
    QString resultMessage() const
    {
        static const QString name = QStringLiteral("displayEDocumentsDownloadResultMessage:");
        for (const QString& call : sheet_.calls) {
            if (call.startsWith(name))
                return call.mid(name.size());
        }
        return QString();
    }

    // Needs a non-null record, which the callers check first. A file that cannot be opened gives
    // empty bytes, so the comparison with the expected PDF fails.
    QByteArray storedBytes(const ZVNEDocumentPtr& record)
    {
        QFile file(record->pdfPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        AccountRulesProvider::install(&rules_);
        zvtest::ConnectorsPeerRun::startPeer(peer_, zvtest::CSTestBank::hostNames());
    }

    // The connector goes first, while the network and the recorder it uses are still there. The
    // rules are uninstalled last, because the provider holds only the address of a member of this
    // object.
    void cleanupTestCase()
    {
        bank_.reset();
        zvtest::ConnectorsPeerRun::leaveNetwork();
        ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments();
        AccountRulesProvider::install(nullptr);
    }

    void init()
    {
        run_.startLog(QString::fromLatin1(QTest::currentTestFunction()));
        // Both accounts share bank, clearing number and contract and differ only in the IBAN, so
        // the IBAN alone decides which of them a document belongs to.
        const QList<std::shared_ptr<MyAccount>> accounts{
            zvtest::ownAccountAtBank(QStringLiteral("CS"), QStringLiteral("4835"), csed_ibanA, csed_contract),
            zvtest::ownAccountAtBank(QStringLiteral("CS"), QStringLiteral("4835"), csed_ibanB,
                                     csed_contract)};
        // A failure here keeps Qt Test from running the test function against a half-prepared
        // binder.
        QVERIFY(zvtest::freshBinderWithAccounts(QStringLiteral("CSEDocuments"), accounts));
    }

    // Drops the connector that the last fetch() left alive, so it cannot act during the next test,
    // and then ends the log.
    void cleanup()
    {
        bank_.reset();
        run_.endLog();
    }

    // PDFs made by QPdfWriter and sent as hex are filed byte for byte, each with its kind, account, date
    // and id; a document of no own account is not fetched; a second connection fetches only what is new,
    // and the message counts them (plural, then singular).
    void filesNewDocuments()
    {
        const QByteArray statement = csed_pdf(QStringLiteral("statement A"));
        const QByteArray advice = csed_pdf(QStringLiteral("credit advice B"));
        const QByteArray info = csed_pdf(QStringLiteral("client information"));
        // The first three entries lead to different kinds: a statement and a credit advice by file
        // name, client information by title. D-2 has a time after its date, of which the date must
        // survive. D-X belongs to an IBAN that is not in the binder.
        QJsonArray documents{
            csed_document(QStringLiteral("D-1"), csed_ibanA,
                          QStringLiteral("2024_statement_of_account_A.pdf"), statement),
            csed_document(QStringLiteral("D-2"), csed_ibanB, QStringLiteral("2024_Credit_advice_B.pdf"),
                          advice, QStringLiteral("Credit advice"), QStringLiteral("2024-02-29T10:00:00")),
            csed_document(QStringLiteral("D-3"), csed_ibanA, QStringLiteral("2024_payment_info.pdf"), info,
                          QStringLiteral("Client information")),
            csed_document(QStringLiteral("D-X"), QStringLiteral("CH1000770000000099999"),
                          QStringLiteral("foreign_statement_of_account_.pdf"), statement)};
        QVERIFY(fetch(documents));
        QCOMPARE(downloadedIDs(),
                 (QStringList{QStringLiteral("D-1"), QStringLiteral("D-2"), QStringLiteral("D-3")}));
        // The first number is the documents filed, the second those delivered. D-X counts in
        // neither.
        QCOMPARE(resultMessage(), csed_misc("eDocumentsDownloadResultMessageSeveral").arg(3).arg(3));

        struct Expected
        {
            QString id, iban;
            QByteArray bytes;
            int type;
            QDate date;
        };
        for (const Expected& expected :
             {Expected{QStringLiteral("D-1"), csed_ibanA, statement, 3, QDate(2024, 3, 15)},
              Expected{QStringLiteral("D-2"), csed_ibanB, advice, 2, QDate(2024, 2, 29)},
              Expected{QStringLiteral("D-3"), csed_ibanA, info, 0, QDate(2024, 3, 15)}}) {
            const ZVNEDocumentPtr record = store().eDocumentForUniqueID(expected.id);
            // Stops with the id in the failure text before the null record would be dereferenced
            // below.
            QVERIFY2(record, qPrintable(expected.id));
            QCOMPARE(storedBytes(record), expected.bytes);
            QCOMPARE(record->type(), expected.type);
            QCOMPARE(record->accountForBankConnectionAsDirectory(), expected.iban);
            QCOMPARE(record->date().date(), expected.date);
            QCOMPARE(record->bank(), QStringLiteral("CS"));
        }
        QVERIFY(!store().eDocumentForUniqueID(QStringLiteral("D-X")));
        // The foreign document is remembered although it was not filed, so being known does not
        // imply that a record exists.
        QVERIFY(store().isUniqueIDKnown(QStringLiteral("D-X")));

        // The second list repeats the four earlier entries and adds one, so a single download
        // proves that the others were skipped.
        documents.append(csed_document(QStringLiteral("D-4"), csed_ibanB,
                                       QStringLiteral("2024_expenses_claim_.pdf"),
                                       csed_pdf(QStringLiteral("debit"))));
        QVERIFY(fetch(documents));
        QCOMPARE(downloadedIDs(), QStringList{QStringLiteral("D-4")});
        QCOMPARE(resultMessage(), csed_misc("eDocumentsDownloadResultMessage").arg(1).arg(1));
        QCOMPARE(store().eDocumentForUniqueID(QStringLiteral("D-4"))->type(), 1);
    }

    // Two documents whose names differ only in letter case, of two accounts, and an answer naming its
    // file otherwise than the list did: each is filed under the entry it was asked for.
    void pairsByRequestNotByName()
    {
        const QByteArray first = csed_pdf(QStringLiteral("first"));
        const QByteArray second = csed_pdf(QStringLiteral("second"));
        const QByteArray third = csed_pdf(QStringLiteral("third"));
        QJsonObject renamed =
            csed_document(QStringLiteral("C-3"), csed_ibanB, QStringLiteral("listed.pdf"), third);
        // The answer for C-3 carries the very name listed for C-1. Pairing by the answered name
        // would put the third PDF under account A.
        renamed.insert(QStringLiteral("answerFilename"), QStringLiteral("Report_statement_of_account_.pdf"));
        QVERIFY(fetch(QJsonArray{csed_document(QStringLiteral("C-1"), csed_ibanA,
                                               QStringLiteral("Report_statement_of_account_.pdf"), first),
                                 csed_document(QStringLiteral("C-2"), csed_ibanB,
                                               QStringLiteral("report_statement_of_account_.PDF"), second,
                                               QStringLiteral("Statement"), QStringLiteral("2023-12-31")),
                                 renamed}));
        const ZVNEDocumentPtr a = store().eDocumentForUniqueID(QStringLiteral("C-1"));
        const ZVNEDocumentPtr b = store().eDocumentForUniqueID(QStringLiteral("C-2"));
        const ZVNEDocumentPtr c = store().eDocumentForUniqueID(QStringLiteral("C-3"));
        QVERIFY(a && b && c);
        QCOMPARE(storedBytes(a), first);
        QCOMPARE(storedBytes(b), second);
        QCOMPARE(a->accountForBankConnectionAsDirectory(), csed_ibanA);
        QCOMPARE(b->accountForBankConnectionAsDirectory(), csed_ibanB);
        // C-2 alone has this date, the others use the default of csed_document(), so it shows that
        // the record took its date from its own entry.
        QCOMPARE(b->date().date(), QDate(2023, 12, 31));
        QCOMPARE(c->accountForBankConnectionAsDirectory(), csed_ibanB);
        QCOMPARE(storedBytes(c), third);
    }

    // Content that is not hexadecimal, cut short or no PDF, and a download that fails: logged, not filed,
    // and the next document is still fetched and filed; the message counts what was filed.
    void badContentNotFiled_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("logged");
        // The modes are the peer's words for how it spoils the content. Badly formed and
        // odd-length hex are expected to log the same text, while decodable content that is no PDF
        // has its own.
        QTest::newRow("not hex") << QStringLiteral("badhex")
                                 << csed_misc("eDocumentNotHexCS").arg(QStringLiteral("bad.pdf"));
        QTest::newRow("odd hex") << QStringLiteral("oddhex")
                                 << csed_misc("eDocumentNotHexCS").arg(QStringLiteral("bad.pdf"));
        QTest::newRow("not a PDF") << QStringLiteral("notpdf")
                                   << csed_misc("eDocumentNotPDFCS").arg(QStringLiteral("bad.pdf"));
        QTest::newRow("download fails") << QStringLiteral("fail") << csed_misc("eDocumentParsingError");
        // The bank's own error code and text must reach the log, unlike a failed download, which
        // logs the general parsing error.
        QTest::newRow("download refused")
            << QStringLiteral("refused") << QStringLiteral("CS error (8 | No such document)");
    }

    void badContentNotFiled()
    {
        QFETCH(QString, mode);
        QFETCH(QString, logged);
        // The store remembers every id asked about for the rest of the run: each row has its own.
        const QString badID = QStringLiteral("B-1-") + mode;
        const QString goodID = QStringLiteral("B-2-") + mode;
        QJsonObject bad =
            csed_document(badID, csed_ibanA, QStringLiteral("bad.pdf"), csed_pdf(QStringLiteral("bad")));
        // Two modes are switches on the download itself, because no content comes back. The others
        // name the kind of content to send.
        if (mode == QLatin1String("fail"))
            bad.insert(QStringLiteral("failDownload"), true);
        else if (mode == QLatin1String("refused"))
            bad.insert(QStringLiteral("refuseDownload"), true);
        else
            bad.insert(QStringLiteral("content"), mode);
        const QByteArray good = csed_pdf(QStringLiteral("good"));
        QVERIFY(fetch(QJsonArray{bad, csed_document(goodID, csed_ibanA, QStringLiteral("good.pdf"), good)}));
        // The bad document is listed first, so the request for the good one proves that the
        // failure did not end the run.
        QCOMPARE(downloadedIDs(), (QStringList{badID, goodID}));
        QVERIFY(!store().eDocumentForUniqueID(badID));
        QVERIFY(store().eDocumentForUniqueID(goodID));
        QVERIFY2(run_.logText().contains(logged), qPrintable(run_.logText()));
        // Spoiled content still counts as delivered, a failed or refused download does not. So
        // "badhex" gives 1 of 2 and "fail" gives 1 of 1.
        const qint64 delivered = mode == QLatin1String("fail") || mode == QLatin1String("refused") ? 1 : 2;
        // Singular or plural follows the number delivered, not the number filed, which is 1 in
        // every row.
        QCOMPARE(resultMessage(), csed_misc(delivered < 2 ? "eDocumentsDownloadResultMessage"
                                                          : "eDocumentsDownloadResultMessageSeveral")
                                      .arg(1)
                                      .arg(delivered));
    }

    // A list that cannot be read, or none at all: logged, nothing fetched, the connection goes on. No own
    // account of the contract: no request at all.
    void listFailures_data()
    {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QString>("contract");
        QTest::addColumn<int>("lists");
        QTest::addColumn<bool>("logged");
        QTest::newRow("HTML page") << QJsonObject{{QStringLiteral("listRaw"),
                                                   QStringLiteral("<html><body>Wartung")}}
                                   << csed_contract << 1 << true;
        // Breaks off inside the first entry, after an id has begun. That partial entry must not
        // lead to a download.
        QTest::newRow("broken XML") << QJsonObject{{QStringLiteral("listRaw"),
                                                    QStringLiteral(
                                                        "<DxiResponse><EDocsFileListEntry><DocumentID>1")}}
                                    << csed_contract << 1 << true;
        QTest::newRow("empty answer")
            << QJsonObject{{QStringLiteral("listRaw"), QString()}} << csed_contract << 1 << true;
        // The list would be readable here. The expected zero requests come from the contract
        // alone, and nothing is logged as a parsing error.
        QTest::newRow("no own account") << QJsonObject() << QStringLiteral("9999") << 0 << false;
    }

    void listFailures()
    {
        QFETCH(QJsonObject, extra);
        QFETCH(QString, contract);
        QFETCH(int, lists);
        QFETCH(bool, logged);
        // The row's name is part of the id, as in "L-broken XML", so no row depends on an id that
        // another row has made known.
        QVERIFY(fetch(
            QJsonArray{csed_document(QStringLiteral("L-") + QString::fromLatin1(QTest::currentDataTag()),
                                     csed_ibanA, QStringLiteral("l.pdf"), csed_pdf(QStringLiteral("l")))},
            extra, contract));
        QCOMPARE(listRequests(), lists);
        QVERIFY(downloadedIDs().isEmpty());
        // Compares in both directions: the text must be in the log for unreadable lists and absent
        // when no list was requested.
        QCOMPARE(run_.logText().contains(csed_misc("eDocumentParsingError")), logged);
        QVERIFY(resultMessage().isNull());
    }

    // The bank's titles become plain name parts: no folder of the store is left by a name.
    void plainNames()
    {
        // Both the file name and the title try to climb out of the folder, and the title adds a
        // line break. The slash in "03/2024" becomes a hyphen, while the file name loses its
        // leading folders altogether.
        QVERIFY(fetch(QJsonArray{csed_document(
            QStringLiteral("P-1"), csed_ibanA, QStringLiteral("../../outside_statement_of_account_.pdf"),
            csed_pdf(QStringLiteral("p")), QStringLiteral("Auszug 03/2024\n../x"))}));
        const ZVNEDocumentPtr record = store().eDocumentForUniqueID(QStringLiteral("P-1"));
        QVERIFY(record);
        QVERIFY(!record->title().contains(QLatin1Char('/')));
        QVERIFY(!record->title().contains(QLatin1Char('\n')));
        QVERIFY(record->title().startsWith(QStringLiteral("Auszug 03-2024")));
        QCOMPARE(record->file(), QStringLiteral("outside_statement_of_account_.pdf"));
        QCOMPARE(record->type(), 3);
        // The canonical path resolves ".." and links, and is empty for a missing file, so this
        // fails both when the file lies elsewhere and when it was never written.
        QVERIFY(QFileInfo(record->pdfPath())
                    .canonicalFilePath()
                    .contains(QStringLiteral("/") + csed_ibanA + QStringLiteral("/")));
    }

    void typeTable_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("type");
        // "_payment_" in the name would make it a credit (2), as a later row shows, but the title
        // is looked at first and gives 0.
        QTest::newRow("client information wins") << "Client information"
                                                 << "x_payment_y.pdf" << 0;
        // Also contains "_payment_", so the specialised record has to be recognised before the
        // credit names.
        QTest::newRow("specialised record") << ""
                                            << "a_specialised_banking_record__payment_.pdf" << 0;
        QTest::newRow("debit") << ""
                               << "a_maestro_annual_fee.pdf" << 1;
        QTest::newRow("credit") << ""
                                << "a_besr_easy_.pdf" << 2;
        // The doubled underscore lets both marks match with their own underscores, so the result
        // of 2 rests on order and not on a missing match.
        QTest::newRow("credit before statement") << ""
                                                 << "a_payment__statement_of_account_.pdf" << 2;
        QTest::newRow("statement") << ""
                                   << "a_closing_statement_.pdf" << 3;
        // With a capital C the same words give 2, as "2024_Credit_advice_B.pdf" does in
        // filesNewDocuments.
        QTest::newRow("case matters") << ""
                                      << "a_credit_advice_.pdf" << 0;
        // A title of "Statement" does not make a statement, and a file name without a known mark
        // falls back to 0.
        QTest::newRow("other") << "Statement"
                               << "x.pdf" << 0;
    }

    void typeTable()
    {
        QFETCH(QString, title);
        QFETCH(QString, fileName);
        QFETCH(int, type);
        // Calls the classification directly, without a connector or the peer, so a wrong kind
        // found here cannot come from the download.
        QCOMPARE(ZVNConnectorCS::eDocumentTypeWithTitleFilename(title, fileName), type);
    }
};

ZV_TEST_CLASS(TestCSEDocuments)
#include "tst_CSEDocuments.moc"
