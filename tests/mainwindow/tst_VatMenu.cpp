// The VAT export through the real window off-screen: the File menu's submenu offers the four quarters
// before today's, titled for today; choosing the latest writes each own account's folder on the Desktop
// and the alert on the window names, per account, the files written and the reasons of those not written.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocPrefs.h"
#include "binder/ZVNDocument.h"
#include "foundation/ErrorFactory.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNVatCommands.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentQRMANUAL.h"
#include "paymentfiles/accounting/ZVNVatExporter.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class VatMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    void exportsTheLatestQuarterAndTellsPerAccount()
    {
        QTemporaryDir folder;
        QTemporaryDir desktop;
        ZVNAppsPreferences preferences(folder.filePath(QStringLiteral("prefs")));
        std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
        ZVNDocument document;
        // The base name of this path, "Muster", turns up again below as part of the export
        // folder's name, so the two have to be changed together.
        document.setFileURL(folder.filePath(QStringLiteral("Muster.ZVda")));
        ZVNData& data = document.zvnData();
        const QString ibans[] = {QStringLiteral("CH9300762011623852957"), QStringLiteral("CH5604835012345678009")};
        const char* names[] = {"Main", "Savings"};
        for (int i = 0; i < 2; ++i) {
            auto account = MyAccount::create();
            account->setMyAccountName(QString::fromLatin1(names[i]));
            account->setMyIBAN(ibans[i]);
            data.allMyAccounts().append(account);
        }
        // Has to follow the loop, because it indexes the accounts that the list holds at the time
        // of the call.
        data.indexMyAccounts(data.allMyAccounts());
        // Two payments of Main in the quarter the menu offers first; Savings has none.
        const QString quarter = ZVNVatExporter::quarterForTag(1);
        const QString year = ZVNVatExporter::yearForTag(1);
        const QDate first = ZVNVatExporter::firstDayOfQuarter(year, quarter);
        PaymentList payments;
        for (int i = 0; i < 2; ++i) {
            auto payment = Entry::create<PaymentQRMANUAL>();
            payment->setBeneficiary(QStringLiteral("Shop %1").arg(i));
            // The payments fall on the first and the eleventh day of the quarter, both well inside
            // it. Noon keeps them clear of the day's limits.
            payment->setDate(QDateTime(first.addDays(10 * i), QTime(12, 0)));
            payment->setOrderNumber(3);
            payment->setAmount(*Decimal::fromString(QStringLiteral("10.05")));
            payment->setCurrency(QStringLiteral("CHF"));
            payment->setMyAccountName(QStringLiteral("Main"));
            payment->setStatus(12);
            payments << payment;
        }
        data.setAllPayments(payments);
        data.docPrefs()->setAccountingApp(QStringLiteral("Standard"));

        ZVNVatExporter::Services services;
        services.desktopPath = desktop.path();
        // Replaces the real accounting export. It reports the path before anything is written,
        // then succeeds only for a list with payments. The checks stop at the first that fails, so
        // for an empty list such as that of Savings no file is even opened.
        services.accounting = [](const PaymentList& list, const QString&, const QString& path, QString* written,
                                 ZVNError*) {
            *written = path + QStringLiteral(".txt");
            QFile file(*written);
            return !list.isEmpty() && file.open(QIODevice::WriteOnly) && file.write("booked") > 0;
        };
        // Must come before the menu item is triggered, since the export started there uses the
        // installed services. Until then the Desktop path would not be the temporary folder.
        ZVNVatExporter::installServices(services);

        ZVNWindowController& controller = *window->controller();
        controller.setDocument(&document);
        window->resize(1200, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        // The item and its four periods, titled for today.
        ZVNMainMenuBar* bar = ZVNMainMenuBar::of(controller);
        QVERIFY(bar);
        QAction* item = bar->registry().action(QStringLiteral("exportVat:"));
        QVERIFY(item);
        QVERIFY(item->menu());
        // Brings the actions' enabled state up to date with the document just set; isEnabled is
        // read only after it.
        bar->registry().validate();
        QVERIFY(item->isEnabled());
        QMenu* quarters = item->menu();
        // Sent by hand so that the submenu prepares its titles as if it were opening, without a
        // popup on the screen.
        emit quarters->aboutToShow();
        QCOMPARE(quarters->actions().size(), 4);
        for (int tag = 1; tag <= 4; ++tag)
            QCOMPARE(quarters->actions().at(tag - 1)->text(), ZVNVatExporter::vatMenuTitleForTag(tag));

        // A folder of an earlier export holding a file of the user's.
        const QString exportFolder = ZVNVatExporter::vatDirectoryFor(desktop.path(), QStringLiteral("Muster"), year, quarter);
        // The folder exists before the export runs, so the export meets earlier contents. The file
        // put there must still exist at the end.
        QVERIFY(QDir().mkpath(exportFolder));
        QFile mine(QDir(exportFolder).filePath(QStringLiteral("mine.txt")));
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write("mine");
        mine.close();

        // The first action is tag 1, the quarter into which both payments were dated.
        quarters->actions().first()->trigger();
        // The alert is looked up by object name as soon as the trigger returns, so it has to exist
        // by then; only its becoming visible is waited for.
        auto* alert = window->findChild<QMessageBox*>(QStringLiteral("vatExportAlert"));
        QVERIFY(alert);
        QTRY_VERIFY(alert->isVisible());
        const QString message = alert->informativeText();
        QVERIFY2(message.contains(QStringLiteral("Main\nCH9300762011623852957\n")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Savings\nCH5604835012345678009\n")), qPrintable(message));
        // Main: the accounting file and the payments' print written; no bills, entries or e-documents.
        const QString range = ZVNVatExporter::rangeTextForQuarter(year, quarter);
        QVERIFY(message.contains(localizedMiscString(QStringLiteral("vatPaymentsPDFFileName")) + QLatin1Char(' ') + range));
        // The codes are kept as text because QVERIFY2 prints the text when a check fails; toInt
        // turns it into the number for the lookup.
        for (const char* code : {"103", "104", "105"})
            QVERIFY2(message.contains(localizedErrorWithCode(QByteArray(code).toInt()).localizedDescription()), code);
        // Each account has a subfolder named by its IBAN. Looking for the file there shows that
        // the alert's text matches what is on disk.
        QVERIFY(QFile::exists(QDir(exportFolder).filePath(QStringLiteral("CH9300762011623852957/") +
                                                           localizedMiscString(QStringLiteral("vatPaymentsPDFFileName")) +
                                                           QLatin1Char(' ') + range + QStringLiteral(".pdf"))));
        QVERIFY(mine.exists());

        // Pictures are kept only when the variable names a folder; otherwise the block is skipped
        // and the test result does not depend on it.
        if (const QString keep = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !keep.isEmpty()) {
            QTest::qWait(200);
            QVERIFY(window->grab().save(keep + QStringLiteral("/vat-alert-window.png")));
            QVERIFY(alert->grab().save(keep + QStringLiteral("/vat-alert.png")));
        }
        alert->close();
        // Puts the usual services back, as the installed ones point to a temporary Desktop that is
        // removed when this test ends.
        ZVNVatExporter::installServices(ZVNVatExporter::defaultServices());
        // The document is a local declared after the window and so is destroyed first. The
        // controller has to let go of it before that.
        controller.setDocument(nullptr);
    }
};

ZV_TEST_CLASS(VatMenu)
#include "tst_VatMenu.moc"
