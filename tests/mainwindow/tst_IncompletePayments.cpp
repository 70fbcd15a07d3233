// Payments the export cannot take, in the real main window (off-screen) at the size it first opens with:
// the form says why a domestic payment to a bank the directory does not know stays incomplete, marking it
// for export is refused with that reason, the export sheet lists the marked payments it leaves out, a
// refused field's reason is in view without scrolling, and the form's fields stop at their length as typed.
// With ZV_SCREENSHOT_DIR set, pictures of the form with its reason and with a refused field, and of the
// export sheet with a payment left out.
#include "ExportTestFixture.h"
#include "FastSaveTeardown.h"
#include "SlipFormField.h"
#include "TestMain.h"
#include "app/ExportPdfServices.h"
#include "binder/ZVNFastSaveManager.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNSlipContainer.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNExportCommand.h"
#include "mainwindow/ui/ZVNPaymentCommandsMenus.h"
#include "mainwindow/ui/ZVNSlipContainerView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "mainwindow/ui/ZVNWindowExportPaymentsController.h"
#include "model/PaymentCompleteness.h"
#include "paymentfiles/ZVNPain001.h"
#include "preferences/ZVNAppsPreferences.h"
#include "slips/AbstractSC.h"
#include "slips/ui/ZVNSlipBoxWidget.h"
#include "slips/ui/ZVNSlipFormWidget.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The main window's first frame on a 1440 x 900 screen.
const QSize incompleteDefaultWindowSize(1032, 715);

// The window over the export test binder (two own accounts, five payments marked for export).
struct IncompleteFixture
{
    QTemporaryDir folder;
    QString exportFolder = folder.filePath(QStringLiteral("Exports"));
    ZVNAppsPreferences preferences{folder.filePath(QStringLiteral("prefs"))};
    ExportPdfServices pdfServices;
    std::unique_ptr<ZVNDocument> document = std::make_unique<ZVNDocument>();
    std::unique_ptr<ZVNWindow> window;
    QStringList alerts; // title, a line break, the message

    // `prepare` changes the binder before the window shows it.
    explicit IncompleteFixture(const std::function<void(ZVNData&)>& prepare = {})
    {
        QDir().mkpath(exportFolder);
        ZVNAppsPreferences::sharedAppsPreferences().setPaymentsExportDirectory(exportFolder);
        ExportServices::install(&pdfServices);
        ZVNPain001::installAsPain001Writer();
        document->setFileURL(folder.filePath(QStringLiteral("Household.ZVda")));
        document->makeWindowControllers();
        exporttest::fill(document->zvnData());
        if (prepare)
            prepare(document->zvnData());
        ZVNFastSaveManager::sharedFastSaveManager()
            .setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
                folder.path(), QStringLiteral("Household"), document->currentPaymentsArray(), ArchiveValue());
        window = ZVNWindowController::createMainWindow(preferences);
        controller().setDocument(document.get());
        controller().exportCommand().setAlertHandler([this](const QString& title, const QString& message,
                                                            const QStringList&,
                                                            std::function<void(int)> then) {
            alerts << title + QLatin1Char('\n') + message;
            if (then)
                then(0);
        });
    }
    ~IncompleteFixture()
    {
        // Fields leave their editing while the window's lists still stand, as when the window is closed.
        window->hide();
        window.reset();
        ExportServices::install(nullptr);
        resetSharedFastSave();
    }

    ZVNWindowController& controller() const { return *window->controller(); }
    ZVNPaymentCommandsMenus& menus() const { return *ZVNPaymentCommandsMenus::of(controller()); }
    PaymentsTableView* list() const
    {
        return qobject_cast<PaymentsTableView*>(controller().currentPaymentsVC());
    }
    ZVNSlipBoxWidget* box() const
    {
        return controller().slipContainerView().box(ZVNSlipContainer::List::Current);
    }
    ZVNSlipFormWidget* form() const { return box() ? box()->contentView() : nullptr; }
    bool show()
    {
        window->resize(incompleteDefaultWindowSize);
        window->show();
        // Leaving a field commits it only in an active window.
        window->activateWindow();
        return QTest::qWaitForWindowExposed(window.get()) && QTest::qWaitForWindowActive(window.get());
    }
    // The real text control of a field of the form shown.
    QLineEdit* field(const QString& identifier) const
    {
        return slipFormField(form(), controller().slipContainerView().container().currentController(),
                             identifier);
    }
    // Types into the field as a user does, then leaves it with Tab.
    bool typeAndLeave(const QString& identifier, const QString& text) const
    {
        QLineEdit* line = field(identifier);
        if (!line)
            return false;
        line->setFocus(Qt::MouseFocusReason);
        line->selectAll();
        if (text.toLatin1() == text.toUtf8())
            QTest::keyClicks(line, text);
        else
            line->insert(text); // as an input method hands over "ü"
        QTest::keyClick(line, Qt::Key_Tab);
        return true;
    }
    QMessageBox* flagAlert() const
    {
        for (auto* box : window->findChildren<QMessageBox*>(QStringLiteral("exportFlagRefusedAlert")))
            if (box->isVisible())
                return box;
        return nullptr;
    }
    // Whether the whole widget is on screen in the window: not scrolled away, not cut by the window's edge.
    static bool wholeInView(QWidget* widget)
    {
        return widget && widget->isVisible() && widget->visibleRegion().boundingRect() == widget->rect() &&
               widget->window()->rect().contains(
                   QRect(widget->mapTo(widget->window(), QPoint()), widget->size()));
    }
    // A new domestic payment from the toolbar, typed in as far as the IBAN: name, place, amount, debit
    // account, then the account.
    std::shared_ptr<Payment> typedDomesticPayment(const QString& iban)
    {
        menus().toolbarItem(QStringLiteral("CH"))->trigger();
        const PaymentList selected = list()->selectedPayments();
        if (selected.size() != 1)
            return nullptr;
        QAction* household = menus().debitMenu()->findChild<QAction*>(QStringLiteral("debitFrom:Household"));
        if (!household)
            return nullptr;
        household->trigger();
        if (!typeAndLeave(QStringLiteral("benName"), QStringLiteral("Garage Beispiel")) ||
            !typeAndLeave(QStringLiteral("benZip"), QStringLiteral("8001")) ||
            !typeAndLeave(QStringLiteral("benCity"), QStringLiteral("Zürich")) ||
            !typeAndLeave(QStringLiteral("amount"), QStringLiteral("120.50")) ||
            !typeAndLeave(QStringLiteral("benAccount"), iban))
            return nullptr;
        return selected.first();
    }
    void screenshot(const QString& name, QWidget* over = nullptr) const
    {
        const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QTest::qWait(150);
        QPixmap shot = window->grab();
        if (over) {
            // A sheet is placed at the top of the window, centred.
            const QPixmap sheet = over->grab();
            QPainter painter(&shot);
            painter.drawPixmap((shot.width() - sheet.width()) / 2, 40, sheet);
        }
        QVERIFY(shot.save(QDir(folder).filePath(name)));
    }
};

} // namespace

