// The connection sheet's device table and payment confirmation panes in the real window (offscreen), with a
// connector that records what the sheet asks of it: the devices grouped under their title rows (other kinds
// left out), OK only for a device, the chosen device handed over; each confirmation pane refusing an empty
// code, sending a code or going on without one, its cancel ending the confirmation and dropping the file;
// the two new-SMS buttons asking for the code of their own step; the kind of code told before the login.
#include "TestMain.h"
#include "connection/ZVNConnector.h"
#include "connection/sheet/ZVNConnectionPaneState.h"
#include "connection/sheet/ZVNConnectorDelegatesManager.h"
#include "connection/sheet/ZVNConnectorTable.h"
#include "connection/ui/ZVNConnectionSheet.h"
#include "connection/ui/ZVNQRCodeView.h"
#include "foundation/Localization.h"
#include "model/MyAccount.h"
#include "paymentfiles/ZVNOrdersListSource.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

const QString zkbsheet_class = QStringLiteral("ZKBSheetTestConnector");
namespace Panes = ZVNConnectionPanes;

// Notes, in order, every step the sheet asks of it ("name" or "name:argument").
class zkbsheet_Connector : public ZVNConnector
{
public:
    QStringList calls;
    QString bank() const override { return QStringLiteral("ZST"); }
    QString bankLong() const override { return QStringLiteral("Sheet Test Bank"); }
    QString baseURLString() const override { return QStringLiteral("https://elink.sheettest.ch"); }
    void notifySecureChoiceRequest(const QVariantMap& device) override
    {
        calls.append(QStringLiteral("notifySecureChoiceRequest:") +
                     device.value(QStringLiteral("lm_id")).toString() + QLatin1Char('/') +
                     device.value(QStringLiteral("art")).toString() + QLatin1Char('/') +
                     device.value(QStringLiteral("bezeichnung")).toString());
    }
    void setTanUsed(const QString& kind) override { calls.append(QStringLiteral("setTanUsed:") + kind); }
    void login() override { calls.append(QStringLiteral("login:") + secure()); }
    void resendSMSRequest() override { calls.append(QStringLiteral("resendSMSRequest")); }
    void resendSMSConfirmUploadRequest() override { calls.append(QStringLiteral("resendSMSConfirmUploadRequest")); }
    void confirmUploadedFileRequestWithTan(const QString& code) override
    {
        calls.append(QStringLiteral("confirmUploadedFileRequestWithTan:") + code);
    }
    void confirmUploadedFileRequestWithZTan() override
    {
        calls.append(QStringLiteral("confirmUploadedFileRequestWithZTan"));
    }
    void cancelUploadedPaymentsConfimation() override
    {
        calls.append(QStringLiteral("cancelUploadedPaymentsConfimation"));
        ZVNConnector::cancelUploadedPaymentsConfimation();
    }
    void logoffIfNeededAfterGoingPaneLoginAndPassword() override {}
};

// The orders list of one selected order; counts the files dropped from it.
class zkbsheet_Orders : public ZVNOrdersListSource
{
public:
    int removedFiles = 0;
    QVariantMap selectedOrdersSummary() const override { return {}; }
    QString selectedPain001FileName() const override { return QStringLiteral("order.xml"); }
    QString selectedPain001FileString(QString* = nullptr) const override { return QString(); }
    QByteArray selectedPain001FileData(QString* = nullptr) const override { return QByteArray(); }
    QString writeSelectedPain001FileIntoFolder(const QString&, QString* = nullptr) const override { return QString(); }
    int selectedPain001AdviceType() const override { return 3; }
    bool selectedWantsPain001ExpressHandling() const override { return false; }
    bool selectedWantsPain001BatchBooking() const override { return false; }
    QString selectedMyIban() const override { return QStringLiteral("CH3908704016075473007"); }
    std::shared_ptr<PaymentsFile> paymentsFileForSelectedOrder() const override { return nullptr; }
    QList<std::shared_ptr<PaymentsFile>> paymentsFilesForTelebankingContract(const QString&) const override
    {
        return {};
    }
    void finalizeOrders(const QList<std::shared_ptr<PaymentsOrder>>&) override {}
    void removePaymentsFileOfSelectedOrder() override { ++removedFiles; }
};

QVariantMap zkbsheet_device(const char* id, const char* kind, const QString& name)
{
    return {{QStringLiteral("lm_id"), QLatin1String(id)},
            {QStringLiteral("art"), QLatin1String(kind)},
            {QStringLiteral("bezeichnung"), name}};
}

