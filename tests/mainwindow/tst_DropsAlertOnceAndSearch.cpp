// Drops on the real window's current payments list, off-screen: the alert about deprecated slip types comes
// once per drop however many dragged-payments files bring such payments, the files of one drop come in as
// one undo step, and payments dropped from the beneficiaries leave the beneficiaries pane's search for its
// groups (a dropped bill does not).
#include "FastSaveTeardown.h"
#include "QuietDocumentHostFake.h"
#include "TestMain.h"
#include "binder/DraggedPayments.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNFastSaveManager.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNTableView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/kinds/PaymentQR.h"
#include "model/kinds/PaymentVP.h"
#include "panes/BenDrawerController.h"
#include "panes/ui/BenDrawerView.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <QUrl>

namespace {

// Counts the alert instead of showing it, so a test can go on without anyone to answer it and
// compare the number afterwards.
class DropsOnceHost : public QuietDocumentHostFake
{
public:
    int deprecatedAlerts = 0;
    void raiseDeprecatedPaymentTypeAlertSheet() override { ++deprecatedAlerts; }
};

// The kind is a template parameter so that ordinary payments (PaymentQR) and deprecated ones
// (PaymentVP) are filled in the same way and differ only in type. Both come back as Payment and
// fit in one list.
template <class Kind> std::shared_ptr<Payment> dropsOncePayment(const QString& beneficiary)
{
    auto payment = Entry::create<Kind>();
    payment->setBeneficiary(beneficiary);
    payment->setBenName(beneficiary);
    payment->setMyCurrency(QStringLiteral("CHF"));
    return payment;
}

// The folder is declared first because the preferences take their path from it while the members
// are being built. Document and host come before the window, which uses them.
struct DropsOnceWindow
{
    QTemporaryDir folder;
    ZVNAppsPreferences preferences{folder.filePath(QStringLiteral("prefs"))};
    DropsOnceHost host;
    std::unique_ptr<ZVNDocument> document = std::make_unique<ZVNDocument>();
    std::unique_ptr<ZVNWindow> window;

    DropsOnceWindow()
    {
        // Installed before the document and the window are set up, so the alerts reach the
        // counting host. Only its address is passed on, so it has to be uninstalled before the
        // fixture goes.
        ZVNDocumentHost::install(&host);
        document->setFileURL(folder.filePath(QStringLiteral("Home.ZVda")));
        // Gives the search for "anna" something to find. It goes among the beneficiaries and not
        // among the payments, so allPayments starts empty and the tests count only what a drop
        // brings.
        auto beneficiary = dropsOncePayment<PaymentQR>(QStringLiteral("Anna Muster"));
        document->zvnData().addToBeneficiaries(beneficiary);
        // The fast save manager is shared by the whole process; here it is pointed at this
        // fixture's temporary folder, and the destructor resets it.
        ZVNFastSaveManager::sharedFastSaveManager().setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
            folder.path(), QStringLiteral("Home"), document->currentPaymentsArray(), ArchiveValue());
        window = ZVNWindowController::createMainWindow(preferences);
        window->controller()->setDocument(document.get());
        window->resize(1100, 700);
        window->show();
    }
    // The order matters: the window goes while its document and host still exist, then the host is
    // uninstalled before the member it points to is destroyed. The shared fast save is reset last,
    // so the next data row does not inherit this folder.
    ~DropsOnceWindow()
    {
        window.reset();
        ZVNDocumentHost::install(nullptr);
        resetSharedFastSave();
    }
    // Drag events for a scrolling view are delivered to its viewport, so that is where the
    // simulated ones are sent.
    QWidget* viewport() const
    {
        auto* view = qobject_cast<PaymentsTableView*>(window->controller()->currentPaymentsVC());
        return view->tableView()->viewport();
    }
    // Sends the enter event before the drop, as in a real drag, with the same place, action and
    // data. sendEvent returns only after the event has been handled, so the result is known at
    // once and mime need live no longer than the call.
    bool drop(const QMimeData& mime) const
    {
        QDragEnterEvent enter(QPoint(40, 30), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &enter);
        QDropEvent event(QPointF(40, 30), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &event);
        return event.isAccepted();
    }
    // The file is closed when the function returns, so its content is written out before the
    // caller can drop the URL.
    QUrl dragFile(const QString& name, const PaymentList& payments) const
    {
        QFile file(folder.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(DraggedPayments::dataWithPayments(payments));
        return QUrl::fromLocalFile(file.fileName());
    }
};

} // namespace

class DropsAlertOnceAndSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    void deprecatedAlertOncePerDrop_data()
    {
        // Per dragged-payments file, how many of its payments are of a deprecated slip type.
        QTest::addColumn<QList<int>>("deprecatedPerFile");
        QTest::addColumn<int>("alerts");
        QTest::newRow("two files, each with one") << QList<int>{1, 1} << 1;
        // Three deprecated payments in two of the three files still raise one alert: it is counted
        // neither per payment nor per file.
        QTest::newRow("three files, one without") << QList<int>{2, 0, 1} << 1;
        QTest::newRow("one file with two") << QList<int>{2} << 1;
        QTest::newRow("two files with none") << QList<int>{0, 0} << 0;
    }
    void deprecatedAlertOncePerDrop()
    {
        QFETCH(QList<int>, deprecatedPerFile);
        QFETCH(int, alerts);
        DropsOnceWindow fixture;
        QList<QUrl> urls;
        int expected = 0;
        for (int file = 0; file < deprecatedPerFile.size(); ++file) {
            // Each file starts with one ordinary payment, so none is empty. For {2, 0, 1} the
            // files hold 3, 1 and 2 payments, and expected comes to 6.
            PaymentList payments{dropsOncePayment<PaymentQR>(QStringLiteral("New %1").arg(file))};
            for (int n = 0; n < deprecatedPerFile.at(file); ++n)
                payments << dropsOncePayment<PaymentVP>(QStringLiteral("Old %1-%2").arg(file).arg(n));
            expected += int(payments.size());
            urls << fixture.dragFile(QStringLiteral("drag-%1.ZVDrag").arg(file), payments);
        }
        QMimeData mime;
        // All the files travel in one mime object, which makes them a single drop.
        mime.setUrls(urls);
        QVERIFY(fixture.drop(mime));
        QCOMPARE(fixture.host.deprecatedAlerts, alerts);
        // The deprecated payments are counted too: the alert informs, but does not keep them out.
        QCOMPARE(fixture.document->zvnData().allPayments().size(), qsizetype(expected));
        // The whole drop is one step: one undo takes every file's payments back.
        QCOMPARE(fixture.document->undoStack().count(), 1);
        fixture.document->undoStack().undo();
        QVERIFY(fixture.document->zvnData().allPayments().isEmpty());
    }

    // The same payment is dropped in both rows; only the way it is carried differs, as payments
    // data or as the URL of a file.
    void beneficiariesSearchEndsWithADropOfPayments_data()
    {
        QTest::addColumn<bool>("payments");
        QTest::addColumn<bool>("searchKept");
        QTest::newRow("payments from the beneficiaries") << true << false;
        QTest::newRow("a dragged-payments file") << false << true;
    }
    void beneficiariesSearchEndsWithADropOfPayments()
    {
        QFETCH(bool, payments);
        QFETCH(bool, searchKept);
        DropsOnceWindow fixture;
        auto* pane = fixture.window->findChild<BenDrawerView*>(QStringLiteral("benDrawer"));
        QVERIFY(pane);
        QTest::keyClicks(pane->searchField(), QStringLiteral("anna"));
        // Makes sure the search is on before the drop. Otherwise the row that expects it to end
        // would pass without the drop having done anything.
        QVERIFY(pane->controller().isSearching());
        const PaymentList brought{dropsOncePayment<PaymentQR>(QStringLiteral("Anna Muster"))};
        QMimeData mime;
        if (payments)
            mime.setData(DraggedPayments::clipboardType(), DraggedPayments::dataWithPayments(brought));
        else
            mime.setUrls({fixture.dragFile(QStringLiteral("Anna.ZVDrag"), brought)});
        QVERIFY(fixture.drop(mime));
        QCOMPARE(fixture.document->zvnData().allPayments().size(), qsizetype(1));
        QCOMPARE(pane->controller().isSearching(), searchKept);
        // The field has to agree with the controller: emptied when the search ends, still holding
        // its text when the search is kept.
        QCOMPARE(pane->searchField()->text().isEmpty(), !searchKept);
    }
};

ZV_TEST_CLASS(DropsAlertOnceAndSearch)
#include "tst_DropsAlertOnceAndSearch.moc"