class IncompletePayments : public QObject
{
    Q_OBJECT

private slots:
    // Typed in full but for a bank the directory does not know: the form says so at its top, and marking
    // the payment for export is refused with the same reason instead of being silently dropped later.
    void domesticFormSaysWhyAndMarkingIsRefused()
    {
        IncompleteFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> payment =
            fixture.typedDomesticPayment(QStringLiteral("CH93 0076 2011 6238 5295 7"));
        QVERIFY(payment);
        QCOMPARE(payment->benClearing(), QStringLiteral("762"));
        QVERIFY2(payment->valueForKey(QStringLiteral("bankName")).toString().isEmpty(),
                 "clearing 762 must be unknown to the shipped directory");
        QVERIFY(!payment->isStatusExportable());

        const QString reason = PaymentCompleteness::incompleteReason(*payment);
        QVERIFY2(reason.contains(QStringLiteral("762")), qPrintable(reason));
        QTRY_COMPARE(fixture.box()->noticeText(), reason);
        QVERIFY(IncompleteFixture::wholeInView(fixture.box()->noticeField()));
        fixture.screenshot(QStringLiteral("domestic-form-incomplete-reason.png"));

        fixture.menus().toolbarItem(QStringLiteral("ValidateDTAEZAGExport"))->trigger();
        QMessageBox* alert = fixture.flagAlert();
        QVERIFY(alert);
        QVERIFY2(alert->informativeText().contains(reason), qPrintable(alert->informativeText()));
        QVERIFY(alert->informativeText().contains(QStringLiteral("Garage Beispiel")));
        QVERIFY(!payment->isExportable());
        QVERIFY(!payment->isStatusExportable());
        alert->accept();

        // Filled in by hand, the bank is known: the reason goes and the payment can be marked.
        QVERIFY(fixture.typeAndLeave(QStringLiteral("bankName"), QStringLiteral("Bank Beispiel AG")));
        QVERIFY(fixture.typeAndLeave(QStringLiteral("bankZip"), QStringLiteral("8001")));
        QVERIFY(fixture.typeAndLeave(QStringLiteral("bankCity"), QStringLiteral("Zürich")));
        QTRY_COMPARE(fixture.box()->noticeText(), QString());
        fixture.menus().toolbarItem(QStringLiteral("ValidateDTAEZAGExport"))->trigger();
        QVERIFY(!fixture.flagAlert());
        QVERIFY(payment->isStatusExportable());
    }