// Devices as a bank lists them: kinds mixed, one the sheet does not know, one phone number with markup.
QVariantList zkbsheet_mixedDevices()
{
    return {zkbsheet_device("11", "ZTAN", QStringLiteral("Key 0815")),
            zkbsheet_device("12", "MTAN", QStringLiteral("+41 79 *** 12 34")),
            zkbsheet_device("13", "TAN", QStringLiteral("Code list 7")),
            zkbsheet_device("14", "PHOTOTAN", QStringLiteral("Phone <b>Anna</b>")),
            zkbsheet_device("15", "MTAN", QStringLiteral("+41 76 *** 56 78"))};
}

} // namespace

class ZKBSheetPanes : public QObject
{
    Q_OBJECT

    std::unique_ptr<ZVNConnectorDelegatesManager> manager_;
    std::unique_ptr<ZVNConnectionSheet> sheet_;
    zkbsheet_Orders orders_;

    zkbsheet_Connector* connector() const
    {
        return static_cast<zkbsheet_Connector*>(manager_->connectorForClassName(zkbsheet_class));
    }
    template <class W> W* control(const QString& outlet) const
    {
        return qobject_cast<W*>(sheet_->control(outlet));
    }
    // ZV_SCREENSHOT_DIR=<folder> keeps a picture of the sheet as the user sees it.
    void shot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QTest::qWait(30);
        sheet_->grab().save(QDir(folder).filePath(QStringLiteral("connection-") + name + QStringLiteral(".png")));
    }
    bool click(const QString& outlet)
    {
        auto* button = control<QPushButton>(outlet);
        if (!button || !button->isEnabled() || !button->isVisible())
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }
    // The upload connection's login pane, the sheet shown.
    bool toLoginPane()
    {
        manager_->setIsGetBalancesOnly(false);
        manager_->setCurrentConnector(connector());
        ZVNOrdersListHooks hooks;
        hooks.tabIdForSelectedRow = [](int) { return 62; };
        hooks.areAllFilesExportedOrUploaded = [] { return true; };
        hooks.ordersTotalForAccount = [](const QString&) { return QStringLiteral("310.00"); };
        manager_->setOrdersList(&orders_, hooks);
        sheet_->show();
        if (!QTest::qWaitForWindowExposed(sheet_.get()))
            return false;
        manager_->goPaneOrdersSummary();
        manager_->expandSheetAndDisplayPaneForSelectedIndex(0);
        if (!click(QStringLiteral("paneOrdersOKButton")))
            return false;
        connector()->calls.clear();
        return sheet_->currentPaneIdentifier() == Panes::loginPassword;
    }
    // The file was sent; the bank wants it confirmed on the pane `pane`.
    bool toConfirmationPane(const QString& pane)
    {
        if (!toLoginPane())
            return false;
        manager_->displayFileUploadInProgress();
        if (pane == Panes::confirmSms) {
            manager_->goPaneConfirmPaymentsWithSMS();
        } else if (pane == Panes::confirmIdentyKey) {
            manager_->goPaneConfirmPaymentsWithIdentykey();
        } else {
            QImage image(96, 96, QImage::Format_RGB32);
            image.fill(Qt::darkBlue);
            manager_->goPaneConfirmPaymentsWithPhototan(image);
        }
        return sheet_->currentPaneIdentifier() == pane;
    }
    QTableWidget* deviceTable() const { return control<QTableWidget>(QStringLiteral("paneSecureTokenChoiceTableView")); }
    // The alert on the sheet, closed; its title, or none.
    QString closeAlert()
    {
        QMessageBox* box = nullptr;
        if (!QTest::qWaitFor([&] { return (box = sheet_->findChild<QMessageBox*>(QStringLiteral("connectionSheetAlert"))); }, 2000))
            return QString();
        const QString title = box->text();
        box->done(0);
        delete box;
        return title;
    }

