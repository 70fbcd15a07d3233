// What the connectors' payments-upload tests share: the orders list of one pain.001 file made by the
// writer once (the same bytes at every call, so that what arrives can be compared with them; it counts
// the finalisations asked of it), the one payment that file holds, the check of a received file against
// the Swiss schema, the upload pane's rich text as the user reads it, and the set-up of a test class
// around the local peer.
#pragma once

#include "ConnectorSheetRecorder.h"
#include "ConnectorsPeerRun.h"
#include "HttpsPeer.h"
#include "binder/ZVNData.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentCH.h"
#include "paymentfiles/ZVNOrdersListSource.h"
#include "paymentfiles/ZVNPain001.h"
#include "paymentfiles/ZVNPaymentsParser.h"
#include "platform/Decimal.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

namespace zvtest {

class UploadOrders : public ZVNOrdersListSource
{
public:
    std::shared_ptr<PaymentsFile> file;
    QByteArray bytes;
    QString iban;
    int finalized = 0;

    // The file of the contract's payments, made once by the parser set up on the binder; false (and why)
    // when the writer makes none.
    bool makeFile(ZVNData& data, ZVNPaymentsParser& parser, const QString& contract, QString* error)
    {
        parser.setupWithZvnDataOverridesWantsUpload(&data, false);
        file = parser.paymentsFileForContractWantsUpload(contract, false);
        if (!file) {
            *error = QStringLiteral("no payments file for the contract");
            return false;
        }
        bytes = file->fileString(error).toUtf8();
        return !bytes.isEmpty();
    }

    // The writer spells its texts in the Swiss character set; a name with letters beyond ASCII, as the set
    // allows them, must reach the bank as it stands. Puts such a name into the file (false when the file
    // names no such beneficiary).
    bool spellBeneficiaryBeyondAscii()
    {
        if (!bytes.contains("Societe Generale Zuerich"))
            return false;
        bytes.replace("Societe Generale Zuerich", "Soci\xc3\xa9t\xc3\xa9 G\xc3\xa9n\xc3\xa9rale Z\xc3\xbcrich");
        return true;
    }

