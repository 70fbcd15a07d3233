// Beneficiaries kept in step with the payments: a payment that becomes exportable is stored as the
// beneficiary of its name when none is (that payment, whatever rows are selected), else the stored
// beneficiary gets the fields it lacks from that payment and keeps the ones it has; the menu command stores
// the payments given, passing over those without a beneficiary name.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNBeneficiaryUpdates.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNOrdersWindowCommands.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentCH.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A complete payment of the binder's account "Main" to the beneficiary, not yet flagged for export.
std::shared_ptr<Payment> beneficiaryUpdatesTestPayment(ZVNData& data, const QString& beneficiary)
{
    auto p = Entry::create<PaymentCH>();
    p->setBeneficiary(beneficiary);
    p->setBenName(beneficiary);
    p->setBenZip(QStringLiteral("8001"));
    p->setBenCity(QStringLiteral("Zürich"));
    p->setBenAccount(QStringLiteral("CH5300700001234567890"));
    p->setBenClearing(QStringLiteral("700"));
    p->setBankName(QStringLiteral("Zürcher Kantonalbank"));
    p->setBankZip(QStringLiteral("8010"));
    p->setBankCity(QStringLiteral("Zürich"));
    p->setAmount(*Decimal::fromString(QStringLiteral("25.00")));
    p->setDate(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
    p->debitPaymentWithMyAccount(data.myAccountWithName(QStringLiteral("Main")).get());
    return p;
}

struct BeneficiaryUpdatesFixture
{
    QTemporaryDir folder;
    ZVNDocument document;
    BeneficiaryUpdatesFixture()
    {
        document.setFileURL(folder.path() + QStringLiteral("/Verein.ZVda"));
        auto account = MyAccount::create();
        account->setMyAccountName(QStringLiteral("Main"));
        account->setMyClearing(QStringLiteral("4835"));
        account->setMyAccount(QStringLiteral("12345678009"));
        account->setMyIBAN(QStringLiteral("CH5604835012345678009"));
        account->setMyName(QStringLiteral("Verein"));
        document.zvnData().allMyAccounts().append(account);
        document.zvnData().indexMyAccounts(document.zvnData().allMyAccounts());
    }
    ZVNData& data() { return document.zvnData(); }
    std::shared_ptr<Payment> add(const QString& beneficiary)
    {
        auto p = beneficiaryUpdatesTestPayment(data(), beneficiary);
        document.addPayment(p);
        return p;
    }
};

} // namespace