private slots:
    void initTestCase()
    {
        ZVNConnectorTableRow row;
        row.className = zkbsheet_class;
        row.shortName = QStringLiteral("ZST");
        row.clearingHeads = {QStringLiteral("232")};
        row.tab = 62;
        row.texts = QStringLiteral("ZST");
        ZVNConnectorTable::addRow(row);
        ZVNConnectorDelegatesManager::registerConnectorFactory(
            zkbsheet_class, [] { return std::make_unique<zkbsheet_Connector>(); });
    }
    void cleanupTestCase()
    {
        ZVNConnectorDelegatesManager::unregisterConnectorFactory(zkbsheet_class);
        ZVNConnectorTable::removeAddedRows();
    }
    void init()
    {
        orders_.removedFiles = 0;
        manager_ = std::make_unique<ZVNConnectorDelegatesManager>();
        manager_->setInternetReachable([] { return true; });
        sheet_ = std::make_unique<ZVNConnectionSheet>(*manager_, nullptr, nullptr);
        auto account = MyAccount::create();
        account->setMyAccountName(QStringLiteral("Firm"));
        account->setMyIBAN(QStringLiteral("CH3908704016075473007"));
        connector()->setupWithMyAccount(account, false);
    }
    void cleanup()
    {
        sheet_.reset();
        manager_.reset();
    }

    // The devices in their groups (phone numbers, keys, photoTAN), each under its title row; a kind the
    // sheet does not know is not offered; the bank's names as they stand.
    void devicesAreGroupedUnderTitleRows()
    {
        QVERIFY(toLoginPane());
        manager_->goPaneSecureChoicesWithItems(zkbsheet_mixedDevices());
        QCOMPARE(sheet_->currentPaneIdentifier(), Panes::secureChoice);
        QTableWidget* table = deviceTable();
        QVERIFY(table);
        QStringList shown;
        QStringList titles;
        for (int r = 0; r < table->rowCount(); ++r) {
            QVERIFY(table->item(r, 0));
            shown.append(table->item(r, 0)->text());
            if (!(table->item(r, 0)->flags() & Qt::ItemIsSelectable))
                titles.append(table->item(r, 0)->text());
        }
        const QStringList expected = {QStringLiteral("Telefonnummer"),    QStringLiteral("+41 79 *** 12 34"),
                                      QStringLiteral("+41 76 *** 56 78"), QStringLiteral("ZKB Identity Key"),
                                      QStringLiteral("Key 0815"),         QStringLiteral("Phototan"),
                                      QStringLiteral("Phone <b>Anna</b>")};
        QCOMPARE(shown, expected);
        QCOMPARE(titles, (QStringList{QStringLiteral("Telefonnummer"), QStringLiteral("ZKB Identity Key"),
                                      QStringLiteral("Phototan")}));
        shot(QStringLiteral("device-choice"));
        // A second list replaces the first, its groups only.
        manager_->goPaneSecureChoicesWithItems({zkbsheet_device("21", "PHOTOTAN", QStringLiteral("Tablet"))});
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Phototan"));
        QVERIFY(table->item(1, 0)->flags() & Qt::ItemIsSelectable);
    }

    // OK stays off until a device is selected (a title row selects nothing, by mouse or key); OK then
    // hands that device, whole, to the connector once.
    void okSendsTheSelectedDeviceOnly_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("sent");
        QTest::newRow("first phone") << 1 << "12/MTAN/+41 79 *** 12 34";
        QTest::newRow("second phone") << 2 << "15/MTAN/+41 76 *** 56 78";
        QTest::newRow("key") << 4 << "11/ZTAN/Key 0815";
        QTest::newRow("photoTAN") << 6 << "14/PHOTOTAN/Phone <b>Anna</b>";
    }
    void okSendsTheSelectedDeviceOnly()
    {
        QFETCH(int, row);
        QFETCH(QString, sent);
        QVERIFY(toLoginPane());
        manager_->goPaneSecureChoicesWithItems(zkbsheet_mixedDevices());
        QTableWidget* table = deviceTable();
        auto* ok = control<QPushButton>(QStringLiteral("paneSecureTokenChoiceOKButton"));
        QVERIFY(table && ok);
        QVERIFY(!ok->isEnabled());
        for (const int title : {0, 3, 5}) {
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(title, 0)).center());
            QVERIFY2(table->selectedItems().isEmpty(), qPrintable(QString::number(title)));
            QVERIFY(!ok->isEnabled());
        }
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(row, 0)).center());
        QVERIFY(ok->isEnabled());
        // The arrow keys pass over a title row to the next device.
        if (row == 2) {
            table->setFocus();
            QTest::keyClick(table, Qt::Key_Down);
            QCOMPARE(table->currentRow(), 4);
            QTest::keyClick(table, Qt::Key_Up);
            QCOMPARE(table->currentRow(), 2);
        }
        QVERIFY(connector()->calls.isEmpty());
        QVERIFY(click(QStringLiteral("paneSecureTokenChoiceOKButton")));
        QCOMPARE(connector()->calls, QStringList{QStringLiteral("notifySecureChoiceRequest:") + sent});
        // Sent once: OK is off until the connector's next pane.
        QVERIFY(!ok->isEnabled());
    }

    // Only devices of kinds the sheet does not know: nothing to choose, the tokens error on the login pane.
    void noKnownDeviceIsTheTokensError()
    {
        QVERIFY(toLoginPane());
        manager_->goPaneSecureChoicesWithItems({zkbsheet_device("31", "TAN", QStringLiteral("Code list 7")),
                                                zkbsheet_device("32", "OTP", QStringLiteral("Token"))});
        QCOMPARE(closeAlert(), localizedAlertString(QStringLiteral("77a")));
        QCOMPARE(sheet_->currentPaneIdentifier(), Panes::loginPassword);
        QVERIFY(connector()->calls.isEmpty());
    }

    // The login's code panes: an empty code is refused with the code alert and nothing reaches the
    // connector; a code goes with the kind of code of the pane, told first, then the login.
    void loginCodePanesTellTheKindBeforeTheLogin_data()
    {
        QTest::addColumn<QString>("pane");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("ok");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("SMS") << Panes::secureSms << "secureSMSField" << "paneSecureSmsOKButton"
                             << QStringList{"setTanUsed:MTAN", "login:481516"};
        QTest::newRow("identity key") << Panes::secureIdentyCode << "secureIdentyKeyField"
                                      << "paneSecureIdentyKeyOKButton"
                                      << QStringList{"setTanUsed:ZTAN", "login:481516"};
        // The same pane asking a one-time code of another bank's device: no kind to tell.
        QTest::newRow("one-time code") << QStringLiteral("otp") << "secureIdentyKeyField"
                                       << "paneSecureIdentyKeyOKButton" << QStringList{"login:481516"};
        QTest::newRow("code list") << Panes::secureChallenge << "secureWithChallengeField"
                                   << "paneSecureWithChallengeOKButton" << QStringList{"login:481516"};
    }
    void loginCodePanesTellTheKindBeforeTheLogin()
    {
        QFETCH(QString, pane);
        QFETCH(QString, field);
        QFETCH(QString, ok);
        QFETCH(QStringList, sent);
        QVERIFY(toLoginPane());
        // The key's pane after a one-time code's: the kind follows the pane asked last.
        manager_->goPaneSecureOTP();
        if (pane == Panes::secureSms)
            manager_->goPaneSecureSMS();
        else if (pane == Panes::secureIdentyCode)
            manager_->goPaneSecureIdentyKey();
        else if (pane == Panes::secureChallenge)
            manager_->goPaneSecureWithChallenge(QStringLiteral("Bitten geben Sie die Streichlistennummer 7 ein."));
        QVERIFY(click(ok));
        QCOMPARE(closeAlert(), localizedAlertString(QStringLiteral("91a")));
        QVERIFY(connector()->calls.isEmpty());
        control<QLineEdit>(field)->setText(QStringLiteral("481516"));
        QVERIFY(click(ok));
        QCOMPARE(connector()->calls, sent);
    }

    // The confirmation panes: an empty code is refused with the code alert; a code (SMS, photoTAN) goes to
    // the code's confirmation, the key's pane goes on without one; the pane's buttons are off while it is
    // on its way.
    void confirmationPanesSendTheirConfirmation_data()
    {
        QTest::addColumn<QString>("pane");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("ok");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QString>("sent");
        QTest::newRow("SMS") << Panes::confirmSms << "confirmPaymentsWithSMSField"
                             << "paneConfirmPaymentsWithMtanOKButton" << "paneConfirmPaymentsWithMtanCancelButton"
                             << "confirmUploadedFileRequestWithTan:735921";
        QTest::newRow("photoTAN") << Panes::confirmPhototan << "confirmPaymentsWithPhototanField"
                                  << "paneConfirmPaymentsWithPhototanOKButton"
                                  << "paneConfirmPaymentsWithPhototanCancelButton"
                                  << "confirmUploadedFileRequestWithTan:735921";
        QTest::newRow("identity key") << Panes::confirmIdentyKey << QString() << "paneConfirmPaymentsWithZTanOKButton"
                                      << "paneConfirmPaymentsWithZTanCancelButton"
                                      << "confirmUploadedFileRequestWithZTan";
    }
    void confirmationPanesSendTheirConfirmation()
    {
        QFETCH(QString, pane);
        QFETCH(QString, field);
        QFETCH(QString, ok);
        QFETCH(QString, cancel);
        QFETCH(QString, sent);
        QVERIFY(toConfirmationPane(pane));
        if (pane == Panes::confirmPhototan) {
            auto* view = control<ZVNQRCodeView>(QStringLiteral("confirmPaymentsWithPhototanImageView"));
            QVERIFY(view);
            QCOMPARE(view->image().size(), QSize(96, 96));
        }
        shot(pane.mid(pane.indexOf(QLatin1Char('-')) + 1));
        if (!field.isEmpty()) {
            QVERIFY(click(ok));
            QCOMPARE(closeAlert(), localizedAlertString(QStringLiteral("91a")));
            QVERIFY(connector()->calls.isEmpty());
            QCOMPARE(sheet_->currentPaneIdentifier(), pane);
            control<QLineEdit>(field)->setText(QStringLiteral("735921"));
        } else {
            QVERIFY(!sheet_->control(QStringLiteral("confirmPaymentsWithIdentykeyField")));
        }
        QVERIFY(click(ok));
        QCOMPARE(connector()->calls, QStringList{sent});
        QVERIFY(!control<QPushButton>(ok)->isEnabled());
        QVERIFY(!control<QPushButton>(cancel)->isEnabled());
        // Escape cannot cancel behind the confirmation's back either.
        QTest::keyClick(sheet_.get(), Qt::Key_Escape);
        QCOMPARE(connector()->calls, QStringList{sent});
        QCOMPARE(orders_.removedFiles, 0);
        // The bank's verdict ends on the result pane.
        manager_->displayPaymentsUploadResultMessage(QStringLiteral("Confirmed."));
        QCOMPARE(sheet_->currentPaneIdentifier(), Panes::uploadResult);
    }

    // Cancel on a confirmation pane ends the confirmation (its text on the result pane) and drops the
    // selected order's file from the list; a pane shown again after that is usable again.
    void cancelEndsTheConfirmation_data()
    {
        QTest::addColumn<QString>("pane");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("SMS") << Panes::confirmSms << "paneConfirmPaymentsWithMtanCancelButton";
        QTest::newRow("photoTAN") << Panes::confirmPhototan << "paneConfirmPaymentsWithPhototanCancelButton";
        QTest::newRow("identity key") << Panes::confirmIdentyKey << "paneConfirmPaymentsWithZTanCancelButton";
    }
    void cancelEndsTheConfirmation()
    {
        QFETCH(QString, pane);
        QFETCH(QString, cancel);
        QVERIFY(toConfirmationPane(pane));
        QVERIFY(click(cancel));
        QCOMPARE(connector()->calls, QStringList{QStringLiteral("cancelUploadedPaymentsConfimation")});
        QCOMPARE(orders_.removedFiles, 1);
        QCOMPARE(sheet_->currentPaneIdentifier(), Panes::uploadResult);
        QCOMPARE(control<QWidget>(QStringLiteral("paneDtaExportResultMessageView"))->property("plainText").toString(),
                 localizedMiscString(QStringLiteral("paymentsUploadCanceledMessage")));
        // A cancel arriving late (the pane gone) cancels nothing more.
        manager_->cancelConfirmPayments();
        QCOMPARE(orders_.removedFiles, 1);
    }

    // Each new-SMS button asks for the code of its own step: the login's, or the uploaded file's.
    void newSMSButtonsAskForTheirOwnCode()
    {
        QVERIFY(toLoginPane());
        manager_->goPaneSecureSMS();
        QVERIFY(click(QStringLiteral("paneSecureSMSResendButton")));
        QCOMPARE(connector()->calls, QStringList{QStringLiteral("resendSMSRequest")});
        connector()->calls.clear();
        manager_->displayFileUploadInProgress();
        manager_->goPaneConfirmPaymentsWithSMS();
        QCOMPARE(sheet_->currentPaneIdentifier(), Panes::confirmSms);
        QVERIFY(click(QStringLiteral("paneconfirmPaymentsSMSResendButton")));
        QCOMPARE(connector()->calls, QStringList{QStringLiteral("resendSMSConfirmUploadRequest")});
        // The pane stays for the new code.
        QCOMPARE(sheet_->currentPaneIdentifier(), Panes::confirmSms);
    }
};

ZV_TEST_CLASS(ZKBSheetPanes)

#include "tst_ZKBSheetPanes.moc"
