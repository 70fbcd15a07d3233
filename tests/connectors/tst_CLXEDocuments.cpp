// The CLX e-documents against the local peer: the message list and its answers, the messages fetched and
// filed after the logout under the IBAN the Part's rules find, a message that failed fetched again by the
// next connection, bank file names kept inside the account's folder, and the filed records as a restart
// reads them from the store's file.
#include "ConnectorsPeerRun.h"
#include "ConnectorSheetRecorder.h"
#include "HttpsPeer.h"
#include "PdfTestFiles.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "connection/ZVNBankConnectionLog.h"
#include "connectors/clx/ZVNConnectorCLXBanks.h"
#include "database/ZVNEDocumentsManager.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "model/MyAccount.h"
#include "platform/PdfDocument.h"
#include "rules/AccountRules.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTest>

namespace {

const QString docs_ibanA = QStringLiteral("CH6200770000000012345"); // own, BKB, account "16 0.012.345"
const QString docs_ibanB = QStringLiteral("CH6400770000000067890"); // own, BKB
// Carries the same clearing digits as the two own IBANs (00770), so only its absence from the
// user's accounts tells it apart from them.
const QString docs_foreign = QStringLiteral("CH1000770000000099999");
// Set on the first account only. With the second account having none, a match on this text can
// mean nothing but docs_ibanA.
const QString docs_accountA = QStringLiteral("16 0.012.345");

using docs_LogStore = zvtest::ConnectorsPeerRun::LogStore;

// Hands the question to the rules' own function. It is installed as a raw pointer, so the object
// has to outlive its installation; cleanupTestCase uninstalls it.
class docs_AccountRules : public AccountRulesProvider
{
public:
    // The leading "::" matters: without it the name would find this member and call itself without
    // end.
    bool isSwissIBAN(const QString& text) const override { return ::isSwissIBAN(text); }
};

// A download-only connection that wants neither balances nor an upload: the end of the message phase is
// the question for the balances.
class docs_Sheet : public zvtest::ConnectorSheetRecorder
{
public:
    // Mutable because the counting happens in a const callback. The waits poll it, and it starts
    // at 0 again whenever a fresh docs_Sheet is assigned.
    mutable int phaseEnds = 0;
    bool wantsAccountsBalances() const override
    {
        ++phaseEnds;
        return false;
    }
    bool wantsPaymentsDataUpload() const override { return false; }
    // The recorder keeps each call as one string, the method's name with its colon followed by the
    // argument. Cutting the name off leaves the message text, in the order the messages were
    // shown.
    QStringList progress() const
    {
        QStringList texts;
        for (const QString& call : calls) {
            static const QString name = QStringLiteral("updateGetBalancesInProgressWithMessage:");
            if (call.startsWith(name))
                texts << call.mid(name.size());
        }
        return texts;
    }
    // A null string means no result was displayed yet. The whole-connection test waits on exactly
    // that, so the fallback has to stay null.
    QString result() const
    {
        static const QString name = QStringLiteral("displayEDocumentsDownloadResultMessage:");
        for (const QString& call : calls) {
            if (call.startsWith(name))
                return call.mid(name.size());
        }
        return QString();
    }
};

// The code has to be in the bank table, since the pointer found is dereferenced directly.
const ZVNCLXBank& docs_bkb()
{
    return *ZVNCLXBanks::bankForCode(QStringLiteral("BKB"));
}

// Without an id this is the path of the list, with one the path of a single message. The peer's
// routes are built from it, so it has to match what the connector asks for, down to the order of
// the parameters.
QString docs_listPath(const QString& id = QString())
{
    const QString base =
        docs_bkb().clientPath + QStringLiteral("/root/datatransfer/messagedownload?MsgType=all&"
                                               "MsgStatus=all&Download=Abholen&output=xml&");
    // The two differ only at the end: "NoData=1" for the list, "PemeId=L-1&NoData=0" for the
    // message L-1. The arg() belongs to the second literal alone and never touches the base path.
    return id.isNull() ? base + QStringLiteral("NoData=1")
                       : base + QStringLiteral("PemeId=%1&NoData=0").arg(id);
}

// The body travels inside a JSON string and therefore has to be UTF-8 text; PDFs reach it only as
// Base64 within the XML.
QJsonObject docs_route(const QString& path, const QByteArray& body)
{
    return {{QStringLiteral("path"), path},
            {QStringLiteral("method"), QStringLiteral("GET")},
            {QStringLiteral("body"), QString::fromUtf8(body)},
            {QStringLiteral("contentType"), QStringLiteral("text/xml; charset=utf-8")}};
}

// A null code leaves the ErrorCode element out altogether, which is a different case from an
// answer with some unexpected code.
QByteArray docs_list(const QString& code, const QStringList& ids = {})
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><MESSAGEDOWNLOAD_RESPONSE>";
    if (!code.isNull())
        xml += "<ErrorCode>" + code.toUtf8() + "</ErrorCode>";
    xml += "<table>";
    // The id is wrapped in line breaks and blanks on purpose. The tests compare the ids requested
    // later with the bare ones, so the connector has to trim what it reads.
    for (const QString& id : ids)
        xml += "<record>\n  <PEME_ID>\n    " + id.toUtf8() +
               "\n  </PEME_ID><SHME_SOURCE_TYPE>1</SHME_SOURCE_TYPE></record>";
    return xml + "</table></MESSAGEDOWNLOAD_RESPONSE>";
}

// A PDF of one page per text.
QByteArray docs_pdf(const QStringList& pageTexts)
{
    QList<std::function<void(QPainter&)>> pages;
    // The text is captured by value because the painters run later, inside drawnPdf(), when the
    // loop's reference is gone.
    for (const QString& text : pageTexts)
        pages << [text](QPainter& painter) {
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPointSizeF(11);
            painter.setFont(font);
            painter.drawText(QPointF(60, 100), text);
        };
    return pdftest::drawnPdf(pages);
}