class OrdersBeneficiaryUpdates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    void attributesCompletedInOrder()
    {
        const QStringList& attributes = ZVNBeneficiaryUpdates::beneficiaryAttributesToComplete();
        QCOMPARE(attributes.size(), 23);
        QCOMPARE(attributes.count(QStringLiteral("benName")), 2);
        QCOMPARE(attributes.first(), QStringLiteral("benName"));
        QCOMPARE(attributes.last(), QStringLiteral("bankPostAccount"));
    }

    // In the window, with another payment selected: the payment flagged for export is the one stored.
    void automaticBeneficiaryIsThePaymentThatChanged()
    {
        BeneficiaryUpdatesFixture fixture;
        const auto changed = fixture.add(QStringLiteral("Alpha AG"));
        const auto selected = fixture.add(QStringLiteral("Beta GmbH"));
        QTemporaryDir prefsFolder;
        ZVNAppsPreferences preferences(prefsFolder.path() + QStringLiteral("/prefs"));
        auto window = ZVNWindowController::createMainWindow(preferences);
        ZVNWindowController& controller = *window->controller();
        QVERIFY(ZVNOrdersWindowCommands::beneficiaryUpdates(controller));
        controller.setDocument(&fixture.document);
        auto* list = qobject_cast<PaymentsTableView*>(controller.currentPaymentsVC());
        QVERIFY(list);
        QAbstractItemView* table = controller.currentTableViewWidget();
        QVERIFY(table);
        const int row = list->model()->rowOfPayment(selected.get());
        QVERIFY(row >= 0);
        table->selectionModel()->select(list->model()->index(row, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

        changed->setIsExportable(true);
        changed->updateStatus();
        QVERIFY(changed->isStatusExportable());
        QTRY_VERIFY(fixture.data().beneficiaryWithName(QStringLiteral("Alpha AG")));
        QVERIFY(!fixture.data().beneficiaryWithName(QStringLiteral("Beta GmbH")));
        QCOMPARE(fixture.data().beneficiaryWithName(QStringLiteral("Alpha AG"))->benAccount(),
                 changed->benAccount());
        controller.setDocument(nullptr);
    }

    // A stored beneficiary gets only what it lacks, from the payment that changed.
    void storedBeneficiaryCompletedFromThePayment_data()
    {
        QTest::addColumn<QString>("storedZip");
        QTest::addColumn<QString>("storedCity");
        QTest::addColumn<QString>("paymentZip");
        QTest::addColumn<QString>("paymentCity");
        QTest::addColumn<QString>("zip");
        QTest::addColumn<QString>("city");
        QTest::addColumn<bool>("filled");
        QTest::newRow("empty postal code filled, city kept") << ""
                                                             << "Bern"
                                                             << "8001"
                                                             << "Zürich"
                                                             << "8001"
                                                             << "Bern" << true;
        QTest::newRow("absent postal code filled") << QString() << "Bern"
                                                   << "8001"
                                                   << "Zürich"
                                                   << "8001"
                                                   << "Bern" << true;
        QTest::newRow("nothing missing") << "3000"
                                         << "Bern"
                                         << "8001"
                                         << "Zürich"
                                         << "3000"
                                         << "Bern" << false;
        QTest::newRow("payment lacks it too") << ""
                                              << "Bern"
                                              << ""
                                              << "Zürich"
                                              << ""
                                              << "Bern" << false;
    }

    void storedBeneficiaryCompletedFromThePayment()
    {
        QFETCH(QString, storedZip);
        QFETCH(QString, storedCity);
        QFETCH(QString, paymentZip);
        QFETCH(QString, paymentCity);
        QFETCH(QString, zip);
        QFETCH(QString, city);
        QFETCH(bool, filled);
        BeneficiaryUpdatesFixture fixture;
        auto template_ = beneficiaryUpdatesTestPayment(fixture.data(), QStringLiteral("Gamma SA"));
        template_->setBenZip(storedZip);
        template_->setBenCity(storedCity);
        fixture.data().addToBeneficiaries(template_);
        auto payment = fixture.add(QStringLiteral("Gamma SA"));
        payment->setBenZip(paymentZip);
        payment->setBenCity(paymentCity);

        ZVNBeneficiaryUpdates updates([&fixture] { return &fixture.document; });
        QSignalSpy changed(&updates, &ZVNBeneficiaryUpdates::beneficiariesChanged);
        QVERIFY(!updates.shouldAddPaymentsToBeneficiaries(*payment));
        updates.addPaymentToBeneficiariesIfNeeded(payment);
        const auto stored = fixture.data().beneficiaryWithName(QStringLiteral("Gamma SA"));
        QVERIFY(stored);
        QCOMPARE(stored->benZip().isEmpty() ? QString() : stored->benZip(), zip.isEmpty() ? QString() : zip);
        QCOMPARE(stored->benCity(), city);
        QCOMPARE(changed.size(), filled ? 1 : 0);
        // The payment itself is untouched.
        QCOMPARE(payment->benCity(), paymentCity);
    }

    // Through the notification: the payment announced is the one completing its stored beneficiary.
    void announcedPaymentCompletesItsBeneficiary()
    {
        BeneficiaryUpdatesFixture fixture;
        auto template_ = beneficiaryUpdatesTestPayment(fixture.data(), QStringLiteral("Delta AG"));
        template_->setBenZip(QString());
        fixture.data().addToBeneficiaries(template_);
        auto other = beneficiaryUpdatesTestPayment(fixture.data(), QStringLiteral("Epsilon AG"));
        fixture.data().addToBeneficiaries(other);
        auto payment = fixture.add(QStringLiteral("Delta AG"));
        ZVNBeneficiaryUpdates updates([&fixture] { return &fixture.document; });
        payment->setIsExportable(true);
        payment->updateStatus();
        QVERIFY(payment->isStatusExportable());
        QTRY_COMPARE(fixture.data().beneficiaryWithName(QStringLiteral("Delta AG"))->benZip(),
                     QStringLiteral("8001"));
        QCOMPARE(fixture.data().beneficiaryWithName(QStringLiteral("Epsilon AG"))->benZip(),
                 QStringLiteral("8001"));
    }

    // A payment deleted before the announcement is handled is not stored.
    void paymentGoneBeforeHandlingIsPassedOver()
    {
        BeneficiaryUpdatesFixture fixture;
        auto payment = fixture.add(QStringLiteral("Zeta AG"));
        ZVNBeneficiaryUpdates updates([&fixture] { return &fixture.document; });
        payment->setIsExportable(true);
        payment->updateStatus();
        fixture.document.deletePayment(payment);
        QTest::qWait(20);
        QVERIFY(!fixture.data().beneficiaryWithName(QStringLiteral("Zeta AG")));
    }

    void menuCommandStoresNamedPayments()
    {
        BeneficiaryUpdatesFixture fixture;
        auto first = fixture.add(QStringLiteral("Eta AG"));
        auto nameless = fixture.add(QString());
        auto second = fixture.add(QStringLiteral("Theta AG"));
        ZVNBeneficiaryUpdates updates([&fixture] { return &fixture.document; });
        QSignalSpy changed(&updates, &ZVNBeneficiaryUpdates::beneficiariesChanged);
        updates.addPaymentsToBeneficiaries({first, nameless, second});
        QCOMPARE(fixture.data().allBeneficiariesNames(), (QStringList{"Eta AG", "Theta AG"}));
        QCOMPARE(changed.size(), 1);
        updates.addPaymentsToBeneficiaries({nameless});
        QCOMPARE(changed.size(), 1);
    }
};

ZV_TEST_CLASS(OrdersBeneficiaryUpdates)
#include "tst_OrdersBeneficiaryUpdates.moc"
