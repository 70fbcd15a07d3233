// The ZKB e-documents against the local peer (tests/peers/zkb_files.py): of the bank's overview only the
// documents whose subject line ends with the IBAN of an own account and whose id the store does not know
// are downloaded, one by one; each PDF is filed with the date, kind and account its "Keywords" give (the
// subject line's account when they name none), under a plain bounded name; data that are no PDF are not
// filed, and the result line counts the documents filed. The subject line's account and the stored name
// are checked on their own as well.
#include "ConnectorSheetRecorder.h"
#include "ConnectorsOwnAccounts.h"
#include "ConnectorsPeerRun.h"
#include "HttpsPeer.h"
#include "PdfTestFiles.h"
#include "TestMain.h"
#include "ZKBTestBank.h"
#include "connection/ZVNDownloadedFiles.h"
#include "database/ZVNEDocument.h"
#include "database/ZVNEDocumentsManager.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/Localization.h"
#include "model/ZVNAppAccountRules.h"
#include "rules/AccountRules.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

namespace {

const QString zkbed_contract = QStringLiteral("1234-5678");

QString zkbed_iban(const char* account)
{
    return ibanWithClearingAndAccount(QString::fromLatin1(account), QStringLiteral("700"));
}

// The IBAN written in groups of four, as a subject line carries it.
QString zkbed_spaced(const QString& iban)
{
    QString spaced;
    for (qsizetype i = 0; i < iban.size(); i += 4)
        spaced += (i ? QStringLiteral(" ") : QString()) + iban.mid(i, 4);
    return spaced;
}

// A one-page PDF whose document information holds the keywords.
QByteArray zkbed_pdf(const QString& keywords)
{
    QString escaped = keywords;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('('), QStringLiteral("\\("))
        .replace(QLatin1Char(')'), QStringLiteral("\\)"));
    return pdftest::rawPdfWithInfo("<< /Keywords (" + escaped.toLatin1() + ") >>");
}

QJsonObject zkbed_document(const QString& id, const QString& betreff, const QByteArray& content)
{
    return {{QStringLiteral("dokumentId"), id},
            {QStringLiteral("betreff"), betreff},
            {QStringLiteral("status"), QStringLiteral("NEU")},
            {QStringLiteral("pdfBase64"), QString::fromLatin1(content.toBase64())}};
}

QString zkbed_misc(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

// The end of the e-documents is counted; the sheet wants neither balances nor an upload, so that the
// connection goes no further.
class zkbed_Bank : public zvtest::ZKBTestBank
{
public:
    int finalized = 0;
    void finalizeEDocuments() override
    {
        ++finalized;
        ZVNConnectorZKB::finalizeEDocuments();
    }
    void logoff() override {}
};

class zkbed_Sheet : public zvtest::ConnectorSheetRecorder
{
public:
    bool wantsAccountsBalances() const override { return false; }
    bool wantsPaymentsDataUpload() const override { return false; }
};

} // namespace

class TestZKBEDocuments : public QObject
{
    Q_OBJECT

    zvtest::HttpsPeer peer_;
    zvtest::ConnectorsPeerRun run_;
    zkbed_Sheet sheet_;
    ZVNAppAccountRules rules_;
    std::unique_ptr<zkbed_Bank> bank_;
    const QString ibanA_ = zkbed_iban("1100-1234.567");
    const QString ibanB_ = zkbed_iban("1100-7654.321");

    ZVNEDocumentsManager& store() { return ZVNEDocumentsManager::sharedEDocumentsManager(); }

    // One download-only connection's e-documents after a login at the peer: true when they ended.
    bool fetch(const QJsonArray& documents, const QJsonObject& extra = {}, double timeout = 60.0)
    {
        QJsonObject settings = extra;
        settings.insert(QStringLiteral("documents"), documents);
        if (!peer_.setRoutes(QJsonArray{zvtest::ZKBTestBank::serviceRoute(settings)}) || !peer_.clearRequests()) {
            qWarning() << "routes refused:" << peer_.errorString();
            return false;
        }
        sheet_ = zkbed_Sheet();
        bank_ = std::make_unique<zkbed_Bank>();
        bank_->setConnectorDelegatesManager(&sheet_);
        bank_->setupWithMyAccount(
            zvtest::ownAccountAtBank(QStringLiteral("ZKB"), QStringLiteral("700"), ibanA_, zkbed_contract), true);
        if (!bank_->loginAgainstPeer()) {
            qWarning() << "no login at the peer";
            return false;
        }
        bank_->timeout = timeout;
        bank_->eDocumentsToDownload().clear();
        bank_->eDocumentsToParse().clear();
        bank_->getDokumentUebersichtRequestAlreadyDownloaded(false);
        const bool ended = QTest::qWaitFor([this] { return bank_->finalized > 0; }, 30000);
        // The filing runs on the next turn of the loop, the bank-log entries hop to the main thread.
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
        if (!ended || bank_->finalized != 1)
            qWarning() << "e-documents did not end once:" << bank_->finalized << run_.logText();
        return ended && bank_->finalized == 1;
    }