    // A refused field says why at the top of the form, in view at the window's first size, even when the
    // field is far down the form; the field keeps its text.
    void refusedFieldReasonInViewAtTheFirstSize_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("text");
        QTest::newRow("amount") << "amount"
                                << "1.2.3";
        QTest::newRow("date") << "date"
                              << "32.13.2026";
    }
    void refusedFieldReasonInViewAtTheFirstSize()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, text);
        // Both fields are labelled with their own title.
        const QString label =
            localizedStringFromTable(QStringLiteral("LocalizedSlipFieldTitles"), identifier);
        IncompleteFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> rent =
            fixture.document->zvnData().paymentsWithStatusExportable().first();
        fixture.list()->selectPayment(rent);
        QLineEdit* line = fixture.field(identifier);
        QVERIFY(line);
        line->setFocus(Qt::MouseFocusReason);
        line->selectAll();
        QTest::keyClicks(line, text);
        QTest::keyClick(line, Qt::Key_Tab);

        const QString refusal = fixture.form()->fieldRefusal();
        QVERIFY(!refusal.isEmpty());
        // Away from the field, the reason names it.
        QVERIFY2(refusal.startsWith(label + QStringLiteral(": ")), qPrintable(refusal));
        QCOMPARE(fixture.box()->noticeText(), refusal);
        QVERIFY(IncompleteFixture::wholeInView(fixture.box()->noticeField()));
        QCOMPARE(line->text(), text);
        fixture.screenshot(QStringLiteral("domestic-form-refused-%1.png").arg(identifier));

        // Typing again takes the refusal away.
        QTest::keyClick(line, Qt::Key_Backspace);
        QCOMPARE(fixture.box()->noticeText(), QString());
    }

    // A payment marked for export whose bank's clearing went after marking stays marked (the completeness
    // test keeps the mark) but is not exported: the sheet lists it with why, and when it is the only marked
    // payment, the "nothing to export" alert does.
    void exportListsTheMarkedPaymentsItLeavesOut_data()
    {
        QTest::addColumn<bool>("alone");
        QTest::newRow("beside exportable payments") << false;
        QTest::newRow("the only marked payment") << true;
    }
    void exportListsTheMarkedPaymentsItLeavesOut()
    {
        QFETCH(bool, alone);
        std::shared_ptr<Payment> garage;
        IncompleteFixture fixture([&](ZVNData& data) {
            if (alone)
                for (const auto& p : data.paymentsWithStatusExportable()) {
                    p->setIsExportable(false);
                    p->updateStatus();
                }
            garage = exporttest::swissTransfer(QStringLiteral("Garage Beispiel"), QStringLiteral("42.00"));
            exporttest::flag(data, garage, QStringLiteral("Household"));
            // Its clearing gone after marking (a binder as stored): the completeness test keeps the mark.
            garage->setBenClearing(QString());
            garage->updateStatus();
            data.addPayment(garage);
        });
        QVERIFY(fixture.show());
        QVERIFY(garage->isExportable());
        QVERIFY(!garage->isStatusExportable());
        const QString reason = PaymentCompleteness::incompleteReason(*garage);
        QVERIFY(!reason.isEmpty());

        fixture.controller().exportPaymentsAction()->trigger();
        exporttest::passOrdersPreview(fixture.controller());
        ZVNWindowExportPaymentsController* sheet = fixture.controller().exportCommand().sheet();
        if (alone) {
            QVERIFY(!sheet);
            QCOMPARE(fixture.alerts.size(), 1);
            QVERIFY(fixture.alerts.first().startsWith(localizedAlertString(QStringLiteral("22a"))));
            QVERIFY2(fixture.alerts.first().contains(QStringLiteral("Garage Beispiel")),
                     qPrintable(fixture.alerts.first()));
            QVERIFY(fixture.alerts.first().contains(reason));
            return;
        }
        QVERIFY(sheet);
        QVERIFY2(sheet->leftOutText().contains(QStringLiteral("Garage Beispiel")),
                 qPrintable(sheet->leftOutText()));
        QVERIFY(sheet->leftOutText().contains(reason));
        QVERIFY(sheet->findChild<QLabel*>(QStringLiteral("exportLeftOutLabel"))->isVisible());
        fixture.screenshot(QStringLiteral("export-sheet-left-out.png"), sheet);
        sheet->cancelButton().click();
    }

    // The form's bounded fields stop at their length as they are typed; what is written is what is shown.
    void formFieldsStopAtTheirLength_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<int>("limit");
        QTest::newRow("beneficiary name") << "benName" << 70;
        QTest::newRow("bank name") << "bankName" << 35;
        QTest::newRow("communications") << "benCommunications" << 140;
    }
    void formFieldsStopAtTheirLength()
    {
        QFETCH(QString, identifier);
        QFETCH(int, limit);
        IncompleteFixture fixture;
        QVERIFY(fixture.show());
        const std::shared_ptr<Payment> rent =
            fixture.document->zvnData().paymentsWithStatusExportable().first();
        fixture.list()->selectPayment(rent);
        QString typed;
        while (typed.size() < limit + 20)
            typed += QStringLiteral("Gemeinschaftspraxis Muster ");
        QLineEdit* line = fixture.field(identifier);
        QVERIFY(line);
        line->setFocus(Qt::MouseFocusReason);
        line->selectAll();
        QTest::keyClicks(line, typed);
        // Stopped while typing, not cut later when the field is left.
        QCOMPARE(line->text(), typed.left(limit));
        QTest::keyClick(line, Qt::Key_Tab);
        QCOMPARE(line->text(), typed.left(limit));
        QCOMPARE(rent->valueForKey(identifier).toString(), typed.left(limit));
    }
};

ZV_TEST_CLASS(IncompletePayments)
#include "tst_IncompletePayments.moc"