// One message answer: the record's elements as given (raw XML), then the attachment's PDFs.
QByteArray docs_message(const QString& id, const QString& elements, const QList<QByteArray>& pdfs = {},
                        const QString& fileName = QString())
{
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><MESSAGEDOWNLOAD_RESPONSE><ErrorCode>0</ErrorCode>"
        "<table><record><PEME_ID>" +
        id.toUtf8() + "</PEME_ID>" + elements.toUtf8();
    // A file name alone is enough for an attachment element. That gives the case of a message that
    // names a PDF but brings no data for it.
    if (!pdfs.isEmpty() || !fileName.isNull()) {
        xml += "<ATTACHMENT_LIST><ATTACHMENT>";
        if (!fileName.isNull())
            xml += "<CONTENT_FILENAME>" + fileName.toUtf8() + "</CONTENT_FILENAME>";
        // Several PDFs become several data elements of one attachment, which the connector is
        // expected to join into one file, in this order.
        for (const QByteArray& pdf : pdfs)
            xml += "<CONTENT_DATA>" + pdf.toBase64() + "</CONTENT_DATA>";
        xml += "</ATTACHMENT></ATTACHMENT_LIST>";
    }
    return xml + "</record></table></MESSAGEDOWNLOAD_RESPONSE>";
}

// A message of type "B" with fixed values the tests count on: it is filed with the date 2024-03-05
// and the title "Gutschrift " plus its id. A null account gives an empty account element, not a
// missing one.
QByteArray docs_document(const QString& id, const QString& account, const QString& fileName,
                         const QList<QByteArray>& pdfs)
{
    // Both values go in with one arg() call, so a percent sign in the id could not be taken for
    // the second placeholder.
    return docs_message(
        id,
        QStringLiteral("<SHME_MESSAGE_TYPE>B</SHME_MESSAGE_TYPE><SHME_SOURCE_CD>6</SHME_SOURCE_CD>"
                       "<SHME_SENT_AT>2024-03-05 10:11:12</SHME_SENT_AT>"
                       "<SHME_TEXT>Gutschrift %1</SHME_TEXT><SHME_ACCOUNT_NO>%2</SHME_ACCOUNT_NO>")
            .arg(id, account),
        pdfs, fileName);
}

// An answer with a code and no table at all, as used for a message the bank has nothing for.
QByteArray docs_answer(const QString& code)
{
    return "<?xml version=\"1.0\"?><MESSAGEDOWNLOAD_RESPONSE><ErrorCode>" + code.toUtf8() +
           "</ErrorCode></MESSAGEDOWNLOAD_RESPONSE>";
}

// An id made of the row's name: its letters and digits.
QString docs_idOf(const char* prefix, const char* tag)
{
    // With "MSG" the row "no message (5000)" becomes "MSG-nomessage5000". Blanks, commas and
    // brackets drop out, so the id fits unchanged into a query, into XML and into a file name. A
    // row's data and its test both derive the id from the same tag and so agree on it.
    QString id = QString::fromLatin1(prefix) + QLatin1Char('-');
    for (const QChar c : QString::fromUtf8(tag)) {
        if (c.isLetterOrNumber())
            id += c;
    }
    return id;
}

// The log is checked by the localized label of an entry's type, so the checks hold whatever
// language the texts are in.
QString docs_logLabel(int type)
{
    return localizedMiscString(QStringLiteral("logType%1").arg(type));
}

} // namespace

// The peer, the accounts and the shared document store live for the whole run, while the sheet and
// the connector are renewed for each connection and the log for each test row. What one test files
// stays known to the next, and known ids are not fetched again; a new test or row therefore needs
// ids of its own.
class TestCLXEDocuments : public QObject
{
    Q_OBJECT

    zvtest::HttpsPeer peer_;
    // Declared before log_, which keeps a pointer to it: members are destroyed in reverse order,
    // so the log goes first.
    docs_LogStore logStore_;
    std::unique_ptr<ZVNBankConnectionLog> log_;
    // One object at one address for all connections. The connector holds a pointer to it and is
    // declared later, so it is destroyed earlier.
    docs_Sheet sheet_;
    docs_AccountRules rules_;
    std::shared_ptr<ZVNData> data_;
    std::shared_ptr<MyAccount> accountA_;
    std::unique_ptr<ZVNConnectorCLXBank> connector_;

    ZVNEDocumentsManager& store() { return ZVNEDocumentsManager::sharedEDocumentsManager(); }

    // One download-only connection's message phase: the list, the messages; true when it ended.
    bool fetch(const QJsonArray& routes)
    {
        // Old requests are dropped together with the old routes, so requestedIDs() afterwards
        // speaks of this connection only.
        if (!peer_.setRoutes(routes) || !peer_.clearRequests())
            return false;
        // Assigning a fresh sheet clears the recorded calls and sets the phase counter back to 0.
        // Without that, the wait below would be over at once from the second connection on.
        sheet_ = docs_Sheet();
        connector_ = std::make_unique<ZVNConnectorCLXBank>(docs_bkb());
        connector_->setConnectorDelegatesManager(&sheet_);
        connector_->setupWithMyAccount(accountA_, true);
        // Enters the message phase directly, without a login. That is why the routes passed in
        // need only the list and the messages.
        connector_->downloadEDocumentsWithoutDataRequest();
        // Stops as soon as the connector asks for the balances. The messages are fetched by then
        // but not yet filed; filing takes fileMessages(). A phase that does not end within 8
        // seconds gives false.
        return QTest::qWaitFor([this] { return sheet_.phaseEnds > 0; }, 8000);
    }