    // The dokumentIds of the download requests the peer received, in order.
    QStringList downloadedIDs()
    {
        QStringList ids;
        static const QRegularExpression id(QStringLiteral("<dokumentId>([^<]*)</dokumentId>"));
        for (const zvtest::RecordedRequest& request : peer_.requests()) {
            const QString body = QString::fromUtf8(request.body);
            if (body.contains(QLatin1String("DownloadDokumentRequest")))
                ids << id.match(body).captured(1);
        }
        return ids;
    }

private slots:
    void initTestCase()
    {
        AccountRulesProvider::install(&rules_);
        zvtest::ConnectorsPeerRun::startPeer(peer_, zvtest::ZKBTestBank::hostNames());
    }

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
        const QList<std::shared_ptr<MyAccount>> accounts{
            zvtest::ownAccountAtBank(QStringLiteral("ZKB"), QStringLiteral("700"), ibanA_, zkbed_contract),
            zvtest::ownAccountAtBank(QStringLiteral("ZKB"), QStringLiteral("700"), ibanB_, zkbed_contract)};
        QVERIFY(zvtest::freshBinderWithAccounts(QStringLiteral("ZKBEDocuments"), accounts));
    }

    void cleanup()
    {
        bank_.reset();
        run_.endLog();
    }

    // Five documents listed: a debit advice of A whose keywords give date, kind and IBAN; a statement of
    // B whose keywords name no account (the subject line's is taken); one of a German IBAN (not fetched);
    // one whose id the store knows (not fetched); one whose data are no PDF (fetched, not filed). The
    // result line: two of three filed.
    void filesDocumentsOfOwnAccounts()
    {
        // Asked once, the id is known for the rest of the run, as a stored document's would be.
        store().doesEDocumentExistForBankID(QStringLiteral("K-1"));
        QVERIFY(store().doesEDocumentExistForBankID(QStringLiteral("K-1")));
        const QByteArray debit =
            zkbed_pdf(QStringLiteral("BelegTitel:Belastungsanzeige;Belegkategorie:30;Valuta:2023-04-30;"
                                     "GeschaeftsNrIBAN:") +
                      zkbed_spaced(ibanA_));
        const QByteArray statement =
            zkbed_pdf(QStringLiteral("X:BelegTitel:Kontoauszug;X:Belegkategorie:10;BelegDatum:2024-01-31"));
        const QJsonArray documents{
            zkbed_document(QStringLiteral("D-1"), QStringLiteral("Belastungsanzeige ") + zkbed_spaced(ibanA_), debit),
            zkbed_document(QStringLiteral("D-2"), QStringLiteral("Gutschrift DE89 3704 0044 0532 0130 00"), debit),
            zkbed_document(QStringLiteral("K-1"), QStringLiteral("Kontoauszug ") + ibanA_, statement),
            zkbed_document(QStringLiteral("D-3"), QStringLiteral("Kontoauszug/../x ") + ibanB_.toLower(), statement),
            zkbed_document(QStringLiteral("D-4"), QStringLiteral("Mitteilung ") + ibanB_,
                           QByteArray("<html><body>Wartung</body></html>"))};
        QVERIFY(fetch(documents));
        QCOMPARE(downloadedIDs(), (QStringList{QStringLiteral("D-1"), QStringLiteral("D-3"), QStringLiteral("D-4")}));
        QCOMPARE(sheet_.argumentOf(QStringLiteral("displayEDocumentsDownloadResultMessage")),
                 zkbed_misc("eDocumentsDownloadResultMessageSeveral").arg(2).arg(3));
        QVERIFY(sheet_.called(QStringLiteral("disablePaneBalanceResultOKButton")));

        const ZVNEDocumentPtr advice = store().eDocumentForUniqueID(QStringLiteral("D-1"));
        QVERIFY(advice);
        QCOMPARE(advice->bank(), QStringLiteral("ZKB"));
        QCOMPARE(advice->date().date(), QDate(2023, 4, 30));
        QCOMPARE(advice->type(), 1);
        QCOMPARE(advice->accountForBankConnectionAsDirectory(),
                 ZVNEDocumentsManager::currentData()->myAccountAsDirectoryForAccountWithAnyRepresentation(ibanA_));
        QCOMPARE(advice->file(),
                 QStringLiteral("Belastungsanzeige ") + zkbed_spaced(ibanA_) + QStringLiteral("-20230430-D-1.pdf"));
        QFile filed(advice->pdfPath());
        QVERIFY(filed.open(QIODevice::ReadOnly));
        QCOMPARE(filed.readAll(), debit);

        const ZVNEDocumentPtr extract = store().eDocumentForUniqueID(QStringLiteral("D-3"));
        QVERIFY(extract);
        QCOMPARE(extract->type(), 3);
        QCOMPARE(extract->date().date(), QDate(2024, 1, 31));
        QCOMPARE(extract->accountForBankConnectionAsDirectory(),
                 ZVNEDocumentsManager::currentData()->myAccountAsDirectoryForAccountWithAnyRepresentation(ibanB_));
        QVERIFY(!extract->file().contains(QLatin1Char('/')));
        QVERIFY(extract->file().endsWith(QStringLiteral("-20240131-D-3.pdf")));

        QVERIFY(!store().eDocumentForUniqueID(QStringLiteral("D-4")));
        QVERIFY(!store().eDocumentForUniqueID(QStringLiteral("D-2")));
        QVERIFY2(run_.logText().contains(zkbed_misc("eDocumentNotPDFZKB").arg(QStringLiteral("Mitteilung ") + ibanB_)),
                 qPrintable(run_.logText()));
    }

    // One document fetched gives the singular line; a failed overview or download is logged and the
    // e-documents still end (the connection goes on); an empty overview ends without a result line.
    void endsInEveryCase_data()
    {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<bool>("withDocument");
        QTest::addColumn<QString>("result"); // null: no result line
        QTest::addColumn<QString>("logged");
        const QString one = zkbed_misc("eDocumentsDownloadResultMessage");
        QTest::newRow("one document") << QJsonObject() << true << one.arg(1).arg(1) << QString();
        QTest::newRow("no document") << QJsonObject() << false << QString() << QString();
        QTest::newRow("overview refused")
            << QJsonObject{{QStringLiteral("fault"),
                            QJsonObject{{QStringLiteral("getDokumentUebersicht"),
                                         QJsonObject{{QStringLiteral("string"), QStringLiteral("Dienst gesperrt")}}}}}}
            << true << QString() << "Dienst gesperrt";
        QTest::newRow("download refused")
            << QJsonObject{{QStringLiteral("failure"),
                            QJsonObject{{QStringLiteral("downloadDokument"),
                                         QJsonObject{{QStringLiteral("code"), 44},
                                                     {QStringLiteral("text"), QStringLiteral("Archiviert")}}}}}}
            << true << QString() << "Archiviert";
    }
    void endsInEveryCase()
    {
        QFETCH(QJsonObject, extra);
        QFETCH(bool, withDocument);
        QFETCH(QString, result);
        QFETCH(QString, logged);
        // An id of its own per row: the store remembers every id it was asked about.
        const QString id = QStringLiteral("E-") + QString::fromLatin1(QTest::currentDataTag());
        QJsonArray documents;
        if (withDocument)
            documents << zkbed_document(id, QStringLiteral("Gutschrift ") + ibanA_,
                                        zkbed_pdf(QStringLiteral("BelegTitel:Gutschrift;Belegkategorie:30")));
        QVERIFY(fetch(documents, extra));
        if (result.isNull())
            QVERIFY(!sheet_.called(QStringLiteral("displayEDocumentsDownloadResultMessage")));
        else
            QCOMPARE(sheet_.argumentOf(QStringLiteral("displayEDocumentsDownloadResultMessage")), result);
        if (!logged.isNull())
            QVERIFY2(run_.logText().contains(logged), qPrintable(run_.logText()));
        const ZVNEDocumentPtr filed = store().eDocumentForUniqueID(id);
        QCOMPARE(bool(filed), !result.isNull());
        if (filed)
            QCOMPARE(filed->type(), 2);
    }

    // A document the bank leaves unanswered: the time-out is reported, the documents after it are not
    // asked for, and the e-documents end with the one fetched before.
    void silentBankEndsTheDownloads()
    {
        const QByteArray pdf = zkbed_pdf(QStringLiteral("BelegTitel:Gutschrift;Belegkategorie:30"));
        const QJsonArray documents{zkbed_document(QStringLiteral("S-1"), QStringLiteral("Gutschrift ") + ibanA_, pdf),
                                   zkbed_document(QStringLiteral("S-2"), QStringLiteral("Gutschrift ") + ibanA_, pdf),
                                   zkbed_document(QStringLiteral("S-3"), QStringLiteral("Gutschrift ") + ibanB_, pdf)};
        // The first download answers, the second is withheld.
        QVERIFY(fetch(documents, {{QStringLiteral("withholdDokument"), QStringLiteral("S-2")}}, 0.4));
        QCOMPARE(downloadedIDs(), (QStringList{QStringLiteral("S-1"), QStringLiteral("S-2")}));
        QString title, text;
        qint64 type = 0;
        bool logged = false;
        ZVNConnector::forIdentifierWithMessage(QStringLiteral("ZVNTimoutFired"), QString(), &title, &text, &type,
                                               &logged);
        QCOMPARE(sheet_.alerts.size(), 1);
        QCOMPARE(sheet_.alerts.first().title, title);
        QVERIFY(store().eDocumentForUniqueID(QStringLiteral("S-1")));
        QCOMPARE(sheet_.argumentOf(QStringLiteral("displayEDocumentsDownloadResultMessage")),
                 zkbed_misc("eDocumentsDownloadResultMessage").arg(1).arg(1));
    }

    // The account of a subject line: the IBAN of an own account at its end, in any spacing and case.
    void accountInSubjectLine_data()
    {
        QTest::addColumn<QString>("betreff");
        QTest::addColumn<bool>("own");
        const QString iban = zkbed_iban("1100-1234.567");
        QTest::newRow("spaced") << QStringLiteral("Kontoauszug ") + zkbed_spaced(iban) << true;
        QTest::newRow("lower case") << QStringLiteral("auszug ") + iban.toLower() << true;
        QTest::newRow("IBAN alone") << iban << true;
        QTest::newRow("German IBAN") << QStringLiteral("Kontoauszug DE89 3704 0044 0532 0130 00") << false;
        QTest::newRow("other Swiss IBAN") << QStringLiteral("Auszug CH93 0076 2011 6238 5295 7") << false;
        QTest::newRow("IBAN not at the end") << iban + QStringLiteral(" Auszug") << false;
        QTest::newRow("short") << QStringLiteral("Auszug") << false;
        QTest::newRow("none") << QString() << false;
    }
    void accountInSubjectLine()
    {
        QFETCH(QString, betreff);
        QFETCH(bool, own);
        zvtest::ZKBTestBank bank;
        QCOMPARE(!bank.accountInBetreff(betreff).isNull(), own);
    }

    // A stored name: the bank's title as one bounded plain name part, the date, the id, ".pdf".
    void storedFileName_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name"); // null: only checked to be one bounded plain name
        QTest::newRow("plain") << "Kontoauszug" << "4711" << "Kontoauszug-20240229-4711.pdf";
        QTest::newRow("folders") << "../../etc/passwd" << "7" << QString();
        QTest::newRow("long") << QString(500, QChar(0x00E4)) << QString(300, QLatin1Char('9')) << QString();
    }
    void storedFileName()
    {
        QFETCH(QString, title);
        QFETCH(QString, id);
        QFETCH(QString, name);
        const QString stored =
            ZVNConnectorZKB::fileNameWithTitleDocumentIdDate(title, id, QDateTime(QDate(2024, 2, 29), QTime(12, 0)));
        if (!name.isNull())
            QCOMPARE(stored, name);
        QVERIFY(!stored.contains(QLatin1Char('/')) && !stored.startsWith(QLatin1Char('.')));
        QVERIFY(stored.toUtf8().size() <= ZVNDownloadedFiles::maximumNameBytes);
        QVERIFY(stored.contains(QStringLiteral("-20240229-")) && stored.endsWith(QStringLiteral(".pdf")));
    }
};

ZV_TEST_CLASS(TestZKBEDocuments)
#include "tst_ZKBEDocuments.moc"