    QVariantMap selectedOrdersSummary() const override
    {
        return {{QStringLiteral("orderName"), QStringLiteral("Household")},
                {QStringLiteral("pain001AdviceType"), 3}};
    }
    QString selectedPain001FileName() const override { return file ? file->fileName() : QString(); }
    QString selectedPain001FileString(QString* = nullptr) const override { return QString::fromUtf8(bytes); }
    QByteArray selectedPain001FileData(QString* = nullptr) const override { return bytes; }
    QString writeSelectedPain001FileIntoFolder(const QString&, QString* = nullptr) const override { return {}; }
    int selectedPain001AdviceType() const override { return 3; }
    bool selectedWantsPain001ExpressHandling() const override { return false; }
    bool selectedWantsPain001BatchBooking() const override { return false; }
    QString selectedMyIban() const override { return iban; }
    std::shared_ptr<PaymentsFile> paymentsFileForSelectedOrder() const override { return file; }
    // The files a contract still has waiting after this one (none unless a test puts some).
    QList<std::shared_ptr<PaymentsFile>> filesLeft;
    QList<std::shared_ptr<PaymentsFile>> paymentsFilesForTelebankingContract(const QString&) const override
    {
        return filesLeft;
    }
    void finalizeOrders(const QList<std::shared_ptr<PaymentsOrder>>&) override { ++finalized; }
    void removePaymentsFileOfSelectedOrder() override {}
};

// One exportable payment of 1250.40 to a beneficiary in Zürich from the own account, added to the binder.
inline void addUploadPayment(ZVNData& data, MyAccount& account)
{
    auto payment = Entry::create<PaymentCH>();
    payment->setBeneficiary(QStringLiteral("Société Générale Zürich"));
    payment->setBenName(QStringLiteral("Société Générale Zürich"));
    payment->setBenZip(QStringLiteral("8001"));
    payment->setBenCity(QStringLiteral("Zürich"));
    payment->setBenAccount(QStringLiteral("CH5300700001234567890"));
    payment->setBenClearing(QStringLiteral("700"));
    payment->setBankName(QStringLiteral("Zürcher Kantonalbank"));
    payment->setBankZip(QStringLiteral("8010"));
    payment->setBankCity(QStringLiteral("Zürich"));
    payment->setAmount(*Decimal::fromString(QStringLiteral("1250.40")));
    payment->setMyAccountName(account.myAccountName());
    payment->setDate(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
    payment->debitPaymentWithMyAccount(&account);
    payment->setMyIBAN(account.myIBAN());
    payment->setIsExportable(true);
    payment->updateStatus();
    data.addPayment(payment);
}

// An own account ("Main") with one exportable payment of 1250.40 to a beneficiary in Zürich, both added to
// the binder.
inline std::shared_ptr<MyAccount> addUploadAccountAndPayment(ZVNData& data, const QString& clearing,
                                                             const QString& iban, const QString& contract)
{
    auto account = MyAccount::create();
    account->setMyAccountName(QStringLiteral("Main"));
    account->setMyClearing(clearing);
    account->setMyAccount(QStringLiteral("12345678009"));
    account->setMyIBAN(iban);
    account->setMyName(QStringLiteral("Bäckerei Müller"));
    account->setMyTelebankingContract(contract);
    data.allMyAccounts().append(account);
    data.indexMyAccounts(data.allMyAccounts());
    addUploadPayment(data, *account);
    return account;
}

// The orders of a binder of their own that holds the account and its one payment: the writer's file of the
// account's contract, or the writer's message.
class OwnBinderUploadOrders : public UploadOrders
{
public:
    QString makeFile(const std::shared_ptr<MyAccount>& account)
    {
        iban = account->myIBAN();
        binder_ = std::make_shared<ZVNData>();
        binder_->allMyAccounts().append(account);
        binder_->indexMyAccounts(binder_->allMyAccounts());
        addUploadPayment(*binder_, *account);
        QString error;
        if (!UploadOrders::makeFile(*binder_, parser_, account->myTelebankingContract(), &error))
            return error.isEmpty() ? QStringLiteral("an empty file") : error;
        return QString();
    }

private:
    std::shared_ptr<ZVNData> binder_;
    ZVNPaymentsParser parser_;
};

// The pane's rich text as the user reads it: the title, then the detail, line by line.
inline QString uploadShown(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

// Null when xmllint finds the file valid against the schema, else its complaint.
inline QString uploadSchemaProblem(const QByteArray& content, const QString& schema)
{
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("received.xml")));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QStringLiteral("the received file could not be written");
    file.close();
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"), schema, file.fileName()});
    if (!xmllint.waitForFinished(30000))
        return QStringLiteral("xmllint did not finish");
    return xmllint.exitCode() == 0 ? QString() : QString::fromLocal8Bit(xmllint.readAllStandardError());
}

// The set-up every payments-upload test class shares, for the class to derive from: the writer installed,
// the one file made, the peer started under the bank's host names and reached through its relay; per test
// function a fresh bank log, a fresh sheet that knows the orders, no finalisation counted yet and no
// request recorded.
class PaymentsUploadTest : public QObject
{
protected:
    HttpsPeer peer_;
    ConnectorSheetRecorder sheet_;
    UploadOrders orders_;
    std::shared_ptr<ZVNData> binder_;
    ZVNPaymentsParser parser_;
    ConnectorsPeerRun run_;

    // For initTestCase: the writer, the file of the account's payment in a binder of the class's own, the
    // peer. Stops at the first failure (the caller's initTestCase fails with it).
    void setUp(const QString& clearing, const QString& iban, const QString& contract, const QStringList& hostNames)
    {
        ZVNPain001::installAsPain001Writer();
        binder_ = std::make_shared<ZVNData>();
        makeFileIn(*binder_, clearing, iban, contract);
        if (QTest::currentTestFailed())
            return;
        ConnectorsPeerRun::startPeer(peer_, hostNames);
    }

    // The account and its one payment added to this binder, and the writer's file of the contract.
    void makeFileIn(ZVNData& data, const QString& clearing, const QString& iban, const QString& contract)
    {
        addUploadAccountAndPayment(data, clearing, iban, contract);
        orders_.iban = iban;
        QString error;
        QVERIFY2(orders_.makeFile(data, parser_, contract, &error), qPrintable(error));
    }

    // For cleanupTestCase: the network and the writer as they were.
    void tearDown()
    {
        ConnectorsPeerRun::leaveNetwork();
        Pain001WriterInterface::install(nullptr);
    }

    // For init.
    void beginTest()
    {
        run_.startLog(QString::fromLatin1(QTest::currentTestFunction()));
        sheet_ = ConnectorSheetRecorder();
        sheet_.orders = &orders_;
        orders_.finalized = 0;
        peer_.clearRequests();
    }

    // For cleanup.
    void endTest() { run_.endLog(); }
};

} // namespace zvtest
