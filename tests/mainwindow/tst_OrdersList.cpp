// The export's orders list: one row per own account, grouped into files per contract; what a bank
// connection is served of the selected row (plain file name, fresh pain.001 text and bytes, the file
// written into a folder, upload options); the preferences per IBAN applied at set-up; orders finalised by
// the order itself, leaving the other files' rows; totals per account; names from data kept to one path
// component; the list view following the selection. With ZV_SCREENSHOT_DIR set, a picture of the list in
// a sheet on the main window.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNOrdersDatasourceController.h"
#include "mainwindow/ui/ZVNOrdersListView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentCH.h"
#include "paymentfiles/ZVNPain001.h"
#include "platform/NotificationCenter.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <thread>

namespace {

struct OrdersListTestAccount
{
    QString name;
    QString contract;
    QString iban = QStringLiteral("CH5604835012345678009");
};

std::shared_ptr<Payment> ordersListTestPayment(const QString& accountName, const QString& amount,
                                               const QString& benName = QStringLiteral("Muster AG"))
{
    auto p = Entry::create<PaymentCH>();
    p->setBeneficiary(benName);
    p->setBenName(benName);
    p->setBenZip(QStringLiteral("8001"));
    p->setBenCity(QStringLiteral("Zürich"));
    p->setBenAccount(QStringLiteral("CH5300700001234567890"));
    p->setBenClearing(QStringLiteral("700"));
    p->setBankName(QStringLiteral("Zürcher Kantonalbank"));
    p->setBankZip(QStringLiteral("8010"));
    p->setBankCity(QStringLiteral("Zürich"));
    p->setAmount(*Decimal::fromString(amount));
    p->setMyAccountName(accountName);
    p->setDate(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
    return p;
}

// A binder of own accounts at one bank; `payments` lists "account:amount" items, each exportable.
std::shared_ptr<ZVNData> ordersListTestBinder(const QList<OrdersListTestAccount>& accounts,
                                              const QStringList& payments)
{
    auto data = std::make_shared<ZVNData>();
    for (const OrdersListTestAccount& spec : accounts) {
        auto account = MyAccount::create();
        account->setMyAccountName(spec.name);
        account->setMyClearing(QStringLiteral("4835"));
        account->setMyAccount(QStringLiteral("12345678009"));
        account->setMyIBAN(spec.iban);
        account->setMyName(QStringLiteral("Debtor Ltd"));
        account->setMyTelebankingContract(spec.contract);
        data->allMyAccounts().append(account);
    }
    data->indexMyAccounts(data->allMyAccounts());
    for (const QString& item : payments) {
        const QStringList parts = item.split(QLatin1Char(':'));
        auto p = ordersListTestPayment(parts[0], parts.value(1, QStringLiteral("10.00")));
        p->debitPaymentWithMyAccount(data->myAccountWithName(parts[0]).get());
        p->setMyIBAN(data->myAccountWithName(parts[0])->myIBAN());
        p->setIsExportable(true);
        p->updateStatus();
        data->addPayment(p);
    }
    return data;
}

QStringList ordersListColumn(const ZVNOrdersDatasourceController& list, const QString& identifier)
{
    QStringList values;
    const int column = ZVNOrdersDatasourceController::columnForIdentifier(identifier);
    for (int row = 0; row < list.rowCount(); ++row)
        values.append(list.data(list.index(row, column)).toString());
    return values;
}

} // namespace

class OrdersList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        zvtest::isolatedRoot();
        ZVNPain001::installAsPain001Writer();
    }
    void cleanupTestCase() { Pain001WriterInterface::install(nullptr); }

    // One row per own account in the order first met, showing its contract and total; accounts of one
    // contract (in any letter case) share one file, another contract has its own.
    void rowsPerAccountGroupedByContract_data()
    {
        QTest::addColumn<QStringList>("contracts");
        QTest::addColumn<QStringList>("payments");
        QTest::addColumn<QStringList>("accounts");
        QTest::addColumn<QStringList>("totals");
        QTest::addColumn<QList<int>>("fileOfRow");
        QTest::newRow("one account") << QStringList{"K1"} << QStringList{"A0:10.00", "A0:0.05"}
                                     << QStringList{"A0"} << QStringList{"CHF 10.05"} << QList<int>{0};
        QTest::newRow("two accounts one contract")
            << QStringList{"K1", "k1"} << QStringList{"A1:1.00", "A0:2'000.00", "A1:3.50"}
            << QStringList{"A1", "A0"} << QStringList{"CHF 4.50", "CHF 2'000.00"} << QList<int>{0, 0};
        QTest::newRow("two contracts")
            << QStringList{"K1", "K2", "K1"} << QStringList{"A0:1.00", "A1:2.00", "A2:3.00"}
            << QStringList{"A0", "A1", "A2"} << QStringList{"CHF 1.00", "CHF 2.00", "CHF 3.00"}
            << QList<int>{0, 1, 0};
        QTest::newRow("an account without payments has no row")
            << QStringList{"K1", "K2"} << QStringList{"A1:7.00"} << QStringList{"A1"}
            << QStringList{"CHF 7.00"} << QList<int>{0};
    }

    void rowsPerAccountGroupedByContract()
    {
        QFETCH(QStringList, contracts);
        QFETCH(QStringList, payments);
        QFETCH(QStringList, accounts);
        QFETCH(QStringList, totals);
        QFETCH(QList<int>, fileOfRow);
        QList<OrdersListTestAccount> specs;
        for (qsizetype i = 0; i < contracts.size(); ++i)
            specs.append({QStringLiteral("A%1").arg(i), contracts[i]});
        for (QString& item : payments)
            item.remove(QLatin1Char('\''));
        auto data = ordersListTestBinder(specs, payments);
        ZVNOrdersDatasourceController list;
        list.setupWithZvnDataOverridesWantsUpload(data.get(), false);
        QCOMPARE(ordersListColumn(list, QStringLiteral("myAccountName")), accounts);
        QCOMPARE(ordersListColumn(list, QStringLiteral("orderTotal")), totals);
        QStringList fileNames;
        for (int row = 0; row < list.rowCount(); ++row) {
            const QString name = list.rowSummary(row).value(QStringLiteral("pain001FileName")).toString();
            QVERIFY2(name.startsWith(QStringLiteral("A-")), qPrintable(name));
            if (!fileNames.contains(name))
                fileNames.append(name);
            QCOMPARE(fileNames.indexOf(name), fileOfRow[row]);
            QCOMPARE(list.data(list.index(row, ZVNOrdersDatasourceController::columnForIdentifier(
                                                   QStringLiteral("myTelebankingContract"))))
                         .toString(),
                     contracts[accounts[row].mid(1).toInt()]);
        }
        QCOMPARE(list.paymentsFiles().size(), qsizetype(fileNames.size()));
        QVERIFY(!list.areAllFilesExportedOrUploaded());
    }

    void noSelectionServesNothing()
    {
        auto data = ordersListTestBinder({{QStringLiteral("Main"), QStringLiteral("K1")}},
                                         {QStringLiteral("Main:5.00")});
        ZVNOrdersDatasourceController list;
        list.setupWithZvnDataOverridesWantsUpload(data.get(), false);
        QCOMPARE(list.lastSelection(), -1);
        QVERIFY(list.selectedPain001FileName().isNull());
        QString error;
        QVERIFY(list.selectedPain001FileString(&error).isNull());
        QVERIFY(!error.isEmpty());
        QVERIFY(list.selectedPain001FileData().isEmpty());
        QVERIFY(!list.selectedWantsPain001BatchBooking());
        QVERIFY(!list.selectedWantsPain001ExpressHandling());
        QCOMPARE(list.selectedPain001AdviceType(), 0);
        QVERIFY(list.selectedMyIban().isNull());
        QVERIFY(list.selectedOrdersSummary().isEmpty());
        QVERIFY(!list.paymentsFileForSelectedOrder());
        QTemporaryDir folder;
        QVERIFY(list.writeSelectedPain001FileIntoFolder(folder.path()).isNull());
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 0);
        QCOMPARE(list.tabIdForSelectedRow(-1), 0);
        QCOMPARE(list.tabIdForSelectedRow(1), 0);
    }

    // What a connection uploads: the selected row's file, as text built anew at each call, as bytes and as
    // a file written into a folder under its plain name.
    void selectedOrderFileIsServed()
    {
        auto data = ordersListTestBinder(
            {{QStringLiteral("Main"), QStringLiteral("K1")}, {QStringLiteral("Other"), QStringLiteral("K2")}},
            {QStringLiteral("Main:12.40"), QStringLiteral("Other:99.95")});
        ZVNOrdersDatasourceController list;
        list.setupWithZvnDataOverridesWantsUpload(data.get(), false);
        list.setSelectedRow(1);
        QCOMPARE(list.lastSelection(), 1);
        QCOMPARE(list.selectedMyIban(), QStringLiteral("CH5604835012345678009"));
        QCOMPARE(list.paymentsFileForSelectedOrder(),
                 list.paymentsFileForContractWantsUpload(QStringLiteral("k2"), false));
        QString error;
        const QString text = list.selectedPain001FileString(&error);
        QVERIFY2(!text.isEmpty(), qPrintable(error));
        QVERIFY(text.contains(QStringLiteral("pain.001")));
        QVERIFY(text.contains(QStringLiteral("99.95")));
        QVERIFY(!text.contains(QStringLiteral("12.40"))); // the other contract's file
        const QByteArray bytes = list.selectedPain001FileData();
        QVERIFY(bytes.contains("99.95"));
        QVERIFY(QString::fromUtf8(bytes).contains(QStringLiteral("pain.001")));

        QTemporaryDir folder;
        const QString path = list.writeSelectedPain001FileIntoFolder(folder.path(), &error);
        QVERIFY2(!path.isNull(), qPrintable(error));
        QCOMPARE(QFileInfo(path).dir().canonicalPath(), QDir(folder.path()).canonicalPath());
        QCOMPARE(QFileInfo(path).fileName(), list.selectedPain001FileName());
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().contains("99.95"));
        QVERIFY(list.writeSelectedPain001FileIntoFolder(folder.path() + QStringLiteral("/missing")).isNull());
    }

    void plainFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("plain");
        QTest::newRow("plain") << "A-261214-UBS.xml"
                               << "A-261214-UBS.xml";
        QTest::newRow("relative climb") << "../../.config/autostart/x.xml"
                                        << "x.xml";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "passwd";
        QTest::newRow("backslashes") << "..\\..\\evil.xml"
                                     << "evil.xml";
        QTest::newRow("ends in a slash") << "folder/"
                                         << "";
        QTest::newRow("dot dot") << ".."
                                 << "";
        QTest::newRow("dot") << "a/."
                             << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("nul inside") << QStringLiteral("a%1b.xml").arg(QChar(0)) << "ab.xml";
    }

    void plainFileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, plain);
        QCOMPARE(ZVNOrdersDatasourceController::plainFileName(name), plain);
    }

    // A bank name the user typed with slashes never turns the served file name into a path.
    void fileNameFromDataIsOnePathComponent()
    {
        auto data = ordersListTestBinder({{QStringLiteral("Main"), QStringLiteral("K1")}},
                                         {QStringLiteral("Main:5.00")});
        data->myAccountWithName(QStringLiteral("Main"))
            ->setMyBankNameShortUserDefined(QStringLiteral("../../tmp/evil"));
        ZVNOrdersDatasourceController list;
        list.setupWithZvnDataOverridesWantsUpload(data.get(), false);
        list.selectFirstOrder();
        const QString name = list.selectedPain001FileName();
        QVERIFY(!name.isEmpty());
        QVERIFY2(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
                     name != QLatin1String(".."),
                 qPrintable(name));
        QTemporaryDir folder;
        const QString path = list.writeSelectedPain001FileIntoFolder(folder.path());
        QVERIFY(!path.isNull());
        QCOMPARE(QFileInfo(path).dir().canonicalPath(), QDir(folder.path()).canonicalPath());
    }

    // The batch booking and advice type kept per IBAN reach the row and every payment of its order.
    void preferencesPerIbanAppliedAtSetup()
    {
        QTemporaryDir folder;
        ZVNAppsPreferences preferences(folder.path() + QStringLiteral("/prefs"));
        const QString iban = QStringLiteral("CH9300762011623852957");
        preferences.setWantsBatchBookingForIban(true, iban);
        preferences.setPain001AdviceTypeForIban(5, iban);
        auto data = ordersListTestBinder(
            {{QStringLiteral("Main"), QStringLiteral("K1"), iban},
             {QStringLiteral("Other"), QStringLiteral("K1")}},
            {QStringLiteral("Main:5.00"), QStringLiteral("Main:6.00"), QStringLiteral("Other:1.00")});
        ZVNOrdersDatasourceController list(&preferences);
        list.setupWithZvnDataOverridesWantsUpload(data.get(), false);
        QCOMPARE(list.rowCount(), 2);
        list.setSelectedRow(0);
        QVERIFY(list.selectedWantsPain001BatchBooking());
        QCOMPARE(list.selectedPain001AdviceType(), 5);
        for (const auto& payment : list.orderAtRow(0)->payments()) {
            QVERIFY(payment->wantsPain001BatchBooking());
            QCOMPARE(payment->storedPain001AdviceType(), 5);
        }
        list.setSelectedRow(1);
        QVERIFY(!list.selectedWantsPain001BatchBooking());
        QCOMPARE(list.selectedPain001AdviceType(), 0);
        QCOMPARE(list.orderAtRow(1)->payments().first()->storedPain001AdviceType(), 0);

        // The connection panes change the options; closing the sheet takes them off the payments.
        list.flagPaymentsInSelectedOrderWithExpressFlag(true);
        QVERIFY(list.selectedWantsPain001ExpressHandling());
        QVERIFY(list.orderAtRow(1)->payments().first()->wantsPain001ExpressHandling());
        list.clearPain001TemporarySettings();
        for (int row = 0; row < 2; ++row) {
            for (const auto& payment : list.orderAtRow(row)->payments()) {
                QVERIFY(!payment->wantsPain001BatchBooking());
                QVERIFY(!payment->wantsPain001ExpressHandling());
                QCOMPARE(payment->storedPain001AdviceType(), 0);
            }
        }
    }

    // Finalising the orders of one file stamps their payments and removes exactly their rows, matched by
    // the order (not by its displayed name, which holds the date); the other file's rows stay.
    void finalizeOrdersRemovesTheirRowsOnly()
    {
        auto data = ordersListTestBinder(
            {{QStringLiteral("A"), QStringLiteral("K1")},
             {QStringLiteral("B"), QStringLiteral("K2")},
             {QStringLiteral("C"), QStringLiteral("k1")}},
            {QStringLiteral("A:1.00"), QStringLiteral("B:2.00"), QStringLiteral("C:3.00")});
        ZVNOrdersDatasourceController list;
        list.setupWithZvnDataOverridesWantsUpload(data.get(), false);
        QCOMPARE(list.rowCount(), 3);
        list.setSelectedRow(0);
        const auto file = list.paymentsFileForSelectedOrder();
        QVERIFY(file);
        const auto orders = file->orders();
        QCOMPARE(orders.size(), 2);
        list.finalizeOrders(orders);
        QCOMPARE(ordersListColumn(list, QStringLiteral("myAccountName")), QStringList{"B"});
        QCOMPARE(list.lastSelection(), -1);
        for (const auto& order : orders) {
            for (const auto& payment : order->payments()) {
                QCOMPARE(payment->status(), std::optional<int>(12));
                QVERIFY(payment->arePaymentsExported());
            }
            QVERIFY(!list.orderForAccountName(order->myAccountName()));
        }
        QVERIFY(!list.paymentsFileForContractWantsUpload(QStringLiteral("K1"), false));
        QCOMPARE(data->currentPaymentsArray().size(), 1);

        // A connector's thread hands the last order over; the main thread finalises it.
        const auto last = list.orderAtRow(0);
        std::thread connector([&list, last] { list.finalizeOrders({last}); });
        connector.join();
        QTRY_VERIFY(list.areAllFilesExportedOrUploaded());
        QCOMPARE(data->currentPaymentsArray().size(), 0);
    }

    // A bank connection asks which files of the contract it is logged in to still wait, whatever row is
    // selected: the contract in any letter case, none once its orders are finalised.
    void filesOfAContractWhateverTheSelection()
    {
        auto data = ordersListTestBinder(
            {{QStringLiteral("A"), QStringLiteral("K1")}, {QStringLiteral("B"), QStringLiteral("K2")}},
            {QStringLiteral("A:1.00"), QStringLiteral("B:2.00")});
        ZVNOrdersDatasourceController list;
        list.setupWithZvnDataOverridesWantsUpload(data.get(), false);
        list.setSelectedRow(1);
        const ZVNOrdersListSource& source = list;
        const auto fileK1 = list.paymentsFileForContractWantsUpload(QStringLiteral("K1"), false);
        QVERIFY(fileK1);
        QCOMPARE(source.filesDictionaryForTelebankingContract(QStringLiteral("k1")),
                 (QVariantMap{{QStringLiteral("0"), fileK1->fileName()}}));
        QVERIFY(source.filesDictionaryForTelebankingContract(QStringLiteral("K9")).isEmpty());
        QVERIFY(source.filesDictionaryForTelebankingContract(QString()).isEmpty());
        list.setSelectedRow(0);
        list.finalizeOrders(list.paymentsFileForSelectedOrder()->orders());
        QVERIFY(source.filesDictionaryForTelebankingContract(QStringLiteral("K1")).isEmpty());
        QCOMPARE(source.paymentsFilesForTelebankingContract(QStringLiteral("K2")).size(), 1);
    }

    void removePaymentsFileOfSelectedOrder()
    {
        auto data = ordersListTestBinder(
            {{QStringLiteral("A"), QStringLiteral("K1")},
             {QStringLiteral("B"), QStringLiteral("K2")},
             {QStringLiteral("C"), QStringLiteral("K1")}},
            {QStringLiteral("A:1.00"), QStringLiteral("B:2.00"), QStringLiteral("C:3.00")});
        ZVNOrdersDatasourceController list;
        list.setupWithZvnDataOverridesWantsUpload(data.get(), false);
        list.setSelectedRow(2);
        list.removePaymentsFileOfSelectedOrder();
        QCOMPARE(ordersListColumn(list, QStringLiteral("myAccountName")), QStringList{"B"});
        // Not finalised: the payments stay current.
        QCOMPARE(data->currentPaymentsArray().size(), 3);
    }

    void ordersTotalForAccount()
    {
        auto data = ordersListTestBinder(
            {{QStringLiteral("Main"), QStringLiteral("K1")}, {QStringLiteral("Other"), QStringLiteral("K1")}},
            {QStringLiteral("Main:1000.50"), QStringLiteral("Main:50.00"), QStringLiteral("Other:0.05")});
        ZVNOrdersDatasourceController list;
        list.setupWithZvnDataOverridesWantsUpload(data.get(), false);
        QCOMPARE(list.ordersTotalForAccount(QStringLiteral("Main")), QStringLiteral("1'050.50"));
        QCOMPARE(list.ordersTotalForAccount(QStringLiteral("Other")), QStringLiteral("0.05"));
        QCOMPARE(list.ordersTotalForAccount(QStringLiteral("Nobody")), QStringLiteral("0.00"));
    }

    void refreshNotificationSelectsTheFirstOrder()
    {
        auto data = ordersListTestBinder(
            {{QStringLiteral("A"), QStringLiteral("K1")}, {QStringLiteral("B"), QStringLiteral("K2")}},
            {QStringLiteral("A:1.00"), QStringLiteral("B:2.00")});
        ZVNOrdersDatasourceController list;
        list.setupWithZvnDataOverridesWantsUpload(data.get(), false);
        list.setSelectedRow(1);
        NotificationCenter::defaultCenter().post(
            QStringLiteral("ZVNOrdersListShoulbBeRefreshedNotification"));
        QCOMPARE(list.lastSelection(), 0);
        QVERIFY(list.isPreviewEnabled());
    }

    // The view reports the user's selection, follows the controller's and enables the preview with a row.
    void viewFollowsTheSelection()
    {
        auto data = ordersListTestBinder(
            {{QStringLiteral("A"), QStringLiteral("K1")}, {QStringLiteral("B"), QStringLiteral("K2")}},
            {QStringLiteral("A:1.00"), QStringLiteral("B:2.00")});
        ZVNOrdersDatasourceController list;
        list.setupWithZvnDataOverridesWantsUpload(data.get(), false);
        ZVNOrdersListView view(list);
        view.resize(900, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(!view.displayOrderButton()->isEnabled());
        list.selectFirstOrder();
        QCOMPARE(view.ordersTableView()->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(view.ordersTableView()->selectionModel()->selectedRows().first().row(), 0);
        QVERIFY(view.displayOrderButton()->isEnabled());

        QTableView* table = view.ordersTableView();
        const QRect second = table->visualRect(list.index(1, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(list.lastSelection(), 1);
        QCOMPARE(list.selectedPain001FileName(),
                 list.rowSummary(1).value(QStringLiteral("pain001FileName")).toString());

        int previewed = -2;
        connect(&list, &ZVNOrdersDatasourceController::orderPreviewRequested, this,
                [&previewed](int row) { previewed = row; });
        QTest::mouseClick(view.displayOrderButton(), Qt::LeftButton);
        QCOMPARE(previewed, 1);

        list.deselectAll();
        list.updateUI();
        QVERIFY(table->selectionModel()->selectedRows().isEmpty());
        QVERIFY(!view.displayOrderButton()->isEnabled());
        QVERIFY(list.selectedPain001FileName().isNull());
    }

    // For looking at the list: ZV_SCREENSHOT_DIR=<folder> writes the main window with the orders list in a
    // sheet over it.
    void ordersListPicture()
    {
        const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("ZV_SCREENSHOT_DIR not set");
        QTemporaryDir root;
        ZVNAppsPreferences preferences(root.path() + QStringLiteral("/prefs"));
        preferences.setWantsBatchBookingForIban(true, QStringLiteral("CH9300762011623852957"));
        preferences.setPain001AdviceTypeForIban(6, QStringLiteral("CH9300762011623852957"));
        auto window = ZVNWindowController::createMainWindow(preferences);
        ZVNDocument document;
        document.setFileURL(root.path() + QStringLiteral("/Haushalt.ZVda"));
        auto data = ordersListTestBinder(
            {{QStringLiteral("Privatkonto UBS"), QStringLiteral("UBS-4711"),
              QStringLiteral("CH9300762011623852957")},
             {QStringLiteral("Sparkonto UBS"), QStringLiteral("ubs-4711")},
             {QStringLiteral("Geschäftskonto ZKB"), QStringLiteral("ZKB-0815")}},
            {QStringLiteral("Privatkonto UBS:1250.40"), QStringLiteral("Sparkonto UBS:80.00"),
             QStringLiteral("Privatkonto UBS:99.95"), QStringLiteral("Geschäftskonto ZKB:12450.00"),
             QStringLiteral("Geschäftskonto ZKB:310.25")});
        for (const auto& account : data->allMyAccounts())
            account->setMyBankNameShortUserDefined(account->myAccountName().section(QLatin1Char(' '), -1));
        document.setZvnData(data);
        window->controller()->setDocument(&document);
        window->resize(1280, 760);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        ZVNOrdersDatasourceController list(&preferences);
        list.setupWithZvnDataOverridesWantsUpload(&document.zvnData(), false);
        QDialog sheet(window.get());
        sheet.setWindowModality(Qt::WindowModal);
        sheet.setWindowTitle(localizedMiscString(QStringLiteral("ordersListAccessibleName")));
        auto* layout = new QVBoxLayout(&sheet);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(new ZVNOrdersListView(list, &sheet));
        sheet.resize(1060, 260);
        sheet.open();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        sheet.move(window->geometry().center() - QPoint(530, 200));
        list.selectFirstOrder();
        QTest::qWait(300);
        QVERIFY(sheet.grab().toImage().save(QDir(folder).filePath(QStringLiteral("orders-list.png"))));
        QVERIFY(window->screen()->grabWindow(0).save(
            QDir(folder).filePath(QStringLiteral("orders-list-window.png"))));
        sheet.close();
        window->controller()->setDocument(nullptr);
    }
};

ZV_TEST_CLASS(OrdersList)
#include "tst_OrdersList.moc"