    // The ids whose message was asked for, in order.
    QStringList requestedIDs()
    {
        QStringList ids;
        for (const zvtest::RecordedRequest& request : peer_.requests()) {
            const QString path = QString::fromUtf8(request.path);
            const qsizetype at = path.indexOf(QStringLiteral("PemeId="));
            // 7 is the length of "PemeId=". From "PemeId=L-1&NoData=0" the cut leaves
            // "L-1&NoData=0", and the section up to "&" is "L-1". The list's own request has no
            // such parameter and is left out.
            if (at >= 0)
                ids << path.mid(at + 7).section(QLatin1Char('&'), 0, 0);
        }
        return ids;
    }

    // The logoff's filing, and the bank log written by then.
    void fileMessages()
    {
        // Calls the filing step itself, as these connections never logged in and have no session
        // to log off from.
        connector_->finalizeEDocuments();
        // Lets queued work run before the caller looks at the store and the sheet.
        QTest::qWait(0);
        QCoreApplication::processEvents();
    }

    bool logHas(int type)
    {
        // Polls, because an entry may reach the log's store a little later. The check is a plain
        // search in the whole text and relies on init() having emptied it before the row.
        return QTest::qWaitFor([&] { return logStore_.text.contains(docs_logLabel(type)); }, 2000);
    }

    QString folderOf(const QString& iban) const
    {
        return eDocumentsAccountFolderPath(QStringLiteral("BKB"), iban);
    }

private slots:
    void initTestCase()
    {
        AccountRulesProvider::install(&rules_);
        // The peer answers under the bank's own host name, so the connector can use its normal
        // addresses. The proxy set below leads them to this machine.
        peer_.setHostNames({docs_bkb().defaultHost});
        QVERIFY2(peer_.start(), qPrintable(peer_.errorString()));
        // The port goes into the proxy below, so the relay has to be listening before the network
        // is described.
        QVERIFY(peer_.relayProxyPort() > 0);
        ZVNConnectorTestNetwork network;
        network.active = true;
        network.authority = peer_.certificateAuthority();
        // Sends the connector's traffic to the local relay, while the authority set above lets it
        // accept the peer's certificate.
        network.proxy =
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), peer_.relayProxyPort());
        ZVNConnector::installTestNetwork(network);

        data_ = std::make_shared<ZVNData>();
        accountA_ = std::make_shared<MyAccount>();
        accountA_->setMyIBAN(docs_ibanA);
        accountA_->setMyAccount(docs_accountA);
        accountA_->setMyClearing(QStringLiteral("770"));
        accountA_->setConnectionInterfaceIdentifier(31);
        accountA_->setMyTelebankingContract(QStringLiteral("4711"));
        auto accountB = std::make_shared<MyAccount>();
        // Gets an IBAN but no account text, so it can be found by IBAN only.
        accountB->setMyIBAN(docs_ibanB);
        accountB->setMyClearing(QStringLiteral("770"));
        accountB->setConnectionInterfaceIdentifier(31);
        data_->allMyAccounts() = {accountA_, accountB};
        // Indexed after the list is complete, so that both accounts are in the index.
        data_->indexMyAccounts(data_->allMyAccounts());
        // The bank is derived from what was set above. A wrong value here would make the later
        // tests fail in ways that are harder to read, so it is checked first.
        QCOMPARE(accountA_->myBank(), QStringLiteral("BKB"));
        // The provider holds its own share of the data, so the pointer it returns stays valid as
        // long as the provider itself is installed.
        const auto data = data_;
        ZVNEDocumentsManager::setCurrentDataProvider([data] { return data.get(); });
        QVERIFY(!store().path().isEmpty());
    }

    void cleanupTestCase()
    {
        // The connector goes first, while the network, the rules and the data it works with are
        // still installed.
        connector_.reset();
        ZVNEDocumentsManager::setCurrentDataProvider({});
        ZVNConnector::installTestNetwork(ZVNConnectorTestNetwork());
        AccountRulesProvider::install(nullptr);
    }

    void init()
    {
        // Runs before every test and every data row. An entry left over from an earlier row would
        // otherwise satisfy logHas().
        logStore_.text.clear();
        log_ = std::make_unique<ZVNBankConnectionLog>(&logStore_);
        ZVNBankConnectionLog::install(log_.get());
    }

    void cleanup()
    {
        // Uninstalled before it is destroyed, so the installed pointer never refers to a dead log.
        ZVNBankConnectionLog::install(nullptr);
        log_.reset();
    }

    // The list's answer: the outcome's bank-log type, and the messages asked for (unknown ids only, with
    // counted progress); whatever the answer, the connection goes on.
    void listAnswers_data()
    {
        // The expected log types: 35 for code 5000, 36 for -1, 37 for every other failure and 1
        // when the list could be used.
        QTest::addColumn<QJsonObject>("list");
        QTest::addColumn<int>("logType");
        QTest::addColumn<QStringList>("fetched");
        QTest::newRow("no messages (5000)")
            << docs_route(docs_listPath(), docs_list(QStringLiteral("5000"))) << 35 << QStringList();
        QTest::newRow("refused (-1)")
            << docs_route(docs_listPath(), docs_list(QStringLiteral("-1"))) << 36 << QStringList();
        // The list does offer an id here, but the code is not 0, so the id must not be fetched.
        QTest::newRow("other code") << docs_route(docs_listPath(), docs_list(QStringLiteral("12"), {"L-9"}))
                                    << 37 << QStringList();
        QTest::newRow("unreadable") << docs_route(docs_listPath(), "<html><body><p>Wartung</body>") << 37
                                    << QStringList();
        // Likewise a list with an id: a missing code counts as a failure and not as success.
        QTest::newRow("ErrorCode missing")
            << docs_route(docs_listPath(), docs_list(QString(), {"L-8"})) << 37 << QStringList();
        // The peer drops the connection instead of answering, so the failure comes from the
        // network and not from the content.
        QJsonObject silent = docs_route(docs_listPath(), QByteArray());
        silent.insert(QStringLiteral("drop"), true);
        QTest::newRow("no answer") << silent << 37 << QStringList();
        // Of the five entries two remain: KNOWN-1 is in the store, NOT-WANTED-1 is on the list of
        // ids not to download, and the second L-1 repeats the first. The order of the list is
        // kept.
        QTest::newRow("known ids skipped")
            << docs_route(docs_listPath(),
                          docs_list(QStringLiteral("0"), {"L-1", "KNOWN-1", "L-2", "L-1", "NOT-WANTED-1"}))
            << 1 << QStringList{QStringLiteral("L-1"), QStringLiteral("L-2")};
    }

    void listAnswers()
    {
        QFETCH(QJsonObject, list);
        QFETCH(int, logType);
        QFETCH(QStringList, fetched);
        // One id is filed, one the user does not want.
        auto known = std::make_shared<ZVNEDocument>();
        known->setBank(QStringLiteral("BKB"));
        known->setAccountForBankConnectionAsDirectory(docs_ibanA);
        known->setFile(QStringLiteral("known.pdf"));
        known->setDate(QDateTime(QDate(2024, 1, 2), QTime(9, 0)));
        known->setUniqueIDFromBank(QStringLiteral("KNOWN-1"));
        // The store outlives the row, so the document is added by the first row only; later rows
        // find it and skip the adding.
        QVERIFY(store().eDocumentForUniqueID(QStringLiteral("KNOWN-1")) ||
                store().addEDocumentPdfData(known, docs_pdf({QStringLiteral("known")})));
        store().toEDocumentsNotToDownloadAddIBANForBankID(docs_ibanA, QStringLiteral("NOT-WANTED-1"));

        QJsonArray routes{list};
        // Code 5000 is enough as an answer, because this test looks at what is asked for and never
        // files anything.
        for (const QString& id : fetched)
            routes.append(docs_route(docs_listPath(id), docs_answer(QStringLiteral("5000"))));
        QVERIFY(fetch(routes));
        QCOMPARE(requestedIDs(), fetched);
        QVERIFY(logHas(logType));
        // One general message comes first, then one per fetched message. With two of them the
        // counted texts read 1 of 2 and 2 of 2; with none the general message stands alone.
        QStringList progress{localizedMiscString(QStringLiteral("getEDocumentsInProgressMessage"))};
        for (int i = 1; i <= fetched.size(); ++i)
            progress << localizedMiscString(QStringLiteral("getEDocumentsInProgressCountedMessage"))
                            .arg(i)
                            .arg(fetched.size());
        QCOMPARE(sheet_.progress(), progress);
        // Every message asked for is kept for the filing, even one answered with 5000: the answers
        // are judged only later.
        QCOMPARE(connector_->eDocumentsToParse().size(), fetched.size());
    }

    // Each fetched message after the logout: "B" filed with its attachment under the account it names,
    // "M" with the text rendered as a PDF under the connection's account; the others in the bank log and
    // named in the result, which counts what was filed.
    void messageAnswers_data()
    {
        // A null IBAN marks a row where nothing is filed; its remaining columns are then not
        // looked at. The log types are 16 for filed, 15 for unreadable, 13 for code 5000 and 14
        // for -1.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("logType");
        QTest::addColumn<QString>("iban");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("pages");

        const QByteArray first = docs_pdf({QStringLiteral("Seite 1")});
        const QByteArray second = docs_pdf({QStringLiteral("Seite 2")});
        // The tag has to be the same text as in newRow() below, because the test works out the id
        // again from its current tag.
        const QString document = docs_idOf("MSG", "B, two-page attachment, IBAN with blanks");
        // The account text "CH62 0077 0000 0000 1234 5" has to be matched to docs_ibanA without
        // its blanks, and the two one-page PDFs have to end up as one file of two pages.
        QTest::newRow("B, two-page attachment, IBAN with blanks")
            << docs_document(document, QStringLiteral("CH62 0077 0000 0000 1234 5"),
                             QStringLiteral("Gutschrift.pdf"), {first, second})
            << 16 << docs_ibanA << QStringLiteral("Gutschrift.pdf")
            << QStringLiteral("Gutschrift ") + document << 2 << 2;
        // The type comes in lower case and has to be accepted as "M". The file name is made of
        // subject, id and date: "Zinsen 2024-MSG-Mwithoutattachment-20240305.pdf".
        const QString message = docs_idOf("MSG", "M without attachment");
        QTest::newRow("M without attachment")
            << docs_message(message, QStringLiteral("<SHME_MESSAGE_TYPE>m</SHME_MESSAGE_TYPE>"
                                                    "<PEME_READ_AT>2024-03-05</PEME_READ_AT>"
                                                    "<SHME_SUBJECT>Zinsen 2024</SHME_SUBJECT>"
                                                    "<SHME_TEXT>Ihr Zinssatz bleibt.</SHME_TEXT>"))
            << 16 << docs_ibanA << QStringLiteral("Zinsen 2024-%1-20240305.pdf").arg(message)
            << QStringLiteral("Zinsen 2024") << 0 << 1;
        QTest::newRow("unreadable") << QByteArray("Internal Server Error") << 15 << QString() << QString()
                                    << QString() << 0 << 0;
        QTest::newRow("no message (5000)")
            << docs_answer(QStringLiteral("5000")) << 13 << QString() << QString() << QString() << 0 << 0;
        QTest::newRow("refused (-1)")
            << docs_answer(QStringLiteral("-1")) << 14 << QString() << QString() << QString() << 0 << 0;
    }

    void messageAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, logType);
        QFETCH(QString, iban);
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(int, type);
        QFETCH(int, pages);
        const QString id = docs_idOf("MSG", QTest::currentDataTag());
        QVERIFY(fetch({docs_route(docs_listPath(), docs_list(QStringLiteral("0"), {id})),
                       docs_route(docs_listPath(id), answer)}));
        QCOMPARE(requestedIDs(), QStringList{id});
        fileMessages();
        QVERIFY(logHas(logType));
        QVERIFY(sheet_.called(QStringLiteral("enablePaneBalanceResultOKButton")));
        const ZVNEDocumentPtr record = store().eDocumentForUniqueID(id);
        const QString result = sheet_.result();
        // The text starts with the number filed and the number fetched: 1 of 1 for a filed
        // message, 0 of 1 otherwise.
        QVERIFY(result.startsWith(localizedMiscString(QStringLiteral("eDocumentsDownloadResultMessage"))
                                      .arg(iban.isNull() ? 0 : 1)
                                      .arg(1)));
        // The failing rows end here. The store must not know the id, or the message would never be
        // asked for again.
        if (iban.isNull()) {
            QVERIFY(!record);
            QVERIFY2(result.contains(localizedMiscString(QStringLiteral("eDocumentsNotFiledList"))),
                     qPrintable(result));
            return;
        }
        QVERIFY(record);
        // The messages not filed are listed on lines of their own, so a result without a line
        // break says that nothing was left out.
        QCOMPARE(result.count(QLatin1Char('\n')), 0);
        QCOMPARE(record->bank(), QStringLiteral("BKB"));
        QCOMPARE(record->accountForBankConnectionAsDirectory(), iban);
        QCOMPARE(record->file(), file);
        QCOMPARE(record->storedTitle(), title);
        QCOMPARE(record->type(), type);
        // Both filed rows carry this day, "B" as the time it was sent and "M" as the time it was
        // read.
        QCOMPARE(record->date().date(), QDate(2024, 3, 5));
        // Opened from the disk and not from memory, so the folder, the stored name and the content
        // are checked together.
        const auto pdf = PdfDocument::open(folderOf(iban) + QLatin1Char('/') + record->file());
        QVERIFY(pdf);
        QCOMPARE(pdf->pageCount(), pages);
        // For "B" the second page has to hold the second PDF's text, which also fixes the order of
        // joining.
        if (type == 0)
            QVERIFY(pdf->pageText(0).contains(QStringLiteral("Ihr Zinssatz bleibt.")));
        else
            QVERIFY(pdf->pageText(1).contains(QStringLiteral("Seite 2")));
    }

    // The account of a message: the account text when a Swiss IBAN; an own IBAN of this bank in the file
    // name, then in the PDF; the own account the text names; else none.
    void ibanRules_data()
    {
        // The columns are the three sources in the order they are tried. A null column means that
        // source is absent, and a null result that no account was found.
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("pdfText");
        QTest::addColumn<QString>("iban");
        QTest::newRow("account text an IBAN with blanks, lower case")
            << QStringLiteral("ch64 0077 0000 0000 6789 0") << QString() << QString() << docs_ibanB;
        // An IBAN in the account field is taken as it stands, even one the user does not own. In a
        // file name or a PDF the same IBAN is refused, as the rows below show.
        QTest::newRow("account text a foreign IBAN")
            << docs_foreign << QString() << QString() << docs_foreign;
        QTest::newRow("own IBAN in the file name")
            << QString() << QStringLiteral("Auszug_%1_2024.pdf").arg(docs_ibanB) << QString() << docs_ibanB;
        QTest::newRow("foreign IBAN in the file name")
            << QString() << QStringLiteral("Auszug_%1.pdf").arg(docs_foreign) << QString() << QString();
        QTest::newRow("own IBAN in the PDF") << QString() << QStringLiteral("x.pdf")
                                             << QStringLiteral("IBAN %1").arg(docs_ibanB) << docs_ibanB;
        QTest::newRow("another customer's IBAN in the PDF")
            << QString() << QStringLiteral("x.pdf") << QStringLiteral("IBAN %1").arg(docs_foreign)
            << QString();
        // The two sources disagree on purpose: the name holds docs_ibanA and the PDF docs_ibanB,
        // so the result shows which one is tried first.
        QTest::newRow("file name before the PDF") << QString() << QStringLiteral("%1.pdf").arg(docs_ibanA)
                                                  << QStringLiteral("IBAN %1").arg(docs_ibanB) << docs_ibanA;
        // No IBAN anywhere; the match runs through the account text set in initTestCase.
        QTest::newRow("own account number") << docs_accountA << QString() << QString() << docs_ibanA;
        QTest::newRow("unknown account number")
            << QStringLiteral("99 9.999.999") << QString() << QString() << QString();
    }

    void ibanRules()
    {
        QFETCH(QString, account);
        QFETCH(QString, fileName);
        QFETCH(QString, pdfText);
        QFETCH(QString, iban);
        // No account is set up on this connector, so no connection account can slip in as a
        // fallback and an unmatched message really gives a null IBAN.
        ZVNConnectorCLXBank connector(docs_bkb());
        const QByteArray pdf = pdfText.isNull() ? QByteArray() : docs_pdf({pdfText});
        QCOMPARE(connector.ibanInEDocumentWithAccountFileNamePdfDocument(account, fileName, pdf), iban);
    }

    // A message that was not filed (no answer, unreadable, no PDF, no account) stays unknown to the store:
    // the next connection fetches it again, and files it once it is whole.
    void failedMessageFetchedAgain()
    {
        // Four ids for four ways to fail; each name says which answer it gets below.
        const QStringList ids{QStringLiteral("F-empty"), QStringLiteral("F-broken"),
                              QStringLiteral("F-nopdf"), QStringLiteral("F-noaccount")};
        const QByteArray pdf = docs_pdf({QStringLiteral("Beleg")});
        // Status 503 with an empty body: the request is answered, but the message counts as not
        // delivered.
        QJsonObject empty = docs_route(docs_listPath(ids.at(0)), QByteArray());
        empty.insert(QStringLiteral("status"), 503);
        // The last message is readable and has its PDF, but its account element is empty and
        // neither "b.pdf" nor the page's text "Beleg" holds an IBAN, so no rule finds an account.
        const QJsonArray failing{
            docs_route(docs_listPath(), docs_list(QStringLiteral("0"), ids)), empty,
            docs_route(docs_listPath(ids.at(1)), "Internal Server Error"),
            docs_route(docs_listPath(ids.at(2)), docs_document(ids.at(2), docs_ibanA, "a.pdf", {})),
            docs_route(docs_listPath(ids.at(3)),
                       docs_document(ids.at(3), QString(), QStringLiteral("b.pdf"), {pdf}))};
        QVERIFY(fetch(failing));
        QCOMPARE(requestedIDs(), ids);
        fileMessages();
        const QString result = sheet_.result();
        // 0 of 4 filed. The text for several messages is a separate one from that for a single
        // message.
        QVERIFY2(
            result.startsWith(
                localizedMiscString(QStringLiteral("eDocumentsDownloadResultMessageSeveral")).arg(0).arg(4)),
            qPrintable(result));
        for (const char* reason : {"eDocumentsNotFiledNotDelivered", "eDocumentsNotFiledUnreadable",
                                   "eDocumentsNotFiledNoPDF", "eDocumentsNotFiledNoAccount"})
            QVERIFY2(result.contains(localizedMiscString(QString::fromLatin1(reason))), reason);
        // A message that could be read is named by its own text, so the user can recognise it.
        QVERIFY(result.contains(QStringLiteral("Gutschrift F-noaccount")));

        // The next connection asks for all four again; now they come whole.
        QJsonArray whole{docs_route(docs_listPath(), docs_list(QStringLiteral("0"), ids))};
        for (const QString& id : ids)
            whole.append(docs_route(docs_listPath(id),
                                    docs_document(id, docs_ibanA, id + QStringLiteral(".pdf"), {pdf})));
        QVERIFY(fetch(whole));
        QCOMPARE(requestedIDs(), ids);
        fileMessages();
        for (const QString& id : ids)
            QVERIFY2(store().eDocumentForUniqueID(id), qPrintable(id));
        QVERIFY(sheet_.result().startsWith(
            localizedMiscString(QStringLiteral("eDocumentsDownloadResultMessageSeveral")).arg(4).arg(4)));

        // And then no more.
        QVERIFY(fetch(whole));
        // The same four ids are on the list again, but all are in the store now, so only the list
        // itself was requested.
        QCOMPARE(requestedIDs(), QStringList());
    }

    // A bank's file name is only a proposal: it is stored as one plain name ending ".pdf" inside the
    // account's folder.
    void hostileFileNames_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("stored");
        // Only the last part of a path is kept.
        QTest::newRow("parent folder") << QStringLiteral("../x.pdf") << QStringLiteral("x.pdf");
        // Again the last part only, and ".pdf" is added because the name does not end in it.
        QTest::newRow("absolute path") << QStringLiteral("/etc/passwd") << QStringLiteral("passwd.pdf");
        // The line break becomes an underscore, so the name stays on one line.
        QTest::newRow("line break") << QStringLiteral("a\nb") << QStringLiteral("a_b.pdf");
        // Without an offered name the file is called after the message's id, and this row's id is
        // "H-none".
        QTest::newRow("none") << QString() << QStringLiteral("H-none.pdf");
    }

    void hostileFileNames()
    {
        QFETCH(QString, offered);
        QFETCH(QString, stored);
        const QString id = docs_idOf("H", QTest::currentDataTag());
        const QByteArray answer = docs_document(id, docs_ibanB, offered, {docs_pdf({id})});
        QVERIFY(fetch({docs_route(docs_listPath(), docs_list(QStringLiteral("0"), {id})),
                       docs_route(docs_listPath(id), answer)}));
        fileMessages();
        const ZVNEDocumentPtr record = store().eDocumentForUniqueID(id);
        QVERIFY(record);
        // Puts the row's id in place of "H-none"; the other expected names do not contain that
        // text and stay as they are.
        const QString expected = QString(stored).replace(QStringLiteral("H-none"), id);
        QCOMPARE(record->file(), expected);
        QVERIFY(QFileInfo(folderOf(docs_ibanB) + QLatin1Char('/') + expected).isFile());
        // One level above the account's folder is where "../x.pdf" would have landed had the path
        // been followed.
        QVERIFY(!QFileInfo::exists(QFileInfo(folderOf(docs_ibanB)).path() + QStringLiteral("/x.pdf")));
    }

    // A whole download-only connection against the bank's modules: login, the messages, logout, filing. A
    // message the bank did not deliver the first time is fetched by the next connection, the others not.
    void wholeConnectionsFileAfterTheLogoff()
    {
        const ZVNCLXBank& bank = docs_bkb();
        QJsonObject login{{QStringLiteral("path"), bank.authenticationPath + QStringLiteral("/offlinetool/")},
                          {QStringLiteral("method"), QStringLiteral("POST")},
                          {QStringLiteral("handler"), QStringLiteral("clx_login:login")}};
        QJsonObject logout{{QStringLiteral("path"), bank.clientPath + QStringLiteral("/root/extras/logout")},
                           {QStringLiteral("method"), QStringLiteral("POST")},
                           {QStringLiteral("handler"), QStringLiteral("clx_login:logout")}};
        // failTimes is the number of requests for the message that the peer fails before it
        // delivers it.
        const auto message = [](const char* id, const char* kind, int failTimes) {
            return QJsonObject{
                {QStringLiteral("id"), QString::fromLatin1(id)},
                {QStringLiteral("kind"), QString::fromLatin1(kind)},
                {QStringLiteral("subject"), QStringLiteral("Neue Gebühren")},
                {QStringLiteral("text"), QStringLiteral("Beleg %1").arg(QString::fromLatin1(id))},
                {QStringLiteral("sentAt"), QStringLiteral("2024-05-02")},
                {QStringLiteral("readAt"), QStringLiteral("2024-05-03")},
                {QStringLiteral("failTimes"), failTimes}};
        };
        // The messages are given only to a session, so the order of login, messages and logout is
        // tested as well. The "B" messages carry docs_ibanB while the connection runs for
        // docs_ibanA, which shows the two ways of finding the account apart.
        QJsonObject messages{
            {QStringLiteral("path"), bank.clientPath + QStringLiteral("/root/datatransfer/messagedownload")},
            {QStringLiteral("method"), QStringLiteral("GET")},
            {QStringLiteral("handler"), QStringLiteral("clx_edocuments:messages")},
            {QStringLiteral("requireSession"), true},
            {QStringLiteral("iban"), docs_ibanB},
            {QStringLiteral("messages"),
             QJsonArray{message("W-B-1", "B", 0), message("W-M-2", "M", 0), message("W-B-3", "B", 1)}}};
        // Set once for both connections. The lambda below clears only the recorded requests, so
        // the one failure of W-B-3 is used up by the first connection.
        QVERIFY(peer_.setRoutes({login, logout, messages}));

        // Unlike fetch() this goes through the real login and logoff and leaves the routes alone.
        const auto connect = [this] {
            peer_.clearRequests();
            sheet_ = docs_Sheet();
            connector_ = std::make_unique<ZVNConnectorCLXBank>(docs_bkb());
            connector_->setConnectorDelegatesManager(&sheet_);
            connector_->setupWithMyAccount(accountA_, true);
            connector_->setLoginID(QStringLiteral("4711"));
            connector_->setPassword(QStringLiteral("secret"));
            connector_->authRequest();
            // The code can be entered only after the bank's challenge has come in, so the login
            // waits for its pane.
            if (!QTest::qWaitFor(
                    [this] { return sheet_.called(QStringLiteral("goPaneSecureWithChallengeForAuthType")); },
                    8000))
                return false;
            connector_->setSecure(QStringLiteral("123456"));
            connector_->login();
            if (!QTest::qWaitFor([this] { return sheet_.phaseEnds > 0; }, 8000))
                return false;
            // Only now are the messages filed, so the result is awaited after the logoff and not
            // after the message phase.
            connector_->logoff();
            return QTest::qWaitFor([this] { return !sheet_.result().isNull(); }, 8000);
        };
        QVERIFY(connect());
        // All three are asked for in the list's order, including the one the peer then fails.
        QCOMPARE(requestedIDs(), (QStringList{"W-B-1", "W-M-2", "W-B-3"}));
        QVERIFY(store().eDocumentForUniqueID(QStringLiteral("W-B-1")));
        QCOMPARE(store().eDocumentForUniqueID(QStringLiteral("W-B-1"))->accountForBankConnectionAsDirectory(),
                 docs_ibanB);
        // A message of type "M" names no account and falls to the connection's own.
        QCOMPARE(store().eDocumentForUniqueID(QStringLiteral("W-M-2"))->accountForBankConnectionAsDirectory(),
                 docs_ibanA);
        QVERIFY(!store().eDocumentForUniqueID(QStringLiteral("W-B-3")));
        const QString result = sheet_.result();
        QVERIFY2(
            result.startsWith(
                localizedMiscString(QStringLiteral("eDocumentsDownloadResultMessageSeveral")).arg(2).arg(3)),
            qPrintable(result));
        // Nothing of this message could be read, so its id is the only thing left to name it by.
        QVERIFY(result.contains(
            localizedMiscString(QStringLiteral("eDocumentsMessageWithID")).arg(QStringLiteral("W-B-3"))));
        // The button has to be locked while the filing runs and released afterwards. The first
        // lock is compared with the last release; indexOf() gives -1 if there was no lock at all.
        const qsizetype disabled = sheet_.calls.indexOf(QStringLiteral("disablePaneBalanceResultOKButton"));
        QVERIFY(disabled >= 0 &&
                sheet_.calls.lastIndexOf(QStringLiteral("enablePaneBalanceResultOKButton")) > disabled);

        QVERIFY(connect());
        // The two filed messages are skipped, and the third comes through because its single
        // failure is spent.
        QCOMPARE(requestedIDs(), QStringList{QStringLiteral("W-B-3")});
        QVERIFY(store().eDocumentForUniqueID(QStringLiteral("W-B-3")));
        QVERIFY(sheet_.result().startsWith(
            localizedMiscString(QStringLiteral("eDocumentsDownloadResultMessage")).arg(1).arg(1)));
    }

    // A rebuild set the account's e-documents aside before the connection: after the filing, those the bank
    // did not deliver again are back, and the one it delivered again is the new copy.
    void rebuildSetAsideIsPutBackAfterTheFiling()
    {
        // Files a document directly into the store, as if from an earlier connection. The title
        // "old" later tells this copy from a newly delivered one.
        const auto add = [this](const QString& id, const QString& title) {
            auto record = std::make_shared<ZVNEDocument>();
            record->setBank(QStringLiteral("BKB"));
            record->setAccountForBankConnectionAsDirectory(docs_ibanA);
            record->setTitle(title);
            record->setFile(id + QStringLiteral(".pdf"));
            record->setDate(QDateTime(QDate(2023, 6, 1), QTime(9, 0)));
            record->setUniqueIDFromBank(id);
            return store().addEDocumentPdfData(record, docs_pdf({id}));
        };
        QVERIFY(add(QStringLiteral("RB-kept"), QStringLiteral("old")) &&
                add(QStringLiteral("RB-again"), QStringLiteral("old")));
        // Moves the account's documents out of the store, so their ids count as unknown. Without
        // this step RB-again would be skipped as already filed.
        QVERIFY(store().cacheAndDeleteEDocumentsForIBAN(docs_ibanA));
        QVERIFY(!store().eDocumentForUniqueID(QStringLiteral("RB-kept")));
        // The bank offers only RB-again; RB-kept can come back from the documents set aside and
        // from nowhere else.
        QVERIFY(fetch(
            {docs_route(docs_listPath(), docs_list(QStringLiteral("0"), {"RB-again"})),
             docs_route(docs_listPath(QStringLiteral("RB-again")),
                        docs_document(QStringLiteral("RB-again"), docs_ibanA, QStringLiteral("again.pdf"),
                                      {docs_pdf({QStringLiteral("neu")})}))}));
        QCOMPARE(requestedIDs(), QStringList{QStringLiteral("RB-again")});
        fileMessages();
        // Nothing may stay set aside once the filing is over.
        QVERIFY(!store().areEDocumentsCachedForAccount(docs_ibanA));
        QVERIFY(store().eDocumentForUniqueID(QStringLiteral("RB-kept")));
        // The new title shows that putting the old documents back did not overwrite the fresh
        // copy.
        QCOMPARE(store().eDocumentForUniqueID(QStringLiteral("RB-again"))->storedTitle(),
                 QStringLiteral("Gutschrift RB-again"));
    }

    // What a restart sees: the store's file, read into a fresh store, holds the filed messages under their
    // IBAN with bank, id, date, title and type.
    void filedMessagesReadBackFromTheStoreFile()
    {
        // The shared store does not save by itself in the other tests; here its file is what
        // matters.
        ZVNEDocumentsManager::setSharedStoreSavesWhenChanged(true);
        // A guard, because a failing QVERIFY returns from the function early and the setting would
        // otherwise stay on for later tests.
        const auto restore = qScopeGuard([] { ZVNEDocumentsManager::setSharedStoreSavesWhenChanged(false); });
        const QByteArray pdf = docs_pdf({QStringLiteral("Beleg")});
        QVERIFY(fetch(
            {docs_route(docs_listPath(), docs_list(QStringLiteral("0"), {"R-B", "R-M"})),
             docs_route(docs_listPath(QStringLiteral("R-B")),
                        docs_document(QStringLiteral("R-B"), docs_ibanB, QStringLiteral("Beleg.pdf"), {pdf})),
             docs_route(docs_listPath(QStringLiteral("R-M")),
                        docs_message(QStringLiteral("R-M"),
                                     QStringLiteral("<SHME_MESSAGE_TYPE>M</SHME_MESSAGE_TYPE>"
                                                    "<PEME_READ_AT>2024-04-30T08:00</PEME_READ_AT>"
                                                    "<SHME_SUBJECT>Neue AGB</SHME_SUBJECT>"
                                                    "<SHME_TEXT>Ab Mai.</SHME_TEXT>")))}));
        fileMessages();
        const QString path = store().path();
        std::shared_ptr<ZVNEDocumentsManager> reread;
        // The file may be written some time after the filing, so it is loaded anew on each try
        // until both records are in it. A load that gives nothing counts as not yet.
        QVERIFY(QTest::qWaitFor(
            [&] {
                reread = ZVNEDocumentsManager::loadedEDocumentsManager(path);
                return reread && reread->eDocumentForUniqueID(QStringLiteral("R-B")) &&
                       reread->eDocumentForUniqueID(QStringLiteral("R-M"));
            },
            5000));
        // From here on everything is read from the reloaded store; the shared one would show the
        // records even if nothing had been written.
        const ZVNEDocumentPtr document = reread->eDocumentForUniqueID(QStringLiteral("R-B"));
        QCOMPARE(document->bank(), QStringLiteral("BKB"));
        QCOMPARE(document->accountForBankConnectionAsDirectory(), docs_ibanB);
        QCOMPARE(document->storedTitle(), QStringLiteral("Gutschrift R-B"));
        QCOMPARE(document->type(), 2);
        QCOMPARE(document->date().date(), QDate(2024, 3, 5));
        const ZVNEDocumentPtr message = reread->eDocumentForUniqueID(QStringLiteral("R-M"));
        QCOMPARE(message->bank(), QStringLiteral("BKB"));
        QCOMPARE(message->accountForBankConnectionAsDirectory(), docs_ibanA);
        QCOMPARE(message->storedTitle(), QStringLiteral("Neue AGB"));
        QCOMPARE(message->type(), 0);
        // Taken from "2024-04-30T08:00", a form with a "T" and without seconds, unlike the sent
        // time of the "B" message.
        QCOMPARE(message->date().date(), QDate(2024, 4, 30));
        // Subject, id and day again make up the name of a rendered message.
        QCOMPARE(message->file(), QStringLiteral("Neue AGB-R-M-20240430.pdf"));
        QVERIFY(QFileInfo(folderOf(docs_ibanA) + QStringLiteral("/Neue AGB-R-M-20240430.pdf")).isFile());
    }
};

// The class with Q_OBJECT is defined in a source file, so its generated code has to be included at
// the end, after the class.
ZV_TEST_CLASS(TestCLXEDocuments)
#include "tst_CLXEDocuments.moc"
